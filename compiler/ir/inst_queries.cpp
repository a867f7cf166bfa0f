// What passes ask about a middle-IR instruction.
#include <cmath>

#include "common/one_of.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Answers questions about one middle-IR instruction from its opcode traits, flags, destination and
// sources, and leaves the instruction unchanged. Operand 0 is the destination and sources count
// from 1. The small predicates build on each other: the shared register tests feed the test for a
// special destination channel, which feeds the plain and forwardable move tests. The tracing
// queries follow definitions backwards, through moves by source 1 and through partial writes by
// the extra source.
bool IsSharedRegType(RegType type) { return IsOneOf(type, RegType::Shared, RegType::SharedIndexed); }

namespace {

// The others are system values, which the hardware delivers in registers.
bool IsInterpolatedUsage(ChannelUsage usage) {
  using enum ChannelUsage;
  return !IsOneOf(usage, Position, Coverage, Face, FrontFace, SampleIndex, PrimitiveCoord, PrimitiveType, Ap, Usage26);
}

// Relaxed maths approximates every logarithm, a precise one too; otherwise only where the shader allows refactoring.
bool MayApproximateLogarithm(const SCInst* inst) {
  return inst->Unit().Compiler().IsOptionEnabled(Option::NonIeeeMath) || !inst->RequiresExactFloat();
}

bool IsUnscaledMove(const SCInst* inst) {
  // A clamp or an output scale would change the value on its way through, so such a move cannot be
  // skipped. Source 1 needs a definition because TraceMoveChain steps to it next.
  return inst->Is(IrOp::Mov) && !inst->Has(InstFlag::Clamp) && inst->outputScale == 0 && inst->GetSrcDef(1);
}

}  // namespace

bool SCInst::IsDeclarationLike() const { return Has(OpTrait::DeclarationLike); }

bool SCInst::IsSpecialDecl() const {
  using enum RegType;
  if (!Has(OpTrait::InputDeclaration)) return false;
  // Whether a fog input is interpolated like the others is for the target to say, and no target says it.
  if (Io().declaredType == InFog) {
    Unit().Compiler().Fail(SCError::Unsupported, "whether the target interpolates a fog input");
  }
  // For stage inputs of type StageIo the register type does not decide. One channel with a nonzero
  // mode and an interpolated usage is then enough.
  if (Io().declaredType != StageIo) return IsOneOf(Io().declaredType, In, InTexCoord, InColor0, InColor1);
  return std::any_of(Io().channels.begin(), Io().channels.end(),
                     [](ChannelSemantic channel) { return channel.mode != 0 && IsInterpolatedUsage(channel.usage); });
}

bool SCInst::HasDoubleResult() const {
  using enum IrOp;
  // The listed opcodes are in the double category but do not count as having a double result, so
  // the category alone cannot answer.
  return Info().category == OpCategory::Double && !Is(Op358, DToF, DFrexpExp, DToI, DToU, Op682, Op683);
}

// ---- The destination

bool SCInst::ReadsOneComponentPerSource() const {
  const ChannelSet written = WrittenChannels();
  if (written.Empty()) return true;
  for (const u32 k : FixedSrcs()) {
    const Swizzle swizzle = GetSwizzle(k);
    for (const u32 channel : written) {
      // With x and y written, a source swizzle of xxzw passes, while xyzw fails because y differs
      // from x. Each source is compared only with itself, so two sources may read different
      // components.
      if (swizzle[channel] != swizzle[written.First()]) return false;
    }
  }
  return true;
}

bool SCInst::IsSharedRegDst() const {
  return DstType() == RegType::Shared || (DstType() == RegType::SharedIndexed && Has(OpTrait::MoveLike));
}

bool SCInst::IsIndexRegDst() const {
  return Is(IrOp::SecondaryResult) && (IsIndexedByRegister(InfoOf(DstType()).indexing) || DstType() == RegType::Ar);
}

bool SCInst::IsSpecialTypeDst() const {
  using enum RegType;
  if (numSrcs == 0) return false;
  if (DstType() == RegType::Gds) return !Is(IrOp::GdsAppend, IrOp::GdsConsume);
  return IsOneOf(DstType(), RegType::Memory, Array, P, Global, Lds, RegType::Uav);
}

bool SCInst::HasSpecialDstChannel() const {
  return mask.HasConstantChannel() && (IsFlaggedTypeDst() || IsSharedRegDst());
}

// ---- The sources

bool SCInst::ReadsIndexedOutput() const {
  return Is(IrOp::SecondaryResult) && IsOneOf(GetSrcType(1), RegType::OutputLoopIndexed, RegType::OutputIndexed);
}

bool SCInst::ReadsOwnSharedReg() const {
  if (!IsSharedRegDst()) return false;
  // Register numbers are not compared for an indexed destination; the answer is yes whatever the
  // sources are.
  if (DstType() == RegType::SharedIndexed) return true;
  for (const u32 k : Srcs()) {
    const SCInstOperand& src = Operand(k);
    // A source with a definition is judged by what that definition writes, and one without by the
    // register that the operand itself names.
    if (src.def ? src.def->IsSharedRegDst() && src.def->Dst().regNum == Dst().regNum
                : src.regType == DstType() && src.regNum == Dst().regNum) {
      return true;
    }
  }
  return false;
}

u32 SCInst::FindSrcFromLdsQueue() const {
  for (const u32 k : FixedSrcs()) {
    if (GetSrcDef(k) && GetSrcType(k) == RegType::LdsQueue) return k;
  }
  // Zero can stand for "none" because operand 0 is the destination.
  return 0;
}

// ---- Moves

