// One backward data-flow solver, and the two kinds of value that it is used for.
#include "compiler/backend/regalloc/liveness.h"

#include "compiler/machine/cfg/function_interface.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Whether a value belongs to the wave as a whole or to each lane.
enum class Holder { Wave, Lane };

class SCLiveness {
 public:
  SCLiveness(SCLatePass& pass, u32 universe, Holder holder)
      : blocks_(pass.function->blocks),
        arena_(Emptied(pass.compiler.AnalysisArena())),
        universe_(universe),
        holder_(holder),
        wholeWaveValues_(arena_, universe) {}

  // Calls enter(block) once its sets are made, which may add to its live-in set, and then scan(inst) for each
  // instruction in order, which reports its uses and then its definitions.
  template <typename Scan, typename Enter>
  void Solve(Scan scan, Enter enter) {
    for (const SCMachineBlock* block : blocks_) {
      current_ = &LateInfo(block);
      for (SCRegSet** set : {&current_->liveIn, &current_->liveOut, &current_->defs}) {
        *set = arena_.New<SCRegSet>(arena_, universe_);
      }
      current_->parked = current_->phiGuard = nullptr;
      enter(block);
      for (const SCMachineInst* inst : block->Insts()) {
        isWholeWave_ = holder_ == Holder::Lane && IsWholeWave(inst);
        scan(inst);
      }
    }
    Propagate();
  }

  // Values beyond the universe do not leave their block, and are ignored.
  void Use(u32 first, u32 count) {
    for (u32 value = first; value < std::min(first + count, universe_); ++value) {
      if (!current_->defs->Contains(value)) current_->liveIn->Insert(value);
      if (isWholeWave_) wholeWaveValues_.Insert(value);
    }
  }
  void Define(u32 first, u32 count) {
    for (u32 value = first; value < std::min(first + count, universe_); ++value) {
      current_->defs->Insert(value);
      if (isWholeWave_) wholeWaveValues_.Insert(value);
    }
  }

 private:
  static SCArena& Emptied(SCArena& arena) {
    arena.Reset();
    return arena;
  }

  // Each sweep carries the values across one more back edge. A block is looked at again only when the live-in set of a
  // successor has grown. Nothing is live out of the function's exit, whatever follows it: its live-in set holds only
  // what it reads before it writes.
  void Propagate() {
    SCBitVector stale(arena_, LateInfo(blocks_.back()).position + 1);
    for (const SCMachineBlock* block : blocks_) {
      if (!block->IsFunctionExit()) stale.Set(LateInfo(block).position);
    }
    while (!stale.IsEmpty()) {
      for (const SCMachineBlock* block : Reversed(blocks_)) {
        if (!stale.Test(LateInfo(block).position)) continue;
        stale.Clear(LateInfo(block).position);
        if (block->IsFunctionExit()) continue;
        if (!PullFromSuccessors(block)) continue;
        for (const SCMachineBlock* pred : block->preds) stale.Set(LateInfo(pred).position);
        for (const SCMachineBlock* pred : block->secondaryPreds) stale.Set(LateInfo(pred).position);
      }
    }
  }

  bool PullFromSuccessors(const SCMachineBlock* block) const {
    const SCLateBlockInfo& info = LateInfo(block);
    bool grew = false;
    for (const SCMachineBlock* succ : block->succs) grew |= info.liveOut->Union(*LateInfo(succ).liveIn);
    for (const SCMachineBlock* succ : block->secondarySuccs) {
      const SCRegSet& live = *LateInfo(succ).liveIn;
      grew |= holder_ == Holder::Wave ? info.liveOut->Union(live)
                                      : info.liveOut->UnionWithIntersection(live, wholeWaveValues_);
    }
    return grew && info.liveIn->UnionWithDifference(*info.liveOut, *info.defs);
  }

  const SCMachineBlock::BlockVector& blocks_;
  SCArena& arena_;
  u32 universe_;
  Holder holder_;
  SCRegSet wholeWaveValues_;
  SCLateBlockInfo* current_ = nullptr;
  bool isWholeWave_ = false;
};

// The registers that the hardware loads hold their values from the start of the shader's entry block, or, where some
// hardware register is written elsewhere, from the start of each block that writes one: they are live there, read or
// not, and stay where the hardware put them.
void PinEntryInputs(SCLatePass& pass, const SCMachineBlock* block) {
  if (!pass.inputsEverywhere && !block->IsMainEntry()) return;
  SCLateBlockInfo& info = LateInfo(block);
  SCArenaVector<RegLocation>& assignment = pass.State().assignment;
  for (const SCMachineInst* inst : block->Insts()) {
    const std::span<SCMachineOperand* const> dsts = inst->Dsts();
    if (dsts.empty() || !IsPhysical(dsts[0]) || inst->GetNumSrcSlots() != 0) continue;
    for (const SCMachineOperand* dst : dsts) {
      if (!IsInFile(dst, pass.file)) continue;
      for (u32 reg = u32(dst->reg); reg < u32(dst->reg) + dst->Dwords(); ++reg) {
        if (reg >= info.liveIn->Universe() || reg >= assignment.size()) {
          pass.compiler.Fail(SCError::Internal, "a hardware input lies beyond the registers that the walk numbers");
        }
        info.liveIn->Insert(reg);
        assignment[reg] = RegLocation::Of(reg);
      }
    }
  }
}

