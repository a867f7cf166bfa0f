// What is left to do when every block has been selected.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

void FinishSelection(SCSelector& s);
// Gives each subroutine its calls, and makes every value that crosses one an argument or a return value.
void LinkSubroutines(SCSelector& s);

}  // namespace qor::sc
