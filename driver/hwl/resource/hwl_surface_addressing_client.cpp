// The chip's tiling configuration, and the newer chips' form of the compact tile word.
#include "driver/hwl/resource/hwl_surface_addressing_client.h"

#include <algorithm>

#include "common/bits.h"
#include "common/one_of.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/formats/addressing/element_addresser.h"
#include "driver/formats/format_table.h"
#include "driver/formats/hw_format.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "driver/formats/sample_pattern.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// A tile word packs a surface's macro tile shape, its second split, micro tile type and pipes into
// 28 bits, in a wide form that this code works on and a compact one that PackTileWord makes from
// it. Both keep bits 0 to 15 alike. The wide form then has the second split in bits 16 to 19 and
// type and pipes in 20 to 27; the compact form puts type and pipes first, in 16 to 23, and the
// split in 24 to 27.
constexpr BitField kMacroShape{0, 16};  // the same in both forms
constexpr BitField kWideSecondSplit{16, 4}, kWideTypeAndPipes{20, 8};
constexpr BitField kCompactTypeAndPipes{16, 8}, kCompactSecondSplit{24, 4};

// The fields of a wide tile word: the register codes of a shape, and the micro tile type.
namespace tile_word {
// These fields must tile bits 0 to 27 without a gap, since kShapeMask clears them all at once
// before a new shape is written. The micro type and pipe fields together fill the eight bits that
// the packed forms move as one piece.
inline constexpr BitField kBanks{0, 3}, kBankWidth{3, 3}, kBankHeight{6, 3}, kMacroAspect{9, 3};
inline constexpr BitField kTileSplit{12, 4}, kSecondTileSplit{16, 4}, kMicroType{20, 3}, kPipeConfig{23, 5};
inline constexpr u32 kShapeMask = 0x0FFFFFFF;
}  // namespace tile_word

// Only the first plane's split is taken out. The second split and the micro type have no place in
// the codes, so a caller that needs them reads the word itself.
TileInfoCodes CodesOf(u32 tileWord) {
  using namespace tile_word;
  // The values are matched to the members by position, so this order must follow the declaration
  // of TileInfoCodes.
  return {kBanks.Get(tileWord),       kBankWidth.Get(tileWord), kBankHeight.Get(tileWord),
          kMacroAspect.Get(tileWord), kTileSplit.Get(tileWord), kPipeConfig.Get(tileWord)};
}

// One plane's shape, its split repeated for the second plane.
u32 ShapeWord(const TileInfoCodes& codes, MicroTileType microType) {
  using namespace tile_word;
  // Repeating the split makes the word complete for a resource of one plane. ComputeResourceLayout
  // replaces the second split afterwards when another plane has its own.
  return kBanks(codes.banks) | kBankWidth(codes.bankWidth) | kBankHeight(codes.bankHeight) |
         kMacroAspect(codes.macroAspect) | kTileSplit(codes.tileSplit) | kSecondTileSplit(codes.tileSplit) |
         kMicroType(microType) | kPipeConfig(codes.pipeConfig);
}

// What the library's format codes are, for the three kinds of hardware format. Every other code is 0.
struct FormatMapping {
  // The hardware's code is the key that Lookup searches for. A code that a table does not list
  // comes out as None.
  u32 hardware;
  AddrFormat library;
  AddrFormat asFloat = AddrFormat::None;  // of an image format that is a float, where it differs
};

using enum AddrFormat;

// Colour targets have no separate float codes here, so ClassifyFormat looks them up without asking
// for one.
constexpr FormatMapping kColorFormats[] = {
    {1, C8},        {2, C16},           {3, C8_8},          {4, C32},         {5, C16_16},
    {6, C11_11_10}, {7, C10_11_11},     {8, C2_10_10_10},   {9, C10_10_10_2}, {10, C8_8_8_8},
    {11, C32_32},   {12, C16_16_16_16}, {14, C32_32_32_32}, {16, C5_6_5},     {17, C5_5_5_1},
    {18, C1_5_5_5}, {19, C4_4_4_4},     {20, C24_8},        {21, C8_24},      {22, C32_8_24Float},
};

constexpr FormatMapping kBufferFormats[] = {
    {1, C8},          {2, C16},       {3, C8_8},    {4, C32},           {5, C16_16},     {6, C11_11_10},
    {9, C10_10_10_2}, {10, C8_8_8_8}, {11, C32_32}, {12, C16_16_16_16}, {13, C32_32_32}, {14, C32_32_32_32},
};

// This is the one table with float variants. Rows without a third value give the same library code
// whether or not the format is a float.
constexpr FormatMapping kImageFormats[] = {
    {1, C8},
    {2, C16, C16Float},
    {3, C8_8},
    {4, C32, C32Float},
    {5, C16_16, C16_16Float},
    {6, C11_11_10, C11_11_10Float},
    {7, C10_11_11, C10_11_11Float},
    {8, C2_10_10_10},
    {9, C10_10_10_2},
    {10, C8_8_8_8},
    {11, C32_32},
    {12, C16_16_16_16, C16_16_16_16Float},
    {13, C32_32_32, C32_32_32Float},
    {14, C32_32_32_32, C32_32_32_32Float},
    {16, C5_6_5},
    {17, C5_5_5_1},
    {18, C1_5_5_5},
    {19, C4_4_4_4},
    {20, C24_8, C24_8Float},
    {21, C8_24, C8_24Float},
    {22, C32_8_24Float},
    {32, PixelPairRgbg},
    {33, PixelPairGrgb},
    {34, SharedExponent},
    {35, BC1},
    {36, BC2},
    {37, BC3},
    {38, BC4},
    {39, BC5},
    {40, BC6},
    {41, BC7},
    {44, C8},
    {45, C8},
    {46, C8},
    {47, C8},
    {48, C8},
    {49, C8},
    {50, C16},
    {51, C16},
    {52, C32},
    {53, C32},
    {54, C32},
    {55, C32_32},
    {56, C32_32},
    {57, C4_4},
    {58, Format9},
    {59, C1},
    {60, C1Reversed},
    {61, Format41},
    {62, Format42},
    {63, Format56},
};

