/*
 * Records the thread trace of one shader engine into a ring of buffers and hands the results to
 * the client. Options and parameters are gathered into copies of the register values, which
 * WriteProgram sends and WriteBegin and WriteEnd use to switch recording on and off. WriteEnd also
 * has the GPU copy the write pointer, status and counter into a small status buffer, where Map
 * later finds how much was written. PrepareBuffers must come before these writes, because it makes
 * both the trace buffers and the status buffer.
 */
#include "driver/profiler/traces.h"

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

// The thread-trace registers, the same on both layouts.
enum TraceReg : u32 {
  kBase = 0x2380,
  kSize = 0x2381,
  kMask = 0x2382,
  kTokenMask = 0x2383,
  kPerformanceMask = 0x2384,
  kWritePointer = 0x238C,
  kStatus = 0x238D,
  kMode = 0x238E,
  kBufferControl = 0x238F,
  kCounter = 0x2390,
};

constexpr u32 kBufferAlignment = 4096;  // the base register holds the address >> 12
constexpr u32 kPageShift = 12;
constexpr u32 kBufferControlStarted = 0x80000000;
constexpr u32 kModeRecording = 0x200000, kModeStopping = 0x400000;
constexpr BitField kSizeField{0, 22};
// Three dwords for each buffer: the write pointer, the status and the counter when the buffer finished.
constexpr u32 kStatusEntryBytes = 12, kStatusBytes = kMaxTraceBuffers * kStatusEntryBytes;
constexpr u32 kStatusAlignment = 256;
constexpr BitField kArraySelect{5}, kUnitSelect{0, 5}, kMaskField811{8, 4}, kMaskField1213{12, 2}, kMaskHigh{16, 16};

}  // namespace

// The event keeps its low nine bits, and bits 24-27 start out as 15: event 0x25 gives 0x0F000025.
// Those four bits are the select mode, which the client may change until the session is locked.
HwlThreadTraceCounter::HwlThreadTraceCounter(HwlProfilerSession& session, u32 event, u32 slot)
    : session_(session), select_((event & 0x1FF) | 0x0F000000), slot_(slot) {}

ProfilerResult HwlThreadTraceCounter::Execute(ProfilerCommand command, ProfilerRequest& request) {
  switch (command) {
    case ProfilerCommand::ThreadTraceCounterSetParameter: {
      if (session_.IsLocked()) return Locked;
      constexpr BitField kSelectMode{24, 4};
      if (request.Arg(0) != HwlCounter::kSelectModeParameter) return Invalid;
      kSelectMode.Set(select_, request.Arg(1) & 15);
      return Done;
    }
    case ProfilerCommand::ThreadTraceCounterGetValue: request.SetArg(0, session_.IsLocked() ? slot_ : ~0u); return Done;
    default: return Invalid;
  }
}

HwlThreadTrace::HwlThreadTrace(HwlProfilerSession& session, u32 engine) : session_(session), engine_(engine) {
  constexpr u32 kDefaultMask = 0xFFFF1F00, kChipMaskBits = 0xFFFFDF80;
  const SettingsBlock& settings = session.Settings();
  mask_ = kDefaultMask;
  if (settings.smallOldChip || settings.newPacketSet) {
    // The chip's mask loses bits 0-5, which hold the unit and array choice and so start at 0, and
    // also bits 6 and 13. With the default bits added, the chip can contribute just bits 7, 14 and
    // 15.
    mask_ = (session.Profiler().Device().Device().GetAdapter().Chip().registers.threadTraceMask & kChipMaskBits) |
            kDefaultMask;
  }
}

HwlThreadTrace::~HwlThreadTrace() {
  while (!counters_.Empty()) Delete(counters_.Remove(counters_.Head()));
  ReleaseResources();
}

ProfilerResult HwlThreadTrace::Execute(ProfilerCommand command, ProfilerRequest& request) {
  switch (command) {
    case ProfilerCommand::TraceSetOption:
      return session_.IsLocked() ? Locked : SetOption(request.Arg(0), request.Arg(1));
    case ProfilerCommand::TraceReadyCount: request.SetArg(0, buffers_.ReadyCount(session_.OpenFenceId())); return Done;
    case ProfilerCommand::TraceMap:
      return session_.IsStopped() ? Map(request.Arg(0), request.Pointer<ThreadTraceMapping>(1)) : Unavailable;
    case ProfilerCommand::ThreadTraceSetParameter:
      return session_.IsLocked() ? Locked : SetParameter(request.Arg(0), request.Arg(1));
    case ProfilerCommand::ThreadTraceCreateCounter: {
      HwlThreadTraceCounter* counter = nullptr;
      ProfilerResult result = Locked;
      if (!session_.IsLocked()) {
        result = CreateCounter(request.Arg(0), counter);
        // As the list owns its counters, one that it cannot take is deleted here, and the exchange
        // makes the returned handle null.
        if (result == Done && !counters_.Insert(counter, counters_.Head())) {
          Delete(std::exchange(counter, nullptr));
          result = Invalid;
        }
      }
      request.SetHandle(1, counter);
      return result;
    }
    case ProfilerCommand::ThreadTraceDestroyCounter: DeleteByHandle(counters_, request.Handle(0)); return Done;
    case ProfilerCommand::TraceUnmap:
      if (session_.IsStopped()) buffers_.Unmap(request.Arg(0));
      return Done;
    default: return Invalid;
  }
}

