// Building a device's layer chain, and taking layers out of the paths that they only forward.
#include "driver/device/layer_chain.h"

#include "driver/device/core_device.h"
#include "driver/device/layers/packet_queue_layer.h"
#include "driver/device/layers/system_memory_layer.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/hwl_factory.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

HResult DdiDevice::BuildLayerChain() {
  chain_ = New<LayerChain>();
  return chain_ ? chain_->Build(*this) : HResult::OutOfMemory;
}

void DdiDevice::DestroyLayerChain() {
  Delete(chain_);
  chain_ = nullptr;
}

CoreDevice& DdiDevice::Core() const { return chain_->Core(); }

bool DdiDevice::HasCore() const { return chain_ && chain_->HasCore(); }

LayerChain::~LayerChain() {
  for (Owned<DdiLayer>& layer : layers_) {
    if (layer && layer.get() == core_) core_->FinishCompileJobs();
    layer.reset();
  }
}

// An upper layer that cannot be made leaves its place empty: the layers below serve every operation without it.
HResult LayerChain::Build(DdiDevice& device) {
  const auto append = [this](Owned<DdiLayer> layer) {
    if (layer) Append(std::move(layer));
  };
  append(MakeOwned<PacketQueueLayer>(device));
  if (device.Settings().systemMemoryLayerEnable) append(CreateSystemMemoryLayer(device));

  // The layers above stay for the device's destruction. A core device that cannot be initialised is taken down at once,
  // with what its initialisation made, and counts as none.
  Owned<CoreDevice> core = device.GetAdapter().Factory().CreateDevice(device);
  if (!core) return HResult::Fail;
  core_ = core.get();
  Append(std::move(core));
  if (Succeeded(core_->Init())) return HResult::Ok;
  RemoveCore();
  return HResult::Fail;
}

void LayerChain::RemoveCore() {
  assert(core_ && layers_[count_ - 1].get() == core_);
  --count_;
  for (u32 op = 0; op < kLayerOpCount; ++op) TableAbove(count_).Set(LayerOp(op), nullptr);
  core_->FinishCompileJobs();
  layers_[count_].reset();
  core_ = nullptr;
}

void LayerChain::Append(Owned<DdiLayer> layer) {
  assert(count_ < kMaxLayers);
  layer->chain_ = this;
  for (u32 op = 0; op < kLayerOpCount; ++op) TableAbove(count_).Set(LayerOp(op), layer.get());
  layers_[count_++] = std::move(layer);
}

void LayerChain::InsertAboveCore(Owned<DdiLayer> layer) {
  const LockGuard guard(lock_);
  assert(core_ && layers_[count_ - 1].get() == core_ && count_ < kMaxLayers);
  layer->chain_ = this;
  for (u32 op = 0; op < kLayerOpCount; ++op) {
    layer->below_.Set(LayerOp(op), core_);
    for (u32 index = 0; index < count_; ++index) {
      if (TableAbove(index)[LayerOp(op)] == core_) TableAbove(index).Set(LayerOp(op), layer.get());
    }
  }
  layers_[count_] = std::move(layers_[count_ - 1]);
  layers_[count_ - 1] = std::move(layer);
  ++count_;
}

u32 LayerChain::PositionOf(const DdiLayer& layer) const {
  for (u32 position = 0; position < count_; ++position) {
    if (layers_[position].get() == &layer) return position;
  }
  assert(false && "the layer is not in this chain");
  return count_;
}

DdiLayer* LayerChain::Bypass(DdiLayer& layer, LayerOp op) {
  const LockGuard guard(lock_);
  DdiLayer* below = layer.below_[op];
  for (u32 index = 0; below && index < count_; ++index) {
    if (TableAbove(index)[op] == &layer) TableAbove(index).Set(op, below);
  }
  return below;
}

}  // namespace qor
