// Counts what the process allocates: from the driver's private heap and through operator new, which the stand-ins of
// the runtime and the kernel use.
#pragma once

#include <cstddef>

namespace qor::bench {

size_t AllocationsSoFar();

}  // namespace qor::bench
