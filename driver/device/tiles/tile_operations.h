// The argument records of the layer operations on tile pools and tiled resources.
#pragma once

#include "driver/device/tiles/tile_pool.h"
#include "driver/device/tiles/tile_record.h"

namespace qor {

class Resource;
class ViewObject;
struct OpenRecord;
struct ResourceCreateRequest;

struct CreateTilePoolArgs {
  const ResourceCreateRequest* request = nullptr;  // the pool's size is the width of its first mip
  GpuBlockPool* pool = nullptr;                    // out; null on failure
};

struct OpenTilePoolArgs {
  const OpenRecord* open = nullptr;  // the creator's allocation with its private data
  u64 driverHandle = 0;
  u64 runtimeHandle = 0;
  GpuBlockPool* pool = nullptr;  // out
};

struct DestroyTilePoolArgs {
  GpuBlockPool* pool = nullptr;
};

struct UpdateTileMappingsArgs {
  Resource* resource = nullptr;
  TileRegions regions;
  GpuBlockPool* pool = nullptr;
  TileRanges ranges;
  Flags<TileMappingMode> mode;
};

struct CopyTileMappingsArgs {
  Resource* destination = nullptr;
  const TileCoordinate* destinationStart = nullptr;
  Resource* source = nullptr;
  const TileCoordinate* sourceStart = nullptr;
  const TileRegionSize* size = nullptr;
  Flags<TileMappingMode> mode;
};

enum class TileCopyDirection : u32 { BufferToTiles = 1 << 1, TilesToBuffer = 1 << 2 };
QOR_FLAGS(TileCopyDirection)

struct CopyTilesArgs {
  Resource* resource = nullptr;
  const TileCoordinate* start = nullptr;
  const TileRegionSize* size = nullptr;
  Resource* buffer = nullptr;
  u64 bufferOffset = 0;
  Flags<TileCopyDirection> flags;
};

struct UpdateTilesArgs {
  Resource* resource = nullptr;
  const TileCoordinate* start = nullptr;
  const TileRegionSize* size = nullptr;
  const void* data = nullptr;  // 64 KB a tile
  u32 flags = 0;
};

// Each side is a resource, or a view of one, or nothing.
struct TiledResourceBarrierArgs {
  Resource* before = nullptr;
  ViewObject* beforeView = nullptr;
  Resource* after = nullptr;
  ViewObject* afterView = nullptr;
};

struct GetMipPackingArgs {
  Resource* resource = nullptr;
  u32 packedMips = 0;   // out
  u32 packedTiles = 0;  // out: of the tail of one slice
};

struct ResizeTilePoolArgs {
  GpuBlockPool* pool = nullptr;
  u64 size = 0;
  TilePoolResize mode = TilePoolResize::ResizeAndCommit;
};

}  // namespace qor
