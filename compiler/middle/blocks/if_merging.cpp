#include "compiler/middle/blocks/if_merging.h"

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/optimizer_passes.h"
#include "compiler/middle/simplify/register_writes.h"

namespace qor::sc {
namespace {

// ---- The post-order target pass

class SCPostOrderTargetPass {
 public:
  SCPostOrderTargetPass(SCShaderUnit& unit, SCOptimizerHooks& hooks)
      : unit_(unit),
        hooks_(hooks),
        path_(unit.Compiler().PassArena()),
        stamp_(unit.NewVisitMark()),
        foldsDoubledAdds_(unit.Compiler().IsOptionEnabled(Option::FoldDoubledAdds)) {}

  void Run() {
    for (SCInst* const root : unit_.Roots()) {
      if (root->IsLive()) Walk(root);
    }
  }

 private:
  struct Step {
    SCInst* inst;
    u32 k;  // The source being walked.
  };

  void Walk(SCInst* root) {
    SCInst* next = root;
    for (;;) {
      if (next) next = Enter(next);
      if (next) {
        path_.push_back({next, 1});
        next = next->GetSrcDef(1);
        continue;
      }
      for (;;) {
        if (path_.empty()) return;
        Step& top = path_.back();
        if (top.k < top.inst->numSrcs) {
          next = top.inst->GetSrcDef(++top.k);
          break;
        }
        SCInst* const finished = top.inst;
        path_.pop_back();
        Finish(finished);
      }
    }
  }

  // The instruction whose sources are to be walked, or null.
  SCInst* Enter(SCInst* inst) {
    if (foldsDoubledAdds_) inst = FoldDoubledAdd(inst);
    if (inst->passStamp == stamp_) return nullptr;
    inst->passStamp = stamp_;
    if (inst->numSrcs != 0 && inst->GetSrcDef(1)) return inst;
    Finish(inst);
    return nullptr;
  }

  void Finish(SCInst* inst) {
    if (!inst->IsLive()) return;
    hooks_.VisitInst(inst, unit_);
    if (inst->IsLive()) MergeFixedRegisterWrites(inst, unit_);
  }

