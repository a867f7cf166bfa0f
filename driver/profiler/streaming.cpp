/*
 * Turns the client's choice of streaming counters into a sample layout, and that layout into the
 * register writes that make the GPU stream samples into a buffer. Commands first collect counters
 * and options, and both creating a counter and changing an option are refused while the session is
 * locked. LayOut then groups the counters by block, instance and slot, sizes the segments, fills
 * the select tables and gives each placed counter its position. WriteProgram sends those tables
 * together with the current buffer's address, so LayOut and PrepareBuffers must have succeeded
 * before it.
 */
#include "driver/profiler/streaming.h"

#include "common/counter_blocks.h"
#include "driver/hwl/hwl_device.h"
#include "driver/profiler/profiler.h"
#include "driver/profiler/profiler_packets.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using enum ProfilerResult;

constexpr u32 kRingAlignment = 32;
constexpr u32 kMinInterval = 32, kIntervalMask = 0xFFE0;
constexpr BitField kInterval{16, 16};
// A line of a segment is 256 bits: sixteen entries.
constexpr u32 kEntriesPerLine = 16;
constexpr u32 kReservedGlobalEntries = 4;
constexpr u16 kReservedGlobalCode = 0xF0F0;
constexpr BitField kTotalLines{0, 8}, kGlobalLines{11, 5};
constexpr std::array<BitField, 3> kEngineLines = {BitField{16, 5}, BitField{21, 5}, BitField{26, 5}};

// The registers of the streaming unit.
enum StreamingReg : u32 {
  kControl = 0xDC80,
  kRingBaseLow = 0xDC81,
  kRingBaseHigh = 0xDC82,
  kRingSize = 0xDC83,
  kSegmentSizes = 0xDC84,
  kEngineSelectIndex = 0xDC85,
  kEngineSelectData = 0xDC86,
  kGlobalSelectIndex = 0xDC9B,
  kGlobalSelectData = 0xDC9C,
  kRingStart = 0xDC9D,
};
constexpr u32 kControlMode = 0x3000;  // cleared when the control is written
constexpr u32 kSelectEnable = 0x100000;

// The code goes into bits 6 and up of a select code, below the unit at bit 11, so it must stay
// under 32. The engine table below has the same limit.
u32 GlobalBlockCode(u32 block) {
  switch (block) {
    case 24: return 0;
    case 25: return 1;
    case 3: return 2;
    case 19: return 3;
    case 17: return 4;
    case 18: return 5;
    case 20: return 6;
    case 27: return 7;
    default: return 0;
  }
}

u32 EngineBlockCode(u32 block) {
  switch (block) {
    case 4: return 0;
    case 5: return 1;
    case 9: return 2;
    case 11: return 3;
    case 10: return 4;
    case 14: return 5;
    case 15: return 6;
    case 16: return 7;
    case 12: return 8;
    case 13: return 9;
    case 21: return 10;
    default: return 0;
  }
}

}  // namespace

ProfilerResult HwlStreamingCounter::Execute(ProfilerCommand command, ProfilerRequest& request) {
  switch (command) {
    case ProfilerCommand::StreamingCounterSetParameter: return session_.IsLocked() ? Locked : NotSupported;
    case ProfilerCommand::StreamingCounterGetValue:
      // Until the session is locked the client gets ~0 rather than a position, because the layout
      // may still change.
      request.SetArg(0, session_.IsLocked() ? position_ : ~0u);
      return Done;
    default: return Invalid;
  }
}

HwlStreamingTrace::~HwlStreamingTrace() {
  while (!counters_.Empty()) Delete(counters_.Remove(counters_.Head()));
  ReleaseResources();
}

