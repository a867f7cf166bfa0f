// Carries scalar values from block to block through VGPRs.
#include "compiler/machine/legalize/cross_block_sources.h"

#include "compiler/machine/cfg/block.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/legalize/lane_mask_phis.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The block at whose end a phi reads the source, or the reader's own.
SCMachineBlock* ReadingBlock(const SCMachineInst& inst, u32 index) {
  return inst.IsPhi() ? inst.Block()->GetPred(index) : inst.Block();
}

// For a phi the builder stands before the branch that ends the predecessor, since the value is
// needed on that edge and no ordinary instruction may stand among the phis.
MachineBuilder InFrontOfReader(SCMachineInst& inst, u32 index) {
  return inst.IsPhi() ? MachineBuilder::BeforeBranch(ReadingBlock(inst, index)) : MachineBuilder::Before(&inst);
}

// A phi source counts as local when the matching predecessor defines it, even though the phi
// itself stands in another block. Empty slots, VGPRs and operands without a defining instruction
// need no repair.
bool ComesFromAnotherBlock(const SCMachineInst& inst, u32 index) {
  const SCMachineOperand* const operand = inst.GetSrc(index);
  return operand && operand->IsSgpr() && operand->def && operand->def->Block() != ReadingBlock(inst, index);
}

// Only a full 8-byte mask read from its start has a per-lane meaning; a part of one is carried as
// plain dwords instead.
bool IsWholeLaneMask(const SCMachineSrcSlot& slot) {
  return slot.operand->kind == OperandKind::LaneMask && slot.offset == 0 && slot.size == 8;
}

// Other readers of the same value find the copy among those behind the definition.
SCMachineOperand* VgprCopyOfDword(SCMachineOperand* scalar, u32 dword) {
  const SCMachineSrcSlot wanted{scalar, 4, u16(4 * dword)};
  SCMachineInst* const place = FirstAfterDefinition(*scalar->def);
  // The walk stops at the first instruction that is neither a move nor a select, so copies have to
  // stay in one unbroken run behind the definition to be found again.
  for (SCMachineInst* copy = place; copy && IsCopyBehindDefinition(*copy); copy = copy->Next()) {
    // A move with modifiers would deliver a changed value, so it does not count as a copy.
    if (copy->Is(VMovB32) && copy->GetSrcSlot(0) == wanted && !copy->AsValu()->NeedsVop3ForModifiers()) {
      return copy->GetDst();
    }
  }
  MachineBuilder b = place ? MachineBuilder::Before(place) : MachineBuilder::AtEnd(scalar->def->Block());
  return b.Emit(VMovB32, wanted)->GetDst();
}

SCMachineOperand* ReadBackDwords(SCMachineSrcSlot slot, MachineBuilder b) {
  const u32 first = slot.offset / 4;
  // Counts each dword that the slot touches: offset 2 with size 4 gives (2 + 4 + 3) / 4 = 2
  // dwords, while offset 6 with size 2 gives first = 1 and (2 + 2 + 3) / 4 = 1.
  const u32 count = (slot.offset % 4 + slot.size + 3) / 4;
  const auto readBack = [&](u32 i) {
    // The two halves of the trip land in different places: the VGPR copy goes behind the
    // definition, the read-back goes where b stands.
    return b.EmitTo(MachineReg::NewSgpr(), VReadfirstlaneB32, VgprCopyOfDword(slot.operand, first + i))->GetDst();
  };
  if (count == 1) return readBack(0);
  SCMachineInst* const merge = SCMachineInst::CreateByOpcode(slot.operand->def->Compiler(), Merge);
  // Dwords are appended from the lowest up, so the merged register keeps the layout of the
  // original from dword `first` on.
  for (u32 i = 0; i < count; ++i) merge->AppendSrc(readBack(i));
  return b.Insert(merge)->SetNewDst(0, OperandKind::VirtualSgpr, 4 * count);
}

void RepairSource(SCMachineInst& inst, u32 index) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  MachineBuilder b = InFrontOfReader(inst, index);
  if (IsWholeLaneMask(slot)) {
    SCMachineInst* const truth = LaneMaskToVgpr(slot);
    // Comparing with zero works for either truth value that LaneMaskToVgpr may return, 1 or all
    // ones.
    return inst.ReplaceSrcOperand(index, b.Compare(VCmpU32, SCCompareCond::Ne, truth, 0)->GetDst());
  }
  // The read-back dwords start at the dword that the slot starts in.
  inst.ReplaceSrcOperand(index, ReadBackDwords(slot, b));
  // A slot at offset 6 was served by a copy of dword 1, so within the new operand it starts at
  // byte 2. Keeping the old offset would read past the dwords that were read back.
  inst.MutableSrcSlot(index).offset = slot.offset % 4;
}

}  // namespace

void RepairCrossBlockScalarSources(SCMachineInst& inst) {
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
    if (ComesFromAnotherBlock(inst, i)) RepairSource(inst, i);
  }
}

}  // namespace qor::sc
