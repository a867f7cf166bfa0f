// The colour half of the output merger.
#include "host/gpu/graphics/color_target.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/bits.h"
#include "common/register_fields.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using reg::ColorField;
using reg::ColorNumberType;
namespace blend_control = reg::blend_control;
namespace color_attributes = reg::color_attributes;
namespace color_control = reg::color_control;
namespace color_info = reg::color_info;

constexpr u32 kAlpha = 3;

// `word` counts on from the field, for a field of more than one register.
u32 TargetRegister(const Registers& registers, u32 index, ColorField field, u32 word = 0) {
  return registers(reg::ColorTargetReg(index, field), word);
}

// The degamma bit of the colour control has targets of four 8-bit normalised channels stored as sRGB, as their own
// number type can also say.
TexelFormat FormatOf(u32 info, u32 colorControl = 0) {
  // LayoutOf leaves the colour control at 0, since it only needs the size of an element, which
  // comes from the data format.
  const u32 number = color_info::kNumberType.Get(info);
  const DataFormat data = DataFormat(color_info::kFormat.Get(info));
  const bool degamma = color_control::kDegamma.Get(colorControl) && data == DataFormat::Bits8x4 &&
                       NumberFormat(number) == NumberFormat::Unorm;
  return {data,
          ColorNumberType(number) == ColorNumberType::Srgb || degamma ? NumberFormat::Srgb : NumberFormat(number)};
}

// As the selects of a descriptor.
u32 SelectsOf(const TexelFormat& format, u32 swap, bool alphaIsOne) {
  // The shader channel in each stored one.
  constexpr std::string_view kOrders[4][4] = {
      {"r", "g", "b", "a"}, {"rg", "ra", "gr", "ar"}, {"rgb", "rga", "bgr", "agr"}, {"rgba", "bgra", "abgr", "argb"}};
  // Each shader channel gets three bits that say where it is stored. In the order bgra, red is
  // stored third and gets 4 + 2 = 6, green 5, blue 4 and alpha 7. A channel that is not stored
  // reads as 0, or as 1 for alpha.
  constexpr u32 kSelectOne = 1, kSelectX = 4;
  u32 selects = 0;
  for (u32 channel = 0; channel < 4; ++channel) {
    const size_t stored = kOrders[format.ChannelCount() - 1][swap].find("rgba"[channel]);
    const bool isAbsent = stored == std::string_view::npos || (channel == kAlpha && alphaIsOne);
    selects |= (!isAbsent ? kSelectX + u32(stored) : channel == kAlpha ? kSelectOne : 0) << 3 * channel;
  }
  return selects;
}

// A buffer's view holds the address bits that its base has no room for: the byte offset of its first element.
u64 AddressOf(const Registers& registers, u32 index) {
  const auto reg = [&](ColorField field) { return TargetRegister(registers, index, field); };
  const bool isBuffer = color_info::kLinearGeneral.Get(reg(ColorField::Info));
  return reg::AddressOf(reg(ColorField::Base)) +
         (isBuffer ? Bits<0, reg::kBaseAddressShift>(reg(ColorField::View)) : 0);
}

TiledSurface LayoutOf(const Registers& registers, u32 index) {
  const auto reg = [&](ColorField field) { return TargetRegister(registers, index, field); };
  // The registers hold the index of the last tile, hence the + 1. No height is stored, so it
  // follows from the tiles in a slice divided by the pitch. The slices count from 0, not from the
  // first slice of the view, because Place yields absolute slice numbers.
  const u32 pitch = (reg::color_pitch::kLastTile.Get(reg(ColorField::Pitch)) + 1) * kMicroTileWidth;
  return {
      .tileIndex = color_info::kLinearGeneral.Get(reg(ColorField::Info))
                       ? kLinearTileIndex
                       : i32(color_attributes::kTileIndex.Get(reg(ColorField::Attributes))),
      .pitch = pitch,
      .height = DivRoundUp((reg::target_slice::kLastTile.Get(reg(ColorField::Slice)) + 1) * kMicroTileElements, pitch),
      .bitsPerElement = 8 * FormatOf(reg(ColorField::Info)).Bytes(),
      .slices = reg::target_view::kLastSlice.Get(reg(ColorField::View)) + 1,
      .samples = 1u << color_attributes::kLog2Fragments.Get(reg(ColorField::Attributes))};
}