ProfilerResult HwlStreamingTrace::Execute(ProfilerCommand command, ProfilerRequest& request) {
  const bool locked = session_.IsLocked();
  switch (command) {
    case ProfilerCommand::TraceSetOption: {
      if (locked) return Locked;
      const u32 value = request.Arg(1);
      switch (request.Arg(0)) {
        case 0: return buffers_.SetBytes(value, kRingAlignment) ? Done : Invalid;
        case 1: return buffers_.SetCount(value) ? Done : Invalid;
        case 2: restartsPerBuffer_ = value != 0; return Done;
        default: return Invalid;
      }
    }
    case ProfilerCommand::TraceReadyCount: request.SetArg(0, buffers_.ReadyCount(session_.OpenFenceId())); return Done;
    case ProfilerCommand::TraceMap:
      return session_.IsStopped() ? Map(request.Arg(0), request.Pointer<StreamingMapping>(1)) : Unavailable;
    case ProfilerCommand::StreamingSetParameter:
      if (locked) return Locked;
      if (request.Arg(0) != 0) return NotSupported;
      // The low five bits are dropped, so the interval moves in steps of 32: a request for 100
      // gives 96, and one for 10 is raised to 32.
      kInterval.Set(control_, request.Arg(1) < kMinInterval ? kMinInterval : request.Arg(1) & kIntervalMask);
      return Done;
    case ProfilerCommand::StreamingCreateCounter: {
      // The handle stays null on each failing path, and a counter that the list cannot take is
      // deleted and its pointer cleared, so the client never holds a counter that the list does
      // not own.
      HwlStreamingCounter* counter = nullptr;
      ProfilerResult result = Locked;
      if (!locked) {
        result = CreateCounter(request.Arg(0), request.Arg(1), request.Arg(2), counter);
        if (result == Done && !counters_.PushBack(counter)) {
          Delete(std::exchange(counter, nullptr));
          result = OutOfMemory;
        }
      }
      request.SetHandle(2, counter);
      return result;
    }
    case ProfilerCommand::StreamingDestroyCounter: DeleteByHandle(counters_, request.Handle(0)); return Done;
    case ProfilerCommand::StreamingSampleSize: request.SetArg(0, locked ? SampleBytes() : 0); return Done;
    case ProfilerCommand::TraceUnmap:
      if (session_.IsStopped()) buffers_.Unmap(request.Arg(0));
      return Done;
    default: return Invalid;
  }
}

u32 HwlStreamingTrace::SegmentOf(u32 block, u32 instance) const {
  if (IsGlobalStreamingBlock(block)) return kGlobalSegment;
  const CounterBlock& description = session_.Table().Block(block);
  // Instances are numbered engine by engine: with 2 arrays of 8 units, instance 20 gives 20 / 16 =
  // engine 1. The divisor is kept at 1 or more to avoid dividing by zero, and the cap of 3 keeps
  // an engine's block out of the global segment.
  return std::min(instance / std::max(description.arrays * description.units, 1u), kGlobalSegment - 1);
}

// A counter summed over all instances takes its slot on each of them, but belongs to no one segment, so that the
// layout places it in no sample.
ProfilerResult HwlStreamingTrace::CreateCounter(u32 block, u32 instance, u32 event, HwlStreamingCounter*& counter) {
  const SettingsBlock& settings = session_.Settings();
  if (!settings.oldPacketSet && !settings.newPacketSet) return Invalid;
  const CounterBlockTable& table = session_.Table();
  if (block >= table.BlockCount()) return Invalid;
  const CounterBlock& description = table.Block(block);
  if (event >= description.eventCount || description.streamingKind == 0) return Invalid;
  // LayOut passes over instances from kMaxBlockInstances up, so a block that could have them is
  // refused here.
  if (description.InstanceCount() > kMaxBlockInstances) return Invalid;
  if (instance != HwlCounter::kAllInstances && instance >= description.InstanceCount()) return Invalid;
  if (description.streamingCount == 0) return NothingFree;
  // The slot is taken after the checks, so that a request refused by them uses none up. The pair
  // holds the slot and the sub-counter within it.
  const std::optional<std::pair<u32, u32>> taken = session_.TakeStreamingSlot(block, instance);
  if (!taken) return NothingFree;
  counter = New<HwlStreamingCounter>(session_, block, instance, event, taken->first, taken->second);
  return counter ? Done : OutOfMemory;
}

// An entry's index within its line: four for each slot, one for each of the slot's sub-counters; block 13's slots
// have one each.
u32 HwlStreamingTrace::EntryIndex(const Group& group, u32 subIndex) const {
  return group.block == u32(CounterBlockId::Shader) ? group.slot : 4 * group.slot + subIndex;
}

u16 HwlStreamingTrace::SelectCode(const Group& group, u32 subIndex, u32 segment) const {
  const u32 unit = session_.Table().Decompose(group.block, group.instance).unit;
  const u32 code = segment == kGlobalSegment ? GlobalBlockCode(group.block) : EngineBlockCode(group.block);
  // The unit sits from bit 11, the block code from bit 6 and the entry index in bits 0-5. In an
  // engine segment, unit 1 of block 14 with slot 2 and sub-counter 3 gives 0x800 | 5 << 6 | 11 =
  // 0x94B.
  return u16(unit << 11 | code << 6 | (EntryIndex(group, subIndex) & 63));
}

