// Lifts what needs derivatives, with the part of its block that it depends on, out of its branch into the nearest
// simple block above it that runs whenever its function, or its case of a jump table, does: there the whole quad runs.
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/motion/branch_code_motion.h"

namespace qor::sc {

bool IsConstantValue(const SCInst* inst) {
  return (inst->Has(OpTrait::MoveLike) && inst->GetSrcDef(1)->IsLiteral()) ||
         (inst->Is(IrOp::LoadConstant) && inst->GetSrcDef(2)->IsLiteral());
}

namespace {

// By the immediate dominators, which the passes before keep up to date. A block dominates itself.
bool DominatesByIdom(const SCBlock* a, const SCBlock* b) {
  for (; b; b = b->idom) {
    if (b == a) return true;
  }
  return false;
}

bool FeedsPhi(const SCInst* inst) {
  return std::any_of(inst->users.begin(), inst->users.end(), [](const SCInst* user) { return user->IsPhi(); });
}

// The stretch of blocks that one run of a function, or of a case, passes through: `first` dominates the blocks of
// the stretch, and `limit` is the last of them.
struct HoistRegion {
  SCBlock* first = nullptr;
  SCBlock* limit = nullptr;
};

class DerivativeHoister {
 public:
  explicit DerivativeHoister(SCShaderUnit& unit)
      : unit_(unit),
        epoch_(unit.NewVisitMark()),
        taken_(unit.NewVisitMark()),
        onPath_(unit.NewVisitMark()),
        pending_(unit.Compiler().PassArena()),
        moves_(pending_.Arena()) {}

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      if (block->flags.Has(BlockFlag::AlwaysExecuted) || block->IsSubrEntry() || !block->HasBodyInsts()) continue;
      const std::optional<HoistRegion> region = RegionOf(block);
      if (!region) continue;
      SCBlock* const target = FindTarget(block, *region);
      for (SCInst* const inst : block->InstsEarly()) {
        if (inst->Has(OpTrait::ImplicitDerivatives) && IsMovable(inst)) Hoist(inst, target);
      }
    }
  }

 private:
  // Nothing when the block runs whenever its region does.
  std::optional<HoistRegion> RegionOf(const SCBlock* block) const {
    HoistRegion region{unit_.Entry()->GetSucc(0), unit_.Exit()};
    if (auto* const subroutine = block->functionEntry ? block->functionEntry->As<SCSubrEntryBlock>() : nullptr) {
      region = {subroutine->GetSucc(0), subroutine->exit};
      if (DominatesByIdom(block, region.limit)) return std::nullopt;
    }
    i32 caseIndex = -1;
    if (const SCJumpTableBlock* const table = block->FindControllingJumpTable(&caseIndex); table && caseIndex >= 0) {
      region = {table->GetSucc(u32(caseIndex)), table->footer->GetPred(u32(caseIndex))};
      if (block == region.first || DominatesByIdom(block, region.limit)) return std::nullopt;
    }
    if (!region.first || !region.limit) unit_.Compiler().Fail(SCError::Internal, "a block outside every function");
    return region;
  }

  // The nearest simple block above that the whole region passes through; the region's first block if there is none.
  static SCBlock* FindTarget(const SCBlock* block, const HoistRegion& region) {
    for (SCBlock* above = block->idom; above; above = above->idom) {
      if (above->IsSimple() && DominatesByIdom(above, region.limit)) return above;
      if (above == region.first) break;
    }
    return region.first;
  }

  bool IsAvailableAt(const SCInst* def, const SCBlock* target) const { return DominatesByIdom(def->Block(), target); }

  void Hoist(SCInst* root, SCBlock* target) {
    const SCBlock* const block = root->Block();
    // A value that goes round the loop would need a copy in every iteration: it stays, what it reads rises.
    const bool keepsRoot = block->nestingLevel != 0 && FeedsPhi(root);
    if (!CollectChain(root, target, keepsRoot)) {
      for (SCInst* const member : moves_) member->passStamp = epoch_;
      for (const auto& step : pending_) step.first->passStamp = epoch_;
      return;
    }
    // What stays behind is no longer taken care of: a later chain that reads it takes it along.
    root->passStamp = epoch_;
    for (SCInst* const member : moves_) {
      member->passStamp = epoch_;
      target->AppendInst(member);
      if (!target->IsEntry() && member->position.line == SourcePosition::kUnknownLine) {
        member->position = unit_.currentPosition;
      }
    }
  }

  // Lists in `moves_` what has to move along, sources first. False if some of it cannot: a value of another block
  // that is not available at the target, unless it is a constant that can be made again there, and anything that
  // cannot move at all (a phi, a read of memory that is written, an instruction with an effect).
  bool CollectChain(SCInst* root, const SCBlock* target, bool keepsRoot) {
    moves_.clear();
    pending_.assign(1, {root, 1});
    root->passStamp = onPath_;
    while (!pending_.empty()) {
      auto& [inst, k] = pending_.back();
      if (k > inst->numSrcs) {
        SCInst* const finished = pending_.pop_back().first;
        finished->passStamp = taken_;
        if (finished != root || !keepsRoot) moves_.push_back(finished);
        continue;
      }
      SCInst* const def = inst->GetSrcDef(k++);
      if (!def || def->passStamp == taken_ || IsAvailableAt(def, target)) continue;
      const bool mayFollow = def->Block() == root->Block() || IsConstantValue(def);
      if (!mayFollow || def->passStamp == onPath_ || !IsMovable(def)) return false;
      def->passStamp = onPath_;
      pending_.push_back({def, 1});
    }
    return true;
  }

  SCShaderUnit& unit_;
  u32 epoch_;
  u32 taken_;   // Listed by the chain being collected.
  u32 onPath_;  // On the walk of the chain being listed.
  SCArenaVector<std::pair<SCInst*, u32>> pending_;
  SCArenaVector<SCInst*> moves_;
};

}  // namespace

void HoistDerivativeInsts(SCShaderUnit& unit) { DerivativeHoister(unit).Run(); }

}  // namespace qor::sc
