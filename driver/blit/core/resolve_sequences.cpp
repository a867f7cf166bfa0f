// The resolves that one draw cannot do: through the fragment mask, in two steps through a depth view, and the copy of
// hierarchical depth that goes with a depth-stencil resolve. Each takes its surfaces from the engine's cache.
#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/blit_device.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitResult;

bool IsCompressed(const BlitMetadata& metadata) { return metadata.flags.Has(BlitMetadataFlag::Compressed); }

// A pass made from the client's operation, on its engine.
BlitOperation DerivedPass(const BlitDevice& device, const BlitOperation& op, BlitKind kind) {
  BlitOperation pass = device.NewOperation(op.engine, kind);
  pass.drawOptions = op.drawOptions & (BlitDrawOption::SrgbRead | BlitDrawOption::SrgbWrite);
  return pass;
}

// The passes after the first of a sequence wait for nothing and leave the caches to the last.
void ClearSkippedSyncs(BlitOperation& pass) {
  pass.flags = pass.flags.Without(BlitFlag::SkipStartSync | BlitFlag::SkipEndSync);
}

}  // namespace

BlitResult BlitDevice::RunMetadataCombinePass(BlitEngineContext& engine, const BlitSurface& surface) const {
  BlitAuxSurfaceCache* cache = engine.AuxCache();
  if (!cache) return NotSupported;
  AuxEntry *view = nullptr, *table = nullptr, *scratch = nullptr;
  QOR_TRY(cache->GetMetadataView(surface, view));
  QOR_TRY(cache->GetKind3(surface, table));
  QOR_TRY(cache->GetKind4(surface, scratch));
  std::array<BlitSurface, 2> sources{view->surface, table->surface};
  BlitRect from = BlitRect::OfSize(view->surface.pitch, view->surface.alignedHeight);
  BlitRect to = BlitRect::OfSize(scratch->surface.pitch, scratch->surface.alignedHeight);
  BlitOperation pass = NewOperation(engine, BlitKind::CombineMetadata);
  pass.sources = sources;
  pass.targets = {&scratch->surface, 1};
  pass.sourceRects = {&from, 1};
  pass.destRects = {&to, 1};
  return Execute(pass);
}

BlitResult BlitDevice::RunFragmentMaskResolve(BlitOperation& op) const {
  BlitAuxSurfaceCache* cache = op.engine.AuxCache();
  if (!cache) return NotSupported;
  const BlitSurface& source = op.Source();
  AuxEntry* mask = nullptr;
  QOR_TRY(cache->GetFragmentMaskSurface(source, mask));
  if (IsCompressed(source.clearMetadata) && IsCompressed(source.compressionMetadata) &&
      source.clearMetadata.memory.allocation)
    mask->surface.clearMetadata = source.clearMetadata;
  std::array<BlitSurface, 2> sources{source, mask->surface};
  BlitRect rect = BlitRect::OfSize(source.pitch, source.alignedHeight);
  BlitOperation pass = op;
  pass.kind = BlitKind::ResolveFragments;
  pass.clearMask = kAllChannels;
  pass.sources = sources;
  pass.sourceRects = pass.destRects = {&rect, 1};
  ClearSkippedSyncs(pass);
  return Execute(pass);
}

// The colour hardware resolves once the depth view has told it which samples cover each pixel.
BlitResult BlitDevice::RunTwoStepResolve(BlitOperation& op) const {
  BlitAuxSurfaceCache* cache = op.engine.AuxCache();
  if (!cache) return NotSupported;
  AuxEntry* depth = nullptr;
  QOR_TRY(cache->GetDepthAuxSurface(op.Source(), depth));
  QOR_TRY(RunMetadataCombinePass(op.engine, op.Source()));
  BlitOperation pass = DerivedPass(*this, op, BlitKind::Resolve);
  pass.subMode = 2;
  pass.sources = op.sources;
  pass.targets = op.targets;
  pass.depthTarget = &depth->surface;
  pass.sourceRects = op.sourceRects;
  pass.destRects = op.destRects;
  pass.maxSampleDistance = op.maxSampleDistance;
  pass.resolveMode = op.resolveMode;
  ClearSkippedSyncs(pass);
  QOR_TRY(Execute(pass));
  pass.rectsDone = 0;
  pass.flags |= BlitFlag::ReadsTarget;
  pass.sampleCount = op.sampleCount;
  pass.subMode = 1;
  return Execute(pass);
}

BlitResult BlitDevice::CopyHierDepthForResolve(BlitOperation& op, bool skipCopy) const {
  BlitSurface& source = op.Source();
  BlitSurface& destination = op.targets.empty() ? *op.depthTarget : op.Target();
  const BlitResult decompressed = DecompressSurface(
      op.engine,
      {.flags = BlitDecompressFlag::InPlace, .surface = destination, .second = source, .planeMask = op.clearMask});
  skipCopy |= !source.clearMetadata.memory.allocation || !destination.clearMetadata.memory.allocation;
  if (decompressed != Ok || skipCopy) return decompressed;
  BlitSurface from, to;
  QOR_TRY(Tiling().DescribeHierDepthBuffer(source, from));
  QOR_TRY(Tiling().DescribeHierDepthBuffer(destination, to));
  BlitRect fromRect = from.Extent(), toRect = to.Extent();
  BlitOperation pass = DerivedPass(*this, op, BlitKind::Kind35);
  pass.sources = {&from, 1};
  pass.targets = {&to, 1};
  pass.sourceRects = {&fromRect, 1};
  pass.destRects = {&toRect, 1};
  ClearSkippedSyncs(pass);
  return Execute(pass);
}

}  // namespace qor
