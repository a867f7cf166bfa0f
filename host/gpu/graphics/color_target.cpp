// The colour half of the output merger.
#include "host/gpu/graphics/color_target.h"

#include <algorithm>
#include <cmath>

#include "common/bits.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using reg::ColorField;

constexpr BitField kFormat{2, 5}, kIsLinearGeneral{7}, kNumberType{8, 3}, kSwap{11, 2}, kHasFastClear{13},
    kIsCompressed{28};
constexpr BitField kTileIndex{0, 5}, kLog2Fragments{15, 2}, kAlphaIsOne{17};

constexpr BitField kBlends{30}, kBlendsAlphaApart{29};
constexpr BitField kDegamma{3}, kRasterOperation{16, 8};
constexpr u32 kCopySource = 0xCC;
constexpr u32 kAlpha = 3;

// `word` counts on from the field, for a field of more than one register.
u32 TargetRegister(const Registers& registers, u32 index, ColorField field, u32 word = 0) {
  return registers(reg::ColorTargetReg(index, field), word);
}

// The degamma bit of the colour control has targets of four 8-bit normalised channels stored as sRGB, as their own
// number type can also say.
TexelFormat FormatOf(u32 info, u32 colorControl = 0) {
  constexpr u32 kSrgb = 6;
  const u32 number = kNumberType.Get(info);
  const DataFormat data = DataFormat(kFormat.Get(info));
  const bool degamma =
      kDegamma.Get(colorControl) && data == DataFormat::Bits8x4 && NumberFormat(number) == NumberFormat::Unorm;
  return {data, number == kSrgb || degamma ? NumberFormat::Srgb : NumberFormat(number)};
}

// As the selects of a descriptor.
u32 SelectsOf(const TexelFormat& format, u32 swap, bool alphaIsOne) {
  // The shader channel in each stored one.
  constexpr std::string_view kOrders[4][4] = {
      {"r", "g", "b", "a"}, {"rg", "ra", "gr", "ar"}, {"rgb", "rga", "bgr", "agr"}, {"rgba", "bgra", "abgr", "argb"}};
  constexpr u32 kSelectOne = 1, kSelectX = 4;
  u32 selects = 0;
  for (u32 channel = 0; channel < 4; ++channel) {
    const size_t stored = kOrders[format.ChannelCount() - 1][swap].find("rgba"[channel]);
    const bool isAbsent = stored == std::string_view::npos || (channel == kAlpha && alphaIsOne);
    selects |= (!isAbsent ? kSelectX + u32(stored) : channel == kAlpha ? kSelectOne : 0) << 3 * channel;
  }
  return selects;
}

TiledSurface LayoutOf(const Registers& registers, u32 index) {
  const auto reg = [&](ColorField field) { return TargetRegister(registers, index, field); };
  const u32 pitch = (Bits<0, 11>(reg(ColorField::Pitch)) + 1) * kMicroTileWidth;
  return {.tileIndex = kIsLinearGeneral.Get(reg(ColorField::Info)) ? kLinearTileIndex
                                                                   : i32(kTileIndex.Get(reg(ColorField::Attributes))),
          .pitch = pitch,
          .height = DivRoundUp((Bits<0, 22>(reg(ColorField::Slice)) + 1) * kMicroTileElements, pitch),
          .bitsPerElement = 8 * FormatOf(reg(ColorField::Info)).Bytes(),
          .slices = Bits<13, 11>(reg(ColorField::View)) + 1,
          .samples = 1u << kLog2Fragments.Get(reg(ColorField::Attributes))};
}

// Bit (2 x source + destination) of the operation is the result.
u32 ApplyRasterOperation(u32 operation, u32 source, u32 destination) {
  u32 result = 0;
  for (u32 term : SetBits(operation & 0xF))
    result |= (term & 2 ? source : ~source) & (term & 1 ? destination : ~destination);
  return result;
}

}  // namespace

std::optional<ColorTarget> ColorTarget::Bind(Machine& machine, const Registers& registers, u32 index) {
  if (kFormat.Get(TargetRegister(registers, index, ColorField::Info)) == 0) return {};
  return ColorTarget(machine, registers, index);
}

ColorTarget::ColorTarget(Machine& machine, const Registers& registers, u32 index)
    : registers_(registers),
      index_(index),
      format_(FormatOf(Register(ColorField::Info), registers(ContextReg::ColorControl))),
      selects_(
          SelectsOf(format_, kSwap.Get(Register(ColorField::Info)), kAlphaIsOne.Get(Register(ColorField::Attributes)))),
      firstSlice_(Bits<0, 11>(Register(ColorField::View))),
      lastSlice_(Bits<13, 11>(Register(ColorField::View))),
      surface_(machine, u64{Register(ColorField::Base)} << 8, LayoutOf(registers, index)) {
  ExpandFastClears(machine.memory);
}

u32 ColorTarget::Register(ColorField field, u32 word) const { return TargetRegister(registers_, index_, field, word); }

