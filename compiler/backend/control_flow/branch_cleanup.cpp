// The last tidying of branches. The edges of the graph follow every branch that changes, so that what comes after
// (the waits of the encoder among them) sees the paths that the wave takes.
#include "compiler/backend/control_flow/branch_cleanup.h"

#include "compiler/backend/control_flow/branch_queries.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxThreadingSteps = 16;
constexpr u32 kMaxSkippedInsts = 4;     // An arm this short runs faster with no lanes than the branch around it.
constexpr u32 kSkipGapAfterVector = 5;  // Wait states between a vector write of EXEC and a branch that tests it.
constexpr u32 kSkipGapAfterScalar = 1;

bool IsEmpty(const SCMachineBlock* block) { return !block->GetFirstInst(); }
bool HoldsOnlyPhis(const SCMachineBlock* block) { return !block->GetFirstNonPhi(); }
bool HasPlainSingleSucc(const SCMachineBlock* block) {
  return block->succs.size() == 1 && block->secondarySuccs.empty();
}
bool HasPlainSinglePred(const SCMachineBlock* block) {
  return block->preds.size() == 1 && block->secondaryPreds.empty();
}

// A branch that names the block it leads to. A break or a continue also takes its lanes out of the loop's mask, and
// so only ever changes its target.
SCMachineBlock* TargetOf(const SCMachineInst* inst) {
  return inst && inst->IsBlockBranch() && inst->GetSrcKind(0) == OperandKind::BlockRef ? inst->GetSrc(0)->block
                                                                                       : nullptr;
}
bool IsRemovable(const SCMachineInst* branch) { return !branch->Is(Break, Continue); }

// A block that is nothing but an s_branch.
SCMachineInst* GetOnlyJump(const SCMachineBlock* block) {
  SCMachineInst* const first = block->GetFirstInst();
  return first && first == block->GetLastInst() && first->Is(SBranch) && TargetOf(first) ? first : nullptr;
}

// The wave falls from the end of `block` through empty blocks to `target`.
bool FallsEmptyTo(const SCMachineBlock* block, const SCMachineBlock* target) {
  for (const SCMachineBlock* next = block->Next(); next; next = next->Next()) {
    if (next == target) return true;
    if (!IsEmpty(next)) return false;
  }
  return false;
}

// The edge that `block` has to `from` goes to `to` instead.
void RedirectEdge(SCMachineBlock* block, SCMachineBlock* from, SCMachineBlock* to) {
  if (block->succs.Contains(from)) {
    block->succs.Contains(to) ? block->RemoveEdge(from) : block->ReplaceSucc(from, to);
  } else if (block->secondarySuccs.Remove(from)) {
    from->secondaryPreds.Remove(block);
  } else {
    return;
  }
  if (!block->succs.Contains(to)) block->AddSecondaryEdge(to);
}

void RemoveEdgeTo(SCMachineBlock* block, SCMachineBlock* to) {
  block->RemoveEdge(to);
  if (block->secondarySuccs.Remove(to)) to->secondaryPreds.Remove(block);
}

// The pair of registers of a long jump stays written, for what reads the registers that the program writes.
void DeleteBranch(SCMachineInst* branch) {
  if (branch->GetDstKind() == OperandKind::Sgpr) {
    MachineBuilder::Before(branch).EmitTo(branch->GetDst(), Undefined);
  }
  branch->Unlink();
}

void TakeOverJumpRegisters(SCMachineInst* branch, const SCMachineInst* from) {
  if (from->GetDstKind() != OperandKind::Sgpr) return;
  const SCMachineOperand& pair = *from->GetDst();
  branch->SetDst(0, pair.kind, pair.reg, pair.size);
}

bool IsAllocatedRegister(const SCMachineOperand* operand) {
  return operand && (operand->kind == OperandKind::Sgpr || operand->kind == OperandKind::Vgpr);
}

// After allocation a value is its registers: the instruction writes some register of `value`.
bool WritesOverlapping(const SCMachineInst& inst, const SCMachineOperand& value) {
  for (const SCMachineOperand* dst : inst.Dsts()) {
    if (dst && dst->kind == value.kind && dst->reg < value.reg + i32(value.Dwords()) &&
        value.reg < dst->reg + i32(dst->Dwords())) {
      return true;
    }
  }
  return false;
}

