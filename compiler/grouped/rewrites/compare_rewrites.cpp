// Dot products, selects and compares: a scalar factor pulled out of a dot product, a vector length, selects on literal
// or derived conditions, and compares of sums and masks.
#include <cmath>

#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/condition.h"
#include "compiler/ir/unit/block.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

constexpr u32 kSignBit = 1u << 31;
constexpr u32 kAllOnes = 0xFFFFFFFF;

u32 WithModifiers(const SCInst* inst, u32 k, u32 bits) {
  if (inst->GetSrcAbs(k)) bits &= ~kSignBit;
  return inst->GetSrcNeg(k) ? bits ^ kSignBit : bits;
}

bool IsNaN(u32 bits) { return std::isnan(FloatFromBits(bits)); }

// Reads its source through the replicated selector of one channel, trimmed to what it reads.
void ReadReplicated(SCInst* inst, u32 k, u32 channel) {
  inst->SetSwizzle(k, Swizzle::Replicate(channel));
  inst->TrimSrcSwizzle(k);
}

bool IsIdentityOrUnused(Swizzle swizzle) { return swizzle.IsIdentity(); }

}  // namespace

// ---- Dot products

// dot(v * s, w) with s one channel -> s * dot(v, w); the dot product reads v as it read the product. The product is
// rounded once where it was rounded per channel, so only where floats may be regrouped.
bool HoistScalarFactorFromDot(const SCCompiler& compiler, SCInst* inst) {
  if (!AllowsFloatRefactoring(compiler, inst)) return false;
  u32 k = 0, j = 0;
  SCInst* mul = nullptr;
  for (const u32 i : OperandIndices{1, NumOperationSrcs(inst)}) {
    SCInst* const def = inst->GetSrcDef(i);
    if (!def || !def->Is(IrOp::FMulLegacy) || IsExempt(def) || !HasSingleUse(def) || def->HasExtraState() ||
        def->HasExtraSrc() || !AllowsFloatRefactoring(compiler, def)) {
      continue;
    }
    for (const u32 vector : {1u, 2u}) {
      if (!def->GetSwizzle(vector).IsUniform() && def->GetSwizzle(3 - vector).IsUniform()) {
        j = vector;
        break;
      }
    }
    if (j) {
      k = i;
      mul = def;
      break;
    }
  }
  if (!mul || inst->mask.SingleChannel() < 0) return false;
  const u32 o = 3 - k;
  const u32 scalar = 3 - j;
  const u32 c = u32(inst->mask.SingleChannel());
  inst->Unit().rewrites.Count(RewriteCount::ScalarFactor);

  if (inst->GetSrcAbs(k)) {
    for (const u32 i : {1u, 2u}) {
      mul->Operand(i).abs = true;
      mul->Operand(i).neg = false;
    }
    inst->Operand(k).abs = false;
  }
  if (inst->GetSrcNeg(k)) {
    inst->Operand(o).neg = !inst->Operand(o).neg;
    inst->Operand(k).neg = false;
  }
  const SCInstOperand s = mul->Operand(scalar);
  const SCInstOperand w = inst->Operand(o);

  mul->SetSwizzle(j, ComposeSwizzle(mul->GetSwizzle(j), inst->GetSwizzle(k)));
  mul->ChangeOpcode(inst->Opcode());
  mul->SetSrcDef(scalar, w.def);
  mul->SetOperandFrom(scalar, w);
  mul->mask = inst->mask;

  inst->ChangeOpcode(IrOp::FMulLegacy);
  inst->SetSrcDef(o, s.def);
  inst->SetOperandFrom(o, s);
  ReadReplicated(inst, k, c);
  ReadReplicated(inst, o, u32(std::max(s.swizzle.FirstUsedSelector(), 0)));
  inst->ClearSwizzlesOfUnwrittenChannels();
  if (scalar != o) {
    mul->SwapOperands(1, 2);
    inst->SwapOperands(1, 2);
  }
  inst->Block()->InsertBefore(inst, mul);
  return true;
}

