// The model of the wait counters.
#include "compiler/machine/encode/wait_counters.h"

#include "compiler/machine/ir/inst_classes.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum WaitCounter;
using Op = MachineOp;

bool IsTwoAddressDs(const SCMachineInst& inst) {
  const auto* const ds = inst.As<SCMachineInstDs>();
  // The ordered count is included for its register use, not for having two offsets; RecordEvent
  // relies on this to look at the source after the data.
  return (ds && ds->HasTwoOffsets()) || inst.Is(Op::DsOrderedCount);
}

bool IsDsCountingOperation(const SCMachineInst& inst) {
  return inst.Is(Op::DsAppend, Op::DsConsume, Op::DsOrderedCount);
}

}  // namespace

void SCWaitCounters::Clear() {
  unknown = false;
  // Equal counts mean that nothing is unfinished. Operations are numbered from 1, so the cleared
  // stamps of 0 lie below them all and cause no wait.
  waited = {};
  issued = {};
  lastEvent = {};
  flatMixed = {};
  maxVgprSlot = -1;
  maxSgprSlot = -1;
  stamps = {};
  sgprStamps = {};
  needed = {};
}

SCWaitCounters::Slots SCWaitCounters::SlotsOf(const SCMachineOperand* operand, u32 byteOffset, u32 bytes) {
  if (!operand) return {};
  if (operand->kind == OperandKind::LdsToken || operand->kind == OperandKind::GdsToken) {
    // The share is modelled as one extra slot behind the last VGPR, so accesses to it are ordered
    // by the same stamps as registers.
    return {false, kMemorySlot, kMemorySlot + 1};
  }
  const bool isScalar = operand->kind == OperandKind::Sgpr;
  // A negative number, a register not assigned, gives the empty range, which the loops over slots
  // skip.
  if ((!isScalar && operand->kind != OperandKind::Vgpr) || operand->reg < 0) return {};
  const u32 limit = isScalar ? kNumSgprs : kNumVgprs;
  const u32 first = std::min(u32(operand->reg) + byteOffset / 4, limit);
  // Partly covered dwords count as whole. Register 4 with offset 4 and 6 bytes gives first 5 and
  // end 5 + 9 / 4 = 7, so slots 5 and 6. The clamp keeps the range inside the stamp arrays.
  return {isScalar, first, std::min(first + (bytes + 3) / 4, limit)};
}

bool SCWaitCounters::HasMixedEvents(WaitCounter counter) const {
  using enum WaitEvent;
  const auto outstandingOf = [&](auto... events) { return (u32{IsOutstanding(events)} + ...); };
  switch (counter) {
    case Vm: return false;
    // One unfinished scalar load is enough here, as such loads may overtake each other. The other
    // kinds keep order among themselves, so it takes two of them.
    case Lgkm: return IsOutstanding(ScalarMemory) || outstandingOf(Lds, Gds, Message) > 1;
    case Exp: return outstandingOf(PixelExport, GdsData, PositionExport, ParameterExport, StoreData) > 1;
  }
  return true;
}

// A wave stalls rather than have more exports unfinished than the counter holds.
void SCWaitCounters::SetIssued(WaitCounter counter, i32 number) {
  issued[Index(counter)] = number;
  if (counter == Exp) {
    const i32 capacity = i32(SCIsaGeneration::GetCounterCapacity(Exp));
    // If the capacity were 7, issuing number 10 would imply that 3 has finished. The maximum keeps
    // an earlier, stronger wait from being undone.
    waited[Index(Exp)] = std::max(waited[Index(Exp)], number - capacity);
  }
}

void SCWaitCounters::SetStamps(WaitCounter counter, Slots slots, i32 number) {
  for (u32 slot = slots.first; slot < slots.end; ++slot) StampOf(counter, slots.isScalar, slot) = number;
  // An empty range must not touch the highest slot: its end may be 0 or the clamped limit.
  if (slots.first == slots.end) return;
  i32& highest = slots.isScalar ? maxSgprSlot : maxVgprSlot;
  highest = std::max(highest, i32(slots.end) - 1);
}

void SCWaitCounters::StampSource(const SCMachineInst& inst, u32 index) {
  // Sources past the last are ignored, so callers may name an optional one. The stamp is the
  // latest issued number, so the operation must be issued first.
  if (index < inst.GetNumSrcSlots()) SetStamps(Exp, SlotsOf(inst.GetSrcSlot(index)), issued[Index(Exp)]);
}

