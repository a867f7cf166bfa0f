// Within a block, a value is made before anything reads or keeps it.
#pragma once

#include <set>

#include <gtest/gtest.h>

#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block.h"

namespace qor::sc {

// Every value of the block that takes a register is made before the instructions that read or keep it. Moves that
// allocation took out of the block, whose sides share a register, are no definitions of it any more.
inline void ExpectDefinitionsFirst(const SCBlock& block) {
  std::set<const SCInst*> inBlock, seen;
  for (const SCInst* inst : block.Insts()) inBlock.insert(inst);
  for (const SCInst* inst : block.Insts()) {
    for (u32 k = 1; k <= inst->numSrcs; ++k) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && inBlock.count(def) && !def->IsPhi() && def->IsFlaggedTypeDst()) {
        EXPECT_TRUE(seen.count(def)) << PrintInst(inst) << " comes before its source %" << def->Id();
      }
    }
    seen.insert(inst);
  }
}

}  // namespace qor::sc
