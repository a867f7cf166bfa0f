// The core device, completed with the knowledge of this GPU family.
#pragma once

#include "driver/device/core_device.h"
#include "driver/hwl/cmd_buffer.h"

namespace qor {

class HwlDevice : public CoreDevice, public PacketHooks {
 public:
  using CoreDevice::CoreDevice;

  HResult GetGammaCaps(GammaCaps& caps) override;
  bool QueryExtensionSupport() override { return true; }

 protected:
  HResult InitHardwareLayer() override;
};

}  // namespace qor
