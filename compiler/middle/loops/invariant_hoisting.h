// Loop-invariant code motion on the earlier generations' road.
#pragma once

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// Moves each computation in a loop whose sources are all defined outside the innermost loop to a dominating block of
// fewer loops around it, and lifts a kill that always fires out of an if's arm, as a kill on the if's own test in
// front of the if.
void HoistLoopInvariants(SCShaderUnit& unit);

// A compare of two literals for equality or inequality, whose kill always fires.
bool IsConstantCompareTrue(const SCInst* inst);

}  // namespace qor::sc
