// A model of the three counters of unfinished memory, message and export operations, and of the registers that those
// operations will still write or read.
#pragma once

#include "compiler/machine/ir/operand.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {

class SCCompiler;
class SCLoopRegion;
class SCMachineInst;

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
inline constexpr u32 kNumWaitEvents = ToUnderlying(WaitEvent::StoreData) + 1;

constexpr WaitCounter CounterOf(WaitEvent event) {
  using enum WaitEvent;
  return event == VectorMemory ? WaitCounter::Vm : event <= ScalarMemory ? WaitCounter::Lgkm : WaitCounter::Exp;
}

// What s_waitcnt takes, by counter: how many operations may stay unfinished.
using WaitCounts = std::array<i32, kNumWaitCounters>;
inline constexpr i32 kNoWait = -1;

// The operations of each counter are numbered 1, 2, 3 ... as they are issued. A register is stamped with the number
// of the last operation that will write it (vm, lgkm) or that still reads it (exp). Number -1 stands for an operation
// that nothing is known of: waiting for it drains the counter.
struct SCWaitCounters {
  static constexpr i32 kUnknownEvent = -1;
  static constexpr u32 kNumVgprs = SCIsaGeneration::kMaxVgprs;
  static constexpr u32 kMemorySlot = kNumVgprs;  // The data share itself.
  static constexpr u32 kNumVectorSlots = kMemorySlot + 1;
  static constexpr u32 kNumSgprs = 104;

  template <typename T>
  using ByCounter = std::array<T, kNumWaitCounters>;

  // Forgets every operation; what the walk knows of the block, and whether its loop must run again, stay.
  void Clear();

  i32 Outstanding(WaitCounter counter) const { return issued[Index(counter)] - waited[Index(counter)]; }
  bool IsOutstanding(WaitCounter counter, i32 number) const {
    return waited[Index(counter)] < number && number <= issued[Index(counter)];
  }
  bool IsOutstanding(WaitEvent event) const { return IsOutstanding(CounterOf(event), lastEvent[Index(event)]); }
  // The last scalar load has not returned.
  bool IsSmemPending() const { return IsOutstanding(WaitEvent::ScalarMemory); }
  // The counter's unfinished operations may finish out of the order of their issue.
  bool HasMixedEvents(WaitCounter counter) const;

  // The dwords of registers, or the data share, that a stamp stands for.
  struct Slots {
    bool isScalar = false;
    u32 first = 0, end = 0;
  };
  // Of a VGPR, an SGPR or the data share, from `byteOffset` on; nothing for any other operand.
  static Slots SlotsOf(const SCMachineOperand* operand, u32 byteOffset, u32 bytes);
  static Slots SlotsOf(const SCMachineSrcSlot& slot) { return SlotsOf(slot.operand, slot.offset, slot.size); }
  static Slots SlotsOf(const SCMachineOperand* operand) { return SlotsOf(operand, 0, operand ? operand->size : 0); }

  void SetIssued(WaitCounter counter, i32 number);
  i32& StampOf(WaitCounter counter, bool isScalar, u32 slot) {
    return isScalar ? sgprStamps[slot] : stamps[Index(counter)][slot];
  }
  void SetStamps(WaitCounter counter, Slots slots, i32 number);

  // Issues an operation of the kind on behalf of the instruction, and stamps what it writes or reads.
  void RecordEvent(WaitEvent event, const SCMachineInst& inst);
  // Stamps each dword of the source with the last export-counter operation.
  void StampSource(const SCMachineInst& inst, u32 index);

  // These gather what the next instruction waits for; the counters waited on are marked as needed.
  void AwaitEvent(WaitCounter counter, i32 number);
  void Drain(WaitCounter counter) { AwaitEvent(counter, issued[Index(counter)]); }
  void AwaitStamps(WaitCounter counter, Slots slots);

  static constexpr u32 Index(WaitCounter counter) { return ToUnderlying(counter); }
  static constexpr u32 Index(WaitEvent event) { return ToUnderlying(event); }

  // What the walk knows of the block.
  bool isProcessed = false;  // In this insertion.
  bool waitVisited = false;  // At least once.
  bool loopCached = false;
  SCLoopRegion* innermostLoop = nullptr;
  i32 position = 0;
  SCMachineInst* reusableWait = nullptr;

  bool revisit = false;  // Of a loop header: the loop must be processed again.

  // The model, which each processing of the block builds anew.
  bool unknown = false;
  ByCounter<i32> waited{};
  ByCounter<i32> issued{};
  std::array<i32, kNumWaitEvents> lastEvent{};
  ByCounter<i32> flatMixed{};  // Vm and lgkm numbers of the last flat access that may go to the share or past it.
  i32 maxVgprSlot = -1;
  i32 maxSgprSlot = -1;
  ByCounter<std::array<i32, kNumVectorSlots>> stamps{};
  std::array<i32, kNumSgprs> sgprStamps{};  // Shared by the counters.
  ByCounter<bool> needed{};
};

}  // namespace qor::sc
