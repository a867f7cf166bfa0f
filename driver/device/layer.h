// The interface that every layer of a device implements.
#pragma once

#include <array>
#include <atomic>
#include <type_traits>

#include "driver/device/device_objects.h"
#include "interface/dxgi.h"
#include "interface/dxgi_format.h"

namespace qor {

class DdiDevice;
class DdiLayer;
class LayerChain;
struct RenameRecord;

enum class LayerOp : u32 {
#define QOR_LAYER_OP(number, Result, name, ...) name = number,
#include "driver/device/layer_operations.def"
};
inline constexpr u32 kLayerOpCount = 290;

void ReportNotImplemented(const DdiDevice& device);

// The one way in which an operation fails that nothing implements: an HRESULT says so, and any other result leaves it
// to the runtime's set-error callback.
template <typename Result>
Result NotImplemented(const DdiDevice& device) {
  if constexpr (std::is_same_v<Result, HResult>) {
    return HResult::NotImplemented;
  } else {
    ReportNotImplemented(device);
    return Result();
  }
}

// For each operation, the layer to call. It is read without a lock: a stale entry costs only one forwarding call.
class LayerTable {
 public:
  DdiLayer* operator[](LayerOp op) const { return layers_[ToUnderlying(op)].load(std::memory_order_relaxed); }
  void Set(LayerOp op, DdiLayer* layer) { layers_[ToUnderlying(op)].store(layer, std::memory_order_relaxed); }

 private:
  std::array<std::atomic<DdiLayer*>, kLayerOpCount> layers_{};
};

// A layer overrides the operations that it cares about. Each of the others passes its first call down and takes the
// layer out of that operation's path; at the bottom of the chain it fails with NotImplemented.
class DdiLayer {
 public:
  using ConstantBuffers = std::span<const ConstantBufferBinding>;
  using Rects = std::span<const ddi::Rect>;
  using Resources = std::span<Resource* const>;
  using Samplers = std::span<SamplerState* const>;
  using Viewports = std::span<const Viewport>;
  using Views = std::span<ViewObject* const>;
  using Words = std::span<const u32>;

  explicit DdiLayer(DdiDevice& device) : device_(device) {}
  DdiLayer(const DdiLayer&) = delete;
  DdiLayer& operator=(const DdiLayer&) = delete;
  virtual ~DdiLayer();

  DdiDevice& Device() const { return device_; }

  // Returns this layer, and no other, to its initial state.
  virtual HResult ResetState() { return HResult::Fail; }

#define QOR_LAYER_OP(number, Result, name, parameters, arguments) virtual Result name parameters;
#include "driver/device/layer_operations.def"

 protected:
  // Where an override sends a call on. Calling DdiLayer's own version instead would have the override bypassed.
  DdiLayer& Below(LayerOp op) const { return *below_[op]; }

 private:
  friend class LayerChain;

  DdiDevice& device_;
  LayerChain* chain_ = nullptr;
  LayerTable below_;  // all null in the bottom layer
};

}  // namespace qor
