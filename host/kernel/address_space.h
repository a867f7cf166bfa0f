// The GPU's virtual addresses: which ranges are handed out, and which memory each page shows.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>

#include "interface/handles.h"

namespace qor::gpu {
class Gpu;
}

namespace qor::host {

class AddressSpace {
 public:
  static constexpr GpuAddress kEnd = GpuAddress{1} << 40;

  explicit AddressSpace(gpu::Gpu& gpu) : gpu_(gpu) {}

  // Addresses are never handed out twice and ranges never touch, so a stray access faults. 0 when none are left.
  GpuAddress NewRange(u64 size, u64 alignment);
  // Every range handed out from now on starts at or above this.
  GpuAddress NextRange() const { return next_; }

  // `owner` is the kernel object that the memory belongs to.
  void Map(GpuAddress address, std::span<std::byte> memory, KernelHandle owner);
  void Unmap(GpuAddress address, u64 size);
  void UnmapOwner(KernelHandle owner);
  void CopyMappings(GpuAddress source, GpuAddress destination, u64 size);

  [[nodiscard]] bool Read(GpuAddress address, std::span<std::byte> bytes) const;
  // The kernel object whose memory the address shows; none where nothing is mapped.
  std::optional<KernelHandle> OwnerOf(GpuAddress address) const;

 private:
  struct Mapping {
    std::span<std::byte> memory;
    KernelHandle owner;
  };

  void Insert(GpuAddress address, const Mapping& mapping);
  // Afterwards no mapping straddles the address.
  void SplitAt(GpuAddress address);

  gpu::Gpu& gpu_;
  GpuAddress next_ = GpuAddress{1} << 32;  // An address cut to 32 bits is never a valid one.
  std::map<GpuAddress, Mapping> mappings_;
  std::set<std::pair<KernelHandle, GpuAddress>> byOwner_;
};

}  // namespace qor::host
