#include "host/gpu/command/performance_counters.h"

#include "common/bits.h"
#include "common/registers.h"

namespace qor::gpu {
namespace {

constexpr BitField kUnit{0, 8}, kArray{8, 8}, kEngine{16, 8};
constexpr u32 kBroadcast = 0xE0000000;
constexpr BitField kControlState{0, 4};
constexpr u32 kReset = 0, kRunning = 1;

// Block 2 has the same registers on both layouts: two selects, then a low and a high dword for each slot.
constexpr u32 kCommandSelect = 0x701, kCommandCounters = 0x703, kCommandSlots = 2;

}  // namespace

PerformanceCounters::PerformanceCounters(Generation generation)
    : layout_(generation == Generation::Gen13 ? Layout{.instanceSelect = reg::config::kEngineSelect.oldNumber,
                                                       .control = reg::config::kCounterControl.oldNumber,
                                                       .shaderSelect = 0x2340,
                                                       .shaderCounters = 0x2320}
                                              : Layout{.instanceSelect = reg::config::kEngineSelect.newNumber,
                                                       .control = reg::config::kCounterControl.newNumber,
                                                       .shaderSelect = 0xD9C0,
                                                       .shaderCounters = 0xD1C0}) {}

void PerformanceCounters::SetShape(u32 engines, u32 arraysPerEngine) {
  engines_ = std::max(engines, 1u);
  arraysPerEngine_ = std::max(arraysPerEngine, 1u);
}

std::optional<CounterInstance> PerformanceCounters::Indexed() const {
  if (index_ & kBroadcast) return std::nullopt;
  return CounterInstance{kEngine.Get(index_), kArray.Get(index_), kUnit.Get(index_)};
}

void PerformanceCounters::Select(Block block, u32 slot, u32 event) {
  if (block == Block::Command) {
    command_[slot] = {.event = event, .selected = true};
    return;
  }
  if (const std::optional<CounterInstance> instance = Indexed()) {
    shader_[*instance][slot] = {.event = event, .selected = true};
    return;
  }
  shaderBroadcast_[slot] = event;
  for (auto& [instance, slots] : shader_) slots[slot] = {.event = event, .selected = true};
}

bool PerformanceCounters::Write(u32 reg, u32 value) {
  if (reg == layout_.instanceSelect) {
    index_ = value;
    return true;
  }
  if (reg == layout_.control) {
    const u32 state = kControlState.Get(value);
    running_ = state == kRunning;
    if (state == kReset) {
      for (Slot& slot : command_) slot.count = 0;
      for (auto& [instance, slots] : shader_) {
        for (Slot& slot : slots) slot.count = 0;
      }
    }
    return true;
  }
  if (reg - kCommandSelect < kCommandSlots) {
    Select(Block::Command, reg - kCommandSelect, value);
    return true;
  }
  if (reg - layout_.shaderSelect < kSlots) {
    // The event is in the low nine bits; the rest chooses what of it is counted.
    constexpr BitField kEvent{0, 9};
    Select(Block::Shader, reg - layout_.shaderSelect, kEvent.Get(value));
    return true;
  }
  return false;
}

std::optional<u32> PerformanceCounters::ReadSlot(const Slots& slots, u32 reg, u32 first) const {
  const u32 offset = reg - first;
  const u64 count = slots[offset / 2].count;
  return offset % 2 == 0 ? Low32(count) : High32(count);
}

std::optional<u32> PerformanceCounters::Read(u32 reg) const {
  if (reg - kCommandCounters < 2 * kCommandSlots) return ReadSlot(command_, reg, kCommandCounters);
  if (reg - layout_.shaderCounters >= 2 * kSlots) return std::nullopt;
  const std::optional<CounterInstance> instance = Indexed();
  const auto found = instance ? shader_.find(*instance) : shader_.end();
  if (found == shader_.end()) return 0;
  return ReadSlot(found->second, reg, layout_.shaderCounters);
}

void PerformanceCounters::Raise(Block block, const CounterInstance& instance, u32 event, u64 amount) {
  if (!running_) return;
  if (block == Block::Command) {
    for (Slot& slot : command_) slot.count += slot.selected && slot.event == event ? amount : 0;
    return;
  }
  auto [found, added] = shader_.try_emplace(instance);
  if (added) {
    for (u32 i = 0; i < kSlots; ++i) {
      if (shaderBroadcast_[i]) found->second[i] = {.event = *shaderBroadcast_[i], .selected = true};
    }
  }
  for (Slot& slot : found->second) slot.count += slot.selected && slot.event == event ? amount : 0;
}

void PerformanceCounters::CountDispatch(u64 groups, u64 threadsPerGroup) {
  constexpr u32 kDispatchEvent = 1, kGroupEvent = 1, kThreadEvent = 2;
  if (!running_) return;
  Raise(Block::Command, {}, kDispatchEvent, 1);
  for (u64 i = 0; i < groups; ++i, ++nextGroup_) {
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
