// The hash tables' default hash. No value of it is ever stored or sent.
#include "driver/services/containers/hash_table.h"

#include <array>

namespace qor {
namespace {

// A permutation of the bytes, published for load balancing; the key's first byte picks the hash's starting value.
constexpr std::array<u8, 256> kMixTable = {
    251, 175, 119, 215, 81,  14,  79,  191, 103, 49,  181, 143, 186, 157, 0,   232, 31,  32,  55,  60,  152, 58,
    17,  237, 174, 70,  160, 144, 220, 90,  57,  223, 59,  3,   18,  140, 111, 166, 203, 196, 134, 243, 124, 95,
    222, 179, 197, 65,  180, 48,  36,  15,  107, 46,  233, 130, 165, 30,  123, 161, 209, 23,  97,  16,  40,  91,
    219, 61,  100, 10,  210, 109, 250, 127, 22,  138, 29,  108, 244, 67,  207, 9,   178, 204, 74,  98,  126, 249,
    167, 116, 34,  77,  193, 200, 121, 5,   20,  113, 71,  35,  128, 13,  182, 94,  25,  226, 227, 199, 75,  27,
    41,  245, 230, 224, 43,  225, 177, 26,  155, 150, 212, 142, 218, 115, 241, 73,  88,  105, 39,  114, 62,  255,
    192, 201, 145, 214, 168, 158, 221, 148, 154, 122, 12,  84,  82,  163, 44,  139, 228, 236, 205, 242, 217, 11,
    187, 146, 159, 64,  86,  239, 195, 42,  106, 198, 118, 112, 184, 172, 87,  2,   173, 117, 176, 229, 247, 253,
    137, 185, 99,  164, 102, 147, 45,  66,  231, 52,  141, 211, 194, 206, 246, 238, 56,  110, 78,  248, 63,  240,
    189, 93,  92,  51,  53,  183, 19,  171, 72,  50,  33,  104, 101, 69,  8,   252, 83,  120, 76,  135, 85,  54,
    202, 125, 188, 213, 96,  235, 136, 208, 162, 129, 190, 132, 156, 38,  47,  1,   7,   254, 24,  4,   216, 131,
    89,  21,  28,  133, 37,  153, 149, 80,  170, 68,  6,   169, 234, 151,
};

constexpr u32 kGoldenRatio = 0x9E3779B9;
constexpr size_t kBlockBytes = 12;

struct MixState {
  u32 a = kGoldenRatio;
  u32 b = kGoldenRatio;
  u32 c = 0;

  // Each step takes two words away from the third and folds a shifted copy of the last one in.
  void Mix() {
    a -= b, a -= c, a ^= c >> 13;
    b -= c, b -= a, b ^= a << 8;
    c -= a, c -= b, c ^= b >> 13;
    a -= b, a -= c, a ^= c >> 12;
    b -= c, b -= a, b ^= a << 16;
    c -= a, c -= b, c ^= b >> 5;
    a -= b, a -= c, a ^= c >> 3;
    b -= c, b -= a, b ^= a << 10;
    c -= a, c -= b, c ^= b >> 15;
  }
};

// Up to four bytes, the first the lowest; `shift` moves them up a word.
u32 LittleEndianWord(std::span<const std::byte> bytes, u32 shift = 0) {
  u32 word = 0;
  for (size_t i = 0; i < std::min<size_t>(bytes.size(), 4); ++i) word |= u32(bytes[i]) << (8 * i + shift);
  return word;
}

}  // namespace

// Twelve bytes at a time; the rest goes in as shorter words, and the lowest byte of the third word is the length's.
u32 HashBytes(std::span<const std::byte> bytes) {
  MixState state;
  state.c = kMixTable[bytes.empty() ? 0 : u8(bytes[0])];
  const size_t length = bytes.size();
  for (; bytes.size() >= kBlockBytes; bytes = bytes.subspan(kBlockBytes)) {
    state.a += LittleEndianWord(bytes);
    state.b += LittleEndianWord(bytes.subspan(4));
    state.c += LittleEndianWord(bytes.subspan(8));
    state.Mix();
  }
  state.c += u32(length);
  state.a += LittleEndianWord(bytes);
  if (bytes.size() > 4) state.b += LittleEndianWord(bytes.subspan(4));
  if (bytes.size() > 8) state.c += LittleEndianWord(bytes.subspan(8), 8);
  state.Mix();
  return state.c;
}

}  // namespace qor
