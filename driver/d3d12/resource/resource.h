// Resources: committed with a heap of their own, placed in a heap, or reserved without memory.
#pragma once

#include "driver/d3d12/resource/heap.h"
#include "driver/d3d12/resource/hwl_resource.h"

namespace qor {

class DdiResource {
 public:
  // Committed, placed or opened.
  static HResult Create(const ResourceLayout& layout, DxgiFormat format, ddi::TextureLayout reportedLayout,
                        DdiHeap& heap, u64 heapOffset, bool committed, Owned<DdiResource>& resource);
  static HResult Reserve(Ddi12Device& device, const ResourceLayout& layout, DxgiFormat format,
                         ddi::TextureLayout reportedLayout, Owned<DdiResource>& resource);

  DdiResource(const HwlZuResource& hwl, ddi::TextureLayout reportedLayout)
      : hwl_(hwl), reportedLayout_(reportedLayout) {}
  ~DdiResource();
  DdiResource(const DdiResource&) = delete;
  DdiResource& operator=(const DdiResource&) = delete;

  const HwlZuResource& Hwl() const { return hwl_; }
  // A placed resource shares its memory with others, which may have left anything in its metadata.
  bool IsPlaced() const { return heap_ && !committed_; }
  // That of its heap, or the range of addresses of a reserved resource.
  const GpuMemory& Memory() const { return heap_ ? heap_->Memory() : reservedRange_; }
  // None unless the resource consists of tiles and has metadata.
  const GpuMemory& TiledMetadata() const { return tiledMetadata_; }
  ddi::ResourceAllocationInfo AllocationInfo() const;

 private:
  HwlZuResource hwl_;
  ddi::TextureLayout reportedLayout_;
  DdiHeap* heap_ = nullptr;
  bool committed_ = false;
  GpuMemory reservedRange_;
  // A resource that consists of tiles keeps its metadata apart from the memory that its tiles are mapped to.
  GpuMemory tiledMetadata_;
};

// Null for a null handle.
const HwlZuResource* HwlResourceOf(ddi::HResource resource);
// 0 for a null handle.
GpuAddress AddressOf(const ddi::BufferPlacement& place);

// Either description may be null. Only what is created here is stored in its handle.
HResult CreateHeapAndResource(Ddi12Device& device, const ddi::HeapDesc* heapDesc, ddi::HHeap heap,
                              RuntimeHandle runtimeHandle, const ddi::ResourceDesc* resourceDesc,
                              ddi::HResource resource);
HResult OpenHeapAndResource(Ddi12Device& device, const ddi::OpenHeapArgs& args, ddi::HHeap heap,
                            RuntimeHandle runtimeHandle, ddi::HResource resource);
ddi::ResourceAllocationInfo GetResourceAllocationInfo(const Ddi12Device& device, const ddi::ResourceDesc& desc);

}  // namespace qor
