// The performance counter, which never runs backwards.
#pragma once

#include "common/types.h"

namespace qor::platform {

i64 PerformanceCounter();

// Ticks in a second; 0 on a system without a performance counter.
i64 PerformanceFrequency();

}  // namespace qor::platform
