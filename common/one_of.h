// IsOneOf(sign, SignClass::Zero, SignClass::Positive)
#pragma once

namespace qor {

template <typename T, typename... Choices>
constexpr bool IsOneOf(T value, Choices... choices) {
  return ((value == choices) || ...);
}

}  // namespace qor
