// The hash tables' default hash. No value of it is ever stored or sent.
#include "driver/services/containers/hash_table.h"

#include <array>

namespace qor {

u32 HashBytes(std::span<const std::byte> bytes) {
  constexpr u64 kGoldenRatio = 0x9E3779B97F4A7C15;
  // The multiplication carries every bit upwards and the shift brings the high bits back down.
  const auto mix = [](u64 state) {
    state *= kGoldenRatio;
    return state ^ state >> 32;
  };

  u64 hash = bytes.size();
  while (!bytes.empty()) {
    std::array<u32, 3> block{};
    const size_t size = std::min(sizeof(block), bytes.size());
    std::memcpy(block.data(), bytes.data(), size);
    bytes = bytes.subspan(size);
    hash = mix(mix(hash ^ (u64{block[1]} << 32 | block[0])) ^ block[2]);
  }
  return u32(hash);
}

}  // namespace qor
