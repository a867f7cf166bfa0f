// Editing the operands of a middle-IR instruction, and the def-use bookkeeping that goes with it.
//
// A user list holds instructions, not positions, so an operand that moves within its instruction needs no bookkeeping.
#include "compiler/ir/inst.h"
#include "compiler/ir/target_rules.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Operand 0 is the destination, and the sources run from 1 to numSrcs: the fixed ones of the
// opcode, then any surplus ones, then the extra source if HasExtraSrc is set. Edits that insert or
// remove sources shift the others to keep that order. Plain setters write just the operand, while
// SetSrcDef and LeaveUsersOf also keep the user list and use count of a definition in step when
// the unit keeps uses. Code that drops an operand must therefore leave the users before it
// overwrites the slot.
u32 SCInst::CountFixedSrcsInFull() const {
  if (Has(OpTrait::VariableSrcs)) return Is(IrOp::RingWrite) && numSrcs >= 2 ? numSrcs - 1 : numSrcs;
  return Info().numSrcs + (IsUavAccess() && GetResourceSrcIndex() > 0);
}

void SCInst::GrowOperands(u32 count) {
  // At least doubles: from a capacity of 4, a count of 5 gives 8 and a count of 10 gives 10.
  // References to operands taken earlier still point at the old array.
  const u32 capacity = std::max(count, 2 * capacity_);
  SCInstOperand* const operands = unit_->Arena().NewArray<SCInstOperand>(capacity);
  std::copy_n(operands_, capacity_, operands);
  operands_ = operands;
  capacity_ = capacity;
}

void SCInst::MoveOperands(u32 from, u32 to, u32 count) {
  for (u32 step = 0; step < count; ++step) {
    // Ranges may overlap, so the copy starts at the end that would be overwritten first. Moving 2
    // and 3 up by one copies 3 to 4, then 2 to 3.
    const u32 i = to < from ? step : count - 1 - step;
    SetOperandFrom(to + i, Operand(from + i));
  }
}

// ---- Opcode

void SCInst::SetOpcode(IrOp op) {
  if (!HasDescriptor(op)) unit_->Compiler().Fail(SCError::Internal, "an opcode without a descriptor");
  opcode_ = op;
  BindDescriptor();
}

// Keeps the sources behind the fixed ones. Going from 3 fixed sources plus an extra one to 2 fixed
// resets operand 3, moves operand 4 into its place and leaves numSrcs at 3.
void SCInst::ChangeOpcode(IrOp op) {
  // Counted before SetOpcode, which binds the descriptor of the new opcode.
  const u32 oldFixed = std::min(GetNumFixedSrcs(), GetNumSrcsBeforeExtra());
  const u32 surplus = numSrcs - oldFixed;
  SetOpcode(op);
  if (Has(OpTrait::VariableSrcs)) return;

  const u32 newFixed = GetNumFixedSrcs();
  for (const u32 k : OperandIndices{newFixed + 1, oldFixed}) ResetOperand(k);
  MoveOperands(oldFixed + 1, newFixed + 1, surplus);
  // These slots hold leftovers of operands that have moved, so they are cleared without leaving
  // any user list.
  for (const u32 k : OperandIndices{oldFixed + 1, std::min(newFixed, numSrcs)}) Operand(k) = {};
  numSrcs = newFixed + surplus;
}

// Unlike ChangeOpcode, drops all sources behind the fixed ones, the extra one first while numSrcs
// still points at it.
void SCInst::SetOpcodeTrimSrcs(IrOp op) {
  if (HasExtraSrc()) {
    ResetOperand(numSrcs);
    Operand(numSrcs--) = {};
    Clear(InstFlag::HasExtraSrc);
  }
  SetOpcode(op);
  const u32 fixed = GetNumFixedSrcs();
  for (const u32 k : OperandIndices{fixed + 1, numSrcs}) ResetOperand(k);
  numSrcs = fixed;
}

// ---- Plain edits

RegIndexing SCInst::GetOperandIndexing(u32 k) const {
  return k == 0 && !Has(InstFlag::DstIsSymbol) ? RegIndexing::None : InfoOf(GetSrcType(k)).indexing;
}

u32 SCInst::GetOperandIndexBase(u32 k) const {
  if (k == 0) return indexBase;
  const SCInstOperand& src = Operand(k);
  return src.def ? src.def->indexBase : src.symbol ? src.symbol->indexBase : 0;
}

void SCInst::SetOperandSymbol(u32 k, SCIlSymbol* symbol) {
  SetOperandReg(k, symbol->Type(), symbol->GetRegNum());
  Operand(k).symbol = symbol;
  // A destination keeps its index base in the instruction; a source finds its own through its
  // definition or symbol.
  if (k == 0 && symbol->IsIndexed()) indexBase = symbol->indexBase;
}

