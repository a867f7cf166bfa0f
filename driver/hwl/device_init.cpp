// Bringing the hardware layer's device up, once the core device has its streams and managers.
#include "driver/hwl/draw_functions.h"
#include "driver/hwl/hwl_device.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

HResult HwlDevice::InitHardwareLayer() {
  const HResult created = CreateStateObjects();
  // The room is kept whether or not the objects could all be made, as the stream's modes are restored either way.
  Commands().AddClosingRoom(StreamMode::Registers, {{pm4::kEventDwords}});
  if (created == HResult::Ok) {
    SetDrawEntries(HwlDrawFunctions::Entries());
    rasterState_.Init(Settings());
    if (UsesRegisterShadow(Settings())) EmitInitialState();
  }
  // The blit client's own resources, made before this, do not choose the views' filter quality.
  SetTextureFilterQuality(0);
  return created;
}

HResult HwlDevice::CreateStateObjects() {
  // No preamble can be written until all of these exist.
  const ModeScope noMode(Commands());
  QOR_TRY(resourceTable_.Init());
  QOR_TRY(InitAllocationRing());
  streamOutput_.Init();
  QOR_TRY(pipelines_.Init());
  initialState_.Init();
  QOR_TRY(registerShadow_.Init());
  if (NeedsBackedNullBuffers()) nullBuffer_ = registerShadow_.Allocation();
  constantBuffers_.Init();
  if (Settings().profilerEnable) {
    assert(makeProfiler_);
    profiler_ = makeProfiler_(*this);
    if (!profiler_) return HResult::OutOfMemory;
    SetProfilerObject(profiler_->ClientObject());
  }
  if (Device().Level() < InterfaceLevel::D3d11) return HResult::Ok;
  const bool shared = Device().Has(DeviceFlag::Shared);
  if (!shared) counterRange_ = QueryUavCounterRange();
  const CounterMemoryRange counters = shared ? GetLinkedUavCounterRange() : counterRange_;
  return uavCounters_.Init(counters.base, counters.bytes);
}

HResult HwlDevice::InitAllocationRing() {
  const SettingsBlock& settings = Settings();
  AllocationDescriptor descriptor{.size = settings.tableRingAllocationBytes,
                                  .alignment = 64,
                                  .flags = AllocationFlag::Flag54,
                                  .segments = UnpackSegmentList(settings.tableSegments)};
  // Without the constant engine it is the CPU that fills the tables.
  descriptor.flags.Set(AllocationFlag::CpuVisible, !Commands().HasConstantEngine());
  return allocationRing_.emplace(Memory()).Init(descriptor, settings.tableRingInitialCount, settings.tableRingMaxCount);
}

// The older packet set takes the range that the adapter gives; otherwise the kernel-mode driver grants memory from the
// start, and one that does not answer grants the default.
HwlDevice::CounterMemoryRange HwlDevice::QueryUavCounterRange() const {
  constexpr u32 kDefaultBytes = 4096;
  CounterMemoryRange range;
  if (Settings().oldPacketSet) {
    const ChipRegisters& registers = Device().GetAdapter().Chip().registers;
    range = {registers.counterMemoryBase, registers.counterMemorySize};
  } else {
    CounterMemoryEscape escape;
    (void)Device().SendEscape(&escape);
    range.bytes = escape.bytes;
  }
  if (range.bytes == 0) range.bytes = kDefaultBytes;
  return range;
}

// A device that shares its companion's contexts is granted no memory of its own: the device at the end of the line of
// sharing companions owns the contexts, and the memory.
HwlDevice::CounterMemoryRange HwlDevice::GetLinkedUavCounterRange() const {
  const DdiDevice* owner = Device().Companion();
  while (owner->Has(DeviceFlag::Shared)) owner = owner->Companion();
  return static_cast<const HwlDevice&>(owner->Core()).counterRange_;
}

}  // namespace qor
