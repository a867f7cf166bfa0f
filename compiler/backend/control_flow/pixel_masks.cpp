// The live mask of a pixel shader: the lanes that cover a pixel and have not been killed. The others run as helpers,
// for the derivatives of their quads, but may leave no trace. The mask gets one register for the whole program, so from
// here on it is a variable that the kills change, and no longer in SSA form.
#include "compiler/backend/control_flow/lowering_steps.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kKillLiveMaskSrc = 1;
constexpr u32 kSubsetSearchDepth = 4;

// Removes the sources that read the live mask, and tells whether there were any.
bool TakeLiveMaskSrcs(SCMachineInst* inst) {
  const u32 before = inst->GetNumSrcSlots();
  for (u32 i = before; i-- > 0;) {
    if (inst->GetSrcKind(i) == OperandKind::LiveMask) inst->RemoveSrc(i);
  }
  return inst->GetNumSrcSlots() != before;
}

// A vector compare clears the bits of inactive lanes, but in another block those may have been other lanes.
bool IsSubsetOfExec(const SCMachineOperand* mask, const SCMachineBlock* block, u32 depth = 0) {
  if (mask->kind == OperandKind::Exec) return true;
  const SCMachineInst* const def = mask->def;
  if (!mask->IsSgpr() || mask->size != 8 || !def || def->Block() != block || depth == kSubsetSearchDepth) return false;
  const auto isSubset = [&](u32 index) { return IsSubsetOfExec(def->GetSrc(index), block, depth + 1); };
  if (def->Is(SOrB64)) return isSubset(0) && isSubset(1);
  if (def->Is(SAndB64)) return isSubset(0) || isSubset(1);
  return def->IsValu() && def->IsCompare();
}

// Whether the block's own instructions are inside no if, switch or loop.
bool IsOutsideRegions(const SCMachineBlock* block) {
  const SCRegion* region = block->region;
  const bool isAround = region->exit == block || (region->header == block && !region->IsLoop());
  if (!region->IsFunction() && isAround) region = region->parent;
  return region == block->Cfg().MainFunction() && !block->flags.Has(MachineBlockFlag::WholeQuad);
}

class PixelMaskLowering {
 public:
  PixelMaskLowering(SCCfg& cfg, const ExecWriter& exec)
      : cfg_(cfg), exec_(exec), needsHelpers_(cfg.Compiler().Builder().pixel.needsWholeQuads) {}

  PixelLanes Run() {
    const bool kills = RemoveMaskDefinitions();
    runsDeadLanes_ |= needsHelpers_;
    if (kills || needsHelpers_) EnterShader();
    for (SCMachineBlock* block : cfg_.Blocks()) LowerBlock(block);
    return {runsDeadLanes_ ? liveMask_ : nullptr, needsHelpers_};
  }

 private:
  // All but the kills. Answers whether there are any of those.
  bool RemoveMaskDefinitions() {
    bool kills = false;
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        if (inst->IsKill()) {
          kills = true;
          runsDeadLanes_ |= !IsOutsideRegions(block);
        } else if (inst->GetDstKind() == OperandKind::LiveMask) {
          inst->Unlink();
        }
      }
    }
    return kills;
  }

  void EnterShader() {
    MachineBuilder b = MachineBuilder::AfterEntryPseudos(cfg_.MainEntry());
    SCMachineInst* const copy = b.EmitTo(MachineReg::Of(OperandKind::LiveMask), SMovB64, exec_.Value());
    copy->SetKept();
    liveMask_ = copy->GetDst();
    if (needsHelpers_) exec_.EnterWholeQuadMode(b);
  }

  void LowerBlock(SCMachineBlock* block) {
    // A kill that leaves no lane jumps to the exit with EXEC as it was.
    const bool mayRunDeadLanes = runsDeadLanes_ || (liveMask_ && block->IsFunctionExit());
    for (SCMachineInst* inst = block->GetFirstInst(); inst; inst = inst->Next()) {
      if (inst->IsKill()) {
        LowerKill(inst);
      } else if (inst->IsExport()) {
        TakeLiveMaskSrcs(inst);
        if (liveMask_) MaskExport(inst);
      } else if (TakeLiveMaskSrcs(inst) && mayRunDeadLanes) {
        SCMachineInst* const first = inst;
        while (inst->Next() && IsMaskedAccess(inst->Next()) && TakeLiveMaskSrcs(inst->Next())) inst = inst->Next();
        if (IsMaskedAccess(first)) exec_.Restrict(first, inst, liveMask_);
      }
    }
  }

  static bool IsMaskedAccess(const SCMachineInst* inst) {
    return inst->IsVector() && (inst->IsStore() || inst->IsAtomic() || inst->Is(VMbcntLoU32B32, VMbcntHiU32B32));
  }

  // In the exit block the encoder sets EXEC from the source: a kill that leaves no lane jumps there too.
  void MaskExport(SCMachineInst* inst) {
    if (inst->Block()->IsFunctionExit()) {
      inst->SetSrc(kExportLiveMaskSrc, liveMask_);
    } else if (runsDeadLanes_) {
      exec_.Restrict(inst, inst, liveMask_);
    }
  }

  MachineSrc LanesToKill(SCMachineInst* kill) const {
    const MachineSrc condition = LaneMaskSrc(kill, 0);
    const SCMachineOperand& mask = condition.Operand();
    const bool killsOnZero = kill->Is(Killz);
    if (mask.IsImmediate() && (mask.value == 0 || mask.value == ~u64{0})) {
      return (mask.value == 0) == killsOnZero ? MachineSrc(exec_.Value()) : MachineSrc(u64{0});
    }
    if (!killsOnZero && IsSubsetOfExec(&mask, kill->Block())) return condition;
    return MachineBuilder::Before(kill).EmitMask(killsOnZero ? SAndn2B64 : SAndB64, exec_.Value(), condition);
  }

  // Inside a region the killed lanes stay active: the flips and the loops' masks count on EXEC being what they made it.
  void LowerKill(SCMachineInst* kill) {
    LanesToKill(kill).StoreIn(kill, 0);
    kill->SetOpcode(Killnz);
    kill->SetSrc(kKillLiveMaskSrc, liveMask_);
    kill->SetDst(0, OperandKind::LiveMask, liveMask_->reg, liveMask_->size);
    if (IsOutsideRegions(kill->Block())) kill->SetDst(1, kExecReg.kind, kExecReg.reg, kExecReg.size);
    kill->SetKept();
  }

  SCCfg& cfg_;
  const ExecWriter& exec_;
  const bool needsHelpers_;
  bool runsDeadLanes_ = false;
  SCMachineOperand* liveMask_ = nullptr;
};

}  // namespace

PixelLanes LowerPixelMasks(SCCfg& cfg, const ExecWriter& exec) { return PixelMaskLowering(cfg, exec).Run(); }

}  // namespace qor::sc
