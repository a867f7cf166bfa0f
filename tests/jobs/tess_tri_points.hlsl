// The hull shader of tess_tri.hlsl with points for output.
#define TOPOLOGY "point"
#include "tess_tri.hlsl"