namespace {

bool IsPlainDefOf(const SCInst* def, IrOp op) {
  return def && def->Is(op) && def->IsPlainMove() && !def->HasExtraSrc();
}

// dot3(W, W * rsq(dot3(W, W))) -> dot3(W, W) * rsq(dot3(W, W)): each term W.c * (W.c * r) rounds twice where the
// product of the sum rounds once, so only where floats may be regrouped.
bool Dot3OfNormalizedToLength(const SCCompiler& compiler, SCInst* inst) {
  if (!AllowsFloatRefactoring(compiler, inst)) return false;
  for (const u32 k : {1u, 2u}) {
    if (inst->HasSrcModifier(k) || !IsIdentityOrUnused(inst->GetSwizzle(k))) return false;
  }
  for (const u32 k : {1u, 2u}) {
    SCInst* const mul = inst->GetSrcDef(k);
    const SCInst* const w = inst->GetSrcDef(3 - k);
    if (!IsPlainDefOf(mul, IrOp::FMulLegacy)) continue;
    for (const u32 j : {1u, 2u}) {
      if (!IsIdentityOrUnused(mul->GetSwizzle(j)) || mul->GetSrcDef(j) != w) continue;
      SCInst* const rsq = mul->GetSrcDef(3 - j);
      if (!IsPlainDefOf(rsq, IrOp::RsqClamp)) continue;
      SCInst* const square = rsq->GetSrcDef(1);
      if (!square || !square->Is(IrOp::Dot3Legacy) || !square->IsPlainMoveIdentitySwizzle() || square->HasExtraSrc() ||
          square->GetSrcDef(1) != w || square->GetSrcDef(2) != w || rsq->mask.SingleChannel() < 0 ||
          square->mask.SingleChannel() < 0) {
        continue;
      }
      const u32 squareChannel = u32(square->mask.SingleChannel());
      const u32 rsqChannel = u32(rsq->mask.SingleChannel());
      SCInst* const old[2] = {inst->GetSrcDef(1), inst->GetSrcDef(2)};
      inst->ChangeOpcode(IrOp::FMulLegacy);
      LinkSrc(inst, 1, square, Swizzle::Replicate(squareChannel));
      LinkSrc(inst, 2, rsq, Swizzle::Replicate(rsqChannel));
      for (const u32 i : {1u, 2u}) inst->TrimSrcSwizzle(i);
      inst->ClearSwizzlesOfUnwrittenChannels();
      for (SCInst* const def : old) Forget(def);
      return true;
    }
  }
  return false;
}

// ---- Selects

// The source that every written channel of a select on a literal chooses: 2 or 3, or 0 when they differ.
u32 ChosenSource(const SCInst* inst) {
  const SCInst* const condition = inst->GetSrcDef(1);
  if (!condition || !condition->IsLiteral()) return 0;
  const Condition test = inst->GetCompareCondition();
  if (test == Condition::None) return 0;
  u32 chosen = 0;
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 selector = inst->GetSwizzle(1)[channel];
    if (!condition->IsDeclChannelSet(selector)) return 0;
    const u32 bits = condition->Literal().components[selector].value;
    if (IsFloatCondition(test) && IsNaN(bits)) return 0;
    const u32 source = EvaluateCompare(test, WithModifiers(inst, 1, bits), 0) ? 2 : 3;
    if (chosen && chosen != source) return 0;
    chosen = source;
  }
  return chosen;
}

// Nested selects and compares of selects fold while the compiler's budget for them lasts.
bool SelectFoldsSpent(const SCShaderUnit& unit) {
  return i64(unit.rewrites.SelectFolds()) >= unit.Compiler().limits.selectFolds;
}

float ClampIf(bool clamp, float value) { return clamp ? std::clamp(value, 0.0f, 1.0f) : value; }

}  // namespace

bool FoldSelectOnLiteralCondition(SCInst* inst) {
  const u32 chosen = ChosenSource(inst);
  if (!chosen) return false;
  inst->Unit().rewrites.Count(RewriteCount::LiteralCondition);
  inst->ReduceToMoveOfSrc(chosen);
  return true;
}

