/*
 * Creates heaps and resources for the runtime, opens shared ones and reports their sizes. A
 * resource first needs a ResourceLayout, computed from a description or rebuilt from private data,
 * then a heap or a range of addresses, and last the DdiResource that ties these together. Finished
 * objects go through StoreObject into the runtime's handles, where later calls find them with
 * ObjectOf. A resource in a heap only points to that heap, while a reserved one owns its range; a
 * null heap_ tells the two apart.
 */
#include "driver/d3d12/resource/resource.h"

#include <cstring>

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/entry_points.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/resource/layout_request.h"
#include "driver/formats/layout/subresource_records.h"

namespace qor {
namespace {

// The last 64 bytes of a shared resource's private data.
struct SharedResourceTrailer {
  static constexpr u8 kHasPrefix = 0x80;  // the allocation's data begins with a record of the same size

  u32 gpu;
  u32 reserved4;
  u8 flags;
  u8 reserved9[55];
};
// The fields take 4 + 4 + 1 + 55 bytes. Both the position of the trailer and the length of the
// prefix are derived from this size, so a new field has to come out of the reserved bytes.
static_assert(sizeof(SharedResourceTrailer) == 64);

// Counts back from the end: in 192 bytes of resource data the trailer starts at byte 128. Data
// that is absent or too short gives a trailer of zeros, which means GPU 0 and no prefix. The copy
// avoids any demand on the alignment of the runtime's pointer.
SharedResourceTrailer ReadTrailer(const ddi::OpenHeapArgs& args) {
  SharedResourceTrailer trailer{};
  if (args.resourceData && args.resourceDataSize >= sizeof trailer) {
    std::memcpy(&trailer, static_cast<const u8*>(args.resourceData) + args.resourceDataSize - sizeof trailer,
                sizeof trailer);
  }
  return trailer;
}

// Gives the main surface and the metadata a size and an alignment each, for resources whose
// metadata may live elsewhere. AllocationInfo reports a single size instead once there is a heap.
ddi::ResourceAllocationInfo SeparateSizes(const ResourceLayout& layout, ddi::TextureLayout reportedLayout) {
  return {layout.mainSize, 0, layout.metadataSize, layout.mainAlignment, 1, layout.metadataAlignment, reportedLayout};
}

// The out-of-range code of a format is no failure to the runtime, which would go on without the resource.
HResult LayoutResult(Status status) {
  return status == Status::Unsupported ? HResult::InvalidArg : ResultToHresult(status);
}

// Metadata that lives apart from the resource: in the fastest memory there is, as far as it fits.
HResult AllocateMetadata(const HwlZuDevice& gpu, const ResourceLayout& layout, GpuMemory& metadata) {
  using enum MemorySegment;
  // Success without an allocation: metadata stays empty, and Reserve tests for that.
  if (layout.metadataSize == 0) return HResult::Ok;
  return ResultToHresult(
      gpu.Allocate(metadata, {.size = layout.metadataSize,
                              .alignment = layout.metadataAlignment,
                              .segments = PackSegmentList({LocalInvisible, LocalVisible, SystemCached})}));
}

}  // namespace

// The heap is used here, so it must outlive the resources that point to it. A reserved resource
// has none to tell.
DdiResource::~DdiResource() {
  if (heap_) heap_->ForgetResource(hwl_);
}

HResult DdiResource::Create(const ResourceLayout& layout, DxgiFormat format, ddi::TextureLayout reportedLayout,
                            DdiHeap& heap, u64 heapOffset, bool committed, Owned<DdiResource>& resource) {
  GpuMemory metadata;
  if (layout.desc.Has(LayoutDescFlag::Reserved)) QOR_TRY(AllocateMetadata(heap.Device().Gpu(0), layout, metadata));
  // The metadata starts where the main surface ends. With the heap at 0x10000, an offset of
  // 0x20000 and a main size of 0x8000, the resource lies at 0x30000 and its metadata at 0x38000.
  const GpuAddress address = heap.Memory().Address() + heapOffset;
  resource = MakeOwned<DdiResource>(HwlZuResource(layout, format, address, address + layout.mainSize), reportedLayout);
  if (!resource) return HResult::OutOfMemory;
  resource->heap_ = &heap;
  resource->committed_ = committed;
  resource->tiledMetadata_ = std::move(metadata);
  return HResult::Ok;
}

// Leaves heap_ null, which is how Memory, IsPlaced and AllocationInfo recognise a reserved
// resource.
HResult DdiResource::Reserve(Ddi12Device& device, const ResourceLayout& layout, DxgiFormat format,
                             ddi::TextureLayout reportedLayout, Owned<DdiResource>& resource) {
  const HwlZuDevice& gpu = device.Gpu(0);
  GpuMemory range, metadata;
  QOR_TRY(ResultToHresult(gpu.Allocate(range, {.size = layout.mainSize,
                                               .flags = GpuMemoryFlag::ReservedRange | GpuMemoryFlag::LargeTiledRange,
                                               .alignment = layout.mainAlignment})));
  QOR_TRY(AllocateMetadata(gpu, layout, metadata));
  // Without memory of its own for the metadata, the metadata follows the resource inside its range.
  const GpuAddress metadataAddress = metadata ? metadata.Address() : range.Address() + layout.mainSize;
  resource = MakeOwned<DdiResource>(HwlZuResource(layout, format, range.Address(), metadataAddress), reportedLayout);
  if (!resource) return HResult::OutOfMemory;
  // The addresses were read from both objects before these moves. From here on the resource owns
  // the range, and Memory returns it.
  resource->reservedRange_ = std::move(range);
  resource->tiledMetadata_ = std::move(metadata);
  return HResult::Ok;
}

ddi::ResourceAllocationInfo DdiResource::AllocationInfo() const {
  const ResourceLayout& layout = hwl_.Layout();
  // The metadata of a reserved resource does not share the main surface's memory, so both sizes
  // are given. In a heap the two form one block, and totalSize stands for it with the metadata's
  // size left at 0.
  if (!heap_) return SeparateSizes(layout, reportedLayout_);
  return {layout.totalSize, 0, 0, layout.allocationAlignment, 1, 1, reportedLayout_};
}

const HwlZuResource* HwlResourceOf(ddi::HResource resource) {
  const DdiResource* object = ObjectOf<DdiResource>(resource);
  return object ? &object->Hwl() : nullptr;
}

GpuAddress AddressOf(const ddi::BufferPlacement& place) {
  const HwlZuResource* buffer = HwlResourceOf(place.resource);
  return buffer ? buffer->Address() + place.offset : 0;
}

// All subresources share one allocation, so the index is only checked against the count: of 6
// subresources, 0 to 5 give the same allocation and 6 gives null.
GpuAllocation* FindResourceAllocation(ddi::HResource handle, u32 subresource) {
  const DdiResource* resource = ObjectOf<DdiResource>(handle);
  return resource && subresource < resource->Hwl().Layout().subresourceCount ? &resource->Memory().Allocation()
                                                                             : nullptr;
}

// The descriptions select the case. A heap description alone makes a heap, and both together make
// a committed resource. A resource description alone makes a placed resource if it names a heap,
// and a reserved one if it does not.
HResult CreateHeapAndResource(Ddi12Device& device, const ddi::HeapDesc* heapDesc, ddi::HHeap heapHandle,
                              RuntimeHandle runtimeHandle, const ddi::ResourceDesc* desc,
                              ddi::HResource resourceHandle) {
  DdiHeap* placedIn = desc && !heapDesc ? ObjectOf<DdiHeap>(desc->heap) : nullptr;
  // A new heap's node mask decides first, then the GPU of the heap that is placed in. A reserved
  // resource is laid out for GPU 0, where Reserve also allocates.
  const u32 gpu = heapDesc ? FirstGpuOf(heapDesc->creationNodeMask) : placedIn ? placedIn->Gpu() : 0;

  ResourceLayout layout;
  if (desc) {
    Flags<LayoutDescFlag> flags;
    flags.Set(LayoutDescFlag::Primary, heapDesc && heapDesc->flags.Has(ddi::HeapFlag::Primary));
    flags.Set(LayoutDescFlag::Reserved, !heapDesc && !placedIn);
    // Layout and format are settled before any memory is allocated: the new heap's Create takes
    // the layout, and a description that is turned down leaves nothing to undo.
    QOR_TRY(LayoutResult(LayOutResource(device.GetAdapter(), gpu, *desc, flags, layout)));
    QOR_TRY(ResultToHresult(HwlZuResource::CheckFormat(layout.desc)));
  }

  Owned<DdiHeap> heap;
  if (heapDesc) {
    heap = MakeOwned<DdiHeap>(device, gpu);
    if (!heap) return HResult::OutOfMemory;
    QOR_TRY(heap->Create(*heapDesc, desc ? &layout : nullptr, runtimeHandle));
  }
  if (!desc) return StoreObject(heapHandle, std::move(heap));

  Owned<DdiResource> resource;
  if (heap) {
    QOR_TRY(DdiResource::Create(layout, desc->format, desc->layout, *heap, 0, true, resource));
    heap->RecordResource(resource->Hwl());
    // The resource had to be recorded before this line, which gives the heap away. Only ownership
    // moves: the heap object stays in place, so the resource's pointer to it holds.
    QOR_TRY(StoreObject(heapHandle, std::move(heap)));
  } else if (placedIn) {
    QOR_TRY(DdiResource::Create(layout, desc->format, desc->layout, *placedIn, desc->heapOffset, false, resource));
    placedIn->RecordResource(resource->Hwl());
  } else {
    QOR_TRY(DdiResource::Reserve(device, layout, desc->format, desc->layout, resource));
  }
  return StoreObject(resourceHandle, std::move(resource));
}

HResult OpenHeapAndResource(Ddi12Device& device, const ddi::OpenHeapArgs& args, ddi::HHeap heapHandle,
                            RuntimeHandle runtimeHandle, ddi::HResource resourceHandle) {
  const SharedResourceTrailer trailer = ReadTrailer(args);
  const size_t prefixSize = trailer.flags & SharedResourceTrailer::kHasPrefix ? sizeof trailer : 0;
  // trailer.gpu selects the addressing and the heap's GPU below, and the private data is read in
  // place, so both are checked first. With a prefix, the allocation data needs at least 64 bytes
  // more than the structure itself.
  if (trailer.gpu >= device.GpuCount() || args.allocationDataSize < prefixSize + sizeof(AllocationPrivateData)) {
    return HResult::InvalidArg;
  }
  const auto& data =
      *reinterpret_cast<const AllocationPrivateData*>(static_cast<const u8*>(args.allocationData) + prefixSize);
  const size_t dataSize = args.allocationDataSize - prefixSize;
  if (data.totalSize < dataSize) return HResult::InvalidArg;

  ResourceLayout layout;
  // Without records, or without a handle to store a resource in, only the heap is opened and the
  // layout stays unused.
  const bool hasResource = data.recordCount != 0 && resourceHandle;
  if (hasResource) {
    QOR_TRY(
        LayoutResult(BuildLayoutFromPrivateData(device.GetAdapter().Addressing(trailer.gpu), data, dataSize, layout)));
  }
  Owned<DdiHeap> heap = MakeOwned<DdiHeap>(device, trailer.gpu);
  if (!heap) return HResult::OutOfMemory;
  QOR_TRY(heap->Open(args.allocation, data, runtimeHandle));
  if (hasResource) {
    Owned<DdiResource> resource;
    QOR_TRY(DdiResource::Create(layout, DxgiFormat::Unknown, ddi::TextureLayout::Undefined, *heap, 0, true, resource));
    QOR_TRY(StoreObject(resourceHandle, std::move(resource)));
  }
  return StoreObject(heapHandle, std::move(heap));
}

ddi::ResourceAllocationInfo GetResourceAllocationInfo(const Ddi12Device& device, const ddi::ResourceDesc& desc) {
  ResourceLayout layout;
  // There is no error code to return, so a size of all ones tells the runtime that the description
  // cannot be laid out. The empty flags mean neither displayed nor reserved.
  if (LayOutResource(device.GetAdapter(), 0, desc, {}, layout) != Status::Ok) return {.size = ~u64{0}};
  return SeparateSizes(layout, ReportedLayout(device.Settings(), desc, layout));
}

}  // namespace qor
