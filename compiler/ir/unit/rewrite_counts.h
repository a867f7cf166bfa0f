// How often each of the earlier generations' at-use rewrites changed a unit. The select folds are also bounded by
// the compiler's budget of them.
#pragma once

#include <array>

#include "common/types.h"

namespace qor::sc {

enum class RewriteCount : u32 {
  Reassociation,   // Literals of a chain combined, or a long chain split in two.
  CompareRewrite,  // Two halved compares added as one, or a not or a mask of one of a compare made the compare.
  Fusion,          // A multiply or a scaled move folded into the addition that reads it.
  FusionChain,     // (a*b + c*d) + e regrouped as a*b + (c*d + e).
  Regrouping,      // (x + u) + c regrouped as x + (u + c) for uniform u and c.
  Clamp,           // A minimum and maximum with 0 and 1 become a clamped move.
  MulOfAddOne,     // a * (y +- 1) became a multiply-add.
  ScalarIntoDot,   // A scalar multiplied into a dot product with ones.
  ScalarFactor,    // A scalar factor of a dot product's source taken out of the dot product.
  MadPowerOfTwo,   // A power-of-two factor of a multiply-add moved into its definition.
  MadToAdd,     // A multiply-add by one or by one half of a sum became an addition; a mask equal to all ones the mask.
  MadToDp2Add,  // Two products of one channel summed as a dot product.
  LiteralCondition,  // A select on a literal became a move.
  AbsoluteValue,     // A select of x and -x on the sign of x became |x|.
  NestedSelect,      // A select on a select of two literals folded.
  CompareOfSelect,   // A compare of a select of two literals folded.
};
inline constexpr u32 kNumRewriteCounts = u32(RewriteCount::CompareOfSelect) + 1;

class SCRewriteCounts {
 public:
  void Count(RewriteCount rewrite) { ++counts_[u32(rewrite)]; }
  u32 Of(RewriteCount rewrite) const { return counts_[u32(rewrite)]; }
  // The select folds spend one budget between them.
  u32 SelectFolds() const { return Of(RewriteCount::NestedSelect) + Of(RewriteCount::CompareOfSelect); }

 private:
  std::array<u32, kNumRewriteCounts> counts_{};
};

}  // namespace qor::sc
