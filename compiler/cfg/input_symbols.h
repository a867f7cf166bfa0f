// Finds the symbols whose values come from outside the program.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// For a unit in symbol form: links each block to the entry of its function, makes the indexed reads of inputs read the
// stage's input list, and marks the symbols that are read before they are written, in the order of the block list.
void MarkInputSymbols(SCShaderUnit& unit);

// Whether a live instruction still reads inputs through an index: the loop counter's or a register's.
bool ReadsIndexedInputs(const SCShaderUnit& unit);

}  // namespace qor::sc
