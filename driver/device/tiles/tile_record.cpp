// The arithmetic of tile coordinates, linear tile indices and GPU addresses.
#include "driver/device/tiles/tile_record.h"

#include <algorithm>

#include "common/bits.h"
#include "driver/device/core_device.h"

namespace qor {
namespace {

// How many more texels wide and high a tile of a multisampled surface is.
struct SampleScale {
  u32 width;
  u32 height;
};

// The two factors multiply to the sample count, as 8 samples give 4 by 2. Any count not listed, 1
// included, leaves the tile as it is.
constexpr SampleScale SampleScaleOf(u32 sampleCount) {
  switch (sampleCount) {
    case 2: return {2, 1};
    case 4: return {2, 2};
    case 8: return {4, 2};
    case 16: return {4, 4};
    default: return {1, 1};
  }
}

constexpr u32 kBlockTexels = 4;

}  // namespace

TileRecord::TileRecord(CoreDevice& device, Resource* owner, bool large)
    : device_(device), owner_(owner), large_(large) {
  // The record is listed before `Init` has run, so code that walks the list can meet one whose
  // tile map is still empty.
  device_.TiledResources().Add(*this);
}

TileRecord::~TileRecord() {
  BindTilePool(nullptr);
  device_.TiledResources().Remove(*this);
}

HResult TileRecord::Create(CoreDevice& device, Resource* owner, bool large, TileGeometry geometry,
                           Owned<TileRecord>& record) {
  record = MakeOwned<TileRecord>(device, owner, large);
  if (!record) return HResult::OutOfMemory;
  const HResult result = record->Init(std::move(geometry));
  // The reset runs the destructor, which also takes the record off the device's list, so the
  // caller gets either an initialised record or none.
  if (Failed(result)) record.reset();
  return result;
}

// The order matters: the tile shape comes first because the per-mip counts divide by it, then the
// start of the packed tail, then the tail's size, which TilesPerSlice() adds in. The map is sized
// last, so a failure before that leaves it empty and every coordinate invalid.
HResult TileRecord::Init(TileGeometry geometry) {
  geometry_ = std::move(geometry);
  const u32 mips = MipCount();
  if (mips == 0 || ArraySize() == 0 || geometry_.mips.size() < mips ||
      geometry_.subresources.size() < SubresourceCount()) {
    return HResult::InvalidArg;
  }
  if (geometry_.buffer) {
    // A buffer is one row of tiles, each 65536 texels wide; `tileDepth_` keeps its default of 1.
    tileWidth_ = kTileBytes;
    tileHeight_ = 1;
  } else {
    const u32 blockScale = geometry_.blockCompressed ? kBlockTexels : 1;
    // A page-shaped tile already holds all samples of its elements, so scaling it again would make
    // it too large. Otherwise the factors combine: a layout width of 128 becomes 512 for a
    // compressed format.
    const SampleScale samples = geometry_.pageShaped ? SampleScale{1, 1} : SampleScaleOf(geometry_.sampleCount);
    tileWidth_ = geometry_.layoutTileWidth * blockScale * samples.width;
    tileHeight_ = geometry_.layoutTileHeight * blockScale * samples.height;
    tileDepth_ = geometry_.volume ? geometry_.layoutTileDepth : 1;
    if (tileWidth_ == 0 || tileHeight_ == 0 || tileDepth_ == 0) return HResult::InvalidArg;
  }

  // The default of ~0u for `firstUntiledMip` is clamped to the mip count, which means no packed
  // tail so far.
  firstPackedMip_ = std::min(mips, geometry_.firstUntiledMip);
  const u32 texels = TexelsPerElementSide();
  // The first mip whose padded size is below a tile on any axis starts the tail, and all mips
  // after it belong to the tail as well. With tiles 128 texels wide, a pitch of 64 is enough to
  // pack a mip.
  for (u32 mip = 0; mip < firstPackedMip_; ++mip) {
    const TiledMipLayout& layout = geometry_.mips[mip];
    if (u64{layout.pitchElements} * texels < tileWidth_ || u64{layout.alignedHeight} * texels < tileHeight_ ||
        layout.alignedDepth < tileDepth_) {
      firstPackedMip_ = mip;
      break;
    }
  }
  for (u32 mip = 0; mip < firstPackedMip_; ++mip) {
    const Vector<u32>& pages = geometry_.mips[mip].tilePages;
    // GetTileGpuAddress() looks pages up by tile number without a bounds check, so a table that is
    // present needs exactly one entry per tile.
    if (!pages.empty() && pages.size() != u64{TilesAcross(mip)} * TilesDown(mip) * TilesDeep(mip)) {
      return HResult::InvalidArg;
    }
  }
  // The tail's mips are added up before rounding, as they share tiles: 65536 and 16384 bytes take
  // 2 tiles together. Indexing by mip alone reads slice 0, whose tail size then stands for every
  // slice.
  u64 packedBytes = 0;
  for (u32 mip = firstPackedMip_; mip < mips; ++mip) packedBytes += geometry_.subresources[mip].size;
  packedTilesPerSlice_ = u32(DivRoundUp(packedBytes, u64{kTileBytes}));

  const u64 tileCount = u64{TilesPerSlice()} * ArraySize();
  // Keeps every real index below `kInvalidTileIndex`, so that the sentinel cannot name a tile.
  if (tileCount >= kInvalidTileIndex) return HResult::OutOfMemory;
  if (!tileMap_.Resize(tileCount)) return HResult::OutOfMemory;
  // Pool tile 0 is a real tile, so an unmapped entry needs a value of its own.
  std::ranges::fill(tileMap_, kUnmappedTile);
  return HResult::Ok;
}

// A partly filled last column still counts: a width of 300 with tiles 128 wide gives 3.
u32 TileRecord::TilesAcross(u32 mip) const { return u32(DivRoundUp(u64{geometry_.mips[mip].width}, u64{tileWidth_})); }

u32 TileRecord::TilesDown(u32 mip) const {
  // The division rounds down, but an unpacked mip has at least one row, since `Init` packs any mip
  // whose padded height is less than a tile.
  return u32(u64{geometry_.mips[mip].alignedHeight} * TexelsPerElementSide() / tileHeight_);
}

u32 TileRecord::TilesDeep(u32 mip) const { return std::max(geometry_.mips[mip].alignedDepth, 1u) / tileDepth_; }

u32 TileRecord::TexelsPerElementSide() const { return geometry_.blockCompressed ? kBlockTexels : 1; }

u32 TileRecord::GetMipTileCount(u32 mips) const {
  u32 count = 0;
  // The clamp means that a packed mip yields the number of tiles before the tail, which is where
  // the tail begins within its slice.
  for (u32 mip = 0; mip < std::min(mips, firstPackedMip_); ++mip) {
    count += TilesAcross(mip) * TilesDown(mip) * TilesDeep(mip);
  }
  return count;
}

// Nothing is valid in a record that has not been initialised.
bool TileRecord::IsValidTileCoord(const TileCoordinate& coordinate) const {
  if (tileMap_.empty() || coordinate.subresource >= SubresourceCount()) return false;
  const u32 mip = MipOf(coordinate.subresource);
  // All packed mips of a slice share one tail, so each of them accepts the same range of x.
  if (IsPacked(mip)) return coordinate.x < packedTilesPerSlice_ && coordinate.y == 0 && coordinate.z == 0;
  // Only a volume has layers of tiles; the slices of any other resource are subresources.
  if (geometry_.volume && coordinate.z >= TilesDeep(mip)) return false;
  return coordinate.x < TilesAcross(mip) && coordinate.y < TilesDown(mip);
}

u32 TileRecord::GetTileIndex(const TileCoordinate& coordinate) const {
  if (!IsValidTileCoord(coordinate)) return kInvalidTileIndex;
  const u32 mip = MipOf(coordinate.subresource);
  // Say a slice has mips of 4 by 4 and 2 by 2 tiles and a tail of 1, 21 in all. Tile (1, 1) of mip
  // 1 in slice 1 is then 16 + 21 + 1, plus 1 row of 2, which is 40. In the tail, x alone gives the
  // position.
  u32 index = GetMipTileCount(mip) + SliceOf(coordinate.subresource) * TilesPerSlice() + coordinate.x;
  if (!IsPacked(mip)) index += (LayerOf(coordinate) * TilesDown(mip) + coordinate.y) * TilesAcross(mip);
  return index;
}

bool TileRecord::TileCoordFromIndex(u32 index, TileCoordinate& coordinate) const {
  coordinate = {};
  // This also turns away an empty record, for which the division by TilesPerSlice() could be one
  // by zero.
  if (index >= TileCount()) return false;
  const u32 slice = index / TilesPerSlice();
  u32 rest = index % TilesPerSlice();
  u32 mip = 0;
  // Undoes GetTileIndex() by taking off whole mips until the rest falls inside one. Index 40 of
  // the example there leaves 19 in slice 1, then 3 after mip 0, which is x 1 and y 1 of mip 1.
  for (; mip < MipCount(); ++mip) {
    if (rest == 0) break;
    if (IsPacked(mip)) {
      coordinate.x = rest;
      break;
    }
    const u32 across = TilesAcross(mip), down = TilesDown(mip);
    const u32 tiles = across * down * TilesDeep(mip);
    if (rest < tiles) {
      coordinate.x = rest % across;
      coordinate.y = rest / across % down;
      coordinate.z = rest / (across * down);
      break;
    }
    rest -= tiles;
  }
  coordinate.subresource = slice * MipCount() + std::min(mip, MipCount() - 1);
  return index < TileCount() && IsValidTileCoord(coordinate);
}

u64 TileRecord::GetTileGpuAddress(u32 index) const {
  if (index >= TileCount()) return 0;
  TileCoordinate coordinate;
  (void)TileCoordFromIndex(index, coordinate);
  const u32 mip = MipOf(coordinate.subresource);
  if (IsPacked(mip)) {
    // The tail is addressed from the slice's first packed mip, whichever packed mip the coordinate
    // names.
    const u32 firstPacked = SliceOf(coordinate.subresource) * MipCount() + firstPackedMip_;
    return geometry_.subresources[firstPacked].gpuAddress + u64{coordinate.x} * kTileBytes;
  }
  const u32 tile = (coordinate.z * TilesDown(mip) + coordinate.y) * TilesAcross(mip) + coordinate.x;
  const Vector<u32>& pages = geometry_.mips[mip].tilePages;
  // `tile` numbers the mip's tiles x first, then y, then z, the order of the page table. Without a
  // table, the tile's number is its page.
  const u64 page = pages.empty() ? tile : pages[tile];
  return geometry_.subresources[coordinate.subresource].gpuAddress + page * kTileBytes;
}

// This holds for a box too: its sides are not multiplied here.
u32 TileRecord::RegionTileCount(const TileRegionSize& size) const { return size.tileCount; }

HResult TileRecord::ValidateTileRegions(const TileRegions& regions) const {
  if (tileMap_.empty()) return HResult::InvalidArg;
  if (regions.count != 1 && regions.count != 0 && (!regions.coordinates || !regions.sizes)) return HResult::InvalidArg;
  for (u32 i = 0; i < regions.count; ++i) {
    const TileCoordinate start = regions.coordinates ? regions.coordinates[i] : TileCoordinate{};
    if (!IsValidTileCoord(start)) return HResult::InvalidArg;
    // Without a size the region is the whole resource, so the check below passes only if it starts
    // at tile 0. The sum is 64 bits wide and cannot wrap.
    const u64 tiles = regions.sizes ? RegionTileCount(regions.sizes[i]) : TileCount();
    if (GetTileIndex(start) + tiles > TileCount()) return HResult::InvalidArg;
  }
  return HResult::Ok;
}

u32 TileRecord::CountRegionTiles(const TileRegions& regions) const {
  u64 count = 0;
  for (u32 i = 0; i < regions.count; ++i) {
    // Counting stops at the first invalid start, and the regions before it still count.
    if (!IsValidTileCoord(regions.coordinates ? regions.coordinates[i] : TileCoordinate{})) break;
    if (regions.sizes) {
      count += RegionTileCount(regions.sizes[i]);
    } else {
      count += regions.count == 1 ? TileCount() : 1;
    }
  }
  return u32(std::min<u64>(count, kInvalidTileIndex));
}

// A box may reach past the end of its rows or of the resource; such a tile is refused rather than written.
HResult TileRecord::CollectRegionTiles(const TileRegions& regions, u32 capacity, Vector<u32>& indices) const {
  // Indices arrive as 64-bit sums, so one past the end is seen before it is narrowed. Tiles added
  // before a failure stay in `indices`.
  const auto add = [&](u64 index) {
    if (indices.size() >= capacity || index >= TileCount()) return false;
    return indices.PushBack(u32(index));
  };
  for (u32 i = 0; i < regions.count; ++i) {
    const TileCoordinate start = regions.coordinates ? regions.coordinates[i] : TileCoordinate{};
    const u32 first = GetTileIndex(start);
    if (first == kInvalidTileIndex) return HResult::InvalidArg;
    const TileRegionSize size =
        regions.sizes ? regions.sizes[i] : TileRegionSize{.tileCount = regions.count == 1 ? TileCount() : 1};
    if (!size.useBox) {
      for (u32 tile = 0; tile < size.tileCount; ++tile) {
        if (!add(u64{first} + tile)) return HResult::InvalidArg;
      }
      continue;
    }
    const u32 mip = MipOf(start.subresource);
    // The tail has no rows, so y does not move the index there.
    const u32 across = IsPacked(mip) ? 0 : TilesAcross(mip);
    // A box's depth counts the layers of a volume's tiles, or the slices of an array.
    const u64 layer = geometry_.volume && !IsPacked(mip) ? u64{across} * TilesDown(mip) : TilesPerSlice();
    for (u32 z = 0; z < size.depth; ++z) {
      for (u32 y = 0; y < size.height; ++y) {
        for (u32 x = 0; x < size.width; ++x) {
          // In a mip 4 tiles across, a 2 by 2 box that starts at index 5 takes 5, 6, 9 and 10.
          if (!add(u64{first} + z * layer + u64{y} * across + x)) return HResult::InvalidArg;
        }
      }
    }
  }
  return HResult::Ok;
}

void TileRegionIter::Init(const TileRecord& record, const TileCoordinate& start, const TileRegionSize& size,
                          Flags<TileWalkReverse> reverse) {
  size_ = size;
  reverse_ = reverse;
  first_ = record.GetTileIndex(start);
  const u32 mip = start.subresource % record.MipCount();
  const bool packed = record.IsPacked(mip);
  across_ = packed ? 0 : record.TilesAcross(mip);
  // A box's depth counts the layers of a volume's tiles, or the slices of an array.
  layer_ = record.Geometry().volume && !packed ? across_ * record.TilesDown(mip) : record.TilesPerSlice();
  x_ = y_ = z_ = 0;
  // An empty box has to be done from the start, as `Next` tests the extents only after a step and
  // one tile would be visited.
  done_ = size.width == 0 || size.height == 0 || size.depth == 0;
}

u64 TileRegionIter::LastIndex() const {
  if (size_.width == 0 || size_.height == 0 || size_.depth == 0) return first_;
  // The far corner of the box, whatever axes are reversed: a 2 by 2 box from index 5 in a mip 4
  // tiles across ends at 5 + 4 + 1 = 10.
  return first_ + (u64(size_.depth) - 1) * layer_ + (u64(size_.height) - 1) * across_ + (size_.width - 1);
}

// The positions always count up, x carrying into y and y into z. Reversal is applied only in
// Index(), where position 0 of a width of 3 reads as 2.
void TileRegionIter::Next() {
  if (++x_ < size_.width) return;
  x_ = 0;
  if (++y_ < size_.height) return;
  y_ = 0;
  done_ = ++z_ >= size_.depth;
}

// A start in an unpacked mip passes without a look at the size. A start in the tail must be the
// origin of the first packed mip, with a run, not a box, that ends at the resource's last tile. In
// a single slice of 21 tiles whose tail is tile 20, that is a `tileCount` of 1.
HResult TileRecord::CheckPackedTailRegion(const TileCoordinate& coordinate, const TileRegionSize* size) const {
  const u32 mip = MipOf(coordinate.subresource);
  if (mip < firstPackedMip_) return HResult::Ok;
  if (mip > firstPackedMip_) return HResult::InvalidArg;
  const bool zeroCoordinate = coordinate.x == 0 && coordinate.y == 0 && coordinate.z == 0;
  const u32 index = GetTileIndex(coordinate);
  const bool coversTail = size && !size->useBox && index != kInvalidTileIndex && size->tileCount == TileCount() - index;
  return zeroCoordinate && coversTail ? HResult::Ok : HResult::InvalidArg;
}

// New records go to the front, so a walk meets the latest first. A null `previous_` is what marks
// the head.
void TiledResourceList::Add(TileRecord& record) {
  record.previous_ = nullptr;
  record.next_ = head_;
  if (head_) head_->previous_ = &record;
  head_ = &record;
  ++count_;
}

void TiledResourceList::Remove(TileRecord& record) {
  if (record.previous_) {
    record.previous_->next_ = record.next_;
  } else if (head_ == &record) {
    head_ = record.next_;
  } else {
    // Leaving here keeps `count_` right when a record is removed twice, since its links were
    // cleared the first time.
    return;  // not in the list
  }
  --count_;
  if (record.next_) record.next_->previous_ = record.previous_;
  // `ForEach` reads `next_` after its visit, so a visitor that removes the record it is given ends
  // the walk there.
  record.next_ = record.previous_ = nullptr;
}

}  // namespace qor
