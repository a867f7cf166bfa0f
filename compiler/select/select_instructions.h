// Instruction selection: the middle IR of the shader unit becomes machine IR on virtual registers.
#pragma once

namespace qor::sc {

class SCCompiler;

// Gives the compiler its machine graph, ISA description and result builder.
void SelectInstructions(SCCompiler& compiler);

}  // namespace qor::sc