// x >= 0 ? x : -x is |x|, and -x >= 0 ? x : -x is -|x|, but for the sign of a zero: -0 passes the first as -0, and
// +0 the second as +0.
bool SelectToAbs(const SCCompiler& compiler, SCInst* inst) {
  const SCInstOperand &a = inst->Operand(1), &b = inst->Operand(2), &c = inst->Operand(3);
  if (!AllowsFloatRefactoring(compiler, inst) || !a.def || a.def != b.def || b.def != c.def || a.swizzle != b.swizzle ||
      b.swizzle != c.swizzle || b.neg == c.neg || a.abs || b.abs || c.abs) {
    return false;
  }
  const bool neg = a.neg ? c.neg : b.neg;
  inst->Unit().rewrites.Count(RewriteCount::AbsoluteValue);
  inst->ReduceToMoveOfSrc(1);
  inst->Operand(1).abs = true;
  inst->Operand(1).neg = neg;
  return true;
}

// (a - 0.5) >= 0 ? b : c is the select on a > 0.5 with the values exchanged.
bool SelectOfHalfOffsetToCnd(SCInst* inst) {
  SCShaderUnit& unit = inst->Unit();
  SCInst* const sum = inst->GetSrcDef(1);
  if (SelectFoldsSpent(unit) || !unit.IsSsaForm() || inst->GetSrcAbs(1) || !sum || !sum->Is(IrOp::FAdd) ||
      sum->HasExtraSrc() || sum->HasExtraState() || sum->GetSrcAbs(1) || !sum->GetSrcDef(1)) {
    return false;
  }
  const Flags<RegTypeFlag> flags = InfoOf(sum->GetSrcDef(1)->DstType()).flags;
  const bool neg = inst->GetSrcNeg(1);
  ConstantVector half;
  for (const u32 channel : kAllChannels) half.Set(channel, FloatBits(0.5f));
  if (!flags.HasAny(RegTypeFlag::Value | RegTypeFlag::Client) || sum->GetSrcNeg(2) != neg || sum->GetSrcNeg(1) == neg ||
      !sum->SrcLiteralEquals(2, sum->WrittenChannels(), half)) {
    return false;
  }
  inst->SetOpcode(IrOp::Op154);
  const Swizzle swizzle = ComposeSwizzle(sum->GetSwizzle(1), inst->GetSwizzle(1));
  inst->SwapOperands(2, 3);
  LinkSrc(inst, 1, sum->GetSrcDef(1), swizzle);
  Forget(sum);
  return true;
}

// The condition is itself a select of two literals.
bool FoldNestedSelect(SCInst* inst) {
  SCInst* const inner = inst->GetSrcDef(1);
  if (!inner || !inner->Is(IrOp::FSelectGe) || !inner->WrittenChannels().HasAll(inst->GetSrcRegChannelsRead(1))) {
    return false;
  }
  const bool scalar = IsScalarUnitOp(inner);
  const std::optional<LiteralComponent> k2 = inner->GetSrcLiteral(2, scalar ? kChannelsX : inner->WrittenChannels());
  const std::optional<LiteralComponent> k3 =
      inner->GetSrcLiteral(3, scalar ? ChannelSet::Of(kY) : inner->WrittenChannels());
  if (SelectFoldsSpent(inst->Unit()) || !k2 || !k3 || IsNaN(k2->value) || IsNaN(k3->value)) return false;
  inst->Unit().rewrites.Count(RewriteCount::NestedSelect);
  const auto outcome = [&](u32 bits) {
    const float value = ClampIf(inner->Has(InstFlag::Clamp), std::ldexp(FloatFromBits(bits), inner->outputScale));
    return FloatFromBits(WithModifiers(inst, 1, FloatBits(value)));
  };
  const float a = outcome(k2->value), b = outcome(k3->value);
  if ((a >= 0) == (b >= 0)) {
    inst->ReduceToMoveOfSrc(a >= 0 ? 2 : 3);
    return true;
  }
  const SCInstOperand condition = inner->Operand(1);
  const Swizzle swizzle = ComposeSwizzle(condition.swizzle, inst->GetSwizzle(1));
  inst->SetSrcDef(1, condition.def);
  inst->SetOperandFrom(1, condition);
  inst->SetSwizzle(1, swizzle);
  if (a < 0) inst->SwapOperands(2, 3);
  Forget(inner);
  return true;
}

