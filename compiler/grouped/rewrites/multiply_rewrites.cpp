// Float multiply and multiply-add: a product with a sum of one is a multiply-add, a scalar moves into a dot product
// with ones, a product of powers of two is one power, and a multiply-add by one or by one half becomes an addition or a
// dot product with its addend.
#include "compiler/grouped/rewrites/chains.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/unit/block.h"
#include "compiler/middle/simplify/move_rewrites.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// The IEEE single-precision bits of 1.0 and -1.0. Literals here are compared as bit patterns, so
// no rounding or tolerance enters the match.
constexpr u32 kOne = 0x3F800000;
constexpr u32 kMinusOne = 0xBF800000;

bool Has(const SCCompiler& compiler, Option option) { return compiler.IsOptionEnabled(option); }

// Only the channels that the instruction writes are compared, so the literal may hold other values
// elsewhere.
bool ReadsLiterals(const SCInst* inst, u32 k, float value) {
  return inst->SrcLiteralEquals(k, inst->WrittenChannels(), Splatted(FloatBits(value)));
}

// a * (y +- 1) -> a * y +- a
bool MulOfAddOneToMad(SCInst* inst) {
  // i is the source that holds the sum and 3 - i the factor a; inside the sum, j is the literal
  // one and 3 - j is y.
  for (const u32 i : {1u, 2u}) {
    SCInst* const sum = inst->GetSrcDef(i);
    if (!sum || !sum->Is(IrOp::FAdd) || sum->HasExtraState() || inst->GetSrcAbs(i) || sum->HasExtraSrc()) continue;
    // The literal has to be one only in the channels of the sum that the product reads.
    const ChannelSet read = inst->GetSwizzle(i).ChannelsRead();
    for (const u32 j : {1u, 2u}) {
      const std::optional<LiteralComponent> one = sum->GetSrcLiteral(j, read);
      if (!one || (one->value != kOne && one->value != kMinusOne)) continue;
      const bool negative = one->value == kMinusOne;
      const SCInstOperand a = inst->Operand(3 - i);
      const SCInstOperand y = sum->Operand(3 - j);
      const SCInstOperand p = inst->Operand(i);
      const bool n = p.neg;

      SCInstOperand srcs[3];
      srcs[i - 1] = y;
      // A negation n on the sum covers both of its terms, so it flips y here and the separate a
      // below.
      srcs[i - 1].neg = y.neg != n;
      // y was read through two swizzles, the sum's and then the product's; the multiply-add reads
      // it directly and needs both in one.
      srcs[i - 1].swizzle = ComposeSwizzle(y.swizzle, p.swizzle);
      srcs[2 - i] = a;
      srcs[2] = a;
      // The sign of the added a combines its own negation, that of the sum and that of the
      // literal. For a * -(y - 1), n and negative are both true and cancel, which gives a * -y +
      // a.
      srcs[2].neg = (a.neg != n) != negative;
      // The multiply-add asks for its two new sources itself; a refusal turns it back into the product, unchanged.
      const IrOp product = inst->Opcode();
      inst->ChangeOpcode(IrOp::FMadLegacy);
      if (!SCTarget::IsSrcLegal(inst, i, y.def, y.abs, srcs[i - 1].neg) ||
          !SCTarget::IsSrcLegal(inst, 3, a.def, a.abs, srcs[2].neg)) {
        inst->ChangeOpcode(product);
        return false;
      }
      inst->Unit().rewrites.Count(RewriteCount::MulOfAddOne);
      // The operands in srcs are copies, so overwriting one source loses nothing that a later step
      // still needs, although a is used twice.
      for (u32 k = 3; k >= 1; --k) {
        inst->SetSrcDef(k, srcs[k - 1].def);
        inst->SetOperandFrom(k, srcs[k - 1]);
      }
      Forget(sum);
      return true;
    }
  }
  return false;
}

}  // namespace

