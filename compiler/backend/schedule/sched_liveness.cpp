// Live-in registers of the blocks of one function, for one register file, as the occupancy choice counts them.
#include "compiler/backend/schedule/sched_liveness.h"

#include "compiler/core/compiler.h"

namespace qor::sc {

SCSchedLiveness::SCSchedLiveness(const SCCfg& cfg, const SCFunctionRegion& function, Mode mode)
    : live_(cfg, mode, &function), mode_(mode) {}

// Values that never leave their block have no number in the sets; they are never live into a block either.
template <typename Visit>
void SCSchedLiveness::ForEachNumber(const SCMachineOperand* operand, u32 offset, u32 dwords, Visit visit) const {
  const std::optional<u32> first = live_.LiveNumberOf(operand);
  if (!first) return;
  for (u32 number = *first + offset / 4; number < *first + offset / 4 + dwords; ++number) {
    if (number < live_.LiveUniverse()) visit(number);
  }
}

// Inactive lanes keep what a whole-wave write or a whole-quad block puts into them. The hardware registers that the
// function receives are live into its entry only as far as it reads them: the least register count covers the rest.
void SCSchedLiveness::ComputeLocalSets(SCMachineBlock* block, bool extended) {
  SCBlockLiveRecord& record = live_.AddBlock(block);
  record.liveIn.Clear();
  SCRegSet* const wholeWave = live_.WholeWaveValues();
  const bool isWholeQuad = block->flags.Has(MachineBlockFlag::WholeQuad);
  for (const SCMachineInst* inst : block->Insts()) {
    const bool isWholeWave = extended && (isWholeQuad || inst->Has(MachineInstFlag::WritesInactiveLanes));
    if (!inst->IsPhi()) {
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        ForEachNumber(slot.operand, slot.offset, slot.Dwords(), [&](u32 number) {
          if (!record.defs.Contains(number)) record.liveIn.Insert(number);
          if (isWholeWave) wholeWave->Insert(number);
        });
      }
    }
    for (const SCMachineOperand* dst : inst->Dsts()) {
      ForEachNumber(dst, 0, dst ? dst->Dwords() : 0, [&](u32 number) {
        record.defs.Insert(number);
        if (isWholeWave) wholeWave->Insert(number);
      });
    }
  }
  if (block->succs.size() != 1) return;
  SCPhiCursor cursor;
  cursor.Seek(block, 0);
  for (u32 i = 0; i < cursor.PhiCount(); cursor.Seek(block, ++i)) {
    const SCMachineSrcSlot incoming = cursor.IncomingValue();
    ForEachNumber(incoming.operand, incoming.offset, incoming.Dwords(), [&](u32 number) {
      if (!record.defs.Contains(number)) record.liveIn.Insert(number);
    });
  }
}

// A pass takes, after the first, only the live-in sets of the successors that changed at their latest visit.
void SCSchedLiveness::SolveFixedPoint() {
  const bool isScalar = mode_ == Mode::Scalar;
  const SCMachineBlock::BlockVector& order = isScalar ? live_.PostOrder() : live_.PlainPostOrder();
  SCHashSet<const SCMachineBlock*> changedLately(order.Arena());
  bool isFirstPass = true;
  for (bool changed = true; changed; isFirstPass = false) {
    changed = false;
    for (const SCMachineBlock* block : order) {
      if (block->IsFunctionExit()) {
        changedLately.Erase(block);
        continue;
      }
      SCBlockLiveRecord& record = live_.RecordOf(block);
      bool contributed = false;
      const auto take = [&](const SCMachineBlock* succ) {
        const SCBlockLiveRecord* const from = live_.FindRecord(succ);
        if (!from || (!isFirstPass && !changedLately.Contains(succ))) return;
        record.liveOut.Union(from->liveIn);
        contributed = true;
      };
      for (const SCMachineBlock* succ : block->succs) take(succ);
      if (isScalar) {
        for (const SCMachineBlock* succ : block->secondarySuccs) take(succ);
      }
      const bool grew = contributed && record.liveIn.UnionWithDifference(record.liveOut, record.defs);
      if (grew) {
        changedLately.Insert(block);
      } else {
        changedLately.Erase(block);
      }
      changed |= grew;
    }
  }
}

// Both arms of a per-lane if run, the else arm after the then arm, so what the else arm reads or writes stays in its
// registers up to the join.
void SCSchedLiveness::ExtendToJoins(const SCMachineBlock* block) {
  const SCBlockLiveRecord& record = live_.RecordOf(block);
  for (ControllingIf around = FindControllingIf(block); around.header; around = FindControllingIf(around.header)) {
    if (!around.isElseArm) continue;
    SCBlockLiveRecord* const join = live_.FindRecord(around.header->region->exit);
    if (!join) continue;
    for (SCRegSet* set : {&join->liveIn, &join->liveOut}) {
      set->Union(record.liveIn);
      set->Union(record.defs);
    }
  }
}

void SCSchedLiveness::Solve() {
  live_.Compute();
  const bool extended = live_.WholeWaveValues() != nullptr;
  for (SCMachineBlock* block : live_.PostOrder()) ComputeLocalSets(block, extended);
  SolveFixedPoint();
  if (!extended) return;
  // Post-order visits a join before the arms that extend it, so that each arm passes on what it had live in at the
  // fixed point, not what an inner arm has added to it since.
  for (const SCMachineBlock* block : live_.PlainPostOrder()) {
    if (block->flags.Has(MachineBlockFlag::WholeQuad)) ExtendToJoins(block);
  }
}

}  // namespace qor::sc
