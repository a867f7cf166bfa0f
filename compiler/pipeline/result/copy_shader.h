// A geometry shader leaves its vertices in a ring. Its copy shader, which runs as the hardware's vertex stage, reads
// each one back, exports it and streams it out.
#pragma once

namespace qor::sc {

class SCCompiler;

// Writes the copy shader's words directly, and fills its part of the geometry result.
void GenerateCopyShader(SCCompiler& compiler);

}  // namespace qor::sc
