// The buffers that a trace records into, one after another: each is free, recording, finished (at the end of a sample
// or of the buffer) or mapped by the client.
#pragma once

#include <array>

#include "driver/memory/gpu_allocation.h"

namespace qor {

inline constexpr u32 kMaxTraceBuffers = 32;

class TraceBufferRing {
 public:
  enum class State : u32 { Free, Recording, FinishedAtSampleEnd, FinishedAtBufferEnd, Mapped };

  u32 Count() const { return count_; }
  // The client's choices, false where out of range: 1 to kMaxTraceBuffers buffers, each under 128 MiB, its size
  // taken down to `alignment`.
  [[nodiscard]] bool SetCount(u32 count);
  u32 Bytes() const { return bytes_; }
  [[nodiscard]] bool SetBytes(u32 bytes, u32 alignment);

  // Buffers made where absent, every one but those the client has mapped free, and the first free one current (the
  // first one when none is free); false when one cannot be made.
  [[nodiscard]] bool Prepare(VidMemManager& memory, u32 alignment, u32 segments);
  // Whether the current buffer can take a recording.
  bool IsCurrentFree() const { return states_[current_] == State::Free; }
  // To the first free buffer after the current one; false when there is none.
  bool MoveToNext();
  u32 Current() const { return current_; }
  GpuAllocation* CurrentBuffer() const { return buffers_[current_].get(); }
  // 0 while the current buffer is not made.
  u64 CurrentAddress() const;

  bool IsRecording() const { return states_[current_] == State::Recording; }
  void MarkRecording() { states_[current_] = State::Recording; }
  void Finish(u32 submission, bool atBufferEnd);

  // A finished buffer is ready once the submission that finished it is no longer the stream's open one.
  bool IsReady(u32 index, u32 openFence) const;
  u32 ReadyCount(u32 openFence) const;
  // Whether the client may map it: a ready buffer that it has not mapped yet.
  bool CanMap(u32 index, u32 openFence) const;
  GpuAllocation* Buffer(u32 index) const { return buffers_[index].get(); }
  // The CPU address of a buffer that CanMap allows, now mapped; null when it cannot be mapped.
  void* Map(u32 index);
  // An index that names no mapped buffer is ignored.
  void Unmap(u32 index);
  void Release();

 private:
  u32 bytes_ = 0x100000;
  u32 count_ = 1;
  std::array<AllocationPtr, kMaxTraceBuffers> buffers_;
  std::array<void*, kMaxTraceBuffers> mapped_{};
  std::array<State, kMaxTraceBuffers> states_{};
  std::array<u32, kMaxTraceBuffers> stamps_{};
  u32 current_ = 0;
};

}  // namespace qor
