// Where the 64 KB tiles of a tiled resource lie, and which tile of a pool each one is mapped to.
//
// Tiles are numbered slice by slice. Within a slice the mips that are at least a tile large follow each other in mip
// order, each row by row (and, in a volume, layer of tiles by layer), and the small mips at the end share a packed tail
// of whole tiles.
#pragma once

#include "driver/services/containers/vector.h"
#include "driver/services/heap.h"
#include "interface/d3d12/resource.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;
class GpuAllocation;
class GpuBlockPool;
class Resource;
struct SubresourceLayout;

inline constexpr u32 kTileBytes = 65536;
inline constexpr u32 kUnmappedTile = ~0u;
inline constexpr u32 kInvalidTileIndex = ~0u;

using TileCoordinate = ddi::TileCoordinate;
using TileRegionSize = ddi::TileRegionSize;
using TileRangeFlag = ddi::TileRangeFlag;

// What the tile arithmetic needs to know of one mip of the first slice.
struct TiledMipLayout {
  u32 width = 0;  // of the layout, in texels
  // In elements, which are blocks of texels in a compressed format.
  u32 pitchElements = 0;
  u32 alignedHeight = 0;
  u32 alignedDepth = 1;  // of a volume's mip: its slices as its layout pads them
  // The page of the subresource that each of the mip's tiles lies in, x fastest, then y, then z; empty where they
  // follow the tiles' order. A thick tiling may keep the layers of a macro tile in neighbouring pages.
  Vector<u32> tilePages;
};

struct TiledSubresource {
  u64 gpuAddress = 0;
  u64 size = 0;
};

// A tiled resource as its planned memory lays it out.
struct TileGeometry {
  bool buffer = false;
  u32 mipCount = 1;
  u32 arraySize = 1;
  u32 sampleCount = 1;
  bool blockCompressed = false;
  bool volume = false;
  u32 layoutTileWidth = 0;  // of subresource 0, in texels
  u32 layoutTileHeight = 0;
  u32 layoutTileDepth = 1;  // slices of a volume
  // The shape is a page's box of elements, each with all its samples; otherwise multisampling widens it.
  bool pageShaped = false;
  // The first mip whose tiles are not pages of their own, though it is as large as a tile; the mip count if none.
  u32 firstUntiledMip = ~0u;
  Vector<TiledMipLayout> mips;             // of slice 0
  Vector<TiledSubresource> subresources;   // slice × mipCount + mip
  GpuAllocation* reservedRange = nullptr;  // of a large resource, whose pages are committed as tiles are mapped
  u64 baseGpuAddress = 0;
  bool large = false;
};

// The regions of a mapping update or copy.
struct TileRegions {
  u32 count = 0;
  const TileCoordinate* coordinates = nullptr;  // null: the origin, for a single region
  const TileRegionSize* sizes = nullptr;        // null: the whole resource, for a single region
};

// The ranges of pool tiles that an update maps onto its regions' tiles.
struct TileRanges {
  u32 count = 0;
  const TileRangeFlag* flags = nullptr;  // null: every range maps
  const u32* poolStarts = nullptr;       // null: every range starts at pool tile 0
  const u32* tileCounts = nullptr;       // null: a single range takes every tile, several take one each
};

// Of an update's flags. Without either, an update does both.
enum class TileMappingMode : u32 { CommitOnly = 1 << 16, MapOnly = 1 << 17 };
QOR_FLAGS(TileMappingMode)

class TileRecord {
 public:
  // A resource makes its record before it plans its memory, which depends on whether it is large, and initialises it
  // from the planned layouts.
  TileRecord(CoreDevice& device, Resource* owner, bool large);
  // Fills the record from the geometry, which it keeps.
  HResult Init(TileGeometry geometry);
  static HResult Create(CoreDevice& device, Resource* owner, bool large, TileGeometry geometry,
                        Owned<TileRecord>& record);
  TileRecord(const TileRecord&) = delete;
  TileRecord& operator=(const TileRecord&) = delete;
  // Releases the mappings and the pool.
  virtual ~TileRecord();

