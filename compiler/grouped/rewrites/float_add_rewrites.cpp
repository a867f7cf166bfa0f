// Float addition: the literal fold, merging scaled compares, the chain reassociation, regrouping uniform operands, and
// fusing the addition with the multiply, move or dot product that feeds it.
#include "compiler/grouped/rewrites/chains.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/evaluate.h"
#include "compiler/ir/unit/block.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

constexpr u32 kSignBit = 1u << 31;
constexpr i8 kHalfScale = -1;

// Only the scalar/vector targets fuse a multiply whose NaNs propagate.
bool AllowsScaledFusion(const SCCompiler& compiler, i32 outputScale, bool flag) {
  return compiler.UsesScalarVectorBackend() && outputScale == 0 && flag;
}

// The channels of source k's value that `inst` reads.
ChannelSet ChannelsRead(const SCInst* inst, u32 k) { return inst->GetSrcRegChannelsRead(k); }

// Takes a result scale or a clamp, or writes a special register of its own.
bool IsPlainValue(const SCInst* inst) { return !inst->HasExtraState() && !inst->ReadsOwnSharedReg(); }

// ---- Merging compares that are halved

// A compare that yields all ones or zero, masked to the bits of 0.25, or a 1.0-or-0.0 compare halved by a move.
struct ScaledCompare {
  SCInst* select;  // The and or the move.
  SCInst* compare;
  bool masked;
};

std::optional<ScaledCompare> ScaledCompareAt(const SCInst* add, u32 k) {
  SCInst* const def = add->GetSrcDef(k);
  // A channel that the and or the move leaves to its previous value holds no compare.
  if (!def || !def->WrittenChannels().HasAll(ChannelsRead(add, k))) return std::nullopt;
  SCInst* const compare = def->GetSrcDef(1);
  if (!compare) return std::nullopt;
  if (def->Is(IrOp::And) && ReadsLiteralOfKind(def, 2, LiteralKind::Integer, FloatBits(0.25f)) && !add->GetSrcAbs(k) &&
      IsCompareGroupA(compare->Opcode()) && !compare->Has(TargetOpFlag::Integer) && HasSingleUse(compare)) {
    return ScaledCompare{def, compare, true};
  }
  // The addition reads the compare in the move's place, so the move may not change what it passes on.
  if (def->Is(IrOp::Mov) && def->outputScale == kHalfScale && !def->HasSrcModifier(1) &&
      IsCompareGroupB(compare->Opcode())) {
    return ScaledCompare{def, compare, false};
  }
  return std::nullopt;
}

// and(c1, 0.25) + and(c2, 0.25), with c all ones or zero, is (c1' + c2') / 2 with compares that yield 1.0 or 0.0.
bool MergeScaledCompareSelects(SCCompiler& compiler, SCInst* inst) {
  // The sum of the compares is twice the sum it replaces; the addition's own scale halves it.
  if (inst->outputScale + kHalfScale < kMinOutputScale) return false;
  std::optional<ScaledCompare> sides[2];
  for (const u32 k : {1u, 2u}) {
    sides[k - 1] = ScaledCompareAt(inst, k);
    if (!sides[k - 1]) return false;
    if (sides[k - 1]->masked && SetCompareOf(compiler, sides[k - 1]->compare) == IrOp::None) return false;
  }
  inst->Unit().rewrites.Count(RewriteCount::CompareRewrite);
  // x + x reads one select twice: it is rewritten, and forgotten, once.
  const bool oneSelect = sides[0]->select == sides[1]->select;
  for (const u32 k : {1u, 2u}) {
    const ScaledCompare& side = *sides[k - 1];
    if (side.masked && !(k == 2 && oneSelect)) {
      side.compare->SetOpcode(SetCompareOf(compiler, side.compare));
      side.compare->outputScale = kHalfScale;
      // The mask's other readers still read 0.25 or 0: a move halving the compare's 0.5.
      side.select->ReleaseSrc(2);
      side.select->SetOpcodeTrimSrcs(IrOp::Mov);
      side.select->outputScale = kHalfScale;
    }
    const SCInstOperand read = inst->Operand(k);
    inst->SetSrcDef(k, side.compare);
    inst->SetSwizzle(k, ComposeSwizzle(side.select->GetSwizzle(1), read.swizzle));
  }
  inst->outputScale = i8(inst->outputScale + kHalfScale);
  Forget(sides[0]->select);
  if (!oneSelect) Forget(sides[1]->select);
  return true;
}

