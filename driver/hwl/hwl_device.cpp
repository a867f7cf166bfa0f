// The hardware layer's device.
#include "driver/hwl/hwl_device.h"

namespace qor {

HResult HwlDevice::InitHardwareLayer() { return HResult::Ok; }

HResult HwlDevice::GetGammaCaps(GammaCaps& caps) {
  constexpr u32 kControlPoints = 1024;
  caps.supportsScaleAndOffset = false;
  caps.maxValue = 1.0f;
  caps.controlPointCount = kControlPoints;
  for (u32 i = 0; i < kControlPoints; ++i) caps.controlPoints[i] = float(i) / (kControlPoints - 1);
  return HResult::Ok;
}

}  // namespace qor
