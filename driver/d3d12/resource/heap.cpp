/*
 * Finds memory for heaps of resources, descriptors and queries, and wraps allocations that already
 * exist. A resource heap picks a list of memory segments from its pool and page property, then
 * makes one allocation; its destructor takes back the budget charge and the primary registration
 * that creation left. A descriptor heap lies in mapped GPU memory if shaders see it and in
 * ordinary CPU memory if not. Descriptor and query heaps of size zero succeed without allocating.
 */
#include "driver/d3d12/resource/heap.h"

#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/device/gpu_memory_callbacks.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/queries.h"
#include "driver/d3d12/resource/descriptors.h"
#include "driver/d3d12/resource/hwl_resource.h"
#include "driver/memory/private_data.h"
#include "driver/memory/vid_mem_manager.h"

namespace qor {

using enum MemorySegment;

constexpr u32 kDescriptorHeapUsageClass = 6, kQueryHeapUsageClass = 8;

// The body runs before memory_ is destroyed, so the handle still names the live allocation when it
// leaves the primaries. The charge is recorded before the allocation is tried, so this refund also
// covers a heap whose Create failed.
DdiHeap::~DdiHeap() {
  if (isPrimary_) device_.MemoryManager().Primaries().Remove(memory_.GetKernelHandle());
  if (budgetCharge_ != 0) device_.Budget().Refund(budgetCharge_);
}

HResult DdiHeap::Create(const ddi::HeapDesc& desc, const ResourceLayout* layout, RuntimeHandle runtimeHandle) {
  u64 size = desc.size;
  u64 alignment = desc.alignment;
  // The heap takes its size from the resource made with it, so a layout is required. The zero set
  // here is raised to the layout's total size below.
  if (size == ddi::kHeapSizeOfResource) {
    if (!layout) return HResult::InvalidArg;
    size = 0;
    alignment = layout->allocationAlignment;
  }
  if (layout) {
    // A heap aligned to 64 KiB cannot take a resource that needs 4 MiB, whether for its main
    // surface or its metadata. A size that is merely too small is no error: 1 MiB asked for a
    // layout of 3 MiB becomes 3 MiB.
    if (std::max(layout->mainAlignment, layout->metadataAlignment) > alignment) return HResult::InvalidArg;
    size = std::max(size, layout->totalSize);
  }

  // This call may charge the budget, so it must come after the size is final. An empty list
  // returns before anything has been charged.
  const SegmentList segments = ChooseSegments(desc, size);
  if (segments.Count() == 0) return HResult::InvalidArg;
  GpuMemoryRequest request{.size = size,
                           .owner = layout,
                           .ownerHandle = runtimeHandle,
                           .flags = GpuMemoryFlag::Trimmable | GpuMemoryFlag::Shared | GpuMemoryFlag::RuntimeResource |
                                    GpuMemoryFlag::EndsWithUnmap,
                           .alignment = u32(alignment),
                           .segments = PackSegmentList(segments),
                           .creationNodeMask = desc.creationNodeMask,
                           .visibleNodeMask = desc.visibleNodeMask};
  request.flags.Set(GpuMemoryFlag::CpuVisible, desc.cpuPageProperty != ddi::CpuPageProperty::NotAvailable);
  request.flags.Set(GpuMemoryFlag::Primary, desc.flags.Has(ddi::HeapFlag::Primary));
  request.flags.Set(GpuMemoryFlag::Flag34, desc.flags.Has(ddi::HeapFlag::CoherentSystemWide));
  QOR_TRY(ResultToHresult(AllocateGpuMemory(device_.MemoryManager(), request, memory_)));

  // This is set only after the allocation has succeeded, since the primaries are listed by kernel
  // handle and the destructor removes that same handle.
  isPrimary_ = desc.flags.Has(ddi::HeapFlag::Primary);
  if (isPrimary_) device_.MemoryManager().Primaries().Add(memory_.GetKernelHandle());
  return HResult::Ok;
}

void DdiHeap::RecordResource(const HwlZuResource& resource) {
  // The first call uses up the turn even if its resource has no metadata, so a later resource is
  // never recorded.
  if (std::exchange(hasResource_, true)) return;
  if (resource.Layout().metadataSize != 0) uninitializedResource_ = &resource;
}

void DdiHeap::ForgetResource(const HwlZuResource& resource) {
  // The comparison matters because a resource other than the recorded one may be leaving.
  // hasResource_ stays true, so forgetting does not make room for another.
  if (uninitializedResource_ == &resource) uninitializedResource_ = nullptr;
}

SegmentList DdiHeap::ChooseSegments(const ddi::HeapDesc& desc, u64 size) {
  const MemorySegment system = desc.cpuPageProperty == ddi::CpuPageProperty::WriteBack ? SystemUncached : SystemCached;
  if (desc.pool == ddi::MemoryPool::System) return {system};
  if (desc.pool != ddi::MemoryPool::Video) return {};
  // A video heap that the CPU can reach leaves out LocalInvisible. It returns before the budget
  // check and is never charged.
  if (desc.cpuPageProperty != ddi::CpuPageProperty::NotAvailable) return {LocalVisible, system};
  if (device_.Settings().heapBudgetCheck) {
    // When the budget refuses the charge, system memory moves to the front of the list and local
    // memory stays behind it. budgetCharge_ remains 0, so the destructor refunds nothing.
    if (!device_.Budget().Charge(size)) return {SystemCached, LocalInvisible, LocalVisible};
    budgetCharge_ = size;
  }
  return {LocalInvisible, LocalVisible, SystemCached};
}

// Wraps an allocation that already has a kernel handle, taking size, alignment and priority from
// the private data stored with it. Neither the primary mark nor a budget charge is set, so the
// destructor has neither to undo.
HResult DdiHeap::Open(KernelHandle allocation, const AllocationPrivateData& data, RuntimeHandle runtimeHandle) {
  const KernelAllocationDescription description = data.description;
  const u32 kindCode = KernelAllocationDescription::kKindCode.Get(description.kindWord);
  memory_ = GpuMemory(CreateAllocationFromInfo(device_.MemoryManager(), {.size = description.size,
                                                                         .alignment = description.alignment,
                                                                         .kernelHandle = allocation,
                                                                         .resourceHandle = runtimeHandle,
                                                                         .node = gpu_,
                                                                         .priority = ToAllocationPriority(kindCode),
                                                                         .trimmable = true}));
  return memory_ ? HResult::Ok : HResult::OutOfMemory;
}

DdiDescriptorHeap::~DdiDescriptorHeap() {
  // Both tests are needed: a heap in CPU memory has a cpuStart_ but no memory_, and a heap whose
  // mapping failed has memory_ but no cpuStart_.
  if (memory_ && cpuStart_) memory_.Unmap();
}

HResult DdiDescriptorHeap::Init(Ddi12Device& device, const ddi::DescriptorHeapDesc& desc) {
  type_ = desc.type;
  count_ = desc.count;
  const u64 size = u64{DescriptorSizeOf(desc.type)} * desc.count;
  // An empty heap is valid. Its cpuStart_ stays null and LastDescriptorFrom finds nothing in it.
  if (size == 0) return HResult::Ok;
  if (!desc.flags.Has(ddi::DescriptorHeapFlag::ShaderVisible)) {
    if (!cpuMemory_.Resize(size)) return HResult::OutOfMemory;
    cpuStart_ = cpuMemory_.data();
    return HResult::Ok;
  }
  QOR_TRY(ResultToHresult(AllocateGpuMemory(device.MemoryManager(),
                                            {.size = size,
                                             .flags = GpuMemoryFlag::CpuVisible | GpuMemoryFlag::Trimmable,
                                             .alignment = kGpuPageSize,
                                             .segments = PackSegmentList({LocalVisible, LocalInvisible, SystemCached}),
                                             .priorityWord = UsageClass(kDescriptorHeapUsageClass),
                                             .creationNodeMask = desc.nodeMask,
                                             .visibleNodeMask = desc.nodeMask},
                                            memory_)));
  // The mapping lasts as long as the heap, since CpuStart hands out this pointer; the destructor
  // unmaps it.
  cpuStart_ = memory_.Map();
  return cpuStart_ ? HResult::Ok : HResult::InvalidArg;
}

std::optional<u32> DdiDescriptorHeap::LastDescriptorFrom(ddi::GpuDescriptor table) const {
  const u64 stride = DescriptorSizeOf(type_);
  const GpuAddress start = GpuStart().address;
  // A table below the start must be refused before the subtraction, which is unsigned and would
  // wrap to a huge offset.
  if (count_ == 0 || stride == 0 || !memory_.Address() || table.address < start) return std::nullopt;
  const u64 first = table.address - start;
  // The table must start exactly on a descriptor. With a stride of 32 and 10 descriptors, a table
  // 96 bytes in starts at descriptor 3, and the last one lies (10 - 1 - 3) * 32 = 192 bytes
  // further on.
  if (first % stride != 0 || first / stride >= count_) return std::nullopt;
  // A bound past what an offset holds would wrap; the last descriptor that it reaches still lies inside.
  const u64 last = (count_ - 1 - first / stride) * stride;
  // The limit is rounded down to the stride so that the result still points at the start of a
  // descriptor; for a stride of 32 it is 0xFFFFFFE0.
  return u32(std::min<u64>(last, AlignDown<u64>(UINT32_MAX, stride)));
}

HResult QueryHeapResult(Status status) {
  switch (status) {
    case Status::Ok: return HResult::Ok;
    case Status::OutOfMemory: return HResult::OutOfMemory;
    default: return HResult::Fail;
  }
}

HResult DdiQueryHeap::Init(Ddi12Device& device, const ddi::QueryHeapDesc& desc) {
  // The element size is asked of the first GPU in the node mask and kept, because Address steps
  // from query to query by it.
  elementSize_ = QueryHeapElementSize(device.Gpu(FirstGpuOf(desc.nodeMask)), desc.type);
  const u64 size = u64{elementSize_} * desc.count;
  if (size == 0) return HResult::Ok;
  return QueryHeapResult(AllocateGpuMemory(device.MemoryManager(),
                                           {.size = size,
                                            .flags = GpuMemoryFlag::Trimmable,
                                            .alignment = kGpuPageSize,
                                            .segments = PackSegmentList({LocalVisible}),
                                            .priorityWord = UsageClass(kQueryHeapUsageClass),
                                            .creationNodeMask = desc.nodeMask,
                                            .visibleNodeMask = desc.nodeMask},
                                           memory_));
}

}  // namespace qor
