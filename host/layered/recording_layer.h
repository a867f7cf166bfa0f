// A layer that writes down every operation that reaches it, with the fingerprints of its arguments.
#pragma once

#include <mutex>
#include <vector>

#include "host/layered/layer_calls.h"

namespace qor::host {

struct ArrivedCall {
  bool operator==(const ArrivedCall&) const = default;

  LayerOp op;
  Fingerprints arguments;
};

// It overrides every operation, so that no call bypasses it.
class RecordingLayer final : public DdiLayer {
 public:
  enum class Mode {
    Forward,  // each call goes on to the layer below
    Stop,     // the recorder is the bottom: calls end here with an empty result
  };

  RecordingLayer(DdiDevice& device, Mode mode) : DdiLayer(device), mode_(mode) {}

  // What arrived since the last time, in order of arrival.
  std::vector<ArrivedCall> Take();

#define QOR_LAYER_OP(number, Result, name, parameters, arguments) Result name parameters override;
#include "driver/device/layer_operations.def"

 private:
  void Arrive(LayerOp op, Fingerprints arguments);

  const Mode mode_;
  std::mutex mutex_;
  std::vector<ArrivedCall> arrived_;
};

}  // namespace qor::host
