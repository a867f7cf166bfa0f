// Which definitions can be repeated anywhere, and their repetition.
#include "compiler/backend/regalloc/spill/rematerialize.h"

#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/steps.h"

namespace qor::sc {
namespace {

// The copy may come to stand where SCC or VCC is live, or under another float mode.
bool IsSelfContained(const SCMachineInst& inst) {
  using enum MachineOpTrait;
  if (IsPlainMove(inst) || inst.Is(MachineOp::Merge, MachineOp::Undefined)) return true;
  const bool isLaneArithmetic = inst.As<SCMachineInstVop1>() || inst.As<SCMachineInstVop2>() ||
                                inst.As<SCMachineInstVop3>() || inst.As<SCMachineInstVop3Binary>();
  return isLaneArithmetic && inst.GetDst()->IsVgpr() && !inst.IsCrossLane() &&
         !inst.Info().traits.HasAny(FloatMode | Rounds | MinMax | ImplicitMaskDst | ImplicitMaskSrc | ReadsExec);
}

bool IsRematerializable(const SCLatePass& pass, const SCMachineInst* inst, i32 depth) {
  if (depth >= pass.compiler.limits.rematerializationDepth) return false;
  if (inst->GetNumDsts() != 1 || inst->GetDstKind() != VirtualKind(pass.file)) return false;
  const SCLateInstInfo& info = LateInfo(inst);
  if (IsWholeWave(inst) || inst->IsKept() || info.Has(LateInstFlag::Unassigned) || info.Has(LateInstFlag::Pinned) ||
      info.dsts[0].IsHard() || !IsSelfContained(*inst)) {
    return false;
  }

  // The parts are placed one after the other from the start of the copy's registers. Taken from the most aligned to
  // the least, each starts on a boundary of its own alignment.
  u32 dwords = 0;
  u8 alignment = info.dsts[0].alignment;
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    if (inst->IsSrcImmediate(i)) continue;
    const SCMachineInst* const def = inst->GetSrcDef(i);
    if (!def || info.srcs[i].early || !IsRematerializable(pass, def, depth + 1)) return false;
    const u8 partAlignment = LateInfo(def).dsts[0].alignment;
    if (partAlignment > alignment) return false;
    alignment = partAlignment;
    dwords += def->GetDst()->Dwords();
  }
  return dwords <= inst->GetDst()->Dwords();
}

}  // namespace

void MarkRematerializable(SCLatePass& pass) {
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (const SCMachineInst* inst : block->Insts()) {
      LateInfo(inst).flags.Set(LateInstFlag::Rematerializable, IsRematerializable(pass, inst, 0));
    }
  }
}

SCMachineInst* Rematerialize(SCLatePass& pass, MachineBuilder& at, const SCMachineInst* def, RegLocation location) {
  SCMachineInst* const copy = def->Clone();
  RegLocation next = location;
  for (SCMachineSrcSlot& src : copy->Srcs()) {
    const SCMachineInst* const part = IsInFile(src.operand, pass.file) ? src.operand->def : nullptr;
    if (!part || !LateInfo(part).Has(LateInstFlag::Rematerializable)) continue;
    src.operand = Rematerialize(pass, at, part, next)->GetDst();
    if (next.IsValid()) next.reg += i16(src.operand->Dwords());
  }

  const MachineReg result = pass.NewRegister(pass.file, def->GetDst()->size);
  copy->SetDst(0, result.kind, result.reg, result.size);
  SCLateInstInfo& info = LateInfo(PlaceResult(at.Insert(copy), location));
  info.flags.Set(LateInstFlag::Rematerializable);
  info.spillRecord = SCSpillRecord{u32(def->GetDstRegister())};
  info.cloneOf = def;
  ListMerge(copy);
  // A repeated load is retried after a fault as the original is, and so keeps its address as long.
  MarkMemorySources(copy);
  return copy;
}

}  // namespace qor::sc
