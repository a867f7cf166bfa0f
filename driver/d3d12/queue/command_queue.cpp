// Command queues, with their entries in the device table and the queue table.
#include "driver/d3d12/queue/command_queue.h"

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device_entries.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/entries.h"
#include "driver/d3d12/thunks.h"

namespace qor {

Owned<DdiCommandQueue> DdiCommandQueue::Create(Ddi12Device& device, const ddi::CreateCommandQueueArgs& args) {
  const u32 gpu = FirstGpuOf(args.nodeMask);
  const std::optional<EngineKind> engine = SelectEngineKind(device.Settings(), args.flags);
  const std::optional<u32> slot = engine ? device.Engines(gpu).Acquire(*engine) : std::nullopt;
  if (!slot) return nullptr;
  // From here the queue owns the slot, and its destructor gives it back, also when Init fails
  // below. Only a queue that could not be made leaves the slot to be released by hand.
  Owned<DdiCommandQueue> queue = MakeOwned<DdiCommandQueue>(device, gpu, *slot, args.runtimeHandle);
  if (!queue) device.Engines(gpu).Release(*slot);
  return queue && queue->hwl_.Init() == HResult::Ok ? std::move(queue) : nullptr;
}

DdiCommandQueue::~DdiCommandQueue() { device_.Engines(gpu_).Release(engineSlot_); }

// A submission names the marker buffers of its first list only, so lists with markers are not chained. Lists are
// chained only when the setting is exactly 1.
HResult DdiCommandQueue::Execute(std::span<const ddi::HCommandList> lists) {
  const auto hasMarkers = [](ddi::HCommandList list) { return ObjectOf<DdiCommandList>(list)->HasMarkers(); };
  const bool chains = device_.Settings().chainCommandLists == 1 && std::ranges::none_of(lists, hasMarkers);
  // Without chaining, the limit of 1 makes each list a submission of its own.
  const u32 maxLength = chains ? hwl_.MaxChainLength() : 1;
  chain_.Clear();
  for (ddi::HCommandList handle : lists) {
    HwlZuCmdList* list = &ObjectOf<DdiCommandList>(handle)->Hwl();
    // A list can stand in a chain only once, because it has one fence word and one link to a
    // successor. With a limit of 4, the lists A, B, A go out as {A, B} and then {A}; the second
    // Submit waits for the first run of A before it patches A again.
    if (chain_.size() == maxLength || std::ranges::count(chain_, list) != 0) {
      QOR_TRY(hwl_.Submit(chain_));
      chain_.Clear();
    }
    if (!chain_.PushBack(list)) return HResult::OutOfMemory;
  }
  // Submit requires at least one list, so an empty call ends here without one.
  return chain_.empty() ? HResult::Ok : hwl_.Submit(chain_);
}

namespace {

HResult DdiCreateCommandQueue(Ddi12Device& device, const ddi::CreateCommandQueueArgs& args, ddi::HCommandQueue queue) {
  return StoreObject(queue, DdiCommandQueue::Create(device, args));
}

void DdiExecuteCommandLists(DdiCommandQueue& queue, u32 count, const ddi::HCommandList* lists) {
  // The entry returns nothing, so a failure is passed to SetError of the device's front instead.
  if (const HResult result = queue.Execute({lists, count}); Failed(result)) queue.Device().Front().SetError(result);
}

}  // namespace

void FillQueueEntries(ddi::DeviceFuncs& funcs) {
#define QOR_IN_Queue(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/device_entries.def"
}

void FillCommandQueueFuncs(const DdiSettings&, ddi::CommandQueueFuncs& funcs) {
#define QOR_IN_Queue(...) __VA_ARGS__
#define QOR_QUEUE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/command_queue_entries.def"
  FillPassEntries(funcs);
}

}  // namespace qor
