// Queues, allocators and lists, and the records that recorded commands take.
#pragma once

#include "interface/d3d12/views.h"

namespace qor::ddi {

// What a queue, and the allocators and lists made for it, can do. The first flag that is set picks the engine.
enum class QueueFlag : u32 { Graphics = 0x1, Compute = 0x2, Copy = 0x4 };
QOR_FLAGS(QueueFlag)

enum class CommandListType : u32 { Direct, Bundle };
inline constexpr u32 kCommandListTypeCount = 2;

enum class CommandListFlag : u32 { EnableMarkers = 0x1 };

// Direct3D 12 allows a dispatch no more thread groups than this in any dimension.
inline constexpr u32 kMaxDispatchGroups = 65535;

struct CreateCommandQueueArgs {
  RuntimeHandle runtimeHandle;
  Flags<QueueFlag> flags;
  u32 nodeMask;
};

struct CreateCommandAllocatorArgs {
  CommandListType type;  // bundles are read back by the driver, so theirs is cached memory
  Flags<QueueFlag> queueFlags;
};

struct CreateCommandListArgs {
  HCommandList list;
  RuntimeHandle runtimeHandle;
  HCommandAllocator allocator;
  CommandListType type;
  Flags<QueueFlag> queueFlags;
  u32 nodeMask;
  Flags<CommandListFlag> flags;
};
static_assert(offsetof(CreateCommandListArgs, runtimeHandle) == 8 && offsetof(CreateCommandListArgs, type) == 24);

struct ResetCommandListArgs {
  HCommandAllocator allocator;
  HPipelineState initialState;  // the runtime binds it itself afterwards
  u64 id;
  Flags<CommandListFlag> flags;
};
static_assert(offsetof(ResetCommandListArgs, flags) == 24);

struct ValueListEntry {
  u64 value;
  u64 secondValue;
  u64 flags;
};

struct ValueListDesc {
  u32 count;
  const ValueListEntry* entries;
};

enum class Topology : u32 {
  Undefined,
  PointList,
  LineList,
  LineStrip,
  TriangleList,
  TriangleStrip,
  LineListAdjacency = 10,
  LineStripAdjacency,
  TriangleListAdjacency,
  TriangleStripAdjacency,
  PatchList1 = 33,  // and so on, up to 32 control points
  PatchList32 = 64,
};

struct Viewport {
  float x, y, width, height, minDepth, maxDepth;
};

struct IndexBufferView {
  GpuAddress address;
  u32 size;
  DxgiFormat format;
};

struct VertexBufferView {
  GpuAddress address;
  u32 size;
  u32 stride;

  bool operator==(const VertexBufferView&) const = default;
};

struct StreamOutputView {
  GpuAddress address;
  u64 size;
  GpuAddress filledSizeAddress;
};

struct BufferPlacement {
  HResource resource;
  u64 offset;
};

// The shape of texels that lie row by row in a buffer.
struct Footprint {
  DxgiFormat format;
  u32 width, height, depth;
  u32 rowPitch;
};

enum class CopyLocationKind : u32 { Footprint = 1, Subresource = 64 };

// One side of a texture copy: a subresource of a texture, or a footprint at an offset of a buffer.
struct CopyLocation {
  HResource resource;
  CopyLocationKind kind;
  u32 subresource;
  u64 offset;
  Footprint footprint;
};

struct BltArgs {
  HResource dst;
  u32 dstSubresource;
  u32 dstX, dstY;
  HResource src;
  u32 srcSubresource;
  Rect srcRect;
};

struct PresentSurface {
  HResource resource;
  u32 subresource;
};

struct PresentArgs {
  const PresentSurface* sources;
  u32 sourceCount;
  PresentSurface destination;  // optional
};

struct PresentResult {
  u32 sourceAllocation;
  u32 destinationAllocation;
  u64 context;
  u64 broadcastCount;
};

// No flag at all is the common state.
enum class ResourceState : u32 {
  VertexAndConstantBuffer = 0x1,
  IndexBuffer = 0x2,
  RenderTarget = 0x4,
  UnorderedAccess = 0x8,
  DepthWrite = 0x10,
  DepthRead = 0x20,
  NonPixelShaderResource = 0x40,
  PixelShaderResource = 0x80,
  StreamOut = 0x100,
  IndirectArgument = 0x200,
  CopyDest = 0x400,
  CopySource = 0x800,
  ResolveDest = 0x1000,
  ResolveSource = 0x2000,
};
QOR_FLAGS(ResourceState)

enum class BarrierType : u32 { Transition, Aliasing, UnorderedAccess };
enum class BarrierSplit : u32 { None, BeginOnly, EndOnly };
inline constexpr u32 kAllSubresources = ~0u;

struct TransitionBarrier {
  HResource resource;
  u32 subresource;  // or kAllSubresources
  Flags<ResourceState> before, after;
};

struct AliasingBarrier {
  HResource before, after;
};

struct ResourceBarrier {
  BarrierType type;
  BarrierSplit split;
  union {
    TransitionBarrier transition;
    AliasingBarrier aliasing;
    HResource unorderedAccess;
  };
};
static_assert(sizeof(ResourceBarrier) == 32);

enum class QueryHeapType : u32 { Occlusion, Timestamp, PipelineStatistics, StreamOutStatistics };

enum class QueryType : u32 {
  Occlusion,
  BinaryOcclusion,
  Timestamp,
  PipelineStatistics,
  StreamOutStatistics0,
  StreamOutStatistics1,
  StreamOutStatistics2,
  StreamOutStatistics3,
};

struct QueryHeapDesc {
  QueryHeapType type;
  u32 count;
  u32 nodeMask;
};

// Commands are skipped when the 64-bit value in the buffer meets the condition.
enum class PredicationOp : u32 { EqualZero, NotEqualZero };

enum class IndirectArgumentType : u32 {
  Draw,
  DrawIndexed,
  Dispatch,
  VertexBufferView,
  IndexBufferView,
  Constants,
  ConstantBufferView,
  ShaderResourceView,
  UnorderedAccessView,
};

struct IndirectArgumentDesc {
  IndirectArgumentType type;
  u32 index;  // the vertex-buffer slot or the root parameter
  u32 firstConstant;
  u32 constantCount;
};
static_assert(sizeof(IndirectArgumentDesc) == 16);

struct CommandSignatureDesc {
  u32 byteStride;
  u32 argumentCount;
  const IndirectArgumentDesc* arguments;
  HRootSignature rootSignature;  // needed when an argument changes a root parameter
  u32 nodeMask;
};

}  // namespace qor::ddi
