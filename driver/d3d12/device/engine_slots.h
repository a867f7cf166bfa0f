// The hardware engines of a GPU, and which of them a new queue gets.
#pragma once

#include <array>
#include <optional>

#include "driver/services/lock.h"
#include "interface/d3d12/commands.h"

namespace qor {

struct DdiSettings;

enum class EngineKind : u32 { Graphics, Compute, Copy };

// None when the flags name no kind of work.
std::optional<EngineKind> SelectEngineKind(const DdiSettings& settings, Flags<ddi::QueueFlag> flags);

// Slot 0 is the graphics engine, which any number of queues share. Each copy and compute engine takes one queue.
class EngineSlots {
 public:
  static constexpr u32 kGraphics = 0;
  static constexpr u32 kFirstCopy = 1;
  static constexpr u32 kFirstCompute = 3;
  static constexpr u32 kCount = 11;
  // The device's own queue uses this one without taking it.
  static constexpr u32 kInternalCopy = 2;

  static constexpr EngineKind KindOf(u32 slot) {
    return slot == kGraphics ? EngineKind::Graphics : slot < kFirstCompute ? EngineKind::Copy : EngineKind::Compute;
  }

  // None when all engines of the kind are taken.
  std::optional<u32> Acquire(EngineKind kind);
  void Release(u32 slot);

 private:
  Lock lock_;
  std::array<bool, kCount> taken_{};
};

}  // namespace qor
