// The entries that work on one surface's own layout: decompression, copies between multisampled surfaces, the levels
// of a reduced depth pyramid, and the operation staged through temporary surfaces.
#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/blit_device.h"
#include "driver/blit/hwl/engine_context.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitResult;

bool HasMemory(const BlitMetadata& metadata) { return metadata.memory.allocation != nullptr; }

// What a decompression of the surface does in place, by what its metadata holds; nullopt when it has nothing to do.
std::optional<BlitKind> InPlaceDecompression(const BlitSurface& surface) {
  // The order decides when several conditions hold: the fragment mask expansion wins over third
  // metadata, and that over a pending fast clear.
  if (surface.sampleCount > 1 && surface.flags.Has(BlitSurfaceFlag::FragmentsCompressed) &&
      HasMemory(surface.clearMetadata) && HasMemory(surface.compressionMetadata))
    return BlitKind::ExpandFragmentMask;
  if (HasMemory(surface.thirdMetadata)) return BlitKind::Decompress;
  if (surface.flags.Has(BlitSurfaceFlag::FastClearPending)) return BlitKind::EliminateFastClear;
  return std::nullopt;
}

BlitOperation NewSurfaceOperation(const BlitDevice& device, BlitEngineContext& engine, BlitKind kind,
                                  const BlitSurface& surface, bool perGpuTables) {
  BlitOperation op = device.NewOperation(engine, kind);
  op.TakeSamplesOf(surface, perGpuTables);
  return op;
}

}  // namespace

// The first switch turns the mode into an operation kind or refuses it, and the second binds the
// surfaces in the roles that the kind needs. Nothing is submitted before the mode has passed its
// checks.
BlitResult BlitDevice::DecompressSurface(BlitEngineContext& engine, const BlitDecompressRequest& request) const {
  using enum BlitDecompressMode;
  const bool inPlace = request.flags.Has(BlitDecompressFlag::InPlace);
  // A zero mask stands for all channels, so a request that leaves it unset passes the next test in
  // every mode.
  const u32 planeMask = request.planeMask != 0 ? request.planeMask : kAllChannels;
  // Only the two depth modes can work on some of the planes.
  if (!IsOneOf(request.mode, ExpandDepth, CopyDepth) && planeMask != kAllChannels) return NotSupported;

  BlitSurface surface = request.surface, second = request.second;
  BlitRect whole = surface.Extent();
  // UseRects with an empty list falls back to the whole surface.
  const bool ownRects = request.flags.Has(BlitDecompressFlag::UseRects) && !request.rects.empty();
  std::optional<BlitKind> kind;
  switch (request.mode) {
    case Automatic:
      if (!inPlace) return NotSupported;
      kind = InPlaceDecompression(surface);
      // Having nothing to decompress is a success, and no operation is run.
      if (!kind) return Ok;
      break;
    case ExpandDepth: kind = BlitKind::DecompressDepth; break;
    case CopyDepth: kind = BlitKind::CopyAspects; break;
    case ExpandMetadata:
      if (!inPlace) return NotSupported;
      kind = BlitKind::ExpandMetadata;
      break;
    case Decompress:
      // Unlike the automatic mode, a mode that names its decompression fails when the metadata for
      // it is absent.
      if (!inPlace || !HasMemory(surface.thirdMetadata)) return NotSupported;
      kind = BlitKind::Decompress;
      break;
    case EliminateFastClear:
      if (!inPlace || !HasMemory(surface.clearMetadata) || !surface.flags.Has(BlitSurfaceFlag::FastClearPending))
        return NotSupported;
      kind = BlitKind::EliminateFastClear;
      break;
    default: return Invalid;
  }

  BlitOperation op = NewSurfaceOperation(*this, engine, *kind, surface, true);
  op.drawOptions.Set(BlitDrawOption::SamplesOnce, request.flags.Has(BlitDecompressFlag::SamplesOnce));
  op.drawOptions.Set(BlitDrawOption::GivenRects, ownRects);
  op.destRects =
      ownRects ? std::span(const_cast<BlitRect*>(request.rects.data()), request.rects.size()) : std::span(&whole, 1);
  switch (request.mode) {
    case ExpandDepth:
      op.depthTarget = &surface;
      // The second surface changes sides between the depth modes: here it is the source and the
      // request's surface is written, while CopyDepth reads the request's surface and writes the
      // second.
      op.depthSource = inPlace ? &surface : &second;
      op.clearMask = request.planeMask;
      break;
    // The depth block copies the aspects that the mask names from the source into the depth target it writes.
    case CopyDepth:
      op.sources = {&surface, 1};
      op.depthTarget = inPlace ? &surface : &second;
      op.clearMask = planeMask;
      break;
    default: op.targets = {&surface, 1}; break;
  }
  return Execute(op);
}

