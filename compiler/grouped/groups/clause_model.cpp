#include "compiler/grouped/groups/clause_model.h"

#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/sched_node.h"
#include "compiler/ir/inst.h"

namespace qor::sc {

bool SCClauseModelBase::IsRestartPoint(const SCInst& inst) const { return inst.Info().Has(OpTrait::MemAccess); }

void SCClauseModelBase::StartClause(SCInst& inst, i32 position) {
  inst.flags.Set(InstFlag::GroupStart);
  clauseStart_ = position;
}

void SCClauseModelBase::NoteNode(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  const i32 position = i32(node.position);
  if (inst.Info().Has(OpTrait::MemAccess) && IsRestartPoint(inst)) lastRestart_ = position;
  for (const SCBundleEdge* edge : node.predecessors) {
    if (edge->kind == SCBundleEdgeKind::Data && i32(edge->from->position) >= clauseStart_) {
      StartClause(inst, position);
      return;
    }
  }
}

void SCClauseModel::Reset() {
  SCClauseModelBase::Reset();
  clauseKind_ = ClauseKind::None;
}

bool SCClauseModel::RestartsClause(const SCInst& inst) {
  return HasGroupTrait(inst.Opcode(), GroupTrait::Restart) || inst.Opcode() == IrOp::LoadConstant;
}

// A barrier-carrying fence or timer read ends the clause before it: the first payload word of those opcodes is the
// barrier.
bool SCClauseModel::ForcesClause(const SCInst& inst) {
  const IrOp op = inst.Opcode();
  if (HasGroupTrait(op, GroupTrait::ForcedClause) || EndsClause(inst)) return true;
  return HasGroupTrait(op, GroupTrait::ResourceFetch) && inst.Info().Has(OpTrait::FenceOrTimer) &&
         inst.Fence().isBarrier;
}

bool SCClauseModel::InClauseClasses(const SCInst& inst) { return RestartsClause(inst) || ForcesClause(inst); }

// A fetch may not read what another fetch of its own clause returns: both are issued before either result is back.
bool SCClauseModel::ReadsCurrentClause(const SCBundleNode& node) const {
  const auto& edges = usePredecessors_ ? node.predecessors : node.successors;
  for (const SCBundleEdge* edge : edges) {
    if (edge->kind != SCBundleEdgeKind::Data) continue;
    const SCBundleNode& other = usePredecessors_ ? *edge->from : *edge->to;
    const i32 position = i32(other.position);
    if (position < 1 || position >= clauseStart_) return true;
  }
  return false;
}

void SCClauseModel::NoteNode(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  const i32 position = i32(node.position);
  if (MustStartClause(inst)) {
    StartClause(inst, position);
    clauseKind_ = ClauseKind::None;
    return;
  }
  if (IsRestartPoint(inst)) lastRestart_ = position;
  if (inst.Info().Has(OpTrait::MemAccess)) {
    if (clauseKind_ != ClauseKind::Fetch) {
      StartClause(inst, position);
      clauseKind_ = ClauseKind::Fetch;
    } else if (ReadsCurrentClause(node) || position - clauseStart_ >= fetchClauseLength_) {
      StartClause(inst, position);
    }
    return;
  }
  if (inst.Info().Has(OpTrait::AluClass)) {
    // The group model marks the first group of an ALU clause; the clause begins there.
    if (clauseKind_ != ClauseKind::Alu) {
      clauseKind_ = ClauseKind::Alu;
      clauseStart_ = position;
    } else if (inst.flags.Has(InstFlag::GroupStart)) {
      clauseStart_ = position;
    }
  }
}

}  // namespace qor::sc
