// Heaps, resources, their residency and their tile mappings.
#pragma once

#include "common/flags.h"
#include "interface/d3d12/pipeline.h"

namespace qor::ddi {

enum class MemoryPool : u32 { System, Video };
enum class CpuPageProperty : u32 { NotAvailable, WriteCombine, WriteBack };
enum class HeapFlag : u32 { CoherentSystemWide = 0x8, Primary = 0x10 };
QOR_FLAGS(HeapFlag)

// As a heap's size: take size and alignment from the resource that is created with it.
inline constexpr u64 kHeapSizeOfResource = ~u64{0};

struct HeapDesc {
  u64 size;
  u64 alignment;
  MemoryPool pool;
  CpuPageProperty cpuPageProperty;
  Flags<HeapFlag> flags;
  u32 creationNodeMask;
  u32 visibleNodeMask;
};

// Cube is a dimension of views only.
enum class ResourceDimension : u32 { Buffer = 1, Texture1D, Texture2D, Texture3D, TextureCube };

// Values from FirstDeviceSwizzle on are the driver's own, as the allocation information reported them.
enum class TextureLayout : u32 {
  Undefined,
  RowMajor,
  Tile64KUndefinedSwizzle,
  Tile64KStandardSwizzle,
  FirstDeviceSwizzle = 256
};

enum class ResourceFlag : u32 {
  RenderTarget = 0x1,
  DepthStencil = 0x2,
  CrossAdapter = 0x4,
  SimultaneousAccess = 0x8,
  ShaderResource = 0x10,
};
QOR_FLAGS(ResourceFlag)

// The pitches, in bytes, that the application chose for a row-major texture.
struct RowMajorLayout {
  u32 rowPitch;
  u32 slicePitch;
};

struct ResourceDesc {
  HHeap heap;  // of a placed resource; null for committed and reserved ones
  u64 heapOffset;
  ResourceDimension dimension;
  u64 width;
  u32 height;
  u16 depthOrArraySize;
  u16 mipLevels;
  DxgiFormat format;
  SampleDesc samples;
  TextureLayout layout;
  Flags<ResourceFlag> flags;
  const RowMajorLayout* rowMajorLayout;  // optional
};

struct HeapAndResourceSizes {
  size_t heap, resource;
};

// A shared heap and its resource, as the process that created them left them with the kernel.
struct OpenHeapArgs {
  u32 allocation;  // the kernel's handle
  const void* allocationData;
  u32 allocationDataSize;
  const void* resourceData;
  u32 resourceDataSize;
};

struct ResourceAllocationInfo {
  u64 size;  // all ones when the description cannot be laid out
  u64 headerSize;
  u64 metadataSize;
  u64 alignment;
  u64 headerAlignment;
  u64 metadataAlignment;
  TextureLayout layout;
};
static_assert(sizeof(ResourceAllocationInfo) == 56);

struct SubresourceLayout {
  u64 offset;
  u64 rowPitch;
  u64 slicePitch;
};

enum class PageableType : u32 { DescriptorHeap = 24, Heap = 25, QueryHeap = 27 };

struct Pageable {
  void* memory;  // of the object's handle
  PageableType type;
};
static_assert(sizeof(Pageable) == 16);

struct MakeResidentArgs {
  u32 objectCount;
  const Pageable* objects;
  u32 flags;
  u64* pagingFenceValue;  // out
  Bool pending;           // out: the objects are resident once the paging fence has that value
};

struct EvictArgs {
  u32 objectCount;
  const Pageable* objects;
  u32 flags;
};

struct OfferArgs {
  u32 objectCount;
  const Pageable* objects;
  u32 priority;
};

struct ReclaimArgs {
  u32 objectCount;
  const Pageable* objects;
  Bool* discarded;        // out
  u64* pagingFenceValue;  // out
  Bool pending;           // out
};

struct TileCoordinate {
  u32 x, y, z;
  u32 subresource;
};

struct TileRegionSize {
  u32 tileCount;
  Bool useBox;
  u32 width;
  u16 height, depth;
};
static_assert(sizeof(TileCoordinate) == 16 && sizeof(TileRegionSize) == 16);

enum class TileRangeFlag : u32 { None = 0, Null = 0x1, Skip = 0x2, ReuseSingleTile = 0x4 };
enum class TileMappingFlag : u32 { None = 0, NoHazard = 0x1 };
enum class TileCopyFlag : u32 { NoHazard = 0x1, BufferToTiles = 0x2, TilesToBuffer = 0x4 };
QOR_FLAGS(TileCopyFlag)

}  // namespace qor::ddi
