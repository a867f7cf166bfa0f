/*
 * Walks the dominator tree from the entry and, in simple blocks with a nesting level above zero,
 * moves instructions towards the root. A kill whose constant test always fires goes in front of
 * the enclosing if, taking over that if's test; other movable computations climb to a less nested
 * dominator. Dominators are handled first and a block is read in order, so once a source has moved
 * up, its reader can follow in the same walk.
 */
#include "compiler/middle/loops/invariant_hoisting.h"

#include "compiler/ir/condition.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/blocks/nesting.h"
#include "compiler/middle/motion/branch_code_motion.h"

namespace qor::sc {
namespace {

// The kill that tests a condition against zero. Ordered float tests have no inverse that holds for a NaN too, so an
// arm that only the inverse reaches keeps its kill.
IrOp KillOf(Condition condition) {
  using enum Condition;
  switch (condition) {
    case FEq: return IrOp::FKillEq;
    case FNe: return IrOp::FKillNe;
    case FGt: return IrOp::FKillGt;
    case FGe: return IrOp::FKillGe;
    // Zero and integer equality share a kill because LiftKill makes the second operand a literal
    // zero.
    case Zero:
    case IEq: return IrOp::KillZero;
    case NonZero:
    case INe: return IrOp::KillNonZero;
    case IGt: return IrOp::IKillGt;
    case IGe: return IrOp::IKillGe;
    case UGt: return IrOp::UKillGt;
    case UGe: return IrOp::UKillGe;
    // A condition without a kill of its own ends here, and LiftKill then leaves the instruction
    // where it is.
    default: return IrOp::None;
  }
}

bool HoldsUavStore(const SCBlock* block) {
  if (!block) return false;
  for (const SCInst* const inst : block->Insts()) {
    if (inst->Is(IrOp::UavStore)) return true;
  }
  return false;
}

class InvariantHoister {
 public:
  explicit InvariantHoister(SCShaderUnit& unit) : unit_(unit), nesting_(unit) {}

  void Run() {
    // Hoist compares these depths, so they must be computed before the walk.
    unit_.ComputeCfStackDepth();
    SCArenaVector<SCBlock*> stack(unit_.Compiler().PassArena(), {unit_.Entry()});
    while (!stack.empty()) {
      SCBlock* const block = stack.pop_back();
      // Pushed in reverse, the children come off the stack in their list order.
      for (auto child = block->domChildren.rbegin(); child != block->domChildren.rend(); ++child) {
        stack.push_back(*child);
      }
      if (block->nestingLevel > 0 && block->IsSimple()) VisitBlock(block);
    }
  }

 private:
  void VisitBlock(SCBlock* block) {
    for (SCInst* const inst : block->InstsEarly()) {
      if (inst->Has(OpTrait::Kill) && inst->DstType() == RegType::Kill && IsConstantCompareTrue(inst)) {
        LiftKill(inst, block);
      } else if (IsHoistable(inst)) {
        Hoist(inst, block);
      }
    }
  }

  // Turns "if (x > 0) { kill always }" into a kill on x > 0 at the end of the block before the if.
  // All checks come before the first change to the kill, so a refusal leaves it intact.
  void LiftKill(SCInst* kill, SCBlock* block) {
    auto* const header = nesting_.HeaderOf(block) ? nesting_.HeaderOf(block)->As<SCIfHeaderBlock>() : nullptr;
    // The kill goes to the end of the header's predecessor, which must therefore be the single one
    // and a simple block.
    if (!header || block->IsEntry() || header->preds.size() != 1 || !header->GetPred(0)->IsSimple()) return;
    // Once lifted, the kill runs ahead of both arms, so a store that used to precede it could be
    // lost.
    if (HoldsUavStore(header->thenBlock) || HoldsUavStore(header->elseBlock)) return;
    const SCInst* const test = header->condition;
    if (!test || !test->Is(IrOp::IfTest)) return;
    // The else arm runs when the test fails, so the kill there needs the inverse condition; if
    // there is none, the lift is given up.
    const std::optional<Condition> condition =
        nesting_.IsInElseArm(block) ? InverseOf(test->GetCompareCondition()) : test->GetCompareCondition();
    const IrOp op = condition ? KillOf(*condition) : IrOp::None;
    if (op == IrOp::None) return;
    kill->SetOpcode(op);
    const SCInstOperand tested = test->Operand(1);
    kill->SetSrcDef(1, tested.def);
    kill->SetSwizzle(1, tested.swizzle);
    kill->Operand(1).neg = tested.neg;
    kill->Operand(1).abs = tested.abs;
    kill->SetSwizzle(2, Swizzle::Identity());
    // 0.0f has all bits clear, so the same literal serves the float and the integer kills.
    kill->SetSrcLiteralF32(2, 0.0f, 0.0f, 0.0f, 0.0f);
    block->flags.Clear(BlockFlag::HasKill);
    SCBlock* const before = header->GetPred(0);
    before->AppendInst(kill);
    before->flags.Set(BlockFlag::HasKill);
  }

