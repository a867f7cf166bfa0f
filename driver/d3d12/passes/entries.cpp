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
#include "driver/front/settings/ddi_settings.h"
#include "driver/memory/gpu_allocation.h"

namespace qor {
namespace {

using ddi::DescriptorHeapType;

// The entry for an operation that takes the list itself, and otherwise what the runtime gives.
template <auto Operation, typename... Args>
void OnList(ddi::HCommandList list, Args... args) {
  Operation(*ObjectOf<DdiCommandList>(list), args...);
}

template <auto Operation, DescriptorHeapType Type, typename... Args>
void OnListLocked(ddi::HCommandList list, Args... args) {
  LockGuard guard(DescriptorLock(Type));
  OnList<Operation>(list, args...);
}

template <auto Operation, DescriptorHeapType Type, typename Entry>
void FillClearEntry(Entry& entry, bool locked) {
  entry = locked ? Entry(OnListLocked<Operation, Type>) : Entry(OnList<Operation>);
}

void DdiPresent(ddi::HCommandList, ddi::HCommandQueue queue, const ddi::PresentArgs* args, ddi::PresentResult* result) {
  const auto allocationOf = [](const ddi::PresentSurface& surface) {
    const GpuAllocation* allocation = FindResourceAllocation(surface.resource, surface.subresource);
    return allocation ? allocation->GetKernelHandle() : 0;
  };
  *result = {args->sourceCount != 0 ? allocationOf(args->sources[args->sourceCount - 1]) : 0,
             allocationOf(args->destination), ObjectOf<DdiCommandQueue>(queue)->Hwl().Context()};
}

HResult DdiCreateCommandSignature(ddi::HDevice, const ddi::CommandSignatureDesc* desc, ddi::HCommandSignature handle) {
  Owned<DdiCommandSignature> signature = MakeOwned<DdiCommandSignature>();
  if (!signature) return HResult::OutOfMemory;
  QOR_TRY(signature->Init(*desc));
  return StoreObject(handle, std::move(signature));
}

}  // namespace

void FillPassEntries(ddi::DeviceFuncs& funcs) {
  funcs.calcCommandSignatureSize = CalcPointerSize;
  funcs.createCommandSignature = DdiCreateCommandSignature;
  funcs.destroyCommandSignature = DestroyObject<DdiCommandSignature>;
}

void FillPassEntries(const DdiSettings& settings, ddi::CommandListFuncs& funcs) {
  const bool locked = settings.lockedEntries;
  FillClearEntry<ClearUavUint, DescriptorHeapType::CbvSrvUav>(funcs.clearUavUint, locked);
  FillClearEntry<ClearUavFloat, DescriptorHeapType::CbvSrvUav>(funcs.clearUavFloat, locked);
  FillClearEntry<ClearRenderTargetView, DescriptorHeapType::RenderTarget>(funcs.clearRenderTargetView, locked);
  FillClearEntry<ClearDepthStencilView, DescriptorHeapType::DepthStencil>(funcs.clearDepthStencilView, locked);

  funcs.copyBufferRegion = OnList<CopyBufferRegion>;
  funcs.copyTextureRegion = OnList<CopyTextureRegion>;
  funcs.copyResource = OnList<CopyWholeResource>;
  funcs.copyTiles = OnList<CopyTiles>;
  funcs.blt = OnList<Blt>;
  funcs.resolveSubresource = OnList<ResolveSubresource>;

  funcs.resourceBarrier = OnList<ResourceBarriers>;
  funcs.executeIndirect = OnList<ExecuteIndirect>;
  funcs.present = DdiPresent;
  funcs.beginQuery = OnList<BeginQuery>;
  funcs.endQuery = OnList<EndQuery>;
  funcs.resolveQueryData = OnList<ResolveQueryData>;
}

void FillPassEntries(ddi::CommandQueueFuncs& funcs) {
  funcs.updateTileMappings = UpdateTileMappings;
  funcs.copyTileMappings = CopyTileMappings;
}

}  // namespace qor
