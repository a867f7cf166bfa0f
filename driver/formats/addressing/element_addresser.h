// The mapping between the coordinates and the addresses of the elements of one surface.
#pragma once

#include <optional>
#include <span>

#include "driver/formats/addressing/surface_records.h"

namespace qor {

// Made by SurfaceAddressing::CreateAddresser, which checks the surface once; coordinates are not checked.
class ElementAddresser {
 public:
  ElementAddresser() = default;
  ElementAddresser(const AddressedSurface& surface, u32 pipes, u32 pipeInterleaveBytes);

  u64 BitAddress(const ElementCoord& coord) const;
  u64 Address(const ElementCoord& coord) const { return BitAddress(coord) / 8; }
  // Nothing where no element lies at the address.
  std::optional<ElementCoord> Coord(u64 bitAddress, ElementComponent component = {}) const;

  // Of a macro-tiled surface. `piece` counts the pieces of a split micro tile.
  u32 PipeOf(u32 x, u32 y, u32 slice) const;
  u32 BankOf(u32 x, u32 y, u32 slice, u32 piece) const;

 private:
  u32 BitOffsetInMicroTile(const ElementCoord& coord) const;
  ElementCoord CoordInMicroTile(u32 bitOffset, ElementComponent component) const;
  u64 MacroTiledBitAddress(const ElementCoord& coord) const;
  u64 MicroTiledSlabBytes() const;
  std::optional<ElementCoord> MacroTiledCoord(u64 bitAddress, ElementComponent component) const;
  bool MoveToBankAndPipe(ElementCoord& coord, u32 bank, u32 pipe, u32 piece) const;

  AddressedSurface surface_;  // With the samples that are stored, and a swizzle that is split.
  std::span<const CoordBit> microTileOrder_;
  u32 thickness_ = 1;
  u32 microTileBits_ = 0;

  // Macro tiling only.
  u32 pipes_ = 1;
  u32 interleaveBits_ = 0;
  u32 pieces_ = 1;
  u32 pieceBits_ = 0;
  u32 macroTileWidth_ = 1;
  u32 macroTileHeight_ = 1;
  u32 macroTilesPerRow_ = 0;
  u32 macroTilesPerSlice_ = 0;
};

}  // namespace qor