// ---- Fusing a multiply into the addition

// The multiply-add that takes a multiply of this opcode, or none.
IrOp MadFor(IrOp mul) { return mul == IrOp::FMulLegacy ? IrOp::FMadLegacy : IrOp::FMad; }

// Whether the target lets `inst` of opcode `op` read these three sources.
bool AcceptsSources(SCShaderUnit& unit, IrOp op, const SCInstOperand (&srcs)[3]) {
  SCInst* const probe = SCCreateInst(unit, op);
  for (u32 k = 1; k <= 3; ++k) {
    const SCInstOperand& src = srcs[k - 1];
    if (!probe->TrySetSrc(k, src.def, src.abs, src.neg, src.swizzle)) return false;
  }
  return true;
}

// The multiply's sources as the multiply-add reads them, the addition's modifiers of the product carried into them.
void ProductSources(const SCInst* add, u32 k, const SCInst* mul, SCInstOperand& a, SCInstOperand& b) {
  a = mul->Operand(1);
  b = mul->Operand(2);
  a.swizzle = ComposeSwizzle(a.swizzle, add->GetSwizzle(k));
  b.swizzle = ComposeSwizzle(b.swizzle, add->GetSwizzle(k));
  if (add->GetSrcAbs(k)) {
    a.abs = b.abs = true;
    b.neg = false;
    a.neg = add->GetSrcNeg(k);
  } else {
    a.neg ^= add->GetSrcNeg(k);
  }
}

// The addition becomes the multiply-add of these sources, in its own place so that its users read the result.
void BecomeMad(SCInst* inst, IrOp op, const SCInstOperand (&srcs)[3]) {
  SCInst* const old[2] = {inst->GetSrcDef(1), inst->GetSrcDef(2)};
  inst->ChangeOpcode(op);
  for (u32 k = 3; k >= 1; --k) {
    inst->SetSrcDef(k, srcs[k - 1].def);
    inst->SetOperandFrom(k, srcs[k - 1]);
  }
  for (SCInst* const def : old) Forget(def);
}

bool TryFuse(SCInst* inst, u32 k, SCInst* mul) {
  SCInstOperand srcs[3];
  ProductSources(inst, k, mul, srcs[0], srcs[1]);
  srcs[2] = inst->Operand(3 - k);
  const IrOp op = MadFor(mul->Opcode());
  if (!AcceptsSources(inst->Unit(), op, srcs)) return false;
  BecomeMad(inst, op, srcs);
  return true;
}

SCInst* MultiplyAt(const SCCompiler& compiler, const SCInst* add, u32 k, bool scaled) {
  SCInst* const def = add->GetSrcDef(k);
  if (!def) return nullptr;
  if (def->Is(IrOp::FMulLegacy)) return def;
  if (scaled && def->Is(IrOp::FMul) &&
      AllowsScaledFusion(compiler, add->outputScale, !compiler.IsOptionEnabled(Option::KeepDenormals32))) {
    return def;
  }
  return nullptr;
}