bool ReadsOwnResult(const SCMachineInst& inst) {
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    for (const SCMachineOperand* dst : inst.Dsts()) {
      if (dst && Overlaps(slot, *dst)) return true;
    }
  }
  return false;
}

// The instruction adds a constant to the register that `operand` names, or takes one from it, and writes the result
// back to that register.
bool IsInPlaceConstantStep(const SCMachineInst& inst, const SCMachineSrcSlot& operand) {
  const SCMachineOperand* const dst = inst.GetDst();
  if (!dst || !operand.operand || dst->kind != operand.operand->kind || dst->reg != operand.FirstReg()) return false;
  const auto isOperand = [&](u32 index) {
    const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
    return slot.operand && slot.operand->kind == operand.operand->kind && slot.FirstReg() == operand.FirstReg() &&
           slot.size == operand.size;
  };
  const auto isConstant = [&](u32 index) { return inst.IsSrcImmediate(index); };
  if (inst.Is(SAddI32, SAddU32, VAddCoU32, VAddI32, VAddU32)) {
    return (isOperand(0) && isConstant(1)) || (isConstant(0) && isOperand(1));
  }
  if (inst.Is(SSubI32, SSubU32, VSubCoU32, VSubI32, VSubU32)) return isOperand(0) && isConstant(1);
  if (inst.Is(VSubrevCoU32, VSubrevU32)) return isConstant(0) && isOperand(1);
  return false;
}

// `first` and `second` run one after the other: adjacent in a block, or the first ends its block and the second begins
// the next, which only the first's block enters.
bool FollowsDirectly(const SCMachineInst* first, const SCMachineInst* second) {
  if (first->Next()) return first->Next() == second;
  const SCMachineBlock* const next = first->Block()->Next();
  return next && next->GetFirstInst() == second && HasPlainSinglePred(next) && next->preds[0] == first->Block();
}

class SCBranchCleanup {
 public:
  explicit SCBranchCleanup(SCCfg& cfg) : cfg_(cfg) {}

  u32 Run() {
    for (SCMachineBlock* block : cfg_.Blocks()) FirstWalkStep(block);
    for (SCMachineBlock* block : cfg_.Blocks()) SecondWalkStep(block);
    return changes_;
  }

 private:
  void FirstWalkStep(SCMachineBlock* block) {
    SCMachineInst* const branch = block->GetLastInst();
    if (!TargetOf(branch)) return;
    ThreadBranch(block, branch);
    if (branch->Is(SCbranchExecz)) return RemoveSkip(block, branch);
    if (IsRemovable(branch) && FallsEmptyTo(block, TargetOf(branch))) {
      DeleteBranch(branch);
      ++changes_;
    }
  }

  // --- Threading ---

  // Follows blocks that do nothing but pass the wave on, and jumps straight to where the last of their jumps goes.
  void ThreadBranch(SCMachineBlock* block, SCMachineInst* branch) {
    SCMachineBlock* const target = TargetOf(branch);
    if (FallsEmptyTo(block, target)) return;
    SCMachineBlock* found = nullptr;
    const SCMachineInst* longJump = nullptr;
    SCLoopRegion* backEdgeLoop = nullptr;
    SCMachineBlock* at = target;
    for (u32 step = 0; step < kMaxThreadingSteps && at; ++step) {
      if (HoldsOnlyPhis(at)) {
        if (!HasPlainSingleSucc(at) || at->succs[0] != at->Next()) break;
        at = at->Next();
      } else if (const SCMachineInst* jump = GetOnlyJump(at)) {
        SCMachineBlock* const next = TargetOf(jump);
        if (next == found) break;
        // A branch that may fall through would write the jump's address registers on that path too.
        const bool isLong = jump->GetDstKind() == OperandKind::Sgpr;
        if (isLong && !branch->Is(SBranch)) break;
        if (at->IsLoopFooter() && next == at->region->header) backEdgeLoop = at->region->As<SCLoopRegion>();
        if (isLong) longJump = jump;
        found = at = next;
      } else {
        break;
      }
    }
    // A new predecessor of a block with phis would need sources for them.
    if (!found || found == target || found->GetFirstInst() != found->GetFirstNonPhi()) return;
    if (backEdgeLoop) backEdgeLoop->backEdgeRewritten = true;
    branch->SetSrcBlock(0, found);
    if (longJump) TakeOverJumpRegisters(branch, longJump);
    RedirectEdge(block, target, found);
    ++changes_;
  }

