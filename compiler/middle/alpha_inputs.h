// What the alpha of a pixel shader's colour outputs is computed from.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// Notes in the stage's result the declared input registers whose values reach the w channel of a colour output,
// channel by channel through the values that compute it. A select's condition and an address count for nothing. In SSA
// form.
void MarkAlphaDependencies(SCShaderUnit& unit);

}  // namespace qor::sc
