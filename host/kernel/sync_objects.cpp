// Semaphores, monitored fences and paging queues in the kernel stand-in.
#include "host/kernel/scheduler.h"

namespace qor::host {

// Turns semaphore and fence calls into work on a context's queue. GPU waits and signals are queued
// as closures that share ownership of their object, so work already queued outlives the
// destruction of a handle; a wait closure returns false until it may pass. A CPU wait drives the
// scheduler itself, completing one submission after another until the value is there. A paging
// queue is a monitored fence under a second handle, whose held-back value is published when
// something waits for it.
bool Scheduler::SyncObject::HasReached(u64 target) {
  // A paging fence catches up on demand: with value 3 and pagingValue 5, a wait for 4 sets the
  // value to 4 and passes, while a wait for 6 changes nothing and fails. Where pagingValue is 0
  // this line has no effect.
  if (value < target && pagingValue >= target) Set(target);
  return value >= target;
}

// The client can read the value straight through cpuAddress, so it is stored atomically, after the
// writes that precede it.
void Scheduler::SyncObject::Set(u64 newValue) { std::atomic_ref(value).store(newValue, std::memory_order_release); }

Scheduler::SyncObjectPtr Scheduler::FindSyncObject(KernelHandle handle, SyncObjectType type) {
  const auto it = syncObjects_.find(handle);
  if (it != syncObjects_.end() && it->second->type == type) return it->second;
  log_.NoteUnknown(type == SyncObjectType::Semaphore ? "semaphore" : "fence", handle);
  return nullptr;
}

HResult Scheduler::CreateSemaphore(CreateSemaphoreArgs& args) {
  args.syncObject = log_.NewHandle();
  syncObjects_[args.syncObject] =
      std::make_shared<SyncObject>(SyncObject{SyncObjectType::Semaphore, args.initialCount, args.maximumCount});
  return HResult::Ok;
}

HResult Scheduler::CreateFence(CreateFenceArgs& args) {
  const auto fence = std::make_shared<SyncObject>(SyncObject{SyncObjectType::MonitoredFence, args.initialValue});
  args.syncObject = log_.NewHandle();
  // The client and the GPU mapping both point at the object's own value, so the object must stay
  // at one heap address for as long as it lives.
  args.cpuAddress = &fence->value;
  args.gpuAddress = addresses_.NewRange(sizeof(u64), kGpuPageSize);
  addresses_.Map(args.gpuAddress, std::as_writable_bytes(std::span(&fence->value, 1)), args.syncObject);
  syncObjects_[args.syncObject] = fence;
  return HResult::Ok;
}

HResult Scheduler::DestroySyncObject(const DestroySyncObjectArgs& args) {
  // The mapping goes first, because the erase may free the value it points to.
  addresses_.UnmapOwner(args.syncObject);
  return syncObjects_.erase(args.syncObject) ? HResult::Ok : log_.Unknown("synchronisation object", args.syncObject);
}

HResult Scheduler::WaitSemaphores(const SemaphoreListArgs& args) {
  Context* context = FindContext(args.context);
  if (!context || args.count > SemaphoreListArgs::kMaxCount) return HResult::InvalidArg;
  for (KernelHandle handle : std::span(args.semaphores, args.count)) {
    const SyncObjectPtr semaphore = FindSyncObject(handle, SyncObjectType::Semaphore);
    if (!semaphore) return HResult::InvalidArg;
    // The count is tested when the work runs, not when it is queued, so a signal queued later on
    // another context can still let it pass.
    Enqueue(*context, {[semaphore] {
      if (semaphore->value == 0) return false;
      --semaphore->value;
      return true;
    }});
  }
  return HResult::Ok;
}

HResult Scheduler::SignalSemaphores(const SemaphoreListArgs& args) {
  Context* context = FindContext(args.context);
  if (!context || args.count > SemaphoreListArgs::kMaxCount) return HResult::InvalidArg;
  for (KernelHandle handle : std::span(args.semaphores, args.count)) {
    const SyncObjectPtr semaphore = FindSyncObject(handle, SyncObjectType::Semaphore);
    if (!semaphore) return HResult::InvalidArg;
    Enqueue(*context, {[this, semaphore] {
      if (++semaphore->value > semaphore->maximumCount) log_.NoteMisuse("a semaphore is signalled past its maximum");
      return true;
    }});
  }
  return HResult::Ok;
}

HResult Scheduler::WaitFromCpu(const WaitFromCpuArgs& args) {
  if (args.event) return log_.Misuse("a CPU wait that signals an event is not modelled");
  for (u32 i = 0; i < args.fenceCount; ++i) {
    const SyncObjectPtr fence = FindSyncObject(args.fences[i], SyncObjectType::MonitoredFence);
    if (!fence) return HResult::InvalidArg;
    while (!fence->HasReached(args.values[i])) {
      // When no submission is left to complete, the value can't change any more, and the wait
      // fails instead of looping forever.
      if (!CompleteOneSubmission()) return log_.Misuse("the CPU waits for a fence value that nothing will signal");
    }
  }
  return HResult::Ok;
}

HResult Scheduler::WaitFromGpu(const WaitFromGpuArgs& args) {
  Context* context = FindContext(args.context);
  if (!context) return HResult::InvalidArg;
  for (u32 i = 0; i < args.fenceCount; ++i) {
    const SyncObjectPtr fence = FindSyncObject(args.fences[i], SyncObjectType::MonitoredFence);
    if (!fence) return HResult::InvalidArg;
    // The value is copied into the closure, which may run after the caller's array is gone.
    Enqueue(*context, {[fence, value = args.values[i]] { return fence->HasReached(value); }});
  }
  return HResult::Ok;
}

HResult Scheduler::SignalFromGpu(const SignalFromGpuArgs& args) {
  if (args.contextCount != 1) return log_.Misuse("a fence is signalled from more or less than one context");
  Context* context = FindContext(args.contexts[0]);
  if (!context) return HResult::InvalidArg;
  for (u32 i = 0; i < args.fenceCount; ++i) {
    const SyncObjectPtr fence = FindSyncObject(args.fences[i], SyncObjectType::MonitoredFence);
    if (!fence) return HResult::InvalidArg;
    Enqueue(*context, {[fence, value = args.values[i]] {
      fence->Set(value);
      return true;
    }});
  }
  return HResult::Ok;
}

HResult Scheduler::CreatePagingQueue(CreatePagingQueueArgs& args) {
  CreateFenceArgs fence;
  QOR_TRY(CreateFence(fence));
  args.pagingQueue = log_.NewHandle();
  args.syncObject = fence.syncObject;
  args.fenceValue = fence.cpuAddress;
  pagingFences_[args.pagingQueue] = fence.syncObject;
  return HResult::Ok;
}

HResult Scheduler::DestroyPagingQueue(const DestroyPagingQueueArgs& args) {
  const auto queue = pagingFences_.extract(args.pagingQueue);
  return queue ? DestroySyncObject({queue.mapped()}) : log_.Unknown("paging queue", args.pagingQueue);
}

// The paging work is already done, so only its completion is held back: the first held request
// returns Pending with fence value 1, and HasReached publishes that value once it is waited for.
HResult Scheduler::FinishPaging(KernelHandle pagingQueue, u64& pagingFence) {
  const auto it = pagingFences_.find(pagingQueue);
  if (it == pagingFences_.end()) return log_.Unknown("paging queue", pagingQueue);
  if (!holdPaging) return HResult::Ok;
  pagingFence = ++syncObjects_.at(it->second)->pagingValue;
  return HResult::Pending;
}

}  // namespace qor::host
