// The fixed-function tessellator: culling, partitioning, and meshes that cover their domain without gaps or overlaps.
#include "host/gpu/graphics/tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace qor::gpu {
namespace {

using enum TessPartitioning;
// Ordered comparisons with NaN are false, so a test such as factor <= 0 does not catch it by
// itself.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TessellatorMode Mode(TessDomain domain, TessPartitioning partitioning,
                     TessTopology topology = TessTopology::TriangleCw) {
  return {.domain = domain, .partitioning = partitioning, .topology = topology};
}

// Answers twice the signed area, positive when the corners turn from the u axis towards the v
// axis: (0, 0), (1, 0), (0, 1) gives 1. Widening to double before subtracting keeps the rounding
// error of the sum small.
double Area(const TessellatedPatch& patch, size_t first) {
  const DomainPoint a = patch.points[patch.indices[first]], b = patch.points[patch.indices[first + 1]],
                    c = patch.points[patch.indices[first + 2]];
  return (double(b.u) - a.u) * (double(c.v) - a.v) - (double(b.v) - a.v) * (double(c.u) - a.u);
}

// Every triangle turns the same way, they add up to the domain, and each inner edge is shared by two of them in
// opposite directions, so there is neither a gap nor an overlap.
void ExpectClosedMesh(const TessellatedPatch& patch, double domainArea, double sign = 1) {
  ASSERT_EQ(patch.verticesPerPrimitive, 3u);
  double total = 0;
  std::map<std::pair<u32, u32>, int> edges;
  for (size_t i = 0; i < patch.indices.size(); i += 3) {
    const double area = Area(patch, i) * sign;
    EXPECT_GE(area, 0) << "triangle " << i / 3;
    total += area / 2;
    // Edges are counted with their direction. Two neighbours that turn alike run along their
    // common edge in opposite directions, so the same directed edge met twice means an overlap.
    for (u32 k = 0; k < 3; ++k) ++edges[{patch.indices[i + k], patch.indices[i + (k + 1) % 3]}];
  }
  EXPECT_NEAR(total, domainArea, 1e-6);
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1);
    const DomainPoint a = patch.points[edge.first], b = patch.points[edge.second];
    // An edge on the rim has one triangle and no partner. The sides at 0 and 1 compare exactly,
    // while the hypotenuse u + v = 1 needs a tolerance for the rounded sum.
    const bool onBoundary = (a.u == 0 && b.u == 0) || (a.v == 0 && b.v == 0) || (a.u == 1 && b.u == 1) ||
                            (a.v == 1 && b.v == 1) || std::abs(a.u + a.v - 1) + std::abs(b.u + b.v - 1) < 1e-6;
    EXPECT_TRUE(onBoundary || edges.contains({edge.second, edge.first})) << a.u << "," << a.v;
  }
}

// Gives the split of the edge that a quad's first factor controls. The points are sorted because
// their order in the patch does not matter here; duplicates are kept, so a doubled point fails the
// comparison.
std::vector<float> PointsOnEdgeU0(const TessellatedPatch& patch) {
  std::vector<float> vs;
  for (const DomainPoint& point : patch.points) {
    if (point.u == 0) vs.push_back(point.v);
  }
  std::ranges::sort(vs);
  return vs;
}

// Zero, negative and NaN factors on an outer edge must leave an empty patch. The last check uses
// the same values as a triangle's inner factor, where the mesh still has to cover the whole
// domain.
TEST(Tessellator, CullsOnOuterFactorsOnly) {
  for (const float culling : {0.0f, -1.0f, kNan}) {
    EXPECT_TRUE(
        Tessellate(Mode(TessDomain::Quad, Integer), std::array{2.0f, culling, 2.0f, 2.0f, 2.0f, 2.0f}).points.empty());
    EXPECT_TRUE(
        Tessellate(Mode(TessDomain::Triangle, FractionalOdd), std::array{culling, 3.0f, 3.0f, 3.0f}).points.empty());
    EXPECT_TRUE(
        Tessellate(Mode(TessDomain::Isoline, Integer, TessTopology::Line), std::array{4.0f, culling}).points.empty());
    ExpectClosedMesh(Tessellate(Mode(TessDomain::Triangle, Integer), std::array{3.0f, 3.0f, 3.0f, culling}), 0.5);
  }
}

