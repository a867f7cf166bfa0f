/*
 * Creates buffers, textures, descriptor heaps and query heaps through the driver's device
 * functions, in memory allocated on this side: the driver is first asked how large its objects
 * are, then builds them at the addresses it is given. Each heap is made resident as the last step
 * of construction. CPU access goes through Write and Read, which map the heap, copy the bytes and
 * unmap it again.
 */
#include "host/runtime/resource.h"

#include <algorithm>

#include "host/runtime/error.h"

namespace qor::host {
namespace {

constexpr u64 kHeapAlignment = 64 * 1024;

// Upload and read-back heaps both live in system memory and differ in caching: write-combined
// pages suit a CPU that only writes, while write-back pages keep its reads cached.
ddi::HeapDesc CommittedHeapDesc(HeapType type) {
  ddi::HeapDesc desc{.size = ddi::kHeapSizeOfResource,
                     .alignment = kHeapAlignment,
                     .pool = type == HeapType::Default ? ddi::MemoryPool::Video : ddi::MemoryPool::System,
                     .creationNodeMask = kNodeMask,
                     .visibleNodeMask = kNodeMask};
  if (type == HeapType::Upload) desc.cpuPageProperty = ddi::CpuPageProperty::WriteCombine;
  if (type == HeapType::Readback) desc.cpuPageProperty = ddi::CpuPageProperty::WriteBack;
  return desc;
}

void MakeResident(Device& device, void* memory, ddi::PageableType type) {
  const ddi::Pageable object{memory, type};
  u64 pagingFenceValue = 0;
  ddi::MakeResidentArgs args{.objectCount = 1, .objects = &object, .pagingFenceValue = &pagingFenceValue};
  const HResult result = device.Call(&ddi::DeviceFuncs::makeResident, &args);
  // Pending means that the paging work is queued, not that it failed, so it does not go to Check.
  if (result != HResult::Pending) Check("MakeResident", result);
}

}  // namespace

// The width counts bytes, and the format stays zero because a buffer has none.
ddi::ResourceDesc BufferDesc(u64 size) {
  return {.dimension = ddi::ResourceDimension::Buffer,
          .width = size,
          .height = 1,
          .depthOrArraySize = 1,
          .mipLevels = 1,
          .samples = {1, 0},
          .layout = ddi::TextureLayout::RowMajor,
          .flags = ddi::ResourceFlag::ShaderResource};
}

// ShaderResource is added to whatever flags the caller passes.
ddi::ResourceDesc Texture2DDesc(DxgiFormat format, u32 width, u32 height, Flags<ddi::ResourceFlag> flags) {
  return {.dimension = ddi::ResourceDimension::Texture2D,
          .width = width,
          .height = height,
          .depthOrArraySize = 1,
          .mipLevels = 1,
          .format = format,
          .samples = {1, 0},
          .flags = flags | ddi::ResourceFlag::ShaderResource};
}

Resource::Resource(Device& device, const ddi::ResourceDesc& desc, HeapType type) : device_(device), width_(desc.width) {
  const ddi::HeapAndResourceSizes sizes = device.Call(&ddi::DeviceFuncs::calcHeapAndResourceSizes);
  heap_ = std::make_unique<std::byte[]>(sizes.heap);
  resource_ = std::make_unique<std::byte[]>(sizes.resource);
  const ddi::HeapDesc heapDesc = CommittedHeapDesc(type);
  Check("CreateHeapAndResource",
        device.Call(&ddi::DeviceFuncs::createHeapAndResource, &heapDesc, Heap(), this, &desc, *this));
  // A constructor that throws never reaches the destructor, so the driver's objects must be
  // destroyed here; the byte arrays free themselves.
  try {
    MakeResident(device, heap_.get(), ddi::PageableType::Heap);
  } catch (...) {
    device.Call(&ddi::DeviceFuncs::destroyHeapAndResource, Heap(), *this);
    throw;
  }
}

// The call runs before the members are released, while the driver's objects still have their
// memory.
Resource::~Resource() { device_.Call(&ddi::DeviceFuncs::destroyHeapAndResource, Heap(), *this); }

GpuAddress Resource::Address() const { return device_.Call(&ddi::DeviceFuncs::getResourceGpuAddress, *this); }

void Resource::Write(std::span<const u8> bytes, u64 offset) {
  // With a width of 256, 16 bytes at offset 240 just fit, and at offset 241 they throw.
  if (offset + bytes.size() > width_) throw Error("write past the end of a buffer");
  std::ranges::copy(bytes, Map() + offset);
  Unmap();
}

std::vector<u8> Resource::Read() const {
  const u8* data = Map();
  // The copy must be complete before Unmap, after which the pointer is no longer valid.
  std::vector<u8> bytes(data, data + width_);
  Unmap();
  return bytes;
}

// Maps the whole heap; offsets into the resource count from its start, as the heap holds nothing
// else.
u8* Resource::Map() const {
  void* data = nullptr;
  Check("MapHeap", device_.Call(&ddi::DeviceFuncs::mapHeap, Heap(), &data));
  return static_cast<u8*>(data);
}

void Resource::Unmap() const { device_.Call(&ddi::DeviceFuncs::unmapHeap, Heap()); }

DescriptorHeap::DescriptorHeap(Device& device, ddi::DescriptorHeapType type, u32 count)
    : Object(device, device.Call(&ddi::DeviceFuncs::calcDescriptorHeapSize), device.Funcs().destroyDescriptorHeap,
             [&](ddi::HDescriptorHeap heap) {
               ddi::DescriptorHeapDesc desc{type, count, ddi::DescriptorHeapFlag::CpuVisible, kNodeMask};
               // Relies on the order of the enumeration: the target-view types come after Sampler.
               desc.flags.Set(ddi::DescriptorHeapFlag::ShaderVisible, type <= ddi::DescriptorHeapType::Sampler);
               Check("CreateDescriptorHeap", device.Call(&ddi::DeviceFuncs::createDescriptorHeap, &desc, heap));
             }),
      cpuStart_(device.Call(&ddi::DeviceFuncs::getHeapCpuStart, *this)),
      gpuStart_(device.Call(&ddi::DeviceFuncs::getHeapGpuStart, *this)),
      descriptorSize_(device.Call(&ddi::DeviceFuncs::getDescriptorSize, type)) {
  // The base is complete by now, so its destructor runs if this throws and no catch is needed,
  // unlike in Resource.
  MakeResident(device, ddi::HDescriptorHeap(*this).memory, ddi::PageableType::DescriptorHeap);
}

QueryHeap::QueryHeap(Device& device, ddi::QueryHeapType type, u32 count)
    : Object(device, device.Call(&ddi::DeviceFuncs::calcQueryHeapSize), device.Funcs().destroyQueryHeap,
             [&](ddi::HQueryHeap heap) {
               const ddi::QueryHeapDesc desc{type, count, kNodeMask};
               Check("CreateQueryHeap", device.Call(&ddi::DeviceFuncs::createQueryHeap, &desc, heap));
             }) {
  MakeResident(device, ddi::HQueryHeap(*this).memory, ddi::PageableType::QueryHeap);
}

}  // namespace qor::host
