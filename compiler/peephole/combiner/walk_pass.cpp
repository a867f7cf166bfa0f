// The walk that drives the combiner: the strongly connected components of the graph, in topological order, with the
// blocks of a cycle numbered together until their numbers settle. Blocks that no executable edge reaches are not
// visited, so a branch on a known condition keeps its dead arm from counting.
#include "compiler/peephole/combiner/walk_pass.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/peephole/combiner/code_motion.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u64 kAllLanes = ~u64{0};

SCBlockAnnotation& BlockAnnotationOf(SCMachineBlock* block) {
  return *static_cast<SCBlockAnnotation*>(block->passData);
}

// The successor that a branch on a known condition takes, or null when the condition is not known or the lanes may
// go both ways.
std::optional<u32> TakenSuccessor(const SCMachineInst* branch) {
  const SCMachineOperand* const condition = branch->GetSrc(0);
  if (!IsKnownConstant(condition)) return std::nullopt;
  const u64 value = GetKnownConstant(condition);
  if (branch->Is(IfThBit0, IfThBit1)) {
    const u64 lanes = branch->GetSrcSlot(0).size == 8 ? value : u64(u32(value));
    if (lanes != 0 && lanes != kAllLanes && !(branch->GetSrcSlot(0).size == 4 && u32(lanes) == UINT32_MAX)) {
      return std::nullopt;  // Some lanes go each way.
    }
    const bool set = lanes != 0;
    return branch->Is(IfThBit1) == set ? 0u : 1u;
  }
  if (branch->Is(IfWvBit0, IfWvBit1)) {
    const SCMachineOperand* const bit = branch->GetSrc(1);
    if (!IsKnownConstant(bit)) return std::nullopt;
    const bool set = (u32(value) >> (GetKnownConstant(bit) & 31) & 1) != 0;
    return branch->Is(IfWvBit1) == set ? 0u : 1u;
  }
  return std::nullopt;
}

// A half move clears the upper half of its destination, which a call, a return or a phi passes on whole: it stays.
void KeepHalfMovesReadBy(const SCMachineInst& reader) {
  for (const SCMachineSrcSlot& slot : reader.Srcs()) {
    SCMachineInst* const def = slot.operand && slot.operand->IsRegisterOrToken() ? slot.operand->def : nullptr;
    if (def && def->Is(VMovB16)) def->flags.Set(MachineInstFlag::NoCopyPropagation);
  }
}

}  // namespace

SCCombinerPass::SCCombinerPass(SCCfg& cfg, bool secondRun)
    : SCWorklistPass(cfg.Compiler().PassArena()),
      cfg_(cfg),
      arena_(cfg.Compiler().PassArena()),
      combiner_(cfg, secondRun),
      layout_(arena_),
      loopExits_(arena_),
      unsettled_(arena_),
      forwardedAt_(arena_) {}

void SCCombinerPass::Run() {
  SCWorklistPass::Run();
  combiner_.SetSourcesSettled(ForwardUnsettled());
}

// What the walk removed may still be read where no visit came after the removal. A reader is visited after what it
// reads, in a later component or later in a cycle's valid visit, except across a back edge; and the refinement of a
// cycle's phis leaves each of its blocks forwarded after the last phi changed. Checked builds forward every block
// afterwards, and fail if that finds something.
bool SCCombinerPass::ForwardUnsettled() {
  bool settled = true;
  for (SCMachineBlock* block : unsettled_) {
    for (SCMachineInst* inst : block->Insts()) ForwardSources(inst, &settled);
  }
  if constexpr (kCheckedBuild) {
    bool everySettled = true;
    bool forwarded = false;
    for (SCMachineBlock* block : cfg_.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) forwarded |= ForwardSources(inst, &everySettled);
    }
    if (forwarded || everySettled != settled) {
      cfg_.Compiler().Fail(SCError::Internal, "a source that the walk left behind was not forwarded after it");
    }
  }
  return settled;
}

void SCCombinerPass::SplitOutsideValues(SCMachineInst* inst) {
  SCMachineBlock* const home = inst->Is(Call) ? inst->Block()->GetSucc(0) : inst->Block();
  if (!home) return;
  for (u32 i = inst->Is(Call) ? 1 : 0; i < inst->GetNumDsts(); ++i) {
    SCMachineOperand* const result = inst->GetDst(i);
    if (!result || (result->kind != OperandKind::VirtualVgpr && result->kind != OperandKind::VirtualSgpr)) continue;
    SCMachineInst* const merge = SCMachineInst::CreateByOpcode(cfg_.Compiler(), Merge);
    merge->SetDstOperand(0, result);
    merge->SetSrc(0, inst->SetNewDst(i, result->kind, result->size));
    home->InsertAfterEntryPseudos(merge);
  }
}

