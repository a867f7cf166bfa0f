// Text helpers that behave alike on every platform.
#include "driver/services/system/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace qor {
namespace {

// Folds only A to Z, by hand, so the result does not depend on the locale and works for char and
// char16_t alike.
template <typename Char>
bool SameLetter(Char a, Char b) {
  const auto lower = [](Char c) { return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c; };
  return lower(a) == lower(b);
}

// A mismatch lets the last '*' take one more character. Earlier ones never need to take more.
template <typename Char>
bool Match(std::basic_string_view<Char> pattern, std::basic_string_view<Char> text) {
  // Where the pattern goes on after the last '*'. That is at least 1 once a star was seen, so 0
  // means that there is nothing to fall back on.
  size_t afterStar = 0;
  size_t takenUpTo = 0;
  size_t p = 0;
  for (size_t t = 0; t < text.size();) {
    if (p < pattern.size() && pattern[p] == '*') {
      afterStar = ++p;
      takenUpTo = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (afterStar != 0) {
      // With "*ab" against "aab", the second 'a' fails against 'b'. The pattern returns to its
      // 'a', the star takes the first letter, and "ab" then matches.
      p = afterStar;
      t = ++takenUpTo;
    } else {
      return false;
    }
  }
  // The text is used up, so what is left of the pattern may only be stars, which match nothing at
  // all.
  return pattern.find_first_not_of(Char('*'), p) == pattern.npos;
}

}  // namespace

u32 BoundedFormat(std::span<char> buffer, const char* format, ...) {
  if (buffer.empty()) return 0;
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
  if (length < 0) buffer[0] = 0;
  // vsnprintf answers the length of the uncut text: 20 characters for a buffer of 8 give 7 here. A
  // failure gives 0.
  return u32(std::min(size_t(std::max(length, 0)), buffer.size() - 1));
}

std::string_view FieldText(std::span<const char> field) { return {field.begin(), std::ranges::find(field, '\0')}; }

bool NarrowUtf16(std::span<const u8> bytes, std::span<char> text) {
  size_t length = 0;
  for (; bytes.size() >= 2 && (bytes[0] != 0 || bytes[1] != 0); bytes = bytes.subspan(2)) {
    // A second byte that is not zero means a unit above 0xFF. The added 1 keeps a place for the
    // terminator.
    if (bytes[1] != 0 || length + 1 == text.size()) {
      text[0] = 0;
      return false;
    }
    text[length++] = char(bytes[0]);
  }
  text[length] = 0;
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return std::ranges::equal(a, b, SameLetter<char>); }

bool WildcardMatch(std::string_view pattern, std::string_view text) { return Match(pattern, text); }
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text) { return Match(pattern, text); }

std::u16string_view FileNameOf(std::u16string_view path) {
  const size_t backslash = path.rfind(u'\\');
  return backslash == path.npos ? path : path.substr(backslash + 1);
}

std::optional<i64> ParseWholeInteger(std::string_view text, bool isSigned) {
  const bool negative = text.starts_with('-');
  if (negative && !isSigned) return {};
  text.remove_prefix(negative ? 1 : 0);
  u32 base = 10;
  // A bare "0x" is too short for this branch. It is read as octal, where the 'x' is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
  }
  if (text.empty()) return {};
  u64 magnitude = 0;
  for (const char c : text) {
    const u32 digit = c >= '0' && c <= '9'   ? u32(c - '0')
                      : c >= 'a' && c <= 'f' ? u32(c - 'a' + 10)
                      : c >= 'A' && c <= 'F' ? u32(c - 'A' + 10)
                                             : base;
    // Checked before multiplying, so that the magnitude cannot wrap: it stays within a few units
    // of 2^63, and the exact limit is tested after the loop.
    if (digit >= base || magnitude > (u64{1} << 63) / base) return {};
    magnitude = magnitude * base + digit;
  }
  // The negative side reaches one further: -9223372036854775808 is accepted, and the same digits
  // without the sign are not.
  if (magnitude > (negative ? u64{1} << 63 : (u64{1} << 63) - 1)) return {};
  return negative ? i64(0 - magnitude) : i64(magnitude);
}

i32 ParseInt(const char* text, int base) {
  return i32(std::clamp<i64>(std::strtoll(text, nullptr, base), INT32_MIN, INT32_MAX));
}

u32 ParseUInt(const char* text, int base) {
  const i64 value = std::strtoll(text, nullptr, base);
  // A negative number wraps as strtoul has it: "-1" gives 4294967295, and "-4294967295" gives 1.
  // Beyond that range the result saturates.
  return value > UINT32_MAX || value < -i64{UINT32_MAX} ? UINT32_MAX : u32(value);
}

}  // namespace qor
