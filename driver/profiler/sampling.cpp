// The packet sequences with which a session programs, starts, samples and stops the counters, and the hooks through
// which the device's command-buffer boundaries reach the running session.
#include "common/counter_blocks.h"
#include "driver/hwl/hwl_device.h"
#include "driver/profiler/profiler.h"
#include "driver/profiler/profiler_packets.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using enum ProfilerResult;
using counters::InstanceSelectWord;
using counters::kAllArrays;
using counters::kAllUnits;
using counters::kBroadcast;
using counters::kControlReset;
using counters::kControlRunning;
using counters::kControlStopped;
using counters::kMemorySecondSelect;
using counters::kMemorySelect;
using counters::kSelectEngine;
using pm4::CacheAction;
using pm4::Event;

// The registers of the counter control, on the older layout and the newer.
constexpr pm4::ConfigReg kShaderBlockControl{0x2306, 0xD9E0};
// Block 8's control goes out through CopyImmediate, which takes a plain number, so
// WriteBlockControl picks between the two by layout itself.
constexpr pm4::ConfigReg kBlock8Control{0x30D9, 0xDCC0};
constexpr u32 kCommandBlockControl = 0x700, kCommandBlockControlAlternate = 0x7C00;
// Block 22's control: writing 0xBFFFFFFF and then all ones starts it.
constexpr u32 kMemoryBlockControl = 0xA77;
constexpr u32 kMemoryBlockStopped = 0xBFFFFFFF, kMemoryBlockStarted = 0xFFFFFFFF;
// The counters are sampled under a clock override on chips that need one.
constexpr u32 kClockOverride = 0x2440, kClockOverrideOn = 0x3000000;
// Around the reads of block 13 on the older layout.
constexpr u32 kShaderReadWindow = 0x2000, kShaderReadOpen = 255, kShaderReadClosed = 24;
// The registers of units 1 to 3 of block 7.
constexpr u32 kBlock7OlderUnitLow = 0x202C, kBlock7OlderUnitHigh = 0x202D, kBlock7NewerUnitLow = 0xD047;

// The counter control's values beyond its states.
constexpr u32 kControlStreaming = 16, kControlStreamingStopped = 32, kControlStopAndSample = 0x402,
              kControlStreamingField = 0xF0;

// Each unit of block 1 has two counters, whose events and enables share the unit's select word.
constexpr BitField kUnits1Enable[] = {{0}, {8}};
constexpr BitField kUnits1Event[] = {{2, 6}, {10, 6}};

// The fields are set in a word that the caller keeps, so the unit's other counter stays in it. The
// slot indexes two-entry tables and must be 0 or 1.
void FoldUnits1Select(u32& word, const HwlCounter& counter) {
  const u32 slot = counter.Slot();
  kUnits1Event[slot].Set(word, counter.Event());
  kUnits1Enable[slot].Set(word, true);
}

constexpr Event kCountersStart = Event(23), kCountersStop = Event(24), kCountersSample = Event(27);
constexpr Flags<CacheAction> kPreludeWaits = {CacheAction::WaitOtherWrites, CacheAction::WaitColorWrites,
                                              CacheAction::WaitDepthWrites};

}  // namespace

bool HwlProfilerSession::HasFamilyFlag() const {
  return (profiler_.Device().Device().GetAdapter().Chip().profilerFlags & 1) != 0;
}

u32 HwlProfilerSession::CommandBlockControl() const {
  return Settings().variantB ? kCommandBlockControlAlternate : kCommandBlockControl;
}

// Counters

void HwlProfilerSession::WriteCacheFlushPrelude(ProfilerPackets& out) const {
  // The prelude goes ahead of the begin, end and pause sequences, so that work already in the
  // stream has drained before the counters or traces change state.
  if (control_ & kExtraCacheFlush) out.Event(Event::Event22);
  out.Event(Event::ComputeIdle);
  out.SurfaceSync(kPreludeWaits);
}

void HwlProfilerSession::WriteClockOverride(ProfilerPackets& out, bool on) const {
  // Chips with bit 0 of the profiler flags set get no override. On the others it is on from a
  // begin sequence to the matching end sequence, for a command buffer as for a sample, so both
  // ends have to write it.
  if (HasFamilyFlag()) return;
  const u32 value = on ? kClockOverrideOn : 0;
  Settings().oldPacketSet ? out.SetConfigReg(kClockOverride, value) : out.CopyImmediate(kClockOverride, value, true);
}

