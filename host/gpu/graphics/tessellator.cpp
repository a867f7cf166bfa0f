// The tessellator follows the rules of the Direct3D 11 stage:
// - A factor is clamped to [1, 64] ([2, 64] for fractional-even, [1, 63] for fractional-odd, and to the maximum the
//   driver sets); integer partitioning rounds it up, pow2 up to a power of two, the fractional modes up to the next odd
//   or even number of segments.
// - A fractional factor f with n segments has n - 2 segments of length 1/f and two shorter ones, which lie next to the
//   middle of the edge, so that the points are symmetric and move smoothly as f grows.
// - A triangle or quad patch is a set of concentric rings. The outermost runs along the edges and is split by the edge
//   factors; each ring inside it is split by the inside factors, two segments fewer in each direction than the one
//   around it. The band between two rings is stitched with triangles, and the innermost ring is a point, a line or a
//   strip of quads to fill.
// - An inside factor that makes one segment is raised to the next step of its partitioning when any other factor of
//   the patch makes more, so that there is an inner ring to stitch the edges to.
// Points are computed in double precision, in the same order of operations every time, and rounded once.
#include "host/gpu/graphics/tessellator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr double kHighestFactor = 64, kHighestOddFactor = 63;

// A factor after clamping and rounding.
struct EdgeFactor {
  double value;
  u32 segments;
};

bool Culls(float factor) { return !(factor > 0); }

EdgeFactor Process(float factor, TessPartitioning partitioning, const TessellatorMode& mode) {
  const double lowest = std::max(partitioning == TessPartitioning::FractionalEven ? 2.0 : 1.0, double(mode.minFactor));
  double highest = std::min(double(mode.maxFactor), kHighestFactor);
  if (partitioning == TessPartitioning::FractionalOdd) highest = std::min(highest, kHighestOddFactor);
  highest = std::max(highest, lowest);
  const double value = std::isnan(factor) ? lowest : std::clamp(double(factor), lowest, highest);

  const u32 whole = u32(std::ceil(value));
  switch (partitioning) {
    case TessPartitioning::Integer: return {double(whole), whole};
    case TessPartitioning::Pow2: return {double(std::bit_ceil(whole)), std::bit_ceil(whole)};
    case TessPartitioning::FractionalOdd: return {value, whole % 2 == 0 ? whole + 1 : whole};
    case TessPartitioning::FractionalEven: return {value, whole % 2 == 1 ? whole + 1 : whole};
  }
  Stop("partitioning %u is not a partitioning", u32(partitioning));
}

// The factor that follows one segment in the partitioning.
EdgeFactor Raised(EdgeFactor factor, TessPartitioning partitioning) {
  if (factor.segments != 1) return factor;
  return partitioning == TessPartitioning::FractionalOdd ? EdgeFactor{3, 3} : EdgeFactor{2, 2};
}

// The n + 1 parameters of the points of an edge, from 0 to 1.
std::vector<double> Subdivide(EdgeFactor factor) {
  const u32 n = factor.segments;
  const double f = factor.value;
  const double shortLength = (f - double(n - 2)) / 2;
  const bool isUniform = f == double(n);
  const auto isShort = [&](u32 segment) {
    return n % 2 == 0 ? segment == n / 2 - 1 || segment == n / 2 : segment + 1 == n / 2 || segment == n / 2 + 1;
  };

  std::vector<double> at(n + 1);
  u32 full = 0, shorts = 0;
  for (u32 i = 0; 2 * i <= n; ++i) {
    at[i] = isUniform ? double(i) / double(n) : (double(full) + double(shorts) * shortLength) / f;
    (isShort(i) ? shorts : full) += 1;
  }
  if (n % 2 == 0) at[n / 2] = 0.5;
  for (u32 i = 0; 2 * i < n; ++i) at[n - i] = 1 - at[i];
  return at;
}

class Mesh {
 public:
  explicit Mesh(TessTopology topology) : topology_(topology) {}

