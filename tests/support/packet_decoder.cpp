/*
 * Walks recorded dwords header by header, dropping two padding values and copying each other
 * packet's opcode and body.
 */
#include "tests/support/packet_decoder.h"

#include <algorithm>

#include "common/bits.h"

namespace qor::test {

std::vector<Packet> DecodePackets(std::span<const u32> words) {
  constexpr u32 kFillerDword = 0x80000000, kOneDwordNop = 0xFFFF1000;
  std::vector<Packet> packets;
  for (auto next = words.begin(); next < words.end();) {
    const u32 header = *next++;
    if (header == kFillerDword || header == kOneDwordNop) continue;
    // The count field is the body length minus one: 2 means three dwords.
    const auto end = next + std::min<ptrdiff_t>(Bits<16, 14>(header) + 1, words.end() - next);
    packets.push_back({Bits<8, 8>(header), std::vector(std::exchange(next, end), end)});
  }
  return packets;
}

}  // namespace qor::test