// The older layout would take these through the config space when its setting were above 1; it is a truth value.
void HwlProfilerSession::WriteMemoryRegister(ProfilerPackets& out, u32 reg, u32 value) const {
  out.CopyImmediate(reg, value, /*toCounter=*/true);
}

// The value is also kept in the table, because WriteSample takes the streaming bits from there. A
// write of this register that went round this method would leave WriteSample working from a stale
// state.
void HwlProfilerSession::WriteControl(ProfilerPackets& out, u32 value) {
  out.SetConfigReg(pm4::config::kCounterControl.Number(out.OnOlderLayout()), value);
  profiler_.Table().SetLastControl(value);
}

// Both engines of block 22 have four counters; their events share two select words.
void HwlProfilerSession::FoldMemorySelect(const HwlCounter& counter) {
  const CounterBlock& block = Table().Block(counter.Block());
  // Instances are numbered engine by engine, so dividing by the instances of one engine gives the
  // engine. The lower bound of 1 keeps the division defined for a block that lists no arrays or
  // units.
  const u32 perEngine = std::max(block.arrays * block.units, 1u);
  const u32 first = counter.IsAllInstances() ? 0 : counter.Instance() / perEngine;
  const u32 last = counter.IsAllInstances() ? block.engines : first + 1;
  const u32 slot = counter.Slot();
  for (u32 engine = first; engine < last; ++engine) {
    // Past engine 1 or slot 3 the field number would exceed 7, and the shift by four times the
    // field would reach 32, which is undefined for a 32-bit word.
    if (engine > 1 || slot > 3) continue;
    // The event's low four bits go to a nibble of the first word and its fifth bit to a single bit
    // of the second. For engine 1, slot 2 and event 0x13, field is 6: the value 3 lands in bits 24
    // to 27 of the first word, and 1 in bit 14 of the second. Old bits are cleared first, so
    // folding a counter again does no harm.
    const u32 field = 4 * engine + slot;
    memorySelects_[0] = (memorySelects_[0] & ~(0xFu << 4 * field)) | (counter.Event() & 15) << 4 * field;
    memorySelects_[1] = (memorySelects_[1] & ~(1u << (8 + field))) | (counter.Event() >> 4 & 1) << (8 + field);
  }
}

void HwlProfilerSession::ProgramCounters(ProfilerPackets& out) {
  // The shared select words are built up from nothing each time; without the clearing, events of
  // an earlier programming would stay in them.
  memorySelects_ = {};
  units1Selects_ = {};
  for (const HwlCounter* counter : counters_) {
    const u32 b = counter->Block();
    const CounterBlock& block = Table().Block(b);
    const CounterSlotRegisters& slot = block.slots[counter->Slot()];
    switch (CounterBlockId(b)) {
      // Nothing is written for block 22 inside the loop, since its counters share two words that
      // are complete only after the last counter. They go out at the end of this method.
      case CounterBlockId::Memory: FoldMemorySelect(*counter); continue;
      case CounterBlockId::Units1:
        for (u32 unit = 0; unit < block.units; ++unit) {
          if (!counter->IsAllInstances() && unit != counter->Instance()) continue;
          FoldUnits1Select(units1Selects_[unit], *counter);
          // Block 1's registers are found by unit rather than by slot. With two counters on one
          // unit the register is written twice, and the second write carries both events because
          // the word was kept between them.
          out.WritePerfReg(block.slots[unit].select, units1Selects_[unit]);
        }
        continue;
      case CounterBlockId::Block7:
        for (u32 unit = 0; unit < block.units; ++unit) {
          if (!counter->IsAllInstances() && unit != counter->Instance()) continue;
          // Unit 0 has the slot's first select register and the higher units use its second one,
          // so for this block secondSelect does not mean a second word of the same counter.
          out.SetConfigReg(unit == 0 ? slot.select : slot.secondSelect, counter->SelectWord());
        }
        continue;
      case CounterBlockId::Command:
        if (Settings().oldPacketSet) {
          out.CopyImmediate(slot.select, counter->SelectWord(), /*toCounter=*/false);
          continue;
        }
        break;
      default: break;
    }
    // The instance selection stays in force for the register writes that follow it. A counter on
    // all instances is programmed by one broadcast write, any other by selecting its instance
    // first.
    if (IsEngineIndexed(b)) {
      const CounterInstance at = Table().Decompose(b, counter->IsAllInstances() ? 0 : counter->Instance());
      out.SelectInstance(counter->IsAllInstances() ? kBroadcast : InstanceSelectWord(at));
    }
    out.WritePerfReg(slot.select, counter->SelectWord());
    if (counter->SelectCount() == 2) out.WritePerfReg(slot.secondSelect, counter->SecondSelectWord());
  }
  const CounterBlock& shaderBlock = Table().Block(u32(CounterBlockId::Shader));
  ForEachTrace([&](const HwlThreadTrace& trace) {
    if (!trace.HasCounters()) return;
    // Trace counters use the shader block's slots but are programmed for the whole engine that
    // their trace records, whatever array or unit is concerned.
    out.SelectInstance(kSelectEngine(trace.Engine()) | kAllArrays | kAllUnits);
    for (const HwlThreadTraceCounter* counter : trace.Counters()) {
      const CounterSlotRegisters& slot = shaderBlock.slots[counter->Slot()];
      out.SetConfigReg(slot.select, counter->SelectWord());
      if (counter->SelectCount() == 2) out.SetConfigReg(slot.secondSelect, counter->SecondSelectWord());
    }
  });
  // The loops above may leave a single instance or engine selected. Broadcast has to be restored,
  // or later register writes would reach just that one.
  out.SelectInstance(kBroadcast);
  if (control_ & kHasMemoryBlock) {
    WriteMemoryRegister(out, kMemorySelect, memorySelects_[0]);
    WriteMemoryRegister(out, kMemorySecondSelect, memorySelects_[1]);
  }
}

