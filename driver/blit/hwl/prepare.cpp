// Rewrites an operation of the draw path into the form that the shaders take. The records that it replaces are kept in
// the engine's scratch area.
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/paths.h"
#include "driver/formats/number_conversion.h"
#include "interface/result.h"

namespace qor {
namespace {

using enum BlitFormat;

BlitResult MoveToCompute(BlitOperation& op) {
  if (op.engineChoice == BlitEngineChoice::GraphicsOnly) return BlitResult::NotSupported;
  op.path = BlitPath::Compute;
  return BlitResult::Ok;
}

bool ClearsWholeHierDepth(const BlitOperation& op) {
  if (op.kind != BlitKind::Fill || !op.engine.Device().Has(BlitOption::HierDepthBufferClears)) return false;
  const BlitSurface* depth = op.depthTarget;
  return depth && !depth->clearMetadata.flags.Has(BlitMetadataFlag::NoBufferClear) &&
         op.flags.HasAny(BlitFlag::FastDepthClear | BlitFlag::FastStencilClear) && !op.destRects.empty() &&
         op.destRects[0].x1 >= i32(depth->width) && op.destRects[0].y1 >= i32(depth->height);
}

// The target becomes a buffer over the depth target's hierarchical depth. The caller's record of the depth target
// stays as it was: a clear of several passes starts each from it.
BlitResult ClearHierDepthAsBuffer(BlitOperation& op) {
  BlitScratch& scratch = op.engine.scratch;
  scratch.depthTarget = *op.depthTarget;
  QOR_TRY(op.engine.Device().Tiling().DescribeHierDepthBuffer(scratch.depthTarget, scratch.hierDepthBuffer));
  scratch.destRects[0] = scratch.hierDepthBuffer.Extent();
  op.destRects = {scratch.destRects.data(), 1};
  op.targets = {&scratch.hierDepthBuffer, 1};
  op.depthTarget = &scratch.depthTarget;
  op.clearMask = kAllChannels;
  return MoveToCompute(op);
}

// The shaders pass integer colours on as they are. Other colours are exported and converted by the target, whose
// rounding differs from the processor's pack at ties, for tiny values, NaNs and overflows; given the exact values of
// the codes that the pack stores, every conversion on the way keeps them, and both paths store the same bytes. A
// target written as sRGB encodes the colour after the export, so its codes are not those of the linear pack, and its
// colour goes on as it is.
void PackClearColor(BlitOperation& op) {
  const BlitFormatInfo* format = op.engine.Device().Formats().Find(op.Target().format);
  if (!format) return;
  if (!IsOneOf(format->numericKind, BlitNumericKind::Uint, BlitNumericKind::Sint)) {
    if (format->canPack && !op.drawOptions.Has(BlitDrawOption::SrgbWrite))
      op.clearColor = format->Quantize(op.clearColor);
    return;
  }
  const u32 bits = std::min<u32>(std::ranges::max(format->channelBits), 32);
  for (u32 channel = 0; channel < 4; ++channel) {
    const float value = op.clearColor[channel];
    op.packedColor[channel] = format->numericKind == BlitNumericKind::Uint
                                  ? FloatToUnsignedFixed(value, bits, 0, Rounding::Truncate)
                                  : u32(SignExtend(FloatToSignedFixed(value, bits, 0, Rounding::Truncate), bits));
  }
  op.flags |= BlitFlag::PackedColor;
}

void SelectStencilPlane(BlitSurface& surface) {
  surface.memory = surface.stencil;
  surface.tileBits = surface.stencilTileBits;
  surface.tileIndex = surface.stencilTileIndex;
}

// The colour tiling under which a plane of a depth-stencil surface can be drawn to. A surface without a tile index
// has its array mode in its own fields.
i32 ChooseAspectTileIndex(BlitEngineContext& engine, const BlitSurface& surface) {
  const BlitTiling& tiling = engine.Device().Tiling();
  if (engine.Device().Chip().isLater) return tiling.FindThinTileIndex(tiling.EntryOf(surface).arrayMode);
  const i32 index = surface.tileIndex;

  constexpr i32 kDepth1D = 4, kThin1D = 13, kSplitDepth[] = {0, 7};
  if (index == kDepth1D) return kThin1D;
  if (!IsOneOf(index, kSplitDepth[0], kSplitDepth[1])) return index;
  u32 word = tiling.Word(index);
  tile_mode_register::kGen5MicroType.Set(word, MicroTileType::Thin);
  SpareTileModes& spares = engine.spareTileModes;
  if (word == spares.firstInUse) return SpareTileModes::kFirstIndex;
  const bool takesFirst = spares.firstInUse == 0;
  if (takesFirst) spares.firstInUse = word;
  spares.pending[takesFirst ? 0 : 1] = word;
  return SpareTileModes::kFirstIndex + (takesFirst ? 0 : 1);
}

void SelectDepthStencilAspect(BlitOperation& op) {
  if (op.targets.empty()) return;
  BlitSurface& target = op.Target();
  if (op.engine.Device().Tiling().GetMicroTileClass(target) != MicroTileClass::Thin) return;
  if (op.clearMask & kDepthAspect) {
    if (target.format == D32FloatS8) target.format = D32Float;
  } else if (op.clearMask & kStencilAspect) {
    if (IsOneOf(target.format, D32FloatS8, D24UnormS8, D16UnormS8)) target.format = R8Uint;
    SelectStencilPlane(target);
  } else {
    return;
  }
  target.tileIndex = ChooseAspectTileIndex(op.engine, target);
}

// Moves the rectangle's left edge into the address.
std::span<BlitRect> Rebase(BlitSurface& surface, BlitRect rect, u64 elementBytes, BlitRect& place) {
  surface.memory.address += u32(rect.x0) * elementBytes;
  place = {0, rect.y0, i32(rect.Width()), rect.y1};
  return {&place, 1};
}

void CountRemainingElements(BlitOperation& op) {
  op.remaining = 0;
  for (const BlitRect& rect : op.destRects) op.remaining += u32(rect.x1) * u32(rect.y1);
}

BlitResult PrepareBufferOperation(BlitOperation& op) {
  // Moving the first rectangle's left edge into the address would move the others with it: a dispatch takes them as
  // they stand.
  if (op.destRects.size() != 1) {
    CountRemainingElements(op);
    return MoveToCompute(op);
  }
  BlitScratch& scratch = op.engine.scratch;
  const u32 elementBytes = op.engine.Device().Formats().ElementBytes(op.Target().format);
  BlitRect to = op.destRects[0];
  BlitRect from = op.sourceRects.empty() ? to : op.sourceRects[0];
  const BlitSurface* source = op.sources.empty() ? nullptr : &op.Source();
  if (!ClipToSurfaces(to, op.Target(), source ? &from : nullptr, source)) {
    // Nothing of the rectangle lies in the rows.
    op.destRects = {};
    op.sourceRects = {};
    op.clipRectsDone = u32(op.clipRects.size());
    op.remaining = 0;
    return BlitResult::Ok;
  }
  op.destRects = Rebase(op.Target(), to, elementBytes, scratch.destRects[0]);
  if (!op.sourceRects.empty()) {
    op.sourceRects = Rebase(op.Source(), from, elementBytes, scratch.sourceRect);
  } else if (source) {
    // The source is read through the destination rectangle, which now starts at 0: its address moves with it.
    Rebase(op.Source(), from, elementBytes, scratch.sourceRect);
  }

  WidenLinearOperation(op);
  if (op.engineChoice == BlitEngineChoice::ComputeOnly) op.path = BlitPath::Compute;
  const bool folded = FoldLinearOperation(op) == BlitResult::Ok;
  CountRemainingElements(op);
  if (folded) return BlitResult::Ok;
  // A dispatch reads and writes rows through buffers.
  if (op.kind == BlitKind::Copy) op.drawOptions |= BlitDrawOption::BufferImageCopy;
  return MoveToCompute(op);
}

std::span<BlitSurface> UseSources(BlitOperation& op, const BlitSurface& first, const BlitSurface& second) {
  op.engine.scratch.sources = {first, second};
  return op.sources = op.engine.scratch.sources;
}

// The shaders read the two planes of a depth-stencil source through a descriptor each.
void SplitDepthStencilSource(BlitOperation& op) {
  const std::span<BlitSurface> planes = UseSources(op, op.Source(), op.Source());
  const BlitTiling& tiling = op.engine.Device().Tiling();
  if (!tiling.HasEntry(planes[0].tileIndex) || !tiling.IsDepthTiled(planes[0])) return;
  if (IsOneOf(planes[0].format, D32FloatS8X24, D32FloatS8)) planes[0].format = D32Float;
  planes[1].format = I8Uint;
  SelectStencilPlane(planes[1]);
}

BlitResult PrepareSources(BlitOperation& op) {
  if (op.Has(BlitFlag::TargetAsSource)) {
    UseSources(op, op.Source(), op.Target());
  } else if (op.Has(BlitFlag::Dither)) {
    UseSources(op, op.Source(), op.engine.ditherSurface);
  }
  if (op.kind == BlitKind::Kind7 && op.Has(BlitFlag::TwoPlaneSource) && op.Source().format == L8A8Unorm) {
    // The planes are read as two surfaces: a source given as one says nothing of where its second plane lies, and
    // reading its first plane twice would pass for the copy.
    if (op.sources.size() < 2) return BlitResult::NotSupported;
    UseSources(op, op.sources.front(), op.sources.back())[0].format = R8G8Unorm;
  }
  if (op.sources.size() == 1 &&
      IsOneOf(op.Source().format, D32FloatS8X24, D32FloatS8, D24UnormS8, D16UnormS8, D24FloatS8)) {
    SplitDepthStencilSource(op);
  }
  return BlitResult::Ok;
}

}  // namespace

BlitResult PrepareOperation(BlitOperation& op) {
  if (ClearsWholeHierDepth(op)) QOR_TRY(ClearHierDepthAsBuffer(op));
  if (op.kind == BlitKind::Fill && op.Has(BlitFlag::ClearColor) && !op.Has(BlitFlag::PackedColor)) PackClearColor(op);
  if (op.kind == BlitKind::Kind35) QOR_TRY(MoveToCompute(op));
  if (op.kind == BlitKind::CopyAspects) SelectDepthStencilAspect(op);
  if (op.sources.size() <= 1 && IsLinearRowOperation(op)) QOR_TRY(PrepareBufferOperation(op));
  if (op.Has(BlitFlag::NeedsCompute)) QOR_TRY(MoveToCompute(op));
  if (!op.sources.empty()) QOR_TRY(PrepareSources(op));
  return BlitResult::Ok;
}

}  // namespace qor
