/*
 * Submits command lists to a kernel context and tracks when they have run. Submit waits until each
 * list's previous run is over, grows the shader rings if needed, patches the lists with fence
 * words and the preamble, links them and hands the first to SubmitChunks. Ring words tell of
 * single lists, while the kernel fence orders submissions against UpdateMappings, both under
 * lock_. Init must succeed before anything is submitted. InternalQueue joins a copy queue with one
 * list and one allocator, for work that is waited for at once.
 */
#include "driver/d3d12/queue/hwl_queue.h"

#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/ddi_device.h"
#include "interface/kernel_callbacks.h"
#include "interface/kernel_sync.h"
#include "platform/thread.h"

namespace qor {
namespace {

// By engine slot: the engine's index in the adapter's table of ordinals.
constexpr u32 kEngineIndices[EngineSlots::kCount] = {0, 4, 7, 5, 6, 11, 12, 13, 14, 15, 16};

// What every monitored fence reads once the device has been lost.
constexpr u64 kDeviceLost = ~u64{0};

}  // namespace

HwlZuQueue::HwlZuQueue(Ddi12Device& device, u32 gpu, u32 engineSlot, RuntimeHandle runtimeQueue)
    : device_(device),
      front_(device.Front()),
      gpu_(device.Gpu(gpu)),
      engineSlot_(engineSlot),
      engine_(EngineSlots::KindOf(engineSlot)),
      runtimeQueue_(runtimeQueue),
      shaderRings_(gpu_, engine_) {}

HwlZuQueue::~HwlZuQueue() {
  // Init may have stopped halfway, so only what was made is destroyed, and the context goes back
  // to the interface that made it.
  if (context_) {
    const DestroyContextArgs args{context_};
    (void)(runtimeQueue_ ? front_.CoreLayer().destroyQueueContext(runtimeQueue_, &args)
                         : front_.Kernel().destroyContext(front_.RuntimeDevice(), &args));
  }
  if (fence_) {
    const DestroySyncObjectArgs args{fence_};
    (void)front_.Kernel().destroySyncObject(front_.RuntimeDevice(), &args);
  }
}

HResult HwlZuQueue::Init() {
  QOR_TRY(CreateContext());
  if (engine_ != EngineKind::Copy) {
    if (shaderRings_.Init() != Status::Ok) return HResult::Fail;
    // No rings are bound yet; GrowRings rebuilds the preamble once a list needs some.
    BuildPreamble(false);
  }
  QOR_TRY(CreateFence());
  fenceRing_ = Shared<FenceWordRing>::Make();
  // TakeRingWord divides by the length, so a setting of 0 becomes 1.
  const u32 length = std::max(device_.Settings().fenceRingLength, 1u);
  return fenceRing_ && fenceRing_->Init(gpu_, length) == Status::Ok ? HResult::Ok : HResult::OutOfMemory;
}

HResult HwlZuQueue::CreateContext() {
  const ContextPrivateData data{.flags = ContextPrivateFlag::Direct3D | ContextPrivateFlag::VirtualAddressing};
  const AdapterChipBlock& chip = device_.GetAdapter().Info().Chip(gpu_.GpuInfo().gpuIndex);
  CreateVirtualContextArgs args{.nodeOrdinal = chip.engineOrdinals[kEngineIndices[engineSlot_]],
                                .nodeMask = gpu_.GpuInfo().NodeMask(),
                                .privateData = &data,
                                .privateDataSize = sizeof data};
  QOR_TRY(runtimeQueue_ ? front_.CoreLayer().createQueueContext(runtimeQueue_, &args)
                        : front_.Kernel().createVirtualContext(front_.RuntimeDevice(), &args));
  context_ = args.context;
  return HResult::Ok;
}

HResult HwlZuQueue::CreateFence() {
  if (!front_.Kernel().createFence) return HResult::Fail;
  CreateFenceArgs args{.nodeMask = gpu_.GpuInfo().NodeMask()};
  QOR_TRY(front_.Kernel().createFence(front_.RuntimeDevice(), &args));
  fence_ = args.syncObject;
  completedValue_ = args.cpuAddress;
  fenceValue_ = args.initialValue;
  return HResult::Ok;
}

void HwlZuQueue::BuildPreamble(bool withRings) {
  using pm4::CacheAction;
  pm4::PacketWriter out(gpu_.Packets(), std::span(preamble_).first(PrologueDwords(engine_)));
  if (engine_ == EngineKind::Graphics) {
    out.EnableShRegShadowing();
    out.LoadShRegs(gpu_.ListBlocks().userDataSaveArea.Address());
    out.SetPredication({});
  }
  out.EventWrite(pm4::Event::StartStatistics);
  if (withRings) shaderRings_.WriteRegisters(out);
  if (engine_ == EngineKind::Compute) {
    // Work that still runs with the old rings finishes before the new ones take their place.
    if (withRings) out.EventWrite(pm4::Event::ComputeIdle);
    // The caches are cleaned at a fixed place, whatever size the ring registers take.
    constexpr u32 kCacheSyncDword = 11;
    // If 8 dwords are written so far, 3 are filled. The packets before this point must not take
    // more than 11 dwords, or the difference falls below zero.
    out.Nop(kCacheSyncDword - out.Size());
    out.SyncCaches(true, {CacheAction::Vector, CacheAction::Scalar, CacheAction::Instruction});
  }
  out.Nop(PrologueDwords(engine_) - out.Size());
}

HResult HwlZuQueue::WaitFor(const FenceWord& word) const {
  while (word.IsPending()) {
    // A lost device does not write the word any more, so without this test the loop would not end.
    if (ReadFenceValue(completedValue_) == kDeviceLost) return HResult::Fail;
    platform::Sleep(0);
  }
  return HResult::Ok;
}

// A word is claimed as it is taken, and holds all ones until the submission that took it has run.
HResult HwlZuQueue::TakeRingWord(FenceWord& word) {
  word = {fenceRing_, nextRingIndex_};
  QOR_TRY(WaitFor(word));
  word.SetPending(true);
  // Advances only once the word is taken. With 4 words, 3 is followed by 0, and the wait above
  // holds back a queue that has caught up with its own unfinished lists.
  nextRingIndex_ = (nextRingIndex_ + 1) % fenceRing_->Length();
  return HResult::Ok;
}

HResult HwlZuQueue::GrowRings(std::span<HwlZuCmdList* const> lists) {
  RingRequirements needs;
  for (const HwlZuCmdList* list : lists) needs.Merge(list->Requirements());
  if (shaderRings_.Covers(needs)) return HResult::Ok;
  // Lists in flight may still use the old rings. A list that ran before gets the new registers
  // when it is next submitted, because Submit writes the preamble anew each time.
  QOR_TRY(WaitUntilIdle());
  QOR_TRY(ResultToHresult(shaderRings_.Grow(needs)));
  BuildPreamble(true);
  return HResult::Ok;
}

HResult HwlZuQueue::Submit(std::span<HwlZuCmdList* const> lists) {
  assert(!lists.empty() && lists.size() <= MaxChainLength());
  for (const HwlZuCmdList* list : lists) {
    if (!list->IsSubmittable() || list->Engine() != engine_) return HResult::InvalidArg;
    // Its packets are about to be patched.
    QOR_TRY(WaitFor(list->LastSubmission()));
  }
  QOR_TRY(GrowRings(lists));

  // The lists are linked from the last to the first, each taking the next word of the ring as it is linked. The words
  // of a submission that fails are given back: no GPU work will ever write them.
  size_t linked = 0;
  const auto giveBack = [&](HResult result) {
    // With 2 of 3 lists linked, this frees the words of lists[1] and then lists[2]; lists[0] has
    // taken none.
    for (; linked > 0; --linked) lists[lists.size() - linked]->LastSubmission().SetPending(false);
    return result;
  };
  for (size_t i = lists.size(); i-- > 0;) {
    FenceWord word;
    if (const HResult result = TakeRingWord(word); Failed(result)) return giveBack(result);
    lists[i]->PatchFence(word);
    ++linked;
    // The successor is already patched. The last list is given null, so that it does not lead on
    // to a list of an earlier submission.
    lists[i]->ChainTo(i + 1 < lists.size() ? lists[i + 1] : nullptr);
    if (engine_ != EngineKind::Copy) lists[i]->WritePrologue(std::span(preamble_).first(PrologueDwords(engine_)));
  }
  if (const HResult result = SubmitChunks(*lists.front()); Failed(result)) return giveBack(result);
  // The chain runs in order, so the last list's word is the last to be written.
  lastSubmission_ = lists.back()->LastSubmission();
  return device_.Settings().waitAfterSubmit ? WaitUntilIdle() : HResult::Ok;
}

HResult HwlZuQueue::SubmitChunks(HwlZuCmdList& list) {
  LockGuard guard(lock_);
  device_.MemoryManager().Paging().WaitOnGpu(context_);
  // A mapping update that is still pending has to finish first; the GPU waits for it, not this
  // thread.
  if (fenceValue_ > ReadFenceValue(completedValue_)) {
    const WaitFromGpuArgs wait{context_, 1, &fence_, &fenceValue_};
    QOR_TRY(front_.Kernel().waitFromGpu(front_.RuntimeDevice(), &wait));
  }
  for (u32 i = 0; i < list.SubmitCount(); ++i) {
    SubmissionTable table;
    SubmitCommandArgs args{.contextCount = 1, .contexts = {context_}};
    QOR_TRY(list.DescribeSubmission(i, submissionCount_++, table, args));
    args.writtenPrimaryCount = device_.MemoryManager().Primaries().CopyTo(args.writtenPrimaries);
    QOR_TRY(front_.Kernel().submitCommand(front_.RuntimeDevice(), &args));
    // Set chunk by chunk, so that if a later one fails, the next mapping update still waits for
    // those that went out.
    submittedSinceSignal_ = true;
  }
  return HResult::Ok;
}

// The update waits for one value of the fence and signals the next. A value that nobody will signal is never kept.
HResult HwlZuQueue::UpdateMappings(std::span<const GpuAddressOperation> operations, bool noHazard) {
  LockGuard guard(lock_);
  const u64 start = fenceValue_ + 1;
  // From a fence value of 5 with work submitted, the context signals 6, and the update waits for 6
  // and signals 7. With nothing submitted, no signal of 6 is queued, so NoHazard is set below.
  if (submittedSinceSignal_) {
    const SignalFromGpuArgs signal{
        .fenceCount = 1, .fences = &fence_, .contextCount = 1, .contexts = &context_, .values = &start};
    QOR_TRY(front_.Kernel().signalFromGpu(front_.RuntimeDevice(), &signal));
    // Kept at once, because the signal is already queued even if the update then fails.
    fenceValue_ = start;
  }
  UpdateGpuAddressArgs args{.context = context_,
                            .fence = fence_,
                            .operationCount = u32(operations.size()),
                            .operations = operations.data(),
                            .fenceValue = start};
  args.flags.Set(UpdateGpuAddressFlag::NoHazard, noHazard || !submittedSinceSignal_);
  QOR_TRY(front_.Kernel().updateGpuAddress(front_.RuntimeDevice(), &args));
  submittedSinceSignal_ = false;
  fenceValue_ = start + 1;
  return HResult::Ok;
}

InternalQueue::InternalQueue(Ddi12Device& device, u32 gpu)
    : queue_(device, gpu, EngineSlots::kInternalCopy),
      allocator_(device, gpu, EngineKind::Copy, false),
      list_(device.Gpu(gpu), EngineKind::Copy, ddi::CommandListType::Direct) {}

HResult InternalQueue::Init() {
  QOR_TRY(queue_.Init());
  QOR_TRY(ResultToHresult(list_.Init()));
  // Records nothing and closes, so the list leaves Init closed, as it is after Run.
  Begin();
  return list_.Close();
}

HwlZuCmdList& InternalQueue::Begin() {
  // Takes back the memory of the previous recording, which relies on SubmitAndWait having waited
  // until the GPU was done with it.
  allocator_.Reset();
  list_.Begin(allocator_);
  return list_;
}

HResult InternalQueue::Run() {
  QOR_TRY(Close());
  return SubmitAndWait();
}

HResult InternalQueue::Close() { return list_.Close(); }

HResult InternalQueue::SubmitAndWait() {
  QOR_TRY(queue_.Submit(std::array{&list_}));
  return queue_.WaitUntilIdle();
}

}  // namespace qor
