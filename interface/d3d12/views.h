// Descriptor heaps, and the views that are written into them.
#pragma once

#include "interface/d3d12/resource.h"

namespace qor::ddi {

enum class DescriptorHeapType : u32 { CbvSrvUav, Sampler, RenderTarget, DepthStencil };
inline constexpr u32 kDescriptorHeapTypeCount = 4;

enum class DescriptorHeapFlag : u32 { CpuVisible = 0x1, ShaderVisible = 0x2 };
QOR_FLAGS(DescriptorHeapFlag)

struct DescriptorHeapDesc {
  DescriptorHeapType type;
  u32 count;
  Flags<DescriptorHeapFlag> flags;
  u32 nodeMask;
};
static_assert(sizeof(DescriptorHeapDesc) == 16);

struct ConstantBufferViewDesc {
  GpuAddress address;
  u32 size;
};
static_assert(sizeof(ConstantBufferViewDesc) == 16);

enum class BufferViewFlag : u32 { Raw = 0x1, Append = 0x2, Counter = 0x4 };
QOR_FLAGS(BufferViewFlag)

// The part of a buffer that a view sees.
struct BufferRange {
  u64 firstElement;
  u32 elementCount;
  u32 structureStride;  // 0 unless the view is structured
  Flags<BufferViewFlag> flags;
};
static_assert(sizeof(BufferRange) == 24);

// The part of a texture that a view sees. Only shader-resource views see more than one mip level.
struct TextureRange {
  u32 firstMip;
  u32 mipCount;
  u32 firstSlice;
  u32 sliceCount;  // of a cube view: the number of cubes
};
static_assert(sizeof(TextureRange) == 16);

// Three bits a component: 0 to 3 choose x to w, 4 zero and 5 one. Bit 12 is always set.
inline constexpr u32 kIdentityComponentMapping = 0x1688;

// In the four descriptions below `dimension` says whether `buffer` or `texture` holds; a null resource makes a null
// view.
struct ShaderResourceViewDesc {
  HResource resource;
  DxgiFormat format;
  ResourceDimension dimension;
  u32 componentMapping;
  BufferRange buffer;
  TextureRange texture;
  float minLodClamp;
};
static_assert(sizeof(ShaderResourceViewDesc) == 72);

struct UnorderedAccessViewDesc {
  HResource resource;
  DxgiFormat format;
  ResourceDimension dimension;
  BufferRange buffer;
  TextureRange texture;
  HResource counter;  // optional
  u64 counterOffset;
};
static_assert(sizeof(UnorderedAccessViewDesc) == 72);

struct RenderTargetViewDesc {
  HResource resource;
  DxgiFormat format;
  ResourceDimension dimension;
  BufferRange buffer;
  TextureRange texture;
};
static_assert(sizeof(RenderTargetViewDesc) == 56);

enum class DepthStencilPlane : u32 { Depth = 0x1, Stencil = 0x2 };
QOR_FLAGS(DepthStencilPlane)

struct DepthStencilViewDesc {
  HResource resource;
  DxgiFormat format;
  ResourceDimension dimension;
  Flags<DepthStencilPlane> readOnly;
  TextureRange texture;
};
static_assert(sizeof(DepthStencilViewDesc) == 40);

}  // namespace qor::ddi