TEST(Tessellator, SplitsEdgesByPartitioning) {
  // Fractional partitionings put segments of 1 / factor beside two shorter ones that share what is
  // left: odd at 4 makes three of 0.25 and two of (1 - 0.75) / 2 = 0.125. Integer rounds 2.2 up to
  // 3, Pow2 rounds 3 up to 4, and even partitioning raises 0.5 to 2.
  const struct {
    TessPartitioning partitioning;
    float factor;
    std::vector<float> points;
  } kCases[] = {
      {Integer, 2.2f, {0, 1 / 3.0f, 2 / 3.0f, 1}},
      {Pow2, 3, {0, 0.25f, 0.5f, 0.75f, 1}},
      {FractionalEven, 3, {0, 1 / 3.0f, 0.5f, 2 / 3.0f, 1}},
      {FractionalEven, 0.5f, {0, 0.5f, 1}},
      {FractionalOdd, 2, {0, 0.25f, 0.75f, 1}},
      {FractionalOdd, 3, {0, 1 / 3.0f, 2 / 3.0f, 1}},
      {FractionalOdd, 4, {0, 0.25f, 0.375f, 0.625f, 0.75f, 1}},
  };
  for (const auto& test : kCases) {
    const TessellatedPatch patch =
        Tessellate(Mode(TessDomain::Quad, test.partitioning), std::array{test.factor, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(PointsOnEdgeU0(patch), test.points) << int(test.partitioning) << " " << test.factor;
  }
  // Factors are clamped to 64, 63 for odd partitioning, and to the driver's maximum.
  EXPECT_EQ(
      PointsOnEdgeU0(Tessellate(Mode(TessDomain::Quad, Integer), std::array{1000.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}))
          .size(),
      65u);
  EXPECT_EQ(
      PointsOnEdgeU0(Tessellate(Mode(TessDomain::Quad, FractionalOdd), std::array{64.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}))
          .size(),
      64u);
  TessellatorMode limited = Mode(TessDomain::Quad, Integer);
  limited.maxFactor = 5;
  EXPECT_EQ(PointsOnEdgeU0(Tessellate(limited, std::array{64.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f})).size(), 6u);
}

TEST(Tessellator, CoversItsDomain) {
  for (const TessPartitioning partitioning : {Integer, Pow2, FractionalOdd, FractionalEven}) {
    // Values just above whole numbers can make very short segments, and the last set goes beyond
    // the clamp. Its NaN is the fifth factor, an inner one both for the quad and for the triangle,
    // which takes four factors from the second on; on an outer edge it would cull the patch.
    for (const auto& factors : std::vector<std::vector<float>>{{1, 1, 1, 1, 1, 1},
                                                               {1, 1, 1, 1, 4, 1},
                                                               {3, 5.5f, 1, 64, 2.5f, 7},
                                                               {2, 2, 2, 2, 6, 3},
                                                               {7.3f, 2, 9, 1, 5, 5},
                                                               {64, 64, 64, 64, 64, 64},
                                                               {1.0001f, 2.0001f, 3.0001f, 4.0001f, 2.0001f, 1.0001f},
                                                               {63.0001f, 1e9f, kInfinity, 64.0001f, kNan, 65}}) {
      SCOPED_TRACE(testing::Message() << "partitioning " << int(partitioning) << ", first factor " << factors[0]);
      ExpectClosedMesh(Tessellate(Mode(TessDomain::Quad, partitioning), factors), 1);
      ExpectClosedMesh(Tessellate(Mode(TessDomain::Triangle, partitioning), std::span(factors).subspan(1, 4)), 0.5);
    }
  }
  ExpectClosedMesh(Tessellate(Mode(TessDomain::Quad, FractionalOdd, TessTopology::TriangleCcw),
                              std::array{3.f, 4.f, 5.f, 6.f, 3.f, 4.f}),
                   1, -1);
}

// Two triangles for the quad and one for the triangle are the least that cover them: with nothing
// to split, no inner point may be added.
TEST(Tessellator, KeepsSingleSegmentPatchesWhole) {
  EXPECT_EQ(Tessellate(Mode(TessDomain::Quad, Integer), std::array{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}).indices.size(),
            6u);
  EXPECT_EQ(Tessellate(Mode(TessDomain::Triangle, FractionalOdd), std::array{1.0f, 1.0f, 1.0f, 1.0f}).indices.size(),
            3u);
}

TEST(Tessellator, MakesPointsAndLines) {
  const TessellatedPatch points =
      Tessellate(Mode(TessDomain::Triangle, Integer, TessTopology::Point), std::array{2.0f, 2.0f, 2.0f, 2.0f});
  EXPECT_EQ(points.verticesPerPrimitive, 1u);
  EXPECT_EQ(points.points.size(), 7u);  // Three corners, three midpoints and the centre.
  EXPECT_EQ(points.indices.size(), 7u);

  // Detail 3, density 2: two lines of three segments at v = 0 and v = 1/2.
  const TessellatedPatch lines =
      Tessellate(Mode(TessDomain::Isoline, Integer, TessTopology::Line), std::array{3.0f, 1.5f});
  EXPECT_EQ(lines.verticesPerPrimitive, 2u);
  ASSERT_EQ(lines.indices.size(), 12u);
  // A line takes 3 segments x 2 = 6 indices, so index 6 starts the second line and index 11 ends
  // it. Density 1.5 rounds up to 2, and no line lies at v = 1.
  EXPECT_EQ(lines.points[lines.indices[6]].v, 0.5f);
  EXPECT_EQ(lines.points[lines.indices[11]].u, 1.0f);
}

}  // namespace
}  // namespace qor::gpu