AddrFormat Lookup(std::span<const FormatMapping> table, u32 hardware, bool isFloat = false) {
  // The search is linear and takes the first match, so a hardware code must stand only once in a
  // table and the rows need no order.
  const auto row = std::ranges::find(table, hardware, &FormatMapping::hardware);
  if (row == table.end()) return None;
  // A float falls back to the plain code where its row names no variant: in the image table, code
  // 4 as a float gives C32Float, but code 10 as a float still gives C8_8_8_8.
  return isFloat && row->asFloat != None ? row->asFloat : row->library;
}

// The library's code of a depth plane.
AddrFormat DepthFormatOf(DxgiFormat format) {
  // The depth code is chosen from the whole resource's format, so a format with stencil gives the
  // code of its depth part; BuildSurfaceRequest handles the stencil plane apart.
  switch (ToHwDepthFormat(format)) {
    case HwDepthFormat::Unorm16: return C16;
    case HwDepthFormat::Unorm24: return C24_8;
    case HwDepthFormat::Float32: return C32Float;
    case HwDepthFormat::Invalid: break;
  }
  return None;
}

// How a resource is bound decides which of the hardware's format codes describe its surface.
AddrFormat ClassifyFormat(const Resource& resource, const FormatInfo& format) {
  // The order of the tests decides for resources bound in several ways. A depth target that
  // shaders also read is described by its depth format, and a colour target that shaders also read
  // by the colour table, not the image table.
  if (resource.HasBind(BindFlag::DepthStencil)) return DepthFormatOf(format.format);
  if (resource.HasBind(BindFlag::RenderTarget | BindFlag::UnorderedAccess)) {
    return Lookup(kColorFormats, ToUnderlying(ToHwColorBufferFormat(format.format)));
  }
  if (resource.Desc().dimension == ResourceDimension::Buffer) {
    return Lookup(kBufferFormats, ToUnderlying(ToHwBufferDataFormat(format.format)));
  }
  return Lookup(kImageFormats, ToUnderlying(ToHwImageDataFormat(format.format)), format.Has(FormatFlag::Float));
}

bool IsVolume(const Resource& resource) { return resource.Desc().dimension == ResourceDimension::Texture3D; }
bool IsMultisampled(const Resource& resource) { return resource.Desc().sampleCount > 1; }

// A thick tile mode keeps four or eight slices of an element together, which some formats cannot be read in.
bool IsThickCapable(const FormatInfo& format) {
  // Elements of 96 bits and those below one byte are ruled out, along with pixel pairs.
  // ChooseTileMode then passes over its thick modes whatever the preference asks for.
  return !IsPixelPairFormat(format.format) && format.bitsPerElement != 96 && format.bitsPerElement >= 8;
}

// Families whose depth format keeps a stencil, which the hardware puts in a plane of its own.
bool HasStencilPlane(const FormatInfo& format) {
  return IsOneOf(format.family, DxgiFormat::R24G8Typeless, DxgiFormat::R32G8X24Typeless);
}

// The macro-tiled modes, whose surfaces may start at another bank and pipe.
bool IsSwizzledMode(DriverTileMode mode) {
  // The test is a range, so it depends on the order of the enumerators: a mode added between these
  // two counts as swizzled.
  return mode >= DriverTileMode::Thin2D && mode <= DriverTileMode::ExtraThick3D;
}

// The micro-tiled mode of the same thickness, for a macro-tiled surface smaller than one macro tile.
std::optional<TileMode> DemotedMode(TileMode mode) {
  using enum TileMode;
  // Only the two-dimensional macro modes have a micro-tiled counterpart here. For the 3-D, paged,
  // linear and already micro-tiled modes the result is empty, which DemoteSmallMacroTiled takes as
  // leave the surface alone.
  if (IsOneOf(mode, Thin2D, Thin2DAspect2, Thin2DAspect4, BankSwappedThin2D, BankSwappedThin2DAspect2,
              BankSwappedThin2DAspect4)) {
    return Thin1D;
  }
  if (IsOneOf(mode, Thick2D, BankSwappedThick2D, ExtraThick2D)) return Thick1D;
  return std::nullopt;
}

// Which kinds of resource get a bank and pipe swizzle (settings word 249).
enum class SwizzledKind : u32 { Targets = 1u << 0, DepthStencil = 1u << 1, ShaderResources = 1u << 2 };

bool SwizzlesKind(const Resource& resource, u32 kinds) {
  // One enabled kind is enough for a resource bound in several ways. With kinds at 5, targets and
  // shader resources, a depth target gets a swizzle only if it is bound as a shader resource too.
  const Flags<SwizzledKind> enabled = Flags<SwizzledKind>::FromBits(kinds);
  if (resource.HasBind(BindFlag::RenderTarget | BindFlag::UnorderedAccess) && enabled.Has(SwizzledKind::Targets))
    return true;
  if (resource.HasBind(BindFlag::DepthStencil) && enabled.Has(SwizzledKind::DepthStencil)) return true;
  return resource.HasBind(BindFlag::ShaderResource) && enabled.Has(SwizzledKind::ShaderResources);
}

}  // namespace

u32 HwlSurfaceAddressingClient::PackTileWord(u32 wide) const {
  // The older form of the word is the base class's; packing and unpacking must branch on the same
  // flag, or a word would be read back with its fields exchanged.
  if (oldTileWords_) return SurfaceAddressingClient::PackTileWord(wide);
  // Wide 0x0AB51234 has split 5 and type and pipes 0xAB, so it becomes 0x05AB1234. Bits 28 to 31
  // are dropped.
  return kMacroShape(wide) | kCompactSecondSplit(kWideSecondSplit.Get(wide)) |
         kCompactTypeAndPipes(kWideTypeAndPipes.Get(wide));
}

TileInfoCodes HwlSurfaceAddressingClient::ShapeOfTileWord(u32 tileWord) { return CodesOf(tileWord); }

