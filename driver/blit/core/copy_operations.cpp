// The entries that copy between surfaces on the GPU: scaled image copies, same-format surface copies and row copies.
#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_format.h"
#include "driver/blit/core/linear_operations.h"
#include "driver/blit/core/video_planes.h"
#include "driver/blit/hwl/draw_targets.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitResult;

// The tiling tables give the mode, since a surface's own `tileMode` field counts only when its
// `tileIndex` is kNoTileIndex.
bool IsLinearGeneral(const BlitDevice& device, const BlitSurface& surface) {
  return device.Tiling().GetTileMode(surface) == BlitTileMode::LinearGeneral;
}

// Runs before any operation is built, so a refused copy has written nothing. It sees the client's
// own lists, before CopyImage puts whole-surface rectangles in place of empty ones.
BlitResult CheckCopy(const BlitDevice& device, const BlitCopyRequest& request, bool toDepth) {
  using enum BlitCopyFlag;
  // An empty destination list passes here, since it stands for the one whole rectangle.
  if (request.flags.Has(PointSampledOnce) && (request.flags.Has(Bilinear) || request.destRects.size() > 1))
    return NotSupported;
  // An empty source list passes with any number of destinations. Three sources against two
  // destinations fail, and so do sources given without destinations.
  if (!request.sourceRects.empty() && request.sourceRects.size() != request.destRects.size()) return Invalid;
  // KeepLayouts waives only the two layout tests below; the tests above hold for it too.
  if (request.flags.Has(KeepLayouts)) return Ok;
  const BlitSurface &source = request.source, &destination = request.destination;
  // Single linear rows pass both tests. A depth destination is exempt from the first one.
  if (!toDepth && IsLinearGeneral(device, destination) && destination.alignedHeight > 1) return NotSupported;
  if (IsLinearGeneral(device, source) && source.alignedHeight >= 2) return NotSupported;
  return Ok;
}

// A destination kept in planes is written by one pass for each plane of the mask, each drawing every rectangle again;
// any other destination by one pass. The operation keeps the progress of the last pass.
template <typename Pass>
BlitResult ForEachPlane(const BlitSurface& destination, u32 planeMask, BlitOperation& op, Pass&& pass) {
  // Here the plane mask is not read, and the progress is left as the caller set it.
  if (!destination.flags.Has(BlitSurfaceFlag::Secondary)) return pass();
  for (u32 plane = 0; plane < kBlitPlanes; ++plane) {
    // A mask of 0b0101 runs planes 0 and 2, in that order. A mask of 0 runs no pass and returns
    // Ok.
    if (ExtractBits(planeMask, plane, 1) == 0) continue;
    op.plane = plane;
    // Each plane draws the same list from its first rectangle, so the count left by the plane
    // before must not carry over.
    op.RestartProgress();
    QOR_TRY(pass());
  }
  return Ok;
}

}  // namespace

