// The client's state block: the words through which the client describes the chip and the stage to the earlier
// generations' road, read by word number.
#pragma once

#include <span>

#include "common/types.h"

namespace qor::sc {

enum class SCClientStateWord : u32 {
  ReservedRegisters = 2604,  // Registers withheld from the 128 of a thread.
  WaveLimitHint = 2607,      // 4 when 0.
  LatencyHint = 2608,        // 60 when 0.
  WaveSize = 2613,           // Threads per wave: 16, 32 or 64.
};

// A block must reach past the last word that the compiler reads.
inline constexpr u32 kClientStateWords = 2699;

inline constexpr u32 kWaveSizes[] = {16, 32, 64};

// Why a block cannot be used, or empty when it can.
std::string_view CheckClientState(std::span<const u32> block);

inline u32 ReadClientState(std::span<const u32> block, SCClientStateWord word) { return block[u32(word)]; }

}  // namespace qor::sc
