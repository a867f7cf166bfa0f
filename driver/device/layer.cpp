// The forwarding versions of the layer operations.
#include "driver/device/layer.h"

#include "driver/device/layer_chain.h"
#include "driver/services/ddi_device.h"

namespace qor {
void ReportNotImplemented(const DdiDevice& device) { device.SetError(HResult::NotImplemented); }

DdiLayer::~DdiLayer() = default;

#define QOR_LAYER_OP(number, Result, name, parameters, arguments)           \
  Result DdiLayer::name parameters {                                        \
    DdiLayer* below = chain_->Bypass(*this, LayerOp::name);                 \
    return below ? below->name arguments : NotImplemented<Result>(device_); \
  }
#include "driver/device/layer_operations.def"

}  // namespace qor
