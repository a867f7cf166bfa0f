// Ifs whose two sides may both run, turned into straight-line code with selects.
#pragma once

namespace qor::sc {

class SCIfHeaderBlock;
class SCInst;
class SCShaderUnit;

// The target's answer whether the sides of an if may run whatever its test.
using SCIfFlatteningCheck = bool (*)(const SCIfHeaderBlock& header);

// Runs the sides of every unstructured if that the target accepts one after the other, and lets each phi of its footer
// become a select by the if's test. Stops at the compiler's limit of converted ifs.
void ConvertIfsToSelects(SCShaderUnit& unit, SCIfFlatteningCheck accepts);

// Makes a float select that reads the value which an IfCompare compares with zero choose as the compare did.
void AdjustSelectForCondition(const SCInst* condition, SCInst* select);

}  // namespace qor::sc
