/*
 * Turns requests for GPU memory into allocations of the memory manager, along two paths that meet
 * in AllocateGpuMemory. Direct3D 12 objects pass a GpuMemoryRequest; the hardware layer passes a
 * smaller HwlMemoryRequest through a table of function pointers, and AllocateBlock widens it to
 * the same request. OwnedGpuBlock sits on the calling side of that table and returns its block
 * through it. The table points at its host, so the host has to outlive the table's copies and the
 * blocks held through them.
 */
#include "driver/d3d12/device/gpu_memory_callbacks.h"

#include <algorithm>
#include <utility>

#include "driver/device/core_device.h"

namespace qor {
namespace {

// EndsWithUnmap has no row because MappingOf reads it instead; a flag added to the request without
// a row here never reaches the descriptor.
constexpr std::pair<GpuMemoryFlag, AllocationFlag> kDescriptorFlagOf[] = {
    {GpuMemoryFlag::CpuVisible, AllocationFlag::CpuVisible},
    {GpuMemoryFlag::Trimmable, AllocationFlag::Trimmable},
    {GpuMemoryFlag::Shared, AllocationFlag::Shared},
    {GpuMemoryFlag::ReservedRange, AllocationFlag::ReservedRange},
    {GpuMemoryFlag::LargeTiledRange, AllocationFlag::LargeTiledRange},
    {GpuMemoryFlag::RuntimeResource, AllocationFlag::RuntimeResource},
    {GpuMemoryFlag::Flag12, AllocationFlag::Flag12},
    {GpuMemoryFlag::Flag13, AllocationFlag::Flag13},
    {GpuMemoryFlag::Flag33, AllocationFlag::Flag33},
    {GpuMemoryFlag::Flag34, AllocationFlag::Flag34},
    {GpuMemoryFlag::Primary, AllocationFlag::Primary},
};

GpuMemoryBlock* AllocateBlock(GpuMemoryHost& host, const HwlMemoryRequest& record) {
  // The one priority class goes in twice: as the residency class and, through UsageClass, as bits
  // of the usage word. The owner fields and the access mode keep their defaults.
  GpuMemoryRequest request{.size = record.size,
                           .alignment = record.alignment,
                           .segments = record.segments,
                           .priorityWord = UsageClass(ToUnderlying(record.priorityClass)),
                           .priorityClass = record.priorityClass,
                           .creationNodeMask = record.nodeMask,
                           .visibleNodeMask = record.nodeMask};
  request.flags.Set(GpuMemoryFlag::CpuVisible, record.cpuVisible);
  GpuMemory memory;
  if (AllocateGpuMemory(host.MemoryManager(), request, memory) != Status::Ok) return nullptr;
  // Without a block the memory goes with `memory`.
  GpuMemoryBlock* block = New<GpuMemoryBlock>();
  if (block) block->memory = std::move(memory);
  return block;
}

// Deleting the block destroys its GpuMemory, which gives up the allocation.
void FreeBlock(GpuMemoryHost& /*host*/, GpuMemoryBlock* block) { Delete(block); }

std::byte* LockBlock(GpuMemoryHost& /*host*/, const GpuMemoryBlock& block) { return block.memory.Map(); }

void UnlockBlock(GpuMemoryHost& /*host*/, const GpuMemoryBlock& block) { block.memory.Unmap(); }

// The array is the caller's, and its room may run out: a full one is left as it is, and the answer is no handle.
KernelHandle CollectHandle(GpuMemoryHost& /*host*/, const GpuMemoryBlock& block, KernelHandleArray& array) {
  if (array.count >= array.handles.size()) return 0;
  const KernelHandle handle = block.memory.GetKernelHandle();
  array.handles[array.count++] = handle;
  return handle;
}

}  // namespace

AllocationDescriptor ToAllocationDescriptor(const GpuMemoryRequest& request) {
  AllocationDescriptor descriptor{.size = request.size,
                                  .alignment = request.alignment,
                                  .segments = UnpackSegmentList(request.segments),
                                  .priorityClass = request.priorityClass,
                                  .owner = {.resourceHandle = request.ownerHandle},
                                  .creationNodeMask = request.creationNodeMask,
                                  .visibleNodeMask = request.visibleNodeMask,
                                  .layout = request.owner,
                                  .usageFlags = request.priorityWord,
                                  .usageKind = request.accessMode};
  for (const auto& [from, to] : kDescriptorFlagOf) descriptor.flags.Set(to, request.flags.Has(from));
  return descriptor;
}

GpuMemory::Mapping MappingOf(const GpuMemoryRequest& request) {
  return request.flags.Has(GpuMemoryFlag::EndsWithUnmap) ? GpuMemory::Mapping::EndsWithUnmap
                                                         : GpuMemory::Mapping::MayPersist;
}

Status AllocateGpuMemory(VidMemManager& manager, const GpuMemoryRequest& request, GpuMemory& memory) {
  return memory.Allocate(manager, ToAllocationDescriptor(request), MappingOf(request));
}

HResult CreateGpuMemoryHost(CoreDevice* core, Owned<GpuMemoryHost>& host) {
  // Cleared first, so that a caller is not left with an old host after a failure.
  host = nullptr;
  if (!core) return HResult::InvalidArg;
  host = MakeOwned<GpuMemoryHost>(core->Memory());
  return host ? HResult::Ok : HResult::Fail;
}

GpuMemoryCallbacks GpuMemoryCallbacksOf(GpuMemoryHost& host) {
  return {AllocateBlock, FreeBlock, LockBlock, UnlockBlock, CollectHandle, CollectHandle, &host};
}

Status OwnedGpuBlock::Allocate(const GpuMemoryCallbacks& callbacks, const HwlMemoryRequest& request) {
  // The old block goes first, while callbacks_ still names the table that made it.
  Reset();
  // A device whose callbacks were never set has no memory to take.
  if (!callbacks.allocate) return Status::Failed;
  // Only the address is kept: the table must stay in place, with the same functions and host,
  // until the block is freed.
  callbacks_ = &callbacks;
  block_ = callbacks.allocate(*callbacks.host, request);
  return block_ ? Status::Ok : Status::OutOfMemory;
}

// block_ becomes null before the callback gets the pointer, so a repeated Reset, or the destructor
// after one, frees nothing twice.
void OwnedGpuBlock::Reset() {
  if (block_) callbacks_->free(*callbacks_->host, std::exchange(block_, nullptr));
}

// Needs a block, since Lock dereferences block_, and offset plus length must lie within the block.
Status OwnedGpuBlock::Write(u64 offset, std::span<const std::byte> bytes) const {
  std::byte* data = Lock();
  if (!data) return Status::Failed;
  std::ranges::copy(bytes, data + offset);
  Unlock();
  return Status::Ok;
}

}  // namespace qor
