// The hull shader of tess_quad.hlsl with pow2 partitioning.
#define PARTITIONING "pow2"
#include "tess_quad.hlsl"
