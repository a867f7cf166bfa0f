// What the memory manager needs to know of a core-device resource whose memory it provides.
#pragma once

#include "interface/allocation_private_data.h"

namespace qor {

class SubmissionStream;

enum class ResourceDimension : u32 { Buffer = 1, Texture1D, Texture2D, Texture3D, TextureCube };

enum class ResourceUsage : u32 { Default = 1 << 0, Immutable = 1 << 1, Dynamic = 1 << 2, Staging = 1 << 3 };
QOR_FLAGS(ResourceUsage)

enum class BindFlag : u32 {
  VertexBuffer = 1 << 0,
  IndexBuffer = 1 << 1,
  ConstantBuffer = 1 << 2,
  ShaderResource = 1 << 3,
  StreamOutput = 1 << 4,
  RenderTarget = 1 << 5,
  DepthStencil = 1 << 6,
  Present = 1 << 7,
  UnorderedAccess = 1 << 8,
  Video0 = 1 << 9,
  Video1 = 1 << 10,
  Video2 = 1 << 11,
};
QOR_FLAGS(BindFlag)

enum class ResourceMiscFlag : u32 {
  Shared = 1 << 1,
  Flag2 = 1 << 2,
  MinLodClamp = 1 << 3,
  Flag4 = 1 << 4,
  Flag6 = 1 << 6,
  Flag7 = 1 << 7,
  Flag8 = 1 << 8,
  Tiled = 1 << 9,
  LinearSystemMemory = 1 << 11,
};
QOR_FLAGS(ResourceMiscFlag)

struct ResourceTraits {
  ResourceDimension dimension = ResourceDimension::Buffer;
  Flags<ResourceUsage> usage;
  Flags<BindFlag> bindFlags;
  Flags<ResourceMiscFlag> miscFlags;
  u32 mipLevels = 1;
  u32 arraySize = 1;
  u32 sampleCount = 1;
  i32 sampleQuality = 0;
  u32 resourceWord = 0;
  u32 tilingWord = 0;
  u32 bankPipeWord = 0;
  bool singleAllocation = false;
  bool offerable = false;

  bool primary = false;
  bool stereo = false;
  bool interlaced = false;
  u32 videoSourceId = 0;
  u32 refreshNumerator = 0;
  u32 refreshDenominator = 0;
};

struct SubresourceTraits {
  u32 tileMode = 0;  // in the driver's numbering
  u8 tileIndex = 0xFF;
  u32 formatCode = 0;
  u32 bitsPerElement = 0;
  bool blockCompressed = false;
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 rowPitch = 0;
  u32 alignedHeight = 0;
  u32 sliceSize = 0;
  u32 extraTileWord = 0;
  u64 offset = 0;
  u64 addressWord = 0;
};

class BackedResource {
 public:
  virtual ResourceTraits Traits() const = 0;
  virtual SubresourceTraits TraitsOf(u32 subresource) const = 0;
  // Tells a subresource which record of its allocation's private data describes it.
  virtual void SetRecordIndex(u32 subresource, u32 record) = 0;
  // Has the stream reference the allocations of the resource's tile pool, if it has one.
  virtual void ReferenceTilePool(SubmissionStream& stream, u32 kind, u32 flags) = 0;

 protected:
  ~BackedResource() = default;
};

}  // namespace qor
