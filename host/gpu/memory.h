// The GPU's address space: ranges of host memory mapped at GPU addresses.
#pragma once

#include <map>
#include <span>

#include "common/types.h"

namespace qor::gpu {

// An access that touches an unmapped byte stops the GPU.
class Memory {
 public:
  void Map(u64 address, std::span<std::byte> memory);
  void Unmap(u64 address, u64 size);

  void ReadBytes(u64 address, void* to, u64 size) const;
  void WriteBytes(u64 address, const void* from, u64 size);
  void Copy(u64 to, u64 from, u64 size);
  // Repeats the bytes of `pattern`.
  void Fill(u64 address, u32 pattern, u64 size);
  // A naturally aligned word of 4 or 8 bytes, written whole and in release order, as the GPU writes the words of its
  // events: a CPU thread that reads one, a fence's value for instance, sees it and all that the GPU wrote before.
  void StoreWord(u64 address, u64 value, u32 bytes);

  // The mapped bytes from `address` to the end of their range.
  std::span<std::byte> RangeFrom(u64 address, const char* access) const;

  template <typename T = u32>
  T Read(u64 address) const {
    T value;
    ReadBytes(address, &value, sizeof(T));
    return value;
  }
  template <typename T>
  void Write(u64 address, const T& value) {
    WriteBytes(address, &value, sizeof(T));
  }

 private:
  std::map<u64, std::span<std::byte>> ranges_;
  mutable u64 recentAddress_ = 0;
  mutable std::span<std::byte> recent_;
};

}  // namespace qor::gpu
