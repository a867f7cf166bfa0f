// The walk gives each spilled dword a slot of its own. Here slots whose stretches of the layout do not overlap come to
// share one, and the saves that nothing reloads any more are removed.
#include "compiler/backend/regalloc/liveness.h"
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/core/sort.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

void RemoveDeadLaneSpills(const SCLatePass& pass) {
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (SCMachineInst* inst : block->Insts().Early()) {
      if (IsLaneSpill(inst) && LateInfo(inst).dsts[0].dead[0]) inst->Unlink();
    }
  }
}

// A save or a reload of a preserved register whose offset counts from a base that the frame adjustment moved.
bool IsRebased(const SCMachineInst* access) {
  const SCMachineInst* const base = access->GetSrcDef(memory_src::kOffset);
  return LateInfo(access).Has(LateInstFlag::PreservedSave) && base && base->Is(MachineOp::SAddU32) &&
         LateInfo(base).Has(LateInstFlag::PreservedSave);
}

const SCLoopRegion* OutermostLoop(const SCMachineBlock* block) {
  const SCLoopRegion* loop = block->InnermostLoop();
  while (loop && loop->exit->InnermostLoop()) loop = loop->exit->InnermostLoop();
  return loop;
}

class SCSpillSlotCompactor {
 public:
  explicit SCSpillSlotCompactor(SCLatePass& pass)
      : pass_(pass),
        interface_(pass.function->Interface()),
        slots_(pass.arena, interface_.scratchEnd - interface_.scratchBegin),
        accesses_(pass.arena) {}

  void Compact() {
    SolveScratchSlots(pass_);
    for (const SCMachineBlock* block : pass_.function->blocks) MeasureLifetimes(block);
    ShareStorage();
    const u32 storage = NumberStorage();
    interface_.scratchEnd = std::max(interface_.scratchBegin + storage, rebasedEnd_);
    for (SCMachineInst* access : accesses_) {
      const Slot& slot = SlotOf(access);
      slot.isRead ? MoveToSlot(pass_, access, interface_.scratchBegin + slot.storage)
                  : RemoveScratchSpillAccess(pass_, access);
    }
    if (storage > 1) CountSlotReloads();
  }

 private:
  // The position of a block in the layout, and a step within it.
  using Time = std::pair<u32, u32>;
  static constexpr u32 kEndOfBlock = UINT32_MAX;

  struct Slot {
    void Cover(Time time) {
      start = std::min(start, time);
      end = std::max(end, time);
    }

    Time start{UINT32_MAX, 0};
    Time end{0, 0};
    bool isRead = false;
    u32 storage = 0;
  };

  Slot& SlotOf(const SCMachineInst* access) {
    return slots_[LateInfo(access).spillRecord->slot - interface_.scratchBegin];
  }

  // A whole-quad store also writes for lanes that have left the loop, or will need the storage in its next iteration.
  void MeasureLifetimes(const SCMachineBlock* block) {
    const u32 position = LateInfo(block).position;
    for (SCMachineInst* inst : block->Insts()) {
      if (!IsScratchSpillAccess(inst)) continue;
      // Its slot lies beyond all that are compacted, where the adjustment put the base.
      if (IsRebased(inst)) {
        rebasedEnd_ = std::max(rebasedEnd_, LateInfo(inst).spillRecord->slot + 1);
        continue;
      }
      Slot& slot = SlotOf(accesses_.emplace_back(inst));
      slot.Cover({position, accesses_.size()});
      slot.isRead |= inst->IsLoad();
      if (const SCLoopRegion* loop = inst->IsStore() && IsWholeWave(inst) ? OutermostLoop(block) : nullptr) {
        slot.Cover({LateInfo(loop->header).position, 0});
        slot.Cover({LateInfo(loop->exit).position, 0});
      }
    }
    for (u32 index : *LateInfo(block).liveOut) slots_[index].end = std::max(slots_[index].end, {position, kEndOfBlock});
  }

  // A linear scan.
  void ShareStorage() {
    SCArenaVector<Slot*> starting(pass_.arena);
    for (Slot& slot : slots_) {
      if (slot.isRead) starting.push_back(&slot);
    }
    SCArenaVector<Slot*> ending = starting;
    SCStableSort(pass_.arena, starting, [](const Slot* a, const Slot* b) { return a->start < b->start; });
    SCStableSort(pass_.arena, ending, [](const Slot* a, const Slot* b) { return a->end < b->end; });

    SCBitVector busy(pass_.arena, slots_.size());
    Slot** nextToEnd = ending.begin();
    for (Slot* slot : starting) {
      for (; (*nextToEnd)->end < slot->start; ++nextToEnd) busy.Clear((*nextToEnd)->storage);
      slot->storage = busy.FindFirstClear();
      busy.Set(slot->storage);
    }
  }

  // In the order of the slots, so that no offset grows. Returns how much storage there is.
  u32 NumberStorage() {
    constexpr u32 kUnnumbered = UINT32_MAX;
    SCArenaVector<u32> numbers(pass_.arena, slots_.size(), kUnnumbered);
    u32 count = 0;
    for (Slot& slot : slots_) {
      if (!slot.isRead) continue;
      if (numbers[slot.storage] == kUnnumbered) numbers[slot.storage] = count++;
      slot.storage = numbers[slot.storage];
    }
    return count;
  }

  // By the slots' new numbers. A function whose spills share one slot gives no counts.
  void CountSlotReloads() {
    for (const SCMachineInst* access : accesses_) {
      if (!access->IsLinked() || !access->IsLoad()) continue;
      u32& reloads = pass_.slotReloads[{interface_.number, LateInfo(access).spillRecord->slot}];
      const u32 weight = ReloadWeight(*access->Block());
      reloads = reloads > UINT32_MAX - weight ? UINT32_MAX : reloads + weight;
    }
  }

  SCLatePass& pass_;
  SCFunctionInterface& interface_;
  SCArenaVector<Slot> slots_;
  SCArenaVector<SCMachineInst*> accesses_;
  u32 rebasedEnd_ = 0;
};

}  // namespace

u32 ReloadWeight(const SCMachineBlock& block) {
  constexpr u64 kLoopFactor = 5;
  u64 weight = 1;
  for (u32 depth = block.region ? block.GetLoopDepth() : 0; depth != 0 && weight <= UINT32_MAX; --depth) {
    weight *= kLoopFactor;
  }
  return u32(std::min<u64>(weight, UINT32_MAX));
}

void CompactSpillSlots(SCLatePass& pass) {
  RemoveDeadLaneSpills(pass);
  if (pass.files.vector.spilled) SCSpillSlotCompactor(pass).Compact();
}

}  // namespace qor::sc
