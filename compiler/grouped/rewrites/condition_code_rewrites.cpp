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

// The conditions that a predicate is set by: those of the compare, and the two tests that the compare takes to its
// mask.
bool IsPredicateCondition(Condition condition) { return condition <= Condition::NonZero; }

// The predicate is set by a test of a value against zero in one of the orders "greater or equal" and "less": x <= 0
// is -x >= 0, and x > 0 is -x < 0.
Condition PredicateFormOf(Condition condition) {
  switch (condition) {
    case Condition::FLe: return Condition::FGe;
    case Condition::FGt: return Condition::FLt;
    default: return condition;
  }
}

// Source k reads the bits of +0.0 on every position the compare reads.
bool ReadsZero(const SCInst* inst, u32 k) {
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, PositionsOf(inst, k));
  return literal && literal->value == 0;
}

bool ReadsAnyLiteral(const SCInst* inst, u32 k) {
  const SCInst* const def = inst->GetSrcDef(k);
  return def && def->IsLiteral();
}

// The producers whose result a flip of source negates negates: sums, products, multiply-adds and dots.
bool NegatesBySourceNegates(const SCInst* inst) {
  using enum IrOp;
  return inst->Is(FAdd, FMulLegacy, FMadLegacy, Dot3Legacy, Dot4Legacy, Dot2AddLegacy) ||
         (inst->Has(OpTrait::MoveLike) && !inst->Has(OpTrait::ChannelSelect));
}

void NegateResult(SCInst* producer) {
  const auto flip = [&](u32 k) { producer->Operand(k).neg = !producer->Operand(k).neg; };
  flip(1);
  if (producer->Is(IrOp::FAdd)) flip(2);
  if (producer->Is(IrOp::FMadLegacy, IrOp::Dot2AddLegacy)) flip(3);
}

void SetsPredicate(SCInst* producer, Condition condition) {
  producer->predicateCondition = condition;
  producer->Set(InstFlag::OwnCondition);
}

// A value computed in `block` for the compare that follows it: written in x or w, the channels a predicate is set
// from.
SCInst* NewPredicateValue(IrOp op, const SCInst* inst, u32 channel, SCBlock* block) {
  SCInst* const value = SCCreateInst(inst->Unit(), op);
  value->SetDstToOwnTemp();
  value->mask = ChannelSet::Of(channel == kX ? kX : kW);
  value->Set(InstFlag::Needed, IsExempt(inst));
  block->AppendInst(value);
  return value;
}

// What the compare reads must be known at the end of the block before it.
bool SourcesReachTheBlockBefore(const SCInst* inst, const SCBlock* before) {
  if (!before) return false;
  for (const u32 k : {1u, 2u}) {
    const SCInst* const def = inst->GetSrcDef(k);
    if (def && !def->IsLiteral() && def->Block() == inst->Block()) return false;
  }
  return true;
}

// Both sources literals: the zero goes to source 2, and a source 1 read from a channel a predicate is not set from
// reads its value from w.
void PlaceLiterals(SCInst* inst) {
  if (!ReadsAnyLiteral(inst, 1)) return;
  if (!ReadsAnyLiteral(inst, 2) || (ReadsZero(inst, 1) && !ReadsZero(inst, 2))) {
    ConditionOf(inst) = Mirror(inst->GetCompareCondition());
    inst->SwapOperands(1, 2);
  }
  if (!ReadsAnyLiteral(inst, 1)) return;
  const i32 channel = inst->GetSwizzle(1).UniformSelector();
  const std::optional<LiteralComponent> value = inst->GetSrcLiteral(1, PositionsOf(inst, 1));
  if (!value || channel == i32(kX) || channel == i32(kW)) return;
  SCInst* const old = inst->GetSrcDef(1);
  inst->ResetOperand(1);
  inst->SetSrcLiteral(1, *value);
  inst->SetSwizzle(1, kWWWW);
  Forget(old);
}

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

