/*
 * Reads and writes single fields of instruction words through a table of places, one row for each
 * WordField. The enumeration and the rows expand from the same list, so a field's number is its
 * row's index. ReadField and WriteField take the row's place for the encoding and mirror each
 * other, split fields included.
 */
#include "common/grouped/word_fields.h"

#include <cassert>

#include "common/bits.h"

namespace qor::grouped {
namespace {

constexpr FieldPlace At(u8 dword, u8 first, u8 count) { return {dword, first, count, false, 0, 0}; }
constexpr FieldPlace Split(u8 dword, u8 first, u8 count, u8 highDword, u8 highBit) {
  return {dword, first, count, true, highDword, highBit};
}
constexpr FieldPlace Absent{};

constexpr WordFieldRow kRows[] = {
#define QOR_GROUPED_FIELD(name, gen1to4, gen5to6) {#name, gen1to4, gen5to6},
#include "common/grouped/word_fields.def"
#undef QOR_GROUPED_FIELD
};

// Bounds each place by the longest word, four dwords; that a field fits a shorter word is left to
// the caller's span.
constexpr bool PlacesFitTheirWords() {
  for (const WordFieldRow& row : kRows) {
    for (const FieldPlace& place : {row.gen1To4, row.gen5To6}) {
      if (place.dword >= kFetchWordDwords || place.first + place.count > 32) return false;
      if (place.hasHighBit && (place.highDword >= kFetchWordDwords || place.highBit >= 32)) return false;
    }
  }
  return true;
}
static_assert(PlacesFitTheirWords());

}  // namespace

std::span<const WordFieldRow> WordFieldRows() { return kRows; }

const WordFieldRow& RowOf(WordField field) { return kRows[u32(field)]; }

u32 ReadField(std::span<const u32> word, WordField field, Encoding encoding) {
  const FieldPlace& place = RowOf(field).In(encoding);
  if (!place.IsPresent()) return 0;
  assert(place.dword < word.size());
  u32 value = ExtractBits(word[place.dword], place.first, place.count);
  // The separate bit goes just above the low part: with a count of 7 it is worth 128.
  if (place.hasHighBit) value |= ExtractBits(word[place.highDword], place.highBit, 1) << place.count;
  return value;
}

void WriteField(std::span<u32> word, WordField field, Encoding encoding, u32 value) {
  const FieldPlace& place = RowOf(field).In(encoding);
  if (!place.IsPresent()) return;
  assert(place.dword < word.size());
  word[place.dword] = InsertBits(word[place.dword], place.first, place.count, value);
  // With a count of 7, the value 200 leaves 72 in the low part and 1 in the separate bit.
  if (place.hasHighBit) {
    word[place.highDword] = InsertBits(word[place.highDword], place.highBit, 1, ExtractBits(value, place.count, 1));
  }
}

}  // namespace qor::grouped
