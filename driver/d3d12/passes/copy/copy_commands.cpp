#include "driver/d3d12/passes/copy/copy_commands.h"

#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/copy/copy_region.h"
#include "driver/d3d12/passes/metadata.h"
#include "driver/d3d12/passes/pass_scope.h"
#include "driver/d3d12/passes/transitions.h"
#include "driver/d3d12/resource/resource.h"

namespace qor {
namespace {

struct Location {
  CopySide side;
  Extent3D extent;  // in elements
  u32 block;
};

Location DescribeCopyLocation(const ddi::CopyLocation& location) {
  const HwlZuResource& resource = *HwlResourceOf(location.resource);
  if (location.kind == ddi::CopyLocationKind::Subresource) {
    const SubresourceIndex index = resource.Split(location.subresource);
    return {CopySide::InTexture(resource, index), ElementExtentOf(resource, index.mip),
            BlockExtentOf(resource.Desc().formatClass)};
  }
  const auto [format, width, height, depth, rowPitch] = location.footprint;
  const FormatClass formatClass = ClassifyFormat(format).formatClass;
  const u32 block = BlockExtentOf(formatClass), rows = DivRoundUp(height, block);
  const u32 elementBytes = std::max(SurfaceClassOf(formatClass).bitsPerElement / 8, 1u);
  return {CopySide::InRows(resource.Address() + location.offset, elementBytes, rowPitch, u64{rowPitch} * rows),
          {DivRoundUp(width, block), rows, depth},
          block};
}

// Whatever shared a placed resource's memory before may have left anything in its metadata.
bool MayHaveStaleMetadata(ddi::HResource resource) { return ObjectOf<DdiResource>(resource)->IsPlaced(); }

// The colour unit cannot resolve into a surface that is tiled otherwise, as one from another process may be.
bool NeedsShaderResolve(const HwlZuResource& dst) { return dst.Desc().Has(LayoutDescFlag::FromPrivateData); }

// The single-plane element that a source's format stands for in a copy across depth planes: the depth plane's own, or
// that of the format of the same size.
std::optional<u32> ForcedElementBytes(FormatClass source) {
  switch (source) {
    case FormatClass::R16:
    case FormatClass::D16S8: return 2;
    case FormatClass::R32:
    case FormatClass::D32S8:
    case FormatClass::D32S8X24: return 4;
    default: return std::nullopt;
  }
}

// A buffer copy that names a texture with a separate stencil plane moves a run of elements in the first row of that
// texture's first depth level, where the offsets and the count are elements, not bytes. A buffer's elements are those
// that the source's format stands for, or else the texture's own; depth moves as memory holds it.
void CopyAcrossDepthPlanes(PassRecorder& passes, ddi::BufferPlacement dst, ddi::BufferPlacement src, u64 count) {
  const HwlZuResource &to = *HwlResourceOf(dst.resource), &from = *HwlResourceOf(src.resource);
  const HwlZuResource& depth = to.HasStencilPlane() ? to : from;
  const u32 bufferElementBytes = ForcedElementBytes(from.Desc().formatClass).value_or(ElementBytesOf(depth, 0));
  const auto sideOf = [&](const HwlZuResource& resource, u64 offset) -> std::optional<CopySide> {
    if (resource.IsBuffer())
      return CopySide::InRows(resource.Address() + offset * bufferElementBytes, bufferElementBytes);
    const u32 width = ElementExtentOf(resource, 0).width;
    if (offset > width || count > width - offset) return std::nullopt;
    CopySide side = CopySide::InTexture(resource, {});
    side.depthAsStored = true;
    return side.Moved(u32(offset), 0);
  };
  const std::optional<CopySide> dstSide = sideOf(to, dst.offset), srcSide = sideOf(from, src.offset);
  if (!dstSide || !srcSide) return passes.List().Fail(HResult::InvalidArg);
  CopyRegion(passes, *dstSide, *srcSide, {u32(count)});
}

// A region counts its elements in 32 bits, so a longer run of bytes goes in pieces; each starts on a multiple of the
// piece, which keeps whatever alignment the ends have.
constexpr u64 kLargestBufferCopyPiece = u64{1} << 31;

}  // namespace

void CopyBufferRegion(DdiCommandList& list, ddi::BufferPlacement dst, ddi::BufferPlacement src, u64 byteCount) {
  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  if (HwlResourceOf(dst.resource)->HasStencilPlane() || HwlResourceOf(src.resource)->HasStencilPlane()) {
    return CopyAcrossDepthPlanes(passes, dst, src, byteCount);
  }
  for (u64 done = 0; done < byteCount; done += kLargestBufferCopyPiece) {
    const u32 piece = u32(std::min(byteCount - done, kLargestBufferCopyPiece));
    CopyRegion(passes, CopySide::InRows(AddressOf(dst) + done, 1), CopySide::InRows(AddressOf(src) + done, 1), {piece});
  }
}

void CopyTextureRegion(DdiCommandList& list, const ddi::CopyLocation* dst, u32 x, u32 y, u32 z,
                       const ddi::CopyLocation* src, const ddi::Box* box) {
  Location to = DescribeCopyLocation(*dst), from = DescribeCopyLocation(*src);
  // A footprint's format may name both planes, but it holds one.
  if (to.side.texture && !from.side.texture) from.side.elementBytes = to.side.elementBytes;
  if (from.side.texture && !to.side.texture) to.side.elementBytes = from.side.elementBytes;

  Extent3D size = from.extent;
  if (box) {
    if (box->right <= box->left || box->bottom <= box->top || box->back <= box->front) return;
    const u32 left = box->left / from.block, top = box->top / from.block;
    size = {DivRoundUp(box->right, from.block) - left, DivRoundUp(box->bottom, from.block) - top,
            box->back - box->front};
    from.side = from.side.Moved(left, top, box->front);
  }
  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  CopyRegion(passes, to.side.Moved(x / to.block, y / to.block, z), from.side, size);
  const bool coversSubresource = x == 0 && y == 0 && z == 0 && size == to.extent;
  if (to.side.texture && MayHaveStaleMetadata(dst->resource) && coversSubresource) {
    const SubresourceIndex index = to.side.texture->Split(dst->subresource);
    InitResourceMetadata(passes, *to.side.texture, dst->subresource, index.slice, 1);
  }
}

void CopyWholeResource(DdiCommandList& list, ddi::HResource dst, ddi::HResource src) {
  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  CopyResource(passes, *HwlResourceOf(dst), *HwlResourceOf(src));
  if (MayHaveStaleMetadata(dst)) InitResourceMetadata(passes, *HwlResourceOf(dst), ddi::kAllSubresources);
}

void Blt(DdiCommandList& list, const ddi::BltArgs* args) {
  const HwlZuResource &dst = *HwlResourceOf(args->dst), &src = *HwlResourceOf(args->src);
  const auto slicesFrom = [](const HwlZuResource& texture, u32 subresource) {
    return texture.Desc().arraySize - texture.Split(subresource).slice;
  };
  const auto [left, top, right, bottom] = args->srcRect;
  const ddi::Box box{u32(left), u32(top), 0, u32(right), u32(bottom), 1};
  ddi::CopyLocation to{args->dst, ddi::CopyLocationKind::Subresource, args->dstSubresource};
  ddi::CopyLocation from{args->src, ddi::CopyLocationKind::Subresource, args->srcSubresource};
  for (u32 count = std::min(slicesFrom(dst, to.subresource), slicesFrom(src, from.subresource)); count > 0; --count) {
    CopyTextureRegion(list, &to, args->dstX, args->dstY, 0, &from, &box);
    to.subresource += dst.Desc().mipCount;
    from.subresource += src.Desc().mipCount;
  }
}

void ResolveSubresource(DdiCommandList& list, ddi::HResource dstHandle, u32 dstSubresource, ddi::HResource srcHandle,
                        u32 srcSubresource, DxgiFormat format) {
  const HwlZuResource &dst = *HwlResourceOf(dstHandle), &src = *HwlResourceOf(srcHandle);
  const auto targetOf = [&](const HwlZuResource& resource, u32 subresource) {
    TargetView view = TargetViewOf(resource, resource.Split(subresource));
    view.format = ViewFormatOf(format);
    return BuildRenderTargetView(list.Hwl().Device(), view);
  };
  const std::array targets{targetOf(src, srcSubresource), targetOf(dst, dstSubresource)};
  DrawPass draw{GraphicsPass::Resolve, src.Desc().sampleCount, AreaOf(src.Mip(0)), targets};
  if (!NeedsShaderResolve(dst)) return PassScope(list, BindPoint::Graphics).Draw(draw);

  Transition(list, src, srcSubresource, ddi::ResourceState::RenderTarget, ddi::ResourceState::PixelShaderResource);
  draw.pass = GraphicsPass::ResolveByShader;
  draw.targets = draw.targets.last(1);
  const ImageView source{.resource = &src, .format = ViewFormatOf(format), .firstSlice = targets[0].view.firstSlice};
  PassScope(list, BindPoint::Graphics).Draw(draw, {{}, BuildImageDescriptor(source)});
}

}  // namespace qor
