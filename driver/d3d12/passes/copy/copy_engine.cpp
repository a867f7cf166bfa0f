// Copies on the copy engine. Its windows must be aligned to dwords, and between two tiled surfaces to micro tiles; the
// others go row by row, or through rows in the list's embedded data.
#include "driver/d3d12/passes/copy/copy_region.h"
#include "driver/d3d12/passes/pass_recorder.h"

namespace qor {
namespace {

using pm4::CopyDirection;
using pm4::CopySurface;

constexpr u32 kDwordBytes = sizeof(u32);
constexpr u32 kMaxWindowPitch = 16384;
constexpr u32 kMaxWindowExtent = 8192;
constexpr u32 kStagingBytes = 16384;
// In dwords: under a predicate, Write builds a packet in an array of this size first, so none may
// be longer.
constexpr u32 kLongestCopyPacket = 16;

// Describes the whole level, with the window's corner as coordinates. A slice's bytes over a row's
// give the height in rows of elements. The side's row pitch is the level's rowPitch for either
// plane, so the second plane takes mip.pitch rather than a quotient of bytes.
CopySurface TiledSurfaceOf(const CopySide& side) {
  const ResourceLayout& layout = side.texture->Layout();
  const MipLayout& mip = layout.mips[side.mip];
  CopySurface surface{.address = side.address,
                      .pitch = side.plane == 1 ? mip.pitch : mip.rowPitch / side.elementBytes,
                      .height = u32(mip.sliceSize2D / mip.rowPitch),
                      .elementBytes = side.elementBytes,
                      .x = side.x,
                      .y = side.y,
                      .slice = side.z,
                      .arrayMode = ArrayMode(pm4::ToHwTileMode(mip.tileMode)),
                      .microType = layout.codes.microType,
                      .tiling = layout.codes.tile};
  if (side.plane == 1) surface.tiling.tileSplit = layout.codes.secondPlaneTileSplit;
  // Thick micro tiles hold only for a level whose own tile mode is thick; any other level of such
  // a texture is described as thin.
  if (surface.microType == MicroTileType::Thick && !IsThick(mip.tileMode)) surface.microType = MicroTileType::Thin;
  return surface;
}

CopySurface LinearSurfaceOf(const CopySide& side, u32 height) {
  return {side.Corner(), side.rowPitch / side.elementBytes, height, side.elementBytes};
}

bool FitsWindow(const CopySide& side, u32 width) {
  if ((width * side.elementBytes) % kDwordBytes != 0) return false;
  if (side.IsTiled()) return (side.x * side.elementBytes) % kDwordBytes == 0;
  // Or-ing address and pitch tests both at once. Rows made without a pitch have 0 here and never
  // go as a window.
  return (side.Corner() | side.rowPitch) % kDwordBytes == 0 && side.rowPitch != 0 &&
         side.rowPitch / side.elementBytes <= kMaxWindowPitch;
}

bool ShareMicroTiles(const CopySurface& a, const CopySurface& b, u32 width, u32 height) {
  return (a.x | a.y | b.x | b.y | width | height) % kMicroTileWidth == 0 && a.arrayMode == b.arrayMode &&
         a.microType == b.microType && a.tiling == b.tiling;
}

class HwlZuCopyEngine {
 public:
  HwlZuCopyEngine(HwlZuCmdList& list, Predicated predicated)
      : list_(list), predicate_(predicated == Predicated::Yes ? list.CopyPredicate() : 0) {}

  void CopyBytes(GpuAddress dst, GpuAddress src, u64 byteCount) {
    // Pieces count bytes in both forms. One address or count that is off a dword turns the whole
    // copy to the byte form, whose limit comes from the list. A count of 0 writes nothing.
    const bool inDwords = (dst | src | byteCount) % kDwordBytes == 0;
    const u32 longest = inDwords ? pm4::CopyWriter::kMaxDwordCopy : list_.Copy().MaxByteCopy();
    for (u64 done = 0; done < byteCount;) {
      const u32 piece = u32(std::min<u64>(byteCount - done, longest));
      Write([&](pm4::CopyWriter& out) {
        inDwords ? out.CopyDwords(dst + done, src + done, piece) : out.CopyBytes(dst + done, src + done, piece);
      });
      done += piece;
    }
  }