  u32 Point(double u, double v) {
    const auto [found, isNew] = indices_.try_emplace({std::bit_cast<u64>(u), std::bit_cast<u64>(v)}, 0);
    if (isNew) {
      found->second = u32(patch_.points.size());
      patch_.points.push_back({float(u), float(v)});
    }
    return found->second;
  }

  // In the order that the rings go round, which is clockwise with v pointing down.
  void Triangle(u32 a, u32 b, u32 c) {
    if (topology_ == TessTopology::TriangleCcw) std::swap(b, c);
    patch_.indices.insert(patch_.indices.end(), {a, b, c});
  }

  void Line(u32 a, u32 b) { patch_.indices.insert(patch_.indices.end(), {a, b}); }

  TessellatedPatch Finish() {
    if (topology_ == TessTopology::Point) {
      patch_.indices.resize(patch_.points.size());
      for (u32 i = 0; i < patch_.points.size(); ++i) patch_.indices[i] = i;
    }
    patch_.verticesPerPrimitive = topology_ == TessTopology::Point ? 1 : topology_ == TessTopology::Line ? 2 : 3;
    return std::move(patch_);
  }

 private:
  TessTopology topology_;
  TessellatedPatch patch_;
  std::map<std::pair<u64, u64>, u32> indices_;
};

// The points of one ring in the order they go round, and where each side begins. Each side ends where the next
// begins; a side that has shrunk to nothing is just that point.
class Ring {
 public:
  // Each side without its last point.
  explicit Ring(const std::vector<std::vector<u32>>& sides) {
    for (const std::vector<u32>& side : sides) {
      corners_.push_back(u32(points_.size()));
      points_.insert(points_.end(), side.begin(), side.end());
    }
  }
  // A ring that has shrunk to its centre.
  Ring(u32 centre, u32 sides) : points_{centre}, corners_(sides, 0) {}

  // From its corner to the next, both included.
  std::vector<u32> Side(u32 side) const {
    if (points_.size() == 1) return points_;
    const u32 end = side + 1 < corners_.size() ? corners_[side + 1] : u32(points_.size());
    std::vector<u32> points(points_.begin() + corners_[side], points_.begin() + end);
    points.push_back(points_[end % points_.size()]);
    return points;
  }
  u32 Sides() const { return u32(corners_.size()); }

 private:
  std::vector<u32> points_;
  std::vector<u32> corners_;
};

// The band between a side of a ring and the same side of the ring inside it. The next triangle takes the segment whose
// middle comes first, the outer one on a tie.
void Stitch(Mesh& mesh, const std::vector<u32>& outer, const std::vector<u32>& inner) {
  const u32 a = u32(outer.size() - 1), b = u32(inner.size() - 1);
  u32 i = 0, j = 0;
  while (i < a || j < b) {
    if (i < a && (j == b || (2 * i + 1) * b <= (2 * j + 1) * a)) {
      mesh.Triangle(outer[i], outer[i + 1], inner[j]);
      ++i;
    } else {
      mesh.Triangle(outer[i], inner[j + 1], inner[j]);
      ++j;
    }
  }
}

void StitchRings(Mesh& mesh, const std::vector<Ring>& rings) {
  for (size_t r = 1; r < rings.size(); ++r) {
    for (u32 side = 0; side < rings[r].Sides(); ++side) Stitch(mesh, rings[r - 1].Side(side), rings[r].Side(side));
  }
}

// Between two opposite sides of a ring that is one segment across.
void FillStrip(Mesh& mesh, const Ring& ring) {
  const u32 along = ring.Side(0).size() >= ring.Side(1).size() ? 0 : 1;
  const std::vector<u32> near = ring.Side(along);
  std::vector<u32> far = ring.Side(along + 2);
  std::ranges::reverse(far);
  for (size_t i = 0; i + 1 < near.size(); ++i) {
    mesh.Triangle(near[i], near[i + 1], far[i]);
    mesh.Triangle(near[i + 1], far[i + 1], far[i]);
  }
}