void HwlProfilerSession::ReadCounter(ProfilerPackets& out, const HwlCounter& counter, u32 instance,
                                     GpuAllocation* results, u32 offset) {
  const u32 b = counter.Block();
  const CounterBlock& block = Table().Block(b);
  const CounterSlotRegisters& slot = block.slots[counter.Slot()];
  const CounterInstance at = Table().Decompose(b, instance);
  switch (CounterBlockId(b)) {
    case CounterBlockId::Memory: {
      const MemoryInstanceSelect& select = Table().MemorySelect();
      // The unit is chosen through a separate select register, and the slot's two registers then
      // stand for engines 0 and 1, not for the halves of one value. That is why a single copy is
      // made here.
      out.WritePerfReg(select.reg, at.unit << select.shift | select.base);
      out.CopyRegisterToMemory(at.engine == 0 ? slot.low : slot.high, /*fromCounter=*/true, results, offset);
      return;
    }
    case CounterBlockId::Units1: {
      const CounterSlotRegisters& unit = block.slots[at.unit];
      // The unit's two registers each hold one counter, so the slot picks the register: low for
      // slot 0, high for slot 1.
      out.CopyRegisterToMemory(counter.Slot() == 0 ? unit.low : unit.high, /*fromCounter=*/true, results, offset);
      return;
    }
    default: break;
  }
  if (IsEngineIndexed(b)) {
    out.SelectInstance(InstanceSelectWord(at));
  }
  u32 low = slot.low, high = slot.high;
  if (b == u32(CounterBlockId::Block7) && at.unit != 0) {
    // On the newer set each unit above 0 has its own register pair, two numbers apart: unit 2
    // gives 0xD047 + 2 * 1 = 0xD049 for the low half and 0xD04A for the high.
    const u32 unitLow = kBlock7NewerUnitLow + 2 * (at.unit - 1);
    low = Settings().oldPacketSet ? kBlock7OlderUnitLow : unitLow;
    high = Settings().oldPacketSet ? kBlock7OlderUnitHigh : unitLow + 1;
  }
  // Both halves are copied the same way even if just one of them is a counter register, so that a
  // value is not put together from two kinds of read.
  const bool fromCounter = Settings().variantA && (out.IsCounterRegister(low) || out.IsCounterRegister(high));
  out.CopyRegisterToMemory(low, fromCounter, results, offset);
  // The high half follows the low one, which makes the pair the 64-bit little-endian number that
  // SumDifferences reads back.
  out.CopyRegisterToMemory(high, fromCounter, results, offset + 4);
}

