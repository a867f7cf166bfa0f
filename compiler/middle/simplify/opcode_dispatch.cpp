// Finds the rule of an instruction's opcode, and applies what it says about each channel.
#include "compiler/middle/simplify/constant_folding.h"
#include "compiler/middle/simplify/rules/rules.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

constexpr u32 kMaxRounds = 16;

Rule* RuleOf(IrOp op) {
  using enum IrOp;
  // clang-format off
  switch (op) {
    case FAdd: case FAdd50:             return SimplifyFloatAdd;
    case FMul: case FMulLegacy:         return SimplifyFloatMul;
    case FMad: case FMadLegacy:         return SimplifyFloatMad;
    case And:                           return SimplifyAnd;
    case Or: case Xor: case IAdd:       return SimplifyWithZeroSrc;
    case Shl: case IShr: case UShr:     return SimplifyShift;
    case IMul: case UMul:               return SimplifyIntegerMul;
    case UDivByConstant:                return SimplifyUDiv;
    case UModByConstant:                return SimplifyUMod;
    case FSelectEq: case FSelectGe: case FSelectGt: case Select: case ISelectGt: case ISelectGe:
                                        return SimplifySelect;
    case FSetEq: case FSetGt: case FSetGe: case FSetNe: case FMaskEq: case FMaskGt: case FMaskGe: case FMaskNe:
    case FEq: case FGt: case FGe: case FNe: case IEq: case IGt: case IGe: case UGt: case UGe: case INe:
                                        return SimplifyCompareSet;
    default:                            return nullptr;
  }
  // clang-format on
}

// On a move, the modifiers of an integer instruction would become those of a float.
bool HasIntegerModifiers(const SCInst* inst) {
  if (!inst->Has(TargetOpFlag::Integer)) return false;
  return inst->HasExtraState() || inst->HasSrcModifier(1) || inst->HasSrcModifier(2) || inst->HasSrcModifier(3);
}

bool MaySplitChannels(const SCSimplifyContext& context) {
  return context.Has(Option::PresplitChannels) || context.Has(Option::SplitIntoScalars);
}

// Leaves the instruction only this channel, if that is possible. The rest is simplified when its turn comes.
bool IsolateChannel(SCSimplifyContext& context, u32 channel) {
  if (MaySplitChannels(context)) context.SplitInstForChannel(channel);
  return context.Inst()->mask.Computed() == ChannelSet::Of(channel);
}

// The instruction stays, but its readers learn which channels are constants.
void RecordFoldedChannels(SCSimplifyContext& context, const ConstantVector& results) {
  if (!MayRewrite(context)) return;
  for (const u32 channel : results.known) context.FoldedChannels().Set(channel, results.values[channel]);
}

// Whether the instruction became a move of its constants. A partly folded instruction gives a known channel an
// instruction of its own only in the walk that builds SSA form: later walks keep the instruction whole.
bool FoldConstantResult(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  SCNumberingCounts& counts = context.Unit().numbering;
  const ConstantVector results = FoldConstants(context);
  if (results.known.Empty()) return false;
  if (results.known.HasAll(inst->mask.Computed())) {
    if (context.ReplaceByConstants(results)) return true;
    if (!MaySplitChannels(context)) {
      ++counts.failedConstantReplacements;
      return false;
    }
  }
  if (!MaySplitChannels(context) || !context.Numbering().buildsSsa) {
    RecordFoldedChannels(context, results);
    return false;
  }
  context.SplitInstForChannel(results.known.First());
  if (!results.known.HasAll(inst->mask.Computed())) {
    RecordFoldedChannels(context, results);
    return false;
  }
  if (!context.ReplaceByConstants(results)) {
    ++counts.failedConstantReplacements;
    return false;
  }
  ++counts.rewrites;
  return true;
}

