// The render state and the shader constants of a draw pass, kept in the engine's state image until it is written.
#include "driver/blit/hwl/draw_setup.h"

#include <bit>
#include <cmath>

#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/shaders/shader_selection.h"
#include "interface/result.h"

namespace qor {
namespace {

using namespace pm4;
using enum BlitKind;

// The state image's fields.
constexpr BitField kLog2Samples{0, 3}, kLog2Fragments{4, 3}, kAaMaskEnable{20};
constexpr BitField kMaxSampleDistance{13, 4}, kConfigLog2Fragments{20, 3};
constexpr BitField kColorMode{4, 3}, kRasterOp{16, 8};
constexpr u32 kDegamma = 1 << 3;
constexpr u32 kMultisampleEnable = 1 << 0, kPerSampleShading = 1 << 16;
constexpr BitField kDepthFunction{4, 3}, kStencilFunction{8, 3};
constexpr u32 kStencilEnable = 1 << 0, kDepthEnable = 1 << 1, kDepthWrite = 1 << 2, kBackfaceEnable = 1 << 7;
constexpr u32 kAlways = 7;
constexpr BitField kBlendSource{0, 5}, kBlendDestination{8, 5};
constexpr u32 kBlendEnable = 1 << 30;
constexpr u32 kDepthClearEnable = 1 << 0, kStencilClearEnable = 1 << 1, kDepthCopy = 1 << 2, kStencilCopy = 1 << 3,
              kResummarize = 1 << 4, kStencilCompressDisable = 1 << 5, kDepthCompressDisable = 1 << 6,
              kCopyCentroid = 1 << 7;
constexpr BitField kCopySample{8, 4};

enum class ColorMode : u32 { Normal = 1, EliminateFastClear = 2, Resolve = 3, ExpandFragments = 5, Decompress = 6 };

u32 Log2(u32 value) { return value >= 2 && std::has_single_bit(value) ? u32(std::countr_zero(value)) : 0; }

BlitVector Floats(float x, float y = 0, float z = 0, float w = 0) {
  return {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)};
}

bool IsStencilDepthFormat(BlitFormat format) { return IsOneOf(ToUnderlying(format), 15u, 16u, 38u, 113u, 159u); }

// Stencil operations 3 (replace) where the stencil is written.
void SetStencilClearState(BlitOperation& op, BlitStateImage& image) {
  image.stencilControl = (image.stencilControl & ~0xCCCu) | 0x333;
  image.depthControl |= kStencilEnable | kStencilFunction(kAlways);
  image.stencilRefMask = (op.stencilClearValue & 0xFF) | 0xFF << 8 | 0xFF << 16 | 1u << 24;
  const BlitSurface* depth = op.depthTarget;
  const bool hasHierDepth = depth && depth->clearMetadata.memory.allocation;
  if (op.Has(BlitFlag::FastStencilClear) && hasHierDepth) image.renderControl |= kStencilClearEnable;
  if (hasHierDepth && depth->flags.Has(BlitSurfaceFlag::HierStencil)) {
    image.compareState0 = (image.compareState0 & ~0x5u) | 0x10FF002;
    image.compareState1 = (image.compareState1 & ~0x10FFFF0u) | 7;
  }
}

void SetDepthStencilClearState(BlitOperation& op, BlitStateImage& image) {
  const BlitSurface* depth = op.depthTarget;
  const bool hasHierDepth = depth && depth->clearMetadata.memory.allocation;
  if (op.Has(BlitFlag::ClearDepth) && (op.clearMask & kDepthAspect)) {
    if (op.Has(BlitFlag::FastDepthClear) && hasHierDepth) image.renderControl |= kDepthClearEnable;
    image.depthControl = (image.depthControl & ~kBackfaceEnable) | kDepthEnable | kDepthWrite | kDepthFunction(kAlways);
  }
  if (op.Has(BlitFlag::ClearStencil) && (op.clearMask & kStencilAspect)) SetStencilClearState(op, image);
  if (depth && depth->clearMetadata.flags.Has(BlitMetadataFlag::NoBufferClear)) {
    if (op.Has(BlitFlag::ClearDepth) && depth->clearWords[0] != FloatBits(op.depthClearValue))
      image.renderOverride2 |= 1 << 5;
    if (op.Has(BlitFlag::ClearStencil) && depth->clearWords[1] != op.stencilClearValue) image.renderOverride2 |= 1 << 6;
  }
}

void SetDepthWriteState(BlitOperation& op, BlitStateImage& image) {
  image.depthControl |= kDepthEnable | kDepthFunction(kAlways);
  if (op.clearMask & kDepthAspect) image.depthControl |= kDepthWrite;
  const BlitSurface* depth = op.depthTarget;
  if (depth && IsStencilDepthFormat(depth->format) && depth->stencil.allocation) {
    image.stencilControl = (image.stencilControl & ~0xCCCu) | 0x333;
    image.depthControl |= kStencilEnable | kStencilFunction(kAlways);
    const u32 writeMask = op.clearMask & kStencilAspect ? 0xFF : 0;
    image.stencilRefMask = (image.stencilRefMask & 0xFF0000FFu) | 0xFF << 8 | writeMask << 16;
  }
  if (op.sampleCount > 1 && !op.drawOptions.Has(BlitDrawOption::SamplesOnce)) image.modeControl1 |= kPerSampleShading;
}

void SetStencilTestState(BlitOperation& op, BlitStateImage& image) {
  image.depthControl = (image.depthControl & ~kDepthEnable) | kStencilEnable;
  kStencilFunction.Set(image.depthControl, op.drawOptions.Has(BlitDrawOption::StencilTestInverted) ? 5 : 2);
  image.renderOverride &= ~(7u << 7);
  image.stencilControl = (image.stencilControl & ~0xBBBu) | 0x444;
  image.compareState0 = (image.compareState0 & ~0xFF5u) | 0x10FF002;
  image.compareState1 = (image.compareState1 & ~0xFE3u) | 0x10FF014;
  image.stencilRefMask = (op.stencilClearValue & 0xFF) | 0xFF << 8;
  image.stencilClear = 0;
}

// Hardware blend factors: the library's 15 to 17 are the hardware's 19, 20 and 0.
u32 BlendFactor(u32 factor) {
  if (factor == 15) return 19;
  if (factor == 16) return 20;
  return factor == 17 ? 0 : factor;
}

void SetBlendState(BlitOperation& op, BlitDrawState& state) {
  BlitStateImage& image = state.image;
  if (op.drawOptions.Has(BlitDrawOption::ConstantAlpha)) {
    const float alpha = op.blendConstant[3];
    if (alpha != 1.0f) state.Constants(BlitConstantStage::Pixel).SetFloats(0, {alpha, alpha, alpha, alpha});
    image.blendControl[0] = (image.blendControl[0] & ~0x1A1Eu) | 0x40000501;
    return;
  }
  image.blendControl[0] = (image.blendControl[0] & ~0x1F1Fu) | kBlendDestination(BlendFactor(op.blendFactors[1])) |
                          kBlendSource(BlendFactor(op.blendFactors[0])) | kBlendEnable;
  for (u32 i = 0; i < 4; ++i) image.blendColor[i] = FloatBits(op.blendConstant[i]);
}

// 0 on success, NotSupported for an operation that is never drawn.
BlitResult ApplyOperationState(BlitOperation& op) {
  BlitDrawState& state = op.engine.draw;
  BlitStateImage& image = state.image;
  BlitConstantBlock& pixel = state.Constants(BlitConstantStage::Pixel);
  switch (ToUnderlying(op.kind)) {
    case 0:
      if (op.drawOptions.Has(BlitDrawOption::OwnDimensions)) SetMipConstants(op);
      break;
    case 1:
      if (op.Has(BlitFlag::ClearColor)) {
        const BlitColor& c = op.clearColor;
        pixel.Set(0, op.Has(BlitFlag::PackedColor) ? op.packedColor : Floats(c[0], c[1], c[2], c[3]));
      }
      if (op.flags.HasAny(BlitFlag::ClearDepth | BlitFlag::ClearStencil)) SetDepthStencilClearState(op, image);
      break;
    case 2: kColorMode.Set(image.colorControl, ToUnderlying(ColorMode::EliminateFastClear)); break;
    case 3:
    case 9:
      if (op.kind == CopyAspects) {
        image.depthControl &= ~(kStencilEnable | kDepthEnable);
        image.renderControl = (image.renderControl & ~(kDepthCopy | kStencilCopy | kCopySample(15))) | kCopyCentroid |
                              (op.clearMask & kDepthAspect ? kDepthCopy : 0) |
                              (op.clearMask & kStencilAspect ? kStencilCopy : 0);
      }
      if (op.sampleCount >= 2 && !op.drawOptions.Has(BlitDrawOption::SamplesOnce))
        image.modeControl1 |= kPerSampleShading;
      break;
    case 4:
      if (!op.depthTarget) {
        if (op.subMode == 1) kColorMode.Set(image.colorControl, ToUnderlying(ColorMode::Resolve));
      } else {
        SetDepthWriteState(op, image);
      }
      break;
    case 6: SetBlendState(op, state); break;
    case 8:
      image.depthControl &= ~(kStencilEnable | kDepthEnable);
      image.renderControl = (image.renderControl & ~(kDepthCompressDisable | kStencilCompressDisable)) |
                            (op.clearMask & kDepthAspect ? kDepthCompressDisable : 0) |
                            (op.clearMask & kStencilAspect ? kStencilCompressDisable : 0);
      if (op.sampleCount > 2) image.renderOverride2 |= 1 << 8;
      if (op.depthSource && op.depthSource != op.depthTarget) image.renderOverride |= 0x1Fu << 27;
      break;
    case 10: SetDepthWriteState(op, image); break;
    case 16:
    case 22:
      SetStencilTestState(op, image);
      pixel.SetFloats(0, {3.0f / 255.0f, 0, 0, 0});
      break;
    case 17:
      SetStencilTestState(op, image);
      image.depthControl =
          (image.depthControl & ~kBackfaceEnable) | kDepthEnable | kDepthWrite | kDepthFunction(kAlways);
      image.renderControl &= ~kDepthClearEnable;
      break;
    case 15:
      SetStencilTestState(op, image);
      pixel.SetFloats(0, {float(op.resolveSamples), 0, 0, 0});
      break;
    case 20: return BlitResult::NotSupported;
    case 21: kColorMode.Set(image.colorControl, ToUnderlying(ColorMode::ExpandFragments)); break;
    case 26:
      image.renderOverride |= 1u << 9 | 1u << 26;
      if (op.depthTarget) {
        image.renderOverride |= (op.depthTarget->flags.Has(BlitSurfaceFlag::DepthCompressed) ? 1u << 29 : 0) |
                                (op.depthTarget->flags.Has(BlitSurfaceFlag::StencilCompressed) ? 1u << 30 : 0);
      }
      image.renderControl |= kResummarize;
      image.depthControl &= ~(kStencilEnable | kDepthEnable);
      break;
    case 27:
    case 28:
    case 29:
    case 31: {
      const u32 word = op.constants ? op.constants[0] : 0;
      const u32 width = op.targets.empty() ? 0 : op.Target().width,
                height = op.targets.empty() ? 0 : op.Target().height;
      pixel.Set(0, {word, width, height, 0});
      break;
    }
    case 33:
    case 34:
      if (op.constants) pixel.Set(0, {op.constants[0], op.constants[1], op.constants[2], op.constants[3]});
      break;
    case 36: kColorMode.Set(image.colorControl, ToUnderlying(ColorMode::Decompress)); break;
    case 37: break;  // the caller's depth-stencil state is not part of the record: the draw keeps the defaults
    default: break;
  }
  return BlitResult::Ok;
}

void SetMultisampleState(const BlitOperation& op, BlitStateImage& image) {
  const u32 fragments = op.targets.empty() ? op.sampleCount : op.Target().Fragments();
  image.modeControl0 |= kMultisampleEnable;
  image.aaConfig = kLog2Samples(Log2(op.sampleCount)) | kMaxSampleDistance(op.maxSampleDistance & 15) |
                   kConfigLog2Fragments(Log2(fragments));
  image.aaControl = kLog2Fragments(Log2(fragments)) | kLog2Samples(Log2(op.sampleCount)) | kAaMaskEnable(true);
}

// Sixteen words of four bits per coordinate: sample s of pixel p of the quad.
void WriteSampleLocations(const BlitOperation& op) {
  std::array<u32, 16> words{};
  if (op.sampleCount > 1) {
    const BlitDevice& device = op.engine.Device();
    const std::span<const BlitSamplePosition> pattern = device.SamplePatterns().Of(op.sampleCount);
    const bool perPixel = device.Has(BlitOption::PerPixelSamplePatterns);
    for (u32 pixel = 0; pixel < 4 && !pattern.empty(); ++pixel) {
      for (u32 s = 0; s < op.sampleCount && s < 16; ++s) {
        const u32 entry = s + (perPixel ? pixel * op.sampleCount : 0);
        if (entry >= pattern.size()) continue;
        const u32 shift = 8 * (s % 4);
        words[4 * pixel + s / 4] |= (u32(pattern[entry].x) & 15) << shift | (u32(pattern[entry].y) & 15) << (shift + 4);
      }
    }
  }
  op.engine.WriteSetContextRegs(ContextReg::SampleLocations, words);
}

void WriteCentroidPriorities(const BlitOperation& op) {
  std::array<u32, 2> words{};
  if (op.sampleCount > 1) {
    for (u32 s = 0; s < op.sampleCount && s < 16; ++s) words[s / 8] |= (s & 15) << 4 * (s % 8);
  }
  op.engine.WriteSetContextRegs(ContextReg::CentroidPriority, words);
}

void WriteRasterConfig(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  const BlitGpuConfig& gpu = device.Gpu();
  op.engine.WriteSetContextReg(ContextReg::RasterConfig, gpu.rasterConfig[0]);
  if (device.Chip().isLater) op.engine.WriteSetContextReg(ContextReg::RasterConfig1, gpu.rasterConfig[1]);
}

u32 RasterOperationCode(u32 rasterOp) {
  constexpr u32 kCodes[] = {0xCC, 0x55, 0x66, 0x88, 0xEE, 0x99};
  return rasterOp < std::size(kCodes) ? kCodes[rasterOp] : 0xCC;
}

// The rows through which kinds 0 and 1 turn a rectangle, by `rotation`; the last row is the offset.
using RotationRows = std::array<std::array<float, 4>, 5>;
RotationRows RotationTable(u32 rotation) {
  switch (rotation) {
    case 1: return {{{0, 0, 0, -1}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}}};
    case 2: return {{{0, 0, -1, 0}, {0, 0, 0, -1}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {1, 1, 1, 1}}};
    case 3: return {{{0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}, {-1, 0, 0, 0}, {0, 1, 0, 1}}};
    default: return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
  }
}

