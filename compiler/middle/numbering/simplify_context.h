// One instruction as the simplifiers see it: what is known about its sources, and the ways to rewrite it.
//
// Every source is linked to its definition by now, and every answer is worked out from the instruction as it stands.
// No uses are kept, and nothing reads the instruction yet.
#pragma once

#include "compiler/middle/numbering/value_numbering.h"

namespace qor::sc {

class SCSimplifyContext {
 public:
  using Sources = std::initializer_list<SCInstOperand>;

  SCSimplifyContext(SCValueNumbering& numbering, SCInst* inst) : numbering_(numbering), inst_(inst) {}

  SCInst* Inst() const { return inst_; }
  SCShaderUnit& Unit() const { return numbering_.Unit(); }
  SCValueNumbering& Numbering() const { return numbering_; }
  SCValueTable& Table() const { return numbering_.Table(); }
  bool Has(Option option) const { return Unit().Compiler().IsOptionEnabled(option); }
  // Whether a rewrite must keep the instruction's float results to the bit.
  bool IsExact() const { return inst_->RequiresExactFloat(); }
  // The next instruction reads a carry or the like from this one, which therefore has to stay what it is.
  // An index register has the same opcode, but takes an ordinary value.
  bool HasSecondaryResult() const {
    const SCInst* const next = inst_->Next();
    return next && next->Is(IrOp::SecondaryResult) && !next->IsIndexRegDst();
  }

  // ---- Sources. A position is a channel of the operation, before the swizzle.

  // Where source k is read for this channel of the result.
  u32 SrcPosition(u32 k, u32 channel) const { return inst_->HasScalarLayout() ? ScalarSrcPosition(k) : channel; }
  // The size in bytes of the floats that the modifiers of source k act on.
  u32 SrcWidth(u32 k) const;

  // The modifiers are applied to a constant, and left out of any other value.
  ValueNumber SrcValue(u32 k, u32 position) const {
    return SrcValueThrough(k, position, inst_->GetSwizzle(k)[position]);
  }
  // What source k would have at the position if it read the selector there.
  ValueNumber SrcValueThrough(u32 k, u32 position, u32 selector) const {
    SCInst* const def = inst_->GetSrcDef(k);
    if (!def || selector >= kNumChannels || inst_->HasSrcModifier(k) || numbering_.IsSecondRun())
      return SrcValueThroughInFull(k, position, selector);
    return numbering_.Table().Refine(numbering_.ValuesOf(def).numbers[selector]);
  }
  std::optional<u32> SrcConstant(u32 k, u32 position) const {
    const ValueNumber value = SrcValue(k, position);
    return IsConstant(value) ? std::optional(numbering_.Table().BitsOf(value)) : std::nullopt;
  }
  // The modifiers that are still to be applied to a value of source k, as two bits.
  u32 SrcModifiersOf(u32 k, ValueNumber value) const {
    return IsConstant(value) ? 0 : u32{inst_->GetSrcAbs(k)} << 1 | inst_->GetSrcNeg(k);
  }
  // Modifiers included.
  bool SrcChannelsEqual(u32 position, u32 a, u32 b) const;
  // The source whose value a move, or a select with a constant condition, passes on in the channel. 0 for other
  // instructions.
  u32 PassedSrc(u32 channel) const;

  // As the instruction reads the source, modifiers included. The second leaves out what branches have shown, and what
  // the source's definition tells beyond the value, as the propagation of classes from sources to results does.
  ValueClasses SrcClasses(u32 k, u32 position) const { return Classify(k, position, true); }
  ValueClasses SrcClassesAnywhere(u32 k, u32 position) const { return Classify(k, position, false); }

  // ---- Making sources

  SCInstOperand Src(u32 k) const { return inst_->Operand(k); }
  // Source k, with what it has at one position in all four.
  SCInstOperand SrcChannel(u32 k, u32 position) const;
  static SCInstOperand Read(SCInst* def, Swizzle swizzle = {}) { return {.def = def, .swizzle = swizzle}; }
  SCInstOperand Literal(LiteralComponent component) const;
  // Uses the positions where the values are known.
  SCInstOperand Literal(const ConstantVector& values) const;
  // The float literal of the target's class that holds the values at these positions; none for no position, or where
  // a value is not known.
  std::optional<SCInstOperand> FloatLiteral(const ConstantVector& values, ChannelSet positions) const;

