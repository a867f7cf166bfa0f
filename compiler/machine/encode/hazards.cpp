// The bookkeeping of wait states.
#include "compiler/machine/encode/hazards.h"

#include "compiler/core/compiler.h"

namespace qor::sc {
namespace {

using enum HazardWindow;

// Windows that stand for no operand, such as Barrier and Note, end in the default. They have to be
// recorded and queried through the overloads that take register numbers.
bool Holds(HazardWindow window, const SCMachineOperand* operand) {
  if (!operand) return false;
  switch (window) {
    case LaneSgpr:
    case ValuSgpr: return operand->kind == OperandKind::Sgpr;
    case ValuVgpr:
    case InterpVgpr:
    case StoreData: return operand->kind == OperandKind::Vgpr;
    case ValuExec: return operand->kind == OperandKind::Exec;
    case M0: return operand->IsM0();
    case HwRegister: return operand->kind == OperandKind::HwRegister;
    default: return false;
  }
}

// There is only one of each special register, whatever number its operand has.
i32 FirstRegisterOf(SCMachineSrcSlot slot) {
  return slot.operand->IsVgpr() || slot.operand->IsSgpr() ? slot.FirstReg() : 0;
}

// A null operand gives an empty slot, which Holds turns away, so callers need not test for missing
// destinations.
SCMachineSrcSlot Whole(SCMachineOperand* operand) { return {operand, operand ? operand->size : u16{0}}; }

}  // namespace

SCHazardTracker::SCHazardTracker(const SCCfg& cfg) : pending_(cfg.Compiler().PassArena()) {
  constexpr u32 kLaneSgprDepth = 4;
  SCCompiler& compiler = cfg.Compiler();
  const SCIsaGeneration& isa = compiler.Isa();
  // A depth is the number of wait states that a window lasts. Depth 0 switches the window off,
  // since Record then keeps nothing; a yes-or-no query gives 0 or 1.
  const auto set = [&](HazardWindow window, u32 depth) { depths_[ToUnderlying(window)] = depth; };
  set(LaneSgpr, compiler.IsOptionEnabled(Option::ReadLaneScalarLoadWorkaround) ? kLaneSgprDepth : 0);
  set(ValuVgpr, isa.GetHazardWaitStates(Hazard::ValuVgprToDpp));
  set(ValuExec, isa.GetHazardWaitStates(Hazard::ExecToDpp));
  set(ValuSgpr, isa.SkipsVmemSgprWait() ? 0 : isa.GetHazardWaitStates(Hazard::ValuSgprToVmem));
  set(M0, isa.NeedsM0Wait());
  set(InterpVgpr, compiler.IsOptionEnabled(Option::InterpReadLaneWorkaround));
  set(HwRegister, isa.GetHazardWaitStates(Hazard::HwRegister));
  set(StoreData, isa.GetHazardWaitStates(Hazard::WideStoreData));
  set(Barrier, compiler.IsOptionEnabled(Option::BarrierWorkaround));
  set(Note, 1);
  set(LoopStart, kLongestWindow);
  // Indexed by block id, so the graph must not gain blocks while the tracker is in use.
  blocks_ = compiler.PassArena().NewSpan<BlockState>(cfg.BlockCount(), compiler.PassArena());
}

void SCHazardTracker::Record(HazardWindow window, i32 first, u32 count) {
  if (DepthOf(window) == 0) return;
  pending_.RemoveIf([&](const Entry& entry) { return Remaining(entry) == 0; });
  // Stores the end of the window, not its start: depth 5 recorded at clock 10 is over at 15, and
  // two wait states later 3 remain.
  pending_.push_back({window, first, count, clock_ + DepthOf(window)});
}

void SCHazardTracker::Record(HazardWindow window, SCMachineSrcSlot slot) {
  if (Holds(window, slot.operand)) Record(window, FirstRegisterOf(slot), slot.Dwords());
}

void SCHazardTracker::RecordResults(const SCMachineInst& inst) {
  const bool usesVectorAlu =
      inst.IsValu() || inst.Is(MachineOp::LaneActive, MachineOp::LaneId, MachineOp::ReadArray, MachineOp::WriteArray,
                               MachineOp::ReadArrayUniformIndex, MachineOp::WriteArrayUniformIndex);
  for (SCMachineOperand* const dst : inst.Dsts()) {
    const SCMachineSrcSlot written = Whole(dst);
    if (usesVectorAlu) {
      // Record drops an operand of the wrong kind, so each destination enters at most one of these
      // three windows.
      for (const HazardWindow window : {ValuVgpr, ValuSgpr, ValuExec}) Record(window, written);
      if (inst.IsInterp()) Record(InterpVgpr, written);
      if (inst.Is(MachineOp::VReadlaneB32, MachineOp::VReadfirstlaneB32)) Record(LaneSgpr, written);
    } else if (inst.IsSalu()) {
      for (const HazardWindow window : {M0, HwRegister}) Record(window, written);
    }
  }
}

// Besides giving the answer, this notes the use for any loop header entered a short while ago. It
// must therefore be asked before each instruction that the window concerns, even where no wait is
// expected.
u32 SCHazardTracker::Needed(HazardWindow window, i32 first, u32 count) {
  Entry use{window, first, count, 0};
  u32 needed = 0;
  for (const Entry& entry : pending_) {
    if (entry.Overlaps(use)) needed = std::max(needed, Remaining(entry));
    if (entry.window != LoopStart) continue;
    // The wait states since the header. With 3 of 5 remaining, the use is at 2: a window of depth
    // 4 could still reach it from the loop's end, one of depth 2 could not. This needs every depth
    // to be at most kLongestWindow.
    use.time = kLongestWindow - Remaining(entry);
    if (use.time < DepthOf(window)) blocks_[entry.first].earlyUses.push_back(use);
  }
  return needed;
}

u32 SCHazardTracker::NeededForSrc(HazardWindow window, SCMachineSrcSlot slot) {
  return Holds(window, slot.operand) ? Needed(window, FirstRegisterOf(slot), slot.Dwords()) : 0;
}

u32 SCHazardTracker::NeededForSrcs(HazardWindow window, const SCMachineInst& inst) {
  u32 needed = 0;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) needed = std::max(needed, NeededForSrc(window, slot));
  return needed;
}

