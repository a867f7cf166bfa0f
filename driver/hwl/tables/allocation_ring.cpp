// Handing out the ring's allocations, and taking them back once the GPU has finished with them.
#include "driver/hwl/tables/allocation_ring.h"

#include "common/bits.h"

namespace qor {

HwlAllocationRing::~HwlAllocationRing() {
  Release(free_);
  Release(retired_);
}

HResult HwlAllocationRing::Init(const AllocationDescriptor& descriptor, u32 initialCount, u32 maxCount) {
  descriptor_ = descriptor;
  maxCount_ = maxCount;
  for (u32 i = 0; i < initialCount; ++i) {
    Keep(free_, Create());
    if (free_.Count() == i) return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

AllocationPtr HwlAllocationRing::Acquire() {
  if (free_.Empty() && !Recycle()) return count_ < maxCount_ ? Create() : nullptr;
  if (!free_.Empty()) return AllocationPtr(free_.Pop());
  return count_ < maxCount_ ? Create() : nullptr;
}

void HwlAllocationRing::Retire(AllocationPtr allocation) { Keep(retired_, std::move(allocation)); }

void HwlAllocationRing::ReleaseAll() {
  Recycle();
  Release(free_);
}

AllocationPtr HwlAllocationRing::Create() {
  AllocationPtr allocation = CreateAllocation(memory_, descriptor_);
  if (allocation) ++count_;
  return allocation;
}

// An allocation that the queue has no room for is released, and another may be made in its place.
void HwlAllocationRing::Keep(PtrQueue<GpuAllocation>& queue, AllocationPtr allocation) {
  if (!allocation) return;
  if (queue.Push(allocation.get())) {
    allocation.release();
  } else {
    --count_;
  }
}

bool HwlAllocationRing::Recycle() {
  bool moved = false;
  while (!retired_.Empty() && !retired_.Front()->IsBusy()) {
    Keep(free_, AllocationPtr(retired_.Pop()));
    moved = true;
  }
  return moved;
}

void HwlAllocationRing::Release(PtrQueue<GpuAllocation>& queue) {
  count_ -= queue.Count();
  while (!queue.Empty()) ReleaseAllocation(queue.Pop());
}

// A request that the current allocation cannot hold retires it, even one just taken, and gets one more chance in a
// fresh allocation.
std::optional<RingBlock> HwlAllocationCursor::Allocate(u32 size, u32 alignment) {
  if (!current_) {
    current_ = ring_.Acquire();
    used_ = 0;
    if (!current_) return std::nullopt;
  }
  if (const std::optional<RingBlock> block = TryCarve(size, alignment)) return block;
  Release();
  current_ = ring_.Acquire();
  return TryCarve(size, alignment);
}

void HwlAllocationCursor::Release() {
  ring_.Retire(std::move(current_));
  used_ = 0;
}

std::optional<RingBlock> HwlAllocationCursor::TryCarve(u32 size, u32 alignment) {
  const u64 offset = AlignUp<u64>(used_, alignment);
  if (!current_ || offset + size > current_->GetSize()) return std::nullopt;
  used_ = u32(offset + size);
  return RingBlock{current_.get(), u32(offset), size};
}

}  // namespace qor
