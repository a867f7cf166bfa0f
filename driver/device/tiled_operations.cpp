// The core device's operations on tile pools and tiled resources.
#include "driver/device/core_device.h"
#include "driver/device/state_tracker.h"
#include "driver/device/view_object.h"
#include "driver/memory/private_data.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

TileRecord* TilesOf(Resource* resource) { return resource ? resource->Tiles() : nullptr; }

const GpuBlockPool* PoolOf(const Resource& resource) { return resource.Tiles() ? resource.Tiles()->Pool() : nullptr; }

// The priority that the creator's private data gives the allocation.
u32 PriorityOf(const OpenRecord& open) {
  const auto* data = reinterpret_cast<const AllocationPrivateData*>(open.allocations[0].privateData);
  return ToAllocationPriority(KernelAllocationDescription::kKindCode.Get(data->description.kindWord));
}

}  // namespace

Owned<GpuBlockPool> CoreDevice::ConstructTilePool() { return MakeOwned<GpuBlockPool>(*this); }

HResult CoreDevice::CreateTilePool(CreateTilePoolArgs& args) {
  args.pool = nullptr;
  if (!args.request) return HResult::InvalidArg;
  Owned<GpuBlockPool> pool = ConstructTilePool();
  const HResult result = pool ? pool->Init(*args.request) : HResult::OutOfMemory;
  if (Succeeded(result)) {
    args.pool = pool.release();
    return result;
  }
  GpuBlockPool::RequestDestruction(pool.release());
  if (args.request->runtimeHandle != 0) Device().SetError(result);
  return result;
}

// Another process's pool: its size is the width that the creator's private data gives, and its one chunk is the
// creator's allocation.
HResult CoreDevice::OpenTilePool(OpenTilePoolArgs& args) {
  args.pool = nullptr;
  OpenedRequest opened;
  HResult result =
      args.open ? ConvertPrivateDataToCreateRequest(*this, args.driverHandle, args.runtimeHandle, *args.open, opened)
                : HResult::InvalidArg;
  Owned<GpuBlockPool> pool = Succeeded(result) ? ConstructTilePool() : nullptr;
  if (Succeeded(result)) {
    const OpenedTilePool record{.size = opened.request.mipSizes[0].width,
                                .allocation = args.open->allocations[0].handle,
                                .priority = PriorityOf(*args.open),
                                .driverHandle = args.driverHandle,
                                .runtimeHandle = args.runtimeHandle};
    result = pool ? pool->InitOpened(record) : HResult::OutOfMemory;
  }
  if (Succeeded(result)) {
    args.pool = pool.release();
    return result;
  }
  GpuBlockPool::RequestDestruction(pool.release());
  Device().SetError(result);
  return result;
}

void CoreDevice::DestroyTilePool(DestroyTilePoolArgs& args) { GpuBlockPool::RequestDestruction(args.pool); }

HResult CoreDevice::UpdateTileMappings(UpdateTileMappingsArgs& args) {
  TileRecord* tiles = TilesOf(args.resource);
  return tiles ? tiles->UpdateTileMappings(args.regions, args.pool, args.ranges, args.mode) : HResult::InvalidArg;
}

HResult CoreDevice::CopyTileMappings(CopyTileMappingsArgs& args) {
  TileRecord* destination = TilesOf(args.destination);
  TileRecord* source = TilesOf(args.source);
  if (!destination || !source) return HResult::InvalidArg;
  return TileRecord::CopyTileMappings(*destination, args.destinationStart, *source, args.sourceStart, args.size,
                                      args.mode);
}

HResult CoreDevice::GetMipPacking(GetMipPackingArgs& args) {
  const TileRecord* tiles = TilesOf(args.resource);
  if (!tiles) return HResult::InvalidArg;
  args.packedMips = tiles->FirstPackedMip() < tiles->MipCount() ? tiles->MipCount() - tiles->FirstPackedMip() : 0;
  args.packedTiles = tiles->PackedTilesPerSlice();
  return HResult::Ok;
}

HResult CoreDevice::ResizeTilePool(ResizeTilePoolArgs& args) {
  if (!args.pool) return HResult::InvalidArg;
  HResult result = HResult::Ok;
  switch (args.mode) {
    case TilePoolResize::ResizeAndCommit:
      result = args.pool->Resize(args.size);
      args.pool->CommitResize(args.size);
      return result;
    case TilePoolResize::ResizeOnly: return args.pool->Resize(args.size);
    case TilePoolResize::CommitOnly: args.pool->CommitResize(args.size); return HResult::Ok;
  }
  return HResult::Ok;
}

// Resources that map into one pool may show the same memory: what the uses of one have left in the caches must be
// made coherent before the other is used. Without a state tracker the GPU orders those accesses by itself.
void CoreDevice::TiledResourceBarrier(TiledResourceBarrierArgs& args) {
  SubresourceStateTracker* tracker = StateTracker();
  if (!tracker) return;
  Resource* before = args.beforeView ? &args.beforeView->GetResource() : args.before;
  Resource* after = args.afterView ? &args.afterView->GetResource() : args.after;
  if (before && after) return tracker->PropagatePending(*before, *after);
  const Resource* given = before ? before : after;
  const GpuBlockPool* pool = given ? PoolOf(*given) : nullptr;
  if (given && !pool) return;
  TiledResources().ForEach([&](TileRecord& record) {
    Resource* listed = record.Owner();
    if (!listed || listed == given) return;
    if (!given) {
      TiledResources().ForEach([&](TileRecord& other) {
        if (other.Owner() && other.Owner() != listed) tracker->PropagatePending(*listed, *other.Owner());
      });
    } else if (record.Pool() == pool) {
      before ? tracker->PropagatePending(*before, *listed) : tracker->PropagatePending(*listed, *after);
    }
  });
}

// The copy is done when the call returns, and so is all earlier work, whether or not the copy could be made.
void CoreDevice::CopyTiles(CopyTilesArgs& args) {
  TileRecord* tiles = TilesOf(args.resource);
  if (!tiles || !args.buffer) return Device().SetError(HResult::InvalidArg);
  const TileCoordinate start = args.start ? *args.start : TileCoordinate{};
  const TileRegionSize whole{.tileCount = tiles->TileCount()};
  const bool toTiles = !args.flags.Has(TileCopyDirection::TilesToBuffer);
  const HResult result =
      tiles->CopyTiles(start, args.size ? *args.size : whole, *args.buffer, args.bufferOffset, toTiles);
  if (Failed(result)) Device().SetError(result);
  (void)WaitForIdle();
}

void CoreDevice::UpdateTiles(UpdateTilesArgs& args) {
  TileRecord* tiles = TilesOf(args.resource);
  const TileCoordinate start = args.start ? *args.start : TileCoordinate{};
  const TileRegionSize whole{.tileCount = tiles ? tiles->TileCount() : 0};
  const HResult result =
      tiles ? tiles->UpdateTiles(start, args.size ? *args.size : whole, args.data) : HResult::InvalidArg;
  if (Failed(result)) Device().SetError(result);
}

}  // namespace qor