u32 HwlSurfaceAddressingClient::UnpackTileWord(u32 compact) const {
  if (oldTileWords_) return SurfaceAddressingClient::UnpackTileWord(compact);
  // This undoes PackTileWord for the low 28 bits: 0x05AB1234 becomes 0x0AB51234 again.
  return kMacroShape(compact) | kWideSecondSplit(kCompactSecondSplit.Get(compact)) |
         kWideTypeAndPipes(kCompactTypeAndPipes.Get(compact));
}

i32 HwlSurfaceAddressingClient::TileIndexOfTileWord(u32 tileWord, TileMode mode) const {
  // Without a usable library there is no table to search, and the answer is index 0.
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  if (!library) return 0;
  // For a linear mode the entry goes to the search with its mode alone, and the word's bits are
  // ignored. The test below relies on the linear modes being numbered up to LinearAligned.
  TileModeTableEntry entry{.mode = mode};
  // The linear modes have no shape.
  if (ToUnderlying(mode) > ToUnderlying(TileMode::LinearAligned)) {
    entry.microType = MicroTileType(tile_word::kMicroType.Get(tileWord));
    (void)FromRegisterCodes(CodesOf(tileWord), entry.info);
  }
  // The library is asked for the table entry that matches the mode, the micro type and the shape,
  // which makes this the reverse of ComputeTileWord.
  return library->FindTileIndex(entry);
}

DriverTileMode HwlSurfaceAddressingClient::ComputeTileWord(i32 tileIndex, i32 macroModeIndex, u32& tileWord) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  TileModeTableEntry entry;
  // When the library is not usable or has no such entry, tileWord is left as it came in and the
  // mode returned is the plainest linear one.
  if (!library || library->CopyTileModeEntry(tileIndex, macroModeIndex, 0, entry) != AddrResult::Ok) {
    return DriverTileMode::LinearGeneral;
  }
  TileInfoCodes codes;
  (void)ToRegisterCodes(entry.info, codes);
  // Bits 28 to 31 of the caller's word survive, and the second split becomes a copy of the first,
  // because a table entry describes a single plane.
  tileWord = (tileWord & ~tile_word::kShapeMask) | ShapeWord(codes, entry.microType);
  return FromAddrTileMode(entry.mode);
}

AddrResult HwlSurfaceAddressingClient::FillCreateConfig(const AdapterChipBlock& chip,
                                                        SurfaceAddressingCreateInput& input) const {
  FillTilingConfig(chip.registers, input);
  return AddrResult::Ok;
}

AddrFormat HwlSurfaceAddressingClient::ClassifySurface(const Resource& resource) const {
  // The lookup uses the resource's own format, not that of one of its planes.
  return ClassifyFormat(resource, resource.Device().Device().Formats()[resource.Desc().format]);
}

HResult HwlSurfaceAddressingClient::ResetLayoutState() {
  // NextSurfaceIndex draws from these counters, so the surfaces laid out after a reset get the
  // same run of indexes, and with equal requests the same swizzles, as those after the previous
  // reset.
  counters_ = {};
  return HResult::Ok;
}

// Compressed formats and depth may be micro-tiled, one-dimensional surfaces and 96-bit elements are never tiled,
// and multisampled surfaces are always macro-tiled.
Flags<TilePreference> HwlSurfaceAddressingClient::AdjustPreference(const Resource& resource,
                                                                   Flags<TilePreference> preference) const {
  const ResourceDesc& desc = resource.Desc();
  const FormatInfo& format = resource.Device().Device().Formats()[desc.format];
  // This test comes first, so a multisampled depth target gains the macro-tiled preference and
  // does not reach the micro-tiled one below.
  if (IsMultisampled(resource)) return preference | TilePreference::MacroTiled;
  const bool compressed = format.Has(FormatFlag::BlockCompressed) && !resource.HasUsage(ResourceUsage::Staging);
  // This adds a preference and takes none away: a compressed texture that was asked for in macro
  // tiles may still get them. It also stands before the next test, so a compressed one-dimensional
  // texture keeps its tiling.
  if (compressed || resource.HasBind(BindFlag::DepthStencil)) return preference | TilePreference::MicroTiled;
  // An empty preference makes ChooseTileMode fall through to LinearAligned, unless the resource is
  // a tiled one that gets its mode without regard to preferences.
  if (desc.dimension == ResourceDimension::Texture1D || format.bitsPerElement == 96) return {};
  return preference;
}

