// The command protocol of the profiler's objects, and the state machine of a session.
#include "driver/profiler/profiler.h"

#include "driver/hwl/hwl_device.h"
#include "driver/profiler/profiler_packets.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using enum ProfilerResult;

constexpr u32 kOlderLayoutBlocks = 23;

}  // namespace

ProfilerResult ExecuteProfilerCommand(u64 handle, u32 command, ProfilerRequest& request) {
  auto* const object = reinterpret_cast<ProfilerObject*>(uintptr_t(handle));
  return object ? object->Execute(ProfilerCommand(command), request) : Invalid;
}

// The profiler device.

Owned<DeviceProfiler> MakeHwlProfiler(HwlDevice& device) { return MakeOwned<HwlProfiler>(device); }

// A session that still runs has had its buffers' hooks: the device's last flush ended them.
HwlProfiler::~HwlProfiler() {
  device_.SetActiveProfilingSession(nullptr);
  while (!sessions_.Empty()) DestroySession(*sessions_.Head()->value);
}

const SettingsBlock& HwlProfiler::Settings() const { return device_.Settings(); }

u32 HwlProfiler::FeatureMask() const {
  constexpr u32 kCounters = 0x3;
  return Settings().oldPacketSet ? kCounters : kCounters | kStreamingFeature;
}

ProfilerResult HwlProfiler::EnsureTable() {
  if (table_) return Done;
  if (Settings().variantB) return Unavailable;
  table_ = MakeOwned<CounterBlockTable>();
  if (!table_) return OutOfMemory;
  return table_->Fill(Settings(), device_.Device().GetAdapter().Chip().Id());
}

bool HwlProfiler::TakeProcessLock() {
  return processLock_.Create(kProcessLockName) != platform::NamedMutex::Outcome::AlreadyExists;
}

ProfilerResult HwlProfiler::Execute(ProfilerCommand command, ProfilerRequest& request) {
  switch (command) {
    case ProfilerCommand::GetInfo: {
      u32* const info = request.Pointer<u32>(1);
      if (!info) return Invalid;
      info[0] = 1;
      info[1] = FeatureMask();
      return Done;
    }
    case ProfilerCommand::GetBlockInfo: return GetBlockInfo(request);
    case ProfilerCommand::CreateSession: request.SetHandle(0, CreateSession()); return Done;
    case ProfilerCommand::Command5: return Unavailable;
    default: return Invalid;
  }
}

ProfilerResult HwlProfiler::GetBlockInfo(const ProfilerRequest& request) {
  if (const ProfilerResult made = EnsureTable(); made != Done) return made;
  auto* const info = request.Pointer<CounterBlockInfo>(1);
  const SettingsBlock& settings = Settings();
  if (!info || (!settings.oldPacketSet && !settings.newPacketSet)) return Invalid;
  const u32 block = request.Arg(1);
  if (block >= (settings.oldPacketSet ? kOlderLayoutBlocks : kCounterBlockCount)) return Invalid;
  *info = table_->Info(block);
  return Done;
}

HwlProfilerSession* HwlProfiler::CreateSession() {
  if (EnsureTable() != Done) return nullptr;
  HwlProfilerSession* const session = New<HwlProfilerSession>(*this);
  if (session && !sessions_.Insert(session, sessions_.Head())) {
    Delete(session);
    return nullptr;
  }
  return session;
}

void HwlProfiler::DestroySession(HwlProfilerSession& session) {
  for (auto* node = sessions_.Head(); node; node = node->next) {
    if (node->value != &session) continue;
    sessions_.Remove(node);
    Delete(&session);
    if (sessions_.Empty()) table_.reset();
    return;
  }
}

// Counters.

HwlCounter::HwlCounter(HwlProfilerSession& session, u32 block, u32 instance, u32 event, u32 slot)
    : session_(session),
      block_(block),
      event_(event),
      instance_(instance),
      slot_(slot),
      select_(block == u32(CounterBlockId::Shader) ? (event & 0x1FF) | 0x0F000000 : event),
      resultBytes_(CounterResultBytes(block)) {}

ProfilerResult HwlCounter::Execute(ProfilerCommand command, ProfilerRequest& request) {
  switch (command) {
    case ProfilerCommand::CounterSetParameter: {
      if (session_.IsLocked()) return Locked;
      // Which of the event's forms a counter of block 13 counts.
      constexpr BitField kSelectMode{24, 4};
      if (block_ != u32(CounterBlockId::Shader) || request.Arg(0) != kSelectModeParameter) return Invalid;
      kSelectMode.Set(select_, request.Arg(1) & 15);
      return Done;
    }
    case ProfilerCommand::CounterGetValue: {
      if (!session_.IsStopped()) {
        request.SetHandle(0, ~u64{0});
        return Done;
      }
      // Values that could not be collected stay as they were, and the client learns that they are not to be had.
      const HResult collected = session_.CollectOnce();
      request.SetHandle(0, value_);
      return Succeeded(collected) ? Done : Unavailable;
    }
    default: return Invalid;
  }
}

