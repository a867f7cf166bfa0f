// Replaces single instructions by sequences, in symbol form, where the hardware's own way is not to be used.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// The pixels of a quad exchange their values through shared memory.
void ExpandDerivatives(SCShaderUnit& unit);

}  // namespace qor::sc
