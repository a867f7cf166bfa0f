// The hardware has no dot products of 32-bit floats.
#pragma once

namespace qor::sc {

class SCSimplifyContext;

// Turns a dot product into multiplies and multiply-adds of single channels, the last of which is the instruction
// itself.
void ExpandDotProduct(SCSimplifyContext& context);

}  // namespace qor::sc