// A session.

HwlProfilerSession::HwlProfilerSession(HwlProfiler& profiler) : profiler_(profiler), control_(0x7F << 7) {}

u32 HwlProfilerSession::OpenFenceId() const { return profiler_.Device().MainStream().OpenFenceId(); }

HwlProfilerSession::~HwlProfilerSession() {
  while (!counters_.Empty()) Delete(counters_.Remove(counters_.Head()));
  for (HwlThreadTrace* trace : traces_) Delete(trace);
  Delete(streaming_);
}

ProfilerResult HwlProfilerSession::Execute(ProfilerCommand command, ProfilerRequest& request) {
  switch (command) {
    case ProfilerCommand::SetOption: return IsLocked() ? Locked : this->SetOption(request.Arg(0), request.Arg(1));
    case ProfilerCommand::SetStageMask:
      return IsLocked() ? Locked : this->SetStageMask(request.Arg(0), request.Arg(1), request.Arg(2));
    case ProfilerCommand::CreateTraceObject: return CreateTraceObject(request.Arg(0), request.Arg(1), request);
    case ProfilerCommand::AddCounter: return this->AddCounter(request);
    case ProfilerCommand::Finalize:
      if (IsLocked()) return Locked;
      if (const ProfilerResult finalized = this->Finalize(); finalized != Done) return finalized;
      state_ |= kLocked;
      return Done;
    case ProfilerCommand::Start: return this->Start();
    case ProfilerCommand::Poll: request.SetArg(1, this->Poll(request.Arg(0))); return Done;
    case ProfilerCommand::GetCommandBufferCount:
      request.SetArg(0, profiler_.Device().ProfiledBufferCount());
      return Done;
    case ProfilerCommand::DestroyTraceObject: DestroyTraceObject(request.Handle(0)); return Done;
    case ProfilerCommand::DestroyCounter: this->DestroyCounter(request.Handle(0)); return Done;
    case ProfilerCommand::End: this->End(); return Done;
    case ProfilerCommand::InsertTraceMarker: return InsertTraceMarker(request.Arg(0), request.Arg(1));
    case ProfilerCommand::ReleaseResources: this->ReleaseResources(); return Done;
    case ProfilerCommand::Destroy: this->Destroy(); return Done;
    default: return Invalid;
  }
}

// Kind 0 is the thread trace of one shader engine, kind 1 the one streaming object.
ProfilerResult HwlProfilerSession::CreateTraceObject(u32 engine, u32 kind, ProfilerRequest& request) {
  constexpr u32 kThreadTrace = 0, kStreaming = 1;
  request.SetHandle(1, u64{0});
  if (IsLocked()) return Locked;
  if (kind == kStreaming) {
    if (!(profiler_.FeatureMask() & HwlProfiler::kStreamingFeature)) return NotSupported;
    if (streaming_) return NothingFree;
    if (Settings().variantB) return Unavailable;
    streaming_ = New<HwlStreamingTrace>(*this);
    if (!streaming_) return NothingFree;
    request.SetHandle(1, streaming_);
    return Done;
  }
  if (kind != kThreadTrace) return Invalid;
  const u32 engines = std::min(Settings().engineCount, kMaxTraceEngines);
  if (engine >= engines) return Invalid;
  if (traces_[engine]) return NothingFree;
  if (Settings().variantB) return Unavailable;
  HwlThreadTrace* const trace = New<HwlThreadTrace>(*this, engine);
  if (!trace) return NothingFree;
  traces_[engine] = trace;
  ++liveTraces_;
  request.SetHandle(1, trace);
  return Done;
}

// The handle is looked for among the session's traces before anything of it is read.
void HwlProfilerSession::DestroyTraceObject(u64 handle) {
  for (HwlThreadTrace*& trace : traces_) {
    if (!trace || u64(reinterpret_cast<uintptr_t>(trace)) != handle) continue;
    Delete(std::exchange(trace, nullptr));
    --liveTraces_;
  }
}

ProfilerResult HwlProfilerSession::InsertTraceMarker(u32 zero, u32 value) {
  if (!HasTraces() || !IsRunning()) return Unavailable;
  if (zero != 0) return Invalid;
  constexpr pm4::ConfigReg kTraceUserData{0x238B, 0xC343};
  HwlCmdBuffer& stream = profiler_.Device().Commands();
  stream.Reserve(liveTraces_ * pm4::SetRegsDwords(1));
  ProfilerPackets out(stream);
  ForEachTrace([&](HwlThreadTrace&) {
    out.SetConfigReg(out.OnOlderLayout() ? kTraceUserData.oldNumber : kTraceUserData.newNumber, value);
  });
  return Done;
}

bool HwlProfilerSession::TraceHasCounters() const {
  bool has = false;
  ForEachTrace([&](const HwlThreadTrace& trace) { has |= trace.HasCounters(); });
  return has;
}

