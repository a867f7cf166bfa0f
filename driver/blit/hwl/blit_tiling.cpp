/*
 * Keeps a copy of the tile-mode words and decodes them to answer how a surface is laid out, which
 * table index suits a wanted layout, and whether a target can be drawn to. Most questions pass
 * through EntryOf, which reads the table by the surface's index or, without one, builds an entry
 * from its fields. Searches run the other way, from a mode to an index, and report failure as the
 * table's count. Byte offsets and metadata sizes are left to the addressing library, which may be
 * absent.
 */
#include "driver/blit/hwl/blit_tiling.h"

#include <algorithm>

#include "driver/blit/core/blit_library.h"
#include "driver/blit/hwl/blit_chip.h"
#include "driver/formats/addressing/surface_addressing.h"

namespace qor {
namespace {

constexpr u32 kArrayModeCount = 16;

// Thin and Depth fall into one class, so a search that must tell them apart needs a separate depth
// argument.
MicroTileClass ClassOf(MicroTileType type) {
  switch (type) {
    case MicroTileType::Thin:
    case MicroTileType::Depth: return MicroTileClass::Thin;
    case MicroTileType::Rotated: return MicroTileClass::Rotated;
    case MicroTileType::Thick: return MicroTileClass::Thick;
    default: return MicroTileClass::Display;
  }
}

// Indexed by the class number, so the array must keep the order of MicroTileClass. The Thin class
// comes back as Depth, not Thin.
MicroTileType TypeOf(MicroTileClass microClass) {
  using enum MicroTileType;
  constexpr MicroTileType kTypes[] = {Display, Depth, Rotated, Thick};
  return kTypes[ToUnderlying(microClass)];
}

// Inverts ArrayModeToBlitTileMode by trying each code. OldMode15 is handled first because the loop
// asks as a later chip, for which code 15 never yields it. A mode without a code becomes
// LinearGeneral.
ArrayMode ToArrayMode(BlitTileMode mode) {
  if (mode == BlitTileMode::OldMode15) return ArrayMode::PagedThick3D;
  for (u32 code = 0; code < kArrayModeCount; ++code) {
    if (ArrayModeToBlitTileMode(ArrayMode(code), true) == mode) return ArrayMode(code);
  }
  return ArrayMode::LinearGeneral;
}

u32 DepthBytesOf(BlitFormat format) {
  if (!IsBlitDepthStencilFormat(format)) return 0;
  return IsOneOf(format, BlitFormat::D16Unorm, BlitFormat::D16UnormS8) ? 2 : 4;
}

AddressedSurface AddressedOf(const BlitSurface& surface, u32 bitsPerElement, u32 slices) {
  return {.bitsPerElement = bitsPerElement,
          .pitch = surface.pitch,
          .height = surface.alignedHeight,
          .slices = slices,
          .samples = std::max(surface.sampleCount, 1u),
          .fragments = surface.fragmentCount,
          .tileIndex = surface.tileIndex,
          .combinedSwizzle = surface.tileBits};
}

}  // namespace

// The table is indexed by the array mode's number; a number past its end reads as LinearGeneral.
BlitTileMode ArrayModeToBlitTileMode(ArrayMode mode, bool laterChip) {
  using enum BlitTileMode;
  constexpr BlitTileMode kModes[kArrayModeCount] = {
      LinearGeneral, LinearAligned, Thin1D,       Thick1D,     Thin2D, PagedThin, PagedThin2D,  Thick2D,
      ExtraThick2D,  PagedThick,    PagedThick2D, PagedThin3D, Thin3D, Thick3D,   ExtraThick3D, PagedThick3D};
  if (mode == ArrayMode::PagedThick3D && !laterChip) return OldMode15;
  return ToUnderlying(mode) < kArrayModeCount ? kModes[ToUnderlying(mode)] : LinearGeneral;
}

std::optional<TileMode> BlitTileModeToTileMode(BlitTileMode mode) {
  using enum BlitTileMode;
  switch (mode) {
    case PagedThick3D: return TileMode::PagedThick3D;
    case PagedThin: return TileMode::PagedThin;
    case PagedThin2D: return TileMode::PagedThin2D;
    case PagedThick: return TileMode::PagedThick;
    case PagedThick2D: return TileMode::PagedThick2D;
    case PagedThin3D: return TileMode::PagedThin3D;
    case OldMode15: return TileMode::Mode18;
    case Carried18:
    case Carried19:
    case Carried20: return std::nullopt;
    // The modes below the paged ones have one number in both.
    default: return TileMode(ToUnderlying(mode));
  }
}

// Samples beyond the fragments need a number of their own, which stands for "unknown".
u32 FragmentMaskBitsPerSample(const BlitSurface& surface) {
  // With two fragments, two samples need one bit each for 0 and 1; four samples need two bits, so
  // that 2 can stand for "unknown".
  switch (surface.Fragments()) {
    case 1: return 1;
    case 2: return surface.sampleCount <= 2 ? 1 : 2;
    case 4: return surface.sampleCount <= 4 ? 2 : 4;
    case 8: return 4;
    default: return 0;
  }
}

u32 FragmentMaskBitsPerSample(BlitFormat maskFormat) {
  const FragmentMaskCounts counts = FragmentMaskCountsOf(maskFormat);
  return FragmentMaskBitsPerSample(BlitSurface{.sampleCount = counts.samples, .fragmentCount = counts.fragments});
}

// Runs from the last sample down, so that sample 0 ends in the lowest bits. Four samples with two
// fragments take two bits each: the values 2, 2, 1, 0 give 0xA4.
u64 IdentityFragmentMask(const BlitSurface& surface) {
  const u32 bits = FragmentMaskBitsPerSample(surface);
  u64 mask = 0;
  for (u32 sample = surface.sampleCount; sample-- > 0;) mask = mask << bits | std::min(sample, surface.Fragments());
  return mask;
}

// The count is capped at the table's size so that the copy cannot overrun words_. The first GPU's
// configuration is read without a test, so the client must supply at least one.
BlitTiling::BlitTiling(const BlitLibraryCreateInfo& info, const BlitChip& chip)
    : addressing_(SurfaceAddressing::Usable(info.addressing)),
      laterChip_(chip.isLater),
      linearAlignment_(memory_config::kPipeInterleave.Get(info.gpus[0].addressConfig) == 1 ? 512 : 256),
      count_(i32(std::min<size_t>(info.tileModes.size(), kTileModeTableSize))) {
  std::copy_n(info.tileModes.begin(), count_, words_.begin());
}

// The generation decides where the micro tile type is read; the other fields have the same place
// on both. An index without an entry decodes the word 0.
BlitTileEntry BlitTiling::Entry(i32 tileIndex) const {
  using namespace tile_mode_register;
  const u32 word = Word(tileIndex);
  return {ArrayMode(kArrayMode.Get(word)),
          MicroTileType((laterChip_ ? kGen6MicroType : kGen5MicroType).Get(word)),
          {kGen5Banks.Get(word), kGen5BankWidth.Get(word), kGen5BankHeight.Get(word), kGen5MacroAspect.Get(word),
           kTileSplit.Get(word), kPipeConfig.Get(word)}};
}

BlitTileEntry BlitTiling::EntryOf(const BlitSurface& surface) const {
  if (surface.tileIndex != kNoTileIndex) return Entry(surface.tileIndex);
  return {ToArrayMode(surface.tileMode), TypeOf(surface.microClass), surface.tiling};
}

// Goes through the array mode even for a surface without an index, so the chip's generation
// settles which name mode 15 gets.
BlitTileMode BlitTiling::GetTileMode(const BlitSurface& surface) const {
  return ArrayModeToBlitTileMode(EntryOf(surface).arrayMode, laterChip_);
}

MicroTileClass BlitTiling::GetMicroTileClass(const BlitSurface& surface) const {
  return ClassOf(EntryOf(surface).microType);
}

bool BlitTiling::IsLinearRow(const BlitSurface& surface) const {
  return GetTileMode(surface) == BlitTileMode::LinearGeneral && surface.alignedHeight == 1;
}

// The lowest matching index wins, and count_ means no match, an index that HasEntry refuses.
// LinearGeneral is answered without a search.
i32 BlitTiling::FindTileIndex(BlitTileMode mode, MicroTileClass microClass, bool depth,
                              const TileInfoCodes& codes) const {
  if (mode == BlitTileMode::LinearGeneral) return kLinearTileIndex;
  // Bank and split codes matter just to modes in this range; for the others a difference in codes
  // does not prevent a match.
  const bool hasMacroTiles = mode >= BlitTileMode::Thin2D && mode <= BlitTileMode::ExtraThick3D;
  const auto matches = [&](const BlitTileEntry& entry) {
    if (ArrayModeToBlitTileMode(entry.arrayMode, laterChip_) != mode) return false;
    if (mode == BlitTileMode::LinearAligned) return true;
    return ClassOf(entry.microType) == microClass && (entry.microType == MicroTileType::Depth) == depth &&
           (!hasMacroTiles || entry.codes == codes);
  };
  i32 index = 0;
  while (index < count_ && !matches(Entry(index))) ++index;
  return index;
}

// The index is stored even when the search fails, so test it with HasEntry. The codes steer the
// search but are not written to surface.tiling.
i32 BlitTiling::AssignTileIndex(BlitSurface& surface, BlitTileMode mode, MicroTileClass microClass, bool depth,
                                const TileInfoCodes& codes) const {
  surface.tileMode = mode;
  surface.microClass = microClass;
  return surface.tileIndex = FindTileIndex(mode, microClass, depth, codes);
}

// Compares the raw type, since ClassOf would let a Depth entry pass as Thin.
i32 BlitTiling::FindThinTileIndex(ArrayMode mode) const {
  i32 index = 0;
  while (index < count_ && (Entry(index).arrayMode != mode || Entry(index).microType != MicroTileType::Thin)) ++index;
  return index;
}

void BlitTiling::UseOneDimensionalTiling(BlitOperation& op) const {
  const auto isWholeTiles = [](const BlitRect& rect) {
    return rect.Width() % kMicroTileWidth == 0 && rect.Height() % kMicroTileHeight == 0;
  };
  // One destination rectangle that is not whole micro tiles leaves the entire operation unchanged,
  // because the tiling is changed per surface and not per rectangle.
  if (!op.Has(BlitFlag::Folded) || !std::ranges::all_of(op.destRects, isWholeTiles)) return;
  if (!op.sources.empty()) AssignTileIndex(op.Source(), BlitTileMode::Thin1D, MicroTileClass::Thin);
  AssignTileIndex(op.Target(), BlitTileMode::Thin1D, MicroTileClass::Thin);
  op.flags |= BlitFlag::Retyped;
}

// A micro tile of depth must not be split.
bool BlitTiling::IsDrawableDepthTiling(const BlitSurface& surface) const {
  const BlitTileEntry entry = Entry(surface.tileIndex);
  if (entry.microType != MicroTileType::Depth || entry.arrayMode == ArrayMode::Thin1D) return true;
  // A split code of 1 gives 2, enough for a 16-bit depth format but not for a 4-byte one, which
  // needs code 2 or more. Formats without depth count 0 bytes and pass.
  return entry.arrayMode == ArrayMode::Thin2D && 1u << entry.codes.tileSplit >= DepthBytesOf(surface.format);
}

// The engine choice is tested first and can refuse on any chip; sample count and depth tiling
// matter on later chips alone.
bool BlitTiling::CheckTargetTiling(const BlitOperation& op) const {
  if (op.engineChoice == BlitEngineChoice::ComputeOnly) return false;
  if (op.engineChoice == BlitEngineChoice::GraphicsOnly && !op.Has(BlitFlag::AllowsDepthDraw)) return false;
  return !laterChip_ || (op.Target().sampleCount == 1 && IsDrawableDepthTiling(op.Target()));
}

// Pitch and slice size are tested in the wider elements. A pitch of 96 taken in pairs is 48, which
// fails the required multiple of 32; a pitch of 128 gives 64 and passes. `multiple` must not be 0.
bool BlitTiling::IsLinearLayoutAligned(const BlitSurface& surface, u32 multiple) const {
  const u32 pitch = surface.pitch / multiple;
  return pitch % std::max(8u, 64 / multiple) == 0 &&
         u64{surface.alignedHeight} * pitch % std::max(64u, linearAlignment_ / multiple) == 0;
}

std::optional<u64> BlitTiling::ElementOffset(const BlitSurface& surface, u32 bitsPerElement,
                                             const ElementCoord& coord) const {
  if (!addressing_ || !HasEntry(surface.tileIndex)) return std::nullopt;
  // The slice count is stretched to take in the coordinate's slice, so a slice past the surface's
  // own depth can still be addressed.
  const AddressFromCoordRequest request{
      .surface = AddressedOf(surface, bitsPerElement, std::max(surface.depth, coord.slice + 1)), .coord = coord};
  AddressFromCoordResult result;
  if (addressing_->ComputeAddressFromCoord(request, result) != AddrResult::Ok) return std::nullopt;
  return result.address;
}

std::optional<ElementCoord> BlitTiling::ElementAt(const BlitSurface& surface, u32 bitsPerElement, u64 offset) const {
  if (!addressing_ || !HasEntry(surface.tileIndex)) return std::nullopt;
  // The slice is not known beforehand here, so the surface's own depth bounds the search, with 0
  // counted as one slice.
  const CoordFromAddressRequest request{.surface = AddressedOf(surface, bitsPerElement, std::max(surface.depth, 1u)),
                                        .address = offset};
  CoordFromAddressResult result;
  if (addressing_->ComputeCoordFromAddress(request, result) != AddrResult::Ok) return std::nullopt;
  return result.coord;
}

// On failure `buffer` is left as it was. On success the byte size becomes a count of dwords: 4096
// bytes make a row of 1024.
BlitResult BlitTiling::DescribeHierDepthBuffer(const BlitSurface& surface, BlitSurface& buffer) const {
  const MetadataInfoRequest request{.parent = {.pitch = surface.pitch,
                                               .height = surface.alignedHeight,
                                               .slices = 1,
                                               .fixedBlock = surface.clearMetadata.flags.Has(BlitMetadataFlag::Linear),
                                               .tiling = {.tileIndex = surface.tileIndex}}};
  MetadataInfoResult result;
  if (!addressing_ || addressing_->ComputeHierDepthInfo(request, result) != AddrResult::Ok) return BlitResult::Failed;
  buffer = BlitSurface::Row(surface.clearMetadata.memory, BlitFormat::R32Uint, u32(result.surfaceSize / sizeof(u32)));
  return BlitResult::Ok;
}

}  // namespace qor
