// The local array of scratch_array_constants.hlsl, its result stored in the first dword of an element of four.
#define RESULT uint4
#define RESULT_CHANNELS .x
#include "scratch_array_constants.hlsl"
