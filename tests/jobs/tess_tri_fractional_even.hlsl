// The hull shader of tess_tri.hlsl with fractional_even partitioning.
#define PARTITIONING "fractional_even"
#include "tess_tri.hlsl"
