// Carves small, frequent blocks of mapped GPU memory out of chunks of 1 MiB.
#pragma once

#include <bitset>

#include "driver/d3d12/device/gpu_memory_callbacks.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"

namespace qor {

// Chunks are kept until the pool is destroyed. Thread-safe.
class GpuBuddyPool {
  struct Chunk;

 public:
  static constexpr u32 kChunkOrder = 20;
  static constexpr u64 kMaxBlockSize = u64{1} << (kChunkOrder - 1);

  // The log2 of a pool's smallest block.
  enum class Granularity : u32 { Fine = 8, Coarse = 10 };

  struct Block {
    GpuAddress gpuAddress = 0;
    std::byte* cpuAddress = nullptr;
    u32 size = 0;  // a power of two, which is also its alignment within the chunk
    KernelHandle kernelHandle = 0;
    Chunk* chunk = nullptr;
  };

  GpuBuddyPool(VidMemManager& manager, Granularity granularity) : manager_(manager), granularity_(granularity) {}

  // A new chunk, if one is needed, is made as `request` says, but for its size.
  Status Allocate(const GpuMemoryRequest& request, Block& block);
  void Free(const Block& block);

 private:
  // The blocks of a chunk form a binary tree: node 1 is the chunk, and nodes 2n and 2n + 1 are the halves of node n.
  struct Chunk {
    ~Chunk();
    // The node of a block of 2^order bytes, now in use; 0 when there is no room.
    u32 TakeBlock(u32 order);

    GpuMemory memory;
    std::byte* cpuAddress = nullptr;
    std::bitset<2 << (kChunkOrder - ToUnderlying(Granularity::Fine))> isFree = 0b1100;
  };

  Status NewChunk(GpuMemoryRequest request);

  VidMemManager& manager_;
  const Granularity granularity_;
  Lock lock_;
  Vector<Owned<Chunk>> chunks_;
};

}  // namespace qor
