// The first passes, which turn the compiler's QORIL program into the blocks and instructions of its shader unit.
#pragma once

namespace qor::sc {

class SCCompiler;
class SCShaderUnit;

// Leaves the unit in symbol form. Returns from inside constructs are still instructions, and some blocks unreachable.
void TranslateProgram(SCCompiler& compiler);

// The hardware wants a position from the last vertex stage, and something from every pixel shader.
void CompleteOutputs(SCShaderUnit& unit);

// Splits the writes in the exit block by channel, as the options ask.
void SplitOutputWrites(SCShaderUnit& unit);

}  // namespace qor::sc
