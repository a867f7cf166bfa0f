/*
 * Answers which shader slot of each stage an operation runs, from its kind, flags, sample counts
 * and surfaces. The vertex kind is found from the operation's kind first and may then be narrowed
 * to one rectangle once the pixel shader's input count is known. The pixel choice is one switch
 * that hands copies and resolves to helpers, and the compute choice stands apart from both.
 * Nothing is stored between calls. The numbers returned are slots of the registry's arrays, so
 * they must change together with its slot order.
 */
#include "driver/blit/hwl/shaders/shader_selection.h"

#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/shaders/shader_registry.h"

namespace qor {
namespace {

using enum BlitFormat;
using enum BlitKind;

bool IsKindIn(const BlitOperation& op, std::initializer_list<u32> kinds) {
  return std::ranges::find(kinds, ToUnderlying(op.kind)) != kinds.end();
}

// A surface that states no fragments counts as one, so ResolveShaderIndex meets its `fragments ==
// 1` case instead of a zero.
u32 FragmentsOf(const BlitSurface& surface) { return surface.Fragments() != 0 ? surface.Fragments() : 1; }

bool IsVideoSource(const BlitOperation& op) {
  return !op.sources.empty() && IsOneOf(op.Source().format, PackedYuyv, PackedUyvy, TwoPlanesUv, Nv12, TwoPlanesVu,
                                        PackedYvyu, PackedVyuy, PackedVuya);
}

bool IsStencilDepthFormat(BlitFormat format) { return IsOneOf(ToUnderlying(format), 15u, 16u, 38u, 159u, 113u); }

// Slot 5 takes every count without a program of its own, 1 and 16 included. The callers also use
// it for a nonzero resolve mode.
u32 AveragingShader(u32 samples) {
  switch (samples) {
    case 2: return 6;
    case 4: return 7;
    case 8: return 8;
    default: return 5;
  }
}

// The order decides: subMode 1 wins over a depth target, and a depth target wins over the resolve
// mode. For colour, the smaller count is used: resolveSamples 8 on a source of 4 fragments gives
// min(8, 4) = 4, slot 7.
u32 ResolvePixelShader(const BlitOperation& op) {
  if (op.subMode == 1) return 0;
  if (op.depthTarget) {
    // Slot 11 needs a listed format, an allocated stencil and a second source; lacking one of
    // them, the depth target falls back to slot 10.
    const bool withStencil =
        IsStencilDepthFormat(op.depthTarget->format) && op.depthTarget->stencil.allocation && op.sources.size() == 2;
    return withStencil ? 11 : 10;
  }
  if (op.resolveMode != 0 || op.sources.empty()) return 5;
  return AveragingShader(std::min(op.resolveSamples, FragmentsOf(op.Source())));
}

}  // namespace

u32 GetVertexShaderKind(const BlitOperation& op) {
  if (IsKindIn(op, {0, 3, 6, 7, 10, 11, 12, 13, 15, 16, 22, 23, 24, 25, 27, 28, 29, 30, 31, 33, 34}))
    return kRectanglesWithSources;
  // The same subMode for which ResolvePixelShader answers slot 0, so the rectangles go without
  // sources here too.
  if (op.kind == Resolve) return op.subMode == 1 ? kRectanglesOnly : kRectanglesWithSources;
  if (IsKindIn(op, {1, 2, 8, 9, 17, 18, 19, 21, 26, 36})) return kRectanglesOnly;
  if (IsKindIn(op, {5, 37})) return kExplicitVertices;
  if (op.kind == Present) return kMultiPlaneRectangles;
  // One past the last vertex slot, so it must be compared with before it is used as an index.
  return kNoVertexShader;
}

// One rectangle can come through the constants, when the pixel shader needs no more than its coordinates.
u32 GetVertexShaderKind(const BlitOperation& op, u32 pixelInputs) {
  // Only the two rectangle kinds can be narrowed; explicit vertices, multi-plane rectangles and
  // the missing shader pass through unchanged.
  const u32 kind = GetVertexShaderKind(op);
  if (kind != kRectanglesOnly && kind != kRectanglesWithSources) return kind;
  const bool plain = pixelInputs < 2 && op.destRects.size() == 1 && op.rotation == 0 &&
                     !op.drawOptions.HasAny(BlitDrawOption::MirrorX | BlitDrawOption::MirrorY);
  return plain ? kOneRectangle : kind;
}

// The first test that matches wins, so the order is a ranking: a multisampled source with Dither
// set gets an averaging shader, not slot 24. `base` is the answer only when no later test applies.
u32 CopyShaderIndex(const BlitOperation& op) {
  if (op.sources.empty()) return kNoPixelShader;
  const BlitSurface& source = op.Source();
  u32 base = source.depth > 1 ? 17 : 2;
  // Replaces the choice by depth made above. Depth is tested before height, so a source of depth 4
  // and height 1 takes 41, not 39.
  if (op.drawOptions.Has(BlitDrawOption::OwnDimensions)) base = source.depth >= 2 ? 41 : source.height < 2 ? 39 : 40;
  if (source.sampleCount >= 2) {
    // With 8 samples but 4 fragments, min(8, 4) = 4 gives slot 7.
    return op.resolveMode == 0 ? AveragingShader(std::min(source.sampleCount, FragmentsOf(source))) : 5;
  }
  if (op.drawOptions.Has(BlitDrawOption::SrgbWrite) && !op.targets.empty()) {
    const BlitFormatInfo* target = op.engine.Device().Formats().Find(op.Target().format);
    const bool encodes =
        target && IsNormalized(target->numericKind) && ToColorFormat(target->format) == HwColorFormat::X8Y8Z8W8;
    // A target with no format entry, a format that is not normalized or another colour layout
    // takes slot 3. Otherwise the flags below still have their say.
    if (!encodes) return 3;
  }
  if (op.Has(BlitFlag::TargetAsSource)) return 21;
  if (op.Has(BlitFlag::ConvertsSource)) return 22;
  if (op.Has(BlitFlag::Dither)) return 24;
  // A second source changes the choice only when both are depth tiled; other pairs fall through to
  // `base`.
  if (op.sources.size() == 2) {
    const BlitTiling& tiling = op.engine.Device().Tiling();
    if (tiling.IsDepthTiled(op.sources[0]) && tiling.IsDepthTiled(op.sources[1])) return 12;
  }
  return base;
}

// Pairs are matched exactly: 4 fragments with 8 samples give 35, while 8 fragments with 4 samples
// have no row and end at 5.
u32 ResolveShaderIndex(u32 mode, u32 samples, u32 fragments) {
  if (mode != 0 || fragments == 1) return 5;
  struct Row {
    u32 fragments, samples, shader;
  };
  constexpr Row kRows[] = {{2, 2, 29}, {2, 4, 32},  {2, 8, 33}, {2, 16, 34}, {4, 4, 30},
                           {4, 8, 35}, {4, 16, 36}, {8, 8, 31}, {8, 16, 37}};
  for (const Row& row : kRows) {
    if (row.fragments == fragments && row.samples == samples) return row.shader;
  }
  return 5;
}

// Switches on the kind's number. Slot 0 is a real shader here; a kind without one gets
// kNoPixelShader, which is 69.
u32 GetPixelShaderIndex(const BlitOperation& op) {
  const u32 samples = op.sampleCount;
  const u32 fragments = op.sources.empty() ? 1 : FragmentsOf(op.Source());
  switch (ToUnderlying(op.kind)) {
    case 0: return CopyShaderIndex(op);
    case 1: return op.Has(BlitFlag::ClearColor) ? 1 : 0;
    case 2:
    case 8:
    case 9:
    case 21:
    case 26:
    case 36: return 0;
    case 3: return 9;
    case 4: return ResolvePixelShader(op);
    case 5:
    case 37: return 4;
    // Slot 23 needs both the option and an alpha other than exactly 1; an alpha of 1 takes the
    // same slot 2 as a plain copy.
    case 6: return op.drawOptions.Has(BlitDrawOption::ConstantAlpha) && op.blendConstant[3] != 1.0f ? 23 : 2;
    // Kind7Option counts only together with TwoPlaneSource; alone it leaves slot 18.
    case 7: return !op.Has(BlitFlag::TwoPlaneSource) ? 18 : op.Has(BlitFlag::Kind7Option) ? 20 : 19;
    case 10:
      if (op.sources.size() == 1) return !op.sources.empty() && op.Source().sampleCount < 2 ? 13 : 15;
      return op.sources.size() == 2 && op.sources[0].sampleCount < 2 ? 14 : 16;
    // The packed and two-plane video formats have programs of their own; every other source is read as planes.
    case 11: return IsVideoSource(op) ? 28 : 27;
    case 12: return IsVideoSource(op) ? 26 : 25;
    case 13: return 52;
    case 14: return 51;
    case 15: return 53;
    case 16: return samples == 4 ? 54 : 55;
    case 17: return 56;
    case 18: return samples == 4 || op.resolveSamples == 4 ? 57 : 58;
    case 19: return samples == 4 ? 59 : 60;
    // The fragments matter only at 8 samples: 8 with 4 fragments gives 65, 8 with any other number
    // gives 62. Counts other than 4 and 8 take 66.
    case 22: return samples == 4 ? 61 : samples == 8 ? (fragments == 4 ? 65 : 62) : 66;
    case 23: return samples == 4 ? 63 : samples == 8 ? (fragments == 4 ? 67 : 64) : 68;
    // Passes the operation's resolveSamples, not the sampleCount that the neighbouring cases test.
    case 24: return ResolveShaderIndex(op.resolveMode, op.resolveSamples, fragments);
    case 25: return 38;
    case 27: return 42;
    case 28: return op.constants ? 44 : 43;
    case 29: return 45;
    case 30: return 46;
    case 31: return 47;
    case 33: return 48;
    // One odd side is enough: 1920 by 1081 takes slot 50.
    case 34: return !op.sources.empty() && (op.Source().width % 2 || op.Source().height % 2) ? 50 : 49;
    default: return kNoPixelShader;
  }
}

u32 GetComputeShaderIndex(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  switch (op.kind) {
    case Copy: {
      // Only a draw adds the dither.
      if (op.Has(BlitFlag::Dither)) return kNoComputeShader;
      // A copy without BufferImageCopy needs no look at the tiling.
      if (!op.drawOptions.Has(BlitDrawOption::BufferImageCopy)) return 1;
      const auto linear = [&](const BlitSurface& surface) {
        return device.Tiling().GetTileMode(surface) == BlitTileMode::LinearGeneral;
      };
      const bool linearSource = !op.sources.empty() && linear(op.Source());
      const bool linearTarget = !op.targets.empty() && linear(op.Target());
      // The target is tested first, so a tiled target takes slot 3 whatever the source is. Slot 4
      // needs both sides linear, and a linear target with a tiled source goes on to the format
      // test.
      if (!linearTarget) return 3;
      if (linearSource) return 4;
      const u32 n = op.targets.empty() ? 0 : ToUnderlying(op.Target().format);
      // Format numbers 82 to 84 lie between the two ranges and keep slot 2, as does every format
      // on a chip that is not the newest.
      const bool blockFormat = (n >= 78 && n <= 81) || (n >= 85 && n <= 102);
      return device.Chip().isNewest && blockFormat ? 11 : 2;
    }
    case Fill:
      if (op.Has(BlitFlag::ClearColor)) return 0;
      // Reached only without ClearColor. A fill with no depth target takes slot 9.
      return op.depthTarget && op.depthTarget->clearMetadata.flags.Has(BlitMetadataFlag::NoBufferClear) ? 10 : 9;
    case ExpandFragmentMask: {
      const u32 samples = op.targets.empty() ? 0 : op.Target().sampleCount;
      return samples == 2 ? 6 : samples == 4 ? 7 : samples == 8 ? 8 : kNoComputeShader;
    }
    case Kind35: return 5;
    default: return kNoComputeShader;
  }
}

}  // namespace qor
