// The draws and dispatches of the hardware layer: the core device calls them through its entries, after the commit
// of the state, and each writes the per-draw user data, its handshake with the constant engine and its packet.
#pragma once

#include "driver/device/draw_entries.h"

namespace qor {

class HwlDevice;

struct HwlDrawFunctions {
  // What the device installs, and takes again when the compute-only mode ends.
  static DrawEntries Entries();
  // While the compute-only mode is on: draws do nothing and dispatches go to the compute stream.
  static DrawEntries ComputeModeEntries();
};

// The instance-count packet and, where the settings allow it, the multi-primitive reset bit of the draw; then the
// pipeline manager's note of the draw's flags.
void SetMultiPrimitiveControl(HwlDevice& device, u32 count, u32 instances, u32 first, bool indexed);

}  // namespace qor
