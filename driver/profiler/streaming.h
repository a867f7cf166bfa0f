// Streaming counters: the GPU samples chosen counters at a fixed interval into a ring of buffers, each sample a run of
// 16-bit entries in segments, one for each shader engine and one for the blocks of the whole GPU.
#pragma once

#include <array>

#include "driver/profiler/profiler_request.h"
#include "driver/profiler/trace_buffers.h"
#include "driver/services/containers/ptr_list.h"
#include "driver/services/containers/vector.h"

namespace qor {

class HwlProfilerSession;
class ProfilerPackets;

class HwlStreamingCounter final : public ProfilerObject {
 public:
  HwlStreamingCounter(HwlProfilerSession& session, u32 block, u32 instance, u32 event, u32 slot, u32 subIndex)
      : session_(session), block_(block), event_(event), instance_(instance), slot_(slot), subIndex_(subIndex) {}

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;

  u32 Block() const { return block_; }
  u32 Event() const { return event_; }
  u32 Instance() const { return instance_; }
  u32 Slot() const { return slot_; }
  u32 SubIndex() const { return subIndex_; }
  // The index of its entry within a sample, which the layout chooses.
  u32 Position() const { return position_; }
  void SetPosition(u32 position) { position_ = position; }

 private:
  HwlProfilerSession& session_;
  u32 block_, event_, instance_, slot_, subIndex_;
  u32 position_ = 0;
};

struct StreamingMapping {
  u32 bufferBytes;
  u32 firstDword;
  const void* data;
};
static_assert(sizeof(StreamingMapping) == 16);

class HwlStreamingTrace final : public ProfilerObject {
 public:
  static constexpr u32 kSegments = 5;  // engines 0 to 3, then the whole GPU's
  static constexpr u32 kGlobalSegment = 4;

  explicit HwlStreamingTrace(HwlProfilerSession& session) : session_(session) {}
  ~HwlStreamingTrace() override;

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;

  bool RestartsPerBuffer() const { return restartsPerBuffer_; }
  // Groups the counters and places their entries; the first Finalize does it, once.
  [[nodiscard]] bool LayOut();
  ProfilerResult PrepareBuffers();
  bool HasFreeBuffer() const { return buffers_.IsCurrentFree(); }
  bool MoveToNextBuffer() { return buffers_.MoveToNext(); }
  bool IsRecording() const { return buffers_.IsRecording(); }
  void MarkRecording() { buffers_.MarkRecording(); }
  void Finish(u32 submission, bool atBufferEnd);
  void ReleaseResources();
  void WriteProgram(ProfilerPackets& out) const;
  u32 SampleBytes() const { return (segmentWord_ & 0xFF) * 32; }

 private:
  struct Group {
    u32 block;
    std::array<u32, 4> events;  // by sub-index; kUnused where none
    u32 instance;
    u32 slot;
  };
  static constexpr u32 kUnused = 0xFFFFFFFF;

  ProfilerResult CreateCounter(u32 block, u32 instance, u32 event, HwlStreamingCounter*& counter);
  ProfilerResult Map(u32 index, StreamingMapping* record);
  // The ring's registers follow its current buffer.
  u32 SegmentOf(u32 block, u32 instance) const;
  u32 EntryIndex(const Group& group, u32 subIndex) const;
  u16 SelectCode(const Group& group, u32 subIndex, u32 segment) const;

  HwlProfilerSession& session_;
  PtrList<HwlStreamingCounter> counters_;
  u32 control_ = 4096 << 16;  // the sample interval in bits 16-31
  u32 segmentWord_ = 0;
  Vector<Group> groups_;
  bool laidOut_ = false;
  TraceBufferRing buffers_;
  std::array<Vector<u16>, kSegments> selects_;
  std::array<u32, kSegments> segmentLines_{};
  bool restartsPerBuffer_ = false;
};

}  // namespace qor
