// The library's entries for the addresses of elements, and for the swizzles that spread surfaces over banks and pipes.
#include <algorithm>

#include "common/bits.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "driver/formats/addressing/tile_patterns.h"
#include "interface/result.h"

namespace qor {
namespace {

// Turns requests about single elements into calls on an ElementAddresser, and computes the
// swizzles that shift a surface's start over banks and pipes. Both address directions first go
// through CreateAddresser, which settles the tiling, checks it and splits the swizzle. A combined
// swizzle packs pipe and bank into one number counted in units of this size, with the pipe lowest,
// and the base and slice swizzles are built in that same form.
constexpr u32 kSwizzleUnitBytes = 256;

// A mode without a layout here addresses every element at 0. The other refusals keep the addresser from dividing by
// zero (no element bits, a tiled pitch or height below a micro tile, a macro tile of no banks or pipes) or from reading
// past the micro-tile orders (more than 128 element bits) or out of its micro tile (a thick order in a thin mode).
bool IsAddressable(const AddressedSurface& surface) {
  const TileMode mode = surface.tileMode;
  if (surface.bitsPerElement == 0 || surface.bitsPerElement > kMaxElementBits) return false;
  if (!IsLinear(mode) && !IsMicroTiled(mode) && !HasMacroTiledLayout(mode)) return true;
  if (IsLinear(mode)) return surface.pitch != 0 && surface.height != 0;
  if (surface.microType == MicroTileType::Thick && !IsThick(mode)) return false;
  if (IsMacroTiled(mode) && !IsValidMacroTile(surface.tileInfo)) return false;
  return surface.pitch >= kMicroTileWidth && surface.height >= kMicroTileHeight;
}

}  // namespace

AddrResult SurfaceAddressing::CreateAddresser(const AddressedSurface& given, ElementAddresser& addresser) const {
  if (given.samples > MaxSamples() || given.fragments > MaxSamples()) return AddrResult::InvalidParameter;
  AddressedSurface surface = given;
  // Fragments take precedence, being the samples that are stored; zero of both counts as one
  // sample, since the addresser divides by this number.
  surface.samples = given.fragments ? given.fragments : std::max(1u, given.samples);
  surface.slices = std::max(1u, given.slices);
  // A tile index overrides the mode, micro tile type and tile info given by the caller, so this
  // has to come before the check and the splitting of the swizzle, which both read them.
  if (UsesTileIndex(given.tileIndex)) {
    TileModeTableEntry entry{given.tileMode, given.microType, {}};
    i32 macroModeIndex;
    QOR_TRY(TileIndexToTileInfo(given.tileIndex, {}, given.bitsPerElement, surface.samples, entry, macroModeIndex));
    surface.tileMode = entry.mode;
    surface.microType = entry.microType;
    surface.tileInfo = entry.info;
  }
  if (!IsAddressable(surface)) return AddrResult::InvalidParameter;
  // Otherwise the separate bank and pipe swizzle that came with the surface stays in force.
  if (flags_.Has(AddressingFlag::CombinedSwizzle) || given.combinedSwizzle != 0)
    surface.swizzle = SplitSwizzle(given.combinedSwizzle, surface.tileInfo);
  addresser = ElementAddresser(surface, Pipes(surface.tileInfo), pipeInterleaveBytes_);
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeAddressFromCoord(const AddressFromCoordRequest& request,
                                                      AddressFromCoordResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  ElementAddresser addresser;
  QOR_TRY(CreateAddresser(request.surface, addresser));
  if (request.coord.x > request.surface.pitch || request.coord.y > request.surface.height) {
    return AddrResult::InvalidParameter;
  }
  const u64 bitAddress = addresser.BitAddress(request.coord);
  result.address = bitAddress / 8;
  result.bitPosition = bitAddress % 8;
  result.pageIndex = u32(result.address / kTilePageBytes);
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeCoordFromAddress(const CoordFromAddressRequest& request,
                                                      CoordFromAddressResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  ElementAddresser addresser;
  QOR_TRY(CreateAddresser(request.surface, addresser));
  // A larger value would reach into a following byte, which the address should name itself.
  if (request.bitPosition >= 8) return AddrResult::InvalidParameter;
  const std::optional<ElementCoord> coord =
      addresser.Coord(request.address * 8 + request.bitPosition, request.component);
  // Some pairs of bank and pipe hold no element at a given place in their streams, so an address
  // can be well formed and still have no coordinate.
  if (!coord) return AddrResult::InvalidParameter;
  result.coord = *coord;
  return AddrResult::Ok;
}

u32 SurfaceAddressing::CombineSwizzle(BankPipeSwizzle swizzle, const TileInfo& info, u64 baseAddress) const {
  // The order is that of MacroTiledBitAddress, pipe below bank. Bank 3 and pipe 2 of 8 pipes give
  // 3 * 8 + 2 = 26 interleaves, which at 256 bytes each combine to 26; a base address of 256 turns
  // that into 27.
  const u64 offset = u64{swizzle.bank * Pipes(info) + swizzle.pipe} * pipeInterleaveBytes_;
  return u32((offset ^ baseAddress) / kSwizzleUnitBytes);
}

BankPipeSwizzle SurfaceAddressing::SplitSwizzle(u32 combinedSwizzle, const TileInfo& info) const {
  if (info.banks == 0) return {};
  // Undoes CombineSwizzle for a base address of zero. With an interleave of 512 bytes, 52 becomes
  // interleave 26, which for 8 pipes is bank 3 and pipe 2. The interleave must be at least 256
  // bytes, or the inner division gives zero.
  const u32 interleave = combinedSwizzle / (pipeInterleaveBytes_ / kSwizzleUnitBytes);
  return {.bank = interleave / Pipes(info) % info.banks, .pipe = interleave % Pipes(info)};
}

AddrResult SurfaceAddressing::ComputeBaseSwizzle(const BaseSwizzleRequest& request, BaseSwizzleResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  SurfaceTiling tiling = request.tiling;
  QOR_TRY(ResolveTiling(tiling));
  result.combinedSwizzle = 0;
  if (!IsMacroTiled(tiling.tileMode)) return AddrResult::Ok;

  // At least two banks keep the remainder below from dividing by zero. Halving confines the
  // surfaces to the lower banks, and the rotation is then taken for the halved count.
  u32 banks = std::max(2u, tiling.tileInfo.banks);
  if (request.halfTheBanks && banks > 2) banks /= 2;
  // Sequential surfaces take neighbouring banks: of 8 banks, surface 10 starts in bank 2, or in
  // bank 2 of 4 when halved. Otherwise successive surfaces are a bank rotation apart.
  const u32 bank = request.surfaceIndex * (request.sequentialBanks ? 1 : BankRotation(banks)) % banks;
  const u32 pipe = SwizzlesPipes(tiling.tileMode) ? request.surfaceIndex % Pipes(tiling.tileInfo) : 0;
  result.combinedSwizzle = CombineSwizzle({bank, pipe}, tiling.tileInfo);
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeSliceSwizzle(const SliceSwizzleRequest& request, u32& combinedSwizzle) const {
  using enum TileMode;
  SurfaceTiling tiling = request.tiling;
  QOR_TRY(ResolveTiling(tiling));
  const TileInfo& info = tiling.tileInfo;
  if (info.banks == 0) return AddrResult::InvalidParameter;
  combinedSwizzle = 0;
  if (!IsMacroTiled(tiling.tileMode)) return AddrResult::Ok;

  const u32 pipes = Pipes(info);
  // Slices of one thick slab share a swizzle, so the rotation counts slabs: at a thickness of 4,
  // slice 9 is two steps on.
  const u32 steps = request.slice / Thickness(tiling.tileMode);
  BankPipeSwizzle swizzle = SplitSwizzle(request.baseSwizzle, info);
  if (IsOneOf(tiling.tileMode, Thin3D, Thick3D, ExtraThick3D, PagedThin3D, PagedThick3D)) {
    swizzle.pipe = (swizzle.pipe + PipeRotation(pipes) * steps) % pipes;
    // Full turns of the pipes carry over into the bank, as in BankOf. If the steps add up to 18 on
    // 8 pipes, the pipe moves by 2 and the bank by 2. A wrap caused by the base swizzle's own pipe
    // adds nothing here.
    swizzle.bank += PipeRotation(pipes) * steps / pipes;
  } else if (IsOneOf(tiling.tileMode, Thin2D, Thick2D, ExtraThick2D, PagedThin2D, PagedThick2D)) {
    swizzle.bank += BankRotation(info.banks) * steps;
  }
  // Without this wrap a bank past the last would spill into the address bits above the bank field.
  swizzle.bank %= info.banks;
  combinedSwizzle = CombineSwizzle(swizzle, info, request.baseAddress);
  return AddrResult::Ok;
}

}  // namespace qor
