// Changes of the mappings of tiled resources, which the kernel-mode driver learns of in batches of escapes.
//
// An update collects three batches: new mappings, unmappings and the mappings that new ones replace. The kernel must
// see every unmapping of a tile's address before a new mapping of it, so the replaced and unmap batches are always sent
// before a map batch that comes after them.
#include <algorithm>
#include <cstring>

#include "driver/device/core_device.h"
#include "driver/device/tiles/tile_pool.h"
#include "driver/device/tiles/tile_record.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "interface/tile_escapes.h"

namespace qor {

// One escape's worth of entries, all of one kind of change, for one pool.
class TileMappingBatch {
 public:
  static constexpr u32 kCapacity = 1024;

  TileMappingBatch(CoreDevice& device, GpuBlockPool& pool, bool unmap) : device_(device), pool_(pool) {
    payload_.head.unmap = unmap;
  }

  bool IsMap() const { return payload_.head.unmap == 0; }
  bool HasRoom(u32 entries) const { return count_ + entries <= kCapacity; }
  // False when the batch is full.
  bool Add(const TileMappingEscapeEntry& entry) {
    if (!HasRoom(1)) return false;
    payload_.entries[count_++] = entry;
    return true;
  }

  // Sends the entries, and then orders the change in the main stream: the work that follows waits for it.
  HResult Flush() {
    if (count_ == 0) return HResult::Ok;
    TileMappingEscapeHead& head = payload_.head;
    head.count = count_;
    head.inputSize = TileMappingEscapeHead::kBlockSize + (count_ - 1) * u32{sizeof(TileMappingEscapeEntry)};
    const TileMappingEscapeTail tail;
    std::memcpy(&payload_.entries[count_], &tail, sizeof(tail));
    const HResult result = device_.Device().SendEscape(
        {device_.Device().RuntimeDevice(), EscapeFlag::HardwareAccess, &payload_, TileMappingEscapeSize(count_), 0});
    count_ = 0;
    OrderInMainStream();
    return result;
  }

 private:
  // Room for the tail after the last entry.
  static constexpr u32 kTailEntries =
      DivRoundUp(u32{sizeof(TileMappingEscapeTail)}, u32{sizeof(TileMappingEscapeEntry)});

  struct Payload {
    TileMappingEscapeHead head;
    std::array<TileMappingEscapeEntry, kCapacity + kTailEntries> entries;
  };

  void OrderInMainStream() {
    CmdStream& stream = device_.MainStream();
    const std::span<u32> space = stream.GetSpace(1, pool_.ChunkCount());
    if (space.empty()) return;
    pool_.ReferenceAllocationList(stream, {ReferenceKind::Kind3});
    stream.WritePadding(space.first(1));
    stream.Advance(1);
    stream.Flush(FlushReason::TileMappings);
  }

  CoreDevice& device_;
  GpuBlockPool& pool_;
  u32 count_ = 0;
  Payload payload_{};
};

// The three batches of one update or copy, and the bookkeeping of mapping one tile.
class TileMappingUpdate {
 public:
  TileMappingUpdate(TileRecord& record, GpuBlockPool& pool)
      : record_(record),
        pool_(pool),
        map_(record.Device(), pool, false),
        unmap_(record.Device(), pool, true),
        replaced_(record.Device(), pool, true) {}

  HResult Map(u32 tile, u32 poolTile) {
    if (poolTile >= pool_.TileCount()) return Unmap(tile);
    const u32 entries = EntryCount(tile);
    if (!map_.HasRoom(entries)) {
      QOR_TRY(replaced_.Flush());
      QOR_TRY(map_.Flush());
    }
    QOR_TRY(AddEntries(map_, tile, poolTile));
    // Counted once its entry is in the batch, so that a chunk counts exactly the map entries that point into it.
    ++pool_.ChunkAt(pool_.ChunkOf(poolTile)).mappedTiles;
    u32& entry = record_.tileMap_[tile];
    if (entry != kUnmappedTile) {
      if (!replaced_.HasRoom(entries)) QOR_TRY(replaced_.Flush());
      QOR_TRY(AddEntries(replaced_, tile, entry));
      --pool_.ChunkAt(pool_.ChunkOf(entry)).mappedTiles;
    }
    entry = poolTile;
    return HResult::Ok;
  }

  HResult Unmap(u32 tile) { return UnmapInto(unmap_, tile); }

  HResult UnmapInto(TileMappingBatch& batch, u32 tile) {
    u32& entry = record_.tileMap_[tile];
    if (entry == kUnmappedTile) return HResult::Ok;
    if (!batch.HasRoom(EntryCount(tile))) QOR_TRY(batch.Flush());
    QOR_TRY(AddEntries(batch, tile, entry));
    --pool_.ChunkAt(pool_.ChunkOf(entry)).mappedTiles;
    entry = kUnmappedTile;
    return HResult::Ok;
  }