TileMode HwlSurfaceAddressingClient::ChooseTileMode(const Resource& resource, Flags<TilePreference> asked) const {
  using enum TilePreference;
  const ResourceDesc& desc = resource.Desc();
  const CoreDevice& device = resource.Device();
  const SettingsBlock& settings = device.Settings();
  const FormatInfo& format = device.Device().Formats()[desc.format];
  // The CPU writes dynamic resources in place, through addresses that know no tiles.
  if (device.HasVirtualAddressing() && resource.HasUsage(ResourceUsage::Dynamic)) return TileMode::LinearAligned;
  // Buffers leave before the preference is looked at, so no request can tile them.
  if (desc.dimension == ResourceDimension::Buffer) return TileMode::LinearGeneral;

  const Flags<TilePreference> p = AdjustPreference(resource, asked);
  // This is the mode that remains when none of the branches below applies.
  TileMode mode = TileMode::LinearAligned;
  // 65,536 is no multiple of 12, so no tiling keeps whole 12-byte elements in the 64 KiB pages that a tiled
  // resource's tiles are: their tiles are cut from rows, which the tiles' mappings then place.
  if (resource.IsTiled() && format.bitsPerElement == 96) return mode;
  if (IsVolume(resource)) {
    const bool thick = IsThickCapable(format);
    // With the setting on, a volume that is written as a target takes thin macro tiles ahead of
    // the thick modes, however deep it is.
    if (resource.HasBind(BindFlag::RenderTarget | BindFlag::UnorderedAccess) && settings.setting433 &&
        p.Has(MacroTiled)) {
      mode = TileMode::Thin2D;
    } else if (p.Has(ExtraThickMacroTiled) && format.bitsPerElement < 65 && desc.depth >= 8 && thick) {
      // The thick modes are tried from the deepest down. With every preference set, a volume of
      // 64-bit elements 16 slices deep stops here; one of 128-bit elements fails the limit of 65
      // and takes Thick2D; one 6 slices deep also takes Thick2D, and one 2 slices deep takes
      // Thin2D.
      mode = TileMode::ExtraThick2D;
    } else if (p.Has(ThickMacroTiled) && desc.depth >= 4 && thick) {
      mode = TileMode::Thick2D;
    } else if (p.Has(ThickMicroTiled) && desc.depth >= 4 && thick) {
      mode = TileMode::Thick1D;
    } else if (p.Has(MacroTiled)) {
      mode = TileMode::Thin2D;
    } else if (p.Has(MicroTiled)) {
      mode = TileMode::Thin1D;
    }
  } else {
    // Both dimensions must be within the limits for a surface to count as small. Multisampled
    // surfaces are exempt because they have to be macro-tiled, and shared ones also keep the macro
    // mode they ask for.
    const bool small = desc.width <= settings.smallSurfaceWidth && desc.height <= settings.smallSurfaceHeight &&
                       !IsMultisampled(resource) &&
                       (device.Device().Has(DeviceFlag::Flag7) || settings.microTileSmallSurfaces) &&
                       !resource.MiscFlags().Has(ResourceMiscFlag::Shared);
    // A tiled resource that is not a volume ignores the preference and the size test. A tiled
    // volume was handled above, where its preferences do count.
    if (resource.IsTiled()) {
      // Each 64 KiB tile of a tiled resource must be a macro tile of its own, which the application maps.
      mode = oldTileWords_ ? TileMode::Thin2D : TileMode::PagedThin;
    } else if (p.Has(MacroTiled) && !small) {
      mode = TileMode::Thin2D;
    } else if (p.Has(MicroTiled)) {
      // A small surface arrives here even if it asked for macro tiles, and gets micro tiles only
      // if it prefers those too; otherwise it stays linear.
      mode = TileMode::Thin1D;
    }
  }
  return mode;
}

void HwlSurfaceAddressingClient::BuildSurfaceRequest(const Resource& resource, const SubresourceRequest* request,
                                                     SurfaceInfoRequest& surface) const {
  const ResourceDesc& desc = resource.Desc();
  const CoreDevice& device = resource.Device();
  const FormatTable& formats = device.Device().Formats();
  // Without a request the surface described is the first plane of the whole resource, at its full
  // size and with no tiling preference of its own.
  const u32 plane = request ? request->plane : 0;
  const DxgiFormat planeFormat = desc.planeCount > 1 && plane < 2 ? desc.planeFormats[plane] : desc.format;
  const FormatInfo& format = formats[planeFormat];
  // A negative sample quality counts as 0, so the conversion to unsigned cannot turn it into a
  // huge value.
  const SamplePattern pattern = SamplePatternOf(desc.sampleCount, u32(std::max(desc.sampleQuality, 0)));
  const bool depthStencil = resource.HasBind(BindFlag::DepthStencil);

  // The caller's structure is cleared first, since several fields below are set only on some
  // paths.
  surface = {};
  surface.flags.Set(SurfaceFlag::Paged, resource.IsTiled());
  // A buffer has no format: its elements are bytes.
  surface.bitsPerElement = format.bitsPerElement != 0 ? format.bitsPerElement : 8;
  // No table entry is named, so the surface is described by its mode and micro type, and the index
  // comes back in the result.
  surface.tileIndex = kNoTileIndex;
  surface.samples = desc.sampleCount;
  if (depthStencil) {
    surface.microType = MicroTileType::Depth;
  } else if (resource.IsPrimary() && desc.Has(ResourceDescFlag::PrimaryModeBit)) {
    surface.microType = MicroTileType::Rotated;
  }
  surface.flags.Set(SurfaceFlag::Cube, desc.dimension == ResourceDimension::TextureCube);
  surface.flags.Set(SurfaceFlag::InterleavedPitch, format.flags.HasAny(FormatFlag::TwoPlane | FormatFlag::PackedVideo));

  u32 fragmentShift = 0;
  if (depthStencil) {
    const FormatInfo& whole = formats[desc.format];
    // Depth and stencil lie in separate planes: plane 1 is laid out as a surface of 8-bit elements
    // with flags of its own, and any other plane as depth alone.
    if (HasStencilPlane(whole) && plane == 1) {
      surface.flags |= SurfaceFlag::Stencil;
      surface.bitsPerElement = 8;
      surface.format = ToHwStencilFormat(desc.format) != HwStencilFormat::Invalid ? AddrFormat::C8 : AddrFormat::None;
    } else {
      surface.format = DepthFormatOf(desc.format);
      surface.flags |= SurfaceFlag::Depth;
      if (HasStencilPlane(whole)) {
        // The stencil's bits must not be counted in the depth plane, so the element size comes
        // from the depth format and not from the combined one: 24 bits for Unorm24, otherwise 32.
        surface.bitsPerElement = ToHwDepthFormat(desc.format) == HwDepthFormat::Unorm24 ? 24 : 32;
      } else {
        surface.flags |= SurfaceFlag::NoStencil;
      }
    }
    surface.flags.Set(SurfaceFlag::CompressedDepth, device.Settings().hierDepthEnable);
    // A depth surface stores every sample it has, so the same shift gives its samples and its
    // fragments.
    surface.samples = 1u << pattern.log2DepthSamples;
    fragmentShift = pattern.log2DepthSamples;
  } else {
    surface.flags |= SurfaceFlag::Color;
    surface.format = ClassifyFormat(resource, format);
    // A colour surface can cover more samples than it stores: shifts of 3 for coverage and 2 for
    // fragments give 8 samples over 4 fragments.
    surface.samples = 1u << pattern.log2CoverageSamples;
    fragmentShift = pattern.log2Fragments;
  }
  surface.fragments = 1u << fragmentShift;
  surface.flags.Set(SurfaceFlag::Display, resource.IsPrimary());
  surface.flags.Set(SurfaceFlag::SecondImage, desc.Has(ResourceDescFlag::Stereo) && desc.stereoMode == 2);
  surface.flags.Set(SurfaceFlag::Volume, IsVolume(resource));
  // This is the count at the first level. For a volume a request replaces it below with the depth
  // of its own level, while an array keeps all its slices at every level.
  surface.slices = IsVolume(resource) ? desc.depth : desc.arraySize;

  if (request) {
    if (request->mip != 0) {
      // A smaller level takes the tile mode and base width of subresource 0, so that one must be
      // laid out before any other level is asked for.
      const SubresourceLayout& first = resource.SubresourceAt(0).Layout();
      surface.tileMode = ToAddrTileMode(DriverTileMode(first.tileMode));
      surface.baseWidth = first.width;
    } else {
      surface.tileMode = ChooseTileMode(resource, Flags<TilePreference>::FromBits(request->featureMask));
    }
    surface.width = request->width;
    surface.height = request->height;
    surface.mipLevel = request->mip;
    surface.slice = request->slice;
    if (IsVolume(resource)) surface.slices = request->depth;
  } else {
    surface.tileMode = ChooseTileMode(resource, {});
    surface.width = desc.width;
    surface.height = desc.height;
  }
  surface.flags.Set(SurfaceFlag::PowerOfTwo, desc.mipLevels > 1);

  // The mode goes through the driver's own numbering and back because the remapping works on that.
  // Only volumes in macro-tiled modes take part.
  DriverTileMode mode = FromAddrTileMode(surface.tileMode);
  if (IsVolume(resource) && IsSwizzledMode(mode) && static_cast<const HwlResource&>(resource).RemapsVolumeModes()) {
    (void)static_cast<const HwlDevice&>(device).RemapTileMode(mode);
  }
  surface.tileMode = ToAddrTileMode(mode);
  // The answer depends on the mode, so it is asked for after the remapping. Code that changes
  // surface.tileMode later has to set this flag again, as DemoteSmallMacroTiled and layOutIn do.
  surface.flags.Set(SurfaceFlag::TextureCompatible,
                    static_cast<const HwlResource&>(resource).IsMetadataEligible(surface.tileMode));

  // The second plane of a planar video format has half the rows, or a quarter of the columns. The plane's own
  // format is a plain one: the resource's format tells.
  if (formats[desc.format].Has(FormatFlag::TwoPlane) && plane == 1) {
    // The division starts from the size of the whole picture, so callers pass that for plane 1
    // too. An NV12 picture of 1920 by 1080 has a second plane of 960 by 540; an NV11 one 640 wide
    // has one 160 wide with all its rows.
    if (IsOneOf(desc.format, DxgiFormat::NV12, DxgiFormat::P010, DxgiFormat::P016, DxgiFormat::Opaque420)) {
      surface.width /= 2;
      surface.height /= 2;
    } else if (desc.format == DxgiFormat::NV11) {
      surface.width /= 4;
    }
  }
}