  // Takes the most direct way that the two sides allow. Staging calls back here with linear rows
  // in place of a tiled side, so the recursion ends: a tiled source is read out first, a tiled
  // destination is then filled from rows, and two linear sides that do not fit a window go row by
  // row.
  void CopyWindow(const CopySide& dst, const CopySide& src, u32 width, u32 height) {
    if (dst.IsTiled() && src.IsTiled()) {
      const CopySurface to = TiledSurfaceOf(dst), from = TiledSurfaceOf(src);
      if (ShareMicroTiles(to, from, width, height)) {
        return Write([&](pm4::CopyWriter& out) { out.CopyBetweenTiled(to, from, width, height); });
      }
    } else if (FitsWindow(dst, width) && FitsWindow(src, width)) {
      return CopyAlignedWindow(dst, src, width, height);
    }
    if (src.IsTiled()) return ReadThroughStaging(dst, src, width, height);
    if (dst.IsTiled()) return WriteThroughStaging(dst, src, width, height);
    for (u32 y = 0; y < height; ++y) {
      CopyBytes(dst.Moved(0, y).Corner(), src.Moved(0, y).Corner(), u64{width} * src.elementBytes);
    }
  }

 private:
  // One packet, which under predication runs only when the list's predicate lets it. The staging copies are
  // predicated too: they only move bytes on the way to a copy that is.
  template <typename Packet>
  void Write(Packet packet) {
    CommandStreams::CopyPackets out = list_.Copy();
    if (!predicate_) return packet(out);
    // The conditional packet needs the size of what it guards, so that is built aside first and
    // appended right behind it.
    std::array<u32, kLongestCopyPacket> words;
    pm4::CopyWriter staged(out.Format(), words);
    packet(staged);
    out.ConditionalExecute(predicate_, staged.Size());
    out.Append(staged.Written());
  }

  // At most one side may be tiled; with two, the source would be taken for linear rows.
  void CopyAlignedWindow(const CopySide& dst, const CopySide& src, u32 width, u32 height) {
    Write([&](pm4::CopyWriter& out) {
      if (dst.IsTiled()) {
        out.CopyTiledWindow(TiledSurfaceOf(dst), LinearSurfaceOf(src, height), CopyDirection::ToTiled, width, height);
      } else if (src.IsTiled()) {
        out.CopyTiledWindow(TiledSurfaceOf(src), LinearSurfaceOf(dst, height), CopyDirection::FromTiled, width, height);
      } else {
        out.CopyLinearWindow(LinearSurfaceOf(dst, height), LinearSurfaceOf(src, height), width, height);
      }
    });
  }

  // A band of rows of a tiled window, widened to whole dwords, and its place in staging memory.
  struct Band {
    CopySide tiled, staging;
    u32 width, height;
    u32 margin;  // elements before the window
    u32 top;
  };

  template <typename Action>
  void ForEachBand(GpuAddress& memory, CopySide tiled, u32 width, u32 height, Action action) {
    // One-byte elements at x 5, 6 wide, get a margin of 1 and a band 8 wide from x 4. Staging
    // holds 2048 such rows, so a height of 5000 goes as 2048, 2048 and 904. A row larger than
    // staging goes alone.
    const u32 bytes = tiled.elementBytes, perDword = DivRoundUp(kDwordBytes, bytes);
    const u32 margin = tiled.x % perDword, wide = AlignUp(margin + width, perDword);
    const u32 rows = std::max(kStagingBytes / (wide * bytes), 1u);
    // The first window of a copy is its widest.
    if (!memory) memory = list_.Embed(std::max(kStagingBytes, wide * bytes) / kDwordBytes).address;
    tiled.x -= margin;
    for (u32 top = 0; top < height; top += rows) {
      action(Band{tiled.Moved(0, top), CopySide::InRows(memory, bytes, wide * bytes), wide,
                  std::min(rows, height - top), margin, top});
    }
  }

