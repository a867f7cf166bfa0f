// What the test of an if tells its arms.
#pragma once

namespace qor::sc {

class SCSimplifyContext;

// For a test for zero: gives each arm the facts that follow from its outcome, about the tested value and those that it
// was computed from.
void AnnotateCompare(SCSimplifyContext& context);

}  // namespace qor::sc
