// The tile-mode table of chip family 110, and which of its entries a surface gets.
#include "driver/formats/addressing/surface_addressing_gen5.h"

#include <algorithm>

#include "driver/formats/addressing/tile_registers.h"

namespace qor {
namespace {

using enum TileMode;

// The places in the table on which the kernel-mode driver and this library agree. A run has one entry for each element
// size from 8 bits up.
enum Entry : i32 {
  // Entries 0 to 2 serve compressed depth and differ by sample count; MacroTiledIndex picks among
  // them. Entry 0 also lends its tile info to a stencil surface that arrives without a tile split.
  kCompressedDepth = 0,
  kCompressedDepth2To4Samples = 1,
  kCompressedDepth8Samples = 2,
  kPlainDepth = 3,  // Also paged depth of 16 bits.
  kDepth1D = 4,
  kPagedMultisampledDepth16 = 5,
  kPagedDepth32 = 6,
  kPagedMultisampledDepth32 = 7,
  kDisplay1D = 9,
  kDisplayRun = 10,
  kThin1D = 13,
  kThinRun = 14,
  kThick1D = 18,
  kExtraThick = 19,
  kThick = 20,
  kPagedRun = 21,
  // The runs overlap on purpose of the numbering: single-sampled paged colour of 32 bits and
  // multisampled paged colour of 8 bits both land on entry 23.
  kPagedMultisampledRun = 23,
  kPagedThickRun = 26,
  kPagedMultisampled64 = 30,
};

// Turns one register value into a table entry. Most fields are stored as powers of two: a bank
// field of 2 gives 2 << 2 = 8 banks, and a tile-split field of 3 gives 64 << 3 = 512 bytes. The
// pipe configuration is kept one above its field.
TileModeTableEntry DecodeEntry(u32 value) {
  using namespace tile_mode_register;
  // The raw field serves as the TileMode wherever both numberings agree; the switch below replaces
  // the three codes for which it would name the wrong mode.
  TileMode mode = TileMode(kArrayMode.Get(value));
  switch (ArrayMode(kArrayMode.Get(value))) {
    case ArrayMode::ExtraThick2D: mode = ExtraThick2D; break;
    case ArrayMode::ExtraThick3D: mode = ExtraThick3D; break;
    case ArrayMode::PagedThick3D: mode = Mode18; break;
    default: break;
  }
  return {mode,
          MicroTileType(kGen5MicroType.Get(value)),
          {.banks = 2u << kGen5Banks.Get(value),
           .bankWidth = 1u << kGen5BankWidth.Get(value),
           .bankHeight = 1u << kGen5BankHeight.Get(value),
           .macroAspect = 1u << kGen5MacroAspect.Get(value),
           .tileSplit = 64u << kTileSplit.Get(value),
           .pipeConfig = kPipeConfig.Get(value) + 1}};
}

// Elements larger than `lastOwnBits`, up to `maxBits`, share the last entry of the run.
i32 InRun(Entry run, u32 bits, u32 lastOwnBits, u32 maxBits) {
  // Rejects zero, sizes that are no power of two, and sizes outside the run. For kThinRun with 64
  // own bits, 8 bits gives 14, 64 bits gives 17, and 128 bits is cut to 64 and gives 17 too.
  if (!std::has_single_bit(bits) || bits < 8 || bits > maxBits) return kNoTileIndex;
  return run + i32(Log2(std::min(bits, lastOwnBits) / 8));
}

bool IsDepthOrStencil(const SurfaceInfoRequest& request) {
  return request.flags.HasAny(SurfaceFlag::Depth | SurfaceFlag::Stencil);
}

MicroTileType ChooseMicroType(const SurfaceInfoRequest& request) {
  // The order matters: depth and stencil win over everything, and a linear surface keeps its
  // requested type before the rules for tiled ones can turn it to Thin.
  if (IsDepthOrStencil(request)) return MicroTileType::Depth;
  if (IsLinear(request.tileMode)) return request.microType;
  const bool thin = request.bitsPerElement == 128 || IsThick(request.tileMode) ||
                    request.flags.HasAny(SurfaceFlag::FragmentMask | SurfaceFlag::Paged);
  return thin ? MicroTileType::Thin : request.microType;
}

i32 MicroTiledIndex(const SurfaceInfoRequest& request, MicroTileType type) {
  if (IsDepthOrStencil(request)) return kDepth1D;
  if (type == MicroTileType::Display) return kDisplay1D;
  return IsThick(request.tileMode) ? kThick1D : kThin1D;
}

i32 PagedIndex(const SurfaceInfoRequest& request) {
  const u32 bits = request.bitsPerElement;
  const bool multisampled = request.samples > 1;
  // Tests the Depth flag alone, so a paged surface flagged only as stencil goes on to the colour
  // runs below. Depth of any size but 16 and 32 bits has no paged entry.
  if (request.flags.Has(SurfaceFlag::Depth)) {
    if (bits == 16) return multisampled ? kPagedMultisampledDepth16 : kPlainDepth;
    if (bits == 32) return multisampled ? kPagedMultisampledDepth32 : kPagedDepth32;
    return kNoTileIndex;
  }
  // 64 bits needs a case of its own: the run covers entries 23 to 25 for 8 to 32 bits, and entry
  // 26 already starts the thick run.
  if (multisampled) return bits == 64 ? kPagedMultisampled64 : InRun(kPagedMultisampledRun, bits, 32, 32);
  return InRun(IsThick(request.tileMode) ? kPagedThickRun : kPagedRun, bits, 128, 128);
}

i32 MacroTiledIndex(const SurfaceInfoRequest& request, MicroTileType type) {
  // Comes before the depth test because paged depth has entries of its own.
  if (request.flags.Has(SurfaceFlag::Paged)) return PagedIndex(request);
  if (IsDepthOrStencil(request)) {
    if (!request.flags.Has(SurfaceFlag::CompressedDepth)) return kPlainDepth;
    // Compressed stencil takes entry 0 whatever its sample count; only depth without stencil is
    // told apart by samples. Counts other than 1, 2, 4 and 8 yield kNoTileIndex there.
    if (request.flags.Has(SurfaceFlag::Stencil) || request.samples == 1) return kCompressedDepth;
    if (IsOneOf(request.samples, 2u, 4u)) return kCompressedDepth2To4Samples;
    return request.samples == 8 ? kCompressedDepth8Samples : kNoTileIndex;
  }
  // 64 bits shares entry 12 with 32 bits, since entry 13 is already kThin1D.
  if (type == MicroTileType::Display) return InRun(kDisplayRun, request.bitsPerElement, 32, 64);
  if (IsThick(request.tileMode)) return Thickness(request.tileMode) == 8 ? kExtraThick : kThick;
  if (request.flags.Has(SurfaceFlag::FragmentMask))
    return InRun(kThinRun, request.bitsPerElement * request.samples, 64, 64);
  return InRun(kThinRun, request.bitsPerElement, 64, 128);
}

}  // namespace

SurfaceAddressingGen5::SurfaceAddressingGen5(const SurfaceAddressingCreateInput& input) : SurfaceAddressing(input) {
  // Below revision 40 the chip counts as having 8 pipes, from 40 to 69 it has 4, and from 70 on 2.
  pipes_ = input.chipRevision < 40 ? 8 : input.chipRevision < 70 ? 4 : 2;
}

bool SurfaceAddressingGen5::DecodeTables(const TilingConfig& config) {
  // Only the tile-mode table is read; any macro modes in the configuration are ignored, because
  // each entry here carries its complete macro-tile shape.
  std::ranges::transform(config.tileModes, tileModes_.begin(), DecodeEntry);
  return true;
}

u64 SurfaceAddressingGen5::MaxBaseAlignment() const {
  // Starting from a page keeps the result at a page or more even if no entry is macro-tiled. The
  // pipe count of entry 0 stands for all entries. A split of 2048 bytes with bank height 4, bank
  // width 1, 16 banks and 8 pipes gives 1 MiB.
  u64 alignment = kTilePageBytes;
  for (const auto& [mode, type, info] : TileModes()) {
    if (!IsMacroTiled(mode)) continue;
    alignment = std::max(
        alignment, u64{info.tileSplit} * info.bankHeight * info.bankWidth * info.banks * Pipes(tileModes_[0].info));
  }
  return alignment;
}

// The entry holds the full shape, so every field of the tile info must agree, and a hint earns no
// looser comparison.
bool SurfaceAddressingGen5::MatchesMacroEntry(const TileModeTableEntry& entry, const TileInfo& info, bool) const {
  return entry.info == info;
}

void SurfaceAddressingGen5::ApplyLinearDefault(TileModeTableEntry& entry) const { entry = {}; }

void SurfaceAddressingGen5::ReplaceUnsupportedMode(SurfaceInfoRequest& request) const {
  // Only the mode changes. The Paged flag stays in the request, and it is what later leads
  // MacroTiledIndex to the paged entries.
  switch (request.tileMode) {
    case PagedThin: request.tileMode = Thin2D; break;
    case PagedThick:
    case PagedThick2D: request.tileMode = Thick2D; break;
    case PagedThick3D: request.tileMode = Thick3D; break;
    default: break;
  }
}

void SurfaceAddressingGen5::ChooseTileIndex(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  result.microType = ChooseMicroType(request);
  result.tileIndex = kNoTileIndex;
  // Tile info supplied by the caller is not looked up, so the result reports no index. A stencil
  // surface without a tile split is the exception in that its tile info comes from entry 0.
  if (!request.tileInfo.IsEmpty()) {
    if (request.flags.Has(SurfaceFlag::Stencil) && request.tileInfo.tileSplit == 0) {
      result.tileInfo = tileModes_[kCompressedDepth].info;
    }
    return;
  }
  const i32 index = IsLinear(request.tileMode)       ? kLinearAlignedTileIndex
                    : IsMacroTiled(request.tileMode) ? MacroTiledIndex(request, result.microType)
                                                     : MicroTiledIndex(request, result.microType);
  // Without a usable entry the result keeps the micro type chosen above, no index, and whatever
  // tile info it already held.
  if (!HasEntry(index)) return;
  result.tileInfo = tileModes_[index].info;
  // The table has the last word on the micro type, which may differ from the one used for the
  // search.
  result.microType = tileModes_[index].microType;
  result.tileIndex = request.tileMode == LinearGeneral ? kLinearTileIndex : index;
}

TileMode SurfaceAddressingGen5::ThinnerMode(TileMode mode, u32 slices) const {
  switch (mode) {
    case Thick1D: return Thin1D;
    case Thick2D: return Thin2D;
    case Thick3D: return Thin3D;
    // The extra-thick modes step down by one level while the slices still fill a thick tile, and
    // go straight to thin otherwise.
    case ExtraThick2D: return slices >= Thickness(Thick2D) ? Thick2D : Thin2D;
    case ExtraThick3D: return slices >= Thickness(Thick3D) ? Thick3D : Thin3D;
    default: return mode;
  }
}

// Without paged modes, several macro tiles side by side make up a page.
void SurfaceAddressingGen5::AlignPagedSurface(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  const u32 macroTileElements = result.heightAlignment * result.tileInfo.MacroTileWidth(Pipes(result.tileInfo));
  // Dividing by 8 before multiplying keeps the product small. A macro tile of 64 by 64 elements
  // with 32 bits and one sample comes to 512 * 32 = 16384 bytes; a 64 KiB page would then need
  // four of them.
  const u32 macroTileBytes = macroTileElements / 8 * request.bitsPerElement * request.samples;
  if (macroTileBytes >= kTilePageBytes) return;
  // Only pitch and base grow; the height alignment stays, which is why the tiles of a page lie in
  // one row.
  result.pitchAlignment *= kTilePageBytes / macroTileBytes;
  result.baseAlignment *= kTilePageBytes / macroTileBytes;
}

bool SurfaceAddressingGen5::HasLargeFixedMetadataBlock(u32 pipeConfig) const {
  // These are stored pipe configurations, one above the register field, so 13 means a field value
  // of 12.
  return IsOneOf(pipeConfig, 13u, 15u, 17u);
}

}  // namespace qor