// a + b*c -> mad(b, c, a)
bool FuseMulAddToMad(SCCompiler& compiler, SCInst* inst) {
  u32 k = 0;
  for (const bool scaled : {false, true}) {
    for (const u32 i : {1u, 2u}) {
      if (!k && MultiplyAt(compiler, inst, i, scaled)) k = i;
    }
  }
  if (!k) return false;
  SCInst* mul = inst->GetSrcDef(k);
  SCInst* const addend = inst->GetSrcDef(3 - k);
  SCInst* alternative = k == 1 && addend && addend->Is(mul->Opcode()) ? addend : nullptr;
  if (mul->ReadsOwnSharedReg() || (addend && addend->ReadsOwnSharedReg())) return false;
  // Of two multiplies, the one with fewer other readers is fused.
  if (alternative && mul->GetUseCount() > 1 && alternative->GetUseCount() < mul->GetUseCount()) {
    std::swap(mul, alternative);
    k = 3 - k;
  }
  const auto keeps = [&](const SCInst* m, u32 i) {
    const SCInst* const other = inst->GetSrcDef(3 - i);
    if (ChannelsRead(inst, i) != m->WrittenChannels() || m->HasExtraState()) return false;
    if (m->GetUseCount() < 2) return true;
    const bool addendIsFlagged = !IsExempt(inst) && HasSingleUse(inst) && other && other->IsFlaggedTypeDst();
    return !m->Has(InstFlag::MulWithOtherUse) && !addendIsFlagged;
  };
  if (!keeps(mul, k)) {
    if (!alternative || (mul->GetUseCount() > 1 && !HasSingleUse(alternative))) return false;
    // The multiply-add computes the bare product on every channel that the addition reads.
    if (alternative->HasExtraState() || !alternative->WrittenChannels().HasAll(ChannelsRead(inst, 3 - k))) return false;
    mul = alternative;
    k = 3 - k;
  }
  const SCInst* const other = inst->GetSrcDef(3 - k);
  if ((IsExempt(mul) || mul->GetUseCount() > 1) && (!other || IsExempt(other) || !HasSingleUse(other))) return false;
  if (!TryFuse(inst, k, mul)) return false;
  inst->Unit().rewrites.Count(RewriteCount::Fusion);
  return true;
}

// The same fusion for a multiply that only the addition reads.
bool FuseSingleUseMulAddInPlace(SCCompiler& compiler, SCInst* inst) {
  for (const u32 k : {1u, 2u}) {
    SCInst* const mul = MultiplyAt(compiler, inst, k, true);
    if (!mul || !HasSingleUse(mul) || IsExempt(mul) || !IsPlainValue(mul) || inst->GetSrcAbs(k) ||
        !mul->WrittenChannels().HasAll(ChannelsRead(inst, k))) {
      continue;
    }
    if (TryFuse(inst, k, mul)) return true;
  }
  return false;
}

}  // namespace

// (a + b) + c where all three read channels of one value y, each once: dot(y.abc, (1, 1, 1)).
bool ChannelSumAsDot3(SCCompiler&, SCInst* inst) {
  if (inst->WrittenChannels().Count() != 1) return false;
  const u32 channel = inst->WrittenChannels().First();
  for (const u32 k : {1u, 2u}) {
    SCInst* const pair = inst->GetSrcDef(k);
    if (!pair || !pair->Is(IrOp::FAdd) || IsExempt(pair) || !HasSingleUse(pair) || pair->ReadsOwnSharedReg() ||
        pair->WrittenChannels().Count() != 1 || pair->HasExtraState()) {
      continue;
    }
    SCInst* const y = pair->GetSrcDef(1);
    const u32 o = 3 - k;
    if (!y || pair->GetSrcDef(2) != y || inst->GetSrcDef(o) != y) continue;
    // The sum's own read of the pair takes no modifier: -(a + b) + c and |a + b| + c are no sums of one sign.
    const bool neg = inst->GetSrcNeg(o);
    if (inst->GetSrcAbs(k) || inst->GetSrcNeg(k) || pair->GetSrcAbs(1) || pair->GetSrcAbs(2) || inst->GetSrcAbs(o) ||
        pair->GetSrcNeg(1) != neg || pair->GetSrcNeg(2) != neg) {
      continue;
    }
    const u32 pairChannel = inst->GetSwizzle(k)[channel];
    if (!pair->WrittenChannels().Has(pairChannel)) continue;  // A channel kept from the pair's previous value.
    const Swizzle selectors(pair->GetSwizzle(1)[pairChannel], pair->GetSwizzle(2)[pairChannel],
                            inst->GetSwizzle(o)[channel], Swizzle::kUnused);
    inst->ChangeOpcode(IrOp::Dot3Legacy);
    LinkSrc(inst, 1, y, selectors);
    inst->Operand(1).neg = neg;
    inst->ResetOperand(2);
    inst->SetSwizzle(2, Swizzle::Identity());
    inst->SetSrcLiteralF32(2, 1.0f, 1.0f, 1.0f, 1.0f);
    Forget(pair);
    return true;
  }
  return false;
}

