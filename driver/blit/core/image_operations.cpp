// The entries that clear surfaces and make mip levels on the GPU.
#include <bit>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_format.h"
#include "driver/blit/core/video_planes.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {
namespace {

bool IsInverted(const BlitRect& rect) { return rect.x1 < rect.x0 || rect.y1 < rect.y0; }

bool Covers(const BlitRect& rect, const BlitSurface& surface) {
  return rect.x0 <= 0 && rect.y0 <= 0 && rect.x1 >= i32(surface.width) && rect.y1 >= i32(surface.height);
}

// Where several checks fail, the last of them answers.
BlitResult CheckClear(const BlitClearRequest& request, std::span<const BlitRect> rects) {
  BlitResult result = BlitResult::Ok;
  auto check = [&result](bool failed, BlitResult code) {
    if (failed) result = code;
  };
  const bool color = request.flags.Has(BlitClearFlag::Color);
  const bool depth = request.flags.HasAny(BlitClearFlag::Depth | BlitClearFlag::Stencil);
  const BlitSurface &target = request.colorTarget, &depthTarget = request.depthTarget;
  check(std::ranges::any_of(rects, IsInverted), BlitResult::Invalid);
  check(color && depth && target.sampleCount > 1 && depthTarget.sampleCount > 1 &&
            target.sampleCount != depthTarget.sampleCount,
        BlitResult::NotSupported);
  check(color && depth && target.Fragments() != target.sampleCount, BlitResult::NotSupported);
  // Fewer than two would make no pass at all, or wrap round to billions.
  check(request.passMode == kRepeatedClearPasses && request.passCount < 2, BlitResult::Invalid);
  // Only a fast clear of the whole surface may change its stored clear values; a partial fast clear leaves the rest
  // of the surface to them. A clear that writes its texels may take any value.
  if (depth && !Covers(rects[0], depthTarget)) {
    check(request.flags.Has(BlitClearFlag::FastDepth) && depthTarget.clearWords[0] != FloatBits(request.depth),
          BlitResult::Invalid);
    check(request.flags.Has(BlitClearFlag::FastStencil) && depthTarget.clearWords[1] != request.stencil,
          BlitResult::Invalid);
  }
  check(!color && request.endSlice > 1, BlitResult::Invalid);
  return result;
}

u32 PassesOf(const BlitClearRequest& request) {
  return request.passMode == kRepeatedClearPasses ? request.passCount - 1 : 1;
}

}  // namespace

BlitResult BlitDevice::Clear(BlitEngineContext& engine, BlitClearRequest& request) const {
  const BlitRect whole = (request.flags.Has(BlitClearFlag::Color) ? request.colorTarget : request.depthTarget).Extent();
  std::span<const BlitRect> rects = request.rects.empty() ? std::span<const BlitRect>(&whole, 1) : request.rects;
  request.undone = u32(rects.size());
  QOR_TRY(CheckClear(request, rects));
  engine.SetPredicated(request.flags.Has(BlitClearFlag::Predicated));

  BlitSurface target = request.colorTarget, depthTarget = request.depthTarget;
  std::array<BlitRect, 1> rowRect{};
  BlitOperation op = NewOperation(engine, BlitKind::Fill);
  op.flags |= request.flags.Has(BlitClearFlag::Color) ? BlitFlag::ClearColor : Flags<BlitFlag>();
  op.flags.Set(BlitFlag::ClearDepth, request.flags.Has(BlitClearFlag::Depth));
  op.flags.Set(BlitFlag::ClearStencil, request.flags.Has(BlitClearFlag::Stencil));
  op.flags.Set(BlitFlag::FastClear, request.flags.Has(BlitClearFlag::FastColor));
  op.flags.Set(BlitFlag::FastDepthClear, request.flags.Has(BlitClearFlag::FastDepth));
  op.flags.Set(BlitFlag::FastStencilClear, request.flags.Has(BlitClearFlag::FastStencil));
  op.drawOptions.Set(BlitDrawOption::SrgbWrite, request.flags.Has(BlitClearFlag::SrgbWrite));
  op.drawOptions.Set(BlitDrawOption::RasterOverride, request.flags.Has(BlitClearFlag::RasterOverride));
  if (request.flags.Has(BlitClearFlag::SkipsStartSync)) op.flags |= BlitFlag::SkipStartSync;
  if (request.flags.Has(BlitClearFlag::SkipsEndSync)) op.flags |= BlitFlag::SkipEndSync;
  op.clearMask = request.writeMask != 0 ? request.writeMask : kAllChannels;
  op.clipRects = request.clipRects;
  op.clearColor = request.color;
  if (request.flags.Has(BlitClearFlag::PackedColor)) {
    op.flags |= BlitFlag::PackedColor;
    op.packedColor = std::bit_cast<PackedBlitColor>(request.color);
  }
  op.depthClearValue = request.depth;
  op.stencilClearValue = request.stencil;
  op.rotation = request.rotation % 4;
  op.targetSwizzle = TurnedIndexMap(op.rotation);
  op.flags.Set(BlitFlag::Rotated, op.rotation != 0);
  op.flags.Set(BlitFlag::RotatesClipRects, request.flags.Has(BlitClearFlag::RotatesClipRects));
  op.rasterOp = request.rasterOp;
  // The sample tables are those of the target that the draw covers: a depth target's may be one for each GPU.
  if (request.flags.Has(BlitClearFlag::Color)) {
    op.targets = {&target, 1};
    op.TakeSamplesOf(target, false);
    if (request.endSlice != 0) {
      op.firstSlice = request.firstSlice;
      op.endSlice = request.endSlice;
    }
  }
  if (request.flags.HasAny(BlitClearFlag::Depth | BlitClearFlag::Stencil)) {
    op.depthTarget = &depthTarget;
    op.TakeSamplesOf(depthTarget, true);
  }
  std::span<const BlitRect> destRects = rects;
  // A single row is cleared from the rectangle's left end, as memory is.
  if (!op.targets.empty() && rects.size() == 1 && Tiling().IsLinearRow(target) && !op.Has(BlitFlag::KeepState)) {
    const u32 bytes = Formats().ElementBytes(target.format);
    const u32 left = u32(std::max(rects[0].x0, 0));
    target.memory.address += u64{left} * bytes;
    target.width = target.pitch =
        std::min(rects[0].Width(), request.colorTarget.width - std::min(left, request.colorTarget.width));
    rowRect[0] = BlitRect::OfSize(target.width, 1);
    destRects = rowRect;
  }
  op.destRects = {const_cast<BlitRect*>(destRects.data()), destRects.size()};
  std::array<BlitRect, 1> clip{};
  const bool video = !op.targets.empty() && IsVideoFormat(target.format);
  if (!video) op.DrawClipRectsAsRects(clip);
  BlitResult result = BlitResult::Ok;
  // The preparation of a pass rewrites its operation into the form that the shaders take, so each pass starts from the
  // clear as it was asked for.
  for (u32 pass = 0; pass < PassesOf(request) && result == BlitResult::Ok; ++pass) {
    BlitOperation run = op;
    run.RestartProgress();
    if (request.flags.Has(BlitClearFlag::NumbersPasses)) run.passIndex = pass + 1;
    result = !video ? Execute(run) : IsPlanarVideoFormat(target.format) ? ClearPlanarVideo(run) : ClearPackedVideo(run);
    op.TakeProgress(run);
  }
  request.undone = op.Undone();
  return result == BlitResult::Ok && request.undone != 0 ? BlitResult::Failed : result;
}

