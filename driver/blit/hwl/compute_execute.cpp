// Carries out an operation as one dispatch on the graphics engine's stream.
#include <cmath>

#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/draw_targets.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/paths.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/blit/hwl/shaders/shader_selection.h"
#include "interface/result.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kComputeDwords = 125;
constexpr u32 kComputePatchEntries = 12;

bool IsStencilDepthFormat(BlitFormat format) { return IsOneOf(ToUnderlying(format), 15u, 16u, 38u, 113u, 159u); }

// Linear without alignment: what a buffer descriptor reads.
bool IsPlainLinear(const BlitDevice& device, const BlitSurface& surface) {
  return device.Tiling().GetTileMode(surface) == BlitTileMode::LinearGeneral;
}

// The newest chips' copies of packed formats into plain memory see the memory as one integer per texel.
std::optional<BlitFormat> SubstituteBlockFormat(const BlitDevice& device, BlitFormat format) {
  using enum BlitFormat;
  if (!device.Chip().isNewest) return std::nullopt;
  const auto within = [&](BlitFormat first, BlitFormat last) { return format >= first && format <= last; };
  if (within(B5G6R5Unorm, R5G5B5A1Unorm) || within(R5G6B5Unorm, A1B5G5R5Uint) || within(A4R4G4B4Unorm, A4B4G4R4Unorm))
    return R16Uint;
  if (within(B2G3R3Unorm, B2G3R3Uint) || within(R4A4Unorm, R4A4Uint)) return R8Uint;
  return std::nullopt;
}

// A linear side is bound through a typed buffer view, which only a format with a buffer layout has.
bool HasBufferView(const BlitDevice& device, const BlitSurface& surface, bool written) {
  if (!IsPlainLinear(device, surface)) return true;
  if (written && SubstituteBlockFormat(device, surface.format)) return true;
  return ToBufferFormat(surface.format) != HwColorFormat::Invalid;
}

// The clear and the plain copy address their surfaces as images. A linear surface of one row is bound through a
// buffer descriptor instead, which only the programs of buffer-image copies and of hierarchical depth write.
bool AddressesSurfacesAsImages(const BlitOperation& op) {
  if (op.kind == BlitKind::Fill) return op.Has(BlitFlag::ClearColor);
  return op.kind == BlitKind::Copy && !op.drawOptions.Has(BlitDrawOption::BufferImageCopy);
}

BlitResult ValidateComputeOperation(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  const auto valid = [&](const BlitSurface& surface) {
    return device.Tiling().HasEntry(surface.tileIndex) || surface.tileIndex == kLinearTileIndex;
  };
  if (op.targets.empty() || !valid(op.Target())) return BlitResult::Invalid;
  // Each refusal below stands where the dispatch would otherwise answer Ok and leave wrong bytes in the rectangle.
  const bool buffers = op.drawOptions.Has(BlitDrawOption::BufferImageCopy);
  for (const std::span<BlitSurface> surfaces : {op.sources, op.targets}) {
    for (const BlitSurface& surface : surfaces) {
      // Only a buffer descriptor names memory without alignment: an image descriptor of plain memory of several rows
      // places its texels elsewhere.
      if (surface.tileIndex == kLinearTileIndex && !buffers && !device.Tiling().IsLinearRow(surface))
        return BlitResult::NotSupported;
      // A row is bound through a buffer, which the programs that address images do not read or write rightly.
      if (device.Tiling().IsLinearRow(surface) && AddressesSurfacesAsImages(op)) return BlitResult::NotSupported;
    }
  }
  if (op.kind != BlitKind::Copy) return BlitResult::Ok;
  if (op.sources.empty() || !valid(op.Source())) return BlitResult::Invalid;
  // A source read as an image needs an image format, which the 8-bit 3-3-2 layouts lack: read without one, its texels
  // come out wrong.
  if (!IsPlainLinear(device, op.Source()) && ToImageFormat(op.Source().format, 0) == HwColorFormat::Invalid)
    return BlitResult::NotSupported;
  if (op.drawOptions.Has(BlitDrawOption::BufferImageCopy)) {
    if (!IsPlainLinear(device, op.Target()) && !IsPlainLinear(device, op.Source())) return BlitResult::NotSupported;
    // A plain side is bound through a typed buffer view: without one of its format (the earlier chips have none of
    // the 16-bit packed formats), its texels come out wrong.
    if (!HasBufferView(device, op.Target(), true) || !HasBufferView(device, op.Source(), false))
      return BlitResult::NotSupported;
  }
  return BlitResult::Ok;
}