namespace {

// a + move(b) with the move scaled by 2^s: mad(b, 2^s, a).
bool FuseScaledMoveAddToMad(SCCompiler&, SCInst* inst) {
  if (inst->outputScale != 0) return false;
  for (const u32 k : {1u, 2u}) {
    SCInst* const move = inst->GetSrcDef(k);
    if (!move || !move->Has(OpTrait::MoveLike) || move->Has(InstFlag::Clamp) || move->HasExtraSrc() ||
        move->outputScale == 0 || move->ReadsOwnSharedReg()) {
      continue;
    }
    SCInstOperand srcs[3];
    srcs[0] = move->Operand(1);
    srcs[0].swizzle = ComposeSwizzle(srcs[0].swizzle, inst->GetSwizzle(k));
    if (inst->GetSrcAbs(k)) {
      srcs[0].abs = true;
      srcs[0].neg = inst->GetSrcNeg(k);
    } else {
      srcs[0].neg ^= inst->GetSrcNeg(k);
    }
    srcs[2] = inst->Operand(3 - k);
    // The factor is the unit's literal on the channels that the addition writes; with none written there is none.
    const Swizzle factorRead = Swizzle::IdentityOn(inst->WrittenChannels());
    const ConstantVector factorValues = Splatted(FloatBits(std::ldexp(1.0f, move->outputScale)));
    SCInst* const factor = SCTargetClassic::FindLiteralForSwizzle(inst->Unit(), factorValues, factorRead);
    if (!factor) continue;
    srcs[1] = {.symbol = inst->Unit().IsSsaForm() ? nullptr : factor->GetDstSymbol(),
               .def = factor,
               .regNum = factor->Dst().regNum,
               .regType = factor->DstType(),
               .swizzle = factorRead};
    if (!AcceptsSources(inst->Unit(), IrOp::FMadLegacy, srcs)) return false;
    inst->Unit().rewrites.Count(RewriteCount::Fusion);
    BecomeMad(inst, IrOp::FMadLegacy, srcs);
    return true;
  }
  return false;
}

// (a*b + c*d) + e -> a*b + (c*d + e): e is added before the rounding of the inner sum, so only where the client lets
// float sums be regrouped.
bool ReassociateMadChainAdd(SCCompiler& compiler, SCInst* inst) {
  if (!compiler.IsOptionEnabled(Option::Reassociate) || inst->Has(InstFlag::Clamp)) return false;
  for (const u32 k : {1u, 2u}) {
    SCInst* const mad = inst->GetSrcDef(k);
    const Swizzle madRead = inst->GetSwizzle(k);
    if (!mad || inst->HasSrcModifier(k) || !IsCoveredByDef(inst, k) || !mad->Is(IrOp::FMadLegacy) || IsExempt(mad) ||
        !HasSingleUse(mad) || !IsPlainValue(mad) || mad->GetSrcAbs(3) || !IsCoveredByDef(mad, 3)) {
      continue;
    }
    bool repeats = false;
    ChannelSet seen;
    for (const u32 position : madRead.UsedPositions()) {
      repeats |= seen.Has(madRead[position]);
      seen.Set(madRead[position]);
    }
    SCInst* const product = mad->GetSrcDef(3);
    SCInst* const e = inst->GetSrcDef(3 - k);
    if (repeats || !product || !product->Is(IrOp::FMulLegacy) || IsExempt(product) || !HasSingleUse(product) ||
        product->HasExtraState() || !e || !e->Dominates(product)) {
      continue;
    }

    inst->Unit().rewrites.Count(RewriteCount::FusionChain);
    // The product becomes c*d + e, laid out in the channels of the outer multiply-add.
    const Swizzle eRead = inst->GetSwizzle(3 - k);
    const Swizzle cRead = product->GetSwizzle(1), dRead = product->GetSwizzle(2);
    SCInstOperand addend = inst->Operand(3 - k);
    addend.neg ^= mad->GetSrcNeg(3);
    Swizzle cSwizzle = Swizzle::Unused(), dSwizzle = Swizzle::Unused(), eSwizzle = Swizzle::Unused();
    Swizzle madSwizzle = Swizzle::Unused();
    for (const u32 i : kAllChannels) {
      if (eRead[i] >= kNumChannels) continue;
      const u32 j = madRead[i];
      const u32 t = mad->GetSwizzle(3)[j];
      cSwizzle.Set(j, cRead[t]);
      dSwizzle.Set(j, dRead[t]);
      eSwizzle.Set(j, eRead[i]);
      madSwizzle.Set(j, j);
    }
    product->ChangeOpcode(IrOp::FMadLegacy);
    product->mask = mad->mask;
    product->SetSwizzle(1, cSwizzle);
    product->SetSwizzle(2, dSwizzle);
    addend.swizzle = eSwizzle;
    product->SetSrcDef(3, addend.def);
    product->SetOperandFrom(3, addend);
    mad->SetSwizzle(3, madSwizzle);

    // The addition is left a move of the outer multiply-add.
    const SCInstOperand outer = inst->Operand(k);
    inst->ChangeOpcode(IrOp::Mov);
    inst->SetSrcDef(1, mad);
    inst->SetOperandFrom(1, outer);
    return true;
  }
  return false;
}

}  // namespace

