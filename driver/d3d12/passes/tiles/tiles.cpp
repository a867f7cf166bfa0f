/*
 * Converts between a tile's place in a reserved resource and its number, and copies tiles to and
 * from buffers with compute passes. CopyTiles refuses a region unless its first and last tiles
 * exist, then walks its positions through At, which uses TileAt for runs and TileIndex for boxes.
 * Both conversions must keep the same order of slices, levels and rows, since a run numbers its
 * start and turns later numbers back into tiles.
 */
#include "driver/d3d12/passes/tiles/tiles.h"

#include "driver/d3d12/passes/copy/copy_region.h"
#include "driver/d3d12/passes/pass_scope.h"
#include "driver/d3d12/resource/resource.h"

namespace qor {
namespace {

u32 TilesOf(const MipLayout& mip) { return mip.tilesAcross * mip.tilesDown; }

}  // namespace

std::optional<u32> TileIndex(const HwlZuResource& resource, const Tile& tile) {
  const ReservedTiling& tiling = resource.Layout().tiling;
  if (tile.slice >= resource.Desc().arraySize || tile.mip >= resource.Desc().mipCount) return std::nullopt;
  u32 index = tile.slice * tiling.tilesPerSlice;
  // The packed levels share one row of tiles, so the sum stops at the first of them. With 4x4
  // tiles in level 0, 2x2 in level 1 and one packed tile, a slice has 21, and x 1, y 1 of level 1
  // in slice 1 is 21 + 16 + 2 + 1 = 40.
  for (u32 mip = 0; mip < std::min(tile.mip, tiling.standardMips); ++mip) index += TilesOf(resource.Mip(mip));
  const bool isPacked = tile.mip >= tiling.standardMips;
  const u32 across = isPacked ? tiling.packedTiles : resource.Mip(tile.mip).tilesAcross;
  const u32 down = isPacked ? 1 : resource.Mip(tile.mip).tilesDown;
  if (tile.x >= across || tile.y >= down) return std::nullopt;
  return index + tile.y * across + tile.x;
}

std::optional<Tile> TileAt(const HwlZuResource& resource, u64 index) {
  const ReservedTiling& tiling = resource.Layout().tiling;
  if (index >= tiling.totalTiles) return std::nullopt;
  const u32 slice = u32(index / tiling.tilesPerSlice);
  u32 rest = u32(index % tiling.tilesPerSlice);
  for (u32 level = 0; level < tiling.standardMips; ++level) {
    const MipLayout& mip = resource.Mip(level);
    if (rest < TilesOf(mip)) return Tile{rest % mip.tilesAcross, rest / mip.tilesAcross, level, slice};
    rest -= TilesOf(mip);
  }
  // The rest counts into the packed tiles, and the first packed level stands for all of them.
  return Tile{rest, 0, tiling.standardMips, slice};
}

TileRegion::TileRegion(const HwlZuResource& resource, const ddi::TileCoordinate& start, const ddi::TileRegionSize& size)
    : resource_(resource),
      start_{start.x, start.y, start.subresource % resource.Desc().mipCount,
             start.subresource / resource.Desc().mipCount + start.z},
      size_(size) {}

std::optional<Tile> TileRegion::At(u32 position) const {
  if (!size_.useBox) return FirstIndex() ? TileAt(resource_, u64{*FirstIndex()} + position) : std::nullopt;
  // In a box 4 wide and 2 high, position 11 is column 3 of row 2, which is row 0 of the next
  // slice. A box without width or height has a Count of zero, and no position of it may be asked
  // for.
  const u32 row = position / size_.width;
  const Tile tile{start_.x + position % size_.width, start_.y + row % size_.height, start_.mip,
                  start_.slice + row / size_.height};
  return TileIndex(resource_, tile) ? std::optional(tile) : std::nullopt;
}

// In the buffer each tile's rows follow one another, cut to the edges of its level. Packed levels have no such form.
void CopyTiles(DdiCommandList& list, ddi::HResource tiled, const ddi::TileCoordinate* start,
               const ddi::TileRegionSize* size, ddi::BufferPlacement buffer, Flags<ddi::TileCopyFlag> flags) {
  const HwlZuResource& resource = *HwlResourceOf(tiled);
  const ReservedTiling& tiling = resource.Layout().tiling;
  const TileRegion region(resource, *start, *size);
  if (!region.IsInside()) return list.Hwl().Fail(HResult::InvalidArg);
  const u32 block = BlockExtentOf(resource.Desc().formatClass);
  const u32 tileWidth = tiling.tileWidth / block, tileHeight = tiling.tileHeight / block;

  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  GpuAddress next = AddressOf(buffer);
  for (u32 position = 0, copied = 0; copied < region.Count(); ++position) {
    const std::optional<Tile> tile = region.At(position);
    if (!tile || (size->useBox && tile->mip >= tiling.standardMips)) return;
    // A packed tile takes no room in the buffer and does not count as copied, so a run goes on
    // until it has its count or At answers none.
    if (tile->mip >= tiling.standardMips) continue;
    const Extent3D level = ElementExtentOf(resource, tile->mip);
    // Tiles at the edge are cut: with tiles 128 elements wide, the third in a level of 300 starts
    // at 256 and copies 44.
    const u32 x = std::min(tile->x * tileWidth, level.width), y = std::min(tile->y * tileHeight, level.height);
    const Extent3D extent{std::min(tileWidth, level.width - x), std::min(tileHeight, level.height - y)};
    const CopySide inTile = CopySide::InTexture(resource, {tile->mip, tile->slice}).Moved(x, y);
    const CopySide inRows = CopySide::InRows(next, inTile.elementBytes, extent.width * inTile.elementBytes);
    // CopyRegion takes the destination first.
    flags.Has(ddi::TileCopyFlag::BufferToTiles) ? CopyRegion(passes, inTile, inRows, extent)
                                                : CopyRegion(passes, inRows, inTile, extent);
    next += u64{inRows.rowPitch} * extent.height;
    ++copied;
  }
}

}  // namespace qor
