/*
 * Moves a box of elements between two sides, each a texture's level or rows in a buffer.
 * CopyRegion checks that the sides agree, restates them in a common power-of-two element and tests
 * for overlap. An overlapping box is cut into slabs; each slab, or the whole box, then goes to the
 * copy engine or to a dispatch, depending on the list. CopyResource feeds it one level and plane
 * at a time.
 */
#include "driver/d3d12/passes/copy/copy_region.h"

#include "driver/d3d12/passes/pass_recorder.h"

namespace qor {
namespace {

// The largest power of two that divides the element and everything that places it.
u32 CommonUnitOf(const CopySide& side) {
  // The lowest set bit of the or is the unit: 12-byte elements give 4, and 16-byte elements on a
  // 24-byte pitch give 8. Tiled and swizzled sides count the element alone.
  const u64 placement = side.IsTiled() || side.IsSwizzled() ? 0 : side.rowPitch | side.slicePitch;
  return 1u << std::countr_zero(side.elementBytes | placement);
}

// Pairs of pixels are one element of the swizzle, and a texel of the copy.
bool HasPixelPairsInSwizzle(const CopySide& side) {
  return side.IsSwizzled() && side.texture->Has(LayoutFlag::PixelPairElements);
}

// A copy that meets such a swizzle moves whole pairs, on both sides; a box that splits a pair is refused.
bool TakePixelPairsAsElements(CopySide& dst, CopySide& src, Extent3D& size) {
  if (!HasPixelPairsInSwizzle(dst) && !HasPixelPairsInSwizzle(src)) return true;
  // Refused before anything is changed. Otherwise 2-byte pixels at x 6, 10 wide, become 4-byte
  // elements at x 3, 5 wide.
  if (dst.x % 2 != 0 || src.x % 2 != 0 || size.width % 2 != 0) return false;
  for (CopySide* side : {&dst, &src}) {
    side->elementBytes *= 2;
    side->x /= 2;
  }
  size.width /= 2;
  return true;
}

// The addresses are those of slice 0, so equal ones mean the same level and plane. The boxes must
// then meet on all three axes: from x 0 and x 4, widths of 8 meet and widths of 4 do not.
bool Overlap(const CopySide& a, const CopySide& b, Extent3D size) {
  const auto near = [](u32 p, u32 q, u32 extent) { return std::max(p, q) - std::min(p, q) < extent; };
  return a.texture && a.address == b.address && near(a.x, b.x, size.width) && near(a.y, b.y, size.height) &&
         near(a.z, b.z, size.depth);
}

// The copy engine knows no standard swizzle; only programs convert to and from it.
void CopyDisjoint(PassRecorder& passes, const CopySide& dst, const CopySide& src, Extent3D size) {
  if (passes.List().IsCopy()) {
    if (dst.IsSwizzled() || src.IsSwizzled()) return passes.List().Fail(HResult::NotImplemented);
    return CopyRegionOnCopyEngine(passes.List(), dst, src, size, Predicated::Yes);
  }
  CopyRegionByDispatch(passes, dst, src, size);
}

// Threads run in no order, so the box moves in slabs that are no thicker than the move, the foremost first.
void CopyOverlapping(PassRecorder& passes, const CopySide& dst, const CopySide& src, Extent3D size) {
  struct Axis {
    u32 CopySide::*position;
    u32 Extent3D::*extent;
  };
  constexpr Axis kAxes[] = {
      {&CopySide::z, &Extent3D::depth}, {&CopySide::y, &Extent3D::height}, {&CopySide::x, &Extent3D::width}};
  for (const auto [position, extent] : kAxes) {
    if (dst.*position == src.*position) continue;
    const bool backwards = dst.*position > src.*position;
    // Moving 10 elements from x 0 to x 4 takes steps of 4 from the far end: 6 to 9, then 2 to 5,
    // then 0 and 1. No slab overwrites elements that are still to be read.
    const u32 step = backwards ? dst.*position - src.*position : src.*position - dst.*position;
    for (u32 done = 0; done < size.*extent; done += step) {
      CopySide to = dst, from = src;
      Extent3D slab = size;
      slab.*extent = std::min(step, size.*extent - done);
      const u32 start = backwards ? size.*extent - done - slab.*extent : done;
      to.*position += start;
      from.*position += start;
      // This slab writes where an earlier one read, so the earlier one must have finished.
      if (done != 0) passes.AwaitDispatches();
      CopyDisjoint(passes, to, from, slab);
    }
    // One axis is enough, as slabs that are disjoint on it are disjoint whatever the others do. If
    // the corners are equal, no axis is found and nothing needs to move.
    return;
  }
}

}  // namespace

CopySide CopySide::InTexture(const HwlZuResource& texture, SubresourceIndex index) {
  const MipLayout& mip = texture.Mip(index.mip);
  const bool isVolume = texture.Desc().dimension == LayoutDimension::Texture3D;
  // The address stays that of slice 0 and the slice goes into z, so the slice pitch must be the
  // distance between slices of this very plane.
  return {.texture = &texture,
          .mip = index.mip,
          .plane = index.plane,
          .address = texture.Address({.mip = index.mip, .plane = index.plane}),
          .elementBytes = ElementBytesOf(texture, index.plane),
          .rowPitch = mip.rowPitch,
          .slicePitch = index.plane == 1 ? mip.secondPlaneSliceSize
                        : isVolume       ? mip.sliceSize2D
                                         : mip.sliceSize,
          .z = index.slice,
          .swizzle = StandardSwizzleOf(texture, index.mip)};
}

CopySide CopySide::Moved(u32 dx, u32 dy, u32 dz) const {
  CopySide moved = *this;
  moved.x += dx;
  moved.y += dy;
  moved.z += dz;
  return moved;
}

bool CopySide::IsDepth24() const {
  return !depthAsStored && texture && texture->HasStencilPlane() && plane == 0 &&
         texture->Desc().formatClass == FormatClass::D32S8;
}

bool CopySide::IsOneRun(Extent3D size) const {
  const u64 rowBytes = u64{size.width} * elementBytes;
  // A pitch matters only from the second row or slice on, so a single row without a pitch is one
  // run.
  return (size.height == 1 || rowPitch == rowBytes) && (size.depth == 1 || slicePitch == rowBytes * size.height);
}

u32 BlockExtentOf(FormatClass formatClass) { return IsBlockCompressed(formatClass) ? kBlockExtent : 1; }

Extent3D ElementExtentOf(const HwlZuResource& texture, u32 level) {
  const MipLayout& mip = texture.Mip(level);
  const u32 block = BlockExtentOf(texture.Desc().formatClass);
  return {DivRoundUp(u32(mip.width), block), DivRoundUp(mip.height, block), mip.depth};
}

void CopyRegion(PassRecorder& passes, CopySide dst, CopySide src, Extent3D size) {
  if (size.IsEmpty()) return;
  if (dst.elementBytes != src.elementBytes || dst.IsMultisampled() != src.IsMultisampled() ||
      !TakePixelPairsAsElements(dst, src, size)) {
    return passes.List().Fail(HResult::InvalidArg);
  }

  // Only rows of linear memory, and the tiling of 12-byte elements, can be seen as narrower elements.
  const u32 unit = std::min(CommonUnitOf(dst), CommonUnitOf(src)), parts = src.elementBytes / unit;
  // Elements of 12 bytes at x 2, 10 wide, become 4-byte ones at x 6, 30 wide. Tiled 8-byte
  // elements against rows with a 20-byte pitch would need a unit of 4, so that copy fails.
  for (CopySide* side : {&dst, &src}) {
    if ((side->IsTiled() || side->IsSwizzled()) && CommonUnitOf(*side) != unit) {
      return passes.List().Fail(HResult::InvalidArg);
    }
    side->elementBytes = unit;
    side->x *= parts;
  }
  size.width *= parts;
  Overlap(dst, src, size) ? CopyOverlapping(passes, dst, src, size) : CopyDisjoint(passes, dst, src, size);
}

void CopyResource(PassRecorder& passes, const HwlZuResource& dst, const HwlZuResource& src) {
  if (src.IsBuffer()) {
    return CopyRegion(passes, CopySide::InRows(dst.Address(), 1), CopySide::InRows(src.Address(), 1),
                      {u32(src.Desc().width)});
  }
  for (u32 mip = 0; mip < src.Desc().mipCount; ++mip) {
    Extent3D size = ElementExtentOf(src, mip);
    // Slices lie along z as a volume's depth does, so a level goes as one box. Levels, slices and
    // planes are counted on the source, and the destination must match.
    size.depth *= src.Desc().arraySize;
    for (u32 plane = 0; plane <= u32{src.HasStencilPlane()}; ++plane) {
      if (mip != 0 || plane != 0) passes.AwaitDispatches();
      const SubresourceIndex first{.mip = mip, .plane = plane};
      CopyRegion(passes, CopySide::InTexture(dst, first), CopySide::InTexture(src, first), size);
    }
  }
}

}  // namespace qor
