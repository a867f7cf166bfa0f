// The device table, and those of its entries that belong to no kind of object.
#include "driver/d3d12/device_entries.h"

#include "common/bits.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/entries.h"

namespace qor {
namespace {

// The driver only keeps what the runtime gave it.
struct DdiValueList {
  Vector<u64> values;
  bool flag = false;
};

HResult DdiCreateValueList(ddi::HDevice, const ddi::ValueListDesc* desc, ddi::HValueList handle) {
  Owned<DdiValueList> list = MakeOwned<DdiValueList>();
  if (!list) return HResult::Fail;
  for (const ddi::ValueListEntry& entry : std::span(desc->entries, desc->count)) {
    if (!list->values.PushBack(entry.value)) return HResult::Fail;
    list->flag = Bit<0>(entry.flags);
  }
  return StoreObject(handle, std::move(list));
}

void DdiCheckFormatSupport(ddi::HDevice device, DxgiFormat format, u32* support) {
  DeviceOf(device).FormatSupport().CheckFormatSupport(format, *support);
}

u32 DdiCheckMultisampleQualityLevels(ddi::HDevice device, DxgiFormat format, u32 sampleCount, u32 flags, u32* levels) {
  return *levels = DeviceOf(device).FormatSupport().CheckMultisampleQualityLevels(format, sampleCount, flags);
}

void DdiQueryNodeMap(ddi::HDevice handle, u32 count, u32* nodes) {
  const Ddi12Device& device = DeviceOf(handle);
  for (u32 i = 0; i < count; ++i) nodes[i] = i < device.GpuCount() && (device.Settings().nodeMask >> i & 1) ? i : ~0u;
}

}  // namespace

void FillDeviceFuncs(const DdiSettings& settings, ddi::DeviceFuncs& funcs) {
  funcs.checkFormatSupport = DdiCheckFormatSupport;
  funcs.checkMultisampleQualityLevels = DdiCheckMultisampleQualityLevels;
  funcs.calcValueListSize = CalcPointerSize;
  funcs.createValueList = DdiCreateValueList;
  funcs.destroyValueList = DestroyObject<DdiValueList>;
  funcs.queryNodeMap = DdiQueryNodeMap;
  funcs.entry84 = funcs.entry85 = funcs.entry88 = [](ddi::HDevice) { return 0u; };
  funcs.entry87 = [](ddi::HDevice, u32* answer) { return *answer = 0; };

  FillQueueEntries(funcs);
  FillCommandListEntries(funcs);
  FillPipelineEntries(funcs);
  FillPassEntries(funcs);
  FillResourceEntries(funcs);
  FillDescriptorEntries(settings, funcs);
}

}  // namespace qor
