// A clear rewrites metadata, draws, or stores raw elements from a compute program.
#include "driver/d3d12/passes/clear/clears.h"

#include "driver/d3d12/cmdlist/barriers.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/passes/clear/fast_clear.h"
#include "driver/d3d12/passes/pass_scope.h"
#include "driver/d3d12/passes/transitions.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using ddi::DepthStencilPlane;
using ddi::ResourceState;
using Rects = std::span<const ddi::Rect>;

// A buffer view counts as one row of elements, so the rectangle code serves buffers and textures
// alike: 100 elements give {0, 0, 100, 1}. The count is capped because rectangle edges are signed.
ddi::Rect AreaOf(const TargetView& view) {
  if (!view.resource->IsBuffer()) return AreaOf(view.resource->Mip(view.mip));
  return {0, 0, i32(std::min<u32>(view.elementCount, std::numeric_limits<i32>::max())), 1};
}

// Rectangles that do not meet give an inverted result rather than an empty one: columns 0 to 4 and
// 8 to 12 give left 8 and right 4. The caller has to test for that, as ForEachArea does.
ddi::Rect Intersect(const ddi::Rect& a, const ddi::Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// One rectangle may reach beyond the view and still count as the whole of it. Several rectangles
// that cover it only together do not count, which merely costs them the fast clear.
bool IsWholeView(const TargetView& view, Rects rects) {
  const ddi::Rect area = AreaOf(view);
  return rects.empty() || (rects.size() == 1 && rects[0].left <= 0 && rects[0].top <= 0 &&
                           rects[0].right >= area.right && rects[0].bottom >= area.bottom);
}

// Of each rectangle, what lies inside the view.
template <typename Action>
void ForEachArea(const TargetView& view, Rects rects, Action action) {
  // This has to be a local that outlives the loop, because without rectangles the span below
  // points at it.
  const ddi::Rect whole = AreaOf(view);
  for (const ddi::Rect& rect : rects.empty() ? Rects(&whole, 1) : rects) {
    // Empty and inverted intersections are dropped here, so an action can rely on a width and
    // height of at least one.
    if (const ddi::Rect area = Intersect(rect, whole); area.left < area.right && area.top < area.bottom) action(area);
  }
}

// A structure is cleared as the dwords that it consists of.
void ClearBuffer(PassRecorder& passes, const TargetView& view, const PackedElement& value, const ddi::Rect& area) {
  // A stride smaller than the unit, such as the zero of a view without structures, is replaced by
  // the unit. With a stride of 16 and a unit of 4, ten structures become 40 units.
  const u32 unit = ElementFormatOf(view.format.formatClass).ByteSize(), stride = std::max(view.stride, unit);
  // The raw view is made of units whose size is a power of two. A 12-byte element fails the list
  // with InvalidArg, and nothing is dispatched.
  if (!std::has_single_bit(unit)) return passes.List().Fail(HResult::InvalidArg);
  // The product is taken in 64 bits, since width times stride may exceed 32 bits before the
  // division brings it down.
  const u32 count = u32(u64(area.right - area.left) * stride / unit);
  const GpuAddress address = view.resource->Address() + (view.firstElement + area.left) * stride;
  passes.Dispatch(PassProgram::ClearBuffer, {count}, {passes.RawBuffer(address, count, unit)},
                  {value[0], value[1], value[2], value[3], FoldedRowWidth(PassProgram::ClearBuffer, count)});
}

// The area is in pixels of the level. One dispatch covers all slices of the view, except for
// multisampled textures, which need one for each slice.
void ClearTexture(PassRecorder& passes, const TargetView& view, u32 plane, const PackedElement& value,
                  const ddi::Rect& area) {
  using enum PassProgram;
  const HwlZuResource& texture = *view.resource;
  const LayoutDesc& desc = texture.Desc();
  const bool isLine = desc.dimension == LayoutDimension::Texture1D;
  // Two pixels that share their red and blue are one element, which a rectangle clears whole.
  const bool isPaired = IsPixelPairClass(desc.formatClass);
  // The left edge is rounded down and the right edge up to whole pairs. Pixels 3 to 5 (left 3,
  // right 6) become left 1 and width 2, which are the pairs of pixels 2 to 5.
  const u32 left = isPaired ? u32(area.left) / 2 : u32(area.left);
  const u32 width = (isPaired ? DivRoundUp(u32(area.right), 2u) : u32(area.right)) - left;
  const u32 height = u32(area.bottom - area.top);
  const u32 elementBytes = ElementBytesOf(texture, plane) * (isPaired ? 2 : 1);
  // A level in a standard swizzle is bound as a buffer over all its array slices, and the program
  // finds each element from the tile constants. The corner and first slice are therefore passed as
  // constants instead of being part of the view.
  if (const std::optional<SwizzledTiles> tiles = StandardSwizzleOf(texture, view.mip)) {
    const u64 levelBytes = texture.Mip(view.mip).sliceSize * desc.arraySize;
    return passes.Dispatch(
        ClearSwizzled, {width, height, SliceCountOf(view)},
        {passes.RawBuffer(texture.Address({.mip = view.mip}), levelBytes / elementBytes, elementBytes)},
        {value[0], value[1], value[2], value[3], left, u32(area.top), view.firstSlice, 0, width, height, 0, 0,
         (*tiles)[0], (*tiles)[1], (*tiles)[2], (*tiles)[3]});
  }
  // `viewSlice` is the slice at which the image is built, `z` the first layer to clear within that
  // image, and `depth` the number of layers.
  const auto clear = [&](u32 viewSlice, u32 z, u32 depth) {
    ImageView image = RawImageViewOf(texture, {view.mip, viewSlice, plane});
    if (isLine) image.dimension = ddi::ResourceDimension::Texture1D;
    // The image must have texels of a whole pair, because left and width were halved above and the
    // element size doubled.
    if (isPaired) {
      image.format = RawFormatOf(elementBytes);
      image.flags.Set(ImageViewFlag::PairsAsTexels);
    }
    passes.Dispatch(isLine                         ? ClearLine
                    : IsAddressedAsVolume(texture) ? ClearVolume
                                                   : ClearPlane,
                    {width, height, depth}, {BuildImageDescriptor(image)},
                    {value[0], value[1], value[2], value[3], left, u32(area.top), z, 0, width, height});
  };
  // Without multisampling the image is built at slice 0 and `z` selects the first slice. With it,
  // the third axis is needed for the samples, so each slice has an image of its own: two slices of
  // four samples take two dispatches of depth 4.
  if (!desc.IsMultisampled()) return clear(0, view.firstSlice, SliceCountOf(view));
  for (u32 slice = 0; slice < SliceCountOf(view); ++slice) clear(view.firstSlice + slice, 0, desc.sampleCount);
}

// Waits only between its own dispatches, not before the first or after the last. Callers that need
// order against other work arrange it themselves, as ClearDepthStencilByCompute does between its
// planes.
void RunComputeClear(PassRecorder& passes, const TargetView& view, u32 plane, const PackedElement& value, Rects rects) {
  bool isFirst = true;
  ForEachArea(view, rects, [&](const ddi::Rect& area) {
    if (!std::exchange(isFirst, false)) passes.AwaitDispatches();
    view.resource->IsBuffer() ? ClearBuffer(passes, view, value, area) : ClearTexture(passes, view, plane, value, area);
  });
}

// `draw` is given a view of one slice and an area.
template <typename Draw>
void DrawOverSlices(const TargetView& view, Rects rects, Draw draw) {
  ForEachArea(view, rects, [&](const ddi::Rect& area) {
    // The copy is made anew for every area, so the slices start from the view's first one each
    // time. Two areas over three slices give six draws.
    TargetView slice = view;
    slice.sliceCount = 1;
    // The clear has to write its planes even where the view declares them read-only.
    slice.readOnly = {};
    for (u32 left = SliceCountOf(view); left > 0; --left, ++slice.firstSlice) draw(slice, area);
  });
}

// No transitions are needed here, unlike in the compute path: the target is written as a render
// target, the state in which the application has to hold it for this call.
void ClearRenderTargetByDraw(DdiCommandList& list, const TargetView& view, const ClearColor& color, Rects rects) {
  PassScope passes(list, BindPoint::Graphics);
  DrawOverSlices(view, rects, [&](const TargetView& slice, const ddi::Rect& area) {
    const RenderTargetView target = BuildRenderTargetView(list.Hwl().Device(), slice);
    passes.Draw({GraphicsPass::ClearColor, view.resource->Desc().sampleCount, area, {&target, 1}}, {},
                ExportedClearColor(color, view.format));
  });
}

void ClearDepthStencilByDraw(DdiCommandList& list, const TargetView& view, const DepthStencilValue& value, Rects rects,
                             bool marksTiles) {
  // Expects at least one plane, since an empty set would end up as a clear of both.
  // ClearDepthStencilView returns before that can happen.
  const GraphicsPass pass = value.planes == DepthStencilPlane::Depth     ? GraphicsPass::ClearDepth
                            : value.planes == DepthStencilPlane::Stencil ? GraphicsPass::ClearStencil
                                                                         : GraphicsPass::ClearDepthAndStencil;
  PassScope passes(list, BindPoint::Graphics);
  // The value is stored before the first draw, because the tiles that the draws mark as cleared
  // stand for it.
  if (marksTiles) StoreClearValue(list.Hwl(), view, value);
  // The stencil value reaches the draws as the stencil reference, not through the constants, which
  // carry only the depth.
  if (value.planes.Has(DepthStencilPlane::Stencil)) list.Hwl().Targets().SetStencilRef(value.stencil, 0xFF, 0xFF);
  const u32 depth = FloatBits(value.depth);
  const u32 constants[] = {depth, depth, depth, depth};
  DrawOverSlices(view, rects, [&](const TargetView& slice, const ddi::Rect& area) {
    DepthStencilView target = BuildDepthStencilView(list.Hwl().Device(), slice);
    if (marksTiles) target.renderControl |= pm4::depth_render_control::kClearPlanes(value.planes.Bits());
    passes.Draw({pass, view.resource->Desc().sampleCount, area, {}, target}, {}, constants);
  });
}

// The depth plane is cleared as the texture of its element's kind, and the stencil plane of the formats that have one
// as bytes.
ViewFormat DepthPlaneFormat(FormatClass depthClass) {
  switch (depthClass) {
    case FormatClass::R16:
    case FormatClass::D16S8: return {FormatClass::R16, ViewNumberType::Unorm};
    case FormatClass::R32:
    case FormatClass::D32S8:
    case FormatClass::D32S8X24: return {FormatClass::R32, ViewNumberType::Float};
    default: return {FormatClass::Unclassified, ViewNumberType::Typeless};
  }
}

// Goes by the class of the view's format, not by the planes of the resource, so a view whose class
// has no stencil leaves plane 1 alone.
bool HasStencilClass(FormatClass depthClass) {
  return IsOneOf(depthClass, FormatClass::D16S8, FormatClass::D32S8, FormatClass::D32S8X24);
}

// Clears the whole view and takes no rectangles. That is sufficient because SelectDepthClearMode
// chooses Compute only if the rectangles are exactly the view. Depth is plane 0 and stencil plane
// 1.
void ClearDepthStencilByCompute(PassRecorder& passes, const TargetView& view, const DepthStencilValue& value) {
  const FormatClass depthClass = view.format.formatClass;
  const bool clearsDepth = value.planes.Has(DepthStencilPlane::Depth);
  if (clearsDepth) {
    const float z = value.depth;
    RunComputeClear(passes, view, 0, PackClearColor({z, z, z, z}, DepthPlaneFormat(depthClass)), {});
  }
  if (!value.planes.Has(DepthStencilPlane::Stencil) || !HasStencilClass(depthClass)) return;
  // Separates the dispatches of the two planes. If only stencil is cleared, there is nothing of
  // this clear to wait for.
  if (clearsDepth) passes.AwaitDispatches();
  const u32 s = value.stencil;
  RunComputeClear(passes, view, 1, PackClearIntegers({s, s, s, s}, FormatClass::R8), {});
}

// The format is known only once the descriptor has been decoded, so the caller passes `pack` to
// convert its values then. A null resource makes the clear do nothing.
template <typename Pack>
void ClearUav(DdiCommandList& list, ddi::CpuDescriptor descriptor, ddi::HResource handle, Rects rects, Pack pack) {
  const HwlZuResource* resource = HwlResourceOf(handle);
  if (!resource) return;
  const TargetView view =
      DecodeViewDescriptor(list.Hwl().Device().Chip(), *resource, ReadDescriptor<ImageDescriptor>(descriptor));
  PassScope passes(list, BindPoint::Compute);
  // Direct3D 12 has the application hold the resource in the unordered access state for this call,
  // so the state is the same before, during and after the clear.
  TransitionTarget(list, view, ResourceState::UnorderedAccess, ResourceState::UnorderedAccess);
  RunComputeClear(passes, view, 0, pack(view.format), rects);
  TransitionTarget(list, view, ResourceState::UnorderedAccess, ResourceState::UnorderedAccess);
}

}  // namespace

