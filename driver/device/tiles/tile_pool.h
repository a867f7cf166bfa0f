// A tile pool: equally sized GPU allocations (chunks) of a power-of-two number of 64 KB blocks, onto which tiled
// resources map their tiles. A resize first adds chunks and then, when it is committed, makes them the pool's.
#pragma once

#include <atomic>

#include "driver/memory/gpu_allocation.h"
#include "driver/services/containers/vector.h"
#include "driver/services/lock.h"

namespace qor {

class CmdStream;
class CoreDevice;
struct AllocationReference;
struct ResourceCreateRequest;

// What an opened pool is made from: the creator's request as its private data gives it, and the kernel allocation.
struct OpenedTilePool {
  u64 size = 0;
  KernelHandle allocation = 0;
  u32 priority = 0;
  u64 driverHandle = 0;
  u64 runtimeHandle = 0;
};

enum class TilePoolResize : u32 { ResizeAndCommit = 0, ResizeOnly = 1, CommitOnly = 2 };

class GpuBlockPool {
 public:
  // Pools that are neither shared nor opened are never smaller than this.
  static constexpr u64 kMinimumSize = u64{32} << 20;

  struct Chunk {
    AllocationPtr allocation;
    u32 mappedTiles = 0;  // tiles of resources mapped onto this chunk; it carries over a resize
  };

  explicit GpuBlockPool(CoreDevice& device);
  GpuBlockPool(const GpuBlockPool&) = delete;
  GpuBlockPool& operator=(const GpuBlockPool&) = delete;
  virtual ~GpuBlockPool();

  // The largest number of chunks that any pool of the process has had.
  static u32 LargestChunkCount() { return largestChunkCount_.load(std::memory_order_relaxed); }

  // A new pool, sized by the request; the hardware's part is made before the chunks.
  HResult Init(const ResourceCreateRequest& request);
  HResult InitOpened(const OpenedTilePool& opened);
  HResult Resize(u64 size);
  // Only the size of the resize that is pending.
  void CommitResize(u64 size);

  u32 ChunkCount() const { return u32(chunks_.size()); }
  u32 TileCount() const { return totalBlocks_; }
  u32 RequestedTiles() const { return requestedBlocks_; }
  u64 ChunkSize() const { return chunkSize_; }
  bool IsShared() const { return shared_; }
  bool IsOpened() const { return opened_; }
  bool HasPendingResize() const { return pendingSize_ != 0; }
  Lock& ArrayLock() { return arrayLock_; }

  // A pool tile is a tile of one chunk.
  u32 ChunkOf(u32 poolTile) const { return poolTile >> blockShift_; }
  u64 ChunkOffsetOf(u32 poolTile) const { return u64{poolTile & blockMask_} * kTileBytesInPool; }
  Chunk& ChunkAt(u32 index) { return chunks_[index]; }
  const Chunk& ChunkAt(u32 index) const { return chunks_[index]; }

  // Has the stream reference every chunk, as commands that touch the pool's tiles must.
  void ReferenceAllocationList(CmdStream& stream, const AllocationReference& reference) const;

  // Tiled resources that map into the pool keep it alive after its destruction is asked for.
  void AddReference() { references_.fetch_add(1, std::memory_order_relaxed); }
  // Destroys the pool when it was the last reference of one whose destruction was asked for.
  static void Release(GpuBlockPool* pool);
  // Destroys it now when nothing references it. The application's own reference is one of the count, so that
  // whichever of this and the last `Release` comes second, on whichever thread, destroys the pool, and only it.
  static void RequestDestruction(GpuBlockPool* pool);

 protected:
  // The hardware's part of a pool whose chunks are `blockMask` + 1 blocks each.
  virtual HResult InitHardware(u32 /*blockMask*/) { return HResult::Ok; }

 private:
  static constexpr u64 kTileBytesInPool = 65536;

  void Size(u64 bytes, bool withMinimum);
  HResult Grow();
  HResult CreateChunks(Vector<Chunk>& chunks, u32 first, u32 end);
  static void ReleaseChunks(Vector<Chunk>& chunks, u32 first, u32 end);
  AllocationDescriptor ChunkDescriptor() const;
  void NoteChunkCount(u32 count);

  static inline std::atomic<u32> largestChunkCount_ = 0;

  CoreDevice& device_;
  Lock resizeLock_;
  Lock arrayLock_;
  Vector<Chunk> chunks_;
  Vector<Chunk> pendingChunks_;
  u64 pendingSize_ = 0;
  u64 runtimeHandle_ = 0;
  u64 driverHandle_ = 0;
  u64 requestedSize_ = 0;
  u64 chunkSize_ = 0;
  u32 blockShift_ = 0;
  u32 blockMask_ = 0;
  u32 totalBlocks_ = 0;
  u32 requestedBlocks_ = 0;
  std::atomic<bool> destroyRequested_ = false;
  bool shared_ = false;
  bool opened_ = false;
  std::atomic<u32> references_ = 1;  // the application's, until it asks for the destruction
};

}  // namespace qor