  SCShaderUnit& unit_;
  SCOptimizerHooks& hooks_;
  SCArenaVector<Step> path_;
  u32 stamp_;
  bool foldsDoubledAdds_;
};

// ---- If merging

bool ReadsAlike(const SCInst* a, const SCInst* b) {
  if (a->Opcode() != b->Opcode() || a->numSrcs != b->numSrcs) return false;
  if (a->GetCompareCondition() != b->GetCompareCondition()) return false;
  for (const u32 k : a->Srcs()) {
    if (a->GetSrcDef(k) != b->GetSrcDef(k) || a->GetSwizzle(k) != b->GetSwizzle(k) ||
        a->GetSrcNeg(k) != b->GetSrcNeg(k) || a->GetSrcAbs(k) != b->GetSrcAbs(k)) {
      return false;
    }
  }
  return true;
}

// The two footers take their arms in the same order, so that the first footer's phis can stand in the second's.
bool ArmsAlign(const SCIfHeaderBlock* first, const SCIfHeaderBlock* second) {
  return first->footer->FindPredIndex(first->thenBlock) == second->footer->FindPredIndex(second->thenBlock) &&
         first->footer->FindPredIndex(first->elseBlock) == second->footer->FindPredIndex(second->elseBlock);
}

// Every reader runs after the second if is over: in a block that its footer dominates, and not a phi of the footer,
// nor, with `orInFooter` clear, anything of the footer.
bool IsReadOnlyAfter(const SCInst* inst, const SCBlock* footer, bool orInFooter) {
  for (const SCInst* const user : inst->users) {
    if (!Dominates(footer, user->Block())) return false;
    if (user->Block() == footer && (user->IsPhi() || !orInFooter)) return false;
  }
  return true;
}

bool StaysInPlace(const SCInst* inst) { return inst->Has(InstFlag::Root) || inst->Has(InstFlag::Held); }

// The footer of the if above `header` on its dominator chain that may merge into it, or null.
SCIfFooterBlock* FindMergeableFooter(SCIfHeaderBlock* header, u32 merged) {
  for (SCBlock* block = header->idom; block;) {
    if (block->IsCallBlock() || block->IsIfHeader() || block->IsLoopHeader()) return nullptr;
    if (block->IsLoopFooter()) {
      block = block->idom ? block->idom->idom : nullptr;
      continue;
    }
    auto* const footer = block->As<SCIfFooterBlock>();
    if (footer && footer->idom && footer->idom->visitMark != merged) {
      SCIfHeaderBlock* const other = footer->header;
      if (other->IsDiamond() && other->condition && ReadsAlike(other->condition, header->condition) &&
          ArmsAlign(other, header)) {
        return footer;
      }
    }
    block = block->idom;
  }
  return nullptr;
}

enum class MergeResult { Merged, NotHere, Stop };

MergeResult MergeInto(SCIfHeaderBlock* header, SCIfFooterBlock* earlier, u32 merged) {
  SCIfFooterBlock* const footer = header->footer;
  SCBlock* const after = footer->GetSucc(0);
  SCArena& arena = header->Unit().Compiler().PassArena();
  // What lies between the two ifs is read only after the second: it moves behind it.
  SCArenaVector<SCInst*> between(arena);
  for (SCBlock* block = earlier->Next(); block && block != header; block = block->Next()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->IsPhi()) continue;
      // Behind the second if, a load would read what its arms store.
      if (inst->Has(OpTrait::MemAccess) && !StaysInPlace(inst)) return MergeResult::NotHere;
      if (StaysInPlace(inst) || !IsReadOnlyAfter(inst, footer, false)) return MergeResult::Stop;
      between.push_back(inst);
    }
  }
  for (const SCInst* const inst : earlier->Insts()) {
    if (!inst->IsLive()) continue;
    if (!IsReadOnlyAfter(inst, footer, true) || (!inst->IsPhi() && StaysInPlace(inst))) return MergeResult::NotHere;
  }
  if (!after) return MergeResult::NotHere;
  SCInst* anchor = after->BeginMarker()->Next();
  while (anchor->IsPhi()) anchor = anchor->Next();
  for (SCInst* const inst : between) after->InsertBefore(anchor, inst);
  SCInst* const firstOfFooter = footer->BeginMarker()->Next();
  for (SCInst* const inst : earlier->InstsEarly()) {
    if (inst->IsLive()) footer->InsertBefore(firstOfFooter, inst);
  }
  // The first if's arms ran first, and still do: what they load comes before what the second's store.
  SCIfHeaderBlock* const first = earlier->header;
  for (const auto& [from, to] :
       {std::pair{first->thenBlock, header->thenBlock}, {first->elseBlock, header->elseBlock}}) {
    SCInst* const firstOfArm = to->BeginMarker()->Next();
    for (SCInst* const inst : from->InstsEarly()) to->InsertBefore(firstOfArm, inst);
  }
  first->visitMark = merged;
  return MergeResult::Merged;
}

}  // namespace

void RunPostOrderTargetPass(SCShaderUnit& unit, SCOptimizerHooks& hooks) {
  unit.GetDfsOrder();
  SCPostOrderTargetPass(unit, hooks).Run();
  MergeIfsWithSameCondition(unit);
}

void MergeIfsWithSameCondition(SCShaderUnit& unit) {
  if (!unit.KeepsUses()) unit.Compiler().Fail(SCError::Internal, "if merging without the unit's user lists");
  BuildDominatorTree(unit);
  const u32 merged = unit.NewVisitMark();
  for (SCBlock* const block : unit.Blocks()) {
    auto* const header = block->As<SCIfHeaderBlock>();
    if (!header || header->visitMark == merged || !header->IsDiamond() || !header->idom || !header->condition) continue;
    SCIfFooterBlock* const earlier = FindMergeableFooter(header, merged);
    if (!earlier) continue;
    if (MergeInto(header, earlier, merged) == MergeResult::Stop) return;
  }
}

}  // namespace qor::sc
