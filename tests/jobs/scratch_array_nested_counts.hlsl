// The nest of loops of scratch_array_in_loops.hlsl, whose inner counts start again at zero on every trip of the loop
// around them, its result stored in the first dword of an element of four.
#define RESULT uint4
#define RESULT_CHANNELS .x
#include "scratch_array_in_loops.hlsl"