void NotifyComputeResources(const BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  if (!device.TracksStates()) return;
  BlitUsageList usages;
  for (u32 i = 0; i < op.targets.size(); ++i) {
    usages.Add(op.targets[i], op.targets[i].memory.allocation, BlitUsageKind::ComputeDestination, i);
  }
  for (u32 i = 0; i < op.sources.size(); ++i) {
    const BlitSurface& source = op.sources[i];
    usages.Add(source, source.memory.allocation, BlitUsageKind::ComputeSource, i);
    if (const BlitMetadata* metadata = FindCompressionMetadata(device, source))
      usages.Add(source, metadata->memory.allocation, BlitUsageKind::ComputeSource, i);
  }
  device.NotifyUsages(*op.engine.Stream(), usages);
}

BlitResult BeginComputeOperation(BlitOperation& op) {
  BlitEngineContext& engine = op.engine;
  const BlitDevice& device = engine.Device();
  if (device.HasCommandWindow()) return BlitResult::WindowTooSmall;
  QOR_TRY(device.ReserveCommandSpace(*engine.Stream(), kComputeDwords, kComputePatchEntries));
  engine.BeginOperation(op);
  engine.WriteComputeDefaults();
  if (const auto beginCompute = device.Callbacks().beginCompute) beginCompute(*engine.Stream(), true);
  engine.draw.ResetStages();
  return BlitResult::Ok;
}

// A linear surface is bound as one row of all its elements.
BlitSurface AsOneRow(const BlitDevice& device, const BlitSurface& surface) {
  if (!IsPlainLinear(device, surface)) return surface;
  BlitSurface row = surface;
  row.width = row.pitch = surface.pitch * surface.alignedHeight;
  row.height = row.alignedHeight = 1;
  return row;
}

void SetBufferImageConstants(BlitOperation& op, const BlitSurface& target, const BlitSurface& source) {
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Compute);
  const BlitRect& rect = op.destRects[0];
  const BlitRect from = op.sourceRects.empty() ? rect : op.sourceRects[0];
  block.Set(0, {target.pitch, source.pitch, rect.Width(), rect.Height()});
  block.Set(1, {u32(rect.x0), u32(rect.y0), u32(from.x0), u32(from.y0)});
}

// The shader packs each channel at the bits of the component it reads; a component lies above every component with a
// lower number.
void SetBlockCopyConstants(BlitOperation& op, const BlitSurface& target) {
  const BlitFormatInfo* format = op.engine.Device().Formats().Find(target.format);
  if (!format) return;
  BlitVector masks{}, offsets{};
  std::array<float, 4> scales{};
  for (u32 channel = 0; channel < 4; ++channel) {
    const ChannelSource source = format->channelSource[channel];
    if (source > ChannelSource::C3) continue;
    const u32 bits = format->channelBits[channel];
    masks[channel] = bits >= 32 ? ~0u : (1u << bits) - 1;
    scales[channel] = float(masks[channel]);
    for (u32 other = 0; other < 4; ++other) {
      if (format->channelSource[other] < source) offsets[channel] += format->channelBits[other];
    }
  }
  const bool unorm = IsNormalized(format->numericKind) && !IsSigned(format->numericKind);
  const BlitRect& rect = op.destRects[0];
  const BlitRect from = op.sourceRects.empty() ? rect : op.sourceRects[0];
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Compute);
  block.Set(0, {unorm ? ~0u : 0u, target.pitch, rect.Width(), rect.Height()});
  block.Set(1, {u32(rect.x0), u32(rect.y0), u32(from.x0), u32(from.y0)});
  block.Set(2, masks);
  block.Set(3, offsets);
  block.SetFloats(4, unorm ? scales : std::array<float, 4>{});
}

