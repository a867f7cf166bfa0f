// Lets instructions read what moves read.
#include "compiler/middle/numbering/move_propagation.h"

#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/source_queries.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// A move's modifiers act on 32-bit floats.
bool TakesFloatModifiers(const SCSimplifyContext& context, u32 k) {
  const SCInst* const inst = context.Inst();
  if (context.SrcWidth(k) != sizeof(float) || GetDirectSourceNumberKind(inst, k) != NumberKind::Float) return false;
  if (inst->Is(IrOp::Ldexp) || TargetInfoOf(inst->Opcode()).Is64Bit() || !inst->Has(TargetOpFlag::Alu)) return false;
  return inst->Has(OpTrait::FloatModeSensitive) || inst->Has(OpTrait::MoveLike) ||
         inst->Is(IrOp::FEq, IrOp::FNe, IrOp::FGt, IrOp::FGe);
}

// The instruction of the chain that writes all of these channels, or null.
SCInst* FindOnlyWriter(SCValueNumbering& numbering, SCInst* def, ChannelSet channels) {
  const SCChannelValues& values = numbering.ValuesOf(def);
  SCInst* const writer = values.writers[channels.First()];
  for (const u32 channel : channels) {
    if (values.writers[channel] != writer) return nullptr;
  }
  return writer;
}

// Constants and stage inputs stay behind their moves. A register that the loop counter indexes is read in place only
// in the block of the move, where the counter is the same; one that a register indexes is not read in place. Nor is a
// register that the threads of a group share: the move reads it at one moment, and another thread may write it. A
// value that a hardware register holds is read through its move too, which puts it in a value before a later write of
// the register can reach it.
bool IsReadInPlace(const SCInst* source, const SCInst* move, const SCInst* reader) {
  const SCIlRegTypeInfo& type = InfoOf(source->DstType());
  if (type.flags.HasAny(RegTypeFlag::Constant | RegTypeFlag::Input) || IsSharedRegType(source->DstType())) {
    return false;
  }
  if (source->flags.HasAny(InstFlag::PinnedDst | InstFlag::TargetDstReg)) return false;
  return type.indexing == RegIndexing::None || (IsIndexedByLoop(type.indexing) && move->Block() == reader->Block());
}

bool IsTransparentMove(const SCInst* move, const SCInst* reader) {
  if (!move->Has(OpTrait::MoveLike) || !move->IsFlaggedTypeDst() || move->Has(InstFlag::TargetDstReg)) return false;
  if (move->HasExtraState() || move->mask.HasConstantChannel()) return false;
  const SCInst* const source = move->GetSrcDef(1);
  return source && IsReadInPlace(source, move, reader);
}

// An absolute value hides the modifiers inside it.
SCInstOperand ReadThrough(const SCInstOperand& outer, const SCInstOperand& inner) {
  return {.def = inner.def,
          .swizzle = ComposeSwizzle(inner.swizzle, outer.swizzle),
          .abs = outer.abs || inner.abs,
          .neg = outer.abs ? outer.neg : outer.neg != inner.neg};
}

// The chain starts at a flagged result, and a transparent move reads one: each definition it reaches is one.
bool PropagateOneMove(SCSimplifyContext& context, u32 k, ChannelSet positions) {
  SCInst* const inst = context.Inst();
  const ChannelSet read = inst->GetSwizzle(k).ChannelsRead(positions);
  assert(inst->GetSrcDef(k)->IsFlaggedTypeDst());
  if (read.Empty()) return false;
  SCInst* const writer = FindOnlyWriter(context.Numbering(), inst->GetSrcDef(k), read);
  if (!writer) return false;
  inst->SetOperandDef(k, writer);
  if (!IsTransparentMove(writer, inst) || (writer->HasSrcModifier(1) && !TakesFloatModifiers(context, k))) return false;

  SCInstOperand src = ReadThrough(inst->Operand(k), writer->Operand(1));
  if (!inst->HasScalarLayout()) src.swizzle = src.swizzle.RestrictedTo(positions);
  if (!SCTarget::IsSrcLegal(inst, k, src.def, src.abs, src.neg) || !SCTarget::IsSrcSwizzleLegal(inst, k, src.swizzle)) {
    return false;
  }
  inst->SetOperandFrom(k, src);
  ++context.Unit().numbering.propagatedSrcs;
  return true;
}

}  // namespace

// The channels that the later instruction leaves unwritten are undefined, and its readers may read them. An earlier
// memory access that stood for it would then be made to read them: they may lie past the end of the buffer, where a
// formatted load gives nothing in any channel.
bool MayStandFor(const SCInst* earlier, const SCInst* later) {
  return !earlier->Has(OpTrait::MemAccess) || later->WrittenChannels().HasAll(earlier->WrittenChannels());
}

SCInst* ForwardMove(SCSimplifyContext& context) {
  const SCInst* const move = context.Inst();
  SCNumberingCounts& counts = context.Unit().numbering;
  if (!move->IsForwardableMove() || !context.Has(Option::SimplifyValues)) return nullptr;
  if (counts.forwardedMoves >= context.Unit().Compiler().limits.copyPropagations) return nullptr;

  SCInst* const source = move->GetSrcDef(1);
  const bool isIdentity = move->GetSwizzle(1).Covers(Swizzle::IdentityOn(move->WrittenChannels()));
  // What a register holds from before the program runs is read through the move, which puts it in a value.
  if (!isIdentity || !source || InfoOf(source->DstType()).Has(RegTypeFlag::Fixed)) return nullptr;
  if (!MayStandFor(source, move)) return nullptr;
  ++counts.forwardedMoves;
  // What the move contributed to, the value now does.
  if (move->Has(InstFlag::Needed)) source->Set(InstFlag::Needed);
  return source;
}

void PropagateMoveSources(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (NamesItsSrcs(inst)) return;
  for (const u32 k : OperandIndices{1, inst->GetNumSrcsBeforeExtra()}) {
    // A value that is no flagged result leaves its readers as they are, whichever channels they read.
    if (!inst->GetSrcDef(k) || !inst->GetSrcDef(k)->IsFlaggedTypeDst()) continue;
    const ChannelSet positions = inst->GetSrcChannelUsage(k);
    // Each step reads an earlier definition, so the chain ends; it ends also at a value that is no flagged result,
    // whose channels have no writers of their own.
    while (inst->GetSrcDef(k)->IsFlaggedTypeDst() && PropagateOneMove(context, k, positions)) {
    }
  }
}

}  // namespace qor::sc
