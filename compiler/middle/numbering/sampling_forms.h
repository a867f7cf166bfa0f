// Turns sampling instructions into forms that need fewer address registers.
#pragma once

namespace qor::sc {

class SCSimplifyContext;

// Gradients that are the derivatives of the coordinate itself are what the hardware takes anyway.
bool FoldImplicitGradients(SCSimplifyContext& context);

// A level that is known to be zero need not be passed: the sample takes its level-zero form.
bool FoldZeroLevel(SCSimplifyContext& context);

}  // namespace qor::sc