// Levels of single slices come one surface per slice; a volume's level is one surface, and slice s of the next level
// is filtered from its slices 2s and 2s + 1.
BlitResult BlitDevice::GenerateMips(BlitEngineContext& engine, const BlitMipRequest& request) const {
  if (request.levelCount < 2) return BlitResult::Ok;
  const bool volumes = !request.surfaces.empty() && request.surfaces[0].depth > 1;
  const u32 slices = volumes ? 1 : std::max(request.slicesPerLevel, 1u);
  if (request.surfaces.size() < u64{request.levelCount} * slices) return BlitResult::Invalid;
  engine.SetPredicated(request.flags.Has(BlitMipFlag::Predicated));
  for (u32 level = 0; level + 1 < request.levelCount; ++level) {
    const u32 targetSlices = volumes ? std::max(request.surfaces[level + 1].depth, 1u) : slices;
    for (u32 slice = 0; slice < targetSlices; ++slice) {
      const u32 surfaceSlice = volumes ? 0 : slice;
      BlitSurface source = request.surfaces[level + request.levelCount * surfaceSlice];
      BlitSurface target = request.surfaces[level + 1 + request.levelCount * surfaceSlice];
      if (volumes) {
        source.sliceOffset = std::min(2 * slice, std::max(source.depth, 1u) - 1);
        target.sliceOffset = slice;
      }
      BlitRect from = source.Extent(), to = target.Extent();
      BlitOperation op = NewOperation(engine, BlitKind::Copy);
      op.drawOptions.Set(BlitDrawOption::Bilinear, request.flags.Has(BlitMipFlag::Bilinear));
      op.drawOptions.Set(BlitDrawOption::SrgbWrite, request.flags.Has(BlitMipFlag::SrgbWrite));
      op.drawOptions.Set(BlitDrawOption::SrgbRead, request.flags.Has(BlitMipFlag::SrgbRead));
      op.drawOptions.Set(BlitDrawOption::AlphaSource, IsBlitAlphaFormat(request.surfaces[0].format));
      // The caches are flushed once a level is written, before the next reads it.
      op.flags.Set(BlitFlag::SkipStartSync, slice != 0);
      op.flags.Set(BlitFlag::SkipEndSync, slice + 1 != targetSlices);
      // Every copy after the first reserves through the client's alternate callback, when it has one.
      op.flags.Set(BlitFlag::AlternateReserve, callbacks_.reserveSpaceAlternate && (level != 0 || slice != 0));
      op.sources = {&source, 1};
      op.targets = {&target, 1};
      op.sourceRects = {&from, 1};
      op.destRects = {&to, 1};
      QOR_TRY(Execute(op));
    }
  }
  return BlitResult::Ok;
}

}  // namespace qor