// Bit (2 x source + destination) of the operation is the result.
u32 ApplyRasterOperation(u32 operation, u32 source, u32 destination) {
  // Each set bit of the operation adds one minterm. 0xC has terms 2 and 3, (source and not
  // destination) or (source and destination), which is the source; 0x6 has terms 1 and 2, which is
  // exclusive or. Operation 0 gives 0.
  u32 result = 0;
  for (u32 term : SetBits(operation & 0xF))
    result |= (term & 2 ? source : ~source) & (term & 1 ? destination : ~destination);
  return result;
}

}  // namespace

std::optional<ColorTarget> ColorTarget::Bind(Machine& machine, const Registers& registers, u32 index) {
  // Format 0 means that no target is bound at this index, and nothing is read or written for it.
  if (color_info::kFormat.Get(TargetRegister(registers, index, ColorField::Info)) == 0) return {};
  return ColorTarget(machine, registers, index);
}

ColorTarget::ColorTarget(Machine& machine, const Registers& registers, u32 index)
    : registers_(registers),
      index_(index),
      format_(FormatOf(Register(ColorField::Info), registers(ContextReg::ColorControl))),
      selects_(SelectsOf(format_, color_info::kComponentSwap.Get(Register(ColorField::Info)),
                         color_attributes::kAlphaIsOne.Get(Register(ColorField::Attributes)))),
      firstSlice_(reg::target_view::kFirstSlice.Get(Register(ColorField::View))),
      lastSlice_(reg::target_view::kLastSlice.Get(Register(ColorField::View))),
      surface_(machine, AddressOf(registers, index), LayoutOf(registers, index)),
      swizzle_(SwizzleBitsOf(machine, AddressOf(registers, index), LayoutOf(registers, index))) {
  // The mask has to exist before the clears are expanded, because ExpandFastClears also fills it.
  // Constructing a target can therefore write to memory, even if nothing is drawn afterwards.
  if (const std::optional<TiledSurface> layout = FragmentMaskLayout())
    fragmentMask_.emplace(machine, MetadataAddress(ColorField::FragmentMaskBase), *layout);
  ExpandFastClears(machine.memory);
}

// Besides returning the layout, sets coverageSamples_ and numberBits_, on which KeepOwnFragment
// and ExpandFastClears rely. Both touch them only when there is a mask.
std::optional<TiledSurface> ColorTarget::FragmentMaskLayout() {
  const u32 info = Register(ColorField::Info), attributes = Register(ColorField::Attributes);
  if (!color_info::kFragmentCompression.Get(info) || color_info::kLinearGeneral.Get(info) ||
      reg::AddressOf(Register(ColorField::FragmentMaskBase)) == 0)
    return {};
  coverageSamples_ = 1u << color_attributes::kLog2CoverageSamples.Get(attributes);
  // With 4 fragments and 4 coverage samples, the numbers 0 to 3 fit in 2 bits. With 8 coverage
  // samples the number 4 is needed too, and the width goes up to 4 bits.
  const u32 fragments = 1u << color_attributes::kLog2Fragments.Get(attributes);
  // Samples past the fragments need a number of their own, which stands for "unknown".
  numberBits_ = fragments == 1   ? 1
                : fragments == 2 ? (coverageSamples_ <= 2 ? 1 : 2)
                : fragments == 4 ? (coverageSamples_ <= 4 ? 2 : 4)
                                 : 4;
  // A pixel takes at least a byte: 2 samples of 1 bit still use 8 bits. 16 samples of 4 bits use
  // 64, which fill the two words that KeepOwnFragment edits.
  const u32 bitsPerPixel = std::bit_ceil(std::max(numberBits_ * coverageSamples_, 8u));
  // Without a pitch of its own the mask lies on the target's grid of pixels.
  const u32 lastTile = reg::color_pitch::kFragmentMaskLastTile.Get(Register(ColorField::Pitch));
  const u32 pitch = lastTile != 0 ? (lastTile + 1) * kMicroTileWidth : LayoutOf(registers_, index_).pitch;
  const u32 sliceElements =
      (reg::target_slice::kLastTile.Get(Register(ColorField::FragmentMaskSlice)) + 1) * kMicroTileElements;
  return TiledSurface{.tileIndex = i32(color_attributes::kFragmentMaskTileIndex.Get(attributes)),
                      .pitch = pitch,
                      .height = DivRoundUp(sliceElements, pitch),
                      .bitsPerElement = bitsPerPixel,
                      .slices = lastSlice_ + 1};
}