AddrResult HwlSurfaceAddressingClient::DemoteSmallMacroTiled(const Resource& resource,
                                                             const SubresourceRequest& request,
                                                             SurfaceInfoRequest& surface,
                                                             SurfaceInfoResult& result) const {
  // Every early return of Ok here means that the macro-tiled result stands. An error comes only
  // from laying the surface out again.
  if (surface.samples > 1) return AddrResult::Ok;
  const std::optional<TileMode> demoted = DemotedMode(result.tileMode);
  if (!demoted) return AddrResult::Ok;
  // The alignments of the result serve as the size of a macro tile. A surface 100 wide against a
  // pitch alignment of 128 goes on to the preference test whatever its height; one that reaches
  // both alignments stays as it is.
  if (surface.width >= result.pitchAlignment && surface.height >= result.heightAlignment) return AddrResult::Ok;
  u32 preference = AdjustPreference(resource, Flags<TilePreference>::FromBits(request.featureMask)).Bits();
  // For the thick mode the bits move down one place, so the MicroTiled test below reads the bit
  // just above MicroTiled instead. The numbering of TilePreference must keep the matching thick
  // preference there.
  if (*demoted == TileMode::Thick1D) preference >>= 1;
  if (!Flags<TilePreference>::FromBits(preference).Has(TilePreference::MicroTiled)) return AddrResult::Ok;
  // The request is changed along with the result, because ComputeSubresourceLayout goes on using
  // both.
  surface.tileMode = *demoted;
  surface.flags.Set(SurfaceFlag::TextureCompatible,
                    static_cast<const HwlResource&>(resource).IsMetadataEligible(*demoted));
  result = {};
  return Library()->ComputeSurfaceInfo(surface, result);
}

// The chip addresses a surface through its tile-mode entry, whose macro tile a small level of a paged volume may not
// fill: such a level would reach past its own size, into memory that no tile of it maps, and is laid out in micro
// tiles of the same thickness instead, as the small levels of any other volume are.
bool HwlSurfaceAddressingClient::AddressesWithinItsSize(const SurfaceInfoResult& result) const {
  // The surface is described by its aligned size and its table index, so the addresses tested are
  // those of the padded layout, with the macro tile of the table entry.
  const AddressedSurface surface{.bitsPerElement = result.bitsPerElement,
                                 .pitch = result.pitch,
                                 .height = result.height,
                                 .slices = result.slices,
                                 .tileIndex = result.tileIndex};
  ElementAddresser addresser;
  // If no addresser can be made the surface counts as not fitting, and the caller falls back to
  // micro tiles.
  if (Library()->CreateAddresser(surface, addresser) != AddrResult::Ok) return false;
  // Only the eight corners are tested: for a pitch and height of 16 and 4 slices, that is x and y
  // at 0 and 15 in slices 0 and 3. Pitch, height and slices must not be 0, since the subtraction
  // would wrap around.
  for (const u32 x : {0u, result.pitch - 1}) {
    for (const u32 y : {0u, result.height - 1}) {
      for (const u32 slice : {0u, result.slices - 1}) {
        if (addresser.Address({x, y, slice, 0}) >= result.surfaceSize) return false;
      }
    }
  }
  return true;
}

