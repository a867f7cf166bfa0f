#include "compiler/grouped/rewrites/groups.h"

#include "compiler/core/compiler.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kInitialCapacity = 2;

// Accesses that the earlier generations issue from a clause of their own, beside those named by a trait.
bool IsClauseAccess(const SCInst& inst) {
  return inst.Is(IrOp::LoadConstant, IrOp::ShareRead, IrOp::ShareWrite, IrOp::UavLoad, IrOp::Op389) ||
         inst.Has(OpTrait::Trait27);  // An array load where the target widens it.
}

// Markers and the accesses that make a group by themselves.
bool IsGroupOfItsOwn(const SCInst& inst) { return inst.Is(IrOp::StoreArray) || inst.Has(OpTrait::UavWrite); }

bool JoinsNext(const SCInst* inst) { return inst && inst->Has(InstFlag::JoinNext); }
bool IsPinned(const SCInst* inst) { return inst && inst->Has(InstFlag::PinnedDst); }
bool IsBoundary(const SCInst* inst) { return inst && IsGroupBoundaryOp(*inst); }

// Walks back while `belongs` holds for the previous instruction, and stops at a GroupStart.
SCInst* WalkBackToGroupStart(SCInst* inst, bool (*belongs)(const SCInst*)) {
  while (!inst->Has(InstFlag::GroupStart) && belongs(inst->Prev())) inst = inst->Prev();
  return inst;
}

}  // namespace

bool IsGroupBoundaryOp(const SCInst& inst) {
  if (inst.Has(OpTrait::TexResource) || inst.Has(OpTrait::BufResource) || inst.Has(OpTrait::ExportCollector) ||
      inst.Has(OpTrait::Gds) || IsClauseAccess(inst)) {
    return true;
  }
  // The carry or borrow of an addition belongs with the addition.
  if (inst.Is(IrOp::SecondaryResult)) return IsGroupBoundaryOp(*inst.GetSrcDef(1));
  return false;
}

SCInst* GetGroupStart(SCInst* inst) {
  if (inst->Is(IrOp::BlockBegin) || IsGroupOfItsOwn(*inst)) return inst;
  if (IsBoundary(inst)) return WalkBackToGroupStart(inst, IsBoundary);
  if (IsPinned(inst)) return WalkBackToGroupStart(inst, IsPinned);
  while (JoinsNext(inst->Prev())) inst = inst->Prev();
  return inst;
}

SCInst* GetGroupEnd(SCInst* inst) {
  if (inst->Is(IrOp::BlockEnd) || IsGroupOfItsOwn(*inst)) return inst;
  if (IsBoundary(inst)) {
    while (IsBoundary(inst->Next()) && !inst->Next()->Has(InstFlag::GroupStart)) inst = inst->Next();
    return inst;
  }
  while (JoinsNext(inst) && inst->Next()) inst = inst->Next();
  return inst;
}

SCRangeList::SCRangeList(SCCompiler& compiler, SCInst* owner)
    : compiler_(compiler), owner_(owner), ranges_(compiler.PassArena()), owners_(compiler.PassArena()) {
  ranges_.reserve(kInitialCapacity);
  owners_.reserve(kInitialCapacity);
  if (!owner) return;
  const u32 position = owner->issueOrder;
  owners_.push_back(owner);
  ranges_.push_back(compiler_.PassArena().New<SCRange>(position, position, owner));
}

void SCRangeList::Coalesce() {
  if (ranges_.size() < 2 || !ranges_[0] || !ranges_[1]) return;
  SCRange* current = ranges_[0];
  for (u32 i = 1; i < ranges_.size(); ++i) {
    SCRange* const follower = ranges_[i];
    if (!follower) continue;
    const bool adjacent = follower->start == current->end || follower->start == current->end + 1;
    const bool sameOwner = !follower->payload || follower->payload == current->payload;
    if ((adjacent && sameOwner) || !follower->payload) {
      current->end = follower->end;
    } else {
      current = follower;
    }
  }
}

void SCRangeList::CollapseToOne() {
  if (ranges_.size() < 2) return;
  SCRange* const first = ranges_[0];
  u32 end = 0;
  for (const SCRange* const range : ranges_) end = std::max(end, range->end);
  if (owner_) first->start = std::min(owner_->issueOrder, first->start);  // A list without owner keeps its start.
  first->end = end;
  first->payload = owner_;
  ranges_.resize(1);
}

bool CompareRangeGreater(const SCRange* a, const SCRange* b) {
  return a->start != b->start ? a->start > b->start : a->end > b->end;
}

}  // namespace qor::sc
