/*
 * Builds the device's input layouts; each one's destructor reaches the pipeline cache through its
 * device reference, so the device must outlive its layouts.
 */
#include "driver/hwl/shader/hwl_element_layout.h"

#include "driver/hwl/hwl_device.h"

namespace qor {

HwlElementLayout::HwlElementLayout(HwlDevice& device) : ElementLayout(device), hardware_(device) {}

HwlElementLayout::~HwlElementLayout() { hardware_.Pipelines().Cache().RemoveFetchSubroutines(*this); }

HResult HwlDevice::ConstructElementLayout(Owned<ElementLayout>& layout) {
  layout = MakeOwned<HwlElementLayout>(*this);
  return layout ? HResult::Ok : HResult::OutOfMemory;
}

}  // namespace qor