void ClearRenderTargetView(DdiCommandList& list, ddi::CpuDescriptor descriptor, const float* values, u32 rectCount,
                           const ddi::Rect* rectArray) {
  const TargetView view = ReadDescriptor<RenderTargetView>(descriptor).view;
  if (!view.resource) return;
  if (!list.Hwl().IsGraphics()) return list.Hwl().Fail(HResult::InvalidArg);
  const ClearColor color{values[0], values[1], values[2], values[3]};
  const Rects rects(rectArray, rectCount);
  // Both conditions are needed: CanFastClear knows nothing of the rectangles and assumes that the
  // whole view is cleared.
  const bool isFast = IsWholeView(view, rects) && CanFastClear(view, color);
  // A draw would leave the standard swizzle's order behind.
  const bool prefersDraw = list.Device().Settings().clearThroughDraws && !view.resource->IsBuffer() &&
                           !StandardSwizzleOf(*view.resource, view.mip);
  // The setting for draws wins even over a possible fast clear. Otherwise a draw is used for a
  // resource with metadata that cannot be cleared fast, so raw stores from compute happen only
  // where there is no metadata.
  if (prefersDraw || (!isFast && view.resource->Layout().metadataSize != 0)) {
    return ClearRenderTargetByDraw(list, view, color, rects);
  }

  // The state depends on what is written, metadata or elements. The same value must be used to
  // enter and to leave it, or the two transitions would not match.
  const ResourceState clearing = isFast ? internal_state::kColorFastClear : ResourceState::UnorderedAccess;
  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  TransitionTarget(list, view, ResourceState::RenderTarget, clearing);
  isFast ? FastClear(passes, view, color) : RunComputeClear(passes, view, 0, PackClearColor(color, view.format), rects);
  TransitionTarget(list, view, clearing, ResourceState::RenderTarget);
}