  // Before a range of the other kind: what a map range sent must arrive before an unmapping of the same tile, and
  // the reverse.
  HResult FlushMaps() {
    QOR_TRY(replaced_.Flush());
    return map_.Flush();
  }
  HResult FlushUnmaps() { return unmap_.Flush(); }

  // The first failure of the three, in the order in which they are sent. An update sends its unmappings before its
  // new mappings, a copy after them; a copy never names a tile twice, so the order changes no tile's end state.
  enum class Order { UnmapsFirst, MapsFirst };
  HResult FlushAll(Order order) {
    const bool unmapsFirst = order == Order::UnmapsFirst;
    const HResult replaced = replaced_.Flush();
    const HResult earlier = (unmapsFirst ? unmap_ : map_).Flush();
    const HResult later = (unmapsFirst ? map_ : unmap_).Flush();
    for (HResult result : {replaced, earlier, later}) {
      if (Failed(result)) return result;
    }
    return HResult::Ok;
  }

 private:
  // An array's packed tail is mapped mip by mip, for the mips of its slice lie apart.
  bool MapsPackedMips(u32 tile) const {
    TileCoordinate coordinate;
    (void)record_.TileCoordFromIndex(tile, coordinate);
    return record_.ArraySize() > 1 && record_.IsPacked(record_.MipOf(coordinate.subresource));
  }

  u32 EntryCount(u32 tile) const { return MapsPackedMips(tile) ? record_.MipCount() - record_.FirstPackedMip() : 1; }

  HResult AddEntries(TileMappingBatch& batch, u32 tile, u32 poolTile) {
    const GpuAllocation& chunk = *pool_.ChunkAt(pool_.ChunkOf(poolTile)).allocation;
    const u64 offset = pool_.ChunkOffsetOf(poolTile);
    if (!MapsPackedMips(tile)) {
      return Added(batch.Add({chunk.GetKernelHandle(), record_.GetTileGpuAddress(tile), u32(offset), kTileBytes}));
    }
    TileCoordinate coordinate;
    (void)record_.TileCoordFromIndex(tile, coordinate);
    const u32 sliceStart = record_.SliceOf(coordinate.subresource) * record_.MipCount();
    const u64 smallest = record_.Device().Settings().minTileMappedBytes;
    u64 packedOffset = offset;
    for (u32 mip = record_.FirstPackedMip(); mip < record_.MipCount(); ++mip) {
      const TiledSubresource& subresource = record_.Geometry().subresources[sliceStart + mip];
      if (subresource.size >= smallest) {
        QOR_TRY(Added(
            batch.Add({chunk.GetKernelHandle(), subresource.gpuAddress, u32(packedOffset), u32(subresource.size)})));
      }
      packedOffset += subresource.size;
    }
    return HResult::Ok;
  }

  static HResult Added(bool added) { return added ? HResult::Ok : HResult::Fail; }

  TileRecord& record_;
  GpuBlockPool& pool_;
  TileMappingBatch map_;
  TileMappingBatch unmap_;
  TileMappingBatch replaced_;
};

namespace {

// Whether an update commits pages, and whether it maps.
struct MappingWork {
  explicit MappingWork(Flags<TileMappingMode> mode)
      : commits(!mode.Has(TileMappingMode::MapOnly)),
        maps(!mode.Has(TileMappingMode::CommitOnly) || mode.Has(TileMappingMode::MapOnly)) {}