// s * dot(v, 1) -> dot(v, s), which rounds the products where the product of the sum rounded once.
bool FoldScalarIntoUnitDot(SCInst* inst) {
  if (inst->HasExtraState()) return false;
  for (const u32 k : {1u, 2u}) {
    SCInst* const dot = inst->GetSrcDef(k);
    const u32 o = 3 - k;
    // The dot product must be unclamped, because s * clamp(d) is not clamp(s * d). The scalar must
    // have one selector in every position used, since a single s multiplies all the terms of the
    // sum.
    if (!dot || !dot->Is(IrOp::Dot3Legacy, IrOp::Dot4Legacy) || dot->Has(InstFlag::Clamp) ||
        !dot->WrittenChannels().HasAll(inst->GetSrcRegChannelsRead(k)) || !inst->GetSwizzle(o).IsUniform() ||
        IsExempt(dot) || !HasSingleUse(dot)) {
      continue;
    }
    u32 ones = 0;
    for (const u32 j : {1u, 2u}) {
      if (!ones && dot->SrcLiteralEquals(j, kAllChannels, Splatted(kOne))) ones = j;
    }
    // The literal of ones must hold in all four channels, even for a three-component dot product.
    // A modifier on v ends the attempt.
    if (!ones || dot->HasSrcModifier(3 - ones)) return false;
    const SCInstOperand v = dot->Operand(3 - ones);
    inst->Unit().rewrites.Count(RewriteCount::ScalarIntoDot);
    inst->SetOpcode(dot->Opcode());
    inst->outputScale = dot->outputScale;
    inst->Set(InstFlag::Clamp, dot->Has(InstFlag::Clamp));
    // The multiply read s only at the positions it writes, while a dot product reads a position
    // for each term. A multiply that writes x alone may read s as x___, but dot4 needs xxxx and
    // dot3 xxx_.
    Swizzle scalar = inst->GetSwizzle(o).WithUnusedFilled();
    if (dot->Is(IrOp::Dot3Legacy)) scalar.Set(kW, Swizzle::kUnused);
    inst->SetSwizzle(o, scalar);
    inst->SetSrcDef(k, v.def);
    inst->SetOperandFrom(k, v);
    Forget(dot);
    return true;
  }
  return false;
}

namespace {

// ---- Multiply-add

// a * (+-2^e) + c -> a' + c, with the factor moved into the result scale of a's definition.
bool MadPowerOfTwoToAdd(SCInst* inst) {
  const std::optional<LiteralComponent> literal =
      inst->GetSrcLiteral(2, IsScalarUnitOp(inst) ? kChannelsX : inst->WrittenChannels());
  if (!literal) return false;
  // Sign and magnitude are split because a result scale can only express the power of two; the
  // sign goes onto the first source of the addition. For a * -4 + c, a is scaled by 4 and the
  // result is -a' + c.
  const bool negative = (literal->value & 0x80000000) != 0;
  const float factor = FloatFromBits(literal->value & 0x7FFFFFFF);
  const i32 exponent = factor == 1.0f ? 0 : ScaleFactorToShift(factor);
  SCInst* const a = inst->GetSrcDef(1);
  SCShaderUnit& unit = inst->Unit();
  const ChannelSet read = inst->GetSrcRegChannelsRead(1);
  // An exponent of zero means there is nothing to scale, which includes a factor of exactly one;
  // MadByOneToAdd handles that case. All refusals come before ApplyOutputScale, which changes the
  // definition of a.
  if (exponent == 0 || !a || !CanTakeOutputScale(a, exponent, read, unit)) return false;
  unit.rewrites.Count(RewriteCount::MadPowerOfTwo);
  ApplyOutputScale(a, exponent, read, unit);
  DistributeOutputScale(a, unit);

  const SCInstOperand first = inst->Operand(1);
  // Copied before the opcode changes, because the addition has two sources and the addend moves
  // from the third to the second.
  const SCInstOperand addend = inst->Operand(3);
  SCInst* const literalDef = inst->GetSrcDef(2);
  inst->ChangeOpcode(IrOp::FAdd);
  inst->SetSrcDef(2, addend.def);
  inst->SetOperandFrom(2, addend);
  inst->Operand(1).neg = first.neg != negative;
  Forget(literalDef);
  return true;
}

}  // namespace