// A colour is stored in the fragment with the number of its sample, so the mask must name that
// fragment for the sample. The numbers of the pixel's other samples are kept.
void ColorTarget::KeepOwnFragment(const ElementCoord& coord) {
  if (!fragmentMask_ || coord.sample >= surface_.Samples()) return;
  // The mask has one element for a whole pixel, so it is addressed with sample 0.
  const ElementCoord pixel{coord.x, coord.y, coord.slice, 0};
  Element element = fragmentMask_->Read(pixel);
  u64 numbers = Make64(element[0], element[1]);
  // Sample 3 with 4-bit numbers owns bits 12 to 15, which become 0x3000.
  const u64 field = LowMask<u64>(numberBits_) << (coord.sample * numberBits_);
  numbers = (numbers & ~field) | (u64{coord.sample} << (coord.sample * numberBits_));
  element[0] = Low32(numbers);
  element[1] = High32(numbers);
  fragmentMask_->Write(pixel, element);
}

// Bits that belong to the surface's swizzle are not part of where its metadata lies, so they are
// cleared from the address.
u64 ColorTarget::MetadataAddress(ColorField field) const { return reg::AddressOf(Register(field)) & ~swizzle_; }

u32 ColorTarget::Register(ColorField field, u32 word) const { return TargetRegister(registers_, index_, field, word); }

// Turns pending clears of the slices in view into stored texels, so that the rest of the class can
// read and write the surface without looking at clear metadata.
void ColorTarget::ExpandFastClears(Memory& memory) {
  constexpr u32 kClearMaskBlockBytes = 128, kCleared = 0, kExpanded = ~0u;
  const Element clearValue = {Register(ColorField::ClearWords), Register(ColorField::ClearWords, 1)};
  for (u32 slice = firstSlice_; slice <= lastSlice_; ++slice) {
    if (color_info::kCompression.Get(Register(ColorField::Info))) {
      // Follows the orders in SelectsOf: rgba and bgra store alpha last, abgr and argb store it
      // first.
      const u32 alphaChannel = color_info::kComponentSwap.Get(Register(ColorField::Info)) < 2 ? kAlpha : 0;
      ExpandCompressedClear(memory, MetadataAddress(ColorField::CompressionBase), surface_, slice, format_,
                            alphaChannel, &clearValue);
    }
    if (!color_info::kFastClear.Get(Register(ColorField::Info))) continue;
    // With a last block of 3, a slice has 4 blocks of 128 bytes, so the mask of slice 2 starts
    // 1024 bytes after the base.
    const u64 mask = MetadataAddress(ColorField::ClearMaskBase) +
                     u64{slice} * (reg::clear_mask_slice::kLastBlock.Get(Register(ColorField::ClearMaskSlice)) + 1) *
                         kClearMaskBlockBytes;
    // The first word of a slice's mask stands for the whole slice.
    if (memory.Read(mask) != kCleared) continue;
    surface_.FillSlice(slice, clearValue);
    // Without this mark the next binding would clear the slice again, over what has been drawn
    // since.
    memory.Write(mask, kExpanded);
    if (fragmentMask_) {
      u64 identity = 0;
      // Runs from the last sample down, so that sample 0 ends in the lowest bits. Samples past the
      // fragments get the number that stands for unknown: 4 samples on 2 fragments, at 2 bits
      // each, give 2, 2, 1, 0 from the top, or 0xA4.
      for (u32 sample = coverageSamples_; sample-- > 0;)
        identity = identity << numberBits_ | std::min(sample, surface_.Samples());
      fragmentMask_->FillSlice(slice, {Low32(identity), High32(identity)});
    }
  }
}

bool ColorTarget::Place(ElementCoord& coord) const {
  // A buffer has no slices: its view holds the low bits of its address instead.
  const bool isBuffer = color_info::kLinearGeneral.Get(Register(ColorField::Info));
  // The incoming slice is relative to the view and becomes absolute; one past the end falls back
  // to the first. In a view of slices 2 to 5, slice 3 becomes 5 and slice 4 becomes 2. The
  // coordinate is changed even when the result is false, so it must not be placed twice.
  coord.slice = isBuffer ? 0 : firstSlice_ + (coord.slice <= lastSlice_ - firstSlice_ ? coord.slice : 0);
  return coord.sample < surface_.Samples() && surface_.Contains(coord.x, coord.y);
}

