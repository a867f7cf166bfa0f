#include "driver/memory/stream/chunk_ring.h"

#include "driver/services/trace/trace.h"
#include "platform/thread.h"

namespace qor {
namespace {

constexpr u32 kChunkAlignment = 4096;
// A slow GPU costs memory rather than time, up to a point.
constexpr u32 kMillisecondsBeforeGrowing = 2000;
constexpr u32 kMaxChunks = 512;
constexpr u32 kWaitForChunk = 0;  // the reason in the trace

}  // namespace

Chunk::~Chunk() {
  if (allocation) allocation->Unmap();
}

Owned<Chunk> ChunkRing::CreateChunk(u32 bytes) const {
  using enum MemorySegment;
  const bool isFence = kind_ == Kind::Fence;
  Owned<Chunk> chunk = MakeOwned<Chunk>();
  if (!chunk) return nullptr;
  chunk->allocation = CreateAllocation(
      memory_, {.size = bytes,
                .alignment = kChunkAlignment,
                .flags = AllocationFlag::CpuVisible | (isFence ? AllocationFlag::Flag13 : AllocationFlag::Flag12),
                .segments = isFence ? SegmentList{SystemUncached} : SegmentList{SystemCached, LocalVisible},
                .usageFlags = UsageFlag::Flag22,
                .usageKind = UsageKind::Kind1});
  void* memory = chunk->allocation ? chunk->allocation->Map(MapFlag::NoOverwrite | MapFlag::FlushOnly) : nullptr;
  if (!memory) return nullptr;
  chunk->dwords = {static_cast<u32*>(memory), chunk->allocation->GetSize() / sizeof(u32)};
  return chunk;
}

// A recycled chunk of another size gives its memory back before one of the size asked for is made. Where that cannot be
// made, a new chunk is tried once more before the oldest is waited for and taken as it is.
Chunk* ChunkRing::Acquire(u32 bytes) {
  Owned<Chunk> chunk = Recycle();
  if (chunk && chunk->dwords.size_bytes() != bytes) {
    chunk.reset();
    chunk = CreateChunk(bytes);
  }
  if (!chunk) chunk = CreateChunk(bytes);
  if (!chunk) chunk = TakeOldestWhenIdle();
  if (!chunk || !chunks_.Push(chunk.get())) return nullptr;
  if (kind_ == Kind::Fence) chunk->dwords[0] = 0;
  current_ = chunk.release();
  return current_;
}

// Null when the ring should grow instead. An empty ring has nothing to wait for, whatever its depth.
Owned<Chunk> ChunkRing::Recycle() {
  if (depth_ != kNoRecycling && IsOldestIdle()) {
    Owned<Chunk> chunk(chunks_.Pop());
    while (chunks_.Count() >= depth_ && IsOldestIdle()) Delete(chunks_.Pop());
    return chunk;
  }
  if (chunks_.Count() < depth_ || chunks_.Empty()) return nullptr;

  TraceEvent(TraceId::VMWait, kWaitForChunk);
  for (u32 waited = 0; waited < kMillisecondsBeforeGrowing && !IsOldestIdle(); ++waited) platform::Sleep(1);
  return IsOldestIdle() || chunks_.Count() >= kMaxChunks ? TakeOldestWhenIdle() : nullptr;
}

Owned<Chunk> ChunkRing::TakeOldestWhenIdle() {
  while (!chunks_.Empty() && !IsOldestIdle()) platform::Sleep(1);
  return Owned<Chunk>(chunks_.Pop());
}

void ChunkRing::TrimTo(u32 count) {
  while (chunks_.Count() > count) Delete(chunks_.Pop());
  if (chunks_.Empty()) current_ = nullptr;
}

}  // namespace qor