void ColorTarget::ExpandFastClears(Memory& memory) {
  constexpr u32 kClearMaskBlockBytes = 128, kCleared = 0, kExpanded = ~0u;
  const Element clearValue = {Register(ColorField::ClearWords), Register(ColorField::ClearWords, 1)};
  for (u32 slice = firstSlice_; slice <= lastSlice_; ++slice) {
    if (kIsCompressed.Get(Register(ColorField::Info))) {
      const u32 alphaChannel = kSwap.Get(Register(ColorField::Info)) < 2 ? kAlpha : 0;
      ExpandCompressedClear(memory, u64{Register(ColorField::CompressionBase)} << 8, surface_, slice, format_,
                            alphaChannel, &clearValue);
    }
    if (!kHasFastClear.Get(Register(ColorField::Info))) continue;
    const u64 mask = (u64{Register(ColorField::ClearMaskBase)} << 8) +
                     u64{slice} * (Bits<0, 14>(Register(ColorField::ClearMaskSlice)) + 1) * kClearMaskBlockBytes;
    if (memory.Read(mask) != kCleared) continue;
    surface_.FillSlice(slice, clearValue);
    memory.Write(mask, kExpanded);
  }
}

bool ColorTarget::Place(ElementCoord& coord) const {
  // A buffer has no slices; its view holds the first element instead.
  if (kIsLinearGeneral.Get(Register(ColorField::Info))) {
    coord.x += Bits<0, 8>(firstSlice_);
    coord.slice = 0;
  } else {
    coord.slice = firstSlice_ + (coord.slice <= lastSlice_ - firstSlice_ ? coord.slice : 0);
  }
  return coord.sample < surface_.Samples() && surface_.Contains(coord.x, coord.y);
}

Texel ColorTarget::Blend(const Texel& sourceBits, const Texel& secondBits, const Texel& destinationBits) const {
  const auto ranged = [&](const Texel& bits) {
    Color color = std::bit_cast<Color>(bits);
    if (format_.number == NumberFormat::Float) return color;
    for (float& value : color)
      value = std::isnan(value) ? 0 : std::clamp(value, format_.number == NumberFormat::Snorm ? -1.f : 0.f, 1.f);
    return color;
  };
  Texel constantBits;
  for (u32 i = 0; i < 4; ++i) constantBits[i] = registers_(ContextReg::BlendFactor, i);
  const Color source = ranged(sourceBits), second = ranged(secondBits), constant = ranged(constantBits);
  const Color destination = std::bit_cast<Color>(destinationBits);

  const u32 control = registers_(ContextReg::BlendControls, index_);
  Color result;
  for (u32 i = 0; i < 4; ++i) {
    const float saturated = i == kAlpha ? 1 : std::min(source[kAlpha], 1 - destination[kAlpha]);
    // clang-format off
    const float factors[32] = {
        0, 1, source[i], 1 - source[i], source[kAlpha], 1 - source[kAlpha],
        destination[kAlpha], 1 - destination[kAlpha], destination[i], 1 - destination[i], saturated, 0, 0,
        constant[i], 1 - constant[i], second[i], 1 - second[i], second[kAlpha], 1 - second[kAlpha],
        constant[kAlpha], 1 - constant[kAlpha]};
    // clang-format on
    const u32 fields = i == kAlpha && kBlendsAlphaApart.Get(control) ? control >> 16 : control;
    const auto scaled = [&](float value, u32 factor) { return factors[factor] == 0 ? 0 : value * factors[factor]; };
    const float a = scaled(source[i], Bits<0, 5>(fields)), b = scaled(destination[i], Bits<8, 5>(fields));
    const float operations[8] = {a + b, a - b, std::fmin(a, b), std::fmax(a, b), b - a};
    result[i] = operations[Bits<5, 3>(fields)];
  }
  return std::bit_cast<Texel>(result);
}

void ColorTarget::Write(ElementCoord coord, const Texel& color, const Texel& second) {
  const u32 written = (registers_(ContextReg::TargetMask) & registers_(ContextReg::ShaderMask)) >> 4 * index_ & 0xF;
  if (!written || !Place(coord)) return;
  const Texel isWritten = Unswizzle({written & 1, written & 2, written & 4, written & 8}, selects_);
  u32 storedMask = 0;
  for (u32 i = 0; i < 4; ++i) storedMask |= u32(isWritten[i] != 0) << i;

  const Element old = surface_.Read(coord);
  const bool blends = kBlends.Get(registers_(ContextReg::BlendControls, index_)) && !format_.IsInteger();
  Element element = old;
  format_.Pack(
      Unswizzle(blends ? Blend(color, second, format_.Swizzle(format_.Unpack(old), selects_)) : color, selects_),
      element, storedMask);

  const u32 operation = kRasterOperation.Get(registers_(ContextReg::ColorControl));
  if (operation != kCopySource) {
    Element combined;
    for (u32 i = 0; i < 4; ++i) combined[i] = ApplyRasterOperation(operation, element[i], old[i]);
    const TexelFormat raw{format_.data, NumberFormat::Uint};
    raw.Pack(raw.Unpack(combined), element, storedMask);
  }
  surface_.Write(coord, element);
}

void ColorTarget::Resolve(const ColorTarget& source, ElementCoord coord) {
  ElementCoord from = coord;
  if (!source.Place(from) || !Place(coord)) return;
  const u32 samples = source.surface_.Samples();
  Color sum = {};
  for (; from.sample < samples; ++from.sample) {
    const Texel texel = source.format_.Unpack(source.surface_.Read(from));
    for (u32 i = 0; i < 4; ++i) sum[i] += FloatFromBits(texel[i]) / float(samples);
  }
  if (format_.IsInteger()) Stop("integer targets cannot be resolved");
  Element element = {};
  format_.Pack(std::bit_cast<Texel>(sum), element);
  surface_.Write(coord, element);
}

}  // namespace qor::gpu
