// Dead-instruction elimination of the middle IR.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Removes every instruction that no root needs, and counts the uses of the others afresh.
void EliminateDeadInsts(SCShaderUnit& unit);

}  // namespace qor::sc