std::array<float, 4> TurnMatrix(u32 rotation) {
  switch (rotation) {
    case 1: return {0, -1, 1, 0};
    case 2: return {-1, 0, 0, -1};
    case 3: return {0, 1, -1, 0};
    default: return {1, 0, 0, 1};
  }
}

float SliceCoordinate(const BlitOperation& op) {
  if (op.sources.empty() || op.Source().depth < 2) return 0;
  return (float(op.Source().sliceOffset) + 0.99f) / float(op.Source().depth);
}

void SetVertexConstants(const BlitOperation& op, u32 kind) {
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Vertex);
  const BlitSurface* first = !op.targets.empty() ? &op.Target() : op.depthTarget;
  const float width = first ? float(first->width) : 0, height = first ? float(first->height) : 0;
  const auto setCorners = [&] {
    block.SetFloats(0, {1, 1, 0, 0});
    block.SetFloats(1, {0, 1, 1, 0});
    block.SetFloats(2, {1, 0, 0, 1});
  };
  const auto setRotation = [&](u32 first, bool turned) {
    const RotationRows rows = RotationTable(turned ? op.rotation : 0);
    for (u32 i = 0; i < rows.size(); ++i) block.SetFloats(first + i, rows[i]);
  };
  const bool multisampled = !op.sources.empty() && op.Source().sampleCount >= 2;
  const float sourceWidth = op.sources.empty() ? 1 : float(op.Source().width);
  const float sourceHeight = op.sources.empty() ? 1 : float(op.Source().height);
  switch (kind) {
    case kRectanglesOnly:
      setCorners();
      block.SetFloats(3, {width, height, op.depthClearValue, 0});
      setRotation(4, op.Has(BlitFlag::Rotated));
      break;
    case kRectanglesWithSources:
      setCorners();
      block.SetFloats(3, {op.drawOptions.Has(BlitDrawOption::MirrorX) ? -1.0f : 1.0f, 0, 0,
                          op.drawOptions.Has(BlitDrawOption::MirrorY) ? -1.0f : 1.0f});
      block.SetFloats(4, TurnMatrix(op.rotation));
      block.SetFloats(5, {0, 0, 0, 0});
      block.SetFloats(
          6, {multisampled ? 1 : 1 / sourceWidth, multisampled ? 1 : 1 / sourceHeight, SliceCoordinate(op), 0});
      block.SetFloats(7, {width, height, sourceWidth, sourceHeight});
      block.SetFloats(8, {width != 0 ? 1 / width : 0, height != 0 ? 1 / height : 0, 0, 0});
      setRotation(9, op.Has(BlitFlag::Rotated));
      break;
    case kOneRectangle: {
      const BlitRect& rect = op.destRects[0];
      block.SetFloats(0, {float(rect.x0), float(rect.y0), float(rect.x1), float(rect.y1)});
      if (!op.sources.empty()) {
        const BlitRect source = op.sourceRects.empty() ? rect : op.sourceRects[0];
        std::array<float, 4> s{float(source.x0), float(source.y0), float(source.x1), float(source.y1)};
        // A span of one texel samples its centre.
        if (source.Width() == 1) s[0] = s[2] = s[0] + 0.5f;
        if (source.Height() == 1) s[1] = s[3] = s[1] + 0.5f;
        if (!multisampled) s = {s[0] / sourceWidth, s[1] / sourceHeight, s[2] / sourceWidth, s[3] / sourceHeight};
        block.SetFloats(1, s);
      } else {
        block.SetFloats(1, {0, 0, 0, 0});
      }
      block.SetFloats(2, {op.depthClearValue, SliceCoordinate(op), 0, 0});
      break;
    }
    case kExplicitVertices: block.SetFloats(0, {op.kind == DrawVertices ? 0.5f : 0.0f, 0, 0, 0}); break;
    default: break;
  }
}

}  // namespace

