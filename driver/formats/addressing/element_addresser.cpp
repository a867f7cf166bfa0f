// The address of an element of a linear, micro-tiled or macro-tiled surface, and the element at an address.
//
// Each pair of a pipe and a bank holds a stream of micro tiles. An address is an offset in such a stream, with the pipe
// and the bank inserted above the bits of the pipe interleave.
#include "driver/formats/addressing/element_addresser.h"

#include "common/bits.h"
#include "driver/formats/addressing/tile_patterns.h"

namespace qor {
namespace {

using enum TileMode;

bool RotatesBanksOnly(TileMode mode) { return IsOneOf(mode, Thin2D, Thick2D, ExtraThick2D); }
bool RotatesPipesAndBanks(TileMode mode) { return IsOneOf(mode, Thin3D, Thick3D, ExtraThick3D); }
bool RotatesSplitPieces(TileMode mode) { return IsOneOf(mode, Thin2D, Thin3D, PagedThin2D, PagedThin3D); }

}  // namespace

ElementAddresser::ElementAddresser(const AddressedSurface& surface, u32 pipes, u32 pipeInterleaveBytes)
    : surface_(surface),
      microTileOrder_(MicroTileOrder(surface.microType, Log2(surface.bitsPerElement / 8), Thickness(surface.tileMode))),
      thickness_(Thickness(surface.tileMode)),
      microTileBits_(8 * MicroTileBytes(surface.tileMode, surface.bitsPerElement, surface.samples)),
      pipes_(pipes),
      interleaveBits_(8 * pipeInterleaveBytes) {
  surface_.interleaveSamples |= surface.microType == MicroTileType::Depth;
  if (!HasMacroTiledLayout(surface.tileMode)) return;

  const TileInfo& info = surface.tileInfo;
  const bool split = thickness_ == 1 && microTileBits_ / 8 > info.tileSplit;
  pieceBits_ = split ? 8 * info.tileSplit : microTileBits_;
  pieces_ = microTileBits_ / pieceBits_;
  macroTileWidth_ = info.MacroTileWidth(pipes);
  macroTileHeight_ = info.MacroTileHeight();
  // A pitch or height that ends within a macro tile counts that tile whole, as the multisampled surfaces of the blit
  // library's resolves need: counted down, a surface lower than one macro tile would lay all its pieces, slices and
  // rows of tiles over one another.
  macroTilesPerRow_ = DivRoundUp(surface.pitch, macroTileWidth_);
  macroTilesPerSlice_ = macroTilesPerRow_ * DivRoundUp(surface.height, macroTileHeight_);
}

u32 ElementAddresser::BitOffsetInMicroTile(const ElementCoord& coord) const {
  u32 index = 0;
  for (u32 bit = 0; bit < microTileOrder_.size(); ++bit) {
    index |= microTileOrder_[bit].Of(coord.x, coord.y, coord.slice) << bit;
  }
  const u32 element = surface_.interleaveSamples ? index * surface_.samples + coord.sample
                                                 : coord.sample * thickness_ * kMicroTileElements + index;
  return element * surface_.bitsPerElement;
}

ElementCoord ElementAddresser::CoordInMicroTile(u32 bitOffset, ElementComponent component) const {
  u32 elementBits = surface_.bitsPerElement;
  const auto differs = [elementBits](u32 value) { return value != 0 && value != elementBits; };
  if (surface_.interleaveSamples && differs(component.offset) && differs(component.bits)) {
    bitOffset -= component.offset;
    elementBits = component.bits;
  }
  const u32 element = bitOffset / elementBits;
  const u32 elementsPerSample = thickness_ * kMicroTileElements;
  const u32 index = surface_.interleaveSamples ? element / surface_.samples : element % elementsPerSample;
  const u32 sample = surface_.interleaveSamples ? element % surface_.samples : element / elementsPerSample;

  std::array<u32, 3> position{};
  for (u32 bit = 0; bit < microTileOrder_.size(); ++bit) {
    const CoordBit source = microTileOrder_[bit];
    if (source.IsValid()) position[ToUnderlying(source.GetAxis())] |= ExtractBits(index, bit, 1) << source.Index();
  }
  return {position[0], position[1], position[2], sample};
}

u32 ElementAddresser::PipeOf(u32 x, u32 y, u32 slice) const {
  if (RepeatsPerMacroTile(surface_.tileMode)) {
    x &= macroTileWidth_ - 1;
    y &= macroTileHeight_ - 1;
  }
  const u32 rotation = RotatesPipesAndBanks(surface_.tileMode) ? PipeRotation(pipes_) * (slice / thickness_) : 0;
  return ((surface_.swizzle.pipe + rotation) & (pipes_ - 1)) ^
         EvaluatePattern(PipePattern(surface_.tileInfo.pipeConfig), x, y);
}

u32 ElementAddresser::BankOf(u32 x, u32 y, u32 slice, u32 piece) const {
  const TileMode mode = surface_.tileMode;
  const TileInfo& info = surface_.tileInfo;
  if (RepeatsPerMacroTile(mode)) {
    x &= macroTileWidth_ - 1;
    y &= macroTileHeight_ - 1;
  }
  const u32 tileX = x / kMicroTileWidth;
  u32 bank = EvaluatePattern(BankPattern(info.banks), tileX >> Log2(info.bankWidth * pipes_),
                             y / kMicroTileHeight >> Log2(info.bankHeight));
  if (HasBankAdjustment(info)) bank |= (tileX >> 1 ^ tileX >> 2 ^ bank) & 1;

  u32 rotation = 0;
  if (RotatesBanksOnly(mode)) rotation = slice / thickness_ * BankRotation(info.banks);
  if (RotatesPipesAndBanks(mode)) rotation = slice / thickness_ * PipeRotation(pipes_) / pipes_;
  const u32 pieceRotation = RotatesSplitPieces(mode) ? (info.banks / 2 + 1) * piece : 0;
  return ((surface_.swizzle.bank + rotation) ^ pieceRotation ^ bank) & (info.banks - 1);
}

u64 ElementAddresser::BitAddress(const ElementCoord& coord) const {
  if (IsLinear(surface_.tileMode)) {
    const u64 slice = coord.slice + u64{surface_.slices} * coord.sample;
    return ((slice * surface_.height + coord.y) * surface_.pitch + coord.x) * surface_.bitsPerElement;
  }
  if (IsMicroTiled(surface_.tileMode)) {
    const u64 tile = u64{coord.y / kMicroTileHeight} * (surface_.pitch / kMicroTileWidth) + coord.x / kMicroTileWidth;
    return tile * microTileBits_ + 8 * MicroTiledSlabBytes() * (coord.slice / thickness_) + BitOffsetInMicroTile(coord);
  }
  return HasMacroTiledLayout(surface_.tileMode) ? MacroTiledBitAddress(coord) : 0;
}

// All the sizes of a macro tile are powers of two, and this is the inner loop of whoever walks a surface.
u64 ElementAddresser::MacroTiledBitAddress(const ElementCoord& coord) const {
  const TileInfo& info = surface_.tileInfo;
  const u32 inMicroTile = BitOffsetInMicroTile(coord);
  const u32 piece = inMicroTile / pieceBits_;
  const u64 layer = u64{coord.slice >> Log2(thickness_)} * pieces_ + piece;
  const u64 macroTile = layer * macroTilesPerSlice_ + (coord.y >> Log2(macroTileHeight_)) * macroTilesPerRow_ +
                        (coord.x >> Log2(macroTileWidth_));
  const u32 column = (coord.x / kMicroTileWidth >> Log2(pipes_)) & (info.bankWidth - 1);
  const u32 row = (coord.y / kMicroTileHeight) & (info.bankHeight - 1);
  const u64 inStream =
      ((macroTile * info.bankHeight + row) * info.bankWidth + column) * pieceBits_ + inMicroTile % pieceBits_;

  const u32 bank = BankOf(coord.x, coord.y, coord.slice, piece);
  const u32 pipe = PipeOf(coord.x, coord.y, coord.slice);
  const u64 interleave = ((inStream >> Log2(interleaveBits_)) * info.banks + bank) * pipes_ + pipe;
  return interleave * interleaveBits_ + (inStream & (interleaveBits_ - 1));
}

std::optional<ElementCoord> ElementAddresser::Coord(u64 bitAddress, ElementComponent component) const {
  if (IsLinear(surface_.tileMode)) {
    const u64 element = bitAddress / surface_.bitsPerElement;
    const u64 row = element / surface_.pitch;
    const u64 slice = row / surface_.height;
    return ElementCoord{u32(element % surface_.pitch), u32(row % surface_.height), u32(slice % surface_.slices),
                        u32(slice / surface_.slices)};
  }
  if (IsMicroTiled(surface_.tileMode)) {
    const u64 slabBits =
        u64{thickness_} * surface_.bitsPerElement * surface_.pitch * surface_.height * surface_.samples;
    const u64 rowBits = u64{surface_.pitch / kMicroTileWidth} * microTileBits_;
    const u64 inSlab = bitAddress % slabBits;
    ElementCoord coord = CoordInMicroTile(u32(inSlab % rowBits % microTileBits_), component);
    coord.x += u32(inSlab % rowBits / microTileBits_) * kMicroTileWidth;
    coord.y += u32(inSlab / rowBits) * kMicroTileHeight;
    coord.slice += u32(bitAddress / slabBits) * thickness_;
    if (thickness_ > 1) coord.sample = 0;
    return coord;
  }
  if (HasMacroTiledLayout(surface_.tileMode)) return MacroTiledCoord(bitAddress, component);
  return ElementCoord{};
}

// The slices of a thin surface, or the slabs of thick slices, follow one another at the size of their elements
// rounded up to a byte, whether or not the height fills its last row of micro tiles.
u64 ElementAddresser::MicroTiledSlabBytes() const {
  return (u64{thickness_} * surface_.bitsPerElement * surface_.height * surface_.samples * surface_.pitch + 7) / 8;
}

std::optional<ElementCoord> ElementAddresser::MacroTiledCoord(u64 bitAddress, ElementComponent component) const {
  const TileInfo& info = surface_.tileInfo;
  const u64 interleave = bitAddress / interleaveBits_;
  const u64 inStream = interleave / pipes_ / info.banks * interleaveBits_ + bitAddress % interleaveBits_;
  const u64 microTile = inStream / pieceBits_;
  const u64 macroTile = microTile / info.bankWidth / info.bankHeight;
  const u32 inSlice = u32(macroTile % macroTilesPerSlice_);
  const u32 layer = u32(macroTile / macroTilesPerSlice_);
  const u32 piece = layer % pieces_;

  ElementCoord coord = CoordInMicroTile(u32(inStream % pieceBits_) + piece * pieceBits_, component);
  coord.slice += layer / pieces_ * thickness_;
  coord.x += inSlice % macroTilesPerRow_ * macroTileWidth_ + u32(microTile % info.bankWidth) * pipes_ * kMicroTileWidth;
  coord.y += inSlice / macroTilesPerRow_ * macroTileHeight_ +
             u32(microTile / info.bankWidth % info.bankHeight) * kMicroTileHeight;
  if (!MoveToBankAndPipe(coord, u32(interleave / pipes_ % info.banks), u32(interleave % pipes_), piece)) {
    return std::nullopt;
  }
  return coord;
}

// The micro tiles of a macro tile that share a place in their streams lie one in each bank and pipe. Where the pipe
// configuration leaves a pipe bit without terms, or the bank adjustment forces a bank bit, no element lies in some of
// them: false.
bool ElementAddresser::MoveToBankAndPipe(ElementCoord& coord, u32 bank, u32 pipe, u32 piece) const {
  const TileInfo& info = surface_.tileInfo;
  const u32 bankStepX = kMicroTileWidth * info.bankWidth * pipes_;
  const u32 bankStepY = kMicroTileHeight * info.bankHeight;
  for (u32 candidate = 0; candidate < info.banks * pipes_; ++candidate) {
    const u32 place = candidate / pipes_;
    const u32 x = coord.x + place % info.macroAspect * bankStepX + candidate % pipes_ * kMicroTileWidth;
    const u32 y = coord.y + place / info.macroAspect * bankStepY;
    if (PipeOf(x, y, coord.slice) == pipe && BankOf(x, y, coord.slice, piece) == bank) {
      coord.x = x;
      coord.y = y;
      return true;
    }
  }
  return false;
}

}  // namespace qor
