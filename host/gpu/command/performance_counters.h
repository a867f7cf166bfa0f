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
// The registers are those of the two layouts of counter registers: that of generation 13 and that of the later ones.
#pragma once

#include <array>
#include <map>
#include <optional>

#include "common/types.h"
#include "host/gpu/generation.h"

namespace qor::gpu {

// One unit of a block that is instanced by engine, array and unit.
struct CounterInstance {
  u32 engine = 0, array = 0, unit = 0;
  auto operator<=>(const CounterInstance&) const = default;
};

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
  static constexpr u32 kSlots = 16;
  enum class Block : u32 { Command = 2, Shader = 13 };
  struct Slot {
    u32 event = 0;
    bool selected = false;
    u64 count = 0;
  };
  using Slots = std::array<Slot, kSlots>;

  struct Layout {
    u32 instanceSelect, control;
    u32 shaderSelect, shaderCounters;
  };

  void Raise(Block block, const CounterInstance& instance, u32 event, u64 amount);
  void Select(Block block, u32 slot, u32 event);
  std::optional<u32> ReadSlot(const Slots& slots, u32 reg, u32 first) const;
  std::optional<CounterInstance> Indexed() const;

  const Layout layout_;
  u32 index_ = 0xE0000000;  // Broadcast to every engine, array and unit.
  bool running_ = false;
  u32 engines_ = 1, arraysPerEngine_ = 1;
  u64 nextGroup_ = 0;
  Slots command_{};
  std::map<CounterInstance, Slots> shader_;
  std::array<std::optional<u32>, kSlots> shaderBroadcast_{};  // The event that a broadcast select chose.
};

}  // namespace qor::gpu
