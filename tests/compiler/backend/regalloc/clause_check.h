// Checks what retried memory accesses need of an allocated program.
#pragma once

#include <string>

#include "compiler/machine/cfg/cfg.h"

namespace qor::test {

// Every memory instruction lies in a clause between two notes, and none overwrites a register of its file that it or
// an earlier instruction of its clause reads. Empty if all is well.
std::string FindClauseFault(const sc::SCCfg& cfg);

}  // namespace qor::test
