// Formatting, comparing and converting text. Only the letters of ASCII have a case.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "common/types.h"

namespace qor {

// Formats as printf does, cuts the text to fit `buffer`, always terminates it, and answers its length.
[[gnu::format(printf, 2, 3)]] u32 BoundedFormat(std::span<char> buffer, const char* format, ...);

// The text in a fixed-size field, up to its terminator or the field's end.
std::string_view FieldText(std::span<const char> field);

// Converts UTF-16 bytes, up to a terminator or their end, into a terminated text of single bytes. False, with an
// empty text, when a character has no such form or the text does not fit.
bool NarrowUtf16(std::span<const u8> bytes, std::span<char> text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// '?' stands for any one character and '*' for any run of them. Case is ignored.
bool WildcardMatch(std::string_view pattern, std::string_view text);
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text);

// What follows the last backslash.
std::u16string_view FileNameOf(std::u16string_view path);

// The whole text as one integer of C's notation (decimal, 0x hexadecimal or 0 octal), with a leading '-' only where
// `isSigned`; nothing for any other text, or for one past 64 bits.
std::optional<i64> ParseWholeInteger(std::string_view text, bool isSigned);

// As strtol and strtoul where `long` has 32 bits: they saturate, and give 0 for what is no number.
i32 ParseInt(const char* text, int base);
u32 ParseUInt(const char* text, int base);

}  // namespace qor