  // A phi is bound to the predecessors of its block, and a memory access can depend on where it
  // runs, so neither may move.
  static bool IsHoistable(const SCInst* inst) {
    return inst->IsFlaggedTypeDst() && inst->numSrcs > 0 && !inst->IsPhi() && !inst->Is(IrOp::ScopeCopy) &&
           IsMovable(inst) && !inst->Has(OpTrait::MemAccess) && !inst->IsIndexRegDst() && !IsConstantValue(inst);
  }

  bool DefinesSrcOf(const SCBlock* block, const SCInst* inst) const {
    for (const u32 k : inst->Srcs()) {
      if (const SCInst* const def = inst->GetSrcDef(k); def && def->Block() == block) return true;
    }
    return false;
  }

  void Hoist(SCInst* inst, SCBlock* block) {
    // Starting from the block's own level, this drops only if some source is defined at a lower
    // one. With sources at levels 0 and 2 and the block at 2, it becomes 0 and the climb goes
    // ahead; sources without a definition don't count.
    u32 shallowest = block->nestingLevel;
    for (const u32 k : inst->Srcs()) {
      if (const SCInst* const def = inst->GetSrcDef(k)) shallowest = std::min(shallowest, def->Block()->nestingLevel);
    }
    // A source of its own block holds it there, whatever the depth of the others.
    if (shallowest == block->nestingLevel || DefinesSrcOf(block, inst)) return;

    // The lowest dominator that defines a source ends the climb; it may take the instruction at its end.
    SCBlock* target = nullptr;
    SCArenaVector<SCBlock*> headers(unit_.Compiler().PassArena());
    // The target ends up as the highest simple block reached. The block that defines a source is
    // considered before the climb stops, so it can be the target itself; if it isn't simple, the
    // last simple block below it stays the target.
    for (SCBlock* up = block->idom; up; up = up->idom) {
      if (up->IsLoopHeader()) headers.push_back(up);
      if (up->IsSimple()) target = up;
      if (DefinesSrcOf(up, inst)) break;
    }
    // Both measures must fall strictly: a target at the same nesting level or the same stack depth
    // is refused.
    if (!target || target->nestingLevel >= block->nestingLevel || block->cfStackDepth <= target->cfStackDepth) return;
    // A value that goes round a loop must be computed on each round.
    for (const SCBlock* const header : headers) {
      // If a phi in a header passed on the way reads this instruction, the next round takes its
      // value from here.
      for (const SCInst* const phi : header->Insts()) {
        if (!phi->IsPhi()) continue;
        for (const u32 k : phi->Srcs()) {
          if (phi->GetSrcDef(k) == inst) return;
        }
      }
    }
    // At the end of the target the instruction stands behind any source defined in that block,
    // including one hoisted there earlier.
    target->AppendInst(inst);
    ++unit_.hoistedInsts;
  }

  SCShaderUnit& unit_;
  SCBlockNesting nesting_;
};

}  // namespace

bool IsConstantCompareTrue(const SCInst* inst) {
  // Other kills answer false even when both operands are literals.
  if (!inst->Is(IrOp::KillZero, IrOp::KillNonZero)) return false;
  const ChannelSet positions = inst->WrittenChannels();
  const std::optional<LiteralComponent> a = inst->GetSrcLiteral(1, positions);
  const std::optional<LiteralComponent> b = inst->GetSrcLiteral(2, positions);
  if (!a || !b) return false;
  // Equal literals fire KillZero and unequal ones KillNonZero: 0 against 0 is true for the first,
  // 0 against 1 for the second.
  return (a->value == b->value) == inst->Is(IrOp::KillZero);
}

void HoistLoopInvariants(SCShaderUnit& unit) { InvariantHoister(unit).Run(); }

}  // namespace qor::sc