// Each counter's values go to its own place in the results, which Finalize chose.
void HwlProfilerSession::ReadCounters(ProfilerPackets& out, GpuAllocation* results) {
  // The counters are sampled and stopped before the first copy, so the values hold still while
  // they are read. They are still stopped on return; a caller that wants to go on counting has to
  // write a start.
  WriteSample(out);
  for (const HwlCounter* counter : counters_) {
    const bool windowed = counter->Block() == u32(CounterBlockId::Shader) && Settings().oldPacketSet;
    if (windowed) out.SetConfigReg(kShaderReadWindow, kShaderReadOpen);
    const u32 first = counter->IsAllInstances() ? 0 : counter->Instance();
    const u32 count = counter->IsAllInstances() ? Table().Block(counter->Block()).InstanceCount() : 1;
    for (u32 i = 0; i < count; ++i) {
      // Instances lie side by side from the counter's offset. With offset 16, 8 bytes and three
      // instances they go to 16, 24 and 32. The begin and end buffers share this layout, which
      // lets the CPU subtract them place by place.
      ReadCounter(out, *counter, first + i, results, counter->ResultOffset() + i * counter->ResultBytes());
    }
    if (windowed) out.SetConfigReg(kShaderReadWindow, kShaderReadClosed);
  }
  out.SelectInstance(kBroadcast);
}

void HwlProfilerSession::WriteBlockControl(ProfilerPackets& out, u32 value) const {
  // The flags come from CreateCounter, so a session without counters in these blocks leaves their
  // controls untouched.
  if (control_ & kHasCommandBlock) out.CopyImmediateToReg(CommandBlockControl(), value);
  if (control_ & kHasBlock8) {
    out.CopyImmediate(out.OnOlderLayout() ? kBlock8Control.oldNumber : kBlock8Control.newNumber, value, false);
  }
}

u32 HwlProfilerSession::ShaderBlockControlReg(const ProfilerPackets& out) const {
  return out.OnOlderLayout() ? kShaderBlockControl.oldNumber : kShaderBlockControl.newNumber;
}

void HwlProfilerSession::WriteStart(ProfilerPackets& out, bool restart) {
  WriteBlockControl(out, kControlRunning);
  // Only WriteBeginSample asks for a full start. The hooks pass true, and then the set-up of block
  // 22 and the shader block is left out.
  if (!restart) {
    if (control_ & kHasMemoryBlock) {
      WriteMemoryRegister(out, kMemoryBlockControl, kMemoryBlockStopped);
      WriteMemoryRegister(out, kMemoryBlockControl, kMemoryBlockStarted);
      WriteMemoryRegister(out, kMemorySecondSelect, 0);
    }
    if (control_ & kHasShaderBlock) out.SetConfigReg(ShaderBlockControlReg(out), StageControlValue());
  }
  out.Event(kCountersStart);
  // The flags are set in Finalize, so no start may be written before it. A session that only
  // streams writes the streaming bit alone, and one with plain traces and no counters writes 0.
  const bool counts = control_ & (kCountersExist | kTraceCountersExist);
  WriteControl(out, (control_ & kStreamingExists ? kControlStreaming : 0) | (counts ? kControlRunning : 0));
}

void HwlProfilerSession::WriteSample(ProfilerPackets& out) {
  out.Event(kCountersSample);
  out.Event(kCountersStop);
  // The streaming state is carried over, so sampling neither starts nor stops a stream. At the
  // begin of a streaming sample WriteReset has just written 32, and this writes 0x20 | 0x402 =
  // 0x422: the counters are sampled while streaming remains stopped.
  WriteControl(out, (Table().LastControl() & kControlStreamingField) | kControlStopAndSample);
  WriteBlockControl(out, kControlStopAndSample);
  out.Event(Event::ComputeIdle);
  out.SurfaceSync(Settings().variantB ? pm4::kAllCacheActions | CacheAction::WriteBackShared : pm4::kAllCacheActions);
}

void HwlProfilerSession::WriteReset(ProfilerPackets& out, bool stopsStreaming) {
  // The streaming stop takes the place of the reset value and is not combined with it. Without a
  // streaming object, or when the caller does not ask for it, the plain reset value is written.
  WriteControl(out, stopsStreaming && (control_ & kStreamingExists) ? kControlStreamingStopped : kControlReset);
  WriteBlockControl(out, kControlReset);
  if (control_ & kHasShaderBlock) out.SetConfigReg(ShaderBlockControlReg(out), 0);
  if (control_ & kHasMemoryBlock) WriteMemoryRegister(out, kMemoryBlockControl, kMemoryBlockStopped);
  out.Event(kCountersStop);
}

