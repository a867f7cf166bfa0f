#include "driver/blit/core/resolve_geometry.h"

#include <gtest/gtest.h>

#include "driver/blit/core/sample_patterns.h"

namespace qor::test {
namespace {

TEST(ResolveGeometryTest, FitsSamplesAroundTheirCentroid) {
  const std::array<BlitSamplePosition, 2> table{{{-4, -4}, {4, 4}}};
  SampleFit fit;
  ASSERT_EQ(ComputeSampleFit(table, 2, true, fit), BlitResult::Ok);
  EXPECT_EQ((std::array{fit.offsets[0], fit.offsets[1], fit.offsets[2], fit.offsets[3], fit.offsets[4]}),
            (std::array{-0.25f, -0.25f, 0.25f, 0.25f, 0.0f}));
  EXPECT_EQ(fit.moments, (std::array{13.125f, 1.125f, 1.125f, 13.125f}));
  const double det = 13.125 * 13.125 - 1.125 * 1.125;
  EXPECT_EQ(fit.inverseMoments,
            (std::array{float(13.125 / det), float(-1.125 / det), float(-1.125 / det), float(13.125 / det)}));

  // Without the moments, and with samples beyond the table at the centre.
  ASSERT_EQ(ComputeSampleFit(std::span(table).first(1), 2, false, fit), BlitResult::Ok);
  EXPECT_EQ((std::array{fit.offsets[0], fit.offsets[2]}), (std::array{-0.125f, 0.125f}));
  EXPECT_EQ(fit.moments, (std::array<float, 4>{}));
  EXPECT_EQ(ComputeSampleFit(table, kMaxFitSamples + 1, false, fit), BlitResult::NotSupported);
}

TEST(ResolveGeometryTest, BorrowsFromTheNeighbourThatHasTheColour) {
  struct Case {
    BlitSamplePosition colour, coverage;
    i32 dx, dy;
  };
  const Case cases[] = {
      {{4, 4}, {0, 0}, 0, -1},    // the centre lies in the wedge above
      {{-6, 2}, {6, -2}, 1, 0},   // right, with no colour sample to its right
      {{-2, -6}, {2, 6}, 0, 1},   // below
      {{6, -2}, {-6, 2}, -1, 0},  // left
  };
  for (const Case& c : cases) {
    const std::array table{c.colour, c.coverage};
    CoverageNeighbours out;
    ASSERT_EQ(FindCoverageSampleNeighbours(table, 1, 2, out), BlitResult::Ok);
    CoverageNeighbours expected{};
    expected[0] = u32(c.dx);
    expected[4] = u32(c.dy);
    EXPECT_EQ(out, expected) << c.coverage.x << "," << c.coverage.y;
  }
}

TEST(ResolveGeometryTest, DescribesAtMostEightCoverageSamples) {
  const auto eight = GetDefaultSamplePositions(8, false);
  ASSERT_EQ(eight.size(), 8u);
  CoverageNeighbours out;
  ASSERT_EQ(FindCoverageSampleNeighbours(eight, 2, 8, out), BlitResult::Ok);
  // Six coverage samples: four in the first group, two in the second; the rest stay 0.
  for (u32 word : {14, 15, 18, 19, 22, 23}) EXPECT_EQ(out[word], 0u) << word;
  for (u32 word : {8, 9, 10, 11, 20, 21}) EXPECT_TRUE(out[word] == 0 || out[word] == 4) << word;

  // Sixteen samples with two colours have fourteen coverage samples, more than the shaders read.
  const auto sixteen = GetDefaultSamplePositions(16, false);
  EXPECT_EQ(FindCoverageSampleNeighbours(sixteen, 2, 16, out), BlitResult::NotSupported);
  EXPECT_EQ(FindCoverageSampleNeighbours(sixteen, 8, 16, out), BlitResult::Ok);
  EXPECT_EQ(FindCoverageSampleNeighbours(eight, 8, 8, out), BlitResult::Ok);
  EXPECT_EQ(out, CoverageNeighbours{});
}

}  // namespace
}  // namespace qor::test
