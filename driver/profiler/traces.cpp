#include "driver/profiler/traces.h"

#include "driver/front/adapter.h"
#include "driver/front/ddi_device.h"
#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"
#include "driver/profiler/profiler.h"
#include "driver/profiler/profiler_packets.h"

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

constexpr u32 kBroadcastIndex = 0xE0000000;
constexpr u32 kBufferAlignment = 4096;  // the base register holds the address >> 12
constexpr u32 kPageShift = 12;
constexpr u32 kMaxBufferBytes = 0x8000000;
constexpr u32 kBufferControlStarted = 0x80000000;
constexpr u32 kModeRecording = 0x200000, kModeStopping = 0x400000;
constexpr BitField kSizeField{0, 22};
// Three dwords for each buffer: the write pointer, the status and the counter when the buffer finished.
constexpr u32 kStatusEntryBytes = 12, kStatusBytes = kMaxTraceBuffers * kStatusEntryBytes;
constexpr u32 kStatusAlignment = 256;
constexpr BitField kArraySelect{5}, kUnitSelect{0, 5}, kMaskField811{8, 4}, kMaskField1213{12, 2}, kMaskHigh{16, 16};

}  // namespace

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
    case ProfilerCommand::TraceReadyCount: request.SetArg(0, ReadyCount()); return Done;
    case ProfilerCommand::TraceMap:
      return session_.IsStopped() ? Map(request.Arg(0), request.Pointer<ThreadTraceMapping>(1)) : Unavailable;
    case ProfilerCommand::ThreadTraceSetParameter:
      return session_.IsLocked() ? Locked : SetParameter(request.Arg(0), request.Arg(1));
    case ProfilerCommand::ThreadTraceCreateCounter: {
      HwlThreadTraceCounter* counter = nullptr;
      ProfilerResult result = Locked;
      if (!session_.IsLocked()) {
        result = CreateCounter(request.Arg(0), counter);
        if (result == Done && !counters_.Insert(counter, counters_.Head())) {
          Delete(std::exchange(counter, nullptr));
          result = Invalid;
        }
      }
      request.SetHandle(1, counter);
      return result;
    }
    case ProfilerCommand::ThreadTraceDestroyCounter:
      for (auto* node = counters_.Head(); node; node = node->next) {
        if (u64(reinterpret_cast<uintptr_t>(node->value)) != request.Handle(0)) continue;
        Delete(counters_.Remove(node));
        break;
      }
      return Done;
    case ProfilerCommand::TraceUnmap:
      if (session_.IsStopped()) Unmap(request.Arg(0));
      return Done;
    default: return Invalid;
  }
}

ProfilerResult HwlThreadTrace::SetOption(u32 option, u32 value) {
  switch (option) {
    case 0:
      if (value >= kMaxBufferBytes) return Invalid;
      bufferBytes_ = value & ~LowMask(kPageShift);
      sizeValue_ = kSizeField.Get(value >> kPageShift);
      return Done;
    case 1:
      if (value < 1 || value > kMaxTraceBuffers) return Invalid;
      bufferCount_ = value;
      return Done;
    case 2: restartsPerBuffer_ = value != 0; return Done;
    default: return Invalid;
  }
}

