// The state tracker of this GPU family.
#pragma once

#include "driver/device/state_tracker.h"
#include "driver/memory/gpu_allocation.h"

namespace qor {

class HwlDevice;

// The core device makes no resources, so there are no uses to track: any that is reported is an error.
class HwlResourceUsageTracker final : public SubresourceStateTracker {
 public:
  explicit HwlResourceUsageTracker(HwlDevice& device);

  HResult Init() override;

  void ReleaseUsage(TrackedSubresource*, StateEntry&, Usage, u32) override { Refuse(); }
  void SwapEntries(TrackedResource&, TrackedResource&) override { Refuse(); }
  void PropagatePending(TrackedResource&, TrackedResource&) override { Refuse(); }

 private:
  void RecordUsage(TrackedSubresource&, StateEntry&, Usage, u32, GpuAllocation*) override { Refuse(); }
  bool ApplyTransition(TrackedSubresource&, StateEntry&) override;
  void Refuse() const;

  HwlDevice& device_;
  AllocationPtr fence_;  // for transitions that wait for the end of the pipe
};

}  // namespace qor
