/*
 * Keeps the sample positions of each pattern in one table of rows and serves them by row number or
 * as a block of floats for shaders. A sample count and a quality level are first turned into a row
 * by SamplePatternRow, whose result indexes the same rows that WriteSamplePositions copies out.
 * The order of the rows therefore ties the lookup and the shader table together.
 */
#include "driver/formats/sample_positions.h"

#include <array>
#include <cstring>

#include "driver/formats/sample_pattern.h"

namespace qor {
namespace {

// clang-format off
constexpr SamplePosition kCenter[] = {{0, 0}};
constexpr SamplePosition kStandard2[] = {{4, 4}, {-4, -4}};
constexpr SamplePosition kStandard4[] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
constexpr SamplePosition kStandard8[] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
constexpr SamplePosition kStandard16[] = {{1, 1},  {-1, -3}, {-3, 2},  {4, -1}, {-5, -2}, {2, 5},  {5, 3}, {3, -5},
                                          {-2, 6}, {0, -7},  {-4, -6}, {-6, 4}, {-8, 0},  {7, -4}, {6, 7}, {-7, -8}};
constexpr SamplePosition kQuality4[] = {{-6, -6}, {6, 6}, {-2, 2}, {2, -2}};
// The pattern for 8 samples is the first eight of these, so a change of order here changes that
// one as well.
constexpr SamplePosition kQuality16[] = {{7, 6}, {-7, -8}, {-5, 5}, {1, -5}, {3, 7}, {-3, -7}, {-1, 1}, {5, -1},
                                         {4, 2}, {-8, -6}, {-2, 3}, {2, -3}, {0, 4}, {-4, -2}, {-6, 0}, {6, -4}};
// clang-format on

constexpr std::span<const SamplePosition> kRows[] = {kCenter,     kStandard2, kStandard4,      kStandard8,
                                                     kStandard16, kQuality4,  {kQuality16, 8}, kQuality16};
static_assert(std::size(kRows) == kSamplePatternRows);
// Log2 of the count plus 3: counts 4, 8 and 16 go from rows 2, 3 and 4 to rows 5, 6 and 7.
constexpr u32 kStandardToQualityRow = 3;

}  // namespace

u32 SamplePatternRow(u32 sampleCount, u32 quality) {
  if (!IsValidSampleCount(sampleCount) || quality == kCenterPatternQuality) return 0;
  // Two samples have no second pattern; 1 + 3 would land on the standard row for 16.
  const bool isStandard = sampleCount <= 2 || quality == 0 || quality == kStandardPatternQuality;
  return Log2(sampleCount) + (isStandard ? 0 : kStandardToQualityRow);
}

// `row` must be below kSamplePatternRows, as the results of SamplePatternRow are. The span is as
// long as the pattern has samples.
std::span<const SamplePosition> SamplePositionsOfRow(u32 row) { return kRows[row]; }

void WriteSamplePositions(std::span<std::byte, kSamplePositionTableBytes> table) {
  // Zeroed, so unused places and the last two floats of each entry read as 0. The size is 8 * 16 *
  // 16 = 2048 bytes, and a coordinate of 4 is written as 0.25.
  std::array<float, 4> entries[std::size(kRows)][kSamplesPerPatternRow]{};
  static_assert(sizeof entries == kSamplePositionTableBytes);
  for (size_t row = 0; row < std::size(kRows); ++row) {
    for (size_t i = 0; i < kRows[row].size(); ++i) entries[row][i] = {kRows[row][i].x / 16.0f, kRows[row][i].y / 16.0f};
  }
  std::memcpy(table.data(), entries, sizeof entries);
}

}  // namespace qor
