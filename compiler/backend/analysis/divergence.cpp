#include "compiler/backend/analysis/divergence.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/ir/use_map.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

// The kinds of operand whose value can differ from lane to lane: per-lane registers, lane masks and the scratch that
// each lane has to itself.
bool IsValueKind(OperandKind kind) {
  return kind == Kind::Vgpr || kind == Kind::Exec || kind == Kind::Vcc || kind == Kind::VirtualVgpr ||
         kind == Kind::LaneMask || kind == Kind::ScratchToken || kind == Kind::LiveMask;
}

bool IsLaneMaskKind(OperandKind kind) {
  return kind == Kind::Exec || kind == Kind::Vcc || kind == Kind::LaneMask || kind == Kind::LiveMask;
}

// Operands that no instruction defines.
bool IsConstantKind(OperandKind kind) {
  return kind == Kind::Immediate || kind == Kind::BlockRef || kind == Kind::FunctionRef || kind == Kind::SymbolRef;
}

// Branches whose condition is a lane mask: the lanes may go both ways.
bool IsPerLaneBranch(const SCMachineInst& inst) { return inst.Is(IfThBit0, IfThBit1, SCbranchFork); }

bool HasValueDst(const SCMachineInst& inst) {
  for (const SCMachineOperand* dst : inst.Dsts()) {
    if (dst && IsValueKind(dst->kind)) return true;
  }
  return false;
}

// A lane mask made by the scalar unit is uniform when it is all or no lanes, or is made from other masks alone.
std::optional<bool> IsLaneMaskDivergent(const SCMachineInst& inst) {
  if (inst.Is(SMovB64) && inst.IsSrcImmediate(0)) {
    const u64 mask = inst.GetSrc(0)->value;
    return mask != 0 && mask != ~u64{0};
  }
  if (!inst.IsScalar()) return std::nullopt;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    if (slot.operand && !IsLaneMaskKind(slot.operand->kind)) return true;
  }
  return false;
}

}  // namespace

SCDivergenceAnalysis::SCDivergenceAnalysis(SCCompiler& compiler, const SCUseMap& uses)
    : compiler_(compiler),
      cfg_(compiler.Cfg()),
      uses_(uses),
      arena_(compiler.PassArena()),
      frontiers_(arena_),
      controlled_(arena_),
      instWork_(arena_),
      blockWork_(arena_) {}

// Inline: asked of every reader that divergence reaches.
inline bool SCDivergenceAnalysis::MayCarryDivergence(const SCMachineInst& inst) const {
  return IsPerLaneBranch(inst) || inst.Has(MachineInstFlag::MaskFromValue) || HasValueDst(inst);
}

bool SCDivergenceAnalysis::IsDivergentByNature(const SCMachineInst& inst) const {
  if (IsLaneMaskKind(inst.GetDstKind(0))) {
    if (const std::optional<bool> divergent = IsLaneMaskDivergent(inst)) return *divergent;
  }
  if (inst.Is(Call, InitArgs, InitOpnd, LaneId, SysInput, Undefined, VMbcntHiU32B32, VMbcntLoU32B32) ||
      inst.IsInterp() || inst.IsAtomic()) {
    return true;
  }
  // The encoder picks the hardware opcode of a buffer access from its atomic operation.
  if (const auto* buffer = inst.As<SCMachineInstBuffer>()) return buffer->atomicOp != AtomicOp::None;
  return false;
}

void SCDivergenceAnalysis::BuildTrees() {
  BuildDominators(cfg_);
  frontiers_ = ComputeDominanceFrontiers(EdgeSet::Ordinary, cfg_, /*allowSelf=*/true);
  postDominators_ = &GetDomTree(cfg_, DomTreeKind::PostDominators).query;
}

// A block controls the blocks that one of its edges leads to for certain, up to where all its edges meet again.
void SCDivergenceAnalysis::BuildControlDependences() {
  controlled_.clear();
  controlled_.resize(cfg_.BlockCount(), arena_);
  for (SCMachineBlock* block : cfg_.Blocks()) {
    SCMachineBlock::BlockVector& controlled = controlled_[block->Id()];
    for (SCMachineBlock* succ : block->succs) {
      if (postDominators_->Dominates(succ, block)) continue;
      for (SCMachineBlock* on = succ; on && on != block->Ipdom(); on = on->Ipdom()) controlled.push_back(on);
    }
  }
}

