/*
 * Steers a search over the graph from instructions to the definitions of their sources, and
 * decides whether a component found there is a basic induction: a loop header phi, one addition of
 * an invariant step, and copies between them. PrepareSearch must run before VisitAll, since it
 * sizes the tables and builds the dominator tree that the invariance test asks.
 * IsInductionComponent leaves its findings in headerPhi, header, stepInst and the channel fields,
 * and it needs headerPhi and stepInst to be null on entry, as one already set makes it refuse.
 */
#include "compiler/middle/loops/loop_induction.h"

#include "common/one_of.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

bool IsMemoryStateType(RegType type) {
  using enum RegType;
  return IsOneOf(type, ParamCollector, SpillSlot, Gds, TessFactorBuffer, ReturnBuffer);
}

bool IsLiteralLike(const SCInst* inst) {
  // A symbol counts as a literal unless it names a constant buffer.
  return inst->IsLiteral() || (inst->Is(IrOp::SymbolDef) && inst->DstType() != RegType::ConstBuffer);
}

bool IsPlainMoveNoMods(const SCInst* inst) {
  return inst->Has(OpTrait::MoveLike) && !inst->HasExtraState() && !inst->HasSrcModifier(1) && inst->GetSrcDef(1);
}

SCMiddleLoopInduction::SCMiddleLoopInduction(SCShaderUnit& unit) : SCInstWorklistPass(unit) {}

void SCMiddleLoopInduction::PrepareSearch() {
  SCShaderUnit& unit = Unit();
  domQuery = unit.Compiler().PassArena().New<SCBlockDomTreeBuilder>(unit, unit.Compiler().PassArena());
  domQuery->Build();
  domQuery->NumberTree();
  // Component numbers start above every preorder number.
  number.assign(unit.NumInstIds(), 0);
  // Both tables are indexed by instruction id and sized here, so an instruction created later has
  // no entry; number 0 means not yet visited.
  leader.assign(unit.NumInstIds(), nullptr);
  componentCounter = unit.NumInstIds();
}

// ---- The search

bool SCMiddleLoopInduction::IsEdgeFollowed(const SCInst* inst, u32 edge) const {
  // Edges run from the last source to the first: with three sources, edge 0 is source 3 and edge 2
  // is source 1. The edge must be below numSrcs.
  const u32 k = inst->numSrcs - edge;
  const SCInst* const def = inst->GetSrcDef(k);
  if (!def || !def->IsLive()) return false;
  if (inst->Is(IrOp::ScopeCopy) || inst->Has(OpTrait::MemoryLoad)) return false;
  if (IsMemoryStateType(inst->DstType())) return false;
  // The condition of a select chooses a value; it is not one.
  if (inst->Is(IrOp::FSelectGe, IrOp::Select) && k == 1) return false;
  // Sources past the operation's own count are extras and don't link values.
  return k <= GetNumSrcs(inst);
}

SCInst* SCMiddleLoopInduction::EdgeTarget(const SCInst* inst, u32 edge) const {
  return inst->GetSrcDef(inst->numSrcs - edge);
}

void SCMiddleLoopInduction::VisitAll() {
  const std::span<SCBlock* const> postOrder = Unit().GetPostOrder();
  // Reverse postorder meets a loop header before the body it dominates.
  for (auto block = postOrder.rbegin(); block != postOrder.rend(); ++block) {
    for (SCInst* const inst : (*block)->Insts()) {
      if (inst->IsLive() && NumberOf(inst) == 0) Visit(inst);
    }
  }
}

void SCMiddleLoopInduction::AddToComponent(SCInst* inst, u32 index, u32 count) {
  // The header phi is singled out because IsInductionComponent expects it as component[0].
  AddToHeadedComponent(inst, index, count, IsHeaderPhi(inst));
}

// ---- Questions

u32 SCMiddleLoopInduction::GetNumSrcs(const SCInst* inst) const {
  return inst->Has(OpTrait::VariableSrcs) ? inst->numSrcs : inst->GetNumFixedSrcs();
}

bool SCMiddleLoopInduction::IsStepOp(const SCInst* inst) const {
  return inst->Is(IrOp::FAdd, IrOp::FAdd50, IrOp::IAdd);
}

bool SCMiddleLoopInduction::IsCopy(const SCInst* inst) const {
  if (!inst->Has(OpTrait::MoveLike) || inst->HasExtraState() || inst->HasExtraSrc()) return false;
  // A phi skips the modifier check that a plain move has to pass on its source.
  return inst->IsPhi() || !inst->HasSrcModifier(1);
}

