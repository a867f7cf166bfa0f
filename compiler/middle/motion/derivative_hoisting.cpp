// Lifts what needs derivatives, with the part of its block that it depends on, to the last block before it that the
// whole quad runs.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/nesting.h"
#include "compiler/middle/motion/branch_code_motion.h"

namespace qor::sc {

bool IsConstantValue(const SCInst* inst) {
  return (inst->Has(OpTrait::MoveLike) && inst->GetSrcDef(1)->IsLiteral()) ||
         (inst->Is(IrOp::LoadConstant) && inst->GetSrcDef(2)->IsLiteral());
}

namespace {

bool FeedsPhi(const SCInst* inst) {
  return std::any_of(inst->users.begin(), inst->users.end(), [](const SCInst* user) { return user->IsPhi(); });
}

class DerivativeHoister {
 public:
  explicit DerivativeHoister(SCShaderUnit& unit)
      : unit_(unit), passed_(unit.NewVisitMark()), path_(unit.Compiler().PassArena()), chain_(path_.Arena()) {}

  void Run() {
    const SCBlockNesting nesting(unit_);
    SCBlock* unmarked = unit_.Entry();
    for (SCBlock* const block : unit_.Blocks()) {
      const SCBlock* const header = nesting.HeaderOf(block);
      if (header && !header->IsSubrEntry()) {
        HoistFrom(block);
      } else if (block->IsSimple() || block->IsEntry()) {
        target_ = block;
        blocked_ = unit_.NewVisitMark();
        for (; unmarked != block->Next(); unmarked = unmarked->Next()) unmarked->visitMark = passed_;
      }
    }
  }

 private:
  void HoistFrom(const SCBlock* block) {
    for (SCInst* const inst : block->InstsEarly()) {
      if (!inst->Has(OpTrait::ImplicitDerivatives) || !IsMovable(inst) || !CollectChain(inst)) continue;
      // A value that goes round the loop would need a copy in every iteration.
      if (block->nestingLevel != 0 && FeedsPhi(inst)) chain_.pop_back();
      for (SCInst* const member : chain_) target_->AppendInst(member);
    }
  }

  // Lists what has to move along, sources first. False if some of it cannot.
  bool CollectChain(SCInst* root) {
    const u32 listed = unit_.NewVisitMark();
    chain_.clear();
    path_.assign(1, {root, 1});
    while (!path_.empty()) {
      auto& [inst, k] = path_.back();
      if (k > inst->numSrcs) {
        chain_.push_back(path_.pop_back().first);
        continue;
      }
      SCInst* const def = inst->GetSrcDef(k++);
      if (!def || def->Block()->visitMark == passed_ || def->passStamp == listed) continue;
      if (def->passStamp == blocked_ || !IsMovable(def) || (def->Block() != root->Block() && !IsConstantValue(def))) {
        for (const auto& step : path_) step.first->passStamp = blocked_;
        return false;
      }
      def->passStamp = listed;
      path_.push_back({def, 1});
    }
    return true;
  }

  SCShaderUnit& unit_;
  SCBlock* target_ = nullptr;
  u32 passed_;       // Marks the blocks up to the target: what they define is available there.
  u32 blocked_ = 0;  // Marks the instructions that cannot get to the target.
  SCArenaVector<std::pair<SCInst*, u32>> path_;
  SCArenaVector<SCInst*> chain_;
};

}  // namespace

void HoistDerivativeInsts(SCShaderUnit& unit) { DerivativeHoister(unit).Run(); }

}  // namespace qor::sc
