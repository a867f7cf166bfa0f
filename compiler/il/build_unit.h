// The first passes, which turn the compiler's QORIL program into the blocks and instructions of its shader unit.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCompiler;
class SCShaderUnit;

// Leaves the unit in symbol form. Returns from inside constructs are still instructions, and some blocks unreachable.
void TranslateProgram(SCCompiler& compiler);

// The hardware wants a position from the last vertex stage, and something from every pixel shader.
void CompleteOutputs(SCShaderUnit& unit);

// How the writes of the exit block are split by channel.
enum class OutputWriteSplit : u8 {
  None,
  OffW,       // w goes apart from x, y and z, except in the position and memory writes.
  ByChannel,  // One write per channel.
};

// Splits the writes in the exit block by channel, as the options ask.
void SplitOutputWrites(SCShaderUnit& unit);
void SplitOutputWritesBy(SCShaderUnit& unit, OutputWriteSplit split);

}  // namespace qor::sc
