// The ways in which the elements of a surface can be arranged in memory.
//
// A micro tile is 8 x 8 elements, and 4 or 8 slices deep in the thick modes. Micro-tiled (1-D) surfaces lay their micro
// tiles out row by row. Macro-tiled (2-D, 3-D) surfaces group them into macro tiles that are spread over the pipes and
// banks of the memory.
#pragma once

#include "common/one_of.h"
#include "common/types.h"

namespace qor {

// The numbering of the surface-addressing library. The core device has one of its own (DriverTileMode).
enum class TileMode : u32 {
  LinearGeneral = 0,
  LinearAligned = 1,
  Thin1D = 2,
  Thick1D = 3,
  Thin2D = 4,
  Thin2DAspect2 = 5,
  Thin2DAspect4 = 6,
  Thick2D = 7,
  BankSwappedThin2D = 8,
  BankSwappedThin2DAspect2 = 9,
  BankSwappedThin2DAspect4 = 10,
  BankSwappedThick2D = 11,
  Thin3D = 12,  // The 3-D modes rotate pipes as well as banks from slice to slice.
  Thick3D = 13,
  BankSwappedThin3D = 14,
  BankSwappedThick3D = 15,
  ExtraThick2D = 16,
  ExtraThick3D = 17,
  Mode18 = 18,
  PagedThin = 19,  // The paged modes have macro tiles of 64 KiB, which can be mapped one by one.
  PagedThin2D = 20,
  PagedThin3D = 21,
  PagedThick = 22,
  PagedThick2D = 23,
  PagedThick3D = 24,
};

// The order of the elements inside a micro tile.
enum class MicroTileType : u32 { Display = 0, Thin = 1, Depth = 2, Rotated = 3, Thick = 4 };

inline constexpr u32 kMicroTileWidth = 8;
inline constexpr u32 kMicroTileHeight = 8;
inline constexpr u32 kMicroTileElements = kMicroTileWidth * kMicroTileHeight;
inline constexpr u32 kTilePageBytes = 65536;
inline constexpr u32 kMaxElementBits = 128;

// The size fields of targets and copies count micro tiles, less one.
constexpr u32 LastMicroTileAcross(u32 pitch) { return pitch / kMicroTileWidth - 1; }
constexpr u32 LastMicroTileOfSlice(u32 pitch, u32 height) { return pitch * height / kMicroTileElements - 1; }

// A tile index names an entry of the chip's tile-mode table, a macro-mode index one of its macro-mode table.
inline constexpr u32 kTileModeTableSize = 32;
inline constexpr u32 kMacroModeTableSize = 16;
inline constexpr i32 kNoTileIndex = -1;
inline constexpr i32 kLinearTileIndex = -2;  // LinearGeneral, which has no entry.
inline constexpr i32 kNoMacroMode = -1;

constexpr bool IsValidTileMode(TileMode mode) { return mode <= TileMode::PagedThick3D; }
constexpr bool IsLinear(TileMode mode) { return mode <= TileMode::LinearAligned; }
constexpr bool IsMicroTiled(TileMode mode) { return IsOneOf(mode, TileMode::Thin1D, TileMode::Thick1D); }
constexpr bool IsMacroTiled(TileMode mode) {
  return mode >= TileMode::Thin2D && IsValidTileMode(mode) && mode != TileMode::Mode18;
}
// Every mode past the micro-tiled ones, whether or not its macro tiles have a layout here.
constexpr bool IsPastMicroTiled(TileMode mode) { return mode > TileMode::Thick1D; }
constexpr bool IsPaged(TileMode mode) { return mode >= TileMode::PagedThin && IsValidTileMode(mode); }

// Every macro tile of these has the same pattern of pipes and banks, wherever it lies.
constexpr bool RepeatsPerMacroTile(TileMode mode) { return IsOneOf(mode, TileMode::PagedThin, TileMode::PagedThick); }

constexpr bool SwizzlesPipes(TileMode mode) {
  using enum TileMode;
  return IsOneOf(mode, Thin3D, Thick3D, BankSwappedThin3D, BankSwappedThick3D, ExtraThick3D, PagedThin3D, PagedThick3D);
}

// The macro-tiled modes for which layouts and addresses are defined.
constexpr bool HasMacroTiledLayout(TileMode mode) {
  using enum TileMode;
  return IsPaged(mode) || IsOneOf(mode, Thin2D, Thick2D, Thin3D, Thick3D, ExtraThick2D, ExtraThick3D);
}

// The number of slices in one micro tile.
constexpr u32 Thickness(TileMode mode) {
  using enum TileMode;
  if (IsOneOf(mode, ExtraThick2D, ExtraThick3D)) return 8;
  const bool thick = IsOneOf(mode, Thick1D, Thick2D, BankSwappedThick2D, Thick3D, BankSwappedThick3D, PagedThick,
                             PagedThick2D, PagedThick3D);
  return thick ? 4 : 1;
}

constexpr bool IsThick(TileMode mode) { return Thickness(mode) > 1; }

constexpr u32 MicroTileBytes(TileMode mode, u32 bitsPerElement, u32 samples = 1) {
  return Thickness(mode) * bitsPerElement * samples * (kMicroTileElements / 8);
}

// The shape of a macro tile. All zero stands for "none given".
struct TileInfo {
  u32 banks = 0;
  u32 bankWidth = 0;  // Micro tiles that lie side by side in one bank and pipe.
  u32 bankHeight = 0;
  u32 macroAspect = 0;
  u32 tileSplit = 0;   // Bytes; a larger micro tile is cut into pieces of this size.
  u32 pipeConfig = 0;  // 1 to 18: selects the number of pipes and how coordinates map to them.

  constexpr bool operator==(const TileInfo&) const = default;
  constexpr bool IsEmpty() const { return *this == TileInfo{}; }
  constexpr u32 MacroTileWidth(u32 pipes) const { return kMicroTileWidth * bankWidth * pipes * macroAspect; }
  constexpr u32 MacroTileHeight() const { return kMicroTileHeight * bankHeight * banks / macroAspect; }
};

// A TileInfo as the registers of the GPU hold it.
struct TileInfoCodes {
  u32 banks = 0;
  u32 bankWidth = 0;
  u32 bankHeight = 0;
  u32 macroAspect = 0;
  u32 tileSplit = 0;
  u32 pipeConfig = 0;

  constexpr bool operator==(const TileInfoCodes&) const = default;
};

// Both return false when a field is outside its set; that field then becomes the first member of the set.
bool ToRegisterCodes(const TileInfo& info, TileInfoCodes& codes);
bool FromRegisterCodes(const TileInfoCodes& codes, TileInfo& info);

// Whether the banks, bank size and aspect describe a macro tile that can exist.
bool IsValidMacroTile(const TileInfo& info);

// An entry of the tile-mode table, or what a tile index comes to for one surface.
struct TileModeTableEntry {
  TileMode mode = TileMode::LinearGeneral;
  MicroTileType microType = MicroTileType::Display;
  TileInfo info;
};

}  // namespace qor
