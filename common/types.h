// The fixed-width integer names that the whole project uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qor {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using std::size_t;

template <typename E>
  requires std::is_enum_v<E>
constexpr std::underlying_type_t<E> ToUnderlying(E value) {
  return static_cast<std::underlying_type_t<E>>(value);
}

// True in builds that have asserts and run the IR verifiers.
#ifdef NDEBUG
inline constexpr bool kCheckedBuild = false;
#else
inline constexpr bool kCheckedBuild = true;
#endif

}  // namespace qor
