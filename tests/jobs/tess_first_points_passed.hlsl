// tess_first_points.hlsl, whose hull shader passes its control points through.
#define PASSES_THROUGH
#include "tess_first_points.hlsl"
