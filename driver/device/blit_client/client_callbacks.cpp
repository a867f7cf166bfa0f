#include "driver/device/blit_client/client_callbacks.h"

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/core_device.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

BlitResult CreateGpuMemory(BlitClient& client, const BlitMemoryRequest& request, BlitMemory& memory) {
  using enum MemorySegment;
  constexpr SegmentList kFastestFirst{LocalInvisible, LocalVisible, SystemUncached, SystemCached};
  AllocationDescriptor descriptor{.size = request.size, .alignment = request.alignment};
  const bool cpuVisible = request.flags.Has(BlitMemoryFlag::CpuVisible);
  descriptor.flags.Set(AllocationFlag::CpuVisible, cpuVisible);
  descriptor.segments = cpuVisible ? UnpackSegmentList(client.Device().Settings().blitSegments) : kFastestFirst;
  GpuAllocation* allocation = CreateAllocation(client.Device().Memory(), descriptor).release();
  if (!allocation) return BlitResult::Failed;
  memory = {allocation, allocation->GetGpuAddress()};
  return BlitResult::Ok;
}

void* Map(BlitClient&, BlitMemory memory) {
  auto* base = static_cast<std::byte*>(memory.allocation->Map());
  return base ? base + (memory.address - memory.allocation->GetGpuAddress()) : nullptr;
}

void AddReference(CmdStream& stream, GpuAllocation* allocation, const AllocationReference& reference) {
  if (!allocation) return;
  allocation->ReferenceBackingAllocations(stream, ToUnderlying(reference.kind), ToUnderlying(reference.secondKind));
  stream.AddAllocationReference(allocation, reference);
}

void ReferenceAllocation(CmdStream& stream, const BlitReference& reference) {
  AddReference(stream, reference.allocation,
               {.kind = reference.kind,
                .address = reference.value,
                .dwordOffset = reference.dword,
                .subIndex = reference.access,
                .driverFlags = reference.flags});
}

void ReferenceWide(CmdStream& stream, const BlitWideReference& reference) {
  AddReference(stream, reference.memory.allocation,
               {.kind = reference.lowKind,
                .secondKind = reference.highKind,
                .address = reference.memory.address,
                .dwordOffset = reference.lowDword,
                .secondDwordOffset = reference.highDword,
                .driverFlags = reference.flags});
}

std::span<u32> CommitDwords(CmdStream& stream, u32 dwords) {
  const std::span<u32> space = stream.GetSpace(dwords);
  stream.Advance(u32(space.size()));
  return space;
}

}  // namespace

BlitCallbacks DefaultBlitCallbacks() {
  return {
      .allocate = [](size_t size) { return size != 0 ? DriverAlloc(size) : nullptr; },
      .free = [](void* block) { DriverFree(block); },
      .createGpuMemory = CreateGpuMemory,
      .releaseGpuMemory =
          [](BlitClient&, GpuAllocation& allocation) {
            ReleaseAllocation(&allocation);
            return BlitResult::Ok;
          },
      .map = Map,
      .unmap = [](BlitClient&, GpuAllocation& allocation) { allocation.Unmap(); },
      .reserveSpace = [](CmdStream&, u32, u32) { return BlitResult::NotSupported; },
      .referenceAllocation = ReferenceAllocation,
      .commitDwords = CommitDwords,
      .getRemainingDwords = [](CmdStream& stream) { return stream.FreeDwords(); },
      .getBufferBase = [](CmdStream& stream) -> const u32* { return stream.Chunks().Area(SubStream::Main).base; },
      .referenceWide = ReferenceWide,
      .stateTransition = [](BlitClient& client, CmdStream& stream,
                            std::span<const BlitUsage> usages) { client.TransitionForBlit(stream, usages); },
      .createLock = [] { return New<Lock>(); },
      .destroyLock = [](Lock* lock) { Delete(lock); },
      .enterLock = [](Lock& lock) { lock.Enter(); },
      .leaveLock = [](Lock& lock) { lock.Leave(); },
      .countDraws = [](BlitClient& client, u32 draws) { client.Device().CountDraws(draws); },
  };
}

}  // namespace qor
