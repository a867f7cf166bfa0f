// The device table's entries for root signatures, shaders, fixed-function state, pipelines and their blobs.
#include <cstring>

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device_entries.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/pipeline/pipeline_state.h"
#include "driver/d3d12/thunks.h"

namespace qor {
namespace {

using ddi::HDevice;

// On failure the layout is destroyed on return and the handle is not written.
HResult DdiCreateDescriptorLayout(HDevice device, const ddi::CreateRootSignatureArgs* args,
                                  ddi::HRootSignature handle) {
  // A layout that cannot be made is refused as such, whatever the cause.
  Owned<DdiDescriptorLayout> layout = MakeOwned<DdiDescriptorLayout>();
  if (!layout || layout->Init(DeviceOf(device), *args->desc) != Status::Ok) return HResult::Fail;
  return StoreObject(handle, std::move(layout));
}

// The shared path of the shader entries below, which differ in the stage and in what they put into
// the source. The handle's memory holds a pointer to the object, and it is cleared first so that a
// failed creation leaves null there and not old bytes.
HResult CreateShader(HDevice device, PipelineStage stage, const ShaderSource& source, ddi::HShader handle,
                     ddi::HRootSignature rootSignature) {
  *static_cast<DdiShader**>(handle.memory) = nullptr;
  Owned<DdiShader> shader = MakeOwned<DdiShader>(stage, ObjectOf<DdiDescriptorLayout>(rootSignature));
  if (!shader) return HResult::OutOfMemory;
  // The result of Init is passed on as it is, unlike for root signatures and pipelines, whose
  // failures all become Fail.
  QOR_TRY(shader->Init(DeviceOf(device).Settings(), source));
  return StoreObject(handle, std::move(shader));
}

// Signatures are optional: a null pointer becomes an empty set, so the code after this has no null
// to check.
ddi::TessellationSignatures AllOf(const ddi::TessellationSignatures* signatures) {
  return signatures ? *signatures : ddi::TessellationSignatures{};
}

// These stages have inputs and outputs alone; whatever else the tessellation form holds is
// value-initialised.
ddi::TessellationSignatures AllOf(const ddi::StageSignatures* signatures) {
  return signatures ? ddi::TessellationSignatures{signatures->inputs, signatures->outputs}
                    : ddi::TessellationSignatures{};
}

// The arguments do not name the stage, so each stage gets its own instance of this function to
// stand in the device table.
template <PipelineStage Stage>
HResult DdiCreateStageShader(HDevice device, const u32* code, ddi::HShader handle, ddi::HRootSignature rootSignature,
                             const ddi::StageSignatures* signatures) {
  return CreateShader(device, Stage, {code, AllOf(signatures)}, handle, rootSignature);
}

template <PipelineStage Stage>
HResult DdiCreateTessellationShader(HDevice device, const u32* code, ddi::HShader handle,
                                    ddi::HRootSignature rootSignature, const ddi::TessellationSignatures* signatures) {
  return CreateShader(device, Stage, {code, AllOf(signatures)}, handle, rootSignature);
}

// With the code alone given, the signatures and the stream output description keep their defaults.
HResult DdiCreateComputeShader(HDevice device, const u32* code, ddi::HShader handle,
                               ddi::HRootSignature rootSignature) {
  return CreateShader(device, PipelineStage::Compute, {code}, handle, rootSignature);
}

// The code comes from inside the description, which therefore must not be null, and the shader is
// always a geometry one.
HResult DdiCreateStreamOutputShader(HDevice device, const ddi::StreamOutputDesc* desc, ddi::HShader handle,
                                    ddi::HRootSignature rootSignature, const ddi::StageSignatures* signatures) {
  return CreateShader(device, PipelineStage::Geometry, {desc->code, AllOf(signatures), desc}, handle, rootSignature);
}

// A pipeline that cannot be made is refused as such, whatever the cause.
HResult DdiCreatePipelineState(HDevice device, const ddi::CreatePipelineStateArgs* args, ddi::HPipelineState handle) {
  Owned<DdiPipelineState> pipeline = MakeOwned<DdiPipelineState>(DeviceOf(device));
  if (!pipeline || pipeline->Init(*args) != HResult::Ok) return HResult::Fail;
  return StoreObject(handle, std::move(pipeline));
}

// The size is known only after Save has gathered the sections, so the buffer is allocated after
// it. Both outputs are set last: a failure leaves them untouched, and on success the caller is
// handed the buffer.
HResult DdiSerializePipeline(HDevice, ddi::HPipelineState pipeline, size_t* size, void** blob) {
  ElfBlobWriter writer;
  QOR_TRY(ResultToHresult(ObjectOf<DdiPipelineState>(pipeline)->Save(writer)));
  void* bytes = DriverAlloc(writer.TotalSize());
  if (!bytes) return HResult::OutOfMemory;
  writer.Write(static_cast<std::byte*>(bytes));
  *size = writer.TotalSize();
  *blob = bytes;
  return HResult::Ok;
}

// A blob that is not this driver's is an invalid argument; a reader that cannot keep the blob's sections fails.
HResult DdiCreatePipelineFromBlob(HDevice device, const void* blob, size_t size, ddi::HPipelineState handle) {
  ElfBlobReader reader;
  const Status parsed = reader.Parse({static_cast<const std::byte*>(blob), size});
  // This has to come before the general conversion below, which would give running out of memory
  // its own result.
  if (parsed == Status::OutOfMemory) return HResult::Fail;
  QOR_TRY(ResultToHresult(parsed));
  Owned<DdiPipelineState> pipeline = MakeOwned<DdiPipelineState>(DeviceOf(device));
  if (!pipeline) return HResult::OutOfMemory;
  // A load that stops halfway leaves a partly filled pipeline, which is destroyed on return
  // without reaching the handle.
  QOR_TRY(ResultToHresult(pipeline->Load(reader)));
  return StoreObject(handle, std::move(pipeline));
}

// Tells the caller how much memory to provide for a state of fixed size; the create entries below
// then construct the record in it.
template <typename State>
size_t SizeOfState(HDevice) {
  return sizeof(State);
}

// The size depends on the description, so this entry cannot use SizeOfState. Creation must be
// given the same description, or the object may not fit the memory.
size_t DdiCalcElementLayoutSize(const ddi::ElementLayoutDesc& desc) { return DdiElementLayout::SizeFor(desc); }

void DdiCreateElementLayout(const ddi::ElementLayoutDesc& desc, ddi::HElementLayout handle) {
  // The object is built in the caller's memory, so there is no allocation that could fail and no
  // result to return.
  new (handle.memory) DdiElementLayout(desc);
}

void DdiCreateBlendState(const ddi::BlendDesc& desc, ddi::HBlendState handle) {
  // The auto(...) takes its type from what From returns, and the record is constructed directly in
  // the handle's memory.
  new (handle.memory) auto(DdiBlendState::From(desc));
}

// A pipeline is given its tests with its creation arguments; the record only keeps the description, whose depth write
// mask is 0 or 1 and so fits its low byte. What lies between the fields is zero.
void DdiCreateDepthStencilState(const ddi::DepthStencilDesc& desc, ddi::HDepthStencilState handle) {
  ddi::DepthStencilDesc record;
  // Clearing comes before the fields are set, as setting them one by one leaves the bytes between
  // them alone.
  std::memset(&record, 0, sizeof record);
  record.depthEnable = desc.depthEnable;
  record.depthWriteMask = u8(desc.depthWriteMask);
  record.depthFunc = desc.depthFunc;
  record.stencilEnable = desc.stencilEnable;
  record.frontEnable = desc.frontEnable;
  record.backEnable = desc.backEnable;
  record.stencilReadMask = desc.stencilReadMask;
  record.stencilWriteMask = desc.stencilWriteMask;
  record.front = desc.front;
  record.back = desc.back;
  // Copied as bytes, because a struct assignment need not carry over the zeros between the fields.
  std::memcpy(handle.memory, &record, sizeof record);
}

void DdiCreateRasterizerState(const ddi::RasterizerDesc& desc, ddi::HRasterizerState handle) {
  new (handle.memory) auto(DdiRasterizerState::From(desc));
}

}  // namespace

// The included list expands QOR_DEVICE_ENTRY once for each of its entries, so both macros must be
// defined before the include. QOR_IN_Pipeline hands its arguments through unchanged and is
// variadic so that they may contain commas.
void FillPipelineEntries(ddi::DeviceFuncs& funcs) {
#define QOR_IN_Pipeline(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/device_entries.def"
}

}  // namespace qor
