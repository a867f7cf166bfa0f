// The machine's processors. Bit n of a mask stands for logical processor n.
#pragma once

#include <array>
#include <optional>

#include "common/types.h"

namespace qor::platform {

// The logical processors that this process may run on.
std::optional<u64> ProcessAffinityMask();

struct CoreList {
  std::array<u64, 64> masks{};  // the logical processors of each core
  u32 count = 0;                // 0 when the system does not tell
};
CoreList ProcessorCores();

// The twelve characters with which the processor names its maker.
using VendorText = std::array<char, 12>;
VendorText ProcessorVendor();

// Tells the processor that this thread spins waiting for another.
void PauseProcessor();

}  // namespace qor::platform