  // Puts a new instruction before this one and simplifies it. The result has its value in the channels of the mask.
  SCInst* Emit(IrOp op, ChannelMask mask, Sources srcs, SCInst* previous = nullptr);
  // The same for one channel, which the result reads at every position.
  SCInstOperand Compute(IrOp op, u32 channel, Sources srcs) {
    return Read(Emit(op, ChannelMask::Of(channel), srcs), Swizzle::Replicate(channel));
  }

  // ---- Rewrites. The destination, its mask and the previous value stay.

  // The result modifiers stay too.
  void ReplaceWith(IrOp op, Sources srcs);
  void ReplaceBySrc(u32 k);
  // These two give the final result, so they drop the clamp and the output scale; the result modes stay. Known
  // results are read from the float literal that holds them in the channels written; where there is none, from the
  // one that holds their negations, negated. Where neither is there and the channels written hold one constant, the
  // constant's record tells where to read it: a literal of its own for a constant that may stand inline, the channel
  // of the literal that produces it otherwise, and for a derived form the constant that it derives from, negated or
  // scaled as the form says. A new literal holds the results that none of these can give. False where no channel is
  // written or a channel written has no known value, and nothing changes.
  void ReplaceByDef(SCInst* def, Swizzle swizzle, bool negate = false);
  // The bits of an integer kind are held as they are, in a literal of that kind.
  bool ReplaceByConstants(const ConstantVector& values, LiteralKind kind = LiteralKind::Float);
  // A move of the values in the channels written, which the clamp and the output scale still act on.
  bool ReplaceByLiteral(const ConstantVector& values);
  // A move of the channel of the literal that produces the constant, in every position, negated where the literal
  // holds its negation. The result modifiers stay.
  void ReplaceByProducerChannel(const SCConstantRecord& record);
  // literal + source 3, of a multiply-add whose product is known. The result modifiers stay.
  void ReplaceByAddOfLiteral(SCInst* literal, Swizzle swizzle, bool negate);
  // The float literal that is there already and holds the known values at the positions that the swizzle uses,
  // which it then reads them from; null where there is none, or where no position is used.
  SCInst* FindLiteralDef(const ConstantVector& values, Swizzle& swizzle) const;
  // The result is what the destination held: nothing is written, and source k's definition, unless the instruction
  // already has one, becomes the previous value in the channels that the definition writes.
  void KeepPreviousValue(u32 k);

  // Leaves the instruction only this channel. A copy behind it, which is visited next, writes the others into the
  // destination; where that is no value of its own, the instruction writes its channel into a temporary of its own.
  void SplitInstForChannel(u32 channel);

  // Channels whose final results are known although the instruction stays. Value numbering takes them over.
  ConstantVector& FoldedChannels() { return folded_; }
  const ConstantVector& FoldedChannels() const { return folded_; }

 private:
  // The above for every source: a constant selector, a source without a definition, or one with modifiers.
  ValueNumber SrcValueThroughInFull(u32 k, u32 position, u32 selector) const;
  ValueNumber ResolveSecondRunValue(u32 k, u32 position, u32 selector, ValueNumber value) const;
  ValueClasses Classify(u32 k, u32 position, bool usesFacts) const;
  bool ReplaceByExistingLiteral(const ConstantVector& values);
  bool ReplaceByRecordedConstant(const ConstantVector& values);
  bool ReplaceByMarkedConstant(const SCConstantRecord& record);
  ValueClasses WithWrittenClasses(ValueClasses classes, u32 k, u32 position) const;

  SCValueNumbering& numbering_;
  SCInst* inst_;
  ConstantVector folded_;
};

// The floats of the known channels with their signs flipped.
ConstantVector NegatedFloats(const ConstantVector& values);

// What the output scale of the instruction makes of a float.
u32 ScaleResult(const SCInst* inst, u32 bits);
// What the output scale and the clamp of the instruction make of a float.
u32 ApplyResultModifiers(const SCInst* inst, u32 bits);

// Makes source k read these constants at the positions where they are known, without modifiers.
void SetSrcConstants(SCInst* inst, u32 k, const ConstantVector& values, LiteralKind kind = LiteralKind::Integer);

}  // namespace qor::sc
