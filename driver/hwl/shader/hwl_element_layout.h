// The hardware layer's input layout: the fetch subroutines made for it go with it.
#pragma once

#include "driver/device/state_objects.h"

namespace qor {

class HwlDevice;

class HwlElementLayout final : public ElementLayout {
 public:
  explicit HwlElementLayout(HwlDevice& device);
  ~HwlElementLayout() override;

 private:
  HwlDevice& hardware_;
};

}  // namespace qor