namespace {

bool IsFullMask(const SCInst* def) { return def && IsCompareGroupA(def->Opcode()); }

// select(m, 0, -1) on a full mask m is m.
bool SelectOfMaskToMove(SCCompiler& compiler, SCInst* inst) {
  if (compiler.UsesScalarVectorBackend() || !ReadsLiteral(inst, 2, 0) || !IsFullMask(inst->GetSrcDef(1)) ||
      !inst->SrcReadsOnlyDefinedChannels(1) ||
      !inst->SrcLiteralEquals(3, inst->WrittenChannels(), Splatted(kAllOnes))) {
    return false;
  }
  SCInst* const literals[2] = {inst->GetSrcDef(2), inst->GetSrcDef(3)};
  inst->ChangeOpcode(IrOp::Mov);
  for (SCInst* const literal : literals) Forget(literal);
  return true;
}

// An integer select on (x == 0), (x != 0), (x > 0) or (x >= 0) selects on x itself.
bool SelectOfCompareWithZero(SCInst* inst) {
  SCInst* const compare = inst->GetSrcDef(1);
  // A channel that the compare leaves alone holds its previous value, not a result of the compare.
  if (!compare || !inst->SrcReadsOnlyDefinedChannels(1)) return false;
  const ChannelSet written = compare->WrittenChannels();
  const bool zeroOnRight = compare->SrcLiteralEquals(2, written, Splatted(0));
  u32 x = 0;
  if (compare->Is(IrOp::IEq, IrOp::INe)) {
    x = zeroOnRight ? 1 : compare->SrcLiteralEquals(1, written, Splatted(0)) ? 2 : 0;
  } else if (compare->Is(IrOp::IGt, IrOp::IGe)) {
    x = zeroOnRight ? 1 : 0;
  }
  if (!x) return false;
  if (compare->Is(IrOp::IGt)) inst->SetOpcode(IrOp::ISelectGt);
  if (compare->Is(IrOp::IGe)) inst->SetOpcode(IrOp::ISelectGe);
  if (!compare->Is(IrOp::INe)) inst->SwapOperands(2, 3);
  TakeSrc(inst, 1, compare, x, inst->GetSwizzle(1));
  Forget(compare);
  return true;
}

// select(m & K) with K non-zero on every channel read is select(m).
bool SelectOfMaskAnd(SCInst* inst) {
  SCInst* const masked = inst->GetSrcDef(1);
  if (!masked || !masked->Is(IrOp::And)) return false;
  const ChannelSet read = inst->GetSrcRegChannelsRead(1);
  for (const u32 j : {1u, 2u}) {
    SCInst* const mask = masked->GetSrcDef(j);
    const std::optional<ConstantVector> values = masked->GetSrcLiteralValues(3 - j, read);
    if (!values || !IsFullMask(mask)) continue;
    bool fits = values->known.HasAll(read);
    for (const u32 position : read) {
      fits &= values->values[position] != 0 && mask->WrittenChannels().Has(masked->GetSwizzle(j)[position]);
    }
    if (!fits) continue;
    TakeSrc(inst, 1, masked, j, inst->GetSwizzle(1));
    Forget(masked);
    return true;
  }
  return false;
}

// ---- Compares

// The scalar position of source k for a scalar-unit opcode, or the written channels.
ChannelSet ComparePositions(const SCInst* inst, u32 k) {
  return IsScalarUnitOp(inst) ? ChannelSet::Of(ScalarSrcPosition(k)) : inst->WrittenChannels();
}

bool ReadsZeroBits(const SCInst* inst, u32 k) {
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, ComparePositions(inst, k));
  return literal && literal->value == 0;
}

