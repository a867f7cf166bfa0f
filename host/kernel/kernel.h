// The stand-in for the kernel-mode driver: it answers the driver's callbacks and runs submissions on the software GPU.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/gpu/statistics.h"
#include "host/kernel/chip_profile.h"
#include "interface/kernel_callbacks.h"
#include "interface/kernel_escape.h"
#include "interface/kernel_memory.h"
#include "interface/kernel_submit.h"

namespace qor::gpu {
struct Submission;
}

namespace qor::host {

class Kernel;

// Every adapter, device and queue handle that the runtime gives the driver points to one of these.
struct KernelClient {
  RuntimeHandle Handle() { return this; }

  Kernel* kernel = nullptr;
};

// What a rendered buffer hands the kernel besides its commands.
struct RenderedLists {
  std::vector<KernelHandle> allocations;
  std::vector<u32> patchedBytes;       // the offsets into the commands of the dwords that the kernel patches
  std::vector<PatchLocation> patches;  // as the buffer gave them
};

// Thread-safe. Work runs inside the call that submits it, unless completion is held back.
class Kernel {
 public:
  explicit Kernel(const ChipProfile& chip = DefaultChipProfile());
  ~Kernel();

  const ChipProfile& Chip() const;

  static const KernelCallbacks& Callbacks();
  // The queue-context and residency slots; the others are the runtime's to fill.
  static CoreLayerCallbacks CoreCallbacks();
  // The size of the buffer picks the answer.
  HResult QueryAdapterInfo(std::span<std::byte> buffer);

  // The faults of the GPU and the misuses of callbacks since the last call. A fault also sets every monitored fence to
  // all ones, as the loss of a device does, so that nobody waits for work that will not finish.
  std::vector<std::string> TakeErrors();
  // What the GPU has counted since the last call.
  gpu::Statistics TakeGpuStatistics();
  // Every GPU address handed out from now on is at or above this, so two of them bound what was made in between.
  GpuAddress NextGpuAddress() const;
  // Only the waves of the code made in [start, end) count towards the GPU's limit of the work of a submission: a
  // job's own shaders, not the driver's copies of its data.
  void CountGpuWorkOf(GpuAddress start, GpuAddress end);
  // One line for each allocation, reserved range, context, paging queue and synchronisation object.
  std::vector<std::string> LiveObjects() const;

  // Makes one call fail: the n-th from now, counted from 1, of those that can. Calls that destroy something cannot.
  void FailCall(u32 n);
  // Makes the n-th allocation from now and every later one fail, as when memory runs out; 0 ends that.
  void FailAllocation(u32 n);
  bool HasFailedCall() const;
  // While set, every CPU map of an allocation fails.
  void RefuseLocks(bool refuse);
  // While set, every signal of a fence from the GPU is refused and nothing is queued.
  void RefuseGpuSignals(bool refuse);

  // While held, submissions run only for CompleteOneSubmission or for a blocking wait on a fence.
  void HoldCompletion(bool hold);
  // False when no submission could run.
  bool CompleteOneSubmission();
  // Contexts run in the order of their creation unless this turns it round, which shows a missing wait between them.
  void RunNewestContextsFirst(bool newestFirst);
  // Residency and address requests answer "pending", and the paging fence advances only when it is waited for.
  void HoldPaging(bool hold);

  // Without a handler an escape succeeds and its payload is untouched.
  void SetEscapeHandler(std::function<HResult(EscapeCode, std::span<std::byte> payload)> handler);
  // The kernel context that the last well-formed escape carried, 0 for none.
  ContextHandle LastEscapeContext() const;
  // Sees each submission just before it runs, and may call ReadGpuMemory.
  void SetSubmissionObserver(std::function<void(const gpu::Submission&)> observer);
  [[nodiscard]] bool ReadGpuMemory(GpuAddress address, std::span<std::byte> bytes) const;
  // Sees the operations of each request to change GPU addresses, as it is made.
  void SetAddressUpdateObserver(std::function<void(std::span<const GpuAddressOperation>)> observer);
  // Sees the lists of each buffer that is rendered, before the buffer runs.
  void SetRenderObserver(std::function<void(const RenderedLists&)> observer);
  // The allocation, or other kernel object, whose memory a GPU address shows.
  std::optional<KernelHandle> OwnerOf(GpuAddress address) const;
  // Whether the GPU may touch the memory of an owner that OwnerOf named without its being listed: an allocation made
  // resident, which the buffers of virtual contexts rely on, or the kernel's own memory, such as a fence's value.
  bool IsResident(KernelHandle owner) const;

  // What the runtime needs to share a resource. OpenAllocation gives a second handle, which belongs to `resource`.
  std::vector<KernelHandle> AllocationsOf(RuntimeHandle resource) const;
  std::vector<std::byte> PrivateDataOf(KernelHandle allocation) const;
  // Whether the CPU holds the allocation mapped through the lock callback.
  bool IsLocked(KernelHandle allocation) const;
  KernelHandle OpenAllocation(KernelHandle allocation, RuntimeHandle resource);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qor::host
