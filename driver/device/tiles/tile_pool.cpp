/*
 * Creates, grows, shares and destroys the GPU memory behind a tile pool. `Size` has to run first,
 * as it derives the chunk size, shift and mask that both init paths, `Resize` and the chunk
 * descriptor build on. Growth takes two steps: `Resize` fills a second array with the added chunks
 * only, and `CommitResize` moves the existing chunks into it and makes it the pool's. A non-zero
 * `pendingSize_` marks the time between the two, and `resizeLock_` covers both. The pool's
 * lifetime is a separate matter of reference counting.
 */
#include "driver/device/tiles/tile_pool.h"

#include <algorithm>
#include <bit>

#include "common/bits.h"
#include "driver/device/core_device.h"
#include "driver/device/resource_desc.h"
#include "driver/memory/stream/cmd_stream.h"

namespace qor {

GpuBlockPool::GpuBlockPool(CoreDevice& device) : device_(device) {}

GpuBlockPool::~GpuBlockPool() {
  // While a resize is pending, the entries of its array below ChunkCount() are empty, so only
  // those from there on hold allocations.
  ReleaseChunks(pendingChunks_, ChunkCount(), u32(pendingChunks_.size()));
  ReleaseChunks(chunks_, 0, ChunkCount());
}

// Every chunk is one power of two of blocks, at least the pool's size, so a new pool has one chunk; one smaller than a
// block has none.
void GpuBlockPool::Size(u64 bytes, bool withMinimum) {
  requestedSize_ = withMinimum ? std::max(bytes, kMinimumSize) : bytes;
  // A request of 100 MB is 1600 blocks, so a chunk becomes 2048 blocks or 128 MB, with shift 11
  // and mask 2047. Zero blocks still give a chunk size of one block, which keeps the shift and
  // mask valid.
  const u64 blocks = requestedSize_ / kTileBytesInPool;
  const u64 blocksPerChunk = std::bit_ceil(blocks);
  chunkSize_ = blocksPerChunk * kTileBytesInPool;
  blockShift_ = Log2(blocksPerChunk);
  blockMask_ = u32(blocksPerChunk - 1);
  requestedBlocks_ = u32(blocks);
}

HResult GpuBlockPool::Init(const ResourceCreateRequest& request) {
  if (!request.mipSizes) return HResult::InvalidArg;
  shared_ = request.miscFlags.Has(ResourceMiscFlag::Shared);
  driverHandle_ = request.driverHandle;
  runtimeHandle_ = request.runtimeHandle;
  Size(request.mipSizes[0].width, !shared_);
  QOR_TRY(InitHardware(blockMask_));
  return Grow();
}

HResult GpuBlockPool::Grow() {
  const u32 count = u32(DivRoundUp(u64{requestedBlocks_}, u64{blockMask_} + 1));
  // Built in a local array, so that a failure leaves the pool without chunks rather than with some
  // of them.
  Vector<Chunk> chunks;
  if (!chunks.Resize(count)) return HResult::OutOfMemory;
  QOR_TRY(CreateChunks(chunks, 0, count));
  chunks_ = std::move(chunks);
  NoteChunkCount(count);
  totalBlocks_ = count * (blockMask_ + 1);
  return HResult::Ok;
}

// An opened pool is one chunk of the creator's: its allocation.
HResult GpuBlockPool::InitOpened(const OpenedTilePool& opened) {
  opened_ = true;
  driverHandle_ = opened.driverHandle;
  runtimeHandle_ = opened.runtimeHandle;
  // `Init` applies no minimum to a shared pool either, so the same byte count gives the same chunk
  // size on both sides.
  Size(opened.size, false);
  const u32 count = u32(DivRoundUp(u64{requestedBlocks_}, u64{blockMask_} + 1));
  if (!chunks_.Resize(count)) return HResult::OutOfMemory;
  const OpenedAllocationInfo info{.size = chunkSize_,
                                  .ownerTag = driverHandle_,
                                  .alignment = 256,
                                  .kernelHandle = opened.allocation,
                                  .resourceHandle = reinterpret_cast<RuntimeHandle>(runtimeHandle_),
                                  .priority = opened.priority};
  for (Chunk& chunk : chunks_) {
    chunk.allocation = CreateAllocationFromInfo(device_.Memory(), info);
    if (!chunk.allocation) {
      ReleaseChunks(chunks_, 0, count);
      chunks_ = {};
      return HResult::OutOfMemory;
    }
  }
  NoteChunkCount(count);
  totalBlocks_ = count * (blockMask_ + 1);
  return HResult::Ok;
}

AllocationDescriptor GpuBlockPool::ChunkDescriptor() const {
  using enum AllocationFlag;
  AllocationDescriptor descriptor{
      .size = chunkSize_,
      .alignment = 256,
      .flags = Flag11,
      .segments = {MemorySegment::LocalInvisible, MemorySegment::LocalVisible, MemorySegment::SystemCached}};
  descriptor.tilePoolBytes = u32(chunkSize_);
  descriptor.recordCount = 1;
  if (shared_) {
    descriptor.flags |= Shared | RuntimeResource;
    descriptor.owner.resourceHandle = reinterpret_cast<RuntimeHandle>(runtimeHandle_);
    descriptor.owner.tag = driverHandle_;
  }
  return descriptor;
}

HResult GpuBlockPool::CreateChunks(Vector<Chunk>& chunks, u32 first, u32 end) {
  const AllocationDescriptor descriptor = ChunkDescriptor();
  for (u32 index = first; index < end; ++index) {
    chunks[index].allocation = CreateAllocation(device_.Memory(), descriptor);
    if (!chunks[index].allocation) {
      ReleaseChunks(chunks, first, end);
      return HResult::OutOfMemory;
    }
  }
  return HResult::Ok;
}

void GpuBlockPool::ReleaseChunks(Vector<Chunk>& chunks, u32 first, u32 end) {
  // The clamp to the array's size makes this do nothing for an empty pending array. The entries
  // stay; only their allocations go.
  for (u32 index = first; index < std::min<size_t>(end, chunks.size()); ++index) chunks[index].allocation.reset();
}

void GpuBlockPool::NoteChunkCount(u32 count) {
  u32 largest = largestChunkCount_.load(std::memory_order_relaxed);
  // A failed exchange reloads `largest`, so the loop also ends once another thread has stored a
  // count at least as large.
  while (count > largest && !largestChunkCount_.compare_exchange_weak(largest, count, std::memory_order_relaxed)) {
  }
}

HResult GpuBlockPool::Resize(u64 size) {
  const LockGuard guard(resizeLock_);
  if (HasPendingResize()) return HResult::WasStillDrawing;
  if (shared_ || opened_) return HResult::InvalidArg;
  const u64 blocks = size / kTileBytesInPool;
  const u64 count = DivRoundUp(blocks, u64{blockMask_} + 1);
  if (count > ChunkCount()) {
    // The commit keeps the chunk count times the blocks per chunk in a u32, so the product must
    // fit one.
    if (count > UINT32_MAX / (blockMask_ + 1)) return HResult::OutOfMemory;
    Vector<Chunk> chunks;
    if (!chunks.Resize(count)) return HResult::OutOfMemory;
    QOR_TRY(CreateChunks(chunks, ChunkCount(), u32(count)));
    pendingChunks_ = std::move(chunks);
    pendingSize_ = size;
  } else if (blocks > requestedBlocks_) {
    // The present chunks already have room: with one chunk of 2048 blocks, going from 1600 to 2000
    // needs no commit. A smaller size changes nothing.
    requestedBlocks_ = u32(blocks);
  }
  return HResult::Ok;
}

// The new array takes over the old chunks, with the tiles that are mapped onto them. The pending array is taken under
// the resize lock, so that a second commit finds nothing pending rather than an array that the first one took.
void GpuBlockPool::CommitResize(u64 size) {
  const LockGuard resizeGuard(resizeLock_);
  // A size that does not match leaves the pending resize in place for a later commit.
  if (!HasPendingResize() || pendingSize_ != size) return;
  const LockGuard guard(arrayLock_);
  // Each chunk keeps its index, so pool tile numbers still lead to the same memory, and its
  // `mappedTiles` moves along with it.
  for (u32 index = 0; index < ChunkCount(); ++index) pendingChunks_[index] = std::move(chunks_[index]);
  chunks_ = std::move(pendingChunks_);
  pendingChunks_ = {};
  requestedBlocks_ = u32(pendingSize_ / kTileBytesInPool);
  pendingSize_ = 0;
  totalBlocks_ = ChunkCount() * (blockMask_ + 1);
  NoteChunkCount(ChunkCount());
}

void GpuBlockPool::ReferenceAllocationList(CmdStream& stream, const AllocationReference& reference) const {
  for (const Chunk& chunk : chunks_) stream.AddAllocationReference(chunk.allocation.get(), reference);
}

void GpuBlockPool::Release(GpuBlockPool* pool) {
  if (pool && pool->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) Delete(pool);
}

void GpuBlockPool::RequestDestruction(GpuBlockPool* pool) {
  // The exchange lets only the first request drop the application's reference; a repeated one does
  // nothing.
  if (pool && !pool->destroyRequested_.exchange(true, std::memory_order_acq_rel)) Release(pool);
}

}  // namespace qor
