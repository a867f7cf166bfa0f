// The equally sized GPU allocations from which descriptor tables are carved, and the cursor that carves them.
#pragma once

#include <optional>

#include "driver/memory/gpu_allocation.h"
#include "driver/services/containers/ptr_queue.h"

namespace qor {

// An allocation is free, in a cursor, or retired. Retired ones become free in the order in which they came back.
class HwlAllocationRing {
 public:
  explicit HwlAllocationRing(VidMemManager& memory) : memory_(memory) {}
  ~HwlAllocationRing();

  HResult Init(const AllocationDescriptor& descriptor, u32 initialCount, u32 maxCount);

  // Null when all that may exist are in use, or without memory.
  AllocationPtr Acquire();
  // Takes back an allocation that the GPU may still be using.
  void Retire(AllocationPtr allocation);
  // Releases all that the GPU has finished with.
  void ReleaseAll();

 private:
  AllocationPtr Create();
  void Keep(PtrQueue<GpuAllocation>& queue, AllocationPtr allocation);
  // True when at least one allocation became free.
  bool Recycle();
  void Release(PtrQueue<GpuAllocation>& queue);

  VidMemManager& memory_;
  AllocationDescriptor descriptor_;
  u32 count_ = 0;
  u32 maxCount_ = 0;
  PtrQueue<GpuAllocation> free_;
  PtrQueue<GpuAllocation> retired_;
};

struct RingBlock {
  GpuAllocation* allocation = nullptr;
  u32 offset = 0;
  u32 size = 0;
};

// The ring outlives its cursors.
class HwlAllocationCursor {
 public:
  explicit HwlAllocationCursor(HwlAllocationRing& ring) : ring_(ring) {}
  ~HwlAllocationCursor() { Release(); }

  // No value when the ring is exhausted, or when its allocations are smaller than the request.
  std::optional<RingBlock> Allocate(u32 size, u32 alignment);
  void Release();

 private:
  std::optional<RingBlock> TryCarve(u32 size, u32 alignment);

  HwlAllocationRing& ring_;
  AllocationPtr current_;
  u32 used_ = 0;
};

}  // namespace qor
