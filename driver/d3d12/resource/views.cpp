/*
 * Turns view and sampler descriptions into descriptors and writes them straight into heap slots in
 * CPU memory. A create function for a resource view resolves the resource handle and gathers the
 * parameters into a buffer, image or target view, and a builder encodes these for Store to copy
 * into the slot; constant buffers and samplers need no resource. A null description, or a handle
 * with no resource behind it, still writes the slot, so a stale descriptor does not survive there.
 * CopyDescriptors moves finished descriptors between slots as plain bytes. Nothing here takes a
 * lock: DescriptorLock only hands one out, and the thunks hold it around a call where locking is
 * wanted.
 */
#include "driver/d3d12/resource/views.h"

#include <cassert>
#include <cstring>

#include "driver/d3d12/cmdlist/target_views.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/d3d12/resource/sampler.h"

namespace qor {
namespace {

using ddi::ResourceDimension;

// The type of `words` alone decides how many bytes are written, so it must not be larger than the
// slot at `dst`.
template <typename Words>
void Store(ddi::CpuDescriptor dst, const Words& words) {
  std::memcpy(dst.address, &words, sizeof words);
}

// Both halves of the slot, so that nothing of an earlier view is left in it.
void StoreBuffer(ddi::CpuDescriptor dst, const BufferDescriptor& buffer, const BufferDescriptor& counter = {}) {
  Store(dst, std::array{buffer, counter});
}

BufferDescriptor BuildBuffer(const HwlZuDevice& device, const HwlZuResource& resource, DxgiFormat format,
                             const ddi::BufferRange& range) {
  using enum BufferView::Kind;
  // The raw flag is tested first and wins over a stride: with it a stride of 16 gives Raw, without
  // it Structured, and a stride of 0 gives Typed.
  const BufferView::Kind kind = range.flags.Has(ddi::BufferViewFlag::Raw) ? Raw
                                : range.structureStride                   ? Structured
                                                                          : Typed;
  return BuildBufferViewDescriptor(device.Chip(), {resource.Address(), kind, ViewFormatOf(format), range.firstElement,
                                                   range.elementCount, range.structureStride});
}

template <typename Desc>
ImageView ImageViewOf(const HwlZuResource& resource, const Desc& desc) {
  const ddi::TextureRange& range = desc.texture;
  // A cube view counts its slices in whole cubes, while the image view counts layers. With six
  // faces, 2 cubes become 12 layers, and a count of 0 is taken as one cube, 6 layers.
  const u32 layersPerSlice = desc.dimension == ResourceDimension::TextureCube ? kCubeFaces : 1;
  return {&resource,
          ViewFormatOf(desc.format),
          desc.dimension,
          range.firstMip,
          range.mipCount,
          range.firstSlice,
          std::max(range.sliceCount, 1u) * layersPerSlice};
}

// These two formats name the stencil part of a combined depth-stencil resource; the result is used
// as the plane index, 1 for stencil and 0 otherwise.
bool IsStencilView(DxgiFormat format) {
  return format == DxgiFormat::X32TypelessG8X24Uint || format == DxgiFormat::X24TypelessG8Uint;
}

TargetView TargetViewOf(const HwlZuResource& resource, DxgiFormat format, const ddi::TextureRange& range) {
  return {.resource = &resource,
          .format = ViewFormatOf(format),
          .mip = range.firstMip,
          .firstSlice = range.firstSlice,
          .sliceCount = range.sliceCount};
}

}  // namespace

void CreateShaderResourceView(HwlZuDevice& device, const ddi::ShaderResourceViewDesc* desc, ddi::CpuDescriptor dst) {
  const HwlZuResource* resource = desc ? HwlResourceOf(desc->resource) : nullptr;
  if (!resource) return Store(dst, BuildImageDescriptor({}));
  // A dimension outside the range returns before any store, so the slot keeps what it held.
  if (desc->dimension < ResourceDimension::Buffer || desc->dimension > ResourceDimension::TextureCube) return;
  if (desc->dimension == ResourceDimension::Buffer)
    return StoreBuffer(dst, BuildBuffer(device, *resource, desc->format, desc->buffer));

  ImageView view = ImageViewOf(*resource, *desc);
  view.minLod = desc->minLodClamp;
  view.plane = IsStencilView(desc->format);
  // Decided by the mips of the whole resource, so a view of a single mip of a mipped texture has
  // the flag too.
  view.flags.Set(ImageViewFlag::PadMipsToPowersOfTwo, resource->Desc().mipCount > 1);
  if (desc->componentMapping != ddi::kIdentityComponentMapping) {
    // The mapping chooses among the components that the format delivers, not among those in memory.
    const ComponentSelects& delivered = ElementFormatOf(view.format.formatClass).selects;
    ComponentSelects& selects = view.selects.emplace(delivered);
    MapComponentMapping(desc->componentMapping, selects);
    for (ComponentSelect& select : selects) {
      // Replaces a chosen component by what the format delivers in its place: if the format
      // delivers Z, Y, X, W, a mapping that asks for X ends up with Z. Selects below X are no
      // components and stay. The lookup reads `delivered` and not `selects`, which the loop is
      // changing.
      if (select >= ComponentSelect::X) select = delivered[ToUnderlying(select) - ToUnderlying(ComponentSelect::X)];
    }
  }
  Store(dst, BuildImageDescriptor(view));
}

void CreateUnorderedAccessView(HwlZuDevice& device, const ddi::UnorderedAccessViewDesc* desc, ddi::CpuDescriptor dst) {
  const HwlZuResource* resource = desc ? HwlResourceOf(desc->resource) : nullptr;
  if (!resource) return Store(dst, BuildImageDescriptor({.flags = ImageViewFlag::SingleMip}));
  // The range ends at Texture3D, one limit lower than for shader resources, so a cube dimension
  // leaves the slot untouched.
  if (desc->dimension < ResourceDimension::Buffer || desc->dimension > ResourceDimension::Texture3D) return;
  if (desc->dimension == ResourceDimension::Buffer) {
    // The counter is optional; without one the second half of the slot is written empty.
    const HwlZuResource* counter = HwlResourceOf(desc->counter);
    return StoreBuffer(
        dst, BuildBuffer(device, *resource, desc->format, desc->buffer),
        counter ? BuildCounterDescriptor(device.Chip(), counter->Address() + desc->counterOffset) : BufferDescriptor{});
  }
  ImageView view = ImageViewOf(*resource, *desc);
  view.flags = ImageViewFlag::SingleMip;
  Store(dst, BuildImageDescriptor(view));
}

void CreateConstantBufferView(HwlZuDevice& device, const ddi::ConstantBufferViewDesc* desc, ddi::CpuDescriptor dst) {
  if (!desc) return StoreBuffer(dst, {});
  // The size is clamped to the largest that a constant buffer may have, so a larger range is cut
  // short and not refused.
  StoreBuffer(
      dst, BuildConstantBufferDescriptor(device.Chip(), desc->address, std::min(desc->size, kMaxConstantBufferSize)));
}

void CreateRenderTargetView(HwlZuDevice& device, const ddi::RenderTargetViewDesc* desc, ddi::CpuDescriptor dst) {
  // Cleared before the description is looked at, so that the early return leaves an empty view.
  std::memset(dst.address, 0, kRenderTargetViewSize);
  const HwlZuResource* resource = desc ? HwlResourceOf(desc->resource) : nullptr;
  if (!resource) return;
  const TargetView view =
      desc->dimension == ResourceDimension::Buffer
          ? TargetView{resource, ViewFormatOf(desc->format), desc->buffer.firstElement, desc->buffer.elementCount}
          : TargetViewOf(*resource, desc->format, desc->texture);
  Store(dst, BuildRenderTargetView(device, view));
}

HResult CreateDepthStencilView(HwlZuDevice& device, const ddi::DepthStencilViewDesc* desc, ddi::CpuDescriptor dst) {
  std::memset(dst.address, 0, kDepthStencilViewSize);
  const HwlZuResource* resource = desc ? HwlResourceOf(desc->resource) : nullptr;
  if (!resource) return HResult::Ok;
  TargetView view = TargetViewOf(*resource, desc->format, desc->texture);
  view.readOnly = desc->readOnly;
  // Tested before anything is stored, so a refused view leaves the slot cleared. A missing
  // resource, by contrast, is a valid null view and answers Ok.
  if (!CanDescribeDepthTiling(device, view)) return HResult::NotImplemented;
  Store(dst, BuildDepthStencilView(device, view));
  return HResult::Ok;
}

void CreateSampler(HwlZuDevice& device, const ddi::SamplerDesc* desc, ddi::CpuDescriptor dst) {
  Store(dst, desc ? BuildSamplerDescriptor(device, *desc) : SamplerDescriptor{});
}

// Walks both lists at once, copying the longest run that stays within the current range of each.
// With destination sizes 3, 1 and source sizes 2, 2 the runs are 2, 1 and 1 descriptors.
void CopyDescriptors(const DescriptorRanges& dst, const DescriptorRanges& src, ddi::DescriptorHeapType type) {
  const size_t size = DescriptorSizeOf(type);
  u32 dstRange = 0, dstDone = 0, srcRange = 0, srcDone = 0;
  while (dstRange < dst.count && srcRange < src.count) {
    const u32 count = std::min(dst.Size(dstRange) - dstDone, src.Size(srcRange) - srcDone);
    std::copy_n(static_cast<const u8*>(src.starts[srcRange].address) + srcDone * size, count * size,
                static_cast<u8*>(dst.starts[dstRange].address) + dstDone * size);
    // A range of size 0 gives a run of 0 and is stepped over here, so empty ranges do not stall
    // the loop.
    if ((dstDone += count) == dst.Size(dstRange)) ++dstRange, dstDone = 0;
    if ((srcDone += count) == src.Size(srcRange)) ++srcRange, srcDone = 0;
  }
}

namespace {
// Of every device in the process, one by heap type; they live from the library's load to its unload.
Lock descriptorLocks[ddi::kDescriptorHeapTypeCount];
}  // namespace

// The type must name a heap, as it indexes the array directly; NamedHeapLock checks this before it
// asks.
Lock& DescriptorLock(ddi::DescriptorHeapType type) {
  assert(ToUnderlying(type) < ddi::kDescriptorHeapTypeCount);
  return descriptorLocks[ToUnderlying(type)];
}

}  // namespace qor