// Unlike WriteReset, this leaves the controls of block 22 and the shader block alone, matching the
// restart in OnRestart, which does not set them up again.
void HwlProfilerSession::WritePause(ProfilerPackets& out) {
  const bool counts = control_ & (kCountersExist | kTraceCountersExist);
  WriteControl(out, (counts ? kControlStopped : 0) + (control_ & kStreamingExists ? kControlStreamingStopped : 0));
  WriteBlockControl(out, kControlStopped);
  out.Event(kCountersStop);
}

// Sample

// A trace or streaming object whose buffers the client has all mapped records nothing in this sample.
void HwlProfilerSession::WriteBeginSample(ProfilerPackets& out) {
  WriteCacheFlushPrelude(out);
  WriteClockOverride(out, true);
  // A counting writer takes in each trace whether or not it has a free buffer, so the measured
  // room covers the largest case. The real writer skips those without one.
  const auto records = [&](const auto& trace) { return !out.Writes() || trace.HasFreeBuffer(); };
  ForEachTrace([&](const HwlThreadTrace& trace) {
    if (records(trace)) trace.WriteProgram(out);
  });
  // The answer is taken once and used again below, so that the object is marked as recording
  // exactly when its program was written.
  const bool streams = streaming_ && records(*streaming_);
  if (streams) streaming_->WriteProgram(out);
  const bool traceCounters = TraceHasCounters();
  if (HasCounters() || traceCounters) WriteReset(out, /*stopsStreaming=*/true);
  if (HasCounters()) {
    const u32 dwords = resultBytes_ / sizeof(u32);
    // Both buffers start with the same pattern, so a place that neither read reaches gives end
    // minus begin = 0 rather than a leftover value.
    out.FillWithOnes(beginResults_.get(), dwords);
    out.FillWithOnes(endResults_.get(), dwords);
  }
  if (HasCounters() || traceCounters) ProgramCounters(out);
  ForEachTrace([&](HwlThreadTrace& trace) {
    if (!records(trace)) return;
    trace.WriteBegin(out);
    // Marking changes the trace's state, which a counting pass must not do. The end sequences look
    // at this mark to decide whether the trace has to be ended.
    if (out.Writes()) trace.MarkRecording();
  });
  if (streams && out.Writes()) streaming_->MarkRecording();
  // The begin values are read after programming and before the start, so they are the base that
  // the end values are subtracted from.
  if (HasCounters()) ReadCounters(out, beginResults_.get());
  // Also a session that only streams: its counters run from here.
  WriteStart(out, /*restart=*/false);
}

// The traces' buffers are stamped with the submission that holds this end; the marker lands after all of it.
void HwlProfilerSession::WriteEndSample(ProfilerPackets& out) {
  WriteCacheFlushPrelude(out);
  // The values have to be read ahead of the reset that follows.
  if (HasCounters()) ReadCounters(out, endResults_.get());
  if (HasCounters() || streaming_) WriteReset(out, /*stopsStreaming=*/true);
  if (streaming_ && out.Writes()) streaming_->Finish(endFence_, /*atBufferEnd=*/false);
  if (HasTraces()) {
    ForEachTrace([&](HwlThreadTrace& trace) {
      // A trace that found no free buffer at the begin was not started and gets no end. The
      // counting writer includes it, to keep the room large enough.
      if (!out.Writes() || trace.IsRecording()) trace.WriteEnd(out, /*atBufferEnd=*/false, endFence_);
    });
    // IsComplete compares the marker with this value. PrepareMarker had set it to all ones, so a
    // marker left by an earlier sample is not taken for this one's.
    out.CopyImmediateToMemory(kSampleEnded, marker_.get(), 0);
  }
  WriteClockOverride(out, false);
}

