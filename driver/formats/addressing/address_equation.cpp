// Builds the address equation of one tiling and element size.
#include "driver/formats/addressing/address_equation.h"

#include <algorithm>

#include "common/bits.h"
#include "driver/formats/addressing/tile_patterns.h"

namespace qor {
namespace {

// Expresses a byte's place inside a tile block as coordinate bits, one small set for each address
// bit. The builder gathers the bits within a micro tile from the lowest up, then for macro tiling
// those of the micro tile's place in its bank, and last pushes the pipe and bank bits in at the
// interleave. A tiling that does not fit this form gives nothing, and a step that fails on the way
// shows only in Finish.
constexpr u32 kLog2MicroTileSize = 3;
constexpr u32 kNoLimit = 32;

// Takes coordinate bits in elements, and writes x in bytes.
class EquationBuilder {
 public:
  explicit EquationBuilder(u32 log2ElementBytes) : log2ElementBytes_(log2ElementBytes) {
    for (u32 bit = 0; bit < log2ElementBytes; ++bit) Insert(count_, {CoordBit(Axis::X, bit)});
  }

  // Terms beyond the limits are left out from here on.
  void LimitTo(u32 log2Width, u32 log2Height) {
    log2Width_ = log2Width;
    log2Height_ = log2Height;
  }

  void Append(Axis axis, u32 index) { Insert(count_, {Term(axis, index)}); }

  // Pattern indices are relative to firstX and firstY: with firstX 7, a term on x0 reads x7. The
  // position advances with each bit, so the pattern keeps its order while the bits above it move
  // up.
  void InsertPattern(u32 position, std::span<const XorBit> pattern, u32 firstX, u32 firstY) {
    valid_ &= !pattern.empty();
    for (XorBit bit : pattern) {
      for (CoordBit& term : bit) {
        if (term.IsValid()) term = Term(term.GetAxis(), term.Index() + (term.GetAxis() == Axis::X ? firstX : firstY));
      }
      // Moves a surviving term into the first slot when the limits dropped the one there. A bit
      // with no terms left stays constantly zero.
      if (!bit[0].IsValid()) std::swap(bit[0], bit[bit[1].IsValid() ? 1 : 2]);
      Insert(position++, bit);
    }
  }

  std::optional<AddressEquation> Finish() const {
    if (!valid_) return std::nullopt;
    AddressEquation equation{.bitCount = count_};
    for (u32 bit = 0; bit < count_; ++bit) {
      for (u32 term = 0; term < AddressEquation::kMaxTerms; ++term) equation.terms[term][bit] = bits_[bit][term];
    }
    return equation;
  }

 private:
  CoordBit Term(Axis axis, u32 index) const {
    if (axis == Axis::X) return index < log2Width_ ? CoordBit(axis, index + log2ElementBytes_) : CoordBit();
    return index < log2Height_ ? CoordBit(axis, index) : CoordBit();
  }

  void Insert(u32 position, XorBit bit) {
    // A gap below the position or a full array clears valid_ for good, and later insertions do
    // nothing.
    valid_ &= position <= count_ && count_ < bits_.size();
    if (!valid_) return;
    std::copy_backward(bits_.begin() + position, bits_.begin() + count_, bits_.begin() + count_ + 1);
    bits_[position] = bit;
    ++count_;
  }

  u32 log2ElementBytes_;
  u32 log2Width_ = kNoLimit;
  u32 log2Height_ = kNoLimit;
  std::array<XorBit, AddressEquation::kMaxBits> bits_{};
  u32 count_ = 0;
  bool valid_ = true;
};

bool CanHaveEquation(const TileModeTableEntry& tiling, u32 elementBits) {
  using enum TileMode;
  // These rotate their banks from slice to slice.
  if (IsLinear(tiling.mode) || IsOneOf(tiling.mode, Thick2D, Thin3D, Thick3D, ExtraThick2D, ExtraThick3D)) return false;
  if (tiling.microType == MicroTileType::Depth && elementBits > 32) return false;
  if (IsMicroTiled(tiling.mode)) return true;
  // BankOf sets its adjusted bit with an or, which exclusive ors of single bits cannot express.
  // The pieces of a split micro tile lie whole slices of macro tiles apart, so they share no
  // block.
  return !HasBankAdjustment(tiling.info) && MicroTileBytes(tiling.mode, elementBits) <= tiling.info.tileSplit;
}

}  // namespace

u32 AddressEquation::Evaluate(u32 xBytes, u32 y, u32 z) const {
  u32 offset = 0;
  for (const auto& term : terms) {
    for (u32 bit = 0; bit < bitCount; ++bit) offset ^= term[bit].Of(xBytes, y, z) << bit;
  }
  return offset;
}

std::optional<AddressEquation> BuildAddressEquation(const TileModeTableEntry& tiling, u32 log2ElementBytes, u32 pipes,
                                                    u32 pipeInterleaveBytes) {
  if (!CanHaveEquation(tiling, 8 << log2ElementBytes)) return std::nullopt;
  EquationBuilder builder(log2ElementBytes);
  for (CoordBit bit : MicroTileOrder(tiling.microType, log2ElementBytes, Thickness(tiling.mode))) {
    if (!bit.IsValid()) return std::nullopt;
    builder.Append(bit.GetAxis(), bit.Index());
  }
  if (IsMicroTiled(tiling.mode)) return builder.Finish();

  const TileInfo& info = tiling.info;
  // Skips the x bits that the pipes account for: with 8 pipes x3 to x5 are left out, a bank width
  // of 2 appends x6, and the bank pattern then starts at x7.
  u32 nextX = kLog2MicroTileSize + Log2(pipes);
  u32 nextY = kLog2MicroTileSize;
  for (u32 bit = 0; bit < Log2(info.bankWidth); ++bit) builder.Append(Axis::X, nextX++);
  for (u32 bit = 0; bit < Log2(info.bankHeight); ++bit) builder.Append(Axis::Y, nextY++);
  // Matches the masking in PipeOf and BankOf: a macro tile 64 elements wide drops pattern terms
  // from x6 up.
  if (RepeatsPerMacroTile(tiling.mode)) builder.LimitTo(Log2(info.MacroTileWidth(pipes)), Log2(info.MacroTileHeight()));
  builder.InsertPattern(Log2(pipeInterleaveBytes), PipePattern(info.pipeConfig), 0, 0);
  // Comes after the pipe bits, which it has to sit above: with an interleave of 256 bytes and 8
  // pipes, they start at bit 8 and the banks at bit 11.
  builder.InsertPattern(Log2(pipeInterleaveBytes * pipes), BankPattern(info.banks), nextX, nextY);
  return builder.Finish();
}

}  // namespace qor
