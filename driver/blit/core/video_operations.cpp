// Clears and copies of video surfaces, plane by plane, as surfaces of plain formats.
#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/video_planes.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {

constexpr u32 kMaxVideoRects = 8;

// The rectangles of a plane, which the clears and copies change.
struct PlaneRects {
  explicit PlaneRects(std::span<const BlitRect> from) : count(u32(from.size())) {
    std::ranges::copy(from, rects.begin());
  }
  std::span<BlitRect> Span() { return {rects.data(), count}; }
  void Halve() {
    for (BlitRect& rect : Span()) rect = {rect.x0 >> 1, rect.y0 >> 1, rect.x1 >> 1, rect.y1 >> 1};
  }

  std::array<BlitRect, kMaxVideoRects> rects{};
  u32 count;
};

namespace {

using enum BlitResult;

constexpr u32 kLumaPixelsPerDword = 4;
constexpr u32 kLumaPixelsPerVector = 16;

bool CoversWhole(std::span<const BlitRect> rects, const BlitSurface& surface) {
  return rects.size() == 1 && rects[0] == surface.Extent();
}

// A whole plane of bytes as dwords: four times fewer elements, each channel a copy of the value.
bool ViewAsDwords(const BlitTiling& tiling, BlitSurface& plane, std::span<BlitRect> rects) {
  if (plane.width % kLumaPixelsPerDword != 0 || !tiling.IsLinearLayoutAligned(plane, kLumaPixelsPerDword)) return false;
  plane.format = BlitFormat::R8G8B8A8Unorm;
  plane.width /= kLumaPixelsPerDword;
  plane.pitch /= kLumaPixelsPerDword;
  rects[0] = plane.Extent();
  return true;
}

// The 32-bit element of a packed format, by its order of components.
BlitColor PackedVideoColor(BlitFormat format, const BlitColor& c) {
  switch (format) {
    case BlitFormat::PackedYuyv: return {c[0], c[1], c[0], c[2]};
    case BlitFormat::PackedUyvy: return {c[1], c[0], c[2], c[0]};
    case BlitFormat::PackedYvyu: return {c[0], c[2], c[0], c[1]};
    case BlitFormat::PackedVyuy: return {c[2], c[0], c[1], c[0]};
    case BlitFormat::PackedVuya: return {c[2], c[1], c[0], c[3]};
    default: return c;
  }
}

// The routines work on copies of the rectangles, which hold no more than kMaxVideoRects: more are run a batch at a
// time, each batch with its source rectangles when the operation has them.
template <typename Run>
BlitResult InRectBatches(BlitOperation& op, Run&& run) {
  const bool withSources = !op.sourceRects.empty();
  if (withSources && op.sourceRects.size() != op.destRects.size()) return NotSupported;
  u32 done = 0;
  for (size_t first = 0; first < op.destRects.size(); first += kMaxVideoRects) {
    const size_t count = std::min<size_t>(kMaxVideoRects, op.destRects.size() - first);
    BlitOperation batch = op;
    batch.destRects = op.destRects.subspan(first, count);
    if (withSources) batch.sourceRects = op.sourceRects.subspan(first, count);
    batch.RestartProgress();
    const BlitResult result = run(batch);
    done += batch.rectsDone;
    op.rectsDone = done;
    QOR_TRY(result);
  }
  return Ok;
}

}  // namespace

BlitResult BlitDevice::ClearPlanarVideo(BlitOperation& op) const {
  if (op.destRects.size() > kMaxVideoRects)
    return InRectBatches(op, [this](BlitOperation& batch) { return ClearPlanarVideo(batch); });
  const BlitSurface video = op.Target();
  const BlitColor color = op.clearColor;
  const bool whole = CoversWhole(op.destRects, video);
  const u64 planeBytes = u64{video.pitch} * video.height;

  BlitSurface luma = video;
  luma.format = BlitFormat::R8Unorm;
  PlaneRects lumaRects(op.destRects);
  BlitOperation pass = op;
  pass.targets = {&luma, 1};
  pass.destRects = lumaRects.Span();
  pass.clearColor = {color[0], color[0], color[0], color[0]};
  if (whole && ViewAsDwords(Tiling(), luma, lumaRects.Span())) pass.flags |= BlitFlag::Retyped;
  QOR_TRY(Execute(pass));

  BlitSurface chroma = video;
  chroma.width /= 2;
  chroma.height /= 2;
  chroma.pitch /= 2;
  chroma.alignedHeight /= 2;
  chroma.memory.address += planeBytes;
  PlaneRects chromaRects(op.destRects);
  chromaRects.Halve();
  return ClearChroma(op, chroma, chromaRects);
}