// A copy of rows of one linear row into another is a copy of memory: of each rectangle, or, with clip rectangles, of
// the part of each rectangle inside each clip rectangle, so that nothing outside them is written.
BlitResult BlitDevice::CopyRowAsMemory(BlitEngineContext& engine, const BlitSurface& source,
                                       const BlitSurface& destination, std::span<const BlitRect> sourceRects,
                                       std::span<const BlitRect> destRects, std::span<const BlitRect> clipRects,
                                       u32& done) const {
  if (sourceRects.size() != destRects.size()) return Invalid;
  const u32 bytes = Formats().ElementBytes(destination.format);
  // The formats may differ as long as their elements are equally large, because the bytes move
  // unconverted. CopyImage answers NotSupported by drawing the copy instead.
  if (bytes == 0 || bytes != Formats().ElementBytes(source.format)) return NotSupported;
  const auto copyPart = [&](BlitRect from, BlitRect to) -> BlitResult {
    // A part with nothing left inside the surfaces is no error, and its rectangle still counts as
    // done.
    if (!ClipToSurfaces(to, destination, &from, &source)) return Ok;
    // Only x enters the address, as both surfaces are one row: with 4-byte elements, x0 = 16
    // starts 64 bytes in. The product is taken in 64 bits so that it cannot wrap.
    BlitMemoryCopyRequest copy{.path = BlitPath::Draw,
                               .destination = {destination.memory + u64{u32(to.x0)} * bytes, destination.subresource},
                               .source = {source.memory + u64{u32(from.x0)} * bytes, source.subresource},
                               .byteCount = to.Width() * bytes};
    copy.flags.Set(MemoryCopyFlag::MarkDestination, destination.flags.Has(BlitSurfaceFlag::Marked));
    return CopyMemory(engine, copy);
  };
  for (size_t i = 0; i < destRects.size(); ++i) {
    const BlitRect& from = sourceRects[i];
    const BlitRect& to = destRects[i];
    // A memory copy cannot scale. The test comes inside the loop, so rectangles before a bad one
    // have already been copied and are counted in `done`.
    if (from.Width() != to.Width()) return Invalid;
    if (clipRects.empty()) {
      QOR_TRY(copyPart(from, to));
    } else {
      for (const BlitRect& clip : clipRects) {
        // The source moves by as much as the clip cuts from the left. With from 0..100, to 50..150
        // and clip 80..120, the shift is 30, and source 30..70 goes to 80..120.
        const i32 x0 = std::max(to.x0, clip.x0), x1 = std::min(to.x1, clip.x1);
        if (x1 <= x0 || std::max(to.y0, clip.y0) >= std::min(to.y1, clip.y1)) continue;
        const i32 shift = x0 - to.x0;
        QOR_TRY(copyPart({from.x0 + shift, from.y0, from.x0 + shift + (x1 - x0), from.y1}, {x0, to.y0, x1, to.y1}));
      }
    }
    // A rectangle that lies outside every clip rectangle is counted as well; one whose copy failed
    // part way is not.
    ++done;
  }
  return Ok;
}