// Whether the sum keeps the sign and the zero-ness of x + y. A sum scaled up does, and so does one rounded in any
// direction, as the exact sum of two floats is 0 or at least the least denormal. A clamp never gives a negative, and
// a scale down, a denormal mode or a half-precision result can make a tiny sum 0.
bool SumKeepsSignOfSources(const SCInst* sum) {
  return !sum->Has(InstFlag::Clamp) && sum->outputScale >= 0 && sum->modes.denormals == 0 && sum->modes.halfResult == 0;
}

// (x + y) op 0 -> x op -y. The integer test compares bits, and +0 + +0 has the bits of 0 where +0 and -(+0) differ.
// For the float tests the sign of the sum is that of x + y whenever it is a number; only opposite infinities, whose
// sum is a NaN, compare otherwise.
bool FoldAddIntoCompareWithZero(SCInst* inst) {
  if (inst->Is(IrOp::KillZero)) return false;
  const u32 a = inst->GetSrcDef(1) && inst->GetSrcDef(1)->Is(IrOp::FAdd)   ? 1
                : inst->GetSrcDef(2) && inst->GetSrcDef(2)->Is(IrOp::FAdd) ? 2
                                                                           : 0;
  if (!a) return false;
  const u32 z = 3 - a;
  SCInst* const sum = inst->GetSrcDef(a);
  if (inst->GetSrcAbs(a) || !ReadsZeroBits(inst, z) || !inst->SrcReadsOnlyDefinedChannels(a) ||
      !SumKeepsSignOfSources(sum)) {
    return false;
  }
  const Swizzle swizzle = inst->GetSwizzle(a);
  const bool flip = inst->GetSrcNeg(a) != (a == 2);
  SCInst* const zero = inst->GetSrcDef(z);
  TakeSrc(inst, 1, sum, 1, swizzle);
  TakeSrc(inst, 2, sum, 2, swizzle);
  SCInstOperand& flipped = inst->Operand(flip ? 1 : 2);
  flipped.neg = !flipped.neg;
  Forget(zero);
  Forget(sum);
  return true;
}

struct PredicateOf {
  IrOp mask;
  IrOp predicate;
};

constexpr PredicateOf kPredicates[] = {
    {IrOp::FEq, IrOp::FKillEq},  {IrOp::FGt, IrOp::FKillGt},     {IrOp::FGe, IrOp::FKillGe}, {IrOp::FNe, IrOp::FKillNe},
    {IrOp::IEq, IrOp::KillZero}, {IrOp::IGt, IrOp::IKillGt},     {IrOp::IGe, IrOp::IKillGe}, {IrOp::UGt, IrOp::UKillGt},
    {IrOp::UGe, IrOp::UKillGe},  {IrOp::INe, IrOp::KillNonZero},
};

// (mask compare) != 0 is the predicate form of the compare, and so is |mask| != 0. A negated mask is never 0: its
// sign bit is set.
bool MaskCompareToPredicate(SCInst* inst) {
  SCInst* const compare = inst->GetSrcDef(1);
  const auto row = std::find_if(std::begin(kPredicates), std::end(kPredicates),
                                [&](const PredicateOf& each) { return compare && compare->Is(each.mask); });
  if (row == std::end(kPredicates) || inst->GetSrcNeg(1) || !ReadsZeroBits(inst, 2) ||
      !inst->SrcReadsOnlyDefinedChannels(1)) {
    return false;
  }
  const Swizzle swizzle = inst->GetSwizzle(1);
  SCInst* const zero = inst->GetSrcDef(2);
  inst->SetOpcode(row->predicate);
  TakeSrc(inst, 1, compare, 1, swizzle);
  TakeSrc(inst, 2, compare, 2, swizzle);
  Forget(zero);
  Forget(compare);
  return true;
}

// (m == all ones) is m for a full mask.
bool MaskEqualsAllOnesToMask(SCInst* inst) {
  for (const u32 k : {1u, 2u}) {
    const u32 o = 3 - k;
    SCInst* const mask = inst->GetSrcDef(o);
    if (!IsFullMask(mask) || !ReadsLiteralOfKind(inst, k, LiteralKind::Integer, kAllOnes) || inst->HasSrcModifier(k)) {
      continue;
    }
    const SCInstOperand read = inst->Operand(o);
    SCInst* const literal = inst->GetSrcDef(k);
    inst->Unit().rewrites.Count(RewriteCount::MadToAdd);
    inst->ChangeOpcode(IrOp::Mov);
    inst->SetSrcDef(1, read.def);
    inst->SetOperandFrom(1, read);
    Forget(literal);
    return true;
  }
  return false;
}