// The rules of the float products and of the selects, and those of the compares that set a value, look at the
// channels one by one only while the client's limit allows rewrites; the former only where the channels read
// different selectors of a source, since otherwise the rules of the whole instruction have answered for each.
bool MayApplyChannelRules(const SCSimplifyContext& context, Rule* rule) {
  const SCInst* const inst = context.Inst();
  const bool isProductOrSelect = rule == SimplifyFloatMul || rule == SimplifyFloatMad || rule == SimplifySelect;
  if (isProductOrSelect && inst->ReadsOneComponentPerSource()) return false;
  return (!isProductOrSelect && rule != SimplifyCompareSet) || MayRewrite(context);
}

// The simpler forms of the channels of one instruction.
class ChannelForms {
 public:
  ChannelForms(SCSimplifyContext& context, Rule* rule) : context_(context), inst_(context.Inst()), rule_(rule) {
    for (const u32 channel : inst_->mask.Computed()) {
      const MaybeSimpler form = rule({context, channel});
      if (form) forms_[channel] = *form;
      found_.Set(channel, form.has_value());
    }
  }

  // Whether the instruction changed.
  bool Apply() {
    if (found_.Empty()) return false;
    if (!AllAgree()) {
      if (!MayApplyChannelRules(context_, rule_)) return false;
      if (!IsolateChannel(context_, found_.First())) {
        RecordConstants();
        return false;
      }
    }

    const SimplerForm& form = forms_[found_.First()];
    if (WasDecidedByClasses()) ++context_.Unit().signClassDecisions;
    if (form.op == IrOp::Mov && form.terms[0].IsConstant()) {
      context_.ReplaceByLiteral(ConstantsOf(0));
    } else if (form.op == IrOp::Mov) {
      context_.ReplaceWith(form.op, {MakeSrc(0)});
    } else if (IsKnownProductPlusSrc3(form)) {
      AddKnownProduct();
    } else {
      context_.ReplaceWith(form.op, {MakeSrc(0), MakeSrc(1)});
    }
    inst_->outputScale = i8(inst_->outputScale + form.scale);
    return true;
  }

 private:
  // They may differ in the values of their constants.
  static bool HaveSameShape(const SimplerForm& a, const SimplerForm& b) {
    const auto isAlike = [](Term x, Term y) { return x.k == y.k && x.abs == y.abs && x.neg == y.neg; };
    return a.op == b.op && a.scale == b.scale && isAlike(a.terms[0], b.terms[0]) && isAlike(a.terms[1], b.terms[1]);
  }

  // Of the channels that the instruction still computes.
  bool WasDecidedByClasses() const {
    for (const u32 channel : inst_->mask.Computed()) {
      if (forms_[channel].byComputedClasses) return true;
    }
    return false;
  }

  bool AllAgree() const {
    for (const u32 channel : inst_->mask.Computed()) {
      if (!found_.Has(channel) || !HaveSameShape(forms_[channel], forms_[found_.First()])) return false;
    }
    return true;
  }

  bool IsKnownProductPlusSrc3(const SimplerForm& form) const {
    const Term addend = form.terms[1];
    return inst_->Is(IrOp::FMad, IrOp::FMadLegacy) && form.op == IrOp::FAdd && form.terms[0].IsConstant() &&
           addend.k == 3 && !addend.abs && !addend.neg;
  }

  // The product is read from a float literal that holds it, or negated from one that holds its negation; where there
  // is neither, from the pool's literal of its bits.
  void AddKnownProduct() const {
    const ConstantVector product = ConstantsOf(0);
    for (const auto& [values, negate] : {std::pair{product, false}, std::pair{NegatedFloats(product), true}}) {
      Swizzle swizzle = Swizzle::IdentityOn(inst_->mask.Computed());
      if (SCInst* const literal = context_.FindLiteralDef(values, swizzle))
        return context_.ReplaceByAddOfLiteral(literal, swizzle, negate);
    }
    const SCInstOperand pooled = MakeSrc(0);
    context_.ReplaceByAddOfLiteral(pooled.def, pooled.swizzle, false);
  }

