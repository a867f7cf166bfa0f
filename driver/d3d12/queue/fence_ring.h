// The words in GPU memory through which submitted command lists report that they have run.
#pragma once

#include "driver/d3d12/device/gpu_memory.h"
#include "driver/services/shared.h"

namespace qor {

class HwlZuDevice;

// A word holds its own index, except from the submission that takes it until the GPU has written the index back.
class FenceWordRing {
 public:
  ~FenceWordRing();

  Status Init(const HwlZuDevice& device, u32 length);
  u32 Length() const { return u32(words_.size()); }

 private:
  friend class FenceWord;

  GpuMemory memory_;
  std::span<u64> words_;
};

// Keeps its ring alive: command allocators look at the word long after the queue may have gone.
class FenceWord {
 public:
  FenceWord() = default;
  FenceWord(Shared<FenceWordRing> ring, u32 index) : ring_(std::move(ring)), index_(index) {}

  // What the GPU writes, and where.
  GpuAddress Address() const { return ring_->memory_.Address() + index_ * sizeof(u64); }
  u64 Value() const { return index_; }

  // Never true without a word.
  bool IsPending() const;
  void SetPending(bool pending) const;

 private:
  Shared<FenceWordRing> ring_;
  u32 index_ = 0;
};

}  // namespace qor
