// The compares that hold their condition in the instruction: a test of a compare's result becomes the compare, and a
// compare of a select of two literals compares the select's condition.
#include <cmath>

#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/condition.h"

namespace qor::sc {
namespace {

Condition& ConditionOf(SCInst* inst) { return inst->Branch().condition; }

// The condition with its operands exchanged.
Condition Mirror(Condition condition) {
  switch (condition) {
    case Condition::FGt: return Condition::FLt;
    case Condition::FGe: return Condition::FLe;
    case Condition::FLt: return Condition::FGt;
    case Condition::FLe: return Condition::FGe;
    default: return condition;
  }
}

bool IsMaskCompare(const SCInst* inst) {
  return inst->Is(IrOp::FEq, IrOp::FGt, IrOp::FGe, IrOp::FNe, IrOp::IEq, IrOp::IGt, IrOp::IGe, IrOp::INe);
}

// A source computed by writing a special register must be a constant of the kind that the compare can read.
bool ReadsComparableRegisters(const SCInst* compare) {
  for (const u32 k : {1u, 2u}) {
    const SCInst* const def = compare->GetSrcDef(k);
    if (def && def->Is(IrOp::SecondaryResult) && def->DstType() != RegType::Kc && def->DstType() != RegType::KcAl) {
      return false;
    }
  }
  return true;
}

// test(compare result) -> the compare. A false ordered compare is no compare of the other order, for NaN: only the
// equality tests are inverted. A set of a != b gives 0.0 for a NaN, which neither the not-equal condition (true for a
// NaN) nor the equal one (false) tells.
bool TestOfCompareToCompare(SCInst* inst) {
  SCInst* const compare = inst->GetSrcDef(1);
  if (!compare) return false;
  const Condition test = inst->GetCompareCondition();
  const bool setsMask = test == Condition::NonZero && IsMaskCompare(compare);
  const bool setsValue =
      (test == Condition::FEq || test == Condition::FNe) && compare->Is(IrOp::FSetEq, IrOp::FSetGt, IrOp::FSetGe);
  if ((!setsMask && !setsValue) || !HasSingleUse(compare) || !ReadsComparableRegisters(compare)) return false;

  Condition condition = compare->GetCompareCondition();
  if (test == Condition::FEq) {
    if (!compare->Is(IrOp::FSetEq)) return false;
    condition = Condition::FNe;
  }
  const Swizzle outer = inst->GetSwizzle(1);
  inst->ChangeOpcode(IrOp::IfCompare);
  ConditionOf(inst) = condition;
  TakeSrc(inst, 1, compare, 1, outer);
  TakeSrc(inst, 2, compare, 2, outer);
  return true;
}

bool IsNaN(u32 bits) { return std::isnan(FloatFromBits(bits)); }

std::optional<u32> NumberLiteral(const SCInst* inst, u32 k, ChannelSet positions) {
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, positions);
  if (!literal || IsNaN(literal->value)) return std::nullopt;
  return literal->value;
}

ChannelSet PositionsOf(const SCInst* inst, u32 k) {
  return IsScalarUnitOp(inst) ? ChannelSet::Of(ScalarSrcPosition(k)) : inst->WrittenChannels();
}

bool IsOrderCondition(Condition condition) { return condition <= Condition::FLe; }

}  // namespace

// cmp(select(t, k2, k3), L): the same for both values is a compare of a literal; otherwise a compare of t. A NaN t
// selects k3, and fails both t >= 0 and t < 0: where only k3 passes the compare, so that t < 0 would stand for it, the
// fold is left to where floats may be refactored.
bool FoldCompareOfSelect(const SCCompiler& compiler, SCInst* inst) {
  std::optional<u32> literal = NumberLiteral(inst, 2, PositionsOf(inst, 2));
  if (!literal) {
    if (!NumberLiteral(inst, 1, PositionsOf(inst, 1))) return false;
    ConditionOf(inst) = Mirror(inst->GetCompareCondition());
    inst->SwapOperands(1, 2);
    literal = NumberLiteral(inst, 2, PositionsOf(inst, 2));
    if (!literal) return false;
  }
  SCInst* const select = inst->GetSrcDef(1);
  if (!select) return false;
  if (select->Is(IrOp::FSelectEq)) {
    select->SetOpcode(IrOp::FSelectGe);
    select->Operand(1).neg = select->Operand(1).abs = true;
  } else if (select->Is(IrOp::FSelectGt)) {
    select->SetOpcode(IrOp::FSelectGe);
    select->Operand(1).neg = !select->Operand(1).neg;
    select->SwapOperands(2, 3);
  }
  if (!select->Is(IrOp::FSelectGe)) return false;
  if (select->HasExtraSrc() && !select->WrittenChannels().HasAll(inst->GetSrcRegChannelsRead(1))) return false;
  const bool scalar = IsScalarUnitOp(select);
  const std::optional<u32> k2 = NumberLiteral(select, 2, scalar ? kChannelsX : select->WrittenChannels());
  const std::optional<u32> k3 = NumberLiteral(select, 3, scalar ? ChannelSet::Of(kY) : select->WrittenChannels());
  const Condition condition = inst->GetCompareCondition();
  if (!k2 || !k3 || !IsOrderCondition(condition)) return false;

  const auto modified = [&](u32 bits) { return inst->ApplySrcModifiers(1, kX, bits, sizeof(float)); };
  const bool r2 = EvaluateCompare(condition, modified(*k2), *literal);
  const bool r3 = EvaluateCompare(condition, modified(*k3), *literal);
  if (r3 && !r2 && !AllowsFloatRefactoring(compiler, inst)) return false;
  inst->Unit().rewrites.Count(RewriteCount::CompareOfSelect);
  SCInst* const oldValue = inst->GetSrcDef(2);
  inst->Operand(1).neg = inst->Operand(1).abs = false;
  if (r2 == r3) {
    inst->ResetOperand(1);
    inst->SetSwizzle(1, Swizzle::Identity());
    const float value = FloatFromBits(*k2);
    inst->SetSrcLiteralF32(1, value, value, value, value);
  } else {
    TakeSrc(inst, 1, select, 1, inst->GetSwizzle(1));
    ConditionOf(inst) = r2 ? Condition::FGe : Condition::FLt;
    if (FloatFromBits(*literal) != 0.0f) {
      inst->ResetOperand(2);
      inst->SetSwizzle(2, Swizzle::Identity());
      inst->SetSrcLiteralF32(2, 0.0f, 0.0f, 0.0f, 0.0f);
      Forget(oldValue);
    }
  }
  Forget(select);
  return true;
}

Flags<AtUseResult> IfTestSimplifyAtUse(const AtUseSite& site) {
  if (!site.compiler.IsOptionEnabled(Option::FoldCompareIntoIf) ||
      site.compiler.IsOptionEnabled(Option::MarkPredicatedIfs)) {
    return kNoChange;
  }
  return TestOfCompareToCompare(site.inst) ? kRunAgain : kNoChange;
}

Flags<AtUseResult> IfCompareSimplifyAtUse(const AtUseSite& site) {
  if (site.compiler.IsOptionEnabled(Option::FoldCompareOfSelect)) {
    while (FoldCompareOfSelect(site.compiler, site.inst)) {
    }
  }
  if (site.compiler.IsOptionEnabled(Option::SimplifyCompares)) {
    site.compiler.Fail(SCError::Unsupported, "moving compares with zero into the producers' predicates is not built");
  }
  return kNoChange;
}

}  // namespace qor::sc
