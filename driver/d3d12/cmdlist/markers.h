// The timestamps of a list's markers, in the buffers in which the kernel-mode driver reads them.
#pragma once

#include "driver/d3d12/cmdlist/chunk_stream.h"
#include "interface/kernel_submit.h"

namespace qor {

// Each chunk of the stream is one buffer: a header, then the timestamps.
class MarkerBuffers {
 public:
  struct Entries {
    GpuAddress address = 0;
    u32 count = 0;
  };

  explicit MarkerBuffers(ChunkStream& stream) : stream_(stream) {}

  // At most `count` entries that lie together, in a buffer with at least the index `firstBuffer`. None when memory has
  // run out.
  Entries Take(u32 count, size_t firstBuffer = 0);

  // The stream has ended for these two.
  static Entries EntriesOf(const Chunk& buffer);
  // Stamps the buffers with their submission. The answer points into this object.
  HResult Describe(size_t firstBuffer, size_t bufferCount, u32 submissionNumber, SubmitMarkers& markers);

 private:
  bool StartBuffer();

  ChunkStream& stream_;
  Vector<KernelHandle> allocations_;
  Vector<u32> entryIndices_;
};

}  // namespace qor
