// The passes that make hidden dependences into operands: on earlier values, on memory, and on runs of registers.
#pragma once

#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// The register type under which a vertex shader keeps the inputs that an index reaches; the compile fails where the
// stage has none.
RegType IndexedVertexInputType(const SCShaderUnit& unit);

// A write that keeps a part of its register or memory reads the previous value, and an access to shared memory reads
// its state; a write of an output that the program indexes is followed by a value for each register that it may
// reach. SSA construction relies on it.
void BindPartialWrites(SCShaderUnit& unit);
// The same for the instructions that the passes after BindPartialWrites make in symbol form: the interpolation of the
// inputs and the expansions of the pixel stage write parts of registers too.
void BindLaterPartialWrites(SCShaderUnit& unit);

// Inputs that the program indexes get consecutive registers, or an array.
void BindPixelInputs(SCShaderUnit& unit);
void BindVertexInputs(SCShaderUnit& unit);
// After those: each indexed access counts from the hardware register, and no longer from the declared one.
void RebaseIndexedRegisters(SCShaderUnit& unit);
// Used by BindPartialWrites.
void ExpandIndexedOutput(SCInst* write);

// After the middle end: gives the stage's inputs and outputs their registers, and counts the exports of each kind.
void BuildExportCollectors(SCShaderUnit& unit);

}  // namespace qor::sc
