// The fields of the registers that configure tiling. The kernel-mode driver programs them and reports their values.
#pragma once

#include "common/bits.h"

namespace qor {

namespace memory_config {
inline constexpr BitField kPipeInterleave{4, 3};  // 256 << n bytes
inline constexpr BitField kRowSize{28, 2};        // 1024 << n bytes
}  // namespace memory_config

namespace tile_mode_register {
inline constexpr BitField kArrayMode{2, 4};
inline constexpr BitField kPipeConfig{6, 5};  // n + 1
inline constexpr BitField kTileSplit{11, 3};  // 64 << n bytes

// Chip family 110 keeps the shape of the macro tile here.
inline constexpr BitField kGen5MicroType{0, 2};
inline constexpr BitField kGen5BankWidth{14, 2};
inline constexpr BitField kGen5BankHeight{16, 2};
inline constexpr BitField kGen5MacroAspect{18, 2};
inline constexpr BitField kGen5Banks{20, 2};  // 2 << n

inline constexpr BitField kGen6MicroType{22, 3};
inline constexpr BitField kGen6SampleSplit{25, 2};  // 1 << n samples; takes the place of the tile split for colour
}  // namespace tile_mode_register

namespace macro_mode_register {
inline constexpr BitField kBankWidth{0, 2};
inline constexpr BitField kBankHeight{2, 2};
inline constexpr BitField kMacroAspect{4, 2};
inline constexpr BitField kBanks{6, 2};  // 2 << n
}  // namespace macro_mode_register

// The values of the array-mode field, from chip family 120 on. Family 110 has no paged modes.
enum class ArrayMode : u32 {
  LinearGeneral,
  LinearAligned,
  Thin1D,
  Thick1D,
  Thin2D,
  PagedThin,
  PagedThin2D,
  Thick2D,
  ExtraThick2D,
  PagedThick,
  PagedThick2D,
  PagedThin3D,
  Thin3D,
  Thick3D,
  ExtraThick3D,
  PagedThick3D,
};

}  // namespace qor
