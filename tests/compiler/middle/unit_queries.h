// What the tests look for in a shader unit: its ifs and the instructions of an opcode.
#pragma once

#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

inline u32 CountIfs(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) count += block->IsIfHeader();
  return count;
}

// The first if in block order, or null.
inline SCIfHeaderBlock* FirstIf(const SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    if (auto* const header = block->As<SCIfHeaderBlock>()) return header;
  }
  return nullptr;
}

// The first instruction of `op` in block order, live or not, or null.
inline SCInst* FirstInst(const SCShaderUnit& unit, IrOp op) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(op)) return inst;
    }
  }
  return nullptr;
}

}  // namespace qor::sc