  CoreDevice& Device() const { return device_; }
  Resource* Owner() const { return owner_; }
  GpuBlockPool* Pool() const { return pool_; }
  u32 FirstPackedMip() const { return firstPackedMip_; }
  u32 PackedTilesPerSlice() const { return packedTilesPerSlice_; }
  u32 TileCount() const { return u32(tileMap_.size()); }
  u32 TileWidth() const { return tileWidth_; }
  u32 TileHeight() const { return tileHeight_; }
  u32 TileDepth() const { return tileDepth_; }
  u32 MipCount() const { return geometry_.mipCount; }
  u32 ArraySize() const { return geometry_.arraySize; }
  // Its addresses are reserved without memory, and pages are committed under the tiles that are mapped.
  bool IsLarge() const { return large_; }
  const TileGeometry& Geometry() const { return geometry_; }
  // The pool tile of each tile, or kUnmappedTile.
  std::span<const u32> TileMap() const { return {tileMap_.data(), tileMap_.size()}; }

  u32 TilesPerSlice() const { return GetMipTileCount(MipCount()) + packedTilesPerSlice_; }
  u32 TilesAcross(u32 mip) const;
  u32 TilesDown(u32 mip) const;
  // Layers of tiles of a volume's mip; 1 for any other resource, whose slices are subresources.
  u32 TilesDeep(u32 mip) const;
  bool IsPacked(u32 mip) const { return mip >= firstPackedMip_; }
  // Of the first `mips` mips of one slice, without the packed tail.
  u32 GetMipTileCount(u32 mips) const;
  bool IsValidTileCoord(const TileCoordinate& coordinate) const;
  u32 GetTileIndex(const TileCoordinate& coordinate) const;
  bool TileCoordFromIndex(u32 index, TileCoordinate& coordinate) const;
  u64 GetTileGpuAddress(u32 index) const;

  HResult ValidateTileRegions(const TileRegions& regions) const;
  u32 CountRegionTiles(const TileRegions& regions) const;
  // Appends the tiles of every region to `indices`, in order.
  HResult CollectRegionTiles(const TileRegions& regions, u32 capacity, Vector<u32>& indices) const;
  HResult CheckPackedTailRegion(const TileCoordinate& coordinate, const TileRegionSize* size) const;

  // tile_mappings.cpp
  // Mapping updates are not rolled back on failure: the map records exactly what the kernel-mode driver was sent.
  HResult UpdateTileMappings(const TileRegions& regions, GpuBlockPool* pool, const TileRanges& ranges,
                             Flags<TileMappingMode> mode);
  static HResult CopyTileMappings(TileRecord& destination, const TileCoordinate* destinationStart, TileRecord& source,
                                  const TileCoordinate* sourceStart, const TileRegionSize* size,
                                  Flags<TileMappingMode> mode);
  void BindTilePool(GpuBlockPool* pool);
  void ReleaseTileMappings();

  // tiled_resource.cpp
  // Visits the tiles of a region in order, x fastest: a run of tiles goes on through the rows (and a volume's layers)
  // and mips of a slice and then through the slices, and ends at the packed tail; a box visits its rows in each of its
  // slices, or in each of its layers of a volume's tiles.
  template <typename Visit>
  void ForEachRegionTile(const TileCoordinate& start, const TileRegionSize& size, Visit&& visit);
  // Uploads 64 KB of `data` to each tile of the region.
  HResult UpdateTiles(const TileCoordinate& start, const TileRegionSize& size, const void* data);
  // Copies each tile of the region to or from the next 64 KB of `buffer`, from `offset` on.
  HResult CopyTiles(const TileCoordinate& start, const TileRegionSize& size, Resource& buffer, u64 offset,
                    bool toTiles);

 private:
  friend class TiledResourceList;
  friend class TileMappingUpdate;

  HResult CommitTilePages(const TileRegions& regions, const TileRanges* ranges);
  u32 MipOf(u32 subresource) const { return subresource % MipCount(); }
  u32 LayerOf(const TileCoordinate& coordinate) const { return geometry_.volume ? coordinate.z : 0; }
  u32 SliceOf(u32 subresource) const { return subresource / MipCount(); }
  u32 SubresourceCount() const { return MipCount() * ArraySize(); }
  u32 RegionTileCount(const TileRegionSize& size) const;
  // The tile shape counts texels and a layout's pitch and rows count elements.
  u32 TexelsPerElementSide() const;

  // Tiles are read and written past the metadata of their subresource, which is first expanded into its texels.
  void EnterSubresource(u32 subresource);
  ddi::Box TileBox(const TileCoordinate& tile, const SubresourceLayout& layout) const;
  u32 TileSlicePitch(u32 rowPitch) const;

