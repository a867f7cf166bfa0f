/*
 * Supplies the memory that command lists record into, as blocks kept in a separate list for each
 * command slot. AcquireBlock hands out a free block or makes a new one, from a buddy pool or as an
 * allocation of its own, and Reset makes the handed-out blocks free again without returning their
 * memory. A fence record shared by the blocks of a recording tells whether the GPU may still be
 * reading them. The DDI allocator holds one hardware allocator per GPU and names the list that
 * records with it; Init must succeed before a list is bound.
 */
#include "driver/d3d12/cmdlist/command_allocator.h"

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "platform/thread.h"

namespace qor {
namespace {

u32 BlockSizeOf(const DdiSettings& settings, EngineKind engine) {
  return engine == EngineKind::Graphics  ? settings.graphicsBlockSize
         : engine == EngineKind::Compute ? settings.computeBlockSize
                                         : settings.copyBlockSize;
}

}  // namespace

CommandMemoryBlock::~CommandMemoryBlock() {
  // Pool blocks leave ownMemory empty. A block whose mapping failed has no CPU address and so
  // nothing to unmap.
  if (ownMemory && cpuAddress) ownMemory.Unmap();
}

HwlZuCommandAllocator::HwlZuCommandAllocator(const Ddi12Device& device, u32 gpu, EngineKind engine, bool cached)
    : device_(device),
      gpu_(gpu),
      blockSize_(BlockSizeOf(device.Settings(), engine)),
      cached_(cached),
      commandPool_(device.MemoryManager(), GpuBuddyPool::Granularity::Coarse),
      dataPool_(device.MemoryManager(), GpuBuddyPool::Granularity::Fine) {}

const CommandMemoryBlock* HwlZuCommandAllocator::AcquireBlock(CommandSlot slot, u32 minBytes,
                                                              const BlockFenceRecord& fence) {
  auto& [blocks, used] = lists_[ToUnderlying(slot)];
  const auto fits = [&](const Owned<CommandMemoryBlock>& block) { return block->size >= minBytes; };
  const auto isUsable = [&](const Owned<CommandMemoryBlock>& block) {
    // A block's fence matters only under checkFenceBeforeReuse; a block that was never handed out
    // has none.
    return fits(block) && !(device_.Settings().checkFenceBeforeReuse && block->fence && block->fence->IsPending());
  };
  for (;;) {
    if (const auto found = std::find_if(blocks.begin() + used, blocks.end(), isUsable); found != blocks.end()) {
      // The block found joins the used ones and those it passes keep their order: with one used, A
      // B C D and D found become A D B C.
      std::rotate(blocks.begin() + used, found, found + 1);
      blocks[used]->fence = fence;
      return blocks[used++].get();
    }
    Owned<CommandMemoryBlock> block = NewBlock(slot, std::max(blockSize_, minBytes));
    // The new block is appended unused, and the next turn of the loop finds it, as it is large
    // enough and has no fence.
    if (block && blocks.PushBack(std::move(block))) continue;
    // No new memory. If a free block is large enough, it is only waiting for its fence, so yield
    // and search again; if none is, waiting cannot help.
    if (std::none_of(blocks.begin() + used, blocks.end(), fits)) return nullptr;
    platform::Sleep(0);
  }
}

BlockFenceRecord HwlZuCommandAllocator::NewFenceRecord() {
  for (const BlockFenceRecord& record : records_) {
    // A record held by records_ alone belongs to no block or list any more, so it can be cleared
    // and given out again.
    if (!record.IsOnlyOwner()) continue;
    *record = {};
    return record;
  }
  const BlockFenceRecord record = BlockFenceRecord::Make();
  return record && records_.PushBack(record) ? record : BlockFenceRecord();
}

void HwlZuCommandAllocator::Reset() {
  // Free blocks come first and the newly freed go behind them: A B C D with two used become C D A
  // B. The search then starts with the blocks that the GPU has had longest to finish.
  for (auto& [blocks, used] : lists_)
    std::rotate(blocks.begin(), blocks.begin() + std::exchange(used, 0), blocks.end());
}

Owned<CommandMemoryBlock> HwlZuCommandAllocator::NewBlock(CommandSlot slot, u32 bytes) {
  Owned<CommandMemoryBlock> block = MakeOwned<CommandMemoryBlock>();
  if (!block) return nullptr;
  GpuMemoryRequest request = PlacementOf(slot);
  request.size = bytes;
  // The next power of two, but no more than a page: 6000 bytes ask for 8192, or for the page size
  // if that is smaller.
  request.alignment = std::min(std::bit_ceil(bytes), kGpuPageSize);
  request.creationNodeMask = request.visibleNodeMask = 1u << gpu_;
  // A pool that cannot serve the request is no failure yet; the block then gets an allocation of
  // its own.
  if (GpuBuddyPool* pool = PoolOf(slot); pool && pool->Allocate(request, *block) == Status::Ok) return block;

  GpuMemory& memory = block->ownMemory;
  if (AllocateGpuMemory(device_.MemoryManager(), request, memory) != Status::Ok) return nullptr;
  static_cast<GpuBuddyPool::Block&>(*block) = {memory.Address(), memory.Map(), bytes, memory.GetKernelHandle()};
  return block->cpuAddress ? std::move(block) : nullptr;
}

GpuMemoryRequest HwlZuCommandAllocator::PlacementOf(CommandSlot slot) const {
  using enum GpuMemoryFlag;
  using enum MemorySegment;
  // Every block is the driver's own; only command memory that is written through the CPU's combining buffers is
  // told apart from it.
  constexpr u32 kMarkerClass = 9, kEmbeddedDataClass = 3, kCachedCommandClass = 10, kCommandClass = 4;
  const auto block = [](Flags<GpuMemoryFlag> flags, SegmentList segments, u32 usageClass,
                        UsageKind kind = UsageKind::Internal) {
    return GpuMemoryRequest{.flags = flags,
                            .segments = PackSegmentList(segments),
                            .accessMode = kind,
                            .priorityWord = UsageClass(usageClass) | UsageFlag::Flag22};
  };
  switch (slot) {
    case CommandSlot::Markers: return block(CpuVisible | Flag33, {SystemUncached, SystemCached}, kMarkerClass);
    case CommandSlot::EmbeddedData:
      return block(CpuVisible, {LocalVisible, SystemUncached, SystemCached}, kEmbeddedDataClass);
    default:
      return cached_ ? block(CpuVisible, {SystemCached}, kCachedCommandClass)
                     : block(CpuVisible | Flag12, {SystemCached}, kCommandClass, UsageKind::Kind1);
  }
}

// Marker buffers are named to the kernel-mode driver by their allocations, so they cannot share one.
GpuBuddyPool* HwlZuCommandAllocator::PoolOf(CommandSlot slot) {
  if (!device_.Settings().allocatorPoolsEnable || slot == CommandSlot::Markers) return nullptr;
  return slot == CommandSlot::EmbeddedData ? &dataPool_ : &commandPool_;
}

HResult DdiCommandAllocator::Init(const Ddi12Device& device, const ddi::CreateCommandAllocatorArgs& args) {
  const std::optional<EngineKind> engine = SelectEngineKind(device.Settings(), args.queueFlags);
  if (!engine) return HResult::Fail;
  // Entries beyond the GPU count stay null, which is why Bind and Reset test each one.
  for (u32 gpu = 0; gpu < device.GpuCount(); ++gpu) {
    perGpu_[gpu] = MakeOwned<HwlZuCommandAllocator>(device, gpu, *engine, args.type == ddi::CommandListType::Bundle);
    if (!perGpu_[gpu]) return HResult::Fail;
  }
  return HResult::Ok;
}

DdiCommandAllocator::~DdiCommandAllocator() {
  if (current_) current_->ForgetAllocator();
}

void DdiCommandAllocator::Bind(DdiCommandList* list) {
  if (list) {
    perGpu_[list->Gpu()]->SetCurrentList(&list->Hwl());
  } else {
    for (const Owned<HwlZuCommandAllocator>& allocator : perGpu_) {
      if (allocator) allocator->SetCurrentList(nullptr);
    }
  }
  current_ = list;
}

void DdiCommandAllocator::Reset() {
  for (const Owned<HwlZuCommandAllocator>& allocator : perGpu_) {
    if (allocator) allocator->Reset();
  }
}

}  // namespace qor