ProfilerResult HwlProfilerSession::BeginSample() {
  HwlDevice& device = profiler_.Device();
  HwlCmdBuffer& stream = device.Commands();
  // What the sample writes into exists before anything of it is written.
  if (HasCounters() && CreateResultBuffers() != Done) return OutOfMemory;
  // The marker is set back here for each sample, even when its allocation exists already.
  if (HasTraces() && PrepareMarker() != Done) return OutOfMemory;
  ProfilerResult prepared = Done;
  ForEachTrace([&](HwlThreadTrace& trace) {
    // The loop cannot be left early, so after the first failure the remaining traces are passed
    // over and that first result is kept.
    if (prepared == Done) prepared = trace.PrepareBuffers();
  });
  if (streaming_ && prepared == Done) prepared = streaming_->PrepareBuffers();
  if (prepared != Done) return prepared;
  // The buffer that the sample starts in has its preambles already, so that its begin hook cannot run.
  device.RequireProfilingModes();
  // The hooks' room is held first, so that the sample's own reservation is what is left beside it.
  ChargeHooks(true);
  // The rooms are measured by SizeSequences, so Finalize has to come before the first sample.
  const SequenceRoom room = rooms_[u32(Sequence::BeginSample)];
  stream.Reserve(room.dwords, room.references);
  ProfilerPackets out(stream);
  WriteBeginSample(out);
  NoteWritten(Sequence::BeginSample, out);
  return Done;
}

void HwlProfilerSession::EndSample() {
  HwlCmdBuffer& stream = profiler_.Device().Commands();
  const SequenceRoom room = rooms_[u32(Sequence::EndSample)];
  stream.Reserve(room.dwords, room.references);
  // The id is read after Reserve, so that if reserving moves on to a new buffer, the fence still
  // names the submission that holds the end.
  endFence_ = stream.OpenFenceId();
  ProfilerPackets out(stream);
  WriteEndSample(out);
  NoteWritten(Sequence::EndSample, out);
  ChargeHooks(false);
}

// The device keeps the hooks' room in every command buffer while the session runs.
void HwlProfilerSession::ChargeHooks(bool charge) {
  // A repeated call with the same state does nothing, which keeps additions and removals in pairs.
  // The removal passes the rooms by value again, so rooms_ must not be measured anew while the
  // hooks are charged.
  if (charge == hooksCharged_) return;
  hooksCharged_ = charge;
  HwlDevice& device = profiler_.Device();
  CmdStream& stream = device.MainStream();
  device.AddQueryBeginRoom(ToRoom(rooms_[u32(Sequence::BeginHook)]), charge);
  const StreamRoom endRoom = ToRoom(rooms_[u32(Sequence::EndRoom)]);
  const StreamRoom pauseRoom = ToRoom(rooms_[u32(Sequence::Pause)]);
  if (charge) {
    stream.AddClosingRoom(StreamMode::Queries, endRoom);
    stream.AddClosingRoom(StreamMode::Profiler, pauseRoom);
  } else {
    stream.RemoveClosingRoom(StreamMode::Queries, endRoom);
    stream.RemoveClosingRoom(StreamMode::Profiler, pauseRoom);
  }
}

// Hooks

// A trace that restarts with each command buffer records into its next free buffer; with none, it stays stopped for
// this buffer.
void HwlProfilerSession::WriteBeginHook(ProfilerPackets& out) {
  WriteCacheFlushPrelude(out);
  WriteClockOverride(out, true);
  // One restarting trace without a free buffer clears this for the whole hook, and then none of
  // the restarting traces begins in this command buffer.
  bool tracesMoved = true;
  ForEachTrace([&](HwlThreadTrace& trace) {
    if (!trace.RestartsPerBuffer()) return;
    if (out.Writes() && !trace.MoveToNextBuffer()) {
      tracesMoved = false;
      return;
    }
    trace.WriteProgram(out);
  });
  // With kSingleSample one pair of begin and end values spans the whole sample, so nothing is read
  // or reprogrammed at buffer boundaries.
  if (!(options_ & kSingleSample) && (HasCounters() || streaming_)) {
    if (HasCounters()) {
      // This must come before ReadCounters, which overwrites the begin values of the buffer
      // before. The counters are programmed again because the end hook has reset them.
      CollectLastBuffer(out);
      ProgramCounters(out);
      ReadCounters(out, beginResults_.get());
    }
    // The order of the tests matters: a counting writer stops at the first one and so does not use
    // up a buffer.
    if (streaming_ && streaming_->RestartsPerBuffer() && (!out.Writes() || streaming_->MoveToNextBuffer())) {
      streaming_->WriteProgram(out);
      if (out.Writes()) streaming_->MarkRecording();
    }
    WriteStart(out, /*restart=*/true);
  }
  if (!tracesMoved) return;
  ForEachTrace([&](HwlThreadTrace& trace) {
    if (!trace.RestartsPerBuffer()) return;
    trace.WriteBegin(out);
    if (out.Writes()) trace.MarkRecording();
  });
}