BlitResult SetupComputeResources(BlitOperation& op) {
  const BlitDevice& device = op.engine.Device();
  const bool bufferImage = op.kind == BlitKind::Copy && op.drawOptions.Has(BlitDrawOption::BufferImageCopy);
  BlitSurface target = op.Target();
  BlitSurface source = op.sources.empty() ? BlitSurface{} : op.Source();
  std::optional<BlitFormat> substitute;
  if (bufferImage) {
    if (IsPlainLinear(device, target)) substitute = SubstituteBlockFormat(device, target.format);
    target = AsOneRow(device, target);
    source = AsOneRow(device, source);
    if (substitute) target.format = *substitute;
  }
  BindComputeDestination(op.engine, target, 0);
  BlitConstantBlock& block = op.engine.draw.Constants(BlitConstantStage::Compute);
  switch (op.kind) {
    case BlitKind::Fill:
      if (op.Has(BlitFlag::ClearColor)) {
        const BlitColor& c = op.clearColor;
        const BlitRect& rect = op.destRects[0];
        block.Set(0, op.Has(BlitFlag::PackedColor)
                         ? op.packedColor
                         : BlitVector{FloatBits(c[0]), FloatBits(c[1]), FloatBits(c[2]), FloatBits(c[3])});
        // The dispatch's threads count from the rectangle's corner.
        block.Set(1, {u32(rect.x0), u32(rect.y0), rect.Width(), rect.Height()});
      } else if (op.depthTarget) {
        const bool withStencil = IsStencilDepthFormat(op.depthTarget->format);
        block.Set(0, {EncodeDepthClearValue(op.depthClearValue, withStencil), op.Has(BlitFlag::FastDepthClear),
                      op.Has(BlitFlag::FastStencilClear), withStencil ? 4095u : 15u});
      }
      break;
    case BlitKind::Copy:
      BindComputeSource(op.engine.draw.computeSources, device, source, {}, 0);
      if (substitute) {
        SetBlockCopyConstants(op, op.Target());
      } else if (bufferImage) {
        SetBufferImageConstants(op, op.Target(), op.Source());
      }
      break;
    case BlitKind::ExpandFragmentMask:
      if (op.targets.size() > 1) {
        const BlitSurface& mask = op.targets[1];
        BindComputeDestination(op.engine, mask, 1);
        block.Set(0, {FragmentMaskBitsPerSample(mask.format), 0, 0, 0});
      }
      break;
    case BlitKind::Kind35: BindComputeSource(op.engine.draw.computeSources, device, source, {}, 0); break;
    default: break;
  }
  return BlitResult::Ok;
}

BlitResult DispatchShader(BlitOperation& op) {
  QOR_TRY(BeginComputeOperation(op));
  QOR_TRY(SetupComputeResources(op));
  const BlitShader* shader = nullptr;
  QOR_TRY(op.engine.Device().Shaders().GetComputeShader(GetComputeShaderIndex(op), shader));
  QOR_TRY(BindComputeShader(*shader, op.engine));
  const std::array<u32, 3>& group = shader->Desc().groupSize;
  const BlitRect& rect = op.destRects[0];
  op.engine.WriteDispatch(DivRoundUp(rect.Width(), group[0]), DivRoundUp(rect.Height(), group[1]));
  op.rectsDone = 1;
  return BlitResult::Ok;
}

}  // namespace

// v = d x 2^17 in fixed point; its neighbours three steps away, in units of eight, are what the metadata keeps.
u32 EncodeDepthClearValue(float depth, bool depthStencilFormat) {
  const u32 bits = FloatBits(depth);
  const i32 exponent = i32(Bits<23, 8>(bits));
  i64 value = 0;
  if (exponent >= 108) {
    const i64 mantissa = i64(Bits<0, 23>(bits) | 1u << 23);
    const i32 shift = exponent - 127 + 17 - 23;
    value = shift >= 0 ? mantissa << std::min(shift, 40) : mantissa >> std::min(-shift, 63);
    if (Bit<31>(bits)) value = -value;
  }
  const auto clampTo = [](i64 x) { return u32(std::clamp<i64>(x, 0, 16383)); };
  const u32 lo = clampTo((value - 3) >> 3), hi = clampTo((value + 3) >> 3);
  return depthStencilFormat ? (hi << 6 | (hi - lo)) << 12 : (lo | hi << 14) << 4;
}

BlitResult ExecuteComputeOperation(BlitOperation& op) {
  if (op.destRects.empty()) return BlitResult::Ok;
  BlitResult result = ValidateComputeOperation(op);
  if (result == BlitResult::Ok) {
    NotifyComputeResources(op);
    result = DispatchShader(op);
  }
  op.engine.EndComputeOperation(op);
  if (result == BlitResult::Ok && IsLinearRowOperation(op)) {
    const BlitRect& rect = op.destRects[0];
    op.remaining -= std::min(op.remaining, u32(rect.x1) * u32(rect.y1));
  }
  return result;
}

}  // namespace qor
