/*
 * Holds one allocation with its GPU address, read once at construction, and a mapping choice that
 * Map turns into a flag.
 */
#include "driver/d3d12/device/gpu_memory.h"

#include <algorithm>

namespace qor {

// The address comes from the member because the parameter is already moved from, so allocation_
// must stay declared before address_.
GpuMemory::GpuMemory(AllocationPtr allocation, Mapping mapping)
    : allocation_(std::move(allocation)), address_(allocation_ ? allocation_->GetGpuAddress() : 0), mapping_(mapping) {}

Status GpuMemory::Allocate(VidMemManager& manager, const AllocationDescriptor& descriptor, Mapping mapping) {
  *this = GpuMemory(CreateAllocation(manager, descriptor), mapping);
  return allocation_ ? Status::Ok : Status::OutOfMemory;
}

std::byte* GpuMemory::Map() const {
  Flags<MapFlag> flags = MapFlag::NoOverwrite | MapFlag::FlushOnly | MapFlag::DoNotWait;
  flags.Set(MapFlag::NeverPersistent, mapping_ == Mapping::EndsWithUnmap);
  return static_cast<std::byte*>(allocation_->Map(flags));
}

// The caller keeps offset plus length within Size(); nothing is copied when the map fails.
Status GpuMemory::Write(u64 offset, std::span<const std::byte> bytes) const {
  std::byte* data = Map();
  if (!data) return Status::Failed;
  std::ranges::copy(bytes, data + offset);
  Unmap();
  return Status::Ok;
}

}  // namespace qor