ProfilerResult HwlProfilerSession::SetOption(u32 option, u32 value) {
  switch (option) {
    case 0: options_ = (options_ & ~kSingleSample) | (value & 1 ? kSingleSample : 0); return Done;
    case 1: control_ = (control_ & ~kExtraCacheFlush) | (value & 1 ? kExtraCacheFlush : 0); return Done;
    case 2: options_ = (options_ & ~kSkipsBufferHooks) | (value & 1 ? kSkipsBufferHooks : 0); return Done;
    default: return Invalid;
  }
}

// Mask bits 0, 2, 1, 3-6 go to control bits 7, 8, 9, 10-13; the block's control value undoes the shuffle.
ProfilerResult HwlProfilerSession::SetStageMask(u32 engine, u32 zero, u32 mask) {
  if (engine >= Settings().engineCount || zero != 0) return Invalid;
  const u32 shuffled = (mask & 1) | (mask >> 2 & 1) << 1 | (mask >> 1 & 1) << 2 | (mask >> 3 & 0xF) << 3;
  control_ = (control_ & ~(0x7F << 7)) | shuffled << 7;
  return Done;
}

u32 HwlProfilerSession::StageControlValue() const {
  const u32 shuffled = control_ >> 7 & 0x7F;
  const u32 mask = (shuffled & 1) | (shuffled >> 2 & 1) << 1 | (shuffled >> 1 & 1) << 2 | (shuffled >> 3) << 3;
  return 0x1F00 | mask;
}

ProfilerResult HwlProfilerSession::AddCounter(ProfilerRequest& request) {
  HwlCounter* counter = nullptr;
  ProfilerResult result = Locked;
  if (!IsLocked()) {
    result = CreateCounter(request.Arg(0), request.Arg(1), request.Arg(2), counter);
    if (result == Done && !counters_.Insert(counter, counters_.Head())) {
      Delete(std::exchange(counter, nullptr));
      result = Invalid;
    }
  }
  request.SetHandle(2, counter);
  return result;
}

void HwlProfilerSession::DestroyCounter(u64 handle) { DeleteByHandle(counters_, handle); }

ProfilerResult HwlProfilerSession::Start() {
  if (!IsLocked()) return Locked;
  if (IsRunning()) return Running;
  if (!profiler_.TakeProcessLock()) return Unavailable;
  HwlDevice& device = profiler_.Device();
  if (HasCounters()) {
    device.SetProfilingFlag((options_ & kSkipsBufferHooks) != 0);
    for (HwlCounter* counter : counters_) counter->Reset();
  }
  if (const ProfilerResult begun = BeginSample(); begun != Done) {
    // A start that fails leaves the device as it was.
    if (HasCounters()) device.RestoreProfilingFlag();
    profiler_.ReleaseProcessLock();
    return begun;
  }
  device.SetActiveProfilingSession(this);
  state_ &= ~(kStopped | kNeverStarted);
  if (HasCounters()) state_ &= ~kCollected;
  return Done;
}

void HwlProfilerSession::End() {
  if (!IsRunning()) return;
  EndSample();
  HwlDevice& device = profiler_.Device();
  submissionAtEnd_ = device.MainStream().OpenFenceId();
  if (HasCounters()) device.RestoreProfilingFlag();
  device.SetActiveProfilingSession(nullptr);
  profiler_.ReleaseProcessLock();
  state_ = (state_ & ~kNeverStarted) | kStopped;
}

u32 HwlProfilerSession::Poll(u32 milliseconds) {
  if (!IsStopped()) return 0;
  CmdStream& stream = profiler_.Device().MainStream();
  // The sampled work and its read-backs must reach the GPU.
  if (stream.OpenFenceId() == submissionAtEnd_) stream.Flush(FlushReason::Profiler);
  if (milliseconds == 0) return IsComplete() > 0;
  (void)pollTimeout_.Start(milliseconds);
  while (IsComplete() <= 0) {
    if (pollTimeout_.Expired()) {
      pollTimeout_.Restart();
      return 0;
    }
    platform::PauseProcessor();
  }
  return 1;
}

// Destroying a running session writes no end packets: its hooks stop at once.
void HwlProfilerSession::Destroy() {
  HwlDevice& device = profiler_.Device();
  if (IsRunning()) {
    ChargeHooks(false);
    if (HasCounters()) device.RestoreProfilingFlag();
    device.SetActiveProfilingSession(nullptr);
    profiler_.ReleaseProcessLock();
  }
  ReleaseResources();
  while (!counters_.Empty()) Delete(counters_.Remove(counters_.Head()));
  for (HwlThreadTrace*& trace : traces_) Delete(std::exchange(trace, nullptr));
  liveTraces_ = 0;
  Delete(std::exchange(streaming_, nullptr));
  profiler_.DestroySession(*this);
}

HResult HwlProfilerSession::CollectOnce() {
  if (state_ & kCollected) return HResult::Ok;
  state_ |= kCollected;
  return CollectResults(/*waits=*/true);
}

}  // namespace qor