  // --- Skips of EXEC over short arms ---

  // At most a few vector ALU instructions, which do nothing when no lane runs them. Those that ignore EXEC, and the
  // reads of one lane into an SGPR, must not run where they did not.
  static bool CountArm(const SCMachineBlock* arm, u32& count) {
    count = 0;
    for (const SCMachineInst* inst : arm->Insts()) {
      if (inst->Is(Merge, MemMerge)) continue;
      if (!inst->IsValu() || inst->Is(VReadfirstlaneB32, VReadlaneB32, VWritelaneB32)) return false;
      if (++count > kMaxSkippedInsts) return false;
    }
    return true;
  }

  // The arm that the skip jumps over: the then arm from the header, the else arm from the flip block. Null if the
  // skip must stay. `isCounted` says whether the arm's instructions were counted, `count` how many there are.
  SCMachineBlock* FindSkippedArm(SCMachineBlock* block, const SCMachineBlock* target, bool& isCounted, u32& count) {
    SCRegion* const region = block->region;
    const SCIfRegion* const ifRegion = region->As<SCIfRegion>();
    const SCMachineBlock* const join = region->exit;
    isCounted = region->IsIfThenElse();
    if (isCounted && ifRegion->doNotFlatten) return nullptr;
    SCMachineBlock* arm = nullptr;
    if (block != region->header) {
      const bool isFlip = block->preds.size() == 1 && block->preds[0] == region->header &&
                          block->secondaryPreds.size() == 1 && block->succs.size() == 1 &&
                          std::ranges::all_of(block->secondarySuccs, [&](auto* succ) { return succ == target; });
      arm = isFlip ? block->succs[0] : nullptr;
      if (!arm || arm->preds.size() != 1 || arm->succs.size() != 1 || arm->succs[0] != join || join != target) {
        return nullptr;
      }
      if (!isCounted) return IsEmpty(arm) ? arm : nullptr;
    } else {
      if (block->succs.size() != 2) return nullptr;
      arm = block->succs[0] == target ? block->succs[1] : block->succs[0];
      while (arm && IsEmpty(arm) && HasPlainSingleSucc(arm) && HasPlainSinglePred(arm)) arm = arm->succs[0];
      if (!arm || arm->preds.size() != 1 || arm->succs.size() != 1 || arm->secondarySuccs.size() != 1 ||
          arm->secondarySuccs[0] != target) {
        return nullptr;
      }
      if (!isCounted) {
        const SCMachineInst* const last = arm->GetFirstNonPhi();
        return last && last->Is(Break) && last == arm->GetLastInst() ? arm : nullptr;
      }
      if (arm->succs[0] != join) return nullptr;
    }
    return CountArm(arm, count) ? arm : nullptr;
  }

  void RemoveSkip(SCMachineBlock* block, SCMachineInst* skip) {
    SCMachineBlock* const target = TargetOf(skip);
    if (!block->region || !block->region->IsIf()) return;
    bool isCounted = false;
    u32 count = 0;
    if (!FindSkippedArm(block, target, isCounted, count)) return;
    SCMachineInst* const write = skip->Prev();
    skip->Unlink();
    RemoveEdgeToIfOnlySkipped(block, target);
    ++changes_;
    const bool isEmptyArm = count == 0 && (isCounted || block != block->region->header);
    if (isEmptyArm && write && write->IsScalar() && write->GetNumDsts() == 1 &&
        write->GetDstKind() == OperandKind::Exec) {
      RemoveExecWriteNobodyReads(block, write, target);
    }
  }

  // The wave now falls into the arm, and so only reaches the target through it.
  static void RemoveEdgeToIfOnlySkipped(SCMachineBlock* block, SCMachineBlock* target) {
    if (block->secondarySuccs.Remove(target)) target->secondaryPreds.Remove(block);
  }