ProfilerResult HwlThreadTrace::SetParameter(u32 parameter, u32 value) {
  const SettingsBlock& settings = session_.Settings();
  switch (parameter) {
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
      kArraySelect.Set(mask_, value & 1);
      return Done;
    case 3:
      if (value >= settings.maxActiveUnitsPerArray) return Invalid;
      kUnitSelect.Set(mask_, value & 31);
      return Done;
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
      mode_ &= ~LowMask(21);
      for (u32 bit = 0; bit < 7; ++bit) mode_ |= (value >> bit & 1) << (3 * bit);
      return Done;
    case 10:
      if (value >= 3) return Invalid;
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
  const std::optional<u32> slot = session_.TakeSampledSlot(u32(CounterBlockId::Shader), HwlCounter::kAllInstances);
  if (!slot) return NothingFree;
  counter = New<HwlThreadTraceCounter>(session_, event, *slot);
  if (!counter) return Invalid;
  session_.NoteShaderBlockUse();
  return Done;
}

bool HwlThreadTrace::IsReady(u32 index) const {
  const BufferState state = states_[index];
  if (state == BufferState::Mapped) return true;
  const bool finished = state == BufferState::FinishedAtSampleEnd || state == BufferState::FinishedAtBufferEnd;
  return finished && stamps_[index] != session_.Profiler().Device().MainStream().OpenFenceId();
}

u32 HwlThreadTrace::ReadyCount() const {
  u32 count = 0;
  for (u32 i = 0; i < bufferCount_; ++i) count += IsReady(i);
  return count;
}

ProfilerResult HwlThreadTrace::Map(u32 index, ThreadTraceMapping* record) {
  if (index >= bufferCount_ || !record || states_[index] == BufferState::Mapped || !IsReady(index)) return Invalid;
  if (!status_ || !buffers_[index]) return Unavailable;
  const auto* const status = static_cast<const u32*>(status_->Map());
  if (!status) return Unavailable;
  const u32* const entry = status + index * (kStatusEntryBytes / sizeof(u32));
  const ThreadTraceMapping mapping{.bufferBytes = bufferBytes_,
                                   .writtenBytes = entry[0] * 32,
                                   .wrapped = entry[1] >> 31,
                                   .counter = entry[2] * 32,
                                   .data = nullptr};
  status_->Unmap();
  void* const data = buffers_[index]->Map();
  if (!data) return Unavailable;
  mapped_[index] = data;
  *record = mapping;
  record->data = data;
  states_[index] = BufferState::Mapped;
  return Done;
}

void HwlThreadTrace::Unmap(u32 index) {
  if (index >= bufferCount_ || states_[index] != BufferState::Mapped) return;
  buffers_[index]->Unmap();
  mapped_[index] = nullptr;
  states_[index] = BufferState::Free;
}

void HwlThreadTrace::SetCurrent(u32 index) {
  current_ = index;
  baseValue_ = u32(buffers_[index] ? buffers_[index]->GetGpuAddress() >> kPageShift : 0);
}

ProfilerResult HwlThreadTrace::PrepareBuffers() {
  HwlDevice& device = session_.Profiler().Device();
  const SegmentList segments = UnpackSegmentList(session_.Settings().colorTargetSegments);
  for (u32 i = 0; i < bufferCount_; ++i) {
    if (buffers_[i]) continue;
    buffers_[i] = CreateAllocation(device.Memory(), {.size = bufferBytes_,
                                                     .alignment = kBufferAlignment,
                                                     .flags = AllocationFlag::CpuVisible,
                                                     .segments = segments});
    if (!buffers_[i]) return OutOfMemory;
  }
  if (!status_) {
    status_ = CreateAllocation(device.Memory(), {.size = kStatusBytes,
                                                 .alignment = kStatusAlignment,
                                                 .flags = AllocationFlag::CpuVisible,
                                                 .segments = segments});
    auto* const status = status_ ? static_cast<std::byte*>(status_->Map()) : nullptr;
    if (!status) return OutOfMemory;
    for (u32 i = 0; i < kMaxTraceBuffers; ++i) std::memset(status + i * kStatusEntryBytes, 0xFF, 8);
    status_->Unmap();
  }
  states_.fill(BufferState::Free);
  SetCurrent(0);
  return Done;
}

bool HwlThreadTrace::MoveToNextBuffer() {
  if (bufferCount_ < 2 || states_[current_] == BufferState::Free) return states_[current_] == BufferState::Free;
  for (u32 i = current_ + 1; i < bufferCount_; ++i) {
    if (states_[i] != BufferState::Free) continue;
    SetCurrent(i);
    return true;
  }
  return false;
}

void HwlThreadTrace::ReleaseResources() {
  for (u32 i = 0; i < kMaxTraceBuffers; ++i) {
    if (mapped_[i]) buffers_[i]->Unmap();
    mapped_[i] = nullptr;
    buffers_[i].reset();
  }
  status_.reset();
}

// The older layout reaches these through the config space, the newer through the counter space.
void HwlThreadTrace::WriteRegister(ProfilerPackets& out, u32 reg, u32 value) const {
  session_.Settings().oldPacketSet ? out.SetConfigReg(reg, value) : out.CopyImmediate(reg, value, true);
}

void HwlThreadTrace::SelectEngine(ProfilerPackets& out) const {
  const pm4::ConfigReg index = pm4::config::kEngineSelect;
  out.SetConfigReg(out.OnOlderLayout() ? index.oldNumber : index.newNumber, engine_ << 16 | kArraySelect.Get(mask_)
                                                                                                << 8);
}

void HwlThreadTrace::WriteProgram(ProfilerPackets& out) const {
  SelectEngine(out);
  out.Reference(buffers_[current_].get(), ReferenceKind::ThreadTraceBuffer);
  WriteRegister(out, kBase, baseValue_);
  WriteRegister(out, kSize, sizeValue_);
  WriteRegister(out, kMask, mask_);
  WriteRegister(out, kTokenMask, tokenMask_);
  WriteRegister(out, kPerformanceMask, performanceMask_);
  const pm4::ConfigReg index = pm4::config::kEngineSelect;
  out.SetConfigReg(out.OnOlderLayout() ? index.oldNumber : index.newNumber, kBroadcastIndex);
}

void HwlThreadTrace::WriteBegin(ProfilerPackets& out) {
  SelectEngine(out);
  WriteRegister(out, kBufferControl, kBufferControlStarted);
  const u32 mode = (mode_ & ~kModeStopping) | kModeRecording;
  WriteRegister(out, kMode, mode);
  if (out.Writes()) {
    bufferControl_ = kBufferControlStarted;
    mode_ = mode;
  }
  const pm4::ConfigReg index = pm4::config::kEngineSelect;
  out.SetConfigReg(out.OnOlderLayout() ? index.oldNumber : index.newNumber, kBroadcastIndex);
}

void HwlThreadTrace::WriteEnd(ProfilerPackets& out, bool atBufferEnd, u32 submission) {
  SelectEngine(out);
  WriteRegister(out, kMode, mode_ & ~(kModeStopping | kModeRecording));
  const u32 entry = current_ * kStatusEntryBytes;
  out.CopyRegisterToMemory(kWritePointer, /*fromCounter=*/false, status_.get(), entry);
  out.CopyRegisterToMemory(kStatus, /*fromCounter=*/false, status_.get(), entry + 4);
  out.CopyRegisterToMemory(kCounter, /*fromCounter=*/false, status_.get(), entry + 8);
  if (out.Writes()) {
    states_[current_] = atBufferEnd ? BufferState::FinishedAtBufferEnd : BufferState::FinishedAtSampleEnd;
    stamps_[current_] = submission;
  }
  const pm4::ConfigReg index = pm4::config::kEngineSelect;
  out.SetConfigReg(out.OnOlderLayout() ? index.oldNumber : index.newNumber, kBroadcastIndex);
}

}  // namespace qor
