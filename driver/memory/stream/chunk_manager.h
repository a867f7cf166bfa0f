// The memory that a command stream writes into, and the way in which that memory reaches the kernel-mode driver.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "driver/memory/stream/kernel_context.h"
#include "driver/memory/stream/reference_lists.h"
#include "driver/services/heap.h"

namespace qor {

class CmdStream;

// One sub-stream of the open buffer.
struct CommandArea {
  CommandArea() = default;
  explicit CommandArea(std::span<u32> memory) : base(memory.data()), next(base), end(base + memory.size()) {}

  u32 UsedDwords() const { return u32(next - base); }
  u32 UsedBytes() const { return UsedDwords() * u32{sizeof(u32)}; }
  u32 FreeDwords() const { return u32(end - next); }

  u32* base = nullptr;
  u32* next = nullptr;
  u32* end = nullptr;
};

// The chunks of a submission that a manager keeps from being recycled, so that a captured command buffer can submit
// them again. The buffer owns what this holds and frees it; only the keeping manager gives the entries their meaning.
struct ChunkCapture {
  struct Entry {
    u64 first = 0;
    u64 second = 0;
  };
  // Two node lists of what the manager kept.
  struct Block {
    Vector<u64> first;
    Vector<u64> second;
  };
  static constexpr u32 kBlockCount = 3;
  static constexpr u32 kWordCount = 6;

  Vector<Entry> entries;
  Vector<Vector<std::byte>> heapRecords;
  std::array<Owned<Block>, kBlockCount> blocks;
  // What a replay consumes.
  std::array<u64, kWordCount> words{};
};

// It takes no lock: submission runs under the device's stream lock.
class CmdStreamChunkManager {
 public:
  // Of the class that suits the stream and the adapter, with its kernel context. Null on failure.
  static Owned<CmdStreamChunkManager> Create(CmdStream& stream);
  virtual ~CmdStreamChunkManager() = default;

  KernelContext& Context() { return context_; }
  CommandArea& Area(SubStream subStream) { return areas_[ToUnderlying(subStream)]; }
  bool IsEmpty() const;
  // Null where allocations are only stamped.
  ReferenceLists* Lists() { return lists_ ? &*lists_ : nullptr; }

  // Starts the buffer with the stream's open fence id. One that got no memory has no room.
  virtual HResult Begin() = 0;
  virtual HResult Submit() = 0;
  // True when the allocation got a new entry in the allocation list, or, where there is none, when the open buffer had
  // not referenced it before.
  virtual bool AddAllocationEntry(GpuAllocation* allocation, const AllocationReference& reference);
  // Work that runs once the GPU has passed the point of the stream where it was queued: the manager keeps room for a
  // record of `bytes` that the caller fills, and calls `run` with it and `kind` then. Null where the manager keeps no
  // such work, which is so for every manager of this driver.
  using QueuedWork = void (*)(std::span<std::byte> record, u32 kind);
  virtual std::byte* QueueCommand(u32 /*bytes*/, u32 /*kind*/, QueuedWork /*run*/) { return nullptr; }
  // Would take back the open buffer, to start it again from nothing. The kernel may already hold what it holds, so no
  // manager of this driver can.
  virtual HResult Reset() { return HResult::Fail; }
  // Gives back the memory of earlier buffers.
  virtual void ReleaseChunks() {}
  // Would keep the chunks of the last submission in `capture`, for a captured command buffer. No manager of this
  // driver keeps a submitted chunk from being recycled.
  virtual HResult CaptureChunks(ChunkCapture& /*capture*/) { return HResult::Fail; }
  // Would submit captured chunks again on the stream. How, only a manager that keeps chunks would know, and no manager
  // of this driver does: this fails loudly.
  virtual HResult ReplayChunks(ChunkCapture& /*capture*/) { return HResult::NotImplemented; }
  // Of the chunk that the open buffer writes; 0 where commands lie in the kernel's buffer.
  virtual GpuAddress CurrentChunkAddress(SubStream /*subStream*/) const { return 0; }
  // Makes the kernel context again after it was destroyed; the next Begin starts a buffer in it.
  HResult RecreateContext() { return Init(); }

  // Those that the next buffer asks for.
  const BufferSizes& Sizes() const { return sizes_; }
  // These change the sizes of later buffers, within the stream's limits. The first answers whether any grew.
  bool EnsureCapacity(const StreamRoom& room);
  void GrowSubStream(u32 index);
  void GrowLists();

  // Sends the writing back to `dwords` at `position`, to fill in what was left open, and lets what is written there
  // reference allocations through `entries` of the list entries that the buffer holds back. Null, and nothing changed,
  // when the dwords lie outside the sub-stream or the entries exceed a list.
  u32* RedirectSubStream(SubStream subStream, u32 position, u32 dwords, u32 entries = 0);
  // Also holds the entries back again.
  void RestoreSubStream(SubStream subStream);
  // Of the held-back entries, those that a redirection may use.
  u32 ReleasedEntries() const { return releasedEntries_; }
  void SetAllocationHandle(u32 index, const GpuAllocation& allocation);

 protected:
  explicit CmdStreamChunkManager(CmdStream& stream);

  virtual HResult Init() = 0;
  void BeginLists();
  RenderSizes WantedRenderSizes() const;
  HResult SubmitRender(u32 commandBytes);

  CmdStream& stream_;
  const StreamDesc& desc_;
  KernelContext context_;
  BufferSizes sizes_;
  std::array<CommandArea, kSubStreamCount> areas_;
  std::optional<ReferenceLists> lists_;

 private:
  std::array<CommandArea, kSubStreamCount> redirected_;
  u32 releasedEntries_ = 0;
};

}  // namespace qor