BlitResult BlitDevice::ClearChroma(BlitOperation& op, BlitSurface& chroma, PlaneRects& chromaRects) const {
  const BlitColor color = op.clearColor;
  const BlitFormat format = op.Target().format;
  const bool whole = CoversWhole(op.destRects, op.Target());
  const u64 planeBytes = u64{op.Target().pitch} * op.Target().height;
  BlitOperation pass = op;
  pass.targets = {&chroma, 1};
  pass.destRects = chromaRects.Span();
  if (format != BlitFormat::ThreePlanes) {
    chroma.format = BlitFormat::R8G8Unorm;
    pass.clearColor = format == BlitFormat::TwoPlanesVu ? BlitColor{color[2], color[1]} : BlitColor{color[1], color[2]};
    QOR_TRY(Execute(pass));
    op.TakeProgress(pass);
    return Ok;
  }
  chroma.format = BlitFormat::R8Unorm;
  pass.clearColor.fill(color[2]);
  // Both chroma planes at once, when they take one value.
  if (whole && color[1] == color[2]) {
    chroma.height *= 2;
    chroma.alignedHeight *= 2;
    chromaRects.rects[0].y1 *= 2;
    if (ViewAsDwords(Tiling(), chroma, chromaRects.Span())) pass.flags |= BlitFlag::Retyped;
    QOR_TRY(Execute(pass));
    op.TakeProgress(pass);
    return Ok;
  }
  QOR_TRY(Execute(pass));
  pass.RestartProgress();
  chroma.memory.address += planeBytes / 4;
  pass.clearColor.fill(color[1]);
  QOR_TRY(Execute(pass));
  op.TakeProgress(pass);
  return Ok;
}

BlitResult BlitDevice::ClearPackedVideo(BlitOperation& op) const {
  if (op.destRects.size() > kMaxVideoRects)
    return InRectBatches(op, [this](BlitOperation& batch) { return ClearPackedVideo(batch); });
  const BlitFormat format = op.Target().format;
  std::array<BlitSurface, 3> planes{op.Target()};
  SplitVideoPlanes(format, 0, planes, PlaneSplit::PackedTarget);
  planes[0].format = BlitFormat::R8G8B8A8Unorm;
  PlaneRects rects(op.destRects);
  if (IsPacked422Format(format)) {
    for (BlitRect& rect : rects.Span()) rect = {rect.x0 / 2, rect.y0, rect.x1 / 2, rect.y1};
  }
  BlitOperation pass = op;
  pass.targets = {&planes[0], 1};
  pass.destRects = rects.Span();
  pass.clearColor = PackedVideoColor(format, op.clearColor);
  const BlitResult result = Execute(pass);
  op.TakeProgress(pass);
  return result;
}

BlitResult BlitDevice::CopyFromVideo(BlitOperation& op) const {
  std::array<BlitSurface, 3> planes{op.Source()};
  SplitVideoPlanes(op.Source().format, 0, planes, PlaneSplit::Planes);
  BlitOperation pass = op;
  pass.kind = BlitKind::CopyFromVideo;
  // A caller that gives no conversion of its own takes the device's.
  if (!pass.Has(BlitFlag::ColorMatrix) || !pass.colorMatrix) pass.colorMatrix = &kYuvToRgb;
  pass.flags |= BlitFlag::ColorMatrix;
  pass.sources = {planes.data(), op.Source().format == BlitFormat::ThreePlanes ? 3u : 2u};
  const BlitResult result = Execute(pass);
  op.TakeProgress(pass);
  return result;
}

BlitResult BlitDevice::CopyBetweenVideo(BlitOperation& op, u64 sourceOffset, u64 targetOffset) const {
  const BlitFormat from = op.Source().format, to = op.Target().format;
  if (IsPlanarVideoFormat(from) && IsPlanarVideoFormat(to)) return CopyPlanarVideo(op, sourceOffset, targetOffset);
  // Planes convert into the packed 4:2:2 layout of Y0, U, Y1 and V alone; a packed source into any packed layout.
  if (IsPlanarVideoFormat(from) ? to != BlitFormat::PackedYuyv : IsPlanarVideoFormat(to)) return NotSupported;
  if (op.destRects.size() > kMaxVideoRects)
    return InRectBatches(op, [&](BlitOperation& batch) { return CopyBetweenVideo(batch, sourceOffset, targetOffset); });

  std::array<BlitSurface, 3> sources{op.Source()}, targets{op.Target()};
  SplitVideoPlanes(from, 0, sources, PlaneSplit::Planes);
  SplitVideoPlanes(to, 0, targets, PlaneSplit::PackedTarget);
  // Each element of a 4:2:2 target holds two pixels of the source.
  PlaneRects elements(op.destRects);
  if (IsPacked422Format(to)) {
    for (BlitRect& rect : elements.Span()) rect = {rect.x0 / 2, rect.y0, rect.x1 / 2, rect.y1};
  }
  BlitOperation pass = op;
  pass.kind = BlitKind::ConvertPacked;
  pass.sources = {sources.data(), from == BlitFormat::ThreePlanes ? 3u : 2u};
  pass.targets = {targets.data(), 1};
  if (pass.sourceRects.empty()) pass.sourceRects = op.destRects;
  pass.destRects = elements.Span();
  const BlitResult result = Execute(pass);
  op.TakeProgress(pass);
  return result;
}