// The 3-D modes, render targets, other colour surfaces and the planes of depth each count surfaces of their own, so
// that neighbours of one kind start in different banks.
u32 HwlSurfaceAddressingClient::NextSurfaceIndex(const Resource& resource, DriverTileMode mode, u32 plane) {
  // The mode is tested before the binding, so a render target in a 3-D mode advances the 3-D
  // counter and leaves the render targets' one alone.
  if (IsOneOf(mode, DriverTileMode::Thin3D, DriverTileMode::Thick3D, DriverTileMode::BankSwappedThin3D,
              DriverTileMode::BankSwappedThick3D, DriverTileMode::ExtraThick3D)) {
    return counters_.threeDimensional++;
  }
  if (resource.HasBind(BindFlag::RenderTarget)) return counters_.renderTargets++;
  if (!resource.HasBind(BindFlag::DepthStencil)) return counters_.otherColor++;
  // Depth targets advance no counter: the depth plane has index 0 and the stencil plane index 1
  // for every resource, which keeps the two planes of one resource apart.
  return plane;
}

u32 HwlSurfaceAddressingClient::ComputeSwizzle(const Resource& resource, const SubresourceRequest* request,
                                               const SurfaceLayoutInfo& layout, const TileInfo& info) {
  // Linear and micro-tiled surfaces leave here without taking an index, as do the paged modes that
  // lie outside the range.
  if (!IsSwizzledMode(layout.tileMode)) return 0;
  const SurfaceTiling tiling{.tileMode = ToAddrTileMode(layout.tileMode),
                             .tileInfo = info,
                             .tileIndex = layout.tileIndex,
                             .macroModeIndex = layout.macroModeIndex};
  // Other levels and slices derive their swizzle from that of subresource 0, taking the entry of
  // their own plane. They advance no counter, and they need subresource 0 to be laid out already.
  if (request && (request->mip != 0 || request->slice != 0)) {
    const SubresourceLayout& first = resource.SubresourceAt(0).Layout();
    SliceSwizzleRequest slice{
        .tiling = tiling, .baseSwizzle = first.swizzles[request->plane == 1 ? 1 : 0], .slice = request->slice};
    TileModeTableEntry entry;
    if (layout.tileIndex != kNoTileIndex &&
        Library()->CopyTileModeEntry(layout.tileIndex, layout.macroModeIndex, 0, entry) == AddrResult::Ok) {
      // The table entry's shape is preferred to the one passed in, which is kept when there is no
      // index or the entry cannot be copied.
      slice.tiling.tileInfo = entry.info;
    }
    u32 swizzle = 0;
    return Library()->ComputeSliceSwizzle(slice, swizzle) == AddrResult::Ok ? swizzle : 0;
  }

  const ResourceDesc& desc = resource.Desc();
  const CoreDevice& device = resource.Device();
  if (IsMultisampled(resource) && device.Device().Has(DeviceFlag::Linked)) return 0;
  // Every test that ends in 0 stands before the call of NextSurfaceIndex, so a surface that gets
  // no swizzle uses up no index.
  if (!SwizzlesKind(resource, device.Settings().setting249)) return 0;
  const bool secondImage = desc.Has(ResourceDescFlag::Stereo) && desc.stereoMode == 2;
  if (secondImage || desc.Has(ResourceDescFlag::FramePacked) || resource.HasBind(BindFlag::Present) ||
      resource.MiscFlags().Has(ResourceMiscFlag::Shared)) {
    return 0;
  }
  // Taking the index has a side effect: laying out the same first level twice draws two indexes
  // and can give two swizzles, until ResetLayoutState starts the count again.
  const BaseSwizzleRequest base{
      .surfaceIndex = NextSurfaceIndex(resource, layout.tileMode, request ? request->plane : 0), .tiling = tiling};
  BaseSwizzleResult result;
  return Library()->ComputeBaseSwizzle(base, result) == AddrResult::Ok ? result.combinedSwizzle : 0;
}

HResult HwlSurfaceAddressingClient::ComputeSubresourceLayout(const Resource& resource,
                                                             const SubresourceRequest* request,
                                                             SurfaceLayoutInfo& layout) {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  if (!library) return HResult::Fail;
  SurfaceInfoRequest surface;
  // The steps below depend on their order: the shape goes into the request, the library computes
  // the surface, the fallbacks may compute it again in another mode, and only the final result is
  // converted, swizzled and padded.
  BuildSurfaceRequest(resource, request, surface);
  // The resource's tile word holds the shape its first level was given, which every other level keeps.
  const u32 tileWord = resource.Desc().tilingWord;
  // A word without a shape leaves the choice to the library. The shape is there only if
  // ComputeResourceLayout has filled the word and it was stored in the description before this
  // call.
  if (IsMacroTiled(surface.tileMode) && (tileWord & tile_word::kShapeMask) != 0) {
    (void)FromRegisterCodes(CodesOf(tileWord), surface.tileInfo);
  }
  SurfaceInfoResult result;
  if (library->ComputeSurfaceInfo(surface, result) != AddrResult::Ok) return HResult::Fail;
  // This computes the surface again in another mode. The flag that depends on the mode is renewed
  // and the old result cleared, so nothing of the first attempt is left in the new one.
  const auto layOutIn = [&](TileMode mode) {
    surface.tileMode = mode;
    surface.flags.Set(SurfaceFlag::TextureCompatible,
                      static_cast<const HwlResource&>(resource).IsMetadataEligible(mode));
    result = {};
    return library->ComputeSurfaceInfo(surface, result) == AddrResult::Ok;
  };
  // A chip whose table keeps no 64 KiB tiles eight slices deep lays a tiled volume out four deep.
  if (resource.IsTiled() && result.tileIndex == kNoTileIndex &&
      IsOneOf(surface.tileMode, TileMode::ExtraThick2D, TileMode::ExtraThick3D) &&
      !layOutIn(surface.tileMode == TileMode::ExtraThick2D ? TileMode::Thick2D : TileMode::Thick3D)) {
    return HResult::Fail;
  }
  // The test of the corners needs the tile index of a finished result, so it runs after the change
  // from eight slices to four, on whichever layout that left.
  if (resource.IsTiled() && IsVolume(resource) && IsMacroTiled(result.tileMode) && !AddressesWithinItsSize(result) &&
      !layOutIn(IsThick(result.tileMode) ? TileMode::Thick1D : TileMode::Thin1D)) {
    return HResult::Fail;
  }
  // Only a first level is moved to micro tiles here, as the smaller ones take their mode from it.
  // Tiled resources are left out because their mode has been settled above.
  if (request && request->mip == 0 && !resource.IsTiled() &&
      DemoteSmallMacroTiled(resource, *request, surface, result) != AddrResult::Ok) {
    return HResult::Fail;
  }
  ConvertSurfaceInfo(result, IsVolume(resource), surface.flags.Has(SurfaceFlag::SecondImage), layout);
  // The swizzle is computed after the conversion because it reads the tile mode and indexes from
  // layout. A tiled resource takes neither a swizzle nor an index here.
  if (!resource.IsTiled()) layout.swizzle = ComputeSwizzle(resource, request, layout, result.tileInfo);

  const ResourceDesc& desc = resource.Desc();
  const bool planeOne = request && request->plane == 1;
  // A resource may be laid out before it has any subresources, in which case the first swizzle is
  // 0. Without a request the place is the first level of the first slice.
  const SubresourcePlace place{
      .mip = request ? request->mip : 0,
      .mipCount = desc.mipLevels,
      .slice = request ? request->slice : 0,
      .sliceCount = desc.arraySize,
      .firstSwizzle = resource.SubresourceCount() != 0 ? resource.SubresourceAt(0).Layout().swizzles[planeOne] : 0,
      .isPaged = resource.IsTiled()};
  static_cast<const HwlDevice&>(resource.Device()).PadSurfaceLayout(place, result.lastMacroTiledMip, layout);
  return HResult::Ok;
}

