// The clean-up of EXEC after exec-mask lowering. The blocks are visited from the last of the layout to the first, so
// that what a block's forward successors do first with EXEC is known when the block is visited; a successor not yet
// visited, such as a loop's header, counts as reading it.
#include "compiler/backend/control_flow/exec_cleanup.h"

#include "compiler/backend/control_flow/branch_queries.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

struct BlockRecord {
  bool visited = false;
  bool execDeadAtEntry = false;  // Every path from the block's start writes EXEC before reading it.
  bool branchRemoved = false;
};

bool IsMaskOperation(const SCMachineInst* inst) { return inst && inst->Is(SAndB64, SAndn2B64, SOrB64, SOrn2B64); }

// s_mov_b64 EXEC, s
bool IsExecRestore(const SCMachineInst* inst) {
  return inst && inst->Is(SMovB64) && inst->GetNumDsts() == 1 && inst->GetDstKind() == OperandKind::Exec &&
         inst->IsSrcSgpr(0);
}

// s_mov_b64 s, EXEC
bool IsExecSave(const SCMachineInst* inst) {
  return inst && inst->Is(SMovB64) && IsMaskRegister(inst->GetDst()) && inst->GetSrcKind(0) == OperandKind::Exec;
}

bool HasOnlyExecDst(const SCMachineInst* inst) {
  return inst->GetNumDsts() == 1 && inst->GetDstKind() == OperandKind::Exec;
}

// The last instruction before the block's branch, or its last one when it ends in none.
SCMachineInst* GetLastBeforeBranch(const SCMachineBlock* block) {
  SCMachineInst* const last = block->GetLastInst();
  return last && last->IsBranch() ? last->Prev() : last;
}

class SCExecCleanup {
 public:
  SCExecCleanup(SCCfg& cfg, bool late)
      : cfg_(cfg), late_(late), records_(cfg.Compiler().PassArena(), cfg.BlockCount()) {}

  void Run() {
    for (SCMachineBlock* block = cfg_.Blocks().Last(); block; block = block->Prev()) Visit(block);
  }

 private:
  BlockRecord& RecordOf(const SCMachineBlock* block) { return records_[block->Id()]; }

  // Lanes may arrive from elsewhere, or the caller reads EXEC after the return.
  bool IsJoinPoint(const SCMachineBlock* block) const {
    return IsSubroutineExit(block) || (!late_ && block->preds.size() != 1);
  }

  // Before allocation a block whose one successor lies elsewhere, left by falling through to where other lanes wait,
  // is no passage: the register allocator puts the copies for that successor's phis at its end.
  bool IsPlainPassage(const SCMachineBlock* block) {
    const bool hasOneSuccessor = block->succs.size() == 1 && (late_ || block->succs[0] == block->Next());
    return !block->GetFirstNonPhi() && (hasOneSuccessor || RecordOf(block).branchRemoved) && !IsSubroutineExit(block) &&
           (late_ || block->preds.size() == 1);
  }

  // The wave gets from `from` to `to` by falling through blocks that do nothing.
  bool FallsThroughTo(SCMachineBlock* from, const SCMachineBlock* to) {
    for (SCMachineBlock* block = from; block != to; block = block->Next()) {
      if (!block || !IsPlainPassage(block)) return false;
    }
    return !IsJoinPoint(to);
  }

  // Writes of EXEC that nothing reads are removed only in the late run: the register allocator, which comes between,
  // puts phi copies and spill code at the ends of blocks, and those run under the EXEC that the block ends with.
  void Visit(SCMachineBlock* block) {
    RecordOf(block).visited = true;
    RemoveRedundantBranch(block);
    const bool deadAtEnd = IsExecDeadAtEnd(block);
    if (deadAtEnd && late_) RemoveDeadExecWritesAtEnd(block);
    const bool deadAtEntry = IsExecDeadAtEntry(block, deadAtEnd);
    MergeCopyIntoMaskOperation(block);
    FormSaveExec(block);
    if (late_) RemoveOverwrittenExecWrite(block);
    RecordOf(block).execDeadAtEntry = deadAtEntry && !IsSubroutineExit(block) && (late_ || block->preds.size() == 1);
  }

  // A break or a continue also takes its lanes out of the loop's mask, and so stays.
  void RemoveRedundantBranch(SCMachineBlock* block) {
    SCMachineInst* const last = block->GetLastInst();
    if (!last || !last->IsBlockBranch() || last->Is(Break, Continue) || IsLongJump(*last)) return;
    const SCMachineBlock* const target = NamedBlock(*last);
    if (!target || !FallsThroughTo(block->Next(), target)) return;
    RecordOf(block).branchRemoved = true;
    last->Unlink();
  }

  bool IsExecDeadAtEnd(SCMachineBlock* block) {
    const auto overwrites = [&](const SCMachineBlock* succ) {
      return RecordOf(succ).visited && RecordOf(succ).execDeadAtEntry;
    };
    return std::ranges::all_of(block->succs, overwrites) && std::ranges::all_of(block->secondarySuccs, overwrites) &&
           !IsSubroutineExit(block) && (late_ || block->preds.size() == 1);
  }

