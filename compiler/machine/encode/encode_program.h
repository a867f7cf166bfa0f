// The last pass: machine IR on hardware registers becomes the words of the program.
#pragma once

namespace qor::sc {

class SCCompiler;

// Adds the waits that the hardware leaves to the program, encodes every block, and gives the result builder the code
// and its register counts. Anything that has no encoding fails the compile.
void EncodeProgram(SCCompiler& compiler);

}  // namespace qor::sc