void BlitConstantBlock::Set(u32 vector, const BlitVector& words) {
  if (vector >= kVectors) return;
  vectors[vector] = words;
  count = std::max(count, vector + 1);
}

void BlitConstantBlock::SetFloats(u32 vector, const std::array<float, 4>& values) {
  Set(vector, Floats(values[0], values[1], values[2], values[3]));
}

void BlitDrawState::ResetStages() {
  constexpr u32 kClampFields = 2 | 2 << 3 | 2 << 6;  // clamp to the edge in all three directions
  for (BlitConstantBlock& block : constants) block.count = 0;
  pixelSources.count = computeSources.count = storage.count = 0;
  for (BlitSamplerTable* table : {&pixelSamplers, &computeSamplers}) {
    for (u32 i = 0; i < BlitSamplerTable::kDefaultCount; ++i) table->samplers[i] = {kClampFields, 0, 0, 0};
    table->count = BlitSamplerTable::kDefaultCount;
  }
}

void SetMipConstants(const BlitOperation& op) {
  if (op.sources.empty()) return;
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Pixel);
  const BlitSurface& source = op.Source();
  const std::array<u32, 3> size{source.width, source.height, source.depth};
  std::array<float, 4> inverse{}, ratio{};
  BlitVector odd{};
  for (u32 i = 0; i < 3; ++i) {
    inverse[i] = 1.0f / float(std::max(size[i], 1u));
    ratio[i] = size[i] < 2 ? 1.0f : float(size[i]) / float(std::max(size[i] >> 1, 1u));
    odd[i] = size[i] < 2 ? 1 : (size[i] & 1) | 2;
  }
  block.SetFloats(0, inverse);
  block.SetFloats(1, ratio);
  block.Set(2, odd);
  const u32 slice = op.targets.empty() ? 0 : op.Target().sliceOffset;
  const bool integer = !op.targets.empty() && op.Target().flags.Has(BlitSurfaceFlag::IntegerSlice);
  block.Set(3, {integer ? slice : FloatBits(float(slice)), 0, 0, 0});
}

