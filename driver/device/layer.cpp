// The forwarding versions of the layer operations.
#include "driver/device/layer.h"

#include "driver/device/layer_chain.h"
#include "driver/front/ddi_device.h"

namespace qor {
namespace {

// The one way in which an operation fails that no layer implements.
template <typename Result>
Result NotImplemented(const DdiDevice& device) {
  if constexpr (std::is_same_v<Result, HResult>) {
    return HResult::NotImplemented;
  } else {
    device.SetError(HResult::NotImplemented);
    return Result();
  }
}

}  // namespace

DdiLayer::~DdiLayer() = default;

#define QOR_LAYER_OP(number, Result, name, parameters, arguments)           \
  Result DdiLayer::name parameters {                                        \
    DdiLayer* below = chain_->Bypass(*this, LayerOp::name);                 \
    return below ? below->name arguments : NotImplemented<Result>(device_); \
  }
#include "driver/device/layer_operations.def"

}  // namespace qor
