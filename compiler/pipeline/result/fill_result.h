// Writes the result record from what the result builder has collected.
#pragma once

namespace qor::sc {

class SCCompiler;

// Runs once the program is encoded. It also gives colour exports the client's formats, and makes the copy shader of a
// geometry shader.
void FillResult(SCCompiler& compiler);

}  // namespace qor::sc
