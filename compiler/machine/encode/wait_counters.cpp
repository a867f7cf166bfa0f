// The model of the wait counters.
#include "compiler/machine/encode/wait_counters.h"

namespace qor::sc {
namespace {

using enum WaitCounter;

constexpr u32 kOldestAge = SCIsaGeneration::GetCounterCapacity(Vm);

WaitCounter CounterFor(WaitEvent event) {
  return event == WaitEvent::VectorMemory ? Vm : event <= WaitEvent::ScalarMemory ? Lgkm : Exp;
}

}  // namespace

SCWaitCounters::SlotRange SCWaitCounters::SlotsOf(SCMachineSrcSlot registers) {
  const auto from = [&](u32 base) {
    const u32 first = base + registers.offset / 4;
    return SlotRange{first, std::min(first + registers.Dwords(), kLdsSlot)};
  };
  if (!registers.operand) return {};
  const i32 reg = registers.operand->reg;
  switch (registers.operand->kind) {
    case OperandKind::Vgpr: return reg < 0 ? SlotRange{} : from(reg);
    case OperandKind::Sgpr: return reg < 0 ? SlotRange{} : from(kFirstScalarSlot + reg);
    case OperandKind::Vcc: return from(kFirstScalarSlot + src_code::kVcc);
    case OperandKind::M0:
    case OperandKind::VirtualM0: return from(kFirstScalarSlot + src_code::kM0);
    case OperandKind::LdsToken: return {kLdsSlot, kLdsSlot + 1};
    default: return {};
  }
}

u32 SCWaitCounters::IndexOf(WaitEvent event) {
  return IndexOf(CounterFor(event), kFirstEventSlot + ToUnderlying(event));
}

// The numbers never start again, so the stamps of the last block need no clearing.
void SCWaitCounters::Load(const Snapshot& snapshot) {
  for (Counter& counter : counters_) counter.finished = counter.issued += kOldestAge + 1;
  for (const Pending& pending : snapshot) {
    Counter& counter = counters_[pending.stamp / kNumSlots];
    counter.finished = std::min(counter.finished, counter.issued - pending.age - 1);
    SetStamp(pending.stamp, pending.age);
  }
}

bool SCWaitCounters::MergeInto(Snapshot& snapshot) {
  listed_.RemoveIf([&](u16 index) { return !(isListed_[index] = IsStampPending(index)); });
  bool changed = false;
  for (const u16 index : listed_) {
    const u16 age = u16(std::min(counters_[index / kNumSlots].issued - stamps_[index], kOldestAge));
    Pending* const known = std::ranges::lower_bound(snapshot, index, {}, &Pending::stamp);
    if (known == snapshot.end() || known->stamp != index) {
      snapshot.insert(known, {index, age});
      changed = true;
    } else if (age < known->age) {
      known->age = age;
      changed = true;
    }
  }
  return changed;
}

void SCWaitCounters::SetStamp(u32 index, u32 age) {
  stamps_[index] = counters_[index / kNumSlots].issued - age;
  if (!std::exchange(isListed_[index], true)) listed_.push_back(u16(index));
}

void SCWaitCounters::Issue(WaitEvent event) {
  Counter& counter = CounterOf(CounterFor(event));
  ++counter.issued;
  SetStamp(IndexOf(event));
  if (CounterFor(event) == Exp && counter.issued - counter.finished > SCIsaGeneration::GetCounterCapacity(Exp)) {
    counter.finished = counter.issued - SCIsaGeneration::GetCounterCapacity(Exp);
  }
}

void SCWaitCounters::Stamp(WaitCounter counter, SCMachineSrcSlot registers) {
  const auto [first, end] = SlotsOf(registers);
  for (u32 slot = first; slot < end && slot != kLdsSlot; ++slot) SetStamp(IndexOf(counter, slot));
}

void SCWaitCounters::StampLds() { SetStamp(IndexOf(Vm, kLdsSlot)); }

void SCWaitCounters::StampMixedFlat() {
  for (const WaitCounter counter : {Vm, Lgkm}) SetStamp(IndexOf(counter, kMixedFlatSlot));
}

bool SCWaitCounters::IsPending(WaitEvent event) const { return IsStampPending(IndexOf(event)); }

bool SCWaitCounters::IsOutOfOrder(WaitCounter counter) const {
  using enum WaitEvent;
  const auto severalOf = [&](auto... events) { return (u32{IsPending(events)} + ...) > 1; };
  if (counter == Exp) return severalOf(PixelExport, GdsData, PositionExport, ParameterExport, StoreData);
  if (counter == Lgkm) return IsPending(ScalarMemory) || severalOf(Lds, Gds, Message);
  return IsStampPending(IndexOf(Vm, kMixedFlatSlot)) || IsStampPending(IndexOf(Lgkm, kMixedFlatSlot));
}

void SCWaitCounters::AwaitNumber(WaitCounter which, u32 number) {
  Counter& counter = CounterOf(which);
  if (number <= counter.finished) return;
  counter.finished = IsOutOfOrder(which) ? counter.issued : number;
  counter.isAwaited = true;
}

void SCWaitCounters::Await(WaitCounter counter, SCMachineSrcSlot registers) {
  if (CounterOf(counter).finished == CounterOf(counter).issued) return;
  const auto [first, end] = SlotsOf(registers);
  for (u32 slot = first; slot < end; ++slot) AwaitNumber(counter, stamps_[IndexOf(counter, slot)]);
}

void SCWaitCounters::Await(WaitEvent event) { AwaitNumber(CounterFor(event), stamps_[IndexOf(event)]); }

WaitCounts SCWaitCounters::TakeWait() {
  WaitCounts counts{kNoWait, kNoWait, kNoWait};
  for (const WaitCounter which : kWaitCounters) {
    Counter& counter = CounterOf(which);
    if (!std::exchange(counter.isAwaited, false)) continue;

    // A wave stalls when a counter is full, so it can never have more unfinished operations than that.
    const u32 capacity = SCIsaGeneration::GetCounterCapacity(which);
    const u32 count = counter.issued - counter.finished;
    if (count < capacity) counts[ToUnderlying(which)] = i32(count);
    counter.finished = counter.issued - std::min(count, capacity);
  }
  return counts;
}

}  // namespace qor::sc
