// The hull shader of tess_tri.hlsl with pow2 partitioning.
#define PARTITIONING "pow2"
#include "tess_tri.hlsl"
