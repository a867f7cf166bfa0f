// Tiled addresses as equations: each bit of the address is the exclusive or of up to three bits of the coordinate.
#pragma once

#include <array>
#include <optional>

#include "driver/formats/addressing/tile_mode.h"

namespace qor {

enum class Axis : u8 { X, Y, Z };

// One bit of one coordinate, or none.
class CoordBit {
 public:
  constexpr CoordBit() = default;
  constexpr CoordBit(Axis axis, u32 index) : code_(u8(index << 3 | u32(axis) << 1 | 1)) {}

  constexpr bool IsValid() const { return code_ & 1; }
  constexpr Axis GetAxis() const { return Axis(code_ >> 1 & 3); }
  constexpr u32 Index() const { return code_ >> 3; }
  constexpr u8 Code() const { return code_; }
  constexpr u32 Of(u32 x, u32 y, u32 z) const {
    return (GetAxis() == Axis::X ? x : GetAxis() == Axis::Y ? y : z) >> Index() & code_ & 1;
  }

 private:
  u8 code_ = 0;
};

// Gives the byte offset within a tile block. Here x counts bytes; y and z count elements.
struct AddressEquation {
  static constexpr u32 kMaxBits = 20;
  static constexpr u32 kMaxTerms = 3;

  std::array<std::array<CoordBit, kMaxBits>, kMaxTerms> terms{};  // [term][address bit]
  u32 bitCount = 0;
  u32 reserved = 0;

  u32 Evaluate(u32 xBytes, u32 y, u32 z) const;
};
static_assert(sizeof(AddressEquation) == 68);

inline constexpr i32 kNoEquation = -1;

// Nothing when the address is not a function of that kind. An element has 2^log2ElementBytes bytes.
std::optional<AddressEquation> BuildAddressEquation(const TileModeTableEntry& tiling, u32 log2ElementBytes, u32 pipes,
                                                    u32 pipeInterleaveBytes);

}  // namespace qor
