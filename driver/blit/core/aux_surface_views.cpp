/*
 * Builds the helper surfaces that the cache hands out: views of a surface's clear mask and
 * fragment mask, scratch surfaces, and two kinds of address table that the CPU fills. CreateEntry
 * picks a builder by kind; the builder asks the addressing library for a layout, turns it into a
 * BlitSurface, and the entry's key then records what it was made for. The tables own their memory
 * and give it back in ReleaseEntry, while the scratch kinds use shared records that EnsureMemory
 * grows. The main address of scratch surfaces and mask views is filled in by the cache's Get
 * methods at lookup.
 */
#include "driver/blit/core/aux_surface_views.h"

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_library.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "interface/result.h"

#include <cstring>

namespace qor {
namespace {

using enum BlitResult;

// In bytes. It equals 8 rows of a table 512 dwords wide: 8 * 512 * 4 = 16384, which is what
// AddressTableHeight relies on.
constexpr u32 kHierDepthGranule = 16384;
constexpr u32 kAddressTableWidth = 512;
// Pixels along each side of the square that one texel of the clear-mask view covers: four tiles of
// 8 by 8, with one nibble each.
constexpr u32 kClearMaskBlock = 16;
constexpr u32 kHierDepthBlock = 8;

// The part of the addressing library's answer that the builders use. The defaults name no tile
// index and no macro mode, so a layout made by hand, as in DepthLayout, has to set what it knows.
struct Layout {
  u32 pitch = 0;
  u32 height = 0;
  u64 size = 0;
  u32 alignment = 0;
  i32 tileIndex = kNoTileIndex;
  i32 macroModeIndex = kNoMacroMode;
  TileMode tileMode = TileMode::LinearGeneral;
  u32 slices = 1;
};

// Empty when the library refuses the request, and callers decide whether that is a failure or has
// a fallback. The slice count is raised to at least 1 so that it can serve as a surface depth.
std::optional<Layout> ComputeLayout(const SurfaceAddressing& addressing, const SurfaceInfoRequest& request) {
  SurfaceInfoResult result;
  if (addressing.ComputeSurfaceInfo(request, result) != AddrResult::Ok) return std::nullopt;
  return Layout{.pitch = result.pitch,
                .height = result.height,
                .size = result.surfaceSize,
                .alignment = result.baseAlignment,
                .tileIndex = result.tileIndex,
                .macroModeIndex = result.macroModeIndex,
                .tileMode = result.tileMode,
                .slices = std::max(result.slices, 1u)};
}

// A request for a single slice with one sample. No tile index is set, so a caller that wants a
// particular one adds it afterwards, as KeyTiling does. Callers that pass 0 bits leave the element
// to be described by the format alone.
SurfaceInfoRequest LayoutRequest(TileMode mode, u32 bits, AddrFormat format, u32 width, u32 height,
                                 Flags<SurfaceFlag> flags = {}) {
  return {.tileMode = mode,
          .format = format,
          .bitsPerElement = bits,
          .samples = 1,
          .width = width,
          .height = height,
          .slices = 1,
          .flags = flags};
}

// The key as a 32-bit depth surface; its own size when the library cannot lay it out.
Layout DepthLayout(const SurfaceAddressing& addressing, const BlitSurface& key) {
  // The clear-mask address table and the hierarchical-depth scratch both start from this layout.
  // They have to agree on it, since an entry of the table stands for the scratch dword at the same
  // offset.
  const std::optional<Layout> layout =
      ComputeLayout(addressing, LayoutRequest(TileMode::Thin2D, 32, AddrFormat::C24_8, key.width, key.height,
                                              SurfaceFlag::Depth | SurfaceFlag::CompressedDepth));
  return layout ? *layout : Layout{.pitch = key.pitch, .height = key.alignedHeight, .tileIndex = 0};
}

// The hierarchical depth of a key small enough for the GPU to load whole keeps the chip's small block.
bool KeepsFixedBlock(const BlitDevice& device, const BlitSurface& key) {
  constexpr u64 kWholeLoadUnits = 0x80000;
  const u32 unit = device.Gpu().preloadUnitSize;
  // The product is formed in 64 bits so that large sizes cannot overflow, and a unit of 0 is ruled
  // out before the division. With a unit of 4, a key of 1024 by 1024 gives 262144, below 524288,
  // and keeps the fixed block; 2048 by 1024 gives exactly 524288 and does not.
  return unit != 0 && u64{key.pitch} * key.alignedHeight / unit < kWholeLoadUnits;
}

// The same parent serves the size query in HierDepthInfo and the per-dword lookups in
// FillClearMaskAddressTable. Building it in one place keeps the two from describing different
// surfaces.
MetadataParent HierDepthParent(const Layout& depth, bool fixedBlock) {
  return {.pitch = depth.pitch,
          .height = depth.height,
          .slices = 1,
          .fixedBlock = fixedBlock,
          .tiling = {.tileIndex = depth.tileIndex, .macroModeIndex = depth.macroModeIndex}};
}

std::optional<MetadataInfoResult> HierDepthInfo(const SurfaceAddressing& addressing, const Layout& depth,
                                                bool fixedBlock) {
  const MetadataInfoRequest request{.parent = HierDepthParent(depth, fixedBlock)};
  MetadataInfoResult result;
  if (addressing.ComputeHierDepthInfo(request, result) != AddrResult::Ok) return std::nullopt;
  return result;
}

// The key's own tiling, with the macro mode that the later chips need for a macro-tiled entry, as the key's element
// size and kind choose it.
SurfaceTiling KeyTiling(const SurfaceAddressing& addressing, const BlitSurface& key, u32 bitsPerElement) {
  const bool depth = IsBlitDepthStencilFormat(key.format);
  SurfaceInfoRequest request =
      LayoutRequest(TileMode::Thin2D, bitsPerElement, AddrFormat::None, key.pitch, key.alignedHeight,
                    depth ? SurfaceFlag::Depth | SurfaceFlag::CompressedDepth : Flags<SurfaceFlag>(SurfaceFlag::Color));
  // A key that gives no sample count is treated as having one sample.
  request.samples = std::max(key.sampleCount, 1u);
  request.tileIndex = key.tileIndex;
  const std::optional<Layout> layout = ComputeLayout(addressing, request);
  // The tile index is the key's own even when the layout fails; just the macro mode falls back to
  // none, and the later metadata request then succeeds or fails by itself.
  return {.tileIndex = key.tileIndex, .macroModeIndex = layout ? layout->macroModeIndex : kNoMacroMode};
}

// The flags of the layouts of tables and scratch surfaces that the blit library fills itself.
constexpr Flags<SurfaceFlag> kScratchFlags = SurfaceFlag::Flag3;
constexpr Flags<SurfaceFlag> kTableFlags = SurfaceFlag::Color | SurfaceFlag::Flag3;

// The tiling fields of a layout's entry, as the addressing library completes it for the layout's macro mode.
TileInfoCodes TileInfoOf(const SurfaceAddressing& addressing, const Layout& layout, u32 bitsPerElement) {
  // When the library cannot supply the entry, the codes are returned with their default values and
  // the caller is not told.
  TileModeTableEntry entry;
  TileInfoCodes codes;
  if (addressing.CopyTileModeEntry(layout.tileIndex, layout.macroModeIndex, bitsPerElement, entry) == AddrResult::Ok) {
    (void)ToRegisterCodes(entry.info, codes);
  }
  return codes;
}

// Rounds the size up to whole 16384-byte granules and counts 8 rows for each. For 20000 bytes,
// (20000 + 16383) >> 11 is 17, and clearing the low three bits leaves 16 rows, which hold 32768
// bytes. A size already rounded to the granule gives the same height as the unrounded one.
u32 AddressTableHeight(u64 size) { return u32((size + kHierDepthGranule - 1) >> 11) & ~7u; }

// The element that holds one pixel's fragment numbers.
AddrFormat FragmentMaskElementFormat(u32 bitsPerPixel) {
  // The smallest element that holds the whole pixel is taken: 24 bits go into C32, and anything
  // above 32 bits into the 64-bit C32_32.
  if (bitsPerPixel <= 8) return AddrFormat::C8;
  if (bitsPerPixel <= 16) return AddrFormat::C16;
  if (bitsPerPixel <= 32) return AddrFormat::C32;
  return AddrFormat::C32_32;
}

// A clear-mask view texel holds four nibbles.
constexpr u32 kNibblesPerClearMaskTexel = 4;
constexpr u32 kClearMaskTexelBits = 16;
// The fragment mask that chooses a tile's clear nibble is read at the tile's first pixel.
constexpr u32 kTileMask = ~7u;

// An entry of the clear-mask address table: the texel of the clear-mask view, and the nibble within it below the row.
u32 ClearMaskTableEntry(const ElementCoord& texel, u32 nibble) {
  // The column goes into the low half. The high half counts in nibble rows, four to a texel row:
  // texel (5, 3) with nibble 6 gives 3 * 4 + 6 % 4 = 14, so the entry is 0x000E0005. Of the nibble
  // number just the low two bits matter, so callers may pass a running index.
  return (texel.x & 0xFFFF) | ((texel.y * kNibblesPerClearMaskTexel + nibble % kNibblesPerClearMaskTexel) & 0xFFFF)
                                  << 16;
}

// The memory that the client is asked for: the tables that the library fills itself, the hierarchical-depth scratch,
// and the scratch surfaces that the CPU reaches and that it does not.
constexpr Flags<BlitMemoryFlag> kOwnMemory{BlitMemoryFlag::CpuVisible, BlitMemoryFlag::Bit2};
constexpr Flags<BlitMemoryFlag> kHierDepthMemory{BlitMemoryFlag::LinkedGpus, BlitMemoryFlag::CpuVisible,
                                                 BlitMemoryFlag::Bit3};
constexpr Flags<BlitMemoryFlag> kVisibleScratchMemory{BlitMemoryFlag::LinkedGpus, BlitMemoryFlag::CpuVisible,
                                                      BlitMemoryFlag::Bit2, BlitMemoryFlag::Bit3};
constexpr Flags<BlitMemoryFlag> kScratchMemory{BlitMemoryFlag::LinkedGpus, BlitMemoryFlag::Bit2, BlitMemoryFlag::Bit3};

// The layouts of the scratch kinds: how they are laid out, in which memory, and as which format they are seen.
struct ScratchRow {
  AuxKind kind;
  // The mode for the layout request; viewMode below is the same choice in the blit library's
  // terms, and the two must be changed together.
  TileMode mode;
  u32 bits;
  AddrFormat format;
  Flags<BlitMemoryFlag> memory;
  BlitFormat viewFormat;
  BlitTileMode viewMode;
};
// Kinds 10 and 12 have no row because CreateScratch works out their layouts itself: the first is a
// depth surface, and the second depends on the index. A kind that is in neither place is answered
// with Invalid.
constexpr ScratchRow kScratchRows[] = {
    {AuxKind::Kind6, TileMode::Thin2D, 8, AddrFormat::C8, kVisibleScratchMemory, BlitFormat::R8Uint,
     BlitTileMode::Thin2D},
    {AuxKind::Kind7, TileMode::Thin2D, 8, AddrFormat::C8, kVisibleScratchMemory, BlitFormat(57), BlitTileMode::Thin2D},
    {AuxKind::Kind8, TileMode::Thin2D, 128, AddrFormat::C32_32_32_32Float, kScratchMemory,
     BlitFormat::R32G32B32A32Float, BlitTileMode::Thin2D},
    {AuxKind::Kind9, TileMode::LinearAligned, 64, AddrFormat::C32_32Float, kVisibleScratchMemory,
     BlitFormat::R32G32Float, BlitTileMode::LinearAligned},
    {AuxKind::Kind11, TileMode::Thin2D, 8, AddrFormat::C8, kScratchMemory, BlitFormat::R8Uint, BlitTileMode::Thin2D},
};

}  // namespace

// The release has to happen while this class still exists, so that the virtual call reaches the
// ReleaseEntry below and the address tables' memory is given back. The base destructor's own call
// then finds the arrays gone.
BlitAuxSurfaceViews::~BlitAuxSurfaceViews() { ReleaseEntries(); }

BlitResult BlitAuxSurfaceViews::CreateEntry(AuxKind kind, const BlitSurface& surface, const BlitSurface* second,
                                            u32 index, AuxEntry& entry) {
  const SurfaceAddressing* addressing = Device().Tiling().Addressing();
  if (!addressing) return BlitResult::Failed;
  // Built apart from the entry, so a failing builder that writes here leaves the entry's surface
  // as it was.
  BlitSurface out;
  switch (kind) {
    case AuxKind::MetadataView: QOR_TRY(CreateClearMaskView(*addressing, surface, out)); break;
    case AuxKind::Kind4:
    case AuxKind::DepthView: QOR_TRY(CreateHierDepthScratch(*addressing, kind, surface, out)); break;
    case AuxKind::Pair: return BlitResult::Failed;
    case AuxKind::Kind13:
      if (!second) return Invalid;
      // This kind depends on two surfaces, so it returns from here with a pair key. The common
      // path below would record a key without the second surface, and the next lookup for the same
      // pair would not match.
      QOR_TRY(CreateHierDepthAddressMap(*addressing, surface, *second, entry.surface));
      entry.key = AuxKeyOf(surface, second);
      return Ok;
    case AuxKind::FragmentMask: QOR_TRY(CreateFragmentMaskView(*addressing, surface, out)); break;
    case AuxKind::Kind3: QOR_TRY(CreateClearMaskAddressTable(*addressing, surface, out)); break;
    default: QOR_TRY(CreateScratch(*addressing, kind, index, surface, out)); break;
  }
  entry.surface = out;
  entry.key = AuxKeyOf(surface);
  return Ok;
}

// Only the address tables own their memory; the other kinds share theirs.
void BlitAuxSurfaceViews::ReleaseEntry(AuxKind kind, AuxEntry& entry) {
  if (kind != AuxKind::Kind3 && kind != AuxKind::Kind13) return;
  (void)Device().ReleaseGpuMemory(entry.surface.memory);
  // The entry may be refilled or released again later, and clearing the record keeps the same
  // allocation from being given back twice.
  entry.surface.memory = {};
}

// Each texel of a 32-bit surface of the depth surface's size holds the index of the dword of the key's hierarchical
// depth that covers the key's point at the same relative position.
BlitResult BlitAuxSurfaceViews::CreateHierDepthAddressMap(const SurfaceAddressing& addressing, const BlitSurface& key,
                                                          const BlitSurface& depth, BlitSurface& out) const {
  // The fill loop divides by the map's width and height, which are these two values.
  if (depth.width == 0 || depth.height == 0) return Invalid;
  // The hierarchical depth of the key's own size and tile index, with the macro mode that the index has for 32-bit
  // depth, which the addressing library needs on the later chips for a macro-tiled index. Without one the request
  // answers for itself.
  SurfaceInfoRequest keyRequest = LayoutRequest(TileMode::Thin2D, 32, AddrFormat::C24_8, key.pitch, key.alignedHeight,
                                                SurfaceFlag::Depth | SurfaceFlag::CompressedDepth);
  keyRequest.tileIndex = key.tileIndex;
  const std::optional<Layout> keyLayout = ComputeLayout(addressing, keyRequest);
  const MetadataParent hierDepth{
      .pitch = key.width,
      .height = key.height,
      .slices = 1,
      .fixedBlock = key.clearMetadata.flags.Has(BlitMetadataFlag::Linear),
      .tiling = {.tileIndex = key.tileIndex, .macroModeIndex = keyLayout ? keyLayout->macroModeIndex : kNoMacroMode}};
  MetadataInfoResult hier;
  if (addressing.ComputeHierDepthInfo({.parent = hierDepth}, hier) != AddrResult::Ok) return BlitResult::Failed;
  const BlitTileMode depthMode = Device().Tiling().GetTileMode(depth);
  const std::optional<TileMode> mode = BlitTileModeToTileMode(depthMode);
  if (!mode) return BlitResult::Failed;
  // The map follows the depth surface's own tile mode and index, with a 32-bit element in place of
  // its depth format.
  SurfaceInfoRequest request = LayoutRequest(*mode, 0, AddrFormat::C32, depth.width, depth.height, kTableFlags);
  request.tileIndex = depth.tileIndex;
  const std::optional<Layout> layout = ComputeLayout(addressing, request);
  // The memory request takes a 32-bit size, so a larger layout is refused before the cast could
  // cut it short.
  if (!layout || layout->size > UINT32_MAX) return BlitResult::Failed;
  // At least 1, because the address is tested below with a remainder by this value.
  const u32 alignment = std::max(layout->alignment, 1u);
  BlitMemory memory;
  QOR_TRY(Device().CreateGpuMemory({u32(layout->size), alignment, kOwnMemory}, memory));
  // Completed before the fill, since ElementOffset works out each texel's place from this
  // description.
  out = {.memory = memory,
         .width = depth.width,
         .height = depth.height,
         .pitch = layout->pitch,
         .alignedHeight = layout->height,
         .sampleCount = 1,
         .format = BlitFormat::R32Uint,
         .tileIndex = layout->tileIndex,
         .tileMode = depthMode,
         .microClass = MicroTileClass::Display};
  const BlitResult result =
      memory.address % alignment != 0 ? BlitResult::Failed : FillHierDepthAddressMap(key, hierDepth, out);
  // A table that is misaligned or could not be filled gives its memory back here. The record is
  // cleared as well, because out is the cache entry's own surface and would otherwise keep naming
  // that memory.
  if (result != Ok) {
    (void)Device().ReleaseGpuMemory(out.memory);
    out.memory = {};
  }
  return result;
}

BlitResult BlitAuxSurfaceViews::FillHierDepthAddressMap(const BlitSurface& key, const MetadataParent& hierDepth,
                                                        const BlitSurface& map) const {
  const SurfaceAddressing& addressing = *Device().Tiling().Addressing();
  const BlitCallbacks& callbacks = Device().Callbacks();
  if (!callbacks.map) return BlitResult::Failed;
  auto* words = static_cast<std::byte*>(callbacks.map(Device().Client(), map.memory));
  if (!words) return BlitResult::Failed;
  BlitResult result = Ok;
  // A failed lookup ends both loops but not the function, so the memory is still unmapped below.
  // Texels between the width and the pitch are not written.
  for (u32 y = 0; y < map.height && result == Ok; ++y) {
    for (u32 x = 0; x < map.width; ++x) {
      // Scales the texel to the key's size, rounding down: with a key 1024 wide and a map 512
      // wide, x = 100 becomes 200. The products are formed in 64 bits so that they cannot overflow
      // before the division.
      const MetadataAddressRequest point{
          .parent = hierDepth,
          .coord = {.x = u32(u64{x} * key.width / map.width), .y = u32(u64{key.height} * y / map.height)}};
      MetadataAddressResult hier;
      const std::optional<u64> texel = Device().Tiling().ElementOffset(map, 32, {.x = x, .y = y});
      if (addressing.ComputeHierDepthAddress(point, hier) != AddrResult::Ok || !texel) {
        result = BlitResult::Failed;
        break;
      }
      // The library answers in bytes and the table holds dword indices, so byte address 64 is
      // stored as 16.
      const u32 dword = u32(hier.address / sizeof(u32));
      // The texel's offset is in bytes too, which is why the mapped memory is addressed through a
      // byte pointer.
      std::memcpy(words + *texel, &dword, sizeof(dword));
    }
  }
  if (callbacks.unmap) callbacks.unmap(Device().Client(), *map.memory.allocation);
  return result;
}

// The fragment numbers of every sample of a pixel in one element, laid out by the key's own fragment-mask entry.
BlitResult BlitAuxSurfaceViews::CreateFragmentMaskView(const SurfaceAddressing& addressing, const BlitSurface& key,
                                                       BlitSurface& out) const {
  const BlitTileMode keyMode = Device().Tiling().GetTileMode(key);
  const std::optional<TileMode> mode = BlitTileModeToTileMode(keyMode);
  // With 4 bits for each of 8 samples a pixel needs 32 bits, so C32 is chosen below.
  const u32 bitsPerPixel = FragmentMaskBitsPerSample(key) * key.sampleCount;
  if (!mode) return Invalid;
  const FragmentMaskInfoRequest request{.tileMode = *mode,
                                        .width = key.pitch,
                                        .height = key.alignedHeight,
                                        .slices = 1,
                                        .samples = key.sampleCount,
                                        .fragments = key.Fragments(),
                                        .tileIndex = key.fragmentMaskTileIndex};
  FragmentMaskInfoResult mask;
  if (addressing.ComputeFragmentMaskInfo(request, mask) != AddrResult::Ok) return BlitResult::Failed;
  // Laid out from the pitch and height that the library gives the mask, not from the key's, as the
  // mask may be padded further.
  const std::optional<Layout> layout = ComputeLayout(
      addressing, LayoutRequest(*mode, 0, FragmentMaskElementFormat(bitsPerPixel), mask.pitch, mask.height));
  if (!layout) return BlitResult::Failed;
  // The view has no memory yet; GetFragmentMaskSurface points it at the surface's compression
  // metadata at each lookup. The tile index is the key's fragment-mask index, not the one of the
  // layout just computed, so that the view reads the mask as it is really tiled.
  out = {.width = layout->pitch,
         .height = layout->height,
         .pitch = layout->pitch,
         .alignedHeight = layout->height,
         .depth = layout->slices,
         .sampleCount = 1,
         .format = GetFragmentMaskFormat(key.Fragments(), key.sampleCount),
         .tileIndex = key.fragmentMaskTileIndex,
         .tileMode = keyMode};
  return Ok;
}

// Each dword of the table stands for the dword of the key's hierarchical depth at the same offset, and names the
// texel and nibble of the key's clear-mask view that holds the clear state of the same tile.
BlitResult BlitAuxSurfaceViews::CreateClearMaskAddressTable(const SurfaceAddressing& addressing, const BlitSurface& key,
                                                            BlitSurface& out) const {
  const Layout depth = DepthLayout(addressing, key);
  // Used for the size here and for the lookups in the fill. A different choice in one of them
  // would shift the tiles against the dwords.
  const bool fixedBlock = KeepsFixedBlock(Device(), key);
  const std::optional<MetadataInfoResult> hier = HierDepthInfo(addressing, depth, fixedBlock);
  if (!hier) return BlitResult::Failed;
  // CreateHierDepthScratch rounds its size to the granule first and arrives at the same height, so
  // the table and the Kind4 surface have matching rows.
  const u32 height = AddressTableHeight(hier->surfaceSize);
  // An entry is one C16_16 texel, with the clear-mask column in the first half and the nibble row
  // in the second.
  const std::optional<Layout> layout = ComputeLayout(
      addressing, LayoutRequest(TileMode::Thin1D, 32, AddrFormat::C16_16, kAddressTableWidth, height, kTableFlags));
  if (!layout || layout->size > UINT32_MAX) return BlitResult::Failed;
  const u32 alignment = std::max(layout->alignment, 1u);
  BlitMemory memory;
  QOR_TRY(Device().CreateGpuMemory({u32(layout->size), alignment, kOwnMemory}, memory));
  out = {.memory = memory,
         .width = kAddressTableWidth,
         .height = height,
         .pitch = kAddressTableWidth,
         .alignedHeight = height,
         .sampleCount = 1,
         .format = BlitFormat::R16G16Uint};
  Device().Tiling().AssignTileIndex(out, BlitTileMode::Thin1D);
  const MetadataParent hierDepth = HierDepthParent(depth, fixedBlock);
  // The fill gets a flat description in which the width counts all dwords of the allocation: a
  // layout of 32768 bytes becomes 8192 entries. It walks them by offset and needs no pitch or
  // tiling.
  const BlitResult result =
      memory.address % alignment != 0
          ? BlitResult::Failed
          : FillClearMaskAddressTable(addressing, key, hierDepth, {.memory = memory, .width = u32(layout->size / 4)});
  if (result != Ok) {
    (void)Device().ReleaseGpuMemory(out.memory);
    out.memory = {};
  }
  return result;
}

BlitResult BlitAuxSurfaceViews::FillClearMaskAddressTable(const SurfaceAddressing& addressing, const BlitSurface& key,
                                                          const MetadataParent& hierDepth,
                                                          const BlitSurface& table) const {
  const BlitCallbacks& callbacks = Device().Callbacks();
  // Both callbacks are checked before anything is mapped, so a mapping that could not be undone is
  // not made.
  if (!callbacks.map || !callbacks.unmap) return BlitResult::Failed;
  BlitSurface clearMask;
  QOR_TRY(CreateClearMaskView(addressing, key, clearMask));
  // The newest chips find the clear state of a compressed surface through the fragment mask's element.
  BlitSurface fragmentMask;
  // In this case ComputeClearMaskAddress is given an offset into the fragment mask instead of a
  // pixel coordinate.
  const bool byFragmentMask = Device().Chip().isNewest && key.clearMetadata.flags.Has(BlitMetadataFlag::Compressed);
  if (byFragmentMask) QOR_TRY(CreateFragmentMaskView(addressing, key, fragmentMask));
  const u32 fragmentMaskBits = FragmentMaskBitsPerSample(key) * key.sampleCount;
  // The clear mask belongs to the key itself, so its parent has the key's padded size and tiling,
  // while hierDepth describes the 32-bit depth layout that the table is indexed by.
  const MetadataParent keyParent{.pitch = key.pitch,
                                 .height = key.alignedHeight,
                                 .slices = 1,
                                 .tiling = KeyTiling(addressing, key, Device().Formats().ElementBytes(key.format) * 8)};

  // Mapped after the steps that can return early, so that no return leaves the memory mapped.
  auto* words = static_cast<u32*>(callbacks.map(Device().Client(), table.memory));
  if (!words) return BlitResult::Failed;
  BlitResult result = Ok;
  u32 entry = 0;
  for (u32 i = 0; i < table.width; ++i) {
    if (result == Ok) {
      CoordFromAddressResult tile;
      MetadataAddressRequest nibble{.parent = keyParent};
      MetadataAddressResult bit;
      std::optional<ElementCoord> texel;
      // Goes backwards from a table offset to a place on the surface: dword i lies at byte 4 * i
      // of the hierarchical depth, and the library names the tile stored there.
      bool found = addressing.ComputeHierDepthCoord({.parent = hierDepth, .address = u64{i} * sizeof(u32)}, tile) ==
                   AddrResult::Ok;
      nibble.coord = tile.coord;
      if (found && byFragmentMask) {
        // Rounds down to the tile's first pixel, so (13, 22) is read at (8, 16).
        const std::optional<u64> element = Device().Tiling().ElementOffset(
            fragmentMask, fragmentMaskBits, {.x = tile.coord.x & kTileMask, .y = tile.coord.y & kTileMask});
        found = element.has_value();
        nibble.byParentOffset = true;
        nibble.parentOffset = element.value_or(0);
        nibble.parentBitsPerElement = fragmentMaskBits;
      }
      found = found && addressing.ComputeClearMaskAddress(nibble, bit) == AddrResult::Ok;
      // Turns a byte address and a bit position into a running nibble number, two to a byte: byte
      // 10 with bit position 4 is nibble 21.
      const u64 index = 2 * bit.address + ((bit.bitPosition >> 2) & 1);
      if (found) {
        // Four nibbles share a 16-bit texel, so nibble 21 is in texel 21 / 4 = 5, at byte offset
        // 10. ClearMaskTableEntry later takes 21 % 4 = 1 as its place within that texel.
        texel = Device().Tiling().ElementAt(clearMask, kClearMaskTexelBits,
                                            index / kNibblesPerClearMaskTexel * (kClearMaskTexelBits / 8));
      }
      if (texel) {
        entry = ClearMaskTableEntry(*texel, u32(index));
      } else {
        // The rest of the table repeats the last entry that could be found.
        result = BlitResult::Failed;
      }
    }
    words[i] = entry;
  }
  callbacks.unmap(Device().Client(), *table.memory.allocation);
  return result;
}

// Grows a shared record to the size asked for and does not shrink it. Growing replaces the memory
// without copying, so its contents are lost and its address may change; entries built earlier get
// the new address when they are looked up again.
BlitResult BlitAuxSurfaceViews::EnsureMemory(AuxMemory& memory, u64 size, u32 alignment,
                                             Flags<BlitMemoryFlag> flags) const {
  if (size <= memory.size) return Ok;
  // The old memory is the client's whatever it answers. Without leave to call the client it stays recorded, with no
  // size, and is given back at the next chance.
  (void)Device().ReleaseGpuMemory(memory.memory);
  // Zeroed before the steps that can fail, so that after a failure the next request allocates
  // instead of trusting the old size.
  memory.size = 0;
  if (size > UINT32_MAX) return NotSupported;
  QOR_TRY(Device().CreateGpuMemory({u32(size), alignment, flags}, memory.memory));
  // Recorded once the memory exists, since the test at the top takes this value as proof of it.
  memory.size = size;
  return Ok;
}

BlitResult BlitAuxSurfaceViews::CreateClearMaskView(const SurfaceAddressing& addressing, const BlitSurface& key,
                                                    BlitSurface& out) const {
  const MetadataInfoRequest request{
      .parent = {.pitch = key.pitch,
                 .height = key.alignedHeight,
                 .slices = 1,
                 .tiling = KeyTiling(addressing, key, Device().Formats().ElementBytes(key.format) * 8)}};
  MetadataInfoResult mask;
  if (addressing.ComputeClearMaskInfo(request, mask) != AddrResult::Ok) return BlitResult::Failed;
  // One texel stands for 16 by 16 pixels, so a mask of 2048 by 1024 becomes 128 by 64 texels
  // before the layout pads it. ClearMaskTableEntry names positions in this same layout.
  const std::optional<Layout> layout =
      ComputeLayout(addressing, LayoutRequest(TileMode::Thin1D, 16, AddrFormat::C16, mask.pitch / kClearMaskBlock,
                                              mask.height / kClearMaskBlock));
  if (!layout) return BlitResult::Failed;
  // Without memory here: GetMetadataView supplies that of the surface's clear metadata, and
  // FillClearMaskAddressTable uses the view just for its coordinates.
  out = {.width = layout->pitch,
         .height = layout->height,
         .pitch = layout->pitch,
         .alignedHeight = layout->height,
         .sampleCount = 1,
         .format = BlitFormat::R16Uint,
         .tileIndex = layout->tileIndex,
         .tileMode = BlitTileMode::Thin1D};
  return Ok;
}

// Kinds 4 and 5 share one memory: the key's hierarchical depth as a table of dwords, and a depth surface that uses
// that table as its own.
BlitResult BlitAuxSurfaceViews::CreateHierDepthScratch(const SurfaceAddressing& addressing, AuxKind kind,
                                                       const BlitSurface& key, BlitSurface& out) {
  const Layout depth = DepthLayout(addressing, key);
  const bool fixedBlock = KeepsFixedBlock(Device(), key);
  const std::optional<MetadataInfoResult> hier = HierDepthInfo(addressing, depth, fixedBlock);
  if (!hier) return BlitResult::Failed;
  // Whole granules make whole groups of 8 table rows: 20000 bytes become 32768, exactly the 16
  // rows that the Kind4 surface below reports.
  const u64 size = AlignUp<u64>(hier->surfaceSize, kHierDepthGranule);
  // The record of Kind4 is used for DepthView as well, so a table and a depth view of the same key
  // see the same dwords.
  AuxMemory& memory = Memory(AuxKind::Kind4);
  QOR_TRY(EnsureMemory(memory, size, std::max(hier->baseAlignment, 1u), kHierDepthMemory));
  if (kind == AuxKind::Kind4) {
    out = {.width = kAddressTableWidth,
           .height = AddressTableHeight(size),
           .pitch = kAddressTableWidth,
           .alignedHeight = AddressTableHeight(size),
           .sampleCount = 1,
           .format = BlitFormat::R32Uint};
    Device().Tiling().AssignTileIndex(out, BlitTileMode::Thin1D);
    return Ok;
  }
  using enum BlitSurfaceFlag;
  // Width and height are placeholders here: GetDepthAuxSurface replaces them with the real
  // surface's, along with the memory, while the pitch and aligned height stay those of the
  // hierarchical depth.
  out = {.flags = DepthCompressed | StencilCompressed | HierStencil,
         .width = hier->pitch,
         .height = hier->height,
         .pitch = hier->pitch,
         .alignedHeight = hier->height,
         .sampleCount = 1,
         .format = BlitFormat::D24UnormS8,
         .tileIndex = depth.tileIndex,
         .tileMode = Device().Tiling().GetTileMode(key),
         .microClass = MicroTileClass::Thin};
  out.clearMetadata.memory = memory.memory;
  out.clearMetadata.blockSize = {kHierDepthBlock, kHierDepthBlock};
  // Keeps the block choice with the surface. CreateHierDepthAddressMap reads it back, and
  // GetKind10 copies it along with the rest of the clear metadata.
  out.clearMetadata.flags.Set(BlitMetadataFlag::Linear, fixedBlock);
  return Ok;
}

BlitResult BlitAuxSurfaceViews::CreateScratch(const SurfaceAddressing& addressing, AuxKind kind, u32 index,
                                              const BlitSurface& key, BlitSurface& out) {
  SurfaceInfoRequest request;
  BlitFormat format;
  BlitTileMode mode = BlitTileMode::Thin2D;
  MicroTileClass microClass = MicroTileClass::Display;
  Flags<BlitMemoryFlag> memory = kVisibleScratchMemory;
  if (kind == AuxKind::Kind10) {
    request = LayoutRequest(TileMode::Thin2D, 32, AddrFormat::C24_8, key.width, key.height,
                            SurfaceFlag::Depth | SurfaceFlag::CompressedDepth);
    format = BlitFormat::D24UnormS8;
    microClass = MicroTileClass::Thin;
  } else if (kind == AuxKind::Kind12) {
    // Of the five indices the last, 4, has 16-bit texels, and 0 to 3 have 32-bit ones.
    const bool narrow = index == kAuxKind12Indices - 1;
    request = LayoutRequest(TileMode::Thin2D, narrow ? 16 : 32, narrow ? AddrFormat::C8_8 : AddrFormat::C32, key.width,
                            key.height, kScratchFlags);
    format = narrow ? BlitFormat::R8G8Uint : BlitFormat::R32Uint;
    memory = kScratchMemory;
  } else {
    const ScratchRow* row = std::ranges::find(kScratchRows, kind, &ScratchRow::kind);
    if (row == std::end(kScratchRows)) return Invalid;
    request = LayoutRequest(row->mode, row->bits, row->format, key.width, key.height, kScratchFlags);
    format = row->viewFormat;
    mode = row->viewMode;
    memory = row->memory;
  }
  const std::optional<Layout> layout = ComputeLayout(addressing, request);
  if (!layout) return BlitResult::Failed;
  // Kind12 has a record for each index, so its surfaces can be in use side by side. For the other
  // kinds the index has no effect, and entries of different sizes share one block as large as the
  // largest of them needed.
  QOR_TRY(EnsureMemory(Memory(kind, index), layout->size, std::max(layout->alignment, 1u), memory));
  out = {.width = key.width,
         .height = key.height,
         .pitch = layout->pitch,
         .alignedHeight = layout->height,
         .sampleCount = 1,
         .format = format,
         .tileIndex = layout->tileIndex,
         .tileMode = mode,
         .microClass = microClass};
  // A layout may come back without a tile index. The blit library then picks one for the mode and
  // micro class, which have to be the ones written into the surface above.
  if (layout->tileIndex == kNoTileIndex) Device().Tiling().AssignTileIndex(out, mode, microClass);
  if (kind == AuxKind::Kind10) {
    // The depth surface carries its tiling fields itself, taken from the layout's table entry at
    // the element size that was requested.
    out.tiling = TileInfoOf(addressing, *layout, request.bitsPerElement);
    // Depth and stencil share the one block. GetKind10 sets both addresses again at each lookup,
    // in case the record has grown since.
    out.stencil = Memory(kind).memory;
  }
  return Ok;
}

}  // namespace qor
