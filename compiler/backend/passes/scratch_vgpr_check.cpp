// The check, for a whole shader, that its scratch memory could live in VGPRs.
#include "compiler/backend/passes/scratch_promotion.h"
#include "compiler/backend/passes/scratch_promotion_pass.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kMinSgprs = 8;
constexpr u32 kSpareVgprs = 2;
constexpr double kMemoryBoundShare = 0.05;
constexpr u32 kSgprsWithM0 = 8;
constexpr u32 kSgprsWithoutM0 = 7;

bool IsOpaqueToScratch(const SCMachineInst* inst) { return inst->Is(Op::Call, Op::Fence, Op::TermOpnd, Op::STrap); }

// Sums over the shader, one instruction at a time. Once fails is set the rest may be incomplete,
// and the caller drops them.
struct ScratchUse {
  bool usesM0 = false;
  bool fails = false;
  double all = 0, vectorMemory = 0, scratch = 0;

  void Add(const SCMachineInst* inst, double weight) {
    for (const SCMachineSrcSlot& slot : inst->Srcs()) {
      if (!slot.operand) continue;
      usesM0 |= slot.operand->IsM0();
      if (slot.operand->kind != OperandKind::ScratchToken) continue;
      // A store that takes the token as a source, for the state it follows, passes through here
      // and is counted once, by its destination.
      if (inst->IsLoad() && inst->Info().bytesLoaded == 4) {
        scratch += weight;
      } else if (inst->IsLoad() || IsOpaqueToScratch(inst)) {
        fails = true;
        break;
      }
    }
    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (!dst) continue;
      usesM0 |= dst->IsM0();
      if (dst->kind != OperandKind::ScratchToken) continue;
      if (inst->IsStore() && inst->Info().bytesStored == 4) {
        scratch += weight;
      } else if (inst->IsStore() || inst->IsAtomic() || IsOpaqueToScratch(inst)) {
        fails = true;
        break;
      }
    }
    // Counting phis would raise the limit that other vector memory is held against.
    if (!inst->IsPhi()) all += weight;
    if (inst->IsVectorMemory()) vectorMemory += weight;
  }
};

}  // namespace

bool CanReplaceScratchByVgprs(const SCCompiler& compiler, u32& sgprsNeeded, u32& vgprsNeeded) {
  sgprsNeeded = vgprsNeeded = 0;
  const SCShaderResultBuilder& builder = compiler.Builder();
  const u32 end = builder.ScratchEnd();
  const SCIsaGeneration& isa = compiler.Isa();
  // With an end of 10, at least 13 VGPRs must be available; more than 8 SGPRs covers either count
  // chosen below.
  if (builder.scratchSegments.empty() || end == 0 || end + kSpareVgprs >= isa.GetAvailableVgprs() ||
      isa.GetAvailableSgprs() <= kMinSgprs) {
    return false;
  }

  ScratchUse use;
  for (const SCMachineBlock* block : compiler.Cfg().Blocks()) {
    const double weight = BlockWeight(block);
    for (const SCMachineInst* inst : block->Insts()) use.Add(inst, weight);
    // One failing access anywhere rejects the whole shader, with both counts still zero.
    if (use.fails) return false;
  }
  // Vector memory other than scratch needs the waves that the registers would cost.
  if (use.all * kMemoryBoundShare >= use.vectorMemory - use.scratch) {
    // For a total of 200 the limit is 10: vector memory of 30 with 25 of it scratch leaves 5 and
    // gets here, but with 10 of it scratch leaves 20 and does not.
    sgprsNeeded = use.usesM0 ? kSgprsWithM0 : kSgprsWithoutM0;
    vgprsNeeded = end + 1;
  }
  // True with both counts zero means that nothing prevents the replacement but the other vector
  // memory weighs too much.
  return true;
}

}  // namespace qor::sc