BlitResult BlitDevice::CopySamples(BlitEngineContext& engine, const BlitSampleCopyRequest& request) const {
  const bool depthSamples = request.mode == BlitSampleCopyMode::DepthSamples;
  // Only this mode depends on the second surface's clear metadata; the other goes on without it.
  if (depthSamples && !HasMemory(request.second.clearMetadata)) return Invalid;
  BlitSurface first = request.first, second = request.second;
  BlitRect from = first.Extent(), to = second.Extent();
  BlitOperation op = NewSurfaceOperation(
      *this, engine, depthSamples ? BlitKind::CopyDepthSamples : BlitKind::CopyToDepth, second, false);
  // DepthSamples works on the second surface alone, so it gets no source and the first surface
  // plays no part in it.
  if (!depthSamples) {
    op.sources = {&first, 1};
    op.sourceRects = {&from, 1};
  }
  op.depthTarget = &second;
  op.destRects = {&to, 1};
  return Execute(op);
}

BlitResult BlitDevice::ReduceDepth(BlitEngineContext& engine, const BlitDepthReductionRequest& request) const {
  const u32 texelBytes = request.mode == BlitDepthReductionMode::TwoValues ? 4 : 2;
  // Testing the metadata here also ensures that the CopySamples call below cannot return Invalid
  // for want of it.
  if (Formats().ElementBytes(request.target.format) != texelBytes || !HasMemory(request.depth.clearMetadata))
    return BlitResult::Failed;
  // The depth surface's samples are processed in place before the reduction reads it. DepthSamples
  // uses only the second surface, so the same one is given for both, and a failure here ends the
  // call before the target is touched.
  QOR_TRY(
      CopySamples(engine, {.mode = BlitSampleCopyMode::DepthSamples, .first = request.depth, .second = request.depth}));
  BlitSurface depth = request.depth, target = request.target;
  BlitRect from = depth.Extent(), to = target.Extent();
  BlitOperation op = NewOperation(engine, BlitKind::ReduceDepth);
  op.sources = {&depth, 1};
  op.targets = {&target, 1};
  op.sourceRects = {&from, 1};
  op.destRects = {&to, 1};
  return Execute(op);
}

// Goes from one level to the next, with each level's own extent as its rectangle. It neither
// checks formats or metadata nor runs CopySamples, as ReduceDepth does for the first step from the
// depth surface.
BlitResult BlitDevice::ReduceDepthMip(BlitEngineContext& engine, const BlitDepthReductionRequest& request) const {
  BlitSurface level = request.depth, next = request.target;
  BlitRect from = level.Extent(), to = next.Extent();
  BlitOperation op = NewOperation(engine, BlitKind::ReduceDepthMip);
  op.sources = {&level, 1};
  op.targets = {&next, 1};
  op.sourceRects = {&from, 1};
  op.destRects = {&to, 1};
  return Execute(op);
}