// (p + q) * 0.5 +- p = 0.5 * (+-p +- q), but for the rounding, and for infinities: (inf + q) * 0.5 - inf is NaN.
bool MadOfHalfSumToAdd(SCInst* inst) {
  // i will be the source that holds the sum, zero meaning none; the first candidate that qualifies
  // is kept. The identity swizzle and the equal channel sets let the sum's operands be taken over
  // later with their swizzles as they stand.
  u32 i = 0;
  for (const u32 candidate : {1u, 2u}) {
    const SCInst* const sum = inst->GetSrcDef(candidate);
    if (i || !sum || !sum->Is(IrOp::FAdd) || WritesIndexedPastItsBase(sum) || inst->GetSrcAbs(candidate) ||
        !inst->GetSwizzle(candidate).IsIdentity() || sum->HasExtraSrc() || !HasSingleUse(sum) || sum->GetSrcAbs(1) ||
        sum->GetSrcAbs(2) || sum->HasExtraState() ||
        inst->GetSwizzle(candidate).ChannelsRead(inst->WrittenChannels()) != sum->WrittenChannels()) {
      continue;
    }
    i = candidate;
  }
  if (!i || inst->GetSrcAbs(3)) return false;
  SCInst* const sum = inst->GetSrcDef(i);
  const u32 q = 3 - i;
  if (!ReadsLiterals(inst, q, 0.5f)) return false;
  // The factor of one half becomes one step down in the result scale, which counts powers of two:
  // a multiply-add at scale 0 becomes an addition at -1, and one at 1 an addition at 0.
  const i32 scale = inst->outputScale - 1;
  if (!IsResultScaleLegal(scale, IrOp::FAdd)) return false;

  // t is the term of the sum that is also the addend, and u the other one. Swizzles are compared
  // only at positions that both use: xy__ agrees with xyzw but not with yx__.
  u32 t = 0;
  for (const u32 candidate : {2u, 1u}) {
    if (t || sum->GetSrcDef(candidate) != inst->GetSrcDef(3)) continue;
    const Swizzle a = sum->GetSwizzle(candidate), b = inst->GetSwizzle(3);
    bool agrees = true;
    for (const u32 position : kAllChannels) {
      agrees &= a[position] == Swizzle::kUnused || b[position] == Swizzle::kUnused || a[position] == b[position];
    }
    if (agrees) t = candidate;
  }
  if (!t) return false;
  const u32 u = 3 - t;
  const auto sign = [](bool neg) { return neg ? -1 : 1; };
  const bool n3 = inst->GetSrcNeg(3), nq = inst->GetSrcNeg(q), ni = inst->GetSrcNeg(i);
  const bool nt = sum->GetSrcNeg(t), nu = sum->GetSrcNeg(u);
  // The addend must have the opposite sign to t's share of the halved sum. Then half of p less a
  // whole p leaves minus half of p; with equal signs the result would be one and a half p, which
  // the halved addition cannot give.
  if (n3 != (true != (nq != (ni != nt)))) return false;
  // The signs of the two terms in the new addition. For (p + q) * 0.5 - p they are -1 for p and +1
  // for q, so p = 2 and q = 6 give 0.5 * (6 - 2) = 2, the same as 8 * 0.5 - 2.
  const i32 sigmaT = -(sign(nq) * sign(ni) * sign(nt));
  const i32 sigmaU = sign(nq) * sign(ni) * sign(nu);

  inst->Unit().rewrites.Count(RewriteCount::MadToAdd);
  // Where exactly one term is negative it goes second, so the result reads as a subtraction.
  const bool tFirst = sigmaT == 1 && sigmaU == -1;
  SCInstOperand first = sum->Operand(tFirst ? t : u);
  SCInstOperand second = sum->Operand(tFirst ? u : t);
  first.neg = (tFirst ? sigmaT : sigmaU) < 0;
  second.neg = (tFirst ? sigmaU : sigmaT) < 0;
  SCInst* const old[3] = {inst->GetSrcDef(1), inst->GetSrcDef(2), inst->GetSrcDef(3)};
  inst->ChangeOpcode(IrOp::FAdd);
  for (const u32 k : {1u, 2u}) {
    const SCInstOperand& operand = k == 1 ? first : second;
    inst->SetSrcDef(k, operand.def);
    inst->SetOperandFrom(k, operand);
  }
  inst->outputScale = i8(scale);
  sum->Remove();
  for (SCInst* const def : old) Forget(def);
  return true;
}

