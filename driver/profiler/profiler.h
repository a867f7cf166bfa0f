// The profiler of the hardware-layer device: sessions that sample the GPU's performance counters around the work
// that the device submits. One process at a time may run a session.
//
// A client obtains the device's profiler through the core device, sends it commands with ExecuteProfilerCommand,
// and sends further commands to the handles that those create. The device's stream hooks reach the running session
// at every command-buffer boundary.
#pragma once

#include "driver/hwl/device_profiler.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/stream_desc.h"
#include "driver/profiler/counter_blocks.h"
#include "driver/profiler/streaming.h"
#include "driver/profiler/traces.h"
#include "driver/services/containers/ptr_list.h"
#include "driver/services/heap.h"
#include "driver/services/system/qpc_timeout.h"
#include "platform/processor.h"
#include "platform/sync.h"

namespace qor {

class HwlCmdBuffer;
class HwlDevice;
class HwlProfilerSession;
class ProfilerPackets;
struct SettingsBlock;

class HwlProfiler final : public ProfilerObject, public DeviceProfiler {
 public:
  static constexpr const char* kProcessLockName = "QOR_GPU_PROFILE";
  static constexpr u32 kStreamingFeature = 1 << 2;

  explicit HwlProfiler(HwlDevice& device) : device_(device) {}
  ~HwlProfiler() override;

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;
  void* ClientObject() override { return static_cast<ProfilerObject*>(this); }

  HwlDevice& Device() const { return device_; }
  const SettingsBlock& Settings() const;
  // Made when the first session or block description needs it, and kept while a session lives.
  ProfilerResult EnsureTable();
  CounterBlockTable& Table() const { return *table_; }
  // Bit 2: streaming counters can be made.
  u32 FeatureMask() const;

  // Held from a session's start to its end: false when another process holds it.
  [[nodiscard]] bool TakeProcessLock();
  void ReleaseProcessLock() { processLock_.Close(); }

  void DestroySession(HwlProfilerSession& session);

 private:
  ProfilerResult GetBlockInfo(const ProfilerRequest& request);
  HwlProfilerSession* CreateSession();

  HwlDevice& device_;
  platform::NamedMutex processLock_;
  PtrList<HwlProfilerSession> sessions_;
  Owned<CounterBlockTable> table_;
};

// What the adapter gives its hardware layer's factory.
Owned<DeviceProfiler> MakeHwlProfiler(HwlDevice& device);

// The hardware counter slots that a session's counters have taken, by block, instance and slot.
// A slot that streams counts up to four counters, one for each sub-index.
enum class SlotState : u8 { Free = 0, Sampled = 1, Streaming1 = 2, Streaming2 = 3, Streaming3 = 4, Streaming4 = 5 };

// One hardware counter of a session: one event of one block, on one instance or summed over all of them.
class HwlCounter final : public ProfilerObject {
 public:
  static constexpr u32 kAllInstances = 0xFFFFFFFF;
  static constexpr u32 kSelectModeParameter = 1000;

  HwlCounter(HwlProfilerSession& session, u32 block, u32 instance, u32 event, u32 slot);

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;

  u32 Block() const { return block_; }
  u32 Instance() const { return instance_; }
  u32 Slot() const { return slot_; }
  bool IsAllInstances() const { return instance_ == kAllInstances; }
  u32 SelectWord() const { return select_; }
  u32 SecondSelectWord() const { return secondSelect_; }
  u32 SelectCount() const { return selectCount_; }
  u32 ResultBytes() const { return resultBytes_; }
  u32 ResultOffset() const { return resultOffset_; }
  void SetResultOffset(u32 offset) { resultOffset_ = offset; }
  u32 Event() const { return event_; }

  u64 Value() const { return value_; }
  void Reset() { value_ = 0; }
  // With `replaces`, the sum of one collection becomes the value; otherwise it adds to it.
  void Accumulate(u64 sum, bool replaces) { value_ = replaces ? sum : value_ + sum; }

