// Carries lane masks through phis as VGPRs that are zero in the lanes whose bit is clear.
#include "compiler/machine/legalize/lane_mask_phis.h"

#include "compiler/machine/cfg/block.h"
#include "compiler/machine/legalize/source_copies.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool IsConstant(const SCMachineInst& inst, u32 index, u32 value) {
  return inst.IsSrcImmediate(index) && inst.GetSrc(index)->Imm32() == value;
}

// Matches exactly the select that LaneMaskToVgpr emits: the mask, then zero for clear lanes, then
// `truth` for set ones. A select with the other truth value is not taken as the same copy.
bool IsPerLaneValueOf(const SCMachineInst* inst, SCMachineSrcSlot mask, u32 truth) {
  return inst && inst->Is(VCndmaskB32) && inst->GetNumSrcSlots() == 3 && inst->GetSrcSlot(0) == mask &&
         IsConstant(*inst, 1, 0) && IsConstant(*inst, 2, truth) && !inst->AsValu()->NeedsVop3ForModifiers();
}

SCMachineInst* MaterializeLaneMaskConstant(u64 mask, MachineBuilder b) {
  // A uniform mask gives every lane the same value, so a plain move of 0 or 0xFFFFFFFF does
  // without a select.
  if (mask == 0 || mask == UINT64_MAX) return b.Emit(VMovB32, u32(mask));
  // Mask 0x5, for example, yields all ones in lanes 0 and 2 and zero in the others. The 64-bit
  // constant is then moved out of the select into an SGPR pair.
  auto* const select = b.Emit(VCndmaskB32, mask, 0, UINT32_MAX);
  MoveLiteral64ToSgprPair(*select, 0);
  return select;
}

SCMachineInst* PerLaneValue(SCMachineSrcSlot mask, SCMachineBlock* pred) {
  // A mask in SGPRs is expanded behind its definition, which must exist; constants and other masks
  // are expanded at the end of the predecessor.
  if (mask.operand->IsSgpr()) return LaneMaskToVgpr(mask);
  MachineBuilder b = MachineBuilder::BeforeBranch(pred);
  if (mask.operand->IsImmediate()) return MaterializeLaneMaskConstant(ConstantLaneMask(*mask.operand), b);
  return b.Emit(VCndmaskB32, mask, 0, UINT32_MAX);
}

}  // namespace

SCMachineInst* FirstAfterDefinition(const SCMachineInst& def) {
  if (def.IsEntryPseudo()) return def.Block()->GetFirstAfterEntryPseudos();
  return def.IsPhi() ? def.Block()->GetFirstNonPhi() : def.Next();
}

bool IsCopyBehindDefinition(const SCMachineInst& inst) { return inst.Is(VCndmaskB32, VMovB32); }

SCMachineInst* LaneMaskToVgpr(SCMachineSrcSlot mask) {
  SCMachineInst* const def = mask.operand->def;
  const i32 carryIndex = def->GetLaneMaskDstIndex();
  // A mask that is the definition's own lane-mask destination becomes 1 in its set lanes, any
  // other mask all ones. Users must test for nonzero and not for one particular value.
  const u32 truth = carryIndex >= 0 && def->GetDst(carryIndex) == mask.operand ? 1 : UINT32_MAX;
  SCMachineInst* const place = FirstAfterDefinition(*def);
  for (SCMachineInst* value = place; value && IsCopyBehindDefinition(*value); value = value->Next()) {
    // Copies of other masks may stand in between, so a mismatch moves on to the next instruction
    // and does not end the search.
    if (IsPerLaneValueOf(value, mask, truth)) return value;
  }
  return (place ? MachineBuilder::Before(place) : MachineBuilder::AtEnd(def->Block()))
      .Emit(VCndmaskB32, mask, 0, truth);
}

void LowerLaneMaskPhi(SCMachineInst& phi) {
  for (u32 i = 0; i < phi.GetNumSrcSlots(); ++i) {
    // Empty sources stay empty, and a source already in a VGPR is taken to be a per-lane value.
    if (!phi.GetSrc(i) || phi.IsSrcVgpr(i)) continue;
    phi.SetSrc(i, PerLaneValue(phi.GetSrcSlot(i), phi.Block()->GetPred(i))->GetDst());
  }
  // The compare takes over the phi's old destination before the phi gets a new one, so existing
  // readers of the mask need no change. In the other order the old operand would be lost here.
  SCMachineInst* const rebuild = MachineBuilder::AfterPhis(phi.Block()).EmitTo(phi.GetDst(), VCmpI32);
  rebuild->SetCondition(SCCompareCond::Ne);
  rebuild->SetSrc(0, phi.SetNewDst(0, OperandKind::VirtualVgpr, 4));
  rebuild->SetSrcImm32(1, 0);
}

}  // namespace qor::sc
