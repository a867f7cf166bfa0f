// Hash functions of the compiler's tables.
#pragma once

#include <bit>
#include <span>
#include <utility>

#include "common/types.h"

namespace qor::sc {

// Every bit of the key reaches every bit of the result.
constexpr u32 SCHashU32(u64 key) {
  u64 hash = ~key + (key << 18);
  hash ^= hash >> 31;
  hash *= 21;
  hash ^= hash >> 11;
  hash *= 65;
  hash ^= hash >> 22;
  return u32(hash);
}

// Folds one more field into a hash. Cheap: the tables mix the result before they use it.
constexpr u64 HashCombine(u64 hash, u64 field) { return (std::rotl(hash, 5) ^ field) * 0x9E3779B97F4A7C15; }

// The lookup3 hash, except that bytes are taken as signed.
u32 HashBytesLookup3(std::span<const std::byte> bytes, u32 seed);

// How a hash table hashes and compares keys. This default serves integers, enumerations, pointers (by identity), pairs,
// and types with `Hash()` and `==`. Other keys get a class of the same shape, which may have state.
struct SCKeyTraits {
  template <typename K>
  static u64 Hash(const K& key) {
    if constexpr (std::is_pointer_v<K>) {
      return reinterpret_cast<std::uintptr_t>(key);
    } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
      return static_cast<u64>(key);
    } else if constexpr (requires { key.Hash(); }) {
      return key.Hash();
    } else {
      return HashCombine(HashCombine(0, Hash(key.first)), Hash(key.second));
    }
  }

  template <typename K>
  static bool Equal(const K& a, const K& b) {
    return a == b;
  }
};

// The hash and order of the translation's tables keyed by 64-bit numbers.
constexpr i32 CompareKeys64(u64 a, u64 b) { return a < b ? -1 : a == b ? 0 : 1; }
// Truncating division, so that a negative key gives a remainder of zero or below.
constexpr u32 HashKey64Mod37(u64 key) { return u32(i64(key) % 37); }

struct SCKey64Mod37Traits {
  static u64 Hash(u64 key) { return HashKey64Mod37(key); }
  static bool Equal(u64 a, u64 b) { return CompareKeys64(a, b) == 0; }
};

}  // namespace qor::sc
