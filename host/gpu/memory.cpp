// Mapping, and checked access to mapped memory.
#include "host/gpu/memory.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bits.h"
#include "host/gpu/stop.h"

namespace qor::gpu {

// Keeps disjoint ranges of host memory in a map keyed by their GPU start address and serves
// accesses from them. Map first clears its target through Unmap, so ranges never overlap. Reads
// and writes find their bytes through RangeFrom, which remembers the last range it found.
// Neighbouring ranges are not merged, so one access may be split over several.
void Memory::Map(u64 address, std::span<std::byte> memory) {
  if (memory.empty()) return;
  Unmap(address, memory.size());
  ranges_[address] = memory;
}

void Memory::Unmap(u64 address, u64 size) {
  // The loop below may cut or remove the remembered range, and a stale one would let RangeFrom
  // serve unmapped memory.
  recent_ = {};
  const u64 end = address + size;
  auto next = ranges_.upper_bound(address);
  if (next != ranges_.begin()) --next;
  while (next != ranges_.end() && next->first < end) {
    // The entry is copied and the iterator moved on before the erase, which invalidates both.
    // Unmapping [0x2000, 0x3000) from [0x1000, 0x4000) leaves [0x1000, 0x2000) and [0x3000,
    // 0x4000).
    const auto [start, bytes] = *next++;
    if (start + bytes.size() <= address) continue;
    ranges_.erase(start);
    if (start < address) ranges_[start] = bytes.first(address - start);
    if (start + bytes.size() > end) ranges_[end] = bytes.subspan(end - start);
  }
}

std::span<std::byte> Memory::RangeFrom(u64 address, const char* access) const {
  // The difference is unsigned, so an address below the remembered range wraps to a huge value and
  // also leads to the lookup.
  if (address - recentAddress_ >= recent_.size()) {
    auto range = ranges_.upper_bound(address);
    if (range == ranges_.begin() || (--range, address - range->first >= range->second.size())) {
      Stop("%s at 0x%lx is outside every live allocation", access, address);
    }
    recentAddress_ = range->first;
    recent_ = range->second;
  }
  return recent_.subspan(address - recentAddress_);
}

void Memory::ReadBytes(u64 address, void* to, u64 size) const {
  for (u64 done = 0; done < size;) {
    const std::span<std::byte> range = RangeFrom(address + done, "read");
    const u64 piece = std::min<u64>(range.size(), size - done);
    std::memcpy(static_cast<std::byte*>(to) + done, range.data(), piece);
    done += piece;
  }
}

void Memory::WriteBytes(u64 address, const void* from, u64 size) {
  for (u64 done = 0; done < size;) {
    const std::span<std::byte> range = RangeFrom(address + done, "write");
    const u64 piece = std::min<u64>(range.size(), size - done);
    std::memcpy(range.data(), static_cast<const std::byte*>(from) + done, piece);
    done += piece;
  }
}

void Memory::StoreWord(u64 address, u64 value, u32 bytes) {
  assert(bytes == 4 || bytes == 8);
  const std::span<std::byte> range = RangeFrom(address, "write");
  std::byte* const word = range.data();
  // An atomic store needs an aligned host address and a word inside one range; other words go
  // through WriteBytes.
  if (range.size() < bytes || reinterpret_cast<uintptr_t>(word) % bytes != 0) return WriteBytes(address, &value, bytes);
  if (bytes == 8) return std::atomic_ref(*reinterpret_cast<u64*>(word)).store(value, std::memory_order_release);
  std::atomic_ref(*reinterpret_cast<u32*>(word)).store(u32(value), std::memory_order_release);
}

void Memory::Copy(u64 to, u64 from, u64 size) {
  // Reading everything before writing gives the right result when the two ranges overlap.
  std::vector<std::byte> bytes(size);
  ReadBytes(from, bytes.data(), size);
  WriteBytes(to, bytes.data(), size);
}

void Memory::Fill(u64 address, u32 pattern, u64 size) {
  // A size of 6 makes two words, of which 6 bytes are written.
  const std::vector<u32> words(DivRoundUp<u64>(size, 4), pattern);
  WriteBytes(address, words.data(), size);
}

}  // namespace qor::gpu
