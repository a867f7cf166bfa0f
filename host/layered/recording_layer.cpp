/*
 * Generates each listed operation so that it records its LayerOp and argument fingerprints, then
 * returns an empty result or passes the call to the layer below.
 */
#include "host/layered/recording_layer.h"

#include <utility>

namespace qor::host {
namespace {

template <typename Result>
Result Empty() {
  if constexpr (!std::is_void_v<Result>) return Result();
}

}  // namespace

std::vector<ArrivedCall> RecordingLayer::Take() {
  const std::lock_guard guard(mutex_);
  return std::exchange(arrived_, {});
}

// The lock ends with this append, before the layer below runs, so an operation that reenters this
// layer does not deadlock and is listed after its caller.
void RecordingLayer::Arrive(LayerOp op, Fingerprints arguments) {
  const std::lock_guard guard(mutex_);
  arrived_.push_back({op, std::move(arguments)});
}

#define QOR_LAYER_OP(number, Result, name, parameters, arguments)                            \
  Result RecordingLayer::name parameters {                                                   \
    Arrive(LayerOp::name, FingerprintsOf(&DdiLayer::name, std::forward_as_tuple arguments)); \
    if (mode_ == Mode::Stop) return Empty<Result>();                                         \
    return Below(LayerOp::name).name arguments;                                              \
  }
#include "driver/device/layer_operations.def"

}  // namespace qor::host
