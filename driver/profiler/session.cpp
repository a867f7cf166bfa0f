// The hardware's part of a session: the counter slots, the layout of the results, the result buffers and the
// collection of the counted values.
#include "driver/hwl/hwl_device.h"
#include "driver/profiler/profiler.h"
#include "driver/profiler/profiler_packets.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using enum ProfilerResult;

constexpr u32 kResultAlignment = 256;

// Sums end minus begin over a counter's instances, in the counter's width.
u64 SumDifferences(const HwlCounter& counter, u32 instances, const std::byte* begin, const std::byte* end) {
  u64 sum = 0;
  for (u32 i = 0; i < instances; ++i) {
    const u32 offset = counter.ResultOffset() + i * counter.ResultBytes();
    if (counter.ResultBytes() == sizeof(u64)) {
      u64 first, last;
      std::memcpy(&first, begin + offset, sizeof first);
      std::memcpy(&last, end + offset, sizeof last);
      sum += last - first;
    } else {
      u32 first, last;
      std::memcpy(&first, begin + offset, sizeof first);
      std::memcpy(&last, end + offset, sizeof last);
      sum += u32(last - first);
    }
  }
  return sum;
}

}  // namespace

// A sampled counter takes the first slot that is free on every instance that it counts.
std::optional<u32> HwlProfilerSession::TakeSampledSlot(u32 block, u32 instance) {
  const CounterBlock& description = Table().Block(block);
  const u32 first = instance == HwlCounter::kAllInstances ? 0 : instance;
  const u32 last = instance == HwlCounter::kAllInstances ? description.InstanceCount() : instance + 1;
  auto& states = slots_[block];
  for (u32 slot = 0; slot < description.slotCount; ++slot) {
    bool isFree = true;
    for (u32 i = first; i < last && isFree; ++i) isFree = states[i][slot] == SlotState::Free;
    if (!isFree) continue;
    for (u32 i = first; i < last; ++i) states[i][slot] = SlotState::Sampled;
    return slot;
  }
  return std::nullopt;
}

// A streaming slot takes up to four counters of one instance; block 13's take one, and the second slot of a block of
// streaming kind 6 takes at most two.
std::optional<std::pair<u32, u32>> HwlProfilerSession::TakeStreamingSlot(u32 block, u32 instance) {
  const CounterBlock& description = Table().Block(block);
  const u32 first = instance == HwlCounter::kAllInstances ? 0 : instance;
  const u32 last = instance == HwlCounter::kAllInstances ? description.InstanceCount() : instance + 1;
  auto& states = slots_[block];
  const auto usable = [&](SlotState state, u32 slot) {
    return state != SlotState::Sampled && state != SlotState::Streaming4 &&
           (block != u32(CounterBlockId::Shader) || state == SlotState::Free) &&
           !(state == SlotState::Streaming2 && slot == 1 && description.streamingKind == 6);
  };
  const auto next = [](SlotState state) {
    return state == SlotState::Free ? SlotState::Streaming1 : SlotState(u32(state) + 1);
  };
  for (u32 slot = 0; slot < description.streamingCount && slot < kMaxBlockSlots; ++slot) {
    bool everywhere = first < last;
    for (u32 i = first; i < last && everywhere; ++i) everywhere = usable(states[i][slot], slot);
    if (!everywhere) continue;
    // The sub-counter is the one that the first instance concerned gives.
    const SlotState state = states[first][slot];
    const u32 subIndex = state == SlotState::Free ? 0 : u32(state) - u32(SlotState::Streaming1) + 1;
    for (u32 i = first; i < last; ++i) states[i][slot] = next(states[i][slot]);
    return std::pair{slot, subIndex};
  }
  return std::nullopt;
}

ProfilerResult HwlProfilerSession::CreateCounter(u32 block, u32 instance, u32 event, HwlCounter*& counter) {
  const SettingsBlock& settings = Settings();
  if (!settings.oldPacketSet && !settings.newPacketSet) return Invalid;
  if (block >= Table().BlockCount()) return Invalid;
  const CounterBlock& description = Table().Block(block);
  if (event >= description.eventCount || !description.IsPresent()) return Invalid;
  // The slot table has room for so many instances; a block with more cannot be sampled.
  if (description.InstanceCount() > kMaxBlockInstances) return Invalid;
  if (instance != HwlCounter::kAllInstances && instance >= description.InstanceCount()) return Invalid;
  const std::optional<u32> slot = TakeSampledSlot(block, instance);
  if (!slot) return NothingFree;
  counter = New<HwlCounter>(*this, block, instance, event, *slot);
  if (!counter) return Invalid;
  switch (CounterBlockId(block)) {
    case CounterBlockId::Command: control_ |= kHasCommandBlock; break;
    case CounterBlockId::Block8: control_ |= kHasBlock8; break;
    case CounterBlockId::Memory: control_ |= kHasMemoryBlock; break;
    case CounterBlockId::Shader: control_ |= kHasShaderBlock; break;
    default: break;
  }
  return Done;
}

void HwlProfilerSession::LayOutResults() {
  u32 offset = 0;
  for (HwlCounter* counter : counters_) {
    counter->SetResultOffset(offset);
    const u32 instances = counter->IsAllInstances() ? Table().Block(counter->Block()).InstanceCount() : 1;
    offset += counter->ResultBytes() * instances;
  }
  resultBytes_ = offset;
}