u32 SCHazardTracker::NeededForDsts(HazardWindow window, const SCMachineInst& inst) {
  u32 needed = 0;
  for (SCMachineOperand* const dst : inst.Dsts()) needed = std::max(needed, NeededForSrc(window, Whole(dst)));
  return needed;
}

u32 SCHazardTracker::NeededForBranch(const SCMachineBlock* target) const {
  // The target is still to be emitted, so nothing need be waited for here: TakeBranch hands over
  // what is pending, and the target's own instructions wait.
  if (target && !blocks_[target->Id()].isEntered) return 0;
  u32 needed = 0;
  for (const Entry& entry : pending_) {
    // The branch itself is one wait state.
    const auto useAfter = [&](u32 elapsed) {
      if (Remaining(entry) > elapsed + 1) needed = std::max(needed, Remaining(entry) - elapsed - 1);
    };
    // On a back edge only the noted uses count. An entry with 4 wait states left and an
    // overlapping use 1 after the header needs 4 - 1 - 1 = 2 before the branch.
    if (target && target->IsLoopHeader()) {
      for (const Entry& use : blocks_[target->Id()].earlyUses) {
        if (use.Overlaps(entry)) useAfter(use.time);
      }
    } else if (entry.window != LoopStart) {
      useAfter(0);
    }
  }
  return needed;
}

void SCHazardTracker::TakeBranch(const SCMachineBlock* target) {
  Advance();
  for (const Entry& entry : pending_) {
    if (Remaining(entry) == 0) continue;
    // Kept as wait states left, because the clock will stand elsewhere when the target is entered.
    // EnterBlock converts back: 2 left at clock 30 are over at 32.
    blocks_[target->Id()].arriving.push_back({entry.window, entry.first, entry.count, Remaining(entry)});
  }
}

// What is pending from the block above stays, and what came with branches is added. Duplicates do
// no harm, as Needed takes the maximum. If the block above does not run on into this one, EndPath
// must have been called first.
void SCHazardTracker::EnterBlock(const SCMachineBlock* block) {
  BlockState& state = blocks_[block->Id()];
  state.isEntered = true;
  pending_.RemoveIf([&](const Entry& entry) { return Remaining(entry) == 0; });
  for (const Entry& entry : state.arriving) {
    pending_.push_back({entry.window, entry.first, entry.count, clock_ + entry.time});
  }
  // From here on Needed notes early uses under this block's id, for the back edges that
  // NeededForBranch will judge later.
  if (block->IsLoopHeader()) Record(LoopStart, i32(block->Id()));
}

}  // namespace qor::sc
