// A model of the three counters of unfinished memory, message and export operations, and of the registers that those
// operations will still write or read.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/machine/ir/operand.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {

inline constexpr WaitCounter kWaitCounters[] = {WaitCounter::Vm, WaitCounter::Lgkm, WaitCounter::Exp};
inline constexpr u32 kNumWaitCounters = std::size(kWaitCounters);

// Operations of one kind finish in order, except scalar loads. Different kinds on one counter do not.
enum class WaitEvent : u8 {
  VectorMemory,
  Lds,
  Gds,
  Message,
  ScalarMemory,
  PixelExport,
  GdsData,
  PositionExport,
  ParameterExport,
  StoreData,
};

// What s_waitcnt takes, by counter: how many operations may stay unfinished.
using WaitCounts = std::array<i32, kNumWaitCounters>;
inline constexpr i32 kNoWait = -1;

// The operations of each counter are numbered as they are issued. A slot, which stands for a register or for a kind of
// event, is stamped with the number of the last operation that concerns it.
class SCWaitCounters {
 public:
  // An unfinished operation, and how many have been issued after it at the least.
  struct Pending {
    u16 stamp;  // Which of the stamps: the counter and the slot.
    u16 age;
  };
  using Snapshot = SCArenaVector<Pending>;  // Sorted by stamp.

  explicit SCWaitCounters(SCArena& arena) : listed_(arena) {}

  void Load(const Snapshot& snapshot);
  bool MergeInto(Snapshot& snapshot);  // True if that changes it.

  void Issue(WaitEvent event);
  void Stamp(WaitCounter counter, SCMachineSrcSlot registers);  // With the counter's last operation.
  void StampLds();                                              // The last vector load goes to shared memory.
  void StampMixedFlat();  // The last flat access may go to shared memory or past it, so neither counter is in order.
  bool IsPending(WaitEvent event) const;

  // These gather what the next instruction waits for, and TakeWait says it.
  void Await(WaitCounter counter, SCMachineSrcSlot registers);
  void Await(WaitEvent event);
  void Drain(WaitCounter counter) { AwaitNumber(counter, CounterOf(counter).issued); }
  WaitCounts TakeWait();

 private:
  static constexpr u32 kFirstScalarSlot = SCIsaGeneration::kMaxVgprs;
  static constexpr u32 kLdsSlot = kFirstScalarSlot + src_code::kZero;
  static constexpr u32 kMixedFlatSlot = kLdsSlot + 1;
  static constexpr u32 kFirstEventSlot = kMixedFlatSlot + 1;
  static constexpr u32 kNumSlots = kFirstEventSlot + ToUnderlying(WaitEvent::StoreData) + 1;

  struct Counter {
    u32 issued = 0;
    u32 finished = 0;
    bool isAwaited = false;
  };
  struct SlotRange {
    u32 first, end;
  };

  static SlotRange SlotsOf(SCMachineSrcSlot registers);
  static u32 IndexOf(WaitCounter counter, u32 slot) { return ToUnderlying(counter) * kNumSlots + slot; }
  static u32 IndexOf(WaitEvent event);
  Counter& CounterOf(WaitCounter counter) { return counters_[ToUnderlying(counter)]; }
  bool IsStampPending(u32 index) const { return stamps_[index] > counters_[index / kNumSlots].finished; }
  void SetStamp(u32 index, u32 age = 0);
  bool IsOutOfOrder(WaitCounter counter) const;
  void AwaitNumber(WaitCounter counter, u32 number);

  std::array<Counter, kNumWaitCounters> counters_{};
  std::array<u32, kNumWaitCounters * kNumSlots> stamps_{};
  std::array<bool, kNumWaitCounters * kNumSlots> isListed_{};
  SCArenaVector<u16> listed_;  // Among them is every stamp that is pending.
};

}  // namespace qor::sc