// a + dot3(b, c), both read through one channel: dp3-plus-addend.
bool FuseDot3Add(SCCompiler&, SCInst* inst) {
  if (!inst->GetSwizzle(1).IsUniform() || !inst->GetSwizzle(2).IsUniform()) return false;
  for (const u32 k : {1u, 2u}) {
    SCInst* const dot = inst->GetSrcDef(k);
    SCInst* const other = inst->GetSrcDef(3 - k);
    if (!dot || !dot->Is(IrOp::Dot3Legacy) || !IsChainableSrcDef(inst, k, dot) || dot->ReadsOwnSharedReg() ||
        (other && other->ReadsOwnSharedReg())) {
      continue;
    }
    SCInstOperand addend = inst->Operand(3 - k);
    addend.swizzle = addend.swizzle.WithUnusedFilled();
    inst->ChangeOpcode(IrOp::Op159);
    TakeSrc(inst, 1, dot, 1, Swizzle::Identity());
    TakeSrc(inst, 2, dot, 2, Swizzle::Identity());
    inst->SetSrcDef(3, addend.def);
    inst->SetOperandFrom(3, addend);
    dot->Remove();
    return true;
  }
  return false;
}

bool RegroupUniformOperands(SCCompiler& compiler, SCInst* inst, u32 k, bool allowAbs, bool pushNeg) {
  SCInst* const d = inst->GetSrcDef(k);
  const u32 o = 3 - k;
  SCInst* const c = inst->GetSrcDef(o);
  if (!compiler.IsOptionEnabled(Option::RegroupOperands) || !d || !c || IsExempt(d) || !HasSingleUse(d) ||
      d->HasExtraState() || (inst->GetSrcAbs(k) && !allowAbs)) {
    return false;
  }
  const bool cIsLiteral = c->IsLiteral();
  if (!cIsLiteral && !c->Is(IrOp::PixelInput)) return false;
  const bool uniform[2] = {d->GetSwizzle(1).IsUniform(), d->GetSwizzle(2).IsUniform()};
  if (!inst->GetSwizzle(o).IsUniform() || (!uniform[0] && !uniform[1]) || !inst->SrcUsesOnlyDefinedChannels(k, d)) {
    return false;
  }

  // j is the source of d that leaves it.
  u32 j = 0;
  const auto isInput = [&](u32 i) { return d->GetSrcDef(i) && d->GetSrcDef(i)->Is(IrOp::PixelInput); };
  const auto isLiteral = [&](u32 i) { return d->GetSrcDef(i) && d->GetSrcDef(i)->IsLiteral(); };
  const auto singleUse = [&](u32 i) {
    return d->GetSrcDef(i) && !IsExempt(d->GetSrcDef(i)) && HasSingleUse(d->GetSrcDef(i));
  };
  if (uniform[0] != uniform[1]) {
    j = uniform[0] ? 2 : 1;
  } else if (!cIsLiteral) {
    if (isInput(1) != isInput(2)) {
      j = isInput(1) ? 2 : 1;
    } else if (isInput(1)) {
      if (IsExempt(c) || !HasSingleUse(c) || singleUse(1) == singleUse(2)) return false;
      j = singleUse(1) ? 2 : 1;
    } else {
      if (isLiteral(1) == isLiteral(2)) return false;
      j = isLiteral(1) ? 2 : 1;
    }
  } else {
    if (isInput(1) == isInput(2)) return false;
    j = isInput(1) ? 2 : 1;
  }
  const u32 stays = 3 - j;

  // The target's answers are asked before anything changes; the modifiers of the read of d move into its sources.
  SCInstOperand leaving = d->Operand(j);
  SCInstOperand staying = d->Operand(stays);
  bool kNeg = inst->GetSrcNeg(k), kAbs = inst->GetSrcAbs(k);
  if (kAbs) {
    leaving.abs = staying.abs = true;
    leaving.neg = staying.neg = false;
    kAbs = false;
  }
  if (pushNeg && kNeg) {
    leaving.neg = !leaving.neg;
    staying.neg = !staying.neg;
    kNeg = false;
  }

  const SCInstOperand cRead = inst->Operand(o);
  SCInstOperand moved = leaving;
  moved.swizzle = ComposeSwizzle(leaving.swizzle, inst->GetSwizzle(k));
  if (!SCTarget::IsSrcLegal(inst, o, moved.def, moved.abs, moved.neg)) return false;
  Swizzle cSwizzle = Swizzle::Unused();
  cSwizzle.Set(kX, u32(std::max(cRead.swizzle.FirstUsedSelector(), 0)));
  SCInstOperand cInD = cRead;
  cInD.swizzle = cSwizzle;
  if (!SCTarget::IsSrcLegal(d, j, c, cInD.abs, cInD.neg)) return false;

  inst->SetSrcDef(o, moved.def);
  inst->SetOperandFrom(o, moved);
  Swizzle dRead = Swizzle::Unused();
  for (const u32 position : inst->WrittenChannels()) dRead.Set(position, kX);
  inst->Operand(k).swizzle = dRead;
  inst->Operand(k).neg = kNeg;
  inst->Operand(k).abs = kAbs;
  d->mask = ChannelMask(kChannelsX);
  d->SetSrcDef(j, c);
  d->SetOperandFrom(j, cInD);
  Swizzle stayingSwizzle = Swizzle::Unused();
  stayingSwizzle.Set(kX, u32(std::max(staying.swizzle.FirstUsedSelector(), 0)));
  staying.swizzle = stayingSwizzle;
  d->SetOperandFrom(stays, staying);
  inst->Block()->InsertBefore(inst, d);
  inst->Unit().rewrites.Count(RewriteCount::Regrouping);
  return true;
}

