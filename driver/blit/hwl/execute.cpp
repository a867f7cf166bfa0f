// Sends an operation down the path that can carry it out.
#include <array>
#include <bit>

#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/dither_texture.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/paths.h"
#include "interface/result.h"

namespace qor {
namespace {

bool CanFastClearByFill(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  const BlitSurface& target = op.Target();
  if (!target.clearMetadata.memory.allocation && !target.thirdMetadata.memory.allocation) return false;
  if (target.sampleCount != 1 && !target.flags.Has(BlitSurfaceFlag::FragmentsCompressed)) return false;
  if (!device.Tiling().IsTiled(target) || device.Formats().ElementBytes(target.format) >= 16) return false;
  if (op.destRects.size() != 1 || !op.clipRects.empty()) return false;
  const BlitRect& rect = op.destRects[0];
  return rect.x0 <= 0 && rect.y0 <= 0 && rect.x1 >= i32(target.width) && rect.y1 >= i32(target.height) &&
         !op.flags.HasAny(BlitFlag::ClearDepth | BlitFlag::ClearStencil) && op.clearMask == kAllChannels &&
         op.rasterOp == 0;
}

BlitResult FillMetadata(BlitOperation& op, BlitMemory memory, u32 bytes, u32 value) {
  BlitFillRequest request{.path = BlitPath::MemoryMover, .destination = {memory}, .count = bytes, .value = value};
  if (op.engine.Device().FillMemory(op.engine, request) != BlitResult::Ok) return BlitResult::Failed;
  op.rectsDone = u32(op.destRects.size());
  return BlitResult::Ok;
}

// The key that every block of compressed colour takes for the operation's clear colour.
FastClearCode ClearKeyOf(const BlitOperation& op) {
  const BlitSurface& target = op.Target();
  const BlitFormatInfo* format = op.engine.Device().Formats().Find(target.format);
  if (!format) return FastClearCode::Other;
  std::array<u32, 4> words = op.packedColor;
  if (!op.flags.Has(BlitFlag::PackedColor)) words = std::bit_cast<std::array<u32, 4>>(op.clearColor);
  return ClassifyFastClearColor(*format, words);
}

// Clears a whole colour surface in its metadata: the clear mask marks its blocks as cleared and, on the newest chips,
// compressed colour's keys take the clear colour. Where compressed colour holds the clear, the clear mask marks the
// blocks as expanded.
BlitResult FastClearByFill(BlitOperation& op) {
  constexpr u32 kBlockBytes = 128, kCleared = 0, kExpandedSamples = 0xCC, kExpanded = 0xFF;
  if (!CanFastClearByFill(op)) return BlitResult::NotSupported;
  const bool newest = op.engine.Device().Chip().isNewest;
  const BlitSurface& target = op.Target();
  const BlitMetadata& keys = target.thirdMetadata;
  const bool keysHoldClear = newest && keys.memory.allocation && keys.size != 0;
  if (const BlitMetadata& mask = target.clearMetadata; mask.memory.allocation) {
    const u32 sliceBytes = (mask.lastSliceBlock + 1) * kBlockBytes;
    const u32 value = !keysHoldClear ? kCleared : target.sampleCount > 1 ? kExpandedSamples : kExpanded;
    QOR_TRY(FillMetadata(op, mask.memory + u64{target.sliceOffset} * sliceBytes,
                         (op.endSlice - op.firstSlice) * sliceBytes, value));
  }
  if (newest && keys.memory.allocation) QOR_TRY(FillMetadata(op, keys.memory, keys.size, u32(ClearKeyOf(op))));
  return BlitResult::Ok;
}

// A dispatch expands the masks of 2 or 4 fragments of elements up to 4 bytes, and of 8 fragments; on the later chips
// not those of the two depth-stencil formats.
bool ExpandsByDispatch(const BlitOperation& op, const BlitSurface& copy) {
  const BlitDevice& device = op.engine.Device();
  const u32 fragments = copy.fragmentCount;
  constexpr u32 kLargestSmallElement = 4;
  const bool fits = fragments == 8 || ((fragments == 2 || fragments == 4) &&
                                       device.Formats().ElementBytes(copy.format) <= kLargestSmallElement);
  const bool depthFormat =
      device.Chip().isLater && (copy.format == BlitFormat::D32FloatS8X24 || copy.format == BlitFormat::D24UnormS8);
  return fits && !depthFormat && !op.drawOptions.Has(BlitDrawOption::SamplesOnce) &&
         op.engineChoice != BlitEngineChoice::GraphicsOnly;
}

// Writes every sample of the target where its fragment lies, reading the samples through the fragment mask, and then
// gives each sample its own fragment again. The mask's metadata is expanded first.
BlitResult ExpandFragmentMask(BlitOperation& op) {
  BlitAuxSurfaceCache* cache = op.engine.AuxCache();
  if (!cache || op.targets.empty()) return BlitResult::NotSupported;
  const AuxPin pin(*cache);
  const BlitDevice& device = op.engine.Device();
  const BlitSurface& target = op.Target();
  AuxEntry* mask = nullptr;
  QOR_TRY(cache->GetFragmentMaskSurface(target, mask));
  const bool compressed = target.thirdMetadata.memory.allocation != nullptr;
  QOR_TRY(device.DecompressSurface(
      op.engine, {.flags = BlitDecompressFlag::InPlace,
                  .mode = compressed ? BlitDecompressMode::Decompress : BlitDecompressMode::ExpandMetadata,
                  .surface = target}));
  // The samples are read through the mask: an expansion has no source of its own.
  if (!op.sources.empty()) return BlitResult::Failed;
  std::array<BlitSurface, 2> surfaces = {target, mask->surface};
  BlitSurface& copy = surfaces[0];
  copy.flags.Clear(BlitSurfaceFlag::FragmentsCompressed | BlitSurfaceFlag::FastClearPending);
  if (copy.fragmentCount != 0) copy.sampleCount = copy.fragmentCount;
  BlitOperation pass = op;
  pass.sourceRects = op.destRects;
  pass.flags |= BlitFlag::SkipStartSync;
  if (ExpandsByDispatch(op, copy)) {
    // The dispatch writes the samples that it reads: the mask is its second destination.
    pass.path = BlitPath::Compute;
    pass.sources = {};
    pass.targets = surfaces;
    QOR_TRY(ExecuteComputeOperation(pass));
  } else {
    pass.sources = surfaces;
    pass.targets = {&copy, 1};
    QOR_TRY(ExecuteDrawOperation(pass));
  }
  op.rectsDone = pass.rectsDone;

  // Each sample gets its own fragment again: the mask's words are cleared to the identity, as the clear entry writes
  // given words.
  const u64 identity = IdentityFragmentMask(target);
  BlitClearRequest reset{.flags = BlitClearFlag::Color | BlitClearFlag::PackedColor, .colorTarget = mask->surface};
  reset.color = std::bit_cast<BlitColor>(PackedBlitColor{u32(identity), u32(identity >> 32), 0, 0});
  return device.Clear(op.engine, reset);
}

BlitResult ExecutePrepared(BlitOperation& op) {
  QOR_TRY(PrepareOperation(op));
  // A row operation whose rectangle lies outside its rows is left with nothing to do.
  if (op.destRects.empty() && IsLinearRowOperation(op)) return BlitResult::Ok;
  if (op.path == BlitPath::Compute) return ExecuteComputeOperation(op);
  if (op.engineChoice == BlitEngineChoice::ComputeOnly) return BlitResult::NotSupported;
  // A fast clear that the metadata cannot take is the caller's to make another way.
  if (op.kind == BlitKind::Fill && op.flags.HasAll(BlitFlag::ClearColor | BlitFlag::FastClear))
    return FastClearByFill(op);
  if (op.kind == BlitKind::ExpandFragmentMask) return ExpandFragmentMask(op);
  return ExecuteDrawOperation(op);
}

// The stencil first, each as a colour surface of its own. Into a depth target alone, the depth block's copy takes
// both aspects in one draw.
BlitResult ExecutePerAspect(BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  if (op.targets.empty() || device.Tiling().GetMicroTileClass(op.Target()) != MicroTileClass::Thin)
    return ExecutePrepared(op);
  op.engine.spareTileModes.firstInUse = 0;
  const bool dropsStencil =
      device.Chip().isLater && device.Tiling().EntryOf(op.Target()).arrayMode == ArrayMode::Thin2D;
  bool drawn = false;
  for (u32 aspect : {kStencilAspect, kDepthAspect}) {
    if (!(op.clearMask & aspect) || (aspect == kStencilAspect && dropsStencil)) continue;
    BlitSurface target = op.Target();
    BlitOperation pass = op;
    pass.targets = {&target, 1};
    pass.clearMask = aspect;
    QOR_TRY(ExecutePrepared(pass));
    drawn = true;
  }
  // The stencil alone of a target whose stencil cannot be drawn is the caller's to copy another way.
  if (!drawn && (op.clearMask & (kDepthAspect | kStencilAspect)) != 0) return BlitResult::NotSupported;
  op.rectsDone = u32(op.destRects.size());
  return BlitResult::Ok;
}

}  // namespace

BlitResult BlitDevice::Execute(BlitOperation& op) const {
  switch (op.path) {
    case BlitPath::Draw:
      // A dithered copy without its texture would sample memory that is not there.
      if (op.kind == BlitKind::Copy && op.Has(BlitFlag::Dither)) QOR_TRY(CreateDitherTexture(op.engine));
      return op.kind == BlitKind::CopyAspects ? ExecutePerAspect(op) : ExecutePrepared(op);
    case BlitPath::MemoryMover: return ExecuteMemoryMoverOperation(op);
    case BlitPath::CopyEngine: return ExecuteCopyEngineOperation(op);
    // Only the preparation sends an operation to the compute engine; a caller asks for it by its engine choice.
    case BlitPath::Compute: break;
  }
  return BlitResult::NotSupported;
}

}  // namespace qor
