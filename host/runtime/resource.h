// Committed resources, descriptor heaps and query heaps, made as an application would make them.
#pragma once

#include <span>
#include <vector>

#include "host/runtime/object.h"

namespace qor::host {

enum class HeapType { Default, Upload, Readback };

ddi::ResourceDesc BufferDesc(u64 size);
ddi::ResourceDesc Texture2DDesc(DxgiFormat format, u32 width, u32 height, Flags<ddi::ResourceFlag> flags = {});

// A resource with a heap of its own, resident from the start.
class Resource {
 public:
  Resource(Device& device, const ddi::ResourceDesc& desc, HeapType type = HeapType::Default);
  ~Resource();

  operator ddi::HResource() const { return {resource_.get()}; }
  ddi::HHeap Heap() const { return {heap_.get()}; }
  GpuAddress Address() const;

  // Only for buffers on upload and read-back heaps.
  void Write(std::span<const u8> bytes, u64 offset = 0);
  std::vector<u8> Read() const;

 private:
  u8* Map() const;
  void Unmap() const;

  Device& device_;
  u64 width_;
  std::unique_ptr<std::byte[]> heap_, resource_;
};

// Shader-visible unless it holds target views.
class DescriptorHeap : public Object<ddi::HDescriptorHeap> {
 public:
  DescriptorHeap(Device& device, ddi::DescriptorHeapType type, u32 count);

  ddi::CpuDescriptor Cpu(u32 index) const { return {static_cast<u8*>(cpuStart_.address) + index * descriptorSize_}; }
  ddi::GpuDescriptor Gpu(u32 index) const { return {gpuStart_.address + index * descriptorSize_}; }

 private:
  ddi::CpuDescriptor cpuStart_;
  ddi::GpuDescriptor gpuStart_;
  size_t descriptorSize_;
};

class QueryHeap : public Object<ddi::HQueryHeap> {
 public:
  QueryHeap(Device& device, ddi::QueryHeapType type, u32 count);
};

}  // namespace qor::host
