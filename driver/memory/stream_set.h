// The command streams of a core device, as the memory manager sees them: who still uses an allocation, and until when.
#pragma once

#include <array>

#include "driver/services/lock.h"
#include "interface/kernel_memory.h"

namespace qor {

// One for each engine type.
inline constexpr u32 kStreamCount = 12;

// For each stream, the fence id of the last command buffer that referenced an allocation.
using StreamStamps = std::array<u32, kStreamCount>;

// What CmdStream is to an allocation.
class SubmissionStream {
 public:
  // Of the buffer that is being filled.
  virtual u32 OpenFenceId() const = 0;
  // Never true of the open buffer.
  virtual bool IsFenceComplete(u32 fenceId) = 0;
  // Submits the open buffer because an allocation that it references is needed.
  virtual void FlushForAllocation() = 0;
  // Submits the open buffer, even an empty one, because the CPU is about to wait for it.
  virtual void FlushForWait() = 0;
  // Of an entry of the open buffer's allocation list. False when the stream keeps no list.
  virtual bool SetOfferPriority(u32 listIndex, OfferPriority priority) = 0;

 protected:
  ~SubmissionStream() = default;
};

class StreamSet {
 public:
  // Held around every submission and fence check. It is taken before the memory manager's locks.
  Lock& StreamLock() { return lock_; }

  SubmissionStream* Get(u32 index) const { return streams_[index]; }
  // A stream leaves the set before it is destroyed, and not before its work is complete.
  void Set(u32 index, SubmissionStream* stream) { streams_[index] = stream; }

  // A bit for each stream whose open buffer is the one that its stamp names.
  u32 OpenStreams(const StreamStamps& stamps) const;
  void FlushOpenStreams(const StreamStamps& stamps);
  bool AreFencesComplete(const StreamStamps& stamps);
  void WaitForFences(const StreamStamps& stamps);

 private:
  Lock lock_;
  std::array<SubmissionStream*, kStreamCount> streams_{};
};

}  // namespace qor
