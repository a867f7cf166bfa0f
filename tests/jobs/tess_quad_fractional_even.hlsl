// The hull shader of tess_quad.hlsl with fractional_even partitioning.
#define PARTITIONING "fractional_even"
#include "tess_quad.hlsl"
