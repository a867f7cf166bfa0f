// The command-list table, and the device's entries for lists and their allocators.
#include "driver/d3d12/passes/entries.h"
#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device_entries.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/resource/resource.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

using ddi::HCommandList;

DdiCommandList& ListOf(HCommandList list) { return *ObjectOf<DdiCommandList>(list); }

HResult DdiCreateCommandAllocator(ddi::HDevice device, const ddi::CreateCommandAllocatorArgs* args,
                                  ddi::HCommandAllocator handle) {
  Owned<DdiCommandAllocator> allocator = MakeOwned<DdiCommandAllocator>();
  if (allocator) QOR_TRY(allocator->Init(DeviceOf(device), *args));
  return StoreObject(handle, std::move(allocator));
}

Owned<DdiCommandList> CreateDdiCommandList(Ddi12Device& device, const ddi::CreateCommandListArgs& args) {
  const std::optional<EngineKind> engine = SelectEngineKind(device.Settings(), args.queueFlags);
  if (!engine) return nullptr;
  Owned<DdiCommandList> list = MakeOwned<DdiCommandList>(device, FirstGpuOf(args.nodeMask), *engine, args);
  if (!list) return nullptr;
  list->Reset(*ObjectOf<DdiCommandAllocator>(args.allocator), args.flags);
  return list->Hwl().Error() == HResult::Ok ? std::move(list) : nullptr;
}

HResult DdiCreateCommandList(ddi::HDevice handle, const ddi::CreateCommandListArgs* args) {
  if (ToUnderlying(args->type) >= ddi::kCommandListTypeCount) return HResult::InvalidArg;
  Ddi12Device& device = DeviceOf(handle);
  Owned<DdiCommandList> list = CreateDdiCommandList(device, *args);
  device.Front().CoreLayer().setCommandListTable(args->runtimeHandle, device.GetAdapter().CommandListTable(args->type));
  return StoreObject(args->list, std::move(list));
}

void DdiResetCommandList(HCommandList handle, const ddi::ResetCommandListArgs* args) {
  DdiCommandList* list = ObjectOf<DdiCommandList>(handle);
  const DdiCommandAllocator* allocator = args ? ObjectOf<DdiCommandAllocator>(args->allocator) : nullptr;
  if (list && allocator) list->Reset(*allocator, args->flags);
}

void DdiDrawInstanced(HCommandList handle, u32 vertexCount, u32 instanceCount, u32 startVertex, u32 startInstance) {
  DdiCommandList& list = ListOf(handle);
  if (list.PrepareDraw()) list.Hwl().DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
}