BlitResult SetupDrawState(BlitOperation& op, u32 vertexKind) {
  QOR_TRY(ApplyOperationState(op));
  BlitDrawState& state = op.engine.draw;
  BlitStateImage& image = state.image;
  const BlitDevice& device = op.engine.Device();
  WriteRasterConfig(op);
  if (op.sampleCount > 1 && op.subMode != 2 && op.subMode != 4) SetMultisampleState(op, image);
  if (op.drawOptions.Has(BlitDrawOption::SrgbWrite) && op.kind != ColorMatrix && !op.targets.empty()) {
    const BlitFormatInfo* format = device.Formats().Find(op.Target().format);
    if (format && IsNormalized(format->numericKind) && ToColorFormat(format->format) == HwColorFormat::X8Y8Z8W8)
      image.colorControl |= kDegamma;
  }
  WriteSampleLocations(op);
  WriteCentroidPriorities(op);

  for (u32 i = 0; i < op.targets.size(); ++i) {
    u32 mask = op.clearMask & kAllChannels;
    if (op.kind == DrawVertices) mask &= ~(1u << 3);
    if (op.kind == Resolve && op.subMode == 1 && i != 0) mask = 0;
    image.targetMask |= mask << 4 * i;
    image.shaderMask |= mask << 4 * i;
  }
  kRasterOp.Set(image.colorControl, RasterOperationCode(op.rasterOp));
  SetVertexConstants(op, vertexKind);

  constexpr BitField kMagnify{20, 2}, kMinify{22, 2};
  const bool bilinear = op.drawOptions.Has(BlitDrawOption::Bilinear);
  const bool firstOnly = IsOneOf(ToUnderlying(op.kind), 19u, 22u, 23u, 24u);
  for (u32 i = 0; i < op.sources.size() && i < BlitSamplerTable::kSlots; ++i) {
    std::array<u32, 4>& sampler = state.pixelSamplers.samplers[i];
    state.pixelSamplers.count = std::max(state.pixelSamplers.count, i + 1);
    kMagnify.Set(sampler[2], bilinear);
    kMinify.Set(sampler[2], bilinear);
    const bool decodes =
        op.drawOptions.Has(BlitDrawOption::SrgbRead) && op.kind != ColorMatrix && (!firstOnly || i == 0);
    if (decodes) sampler[0] |= 1 << 20;
  }
  op.engine.WriteStateImage();
  return BlitResult::Ok;
}

