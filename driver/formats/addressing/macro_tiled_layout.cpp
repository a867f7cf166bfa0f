// The layout of macro-tiled surfaces, and the rules by which a surface gets a simpler tile mode than it asked for.
#include <algorithm>

#include "common/bits.h"
#include "driver/formats/addressing/surface_addressing.h"

namespace qor {
namespace {

using enum TileMode;

// Works out the padding, alignment and size of macro-tiled surfaces, and moves a surface to a
// thinner or micro-tiled mode where macro tiles do not suit it. LayOutMacroTiled has
// ComputeMacroTiledAlignments correct the tile shape in the result and derive the alignments, lets
// ModeForMipLevel judge a lower mip by them, and starts over when the mode changes.
// ModeForSmallSurface decides by a trial layout in a scratch result, so its request stays as it
// was. The alignments must be in the result before ModeForMipLevel or NextMipIsMicroTiled reads
// them.
TileMode MicroTiledCounterpart(TileMode mode) { return IsThick(mode) ? Thick1D : Thin1D; }

// One step thinner.
TileMode LessThick(TileMode mode) {
  // A mode without a thinner neighbour comes back unchanged, which is how the loop in
  // ModeThatFitsRow knows where to stop.
  switch (mode) {
    case ExtraThick2D: return Thick2D;
    case ExtraThick3D: return Thick3D;
    case Thick2D: return Thin2D;
    case Thick3D: return Thin3D;
    case PagedThick: return PagedThin;
    case PagedThick2D: return PagedThin2D;
    case PagedThick3D: return PagedThin3D;
    default: return mode;
  }
}

}  // namespace

bool SurfaceAddressing::ComputeMacroTiledAlignments(const SurfaceInfoRequest& request,
                                                    SurfaceInfoResult& result) const {
  TileInfo& info = result.tileInfo;
  if (!IsValidMacroTile(info)) return false;
  const u32 pipes = Pipes(info);
  // Only one piece of a split micro tile counts: 1024 bytes with a split of 512 count as 512.
  const u32 tileBytes =
      std::min(info.tileSplit, MicroTileBytes(request.tileMode, request.bitsPerElement, request.samples));

  // The micro tiles of one bank, and those of one row of the macro tile, must each fill a pipe interleave.
  info.bankHeight = AlignUp(info.bankHeight, std::max(1u, pipeInterleaveBytes_ / (tileBytes * info.bankWidth)));
  // With a 256-byte interleave, 64-byte tiles, a bank width of 1 and 2 pipes, the aspect becomes a
  // multiple of 256 / 128 = 2. With 8 pipes the quotient is 0, and the lower bound of 1 keeps the
  // alignment from being zero.
  if (request.samples == 1) {
    info.macroAspect =
        AlignUp(info.macroAspect, std::max(1u, pipeInterleaveBytes_ / (tileBytes * info.bankWidth * pipes)));
  }
  // Tested after the rounding, since raising the aspect may be what lifts it above the bank count.
  if (info.macroAspect > info.banks) return false;

  result.pitchAlignment = info.MacroTileWidth(pipes);
  AlignForDisplay(request.flags, result);
  result.heightAlignment = info.MacroTileHeight();
  result.baseAlignment = tileBytes * info.bankWidth * info.bankHeight * info.banks * pipes;
  if (request.flags.Has(SurfaceFlag::Paged) && request.mipLevel == 0) AlignPagedSurface(request, result);
  return true;
}

bool SurfaceAddressing::LayOutMacroTiled(SurfaceInfoRequest request, TileMode requestedMode,
                                         SurfaceInfoResult& result) const {
  if (!ComputeMacroTiledAlignments(request, result)) return false;
  // Level 0 keeps its mode. On a lower level, a new mode makes the alignments stale, so the layout
  // is done again with it.
  if (const TileMode mode = request.mipLevel > 0 ? ModeForMipLevel(request, result) : request.tileMode;
      mode != request.tileMode) {
    request.tileMode = mode;
    if (IsMacroTiled(mode)) return LayOutMacroTiled(request, requestedMode, result);
    LayOutMicroTiled(request, result);
    return true;
  }

  Pad(request, result);
  const TileInfo& info = result.tileInfo;
  if (request.flags.Has(SurfaceFlag::SecondImage) && info.macroAspect > 2) {
    result.height = AlignUp(result.height, info.banks * info.bankHeight * kMicroTileHeight / 2);
  }
  // The product is taken in 64 bits so that large surfaces do not overflow. Elements count at the
  // next power of two: 96 bits as 128.
  const u64 sliceBits = u64{result.pitch} * result.height * request.samples * std::bit_ceil(request.bitsPerElement);
  result.surfaceSize = result.slices * DivRoundUp(sliceBits, 8);

  if (flags_.Has(AddressingFlag::ExtendedSurfaceInfo) && request.samples == 1 &&
      request.flags.Has(SurfaceFlag::PowerOfTwo)) {
    // The next level is judged from the mode first asked for, not from the one that this level
    // ended up with.
    request.tileMode = requestedMode;
    result.lastMacroTiledMip = NextMipIsMicroTiled(request, result);
  }
  return true;
}

TileMode SurfaceAddressing::ModeForMipLevel(const SurfaceInfoRequest& level,
                                            const SurfaceInfoResult& alignments) const {
  TileMode mode = level.tileMode;
  if (level.slices < Thickness(mode)) mode = ThinnerMode(mode, level.slices);
  if (!HasMacroTiledLayout(mode)) return mode;
  if (level.width < alignments.pitchAlignment || level.height < alignments.heightAlignment) {
    return MicroTiledCounterpart(mode);
  }
  if (IsThick(mode)) return mode;

  const TileInfo& info = alignments.tileInfo;
  const u32 tileBytes =
      std::min(info.tileSplit, MicroTileBytes(mode, std::bit_ceil(level.bitsPerElement), level.samples));
  // With 64-byte tiles, a bank width of 1, 2 pipes, an aspect of 1 and a bank height of 4, the run
  // is 64 * min(2, 4) = 128 bytes. That is short of a 256-byte interleave, so the level becomes
  // Thin1D.
  const u32 smallestRun = tileBytes * info.bankWidth * std::min(Pipes(info) * info.macroAspect, info.bankHeight);
  return smallestRun >= pipeInterleaveBytes_ ? mode : Thin1D;
}

bool SurfaceAddressing::NextMipIsMicroTiled(const SurfaceInfoRequest& request, const SurfaceInfoResult& result) const {
  SurfaceInfoRequest next = request;
  const bool fromBase = request.mipLevel != 0 && request.baseWidth != 0;
  // A base width of 1024 at level 2 gives 1024 >> 3 = 128 for the next level. The limit of 31
  // keeps the shift defined for a u32.
  next.width = fromBase ? request.baseWidth >> std::min(request.mipLevel + 1, 31u) : result.pitch / 2;
  next.height =
      std::bit_ceil(DivRoundUp(result.height / 2, IsBlockCompressed(request.format) ? kCompressedBlockSize : 1));
  next.slices = request.flags.Has(SurfaceFlag::Volume) ? std::max(1u, result.slices / 2) : result.slices;
  return IsMicroTiled(ModeForMipLevel(next, result));
}

// A thick micro tile is never split, so it has to fit one row of the memory.
TileMode SurfaceAddressing::ModeThatFitsRow(TileMode mode, u32 bitsPerElement) const {
  if (flags_.Has(AddressingFlag::AllowLargeThickTiles)) return mode;
  while (LessThick(mode) != mode && MicroTileBytes(mode, AlignDown(bitsPerElement, 8)) > rowBytes_)
    mode = LessThick(mode);
  return mode;
}

// True when padding to macro tiles would make the surface more than half as large again.
bool SurfaceAddressing::MacroTilingWastesSpace(const SurfaceInfoRequest& request) const {
  SurfaceInfoResult trial{.tileInfo = request.tileInfo,
                          .tileIndex = UsesTileIndex(request.tileIndex) ? request.tileIndex : kNoTileIndex};
  ChooseTileIndex(request, trial);
  if (!ComputeMacroTiledAlignments(request, trial)) return true;
  // A surface smaller than one macro tile in either direction counts as wasteful, however little
  // padding it would need.
  if (request.width < trial.pitchAlignment || request.height < trial.heightAlignment) return true;
  const u64 padded = u64{AlignUp(request.width, trial.pitchAlignment)} * AlignUp(request.height, trial.heightAlignment);
  // For 100 x 100 padded to 128 x 128, 32768 exceeds 30000 and the answer is true; for 120 x 100,
  // 32768 stays below 36000.
  return 2 * padded > 3 * u64{request.width} * request.height;
}

TileMode SurfaceAddressing::ModeForSmallSurface(const SurfaceInfoRequest& request) const {
  const TileMode mode = request.tileMode;
  if (!request.flags.Has(SurfaceFlag::SaveSpace) || request.flags.HasAny(SurfaceFlag::Display | SurfaceFlag::Paged) ||
      request.mipLevel != 0 || request.samples > 1 || IsPaged(mode) || IsLinear(mode)) {
    return mode;
  }
  const bool mustBeTiled = IsBlockCompressed(request.format) ||
                           request.flags.HasAny(SurfaceFlag::Depth | SurfaceFlag::Stencil | SurfaceFlag::KeepTiled);
  if (request.height == 1 && !mustBeTiled) return LinearAligned;
  if (!IsMacroTiled(mode)) return mode;
  if (MacroTilingWastesSpace(request)) return MicroTiledCounterpart(mode);

  SurfaceInfoRequest thinner = request;
  thinner.tileMode = ModeThatFitsRow(mode, request.bitsPerElement);
  // If the mode changed here, it was a thick one, so the fallback is the thick micro-tiled mode.
  return thinner.tileMode != mode && MacroTilingWastesSpace(thinner) ? Thick1D : thinner.tileMode;
}

}  // namespace qor
