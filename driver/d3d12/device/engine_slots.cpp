/*
 * Chooses the engine kind for a queue from its flags and the settings, and hands out numbered
 * slots of that kind until they are released.
 */
#include "driver/d3d12/device/engine_slots.h"

#include <utility>

#include "driver/services/settings/ddi_settings.h"

namespace qor {

std::optional<EngineKind> SelectEngineKind(const DdiSettings& settings, Flags<ddi::QueueFlag> flags) {
  using enum EngineKind;
  // Graphics outranks Compute, and Compute outranks Copy, when several flags are set.
  if (flags.Has(ddi::QueueFlag::Graphics)) return Graphics;
  if (flags.Has(ddi::QueueFlag::Compute)) return settings.computeOnGraphicsEngine ? Graphics : Compute;
  if (!flags.Has(ddi::QueueFlag::Copy)) return std::nullopt;
  return settings.copyQueueEngine == 0 ? Copy : settings.copyQueueEngine == 1 ? Compute : Graphics;
}

std::optional<u32> EngineSlots::Acquire(EngineKind kind) {
  // Graphics queues share one slot, which is not marked as taken.
  if (kind == EngineKind::Graphics) return kGraphics;
  LockGuard guard(lock_);
  for (u32 slot = 0; slot < kCount; ++slot) {
    // The kind is tested first, so the exchange never marks a slot of another kind.
    if (KindOf(slot) == kind && !std::exchange(taken_[slot], true)) return slot;
  }
  return std::nullopt;
}

void EngineSlots::Release(u32 slot) {
  LockGuard guard(lock_);
  taken_[slot] = false;
}

}  // namespace qor