inline void SCDivergenceAnalysis::MarkInst(SCMachineInst* inst) {
  if (divergentInsts_.Test(inst->Id()) || !MayCarryDivergence(*inst)) return;
  divergentInsts_.Set(inst->Id());
  instWork_.push_back(inst);
}

// Where the lanes of a divergent branch meet again, a phi chooses by lane.
void SCDivergenceAnalysis::MarkJoinPhis(const SCMachineBlock& block) {
  for (const SCMachineBlock* succ : block.succs) {
    for (SCMachineBlock* join : frontiers_[succ->Id()]) {
      if (!divergentJoins_.Insert(join->Id())) continue;
      for (SCMachineInst* phi = join->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) MarkInst(phi);
    }
  }
}

void SCDivergenceAnalysis::PropagateFromInst(SCMachineInst* inst) {
  for (const SCMachineOperand* dst : inst->Dsts()) {
    if (!dst || !IsValueKind(dst->kind)) continue;
    for (const SCUse& use : uses_.UsesOf(dst)) MarkInst(use.inst);
  }
  if (!IsPerLaneBranch(*inst)) return;
  MarkJoinPhis(*inst->Block());
  blockWork_.push_back(inst->Block());
}

// The branches of the blocks that a divergent branch controls see only some of the lanes, however uniform their
// condition, unless a fence or a kill in the block orders the lanes again.
void SCDivergenceAnalysis::PropagateFromBlock(SCMachineBlock* block) {
  for (SCMachineBlock* controlled : controlled_[block->Id()]) {
    if (!fenceBlocks_.Test(controlled->Id())) {
      if (SCMachineInst* branch = controlled->GetLastInst(); branch && branch->IsBranch()) MarkInst(branch);
    }
    if (divergentControl_.Insert(controlled->Id())) blockWork_.push_back(controlled);
  }
}

void SCDivergenceAnalysis::Run() {
  BuildTrees();
  BuildControlDependences();
  divergentInsts_ = SCBitVector(arena_, compiler_.counters.machineInst);
  divergentControl_ = SCBitVector(arena_, cfg_.BlockCount());
  divergentJoins_ = SCBitVector(arena_, cfg_.BlockCount());
  fenceBlocks_ = SCBitVector(arena_, cfg_.BlockCount());

  for (SCMachineBlock* block : cfg_.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (IsDivergentByNature(*inst)) MarkInst(inst);
      if (inst->IsBarrierFence()) fenceBlocks_.Set(block->Id());
    }
  }
  while (!instWork_.empty() || !blockWork_.empty()) {
    while (!instWork_.empty()) PropagateFromInst(instWork_.pop_back());
    if (!blockWork_.empty()) PropagateFromBlock(blockWork_.pop_back());
  }
}

void SCDivergenceAnalysis::UpdateInst(const SCMachineInst& inst) {
  if (inst.Id() >= divergentInsts_.size()) {
    const u32 count = compiler_.counters.machineInst;
    divergentInsts_.Resize(arena_, std::max(inst.Id() + 1, count + count / 2));
  }
  if (!MayCarryDivergence(inst)) return;
  bool divergent = IsDivergentByNature(inst) || (inst.IsPhi() && IsDivergentJoin(*inst.Block())) ||
                   IsBranchUnderDivergentControl(inst);
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    const SCMachineOperand* source = slot.operand;
    if (divergent) break;
    divergent = source && !IsConstantKind(source->kind) && source->def && IsDivergent(*source->def);
  }
  divergentInsts_.Set(inst.Id(), divergent);
}

// The branch of a block that a divergent branch controls sees some of the lanes, whatever its condition.
bool SCDivergenceAnalysis::IsBranchUnderDivergentControl(const SCMachineInst& inst) const {
  const SCMachineBlock* const block = inst.Block();
  if (!block || block->GetLastInst() != &inst || !inst.IsBranch() || !IsUnderDivergentControl(*block)) return false;
  return block->Id() >= fenceBlocks_.size() || !fenceBlocks_.Test(block->Id());
}

bool SCDivergenceAnalysis::IsDivergent(const SCMachineInst& inst) const {
  return inst.Id() < divergentInsts_.size() && divergentInsts_.Test(inst.Id());
}

bool SCDivergenceAnalysis::IsUnderDivergentControl(const SCMachineBlock& block) const {
  return block.Id() < divergentControl_.size() && divergentControl_.Test(block.Id());
}

bool SCDivergenceAnalysis::IsDivergentJoin(const SCMachineBlock& block) const {
  return block.Id() < divergentJoins_.size() && divergentJoins_.Test(block.Id());
}

}  // namespace qor::sc
