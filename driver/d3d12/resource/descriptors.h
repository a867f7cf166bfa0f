// The buffer and image descriptors that shaders read, and the views that they are made from.
#pragma once

#include <optional>

#include "common/packets.h"
#include "driver/d3d12/resource/hwl_resource.h"
#include "interface/d3d12/views.h"

namespace qor {

struct ChipConfig;

using BufferDescriptor = std::array<u32, 4>;
using ImageDescriptor = std::array<u32, 8>;

// A slot of a heap of views holds an image descriptor, or a buffer descriptor followed by that of its counter.
inline constexpr u32 kViewDescriptorSize = sizeof(ImageDescriptor);
inline constexpr u32 kSamplerDescriptorSize = 16;
inline constexpr u32 kRenderTargetViewSize = 128;
inline constexpr u32 kDepthStencilViewSize = 144;

// The kinds by which the hardware layer sizes what it builds. Those whose contents no code here names keep numbers.
enum class DescriptorKind : u32 {
  Kind0,
  Kind1,
  Kind2,
  VertexBuffer,
  Kind4,
  RenderTargetView,
  DepthStencilView,
  Kind7,
  Kind8,
  Kind9,
  Kind10,
};

// 0 for a kind past those.
constexpr u32 DescriptorSizeOfKind(DescriptorKind kind) {
  constexpr u32 kSizes[] = {16, 32, 16, 16, 16, kRenderTargetViewSize, kDepthStencilViewSize, 24, 32, 32, 16};
  return ToUnderlying(kind) < std::size(kSizes) ? kSizes[ToUnderlying(kind)] : 0;
}
static_assert(DescriptorSizeOfKind(DescriptorKind::VertexBuffer) == sizeof(BufferDescriptor));

// A heap's descriptors are of the kind of its type, in the order of the types: views, samplers, render-target views,
// depth-stencil views. 0 for a type past those.
constexpr u32 DescriptorSizeOf(ddi::DescriptorHeapType type) {
  constexpr DescriptorKind kKinds[] = {DescriptorKind::Kind1, DescriptorKind::Kind2, DescriptorKind::RenderTargetView,
                                       DescriptorKind::DepthStencilView};
  return ToUnderlying(type) < std::size(kKinds) ? DescriptorSizeOfKind(kKinds[ToUnderlying(type)]) : 0;
}
static_assert(DescriptorSizeOf(ddi::DescriptorHeapType::CbvSrvUav) == kViewDescriptorSize &&
              DescriptorSizeOf(ddi::DescriptorHeapType::Sampler) == kSamplerDescriptorSize &&
              DescriptorSizeOf(ddi::DescriptorHeapType::RenderTarget) == kRenderTargetViewSize &&
              DescriptorSizeOf(ddi::DescriptorHeapType::DepthStencil) == kDepthStencilViewSize);

inline constexpr u32 kMaxConstantBufferSize = 65536;
inline constexpr u32 kCubeFaces = 6;
inline constexpr u32 kBlockExtent = 4;  // of the block-compressed formats

struct BufferView {
  enum class Kind { Typed, Raw, Structured };

  GpuAddress base = 0;  // of the resource, or of one of its metadata surfaces
  Kind kind = Kind::Typed;
  ViewFormat format;
  u64 firstElement = 0;
  u32 elementCount = 0;
  u32 structureStride = 0;
};

BufferDescriptor BuildBufferViewDescriptor(const ChipConfig& chip, const BufferView& view);
BufferDescriptor BuildTypedBufferDescriptor(const ChipConfig& chip, GpuAddress address, u32 size, u32 stride,
                                            ViewFormat format);
// All zero for a null address.
BufferDescriptor BuildVertexBufferDescriptor(const ChipConfig& chip, GpuAddress address, u32 size, u32 stride);
// All zero for a null address. A root view has the largest size.
BufferDescriptor BuildConstantBufferDescriptor(const ChipConfig& chip, GpuAddress address,
                                               u32 size = kMaxConstantBufferSize);
// A root shader-resource or unordered-access view has no end.
BufferDescriptor BuildRootBufferDescriptor(const ChipConfig& chip, GpuAddress address);
BufferDescriptor BuildCounterDescriptor(const ChipConfig& chip, GpuAddress address);
// What a command list keeps of a bound stream-output buffer: its descriptor, whose stride and record count depend on
// the pipeline and are left 0, its size, and where its filled size lies.
struct StreamOutTarget {
  BufferDescriptor descriptor{};
  u64 size = 0;
  GpuAddress filledSizeAddress = 0;