// A plane's first level decides the shape of every level. Both planes share the banks and the pipes; each has its
// own tile split.
HResult HwlSurfaceAddressingClient::ComputeResourceLayout(Resource& resource, u32 tilePreference, u32& tileWord) {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  if (!library) return HResult::Fail;
  const ResourceDesc& desc = resource.Desc();
  // One plane that can be laid out is enough for success; the call fails only if none can be.
  bool laidOut = false;
  // A plane count of 0 is treated as 1. Plane 0 has to come first, as it writes the whole shape
  // and would otherwise overwrite the second plane's split.
  for (u32 plane = 0; plane < std::max(desc.planeCount, 1u); ++plane) {
    const SubresourceRequest request{
        .width = desc.width, .height = desc.height, .plane = plane, .featureMask = tilePreference};
    SurfaceInfoRequest surface;
    BuildSurfaceRequest(resource, &request, surface);
    SurfaceInfoResult result;
    // A plane that cannot be laid out keeps its bits of the word; the other plane's are still written.
    if (library->ComputeSurfaceInfo(surface, result) != AddrResult::Ok) continue;
    laidOut = true;
    // A surface with no macro tile shape counts as laid out but adds nothing to the word.
    if (result.tileInfo.IsEmpty()) continue;
    TileInfoCodes codes;
    (void)ToRegisterCodes(result.tileInfo, codes);
    // If plane 0 has split code 4 and plane 1 code 2, the first pass writes 4 to bits 12 to 15 and
    // again to 16 to 19, and the second pass changes only bits 16 to 19 to 2.
    if (plane == 0) {
      tileWord = (tileWord & ~tile_word::kShapeMask) | ShapeWord(codes, result.microType);
    } else {
      tileWord = (tileWord & ~tile_word::kSecondTileSplit.Mask()) | tile_word::kSecondTileSplit(codes.tileSplit);
    }
  }
  return laidOut ? HResult::Ok : HResult::Fail;
}

// The slices of a subresource's metadata are the volume's depth, or the array's slices.
MetadataParent HwlSurfaceAddressingClient::ParentOf(const Resource& resource,
                                                    const SubresourceLayout& subresource) const {
  const ResourceDesc& desc = resource.Desc();
  // Pitch and height are the aligned ones of this subresource, while the slice count is the
  // resource's own at every level. The shape is not filled in; callers that need one add it.
  return {.pitch = subresource.pitch,
          .height = subresource.alignedHeight,
          .slices = IsVolume(resource) ? desc.depth : desc.arraySize,
          .tiling = {.tileMode = ToAddrTileMode(DriverTileMode(subresource.tileMode)),
                     .tileIndex = subresource.tileIndex,
                     .macroModeIndex = subresource.macroModeIndex}};
}

MetadataSurfaceLayout HwlSurfaceAddressingClient::ComputeHierDepthLayout(const Resource& resource,
                                                                         const SubresourceLayout& subresource,
                                                                         bool fixedBlock) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  // An empty layout is the answer to every failure here, so callers test the layout instead of an
  // error code.
  if (!library) return {};
  const auto& hardware = static_cast<const HwlResource&>(resource);
  MetadataParent parent = ParentOf(resource, subresource);
  parent.fixedBlock = fixedBlock;
  // Alignment to banks is decided by the tile mode of subresource 0 and not of this one, so all
  // levels of a resource agree on it even where a small level has another mode.
  const MetadataInfoRequest request{.parent = parent,
                                    .alignToBanks = hardware.IsMetadataEligible(
                                        ToAddrTileMode(DriverTileMode(resource.SubresourceAt(0).Layout().tileMode)))};
  MetadataInfoResult result;
  if (library->ComputeHierDepthInfo(request, result) != AddrResult::Ok) return {};
  return {.size = Low32(result.surfaceSize), .sliceSize = Low32(result.sliceSize), .alignment = result.baseAlignment};
}

