// The instructions of the function that is being allocated, in the order of its blocks.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

template <typename Visit>
void ForEachInst(const SCLatePass& pass, Visit visit) {
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (SCMachineInst* inst : block->Insts()) visit(inst);
  }
}

}  // namespace qor::sc
