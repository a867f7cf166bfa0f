/*
 * Hands out room for marker timestamps from a chunk stream, then describes the filled buffers for
 * a submission. During recording, Take reserves entries and opens buffers as needed, leaving a gap
 * for each header. Once the stream has ended, Describe fills those gaps and points the submission
 * at arrays that this object owns.
 */
#include "driver/d3d12/cmdlist/markers.h"

#include <cstring>
#include <numeric>

namespace qor {
namespace {

struct BufferHeader {
  u32 submissionNumber;
  u32 entryCount;
  u64 reserved;
};
static_assert(sizeof(BufferHeader) == 16);

constexpr u32 kHeaderDwords = sizeof(BufferHeader) / sizeof(u32);
constexpr u32 kEntryDwords = sizeof(u64) / sizeof(u32);

}  // namespace

bool MarkerBuffers::StartBuffer() {
  if (!stream_.AcquireChunk(kHeaderDwords + kEntryDwords)) return false;
  stream_.Advance(kHeaderDwords);
  return true;
}

MarkerBuffers::Entries MarkerBuffers::Take(u32 count, size_t firstBuffer) {
  // Buffers are opened until index `firstBuffer` exists, even if the current one has room.
  while (stream_.Chunks().size() <= firstBuffer || stream_.Remaining() < kEntryDwords) {
    if (!StartBuffer()) return {};
  }
  // The answer can fall short of `count`: 6 dwords left hold 3 entries, though 5 were asked for.
  const Entries entries{stream_.AddressOf(stream_.Position()), std::min(count, stream_.Remaining() / kEntryDwords)};
  stream_.Advance(entries.count * kEntryDwords);
  return entries;
}

MarkerBuffers::Entries MarkerBuffers::EntriesOf(const Chunk& buffer) {
  return {buffer.address + sizeof(BufferHeader), (buffer.dwords - kHeaderDwords) / kEntryDwords};
}

HResult MarkerBuffers::Describe(size_t firstBuffer, size_t bufferCount, u32 submissionNumber, SubmitMarkers& markers) {
  allocations_.Clear();
  u32 entryCount = 0;
  for (size_t i = firstBuffer; i < firstBuffer + bufferCount; ++i) {
    const Chunk& buffer = stream_.Chunks()[i];
    const BufferHeader header{submissionNumber, EntriesOf(buffer).count, 0};
    std::memcpy(buffer.words, &header, sizeof header);
    entryCount += header.entryCount;
    if (!allocations_.PushBack(buffer.allocation)) return HResult::OutOfMemory;
  }
  // Without entries, `markers` stays as the caller passed it.
  if (entryCount == 0) return HResult::Ok;
  if (!entryIndices_.Resize(entryCount)) return HResult::OutOfMemory;
  // Indices run on across buffers: 3 and 2 entries give 1 to 5.
  std::iota(entryIndices_.begin(), entryIndices_.end(), 1u);
  markers = {.present = 1,
             .submissionNumber = submissionNumber,
             .entryCount = entryCount,
             .entryIndices = entryIndices_.data(),
             .bufferCount = u32(allocations_.size()),
             .buffers = allocations_.data()};
  return HResult::Ok;
}

}  // namespace qor
