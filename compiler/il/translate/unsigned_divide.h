// Unsigned division by way of a fixed-point reciprocal.
#pragma once

#include "compiler/il/translate/operands.h"

namespace qor::sc {

enum class DivideResult : u8 { Remainder, Quotient };

// Appends the computation to `block`. A divisor of zero gives all ones.
void ExpandUnsignedDivide(SCShaderUnit& unit, SCBlock* block, const SCIlDest& dst, const SCIlSource& numerator,
                          const SCIlSource& divisor, DivideResult wanted);

}  // namespace qor::sc