void ClearDepthStencilView(DdiCommandList& list, ddi::CpuDescriptor descriptor, Flags<DepthStencilPlane> planes,
                           float depth, u8 stencil, u32 rectCount, const ddi::Rect* rectArray) {
  const TargetView view = ReadDescriptor<DepthStencilView>(descriptor).view;
  if (!view.resource) return;
  if (!list.Hwl().IsGraphics()) return list.Hwl().Fail(HResult::InvalidArg);
  // Stencil is dropped for a resource without a stencil plane, so a clear of stencil alone then
  // ends at the test for no planes.
  planes &= view.resource->HasStencilPlane() ? DepthStencilPlane::Depth | DepthStencilPlane::Stencil
                                             : DepthStencilPlane::Depth;
  if (planes.Empty()) return;
  const DepthStencilValue value{planes, depth, stencil};
  const Rects rects(rectArray, rectCount);
  const DepthClearMode mode = SelectDepthClearMode(list.Device().Settings().depthClearFlags, view, value, rects);
  // Both draw modes write through the depth-stencil view and skip the transitions below, which are
  // for Fast and Compute.
  if (IsOneOf(mode, DepthClearMode::Draw, DepthClearMode::FastDraw)) {
    return ClearDepthStencilByDraw(list, view, value, rects, mode == DepthClearMode::FastDraw);
  }

  const bool isFast = mode == DepthClearMode::Fast;
  const ResourceState clearing = isFast ? internal_state::kDepthFastClear : ResourceState::UnorderedAccess;
  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  TransitionTarget(list, view, ResourceState::DepthWrite, clearing);
  isFast ? FastClear(passes, view, value) : ClearDepthStencilByCompute(passes, view, value);
  TransitionTarget(list, view, clearing, ResourceState::DepthWrite);
  if (BarrierModeOf(list) == BarrierMode::FullFlush) list.SkipNextFlush();
}

// Only the class of the format matters here, since integers are stored as bits without conversion.
// The GPU descriptor is not used: the view is read through the CPU descriptor.
void ClearUavUint(DdiCommandList& list, ddi::GpuDescriptor, ddi::CpuDescriptor view, ddi::HResource resource,
                  const u32* values, u32 rectCount, const ddi::Rect* rects) {
  ClearUav(list, view, resource, {rects, rectCount}, [&](ViewFormat format) {
    return PackClearIntegers({values[0], values[1], values[2], values[3]}, format.formatClass);
  });
}

// The whole format is passed on, because the conversion of a float depends on the number type as
// well as on the class.
void ClearUavFloat(DdiCommandList& list, ddi::GpuDescriptor, ddi::CpuDescriptor view, ddi::HResource resource,
                   const float* values, u32 rectCount, const ddi::Rect* rects) {
  ClearUav(list, view, resource, {rects, rectCount}, [&](ViewFormat format) {
    return PackClearColor({values[0], values[1], values[2], values[3]}, format);
  });
}

}  // namespace qor