  // Over an empty arm the value of EXEC before the skip meets the target's first use of it.
  void RemoveExecWriteNobodyReads(SCMachineBlock* block, SCMachineInst* write, SCMachineBlock* target) {
    for (SCMachineInst* inst : target->Insts()) {
      if (inst->IsPhi()) continue;
      if (inst->WritesExec() && !inst->ReadsExec()) {
        write->Unlink();
        ++changes_;
        return;
      }
      if (DependsOnExec(*inst) || inst->WritesExec()) break;
    }
    if (block == block->region->header) FuseEmptyThenArm(write, target);
  }

  // saved = EXEC; EXEC = saved & ~c; (nothing); EXEC = saved & ~EXEC  ->  s_and_saveexec_b64 saved, c
  void FuseEmptyThenArm(SCMachineInst* write, SCMachineBlock* target) {
    SCMachineInst* const flip = target->GetFirstNonPhi();
    SCMachineInst* const save = write->Prev();
    if (!flip || !flip->Is(SAndn2B64) || flip->GetSrcKind(1) != OperandKind::Exec ||
        flip->GetDstKind() != OperandKind::Exec || !write->Is(SAndn2B64) || !save || !save->Is(SMovB64) ||
        save->GetSrcKind(0) != OperandKind::Exec || !IsMaskRegister(save->GetDst())) {
      return;
    }
    if (!ReadsWhole(flip->GetSrcSlot(0), *save->GetDst()) || !ReadsWhole(write->GetSrcSlot(0), *save->GetDst())) return;
    MachineBuilder b = MachineBuilder::AfterPhis(target);
    b.origin = save->origin;
    SCMachineInst* const combined = b.EmitTo(save->GetDst(), SAndSaveexecB64, Src(write, 1));
    combined->SetDstOperand(1, flip->GetDst());
    save->Unlink();
    write->Unlink();
    flip->Unlink();
    ++changes_;
  }

  // --- Second walk ---

  void SecondWalkStep(SCMachineBlock* block) {
    for (SCMachineInst* branch; (branch = block->GetLastInst()) && TargetOf(branch);) {
      if (!IsRemovable(branch)) return;
      SCMachineBlock* const target = TargetOf(branch);
      // No block between holds anything, and each is entered only from the one before it, the first from here.
      bool onlyFromHere = true;
      const SCMachineBlock* previous = block;
      SCMachineBlock* next = block->Next();
      for (; next && IsEmpty(next) && next != target; previous = next, next = next->Next())
        onlyFromHere &= IsEnteredOnlyFrom(next, previous);
      if (next == target) {
        DeleteBranch(branch);
        ++changes_;
        continue;
      }
      if (!next) return;
      onlyFromHere &= IsEnteredOnlyFrom(next, previous);
      SCMachineInst* const jump = next->GetFirstInst();
      if (branch->Is(SBranch)) {
        if (!onlyFromHere || !jump->Is(SBranch)) return;
        RemoveUnreachableJump(branch, next, jump);
        continue;
      }
      if (!branch->IsConditionalBranch()) return;
      if (onlyFromHere && InvertOverJump(block, branch, next, jump)) return;
      if (!RotateLoop(branch)) return;
    }
  }

  // The block is reached by falling from `from` or by nothing; an unconditional jump of `from` leaves it unreached.
  static bool IsEnteredOnlyFrom(const SCMachineBlock* block, const SCMachineBlock* from) {
    const auto isFrom = [&](const SCMachineBlock* pred) { return pred == from; };
    return std::ranges::all_of(block->preds, isFrom) && std::ranges::all_of(block->secondaryPreds, isFrom);
  }

  // Nothing reaches the jump after this unconditional one.
  void RemoveUnreachableJump(SCMachineInst* branch, SCMachineBlock* block, SCMachineInst* jump) {
    if (block->IsLoopFooter()) TakeOverJumpRegisters(branch, jump);
    for (SCMachineBlock* succ : SCMachineBlock::BlockVector(block->succs)) RemoveEdgeTo(block, succ);
    jump->Unlink();
    ++changes_;
  }

