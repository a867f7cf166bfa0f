// Setting the state tracker up.
#include "driver/hwl/resource/usage_tracker.h"

#include "driver/front/ddi_device.h"
#include "driver/hwl/hwl_device.h"

namespace qor {
namespace {

// The states in which shaders or stream output write a subresource. Each such use must wait for the one before it.
constexpr u64 kUnorderedWriteStates = 0x1604;

}  // namespace

HwlResourceUsageTracker::HwlResourceUsageTracker(HwlDevice& device)
    : SubresourceStateTracker(kUnorderedWriteStates), device_(device) {}

HResult HwlResourceUsageTracker::Init() { return device_.CreateFenceWord(fence_); }

bool HwlResourceUsageTracker::ApplyTransition(TrackedSubresource&, StateEntry&) {
  Refuse();
  return true;
}

void HwlResourceUsageTracker::Refuse() const { device_.Device().SetError(HResult::NotImplemented); }

}  // namespace qor
