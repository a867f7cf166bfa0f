// The custom border colours of a GPU's samplers, which descriptors name by index.
#pragma once

#include "driver/d3d12/device/gpu_memory_callbacks.h"
#include "driver/services/lock.h"

namespace qor {

class BorderColorPalette {
 public:
  using Color = std::array<u32, 4>;  // the bits of four floats
  static constexpr u32 kCapacity = 4096;
  static constexpr u32 kByteSize = kCapacity * sizeof(Color);

  explicit BorderColorPalette(const OwnedGpuBlock& memory) : memory_(memory) {}

  GpuAddress Address() const { return memory_.Address(); }
  // Thread-safe. A colour that cannot be added gets the last index.
  u32 FindOrAdd(const Color& color);

 private:
  const OwnedGpuBlock& memory_;
  Lock lock_;
  u32 count_ = 0;
  std::array<Color, kCapacity> colors_;  // the GPU's copy is slow to read
};

}  // namespace qor