// All but the last of the points at the parameters `at` on the way from one corner to the next.
std::vector<u32> PointsAlong(Mesh& mesh, std::span<const double> from, std::span<const double> to,
                             std::span<const double> at) {
  std::vector<u32> points;
  for (double s : at.first(at.size() - 1)) {
    points.push_back(mesh.Point(from[0] + (to[0] - from[0]) * s, from[1] + (to[1] - from[1]) * s));
  }
  return points;
}

// The points of each outer edge, and whether any edge has more than one segment.
struct OuterEdges {
  std::vector<std::vector<double>> at;
  bool anySplit = false;
};

OuterEdges SplitEdges(const TessellatorMode& mode, std::span<const float> factors) {
  OuterEdges edges;
  for (float raw : factors) {
    const EdgeFactor factor = Process(raw, mode.partitioning, mode);
    edges.anySplit |= factor.segments > 1;
    edges.at.push_back(Subdivide(factor));
  }
  return edges;
}

// ---- Triangles

constexpr u32 kTriangleEdges = 3;

void TessellateTriangle(Mesh& mesh, const TessellatorMode& mode, std::span<const float> factors) {
  const OuterEdges edges = SplitEdges(mode, factors.first(kTriangleEdges));
  EdgeFactor inside = Process(factors[kTriangleEdges], mode.partitioning, mode);
  if (edges.anySplit) inside = Raised(inside, mode.partitioning);
  const std::vector<double> across = Subdivide(inside);
  const u32 n = inside.segments;

  // Ring r keeps a distance d from each edge; its corners lie near u = 1, v = 1 and w = 1. Side 0 runs from the first
  // to the second and is split as the edge w = 0, side 1 as u = 0, side 2 as v = 0.
  constexpr std::array<u32, kTriangleEdges> kEdgeOfSide = {2, 0, 1};
  std::vector<Ring> rings;
  for (u32 r = 0; 2 * r <= n; ++r) {
    const double d = 2 * across[r] / 3;
    if (n == 2 * r) {
      rings.emplace_back(mesh.Point(d, d), kTriangleEdges);
      break;
    }
    const std::array<std::array<double, 2>, kTriangleEdges> corners = {{{1 - 2 * d, d}, {d, 1 - 2 * d}, {d, d}}};
    std::vector<double> inner;
    for (u32 j = r; j <= n - r; ++j) inner.push_back((across[j] - across[r]) / (across[n - r] - across[r]));
    std::vector<std::vector<u32>> sides;
    for (u32 side = 0; side < kTriangleEdges; ++side) {
      sides.push_back(PointsAlong(mesh, corners[side], corners[(side + 1) % kTriangleEdges],
                                  r == 0 ? edges.at[kEdgeOfSide[side]] : inner));
    }
    rings.emplace_back(sides);
  }
  StitchRings(mesh, rings);
  if (n % 2 == 1) {
    const Ring& last = rings.back();
    mesh.Triangle(last.Side(0)[0], last.Side(1)[0], last.Side(2)[0]);
  }
}

// ---- Quads

constexpr u32 kQuadEdges = 4;

