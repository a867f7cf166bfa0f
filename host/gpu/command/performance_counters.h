// The performance counters that the software GPU models: a few events of two counter blocks, raised by amounts that
// a test can work out from the packets that it submits. Every other counter register is plain storage.
//
//   block 2 (one instance), event 1: dispatch packets; event 2: draws, one for each draw of an indirect packet
//   block 13 (by engine, array and unit), event 1: compute thread groups; event 2: compute threads
//
// The counters count while the counter-control register says that they run (1 in its low nibble); 0 there clears
// them, any other value stops them. A thread group counts on unit 0 of an array and engine of its own: the groups of
// all dispatches take turns over the engines, then the arrays.
//
// The registers, slot counts and instance select are the hardware's: generation 13 has those of family 110, the later
// generations those of family 120.
#pragma once

#include <array>
#include <map>
#include <optional>

#include "common/counter_blocks.h"
#include "common/types.h"
#include "host/gpu/generation.h"

namespace qor::gpu {

using counters::CounterInstance;

class PerformanceCounters {
 public:
  explicit PerformanceCounters(Generation generation);

  // True when the write was to a register of the counters; it is stored all the same.
  bool Write(u32 reg, u32 value);
  // The value of a counter register, if `reg` is one.
  std::optional<u32> Read(u32 reg) const;

  void CountDispatch(u64 groups, u64 threadsPerGroup);
  void CountDraws(u64 draws);

  // The engines and arrays over which thread groups are spread.
  void SetShape(u32 engines, u32 arraysPerEngine);

 private:
  static constexpr u32 kSlots = counters::kMaxBlockSlots;
  using Block = counters::BlockId;
  struct Slot {
    u32 event = 0;
    bool selected = false;
    u64 count = 0;
  };
  using Slots = std::array<Slot, kSlots>;

  // Where a block's selects and counters lie: a select for each slot, then a low and a high dword for each.
  struct BlockRegisters {
    u32 select, counters, slots;
  };
  struct Layout {
    u32 instanceSelect, control;
    BlockRegisters command, shader;
  };
  static Layout LayoutOf(Generation generation);
  static BlockRegisters RegistersOf(u32 family, Block block);

  void Raise(Block block, const CounterInstance& instance, u32 event, u64 amount);
  void Select(Block block, u32 slot, u32 event);
  std::optional<u32> ReadSlot(const Slots& slots, u32 reg, u32 first) const;
  std::optional<CounterInstance> Indexed() const;

  const Layout layout_;
  u32 index_ = counters::kBroadcast;
  bool running_ = false;
  u32 engines_ = 1, arraysPerEngine_ = 1;
  u64 nextGroup_ = 0;
  Slots command_{};
  std::map<CounterInstance, Slots> shader_;
  std::array<std::optional<u32>, kSlots> shaderBroadcast_{};  // The event that a broadcast select chose.
};

}  // namespace qor::gpu
