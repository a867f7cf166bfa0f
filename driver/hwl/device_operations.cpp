// The hardware layer's side of the core device's binding operations: each updates the hardware's image of what
// changed at once, and leaves to the draw-time commit what depends on several bindings together.
#include "driver/device/capability_queries.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/subresource_location.h"
#include "driver/hwl/tables/descriptor_reference.h"

namespace qor {
namespace {

// Counters from here on belong to the device; this one has a single kind of them.
constexpr u32 kFirstDeviceCounter = 0x60000000;
constexpr u32 kLastDeviceCounter = 0x60000001;
constexpr BitField kCounterVariant{0, 24};
constexpr u32 kCounterTypeU64 = 3;
constexpr u32 kConstantBytes = 16;

}  // namespace

HResult HwlDevice::GetHardwareCounterInfo(CounterInfo& info) {
  info = {.lastDeviceCounter = kLastDeviceCounter, .simultaneousCounters = 0, .parallelUnits = 1};
  return HResult::Ok;
}

// The device's counters count but are never active at once with others; they have no name to give.
HResult HwlDevice::CheckHardwareCounter(CheckCounterArgs& args) {
  if (args.counter < kFirstDeviceCounter || kCounterVariant.Get(args.counter) > 1) return HResult::InvalidArg;
  *args.type = kCounterTypeU64;
  *args.activeCounters = 0;
  if (args.description && args.descriptionLength) {
    args.description[0] = '\0';
    *args.descriptionLength = 1;
  }
  return HResult::Ok;
}

// A new geometry program must not see the writes of the last one's stream output still on their way.
void HwlDevice::MarkShaderDirty(StageCode stage) {
  if (stage == StageCode::Geometry) streamOutput_.Flush();
  CoreDevice::MarkShaderDirty(stage);
}

void HwlDevice::MarkConstantBufferDirty(StageCode stage, u32 slot) {
  pipelines_.MarkSlotChanged(stage, TableType::ConstantBuffers, slot);
  CoreDevice::MarkConstantBufferDirty(stage, slot);
  const ConstantBufferBinding& binding = Bindings().Stage(stage).constantBuffers.slots[slot];
  Resource* buffer = binding.buffer;
  if (!buffer || buffer->SubresourceCount() == 0) {
    constantBuffers_.SetDescriptor(stage, slot, {}, 0);
  } else {
    const u64 start = u64{binding.firstConstant} * kConstantBytes;
    const u64 size = buffer->Desc().width;
    const u64 bytes = start < size ? std::min<u64>(u64{binding.constantCount} * kConstantBytes, size - start) : 0;
    constantBuffers_.SetDescriptor(stage, slot, LocationIn(buffer->SubresourceAt(0), start), u32(bytes));
  }
  constantBuffers_.Commit(stage, slot);
}

void HwlDevice::MarkVertexBufferDirty(u32 slot) {
  pipelines_.MarkSlotChanged(StageCode::Vertex, TableType::VertexBuffers, slot);
  CoreDevice::MarkVertexBufferDirty(slot);
  const BufferBinding& binding = Bindings().vertexBuffers.slots[slot];
  inputAssembly_.SetVertexBuffer(binding.buffer, binding.offset, binding.stride, slot);
  resourceTable_.WriteEntries(kVertexBufferTable, slot, inputAssembly_.Descriptor(slot));
  inputAssembly_.ReferenceVertexBuffer(slot);
}

void HwlDevice::MarkIndexBufferDirty() {
  const BindingState& bindings = Bindings();
  inputAssembly_.SetIndexBuffer(bindings.indexBuffer.buffer, bindings.indexFormat, bindings.indexBuffer.offset);
  inputAssembly_.Emit();
}

void HwlDevice::MarkTopologyDirty() {
  pipelines_.SetPrimitiveTopology(Bindings().primitiveTopology);
  CoreDevice::MarkTopologyDirty();
}

void HwlDevice::MarkStreamOutputTargetDirty(u32 target) {
  const BufferBinding& binding = Bindings().streamOutputTargets[target];
  Resource* buffer = binding.buffer;
  if (buffer && buffer->SubresourceCount() != 0) {
    const std::optional<u32> offset =
        binding.offset == HwlStreamOutput::kAppend ? std::nullopt : std::optional(binding.offset);
    streamOutput_.SetTarget(target, buffer->SubresourceAt(0).Allocation(), u32(buffer->Desc().width), offset);
  } else {
    streamOutput_.ClearTarget(target);
  }
  pipelines_.MarkStreamOutputChanged();
  CoreDevice::MarkStreamOutputTargetDirty(target);
}

// The scissors follow the viewports, so they are written again at the next draw.
void HwlDevice::MarkViewportsDirty(u32 first, u32 count) {
  viewports_.Compute(first, count);
  viewports_.WriteViewports(first, count);
  viewports_.WriteGuardBand();
  MarkDirty(DirtyState::Scissors);
}

void HwlDevice::ClearViewports(u32 first, u32 count) {
  viewports_.Clear(first, count);
  MarkDirty(DirtyState::Scissors);
}

}  // namespace qor
