/*
 * A buddy allocator over mapped chunks: Allocate tries the chunks in order and adds one when none
 * has room, TakeBlock splits larger blocks on demand, and Free joins free neighbours again. The
 * lock in Allocate and Free also covers the chunks' bitsets.
 */
#include "driver/d3d12/device/buddy_pool.h"

#include <algorithm>

#include "common/bits.h"

namespace qor {
namespace {

// Order 19 starts at node 2 and order 18 at node 4.
constexpr u32 FirstNodeOfOrder(u32 order) { return 1u << (GpuBuddyPool::kChunkOrder - order); }

}  // namespace

GpuBuddyPool::Chunk::~Chunk() {
  if (cpuAddress) memory.Unmap();
}

u32 GpuBuddyPool::Chunk::TakeBlock(u32 order) {
  if (order >= kChunkOrder) return 0;
  for (u32 node = FirstNodeOfOrder(order); node < 2 * FirstNodeOfOrder(order); ++node) {
    if (!isFree[node]) continue;
    isFree[node] = false;
    return node;
  }
  // In a fresh chunk, order 18 finds nodes 4 to 7 unavailable, takes node 2 from order 19, frees
  // node 5 and returns 4. A failed parent gives 0 again.
  const u32 parent = TakeBlock(order + 1);
  if (parent != 0) isFree[2 * parent + 1] = true;
  return 2 * parent;
}

Status GpuBuddyPool::Allocate(const GpuMemoryRequest& request, Block& block) {
  // A block is aligned to its own size, so 300 bytes aligned to 4096 take order 12.
  const u32 order = std::max(Log2Ceil(std::max<u64>(request.size, request.alignment)), ToUnderlying(granularity_));
  if (order >= kChunkOrder) return Status::OutOfMemory;

  LockGuard guard(lock_);
  for (size_t i = 0;; ++i) {
    // A new chunk has room for any order that passed the check above, so the loop ends.
    if (i == chunks_.size()) QOR_TRY(NewChunk(request));
    Chunk& chunk = *chunks_[i];
    const u32 node = chunk.TakeBlock(order);
    if (node == 0) continue;
    const u32 offset = (node - FirstNodeOfOrder(order)) << order;
    block = {chunk.memory.Address() + offset, chunk.cpuAddress + offset, 1u << order, chunk.memory.GetKernelHandle(),
             &chunk};
    return Status::Ok;
  }
}

void GpuBuddyPool::Free(const Block& block) {
  LockGuard guard(lock_);
  Chunk& chunk = *block.chunk;
  u32 node = FirstNodeOfOrder(Log2(block.size)) + u32(block.cpuAddress - chunk.cpuAddress) / block.size;
  // The two halves of the chunk are never joined.
  for (; node >= FirstNodeOfOrder(kChunkOrder - 2) && chunk.isFree[node ^ 1]; node /= 2) chunk.isFree[node ^ 1] = false;
  chunk.isFree[node] = true;
}

Status GpuBuddyPool::NewChunk(GpuMemoryRequest request) {
  Owned<Chunk> chunk = MakeOwned<Chunk>();
  if (!chunk) return Status::OutOfMemory;
  request.size = u64{1} << kChunkOrder;
  QOR_TRY(AllocateGpuMemory(manager_, request, chunk->memory));
  chunk->cpuAddress = chunk->memory.Map();
  if (!chunk->cpuAddress) return Status::Failed;
  return chunks_.PushBack(std::move(chunk)) ? Status::Ok : Status::OutOfMemory;
}

}  // namespace qor
