// The layers of a device, from the top one to the core device, and the tables that lead from each to the next.
#pragma once

#include "driver/device/layer.h"
#include "driver/services/heap.h"
#include "driver/services/lock.h"

namespace qor {

class CoreDevice;

// Its shape is fixed before the first operation is called. From then on any thread may call through it.
class LayerChain {
 public:
  static constexpr u32 kMaxLayers = 10;

  LayerChain() = default;
  // From the top down.
  ~LayerChain();

  // Makes the layers that the device's settings ask for. On failure the layers above the core device stay in the chain;
  // a core device that failed is not kept.
  HResult Build(DdiDevice& device);
  // Puts a layer below those that are there.
  void Append(Owned<DdiLayer> layer);
  // Puts a layer just above the core device, also after operations have been called: every path that reached the core
  // device, bypassed or not, reaches the new layer first. For tools that watch what arrives at the bottom.
  void InsertAboveCore(Owned<DdiLayer> layer);

  CoreDevice& Core() const { return *core_; }
  bool HasCore() const { return core_ != nullptr; }
  // The layer on which a caller above the chain invokes an operation.
  DdiLayer& Entry(LayerOp op) const { return *entry_[op]; }
  // The layer that the layer at `position` (0 the top) is called through for `op`: itself, or one below it that the
  // operation bypasses it for.
  DdiLayer& Callee(u32 position, LayerOp op) const {
    return *(position == 0 ? entry_ : layers_[position - 1]->below_)[op];
  }
  // The position of a layer of this chain.
  u32 PositionOf(const DdiLayer& layer) const;

  // Points every table that sends `op` to `layer` at the next one below it, and answers that one; null at the bottom.
  DdiLayer* Bypass(DdiLayer& layer, LayerOp op);

 private:
  // The table through which the layer at this index is reached from the one above.
  LayerTable& TableAbove(u32 index) { return index == 0 ? entry_ : layers_[index - 1]->below_; }
  void RemoveCore();

  std::array<Owned<DdiLayer>, kMaxLayers> layers_;
  u32 count_ = 0;
  CoreDevice* core_ = nullptr;
  LayerTable entry_;
  Lock lock_;
};

}  // namespace qor
