// The blit library's copy of the GPU's tile-mode table, and every question that is answered from it.
#pragma once

#include <optional>

#include "driver/blit/core/blit_operation.h"
#include "driver/formats/addressing/surface_records.h"
#include "driver/formats/addressing/tile_registers.h"

namespace qor {

class SurfaceAddressing;
struct BlitChip;
struct BlitLibraryCreateInfo;

BlitTileMode ArrayModeToBlitTileMode(ArrayMode mode, bool laterChip);
// The addressing library's mode; none for a mode that the library carries without laying it out.
std::optional<TileMode> BlitTileModeToTileMode(BlitTileMode mode);

// The bits that one sample's fragment number takes in the fragment mask; 0 for a surface that can have none.
u32 FragmentMaskBitsPerSample(const BlitSurface& surface);
// The same, of the surface whose fragment mask a view of this format shows.
u32 FragmentMaskBitsPerSample(BlitFormat maskFormat);
// The fragment mask in which each sample has its own fragment, as far as there are fragments.
u64 IdentityFragmentMask(const BlitSurface& surface);

struct BlitTileEntry {
  ArrayMode arrayMode = ArrayMode::LinearGeneral;
  MicroTileType microType = MicroTileType::Display;
  TileInfoCodes codes;
};

class BlitTiling {
 public:
  BlitTiling(const BlitLibraryCreateInfo& info, const BlitChip& chip);

  // Null when the client gave none, or one of a generation whose layouts the library does not know.
  const SurfaceAddressing* Addressing() const { return addressing_; }
  // The searches answer this when they find nothing.
  i32 Count() const { return count_; }
  bool HasEntry(i32 tileIndex) const { return tileIndex >= 0 && tileIndex < count_; }
  // 0, which is linear, for an index without an entry.
  u32 Word(i32 tileIndex) const { return HasEntry(tileIndex) ? words_[u32(tileIndex)] : 0; }
  BlitTileEntry Entry(i32 tileIndex) const;
  // Made from the surface's own fields when its index is kNoTileIndex.
  BlitTileEntry EntryOf(const BlitSurface& surface) const;

  BlitTileMode GetTileMode(const BlitSurface& surface) const;
  MicroTileClass GetMicroTileClass(const BlitSurface& surface) const;
  bool IsTiled(const BlitSurface& surface) const { return GetTileMode(surface) >= BlitTileMode::Thin1D; }
  bool IsLinearRow(const BlitSurface& surface) const;
  bool IsDepthTiled(const BlitSurface& surface) const { return EntryOf(surface).microType == MicroTileType::Depth; }

  i32 FindTileIndex(BlitTileMode mode, MicroTileClass microClass = {}, bool depth = false,
                    const TileInfoCodes& codes = {}) const;
  i32 AssignTileIndex(BlitSurface& surface, BlitTileMode mode, MicroTileClass microClass = {}, bool depth = false,
                      const TileInfoCodes& codes = {}) const;
  i32 FindLinearTileIndex() const { return FindTileIndex(BlitTileMode::LinearAligned); }
  // The entry through which a depth surface of that array mode can be drawn to as colour.
  i32 FindThinTileIndex(ArrayMode mode) const;

  // Micro tiles are faster to draw, and the order of the bytes does not matter to a folded fill or copy.
  void UseOneDimensionalTiling(BlitOperation& op) const;
  // Whether the first target can be drawn to.
  bool CheckTargetTiling(const BlitOperation& op) const;
  // Whether the surface keeps its layout when `multiple` elements are taken as one.
  bool IsLinearLayoutAligned(const BlitSurface& surface, u32 multiple) const;
  // The byte of the element within the surface's memory, as the surface-addressing library lays it out. None without
  // a tile-mode entry, or for a coordinate beyond the layout.
  std::optional<u64> ElementOffset(const BlitSurface& surface, u32 bitsPerElement, const ElementCoord& coord) const;
  // The element at a byte of the surface's memory.
  std::optional<ElementCoord> ElementAt(const BlitSurface& surface, u32 bitsPerElement, u64 offset) const;
  // The hierarchical depth of one slice, as a row of dwords.
  BlitResult DescribeHierDepthBuffer(const BlitSurface& surface, BlitSurface& buffer) const;

 private:
  bool IsDrawableDepthTiling(const BlitSurface& surface) const;

  const SurfaceAddressing* const addressing_;
  const bool laterChip_;
  const u32 linearAlignment_;
  const i32 count_;
  std::array<u32, kTileModeTableSize> words_{};
};

}  // namespace qor
