// Compare conditions.
#pragma once

#include <optional>

#include "compiler/ir/opcodes.h"

namespace qor::sc {

// IfTest compares its source with zero, so Zero and NonZero are its integer tests; between two values they mean equal
// and not equal.
enum class Condition : u32 {
  // clang-format off
  FEq = 0, FNe, FGt, FGe, FLt, FLe,
  Zero = 6, NonZero,
  IEq = 8, INe, IGt, IGe, ILt, ILe,
  UGt = 14, UGe, ULt, ULe,
  None = 18,
  // clang-format on
};

constexpr bool IsFloatCondition(Condition condition) { return condition <= Condition::FLe; }

// The condition that a compare, select or kill opcode implies; None for the others.
Condition GetCompareCondition(IrOp op);

// The condition that holds exactly where this one fails. An ordered float condition has none: it and its opposite
// both fail for a NaN.
std::optional<Condition> InverseOf(Condition condition);

// Only FNe holds for a NaN. None never holds.
bool EvaluateCompare(Condition condition, u32 a, u32 b);

}  // namespace qor::sc
