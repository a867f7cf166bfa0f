// The hull shader of tess_tri.hlsl with fractional_odd partitioning.
#define PARTITIONING "fractional_odd"
#include "tess_tri.hlsl"