SCRegSet& EnsureSet(SCLatePass& pass, SCRegSet*& set) {
  SCArena& arena = pass.compiler.AnalysisArena();
  if (!set) set = arena.New<SCRegSet>(arena, pass.Numbering().nextReg);
  return *set;
}

void InsertAll(SCRegSet& set, const SCRegSet& members) {
  for (u32 member : members) set.Insert(member);
}

// Waiting lanes hold what is live where they resume, and the results of the phis there. Spilled SGPRs belong to no
// lane, and are live wherever they matter.
void FindParkedValues(SCLatePass& pass, const SCMachineBlock* block, const SCRegSet& laneSpills) {
  SCRegSet*& parked = LateInfo(block).parked;
  ForEachWaitingBlock(block, [&](const SCMachineBlock* waiting) {
    SCRegSet& values = EnsureSet(pass, parked);
    values.UnionWithDifference(*LateInfo(waiting).liveIn, laneSpills);
    for (const SCMachineInst* phi = waiting->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
      ForEachDestination(phi, RegFile::Vector, [&](u32, u32 first, u32 count) { values.InsertRange(first, count); });
    }
  });
}

// A phi's register is written before the predecessor's branch, or by the branch, and before the wave knows that it
// goes on to the phi.
void GuardAgainstPhiCopies(SCLatePass& pass, const SCMachineBlock* block) {
  const SCMachineInst* const branch = GetExitBranch(block);
  const SCMachineInst* const last = !branch                     ? block->GetLastInst()
                                    : LateInfo(branch).feedsPhi ? branch
                                                                : branch->Prev();
  const SCMachineBlock* guarded = nullptr;
  for (const SCMachineInst* copy = last; copy && LateInfo(copy).feedsPhi; copy = copy->Prev()) {
    const SCMachineBlock* const target = LateInfo(copy).feedsPhi->Block();
    if (!IsInFile(copy->GetDst(), pass.file) || std::exchange(guarded, target) == target) continue;

    SCRegSet*& guard = LateInfo(target).phiGuard;
    if (block->succs.size() != 1 || block->succs[0] != target || !block->secondarySuccs.empty()) {
      InsertAll(EnsureSet(pass, guard), *LateInfo(block).liveOut);
    }
    if (!branch) continue;
    const auto insert = [&](u32, u32 first, u32 count) { EnsureSet(pass, guard).InsertRange(first, count); };
    ForEachSource(branch, pass.file, insert);
    ForEachDestination(branch, pass.file, insert);
  }
}

}  // namespace

void ComputeGlobalLiveness(SCLatePass& pass) {
  const RegFile file = pass.file;
  const bool isVector = file == RegFile::Vector;
  SCLiveness liveness(pass, pass.Numbering().globalEnd, isVector ? Holder::Lane : Holder::Wave);
  SCRegSet laneSpills(pass.compiler.AnalysisArena(), pass.Numbering().nextReg);
  SCArenaVector<const SCMachineBlock*> wholeWaveWriters(pass.compiler.AnalysisArena());

  liveness.Solve(
      [&](const SCMachineInst* inst) {
        ForEachSource(inst, file, [&](u32, u32 first, u32 count) { liveness.Use(first, count); });
        ForEachDestination(inst, file, [&](u32, u32 first, u32 count) {
          liveness.Define(first, count);
          if (!isVector || !IsWholeWave(inst)) return;
          if (IsLaneSpill(inst)) laneSpills.Insert(first);
          if (wholeWaveWriters.empty() || wholeWaveWriters.back() != inst->Block())
            wholeWaveWriters.push_back(inst->Block());
        });
      },
      [&](const SCMachineBlock* block) { PinEntryInputs(pass, block); });
  // Every value that the walk numbered has an entry, none of them a register yet.
  SCArenaVector<RegLocation>& assignment = pass.State().assignment;
  if (assignment.size() < pass.Numbering().nextReg) assignment.resize(pass.Numbering().nextReg, RegLocation{});
  for (const SCMachineBlock* block : wholeWaveWriters) FindParkedValues(pass, block, laneSpills);
  for (const SCMachineBlock* block : pass.function->blocks) GuardAgainstPhiCopies(pass, block);
}

void SolveScratchSlots(SCLatePass& pass) {
  const SCFunctionInterface& interface = pass.function->Interface();
  SCLiveness liveness(pass, interface.scratchEnd - interface.scratchBegin, Holder::Lane);
  liveness.Solve(
      [&](const SCMachineInst* inst) {
        const std::optional<SCSpillRecord>& record = LateInfo(inst).spillRecord;
        if (!record || record->slot == SCSpillRecord::kNoSlot) return;
        if (inst->Is(Op::BufferLoadDword)) liveness.Use(record->slot - interface.scratchBegin, 1);
        if (inst->Is(Op::BufferStoreDword)) liveness.Define(record->slot - interface.scratchBegin, 1);
      },
      [](const SCMachineBlock*) {});
}

}  // namespace qor::sc