  // if (c) goto T; goto U; T:  ->  if (!c) goto U; T:
  // A jump that builds its address in registers keeps them: as a conditional branch it would write them on the way
  // to T as well, where they may hold a value that T reads.
  bool InvertOverJump(SCMachineBlock* block, SCMachineInst* branch, SCMachineBlock* next, SCMachineInst* jump) {
    SCMachineBlock* const target = TargetOf(branch);
    if (!HasPlainSingleSucc(next) || !jump->Is(SBranch) || !ReachesThroughJumps(next->Next(), target)) return false;
    if (jump->GetDstKind() == OperandKind::Sgpr) return false;
    SCMachineBlock* const jumpTarget = TargetOf(jump);
    if (jumpTarget->GetFirstInst() != jumpTarget->GetFirstNonPhi()) return false;
    branch->SetOpcode(InverseBranch(branch->Opcode()));
    branch->SetSrcBlock(0, jumpTarget);
    RedirectEdge(block, target, jumpTarget);
    next->RemoveEdge(jumpTarget);
    if (next->Next() && !next->succs.Contains(next->Next())) next->AddEdge(next->Next());
    jump->Unlink();
    ++changes_;
    return true;
  }

  // --- Loop rotation ---

  // The test at the top of a loop's body that leaves the loop, with what it reads.
  struct LoopTest {
    SCLoopRegion* loop = nullptr;
    SCMachineBlock* preheader = nullptr;
    SCMachineInst* compare = nullptr;
    SCMachineInst* mask = nullptr;  // exec &= ~compare, before an s_cbranch_execz.
    SCMachineInst* exit = nullptr;
    SCMachineInst* phi = nullptr;  // Of the header: what the compare reads in source `counter`.
    u32 counter = 0;
  };

  // while (i < n) { ...; i += k; }  ->  if (i < n) do { ...; i += k; } while (i < n);
  // After allocation a value is its registers: the header's phis say which registers enter the loop from the
  // preheader and come back from the footer, so the test reads the phi's registers at the end of each. The registers
  // that the test writes are written first at the top of the body, and so hold nothing at either end.
  bool RotateLoop(SCMachineInst* exit) {
    const std::optional<LoopTest> test = FindLoopTest(exit);
    if (!test) return false;
    SCLoopRegion& loop = *test->loop;
    SCMachineBlock* const footer = loop.footer;
    SCMachineInst* const backJump = footer->GetLastInst();
    SCMachineBlock* const exitBlock = TargetOf(exit);
    SCMachineBlock* const testBlock = exit->Block();

    SCMachineInst* const compareAtEnd = test->compare->Clone();
    compareAtEnd->ReplaceSrcOperand(test->counter, test->phi->GetSrc(1));
    footer->InsertBefore(backJump, compareAtEnd);
    if (test->mask) footer->InsertBefore(backJump, test->mask->Clone());
    SCMachineInst* const repeat = exit->Clone();
    repeat->SetOpcode(InverseBranch(exit->Opcode()));
    repeat->SetSrcBlock(0, loop.header);
    footer->InsertBefore(backJump, repeat);
    backJump->Unlink();

    for (SCMachineInst* inst : {test->compare, test->mask, exit}) {
      if (!inst) continue;
      inst->Unlink();
      test->preheader->Append(inst);
    }
    test->compare->ReplaceSrcOperand(test->counter, test->phi->GetSrc(0));

    RemoveEdgeTo(testBlock, exitBlock);
    if (testBlock->succs.empty() && testBlock->secondarySuccs.size() == 1) {
      SCMachineBlock* const next = testBlock->secondarySuccs[0];
      RemoveEdgeTo(testBlock, next);
      testBlock->AddEdge(next);
    }
    test->preheader->AddSecondaryEdge(exitBlock);
    footer->AddSecondaryEdge(exitBlock);
    ++changes_;
    return true;
  }

