// The tiling registers of the modelled GPUs, as the kernel stand-in reports them to the driver.
#pragma once

#include <array>

#include "common/types.h"

namespace qor::gpu {

struct TileTables {
  u32 bankConfig = 0;    // The bank-count code in bits 0-1, the multiplier code in bit 2.
  u32 memoryConfig = 0;  // Pipe interleave and row size.
  std::array<u32, 32> tileModes{};
  std::array<u32, 16> macroModes{};
};

TileTables TileTablesFor(u32 chipFamily, u32 chipRevision);

}  // namespace qor::gpu