  ConstantVector ConstantsOf(u32 index) const {
    ConstantVector constants;
    for (const u32 channel : inst_->mask.Computed()) constants.Set(channel, forms_[channel].terms[index].bits);
    return constants;
  }

  SCInstOperand MakeSrc(u32 index) const {
    const Term term = forms_[found_.First()].terms[index];
    if (term.IsConstant()) return context_.Literal(ConstantsOf(index));
    SCInstOperand src =
        inst_->HasScalarLayout() ? context_.SrcChannel(term.k, ScalarSrcPosition(term.k)) : context_.Src(term.k);
    src.neg = (src.neg && !term.abs) != term.neg;
    src.abs |= term.abs;
    return src;
  }

  // The instruction stays, but its readers learn which channels are constants.
  void RecordConstants() const {
    if (inst_->HasExtraState()) return;
    for (const u32 channel : found_) {
      const Term term = forms_[channel].terms[0];
      if (forms_[channel].op != IrOp::Mov || term.abs || term.neg) continue;
      const std::optional<u32> bits = term.IsConstant() ? term.bits : ChannelView(context_, channel).Constant(term.k);
      if (bits) context_.FoldedChannels().Set(channel, *bits);
    }
  }

  SCSimplifyContext& context_;
  SCInst* inst_;
  Rule* rule_;
  std::array<SimplerForm, kNumChannels> forms_{};
  ChannelSet found_;
};

// The divisors that no rule has taken.
bool ReduceDivision(SCSimplifyContext& context) {
  if (!context.Inst()->Is(IrOp::UDivByConstant, IrOp::UModByConstant) || !context.Has(Option::DivideByConstant)) {
    return false;
  }
  for (const u32 channel : context.Inst()->mask.Computed()) {
    const std::optional<u32> divisor = context.SrcConstant(2, channel);
    if (!divisor) continue;
    // The multiply takes one channel at a time, whatever the options say about splitting.
    context.SplitInstForChannel(channel);
    if (context.Inst()->mask.Computed().Count() != 1) return false;
    if (*divisor == 0 || std::has_single_bit(*divisor)) return true;
    ExpandDivisionByConstant(context, *divisor);
    return true;
  }
  return false;
}

// x + 0 carries nothing, so the reader of its carry becomes a constant and no longer holds the add in place.
void ReleaseCarry(SCSimplifyContext& context) {
  SCInst* const add = context.Inst();
  if (!add->Is(IrOp::IAdd) || add->Next()->GetOperandSymbol(1) != add->GetDstSymbol()) return;
  const ChannelSet channels = add->mask.Computed();
  if (GetUniformSrcConstant(context, 1, channels) == 0u || GetUniformSrcConstant(context, 2, channels) == 0u) {
    add->FoldWithCarry(0, 0);
  }
}

bool SimplifyOnce(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (inst->Has(OpTrait::MoveLike)) return false;
  if (FoldConstantResult(context)) return true;

  if (inst->Is(IrOp::FMaxLegacy, IrOp::FMinLegacy)) return SimplifyMinMax(context);
  Rule* const rule = RuleOf(inst->Opcode());
  if (!rule || inst->modes != ResultModes() || HasIntegerModifiers(inst)) return false;
  CancelDoubleNegation(inst);
  return ChannelForms(context, rule).Apply() || ReduceDivision(context);
}

}  // namespace

bool SimplifyByOpcode(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  // A value of its own that no channel is written of: no rule has anything to work on.
  if (inst->Has(InstFlag::DstIsSymbol) && inst->WrittenChannels().Empty()) return false;
  if (!inst->Has(TargetOpFlag::Alu) || inst->HasSurplusSrcs() || inst->IsSharedRegDst()) return false;
  if (context.HasSecondaryResult()) ReleaseCarry(context);
  if (context.HasSecondaryResult()) return false;

  u32 rounds = 0;
  while (rounds < kMaxRounds && SimplifyOnce(context)) ++rounds;
  return rounds != 0;
}

}  // namespace qor::sc