void SCCombinerPass::Init() {
  // Whatever an earlier pass left in the records of source operands belongs to that pass. The destinations get fresh
  // records in a walk of their own: one that came before a later reader's would be forgotten again.
  for (SCMachineBlock* block : cfg_.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->Is(Call, InitArgs)) SplitOutsideValues(inst);
      if (inst->Is(Call, Callrtn, Phi, RetValues)) KeepHalfMovesReadBy(*inst);
      for (SCMachineSrcSlot& slot : inst->Srcs()) {
        if (slot.operand) slot.operand->passData = nullptr;
      }
    }
  }
  number.assign(cfg_.BlockCount(), 0);
  layout_.resize(cfg_.BlockCount());
  loopExits_.resize(cfg_.BlockCount());
  u32 position = 0;
  u32 instCount = 0;
  for (SCMachineBlock* block : cfg_.Blocks()) {
    auto* const annotation = arena_.NewRecord<SCBlockAnnotation>();
    annotation->executable = block->IsFunctionEntry();
    block->passData = annotation;
    if (block->region) block->region->passData = nullptr;
    layout_[block->Id()] = position++;
    for (SCMachineInst* inst : block->Insts()) {
      combiner_.InitAnnotations(inst);
      ++instCount;
    }
    const SCLoopRegion* const loop = block->region ? block->region->As<SCLoopRegion>() : nullptr;
    loopExits_[block->Id()] = loop && loop->exit == block ? loop->footer : nullptr;
  }
  combiner_.ReserveValues(instCount);
  componentCounter = cfg_.BlockCount();
  if (combiner_.RefinesPhis()) {
    combiner_.CodeMotion().BuildDominatorQuery();
  }
}

u32 SCCombinerPass::EdgeCount(const SCMachineBlock* block) const {
  return block->preds.size() + (loopExits_[block->Id()] ? 1 : 0);
}

SCMachineBlock* SCCombinerPass::EdgeTarget(const SCMachineBlock* block, u32 index) const {
  return index < block->preds.size() ? block->preds[index] : loopExits_[block->Id()];
}

void SCCombinerPass::VisitAll() {
  for (SCFunctionRegion* function : cfg_.functions) {
    if (!function->header || !function->exit) continue;
    combiner_.CodeMotion().SetCurrentRegion(function);
    for (SCMachineBlock* block = function->exit; block; block = block->Prev()) {
      if (NumberOf(block) == 0) Visit(block);
      if (block == function->header) break;
    }
  }
  // Every block lies in the stretch of its function; a graph that a pass left otherwise is still walked whole.
  for (SCMachineBlock* block : cfg_.Blocks().EarlyReversed()) {
    if (NumberOf(block) != 0) continue;
    combiner_.CodeMotion().SetCurrentRegion(block->region ? block->region->Enclosing<SCFunctionRegion>() : nullptr);
    Visit(block);
  }
}

void SCCombinerPass::OnComponent() {
  if (component.size() >= 2) OrderCycle();
  NumberComponent();
}

// The search leaves the root, where it entered the cycle, last. The cycle is the body of the root's region, which
// holds it in layout order; where it does not hold every member, layout order is taken all the same.
void SCCombinerPass::OrderCycle() {
  const SCMachineBlock* const root = component.back();
  const u32 own = NumberOf(root);
  const SCRegion* const region = root->region;
  const auto inRegion = [&](auto&& visit) {
    if (!region || !region->header || !region->exit) return;
    for (SCMachineBlock* block = region->header; block; block = block->Next()) {
      if (NumberOf(block) == own) visit(block);
      if (block == region->exit) break;
    }
  };
  u32 held = 0;
  inRegion([&](SCMachineBlock*) { ++held; });
  if (held == component.size()) {
    u32 index = 0;
    inRegion([&](SCMachineBlock* block) { component[index++] = block; });
    return;
  }
  std::ranges::sort(
      component, [&](const SCMachineBlock* a, const SCMachineBlock* b) { return layout_[a->Id()] < layout_[b->Id()]; });
}

