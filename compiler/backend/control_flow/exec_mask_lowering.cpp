// The order of the steps of exec-mask lowering, the ends of functions, and the instructions that need an EXEC of their
// own.
#include "compiler/backend/control_flow/exec_mask_lowering.h"

#include "compiler/backend/control_flow/lowering_steps.h"
#include "compiler/backend/passes/store_range_masks.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMessageMaskSrc = 2;
constexpr u64 kAllLanes = ~u64{0};

// Gathers the inputs at the head of the entry block, and answers the one that is EXEC.
SCMachineOperand* PrepareEntry(SCMachineBlock* entry) {
  SCMachineInst* exec = nullptr;
  SCMachineInst* firstOther = nullptr;
  for (SCMachineInst* inst : entry->Insts().Early()) {
    if (inst->Is(SysInput) && inst->GetDstKind() == OperandKind::Exec) exec = inst;
    if (!inst->IsEntryPseudo()) {
      if (!firstOther) firstOther = inst;
    } else if (firstOther) {
      inst->Unlink();
      entry->InsertBefore(firstOther, inst);
    }
  }
  return (exec ? exec : MachineBuilder::AfterEntryPseudos(entry).EmitTo(kExecReg, SysInput))->GetDst();
}

MachineBuilder BeforeBlockBranch(SCMachineBlock* block) {
  SCMachineInst* const last = block->GetLastInst();
  return last && last->IsBlockBranch() ? MachineBuilder::Before(last) : MachineBuilder::AtEnd(block);
}

// The whole wave copies the control points of a hull shader, however few threads the patches have.
void WidenLaneLimitedStretch(SCCfg& cfg, const ExecWriter& exec) {
  const MachineBuilder head = MachineBuilder::AfterEntryPseudos(cfg.laneLimitedFirst);
  SCMachineInst* const saved = exec.Save(head);
  exec.Restore(head, kAllLanes >> (64 - cfg.Compiler().Isa().GetWaveSize()) % 64);
  exec.Restore(BeforeBlockBranch(cfg.laneLimitedLast), saved);
}

void RunInWholeQuads(SCMachineBlock* block, const ExecWriter& exec) {
  if (!block->GetFirstNonPhi()) return;
  const MachineBuilder head = MachineBuilder::AfterEntryPseudos(block);
  SCMachineInst* const saved = exec.Save(head);
  exec.EnterWholeQuadMode(head);
  exec.Restore(BeforeBlockBranch(block), saved);
}

// The source that names the lanes of an emit or of a range-checked store, or -1.
i32 FindMaskSrc(const SCMachineInst* inst) {
  if (inst->Is(SSendmsg)) {
    return inst->IsSrcLaneMask(kMessageMaskSrc) && inst->GetNumSrcSlots() > kMessageMaskSrc ? kMessageMaskSrc : -1;
  }
  return FindRangeMaskSrc(inst);
}

void ApplyMaskSrc(SCMachineInst* inst, const ExecWriter& exec) {
  const i32 index = FindMaskSrc(inst);
  if (index < 0) return;
  const MachineSrc mask = LaneMaskSrc(inst, u32(index));
  inst->RemoveSrc(u32(index));
  if (mask.Operand().kind == OperandKind::None) return;
  if (!mask.Operand().IsImmediate() || mask.Operand().value != kAllLanes) exec.Restrict(inst, inst, mask);
}

void EmitFunctionExit(const SCFunctionRegion& function) {
  MachineBuilder b = MachineBuilder::AtEnd(function.exit);
  b.origin = function.exit->origin;
  if (function.isMain) {
    SCMachineInst* const end = b.Emit(SEndpgm, 0);
    end->flags |= MachineInstFlag::Essential;
    end->SetKept();
    function.exit->Cfg().finalInst = end;
    return;
  }
  for (SCMachineInst* inst : function.header->Insts()) {
    if (inst->Is(InitRetAddr)) return b.Emit(Ret, inst)->SetKept();
  }
  function.exit->Cfg().Compiler().Fail(SCError::Unsupported, "a subroutine has no return address");
}

// A block that only the wave enters, and no lane, hangs below the first block that leads to it. The tree is written
// without being kept, which would seldom pay: of the passes after this one only spilling asks for it again.
void RebuildDominators(SCCfg& cfg) {
  SCMachineDomTreeBuilder(cfg).WriteLinks();
  for (SCMachineBlock* block : cfg.Blocks()) {
    if (!block->Idom() && !block->secondaryPreds.empty()) block->secondaryPreds[0]->AddDomChild(block);
  }
}

}  // namespace

SCMachineInst* ExecWriter::Save(MachineBuilder where) const {
  where.origin = kGeneratedOrigin;
  return where.EmitMask(SMovB64, exec_);
}

SCMachineInst* ExecWriter::Restore(MachineBuilder where, MachineSrc saved) const {
  where.origin = kGeneratedOrigin;
  return where.EmitTo(kExecReg, SMovB64, saved);
}

SCMachineInst* ExecWriter::EnterWholeQuadMode(MachineBuilder where) const {
  return where.EmitTo(kExecReg, SWqmB64, exec_);
}

void ExecWriter::Restrict(SCMachineInst* first, SCMachineInst* last, MachineSrc mask) const {
  SCMachineInst* const saved = MachineBuilder::Before(first).EmitMask(SAndSaveexecB64, mask);
  saved->SetDst(1, kExecReg.kind, kExecReg.reg, kExecReg.size);
  Restore(MachineBuilder::After(last), saved);
}

MachineSrc LaneMaskSrc(const SCMachineInst* inst, u32 index) {
  const SCMachineOperand* const mask = inst->GetSrc(index);
  if (mask && mask->IsImmediate() && mask->size < 8) return mask->value != 0 ? kAllLanes : 0;
  return Src(inst, index);
}

void LowerExecMask(SCCfg& cfg) {
  const SCCompiler& compiler = cfg.Compiler();
  NormalizeRegions(cfg);
  const ExecWriter exec(PrepareEntry(cfg.MainEntry()));
  const PixelLanes pixels = compiler.Stage() == SCStage::Pixel ? LowerPixelMasks(cfg, exec) : PixelLanes{};

  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts().Early()) ApplyMaskSrc(inst, exec);
    if (block->flags.Has(MachineBlockFlag::WholeQuad)) RunInWholeQuads(block, exec);
  }
  if (compiler.Stage() == SCStage::Hull && compiler.IsOptionEnabled(Option::HullCopyFullWave) && cfg.laneLimitedFirst &&
      cfg.laneLimitedLast) {
    WidenLaneLimitedStretch(cfg, exec);
  }

  RepairMasksAfterLoops(cfg, LowerRegions(cfg, exec, pixels));
  for (const SCFunctionRegion* function : cfg.functions) EmitFunctionExit(*function);
  RebuildDominators(cfg);
}

}  // namespace qor::sc
