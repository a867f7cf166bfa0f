// The resolves that one draw cannot do: through the fragment mask, in two steps through a depth view, and the copy of
// hierarchical depth that goes with a depth-stencil resolve. Each takes its surfaces from the engine's cache.
#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/resolve_geometry.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitResult;

// The sub-mode of a resolve through the fragment mask.
constexpr u32 kFragmentMaskSubMode = ToUnderlying(BlitResolveMode::FragmentMask);

bool IsCompressed(const BlitMetadata& metadata) { return metadata.flags.Has(BlitMetadataFlag::Compressed); }

// A pass made from the client's operation, on its engine.
BlitOperation DerivedPass(const BlitDevice& device, const BlitOperation& op, BlitKind kind) {
  // Starts from a new operation and takes over only the sRGB options. Sample counts, sub-mode,
  // masks and rectangles have to be set by the caller wherever a pass needs them.
  BlitOperation pass = device.NewOperation(op.engine, kind);
  pass.drawOptions = op.drawOptions & (BlitDrawOption::SrgbRead | BlitDrawOption::SrgbWrite);
  return pass;
}

// The passes after the first of a sequence wait for nothing and leave the caches to the last.
void ClearSkippedSyncs(BlitOperation& pass) {
  // Both flags go, whatever the pass had before. This matters most for a pass copied whole from
  // the client's operation, as in RunFragmentMaskResolve, which would otherwise inherit them.
  pass.flags = pass.flags.Without(BlitFlag::SkipStartSync | BlitFlag::SkipEndSync);
}

// A pass of the reconstruction reads the samples as the client's operation placed them.
BlitOperation ReconstructionPass(const BlitDevice& device, const BlitOperation& op, BlitKind kind) {
  BlitOperation pass = DerivedPass(device, op, kind);
  // The options that say how many tables there are and how they apply travel with the tables
  // themselves. An empty table is copied as empty, and the device's pattern takes its place when
  // the geometry is computed.
  pass.drawOptions |= op.drawOptions & (BlitDrawOption::PerGpuSampleTables | BlitDrawOption::PerPixelSampleTable);
  for (u32 table = 0; table < op.SampleTableCount(); ++table) {
    pass.sampleLocations[table] = op.sampleLocations[table];
    pass.centroidPriorities[table] = op.centroidPriorities[table];
  }
  return pass;
}

// The geometry of every table that a pass reads lives as long as the sequence: the colour fragments' fit over the
// neighbourhood, every sample's offsets, and the coverage samples' neighbours.
struct SampleGeometry {
  std::array<SampleFit, kSampleTables> fragments{};
  std::array<SampleFit, kSampleTables> samples{};
  std::array<CoverageNeighbours, kSampleTables> neighbours{};
};

}  // namespace

BlitResult BlitDevice::RunMetadataCombinePass(BlitEngineContext& engine, const BlitSurface& surface) const {
  BlitAuxSurfaceCache* cache = engine.AuxCache();
  if (!cache) return NotSupported;
  // The pin is made before the first entry is fetched and lasts past Execute, as the pass points
  // into the entries. Callers may hold a pin on the same cache already, so pins nest.
  const AuxPin pin(*cache);
  AuxEntry *view = nullptr, *table = nullptr, *scratch = nullptr;
  QOR_TRY(cache->GetMetadataView(surface, view));
  QOR_TRY(cache->GetKind3(surface, table));
  QOR_TRY(cache->GetKind4(surface, scratch));
  std::array<BlitSurface, 2> sources{view->surface, table->surface};
  // The rectangles cover pitch by aligned height, so the padding beyond the visible size is
  // combined too.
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
  const AuxPin pin(*cache);
  const BlitSurface& source = op.Source();
  // The mask lies in the surface's compression metadata: without it the pass would read whatever lies at address 0.
  if (!source.compressionMetadata.memory.allocation) return Invalid;
  AuxEntry* mask = nullptr;
  QOR_TRY(cache->GetFragmentMaskSurface(source, mask));
  // The mask gets the source's clear metadata only when both kinds of metadata are compressed and
  // there is memory behind it. The change is made to the cache's entry, and has to come before the
  // array below copies that surface.
  if (IsCompressed(source.clearMetadata) && IsCompressed(source.compressionMetadata) &&
      source.clearMetadata.memory.allocation)
    mask->surface.clearMetadata = source.clearMetadata;
  std::array<BlitSurface, 2> sources{source, mask->surface};
  BlitRect rect = BlitRect::OfSize(source.pitch, source.alignedHeight);
  // A copy of the whole operation, unlike the derived passes, so sample tables, counts and
  // sub-mode come along. Only what differs is set below.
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
  const AuxPin pin(*cache);
  AuxEntry* depth = nullptr;
  QOR_TRY(cache->GetDepthAuxSurface(op.Source(), depth));
  // Runs before either step is drawn, so a failure here leaves the target untouched.
  QOR_TRY(RunMetadataCombinePass(op.engine, op.Source()));
  BlitOperation pass = DerivedPass(*this, op, BlitKind::Resolve);
  // The same operation is executed twice, first with sub-mode 2 and then with sub-mode 1. The
  // client's sample count is set only for the second step.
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
  // The operation has been executed once already, so its progress must be reset or the second step
  // would continue from where the first ended.
  pass.RestartProgress();
  pass.flags |= BlitFlag::DerivedPass;
  pass.sampleCount = op.sampleCount;
  pass.subMode = 1;
  return Execute(pass);
}