// Luma and chroma planes lie back to back, so a whole surface is one copy of its bytes in 1.5 times its rows.
BlitResult BlitDevice::CopyPlanarVideo(BlitOperation& op, u64 sourceOffset, u64 targetOffset) const {
  const BlitSurface &source = op.Source(), &target = op.Target();
  if (op.sourceRects.size() != op.destRects.size()) return NotSupported;
  if (op.destRects.size() > kMaxVideoRects)
    return InRectBatches(op, [&](BlitOperation& batch) { return CopyPlanarVideo(batch, sourceOffset, targetOffset); });
  const bool whole = op.destRects.size() == 1 && op.sourceRects.size() == 1 && op.sourceRects[0] == op.destRects[0] &&
                     CoversWhole(op.destRects, target) && CoversWhole(op.sourceRects, source);
  if (source.format != target.format) return NotSupported;
  for (u32 multiple : {kLumaPixelsPerVector, kLumaPixelsPerDword}) {
    if (!whole || source.width % multiple != 0 || !Tiling().IsLinearLayoutAligned(source, multiple) ||
        !Tiling().IsLinearLayoutAligned(target, multiple))
      continue;
    std::array<BlitSurface, 2> surfaces{source, target};
    for (BlitSurface& surface : surfaces) {
      surface.format = multiple == kLumaPixelsPerVector ? BlitFormat::R32G32B32A32Uint : BlitFormat::R32Uint;
      surface.width /= multiple;
      surface.pitch /= multiple;
      surface.height = surface.alignedHeight = surface.height * 3 / 2;
    }
    BlitRect rect = surfaces[1].Extent();
    BlitOperation pass = op;
    pass.flags |= BlitFlag::Retyped;
    pass.sources = {&surfaces[0], 1};
    pass.targets = {&surfaces[1], 1};
    pass.sourceRects = pass.destRects = {&rect, 1};
    QOR_TRY(Execute(pass));
    op.TakeProgress(pass);
    return Ok;
  }

  // A surface met at an offset has its chroma planes where the split puts them for that offset.
  std::array<BlitSurface, 3> from{source}, to{target};
  SplitVideoPlanes(source.format, sourceOffset, from, PlaneSplit::Planes);
  SplitVideoPlanes(target.format, targetOffset, to, PlaneSplit::Planes);
  const bool threePlanes = source.format == BlitFormat::ThreePlanes;
  from[0].format = to[0].format = BlitFormat::R8Unorm;
  for (u32 plane : {1u, 2u})
    from[plane].format = to[plane].format = threePlanes ? BlitFormat::R8Unorm : BlitFormat::R8G8Unorm;
  const u32 planes = threePlanes ? 3 : 2;
  for (u32 plane = 0; plane < planes; ++plane) {
    PlaneRects sourceRects(op.sourceRects), destRects(op.destRects);
    if (plane != 0) {
      sourceRects.Halve();
      destRects.Halve();
    }
    BlitOperation pass = op;
    pass.RestartProgress();
    pass.sources = {&from[plane], 1};
    pass.targets = {&to[plane], 1};
    pass.sourceRects = sourceRects.Span();
    pass.destRects = destRects.Span();
    // The planes are one copy: it synchronises before the first and after the last, unless its caller does.
    pass.flags.Set(BlitFlag::SkipStartSync, plane != 0 || op.Has(BlitFlag::SkipStartSync));
    pass.flags.Set(BlitFlag::SkipEndSync, plane + 1 != planes || op.Has(BlitFlag::SkipEndSync));
    QOR_TRY(Execute(pass));
    op.TakeProgress(pass);
  }
  return Ok;
}

}  // namespace qor
