// The device table, and those of its entries that belong to no kind of object; and the checks that each table's list
// matches the table.
#include "driver/d3d12/device_entries.h"

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/entries.h"
#include "driver/d3d12/thunks.h"

namespace qor {
namespace {

// The driver only keeps what the runtime gave it: the first value of each entry, for the device that made the list.
struct DdiValueList {
  explicit DdiValueList(Ddi12Device& owner) : device(owner) {}
  Ddi12Device& device;
  Vector<u64> values;
};

HResult DdiCreateValueList(Ddi12Device& device, const ddi::ValueListDesc& desc, ddi::HValueList handle) {
  Owned<DdiValueList> list = MakeOwned<DdiValueList>(device);
  if (!list) return HResult::Fail;
  for (const ddi::ValueListEntry& entry : std::span(desc.entries, desc.count)) {
    if (!list->values.PushBack(entry.value)) return HResult::Fail;
  }
  return StoreObject(handle, std::move(list));
}

void DdiCheckFormatSupport(Ddi12Device& device, DxgiFormat format, u32* support) {
  device.FormatSupport().CheckFormatSupport(format, *support);
}

u32 DdiCheckMultisampleQualityLevels(Ddi12Device& device, DxgiFormat format, u32 sampleCount, u32 flags, u32* levels) {
  return *levels = device.FormatSupport().CheckMultisampleQualityLevels(format, sampleCount, flags);
}

void DdiQueryNodeMap(const Ddi12Device& device, u32 count, u32* nodes) {
  for (u32 i = 0; i < count; ++i) nodes[i] = i < device.GpuCount() && (device.Settings().nodeMask >> i & 1) ? i : ~0u;
}

u32 DdiAnswerZero(u32* answer) { return *answer = 0; }

// A table's list holds each of its entries once, in the table's order.
template <typename Table>
constexpr bool ListsEveryEntry(std::initializer_list<size_t> indices) {
  size_t expected = 0;
  for (size_t index : indices) {
    if (index != expected++) return false;
  }
  return expected * sizeof(void*) == sizeof(Table);
}

static_assert(ListsEveryEntry<ddi::DeviceFuncs>({
#define QOR_DEVICE_ENTRY(index, area, field, operation) index,
#include "driver/d3d12/device_entries.def"
}));
#define QOR_DEVICE_ENTRY(index, area, field, operation) \
  static_assert(offsetof(ddi::DeviceFuncs, field) == index * sizeof(void*));
#include "driver/d3d12/device_entries.def"

static_assert(ListsEveryEntry<ddi::CommandListFuncs>({
#define QOR_LIST_ENTRY(index, area, field, operation) index,
#include "driver/d3d12/command_list_entries.def"
}));
#define QOR_LIST_ENTRY(index, area, field, operation) \
  static_assert(offsetof(ddi::CommandListFuncs, field) == index * sizeof(void*));
#include "driver/d3d12/command_list_entries.def"

static_assert(ListsEveryEntry<ddi::CommandQueueFuncs>({
#define QOR_QUEUE_ENTRY(index, area, field, operation) index,
#include "driver/d3d12/command_queue_entries.def"
}));
#define QOR_QUEUE_ENTRY(index, area, field, operation) \
  static_assert(offsetof(ddi::CommandQueueFuncs, field) == index * sizeof(void*));
#include "driver/d3d12/command_queue_entries.def"

}  // namespace

void FillDeviceFuncs(const DdiSettings& settings, ddi::DeviceFuncs& funcs) {
#define QOR_IN_Device(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/device_entries.def"
  FillQueueEntries(funcs);
  FillCommandListEntries(funcs);
  FillPipelineEntries(funcs);
  FillPassEntries(funcs);
  FillResourceEntries(funcs);
  FillDescriptorEntries(settings, funcs);
}

}  // namespace qor
