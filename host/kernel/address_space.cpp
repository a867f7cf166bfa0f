// The page table of the kernel stand-in, kept in step with the software GPU's.
#include "host/kernel/address_space.h"

#include <algorithm>
#include <vector>

#include "common/bits.h"
#include "host/gpu/gpu.h"

namespace qor::host {

// Keeps the table of mapped memory under two indexes and repeats each mapping and unmapping in the
// GPU. NewRange only reserves addresses by moving next_ upwards; Map and Unmap attach memory and
// take it away. mappings_ finds an entry by its start and byOwner_ by its owner, so both must gain
// and lose entries together. Changes to a range first cut the mappings at its borders with
// SplitAt, so that the loops handle whole entries.
GpuAddress AddressSpace::NewRange(u64 size, u64 alignment) {
  const GpuAddress address = AlignUp(next_, std::max<u64>(alignment, kGpuPageSize));
  // The size is compared with the room left below kEnd, since address + size could wrap round.
  if (address >= kEnd || size > kEnd - address) return 0;
  next_ = address + size + kGpuPageSize;
  return address;
}

void AddressSpace::Map(GpuAddress address, std::span<std::byte> memory, KernelHandle owner) {
  if (memory.empty()) return;
  // Insert would keep an old entry that starts at the same address, so the range is cleared first.
  Unmap(address, memory.size());
  Insert(address, {memory, owner});
  gpu_.Map(address, memory);
}

void AddressSpace::Unmap(GpuAddress address, u64 size) {
  SplitAt(address);
  SplitAt(address + size);
  for (auto it = mappings_.lower_bound(address); it != mappings_.end() && it->first < address + size;) {
    gpu_.Unmap(it->first, it->second.memory.size());
    byOwner_.erase({it->second.owner, it->first});
    it = mappings_.erase(it);
  }
}

void AddressSpace::UnmapOwner(KernelHandle owner) {
  for (;;) {
    const auto it = byOwner_.lower_bound({owner, 0});
    if (it == byOwner_.end() || it->first != owner) return;
    // Unmap erases the entry that the iterator points to, so each round looks the owner up afresh.
    Unmap(it->second, mappings_.at(it->second).memory.size());
  }
}

void AddressSpace::CopyMappings(GpuAddress source, GpuAddress destination, u64 size) {
  SplitAt(source);
  SplitAt(source + size);
  // A copy, because Unmap erases part of the source where the two ranges overlap.
  const std::vector<std::pair<GpuAddress, Mapping>> copied(mappings_.lower_bound(source),
                                                           mappings_.lower_bound(source + size));
  Unmap(destination, size);
  for (const auto& [address, mapping] : copied) Map(address - source + destination, mapping.memory, mapping.owner);
}

bool AddressSpace::Read(GpuAddress address, std::span<std::byte> bytes) const {
  while (!bytes.empty()) {
    auto it = mappings_.upper_bound(address);
    if (it == mappings_.begin()) return false;
    const auto& [base, mapping] = *--it;
    // A hole ends the read, with the bytes before it already copied.
    if (address - base >= mapping.memory.size()) return false;
    const size_t count = std::min(bytes.size(), mapping.memory.size() - (address - base));
    std::ranges::copy(mapping.memory.subspan(address - base, count), bytes.begin());
    bytes = bytes.subspan(count);
    address += count;
  }
  return true;
}

std::optional<KernelHandle> AddressSpace::OwnerOf(GpuAddress address) const {
  auto it = mappings_.upper_bound(address);
  if (it == mappings_.begin()) return std::nullopt;
  const auto& [base, mapping] = *--it;
  if (address - base >= mapping.memory.size()) return std::nullopt;
  return mapping.owner;
}

void AddressSpace::Insert(GpuAddress address, const Mapping& mapping) {
  mappings_.emplace(address, mapping);
  byOwner_.emplace(mapping.owner, address);
}

void AddressSpace::SplitAt(GpuAddress address) {
  auto it = mappings_.lower_bound(address);
  if (it == mappings_.begin()) return;
  auto& [base, mapping] = *--it;
  if (address - base >= mapping.memory.size()) return;
  // The tail is taken before the head is shortened: 0x3000 bytes cut at offset 0x1000 become
  // 0x1000 and 0x2000.
  Insert(address, {mapping.memory.subspan(address - base), mapping.owner});
  mapping.memory = mapping.memory.first(address - base);
}

}  // namespace qor::host
