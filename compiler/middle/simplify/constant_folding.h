// Evaluates an instruction whose sources are constants.
#pragma once

#include "compiler/ir/literal.h"

namespace qor::sc {

class SCSimplifyContext;

// The final results, modifiers applied, of the computed channels that are known. The instruction stays as it is.
ConstantVector FoldConstants(const SCSimplifyContext& context);

}  // namespace qor::sc