bool SCInst::IsPlainMove() const {
  for (const u32 k : FixedSrcs()) {
    if (HasSrcModifier(k)) return false;
  }
  // The opcode is not tested here, so callers must know that they hold a move; IsForwardableMove
  // checks the MoveLike trait first.
  return !HasExtraState() && !HasSpecialDstChannel() && GetOperandIndexing(0) == RegIndexing::None;
}

bool SCInst::IsPlainMoveIdentitySwizzle() const {
  for (const u32 k : FixedSrcs()) {
    if (!GetSwizzle(k).IsIdentity()) return false;
  }
  return IsPlainMove();
}

bool SCInst::AllSrcsSameDef() const {
  for (const u32 k : Srcs()) {
    // A source without a definition makes the answer no, even if the others lack one too. With no
    // sources at all the answer is yes.
    if (!GetSrcDef(k) || GetSrcDef(k) != GetSrcDef(1)) return false;
  }
  return true;
}

bool SCInst::IsForwardableMove() const {
  return Has(OpTrait::MoveLike) && !flags.HasAny(InstFlag::PinnedDst | InstFlag::HasExtraSrc) &&
         !IsSharedRegType(DstType()) && !IsSharedRegType(GetSrcType(1)) && IsPlainMove();
}

bool SCInst::IsForwardableIdentityMove() const { return IsForwardableMove() && GetSwizzle(1).IsIdentity(); }

TracedValue SCInst::TraceMoveChain(Swizzle swizzle, bool trackModifiers) {
  TracedValue value{this, swizzle};
  // The walk ends at the first definition that is not an unscaled move, or that does not compute
  // every channel still wanted.
  while (IsUnscaledMove(value.def) && value.def->mask.Computed().HasAll(value.swizzle.ChannelsRead())) {
    const SCInstOperand& src = value.def->Operand(1);
    // Callers that do not track modifiers would never learn of this one, so the walk stops in
    // front of it.
    if (!trackModifiers && (src.abs || src.neg)) break;
    // An absolute value hides the modifiers inside it.
    if (!value.abs) {
      // Two negations cancel. For -|v| where v is a move of -w, the first step sets both neg and
      // abs, and the second step's neg is skipped, because |-w| equals |w|.
      value.neg ^= src.neg;
      value.abs = src.abs;
    }
    // The wanted channels are renamed to those of the move's source: if y is wanted and the move
    // reads its source as zwxy, the search goes on for w.
    value.swizzle = ComposeSwizzle(src.swizzle, value.swizzle);
    value.def = src.def;
  }
  return value;
}

TracedValue SCInst::FindChannelSource(Swizzle swizzle, bool trackModifiers) {
  const ChannelSet wanted = swizzle.ChannelsRead();
  SCInst* writer = this;
  while (writer && !writer->WrittenChannels().HasAny(wanted)) writer = writer->GetExtraSrcDef();
  // The nearest writer must supply all wanted channels. If xy is wanted and it writes only x, no
  // single definition holds the value, so tracing starts from this instruction.
  if (!writer || !writer->WrittenChannels().HasAll(wanted)) writer = this;
  return writer->TraceMoveChain(swizzle, trackModifiers);
}

bool SCInst::RequiresExactFloat() const { return Has(InstFlag::Precise) || unit_->Compiler().RequiresExactFloat(); }

SCInst* SCInst::FindLogarithmOfChannel(u32 channel) {
  for (SCInst* inst = this; inst && inst->Is(IrOp::Log2Clamp, IrOp::Log2); inst = inst->GetExtraSrcDef()) {
    // This ends the search, even if an instruction further along the chain computes the channel.
    if (inst->GetSrcNeg(1) || inst->Has(InstFlag::Clamp)) break;
    if (inst->Is(IrOp::Log2) && !MayApproximateLogarithm(inst)) break;
    if (inst->mask.SingleChannel() == i32(channel)) return inst;
  }
  return nullptr;
}

// ---- Others

Condition SCInst::GetCompareCondition() const {
  // These branches carry their condition as data; for other instructions the opcode implies it.
  // The qualifier is needed because the member hides the free function of the same name.
  return Is(IrOp::IfCompare, IrOp::IfTest, IrOp::IfBool) ? Branch().condition : sc::GetCompareCondition(opcode_);
}

bool SCInst::Dominates(const SCInst* other) const {
  // Within a block, walking back from the other instruction must meet this one. An instruction
  // therefore dominates itself.
  if (block_ == other->block_) {
    while (other && other != this) other = other->Prev();
    return other != nullptr;
  }
  // Across blocks, this block must lie on the other's chain of immediate dominators.
  const SCBlock* dominator = other->block_;
  while (dominator && dominator != block_) dominator = dominator->idom;
  return dominator != nullptr;
}

bool CanFoldFloatInsts(const SCInst* inst, const SCInst* receiver) {
  const auto isStrict = [](const SCInst* i) { return i->Has(OpTrait::FloatModeSensitive) && i->RequiresExactFloat(); };
  // A receiver that is not strict accepts anything. A strict one needs a strict partner whose
  // result is of the same width, double or not.
  return !isStrict(receiver) || (isStrict(inst) && inst->HasDoubleResult() == receiver->HasDoubleResult());
}

i32 ScaleFactorToShift(float factor) {
  constexpr i32 kMaxShift = 3;
  for (i32 shift = -kMaxShift; shift <= kMaxShift; ++shift) {
    // Powers of two are exact in a float, so equality is reliable: 8 gives 3 and 0.125 gives -3.
    // Both 1 and an unsupported factor such as 3 give 0, so the result alone does not tell them
    // apart.
    if (factor == std::ldexp(1.0f, shift)) return shift;
  }
  return 0;
}

}  // namespace qor::sc