// The staged operation's temporaries, of the source's padded size: one of bytes, then four of 32-bit words, or, for a
// source whose depth is compressed, one of byte pairs. Each stage reads what the stage before it wrote; the last of
// the words stages runs once for each words temporary after the second.
BlitResult BlitDevice::StagedOperation(BlitEngineContext& engine, const BlitStagedRequest& request) const {
  // Every stage uses the source's extent for both of its rectangles, the last one included, so the
  // destination must match it.
  if (request.source.Extent() != request.destination.Extent()) return Invalid;
  BlitAuxSurfaceCache* cache = engine.AuxCache();
  if (!cache) return NotSupported;
  // The pin lasts until the function returns, and so covers the fetches and every stage that uses
  // the fetched surfaces.
  const AuxPin pin(*cache);
  constexpr u32 kPairsIndex = 4;
  constexpr std::array<u32, 4> kWordsIndices = {2, 3, 0, 1};
  const bool pairs = request.source.flags.Has(BlitSurfaceFlag::DepthCompressed);
  const std::span<const u32> indices =
      pairs ? std::span<const u32>(&kPairsIndex, 1) : std::span<const u32>(kWordsIndices);

  AuxEntry* entry = nullptr;
  QOR_TRY(cache->GetKind11(request.source, entry));
  // The surface is copied out at once because the fetches below reuse the entry pointer.
  const BlitSurface bytes = entry->surface;
  std::array<BlitSurface, kWordsIndices.size()> words{};
  // The pairs case fills words[0] alone, and the other elements stay unused.
  for (size_t i = 0; i < indices.size(); ++i) {
    QOR_TRY(cache->GetKind12(request.source, indices[i], entry));
    words[i] = entry->surface;
  }

  // With one temporary of pairs, the stages go back and forth between it and the bytes.
  const auto temporary = [&](u32 stage) -> const BlitSurface* {
    // Stages count from 1 here, after the one that first fills the bytes. With pairs, stages 1, 2
    // and 3 write words[0], the bytes and words[0] again; otherwise stage n writes words[n - 1].
    return pairs ? (stage % 2 == 1 ? &words[0] : &bytes) : &words[stage - 1];
  };
  struct Stage {
    BlitKind kind;
    const BlitSurface* output;
  };
  std::array<Stage, 3 + kWordsIndices.size()> stages{};
  u32 count = 0;
  stages[count++] = {BlitKind::Kind27, &bytes};
  stages[count++] = {BlitKind::Kind29, temporary(1)};
  stages[count++] = {BlitKind::Kind28, temporary(2)};
  // The number of the last stage that writes a temporary. The loop starts with count at 3, so
  // Kind31 runs once for pairs (stage 3) and twice for words (stages 3 and 4), which makes 5 or 6
  // stages in all with the final one.
  const u32 lastTemporary = pairs ? 3 : u32(words.size());
  while (count <= lastTemporary) {
    // The count serves as both the array index and the stage number, since the stage at index 0 is
    // the one that temporary() leaves out.
    stages[count] = {BlitKind::Kind31, temporary(count)};
    ++count;
  }
  stages[count++] = {BlitKind::Kind30, &request.destination};

  const BlitSurface* input = &request.source;
  for (const auto& [kind, output] : std::span(stages).first(count)) {
    // Each stage gets fresh copies, so a change that Execute makes to them does not reach the next
    // stage or the request.
    BlitSurface from = *input, to = *output;
    // The temporaries have a padded size, so the rectangles come from the source's own extent and
    // not from theirs.
    BlitRect fromRect = request.source.Extent(), toRect = request.source.Extent();
    BlitOperation op = NewOperation(engine, kind);
    op.sources = {&from, 1};
    op.targets = {&to, 1};
    op.sourceRects = {&fromRect, 1};
    op.destRects = {&toRect, 1};
    // Only the last stage writes the destination, so a failure in an earlier one leaves it
    // untouched.
    QOR_TRY(Execute(op));
    input = output;
  }
  return Ok;
}

}  // namespace qor
