// The paging queue of each GPU node, through which allocations get their addresses and become resident.
#pragma once

#include <atomic>

#include "driver/memory/manager/kernel_device.h"
#include "driver/services/lock.h"
#include "interface/adapter_info.h"
#include "interface/kernel_memory.h"

namespace qor {

// Thread-safe. No other lock of the memory manager is taken under a node's.
class GpuPaging {
 public:
  GpuPaging(KernelDevice kernel, u32 nodeCount) : kernel_(kernel), nodeCount_(nodeCount) {}
  ~GpuPaging() { Disable(); }

  // Residency mode: the driver maps addresses itself. Without it every GPU address is 0.
  bool IsEnabled() const { return enabled_; }
  void Enable();
  void Disable();
  u32 NodeCount() const { return nodeCount_; }

  // Creates the node's queue if it has none.
  HResult GetQueue(u32 node, KernelHandle& queue);

  // `pagingFence` is set when the memory is usable only once the node's paging fence has reached that value.
  HResult MakeResident(u32 node, KernelHandle allocation, bool trimmable, u64& pagingFence);
  // At `address`, or anywhere when that is 0; it then becomes the address chosen. A failed mapping leaves it 0.
  HResult Map(u32 node, KernelHandle allocation, u64 size, GpuAddress& address);
  HResult ReserveRange(u64 size, FreeGpuAddressArgs& range);
  void FreeRange(const FreeGpuAddressArgs& range);

  // Makes later submissions wait for a paging request that was answered with "pending".
  void RecordPagingFence(u32 node, u64 value);
  void WaitOnCpu(u32 node, u64 value);
  // Makes the context wait for all recorded paging. It comes before every submission.
  void WaitOnGpu(ContextHandle context);

 private:
  struct Node {
    bool HasReached(u64 value) const;

    Lock lock;
    KernelHandle queue = 0;
    KernelHandle fence = 0;
    const u64* fenceValue = nullptr;
    std::atomic<u64> lastRecorded = 0;
  };

  // Turns "pending" into success.
  HResult Settle(u32 node, HResult answer, u64 pagingFence);

  const KernelDevice kernel_;
  const u32 nodeCount_;
  bool enabled_ = false;
  std::array<Node, kMaxGpuNodes> nodes_;
};

}  // namespace qor