 private:
  HwlProfilerSession& session_;
  u32 block_, event_, instance_, slot_;
  u32 resultOffset_ = 0;
  u64 value_ = 0;
  u32 select_;
  u32 secondSelect_ = 0;
  u32 selectCount_ = 1;
  u32 resultBytes_;
};

// What a session reserves for one of its sequences.
struct SequenceRoom {
  u32 dwords = 0;
  u32 references = 0;
};

class HwlProfilerSession final : public ProfilerObject, public ProfilingHooks {
 public:
  // The option word.
  static constexpr u32 kSingleSample = 1 << 0;  // each collection replaces the values instead of adding to them
  static constexpr u32 kSkipsBufferHooks = 1 << 1;

  explicit HwlProfilerSession(HwlProfiler& profiler);
  ~HwlProfilerSession() override;

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;

  HwlProfiler& Profiler() const { return profiler_; }
  // The main stream's submission still being recorded: a buffer it finished is not ready yet.
  u32 OpenFenceId() const;
  const CounterBlockTable& Table() const { return profiler_.Table(); }
  const SettingsBlock& Settings() const { return profiler_.Settings(); }
  bool IsLocked() const { return state_ & kLocked; }
  bool IsRunning() const { return (state_ & (kStopped | kNeverStarted)) == 0; }
  bool IsStopped() const { return (state_ & (kStopped | kNeverStarted)) == kStopped; }
  bool HasCounters() const { return !counters_.Empty(); }
  bool HasTraces() const { return liveTraces_ != 0; }

  // What the thread traces take of the session: block 13's slots, on every instance.
  std::optional<u32> TakeSampledSlot(u32 block, u32 instance);
  // A streaming counter's slot and sub-index.
  std::optional<std::pair<u32, u32>> TakeStreamingSlot(u32 block, u32 instance);
  bool HasStreaming() const { return streaming_ != nullptr; }
  void NoteShaderBlockUse() { control_ |= kHasShaderBlock; }

  // A counter's GetValue: the session's results are collected once for each stop.
  HResult CollectOnce();

  // The device's stream hooks (sampling.cpp).
  void OnBufferBegin(HwlCmdBuffer& stream) override;
  void OnRestart(HwlCmdBuffer& stream) override;
  void OnPause(HwlCmdBuffer& stream) override;
  void OnBufferEnd(HwlCmdBuffer& stream) override;
  // The room that each sequence reserved, and the most that it has written, for tests.
  enum class Sequence : u32 { BeginHook, EndRoom, Pause, BeginSample, EndSample, CollectResults, Count };
  SequenceRoom Reserved(Sequence sequence) const { return rooms_[u32(sequence)]; }
  u32 Written(Sequence sequence) const { return written_[u32(sequence)]; }

 private:
  friend class ProfilerPackets;

  // The state word.
  static constexpr u32 kLocked = 1 << 0;
  static constexpr u32 kStopped = 1 << 1;
  static constexpr u32 kNeverStarted = 1 << 2;
  static constexpr u32 kCollected = 1 << 3;

  // What the end of a sample writes last into the marker buffer, once its traces have stopped.
  static constexpr u32 kSampleEnded = 0xCAFEF00D;

  // The control word.
  static constexpr u32 kHasCommandBlock = 1 << 0;  // block 2
  static constexpr u32 kHasBlock8 = 1 << 1;
  static constexpr u32 kHasMemoryBlock = 1 << 2;  // block 22
  static constexpr u32 kHasShaderBlock = 1 << 3;  // block 13
  static constexpr u32 kCountersExist = 1 << 4;
  static constexpr u32 kTraceCountersExist = 1 << 5;
  static constexpr u32 kStreamingExists = 1 << 6;
  static constexpr u32 kExtraCacheFlush = 1 << 14;

  static StreamRoom ToRoom(SequenceRoom room) { return {{room.dwords}, room.references}; }

  // profiler.cpp: the commands.
  ProfilerResult SetOption(u32 option, u32 value);
  ProfilerResult SetStageMask(u32 engine, u32 zero, u32 mask);
  ProfilerResult AddCounter(ProfilerRequest& request);
  ProfilerResult Start();
  u32 Poll(u32 milliseconds);
  void End();
  void Destroy();
  void DestroyCounter(u64 handle);

