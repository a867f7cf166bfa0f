// The tiles of reserved resources: their numbering, their mappings, and copies between them and buffers.
#pragma once

#include <optional>

#include "driver/d3d12/resource/hwl_resource.h"
#include "interface/d3d12/commands.h"
#include "interface/result.h"

namespace qor {

class DdiCommandList;

struct Tile {
  u32 x, y;  // in the packed levels, x counts their tiles
  u32 mip, slice;
};

// Tiles are numbered row by row, level by level and slice by slice. Both answer none for a tile that does not exist.
std::optional<u32> TileIndex(const HwlZuResource& resource, const Tile& tile);
std::optional<Tile> TileAt(const HwlZuResource& resource, u64 index);

// A run of tiles in the order of their numbers, or a box whose depth counts array slices.
class TileRegion {
 public:
  TileRegion(const HwlZuResource& resource, const ddi::TileCoordinate& start, const ddi::TileRegionSize& size);

  u32 Count() const { return size_.useBox ? size_.width * size_.height * size_.depth : size_.tileCount; }
  std::optional<u32> FirstIndex() const { return TileIndex(resource_, start_); }
  bool IsInside() const { return FirstIndex() && (Count() == 0 || At(Count() - 1)); }
  std::optional<Tile> At(u32 position) const;

 private:
  const HwlZuResource& resource_;
  Tile start_;
  ddi::TileRegionSize size_;
};

HResult UpdateTileMappings(ddi::HCommandQueue queue, ddi::HResource resource, u32 regionCount,
                           const ddi::TileCoordinate* regionStarts, const ddi::TileRegionSize* regionSizes,
                           ddi::HHeap heap, u32 rangeCount, const ddi::TileRangeFlag* rangeFlags,
                           const u32* heapRangeStarts, const u32* rangeTileCounts, ddi::TileMappingFlag flag);
HResult CopyTileMappings(ddi::HCommandQueue queue, ddi::HResource dst, const ddi::TileCoordinate* dstStart,
                         ddi::HResource src, const ddi::TileCoordinate* srcStart, const ddi::TileRegionSize* size,
                         ddi::TileMappingFlag flag);
void CopyTiles(DdiCommandList& list, ddi::HResource tiled, const ddi::TileCoordinate* start,
               const ddi::TileRegionSize* size, ddi::BufferPlacement buffer, Flags<ddi::TileCopyFlag> flags);

}  // namespace qor
