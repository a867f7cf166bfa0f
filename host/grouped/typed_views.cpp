#include "host/grouped/typed_views.h"

#include <algorithm>
#include <numeric>

#include "common/bits.h"
#include "common/grouped/word_fields.h"
#include "host/gpu/small_float.h"
#include "host/grouped/operations.h"

namespace qor::grouped::exec {
namespace {

constexpr u32 kDwordBits = 32;
constexpr u32 kHalfBits = 16;

// The formats of one to four whole dwords that a fetch word can name.
constexpr FetchDataFormat kDwordFormats[] = {FetchDataFormat::Dword, FetchDataFormat::Dword2, FetchDataFormat::Dword3,
                                             FetchDataFormat::Dword4};

u32 ElementBits(const ElementFormat& format) {
  return std::accumulate(format.bits.begin(), format.bits.end(), 0u, [](u32 sum, u8 bits) { return sum + bits; });
}

bool IsConvertible(const ElementFormat& format) {
  const u32 bits = ElementBits(format);
  if (bits == 0 || bits % 8 != 0) return false;
  return std::all_of(format.bits.begin(), format.bits.end(), [&](u8 width) {
    if (width > kDwordBits || (format.kind == NumberKind::Snorm && width == 1)) return false;
    return format.kind != NumberKind::Float || width == 0 || width == kHalfBits || width == kDwordBits;
  });
}

// `width` bits from bit `bit` of the view, which may cross from one dword into the next.
u32 BitsAt(const std::vector<u32>& dwords, u64 bit, u32 width) {
  const auto dword = [&](u64 index) { return index < dwords.size() ? dwords[index] : 0u; };
  const u64 index = bit / kDwordBits;
  const u32 shift = u32(bit % kDwordBits);
  u64 bits = dword(index) >> shift;
  if (shift + width > kDwordBits) bits |= u64{dword(index + 1)} << (kDwordBits - shift);
  return u32(bits) & LowMask(width);
}

// A fraction of the largest code: unsigned in [0, 1], signed in [-1, 1], where the most negative code is -1 too.
u32 Channel(NumberKind kind, u32 code, u32 width) {
  switch (kind) {
    case NumberKind::Unorm: return FloatBits(float(double(code) / double(LowMask<u64>(width))));
    case NumberKind::Snorm:
      return FloatBits(std::max(-1.0f, float(double(SignExtend(code, width)) / double(LowMask<u64>(width - 1)))));
    case NumberKind::Uint: return code;
    case NumberKind::Sint: return width == kDwordBits ? code : u32(SignExtend(code, width));
    case NumberKind::Float: return width == kDwordBits ? code : FloatBits(float(gpu::FromHalf(code)));
  }
  return code;
}

// An absent channel: 0, or 1 in w, as a float or an integer by the format's kind.
u32 AbsentChannel(NumberKind kind, u32 channel) {
  constexpr u32 kW = 3;
  if (channel != kW) return 0;
  return kind == NumberKind::Uint || kind == NumberKind::Sint ? 1 : FloatBits(1.0f);
}

}  // namespace

std::optional<ElementFormat> TypedFormatOf(const Buffer& view, bool formatFromDescriptor, u32 dataFormat) {
  if (formatFromDescriptor) return view.format;
  for (u32 k = 0; k < std::size(kDwordFormats); ++k) {
    if (dataFormat != u32(kDwordFormats[k])) continue;
    ElementFormat format{.kind = NumberKind::Uint};
    for (u32 channel = 0; channel <= k; ++channel) format.bits[channel] = kDwordBits;
    return format;
  }
  return std::nullopt;
}

u32 ElementBytes(const ElementFormat& format) { return ElementBits(format) / 8; }

std::optional<Vec4> ReadElement(const Buffer& view, const ElementFormat& format, u64 firstByte) {
  if (!IsConvertible(format)) return std::nullopt;
  if (firstByte + ElementBytes(format) > u64{view.dwords.size()} * sizeof(u32)) return Vec4{};
  Vec4 value{};
  u64 bit = firstByte * 8;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    const u32 width = format.bits[channel];
    value[channel] =
        width == 0 ? AbsentChannel(format.kind, channel) : Channel(format.kind, BitsAt(view.dwords, bit, width), width);
    bit += width;
  }
  return value;
}

}  // namespace qor::grouped::exec