// The source is the caller's copy and is changed here: once the metadata is expanded, its
// Compressed flags are cleared, so that later passes read it as plain. The surface in the client's
// operation keeps its flags.
BlitResult BlitDevice::PrepareResolveSource(const BlitOperation& op, BlitSurface& source) const {
  BlitAuxSurfaceCache* cache = op.engine.AuxCache();
  if (!cache) return NotSupported;
  const AuxPin pin(*cache);
  AuxEntry *coverage = nullptr, *depth = nullptr;
  QOR_TRY(cache->GetKind7(source, coverage));
  QOR_TRY(RunMetadataCombinePass(op.engine, source));
  QOR_TRY(cache->GetDepthAuxSurface(source, depth));

  BlitRect whole = source.Extent();
  BlitOperation pass = ReconstructionPass(*this, op, BlitKind::EliminateFastClear);
  pass.targets = {&source, 1};
  pass.destRects = {&whole, 1};
  pass.sampleCount = op.sampleCount;
  pass.maxSampleDistance = op.maxSampleDistance;
  pass.depthTarget = &depth->surface;
  ClearSkippedSyncs(pass);

  const bool fragmentMask = op.subMode == kFragmentMaskSubMode;
  // Without third metadata, both steps below are open. With it compressed and a fragment-mask
  // resolve, the fast clear is left alone, and the expansion too if the clear and compression
  // metadata are both compressed. In all other cases with third metadata, alongThird selects the
  // Decompress kind.
  bool skipFastClear = false, skipDecompression = false, alongThird = false;
  if (source.thirdMetadata.memory.allocation) {
    if (fragmentMask && IsCompressed(source.thirdMetadata)) {
      skipFastClear = true;
      skipDecompression = IsCompressed(source.clearMetadata) && IsCompressed(source.compressionMetadata);
    } else {
      alongThird = true;
    }
  }
  // This step must precede the expansion. It is the first of the pair and so not marked as
  // derived, while the expansion is marked even when this step was skipped.
  if (source.flags.Has(BlitSurfaceFlag::FastClearPending) && !skipFastClear) {
    pass.kind = alongThird ? BlitKind::Decompress : BlitKind::EliminateFastClear;
    pass.flags.Clear(BlitFlag::DerivedPass);
    QOR_TRY(Execute(pass));
  }
  if (!skipDecompression) {
    // A resolve without the fragment mask expands the mask itself, with or without third metadata.
    // With the mask, third metadata decides between the other two kinds.
    pass.kind = !fragmentMask ? BlitKind::ExpandFragmentMask
                : alongThird  ? BlitKind::Decompress
                              : BlitKind::ExpandMetadata;
    pass.flags |= BlitFlag::DerivedPass;
    pass.RestartProgress();
    QOR_TRY(Execute(pass));
    // Cleared only after the pass has succeeded, since until then the memory is still compressed.
    // When the expansion is skipped the flags stay set, and later passes see compressed metadata.
    source.compressionMetadata.flags.Clear(BlitMetadataFlag::Compressed);
    source.clearMetadata.flags.Clear(BlitMetadataFlag::Compressed);
    if (alongThird) source.thirdMetadata.flags.Clear(BlitMetadataFlag::Compressed);
  }

  BlitRect coverageRect = coverage->surface.Extent();
  // Pixels of the coverage surface that the later passes do not write keep this clear colour
  // instead of what an earlier use of the cached surface left there. No colour is set, so it is
  // the default of a new operation.
  BlitOperation clear = DerivedPass(*this, op, BlitKind::Fill);
  clear.flags |= BlitFlag::ClearColor;
  clear.targets = {&coverage->surface, 1};
  clear.destRects = {&coverageRect, 1};
  ClearSkippedSyncs(clear);
  return Execute(clear);
}

