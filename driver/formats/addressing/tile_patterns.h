// Which bits of a coordinate select the element within a micro tile, the pipe and the bank.
#pragma once

#include <span>

#include "driver/formats/addressing/address_equation.h"

namespace qor {

// The coordinate bit behind each bit of an element's index in its micro tile. Rotated tiles of 128-bit elements have no
// order: their first six bits are invalid.
std::span<const CoordBit> MicroTileOrder(MicroTileType type, u32 log2ElementBytes, u32 thickness);

// Each bit of the number is the exclusive or of its terms.
using XorBit = std::array<CoordBit, AddressEquation::kMaxTerms>;

// Over x and y in elements. Empty for a configuration that does not exist.
std::span<const XorBit> PipePattern(u32 pipeConfig);

// Over x and y in units of the micro tiles that one bank holds across all pipes.
std::span<const XorBit> BankPattern(u32 banks);

u32 EvaluatePattern(std::span<const XorBit> pattern, u32 x, u32 y);

// The steps by which consecutive slices move on. Both are odd or 0, so that all banks and pipes get their turn.
constexpr u32 BankRotation(u32 banks) { return banks / 2 - 1; }
constexpr u32 PipeRotation(u32 pipes) { return pipes < 4 ? 1 : pipes / 2 - 1; }

// With a bank width of 1, these configurations mix more bits into the first bank bit, and not by exclusive or.
constexpr bool HasBankAdjustment(const TileInfo& info) {
  return info.bankWidth == 1 && IsOneOf(info.pipeConfig, 8u, 15u);
}

}  // namespace qor
