// Adds and changes instructions in symbol form.
#include "compiler/cfg/symbol_builder.h"

namespace qor::sc {
namespace {

// An instruction stands once in a symbol's list of users, however many of its sources read that
// symbol, so ReplaceSrc asks here before it changes the list.
bool IsReadElsewhere(const SCInst* inst, u32 k) {
  for (const u32 other : inst->Srcs()) {
    if (other != k && inst->GetOperandSymbol(other) == inst->GetOperandSymbol(k)) return true;
  }
  return false;
}

}  // namespace

SCInst* SCSymbolBuilder::Insert(SCInst* inst) const {
  // Both branches place the instruction directly before `next_`, so repeated calls keep their
  // order; they differ in the neighbour whose source position it takes.
  if (takesPreviousPosition_) {
    next_->Block()->InsertAfter(next_->Prev(), inst);
  } else {
    next_->Block()->InsertBefore(next_, inst);
  }
  Unit().LinkInstOperands(inst);
  return inst;
}

SCIlSymbol* SCSymbolBuilder::Compute(IrOp op, ChannelMask mask, Sources srcs) const {
  return Emit(op, {Unit().NewTempSymbol(), mask}, srcs)->GetDstSymbol();
}

SCIlSource SCSymbolBuilder::LoadConstant(u32 buffer, const SCIlSource& vector) const {
  SCIlSymbol* const memory = Unit().symbols.GetOrCreate(RegType::ConstBuffer, i32(buffer));
  SCInst* const load = Emit(IrOp::LoadConstant, Unit().NewTempSymbol(), {memory, vector.Channel(kX)});
  load->Memory().buffer = buffer;
  return load->GetDstSymbol();
}

SCInst* SCSymbolBuilder::EmitFence(RegType memory) const {
  SCIlSymbol* const state = Unit().symbols.GetOrCreate(memory, 0);
  SCInst* const fence = Emit(IrOp::Fence, Unit().symbols.GetOrCreate(RegType::Fence, 0), {state});
  fence->Fence() = {.ordersLds = memory == RegType::Lds, .ordersGlobal = memory == RegType::Global};
  // Redefining the state from the fence's result makes whatever reads the state later depend on
  // the fence.
  Emit(IrOp::SecondaryResult, state, {fence->GetDstSymbol()});
  return fence;
}

SCIlSource SourceOf(const SCInst* inst, u32 k) {
  SCIlSource source;
  static_cast<SCInstOperand&>(source) = inst->Operand(k);
  return source;
}

void ReplaceSrc(SCInst* inst, u32 k, const SCIlSource& value) {
  // Must precede the binding, which overwrites the old symbol. If sources 1 and 2 both read `a`,
  // replacing source 1 leaves the instruction among the users of `a`; replacing source 2 as well
  // takes it out.
  if (inst->GetOperandSymbol(k) && !IsReadElsewhere(inst, k)) inst->GetOperandSymbol(k)->RemoveUse(inst);
  value.BindTo(inst, k);
  if (!IsReadElsewhere(inst, k)) inst->GetOperandSymbol(k)->AddUse(k, inst);
}

void AddSrc(SCInst* inst, const SCIlSource& value) {
  const u32 k = inst->GetNumSrcsBeforeExtra() + 1;
  // With sources 1 to 3, the third being the extra one, the extra moves to 4 and the new source
  // takes 3. That slot is cleared so that ReplaceSrc finds no old symbol there to release.
  inst->SetOperandFrom(++inst->numSrcs, inst->Operand(k));
  inst->Operand(k) = {};
  ReplaceSrc(inst, k, value);
}

void AddPreviousValueSrc(SCInst* inst) {
  inst->Operand(inst->numSrcs + 1) = {};
  inst->AppendSrc(inst->GetDstSymbol());
  inst->GetDstSymbol()->AddUse(inst->numSrcs, inst);
}

void ReplaceSymbolUses(SCIlSymbol* symbol, SCIlSymbol* replacement, Swizzle placement) {
  // A copy, because ReplaceSrc edits the symbol's own list during the walk.
  const SCArenaVector<SCInst*> users(symbol->Unit().Compiler().PassArena(),
                                     std::span(symbol->Users().begin(), symbol->Users().end()));
  for (SCInst* const user : Reversed(users)) {
    for (const u32 k : user->Srcs()) {
      if (user->GetOperandSymbol(k) != symbol) continue;
      // If `placement` maps x to y, a source that read x of `symbol` now reads y of `replacement`.
      // The new operand starts without modifiers, so abs and neg are carried over.
      SCIlSource value(replacement, ComposeSwizzle(placement, user->GetSwizzle(k)));
      value.abs = user->Operand(k).abs;
      value.neg = user->Operand(k).neg;
      ReplaceSrc(user, k, value);
    }
  }
}

}  // namespace qor::sc