// Five passes over the source made plain: two that sort the samples into the colour target and two scratch
// surfaces, two that fit each pixel's colour over its neighbours, and one that rebuilds every coverage sample from the
// colour sample it borrows.
BlitResult BlitDevice::RunMultiPassResolve(BlitOperation& op) const {
  BlitAuxSurfaceCache* cache = op.engine.AuxCache();
  if (!cache || op.sources.empty() || op.targets.empty()) return NotSupported;
  // The lambda ends the pin's life before the entries can be released below, and lets each early
  // return pass through that check.
  const BlitResult result = [&] {
    const AuxPin pin(*cache);
    const BlitSurface& source = op.Source();
    const bool fragmentMask = op.subMode == kFragmentMaskSubMode;
    const u32 fragments = source.Fragments();
    AuxEntry *coverage = nullptr, *sorted = nullptr, *fit = nullptr, *depth = nullptr, *mask = nullptr,
             *borrowed = nullptr;
    QOR_TRY(cache->GetKind7(source, coverage));
    QOR_TRY(cache->GetKind8(source, sorted));
    QOR_TRY(cache->GetKind9(source, fit));
    QOR_TRY(cache->GetKind10(source, depth));
    // The preparation changes only this copy. The cache is asked with the unchanged source
    // throughout, so every lookup sees the same description.
    BlitSurface plain = source;
    QOR_TRY(PrepareResolveSource(op, plain));
    if (fragmentMask) QOR_TRY(cache->GetFragmentMaskSurface(source, mask));
    QOR_TRY(cache->GetKind6(source, borrowed));

    SampleGeometry geometry;
    for (u32 table = 0; table < op.SampleTableCount(); ++table) {
      // Each GPU's table, or the device's pattern for the sample count.
      const std::span<const BlitSamplePosition> locations =
          SampleTableFor(*this, op.sampleLocations[table], op.sampleCount);
      // The moments are taken over the colour fragments alone, while the plain offsets cover all
      // samples. With 8 samples and 4 fragments, samples 4 to 7 get neighbours, in words 0 to 11.
      // A refusal here comes before the five passes but after the source has been prepared.
      QOR_TRY(ComputeSampleFit(locations, fragments, true, geometry.fragments[table]));
      QOR_TRY(ComputeSampleFit(locations, op.sampleCount, false, geometry.samples[table]));
      QOR_TRY(FindCoverageSampleNeighbours(locations, fragments, op.sampleCount, geometry.neighbours[table]));
    }

    BlitRect whole = source.Extent();
    // The first sorting pass has the client's target and the sorted surface, and the second puts
    // coverage between them, which moves the sorted surface from slot 1 to slot 2. From there
    // coverage feeds the borrowed surface, sorted feeds the fit, and the last pass reads both
    // results.
    std::array<BlitSurface, 3> targets{op.Target(), coverage->surface, sorted->surface};
    std::array<BlitSurface, 2> sortTargets{op.Target(), sorted->surface};
    BlitOperation sort = ReconstructionPass(*this, op, BlitKind::Kind15);
    sort.sources = {&plain, 1};
    sort.targets = sortTargets;
    sort.depthTarget = &depth->surface;
    sort.sourceRects = sort.destRects = {&whole, 1};
    sort.sampleCount = op.sampleCount;
    sort.resolveSamples = fragments;
    sort.subMode = 2;
    ClearSkippedSyncs(sort);
    QOR_TRY(Execute(sort));

    // Without a fragment mask the second entry is only a placeholder, which the shorter span below
    // leaves out.
    std::array<BlitSurface, 2> sortSources{plain, mask ? mask->surface : BlitSurface{}};
    BlitOperation sortCoverage = sort;
    sortCoverage.kind = fragmentMask ? BlitKind::Kind22 : BlitKind::Kind16;
    sortCoverage.sources = std::span(sortSources).first(fragmentMask ? 2 : 1);
    sortCoverage.targets = targets;
    sortCoverage.flags |= BlitFlag::DerivedPass;
    // The copy was made from an operation already executed, and brings its progress along.
    sortCoverage.RestartProgress();
    QOR_TRY(Execute(sortCoverage));

    // One pixel is left out on each side: a surface of 1920 by 1080 gives 1, 1 to 1919, 1079.
    BlitRect inner = BlitRect{1, 1, i32(depth->surface.width) - 1, i32(depth->surface.height) - 1};
    BlitSurface borrowedTarget = borrowed->surface;
    BlitOperation spread = ReconstructionPass(*this, op, BlitKind::Kind17);
    spread.sources = {&coverage->surface, 1};
    spread.targets = {&borrowedTarget, 1};
    spread.depthTarget = &depth->surface;
    spread.sourceRects = spread.destRects = {&inner, 1};
    spread.resolveSamples = op.resolveSamples;
    spread.flags |= BlitFlag::DerivedPass;
    ClearSkippedSyncs(spread);
    QOR_TRY(Execute(spread));

    // The fit's moments span offsets of -1 to 1 pixel in x and y, so a pixel on the very edge
    // would reach outside the surface.
    BlitRect fitRect = BlitRect{1, 1, i32(fit->surface.width) - 1, i32(fit->surface.height) - 1};
    BlitOperation fitColors = ReconstructionPass(*this, op, BlitKind::Kind18);
    fitColors.sources = {&sorted->surface, 1};
    fitColors.targets = {&fit->surface, 1};
    fitColors.depthTarget = &depth->surface;
    fitColors.sourceRects = fitColors.destRects = {&fitRect, 1};
    fitColors.resolveSamples = fragments;
    fitColors.flags |= BlitFlag::DerivedPass;
    for (u32 table = 0; table < op.SampleTableCount(); ++table) {
      // The records hold pointers into the local geometry, which therefore has to outlive Execute.
      // Fields not named stay null, which marks them as not read by this pass.
      fitColors.sampleFits[table] = {.inverseMoments = &geometry.fragments[table].inverseMoments,
                                     .fragmentOffsets = &geometry.fragments[table].offsets};
    }
    ClearSkippedSyncs(fitColors);
    QOR_TRY(Execute(fitColors));

    std::array<BlitSurface, 4> rebuildSources{};
    // The slots follow the kind of pass: plain, mask, fit and borrowed for Kind23, but plain, fit
    // and borrowed for Kind19. The fit is thus in slot 2 or slot 1, and a change of order here has
    // to match the shaders.
    u32 count = 0;
    rebuildSources[count++] = plain;
    if (fragmentMask) rebuildSources[count++] = mask->surface;
    rebuildSources[count++] = fit->surface;
    rebuildSources[count++] = borrowed->surface;
    // The sorting passes had the client's target bound over the source's whole extent, and this
    // pass leaves out the outermost pixels, which keep what was there before it.
    BlitRect targetRect = BlitRect{1, 1, i32(op.Target().width) - 1, i32(op.Target().height) - 1};
    BlitOperation rebuild = ReconstructionPass(*this, op, fragmentMask ? BlitKind::Kind23 : BlitKind::Kind19);
    rebuild.sources = std::span(rebuildSources).first(count);
    rebuild.targets = op.targets.first(1);
    rebuild.depthTarget = &depth->surface;
    rebuild.sourceRects = rebuild.destRects = {&targetRect, 1};
    rebuild.resolveSamples = op.resolveSamples;
    rebuild.subMode = 2;
    rebuild.flags |= BlitFlag::DerivedPass;
    for (u32 table = 0; table < op.SampleTableCount(); ++table) {
      rebuild.sampleFits[table] = {.moments = &geometry.fragments[table].moments,
                                   .inverseMoments = &geometry.fragments[table].inverseMoments,
                                   .sampleOffsets = &geometry.samples[table].offsets,
                                   .neighbours = &geometry.neighbours[table]};
    }
    ClearSkippedSyncs(rebuild);
    return Execute(rebuild);
  }();
  // A later attempt starts from an empty cache.
  if (result == OutOfMemory) cache->ReleaseEntries();
  return result;
}

BlitResult BlitDevice::CopyHierDepthForResolve(BlitOperation& op, bool skipCopy) const {
  BlitSurface& source = op.Source();
  BlitSurface& destination = op.targets.empty() ? *op.depthTarget : op.Target();
  // Runs in every case, on the aspects left in clearMask. A request to skip the copy drops only
  // the pass after it.
  const BlitResult decompressed = DecompressSurface(
      op.engine,
      {.flags = BlitDecompressFlag::InPlace, .surface = destination, .second = source, .planeMask = op.clearMask});
  // Either surface without clear metadata has no hierarchical depth to copy from or to, so the
  // result of the first step is the final one.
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
