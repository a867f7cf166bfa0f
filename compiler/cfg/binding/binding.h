// The passes that make hidden dependences into operands: on earlier values, on memory, and on runs of registers.
#pragma once

#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCShaderUnit;

// The register type under which a vertex shader keeps the inputs that an index reaches; the compile fails where the
// stage has none.
RegType IndexedVertexInputType(const SCShaderUnit& unit);

// Inputs and outputs that the program indexes get consecutive registers, or an array.
void BindPixelInputs(SCShaderUnit& unit);
void BindVertexInputs(SCShaderUnit& unit);
void ExpandIndexedOutputs(SCShaderUnit& unit);
// After those: each indexed access counts from the hardware register, and no longer from the declared one.
void RebaseIndexedRegisters(SCShaderUnit& unit);

// A write that keeps a part of its register or memory reads the previous value, and an access to shared memory reads
// its state. SSA construction relies on it, so this comes after every other pass that adds instructions in symbol form.
void BindPartialWrites(SCShaderUnit& unit);

// After the middle end: gives the stage's inputs and outputs their registers, and counts the exports of each kind.
void BuildExportCollectors(SCShaderUnit& unit);

}  // namespace qor::sc