// Tries the cheap memory copy for plain linear rows first. Otherwise it fills one operation from
// the request and runs it once, or once for each plane.
BlitResult BlitDevice::CopyImage(BlitEngineContext& engine, BlitCopyRequest& request) const {
  using enum BlitCopyFlag;
  const BlitRect wholeTarget = request.destination.Extent(), wholeSource = request.source.Extent();
  const bool whole = request.destRects.empty();
  // The spans may point at the two locals above, and the operation borrows them, so both must live
  // until the last pass ends.
  std::span<const BlitRect> destRects = whole ? std::span(&wholeTarget, 1) : request.destRects;
  std::span<const BlitRect> sourceRects = whole ? std::span(&wholeSource, 1) : request.sourceRects;
  // Set before the first check, so that an early return reports every rectangle as left.
  request.undone = u32(destRects.size());
  const bool toDepth = UsesMicroTileMode2(*this, request.destination);
  QOR_TRY(CheckCopy(*this, request, toDepth));
  engine.SetPredicated(request.flags.Has(Predicated));

  // The offsets go into copies, which leaves the client's surfaces unchanged.
  BlitSurface source = request.source, destination = request.destination;
  source.memory.address += request.sourceOffset;
  destination.memory.address += request.destinationOffset;
  // Any flag at all, KeepLayouts included, rules the memory copy out, since it can neither
  // convert, filter, turn nor blend.
  if (request.flags.Empty() && !toDepth && Tiling().IsLinearRow(source) && Tiling().IsLinearRow(destination)) {
    u32 done = 0;
    const BlitResult result = sourceRects.empty() ? Invalid
                                                  : CopyRowAsMemory(engine, source, destination, sourceRects, destRects,
                                                                    request.clipRects, done);
    // Only NotSupported falls through to the draw, which starts again from the first rectangle;
    // `done` is dropped. Success and all other errors are final.
    if (result != NotSupported) {
      request.undone = u32(destRects.size()) - done;
      return result;
    }
  }

  // A depth destination takes precedence over blending.
  const BlitKind kind = toDepth                      ? BlitKind::CopyToDepth
                        : request.flags.Has(Blended) ? BlitKind::CopyBlended
                                                     : BlitKind::Copy;
  BlitOperation op = NewOperation(engine, kind);
  op.sources = {&source, 1};
  if (toDepth) {
    op.depthTarget = &destination;
  } else {
    op.targets = {&destination, 1};
  }
  op.drawOptions.Set(BlitDrawOption::SrgbWrite, request.flags.Has(SrgbWrite));
  op.drawOptions.Set(BlitDrawOption::SrgbRead, request.flags.Has(SrgbRead));
  op.drawOptions.Set(BlitDrawOption::Bilinear, request.flags.Has(Bilinear));
  op.drawOptions.Set(BlitDrawOption::OwnDimensions, request.flags.Has(PointSampledOnce));
  op.drawOptions.Set(BlitDrawOption::MirrorX, request.flags.Has(MirrorX));
  op.drawOptions.Set(BlitDrawOption::MirrorY, request.flags.Has(MirrorY));
  op.drawOptions.Set(BlitDrawOption::CopyOption13, request.flags.Has(Option13));
  op.drawOptions.Set(BlitDrawOption::CopyOption14, request.flags.Has(Option14));
  op.drawOptions.Set(BlitDrawOption::ConstantAlpha, request.flags.Has(ConstantAlpha));
  op.drawOptions.Set(BlitDrawOption::AlphaSource, IsBlitAlphaFormat(source.format));
  op.drawOptions.Set(BlitDrawOption::RasterOverride, request.flags.Has(RasterOverride));
  op.drawOptions.Set(BlitDrawOption::PerPixelSampleTable, destination.flags.Has(BlitSurfaceFlag::PerPixelSamples));
  op.flags.Set(BlitFlag::Dither, request.flags.Has(Dither));
  op.flags.Set(BlitFlag::ConvertsSource, request.flags.Has(ConvertsSource));
  op.flags.Set(BlitFlag::TargetAsSource, request.flags.Has(TargetAsSource));
  op.flags.Set(BlitFlag::ColorMatrix, request.flags.Has(OwnColorMatrix));
  op.colorMatrix = request.colorMatrix;
  if (request.flags.Has(SkipsStartSync)) op.flags |= BlitFlag::SkipStartSync;
  if (request.flags.Has(SkipsEndSync)) op.flags |= BlitFlag::SkipEndSync;
  op.blendFactors = request.blendFactors;
  op.blendConstant = request.blendConstant;
  op.clearMask = request.writeMask != 0 ? request.writeMask : kAllChannels;
  op.clipRects = request.clipRects;
  // Whole turns drop out: a rotation of 5 counts as 1. Without either flag the request's rotation
  // is ignored.
  if (request.flags.HasAny(Rotated | RotatedSource)) op.rotation = request.rotation % 4;
  // Both mirrors together amount to a half turn, a start of 2 without mirroring; MirrorX alone has
  // the same start, mirrored.
  op.sourceSwizzle = CopySourceIndexMap(request.flags, request.rotation);
  if (request.flags.Has(Rotated)) {
    op.targetSwizzle = TurnedIndexMap(op.rotation);
    // A rotation of 4 becomes 0 and leaves the flag clear, as it does for the source below.
    op.flags.Set(BlitFlag::Rotated, op.rotation != 0);
  }
  op.flags.Set(BlitFlag::RotatedSource, request.flags.Has(RotatedSource) && op.rotation != 0);
  op.flags.Set(BlitFlag::RotatesClipRects, request.flags.Has(RotatesClipRects));
  op.destRects = {const_cast<BlitRect*>(destRects.data()), destRects.size()};
  op.sourceRects = {const_cast<BlitRect*>(sourceRects.data()), sourceRects.size()};

  const bool fromVideo = IsVideoFormat(source.format), toVideo = IsVideoFormat(destination.format);
  // Video can be written only from video; a copy from any other format is refused before anything
  // is drawn.
  if (!fromVideo && toVideo) return NotSupported;
  std::array<BlitRect, 1> clip{};
  // `clip` is declared outside the lambda so that the storage handed over here lasts through the
  // passes of all planes.
  if (!fromVideo) op.DrawClipRectsAsRects(clip);
  const BlitResult result = ForEachPlane(destination, request.planeMask, op, [&] {
    if (!fromVideo) return Execute(op);
    return toVideo ? CopyBetweenVideo(op, request.sourceOffset, request.destinationOffset) : CopyFromVideo(op);
  });
  // With several planes this is the count of the last pass that ran, as each pass restarts the
  // progress.
  request.undone = op.Undone();
  // An Ok that leaves rectangles undone becomes Failed, while an error keeps its own code.
  return result == Ok && request.undone != 0 ? BlitResult::Failed : result;
}

