// A hardware queue: a context of the kernel-mode driver, and what it takes to submit command lists to it.
#pragma once

#include "driver/d3d12/cmdlist/hwl_command_list.h"
#include "driver/d3d12/queue/shader_rings.h"

namespace qor {

class DdiDevice;

// The runtime makes one call at a time on a queue.
class HwlZuQueue {
 public:
  // The device's own queue has no handle of the runtime's.
  HwlZuQueue(Ddi12Device& device, u32 gpu, u32 engineSlot, RuntimeHandle runtimeQueue = nullptr);
  ~HwlZuQueue();

  HResult Init();
  ContextHandle Context() const { return context_; }

  // The most lists that one Submit can take.
  u32 MaxChainLength() const { return engine_ == EngineKind::Copy ? 1 : fenceRing_->Length(); }
  // Chains the lists, which are all different, into one submission.
  HResult Submit(std::span<HwlZuCmdList* const> lists);
  // Fails only when the device has been lost.
  HResult WaitUntilIdle() const { return WaitFor(lastSubmission_); }

  // Changes page tables between what has been submitted and what will be.
  HResult UpdateMappings(std::span<const GpuAddressOperation> operations, bool noHazard);

 private:
  HResult CreateContext();
  HResult CreateFence();
  void BuildPreamble(bool withRings);
  HResult GrowRings(std::span<HwlZuCmdList* const> lists);
  HResult WaitFor(const FenceWord& word) const;
  HResult TakeRingWord(FenceWord& word);
  HResult SubmitChunks(HwlZuCmdList& list);

  Ddi12Device& device_;
  const DdiDevice& front_;
  const HwlZuDevice& gpu_;
  const u32 engineSlot_;
  const EngineKind engine_;
  const RuntimeHandle runtimeQueue_;
  ContextHandle context_ = 0;

  Shared<FenceWordRing> fenceRing_;
  u32 nextRingIndex_ = 0;
  FenceWord lastSubmission_;
  HwlZuShaderRingSet shaderRings_;
  std::array<u32, PrologueDwords(EngineKind::Graphics)> preamble_{};

  // The monitored fence orders submissions and changes of mappings.
  Lock lock_;
  KernelHandle fence_ = 0;
  const u64* completedValue_ = nullptr;
  u64 fenceValue_ = 0;
  bool submittedSinceSignal_ = false;
  u32 submissionCount_ = 1;
};

// The device's own copy queue, with the one list that it runs.
class InternalQueue {
 public:
  InternalQueue(Ddi12Device& device, u32 gpu);

  // Records and closes the list once, so that a device whose copy path cannot work is never made.
  HResult Init();

  // The caller holds the device's residency lock from Begin until Run has returned.
  HwlZuCmdList& Begin();
  // Closes the list, submits it and waits for it.
  HResult Run();
  // Run in two steps, for work that must come between the list's closing and its submission.
  HResult Close();
  HResult SubmitAndWait();

 private:
  HwlZuQueue queue_;
  HwlZuCommandAllocator allocator_;
  HwlZuCmdList list_;
};

}  // namespace qor