bool FoldAllLiteralSources(SCCompiler&, SCInst* inst) {
  const u32 count = NumOperationSrcs(inst);
  std::array<u32, kNumChannels> results{};
  const ChannelSet written = inst->WrittenChannels();
  if (written.Empty()) return false;
  for (const u32 k : OperandIndices{1, count}) {
    const SCInst* const literal = inst->GetSrcDef(k);
    if (!literal || !literal->IsLiteral()) return false;
    for (const u32 channel : written) {
      if (!literal->IsDeclChannelSet(inst->GetSwizzle(k)[channel])) return false;
    }
  }
  for (const u32 channel : written) {
    std::array<u32, 3> values{};
    for (const u32 k : OperandIndices{1, count}) {
      u32 bits = inst->GetSrcDef(k)->Literal().components[inst->GetSwizzle(k)[channel]].value;
      if (inst->GetSrcAbs(k)) bits &= ~kSignBit;
      if (inst->GetSrcNeg(k)) bits ^= kSignBit;
      values[k - 1] = bits;
    }
    const std::optional<u32> result = Evaluate(inst->Opcode(), values[0], values[1], values[2]);
    if (!result) return false;
    results[channel] = *result;
  }
  LiteralVector components = Splat(FloatLiteral(0));
  for (const u32 channel : kAllChannels) components[channel].value = results[written.First()];
  for (const u32 channel : written) components[channel].value = results[channel];

  SCInst* old[3] = {};
  for (const u32 k : OperandIndices{1, count}) {
    old[k - 1] = inst->GetSrcDef(k);
    inst->ResetOperand(k);
    inst->Operand(k).abs = inst->Operand(k).neg = false;
  }
  inst->ChangeOpcode(IrOp::Mov);
  inst->SetSwizzle(1, Swizzle::Identity());
  inst->SetSrcLiteral(1, components);
  for (SCInst* const def : old) Forget(def);
  return true;
}

