// Moves what is computed for all pixels, but used in one arm only, into that arm.
//
// An instruction that needs derivatives goes into an Any block at the head of the arm, which runs for every quad that
// has a pixel in the arm. What only such instructions use follows them there, and the rest of what they depend on stays
// where the whole quad computes it. The Any block lists the values that its derivatives read; a Mirror block in the
// other arm of the if, and of every if around it, repeats them there, so that they hold in the pixels of a quad that
// take the other way.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/motion/branch_code_motion.h"

namespace qor::sc {
namespace {

bool RunsOnce(const SCBlock* block) { return block->nestingLevel == 0 && block->flags.Has(BlockFlag::AlwaysExecuted); }

bool CanLeave(const SCInst* inst) { return RunsOnce(inst->Block()) && IsMovable(inst); }

// The phi of an if reads at the end of an arm. That of a loop needs its sources before the loop or inside it.
SCBlock* FindUseBlock(const SCInst* user, const SCInst* def) {
  SCBlock* const block = user->Block();
  if (!user->IsPhi()) return block;
  if (!block->IsIfFooter() || user->GetSrcDef(1) == user->GetLastSrcDef()) return block->idom;
  return block->preds[user->GetSrcDef(1) == def ? 0 : 1];
}

class BranchSinker {
 public:
  explicit BranchSinker(SCShaderUnit& unit)
      : unit_(unit),
        feedsDerivative_(unit.Compiler().PassArena(), unit.NumInstIds()),
        pending_(unit.Compiler().PassArena()),
        sunkDerivatives_(pending_.Arena()) {}

  void Run() {
    MarkDerivativeInputs();
    const u32 tried = unit_.NewVisitMark();
    for (const SCBlock* const block : unit_.Blocks()) {
      // The phis of a footer read at the ends of the arms.
      if (!IsInsideIfRegion(block) && !block->IsIfFooter()) continue;
      // Backwards, so that what arrives at the head of this block is looked at too.
      for (const SCInst* const inst : block->InstsReversed()) {
        for (const u32 k : inst->Srcs()) {
          SCInst* const def = inst->GetSrcDef(k);
          if (def && std::exchange(def->passStamp, tried) != tried) TrySink(def);
        }
      }
    }
    for (const auto& [inst, target] : sunkDerivatives_) {
      SCAnyBlock* const any = GetAnyBlock(target);
      GatherInto(any, inst);
      MirrorAroundIfs(any, target);
    }
    if (!sunkDerivatives_.empty()) unit_.InvalidateAnalyses();
  }

 private:
  static bool IsInsideIfRegion(const SCBlock* block) {
    return block->nestingLevel == 0 && block->FindControllingIfHeader();
  }

  void MarkDerivativeInputs() {
    for (const SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Has(OpTrait::ImplicitDerivatives)) pending_.push_back(inst);
      }
    }
    while (!pending_.empty()) {
      const SCInst* const inst = pending_.pop_back();
      for (const u32 k : inst->Srcs()) {
        if (SCInst* const def = inst->GetSrcDef(k); def && feedsDerivative_.Insert(def->Id())) pending_.push_back(def);
      }
    }
  }

  // The last simple block in an arm that comes before all uses, or null.
  SCBlock* FindSinkTarget(const SCInst* def) const {
    SCBlock* target = nullptr;
    for (const SCInst* const user : def->users) {
      SCBlock* const use = FindUseBlock(user, def);
      if (RunsOnce(use) || use->functionEntry != def->Block()->functionEntry || user->Block()->IsSubrEntry())
        return nullptr;
      target = target ? NearestCommonDominator(target, use) : use;
      if (target->flags.Has(BlockFlag::AlwaysExecuted)) return nullptr;
    }
    while (target && !target->IsSimple()) target = target->idom;
    if (!target || !IsInsideIfRegion(target)) return nullptr;
    return target->FindControllingIfHeader()->flags.Has(BlockFlag::SinkingRefused) ? nullptr : target;
  }

  void TrySink(SCInst* def) {
    if (!def->Has(OpTrait::MoveLike) && !def->Has(OpTrait::MemAccess)) return;
    SCBlock* const target = CanLeave(def) && !feedsDerivative_.Test(def->Id()) ? FindSinkTarget(def) : nullptr;
    if (!target) return;
    if (def->Has(OpTrait::ImplicitDerivatives)) return sunkDerivatives_.push_back({def, target});

    target->PrependInst(def);
    for (const u32 k : def->Srcs()) {
      SCInst* const fetch = def->GetSrcDef(k);
      if (fetch && fetch->Is(IrOp::FetchDescriptor) && IsUsedOnlyIn(fetch, target)) target->PrependInst(fetch);
    }
  }

  // Most values have one user; one with many is not worth the count.
  static bool IsUsedOnlyIn(const SCInst* def, const SCBlock* block) {
    constexpr u32 kMaxUsers = 16;
    return def->users.size() <= kMaxUsers && std::all_of(def->users.begin(), def->users.end(),
                                                         [&](const SCInst* user) { return user->Block() == block; });
  }

