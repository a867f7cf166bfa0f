// Fence checks and waits over all command streams of a device.
#include "driver/memory/stream_set.h"

#include "common/bits.h"
#include "platform/thread.h"

namespace qor {

u32 StreamSet::OpenStreams(const StreamStamps& stamps) const {
  u32 mask = 0;
  for (u32 i = 0; i < kStreamCount; ++i) {
    // With only streams 0 and 3 open on their stamps, the mask is 0b1001.
    if (streams_[i] && streams_[i]->OpenFenceId() == stamps[i]) mask |= 1u << i;
  }
  return mask;
}

void StreamSet::FlushOpenStreams(const StreamStamps& stamps) {
  for (u32 i : SetBits(OpenStreams(stamps))) streams_[i]->FlushForAllocation();
}

// A slot without a stream counts as complete, whatever its stamp.
bool StreamSet::AreFencesComplete(const StreamStamps& stamps) {
  for (u32 i = 0; i < kStreamCount; ++i) {
    if (streams_[i] && !streams_[i]->IsFenceComplete(stamps[i])) return false;
  }
  return true;
}

// The open buffers are submitted first: an open one is never complete, so the loop below would not
// end. FlushForWait is used since it submits even an empty buffer.
void StreamSet::WaitForFences(const StreamStamps& stamps) {
  for (u32 i : SetBits(OpenStreams(stamps))) streams_[i]->FlushForWait();
  while (!AreFencesComplete(stamps)) platform::Sleep(0);
}

}  // namespace qor
