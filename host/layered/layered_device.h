// A device of the statically linked driver opened as a layered runtime opens it, at the newest interface before
// Direct3D 12 and its highest feature level. Its operations are called through the device's entry table, by number
// and with argument records (layer_calls.h), as a caller outside the driver would call them.
//
//   LayeredDevice device(adapter);
//   RecordingLayer& recorder = device.Record(RecordingLayer::Mode::Forward);
//   device.Call<LayerOp::Draw>({3, 0});
//   recorder.Take();  // {{LayerOp::Draw, {3, 0}}}
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "host/layered/layer_calls.h"
#include "host/layered/recording_layer.h"
#include "host/runtime/adapter.h"
#include "interface/dxgi.h"

namespace qor::host {

class LayeredDevice : private KernelClient {
 public:
  static constexpr u32 kInterface = 0xB0010;

  // Throws when the device cannot be created. The runtime's creation flags are `createFlags` at the highest feature
  // level.
  explicit LayeredDevice(Adapter& adapter, Flags<CreateDeviceFlag> createFlags = {});
  LayeredDevice(const LayeredDevice&) = delete;
  ~LayeredDevice();

  DdiDevice& Device() const;
  // The layer on which a call of `op` enters the chain.
  DdiLayer& Entry(LayerOp op) const;

  // Puts a recorder just above the core device; it stays until the device is destroyed.
  RecordingLayer& Record(RecordingLayer::Mode mode);

  template <LayerOp op>
  LayerResult<op> Call(const LayerRecord<op>& record) const {
    return CallOperation<op>(Entry(op), record);
  }
  // The operation with this number, with `record` a LayerRecord of it; `result` receives its LayerResult unless that is
  // void. False for a number that names no operation.
  bool Call(u32 number, const void* record, void* result) const;

  // What the driver reported through the runtime's set-error callback since the last time.
  std::vector<HResult> TakeReportedErrors();
  // What the driver handed to the runtime's DXGI present callbacks since the last time: one record for each present of
  // one or several surfaces, and the records of the presents of planes.
  std::vector<DxgiPresentRecord> TakePresents() { return std::exchange(presents_, {}); }
  std::vector<DxgiPresentPlanesRecord> TakePlanePresents() { return std::exchange(planePresents_, {}); }
  // The faults of the GPU and the misuses of the kernel's callbacks since the last time.
  std::vector<std::string> TakeKernelErrors() const { return adapter_.GetKernel().TakeErrors(); }

 private:
  static void SetError(RuntimeHandle device, HResult error);
  static LayeredDevice& From(RuntimeHandle device);

  Adapter& adapter_;
  CoreLayerCallbacks coreCallbacks_;
  DxgiCallbacks dxgiCallbacks_{};
  std::vector<HResult> reportedErrors_;
  std::vector<DxgiPresentRecord> presents_;
  std::vector<DxgiPresentPlanesRecord> planePresents_;
  std::unique_ptr<std::byte[]> memory_;
};

}  // namespace qor::host