  CoreDevice& device_;
  Resource* const owner_;
  const bool large_;
  Vector<u32> tileMap_;
  GpuBlockPool* pool_ = nullptr;
  TileRecord* next_ = nullptr;  // in the device's list of tiled resources
  TileRecord* previous_ = nullptr;
  u32 firstPackedMip_ = 0;
  u32 packedTilesPerSlice_ = 0;
  u32 tileWidth_ = 0;
  u32 tileHeight_ = 0;
  u32 tileDepth_ = 1;
  TileGeometry geometry_;
};

template <typename Visit>
void TileRecord::ForEachRegionTile(const TileCoordinate& start, const TileRegionSize& size, Visit&& visit) {
  const auto visitTile = [&](const TileCoordinate& tile) {
    EnterSubresource(tile.subresource);
    visit(tile);
  };
  if (size.useBox) {
    const u32 mip = MipOf(start.subresource);
    if (geometry_.volume) {
      for (u32 z = 0; z < size.depth; ++z) {
        for (u32 y = 0; y < size.height; ++y) {
          for (u32 x = 0; x < size.width; ++x) visitTile({start.x + x, start.y + y, start.z + z, start.subresource});
        }
      }
      return;
    }
    const u32 slices = ArraySize() == 1 ? 1 : size.depth;
    for (u32 z = 0; z < slices; ++z) {
      const u32 slice = SliceOf(start.subresource) + z;
      if (slice >= ArraySize()) return;
      for (u32 y = 0; y < size.height; ++y) {
        for (u32 x = 0; x < size.width; ++x) visitTile({start.x + x, start.y + y, 0, slice * MipCount() + mip});
      }
    }
    return;
  }
  TileCoordinate tile = start;
  for (u32 visited = 0; visited < size.tileCount; ++visited) {
    if (tile.subresource >= SubresourceCount() || IsPacked(MipOf(tile.subresource))) return;
    visitTile(tile);
    if (++tile.x < TilesAcross(MipOf(tile.subresource))) continue;
    tile.x = 0;
    if (++tile.y < TilesDown(MipOf(tile.subresource))) continue;
    tile.y = 0;
    if (geometry_.volume && ++tile.z < TilesDeep(MipOf(tile.subresource))) continue;
    tile.z = 0;
    ++tile.subresource;
  }
}

// Which axes a walk over a box of tiles takes backwards.
enum class TileWalkReverse : u32 { X = 1 << 0, Y = 1 << 1, Z = 1 << 2 };
QOR_FLAGS(TileWalkReverse)

// The tiles of a box whose start is a valid coordinate, x fastest, then y, then z: the layers of a volume's tiles or
// the slices of an array. A box in the packed tail is a run of its tiles.
class TileRegionIter {
 public:
  void Init(const TileRecord& record, const TileCoordinate& start, const TileRegionSize& size,
            Flags<TileWalkReverse> reverse);

  bool Done() const { return done_; }
  // Linear tile index of the current tile.
  u64 Index() const {
    return first_ + u64{Step(z_, size_.depth, TileWalkReverse::Z)} * layer_ +
           u64{Step(y_, size_.height, TileWalkReverse::Y)} * across_ + Step(x_, size_.width, TileWalkReverse::X);
  }
  // Of the tile that the walk reaches last, which it reaches first when every axis is reversed.
  u64 LastIndex() const;
  void Next();

 private:
  u32 Step(u32 position, u32 extent, TileWalkReverse axis) const {
    return reverse_.Has(axis) ? extent - 1 - position : position;
  }

  TileRegionSize size_{};
  Flags<TileWalkReverse> reverse_;
  u64 first_ = 0;
  u64 across_ = 0;
  u64 layer_ = 0;
  u32 x_ = 0;
  u32 y_ = 0;
  u32 z_ = 0;
  bool done_ = true;
};

// The tiled resources of a device, for the barriers between those that share a pool.
class TiledResourceList {
 public:
  void Add(TileRecord& record);
  void Remove(TileRecord& record);
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (TileRecord* record = head_; record; record = record->next_) visit(*record);
  }
  u32 Count() const { return count_; }

 private:
  TileRecord* head_ = nullptr;
  u32 count_ = 0;
};

}  // namespace qor
