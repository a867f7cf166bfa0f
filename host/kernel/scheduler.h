// The contexts and synchronisation objects of the kernel stand-in, and the order in which their work runs.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "host/gpu/gpu.h"
#include "host/kernel/video_memory.h"
#include "interface/kernel_submit.h"
#include "interface/kernel_sync.h"

namespace qor::host {

struct RenderedLists;

class Scheduler {
 public:
  Scheduler(KernelLog& log, gpu::Gpu& gpu, AddressSpace& addresses, VideoMemory& memory)
      : log_(log), gpu_(gpu), addresses_(addresses), memory_(memory) {}

  // scheduler.cpp
  HResult CreateContext(CreateContextArgs& args);
  HResult CreateVirtualContext(CreateVirtualContextArgs& args);
  HResult DestroyContext(const DestroyContextArgs& args);
  HResult SubmitCommand(const SubmitCommandArgs& args);
  HResult Render(RenderArgs& args);
  HResult UpdateGpuAddress(const UpdateGpuAddressArgs& args);

  // Runs whatever is neither held back nor waiting.
  void Advance();
  bool CompleteOneSubmission();
  void ListLiveObjects(std::vector<std::string>& lines) const;

  // sync_objects.cpp
  HResult CreateSemaphore(CreateSemaphoreArgs& args);
  HResult CreateFence(CreateFenceArgs& args);
  HResult DestroySyncObject(const DestroySyncObjectArgs& args);
  HResult WaitSemaphores(const SemaphoreListArgs& args);
  HResult SignalSemaphores(const SemaphoreListArgs& args);
  HResult WaitFromCpu(const WaitFromCpuArgs& args);
  HResult WaitFromGpu(const WaitFromGpuArgs& args);
  HResult SignalFromGpu(const SignalFromGpuArgs& args);
  HResult CreatePagingQueue(CreatePagingQueueArgs& args);
  HResult DestroyPagingQueue(const DestroyPagingQueueArgs& args);
  // The answer to a paging request that was carried out on the queue.
  HResult FinishPaging(KernelHandle pagingQueue, u64& pagingFence);

  bool holdCompletion = false;
  // Engines run side by side: only what a context waits for orders its work after another's.
  bool newestContextsFirst = false;
  bool holdPaging = false;
  std::function<void(const gpu::Submission&)> observer;
  std::function<void(const RenderedLists&)> renderObserver;
  std::function<void(std::span<const GpuAddressOperation>)> addressUpdateObserver;

 private:
  // Queued work shares the ownership of the objects it names.
  struct SyncObject {
    bool HasReached(u64 target);
    void Set(u64 newValue);

    SyncObjectType type;
    u64 value = 0;  // of a semaphore: its count
    u64 maximumCount = 0;
    u64 pagingValue = 0;  // what a paging fence becomes when it is waited for
  };
  using SyncObjectPtr = std::shared_ptr<SyncObject>;

  struct Work {
    std::function<bool()> tryRun;  // false while it has to wait
    bool isSubmission = false;
    u64 number = 0;  // in the order of issue, across all contexts
  };

  struct Context {
    gpu::Engine engine;
    bool rendersNothing;
    std::deque<Work> queue;
    // Only a context that takes Render has these.
    std::vector<u32> commandBuffer;
    std::vector<AllocationListEntry> allocationList;
    std::vector<PatchLocation> patchList;
  };

  template <typename Args>
  Context* NewContext(Args& args);
  void Enqueue(Context& context, Work work);
  // Memory that was let go of is kept for the work issued before, and no longer.
  void ReleaseFinishedMemory();
  Context* FindContext(ContextHandle handle);
  SyncObjectPtr FindSyncObject(KernelHandle handle, SyncObjectType type);
  // True when a submission ran; it stops after that one.
  bool RunUntilSubmission(bool maySubmit);
  void Execute(const gpu::Submission& submission);
  Work FenceWritesOf(const Context& context, const RenderArgs& args);
  // The allocations of the chunks that a buffer's table describes, or nothing when the buffer holds commands.
  std::optional<std::vector<KernelHandle>> ChunksOf(const Context& context, const RenderArgs& args) const;
  bool RunChunks(ContextHandle handle, gpu::Engine engine, const SubmissionTable& table,
                 std::span<const std::span<std::byte>> commands);
  HResult EnqueueChunks(Context& context, ContextHandle handle, std::span<const std::byte> written,
                        const std::vector<KernelHandle>& chunks);
  void EnqueueCommands(Context& context, ContextHandle handle, std::span<const std::byte> written);
  void HandBackBuffers(Context& context, RenderArgs& args);

  KernelLog& log_;
  gpu::Gpu& gpu_;
  AddressSpace& addresses_;
  VideoMemory& memory_;
  std::map<ContextHandle, Context> contexts_;
  std::map<KernelHandle, SyncObjectPtr> syncObjects_;
  std::map<KernelHandle, KernelHandle> pagingFences_;  // by paging queue
  u64 issuedWork_ = 0;
};

}  // namespace qor::host
