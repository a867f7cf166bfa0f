// Copies on the graphics and compute engines: one thread moves one element between two raw views.
#include "driver/d3d12/passes/copy/copy_region.h"
#include "driver/d3d12/passes/pass_recorder.h"

namespace qor {
namespace {

using enum PassProgram;

// The values index both dimensions of kBoxPrograms, so the order here and in the table must change
// together.
enum class Shape : u32 { Rows, Plane, Volume, Swizzled };

// By the shapes of the source and of the destination.
constexpr PassProgram kBoxPrograms[4][4] = {
    {CopyRowsToRows, CopyRowsToPlane, CopyRowsToVolume, CopyRowsToSwizzled},
    {CopyPlaneToRows, CopyPlaneToPlane, CopyPlaneToVolume, CopyPlaneToSwizzled},
    {CopyVolumeToRows, CopyVolumeToPlane, CopyVolumeToVolume, CopyVolumeToSwizzled},
    {CopySwizzledToRows, CopySwizzledToPlane, CopySwizzledToVolume, CopySwizzledToSwizzled}};

struct BoxView {
  Shape shape;
  ImageDescriptor descriptor;
  u32 x, y, z;  // an image's corner; of rows, the elements from one to the next on each axis
  SwizzledTiles tiles{};
};

// Describes one side of a copy as the box programs expect it. `size` is used only for rows, where
// it bounds the buffer, and its height and depth must be at least one.
BoxView ViewOf(const PassRecorder& passes, const CopySide& side, Extent3D size) {
  const u32 bytes = side.elementBytes;
  if (side.IsSwizzled()) {
    const HwlZuResource& texture = *side.texture;
    const u64 levelBytes = texture.Mip(side.mip).sliceSize * texture.Desc().arraySize;
    return {Shape::Swizzled, passes.RawBuffer(side.address, levelBytes / bytes, bytes), side.x, side.y, side.z,
            *side.swizzle};
  }
  if (!side.IsTiled()) {
    // The buffer ends with the last element of the last row, not with a full pitch. For 4-byte
    // elements, 16 by 8 by 1 with a row pitch of 256, that is 7 * 256 + 64 = 1856 bytes or 464
    // elements, with steps of 1 and 64.
    const u64 span = side.Moved(size.width, size.height - 1, size.depth - 1).Corner() - side.Corner();
    return {Shape::Rows, passes.RawBuffer(side.Corner(), span / bytes, bytes), 1, side.rowPitch / bytes,
            u32(side.slicePitch / bytes)};
  }
  // For a multisampled texture the view itself selects the slice, which leaves z at 0 and the
  // third axis free for the samples.
  const u32 slice = side.IsMultisampled() ? side.z : 0;
  return {IsAddressedAsVolume(*side.texture) ? Shape::Volume : Shape::Plane,
          BuildImageDescriptor(RawImageViewOf(*side.texture, {side.mip, slice, side.plane})), side.x, side.y,
          side.z - slice};
}

void CopyBox(PassRecorder& passes, const CopySide& dst, const CopySide& src, Extent3D size) {
  const BoxView to = ViewOf(passes, dst, size), from = ViewOf(passes, src, size);
  // The programs for 24-bit depth apply only if the other side is a buffer. Between two textures
  // the table decides, with the source as its first index.
  const PassProgram program = src.IsDepth24() && !dst.texture ? CopyDepth24ToRows
                              : dst.IsDepth24() && !src.texture
                                  ? CopyRowsToDepth24
                                  : kBoxPrograms[ToUnderlying(from.shape)][ToUnderlying(to.shape)];
  // The destination comes before the source, in the same order as the descriptors below, although
  // the table is indexed the other way round.
  const u32 constants[] = {to.x,
                           to.y,
                           to.z,
                           0,
                           from.x,
                           from.y,
                           from.z,
                           0,
                           size.width,
                           size.height,
                           0,
                           0,
                           to.tiles[0],
                           to.tiles[1],
                           to.tiles[2],
                           to.tiles[3],
                           from.tiles[0],
                           from.tiles[1],
                           from.tiles[2],
                           from.tiles[3]};
  // Counts the constants up to the height. The tiles start at the twelfth, so a copy with a
  // swizzled side passes the whole array.
  constexpr size_t kUnswizzledConstants = 10;
  const bool swizzles = dst.IsSwizzled() || src.IsSwizzled();
  passes.Dispatch(program, size, {to.descriptor, from.descriptor},
                  std::span(constants).first(swizzles ? std::size(constants) : kUnswizzledConstants));
}

void CopyBytes(PassRecorder& passes, GpuAddress dst, GpuAddress src, u64 byteCount) {
  // The lowest set bit of the combined value is the largest power of two that divides both
  // addresses and the size, and including 4 caps it there. Addresses 0x1002 and 0x2000 with 6
  // bytes give units of 2 and a count of 3.
  const u32 unit = 1u << std::countr_zero(dst | src | byteCount | sizeof(u32));
  const u32 count = u32(byteCount / unit);
  passes.Dispatch(CopyRun, {count}, {passes.RawBuffer(dst, count, unit), passes.RawBuffer(src, count, unit)},
                  {FoldedRowWidth(CopyRun, count)});
}

}  // namespace

void CopyRegionByDispatch(PassRecorder& passes, const CopySide& dst, const CopySide& src, Extent3D size) {
  const auto isRows = [](const CopySide& side) { return !side.IsTiled() && !side.IsSwizzled(); };
  // If the box is gapless on both sides, its shape no longer matters and it is copied as one run,
  // in units of up to four bytes.
  if (isRows(dst) && isRows(src) && dst.IsOneRun(size) && src.IsOneRun(size)) {
    return CopyBytes(passes, dst.Corner(), src.Corner(), u64{size.width} * size.height * size.depth * src.elementBytes);
  }
  if (!src.IsMultisampled()) return CopyBox(passes, dst, src, size);
  // The depth of the size counts slices here, but in each CopyBox it counts samples. Three slices
  // of four samples take three dispatches of depth 4.
  for (u32 slice = 0; slice < size.depth; ++slice) {
    CopyBox(passes, dst.Moved(0, 0, slice), src.Moved(0, 0, slice),
            {size.width, size.height, src.texture->Desc().sampleCount});
  }
}

}  // namespace qor
