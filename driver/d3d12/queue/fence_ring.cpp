/*
 * Allocates and maps the ring's words, and tells from a word's value whether the GPU has finished
 * the submission that took it.
 */
#include "driver/d3d12/queue/fence_ring.h"

#include <numeric>

#include "driver/d3d12/device/hwl_device.h"
#include "interface/kernel_sync.h"

namespace qor {

constexpr u32 kFenceWordUsageClass = 7;

FenceWordRing::~FenceWordRing() {
  if (!words_.empty()) memory_.Unmap();
}

Status FenceWordRing::Init(const HwlZuDevice& device, u32 length) {
  QOR_TRY(device.Allocate(memory_, {.size = length * sizeof(u64),
                                    .flags = GpuMemoryFlag::CpuVisible,
                                    .alignment = 16,
                                    .segments = PackSegmentList({MemorySegment::SystemUncached}),
                                    .priorityWord = UsageClass(kFenceWordUsageClass) | UsageFlag::Flag18}));
  std::byte* data = memory_.Map();
  if (!data) return Status::Failed;
  words_ = {reinterpret_cast<u64*>(data), length};
  // A new word equals its index and so is not pending; zeroed memory would make every word but the
  // first look taken.
  std::iota(words_.begin(), words_.end(), u64{0});
  return Status::Ok;
}

// The copy engine writes the halves one by one, so only the whole value says that it is done.
bool FenceWord::IsPending() const { return ring_ && ReadFenceValue(&ring_->words_[index_]) != Value(); }

void FenceWord::SetPending(bool pending) const {
  // An index has 32 bits, so all ones in 64 bits can never equal one.
  std::atomic_ref(ring_->words_[index_]).store(pending ? ~u64{0} : Value(), std::memory_order_release);
}

}  // namespace qor
