// The resolve entry: one draw by the colour hardware or by a shader that reads the samples, or a sequence of passes.
#include "driver/blit/core/blit_device.h"
#include "driver/blit/hwl/draw_targets.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitResult;
using enum BlitResolveMode;

// The reconstruction reads as many fragments as its shaders were made for.
bool HasReconstructibleFragments(BlitResolveMode mode, u32 samples, u32 fragments) {
  // The accepted pairs leave at most 8 samples without a colour of their own (16 samples with 8
  // fragments), which is the limit of FindCoverageSampleNeighbours. Fewer fragments than samples
  // need the fragment mask.
  switch (samples) {
    case 4: return fragments == 4;
    case 8: return fragments == 8 || (mode == FragmentMask && fragments == 4);
    case 16: return mode == FragmentMask && fragments == 8;
    default: return false;
  }
}

bool HasStencil(const BlitSurface& surface) {
  using enum BlitFormat;
  // Stencil may have an allocation of its own or share the depth format.
  return surface.stencil.allocation ||
         IsOneOf(surface.format, D32FloatS8X24, D32FloatS8, D24UnormS8, D24FloatS8, D16UnormS8);
}

BlitResult CheckResolve(const BlitDevice& device, const BlitResolveRequest& request, u32 samples,
                        BlitResolveVariant variant) {
  const BlitSurface &source = request.source, &destination = request.destination;
  // The variant is the one Resolve settled on, so a request for reconstruction that was turned
  // into an average is not held to these counts.
  if (variant == BlitResolveVariant::Reconstruct && IsOneOf(request.mode, Shader, FragmentMask) &&
      !HasReconstructibleFragments(request.mode, samples, source.Fragments()))
    return NotSupported;
  // For colour it is all channels or nothing, and 0 stands for all. A depth-stencil resolve uses
  // the mask to pick aspects instead.
  if (request.mode != DepthStencil && request.channelMask != 0 && request.channelMask != kAllChannels)
    return NotSupported;
  if (IsOneOf(request.mode, Hardware, TwoStep) && !CanResolveInHardware(device, source, destination))
    return NotSupported;
  const bool depth = IsBlitDepthStencilFormat(source.format) || IsBlitDepthStencilFormat(destination.format);
  // Outside the depth-stencil mode, depth formats pass only through the shader, and only when one
  // sample is asked for.
  if (depth && request.mode != DepthStencil && !(request.mode == Shader && samples == 1)) return NotSupported;
  return Ok;
}

}  // namespace

BlitResult BlitDevice::Resolve(BlitEngineContext& engine, const BlitResolveRequest& request) const {
  if (request.mode == None) return Ok;
  const u32 samples = request.sampleCount != 0 ? request.sampleCount : request.source.sampleCount;
  // Asking for another sample count than the source has rules out reconstruction: 4 samples of an
  // 8-sample source are averaged, whatever variant was requested.
  const BlitResolveVariant variant =
      samples != request.source.sampleCount ? BlitResolveVariant::Average : request.variant;
  QOR_TRY(CheckResolve(*this, request, samples, variant));
  engine.SetPredicated(request.flags.Has(BlitResolveFlag::Predicated));

  // Working copies, since the request is const and the operation needs surfaces it may change.
  BlitSurface source = request.source, destination = request.destination;
  BlitRect whole = destination.Extent();
  BlitOperation op = NewOperation(engine, BlitKind::Resolve);
  op.drawOptions.Set(BlitDrawOption::SrgbRead | BlitDrawOption::SrgbWrite, request.flags.Has(BlitResolveFlag::Srgb));
  op.drawOptions.Set(BlitDrawOption::ResolveOption2, request.flags.Has(BlitResolveFlag::Option2));
  op.drawOptions.Set(BlitDrawOption::ResolveOption3, request.flags.Has(BlitResolveFlag::Option3));
  op.sources = {&source, 1};
  // In this case the colour target is left empty, and code that gets the operation must check for
  // that before it calls Target().
  if (request.mode != DepthStencil && UsesMicroTileMode2(*this, destination)) {
    op.depthTarget = &destination;
  } else {
    op.targets = {&destination, 1};
  }
  // Source and destination share one rectangle of the destination's size, so nothing is scaled.
  op.sourceRects = op.destRects = {&whole, 1};
  op.TakeSamplesOf(source, true);
  op.resolveSamples = samples;
  // resolveMode carries the variant, while the request's mode goes into subMode.
  op.resolveMode = ToUnderlying(variant);
  // The passes know the resolve by its mode: a shader that reads the samples, directly or through the fragment mask,
  // draws into the target single-sampled.
  op.subMode = ToUnderlying(request.mode);

  switch (request.mode) {
    case DepthStencil:
      op.clearMask = request.channelMask != 0 ? request.channelMask : kAllChannels;
      // Stencil is resolved only when both surfaces have it. Otherwise the aspect is dropped and
      // depth goes on alone.
      if (!HasStencil(source) || !HasStencil(destination)) op.clearMask &= ~kStencilAspect;
      if (!Tiling().CheckTargetTiling(op)) return NotSupported;
      return CopyHierDepthForResolve(op, request.flags.Has(BlitResolveFlag::SkipHierDepthCopy));
    case TwoStep: return RunTwoStepResolve(op);
    case FragmentMask:
      if (variant != BlitResolveVariant::Reconstruct) return RunFragmentMaskResolve(op);
      return RunMultiPassResolve(op);
    case Shader:
      if (variant == BlitResolveVariant::Reconstruct) return RunMultiPassResolve(op);
      return Execute(op);
    default: return Execute(op);
  }
}

}  // namespace qor