// cmp(x, 0): where x's producer lies in the block before and may negate its result, it sets the predicate itself;
// otherwise a move of x there does. The compare then reads the value the predicate was set from, under the
// predicate's condition, so that it keeps its result either way.
bool CompareWithZeroToPredicate(SCInst* inst) {
  if (!IsPredicateCondition(inst->GetCompareCondition())) return false;
  PlaceLiterals(inst);
  if (!ReadsZero(inst, 2)) return false;
  const i32 uniform = inst->GetSwizzle(1).UniformSelector();
  SCBlock* const before = inst->Block()->GetPred(0);
  if (uniform < 0 || uniform >= i32(kNumChannels) || !SourcesReachTheBlockBefore(inst, before)) return false;

  const u32 channel = u32(uniform);
  const Condition condition = inst->GetCompareCondition();
  const Condition predicate = PredicateFormOf(condition);
  const bool negates = predicate != condition;
  const bool direct = channel == kX || channel == kW;
  SCInstOperand& src = inst->Operand(1);
  SCInst* const producer = inst->GetSrcDef(1);
  if (direct && !src.abs && producer && producer->Block() == before && producer->Has(OpTrait::AluClass)) {
    const bool keepsValue = src.neg == negates;
    const bool mayNegate = !IsExempt(producer) && HasSingleUse(producer) && !producer->Has(InstFlag::Clamp) &&
                           NegatesBySourceNegates(producer);
    if (keepsValue || mayNegate) {
      if (!keepsValue) NegateResult(producer);
      ConditionOf(inst) = predicate;
      src.neg = false;
      SetsPredicate(producer, predicate);
      if (producer->GetUseCount() <= 1) producer->Clear(InstFlag::DstIsSymbol);
      return false;
    }
  }

  SCInst* const move = NewPredicateValue(IrOp::Mov, inst, channel, before);
  const u32 written = channel == kX ? kX : kW;
  TakeSrc(move, 1, inst, 1, Swizzle::Identity());
  move->Operand(1).neg = src.neg != negates;
  move->Set(InstFlag::ForwardedProducer);
  Swizzle selectors = Swizzle::Unused();
  selectors.Set(written, channel);
  move->SetSwizzle(1, selectors);
  SCInst* const old = inst->GetSrcDef(1);
  LinkSrc(inst, 1, move, direct ? inst->GetSwizzle(1) : kWWWW);
  Forget(old);
  ConditionOf(inst) = predicate;
  SetsPredicate(move, predicate);
  if (move->GetUseCount() <= 1) move->Clear(InstFlag::DstIsSymbol);
  return true;
}

// cmp(a, b) as cmp(a - b, 0), or cmp(b - a, 0) under the predicate's form of the condition. Two equal infinities
// differ by a NaN, which no condition but "not equal" passes: only where floats may be refactored.
bool CompareToPredicateViaSub(const SCCompiler& compiler, SCInst* inst) {
  const Condition condition = inst->GetCompareCondition();
  if (ReadsZero(inst, 2) || !IsPredicateCondition(condition) || !AllowsFloatRefactoring(compiler, inst)) return false;
  const i32 first = inst->GetSwizzle(1).UniformSelector();
  const i32 second = ReadsAnyLiteral(inst, 2) ? first : inst->GetSwizzle(2).UniformSelector();
  SCBlock* const before = inst->Block()->GetPred(0);
  if (first < 0 || first >= i32(kNumChannels) || second < 0 || second >= i32(kNumChannels) ||
      !SourcesReachTheBlockBefore(inst, before)) {
    return false;
  }
  const u32 c1 = u32(first), c2 = u32(second);
  const bool direct = (c1 == kX || c1 == kW) && c1 == c2;
  const u32 written = c1 == kX ? kX : kW;
  const Condition predicate = PredicateFormOf(condition);

  SCInst* const difference = NewPredicateValue(IrOp::FAdd, inst, c1, before);
  TakeSrc(difference, 1, inst, 1, Swizzle::Identity());
  TakeSrc(difference, 2, inst, 2, Swizzle::Identity());
  Swizzle firstSelectors = Swizzle::Unused();
  firstSelectors.Set(direct ? c1 : written, c1);
  difference->SetSwizzle(1, firstSelectors);
  if (!direct) {
    Swizzle secondSelectors = Swizzle::Unused();
    secondSelectors.Set(written, c2);
    difference->SetSwizzle(2, secondSelectors);
  }
  const u32 negated = predicate == condition ? 2 : 1;
  difference->Operand(negated).neg = !difference->Operand(negated).neg;
  ConditionOf(inst) = predicate;
  SetsPredicate(difference, predicate);
  difference->Clear(InstFlag::DstIsSymbol);

  SCInst* const oldFirst = inst->GetSrcDef(1);
  SCInst* const oldSecond = inst->GetSrcDef(2);
  LinkSrc(inst, 1, difference, direct ? inst->GetSwizzle(1) : kWWWW);
  inst->ResetOperand(2);
  inst->SetSwizzle(2, Swizzle::Identity());
  inst->SetSrcLiteralF32(2, 0.0f, 0.0f, 0.0f, 0.0f);
  Forget(oldFirst);
  Forget(oldSecond);
  return true;
}

Flags<AtUseResult> IfCompareSimplifyAtUse(const AtUseSite& site) {
  if (site.compiler.IsOptionEnabled(Option::FoldCompareOfSelect)) {
    while (FoldCompareOfSelect(site.compiler, site.inst)) {
    }
  }
  if (!site.compiler.IsOptionEnabled(Option::SimplifyCompares)) return kNoChange;
  const bool moved = CompareWithZeroToPredicate(site.inst);
  return CompareToPredicateViaSub(site.compiler, site.inst) || moved ? kChanged : kNoChange;
}

}  // namespace qor::sc