bool Has(const SCCompiler& compiler, Option option) { return compiler.IsOptionEnabled(option); }

Flags<AtUseResult> RunAgainIf(bool rewrote) { return rewrote ? kRunAgain : kNoChange; }

}  // namespace

// a op b -> select(t >= 0, p, q) on a difference t. The difference is no exact stand-in for the compare: a NaN fails
// every test of t, and equal infinities give t = NaN, so it is taken only where floats may be refactored. A mask
// compare selects its all-ones or zero result, as the compare gives it.
bool ExpandSetCompareToSelect(const SCCompiler& compiler, SCInst* inst) {
  // The forms with one source compare with nothing that the expansion could subtract.
  if (NumOperationSrcs(inst) != 2 || !AllowsFloatRefactoring(compiler, inst)) return false;
  const bool greater = inst->Is(IrOp::FSetGt, IrOp::FMaskGt);
  const bool equality = inst->Is(IrOp::FSetEq, IrOp::FSetNe, IrOp::FMaskEq, IrOp::FMaskNe);
  const bool inverted = inst->Is(IrOp::FSetGt, IrOp::FSetNe, IrOp::FMaskGt, IrOp::FMaskNe);
  const bool mask = inst->Is(IrOp::FMaskEq, IrOp::FMaskGt, IrOp::FMaskGe, IrOp::FMaskNe);

  SCInst* const difference = SCCreateInst(inst->Unit(), IrOp::FAdd);
  difference->SetDstToOwnTemp();
  difference->mask = inst->mask;
  const u32 first = greater ? 2 : 1;
  TakeSrc(difference, 1, inst, first, Swizzle::Identity());
  TakeSrc(difference, 2, inst, 3 - first, Swizzle::Identity());
  difference->Operand(2).neg = !difference->Operand(2).neg;
  difference->Set(InstFlag::Needed, IsExempt(inst));
  inst->Block()->InsertBefore(inst, difference);

  SCInst* const old[2] = {inst->GetSrcDef(1), inst->GetSrcDef(2)};
  inst->ChangeOpcode(IrOp::FSelectGe);
  LinkSrc(inst, 1, difference, Swizzle::IdentityOn(inst->WrittenChannels()));
  inst->Operand(1).neg = inst->Operand(1).abs = equality;
  for (const u32 k : {2u, 3u}) {
    inst->ResetOperand(k);
    inst->Operand(k).abs = inst->Operand(k).neg = false;
    inst->SetSwizzle(k, Swizzle::IdentityOn(inst->WrittenChannels()));
  }
  const u32 onTrue = mask ? kAllOnes : FloatBits(1.0f);
  const u32 p = inverted ? 0 : onTrue;
  const u32 q = inverted ? onTrue : 0;
  if (mask) {
    inst->SetSrcLiteralInt(2, p, p, p, p);
    inst->SetSrcLiteralInt(3, q, q, q, q);
  } else {
    inst->SetSrcLiteralF32(2, FloatFromBits(p), FloatFromBits(p), FloatFromBits(p), FloatFromBits(p));
    inst->SetSrcLiteralF32(3, FloatFromBits(q), FloatFromBits(q), FloatFromBits(q), FloatFromBits(q));
  }
  inst->ClearSwizzlesOfUnwrittenChannels();
  for (SCInst* const def : old) Forget(def);
  return true;
}

Flags<AtUseResult> Dot3SimplifyAtUse(const AtUseSite& site) {
  if (IsExempt(site.inst)) return kNoChange;
  const bool hoisted =
      Has(site.compiler, Option::FactorDotProducts) && HoistScalarFactorFromDot(site.compiler, site.inst);
  if (Has(site.compiler, Option::SimplifyVectorLength) && site.inst->Is(IrOp::Dot3Legacy) &&
      Dot3OfNormalizedToLength(site.compiler, site.inst)) {
    return kRunAgain;
  }
  return RunAgainIf(hoisted);
}

