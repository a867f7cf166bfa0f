// The three kinds of heap that an application makes: of resources, of descriptors and of queries.
#pragma once

#include <optional>

#include "driver/d3d12/device/gpu_memory.h"
#include "driver/services/heap.h"
#include "interface/d3d12/commands.h"

namespace qor {

class Ddi12Device;
class HwlZuResource;

class DdiHeap {
 public:
  DdiHeap(Ddi12Device& device, u32 gpu) : device_(device), gpu_(gpu) {}
  ~DdiHeap();

  // `layout` is that of the resource that is created with the heap, if one is.
  HResult Create(const ddi::HeapDesc& desc, const ResourceLayout* layout, RuntimeHandle runtimeHandle);
  HResult Open(KernelHandle allocation, const AllocationPrivateData& data, RuntimeHandle runtimeHandle);

  u32 Gpu() const { return gpu_; }
  const GpuMemory& Memory() const { return memory_; }

  // Only the first resource made in the heap is remembered, and only while its metadata waits to be initialised when
  // the heap is made resident. An opened resource's metadata is its sharer's.
  void RecordResource(const HwlZuResource& resource);
  void ForgetResource(const HwlZuResource& resource);
  const HwlZuResource* UninitializedResource() const { return uninitializedResource_; }
  void MetadataInitialized() { uninitializedResource_ = nullptr; }

  Ddi12Device& Device() const { return device_; }

 private:
  // Empty for a pool that does not exist.
  SegmentList ChooseSegments(const ddi::HeapDesc& desc, u64 size);

  Ddi12Device& device_;
  const u32 gpu_;
  GpuMemory memory_;
  u64 budgetCharge_ = 0;
  bool isPrimary_ = false;
  bool hasResource_ = false;
  const HwlZuResource* uninitializedResource_ = nullptr;
};

class DdiDescriptorHeap {
 public:
  ~DdiDescriptorHeap();

  HResult Init(Ddi12Device& device, const ddi::DescriptorHeapDesc& desc);

  ddi::DescriptorHeapType Type() const { return type_; }
  ddi::CpuDescriptor CpuStart() const { return {cpuStart_}; }
  ddi::GpuDescriptor GpuStart() const { return {memory_.Address()}; }
  // None unless shaders see the heap.
  const GpuMemory& Memory() const { return memory_; }
  // In bytes from `table`, the heap's last descriptor; none unless the table starts at one of the heap's descriptors.
  std::optional<u32> LastDescriptorFrom(ddi::GpuDescriptor table) const;

 private:
  ddi::DescriptorHeapType type_{};
  u32 count_ = 0;
  GpuMemory memory_;
  Vector<std::byte> cpuMemory_;
  std::byte* cpuStart_ = nullptr;
};

// A query heap that cannot be made tells the runtime only whether memory ran out.
HResult QueryHeapResult(Status status);

class DdiQueryHeap {
 public:
  HResult Init(Ddi12Device& device, const ddi::QueryHeapDesc& desc);

  GpuAddress Address(u32 index) const { return memory_.Address() + u64{index} * elementSize_; }
  const GpuMemory& Memory() const { return memory_; }

 private:
  u32 elementSize_ = 0;
  GpuMemory memory_;
};

}  // namespace qor