bool SCMiddleLoopInduction::IsHeaderPhi(const SCInst* inst) const {
  // The two-argument GetSrcDef counts from 0, the instruction's own from 1, so index 1 is the
  // phi's second source, the one carried round the loop. A phi that feeds itself is left to
  // IsSelfPhi.
  return inst->IsPhi() && GetNumSrcs(inst) == 2 && inst->Block()->IsLoopHeader() && GetSrcDef(inst, 1) != inst;
}

bool SCMiddleLoopInduction::IsSelfPhi(const SCInst* inst) const {
  return inst->IsPhi() && inst->Block()->IsLoopHeader() && GetSrcDef(inst, 1) == inst;
}

bool SCMiddleLoopInduction::IsLoopExitPhi(const SCInst* inst) const {
  return inst->IsPhi() && inst->Block()->IsPostLoopFooter() && GetSrcDef(inst, 0) == GetSrcDef(inst, 1);
}

bool SCMiddleLoopInduction::IsIfJoinPhi(const SCInst* inst) const {
  return inst->IsPhi() && inst->Block()->IsIfFooter() && GetSrcDef(inst, 0) == GetSrcDef(inst, 1);
}

// Accepts a phi whose lowest written channel is also the lowest one read from the carried source:
// writing y and reading y passes, writing x and reading y fails. The channel fields change even on
// a mismatch, headerPhi and header only on success.
bool SCMiddleLoopInduction::AcceptHeaderPhi(SCInst* phi) {
  if (IsMemoryStateType(phi->DstType())) return false;
  const ChannelSet written = phi->mask.Written();
  const ChannelSet carried = phi->GetSwizzle(2).UsedPositions();
  ivChannel = written.Empty() ? -1 : i32(written.First());
  ivSourceChannel = carried.Empty() ? -1 : i32(carried.First());
  if (ivChannel < 0 || ivChannel != ivSourceChannel) return false;
  headerPhi = phi;
  header = phi->Block();
  return true;
}

bool SCMiddleLoopInduction::IsLoopInvariant(const SCInst* def, const SCInst* phi) const {
  // A block dominates itself, so the phi's own block is ruled out first; a definition there
  // changes with the loop unless the moves below lead to a literal.
  if (def->Block() != phi->Block() && domQuery->Dominates(def->Block(), phi->Block())) return true;
  while (def->IsForwardableMove() && def->GetSrcDef(1)) def = def->GetSrcDef(1);
  return IsLiteralLike(def);
}

bool SCMiddleLoopInduction::IsInductionComponent() {
  // The smallest induction is a phi and its step, hence at least two members.
  if (component.size() < 2 || !component[0] || !IsHeaderPhi(component[0])) return false;
  for (SCInst* const member : component) {
    if (!IsStepOp(member) && !IsCopy(member) && !IsHeaderPhi(member) && !IsTransparentPhi(member)) return false;
    if (!CheckInductionMember(member)) return false;
  }
  return stepInst != nullptr;
}

bool SCMiddleLoopInduction::CheckInductionMember(SCInst* inst) {
  const SCInst* const first = component[0];
  const auto inCycleOrInvariant = [&](const SCInst* def) {
    return def && (IsInComponent(def) || IsLoopInvariant(def, first));
  };
  if (!inst->IsPhi() && !IsCopy(inst)) {
    const SCInst* const a = GetSrcDef(inst, 0);
    const SCInst* const b = GetSrcDef(inst, 1);
    // A second step in the cycle is refused, so the value changes by a single addition per round.
    if (stepInst || !a || !b) return false;
    // The step may stand on either side: i + 4 and 4 + i both pass, while i + i fails because its
    // other operand isn't invariant.
    const bool arranged = IsInComponent(a) ? IsLoopInvariant(b, first) : IsInComponent(b) && IsLoopInvariant(a, first);
    if (!arranged) return false;
    stepInst = inst;
    return true;
  }
  // A second header phi, as from a nested loop, rejects the component.
  if (IsHeaderPhi(inst) && (headerPhi || !AcceptHeaderPhi(inst))) return false;
  for (u32 k = 0; k < GetNumSrcs(inst); ++k) {
    // One source from outside that varies in the loop, or one without a definition, is enough to
    // refuse a phi or copy.
    if (!inCycleOrInvariant(GetSrcDef(inst, k))) return false;
  }
  return true;
}

}  // namespace qor::sc
