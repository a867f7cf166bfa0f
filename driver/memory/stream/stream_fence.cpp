/*
 * Tracks how far the GPU has come through a stream's command buffers, by comparing a number
 * written as they end with one counted here. Init picks where that number lives: in a kernel fence
 * object when the device has virtual addressing, otherwise in a small zeroed allocation that the
 * CPU reads. SignalFromGpu sends the open buffer's value, so it must come before Advance moves on
 * to the next. A question about an id first becomes a 64-bit value in ValueToReach, which
 * HasReached then compares.
 */
#include "driver/memory/stream/stream_fence.h"

#include <cstring>

#include "driver/memory/stream/stream_owner.h"
#include "driver/memory/vid_mem_manager.h"
#include "interface/kernel_sync.h"
#include "platform/thread.h"

namespace qor {

StreamFence::~StreamFence() { Release(); }

// The handle is cleared as it is read, so the destructor can follow an explicit Release without
// destroying the object twice.
void StreamFence::Release() {
  if (allocation_) allocation_->Unmap();
  allocation_.reset();
  const DestroySyncObjectArgs args{std::exchange(syncObject_, 0)};
  if (args.syncObject) (void)device_.Memory().Kernel().Call(&KernelCallbacks::destroySyncObject, args);
  cpuValue_ = nullptr;
  address_ = 0;
}

HResult StreamFence::Init(bool checked) {
  checked_ = checked;
  return device_.HasVirtualAddressing() ? CreateMonitoredFence() : CreateFenceMemory();
}

HResult StreamFence::CreateMonitoredFence() {
  const KernelDevice& kernel = device_.Memory().Kernel();
  if (!kernel.callbacks->createFence) return HResult::Fail;
  CreateFenceArgs args{.nodeMask = 1};
  QOR_TRY(kernel.Call(&KernelCallbacks::createFence, args));
  syncObject_ = args.syncObject;
  address_ = args.gpuAddress;
  cpuValue_ = args.cpuAddress;
  return HResult::Ok;
}

HResult StreamFence::CreateFenceMemory() {
  constexpr u32 kBytes = 4096;
  allocation_ = CreateAllocation(device_.Memory(), {.size = kBytes,
                                                    .alignment = 16,
                                                    .flags = AllocationFlag::CpuVisible,
                                                    .segments = {MemorySegment::SystemUncached},
                                                    .usageFlags = UsageFlag::Flag18});
  void* memory = allocation_ ? allocation_->Map(MapFlag::NoOverwrite) : nullptr;
  if (!memory) return HResult::OutOfMemory;
  cpuValue_ = static_cast<u64*>(std::memset(memory, 0, kBytes));
  return HResult::Ok;
}

HResult StreamFence::SignalFromGpu(ContextHandle context) const {
  const u64 value = openValue_;
  const SignalFromGpuArgs args{
      .fenceCount = 1, .fences = &syncObject_, .contextCount = 1, .contexts = &context, .values = &value};
  return device_.Memory().Kernel().Call(&KernelCallbacks::signalFromGpu, args);
}

// The submitted value is stored before the open one moves on. In the other order a reader could
// see buffer 7 as closed while the submitted value is still 6, and take 7 for finished as soon as
// 6 is.
void StreamFence::Advance(bool submitted) {
  if (submitted) submittedValue_ = OpenValue();
  ++openValue_;
}

// An id that is ahead of the open one was left by an earlier stream of this engine, or is billions of buffers old.
u64 StreamFence::ValueToReach(u32 id) const {
  // With 10 open, id 7 has age 3 and gives 7, or 5 if nothing after 5 was submitted. The signed
  // difference stays right when the low half wraps.
  const u64 open = openValue_;
  const i32 age = i32(Low32(open) - id);
  if (age < 0 || u64(age) + 2 > open) return 0;
  return std::min<u64>(open - age, submittedValue_);
}

bool StreamFence::HasReached(u64 value) const { return !checked_ || ReadFenceValue(cpuValue_) >= value; }

HResult StreamFence::Wait(u32 id) const {
  const u64 value = ValueToReach(id);
  if (syncObject_ && !HasReached(value)) {
    const WaitFromCpuArgs args{.fenceCount = 1, .fences = &syncObject_, .values = &value};
    return device_.Memory().Kernel().Call(&KernelCallbacks::waitFromCpu, args);
  }
  while (!HasReached(value)) platform::Sleep(0);
  return HResult::Ok;
}

}  // namespace qor
