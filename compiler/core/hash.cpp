// The byte-string hash.
#include "compiler/core/hash.h"

#include <algorithm>
#include <array>

namespace qor::sc {
namespace {

using State = std::array<u32, 3>;
constexpr size_t kGroupBytes = 12;

void Absorb(State& state, std::span<const std::byte> group) {
  // Sign extension lets a byte of 0x80 or more change the higher bytes of its word too: 0xFF at
  // index 1 adds 0xFFFFFF00, not 0xFF00.
  for (size_t i = 0; i < group.size(); ++i) state[i / 4] += u32(i32(i8(group[i]))) << (8 * (i % 4));
}

void Mix(State& state) {
  for (u32 round = 0; int rotation : {4, 6, 8, 16, 19, 4}) {
    u32& mixed = state[round % 3];
    u32& previous = state[(round + 2) % 3];
    mixed = (mixed - previous) ^ std::rotl(previous, rotation);
    // The increment sits inside the step: in round 0, word 0 is mixed with word 2, then word 2
    // takes in word 1.
    previous += state[++round % 3];
  }
}

void FinalMix(State& state) {
  for (u32 round = 0; int rotation : {14, 11, 25, 16, 4, 14, 24}) {
    u32& mixed = state[(round + 2) % 3];
    const u32 previous = state[++round % 3];
    mixed = (mixed ^ previous) - std::rotl(previous, rotation);
  }
}

}  // namespace

u32 HashBytesLookup3(std::span<const std::byte> bytes, u32 seed) {
  const u32 start = 0xDEADBEEF + u32(bytes.size()) + seed;
  State state{start, start, start};
  if (bytes.empty()) return start;
  // A full last group stays for FinalMix: 24 bytes give one Mix, and 12 give none.
  for (; bytes.size() > kGroupBytes; bytes = bytes.subspan(kGroupBytes)) {
    Absorb(state, bytes.first(kGroupBytes));
    Mix(state);
  }
  Absorb(state, bytes);
  FinalMix(state);
  return state[2];
}

}  // namespace qor::sc