namespace {

// a * 1 + c -> a + c
bool MadByOneToAdd(SCInst* inst) {
  const SCInst* const literal = inst->GetSrcDef(2);
  if (!literal || !literal->IsLiteral()) return false;
  // Each written channel is checked through the swizzle, and a component is looked at only after
  // the literal is known to declare it.
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 selector = inst->GetSwizzle(2)[channel];
    if (!literal->IsDeclChannelSet(selector) || literal->Literal().components[selector].value != kOne) return false;
  }
  // 2 * (a + 0.5) stays a multiply-add.
  if (inst->outputScale == 1 && ReadsLiterals(inst, 3, 0.5f)) return false;
  inst->Unit().rewrites.Count(RewriteCount::MadToAdd);
  const bool n2 = inst->GetSrcNeg(2);
  SCInst* const one = inst->GetSrcDef(2);
  const SCInstOperand addend = inst->Operand(3);
  inst->ChangeOpcode(IrOp::FAdd);
  inst->SetSrcDef(2, addend.def);
  inst->SetOperandFrom(2, addend);
  // A negated one is a factor of -1, so its sign passes to a: a * -(1) + c becomes -a + c.
  inst->Operand(1).neg = inst->Operand(1).neg != n2;
  Forget(one);
  return true;
}

// The two sources of `a` read the values of those of `b`, directly or crosswise.
std::optional<bool> MatchCommutedSrcs(const SCInst* a, const SCInst* b) {
  // Absent sources never match. Swizzles are left out of the comparison on purpose, as the callers
  // pair up different channels of the same values.
  const auto same = [&](u32 i, u32 j) {
    return a->GetSrcDef(i) == b->GetSrcDef(j) && a->GetSrcAbs(i) == b->GetSrcAbs(j) &&
           a->GetSrcNeg(i) == b->GetSrcNeg(j) && a->GetSrcDef(i);
  };
  // True means direct and false crosswise, so a caller must test whether there is a value before
  // it reads which. If both hold, direct wins.
  if (same(1, 1) && same(2, 2)) return true;
  if (same(1, 2) && same(2, 1)) return false;
  return std::nullopt;
}

bool IsSingleChannel(const SCInst* inst) { return inst->WrittenChannels().Count() == 1; }

bool HasNoSurplus(const SCInst* inst) { return !inst->HasSurplusSrcs(); }

// The channel that a single-channel instruction reads its source k at.
u32 ReadChannel(const SCInst* reader, u32 k) {
  // An ordinary instruction reads at the position of the channel it writes: one that writes z
  // through xyzw reads z. A scalar-unit operation has a fixed position for each source instead.
  return reader->GetSwizzle(k)[IsScalarUnitOp(reader) ? ScalarSrcPosition(k) : reader->WrittenChannels().First()];
}

}  // namespace

// a*b + c*d in one channel, the same two values multiplied twice -> dp2add of the two pairs.
bool MadOfMulToDp2Add(SCInst* inst) {
  // A dot product yields one value, so both instructions must write a single channel. A modifier
  // on the addend would apply to the whole product and has no place in the pairs.
  if (!IsSingleChannel(inst) || inst->HasSrcModifier(3) || !HasNoSurplus(inst)) return false;
  SCInst* const product = inst->GetSrcDef(3);
  if (!product || !IsSingleChannel(product) || product->HasExtraState() ||
      !product->Is(IrOp::FMulLegacy, IrOp::FMul52)) {
    return false;
  }
  const std::optional<bool> direct = MatchCommutedSrcs(inst, product);
  if (!direct) return false;
  // Position x holds the multiply-add's pair, y the product's.
  Swizzle swizzles[2] = {Swizzle::Unused(), Swizzle::Unused()};
  for (const u32 k : {1u, 2u}) {
    swizzles[k - 1].Set(kX, ReadChannel(inst, k));
    // For a.x * b.x + b.y * a.y the match is crosswise, so a takes its y selector from the
    // product's second source. The result is dp2add(a.xy, b.xy, 0).
    swizzles[k - 1].Set(kY, ReadChannel(product, *direct ? k : 3 - k));
  }
  inst->Unit().rewrites.Count(RewriteCount::MadToDp2Add);
  inst->ChangeOpcode(IrOp::Dot2AddLegacy);
  for (const u32 k : {1u, 2u}) inst->SetSwizzle(k, swizzles[k - 1]);
  // The third source still describes the product, so it is cleared before it becomes the literal
  // zero.
  inst->ResetOperand(3);
  inst->SetSwizzle(3, Swizzle::Identity());
  inst->SetSrcLiteralF32(3, 0.0f, 0.0f, 0.0f, 0.0f);
  Forget(product);
  return true;
}

