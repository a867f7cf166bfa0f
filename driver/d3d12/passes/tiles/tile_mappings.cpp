// Turns changes of tile mappings into the kernel's operations on GPU addresses.
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/tiles/tiles.h"
#include "driver/d3d12/queue/command_queue.h"
#include "driver/d3d12/resource/resource.h"

namespace qor {
namespace {

using ddi::TileRangeFlag;
using Type = GpuAddressOperation::Type;

// Where an operation's bytes lie on its other side: in the allocation, or at the destination.
u64 FarSideOf(const GpuAddressOperation& operation) {
  // An unmap has no other side. Its own address stands in, so the second comparison in Continues
  // holds whenever the first does.
  return operation.type == Type::Map    ? operation.allocationOffset
         : operation.type == Type::Copy ? operation.destination
                                        : operation.address;
}

// True when `high` starts exactly where `low` ends, both in the address range and on the far side.
// Maps must also share their allocation.
bool Continues(const GpuAddressOperation& low, const GpuAddressOperation& high) {
  if (low.type != high.type || (low.type == Type::Map && low.allocation != high.allocation)) return false;
  if (low.address + low.size != high.address || FarSideOf(low) + low.size != FarSideOf(high)) return false;
  // One copy does not say in which order it moves what overlaps.
  const u64 distance = std::max(low.address, low.destination) - std::min(low.address, low.destination);
  // A merged copy must not overlap itself. Tiles 0 and 1 going to 2 and 3 are two tiles apart and
  // may merge. Going to 1 and 2 they are one tile apart, less than the merged size, and stay two
  // operations.
  return low.type != Type::Copy || distance >= low.size + high.size;
}

// Only neighbours merge, so that operations on one tile keep their order.
class OperationBatch {
 public:
  OperationBatch(ddi::HCommandQueue queue, ddi::TileMappingFlag flag)
      : queue_(ObjectOf<DdiCommandQueue>(queue)->Hwl()), noHazard_(flag == ddi::TileMappingFlag::NoHazard) {}

  HResult Map(GpuAddress address, u64 size, KernelHandle allocation, u64 offset) {
    constexpr u64 kWritable = 1, kDriverProtection = 0x8000000000000001;
    GpuAddressOperation operation{Type::Map, address, size, {}, offset, size, kWritable, kDriverProtection};
    operation.allocation = allocation;
    return Add(operation);
  }
  HResult Unmap(GpuAddress address, u64 size) { return Add({Type::Unmap, address, size}); }
  HResult Copy(GpuAddress destination, GpuAddress source) {
    // `address` is the source of a copy, and the destination is its far side.
    return Add({Type::Copy, source, kTilePageBytes, {destination}});
  }

  // Nothing is submitted on destruction, so callers have to end with this. The list is cleared
  // even if the queue reports an error, so a failed batch is not sent again.
  HResult Flush() {
    const HResult result = operations_.empty() ? HResult::Ok : queue_.UpdateMappings(operations_, noHazard_);
    operations_.Clear();
    return result;
  }

 private:
  static constexpr u32 kCapacity = 1024;

  HResult Add(const GpuAddressOperation& next) {
    // Merging comes before the capacity test, so a full batch can still grow its last operation
    // without a flush.
    if (!operations_.empty() && Merge(operations_.Back(), next)) return HResult::Ok;
    if (operations_.size() == kCapacity) QOR_TRY(Flush());
    return operations_.PushBack(next) ? HResult::Ok : HResult::OutOfMemory;
  }

  static bool Merge(GpuAddressOperation& last, const GpuAddressOperation& next) {
    // Taken first, because `last` may be overwritten below.
    const u64 size = last.size + next.size;
    // The new operation may lie just below the last one, as when a copy walks backwards. The
    // merged operation then takes over its start addresses.
    if (Continues(next, last)) {
      last = next;
    } else if (!Continues(last, next)) {
      return false;
    }
    last.size = size;
    // A map states its size for the allocation too, and the two must stay equal.
    if (last.type == Type::Map) last.allocationSize = size;
    return true;
  }