void BlitEngineContext::WriteStateImage() {
  const BlitStateImage& image = draw.image;
  using enum ContextReg;
  WriteSetContextReg(DepthRenderControl, image.renderControl);
  WriteSetContextRegs(DepthRenderOverride, {image.renderOverride, image.renderOverride2});
  WriteSetContextRegs(StencilClear,
                      {image.stencilClear, image.depthClear, image.scissorTopLeft, image.scissorBottomRight});
  WriteSetContextReg(ClipRectRule, image.clipRule);
  WriteSetContextRegs(TargetMask, {image.targetMask, image.shaderMask});
  const std::array<u32, 5> blend{image.blendColor[0], image.blendColor[1], image.blendColor[2], image.blendColor[3],
                                 image.extraColorControl};
  WriteSetContextRegs(BlendFactor, std::span(blend).first(device_.Chip().isNewest ? 5 : 4));
  WriteSetContextRegs(StencilOps, {image.stencilControl, image.stencilRefMask});
  WriteSetContextRegs(BlendControls, image.blendControl);
  WriteSetContextRegs(DepthControl, {image.depthControl, image.aaControl, image.colorControl});
  WriteSetContextRegs(ScanControl, {image.modeControl0, image.modeControl1});
  WriteSetContextRegs(HierStencilCompare, {image.compareState0, image.compareState1});
  WriteSetContextReg(MultisampleControl, image.aaConfig);
}

}  // namespace qor
