// Puts machine operands that are written more than once into SSA form.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

// All operands that are linked to a record are one variable. The link is the operand's `passData`.
struct SCMachineValue {
  SCMachineValue(SCArena& arena, const SCMachineOperand& operand)
      : kind(operand.kind), reg(operand.reg), size(operand.size), defBlocks(arena), reaching(arena) {}

  OperandKind kind;
  i32 reg;
  u32 size;
  bool isGlobal = false;  // Some block reads it before it writes it.
  SCMachineBlock::BlockVector defBlocks;
  SCArenaVector<SCMachineOperand*> reaching;  // The definitions on the way down the dominator tree.
};

// Its storage is in the pass arena.
class SCMachineValueTable {
 public:
  explicit SCMachineValueTable(SCCfg& cfg);

  // Links the operand to the variable of its kind and register. `subKey` tells several of those apart.
  void Link(SCMachineOperand* operand, u32 subKey = 0);

  // Links every register and token of the program.
  void CollectValues();

  // Places phis and makes each linked source read the definition that reaches it. The phis keep their variable's
  // register. Undoes the links.
  void BuildSsa();

 private:
  SCCfg& cfg_;
  SCHashMap<std::pair<u64, u32>, SCMachineValue*> values_;
  SCArenaVector<SCMachineOperand*> linked_;

  friend class SCMachineSsaBuilder;
};

}  // namespace qor::sc
