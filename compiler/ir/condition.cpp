// Compare conditions.
#include "compiler/ir/condition.h"

#include <utility>

#include "common/bits.h"

namespace qor::sc {

// Maps opcodes to the comparison they imply, inverts comparisons and evaluates them on raw 32-bit
// values. The condition alone decides whether the bits are taken as float, signed or unsigned.
Condition GetCompareCondition(IrOp op) {
  using enum IrOp;
  // clang-format off
  switch (op) {
    case FKillEq: case FSelectEq: case FSetEq: case FEq: return Condition::FEq;
    case FKillNe: case FSetNe: case FNe: return Condition::FNe;
    case FKillGt: case FSelectGt: case FSetGt: case FGt: return Condition::FGt;
    case FKillGe: case FSelectGe: case FSetGe: case FGe: return Condition::FGe;
    // Select belongs here because it takes its second source where the first is zero.
    case IEq: case KillZero: case Select: return Condition::IEq;
    case INe: case KillNonZero: return Condition::INe;
    case IGt: case IKillGt: case ISelectGt: return Condition::IGt;
    case IGe: case IKillGe: case ISelectGe: return Condition::IGe;
    case UGt: case UKillGt: return Condition::UGt;
    case UGe: case UKillGe: return Condition::UGe;
    default: return Condition::None;
  }
  // clang-format on
}

std::optional<Condition> InverseOf(Condition condition) {
  using enum Condition;
  // Each pair is searched in both directions. Equality is the only float test listed, since FEq
  // and FNe stay exact opposites even for a NaN.
  constexpr std::pair<Condition, Condition> kInverses[] = {{FEq, FNe}, {Zero, NonZero}, {IEq, INe}, {IGt, ILe},
                                                           {IGe, ILt}, {UGt, ULe},      {UGe, ULt}};
  for (const auto& [first, second] : kInverses) {
    if (condition == first) return second;
    if (condition == second) return first;
  }
  return std::nullopt;
}

bool EvaluateCompare(Condition condition, u32 a, u32 b) {
  using enum Condition;
  switch (condition) {
    // Float equality is not bit equality: 0x80000000 and 0 are equal here as negative and positive
    // zero, but differ under IEq.
    case FEq: return FloatFromBits(a) == FloatFromBits(b);
    case FNe: return FloatFromBits(a) != FloatFromBits(b);
    case FGt: return FloatFromBits(a) > FloatFromBits(b);
    case FGe: return FloatFromBits(a) >= FloatFromBits(b);
    case FLt: return FloatFromBits(a) < FloatFromBits(b);
    case FLe: return FloatFromBits(a) <= FloatFromBits(b);
    case Zero:
    case IEq: return a == b;
    case NonZero:
    case INe: return a != b;
    // The casts matter once the top bit is set: for 0xFFFFFFFF and 1, IGt compares -1 with 1 and
    // fails, while UGt holds.
    case IGt: return i32(a) > i32(b);
    case IGe: return i32(a) >= i32(b);
    case ILt: return i32(a) < i32(b);
    case ILe: return i32(a) <= i32(b);
    case UGt: return a > b;
    case UGe: return a >= b;
    case ULt: return a < b;
    case ULe: return a <= b;
    case None: break;
  }
  return false;
}

}  // namespace qor::sc