  bool commits;
  bool maps;
};

enum class RangeKind { None, Map, Unmap };

Flags<TileRangeFlag> RangeFlags(const TileRanges& ranges, u32 range) {
  return ranges.flags ? Flags<TileRangeFlag>(ranges.flags[range]) : Flags<TileRangeFlag>();
}

u32 RangeTiles(const TileRanges& ranges, u32 range, u32 regionTiles) {
  if (ranges.tileCounts) return ranges.tileCounts[range];
  return ranges.count == 1 ? regionTiles : 1;
}

HResult CollectAll(const TileRecord& record, const TileRegions& regions, Vector<u32>& tiles) {
  const u32 count = record.CountRegionTiles(regions);
  if (!tiles.Reserve(count)) return HResult::OutOfMemory;
  return record.CollectRegionTiles(regions, count, tiles);
}

}  // namespace

HResult TileRecord::UpdateTileMappings(const TileRegions& regions, GpuBlockPool* pool, const TileRanges& ranges,
                                       Flags<TileMappingMode> mode) {
  QOR_TRY(ValidateTileRegions(regions));
  const MappingWork work(mode);
  if (work.commits && IsLarge()) QOR_TRY(CommitTilePages(regions, &ranges));
  if (!work.maps) return HResult::Ok;
  BindTilePool(pool);
  if (!pool_) return HResult::Ok;
  (void)device_.WaitForIdle();

  Vector<u32> tiles;
  QOR_TRY(CollectAll(*this, regions, tiles));
  TileMappingUpdate update(*this, *pool_);
  HResult walk = HResult::Ok;
  RangeKind previous = RangeKind::None;
  size_t next = 0;
  for (u32 range = 0; range < ranges.count && Succeeded(walk) && next < tiles.size(); ++range) {
    const Flags<TileRangeFlag> flags = RangeFlags(ranges, range);
    const size_t end = std::min(tiles.size(), next + RangeTiles(ranges, range, u32(tiles.size())));
    const std::span<const u32> rangeTiles(tiles.begin() + next, tiles.begin() + end);
    next = end;
    if (flags.Has(TileRangeFlag::Skip)) continue;
    if (flags.Has(TileRangeFlag::Null)) {
      if (previous == RangeKind::Map) walk = update.FlushMaps();
      for (size_t i = 0; i < rangeTiles.size() && Succeeded(walk); ++i) walk = update.Unmap(rangeTiles[i]);
      previous = RangeKind::Unmap;
      continue;
    }
    if (previous == RangeKind::Unmap) walk = update.FlushUnmaps();
    u32 poolTile = ranges.poolStarts ? ranges.poolStarts[range] : 0;
    const bool reuse = flags.Has(TileRangeFlag::ReuseSingleTile);
    for (size_t i = 0; i < rangeTiles.size() && Succeeded(walk); ++i) {
      walk = update.Map(rangeTiles[i], poolTile);
      if (!reuse) ++poolTile;
    }
    previous = RangeKind::Map;
  }
  const HResult flushed = update.FlushAll(TileMappingUpdate::Order::UnmapsFirst);
  return Failed(flushed) ? flushed : walk;
}

namespace {

// Where a box starts along each axis of its resource: a volume's layers, or else the slices of an array.
std::array<u32, 3> BoxOrigin(const TileRecord& record, const TileCoordinate& start) {
  const u32 z = record.Geometry().volume ? start.z : start.subresource / record.MipCount();
  return {start.x, start.y, z};
}

// Within one mip of one resource, an axis along which the destination lies ahead of the source, by less than the
// box, is walked backwards: every source tile is then read before the copy writes over it.
Flags<TileWalkReverse> OverlapDirections(const TileRecord& destination, const TileCoordinate& to,
                                         const TileRecord& source, const TileCoordinate& from,
                                         const TileRegionSize& size) {
  Flags<TileWalkReverse> reverse;
  if (&destination != &source || to.subresource % source.MipCount() != from.subresource % source.MipCount()) {
    return reverse;
  }
  const std::array<u32, 3> ahead = BoxOrigin(destination, to);
  const std::array<u32, 3> behind = BoxOrigin(source, from);
  const std::array<u32, 3> extent = {size.width, size.height, size.depth};
  constexpr std::array<TileWalkReverse, 3> kAxes = {TileWalkReverse::X, TileWalkReverse::Y, TileWalkReverse::Z};
  for (size_t axis = 0; axis < kAxes.size(); ++axis) {
    const bool overlaps = ahead[axis] > behind[axis] && u64{ahead[axis]} < u64{behind[axis]} + extent[axis];
    reverse.Set(kAxes[axis], overlaps);
  }
  return reverse;
}

// A box's two corners must be tiles of its resource. An empty box has no far corner.
bool IsValidBox(const TileRecord& record, const TileCoordinate& start, const TileRegionSize& size) {
  if (!record.IsValidTileCoord(start)) return false;
  if (size.width == 0 || size.height == 0 || size.depth == 0) return true;
  const TileCoordinate far{start.x + size.width - 1, start.y + size.height - 1, start.z + size.depth - 1,
                           start.subresource};
  if (!record.IsValidTileCoord(far)) return false;
  TileRegionIter walk;
  walk.Init(record, start, size, {});
  return walk.LastIndex() < record.TileCount();
}

}  // namespace

HResult TileRecord::CopyTileMappings(TileRecord& destination, const TileCoordinate* destinationStart,
                                     TileRecord& source, const TileCoordinate* sourceStart, const TileRegionSize* size,
                                     Flags<TileMappingMode> mode) {
  const TileCoordinate to = destinationStart ? *destinationStart : TileCoordinate{};
  const TileCoordinate from = sourceStart ? *sourceStart : TileCoordinate{};
  const TileRegions destinationRegion{1, &to, size};
  if (MappingWork(mode).commits && destination.IsLarge()) {
    // The pages lie under the region's tiles, which must be the destination's.
    QOR_TRY(destination.ValidateTileRegions(destinationRegion));
    QOR_TRY(destination.CommitTilePages(destinationRegion, nullptr));
  }
  if (!source.pool_) return HResult::InvalidArg;
  destination.BindTilePool(source.pool_);
  (void)destination.device_.WaitForIdle();

  const TileRegionSize whole{.tileCount = source.TileCount()};
  const TileRegionSize& extent = size ? *size : whole;
  TileMappingUpdate update(destination, *destination.pool_);
  // The source is read as the copy goes, so a copy within one resource runs the way that reads each tile first.
  const auto copy = [&](u64 destinationTile, u64 sourceTile) {
    const u32 poolTile = source.tileMap_[sourceTile];
    return poolTile == kUnmappedTile ? update.Unmap(u32(destinationTile)) : update.Map(u32(destinationTile), poolTile);
  };
  HResult walk = HResult::Ok;
  if (extent.useBox) {
    if (!IsValidBox(destination, to, extent) || !IsValidBox(source, from, extent)) return HResult::InvalidArg;
    const Flags<TileWalkReverse> reverse = OverlapDirections(destination, to, source, from, extent);
    TileRegionIter target;
    TileRegionIter origin;
    target.Init(destination, to, extent, reverse);
    origin.Init(source, from, extent, reverse);
    for (; !target.Done() && Succeeded(walk); target.Next(), origin.Next()) walk = copy(target.Index(), origin.Index());
  } else {
    const u32 first = destination.GetTileIndex(to);
    const u32 start = source.GetTileIndex(from);
    const u64 count = extent.tileCount;
    if (first == kInvalidTileIndex || start == kInvalidTileIndex || first + count > destination.TileCount() ||
        start + count > source.TileCount()) {
      return HResult::InvalidArg;
    }
    const bool backwards = &destination == &source && first > start && first < start + count;
    for (u64 i = 0; i < count && Succeeded(walk); ++i) {
      const u64 step = backwards ? count - 1 - i : i;
      walk = copy(first + step, start + step);
    }
  }
  return Failed(update.FlushAll(TileMappingUpdate::Order::MapsFirst)) || Failed(walk) ? HResult::Fail : HResult::Ok;
}

void TileRecord::BindTilePool(GpuBlockPool* pool) {
  if (pool == pool_) return;
  ReleaseTileMappings();
  GpuBlockPool::Release(std::exchange(pool_, pool));
  if (!pool_) return;
  pool_->AddReference();
  // The views of the resource now reach memory through the new pool's chunks.
  if (owner_) device_.RebindResource(*owner_);
}

void TileRecord::ReleaseTileMappings() {
  if (!pool_) return;
  (void)device_.WaitForIdle();
  const LockGuard guard(pool_->ArrayLock());
  TileMappingUpdate update(*this, *pool_);
  for (u32 tile = 0; tile < TileCount(); ++tile) (void)update.Unmap(tile);
  (void)update.FlushUnmaps();
}

// A large resource's addresses are reserved without memory; the pages under its mapped tiles are committed.
HResult TileRecord::CommitTilePages(const TileRegions& regions, const TileRanges* ranges) {
  constexpr u32 kPageShift = 16;
  if (!geometry_.reservedRange) return HResult::Ok;
  Vector<u32> tiles;
  QOR_TRY(CollectAll(*this, regions, tiles));
  const auto commit = [&](std::span<const u32> rangeTiles, u64& previousPage) {
    for (u32 tile : rangeTiles) {
      const u64 page = (GetTileGpuAddress(tile) - geometry_.baseGpuAddress) >> kPageShift;
      if (page == previousPage) continue;
      previousPage = page;
      if (geometry_.reservedRange->CommitRange(page << kPageShift, u64{1} << kPageShift) == HResult::OutOfMemory) {
        return HResult::OutOfMemory;
      }
    }
    return HResult::Ok;
  };
  u64 previousPage = ~u64{0};
  if (!ranges) return commit({tiles.data(), tiles.size()}, previousPage);
  size_t next = 0;
  for (u32 range = 0; range < ranges->count && next < tiles.size(); ++range) {
    const size_t end = std::min(tiles.size(), next + RangeTiles(*ranges, range, u32(tiles.size())));
    const Flags<TileRangeFlag> flags = RangeFlags(*ranges, range);
    if (!flags.Has(TileRangeFlag::Skip) && !flags.Has(TileRangeFlag::Null)) {
      QOR_TRY(commit({tiles.begin() + next, tiles.begin() + end}, previousPage));
    }
    next = end;
  }
  return HResult::Ok;
}

}  // namespace qor
