// The thread trace of one shader engine: the engine records its waves' instructions into GPU buffers, which the client
// maps once the session has stopped.
#pragma once

#include <array>

#include "driver/memory/gpu_allocation.h"
#include "driver/profiler/profiler_request.h"
#include "driver/profiler/trace_buffers.h"
#include "driver/services/containers/ptr_list.h"

namespace qor {

class HwlProfilerSession;
class ProfilerPackets;

// One counter of block 13 that a thread trace samples.
class HwlThreadTraceCounter final : public ProfilerObject {
 public:
  HwlThreadTraceCounter(HwlProfilerSession& session, u32 event, u32 slot);

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;

  u32 SelectWord() const { return select_; }
  u32 SecondSelectWord() const { return secondSelect_; }
  u32 SelectCount() const { return selectCount_; }
  u32 Slot() const { return slot_; }

 private:
  HwlProfilerSession& session_;
  u32 select_;
  u32 secondSelect_ = 0;
  u32 selectCount_ = 1;
  u32 slot_;
};

// What the client learns of a mapped trace buffer.
struct ThreadTraceMapping {
  u32 bufferBytes;
  u32 writtenBytes;  // the write pointer, in units of 32 bytes
  u32 wrapped;       // the status's top bit
  u32 counter;
  const void* data;
};
static_assert(sizeof(ThreadTraceMapping) == 24);

class HwlThreadTrace final : public ProfilerObject {
 public:
  HwlThreadTrace(HwlProfilerSession& session, u32 engine);
  ~HwlThreadTrace() override;

  ProfilerResult Execute(ProfilerCommand command, ProfilerRequest& request) override;

  bool HasCounters() const { return !counters_.Empty(); }
  const PtrList<HwlThreadTraceCounter>& Counters() const { return counters_; }
  bool RestartsPerBuffer() const { return restartsPerBuffer_; }
  u32 Engine() const { return engine_; }

  // At a sample's start: buffers made when absent, the first one current and every one free but those the client has
  // mapped.
  ProfilerResult PrepareBuffers();
  // With none, the trace is neither programmed nor started for the sample.
  bool HasFreeBuffer() const { return buffers_.IsCurrentFree(); }
  // To the first free buffer after the current one; false when there is none.
  bool MoveToNextBuffer() { return buffers_.MoveToNext(); }
  bool IsRecording() const { return buffers_.IsRecording(); }
  void MarkRecording() { buffers_.MarkRecording(); }
  void ReleaseResources();

  // The sequences (Part of a session's sampling): programming, start and stop.
  void WriteProgram(ProfilerPackets& out) const;
  void WriteBegin(ProfilerPackets& out);
  void WriteEnd(ProfilerPackets& out, bool atBufferEnd, u32 submission);

 private:
  ProfilerResult SetOption(u32 option, u32 value);
  ProfilerResult SetParameter(u32 parameter, u32 value);
  ProfilerResult CreateCounter(u32 event, HwlThreadTraceCounter*& counter);
  ProfilerResult Map(u32 index, ThreadTraceMapping* record);
  void SelectEngine(ProfilerPackets& out) const;
  // The base register follows the current buffer.

  HwlProfilerSession& session_;
  PtrList<HwlThreadTraceCounter> counters_;
  const u32 engine_;
  TraceBufferRing buffers_;
  AllocationPtr status_;
  u32 sizeValue_ = 0x100;  // the buffer size >> 12
  u32 bufferControl_ = 0;
  u32 mask_;
  u32 tokenMask_ = 0xFFFFFF;
  u32 performanceMask_ = 0xFFFFFFFF;
  u32 mode_ = 0x2049249;
  bool restartsPerBuffer_ = false;
};

}  // namespace qor
