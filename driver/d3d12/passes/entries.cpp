/*
 * Fills the device, command list and command queue tables with the entries that belong to the
 * passes. Each FillPassEntries defines an entry macro, and QOR_IN_Pass to let its arguments
 * through, and then includes a list that expands inside the function body into the assignments.
 * The local functions above them adapt entries that have handles to look up or an object to make.
 */
#include "driver/d3d12/passes/entries.h"

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/clear/clears.h"
#include "driver/d3d12/passes/copy/copy_commands.h"
#include "driver/d3d12/passes/indirect/command_signature.h"
#include "driver/d3d12/passes/queries.h"
#include "driver/d3d12/passes/tiles/tiles.h"
#include "driver/d3d12/passes/transitions.h"
#include "driver/d3d12/queue/command_queue.h"
#include "driver/d3d12/resource/views.h"
#include "driver/d3d12/thunks.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/services/settings/ddi_settings.h"

namespace qor {
namespace {

using ddi::DescriptorHeapType;

// Records no copy here: it reports the kernel handles of the last source and of the destination,
// with the queue's context. Of three sources, the one at index 2 counts; no sources, or a surface
// without an allocation, give a handle of 0.
void DdiPresent(ddi::HCommandList list, ddi::HCommandQueue queue, const ddi::PresentArgs* args,
                ddi::PresentResult* result) {
  const auto allocationOf = [](const ddi::PresentSurface& surface) {
    const GpuAllocation* allocation = FindResourceAllocation(surface.resource, surface.subresource);
    return allocation ? allocation->GetKernelHandle() : 0;
  };
  *result = {args->sourceCount != 0 ? allocationOf(args->sources[args->sourceCount - 1]) : 0,
             allocationOf(args->destination), ObjectOf<DdiCommandQueue>(queue)->Hwl().Context()};
  ObjectOf<DdiCommandList>(list)->MarkPresenting();
}

// A signature that cannot be made answers why.
HResult DdiCreateCommandSignature(ddi::HDevice, const ddi::CommandSignatureDesc* desc, ddi::HCommandSignature handle) {
  // The signature is stored in the handle only once Init has accepted the description; until then
  // it is owned here.
  Owned<DdiCommandSignature> signature = MakeOwned<DdiCommandSignature>();
  if (!signature) return HResult::OutOfMemory;
  QOR_TRY(signature->Init(*desc));
  return StoreObject(handle, std::move(signature));
}

}  // namespace

void FillPassEntries(ddi::DeviceFuncs& funcs) {
#define QOR_IN_Pass(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/device_entries.def"
}

void FillPassEntries(const DdiSettings& settings, ddi::CommandListFuncs& funcs) {
#define QOR_IN_Pass(...) __VA_ARGS__
#define QOR_LIST_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
// Only locked entries use the settings, whose lockedEntries go to the thunk along with the entry's
// lock.
#define QOR_LIST_LOCKED_ENTRY(index, area, field, operation, lock) \
  QOR_AREA_LOCKED_THUNK(funcs, area, field, operation, lock, settings.lockedEntries)
#include "driver/d3d12/command_list_entries.def"
}

void FillPassEntries(ddi::CommandQueueFuncs& funcs) {
#define QOR_IN_Pass(...) __VA_ARGS__
#define QOR_QUEUE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/command_queue_entries.def"
}

}  // namespace qor
