// The fixed-function tessellator: from a patch's factors to the points of its domain and the primitives between them.
#pragma once

#include <span>
#include <vector>

#include "common/types.h"

namespace qor::gpu {

// As the fields of the tessellation parameters register number them.
enum class TessDomain : u32 { Isoline, Triangle, Quad };
enum class TessPartitioning : u32 { Integer, Pow2, FractionalOdd, FractionalEven };
enum class TessTopology : u32 { Point, Line, TriangleCw, TriangleCcw };

struct TessellatorMode {
  TessDomain domain;
  TessPartitioning partitioning;
  TessTopology topology;
  float minFactor = 1;
  float maxFactor = 64;
};

// How many factors a patch of the domain has, the outer ones first.
u32 FactorCount(TessDomain domain);

struct DomainPoint {
  float u, v;
};

struct TessellatedPatch {
  std::vector<DomainPoint> points;
  std::vector<u32> indices;  // Into `points`, VerticesPerPrimitive() for each primitive.
  u32 verticesPerPrimitive = 3;
};

// The factors are in the order that the hardware reads them: a triangle's edges u = 0, v = 0, w = 0 and its inside;
// a quad's edges u = 0, v = 0, u = 1, v = 1 and its insides along u and v; a line's detail and density. An outer
// factor that is not above 0 culls the patch, which then has no points.
TessellatedPatch Tessellate(const TessellatorMode& mode, std::span<const float> factors);

}  // namespace qor::gpu
