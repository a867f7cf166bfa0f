// SSA construction.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Links every source to its definition and puts phis where definitions meet. On the way, each instruction is simplified
// and its values are numbered; repeated computations and the arms that cannot run are removed.
void BuildSsaAndNumberValues(SCShaderUnit& unit);

}  // namespace qor::sc
