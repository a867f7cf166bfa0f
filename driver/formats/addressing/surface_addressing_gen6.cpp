// The tile-mode and macro-mode tables of chip families 120 to 135, and which of their entries a surface gets.
#include "driver/formats/addressing/surface_addressing_gen6.h"

#include <algorithm>

#include "driver/formats/addressing/tile_registers.h"
#include "interface/adapter_info.h"

namespace qor {
namespace {

using enum TileMode;

constexpr u32 kSmallestTileBytes = 64;
constexpr u32 kSmallestColorSplit = 256;
// Added to a macro-mode index to reach the paged half of the table, where the tile splits start
// again at 64 bytes.
constexpr u32 kFirstPagedMacroMode = 8;

// The places in the table on which the kernel-mode driver and this library agree. Entries 0 to 4 are for macro-tiled
// depth, with tile splits of 64, 128, 256 and 512 bytes and of a whole row.
constexpr i32 kUnsplitDepth = 4;
constexpr i32 kThin2D = 14;
constexpr i32 kThin3D = 15;
// Doubles as a probe: DecodeTables looks at this entry to learn whether the table offers thick
// tiles in thin order.
constexpr i32 kThinOrderThick1D = 18;
constexpr i32 kPagedThick = 22;

struct Place {
  MicroTileType type;
  TileMode mode;
  i32 index;
};

// Searched by type and mode, and each pair occurs once. Macro-tiled depth in Thin2D is absent
// because DepthIndex picks its entry by tile split.
constexpr Place kThinPlaces[] = {
    {MicroTileType::Depth, Thin1D, 5},         {MicroTileType::Depth, PagedThin, 6},
    {MicroTileType::Display, Thin1D, 9},       {MicroTileType::Display, Thin2D, 10},
    {MicroTileType::Display, PagedThin, 11},   {MicroTileType::Thin, Thin1D, 13},
    {MicroTileType::Thin, Thin2D, kThin2D},    {MicroTileType::Thin, Thin3D, kThin3D},
    {MicroTileType::Thin, PagedThin, 16},      {MicroTileType::Rotated, Thin1D, 27},
    {MicroTileType::Rotated, Thin2D, 28},      {MicroTileType::Rotated, PagedThin, 29},
    {MicroTileType::Rotated, PagedThin2D, 30},
};

struct ThickPlace {
  TileMode mode;
  i32 index;
  // Taken when the micro type is not Thick, except on chips that lack the thick order: those use
  // `index` although their type is Thin.
  i32 thinOrderIndex;
};

constexpr ThickPlace kThickPlaces[] = {
    {Thick1D, 19, kThinOrderThick1D}, {Thick2D, 20, 24},      {Thick3D, 21, 21},
    {ExtraThick2D, 25, 25},           {ExtraThick3D, 26, 26}, {PagedThick, kPagedThick, kPagedThick},
};

// Indexed directly by the register's array-mode field, so the order of the elements is the
// register's encoding and must not change.
constexpr TileMode kModeOfArrayMode[] = {
    LinearGeneral, LinearAligned, Thin1D,       Thick1D,     Thin2D, PagedThin, PagedThin2D,  Thick2D,
    ExtraThick2D,  PagedThick,    PagedThick2D, PagedThin3D, Thin3D, Thick3D,   ExtraThick3D, PagedThick3D,
};

// For macro-tiled colour, the entry's tile split counts samples.
TileModeTableEntry DecodeEntry(u32 value) {
  using namespace tile_mode_register;
  const TileMode mode = kModeOfArrayMode[kArrayMode.Get(value)];
  const MicroTileType type = MicroTileType(kGen6MicroType.Get(value));
  const u32 pipeConfig = kPipeConfig.Get(value) + 1;
  // The shape of a macro tile means nothing here, so the entry gets the smallest values and keeps
  // only its pipe configuration from the register.
  if (!IsMacroTiled(mode)) return {mode, type, {2, 1, 1, 1, kSmallestTileBytes, pipeConfig}};
  // Depth splits are bytes, such as 64 << 2 = 256; colour splits are samples, such as 1 << 1 = 2.
  // TileSplitOf turns the latter into bytes once the element size is known.
  const u32 split =
      type == MicroTileType::Depth ? kSmallestTileBytes << kTileSplit.Get(value) : 1u << kGen6SampleSplit.Get(value);
  // Banks and their dimensions are left out because they come from the macro-mode table, through
  // ChooseMacroMode or ApplyMacroMode.
  return {mode, type, {.tileSplit = split, .pipeConfig = pipeConfig}};
}

// The tile split follows from the place in the table, not from the register: index 3 and index 11
// both give 64 << 3 = 512 bytes.
TileInfo DecodeMacroMode(u32 value, u32 index) {
  using namespace macro_mode_register;
  return {.banks = 2u << kBanks.Get(value),
          .bankWidth = 1u << kBankWidth.Get(value),
          .bankHeight = 1u << kBankHeight.Get(value),
          .macroAspect = 1u << kMacroAspect.Get(value),
          .tileSplit = kSmallestTileBytes << index % kFirstPagedMacroMode};
}

// Only for a tile-mode table whose pipe configuration is unknown.
u32 PipesOfChip(ChipFamily family, u32 revision) {
  switch (family) {
    case ChipFamily::F120: return revision < 20 ? 8 : revision < 40 ? 4 : 16;
    case ChipFamily::F125: return revision >= 1 && revision <= 64 ? 4 : 2;
    case ChipFamily::F130:
      if (revision >= 60) return revision < 80 ? 16 : revision < 90 ? 8 : 4;
      return revision >= 20 && revision < 40 ? 8 : 2;
    default: return 2;
  }
}

bool CannotBeThick(AddrFormat format) {
  using enum AddrFormat;
  // The ranges rely on the order of the enumerators in AddrFormat; moving a format there can
  // change the answer here.
  return format == C32_8_24Float || (format >= C1 && format <= Format42) || (format >= BC1 && format <= Format56);
}

// Thin modes and linear ones come back unchanged. Among the paged modes only PagedThick is
// handled, as ReplaceUnsupportedMode has reduced the thick paged modes to it beforehand.
TileMode ThinCounterpart(TileMode mode) {
  if (IsOneOf(mode, Thick2D, ExtraThick2D)) return Thin2D;
  if (IsOneOf(mode, Thick3D, ExtraThick3D)) return Thin3D;
  if (mode == PagedThick) return PagedThin;
  return mode == Thick1D ? Thin1D : mode;
}

u32 TileBytes(const SurfaceInfoRequest& request) {
  return MicroTileBytes(request.tileMode, request.bitsPerElement, request.samples);
}

i32 DepthIndex(const SurfaceInfoRequest& request, bool textureCompatible) {
  const bool unsplit = textureCompatible || request.flags.HasAny(SurfaceFlag::UnsplitDepth | SurfaceFlag::NeedEquation);
  // Keeps a depth tile in one piece by choosing the split equal to its size. 32 bits with one
  // sample makes 256 bytes and entry 2; with four samples it makes 1024 bytes, which has no split
  // of its own and takes the whole-row entry 4. Stencil alone falls through to the choice by
  // samples.
  if (unsplit && request.flags.Has(SurfaceFlag::Depth)) {
    const u32 bytes = TileBytes(request);
    return IsOneOf(bytes, 128u, 256u, 512u) ? i32(Log2(bytes / kSmallestTileBytes)) : kUnsplitDepth;
  }
  // Without that demand the split grows with the samples: entry 0 for one, entry 1 for two or
  // four, entry 2 for eight. Other counts have no entry.
  if (IsOneOf(request.samples, 2u, 4u)) return 1;
  return request.samples == 1 ? 0 : request.samples == 8 ? 2 : kNoTileIndex;
}

}  // namespace

SurfaceAddressingGen6::SurfaceAddressingGen6(const SurfaceAddressingCreateInput& input)
    : SurfaceAddressing(input),
      hasColorCompression_(IsOneOf(ChipFamily(input.chipFamily), ChipFamily::F130, ChipFamily::F135)),
      lacksThickOrder_(ChipFamily(input.chipFamily) == ChipFamily::F120 && input.chipRevision >= 20 &&
                       input.chipRevision < 40) {
  // A provisional value, since the tables are not decoded yet; DecodeTables replaces it with the
  // pipe count of entry 0.
  pipes_ = PipesOfChip(ChipFamily(input.chipFamily), input.chipRevision);
}

bool SurfaceAddressingGen6::DecodeTables(const TilingConfig& config) {
  // Both tests protect the fixed-size macroModes_ array and the lookups in it, so they precede any
  // decoding.
  if (config.macroModes.empty() || config.macroModes.size() > kMacroModeTableSize) return false;
  std::ranges::transform(config.tileModes, tileModes_.begin(), DecodeEntry);
  for (u32 index = 0; index < config.macroModes.size(); ++index) {
    macroModes_[index] = DecodeMacroMode(config.macroModes[index], index);
  }
  // Must follow the decoding of the tile modes, because it reads entry 0.
  pipes_ = Pipes(tileModes_[0].info);
  const TileModeTableEntry& volume = tileModes_[kThinOrderThick1D];
  // Later lets ChooseMicroType honour a request for thin order in a thick mode.
  hasThinVolumes_ = volume.mode == Thick1D && volume.microType == MicroTileType::Thin;
  return true;
}

u64 SurfaceAddressingGen6::MaxBaseAlignment() const {
  u64 alignment = kTilePageBytes;
  for (const TileInfo& info : macroModes_) {
    // The tile splits are those given by place in the macro-mode table, without the limit of one
    // row. Widening the first factor makes the whole product 64 bits wide.
    alignment = std::max(alignment, u64{info.tileSplit} * info.banks * info.bankWidth * info.bankHeight * pipes_);
  }
  return alignment;
}

// Before the limit of one row.
u32 SurfaceAddressingGen6::TileSplitOf(const TileModeTableEntry& entry, u32 bits) const {
  // A depth split is in bytes already. For Thin2D colour of 32 bits, a split of 2 samples is 2 *
  // 256 = 512 bytes; 8 bits with a split of 1 sample is 64 bytes and is raised to 256.
  if (entry.microType == MicroTileType::Depth) return entry.info.tileSplit;
  return std::max(kSmallestColorSplit, MicroTileBytes(entry.mode, bits, entry.info.tileSplit));
}

// Finds the macro mode from the bytes of a tile that stay together, then completes the entry.
// 32-bit Thin2D colour with 4 fragments has 1024 bytes per tile; with a split of 512 bytes the
// index is log2(512 / 64) = 3, or 11 if paged.
i32 SurfaceAddressingGen6::ChooseMacroMode(TileModeTableEntry& entry, Flags<SurfaceFlag> flags, u32 bits,
                                           u32 fragments) const {
  const u32 split = std::min(TileSplitOf(entry, bits), rowBytes_);
  // For a fragment mask `bits` already covers all samples of an element, so counting the fragments
  // again would inflate the tile.
  const u32 tileBytes = MicroTileBytes(entry.mode, bits, flags.Has(SurfaceFlag::FragmentMask) ? 1 : fragments);
  u32 index = Log2(std::min(split, tileBytes) / kSmallestTileBytes);
  if (flags.Has(SurfaceFlag::Paged) || IsPaged(entry.mode)) index += kFirstPagedMacroMode;

  // Saved first because the next assignment overwrites the whole info, and macro modes carry no
  // pipe configuration.
  const u32 pipeConfig = entry.info.pipeConfig;
  entry.info = macroModes_[index];
  // The split of the tile mode replaces that of the macro mode, which may be smaller when the tile
  // itself is smaller than the split.
  entry.info.tileSplit = split;
  entry.info.pipeConfig = pipeConfig;
  return i32(index);
}

bool SurfaceAddressingGen6::ApplyMacroMode(TileModeTableEntry& entry, i32 macroModeIndex, u32 bits) const {
  // The cast turns negative indices into large ones, so this one test covers both ends.
  if (u32(macroModeIndex) >= kMacroModeTableSize) return false;
  TileInfo info = macroModes_[macroModeIndex];
  // A colour split in samples cannot become bytes without an element size, so with zero bits the
  // macro mode's own split stays. Depth needs no element size.
  if (bits != 0 || entry.microType == MicroTileType::Depth) info.tileSplit = TileSplitOf(entry, bits);
  info.tileSplit = std::min(info.tileSplit, rowBytes_);
  info.pipeConfig = entry.info.pipeConfig;
  entry.info = info;
  return true;
}

u32 SurfaceAddressingGen6::MacroTileBytes(i32 tileIndex, const SurfaceInfoRequest& request) const {
  // Works on a copy, as ChooseMacroMode rewrites the entry it is given. The index is not checked
  // here; callers must pass one that lies in the table.
  TileModeTableEntry entry = tileModes_[tileIndex];
  if (IsMacroTiled(entry.mode)) ChooseMacroMode(entry, request.flags, request.bitsPerElement, request.samples);
  const TileInfo& info = entry.info;
  // For example, 256 bytes per tile, 8 pipes, bank width 1, bank height 2 and 16 banks make 65536
  // bytes.
  return TileBytes(request) * Pipes(info) * info.bankWidth * info.bankHeight * info.banks;
}

bool SurfaceAddressingGen6::MatchesMacroEntry(const TileModeTableEntry& entry, const TileInfo& info,
                                              bool isHint) const {
  // A tile-mode entry knows nothing of banks, so only the pipe configuration and, for depth
  // without a hint, the split can tell entries apart. The split is cut to a row first because
  // ChooseMacroMode stores it that way.
  if (entry.info.pipeConfig != info.pipeConfig) return false;
  return isHint || entry.microType != MicroTileType::Depth ||
         std::min(entry.info.tileSplit, rowBytes_) == info.tileSplit;
}

void SurfaceAddressingGen6::ReplaceUnsupportedMode(SurfaceInfoRequest& request) const {
  const TileMode requested = request.tileMode;
  TileMode& mode = request.tileMode;
  // Runs first so that the steps below, and the tables of places, deal with two paged modes only.
  if (IsPaged(mode)) mode = IsThick(mode) ? PagedThick : PagedThin;

  if (!lacksThickOrder_ && IsThick(mode) && CannotBeThick(request.format)) {
    mode = ThinCounterpart(mode);
    // A thick micro order no longer fits once the mode has become thin.
    if (mode != requested) request.microType = MicroTileType::Thin;
  }

  // An equation cannot express the rotation of banks from slice to slice, which only the paged modes are without.
  if (request.flags.Has(SurfaceFlag::NeedEquation) && request.slices > 1 && HasMacroTiledLayout(mode) &&
      !IsPaged(mode)) {
    // The thick mode survives only if its macro tile fits in a page; any other surface ends up
    // with PagedThin, even one that was thick.
    mode = IsThick(mode) && MacroTileBytes(kPagedThick, request) <= kTilePageBytes ? PagedThick : PagedThin;
  }
}

MicroTileType SurfaceAddressingGen6::ChooseMicroType(const SurfaceInfoRequest& request) const {
  const TileMode mode = request.tileMode;
  if (IsLinear(mode)) return request.microType;
  if (request.flags.HasAny(SurfaceFlag::Depth | SurfaceFlag::Stencil)) return MicroTileType::Depth;
  if (IsThick(mode)) {
    // Thin order in a thick mode is either all that the chip has, or a wish that the table can
    // fulfil.
    const bool thin = lacksThickOrder_ || (hasThinVolumes_ && request.microType == MicroTileType::Thin);
    return thin ? MicroTileType::Thin : MicroTileType::Thick;
  }
  const bool thin = request.bitsPerElement == 128 || request.flags.Has(SurfaceFlag::FragmentMask) ||
                    IsOneOf(mode, Thin3D, PagedThin3D);
  return thin ? MicroTileType::Thin : request.microType;
}

i32 SurfaceAddressingGen6::IndexForSurface(const SurfaceInfoRequest& request, MicroTileType type) const {
  const TileMode mode = request.tileMode;
  i32 index = kNoTileIndex;
  if (type == MicroTileType::Depth && !IsLinear(mode)) {
    // Must come before the search below, which overrides this index for depth in Thin1D and
    // PagedThin with entries 5 and 6.
    index = DepthIndex(request, request.flags.Has(SurfaceFlag::TextureCompatible) && TileBytes(request) <= rowBytes_);
  }
  for (const Place& place : kThinPlaces) {
    if (place.type == type && place.mode == mode) index = place.index;
  }
  for (const ThickPlace& place : kThickPlaces) {
    if (place.mode == mode)
      index = type == MicroTileType::Thick || lacksThickOrder_ ? place.index : place.thinOrderIndex;
  }

  // A chip with many pipes has a second entry with fewer, for the surfaces whose macro tile would exceed a page.
  const bool hasSecondEntry = HasEntry(index) && HasEntry(index + 1) && tileModes_[index + 1].mode == mode;
  // hasSecondEntry is tested before MacroTileBytes because that call reads the table at `index`
  // without a check.
  if (pipes_ >= 8 && RepeatsPerMacroTile(mode) && hasSecondEntry && MacroTileBytes(index, request) != kTilePageBytes) {
    ++index;
  }
  return index;
}

// Samplers cannot read a compressed tile that has been cut at the end of a row.
bool SurfaceAddressingGen6::StaysTextureCompatible(const SurfaceInfoRequest& request,
                                                   const SurfaceInfoResult& result) const {
  if (!IsMacroTiled(request.tileMode)) return false;
  // Depth with tile info from the caller is accepted as it is; otherwise the whole tile has to fit
  // in one row.
  if (result.microType == MicroTileType::Depth) return !request.tileInfo.IsEmpty() || TileBytes(request) <= rowBytes_;
  // An index may be missing when the caller supplied the tile info, so the entry is searched for.
  // If none matches, nothing speaks against compatibility.
  const i32 index = HasEntry(result.tileIndex) ? result.tileIndex
                                               : FindTileIndex({request.tileMode, result.microType, result.tileInfo});
  return !HasEntry(index) || TileSplitOf(tileModes_[index], request.bitsPerElement) <= rowBytes_;
}

void SurfaceAddressingGen6::ChooseTileIndex(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  result.microType = ChooseMicroType(request);
  // With tile info from the caller, the index is the one that the result already carries, not one
  // chosen here.
  const i32 index = request.tileInfo.IsEmpty() ? IndexForSurface(request, result.microType) : result.tileIndex;
  // A macro-mode index already in the result means that the tiling was settled earlier, so the
  // entry must not be completed a second time. Linear surfaces get no index from IndexForSurface
  // and reach the second branch.
  if (HasEntry(index) && result.macroModeIndex == kNoMacroMode) {
    TileModeTableEntry entry = tileModes_[index];
    if (IsMacroTiled(entry.mode)) {
      result.macroModeIndex = ChooseMacroMode(entry, request.flags, request.bitsPerElement, request.samples);
    }
    result.tileIndex = index;
    result.tileInfo = entry.info;
    result.microType = entry.microType;
  } else if (IsLinear(request.tileMode)) {
    result.tileIndex = request.tileMode == LinearGeneral ? kLinearTileIndex : kLinearAlignedTileIndex;
    result.tileInfo = tileModes_[kLinearAlignedTileIndex].info;
  }
  // Has to be last, since the check reads the micro type, index and tile info that are settled
  // above.
  result.textureCompatible =
      request.flags.Has(SurfaceFlag::TextureCompatible) && StaysTextureCompatible(request, result);
}

// A fast clear writes the compression bytes of the first tile split, which must fill whole interleaves of all pipes.
void SurfaceAddressingGen6::PadPitchForCompression(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  if (!hasColorCompression_ || !request.flags.Has(SurfaceFlag::CompressedColor) || request.mipLevel != 0 ||
      !IsMacroTiled(request.tileMode)) {
    return;
  }
  const u32 samplesPerSplit = result.tileInfo.tileSplit / MicroTileBytes(Thin2D, request.bitsPerElement);
  // Zero means that not even one sample fits in a split; a count that reaches the surface's
  // samples means that the tile is not cut at all. With 32 bits and a split of 512 bytes, 2
  // samples fit, so 4 samples go on.
  if (samplesPerSplit == 0 || samplesPerSplit >= request.samples) return;
  const u32 granuleBytes = Pipes(result.tileInfo) * pipeInterleaveBytes_ * kColorBytesPerCompressionByte;
  // Nothing to pad if the first split already covers whole granules. The product is formed in 64
  // bits because it counts bits of a whole surface.
  if (DivRoundUp(u64{result.pitch} * result.height * samplesPerSplit * request.bitsPerElement, 8) % granuleBytes == 0)
    return;

  const u32 granuleElements = granuleBytes / DivRoundUp(request.bitsPerElement, 8) / samplesPerSplit;
  const u32 macroTileElements = result.pitchAlignment * result.heightAlignment;
  // Padding works in whole macro tiles, so a granule that is not made of them is left alone.
  if (granuleElements < macroTileElements || granuleElements % macroTileElements != 0) return;
  u32 tilesAcross = granuleElements / macroTileElements;
  // Rows of macro tiles help to fill a granule, so each factor of two in the height halves the
  // width needed. With 8 tiles across and 4 down, the steps are 8, 4, 2, and the pitch is aligned
  // to 2 macro tiles.
  for (u32 tilesDown = result.height / result.heightAlignment; tilesDown % 2 == 0 && tilesAcross % 2 == 0;
       tilesDown /= 2) {
    tilesAcross /= 2;
  }
  result.pitch = AlignUp(result.pitch, tilesAcross * result.pitchAlignment);
}

void SurfaceAddressingGen6::ChooseFragmentMaskTiling(const FragmentMaskInfoRequest& mask, SurfaceInfoRequest& request,
                                                     SurfaceInfoResult& result) const {
  // A fragment count of zero means as many fragments as samples.
  const u32 fragments = mask.fragments ? mask.fragments : mask.samples;
  u32 bitsPerSample = Log2(fragments) + (mask.samples > fragments);  // One more code marks an unknown fragment.
  // Three bits per sample are widened to four. With 8 samples and 4 fragments, 2 + 1 = 3 becomes
  // 4, and an element has 4 * 8 = 32 bits; 2 samples with 2 fragments need 2 bits, which are
  // raised to 8 below.
  if (bitsPerSample == 3) bitsPerSample = 4;

  // Every mode other than Thin2D gets the Thin3D entry.
  request.tileIndex = mask.tileMode == Thin2D ? kThin2D : kThin3D;
  TileModeTableEntry entry = tileModes_[request.tileIndex];
  if (IsMacroTiled(entry.mode)) {
    result.macroModeIndex =
        ChooseMacroMode(entry, SurfaceFlag::FragmentMask, std::max(8u, bitsPerSample * mask.samples), mask.samples);
  }
  // With tile info in the request and a macro-mode index in the result, ChooseTileIndex leaves
  // this choice as it stands.
  request.tileInfo = entry.info;
}

bool SurfaceAddressingGen6::HasLargeFixedMetadataBlock(u32 pipeConfig) const {
  // Stored pipe configurations again, one above the register field.
  return IsOneOf(pipeConfig, 8u, 11u, 13u, 14u, 15u, 17u, 18u);
}

}  // namespace qor
