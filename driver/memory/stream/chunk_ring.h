// The chunks of GPU memory that one sub-stream writes into, recycled in the order of their submission.
#pragma once

#include "driver/memory/gpu_allocation.h"
#include "driver/services/containers/ptr_queue.h"
#include "driver/services/heap.h"

namespace qor {

// Mapped for as long as it lives.
struct Chunk {
  ~Chunk();

  AllocationPtr allocation;
  std::span<u32> dwords;
};

class ChunkRing {
 public:
  enum class Kind { Commands, Fence };
  static constexpr u32 kNoRecycling = 0x7FFFFFFF;

  // The ring makes up to `depth` chunks before it would rather wait for the GPU.
  ChunkRing(VidMemManager& memory, u32 depth, Kind kind) : memory_(memory), depth_(depth), kind_(kind) {}
  ~ChunkRing() { TrimTo(0); }
  ChunkRing(const ChunkRing&) = delete;
  ChunkRing& operator=(const ChunkRing&) = delete;

  // Every chunk of the ring must have been submitted. When memory is short, the chunk may have another size; null when
  // none can be had at all.
  Chunk* Acquire(u32 bytes);
  // Keeps only the chunk in use.
  void Trim() { TrimTo(1); }
  u32 Count() const { return chunks_.Count(); }
  // The chunk handed out last; null before the first and after the ring lets go of all of them.
  Chunk* Current() const { return current_; }

 private:
  Owned<Chunk> CreateChunk(u32 bytes) const;
  Owned<Chunk> Recycle();
  Owned<Chunk> TakeOldestWhenIdle();
  bool IsOldestIdle() const { return !chunks_.Empty() && !chunks_.Front()->allocation->IsBusy(); }
  void TrimTo(u32 count);

  VidMemManager& memory_;
  const u32 depth_;
  const Kind kind_;
  PtrQueue<Chunk> chunks_;  // owned
  Chunk* current_ = nullptr;
};

}  // namespace qor