  void ReadThroughStaging(const CopySide& dst, const CopySide& src, u32 width, u32 height) {
    ForEachBand(readStaging_, src, width, height, [&](const Band& band) {
      CopyAlignedWindow(band.staging, band.tiled, band.width, band.height);
      CopyWindow(dst.Moved(0, band.top), band.staging.Moved(band.margin, 0), width, band.height);
    });
  }

  void WriteThroughStaging(const CopySide& dst, const CopySide& src, u32 width, u32 height) {
    ForEachBand(writeStaging_, dst, width, height, [&](const Band& band) {
      // The widened band is written back whole, so the window's neighbours must be read in first,
      // or old staging bytes would replace them. Equal widths mean a margin of 0 and no neighbours
      // to keep.
      if (band.width != width) CopyAlignedWindow(band.staging, band.tiled, band.width, band.height);
      CopyWindow(band.staging.Moved(band.margin, 0), src.Moved(0, band.top), width, band.height);
      CopyAlignedWindow(band.tiled, band.staging, band.width, band.height);
    });
  }

  HwlZuCmdList& list_;
  GpuAddress predicate_;
  // Two memories, because a copy between tiled surfaces may fill the write staging from the read
  // staging. Each is embedded at its first use and serves the later windows too.
  GpuAddress readStaging_ = 0, writeStaging_ = 0;
};

// The engine knows nothing of samples, so it can only move whole slices between textures that are laid out alike.
bool AreWholeSlices(const CopySide& dst, const CopySide& src, Extent3D size) {
  const Extent3D whole = ElementExtentOf(*src.texture, src.mip);
  return size.width == whole.width && size.height == whole.height && dst.slicePitch == src.slicePitch &&
         dst.texture->Layout().codes == src.texture->Layout().codes && dst.z == src.z;
}

}  // namespace

void CopyRegionOnCopyEngine(HwlZuCmdList& list, const CopySide& dst, const CopySide& src, Extent3D size,
                            Predicated predicated) {
  HwlZuCopyEngine engine(list, predicated);
  if (src.IsMultisampled()) {
    if (!AreWholeSlices(dst, src, size)) return list.Fail(HResult::InvalidArg);
    return engine.CopyBytes(dst.Corner(), src.Corner(), size.depth * src.slicePitch);
  }
  // Depth held as floats would have to be converted to or from the 24-bit integers of the rows,
  // which moving bytes cannot do. Between two textures no conversion is asked for.
  if ((src.IsDepth24() && !dst.texture) || (dst.IsDepth24() && !src.texture)) return list.Fail(HResult::NotImplemented);
  if (!dst.IsTiled() && !src.IsTiled() && dst.IsOneRun(size) && src.IsOneRun(size)) {
    return engine.CopyBytes(dst.Corner(), src.Corner(), u64{size.width} * size.height * size.depth * src.elementBytes);
  }
  // A width of 10000 goes as 8192 and 1808. Steps of 8192 elements leave every window as aligned
  // to dwords as the first.
  for (u32 z = 0; z < size.depth; ++z) {
    for (u32 y = 0; y < size.height; y += kMaxWindowExtent) {
      for (u32 x = 0; x < size.width; x += kMaxWindowExtent) {
        engine.CopyWindow(dst.Moved(x, y, z), src.Moved(x, y, z), std::min(size.width - x, kMaxWindowExtent),
                          std::min(size.height - y, kMaxWindowExtent));
      }
    }
  }
}

}  // namespace qor