void DdiDrawIndexedInstanced(HCommandList handle, u32 indexCount, u32 instanceCount, u32 startIndex, i32 baseVertex,
                             u32 startInstance) {
  DdiCommandList& list = ListOf(handle);
  if (list.PrepareDraw())
    list.Hwl().DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void DdiDispatch(HCommandList handle, u32 x, u32 y, u32 z) {
  DdiCommandList& list = ListOf(handle);
  if (list.PrepareDispatch()) list.Hwl().Dispatch(x, y, z);
}

void DdiSetPredication(HCommandList list, ddi::BufferPlacement value, ddi::PredicationOp op) {
  ListOf(list).Hwl().SetPredication(AddressOf(value), op);
}

template <BindPoint Point>
struct RootEntries {
  static void SetSignature(HCommandList list, ddi::HRootSignature signature) {
    ListOf(list).SetRootSignature(Point, ObjectOf<DdiDescriptorLayout>(signature));
  }
  static void SetTable(HCommandList list, u32 parameter, ddi::GpuDescriptor table) {
    ListOf(list).SetRootArgument(Point, parameter, 0, {Low32(table.address), High32(table.address)});
  }
  static void SetConstant(HCommandList list, u32 parameter, u32 value, u32 offset) {
    ListOf(list).SetRootArgument(Point, parameter, offset, {value});
  }
  static void SetConstants(HCommandList list, u32 parameter, u32 count, const u32* values, u32 offset) {
    ListOf(list).SetRootArgument(Point, parameter, offset, std::span(values, count));
  }
  static void SetConstantBuffer(HCommandList handle, u32 parameter, GpuAddress address) {
    DdiCommandList& list = ListOf(handle);
    list.SetRootArgument(Point, parameter, 0, BuildConstantBufferDescriptor(list.Hwl().Device().Chip(), address));
  }
  static void SetBuffer(HCommandList handle, u32 parameter, GpuAddress address) {
    DdiCommandList& list = ListOf(handle);
    list.SetRootArgument(Point, parameter, 0, BuildRootBufferDescriptor(list.Hwl().Device().Chip(), address));
  }
};

void FillRootEntries(ddi::CommandListFuncs& funcs) {
  using Compute = RootEntries<BindPoint::Compute>;
  funcs.setComputeRootSignature = Compute::SetSignature;
  funcs.setComputeRootTable = Compute::SetTable;
  funcs.setComputeRootConstant = Compute::SetConstant;
  funcs.setComputeRootConstants = Compute::SetConstants;
  funcs.setComputeRootCbv = Compute::SetConstantBuffer;
  funcs.setComputeRootSrv = funcs.setComputeRootUav = Compute::SetBuffer;

  using Graphics = RootEntries<BindPoint::Graphics>;
  funcs.setGraphicsRootSignature = Graphics::SetSignature;
  funcs.setGraphicsRootTable = Graphics::SetTable;
  funcs.setGraphicsRootConstant = Graphics::SetConstant;
  funcs.setGraphicsRootConstants = Graphics::SetConstants;
  funcs.setGraphicsRootCbv = Graphics::SetConstantBuffer;
  funcs.setGraphicsRootSrv = funcs.setGraphicsRootUav = Graphics::SetBuffer;

  funcs.clearRootArguments = [](HCommandList list) { ListOf(list).ClearRootArguments(); };
  // A table's argument is its whole address, so the hardware needs to know of no heap.
  funcs.setDescriptorHeaps = [](HCommandList, u32, const ddi::HDescriptorHeap*) {};
}

void FillStateEntries(ddi::CommandListFuncs& funcs) {
  funcs.setPipelineState = [](HCommandList list, ddi::HPipelineState pipeline) {
    ListOf(list).SetPipelineState(ObjectOf<DdiPipelineState>(pipeline));
  };
  funcs.setTopology = [](HCommandList list, ddi::Topology topology) { ListOf(list).SetTopology(topology); };
  funcs.setViewports = [](HCommandList list, u32 count, const ddi::Viewport* viewports) {
    ListOf(list).SetViewports({viewports, count});
  };
  funcs.setScissorRects = [](HCommandList list, u32 count, const ddi::Rect* rects) {
    ListOf(list).SetScissorRects({rects, count});
  };
  funcs.setBlendFactor = [](HCommandList list, const float factor[4]) {
    ListOf(list).SetBlendFactor(std::span<const float, 4>(factor, 4));
  };
  funcs.setStencilRef = [](HCommandList list, u32 reference) { ListOf(list).SetStencilRef(u8(reference)); };
  funcs.setIndexBuffer = [](HCommandList list, const ddi::IndexBufferView* view) { ListOf(list).SetIndexBuffer(view); };
  funcs.setVertexBuffers = [](HCommandList list, u32 first, u32 count, const ddi::VertexBufferView* views) {
    ListOf(list).SetVertexBuffers(first, count, views);
  };
  funcs.setStreamOutputTargets = [](HCommandList list, u32 first, u32 count, const ddi::StreamOutputView* views) {
    ListOf(list).SetStreamOutputTargets(first, count, views);
  };
  funcs.setRenderTargets = [](HCommandList list, u32 count, const ddi::CpuDescriptor* targets, ddi::Bool contiguous,
                              const ddi::CpuDescriptor* depthStencil) {
    ListOf(list).SetRenderTargets(count, targets, contiguous, depthStencil);
  };
  funcs.setPredication = DdiSetPredication;
}

}  // namespace

void FillCommandListEntries(ddi::DeviceFuncs& funcs) {
  funcs.calcCommandAllocatorSize = funcs.calcCommandListSize = CalcPointerSize;
  funcs.createCommandAllocator = DdiCreateCommandAllocator;
  funcs.destroyCommandAllocator = DestroyObject<DdiCommandAllocator>;
  funcs.resetCommandAllocator = [](ddi::HCommandAllocator allocator) {
    ObjectOf<DdiCommandAllocator>(allocator)->Reset();
  };
  funcs.createCommandList = DdiCreateCommandList;
  funcs.destroyCommandList = DestroyObject<DdiCommandList>;
}

void FillCommandListFuncs(const DdiSettings& settings, ddi::CommandListFuncs& funcs) {
  funcs.close = [](HCommandList list) { ListOf(list).Close(); };
  funcs.reset = DdiResetCommandList;
  funcs.drawInstanced = DdiDrawInstanced;
  funcs.drawIndexedInstanced = DdiDrawIndexedInstanced;
  funcs.dispatch = DdiDispatch;
  funcs.executeBundle = [](HCommandList list, HCommandList bundle) { ListOf(list).ExecuteBundle(ListOf(bundle)); };
  funcs.setMarker = [](HCommandList list, const u64*) { ListOf(list).SetMarker(); };
  // Keeping the contents is one way of leaving them undefined.
  funcs.discardResource = [](HCommandList, ddi::HResource) {};
  FillStateEntries(funcs);
  FillRootEntries(funcs);
  FillPassEntries(settings, funcs);
}

}  // namespace qor
