// The loops of long_loops.hlsl, their results stored in the first two dwords of elements of four.
#define RESULT uint4
#define RESULT_CHANNELS .xy
#include "long_loops.hlsl"