// a*b + dp2add(c, d, 0) in one channel -> dp3
bool MadOfDp2AddToDp3(SCInst* inst) {
  if (!IsSingleChannel(inst) || inst->HasSrcModifier(3) || !HasNoSurplus(inst)) return false;
  SCInst* const dot = inst->GetSrcDef(3);
  if (!dot || !IsSingleChannel(dot) || dot->HasExtraState() || !dot->Is(IrOp::Dot2AddLegacy)) return false;
  const std::optional<LiteralComponent> zero =
      dot->GetSrcLiteral(3, IsScalarUnitOp(dot) ? ChannelSet::Of(kY) : dot->WrittenChannels());
  // Masking the sign bit accepts both 0.0 and -0.0 as the empty addend.
  if (!zero || zero->kind != LiteralKind::Float || (zero->value & 0x7FFFFFFF) != 0) return false;
  const std::optional<bool> direct = MatchCommutedSrcs(inst, dot);
  if (!direct) return false;
  // x and y are the dp2add's pair, z the multiply-add's.
  Swizzle swizzles[2];
  for (const u32 k : {1u, 2u}) {
    const Swizzle inner = dot->GetSwizzle(*direct ? k : 3 - k);
    // For a.x * b.x + dp2add(a.yz, b.yz, 0) both swizzles become yzx_. A dp2add made by
    // MadOfMulToDp2Add has a zero addend, so a further multiply-add on the same two values can
    // grow it into a dp3 here.
    swizzles[k - 1] = Swizzle(inner[kX], inner[kY], ReadChannel(inst, k), Swizzle::kUnused);
  }
  inst->ChangeOpcode(IrOp::Dot3Legacy);
  for (const u32 k : {1u, 2u}) inst->SetSwizzle(k, swizzles[k - 1]);
  Forget(dot);
  return true;
}

namespace {

// The multiply-add offered to the chain reassociation as the product that it is. The multiply-add has no fold of
// all-literal sources of its own, so the chain folds no link into a move.
bool ReassociateMadAsMul(const AtUseSite& site) {
  SCInst* const inst = site.inst;
  const SCInstOperand addend = inst->Operand(3);
  const bool clamp = inst->Has(InstFlag::Clamp);
  const i8 scale = inst->outputScale;
  inst->ChangeOpcode(IrOp::FMulLegacy);
  // Clamp and scale belong to the whole sum, not to the product inside it, so they are set aside
  // while the chain sees a plain multiply.
  inst->Clear(InstFlag::Clamp);
  inst->outputScale = 0;
  const bool folded = ReassociateChain(site, nullptr);
  if (inst->Is(IrOp::FMadLegacy)) return folded;
  inst->Set(InstFlag::Clamp, clamp);
  inst->outputScale = scale;
  // If the chain reduced the product to a move, its one source is the whole product and an
  // addition suffices. Otherwise the addend returns as the third source, whether or not anything
  // was folded.
  if (inst->Has(OpTrait::MoveLike)) {
    inst->ChangeOpcode(IrOp::FAdd);
    inst->SetSrcDef(2, addend.def);
    inst->SetOperandFrom(2, addend);
  } else {
    inst->ChangeOpcode(IrOp::FMadLegacy);
    inst->SetSrcDef(3, addend.def);
    inst->SetOperandFrom(3, addend);
  }
  return folded;
}

bool ReadsAnyLiteral(const SCInst* inst, u32 k) {
  return inst->GetSrcLiteral(k, IsScalarUnitOp(inst) ? kChannelsX : inst->WrittenChannels()).has_value();
}

// Accepts null. Clamp or a result scale would make the value something other than a plain power of
// two, and the single use matters because the caller removes the instruction.
bool IsFreeExp2(const SCInst* inst) {
  return inst && inst->Is(IrOp::Exp2) && !IsExempt(inst) && HasSingleUse(inst) && !inst->HasExtraSrc() &&
         !inst->Has(InstFlag::Clamp) && inst->outputScale == 0;
}

}  // namespace