void SCWaitCounters::RecordEvent(WaitEvent event, const SCMachineInst& inst) {
  const WaitCounter counter = CounterOf(event);
  const i32 number = issued[Index(counter)] + 1;
  lastEvent[Index(event)] = number;
  // This comes before the stamping, since StampSource reads the number back from `issued`.
  SetIssued(counter, number);

  if (counter != Exp) {
    if (inst.Is(Op::SBufferStoreDwordx)) {
      // A store has no result; what is stamped is its data, so that those registers are not reused
      // before the operation is done.
      SetStamps(counter, SlotsOf(inst.GetSrcSlot(scalar_memory_src::kData)), number);
      return;
    }
    for (const SCMachineOperand* const dst : inst.Dsts()) {
      // Memory tokens count only for data-share instructions; on others they would mark the share
      // as busy without an access to it.
      if (dst && (!dst->IsMemoryToken() || inst.IsDs())) SetStamps(counter, SlotsOf(dst), number);
    }
    // A buffer load into the share writes it as much as a store to the share does.
    if (const auto* const load = inst.As<SCMachineInstBufferLoad>(); load && load->toLds) {
      SetStamps(counter, {false, kMemorySlot, kMemorySlot + 1}, number);
    }
    return;
  }

  // The data of these is still being read.
  if (inst.IsExport()) {
    for (const SCMachineOperand* const dst : inst.Dsts()) {
      if (dst && dst->kind == OperandKind::Vgpr) SetStamps(Exp, SlotsOf(dst), number);
    }
    for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
      if (inst.IsSrcVgpr(i)) StampSource(inst, i);
    }
  } else if (inst.IsDs()) {
    // An ordered count adds the value in its first source, which the share reads as it reads an address.
    if (!IsDsCountingOperation(inst) || inst.Is(Op::DsOrderedCount)) StampSource(inst, data_share_src::kAddress);
    if (inst.IsStore()) StampSource(inst, data_share_src::kData);
    // The second data of a pair, where the form has one; the others hold their memory or M0 there.
    if (IsTwoAddressDs(inst) && inst.IsSrcVgpr(data_share_src::kData + 1)) {
      StampSource(inst, data_share_src::kData + 1);
    }
    // Atomics that are not marked as stores have not had their data stamped above, so their VGPR
    // sources from the data on are covered here.
    if (inst.IsAtomic() && !inst.IsStore() && !inst.IsGws() && !IsDsCountingOperation(inst)) {
      for (u32 i = data_share_src::kData; i < inst.GetNumSrcSlots(); ++i) {
        if (inst.IsSrcVgpr(i)) StampSource(inst, i);
      }
    }
  } else if (inst.IsStore() || inst.IsAtomic()) {
    StampSource(inst, memory_src::kData);
  }
}

void SCWaitCounters::AwaitEvent(WaitCounter counter, i32 number) {
  i32& done = waited[Index(counter)];
  const i32 last = issued[Index(counter)];
  if (number == kUnknownEvent) {
    // The unknown operation could be the latest one, so just waiting for everything issued covers
    // it.
    done = last;
  } else if (done < number && number <= last) {
    const bool flatOutOfOrder = IsOutstanding(Lgkm, flatMixed[Index(Lgkm)]) || IsOutstanding(Vm, flatMixed[Index(Vm)]);
    const bool outOfOrder = counter == Vm ? flatOutOfOrder : HasMixedEvents(counter);
    // With 2 waited for and 6 issued, waiting for 4 leaves 5 and 6 unfinished if they finish in
    // order. Otherwise the counter cannot tell which ones remain, and it must drain to 6. The
    // order is judged before `done` changes, since the checks read the same counts.
    done = outOfOrder ? last : number;
  } else {
    // The operation is already known to be finished, or is not among those issued, so the counter
    // is not marked as needed.
    return;
  }
  needed[Index(counter)] = true;
}

void SCWaitCounters::AwaitStamps(WaitCounter counter, Slots slots) {
  // The furthest wait among the slots wins: once it is recorded, slots with earlier numbers change
  // nothing.
  for (u32 slot = slots.first; slot < slots.end; ++slot) AwaitEvent(counter, StampOf(counter, slots.isScalar, slot));
}

}  // namespace qor::sc