  void RemoveDeadExecWritesAtEnd(SCMachineBlock* block) {
    for (SCMachineInst* last; (last = block->GetLastInst()) && HasOnlyExecDst(last);) last->Unlink();
  }

  bool IsExecDeadAtEntry(const SCMachineBlock* block, bool deadAtEnd) {
    const SCMachineInst* const first = block->GetFirstNonPhi();
    if (!first) return deadAtEnd;
    if (!first->IsVector() && first->WritesExec()) return !first->ReadsExec();
    if (!deadAtEnd) return false;
    for (const SCMachineInst* inst = first; inst; inst = inst->Next()) {
      if (DependsOnExec(*inst)) return false;
    }
    return true;
  }

  // s_mov_b64 EXEC, s; s_and_b64 EXEC, EXEC, m  ->  s_and_b64 EXEC, s, m
  void MergeCopyIntoMaskOperation(SCMachineBlock* block) {
    SCMachineInst* const op = GetLastBeforeBranch(block);
    if (!IsMaskOperation(op) || op->GetSrcKind(0) != OperandKind::Exec || !op->IsSrcSgpr(1) || !HasOnlyExecDst(op)) {
      return;
    }
    SCMachineInst* const restore = op->Prev();
    if (!IsExecRestore(restore)) return;
    op->MutableSrcSlot(0) = restore->GetSrcSlot(0);
    restore->Unlink();
  }

  // s = EXEC; EXEC = s & m; s_cbranch_execz  ->  s_and_saveexec_b64 s, m; s_cbranch_execz
  void FormSaveExec(SCMachineBlock* block) {
    SCMachineInst* const branch = block->GetLastInst();
    if (!branch || !branch->Is(SCbranchExecz)) return;
    SCMachineInst* const op = branch->Prev();
    if (!op || !op->IsScalar() || op->GetNumSrcSlots() != 2 || !HasOnlyExecDst(op) || !IsMaskRegister(op->GetSrc(1)) ||
        op->GetSrcSlot(1).size != 8) {
      return;
    }
    SCMachineInst* const save = op->Prev();
    if (!IsExecSave(save) || !ReadsWhole(op->GetSrcSlot(0), *save->GetDst())) return;

    MachineSrc mask = Src(op, 1);
    MachineOp saveExec = SAndSaveexecB64;
    if (op->Is(SOrB64)) {
      saveExec = SOrSaveexecB64;
    } else if (op->Is(SAndn2B64)) {
      const SCMachineInst* const negation = FindNegation(save, op->GetSrcSlot(1));
      if (!negation) return;
      mask = Src(negation, 0);
    } else if (!op->Is(SAndB64)) {
      return;
    }
    MachineBuilder b = MachineBuilder::Before(branch);
    b.origin = save->origin;
    SCMachineInst* const combined = b.EmitTo(save->GetDst(), saveExec, mask);
    combined->SetDstOperand(1, op->GetDst());
    op->Unlink();
    save->Unlink();
  }

  // t = c ^ ~0 just before the save, so that s & ~t is s & c. It must not have overwritten c.
  const SCMachineInst* FindNegation(const SCMachineInst* save, const SCMachineSrcSlot& negated) const {
    const SCMachineInst* const inst = GetPrevInstAcrossBlocks(save);
    if (!inst || !inst->Is(SXorB64) || !IsAllOnes(inst->GetSrc(1)) || !IsMaskRegister(inst->GetSrc(0))) return nullptr;
    const SCMachineOperand& result = *inst->GetDst();
    if (!ReadsWhole(negated, result) || Overlaps(inst->GetSrcSlot(0), result)) return nullptr;
    return inst;
  }

  // The instruction before `inst`, also across the ends of blocks that the wave goes through one after the other.
  static SCMachineInst* GetPrevInstAcrossBlocks(const SCMachineInst* inst) {
    if (SCMachineInst* const prev = inst->Prev()) return prev;
    for (const SCMachineBlock* block = inst->Block();;) {
      if (block->preds.size() != 1 || !block->secondaryPreds.empty()) return nullptr;
      block = block->preds[0];
      if (block->succs.size() != 1 || !block->secondarySuccs.empty()) return nullptr;
      if (SCMachineInst* const last = block->GetLastInst()) return last;
    }
  }

  // A scalar write of EXEC that the block's last write overwrites before anything reads it.
  void RemoveOverwrittenExecWrite(SCMachineBlock* block) {
    const SCMachineInst* const last = GetLastBeforeBranch(block);
    if (!last || !last->IsSalu() || !last->WritesExec() || last->ReadsExec()) return;
    for (SCMachineInst* inst = last->Prev(); inst && inst->IsScalar(); inst = inst->Prev()) {
      if (inst->IsSalu() && HasOnlyExecDst(inst)) return inst->Unlink();
      if (inst->WritesExec() || inst->ReadsExec()) return;
    }
  }

  SCCfg& cfg_;
  bool late_;
  SCArenaVector<BlockRecord> records_;  // By block id.
};

}  // namespace

void CleanUpExec(SCCfg& cfg, bool late) { SCExecCleanup(cfg, late).Run(); }

}  // namespace qor::sc