Flags<AtUseResult> Dot4SimplifyAtUse(const AtUseSite& site) {
  if (IsExempt(site.inst) || !Has(site.compiler, Option::FactorDotProducts)) return kNoChange;
  return RunAgainIf(HoistScalarFactorFromDot(site.compiler, site.inst));
}

// -|a| >= 0 exactly when a == 0, and a > 0 ? b : c is -a >= 0 ? c : b but for a NaN, which takes c in the first form
// and b in the second.
bool SelectToGreaterOrEqual(const SCCompiler& compiler, SCInst* inst) {
  const bool wasEqual = inst->Is(IrOp::FSelectEq);
  if (!wasEqual && !AllowsFloatRefactoring(compiler, inst)) return false;
  inst->SetOpcode(IrOp::FSelectGe);
  if (wasEqual) {
    inst->Operand(1).neg = inst->Operand(1).abs = true;
  } else {
    inst->Operand(1).neg = !inst->Operand(1).neg;
    inst->SwapOperands(2, 3);
  }
  return true;
}

Flags<AtUseResult> SelectSimplifyAtUse(const AtUseSite& site) {
  SCCompiler& compiler = site.compiler;
  SCInst* const inst = site.inst;
  const bool onLiteral = Has(compiler, Option::FoldSelectOnLiteral);
  if (inst->Is(IrOp::FSelectEq, IrOp::FSelectGt)) {
    if (onLiteral && FoldSelectOnLiteralCondition(inst)) return kRunAgain;
    if (!Has(compiler, Option::FoldNestedSelects) && !Has(compiler, Option::SelectOfHalfOffset)) return kNoChange;
    return RunAgainIf(SelectToGreaterOrEqual(compiler, inst));
  }
  if (inst->Is(IrOp::FSelectGe)) {
    if (onLiteral && FoldSelectOnLiteralCondition(inst)) return kRunAgain;
    if (Has(compiler, Option::SelectToAbs) && SelectToAbs(compiler, inst)) return kRunAgain;
    // 0.5 - a >= 0 is a <= 0.5, but for a NaN, which fails the first and passes the second as not a > 0.5.
    if (Has(compiler, Option::SelectOfHalfOffset) && AllowsFloatRefactoring(compiler, inst) &&
        SelectOfHalfOffsetToCnd(inst)) {
      return kRunAgain;
    }
    if (!Has(compiler, Option::FoldNestedSelects) || !FoldNestedSelect(inst)) return kNoChange;
    while (inst->Is(IrOp::FSelectGe) && FoldNestedSelect(inst)) {
    }
    return RunAgainIf(!inst->Is(IrOp::FSelectGe));
  }
  if (inst->Is(IrOp::Op266)) {
    // It has no condition that the compiler knows, so there is nothing to fold it on.
    return kGeneric;
  }
  if (compiler.UsesScalarVectorBackend()) return kNoChange;
  if (SelectOfMaskToMove(compiler, inst) || SelectOfCompareWithZero(inst)) return kRunAgain;
  return SelectOfMaskAnd(inst) ? kChanged : kNoChange;
}

Flags<AtUseResult> PredicateSimplifyAtUse(const AtUseSite& site) {
  if (!Has(site.compiler, Option::FoldAddIntoCompare)) return kNoChange;
  if (site.inst->Is(IrOp::KillNonZero)) return RunAgainIf(MaskCompareToPredicate(site.inst));
  return RunAgainIf(FoldAddIntoCompareWithZero(site.inst));
}

Flags<AtUseResult> MaskEqualSimplifyAtUse(const AtUseSite& site) {
  return RunAgainIf(MaskEqualsAllOnesToMask(site.inst));
}

Flags<AtUseResult> SetCompareSimplifyAtUse(const AtUseSite& site) {
  if (!Has(site.compiler, Option::ExpandSetCompare)) return kNoChange;
  return RunAgainIf(ExpandSetCompareToSelect(site.compiler, site.inst));
}

}  // namespace qor::sc