  HwlZuQueue& queue_;
  const bool noHazard_;
  Vector<GpuAddressOperation> operations_;
};

// Each level holds all its slices, so in an array a slice's packed levels do not lie together.
bool IsScattered(const HwlZuResource& resource, const Tile& tile) {
  return tile.mip >= resource.Layout().tiling.standardMips && resource.Desc().arraySize > 1;
}

GpuAddress AddressOf(const HwlZuResource& resource, const Tile& tile) {
  // All packed tiles count from the start of the first packed level.
  const u32 mip = std::min(tile.mip, resource.Layout().tiling.standardMips);
  // With 4 tiles across, the tile at x 1 and y 2 is page 9 of its level. The product is made in 64
  // bits so that it cannot wrap.
  return resource.Address({mip, tile.slice}) + (u64{tile.y} * resource.Mip(mip).tilesAcross + tile.x) * kTilePageBytes;
}

// Without a heap the tile is unmapped.
HResult MapTile(OperationBatch& batch, const HwlZuResource& resource, const Tile& tile, const DdiHeap* heap,
                u32 heapTile) {
  constexpr u64 kPageBytes = 4096;
  u64 offset = u64{heapTile} * kTilePageBytes;
  // Captures `offset` by reference, so each call sees how far the loop below has moved it.
  const auto map = [&](GpuAddress address, u64 size) {
    return heap ? batch.Map(address, size, heap->Memory().GetKernelHandle(), offset) : batch.Unmap(address, size);
  };
  if (!IsScattered(resource, tile)) return map(AddressOf(resource, tile), kTilePageBytes);
  if (tile.x != 0) return HResult::Ok;  // the first tile brings all the levels
  // The packed levels lie one after another in the heap but apart in the address range, so each
  // needs its own operation.
  for (u32 mip = resource.Layout().tiling.standardMips; mip < resource.Desc().mipCount; ++mip) {
    const u64 size = resource.Mip(mip).sliceSize;
    // A level below 4096 bytes gets no operation, but the offset still moves past it. Sizes of
    // 16384, 4096 and 1024 put the levels at 0, 16384 and 20480 from the heap tile.
    if (size >= kPageBytes) QOR_TRY(map(resource.Address({mip, tile.slice}), size));
    offset += size;
  }
  return HResult::Ok;
}

// Hands out the tiles of the regions one after another.
class RegionWalk {
 public:
  // Keeps the caller's arrays by pointer, so they must outlive the walk.
  RegionWalk(const HwlZuResource& resource, u32 count, const ddi::TileCoordinate* starts,
             const ddi::TileRegionSize* sizes)
      : resource_(resource), count_(count), starts_(starts), sizes_(sizes) {}

  // None when a region leaves the resource.
  std::optional<u64> TileCount() const {
    u64 tiles = 0;
    for (u32 i = 0; i < count_; ++i) {
      if (!Region(i).IsInside()) return std::nullopt;
      tiles += Region(i).Count();
    }
    return tiles;
  }

  // Steps over used-up and empty regions without looking at the number of regions, so callers may
  // take no more tiles than TileCount gives.
  Tile Next() {
    while (position_ == Region(region_).Count()) ++region_, position_ = 0;
    return *Region(region_).At(position_++);
  }

 private:
  // A start without a size is one tile; neither is the whole resource.
  TileRegion Region(u32 i) const {
    const ddi::TileRegionSize implied{starts_ ? 1 : resource_.Layout().tiling.totalTiles};
    // A size without a start begins at the zero coordinate.
    return {resource_, starts_ ? starts_[i] : ddi::TileCoordinate{}, sizes_ ? sizes_[i] : implied};
  }

