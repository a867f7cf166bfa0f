// The GPU memory of the Direct3D 12 objects.
#pragma once

#include "driver/memory/gpu_allocation.h"
#include "interface/status.h"

namespace qor {

// Owns one allocation, or none.
class GpuMemory {
 public:
  // The driver's own blocks stay mapped once they were; the application's heaps follow its calls.
  enum class Mapping { MayPersist, EndsWithUnmap };

  GpuMemory() = default;
  explicit GpuMemory(AllocationPtr allocation, Mapping mapping = Mapping::MayPersist);

  Status Allocate(VidMemManager& manager, const AllocationDescriptor& descriptor,
                  Mapping mapping = Mapping::MayPersist);

  explicit operator bool() const { return allocation_ != nullptr; }
  GpuAddress Address() const { return address_; }
  u64 Size() const { return allocation_->GetSize(); }
  KernelHandle GetKernelHandle() const { return allocation_->GetKernelHandle(); }
  GpuAllocation& Allocation() const { return *allocation_; }

  // Never waits for the GPU. Null on failure.
  [[nodiscard]] std::byte* Map() const;
  void Unmap() const { allocation_->Unmap(); }
  // Maps, copies and unmaps.
  Status Write(u64 offset, std::span<const std::byte> bytes) const;

 private:
  AllocationPtr allocation_;
  GpuAddress address_ = 0;
  Mapping mapping_ = Mapping::MayPersist;
};

}  // namespace qor
