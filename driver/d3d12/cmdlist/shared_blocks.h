// What all command lists of a GPU share: the state that they start from, and a few blocks of GPU memory.
#pragma once

#include <atomic>

#include "driver/d3d12/device/engine_slots.h"
#include "driver/d3d12/device/gpu_memory_callbacks.h"
#include "driver/pm4/registers.h"

namespace qor {

class HwlZuDevice;

// The register writes with which every list begins.
class HwlZuStateImages {
 public:
  void Build(const HwlZuDevice& device, GpuAddress borderColors);

  std::span<const u32> For(EngineKind engine) const {
    return std::span(words_).first(size_).subspan(engine == EngineKind::Graphics ? 0 : computeStart_);
  }

 private:
  std::array<u32, 160> words_{};
  u32 computeStart_ = 0;  // a graphics list takes both parts
  u32 size_ = 0;
};

// Only the graphics engine uses the blocks, and it runs one submission at a time.
struct SharedListBlocks {
  // The save area mirrors the shader registers. Behind them is room for the user data of a stage that is not running.
  static constexpr u32 kParkedUserDataOffset = pm4::kSpaceSize * sizeof(u32);

  Status Init(HwlZuDevice& device);

  HwlZuStateImages stateImages;
  OwnedGpuBlock userDataSaveArea;
  OwnedGpuBlock tableMemory;  // in place of constant RAM
  OwnedGpuBlock predicate;    // a pair of sample counters for each render backend
  GpuMemory barrierFence;
  mutable std::atomic<u32> barrierCount = 0;  // gives each wait on the barrier fence a value of its own
};

// A sample counter that the GPU has written has this bit set.
inline constexpr u64 kCounterWritten = u64{1} << 63;

}  // namespace qor
