/*
 * Turns register writes into counter selections, and GPU work into counts that register reads
 * return. Write keeps the instance index, the run state and the event of each slot; CountDispatch
 * and CountDraws hand amounts to Raise, which adds them to the slots with a matching event, and
 * Read fetches the sums. The index written last decides which shader instance a later select or
 * read concerns, so the order of writes matters. Work that arrives while the counters are stopped
 * is dropped, not deferred.
 */
#include "host/gpu/command/performance_counters.h"

#include <cassert>

#include "common/bits.h"
#include "common/registers.h"

namespace qor::gpu {

PerformanceCounters::BlockRegisters PerformanceCounters::RegistersOf(u32 family, Block block) {
  const counters::RegisterPattern& pattern = *counters::FindKnownRegisters(family, u32(block));
  // Write and Read find a slot by plain subtraction, which works only for adjacent selects and for
  // counters packed as low, high, low, high.
  assert(pattern.selectStep == 1 && pattern.high == pattern.low + 1 && pattern.counterStep == 2);
  return {.select = pattern.select, .counters = pattern.low, .slots = counters::FindBlock(family, u32(block))->slots};
}

PerformanceCounters::Layout PerformanceCounters::LayoutOf(Generation generation) {
  const bool older = generation == Generation::Gen13;
  const u32 family = older ? counters::kFamily110 : counters::kFamily120;
  return {.instanceSelect = reg::config::kEngineSelect.Number(older),
          .control = reg::config::kCounterControl.Number(older),
          .command = RegistersOf(family, Block::Command),
          .shader = RegistersOf(family, Block::Shader)};
}

PerformanceCounters::PerformanceCounters(Generation generation) : layout_(LayoutOf(generation)) {}

void PerformanceCounters::SetShape(u32 engines, u32 arraysPerEngine) {
  // CountDispatch divides by both numbers, so a zero becomes one.
  engines_ = std::max(engines, 1u);
  arraysPerEngine_ = std::max(arraysPerEngine, 1u);
}

// Empty when the index has a broadcast bit: a select then concerns many instances, and a read has
// no single one to return.
std::optional<CounterInstance> PerformanceCounters::Indexed() const {
  if (index_ & counters::kBroadcast) return std::nullopt;
  return CounterInstance{counters::kSelectEngine.Get(index_), counters::kSelectArray.Get(index_),
                         counters::kSelectUnit.Get(index_)};
}

void PerformanceCounters::Select(Block block, u32 slot, u32 event) {
  if (block == Block::Command) {
    // Assigning the whole slot also zeroes its count, so choosing an event again restarts it.
    command_[slot] = {.event = event, .selected = true};
    return;
  }
  if (const std::optional<CounterInstance> instance = Indexed()) {
    shader_[*instance][slot] = {.event = event, .selected = true};
    return;
  }
  // Kept for the instances that Raise creates later; those already in the map are switched here.
  shaderBroadcast_[slot] = event;
  for (auto& [instance, slots] : shader_) slots[slot] = {.event = event, .selected = true};
}

bool PerformanceCounters::Write(u32 reg, u32 value) {
  if (reg == layout_.instanceSelect) {
    index_ = value;
    return true;
  }
  if (reg == layout_.control) {
    const u32 state = counters::kControlState.Get(value);
    running_ = state == counters::kControlRunning;
    if (state == counters::kControlReset) {
      // A reset clears the counts but keeps the selected events, so counting can start again
      // without new selects.
      for (Slot& slot : command_) slot.count = 0;
      for (auto& [instance, slots] : shader_) {
        for (Slot& slot : slots) slot.count = 0;
      }
    }
    return true;
  }
  // The subtraction is unsigned: a register below the first select wraps to a huge offset, so one
  // comparison checks both ends.
  if (reg - layout_.command.select < layout_.command.slots) {
    Select(Block::Command, reg - layout_.command.select, value);
    return true;
  }
  if (reg - layout_.shader.select < layout_.shader.slots) {
    // The event is in the low nine bits; the rest chooses what of it is counted.
    constexpr BitField kEvent{0, 9};
    Select(Block::Shader, reg - layout_.shader.select, kEvent.Get(value));
    return true;
  }
  return false;
}

std::optional<u32> PerformanceCounters::ReadSlot(const Slots& slots, u32 reg, u32 first) const {
  // Each slot takes two registers: offset 5 is the high half of slot 2.
  const u32 offset = reg - first;
  const u64 count = slots[offset / 2].count;
  return offset % 2 == 0 ? Low32(count) : High32(count);
}

std::optional<u32> PerformanceCounters::Read(u32 reg) const {
  const BlockRegisters& command = layout_.command;
  if (reg - command.counters < 2 * command.slots) return ReadSlot(command_, reg, command.counters);
  if (reg - layout_.shader.counters >= 2 * layout_.shader.slots) return std::nullopt;
  const std::optional<CounterInstance> instance = Indexed();
  const auto found = instance ? shader_.find(*instance) : shader_.end();
  // A broadcast index, or an instance that was neither selected nor counted, reads as zero and
  // adds nothing to the map.
  if (found == shader_.end()) return 0;
  return ReadSlot(found->second, reg, layout_.shader.counters);
}

void PerformanceCounters::Raise(Block block, const CounterInstance& instance, u32 event, u64 amount) {
  if (!running_) return;
  if (block == Block::Command) {
    // An unused slot holds event 0 as well, so the selected flag has to be tested too.
    for (Slot& slot : command_) slot.count += slot.selected && slot.event == event ? amount : 0;
    return;
  }
  auto [found, added] = shader_.try_emplace(instance);
  if (added) {
    for (u32 i = 0; i < layout_.shader.slots; ++i) {
      if (shaderBroadcast_[i]) found->second[i] = {.event = *shaderBroadcast_[i], .selected = true};
    }
  }
  for (Slot& slot : found->second) slot.count += slot.selected && slot.event == event ? amount : 0;
}

void PerformanceCounters::CountDispatch(u64 groups, u64 threadsPerGroup) {
  constexpr u32 kDispatchEvent = 1, kGroupEvent = 1, kThreadEvent = 2;
  // Raise would drop the counts anyway, but returning here also keeps nextGroup_ from advancing
  // while the counters are stopped.
  if (!running_) return;
  Raise(Block::Command, {}, kDispatchEvent, 1);
  for (u64 i = 0; i < groups; ++i, ++nextGroup_) {
    // With 2 engines of 2 arrays, groups 0 to 3 go to (engine, array) (0, 0), (1, 0), (0, 1) and
    // (1, 1), and group 4 starts over.
    const CounterInstance instance{.engine = u32(nextGroup_ % engines_),
                                   .array = u32(nextGroup_ / engines_ % arraysPerEngine_)};
    Raise(Block::Shader, instance, kGroupEvent, 1);
    Raise(Block::Shader, instance, kThreadEvent, threadsPerGroup);
  }
}

void PerformanceCounters::CountDraws(u64 draws) {
  constexpr u32 kDrawEvent = 2;
  Raise(Block::Command, {}, kDrawEvent, draws);
}

}  // namespace qor::gpu
