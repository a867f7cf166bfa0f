// The device table's entries for heaps, resources, residency and descriptors.
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device_entries.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/resource/residency.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/d3d12/resource/views.h"

namespace qor {
namespace {

using ddi::DescriptorHeapType;

template <typename T, typename Desc, typename Handle>
HResult DdiCreateHeap(ddi::HDevice device, const Desc* desc, Handle handle) {
  Owned<T> heap = MakeOwned<T>();
  if (!heap) return HResult::OutOfMemory;
  QOR_TRY(heap->Init(DeviceOf(device), *desc));
  return StoreObject(handle, std::move(heap));
}

template <auto Operation, typename Args>
HResult DdiResidency(ddi::HDevice device, Args* args) {
  return Operation(DeviceOf(device), *args);
}

HResult DdiCreateHeapAndResource(ddi::HDevice device, const ddi::HeapDesc* heapDesc, ddi::HHeap heap,
                                 RuntimeHandle runtimeHandle, const ddi::ResourceDesc* desc, ddi::HResource resource) {
  return CreateHeapAndResource(DeviceOf(device), heapDesc, heap, runtimeHandle, desc, resource);
}

HResult DdiOpenHeapAndResource(ddi::HDevice device, const ddi::OpenHeapArgs* args, ddi::HHeap heap,
                               RuntimeHandle runtimeHandle, ddi::HResource resource) {
  return OpenHeapAndResource(DeviceOf(device), *args, heap, runtimeHandle, resource);
}

void DdiDestroyHeapAndResource(ddi::HDevice, ddi::HHeap heap, ddi::HResource resource) {
  Delete(ObjectOf<DdiResource>(resource));
  Delete(ObjectOf<DdiHeap>(heap));
}

HResult DdiMapHeap(ddi::HDevice, ddi::HHeap heap, void** data) {
  *data = ObjectOf<DdiHeap>(heap)->Memory().Map();
  return *data ? HResult::Ok : HResult::Fail;
}

void DdiGetMipPacking(ddi::HDevice, ddi::HResource handle, u32* packedMips, u32* packedTiles) {
  const ResourceLayout& layout = HwlResourceOf(handle)->Layout();
  if (!layout.desc.Has(LayoutDescFlag::Reserved)) return;
  *packedMips = layout.desc.mipCount - std::min(layout.desc.mipCount, layout.tiling.standardMips);
  *packedTiles = layout.tiling.packedTiles;
}

void DdiGetSubresourceLayout(ddi::HDevice, ddi::HResource handle, u32 subresource, ddi::SubresourceLayout* layout) {
  const HwlZuResource& resource = *HwlResourceOf(handle);
  const SubresourceIndex index = resource.Split(subresource);
  const MipLayout& mip = resource.Mip(index.mip);
  // Stencil takes one byte a pixel.
  const u64 rowPitch = index.plane == 1 && resource.HasStencilPlane() ? mip.pitch : mip.rowPitch;
  const u32 rowHeight = IsBlockCompressed(resource.Desc().formatClass) ? kBlockExtent : 1;
  *layout = {resource.Address(index) - resource.Address(), rowPitch,
             rowPitch * DivRoundUp(mip.alignedHeight, rowHeight)};
}

u32 DdiGetExistingAllocationInfo(ddi::HDevice, ddi::HResource handle, ddi::ResourceAllocationInfo* info,
                                 u32* allocation) {
  const DdiResource& resource = *ObjectOf<DdiResource>(handle);
  *info = resource.AllocationInfo();
  return *allocation = resource.Memory().GetKernelHandle();
}

// Views are built for the first GPU, whichever reads them.
template <auto Create, typename Desc>
void DdiCreateView(ddi::HDevice device, const Desc* desc, ddi::CpuDescriptor dst) {
  Create(DeviceOf(device).Gpu(0), desc, dst);
}

template <auto Create, DescriptorHeapType Type, typename Desc>
void DdiCreateViewLocked(ddi::HDevice device, const Desc* desc, ddi::CpuDescriptor dst) {
  LockGuard guard(DescriptorLock(Type));
  DdiCreateView<Create>(device, desc, dst);
}

template <auto Create, DescriptorHeapType Type, typename Entry>
void FillViewEntry(Entry& entry, bool locked) {
  entry = locked ? Entry(DdiCreateViewLocked<Create, Type>) : Entry(DdiCreateView<Create>);
}

template <bool Locked>
void DdiCopyDescriptors(ddi::HDevice, u32 dstCount, const ddi::CpuDescriptor* dstStarts, const u32* dstSizes,
                        u32 srcCount, const ddi::CpuDescriptor* srcStarts, const u32* srcSizes,
                        DescriptorHeapType type) {
  std::optional<LockGuard> guard;
  if (Locked) guard.emplace(DescriptorLock(type));
  CopyDescriptors({dstCount, dstStarts, dstSizes}, {srcCount, srcStarts, srcSizes}, type);
}

template <bool Locked>
void DdiCopyDescriptorsSimple(ddi::HDevice device, u32 count, ddi::CpuDescriptor dst, ddi::CpuDescriptor src,
                              DescriptorHeapType type) {
  DdiCopyDescriptors<Locked>(device, 1, &dst, &count, 1, &src, &count, type);
}

}  // namespace

void FillResourceEntries(ddi::DeviceFuncs& funcs) {
  funcs.calcHeapAndResourceSizes = funcs.calcOpenedHeapAndResourceSizes = [](ddi::HDevice device) {
    return ddi::HeapAndResourceSizes{CalcPointerSize(device), CalcPointerSize(device)};
  };
  funcs.createHeapAndResource = DdiCreateHeapAndResource;
  funcs.openHeapAndResource = DdiOpenHeapAndResource;
  funcs.destroyHeapAndResource = DdiDestroyHeapAndResource;
  funcs.mapHeap = DdiMapHeap;
  funcs.unmapHeap = [](ddi::HDevice, ddi::HHeap heap) { ObjectOf<DdiHeap>(heap)->Memory().Unmap(); };

  funcs.getResourceGpuAddress = [](ddi::HDevice, ddi::HResource resource) {
    return HwlResourceOf(resource)->Address();
  };
  funcs.getResourceAllocationInfo = [](ddi::HDevice device, const ddi::ResourceDesc* desc,
                                       ddi::ResourceAllocationInfo* info) {
    *info = GetResourceAllocationInfo(DeviceOf(device), *desc);
  };
  funcs.getExistingAllocationInfo = DdiGetExistingAllocationInfo;
  funcs.getSubresourceLayout = DdiGetSubresourceLayout;
  funcs.getMipPacking = DdiGetMipPacking;

  funcs.makeResident = DdiResidency<MakeResident>;
  funcs.evict = DdiResidency<Evict>;
  funcs.offer = DdiResidency<Offer>;
  funcs.reclaim = DdiResidency<Reclaim>;

  funcs.calcQueryHeapSize = CalcPointerSize;
  funcs.createQueryHeap = DdiCreateHeap<DdiQueryHeap>;
  funcs.destroyQueryHeap = DestroyObject<DdiQueryHeap>;
}

void FillDescriptorEntries(const DdiSettings& settings, ddi::DeviceFuncs& funcs) {
  funcs.calcDescriptorHeapSize = CalcPointerSize;
  funcs.createDescriptorHeap = DdiCreateHeap<DdiDescriptorHeap>;
  funcs.destroyDescriptorHeap = DestroyObject<DdiDescriptorHeap>;
  funcs.getDescriptorSize = [](ddi::HDevice, DescriptorHeapType type) { return DescriptorSizeOf(type); };
  funcs.getHeapCpuStart = [](ddi::HDevice, ddi::HDescriptorHeap heap) {
    return ObjectOf<DdiDescriptorHeap>(heap)->CpuStart();
  };
  funcs.getHeapGpuStart = [](ddi::HDevice, ddi::HDescriptorHeap heap) {
    return ObjectOf<DdiDescriptorHeap>(heap)->GpuStart();
  };

  const bool locked = settings.lockedEntries;
  funcs.createConstantBufferView = DdiCreateView<CreateConstantBufferView>;
  FillViewEntry<CreateShaderResourceView, DescriptorHeapType::CbvSrvUav>(funcs.createShaderResourceView, locked);
  FillViewEntry<CreateUnorderedAccessView, DescriptorHeapType::CbvSrvUav>(funcs.createUnorderedAccessView, locked);
  FillViewEntry<CreateSampler, DescriptorHeapType::Sampler>(funcs.createSampler, locked);
  FillViewEntry<CreateRenderTargetView, DescriptorHeapType::RenderTarget>(funcs.createRenderTargetView, locked);
  FillViewEntry<CreateDepthStencilView, DescriptorHeapType::DepthStencil>(funcs.createDepthStencilView, locked);
  funcs.copyDescriptors = locked ? DdiCopyDescriptors<true> : DdiCopyDescriptors<false>;
  funcs.copyDescriptorsSimple = locked ? DdiCopyDescriptorsSimple<true> : DdiCopyDescriptorsSimple<false>;
}

}  // namespace qor