  GpuAddress Address() const;
};
static_assert(sizeof(StreamOutTarget) == 32);
StreamOutTarget BuildStreamOutTarget(GpuAddress address, u64 size, GpuAddress filledSizeAddress);

// An index buffer given by its resource: `size` bytes from element `firstElement` on.
struct IndexBufferView {
  const HwlZuResource* resource = nullptr;  // null makes a null record
  FormatClass format = FormatClass::R16;
  u32 elementSize = sizeof(u16);
  u32 size = 0;
  u64 firstElement = 0;
};

// What the index-type packet and the index-buffer registers take of an index buffer. The type word is the packet's
// tag with the index type in its low bits.
struct IndexBufferRecord {
  static constexpr u32 kTypeTag = 0x2100;

  pm4::IndexType type = pm4::IndexType::Uint16;
  GpuAddress address = 0;
  u32 size = 0;

  u32 TypeWord() const { return kTypeTag | ToUnderlying(type); }
  bool operator==(const IndexBufferRecord&) const = default;
};

// 16-bit indices are those of the 16-bit class; every other class has 32-bit indices.
IndexBufferRecord BuildIndexBufferRecord(const IndexBufferView& view);

enum class ImageViewFlag : u32 {
  PadMipsToPowersOfTwo = 1 << 0,
  SingleMip = 1 << 1,       // the descriptor points at `firstMip` and calls it level 0
  PaddedExtents = 1 << 2,   // the extents are the level's pitch and aligned height
  BlocksAsTexels = 1 << 3,  // each 4x4 block is one texel
  DwordsAsTexels = 1 << 4,  // each row is seen as dwords, whatever the size of an element
  FragmentMask = 1 << 5,    // the fragment-mask surface in place of the texels
  SamplesAsDepth = 1 << 6,  // one multisampled slice, for a program that takes its samples for those of a volume
  PairsAsTexels = 1 << 7,   // each pair of pixels that shares its red and blue is one texel
};
QOR_FLAGS(ImageViewFlag)

struct ImageView {
  const HwlZuResource* resource = nullptr;  // null makes a null descriptor
  ViewFormat format;
  ddi::ResourceDimension dimension = ddi::ResourceDimension::Texture2D;
  u32 firstMip = 0;
  u32 mipCount = 1;
  u32 firstSlice = 0;
  u32 sliceCount = 1;
  u32 plane = 0;
  float minLod = 0;
  std::optional<ComponentSelects> selects;  // in place of the format's own
  Flags<ImageViewFlag> flags;
};

ImageDescriptor BuildImageDescriptor(const ImageView& view);

// What a descriptor that was read back turned out to be.
enum class DecodedAs : u32 {
  Image = 1 << 0,
  Buffer = 1 << 1,
};
QOR_FLAGS(DecodedAs)

// What a render-target, depth-stencil or unordered-access view sees of its resource.
struct TargetView {
  const HwlZuResource* resource = nullptr;
  ViewFormat format;
  u64 firstElement = 0;  // these three of a buffer
  u32 elementCount = 0;
  u32 stride = 0;
  u32 mip = 0;  // these three of a texture
  u32 firstSlice = 0;
  u32 sliceCount = 0;
  Flags<ddi::DepthStencilPlane> readOnly;
  Flags<DecodedAs> decoded;  // of a view read back from its descriptor
};

// Finds the unordered-access view of `resource` that a descriptor was made from.
TargetView DecodeViewDescriptor(const ChipConfig& chip, const HwlZuResource& resource, const ImageDescriptor& words);

}  // namespace qor