  std::optional<LoopTest> FindLoopTest(SCMachineInst* exit) const {
    SCMachineBlock* const exitBlock = TargetOf(exit);
    if (!exitBlock || !exitBlock->IsLoopExit() || exitBlock->GetFirstInst() != exitBlock->GetFirstNonPhi()) return {};
    LoopTest test{.loop = exitBlock->region->As<SCLoopRegion>(), .exit = exit};
    SCLoopRegion& loop = *test.loop;
    SCMachineBlock* const header = loop.header;
    SCMachineBlock* const footer = loop.footer;
    if (loop.backEdgeRewritten || !loop.Contains(exit->Block())) return {};
    const SCMachineInst* const backJump = footer->GetLastInst();
    if (!backJump || !backJump->Is(SBranch) || TargetOf(backJump) != header || IsLongJump(*backJump)) return {};
    if (!header->GetLastInst() || !HoldsOnlyPhis(header) || header->preds.size() != 2 ||
        !header->secondaryPreds.empty() || !FallsEmptyTo(footer, exitBlock)) {
      return {};
    }
    test.preheader = header->preds[0] == footer ? header->preds[1] : header->preds[0];
    if (test.preheader->GetSucc(0) != header || test.preheader->Next() != header ||
        (test.preheader->GetLastInst() && test.preheader->GetLastInst()->IsBranch())) {
      return {};
    }

    test.compare = exit->Prev() ? exit->Prev() : exit->Block()->Prev()->GetLastInst();
    if (!test.compare || !FollowsDirectly(test.compare, exit)) return {};
    if (exit->Is(SCbranchExecz) && test.compare->Is(SAndn2B64) && test.compare->GetSrcKind(0) == OperandKind::Exec &&
        test.compare->GetDstKind() == OperandKind::Exec) {
      test.mask = test.compare;
      const SCMachineBlock* const maskBlock = test.mask->Block();
      test.compare = test.mask->Prev() ? test.mask->Prev() : maskBlock->Prev()->GetLastInst();
      if (!test.compare || !FollowsDirectly(test.compare, test.mask) || !test.compare->GetDst() ||
          !ReadsWhole(test.mask->GetSrcSlot(1), *test.compare->GetDst())) {
        return {};
      }
    }
    if (!test.compare->IsCompare() || ReadsOwnResult(*test.compare) || FirstBodyInstOf(header) != test.compare) {
      return {};
    }
    if (PhisRead(*header, *test.compare) || (test.mask && PhisRead(*header, *test.mask))) return {};
    if (!FindCounter(test)) return {};
    return test;
  }

  // A phi of the header reads a register that the instruction writes: the registers hold a value at the ends of the
  // header's predecessors.
  static bool PhisRead(const SCMachineBlock& header, const SCMachineInst& inst) {
    for (const SCMachineInst* phi : header.Insts()) {
      for (const SCMachineSrcSlot& slot : phi->Srcs()) {
        for (const SCMachineOperand* dst : inst.Dsts()) {
          if (dst && Overlaps(slot, *dst)) return true;
        }
      }
    }
    return false;
  }

  // The first instruction of the body: after the header, through empty blocks that only pass the wave on.
  static const SCMachineInst* FirstBodyInstOf(SCMachineBlock* header) {
    SCMachineBlock* block = header->GetSucc(0);
    while (block && IsEmpty(block) && HasPlainSingleSucc(block) && HasPlainSinglePred(block)) block = block->GetSucc(0);
    return block && HasPlainSinglePred(block) ? block->GetFirstInst() : nullptr;
  }

  // One source of the compare is a phi of the header, stepped by a constant in place at the end of the footer; the
  // other is a constant or a register that nothing in the loop writes.
  bool FindCounter(LoopTest& test) const {
    for (u32 counter = 0; counter < 2; ++counter) {
      const SCMachineSrcSlot slot = test.compare->GetSrcSlot(counter);
      SCMachineInst* const phi = PhiReadBy(test.loop->header, slot);
      if (!phi || !IsLoopInvariant(*test.loop, test.compare->GetSrcSlot(1 - counter))) continue;
      const SCMachineInst* const step = LastWriterInFooter(*test.loop, *phi->GetSrc(1));
      if (!step || !IsInPlaceConstantStep(*step, phi->GetSrcSlot(1))) continue;
      test.phi = phi;
      test.counter = counter;
      return true;
    }
    return false;
  }

