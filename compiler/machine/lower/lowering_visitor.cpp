// The walk of the lowering passes.
#include "compiler/machine/lower/lowering_visitor.h"

#include "compiler/core/debug_info_map.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/region_builders.h"

namespace qor::sc {

// After a split the chain of instructions goes on in a new block, which the walk of the blocks then passes over.
// A visit that builds control flow has changed the program even where it does not say so.
bool SCLoweringVisitor::Run() {
  const u32 blockCount = cfg_.BlockCount();
  for (SCMachineBlock* nextBlock = cfg_.Blocks().First(); nextBlock;) {
    SCMachineInst* next = std::exchange(nextBlock, nextBlock->Next())->GetFirstInst();
    while (next) std::exchange(next, next->Next())->Accept(*this);
  }
  changed_ |= cfg_.BlockCount() != blockCount;
  if (!changed_) return false;
  // The tree is made afresh for the whole graph, so no link of the old one outlives the rewrite.
  for (SCMachineBlock* block : cfg_.Blocks()) block->dom = {};
  BuildDominators(cfg_);
  return true;
}

void FailWithoutExpansion(const SCMachineInst& inst) {
  inst.Compiler().Fail(SCError::Unsupported,
                       "this generation cannot run this form of " + std::string(inst.Info().name));
}

const SCIfRegion* MoveIntoNewIf(SCMachineInst& cursor, IfArm arm) {
  const SCIfRegion* const region = CreateIfElseBefore(&cursor);
  SCMachineBlock* const target = arm == IfArm::Then ? region->header->succs[0] : region->header->GetElseSucc();
  cursor.Unlink();
  target->Append(&cursor);
  return region;
}

SCMachineInst* KeepBranch(SCMachineInst* branch) {
  branch->SetKept();
  branch->Block()->Cfg().AddOperand(branch);
  return branch;
}

// Ifs nested in an arm take over the arm's edge into the join, so the else side stays the join's first predecessor.
SCMachineInst* EmitJoinPhi(const SCIfRegion* region, const MachineSrc& fromThen, const MachineSrc& fromElse) {
  return MachineBuilder::AtEnd(region->exit).Emit(MachineOp::Phi, fromElse, fromThen);
}

void CopyOutputModifiers(const SCMachineInstValu& from, SCMachineInst* to) {
  to->AsValu()->clamp = from.clamp;
  to->AsValu()->omod = from.omod;
}

void ReplaceWithOutputModifiers(MachineBuilder& b, SCMachineInstValu& inst, SCMachineInst* last) {
  CopyOutputModifiers(inst, b.Replace(&inst, last));
}

SCMachineInst* EmitPlainCopy(MachineBuilder& b, MachineOp max, const MachineSrc& src) {
  SCMachineInst* const copy = b.Emit(max, src, src);
  copy->AsValu()->minMaxMode = MinMaxMode::Single;
  return copy;
}

void ReplaceWithHalves(MachineBuilder& b, SCMachineInst& inst, SCMachineInst* low, SCMachineInst* high) {
  b.Block()->Cfg().DebugInfo().SplitRecords(inst.Id(), low->Id(), high->Id());
  b.Replace(&inst, b.Emit(MachineOp::Merge, low, high));
}

MachineOp ReversedShiftOf(MachineOp shift) {
  using enum MachineOp;
  switch (shift) {
    case VAshrI16: return VAshrrevI16;
    case VAshrI32: return VAshrrevI32;
    case VAshrI64: return VAshrrevI64;
    case VLshlB16: return VLshlrevB16;
    case VLshlB32: return VLshlrevB32;
    case VLshlB64: return VLshlrevB64;
    case VLshrB16: return VLshrrevB16;
    case VLshrB32: return VLshrrevB32;
    case VLshrB64: return VLshrrevB64;
    default: return None;
  }
}

SCMachineInst* UseShiftFormOfGeneration(SCMachineInst* shift) {
  if (!shift->Compiler().Isa().IsOpcodeSupported(shift->Opcode()))
    ExchangeSrcs(shift, ReversedShiftOf(shift->Opcode()));
  return shift;
}

}  // namespace qor::sc
