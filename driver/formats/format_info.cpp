// The rows of the format table, and the mapping of legacy codes.
#include "driver/formats/format_info.h"

#include <utility>

namespace qor {
namespace {

using enum FormatFlag;

// Holds the constant table of formats, one row for each DXGI number, and translates legacy codes
// through it. The rows come from formats.def by macro, and Complete fills in at compile time what
// can be derived from the written columns. Lookups by format index the table directly, while
// lookups by legacy code search it. FormatTable copies these rows and adjusts the copies, so the
// table itself never changes.
constexpr u8 kZero = FormatChannel::kZero;
constexpr u8 kOne = FormatChannel::kOne;

constexpr Flags<FormatFlag> kAskNothing;
constexpr Flags<FormatFlag> kAskFilter = Filterable;
constexpr Flags<FormatFlag> kAskMultisample = Multisample;
constexpr Flags<FormatFlag> kAskColor = Multisample | MultisampleLoad;
constexpr Flags<FormatFlag> kAskWideFloat = kAskColor | Filterable;
constexpr Flags<FormatFlag> kAskRgbInteger = kAskColor | RenderTarget;
// The same five flags that HwlFormatTable::QueryFormatCaps can grant.
constexpr Flags<FormatFlag> kAskEverything = kAskWideFloat | RenderTarget | Blendable;

// The macro writes the name Channel before a parenthesised pair from the row, which makes it a
// call. firstBit stays 0 until PlaceChannels adds to it.
constexpr FormatChannel Channel(u8 position, u8 width) { return {position, width}; }

// A channel starts after the widths of all channels in lower slots. With blue, green and red at
// positions 0, 1 and 2 and widths 5, 6 and 5, red starts at bit 11. An absent channel with a width
// still counts, so padding shifts whatever lies above it.
constexpr void PlaceChannels(FormatInfo& info) {
  // Unused bits lie where their channel would.
  const auto slotOf = [&](u32 index) {
    return info.channels[index].IsPresent() ? info.channels[index].position : index;
  };
  for (u32 index = 0; index < 4; ++index) {
    FormatChannel& channel = info.channels[index];
    info.presentMask |= u32{channel.IsPresent()} << index;
    for (u32 other = 0; other < 4; ++other) {
      if (slotOf(other) < slotOf(index)) channel.firstBit += info.channels[other].width;
    }
  }
}

// A two-plane row must give red its width, as that alone picks the plane formats: 8 bits give R8
// and R8G8, any other width R16 and R16G16.
constexpr FormatInfo Complete(FormatInfo info) {
  PlaceChannels(info);
  info.planeFormats = {info.format, DxgiFormat::Unknown};
  if (info.Has(TwoPlane)) {
    info.planeCount = 2;
    info.planeFormats = info.channels[kRed].width == 8
                            ? std::array{DxgiFormat::R8Typeless, DxgiFormat::R8G8Typeless}
                            : std::array{DxgiFormat::R16Typeless, DxgiFormat::R16G16Typeless};
  }
  return info;
}

struct Row {
  FormatInfo info;
  u32 plainCode;
  Flags<FormatFlag> queried;
};

// RowOf indexes by format number, so the rows must stand in numerical order without gaps, with
// Unknown first.
constexpr Row kRows[kDxgiFormatCount] = {
#define QOR_FORMAT(name, bits, components, head, r, g, b, a, code, plainCode, queried, ...) \
  {Complete({.format = DxgiFormat::name,                                                    \
             .bitsPerElement = bits,                                                        \
             .componentCount = components,                                                  \
             .family = DxgiFormat::head,                                                    \
             .channels = {Channel r, Channel g, Channel b, Channel a},                      \
             .flags = {__VA_ARGS__},                                                        \
             .legacyCode = code}),                                                          \
   plainCode, queried},
#include "driver/formats/formats.def"
#undef QOR_FORMAT
};

const Row& RowOf(DxgiFormat format) { return kRows[IsKnownFormat(format) ? ToUnderlying(format) : 0]; }

// Codes that are read differently from how the rows write them, or that no row writes.
constexpr std::pair<u32, DxgiFormat> kCodeAliases[] = {
    {24, DxgiFormat::B5G5R5A1Unorm},
    {33, DxgiFormat::R8G8B8A8Unorm},
    {60, DxgiFormat::R8G8Snorm},
    {63, DxgiFormat::R8G8B8A8Snorm},
    {64, DxgiFormat::R16G16Snorm},
    {71, DxgiFormat::D32Float},
    {110, DxgiFormat::R16G16B16A16Snorm},
    {FourCc("DXT1"), DxgiFormat::BC1Unorm},
    {FourCc("DXT2"), DxgiFormat::BC2Unorm},
    {FourCc("DXT3"), DxgiFormat::BC2Unorm},
    {FourCc("DXT4"), DxgiFormat::BC2Unorm},
    {FourCc("DXT5"), DxgiFormat::BC2Unorm},
    {FourCc("AYUV"), DxgiFormat::Unknown},
};

// When several rows share a code, the earliest one wins.
const Row* FindByCode(u32 legacyCode) {
  for (const Row& row : kRows) {
    if (row.info.legacyCode == legacyCode) return &row;
  }
  return nullptr;
}

}  // namespace

const FormatInfo& StaticFormatInfo(DxgiFormat format) { return RowOf(format).info; }

Flags<FormatFlag> QueriedCapabilities(DxgiFormat format) { return RowOf(format).queried; }

// The aliases are searched first so that they override the rows. An alias to Unknown, as for AYUV,
// also ends the search.
DxgiFormat FourCcToFormat(u32 legacyCode) {
  for (const auto& [code, format] : kCodeAliases) {
    if (code == legacyCode) return format;
  }
  const Row* row = FindByCode(legacyCode);
  return row ? row->info.format : DxgiFormat::Unknown;
}

// Skips the aliases. A row without a substitute must repeat its own code as plainCode, since any
// match is replaced; a code that no row has passes through unchanged.
u32 MapInternalFormatCode(u32 legacyCode) {
  const Row* row = FindByCode(legacyCode);
  return row ? row->plainCode : legacyCode;
}

}  // namespace qor