ProfilerResult HwlThreadTrace::SetOption(u32 option, u32 value) {
  switch (option) {
    case 0:
      if (!buffers_.SetBytes(value, kBufferAlignment)) return Invalid;
      // The size register counts pages of 4096 bytes: 10000 bytes give 2, which agrees with the
      // 8192 that the ring keeps after rounding down. SetBytes has already bounded the value, so
      // the 22-bit field cuts nothing off.
      sizeValue_ = kSizeField.Get(value >> kPageShift);
      return Done;
    case 1: return buffers_.SetCount(value) ? Done : Invalid;
    case 2: restartsPerBuffer_ = value != 0; return Done;
    default: return Invalid;
  }
}

ProfilerResult HwlThreadTrace::SetParameter(u32 parameter, u32 value) {
  const SettingsBlock& settings = session_.Settings();
  switch (parameter) {
    // Parameters 0 and 1 share the token mask: the first replaces bits 0-15 and the second bits
    // 16-23, each leaving the other's bits alone.
    case 0:
      if (value >= 0x10000) return Invalid;
      tokenMask_ = (tokenMask_ & 0xFFFF0000) | value;
      return Done;
    case 1:
      if (value >= 256) return Invalid;
      tokenMask_ = (tokenMask_ & ~0xFF0000u) | value << 16;
      return Done;
    case 2:
      if (value >= settings.arraysPerEngine) return Invalid;
      // The field is a single bit, so it can name array 0 or 1. SelectEngine reads it back to
      // address the same array.
      kArraySelect.Set(mask_, value & 1);
      return Done;
    case 3:
      if (value >= settings.maxActiveUnitsPerArray) return Invalid;
      kUnitSelect.Set(mask_, value & 31);
      return Done;
    // Parameters 4 and 5 set the low and high halves of one register. Higher bits of the value are
    // dropped here, not refused.
    case 4: performanceMask_ = (performanceMask_ & 0xFFFF0000) | (value & 0xFFFF); return Done;
    case 5: performanceMask_ = (performanceMask_ & 0xFFFF) | value << 16; return Done;
    case 6: kMaskField811.Set(mask_, value & 15); return Done;
    case 7:
      if (value >= 3) return Invalid;
      kMaskField1213.Set(mask_, value);
      return Done;
    case 8:
      if (value >= 0x10000) return Invalid;
      kMaskHigh.Set(mask_, value);
      return Done;
    case 9:
      if (value >= 128) return Invalid;
      // Seven fields of three bits fill bits 0-20, and each bit of the value becomes the lowest
      // bit of its field: 5 sets bits 0 and 6, which is 0x41. The recording and stopping flags in
      // bits 21 and 22 are untouched.
      mode_ &= ~LowMask(21);
      for (u32 bit = 0; bit < 7; ++bit) mode_ |= (value >> bit & 1) << (3 * bit);
      return Done;
    case 10:
      if (value >= 3) return Invalid;
      // Bits 27 and 28 take a value from 0 to 2; 3 was refused above.
      mode_ = (mode_ & ~(3u << 27)) | value << 27;
      return Done;
    case 11: mode_ = (mode_ & ~(1u << 31)) | (value & 1) << 31; return Done;
    default: return Invalid;
  }
}

ProfilerResult HwlThreadTrace::CreateCounter(u32 event, HwlThreadTraceCounter*& counter) {
  const SettingsBlock& settings = session_.Settings();
  if (!settings.oldPacketSet && !settings.newPacketSet) return Invalid;
  const CounterBlock& block = session_.Table().Block(u32(CounterBlockId::Shader));
  if (event >= block.eventCount || !block.IsPresent() || block.InstanceCount() > kMaxBlockInstances) return Invalid;
  // The slot is taken for all instances at once, and after the checks, so an invalid event uses
  // none up.
  const std::optional<u32> slot = session_.TakeSampledSlot(u32(CounterBlockId::Shader), HwlCounter::kAllInstances);
  if (!slot) return NothingFree;
  counter = New<HwlThreadTraceCounter>(session_, event, *slot);
  if (!counter) return Invalid;
  // The session is told once the counter exists, so a failed creation leaves no mark of shader
  // block use.
  session_.NoteShaderBlockUse();
  return Done;
}

