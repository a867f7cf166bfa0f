// Moves instructions into and out of the arms of ifs. All of it needs the def-use lists.
#pragma once

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// The three steps below. Only pixel shaders take part.
void RunBranchCodeMotion(SCShaderUnit& unit);

// Gives each if the SinkingAllowed or the SinkingRefused flag.
void ClassifyIfHeaders(SCShaderUnit& unit);

// Lifts what needs derivatives out of ifs and loops, to where the whole quad runs.
void HoistDerivativeInsts(SCShaderUnit& unit);

// Moves loads, samples and moves into the arm that alone uses them.
void SinkIntoBranches(SCShaderUnit& unit);

// Whether the instruction yields the same wherever its sources are available, and has no other effect.
bool IsMovable(const SCInst* inst);

// A move of a literal, or a load of constants at a literal address: as cheap to make again where it is read.
bool IsConstantValue(const SCInst* inst);

}  // namespace qor::sc