// Leaves the definition and the symbol of the operand as they are.
void SCInst::SetOperandReg(u32 k, RegType type, i32 number) {
  Operand(k).regType = type;
  Operand(k).regNum = number;
}

void SCInst::SetDst(SCIlSymbol* symbol, ChannelMask written) {
  SetOperandSymbol(0, symbol);
  mask = written;
}

void SCInst::SetSrc(u32 k, SCIlSymbol* symbol, Swizzle swizzle) {
  SetOperandSymbol(k, symbol);
  SetSwizzle(k, swizzle);
}

void SCInst::SetDstReg(RegType type, i32 number) {
  SetOperandReg(0, type, number);
  Set(InstFlag::PinnedDst | InstFlag::TargetDstReg);
  Clear(InstFlag::DstIsSymbol);
  if (!Has(InstFlag::Root)) unit_->FindOrAddInst(this);
}

void SCInst::CopyOperand(u32 k, const SCInst* from, u32 j) {
  SetOperandFrom(k, from->Operand(j));
  if (k == 0 && j == 0) mask = from->mask;
}

void SCInst::SwapOperands(u32 i, u32 j) {
  const SCInstOperand first = Operand(i);
  SetOperandFrom(i, Operand(j));
  SetOperandFrom(j, first);
}

// Does no use bookkeeping, so a caller that drops a use calls LeaveUsersOf(k) first. With 4
// sources, removing 2 shifts 3 and 4 down and clears slot 4.
void SCInst::RemoveOperand(u32 k) {
  if (k < numSrcs) MoveOperands(k + 1, k, numSrcs - k);
  Operand(numSrcs--) = {};
}

void SCInst::AppendSrc(SCIlSymbol* symbol) {
  SetOperandSymbol(++numSrcs, symbol);
  // A source past the fixed ones that reads the destination's own symbol becomes the extra source,
  // channel for channel.
  if (Has(InstFlag::DstIsSymbol) && symbol == GetDstSymbol() && !Has(OpTrait::VariableSrcs) &&
      numSrcs > GetNumFixedSrcs()) {
    Set(InstFlag::HasExtraSrc);
    SetSwizzle(numSrcs, Swizzle::Identity());
  }
}

void SCInst::AppendSrcSymbol(SCIlSymbol* symbol) {
  if (IsPhi()) return;
  ++numSrcs;
  if (HasExtraSrc()) MoveOperands(numSrcs - 1, numSrcs, 1);
  SetOperandSymbol(GetNumSrcsBeforeExtra(), symbol);
}

// Changes nothing if the source is not legal. On success it writes the operand but updates no user
// list or use count.
bool SCInst::TrySetSrc(u32 k, SCInst* def, bool abs, bool neg, Swizzle swizzle) {
  if (!SCTargetRules::IsSrcLegal(this, k, def, abs, neg)) return false;
  SCInstOperand& src = Operand(k);
  src.def = def;
  src.abs = abs;
  src.neg = neg;
  src.swizzle = swizzle;
  return true;
}

// ---- Uses

u32 SCInst::GetUseCount() const { return u32(std::max(useCount_ - unit_->UseEpoch(), 0)); }

// Stored relative to the epoch, so advancing the epoch can clear counts without visiting
// instructions: 3 uses at epoch 100 are stored as 103, which reads as 0 at epoch 200.
void SCInst::SetUseCount(u32 count) { useCount_ = unit_->UseEpoch() + i32(count); }

void SCInst::CountUse() { SetUseCount(GetUseCount() + 1); }

void SCInst::LeaveUsersOf(u32 k) {
  SCInst* const def = GetSrcDef(k);
  // Removes one entry for one operand, so an instruction that reads def twice stays listed once.
  // The operand itself still names def.
  if (def && unit_->KeepsUses() && def->users.Remove(this)) def->UncountUse();
}

void SCInst::SetSrcDef(u32 k, SCInst* def) {
  // Must come before the new definition is stored, because it reads the old one from the operand.
  LeaveUsersOf(k);
  SetOperandDef(k, def);
  if (def && unit_->KeepsUses()) {
    def->users.Add(this);
    def->CountUse();
  }
}

void SCInst::SetSrcDefSkippingDead(u32 k, SCInst* def) {
  while (def && !def->IsLive()) {
    SCInst* const first = def->GetSrcDef(1);
    // A first source in the same register is taken as the value at once; otherwise the search goes
    // on through source 2.
    if (first && first->Dst().regNum == def->Dst().regNum) {
      def = first;
      break;
    }
    def = def->GetSrcDef(2);
  }
  if (!def) unit_->Compiler().Fail(SCError::Internal, "no value behind a removed instruction");
  SetSrcDef(k, def);
}

void SCInst::SetSrcDefCounted(u32 k, SCInst* def) {
  SetSrcDef(k, def);
  // SetSrcDef has already counted the use if the unit keeps uses; counting here as well would
  // double it.
  if (!unit_->KeepsUses()) def->CountUse();
}