bool HwlStreamingTrace::LayOut() {
  // The flag is set at the very end, and the failing returns come before any position is handed
  // out. A retry therefore finds the groups already made and counts their entries afresh.
  if (laidOut_) return true;
  for (const HwlStreamingCounter* counter : counters_) {
    // These values later index the block table and its slots, so a counter out of range gets no
    // group and its position stays 0.
    if (counter->Block() >= kCounterBlockCount || counter->Instance() >= kMaxBlockInstances ||
        counter->Slot() >= kMaxBlockSlots) {
      continue;
    }
    Group* found = nullptr;
    for (Group& group : groups_) {
      const bool same =
          group.block == counter->Block() && group.instance == counter->Instance() && group.slot == counter->Slot();
      if (same) found = &group;
    }
    if (!found) {
      // Counters that share a slot differ in sub-index and fill one group, because the hardware
      // selects for a slot are written together.
      if (!groups_.PushBack(
              {counter->Block(), {kUnused, kUnused, kUnused, kUnused}, counter->Instance(), counter->Slot()})) {
        return false;
      }
      found = &groups_.Back();
    }
    found->events[counter->SubIndex()] = counter->Event();
  }

  std::array<std::array<u32, 2>, kSegments> counts{};
  // The reserved entries count as even ones, so the global segment has at least two lines even
  // without a global counter.
  counts[kGlobalSegment][0] = kReservedGlobalEntries;
  for (const Group& group : groups_) {
    const u32 segment = SegmentOf(group.block, group.instance);
    for (u32 k = 0; k < 4; ++k) {
      // Outside the shader block the parity is that of the sub-index, so sub-counters 0 and 2 are
      // even and 1 and 3 odd. In the shader block the slot's parity decides.
      if (group.events[k] != kUnused) ++counts[segment][EntryIndex(group, k) & 1];
    }
  }
  u32 total = 0;
  for (u32 s = 0; s < kSegments; ++s) {
    // Even and odd lines come in pairs, so the fuller side sets the size of both: 17 even and 3
    // odd entries round up to 32 and 16, which makes 2 * 32 / 16 = 4 lines.
    const u32 column = std::max(AlignUp(counts[s][0], kEntriesPerLine), AlignUp(counts[s][1], kEntriesPerLine));
    segmentLines_[s] = 2 * column / kEntriesPerLine;
    total += segmentLines_[s];
    if (!selects_[s].Resize(segmentLines_[s] * kEntriesPerLine)) return false;
    std::ranges::fill(selects_[s], u16{0});
  }
  // With two global lines and two for engine 0 the word is 4 | 2 << 11 | 2 << 16 = 0x21004, and
  // SampleBytes reads its low byte back as 4 * 32 = 128 bytes.
  segmentWord_ = kTotalLines(total) | kGlobalLines(segmentLines_[kGlobalSegment]);
  for (u32 e = 0; e < kEngineLines.size(); ++e) segmentWord_ |= kEngineLines[e](segmentLines_[e]);
  for (u32 i = 0; i < kReservedGlobalEntries && !selects_[kGlobalSegment].empty(); ++i) {
    selects_[kGlobalSegment][i] = kReservedGlobalCode;
  }

  // Even entries fill lines 0, 2, 4 ..., odd ones lines 1, 3, 5 ...; a sample holds the global segment first.
  std::array<std::array<u32, 2>, kSegments> columns{};
  for (u32 s = 0; s < kSegments; ++s) columns[s] = {s == kGlobalSegment ? kReservedGlobalEntries : 0, kEntriesPerLine};
  std::array<u32, kSegments> segmentStart{};
  // Engine segments follow the global one in order. After two global lines engine 0 starts at
  // entry 32, so its first even entry has position 32 and its first odd one 48.
  u32 start = kEntriesPerLine * segmentLines_[kGlobalSegment];
  for (u32 e = 0; e < kGlobalSegment; ++e) {
    segmentStart[e] = start;
    start += kEntriesPerLine * segmentLines_[e];
  }
  for (const Group& group : groups_) {
    const u32 segment = SegmentOf(group.block, group.instance);
    for (u32 k = 0; k < 4; ++k) {
      if (group.events[k] == kUnused) continue;
      // This must pick the side by the same parity as the counting pass above, or a side could
      // outgrow the lines reserved for it.
      u32& column = columns[segment][EntryIndex(group, k) & 1];
      if (column < selects_[segment].size()) selects_[segment][column] = SelectCode(group, k, segment);
      for (HwlStreamingCounter* counter : counters_) {
        // Position 0 can stand for "not placed yet" because no counter ever gets it: the global
        // segment begins with reserved entries, and the engine segments start after it.
        const bool matches = counter->Block() == group.block && counter->Event() == group.events[k] &&
                             counter->Instance() == group.instance && counter->Slot() == group.slot &&
                             counter->SubIndex() == k && counter->Position() == 0;
        if (!matches) continue;
        counter->SetPosition(column + segmentStart[segment]);
        break;
      }
      ++column;
      // A full line is followed by one of the other parity, which is skipped: an even column goes
      // from 15 to 32, an odd one from 31 to 48.
      if (column % kEntriesPerLine == 0) column += kEntriesPerLine;
    }
  }
  laidOut_ = true;
  return true;
}