ProfilerResult HwlProfilerSession::Finalize() {
  if (HasCounters()) {
    control_ |= kCountersExist;
    LayOutResults();
  }
  if (TraceHasCounters()) control_ |= kTraceCountersExist;
  if (streaming_) {
    control_ |= kStreamingExists;
    if (!streaming_->LayOut()) return OutOfMemory;
  }
  SizeSequences();
  return Done;
}

ProfilerResult HwlProfilerSession::PrepareMarker() {
  if (!marker_) {
    constexpr u32 kMarkerBytes = 4;
    marker_ =
        CreateAllocation(profiler_.Device().Memory(), {.size = kMarkerBytes,
                                                       .alignment = kResultAlignment,
                                                       .flags = AllocationFlag::CpuVisible,
                                                       .segments = UnpackSegmentList(Settings().colorTargetSegments)});
  }
  auto* const marker = marker_ ? static_cast<u32*>(marker_->Map()) : nullptr;
  if (!marker) return OutOfMemory;
  *marker = ~0u;
  marker_->Unmap();
  return Done;
}

AllocationPtr HwlProfilerSession::CreateBuffer(u64 size, bool cpuReadable) const {
  AllocationDescriptor descriptor{
      .size = size, .alignment = kResultAlignment, .segments = UnpackSegmentList(Settings().colorTargetSegments)};
  if (cpuReadable) {
    descriptor.flags.Set(AllocationFlag::CpuVisible);
    descriptor.segments = {MemorySegment::SystemUncached, MemorySegment::SystemCached};
  }
  return CreateAllocation(profiler_.Device().Memory(), descriptor);
}

// Those made before a failure stay until the resources are released.
ProfilerResult HwlProfilerSession::CreateResultBuffers() {
  for (AllocationPtr* buffer : {&beginResults_, &endResults_, &beginCopy_, &endCopy_}) {
    const bool cpuReadable = buffer == &beginCopy_ || buffer == &endCopy_;
    if (!*buffer) *buffer = CreateBuffer(resultBytes_, cpuReadable);
    if (!*buffer) return OutOfMemory;
  }
  return Done;
}

void HwlProfilerSession::ReleaseResources() {
  pendingCopies_.reset();
  for (AllocationPtr* buffer : {&beginResults_, &endResults_, &beginCopy_, &endCopy_, &marker_}) buffer->reset();
  ForEachTrace([](HwlThreadTrace& trace) { trace.ReleaseResources(); });
  if (streaming_) streaming_->ReleaseResources();
}

// The traces have finished when the value that the sample's end writes last has landed.
i32 HwlProfilerSession::IsComplete() {
  if ((HasCounters() || streaming_) && !profiler_.Device().MainStream().IsFenceComplete(endFence_)) return 0;
  if (!HasTraces()) return 1;
  const auto* const marker = marker_ ? static_cast<const u32*>(marker_->Map()) : nullptr;
  if (!marker) return 0;
  const bool ended = *marker == kSampleEnded;
  marker_->Unmap();
  return ended;
}

void HwlProfilerSession::WriteResultCopies(ProfilerPackets& out) {
  out.CopyMemory(beginCopy_.get(), beginResults_.get(), resultBytes_);
  out.CopyMemory(endCopy_.get(), endResults_.get(), resultBytes_);
}

// The copies go into the stream now; the CPU reads them once the buffer that holds them has run.
HResult HwlProfilerSession::QueueResultCopies(HwlCmdBuffer& stream) {
  if (!beginResults_ || !endResults_ || !beginCopy_ || !endCopy_) return HResult::Fail;
  const SequenceRoom room = rooms_[u32(Sequence::CollectResults)];
  stream.Reserve(room.dwords, room.references);
  ProfilerPackets out(stream);
  WriteResultCopies(out);
  pendingCopies_ = stream.OpenFenceId();
  return HResult::Ok;
}

HResult HwlProfilerSession::FoldResultCopies() {
  if (!pendingCopies_) return HResult::Ok;
  CmdStream& stream = profiler_.Device().MainStream();
  QOR_TRY(stream.WaitForFence(*std::exchange(pendingCopies_, std::nullopt)));
  const auto* const begin = static_cast<const std::byte*>(beginCopy_->Map());
  const auto* const end = begin ? static_cast<const std::byte*>(endCopy_->Map()) : nullptr;
  if (!begin || !end) {
    if (begin) beginCopy_->Unmap();
    return HResult::Fail;
  }
  for (HwlCounter* counter : counters_) {
    const u32 instances = counter->IsAllInstances() ? Table().Block(counter->Block()).InstanceCount() : 1;
    counter->Accumulate(SumDifferences(*counter, instances, begin, end), (options_ & kSingleSample) != 0);
  }
  beginCopy_->Unmap();
  endCopy_->Unmap();
  return HResult::Ok;
}

// `waits`: the values are wanted now, so the copies are submitted and waited for; otherwise they are folded in by the
// next collection.
HResult HwlProfilerSession::CollectResults(bool waits) {
  QOR_TRY(FoldResultCopies());
  HwlCmdBuffer& stream = profiler_.Device().Commands();
  QOR_TRY(QueueResultCopies(stream));
  if (!waits) return HResult::Ok;
  stream.Flush(FlushReason::Profiler);
  return FoldResultCopies();
}

}  // namespace qor
