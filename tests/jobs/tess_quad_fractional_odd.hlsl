// The hull shader of tess_quad.hlsl with fractional_odd partitioning.
#define PARTITIONING "fractional_odd"
#include "tess_quad.hlsl"