MetadataSurfaceLayout HwlSurfaceAddressingClient::ComputeClearMaskLayout(const Resource& resource,
                                                                         const SubresourceLayout& subresource) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  if (!library) return {};
  const auto& hardware = static_cast<const HwlResource&>(resource);
  // The same rule as for hierarchical depth applies: subresource 0 decides the alignment for every
  // level.
  const MetadataInfoRequest request{.parent = ParentOf(resource, subresource),
                                    .alignToBanks = hardware.IsMetadataEligible(
                                        ToAddrTileMode(DriverTileMode(resource.SubresourceAt(0).Layout().tileMode)))};
  MetadataInfoResult result;
  if (library->ComputeClearMaskInfo(request, result) != AddrResult::Ok) return {};
  return {.size = Low32(result.surfaceSize),
          .sliceSize = Low32(result.sliceSize),
          .alignment = result.baseAlignment,
          .blockMax = result.blockMax};
}

FragmentMaskLayout HwlSurfaceAddressingClient::ComputeFragmentMaskLayout(const Resource& resource,
                                                                         const SubresourceLayout& subresource,
                                                                         u32 samples, u32 fragments) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  if (!library) return {};
  const ResourceDesc& desc = resource.Desc();
  // The mask takes the surface's mode and aligned size but not its tile index. The library finds
  // an entry for the mask itself, and that entry's indexes are returned in the layout.
  FragmentMaskInfoRequest request{.tileMode = ToAddrTileMode(DriverTileMode(subresource.tileMode)),
                                  .width = subresource.pitch,
                                  .height = subresource.alignedHeight,
                                  .slices = IsVolume(resource) ? desc.depth : desc.arraySize,
                                  .samples = samples,
                                  .fragments = fragments,
                                  .tileIndex = kNoTileIndex};
  // A shape recorded for the resource is passed on, so the mask follows the surface's banks and
  // pipes; a word of 0 leaves request.tileInfo at its defaults.
  if ((desc.tilingWord & tile_word::kShapeMask) != 0)
    (void)FromRegisterCodes(CodesOf(desc.tilingWord), request.tileInfo);
  FragmentMaskInfoResult result;
  if (library->ComputeFragmentMaskInfo(request, result) != AddrResult::Ok) return {};
  // The last tile is the number of micro tiles in a slice less one, multiplied out in 64 bits so
  // that pitch times height cannot overflow. A bank height of 4 is stored as 2, and one of 0 is
  // raised to 1 first, so that the logarithm is 0.
  return {.size = Low32(result.surfaceSize),
          .alignment = result.baseAlignment,
          .lastTile = u32(u64{result.pitch} * result.height / kMicroTileElements) - 1,
          .log2BankHeight = Log2(std::max(result.tileInfo.bankHeight, 1u)),
          .bitsPerElement = result.bitsPerElement,
          .pitch = result.pitch,
          .height = result.height,
          .tileIndex = result.tileIndex,
          .macroModeIndex = result.macroModeIndex};
}

CompressedColorLayout HwlSurfaceAddressingClient::ComputeCompressedColorLayout(
    const Resource& resource, const SubresourceLayout& subresource) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  if (!library) return {};
  const ResourceDesc& desc = resource.Desc();
  // The count is at least 1 because it multiplies the surface size and later divides the
  // metadata's size.
  const u32 slices = std::max(ParentOf(resource, subresource).slices, 1u);
  CompressedColorInfoRequest request{.bitsPerElement = subresource.bitsPerElement,
                                     .samples = std::max(desc.sampleCount, 1u),
                                     .surfaceSize = u64{slices} * subresource.sliceSize,
                                     .tiling = ParentOf(resource, subresource).tiling};
  // This shape is a first choice: when the subresource has a tile index, the table entry read
  // below replaces it.
  if ((desc.tilingWord & tile_word::kShapeMask) != 0) {
    (void)FromRegisterCodes(CodesOf(desc.tilingWord), request.tiling.tileInfo);
  }
  // An entry that the table cannot give leaves the metadata without a shape to lay it out in.
  if (subresource.tileIndex != kNoTileIndex) {
    TileModeTableEntry entry;
    // The real element size is passed here, where ComputeTileWord passes 0, so the entry is the
    // one for elements of this surface.
    if (library->CopyTileModeEntry(subresource.tileIndex, subresource.macroModeIndex, subresource.bitsPerElement,
                                   entry) != AddrResult::Ok) {
      return {};
    }
    request.tiling.tileInfo = entry.info;
  }
  CompressedColorInfoResult result;
  if (library->ComputeCompressedColorInfo(request, result) != AddrResult::Ok) return {};
  // The size of a slice is an even share of the whole: 0x6000 bytes over 6 slices give 0x1000
  // each.
  return {.size = Low32(result.surfaceSize),
          .alignment = result.baseAlignment,
          .sliceSize = Low32(result.surfaceSize / slices),
          .fastClearSize = Low32(result.fastClearSize),
          .sizeIsAligned = result.sizeIsAligned};
}

u64 HwlSurfaceAddressingClient::ElementOffset(const Resource& resource, const SubresourceLayout& subresource,
                                              const ElementCoord& coord) const {
  const SurfaceAddressing* library = SurfaceAddressing::Usable(Library());
  // The result is 0 when the library is not usable or refuses the request, which is also the
  // offset of an element at the very start of the surface.
  if (!library) return 0;
  TileInfoCodes codes = CodesOf(resource.Desc().tilingWord);
  // The split recorded in the word is not used for this address: its code is cleared before the
  // conversion, and only the banks, the macro tile's proportions and the pipes are carried over.
  codes.tileSplit = 0;
  // The surface is given by its mode and shape, with no table index. Depth and sample counts of 0
  // are raised to 1, so a plain two-dimensional surface is one slice of one sample.
  AddressFromCoordRequest request{.surface = {.bitsPerElement = subresource.bitsPerElement,
                                              .pitch = subresource.pitch,
                                              .height = subresource.alignedHeight,
                                              .slices = std::max(subresource.alignedDepth, 1u),
                                              .samples = std::max(resource.Desc().sampleCount, 1u),
                                              .tileMode = ToAddrTileMode(DriverTileMode(subresource.tileMode))},
                                  .coord = coord};
  (void)FromRegisterCodes(codes, request.surface.tileInfo);
  AddressFromCoordResult result;
  return library->ComputeAddressFromCoord(request, result) == AddrResult::Ok ? result.address : 0;
}

}  // namespace qor