  // session.cpp: the hardware's part.
  ProfilerResult CreateCounter(u32 block, u32 instance, u32 event, HwlCounter*& counter);
  ProfilerResult CreateTraceObject(u32 engine, u32 kind, ProfilerRequest& request);
  void DestroyTraceObject(u64 handle);
  ProfilerResult InsertTraceMarker(u32 zero, u32 value);
  bool TraceHasCounters() const;
  ProfilerResult PrepareMarker();
  template <typename F>
  void ForEachTrace(F f) const {
    for (HwlThreadTrace* trace : traces_) {
      if (trace) f(*trace);
    }
  }
  ProfilerResult Finalize();
  void LayOutResults();
  ProfilerResult CreateResultBuffers();
  AllocationPtr CreateBuffer(u64 size, bool cpuReadable) const;
  void ReleaseResources();
  i32 IsComplete();
  HResult QueueResultCopies(HwlCmdBuffer& stream);
  HResult FoldResultCopies();
  HResult CollectResults(bool waits);
  void WriteResultCopies(ProfilerPackets& out);

  // sampling.cpp: the sequences.
  void SizeSequences();
  void NoteWritten(Sequence sequence, const ProfilerPackets& out);
  bool HasFamilyFlag() const;
  u32 StageControlValue() const;
  u32 CommandBlockControl() const;
  u32 ShaderBlockControlReg(const ProfilerPackets& out) const;
  void WriteCacheFlushPrelude(ProfilerPackets& out) const;
  void WriteClockOverride(ProfilerPackets& out, bool on) const;
  void WriteMemoryRegister(ProfilerPackets& out, u32 reg, u32 value) const;
  void WriteControl(ProfilerPackets& out, u32 value);
  void WriteBlockControl(ProfilerPackets& out, u32 value) const;
  void FoldMemorySelect(const HwlCounter& counter);
  void ProgramCounters(ProfilerPackets& out);
  void ReadCounter(ProfilerPackets& out, const HwlCounter& counter, u32 instance, GpuAllocation* results, u32 offset);
  void ReadCounters(ProfilerPackets& out, GpuAllocation* results);
  void WriteStart(ProfilerPackets& out, bool restart);
  void WriteSample(ProfilerPackets& out);
  void WriteReset(ProfilerPackets& out, bool stopsStreaming);
  void WritePause(ProfilerPackets& out);
  void WriteBeginSample(ProfilerPackets& out);
  void WriteEndSample(ProfilerPackets& out);
  void CollectLastBuffer(ProfilerPackets& out);
  void WriteBeginHook(ProfilerPackets& out);
  void WriteEndHook(ProfilerPackets& out);
  void WritePauseHook(ProfilerPackets& out);
  ProfilerResult BeginSample();
  void EndSample();
  void ChargeHooks(bool charge);

  HwlProfiler& profiler_;
  u32 options_ = 0;
  PtrList<HwlCounter> counters_;
  u32 state_ = kNeverStarted;
  u32 submissionAtEnd_ = 0;
  QpcTimeout pollTimeout_;
  u32 resultBytes_ = 0;
  // Taken slots stay taken while the session lives, even when their counter goes.
  std::array<std::array<std::array<SlotState, kMaxBlockSlots>, kMaxBlockInstances>, kCounterBlockCount> slots_{};
  std::array<SequenceRoom, u32(Sequence::Count)> rooms_{};
  std::array<u32, u32(Sequence::Count)> written_{};
  AllocationPtr beginResults_, endResults_, beginCopy_, endCopy_;
  u32 endFence_ = 0;
  // The copies that the last collection queued, until they are folded into the values.
  std::optional<u32> pendingCopies_;
  u32 control_;
  std::array<u32, 2> memorySelects_{};
  std::array<u32, 2> units1Selects_{};
  // One thread trace for each shader engine that has one.
  static constexpr u32 kMaxTraceEngines = 8;
  std::array<HwlThreadTrace*, kMaxTraceEngines> traces_{};
  u32 liveTraces_ = 0;
  HwlStreamingTrace* streaming_ = nullptr;
  AllocationPtr marker_;  // the CPU sees the value that the last sample's end writes
  bool hooksCharged_ = false;
};

}  // namespace qor