  const HwlZuResource& resource_;
  const u32 count_;
  const ddi::TileCoordinate* starts_;
  const ddi::TileRegionSize* sizes_;
  u32 region_ = 0, position_ = 0;
};

}  // namespace

HResult UpdateTileMappings(ddi::HCommandQueue queue, ddi::HResource resourceHandle, u32 regionCount,
                           const ddi::TileCoordinate* regionStarts, const ddi::TileRegionSize* regionSizes,
                           ddi::HHeap heapHandle, u32 rangeCount, const TileRangeFlag* rangeFlags,
                           const u32* heapRangeStarts, const u32* rangeTileCounts, ddi::TileMappingFlag flag) {
  // The defaults for a missing array, the zero coordinate and all tiles, fit only a single region
  // or range.
  if ((regionCount > 1 && !regionStarts) || (rangeCount > 1 && !rangeTileCounts)) return HResult::InvalidArg;
  const HwlZuResource& resource = *HwlResourceOf(resourceHandle);
  const DdiHeap* heap = ObjectOf<DdiHeap>(heapHandle);
  RegionWalk walk(resource, regionCount, regionStarts, regionSizes);
  const std::optional<u64> tileCount = walk.TileCount();
  if (!tileCount) return HResult::InvalidArg;

  const auto flagOf = [&](u32 range) { return rangeFlags ? rangeFlags[range] : TileRangeFlag::None; };
  const auto tilesOf = [&](u32 range) { return rangeTileCounts ? rangeTileCounts[range] : *tileCount; };
  // Null unmaps its tiles and Skip leaves them alone. The other flags take memory from the heap
  // and so need a heap and range starts.
  const auto maps = [&](u32 range) { return !IsOneOf(flagOf(range), TileRangeFlag::Null, TileRangeFlag::Skip); };
  u64 rangeTiles = 0;
  for (u32 range = 0; range < rangeCount; ++range) {
    if (maps(range) && (!heap || !heapRangeStarts)) return HResult::InvalidArg;
    rangeTiles += tilesOf(range);
  }
  // The ranges must use up the regions exactly, which is also what keeps walk.Next() within
  // bounds. All argument checks end here, before the first operation, so an invalid call changes
  // no mapping.
  if (rangeTiles != *tileCount) return HResult::InvalidArg;

  OperationBatch batch(queue, flag);
  for (u32 range = 0; range < rangeCount; ++range) {
    for (u32 i = 0; i < tilesOf(range); ++i) {
      // Taken before the flags are looked at, because skipped tiles use up their place in the
      // regions too.
      const Tile tile = walk.Next();
      if (flagOf(range) == TileRangeFlag::Null) QOR_TRY(MapTile(batch, resource, tile, nullptr, 0));
      if (!maps(range)) continue;
      // A range of 3 tiles that starts at 10 takes heap tiles 10, 11 and 12, or tile 10 three
      // times with ReuseSingleTile.
      const u32 heapTile = heapRangeStarts[range] + (flagOf(range) == TileRangeFlag::ReuseSingleTile ? 0 : i);
      QOR_TRY(MapTile(batch, resource, tile, heap, heapTile));
    }
  }
  return batch.Flush();
}

// A run and a box both keep the order of the tiles' numbers, so walking away from the destination is safe for either.
HResult CopyTileMappings(ddi::HCommandQueue queue, ddi::HResource dstHandle, const ddi::TileCoordinate* dstStart,
                         ddi::HResource srcHandle, const ddi::TileCoordinate* srcStart, const ddi::TileRegionSize* size,
                         ddi::TileMappingFlag flag) {
  const HwlZuResource &dst = *HwlResourceOf(dstHandle), &src = *HwlResourceOf(srcHandle);
  const ddi::TileRegionSize extent = size ? *size : ddi::TileRegionSize{src.Layout().tiling.totalTiles};
  const TileRegion to(dst, *dstStart, extent), from(src, *srcStart, extent);
  if (!to.FirstIndex() || !from.FirstIndex()) return HResult::InvalidArg;
  // Copying tiles 0 to 2 onto 1 to 3 of the same resource starts with 2 onto 3. Going forwards, 0
  // onto 1 would replace the mapping of tile 1 before it was read.
  const bool backwards = &dst == &src && *to.FirstIndex() > *from.FirstIndex();

  OperationBatch batch(queue, flag);
  // A run's length comes from the caller and is capped at the source's tiles, which bounds the
  // loop.
  const u32 count = extent.useBox ? from.Count() : std::min(from.Count(), src.Layout().tiling.totalTiles);
  for (u32 step = 0; step < count; ++step) {
    const u32 position = backwards ? count - 1 - step : step;
    const std::optional<Tile> target = to.At(position), source = from.At(position);
    // Positions without a tile on either side are passed over, and so are packed tiles of arrays,
    // which are no single page that one copy could move.
    if (!target || !source || IsScattered(dst, *target) || IsScattered(src, *source)) continue;
    QOR_TRY(batch.Copy(AddressOf(dst, *target), AddressOf(src, *source)));
  }
  return batch.Flush();
}

}  // namespace qor