// Takes and returns colours in the shader's channel order; Write converts to and from the stored
// order around it.
Texel ColorTarget::Blend(const Texel& sourceBits, const Texel& secondBits, const Texel& destinationBits) const {
  const auto ranged = [&](const Texel& bits) {
    Color color = std::bit_cast<Color>(bits);
    // Float targets keep their full range. For the others NaN is replaced before the clamp, which
    // would let it through.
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
    // With a source alpha of 0.75 and a destination alpha of 0.5 this factor is 0.5 for the colour
    // channels.
    const float saturated = i == kAlpha ? 1 : std::min(source[kAlpha], 1 - destination[kAlpha]);
    // clang-format off
    const float factors[32] = {
        0, 1, source[i], 1 - source[i], source[kAlpha], 1 - source[kAlpha],
        destination[kAlpha], 1 - destination[kAlpha], destination[i], 1 - destination[i], saturated, 0, 0,
        constant[i], 1 - constant[i], second[i], 1 - second[i], second[kAlpha], 1 - second[kAlpha],
        constant[kAlpha], 1 - constant[kAlpha]};
    // clang-format on
    const u32 fields =
        i == kAlpha && blend_control::kSeparateAlpha.Get(control) ? control >> blend_control::kAlphaShift : control;
    // A zero factor drops its operand without multiplying, since infinity times zero would be NaN.
    // When alpha has settings of its own, they have been shifted down to the places of the colour
    // fields, so the same fields are read for all channels.
    const auto scaled = [&](float value, u32 factor) { return factors[factor] == 0 ? 0 : value * factors[factor]; };
    const float a = scaled(source[i], blend_control::kColorSource.Get(fields)),
                b = scaled(destination[i], blend_control::kColorDestination.Get(fields));
    // Minimum and maximum also take the scaled operands, so a plain minimum needs both factors to
    // be one. Codes past the fifth give 0.
    const float operations[8] = {a + b, a - b, std::fmin(a, b), std::fmax(a, b), b - a};
    result[i] = operations[blend_control::kColorOp.Get(fields)];
  }
  return std::bit_cast<Texel>(result);
}

void ColorTarget::Write(ElementCoord coord, const Texel& color, const Texel& second) {
  // A channel is written only if both masks have it. Placing the coordinate comes next, because
  // all the reads and writes below use the absolute slice.
  const u32 written =
      reg::TargetField(index_).Get(registers_(ContextReg::TargetMask) & registers_(ContextReg::ShaderMask));
  if (!written || !Place(coord)) return;
  // The mask is in shader order and must follow the colour into stored order: red alone, 1,
  // becomes 4 when the target stores bgra.
  const Texel isWritten = Unswizzle({written & 1, written & 2, written & 4, written & 8}, selects_);
  u32 storedMask = 0;
  for (u32 i = 0; i < 4; ++i) storedMask |= u32(isWritten[i] != 0) << i;

  // The old element is needed even without blending, for the channels that the mask leaves alone
  // and for the raster operation.
  const Element old = surface_.Read(coord);
  const bool blends = blend_control::kEnable.Get(registers_(ContextReg::BlendControls, index_)) && !format_.IsInteger();
  Element element = old;
  format_.Pack(
      Unswizzle(blends ? Blend(color, second, format_.Swizzle(format_.Unpack(old), selects_)) : color, selects_),
      element, storedMask);

  // Works on the packed bits, after blending and conversion.
  const u32 operation = color_control::kRasterOp.Get(registers_(ContextReg::ColorControl));
  if (operation != color_control::kCopySource) {
    Element combined;
    for (u32 i = 0; i < 4; ++i) combined[i] = ApplyRasterOperation(operation, element[i], old[i]);
    // Packing as plain integers moves the bits unconverted, and the mask is applied a second time.
    // It matters: an unwritten channel has equal old and new bits, which exclusive or would turn
    // into 0.
    const TexelFormat raw{format_.data, NumberFormat::Uint};
    raw.Pack(raw.Unpack(combined), element, storedMask);
  }
  surface_.Write(coord, element);
  KeepOwnFragment(coord);
}

void ColorTarget::Resolve(const ColorTarget& source, ElementCoord coord) {
  // Source and target are placed separately, as each adds the first slice of its own view. If the
  // pixel lies outside either, nothing is written.
  ElementCoord from = coord;
  if (!source.Place(from) || !Place(coord)) return;
  const u32 samples = source.surface_.Samples();
  Color sum = {};
  // Starts at the sample of the coordinate but divides by the full count, so the caller passes
  // sample 0 for a true average: 1, 1, 0, 0 gives 0.5.
  for (; from.sample < samples; ++from.sample) {
    const Texel texel = source.format_.Unpack(source.surface_.Read(from));
    for (u32 i = 0; i < 4; ++i) sum[i] += FloatFromBits(texel[i]) / float(samples);
  }
  if (format_.IsInteger()) Stop("integer targets cannot be resolved");
  Element element = {};
  // Packs all channels in stored order, without selects, blending or write masks, so both targets
  // are taken to have the same component order.
  format_.Pack(std::bit_cast<Texel>(sum), element);
  surface_.Write(coord, element);
}

}  // namespace qor::gpu