  // The first block of the arm after the Mirror blocks that repeat other arms' values there.
  static SCBlock* SkipMirrors(SCBlock* block) {
    while (block->IsMirror()) block = block->GetSucc(0);
    return block;
  }

  SCAnyBlock* GetAnyBlock(const SCBlock* inArm) {
    bool viaThen = false;
    SCIfHeaderBlock* const header = inArm->FindControllingIfHeader(&viaThen);
    SCBlock*& armHead = viaThen ? header->thenBlock : header->elseBlock;
    SCBlock* const head = SkipMirrors(armHead);
    if (head->IsAny()) return head->As<SCAnyBlock>();

    auto* const any = unit_.NewBlock<SCAnyBlock>();
    any->functionEntry = head->functionEntry;
    any->nestingLevel = head->nestingLevel;
    any->idom = std::exchange(head->idom, any);
    SCBlock* const from = head == armHead ? header : head->preds[0];
    from->SplitEdge(head, any);
    unit_.InsertBlockBefore(head, any);
    if (head == armHead) armHead = any;
    return any;
  }

  // Whether one of the Mirror blocks that end at `block`, walking back from it, repeats `any`.
  static bool EndsWithMirrorOf(const SCBlock* block, const SCAnyBlock* any) {
    for (; block && block->IsMirror(); block = block->preds.empty() ? nullptr : block->preds[0]) {
      if (block->As<SCMirrorBlock>()->mirrored == any) return true;
    }
    return false;
  }

  // The Mirror blocks of one arm stand in a chain at the head of the else arm, and at the end of the then arm. Each
  // arm's blocks stay together in the list.
  SCMirrorBlock* PlaceMirror(SCAnyBlock* any, SCBlock* from, SCBlock* to, bool endsThenArm) {
    auto* const mirror = unit_.NewBlock<SCMirrorBlock>(any);
    mirror->functionEntry = from->functionEntry;
    mirror->nestingLevel = from->nestingLevel;
    mirror->idom = from;
    if (to->idom == from) to->idom = mirror;
    from->SplitEdge(to, mirror);
    if (endsThenArm) {
      unit_.InsertBlockAfter(from, mirror);
    } else {
      unit_.InsertBlockBefore(to, mirror);
    }
    return mirror;
  }

  // A value read in the then arm is made again at the head of the else arm, one read in the else arm at the end of
  // the then arm; and so on for each if around.
  void MirrorAroundIfs(SCAnyBlock* any, const SCBlock* inArm) {
    bool viaThen = false;
    for (SCIfHeaderBlock* header = inArm->FindControllingIfHeader(&viaThen); header;
         header = header->FindControllingIfHeader(&viaThen)) {
      if (!viaThen) {
        SCBlock* const thenEnd = header->footer->preds[0];
        if (EndsWithMirrorOf(thenEnd, any)) continue;
        SCMirrorBlock* const mirror = PlaceMirror(any, thenEnd, header->footer, true);
        if (thenEnd == header) header->thenBlock = mirror;
        continue;
      }
      SCBlock* last = header;
      for (SCBlock* block = header->elseBlock; block && block->IsMirror(); block = block->GetSucc(0)) last = block;
      if (EndsWithMirrorOf(last, any)) continue;
      if (last != header) {
        PlaceMirror(any, last, last->GetSucc(0), false);
      } else {
        header->elseBlock = PlaceMirror(any, header, header->elseBlock ? header->elseBlock : header->footer, false);
      }
    }
  }

  // The values that the derivative's computation reads go to the end of the Any block's list, each after those it
  // reads, whether they are made in the Any block or come into it.
  void GatherInto(SCAnyBlock* any, SCInst* derivative) {
    any->PrependInst(derivative);
    pending_.push_back(derivative);
    while (!pending_.empty()) {
      SCInst* const inst = pending_.pop_back();
      for (const u32 k : inst->Srcs()) {
        SCInst* const def = inst->GetSrcDef(k);
        if (!def) continue;
        if (def->IsFlaggedTypeDst() && def->Block() != any) any->MoveToEnd(def);
        if (def->Block()->IsEntry() || !CanLeave(def) || !IsUsedOnlyIn(def, any)) continue;
        any->PrependInst(def);
        pending_.push_back(def);
      }
      if (inst != derivative && inst->IsFlaggedTypeDst()) any->MoveToEnd(inst);
    }
  }

  SCShaderUnit& unit_;
  SCBitVector feedsDerivative_;  // By instruction id.
  SCArenaVector<SCInst*> pending_;
  SCArenaVector<std::pair<SCInst*, SCBlock*>> sunkDerivatives_;
};

}  // namespace

void SinkIntoBranches(SCShaderUnit& unit) {
  BuildDominatorTree(unit);
  BranchSinker(unit).Run();
}

}  // namespace qor::sc
