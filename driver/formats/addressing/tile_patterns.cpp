// The hardware's tables of element orders, pipes and banks.
#include "driver/formats/addressing/tile_patterns.h"

#include <algorithm>

#include "common/bits.h"

namespace qor {
namespace {

// Supplies the recipes that turn a coordinate into an element index, a pipe or a bank. An order
// lists one coordinate bit for each index bit, lowest first, while a pattern lists for each result
// bit the terms to combine by exclusive or. The lookups return spans into constant tables, so
// callers may keep them for the whole run. EvaluatePattern then applies a pipe or bank pattern to
// a position.
constexpr CoordBit X0{Axis::X, 0}, X1{Axis::X, 1}, X2{Axis::X, 2}, X3{Axis::X, 3}, X4{Axis::X, 4}, X5{Axis::X, 5},
    X6{Axis::X, 6};
constexpr CoordBit Y0{Axis::Y, 0}, Y1{Axis::Y, 1}, Y2{Axis::Y, 2}, Y3{Axis::Y, 3}, Y4{Axis::Y, 4}, Y5{Axis::Y, 5},
    Y6{Axis::Y, 6};
constexpr CoordBit Z0{Axis::Z, 0}, Z1{Axis::Z, 1}, Z2{Axis::Z, 2};

// By element size, from 8 to 128 bits.
using Order = std::array<CoordBit, 9>;
constexpr Order kDisplayOrders[] = {
    {X0, X1, X2, Y1, Y0, Y2, Z0, Z1, Z2}, {X0, X1, X2, Y0, Y1, Y2, Z0, Z1, Z2}, {X0, X1, Y0, X2, Y1, Y2, Z0, Z1, Z2},
    {X0, Y0, X1, X2, Y1, Y2, Z0, Z1, Z2}, {Y0, X0, X1, X2, Y1, Y2, Z0, Z1, Z2},
};
constexpr Order kRotatedOrders[] = {
    {Y0, Y1, Y2, X1, X0, X2, Z0, Z1, Z2}, {Y0, Y1, Y2, X0, X1, X2, Z0, Z1, Z2},   {Y0, Y1, X0, Y2, X1, X2, Z0, Z1, Z2},
    {Y0, X0, Y1, X1, X2, Y2, Z0, Z1, Z2}, {{{}, {}, {}, {}, {}, {}, Z0, Z1, Z2}},
};
constexpr Order kThickOrders[] = {
    {X0, Y0, X1, Y1, Z0, Z1, X2, Y2, Z2}, {X0, Y0, X1, Y1, Z0, Z1, X2, Y2, Z2}, {X0, Y0, X1, Z0, Y1, Z1, X2, Y2, Z2},
    {X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2}, {X0, Y0, Z0, X1, Y1, Z1, X2, Y2, Z2},
};
constexpr Order kThinOrder = {X0, Y0, X1, Y1, X2, Y2, Z0, Z1, Z2};

struct Pattern {
  u32 key;
  u32 bitCount;
  XorBit bits[4];
};

constexpr Pattern kPipePatterns[] = {
    {1, 1, {{X3, Y3}}},
    {5, 2, {{X4, Y3}, {X3, Y4}}},
    {6, 2, {{X3, Y3, X4}, {X4, Y4}}},
    {7, 2, {{X3, Y3, X4}, {X4, Y5}}},
    {8, 2, {{X3, Y3, X5}, {X5, Y5}}},
    {9, 3, {{X4, Y3, X5}, {X3, Y5}, {}}},
    {10, 3, {{X4, Y3, X5}, {X3, Y4}, {X4, Y5}}},
    {11, 3, {{X4, Y3, X5}, {X3, Y4}, {X5, Y5}}},
    {12, 3, {{X3, Y3, X4}, {X5, Y4}, {X4, Y5}}},
    {13, 3, {{X3, Y3, X4}, {X4, Y4}, {X5, Y5}}},
    {14, 3, {{X3, Y3, X4}, {X4, Y6}, {X5, Y5}}},
    {15, 3, {{X3, Y3, X5}, {X6, Y5}, {X5, Y6}}},
    {17, 4, {{X4, Y3}, {X3, Y4}, {X5, Y6}, {X6, Y5}}},
    {18, 4, {{X3, Y3, X4}, {X4, Y4}, {X5, Y6}, {X6, Y5}}},
};

// Keyed by the number of banks, with its log2 as the bit count: 16 banks take 4 bits.
constexpr Pattern kBankPatterns[] = {
    {16, 4, {{X0, Y3}, {X1, Y2, Y3}, {X2, Y1}, {X3, Y0}}},
    {8, 3, {{X0, Y2}, {X1, Y1, Y2}, {X2, Y0}}},
    {4, 2, {{X0, Y1}, {X1, Y0}}},
    {2, 1, {{X0, Y0}}},
};

std::span<const XorBit> Find(std::span<const Pattern> patterns, u32 key) {
  for (const Pattern& pattern : patterns) {
    // The span ends at bitCount, so the unused tail of the four-entry array stays hidden.
    if (pattern.key == key) return {pattern.bits, pattern.bitCount};
  }
  return {};
}

}  // namespace

// log2ElementBytes indexes five rows unchecked and must be 0 to 4; the thin order is the same for
// all sizes.
std::span<const CoordBit> MicroTileOrder(MicroTileType type, u32 log2ElementBytes, u32 thickness) {
  const u32 bitCount = Log2(kMicroTileElements * thickness);
  switch (type) {
    case MicroTileType::Display: return {kDisplayOrders[log2ElementBytes].data(), bitCount};
    case MicroTileType::Rotated: return {kRotatedOrders[log2ElementBytes].data(), bitCount};
    // Z0 and Z1 come before X2 and Y2 in the thick orders, so fewer than 8 entries would cut off x
    // and y bits.
    case MicroTileType::Thick: return {kThickOrders[log2ElementBytes].data(), std::max(bitCount, 8u)};
    default: return {kThinOrder.data(), bitCount};
  }
}

std::span<const XorBit> PipePattern(u32 pipeConfig) { return Find(kPipePatterns, pipeConfig); }

std::span<const XorBit> BankPattern(u32 banks) { return Find(kBankPatterns, banks); }

// An empty pattern gives 0. With the pattern for 4 banks, x = 1 and y = 1 set bit 0 through X0 and
// bit 1 through Y0, which makes 3.
u32 EvaluatePattern(std::span<const XorBit> pattern, u32 x, u32 y) {
  u32 value = 0;
  for (u32 bit = 0; bit < pattern.size(); ++bit) {
    for (CoordBit term : pattern[bit]) value ^= term.Of(x, y, 0) << bit;
  }
  return value;
}

}  // namespace qor