ProfilerResult HwlStreamingTrace::Map(u32 index, StreamingMapping* record) {
  if (!record || !buffers_.CanMap(index, session_.OpenFenceId())) return Invalid;
  void* const data = buffers_.Map(index);
  if (!data) return Unavailable;
  u32 first;
  std::memcpy(&first, data, sizeof first);
  *record = {.bufferBytes = buffers_.Bytes(), .firstDword = first, .data = data};
  return Done;
}

ProfilerResult HwlStreamingTrace::PrepareBuffers() {
  HwlDevice& device = session_.Profiler().Device();
  if (!buffers_.Prepare(device.Memory(), kRingAlignment, session_.Settings().colorTargetSegments)) return OutOfMemory;
  return Done;
}

void HwlStreamingTrace::Finish(u32 submission, bool atBufferEnd) {
  // Without a recording in the current buffer there is nothing to stamp, and its state must not
  // turn to finished.
  if (IsRecording()) buffers_.Finish(submission, atBufferEnd);
}

void HwlStreamingTrace::ReleaseResources() { buffers_.Release(); }

void HwlStreamingTrace::WriteProgram(ProfilerPackets& out) const {
  const CounterBlockTable& table = session_.Table();
  for (const Group& group : groups_) {
    const auto used = [&](u32 k) { return group.events[k] != kUnused; };
    // An unused event must become 0, since kUnused has all bits set and would overwrite the
    // neighbouring fields.
    const auto event = [&](u32 k) { return used(k) ? group.events[k] : 0; };
    const bool isShader = group.block == u32(CounterBlockId::Shader);
    if (isShader && !used(0) && used(1)) continue;
    if (IsEngineIndexed(group.block)) {
      const CounterInstance at = table.Decompose(group.block, group.instance);
      out.SelectInstance(counters::InstanceSelectWord(at));
    }
    const CounterSlotRegisters& slot = table.Block(group.block).slots[group.slot];
    // Two events share a register, the second from bit 10: events 5 and 9 give 5 | 9 << 10 |
    // 0x100000 = 0x102405. Sub-counters 2 and 3 go into the second register in the same way.
    out.WritePerfReg(slot.select, event(0) | event(1) << 10 | kSelectEnable);
    if (!isShader && (used(2) || used(3))) out.WritePerfReg(slot.secondSelect, event(2) | event(3) << 10);
  }
  // The global segment comes last and is never empty after LayOut, so the loop ends with broadcast
  // selected, and the ring registers below are written under that selection.
  for (u32 s = 0; s < kSegments; ++s) {
    if (segmentLines_[s] == 0) continue;
    const bool global = s == kGlobalSegment;
    out.SelectInstance(global ? counters::kBroadcast
                              : counters::kSelectEngine(s) | counters::kAllArrays | counters::kAllUnits);
    out.SetTraceReg(global ? kGlobalSelectIndex : kEngineSelectIndex, 0);
    const Vector<u16>& codes = selects_[s];
    // Each write carries two 16-bit codes, the lower entry in the low half. The tables hold whole
    // pairs of lines, so no code is left over.
    for (u32 i = 0; i + 1 < codes.size(); i += 2) {
      out.WriteRegisterData(global ? kGlobalSelectData : kEngineSelectData, u32(codes[i]) | u32(codes[i + 1]) << 16);
    }
  }
  out.SetTraceReg(kControl, control_ & ~kControlMode);
  out.SetTraceReg(kSegmentSizes, segmentWord_);
  // The address is that of the current buffer at this moment, so a move to another buffer reaches
  // the registers with the next WriteProgram.
  const u64 ringBase = buffers_.CurrentAddress();
  out.SetTraceReg(kRingBaseLow, Low32(ringBase));
  out.SetTraceReg(kRingBaseHigh, u32(Bits<32, 16>(ringBase)));
  out.SetTraceReg(kRingSize, buffers_.Bytes());
  out.Reference(buffers_.CurrentBuffer(), ReferenceKind::StreamingRing);
  out.SetTraceReg(kRingStart, 0);
}

}  // namespace qor
