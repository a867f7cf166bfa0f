/*
 * Holds the constant records that describe the video layouts, built at compile time from short
 * lists of their nonzero packing words. A lookup returns a pointer into the static table, so
 * callers may keep it and need not free it.
 */
#include "driver/blit/core/video_layout.h"

#include <initializer_list>

namespace qor {
namespace {

struct Word {
  u32 index;  // in the whole record
  u32 value;
};

constexpr VideoLayoutRecord Layout(u32 multiplier, u32 keepsColors, u32 word2, float largestCode,
                                   std::initializer_list<Word> packing = {}) {
  VideoLayoutRecord record{multiplier, keepsColors, word2, largestCode, 1 / largestCode, {}};
  // Word 8 of the record lands in packing[3], and words not listed stay zero. An index outside 5
  // to 31 does not compile, because the table is constexpr.
  for (const Word& word : packing) record.packing[word.index - VideoLayoutRecord::kFirstPackingWord] = word.value;
  return record;
}

// A layout's number is its position here, so reordering the entries would change what existing
// requests select.
constexpr VideoLayoutRecord kLayouts[] = {
    Layout(1, 1, 0, 255),
    Layout(2, 0, 1, 1023, {{8, 255}, {10, 2}, {13, 48}, {14, 4}, {15, 255}, {18, 2}, {21, 3}}),
    Layout(2, 0, 1, 1023, {{9, 255}, {10, 2}, {12, 3}, {15, 255}, {18, 2}, {20, 192}, {22, 6}, {31, 181}}),
    Layout(2, 0, 0, 1023, {{8, 255}, {10, 2}, {13, 48}, {14, 4}, {15, 255}, {18, 2}, {21, 3}}),
    Layout(2, 0, 0, 1023, {{9, 255}, {10, 2}, {11, 12}, {14, 2}, {16, 255}, {18, 2}, {19, 192}, {22, 6}}),
    Layout(2, 0, 0, 4095, {{9, 255}, {10, 4}, {11, 15}, {16, 255}, {18, 4}, {19, 240}, {22, 4}, {31, 37}}),
    Layout(3, 0, 0, 255, {{9, 255}, {16, 255}, {23, 255}, {31, 22}}),
    Layout(1, 0, 0, 1023, {{7, 255}, {10, 2}, {12, 192}, {14, 6}, {31, 62}}),
    Layout(1, 0, 0, 1023, {{8, 255}, {10, 2}, {13, 48}, {14, 4}, {31, 33}}),
    Layout(1, 1, 0, 1023),
};

}  // namespace

const VideoLayoutRecord* GetVideoLayoutRecord(u32 index) {
  return index < std::size(kLayouts) ? &kLayouts[index] : nullptr;
}

}  // namespace qor
