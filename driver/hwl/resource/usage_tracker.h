// The state tracker of this GPU family. An entry's current state is the set of uses whose caches are already coherent,
// its required state the set of uses that its bindings make now; both are masks in this family's own encoding of uses.
// A transition derives from the two which caches to flush or invalidate and which events and waits to write.
#pragma once

#include "driver/device/state_tracker.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/pm4/packets.h"

namespace qor {

class HwlDevice;
class HwlCmdBuffer;

// What the masks of a use depend on, beside the use itself.
struct UseContext {
  const GpuAllocation* own = nullptr;         // the subresource's memory
  const GpuAllocation* referenced = nullptr;  // what the binding reads or writes: that memory or a metadata surface
  SurfaceMetadata metadata;
  bool metadataSlot = false;  // a slot whose UAV metadata the resource keeps
};

// Adds the use to the entry's required state and counters, and takes it away again.
void AddUse(StateEntry& entry, Usage usage, const UseContext& context);
void RemoveUse(StateEntry& entry, Usage usage, const UseContext& context);

// The cache operations that one transition needs.
struct TransitionPlan {
  u32 surface = 0;        // over the subresource's memory
  u32 colorMetadata = 0;  // over the clear-mask and compressed-colour surfaces
  u32 fragmentMask = 0;
  u32 hierDepth = 0;
  bool computeIdle = false;
  bool vertexIdle = false;
  bool pixelIdle = false;
  bool event22 = false;
  bool waitsForPipe = false;  // for all work before it to end
  pm4::Stage stage = pm4::Stage::Executor;
};

struct TrackerConfig {
  u64 shaderReads = 0;
  bool writeBackShared = false;  // invalidations also write back the shared cache
};

// Updates the entry's current state. True when nothing is left to do before later draws.
bool PlanTransition(StateEntry& entry, const TrackerConfig& config, TransitionPlan& plan);

class HwlResourceUsageTracker final : public SubresourceStateTracker {
 public:
  explicit HwlResourceUsageTracker(HwlDevice& device);

  HResult Init() override;
  // From now on a colour target (bit 0 of `selection`) or a depth target (bit 1) also waits for the pixel shaders
  // that read its memory before.
  void WaitForPixelReadsAtTargets(u32 selection);

  void ReleaseUsage(TrackedSubresource* subresource, StateEntry& entry, Usage usage, u32 slot) override;
  void SwapEntries(TrackedResource& a, TrackedResource& b) override;
  void PropagatePending(TrackedResource& from, TrackedResource& to) override;

 private:
  void RecordUsage(TrackedSubresource& subresource, StateEntry& entry, Usage usage, u32 slot,
                   GpuAllocation* allocation) override;
  bool ApplyTransition(TrackedSubresource& subresource, StateEntry& entry) override;

  UseContext ContextOf(const TrackedSubresource* subresource, u32 slot, const GpuAllocation* referenced) const;
  void WritePlan(const TrackedSubresource& subresource, const TransitionPlan& plan);
  void WaitForPipe(HwlCmdBuffer& stream, pm4::Stage stage);
  void QueueIfNeeded(TrackedSubresource& subresource);
  void QueueIfNeeded(TrackedResource& resource);

  HwlDevice& device_;
  TrackerConfig config_;
  AllocationPtr fence_;  // for transitions that wait for the end of the pipe
  u32 fenceCount_ = 0;
};

}  // namespace qor
