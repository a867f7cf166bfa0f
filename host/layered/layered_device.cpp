/*
 * Opens a device through the adapter's function table and calls its layer operations by number,
 * each on the layer where the chain takes that operation in. The driver gets the KernelClient
 * handle as its runtime device, and the static callbacks use From to turn it back into the object,
 * where they append what was reported or presented.
 */
#include "host/layered/layered_device.h"

#include <utility>

#include "driver/device/layer_chain.h"
#include "driver/services/ddi_device.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

constexpr auto kHighestFeatureLevel = Flags<CreateDeviceFlag>::FromBits(6);

// Restores the types that the caller erased. `record` must point to a LayerRecord of `op`;
// `result` must point to a live LayerResult of it, since it is assigned to, and is ignored for a
// void operation.
template <LayerOp op>
void CallInto(DdiLayer& layer, const void* record, void* result) {
  const auto& fields = *static_cast<const LayerRecord<op>*>(record);
  if constexpr (std::is_void_v<LayerResult<op>>) {
    CallOperation<op>(layer, fields);
  } else {
    *static_cast<LayerResult<op>*>(result) = CallOperation<op>(layer, fields);
  }
}

}  // namespace

LayeredDevice::LayeredDevice(Adapter& adapter, Flags<CreateDeviceFlag> createFlags)
    : KernelClient{&adapter.GetKernel()}, adapter_(adapter), coreCallbacks_(Kernel::CoreCallbacks()) {
  // The table is this object's own copy, so the replacements affect no other device.
  coreCallbacks_.setError = SetError;
  coreCallbacks_.notifySubmission = [](RuntimeHandle) {};
  dxgiCallbacks_.present = [](RuntimeHandle device, DxgiPresentRecord* record) {
    From(device).presents_.push_back(*record);
    return HResult::Ok;
  };
  dxgiCallbacks_.presentPlanes = [](RuntimeHandle device, DxgiPresentPlanesRecord* record) {
    From(device).planePresents_.push_back(*record);
    return HResult::Ok;
  };
  CreateDeviceArgs args{.runtimeDevice = KernelClient::Handle(),
                        .interfaceNumber = kInterface,
                        .kernelCallbacks = &Kernel::Callbacks(),
                        .coreLayerCallbacks = &coreCallbacks_,
                        .flags = kHighestFeatureLevel | createFlags,
                        .dxgiCallbacks = &dxgiCallbacks_};
  // The driver says how much memory its device needs for these arguments; this object owns that
  // memory.
  memory_ = std::make_unique<std::byte[]>(adapter.Funcs().calcPrivateDeviceSize(adapter.Handle(), &args));
  args.device = {memory_.get()};
  const HResult result = adapter.Funcs().createDevice(adapter.Handle(), &args);
  if (Failed(result)) {
    memory_.reset();
    Check("CreateDevice", result);
  }
}

LayeredDevice::~LayeredDevice() {
  if (memory_) adapter_.Funcs().destroyDevice({memory_.get()});
}

DdiDevice& LayeredDevice::Device() const { return DdiDevice::From({memory_.get()}); }

DdiLayer& LayeredDevice::Entry(LayerOp op) const { return Device().Chain().Entry(op); }

RecordingLayer& LayeredDevice::Record(RecordingLayer::Mode mode) {
  auto recorder = MakeOwned<RecordingLayer>(Device(), mode);
  if (!recorder) throw Error("no memory for the recorder");
  // Taken before the move, after which the chain owns the recorder.
  RecordingLayer& layer = *recorder;
  Device().Chain().InsertAboveCore(std::move(recorder));
  return layer;
}

bool LayeredDevice::Call(u32 number, const void* record, void* result) const {
  switch (number) {
#define QOR_LAYER_OP(number, Result, name, parameters, arguments)  \
  case number:                                                     \
    CallInto<LayerOp::name>(Entry(LayerOp::name), record, result); \
    return true;
#include "driver/device/layer_operations.def"
  }
  return false;
}

std::vector<HResult> LayeredDevice::TakeReportedErrors() { return std::exchange(reportedErrors_, {}); }

LayeredDevice& LayeredDevice::From(RuntimeHandle device) {
  // The handle holds the address of the KernelClient base, so the cast has to pass through that
  // type.
  return *static_cast<LayeredDevice*>(static_cast<KernelClient*>(device));
}

void LayeredDevice::SetError(RuntimeHandle device, HResult error) { From(device).reportedErrors_.push_back(error); }

}  // namespace qor::host
