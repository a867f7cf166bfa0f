// The device table's entries for heaps, resources, residency and descriptors.
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device_entries.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/resource/residency.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/d3d12/resource/views.h"
#include "driver/d3d12/thunks.h"

namespace qor {
namespace {

using ddi::DescriptorHeapType;

// The object goes to the runtime's handle only once Init has succeeded. A failed Init leaves
// through QOR_TRY, and the half-made heap is then destroyed with its owner `heap`.
template <typename T, typename Desc, typename Handle>
HResult CreateHeap(Ddi12Device& device, const Desc& desc, Handle handle) {
  Owned<T> heap = MakeOwned<T>();
  if (!heap) return HResult::OutOfMemory;
  QOR_TRY(heap->Init(device, desc));
  return StoreObject(handle, std::move(heap));
}

HResult DdiCreateDescriptorHeap(Ddi12Device& device, const ddi::DescriptorHeapDesc& desc, ddi::HDescriptorHeap handle) {
  return CreateHeap<DdiDescriptorHeap>(device, desc, handle);
}

HResult DdiCreateQueryHeap(Ddi12Device& device, const ddi::QueryHeapDesc& desc, ddi::HQueryHeap handle) {
  return CreateHeap<DdiQueryHeap>(device, desc, handle);
}

// The resource goes first, because the heap keeps a plain pointer to a resource whose metadata
// still waits, and taking that back through ForgetResource needs a live heap.
void DdiDestroyHeapAndResource(DdiHeap* heap, DdiResource* resource) {
  Delete(resource);
  Delete(heap);
}

// A failed mapping writes null through `data` as well as returning Fail.
HResult DdiMapHeap(DdiHeap& heap, void** data) {
  *data = heap.Memory().Map();
  return *data ? HResult::Ok : HResult::Fail;
}

void DdiUnmapHeap(DdiHeap& heap) { heap.Memory().Unmap(); }

// Both sizes depend on the device alone, whatever heap or resource is to be made.
ddi::HeapAndResourceSizes DdiCalcHeapAndResourceSizes(ddi::HDevice device) {
  return {CalcPointerSize(device), CalcPointerSize(device)};
}

GpuAddress DdiGetResourceGpuAddress(ddi::HResource resource) { return HwlResourceOf(resource)->Address(); }

void DdiGetResourceAllocationInfo(const Ddi12Device& device, const ddi::ResourceDesc& desc,
                                  ddi::ResourceAllocationInfo& info) {
  info = GetResourceAllocationInfo(device, desc);
}

void DdiGetMipPacking(ddi::HDevice, ddi::HResource handle, u32* packedMips, u32* packedTiles) {
  const ResourceLayout& layout = HwlResourceOf(handle)->Layout();
  // Without the Reserved flag both outputs are left untouched. Otherwise the levels beyond the
  // standard ones are packed: 10 levels of which 7 are standard give 3. The minimum keeps the
  // unsigned subtraction from wrapping where standardMips exceeds the level count, and the result
  // is then 0.
  if (!layout.desc.Has(LayoutDescFlag::Reserved)) return;
  *packedMips = layout.desc.mipCount - std::min(layout.desc.mipCount, layout.tiling.standardMips);
  *packedTiles = layout.tiling.packedTiles;
}

// A subresource that the resource does not have gets a layout of zeros, and the runtime hears of the invalid argument.
void DdiGetSubresourceLayout(ddi::HDevice device, ddi::HResource handle, u32 subresource,
                             ddi::SubresourceLayout* layout) {
  const HwlZuResource& resource = *HwlResourceOf(handle);
  const u64 planes = resource.HasStencilPlane() ? 2 : 1;
  // The product is taken in 64 bits so that a large count cannot wrap and let a bad index through.
  // With 3 levels, 2 slices and 2 planes, 0 to 11 pass and 12 is refused. The test must precede
  // Split and Mip, which do not check their arguments.
  if (subresource >= u64{resource.Desc().mipCount} * resource.Desc().arraySize * planes) {
    *layout = {};
    return DeviceOf(device).Front().SetError(HResult::InvalidArg);
  }
  const SubresourceIndex index = resource.Split(subresource);
  const MipLayout& mip = resource.Mip(index.mip);
  // Stencil takes one byte a pixel.
  const u64 rowPitch = index.plane == 1 && resource.HasStencilPlane() ? mip.pitch : mip.rowPitch;
  // Block-compressed surfaces are counted in rows of blocks, a partial row counting as a whole
  // one. With blocks four texels high, an aligned height of 10 makes 3 rows, and the size is three
  // row pitches.
  const u32 rowHeight = IsBlockCompressed(resource.Desc().formatClass) ? kBlockExtent : 1;
  *layout = {resource.Address(index) - resource.Address(), rowPitch,
             rowPitch * DivRoundUp(mip.alignedHeight, rowHeight)};
}

u32 DdiGetExistingAllocationInfo(ddi::HDevice, ddi::HResource handle, ddi::ResourceAllocationInfo* info,
                                 u32* allocation) {
  const DdiResource& resource = *ObjectOf<DdiResource>(handle);
  *info = resource.AllocationInfo();
  // The assignment's value is the result, so the caller gets the same kernel handle both through
  // `allocation` and as the return value.
  return *allocation = resource.Memory().GetKernelHandle();
}

// Views are built for the first GPU, whichever reads them. One that cannot be built is reported to the runtime.
template <auto Create>
void DdiCreateView(Ddi12Device& device, OperationParam<Create, 1> desc, ddi::CpuDescriptor dst) {
  // The branch is chosen at compile time from what Create returns. An operation that returns
  // nothing has no failure to report, and its result could not be tested at all.
  if constexpr (std::is_same_v<decltype(Create(device.Gpu(0), desc, dst)), HResult>) {
    if (const HResult result = Create(device.Gpu(0), desc, dst); Failed(result)) device.Front().SetError(result);
  } else {
    Create(device.Gpu(0), desc, dst);
  }
}

void DdiCopyDescriptors(u32 dstCount, const ddi::CpuDescriptor* dstStarts, const u32* dstSizes, u32 srcCount,
                        const ddi::CpuDescriptor* srcStarts, const u32* srcSizes, DescriptorHeapType type) {
  CopyDescriptors({dstCount, dstStarts, dstSizes}, {srcCount, srcStarts, srcSizes}, type);
}

void DdiCopyDescriptorsSimple(u32 count, ddi::CpuDescriptor dst, ddi::CpuDescriptor src, DescriptorHeapType type) {
  // One range on each side, with `count` as the size of both. The pointers are to this function's
  // own parameters, so they hold only for the length of the call.
  DdiCopyDescriptors(1, &dst, &count, 1, &src, &count, type);
}

}  // namespace

void FillResourceEntries(ddi::DeviceFuncs& funcs) {
// The included table takes its meaning from the macros defined just before it. QOR_IN_Resource
// hands its arguments on unchanged, and the thunk macro refers to `funcs` by name, so that
// parameter cannot be renamed alone.
#define QOR_IN_Resource(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
#include "driver/d3d12/device_entries.def"
}

void FillDescriptorEntries(const DdiSettings& settings, ddi::DeviceFuncs& funcs) {
#define QOR_IN_Descriptor(...) __VA_ARGS__
#define QOR_DEVICE_ENTRY(index, area, field, operation) QOR_AREA_THUNK(funcs, area, field, operation)
// Locked entries also receive settings.lockedEntries, which is why this function takes the
// settings and FillResourceEntries does not.
#define QOR_DEVICE_LOCKED_ENTRY(index, area, field, operation, lock) \
  QOR_AREA_LOCKED_THUNK(funcs, area, field, operation, lock, settings.lockedEntries)
#include "driver/d3d12/device_entries.def"
}

}  // namespace qor