  // The header's phi whose registers the slot reads, when both its sources are plain registers of the same size.
  static SCMachineInst* PhiReadBy(SCMachineBlock* header, const SCMachineSrcSlot& slot) {
    for (SCMachineInst* phi : header->Insts()) {
      const SCMachineOperand* const dst = phi->GetDst();
      if (!dst || !ReadsWhole(slot, *dst) || phi->GetNumSrcSlots() != 2) continue;
      const auto isWholeRegister = [&](u32 index) {
        const SCMachineSrcSlot source = phi->GetSrcSlot(index);
        return IsAllocatedRegister(source.operand) && source.offset == 0 && source.size == dst->size &&
               source.operand->size == dst->size;
      };
      return isWholeRegister(0) && isWholeRegister(1) ? phi : nullptr;
    }
    return nullptr;
  }

  bool IsLoopInvariant(const SCLoopRegion& loop, const SCMachineSrcSlot& slot) const {
    if (!slot.operand) return false;
    if (slot.operand->IsImmediate()) return true;
    if (!IsAllocatedRegister(slot.operand)) return false;
    for (const SCMachineBlock* block : cfg_.Blocks()) {
      if (!loop.Contains(block)) continue;
      for (const SCMachineInst* inst : block->Insts()) {
        if (WritesOverlapping(*inst, *slot.operand)) return false;
      }
    }
    return true;
  }

  static const SCMachineInst* LastWriterInFooter(const SCLoopRegion& loop, const SCMachineOperand& value) {
    for (const SCMachineInst* inst = loop.footer->GetLastInst(); inst; inst = inst->Prev()) {
      if (WritesOverlapping(*inst, value)) return inst;
    }
    return nullptr;
  }

  // Falling into `block`, through blocks that are empty or jump on at once, the wave gets to `target`.
  static bool ReachesThroughJumps(const SCMachineBlock* block, const SCMachineBlock* target) {
    for (u32 step = 0; block && step < kMaxThreadingSteps; ++step) {
      if (block == target) return true;
      if (IsEmpty(block)) {
        block = block->Next();
      } else if (const SCMachineInst* jump = block->GetFirstInst(); jump->Is(SBranch)) {
        block = TargetOf(jump);
      } else {
        return false;
      }
    }
    return false;
  }

  SCCfg& cfg_;
  u32 changes_ = 0;
};

// When the skip is taken the instruction runs with no lanes, and so must write nothing then: no SGPR, no VCC, and no
// lane that it writes whatever EXEC holds.
bool MayFillSkipGap(const SCMachineInst* inst) {
  if (!inst->IsValu() || inst->Is(VReadfirstlaneB32, VReadlaneB32, VWritelaneB32)) return false;
  if (inst->Info().Has(MachineOpTrait::ImplicitMaskDst) && inst->GetLaneMaskDstIndex() < 0) return false;
  const auto dsts = inst->Dsts();
  return std::all_of(dsts.begin(), dsts.end(), [](const SCMachineOperand* dst) { return !dst || dst->IsVgpr(); });
}

}  // namespace

u32 CleanUpBranches(SCCfg& cfg) { return SCBranchCleanup(cfg).Run(); }

bool FillExecSkipGap(SCCfg& cfg) {
  bool moved = false;
  for (SCMachineBlock* block = cfg.Blocks().Last(); block; block = block->Prev()) {
    SCMachineInst* const skip = block->GetLastInst();
    const SCMachineInst* const write = skip && skip->Is(SCbranchExecz) ? skip->Prev() : nullptr;
    if (!write || !write->WritesExec()) continue;
    u32 budget = write->IsVector() ? kSkipGapAfterVector : kSkipGapAfterScalar;

    const SCMachineBlock* const target = TargetOf(skip);
    SCMachineBlock* path = nullptr;
    for (SCMachineBlock* succ : block->succs) {
      if (succ != target) {
        path = succ;
        break;
      }
    }
    if (!path) path = block->Next();
    while (path && IsEmpty(path) && HasPlainSingleSucc(path) && HasPlainSinglePred(path)) path = path->succs[0];
    if (!path || !HasPlainSinglePred(path)) continue;
    for (SCMachineInst* inst; budget > 0 && (inst = path->GetFirstInst()) && MayFillSkipGap(inst); --budget) {
      inst->Unlink();
      block->InsertBefore(skip, inst);
      moved = true;
    }
  }
  return moved;
}

}  // namespace qor::sc