// exp2(a) * exp2(b) -> exp2(a + b), which rounds the sum where the product was rounded.
bool MulOfExp2ToExp2OfAdd(SCInst* inst) {
  SCInst* const e1 = inst->GetSrcDef(1);
  SCInst* const e2 = inst->GetSrcDef(2);
  // The same instruction on both sides is left alone, since each side is removed separately below.
  if (!IsFreeExp2(e1) || !IsFreeExp2(e2) || e1 == e2) return false;
  SCShaderUnit& unit = inst->Unit();
  const ChannelMask onlyW = ChannelMask(ChannelSet::Of(kW));
  SCInst* const sum = SCCreateInst(unit, IrOp::FAdd);
  sum->SetDstToOwnTemp();
  sum->mask = onlyW;
  TakeSrc(sum, 1, e1, 1, Swizzle::Identity());
  TakeSrc(sum, 2, e2, 1, Swizzle::Identity());
  inst->Block()->InsertBefore(inst, sum);

  // Two negations cancel. One remains outside the power, because no exponent gives a negative
  // result: exp2(3) * -exp2(2) needs exp2(5) = 32 first and then a move of -32.
  const bool negated = inst->GetSrcNeg(1) != inst->GetSrcNeg(2);
  SCInst* value = sum;
  if (negated) {
    value = SCCreateInst(unit, IrOp::Exp2);
    value->SetDstToOwnTemp();
    value->mask = onlyW;
    LinkSrc(value, 1, sum, Swizzle(Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused, kW));
    inst->Block()->InsertBefore(inst, value);
  }
  inst->ResetOperand(2);
  inst->ChangeOpcode(negated ? IrOp::Mov : IrOp::Exp2);
  LinkSrc(inst, 1, value, kWWWW);
  inst->Operand(1).neg = negated;
  // Removed last, once the sum has taken over their sources and this instruction no longer reads
  // them.
  e1->Remove();
  e2->Remove();
  return true;
}

Flags<AtUseResult> FloatMulSimplifyAtUse(const AtUseSite& site) {
  SCCompiler& compiler = site.compiler;
  SCInst* const inst = site.inst;
  if (!Has(compiler, Option::FloatAlgebra) || IsExempt(inst)) return kNoChange;
  if (ZeroRuleGateOpen(compiler, inst) && site.srcIndex <= inst->numSrcs) {
    // A product read by another multiply or multiply-add is not reassociated from here.
    if ((!site.user || !site.user->Is(IrOp::FMulLegacy, IrOp::FMadLegacy)) &&
        ReassociateChain(site, FoldAllLiteralSources)) {
      return kNoChange;
    }
    for (const u32 k : {1u, 2u}) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && def->Is(IrOp::FMulLegacy)) RegroupUniformOperands(compiler, inst, k, true, false);
    }
  }
  // a * y + a rounds differently from a * (y + 1), so this one also requires that floats need not
  // be exact.
  if (!compiler.RequiresExactFloat() && Has(compiler, Option::DistributeMultiplies) && MulOfAddOneToMad(inst)) {
    return kRunAgain;
  }
  if (Has(compiler, Option::FoldScalarIntoDot) && FoldScalarIntoUnitDot(inst)) return kRunAgain;
  if (Has(compiler, Option::MulOfExp2) && MulOfExp2ToExp2OfAdd(inst)) return kRunAgain;
  return kNoChange;
}

Flags<AtUseResult> FloatMadSimplifyAtUse(const AtUseSite& site) {
  SCCompiler& compiler = site.compiler;
  SCInst* const inst = site.inst;
  if (!Has(compiler, Option::FloatAlgebra) || IsExempt(inst)) return kNoChange;
  if (ZeroRuleGateOpen(compiler, inst) && site.srcIndex <= inst->numSrcs) {
    if (MadPowerOfTwoToAdd(inst)) return kChangedRunAgain;
    // A literal factor in the second source keeps the multiply-add out of the chain.
    if (!ReadsAnyLiteral(inst, 2) && ReassociateMadAsMul(site)) return kRunAgain;
    for (const u32 k : {1u, 2u}) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && def->Is(IrOp::FMulLegacy)) RegroupUniformOperands(compiler, inst, k, true, false);
    }
  }
  // These run even where the zero-rule gate is closed, unlike the rewrites above.
  if (MadOfHalfSumToAdd(inst) || MadByOneToAdd(inst)) return kRunAgain;
  // The third source is either a product or a dp2add, so at most one of the two applies in a run.
  if (Has(compiler, Option::FormDotProducts) && (MadOfMulToDp2Add(inst) || MadOfDp2AddToDp3(inst))) return kRunAgain;
  return kNoChange;
}

}  // namespace qor::sc
