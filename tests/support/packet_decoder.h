// Splits recorded PM4 into its type-3 packets, sharing no code with the driver's writers.
#pragma once

#include <span>
#include <vector>

#include "common/types.h"

namespace qor::test {

struct Packet {
  u32 opcode;
  std::vector<u32> body;

  bool operator==(const Packet&) const = default;
};

// Padding dwords are left out. A packet that runs past the end is cut there.
std::vector<Packet> DecodePackets(std::span<const u32> words);

}  // namespace qor::test