ProfilerResult HwlThreadTrace::Map(u32 index, ThreadTraceMapping* record) {
  if (!record || !buffers_.CanMap(index, session_.OpenFenceId())) return Invalid;
  if (!status_ || !buffers_.Buffer(index)) return Unavailable;
  const auto* const status = static_cast<const u32*>(status_->Map());
  if (!status) return Unavailable;
  // An entry is three dwords, so the one for buffer 2 starts at dword 6. WriteEnd uses the same
  // layout, counted in bytes.
  const u32* const entry = status + index * (kStatusEntryBytes / sizeof(u32));
  const ThreadTraceMapping mapping{.bufferBytes = buffers_.Bytes(),
                                   .writtenBytes = entry[0] * 32,
                                   .wrapped = entry[1] >> 31,
                                   .counter = entry[2] * 32,
                                   .data = nullptr};
  // The values have been copied out by now, so the status buffer need not stay mapped while the
  // client holds the trace buffer.
  status_->Unmap();
  void* const data = buffers_.Map(index);
  if (!data) return Unavailable;
  *record = mapping;
  record->data = data;
  return Done;
}

ProfilerResult HwlThreadTrace::PrepareBuffers() {
  HwlDevice& device = session_.Profiler().Device();
  const u32 segmentWord = session_.Settings().colorTargetSegments;
  if (!buffers_.Prepare(device.Memory(), kBufferAlignment, segmentWord)) return OutOfMemory;
  // One status buffer serves the full ring, with room for kMaxTraceBuffers entries, so a change of
  // the buffer count needs no new one.
  if (!status_) {
    status_ = CreateAllocation(device.Memory(), {.size = kStatusBytes,
                                                 .alignment = kStatusAlignment,
                                                 .flags = AllocationFlag::CpuVisible,
                                                 .segments = UnpackSegmentList(segmentWord)});
    auto* const status = status_ ? static_cast<std::byte*>(status_->Map()) : nullptr;
    if (!status) return OutOfMemory;
    // The first two dwords of each entry, the write pointer and the status, start with all bits
    // set; the third is left as it is.
    for (u32 i = 0; i < kMaxTraceBuffers; ++i) std::memset(status + i * kStatusEntryBytes, 0xFF, 8);
    status_->Unmap();
  }
  return Done;
}

void HwlThreadTrace::ReleaseResources() {
  buffers_.Release();
  status_.reset();
}

void HwlThreadTrace::SelectEngine(ProfilerPackets& out) const {
  // Writes after this reach just the chosen engine and array, so each caller goes back to
  // broadcast when it is done.
  out.SelectInstance(counters::kSelectEngine(engine_) | counters::kSelectArray(kArraySelect.Get(mask_)));
}

void HwlThreadTrace::WriteProgram(ProfilerPackets& out) const {
  SelectEngine(out);
  out.Reference(buffers_.CurrentBuffer(), ReferenceKind::ThreadTraceBuffer);
  // The shift loses nothing, because the buffers are made with an alignment of 4096 bytes.
  out.SetTraceReg(kBase, u32(buffers_.CurrentAddress() >> kPageShift));
  out.SetTraceReg(kSize, sizeValue_);
  out.SetTraceReg(kMask, mask_);
  out.SetTraceReg(kTokenMask, tokenMask_);
  out.SetTraceReg(kPerformanceMask, performanceMask_);
  out.SelectInstance(counters::kBroadcast);
}

void HwlThreadTrace::WriteBegin(ProfilerPackets& out) {
  SelectEngine(out);
  out.SetTraceReg(kBufferControl, kBufferControlStarted);
  const u32 mode = (mode_ & ~kModeStopping) | kModeRecording;
  out.SetTraceReg(kMode, mode);
  // The copies change just when the packets are really written. A pass that does not write leaves
  // the object as it was, so the same call can be repeated with the same result.
  if (out.Writes()) {
    bufferControl_ = kBufferControlStarted;
    mode_ = mode;
  }
  out.SelectInstance(counters::kBroadcast);
}

void HwlThreadTrace::WriteEnd(ProfilerPackets& out, bool atBufferEnd, u32 submission) {
  SelectEngine(out);
  // Recording is switched off before the copies below, so that they take the registers as the
  // trace left them. The kept mode_ is not changed.
  out.SetTraceReg(kMode, mode_ & ~(kModeStopping | kModeRecording));
  // Buffer 2 has its entry at byte 24, so its write pointer goes to 24, its status to 28 and its
  // counter to 32.
  const u32 entry = buffers_.Current() * kStatusEntryBytes;
  out.CopyRegisterToMemory(kWritePointer, /*fromCounter=*/false, status_.get(), entry);
  out.CopyRegisterToMemory(kStatus, /*fromCounter=*/false, status_.get(), entry + 4);
  out.CopyRegisterToMemory(kCounter, /*fromCounter=*/false, status_.get(), entry + 8);
  // The submission is stamped on the buffer, which becomes ready for the client once that
  // submission is no longer the open one.
  if (out.Writes()) buffers_.Finish(submission, atBufferEnd);
  out.SelectInstance(counters::kBroadcast);
}

}  // namespace qor
