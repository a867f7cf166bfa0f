// Register arrays of the earlier generations: an array that the program indexes lives in a block of hardware
// registers where it fits, and its accesses become moves, through the index register where the index is computed.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Places every array that fits below the thread's temporaries, in array order, each above the registers in use and
// the arrays before it. The attempt may forbid it. True when some array was placed.
bool PlaceIndexedArrays(SCShaderUnit& unit);

// Gives the registers that relatively addressed accesses reach a definition at the head of each block that reaches
// them, and makes the instructions after a relative write read it, so that allocation sees those registers live.
void InsertRegisterDefinitions(SCShaderUnit& unit);

}  // namespace qor::sc
