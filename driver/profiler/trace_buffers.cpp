/*
 * Keeps up to kMaxTraceBuffers GPU buffers and the state of each as it passes from recording to
 * the client and back. Prepare makes the buffers and picks the current one, Finish stamps it with
 * the submission that ended it, and that stamp later decides whether the client may map it. Unmap
 * returns it to the free ones.
 */
#include "driver/profiler/trace_buffers.h"

#include "driver/memory/allocation_descriptor.h"

namespace qor {
namespace {

constexpr u32 kMaxBufferBytes = 0x8000000;

}  // namespace

bool TraceBufferRing::SetCount(u32 count) {
  if (count < 1 || count > kMaxTraceBuffers) return false;
  count_ = count;
  return true;
}

bool TraceBufferRing::SetBytes(u32 bytes, u32 alignment) {
  if (bytes >= kMaxBufferBytes) return false;
  // The mask works for a power of two: 10000 bytes at an alignment of 4096 become 8192.
  bytes_ = bytes & ~(alignment - 1);
  return true;
}

bool TraceBufferRing::Prepare(VidMemManager& memory, u32 alignment, u32 segments) {
  for (u32 i = 0; i < count_; ++i) {
    if (buffers_[i]) continue;
    buffers_[i] = CreateAllocation(memory, {.size = bytes_,
                                            .alignment = alignment,
                                            .flags = AllocationFlag::CpuVisible,
                                            .segments = UnpackSegmentList(segments)});
    // Buffers made before the failure are kept, and a later call goes on from them.
    if (!buffers_[i]) return false;
  }
  // A buffer that the client has mapped is its own until it unmaps it: nothing records into it meanwhile.
  u32 firstFree = count_;
  // Counting down leaves the lowest free index in firstFree. Finished buffers that the client has
  // not mapped are freed too, so their data may be recorded over.
  for (u32 i = count_; i-- > 0;) {
    if (states_[i] == State::Mapped) continue;
    states_[i] = State::Free;
    firstFree = i;
  }
  current_ = firstFree < count_ ? firstFree : 0;
  return true;
}

bool TraceBufferRing::MoveToNext() {
  // A free current buffer is kept and counts as success. The search below runs forward without
  // wrapping, so a buffer freed before the current one waits for the next Prepare.
  if (count_ < 2 || states_[current_] == State::Free) return states_[current_] == State::Free;
  for (u32 i = current_ + 1; i < count_; ++i) {
    if (states_[i] != State::Free) continue;
    current_ = i;
    return true;
  }
  return false;
}

u64 TraceBufferRing::CurrentAddress() const { return buffers_[current_] ? buffers_[current_]->GetGpuAddress() : 0; }

void TraceBufferRing::Finish(u32 submission, bool atBufferEnd) {
  states_[current_] = atBufferEnd ? State::FinishedAtBufferEnd : State::FinishedAtSampleEnd;
  stamps_[current_] = submission;
}

bool TraceBufferRing::IsReady(u32 index, u32 openFence) const {
  const State state = states_[index];
  // A mapped buffer still counts as ready, so ReadyCount does not fall while the client reads;
  // CanMap excludes it separately.
  if (state == State::Mapped) return true;
  const bool finished = state == State::FinishedAtSampleEnd || state == State::FinishedAtBufferEnd;
  return finished && stamps_[index] != openFence;
}

u32 TraceBufferRing::ReadyCount(u32 openFence) const {
  u32 count = 0;
  for (u32 i = 0; i < count_; ++i) count += IsReady(i, openFence);
  return count;
}

bool TraceBufferRing::CanMap(u32 index, u32 openFence) const {
  return index < count_ && states_[index] != State::Mapped && IsReady(index, openFence);
}

void* TraceBufferRing::Map(u32 index) {
  void* const data = buffers_[index] ? buffers_[index]->Map() : nullptr;
  if (!data) return nullptr;
  mapped_[index] = data;
  // The state changes after the mapping has succeeded, so a failed attempt leaves the buffer
  // finished and it can be tried again.
  states_[index] = State::Mapped;
  return data;
}

void TraceBufferRing::Unmap(u32 index) {
  if (index >= count_ || states_[index] != State::Mapped) return;
  buffers_[index]->Unmap();
  mapped_[index] = nullptr;
  states_[index] = State::Free;
}

void TraceBufferRing::Release() {
  // The loop covers the whole array rather than count_, since the count may have been lowered
  // after buffers were made.
  for (u32 i = 0; i < kMaxTraceBuffers; ++i) {
    if (mapped_[i]) buffers_[i]->Unmap();
    mapped_[i] = nullptr;
    buffers_[i].reset();
  }
}

}  // namespace qor
