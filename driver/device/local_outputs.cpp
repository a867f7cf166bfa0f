// Local stand-in until the binding setters land.
#include "driver/device/core_device.h"

namespace qor {
void CoreDevice::MarkBoundOutputsWritten() {}
}  // namespace qor