void SCCombinerPass::NumberComponent() {
  SCPeepholeCombiner& combiner = combiner_;
  combiner.SelectValidTable();
  bool newly = false;
  if (component.size() == 1) {
    SCMachineBlock* const block = component[0];
    const bool ownPredecessor = std::ranges::find(block->preds, block) != block->preds.end();
    // A component of one block gets no optimistic rounds. Were it its own predecessor, its phis would read what comes
    // round its back edge as pending, equal to every number, and take their entry value unproven. The graph's loops
    // close over two blocks at least: a header never absorbs its successor, so the footer is another block.
    if constexpr (kCheckedBuild) {
      if (ownPredecessor) {
        cfg_.Compiler().Fail(SCError::Internal, "a block that is its own predecessor is numbered without rounds");
      }
    }
    if (IsExecutable(block, newly)) VisitBlock(block);
    if (!IsBlockExecutable(block) || ownPredecessor) unsettled_.push_back(block);
    return;
  }

  const SCValueNumber start = combiner.GetNextValueNumber();
  combiner.SetCycleStart(start);
  SCValueNumber highest = start;
  bool changed = true;
  for (u32 iteration = 0; changed; ++iteration) {
    combiner.CreateOptimisticTable();
    combiner.SelectOptimisticTable();
    combiner.SetNextValueNumber(start);
    changed = false;
    for (SCMachineBlock* member : component) {
      newly = false;
      if (!IsExecutable(member, newly)) continue;
      // A block that was executable before this round was numbered in an earlier one.
      combiner.SetBlockForwarded(iteration != 0 && !newly);
      changed |= VisitBlock(member) | newly;
    }
    highest = std::max(highest, combiner.GetNextValueNumber());
  }
  combiner.SetNextValueNumber(highest);
  combiner.SelectValidTable();
  forwardedAt_.clear();
  for (SCMachineBlock* member : component) {
    const u32 removals = removals_;
    const bool visited = IsExecutable(member, newly);
    if (visited) VisitBlock(member);
    forwardedAt_.push_back(visited ? removals : kNotForwarded);
  }
  if (!combiner.RefinesPhis()) {
    for (SCMachineBlock* member : component) unsettled_.push_back(member);
    return;
  }
  for (changed = true; changed;) {
    changed = false;
    for (u32 i = 0; i < component.size(); ++i) {
      if (IsExecutable(component[i], newly)) changed |= RefinePhis(component[i], forwardedAt_[i]);
    }
  }
  for (SCMachineBlock* member : component) {
    if (!IsBlockExecutable(member)) unsettled_.push_back(member);
  }
}

bool SCCombinerPass::EdgeCounts(const SCMachineBlock* pred, const SCMachineBlock* block) const {
  if (!IsBlockExecutable(pred)) return false;
  if (pred->succs.size() == 1 || !pred->IsIfHeader()) return true;
  const SCMachineInst* const branch = pred->GetBranch();
  if (!branch) return true;
  const std::optional<u32> taken = TakenSuccessor(branch);
  return !taken || pred->GetSucc(*taken) == block;
}

bool SCCombinerPass::IsExecutable(SCMachineBlock* block, bool& newly) {
  SCBlockAnnotation& annotation = BlockAnnotationOf(block);
  if (annotation.executable) return true;
  for (const SCMachineBlock* pred : block->preds) {
    if (EdgeCounts(pred, block)) {
      newly = true;
      annotation.executable = true;
      return true;
    }
  }
  return false;
}

bool SCCombinerPass::VisitBlock(SCMachineBlock* block) {
  SCPeepholeCombiner& combiner = combiner_;
  const bool valid = combiner.IsValidMode();
  bool changed = false;
  if (block->IsLoopHeader()) {
    // Every phi of the header is numbered against the values that the others had before this visit.
    SCArenaVector<std::pair<SCOperandAnnotation*, SCValueKey*>> fresh(arena_);
    for (SCMachineInst* inst : block->Insts()) {
      if (!inst->IsPhi()) break;
      SCOperandAnnotation* const annotation = AnnotationOf(inst->GetDst(0));
      SCValueKey* const saved = annotation ? annotation->key : nullptr;
      changed |= combiner.VisitInst(inst);
      removals_ += !inst->IsLinked();
      if (!inst->IsLinked() || !annotation) continue;
      fresh.push_back({annotation, annotation->key});
      annotation->key = saved;
    }
    for (auto [annotation, key] : fresh) annotation->key = key;
    if (valid) {
      for (const SCMachineInst* inst : block->Insts()) {
        if (!inst->IsPhi()) break;
        combiner.NoteHeldNumber(*inst);
      }
    }
  }
  SCMachineInst* const first = block->IsLoopHeader() ? block->GetFirstNonPhi() : block->GetFirstInst();
  if (!first) return changed;
  // The walk also visits what a rewrite puts after the instruction it visits.
  for (auto inst = SCList<SCMachineInst>::Iterator<true>(first); inst != block->Insts().end(); ++inst) {
    changed |= combiner.VisitInst(*inst);
    if (!(*inst)->IsLinked()) {
      ++removals_;
    } else if (valid) {
      combiner.NoteHeldNumber(**inst);
    }
  }
  return changed;
}

// Every record leads from a destination that the walk took out, so a source forwarded after the last removal finds
// nothing more. Checked builds forward anyway, and fail if that finds something.
bool SCCombinerPass::RefinePhis(SCMachineBlock* block, u32& forwardedAt) {
  const u32 removals = removals_;
  bool changed = false;
  for (SCMachineInst* inst : block->Insts()) {
    if (removals_ != forwardedAt) {
      ForwardSources(inst);
    } else if constexpr (kCheckedBuild) {
      if (ForwardSources(inst))
        cfg_.Compiler().Fail(SCError::Internal, "a source forwarded after the last removal moved on");
    }
    if (inst->IsPhi() && combiner_.SimplifyPhi(inst)) {
      changed = true;
      ++removals_;
    }
  }
  forwardedAt = removals;
  return changed;
}

}  // namespace qor::sc