// Copies without scaling or conversion, so both formats must match and neither surface may be
// multisampled.
BlitResult BlitDevice::CopySurface(BlitEngineContext& engine, const BlitSurfaceCopyRequest& request) const {
  const BlitSurface &source = request.source, &destination = request.destination;
  if (source.format != destination.format || request.path == BlitPath::MemoryMover) return NotSupported;
  if (source.sampleCount > 1 || destination.sampleCount > 1) return NotSupported;
  // The destination list alone decides; source regions without destination regions are not read,
  // and the whole surface is copied.
  const bool regions = !request.destRegions.empty();
  if (regions && request.path != BlitPath::CopyEngine) return NotSupported;
  if (request.destRegions.size() > BlitSurfaceCopyRequest::kMaxRegions) return Invalid;
  if (IsLinearGeneral(*this, destination) && destination.alignedHeight > 1) return NotSupported;
  // The source is judged by whether it is tiled at all, not by the one linear mode that is tested
  // for the destination.
  if (!Tiling().IsTiled(source) && source.alignedHeight >= 2) return NotSupported;

  BlitSurface from = source, to = destination;
  BlitRect whole = source.Extent();
  BlitOperation op = NewOperation(engine, BlitKind::Copy);
  op.path = request.path;
  op.sources = {&from, 1};
  op.targets = {&to, 1};
  if (regions) {
    op.sourceRects = {const_cast<BlitRect*>(request.sourceRegions.data()), request.sourceRegions.size()};
    op.destRects = {const_cast<BlitRect*>(request.destRegions.data()), request.destRegions.size()};
    op.flags |= BlitFlag::Windows;
  } else {
    // Both sides share the source's extent, so a larger destination keeps its contents beyond it.
    op.sourceRects = op.destRects = {&whole, 1};
  }
  if (request.flags.Has(BlitSurfaceCopyFlag::Conditional)) {
    op.flags |= BlitFlag::Conditional;
    op.condition = request.condition;
  }
  op.flags.Set(BlitFlag::LeadingNop,
               request.path == BlitPath::CopyEngine && !request.flags.Has(BlitSurfaceCopyFlag::NoLeadingNop));
  engine.SetPredicated(request.flags.Has(BlitSurfaceCopyFlag::Predicated));
  return ForEachPlane(destination, request.planeMask, op, [&] { return Execute(op); });
}

BlitResult BlitDevice::CopyRows(BlitEngineContext& engine, const BlitRowCopyRequest& request) const {
  const BlitSurface &source = request.source, &destination = request.destination;
  if (source.format != destination.format || request.path == BlitPath::MemoryMover) return NotSupported;
  if (source.sampleCount > 1 || destination.sampleCount > 1) return NotSupported;
  // The sum is taken in 64 bits: in 32 bits, a first row of 0xFFFFFFFF plus 2 rows would wrap to 1
  // and pass.
  if (request.rowCount > source.height || u64{request.firstRow} + request.rowCount > destination.height) return Invalid;

  BlitSurface from = source, to = destination;
  BlitRect fromRect = BlitRect::OfSize(source.width, request.rowCount);
  // With firstRow 16 and rowCount 8, source rows 0 to 7 land in rows 16 to 23. Each side spans the
  // full width of its own surface.
  BlitRect toRect{0, i32(request.firstRow), i32(destination.width), i32(request.firstRow + request.rowCount)};
  BlitOperation op = NewOperation(engine, BlitKind::Copy);
  op.path = request.path;
  op.sources = {&from, 1};
  op.targets = {&to, 1};
  op.sourceRects = {&fromRect, 1};
  op.destRects = {&toRect, 1};
  QOR_TRY(Execute(op));
  // Execute may return Ok with work left over. The copy engine tells this by `remaining`, the
  // other paths by the count of finished rectangles, which must reach the single one given.
  const bool unfinished = request.path == BlitPath::CopyEngine ? op.remaining != 0 : op.rectsDone < 1;
  return unfinished ? WindowTooSmall : Ok;
}

}  // namespace qor