void SCInst::SetSrc1Def(SCInst* def) {
  if (unit_->IsSsaForm()) {
    SetSrcDefCounted(1, def);
  } else {
    SetOperandSymbol(1, def->GetDstSymbol());
    unit_->LinkInstOperands(this);
  }
}

void SCInst::SetSrcRegister(u32 k, RegType type, i32 number) {
  if (Is(IrOp::LoadConstant)) {
    SetSwizzle(k, Swizzle::Identity());
    SetSrcLiteral(k, IntLiteral(u32(number)));
  } else if (unit_->IsSsaForm()) {
    SetSrcDef(k, unit_->GetOrCreateSymbolDecl(type, number));
  } else {
    SetOperandSymbol(k, unit_->symbols.GetOrCreate(type, number));
  }
}

// In SSA form the operand is left without a definition, so that rewriting it takes nothing away a second time.
void SCInst::ReleaseOperand(u32 k) {
  if (!unit_->IsSsaForm()) {
    GetOperandSymbol(k)->RemoveUse(this);
    return;
  }
  SCInst* const def = std::exchange(Operand(k).def, nullptr);
  if (unit_->KeepsUses()) def->users.Remove(this);
  // The count drops even if user lists are not kept, unlike in LeaveUsersOf. The operand must have
  // a definition.
  def->UncountUse();
}

void SCInst::ReleaseSrc(u32 k) {
  SCInst* const def = std::exchange(Operand(k).def, nullptr);
  if (unit_->KeepsUses()) def->users.Remove(this);
  def->UncountUse();
  // Comes last, when the use is gone from both the list and the count.
  def->DeleteIfUnused();
}

void SCInst::ResetOperand(u32 k) {
  LeaveUsersOf(k);
  // The swizzle survives, so a new source can be read in the same positions.
  Operand(k) = {.regType = k == 0 ? RegType::Unset : RegType::UnsetSource, .swizzle = GetSwizzle(k)};
}

// Adds one entry per operand, which DropSrcUses takes back. Since that leaves the definitions in
// the operands, the two can bracket an edit.
void SCInst::AddSrcUses() {
  if (!unit_->KeepsUses()) return;
  for (const u32 k : Srcs()) {
    if (SCInst* const def = GetSrcDef(k)) {
      def->users.Add(this);
      def->CountUse();
    }
  }
}

void SCInst::DropSrcUses() {
  for (const u32 k : Srcs()) LeaveUsersOf(k);
}

// Leaves the use counts alone, unlike DropSrcUses.
void SCInst::RemoveFromSrcUsers() {
  if (!unit_->KeepsUses()) return;
  for (const u32 k : Srcs()) {
    if (SCInst* const def = GetSrcDef(k)) def->users.Remove(this);
  }
}

// ---- Sources beyond the fixed ones

u32 SCInst::InsertSrcBeforeExtra(SCInst* def) {
  // 0 is the destination's index, so it tells the caller that no source was added.
  if (IsPhi()) return 0;
  ++numSrcs;
  if (HasExtraSrc()) MoveOperands(numSrcs - 1, numSrcs, 1);
  const u32 k = GetNumSrcsBeforeExtra();
  // The slot may still hold a copy of the extra source that moved up; without clearing it,
  // SetSrcDef would drop that source's use.
  Operand(k) = {};
  SetSrcDef(k, def);
  return k;
}

void SCInst::AddExtraSrc(SCInst* def) {
  if (!HasExtraSrc()) {
    Set(InstFlag::HasExtraSrc);
    // A new extra source starts with no position used, so the caller sets the swizzle, as
    // RestoreExtraSrc does.
    Operand(++numSrcs) = {.swizzle = Swizzle::Unused()};
  }
  SetSrcDef(numSrcs, def);
}

void SCInst::RestoreExtraSrc(SCInstOperand saved) {
  AddExtraSrc(saved.def);
  SetSwizzle(numSrcs, saved.swizzle);
}

void SCInst::RemoveExtraSrc() {
  assert(HasExtraSrc());
  LeaveUsersOf(numSrcs);
  RemoveOperand(numSrcs);
  Clear(InstFlag::HasExtraSrc);
}

u32 SCInst::RemoveSurplusSrc(const SCInst* def) {
  for (const u32 k : OperandIndices{GetNumFixedSrcs() + 1, GetNumSrcsBeforeExtra()}) {
    if (GetSrcDef(k) != def) continue;
    LeaveUsersOf(k);
    RemoveOperand(k);
    // Returns at once because the later operands have shifted down, and the index lets the caller
    // adjust its own.
    return k;
  }
  return 0;
}

void SCInst::TrimSurplusSrcs() {
  while (HasSurplusSrcs()) {
    LeaveUsersOf(GetNumSrcsBeforeExtra());
    RemoveOperand(GetNumSrcsBeforeExtra());
  }
}

}  // namespace qor::sc