void HwlProfilerSession::WriteEndHook(ProfilerPackets& out) {
  const u32 submission = profiler_.Device().MainStream().OpenFenceId();
  if (HasCounters() || streaming_) {
    if (!(options_ & kSingleSample)) {
      if (HasCounters()) ReadCounters(out, endResults_.get());
      if (streaming_ && out.Writes()) streaming_->Finish(submission, /*atBufferEnd=*/true);
      // A streaming object that restarts with each buffer gets the plain reset here; one that does
      // not gets the streaming stop.
      WriteReset(out, /*stopsStreaming=*/!streaming_ || !streaming_->RestartsPerBuffer());
    } else if (!(options_ & kSkipsBufferHooks)) {
      WriteStart(out, /*restart=*/true);
    }
  }
  ForEachTrace([&](HwlThreadTrace& trace) {
    if (!out.Writes() || trace.IsRecording()) trace.WriteEnd(out, /*atBufferEnd=*/true, submission);
  });
  WriteClockOverride(out, false);
}

void HwlProfilerSession::WritePauseHook(ProfilerPackets& out) {
  WriteCacheFlushPrelude(out);
  if ((HasCounters() || streaming_) && !(options_ & kSkipsBufferHooks)) WritePause(out);
}

// The last buffer's values are copied before this one samples anew; the CPU adds them up at the next collection.
void HwlProfilerSession::CollectLastBuffer(ProfilerPackets& out) {
  if (out.Writes()) {
    (void)CollectResults(/*waits=*/false);
  } else {
    // The real path reserves and writes these copies separately, so they do not show in this
    // writer's count. Counting them here makes the hook's room include them.
    WriteResultCopies(out);
  }
}

void HwlProfilerSession::OnBufferBegin(HwlCmdBuffer& stream) {
  // The hooks reserve nothing themselves; they write into the room that ChargeHooks had the device
  // set aside.
  ProfilerPackets out(stream);
  WriteBeginHook(out);
  NoteWritten(Sequence::BeginHook, out);
}

void HwlProfilerSession::OnRestart(HwlCmdBuffer& stream) {
  if (!HasCounters() || (options_ & kSkipsBufferHooks)) return;
  ProfilerPackets out(stream);
  WriteStart(out, /*restart=*/true);
}

void HwlProfilerSession::OnPause(HwlCmdBuffer& stream) {
  ProfilerPackets out(stream);
  WritePauseHook(out);
  NoteWritten(Sequence::Pause, out);
}

void HwlProfilerSession::OnBufferEnd(HwlCmdBuffer& stream) {
  ProfilerPackets out(stream);
  WriteEndHook(out);
  NoteWritten(Sequence::EndRoom, out);
}

void HwlProfilerSession::NoteWritten(Sequence sequence, const ProfilerPackets& out) {
  // The largest size written so far is kept for each sequence, in the same unit as the measured
  // room.
  u32& peak = written_[u32(sequence)];
  peak = std::max(peak, out.Dwords());
}

// Each sequence's room is what it writes, as a writer that only counts finds; the buffers that it would name need
// not exist yet.
void HwlProfilerSession::SizeSequences() {
  HwlCmdBuffer& stream = profiler_.Device().Commands();
  const auto size = [&](Sequence sequence, auto write) {
    ProfilerPackets out = ProfilerPackets::Counting(stream);
    write(out);
    rooms_[u32(sequence)] = {out.Dwords(), out.References()};
  };
  // Written with the same state as the real sequences, which the sizing must not change.
  const u32 lastControl = Table().LastControl();
  size(Sequence::BeginSample, [&](ProfilerPackets& out) { WriteBeginSample(out); });
  size(Sequence::EndSample, [&](ProfilerPackets& out) { WriteEndSample(out); });
  size(Sequence::BeginHook, [&](ProfilerPackets& out) { WriteBeginHook(out); });
  size(Sequence::EndRoom, [&](ProfilerPackets& out) { WriteEndHook(out); });
  size(Sequence::Pause, [&](ProfilerPackets& out) { WritePauseHook(out); });
  size(Sequence::CollectResults, [&](ProfilerPackets& out) { WriteResultCopies(out); });
  // WriteControl records its value even when the writer only counts, so the passes above have left
  // a state that the hardware was never given.
  profiler_.Table().SetLastControl(lastControl);
}

}  // namespace qor