Flags<AtUseResult> FloatAddSimplifyAtUse(const AtUseSite& site) {
  SCCompiler& compiler = site.compiler;
  SCInst* const inst = site.inst;
  if (compiler.IsOptionEnabled(Option::MergeCompareSelects) && MergeScaledCompareSelects(compiler, inst)) {
    return kRunAgain;
  }
  if (!compiler.IsOptionEnabled(Option::FloatAlgebra) || IsExempt(inst)) return kNoChange;
  if (ZeroRuleGateOpen(compiler, inst) && site.srcIndex <= inst->numSrcs) {
    if ((!site.user || !site.user->Is(inst->Opcode())) && ReassociateChain(site, LiteralFoldOf(inst->Opcode()))) {
      return kRunAgain;
    }
    for (const u32 k : {1u, 2u}) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && def->Is(inst->Opcode())) RegroupUniformOperands(compiler, inst, k, false, true);
    }
  }
  if (FuseMulAddToMad(compiler, inst)) return kNoChange;
  if (compiler.IsOptionEnabled(Option::FuseMulAdd) && FuseSingleUseMulAddInPlace(compiler, inst)) return kNoChange;
  if (compiler.IsOptionEnabled(Option::ChannelSumAsDot3) && ChannelSumAsDot3(compiler, inst)) return kNoChange;
  if (FuseScaledMoveAddToMad(compiler, inst)) return kNoChange;
  if (compiler.IsOptionEnabled(Option::ReassociateMadChains) && ReassociateMadChainAdd(compiler, inst)) {
    return inst->HasExtraSrc() ? kChanged : kChangedRunAgain;
  }
  if (compiler.IsOptionEnabled(Option::FuseDot3Add)) FuseDot3Add(compiler, inst);
  return kNoChange;
}

}  // namespace qor::sc
