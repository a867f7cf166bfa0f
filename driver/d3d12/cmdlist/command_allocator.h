// Command allocators: the GPU memory that command lists record into.
#pragma once

#include "driver/d3d12/device/buddy_pool.h"
#include "driver/d3d12/device/engine_slots.h"
#include "driver/d3d12/queue/fence_ring.h"
#include "interface/adapter_info.h"

namespace qor {

class Ddi12Device;
class DdiCommandList;
class HwlZuCmdList;

// The streams of a command list. Each takes blocks of its own.
enum class CommandSlot : u32 {
  ConstantEngine,
  Graphics,
  Compute,
  Copy,
  EmbeddedData,
  Markers,
  PrePass,  // runs before all else in its list
};
inline constexpr u32 kCommandSlotCount = 7;

// The latest submission of one recording, which the recording's blocks share with its list.
using BlockFenceRecord = Shared<FenceWord>;

struct CommandMemoryBlock : GpuBuddyPool::Block {
  ~CommandMemoryBlock();

  GpuMemory ownMemory;  // unless it is part of a pool
  BlockFenceRecord fence;
};

// Blocks go back to the memory manager only when the allocator is destroyed.
class HwlZuCommandAllocator {
 public:
  // `cached` memory is for commands that the driver reads back.
  HwlZuCommandAllocator(const Ddi12Device& device, u32 gpu, EngineKind engine, bool cached);

  // A block of the usual size, or of `minBytes` if that is more. Null when memory has run out.
  const CommandMemoryBlock* AcquireBlock(CommandSlot slot, u32 minBytes, const BlockFenceRecord& fence);
  // Null when memory has run out.
  BlockFenceRecord NewFenceRecord();
  // Frees every block for reuse, each as soon as the GPU has finished with it.
  void Reset();

  // The hardware list recording with this allocator, if any.
  HwlZuCmdList* CurrentList() const { return currentList_; }
  void SetCurrentList(HwlZuCmdList* list) { currentList_ = list; }

 private:
  // The first `used` are handed out; the others follow in the order in which they became free.
  struct BlockList {
    Vector<Owned<CommandMemoryBlock>> blocks;
    size_t used = 0;
  };

  Owned<CommandMemoryBlock> NewBlock(CommandSlot slot, u32 bytes);
  GpuMemoryRequest PlacementOf(CommandSlot slot) const;
  GpuBuddyPool* PoolOf(CommandSlot slot);

  const Ddi12Device& device_;
  const u32 gpu_;
  const u32 blockSize_;
  const bool cached_;
  GpuBuddyPool commandPool_, dataPool_;
  std::array<BlockList, kCommandSlotCount> lists_;
  Vector<BlockFenceRecord> records_;
  HwlZuCmdList* currentList_ = nullptr;
};

// Names the one list that records into it at a time.
class DdiCommandAllocator {
 public:
  DdiCommandAllocator() = default;
  DdiCommandAllocator(const DdiCommandAllocator&) = delete;
  DdiCommandAllocator& operator=(const DdiCommandAllocator&) = delete;
  // A list still recording with it records with no allocator from then on.
  ~DdiCommandAllocator();

  HResult Init(const Ddi12Device& device, const ddi::CreateCommandAllocatorArgs& args);
  void Reset();
  // Null: no list records with it, on any GPU.
  void Bind(DdiCommandList* list);

  HwlZuCommandAllocator& ForGpu(u32 gpu) const { return *perGpu_[gpu]; }
  DdiCommandList* Current() const { return current_; }

 private:
  std::array<Owned<HwlZuCommandAllocator>, kMaxGpuNodes> perGpu_;
  DdiCommandList* current_ = nullptr;
};

}  // namespace qor