void TessellateQuad(Mesh& mesh, const TessellatorMode& mode, std::span<const float> factors) {
  const OuterEdges edges = SplitEdges(mode, factors.first(kQuadEdges));
  std::array<EdgeFactor, 2> inside = {Process(factors[kQuadEdges], mode.partitioning, mode),
                                      Process(factors[kQuadEdges + 1], mode.partitioning, mode)};
  if (edges.anySplit || inside[0].segments > 1 || inside[1].segments > 1) {
    for (EdgeFactor& factor : inside) factor = Raised(factor, mode.partitioning);
  }
  const std::vector<double> us = Subdivide(inside[0]), vs = Subdivide(inside[1]);
  const u32 nu = inside[0].segments, nv = inside[1].segments, fewest = std::min(nu, nv);

  // Sides: v = 0 from u = 0 to 1, u = 1 downwards, v = 1 backwards, u = 0 upwards. The edges are numbered u = 0,
  // v = 0, u = 1, v = 1; the inner rings take their parameters from the inside factors.
  std::vector<Ring> rings;
  for (u32 r = 0; 2 * r <= fewest; ++r) {
    if (nu == 2 * r && nv == 2 * r) {
      rings.emplace_back(mesh.Point(us[r], vs[r]), kQuadEdges);
      break;
    }
    const auto inner = [&](const std::vector<double>& at, u32 segments) {
      return std::vector<double>(at.begin() + r, at.begin() + (segments - r + 1));
    };
    const std::array<std::vector<double>, kQuadEdges> along =
        r == 0 ? std::array{edges.at[1], edges.at[2], edges.at[3], edges.at[0]}
               : std::array{inner(us, nu), inner(vs, nv), inner(us, nu), inner(vs, nv)};
    const double top = r == 0 ? 0 : vs[r], right = r == 0 ? 1 : us[nu - r];
    const double bottom = r == 0 ? 1 : vs[nv - r], left = r == 0 ? 0 : us[r];
    std::vector<std::vector<u32>> sides(kQuadEdges);
    for (size_t i = 0; i + 1 < along[0].size(); ++i) sides[0].push_back(mesh.Point(along[0][i], top));
    for (size_t i = 0; i + 1 < along[1].size(); ++i) sides[1].push_back(mesh.Point(right, along[1][i]));
    for (size_t i = along[2].size() - 1; i > 0; --i) sides[2].push_back(mesh.Point(along[2][i], bottom));
    for (size_t i = along[3].size() - 1; i > 0; --i) sides[3].push_back(mesh.Point(left, along[3][i]));
    rings.emplace_back(sides);
  }
  StitchRings(mesh, rings);
  if (fewest % 2 == 1) FillStrip(mesh, rings.back());
}

// ---- Lines

void TessellateIsoline(Mesh& mesh, const TessellatorMode& mode, std::span<const float> factors) {
  const std::vector<double> along = Subdivide(Process(factors[0], mode.partitioning, mode));
  const u32 lines = Process(factors[1], TessPartitioning::Integer, mode).segments;
  for (u32 line = 0; line < lines; ++line) {
    const double v = double(line) / double(lines);
    u32 previous = mesh.Point(along[0], v);
    for (size_t i = 1; i < along.size(); ++i) {
      const u32 point = mesh.Point(along[i], v);
      mesh.Line(previous, point);
      previous = point;
    }
  }
}

}  // namespace

u32 FactorCount(TessDomain domain) {
  switch (domain) {
    case TessDomain::Isoline: return 2;
    case TessDomain::Triangle: return kTriangleEdges + 1;
    case TessDomain::Quad: return kQuadEdges + 2;
  }
  Stop("tessellation domain %u is not a domain", u32(domain));
}

TessellatedPatch Tessellate(const TessellatorMode& mode, std::span<const float> factors) {
  const bool isLine = mode.domain == TessDomain::Isoline;
  if (isLine ? mode.topology != TessTopology::Point && mode.topology != TessTopology::Line
             : mode.topology == TessTopology::Line) {
    Stop("tessellation domain %u cannot make output topology %u", u32(mode.domain), u32(mode.topology));
  }
  if (u32(mode.topology) > u32(TessTopology::TriangleCcw)) Stop("output topology %u is unknown", u32(mode.topology));
  const u32 outer = isLine ? 2 : mode.domain == TessDomain::Triangle ? kTriangleEdges : kQuadEdges;
  if (factors.size() < FactorCount(mode.domain)) Stop("a patch needs %u factors", FactorCount(mode.domain));

  Mesh mesh(mode.topology);
  if (std::ranges::any_of(factors.first(outer), Culls)) return mesh.Finish();
  switch (mode.domain) {
    case TessDomain::Isoline: TessellateIsoline(mesh, mode, factors); break;
    case TessDomain::Triangle: TessellateTriangle(mesh, mode, factors); break;
    case TessDomain::Quad: TessellateQuad(mesh, mode, factors); break;
  }
  return mesh.Finish();
}

}  // namespace qor::gpu
