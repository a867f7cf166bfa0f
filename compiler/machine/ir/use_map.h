// Which machine instructions read each operand. A pass builds the map and keeps it up to date as it rewrites.
#pragma once

#include "compiler/core/hash_table.h"

namespace qor::sc {

class SCCfg;
class SCMachineInst;
struct SCMachineOperand;

struct SCUse {
  SCMachineInst* inst;
  u32 srcIndex;

  bool operator==(const SCUse&) const = default;
};

// Immediates and references have no uses here.
class SCUseMap {
 public:
  explicit SCUseMap(SCArena& arena) : uses_(arena) {}

  // Adds the uses of every instruction, in layout order.
  void Build(const SCCfg& cfg);

  void AddInstUses(SCMachineInst* inst);
  void RemoveInstUses(SCMachineInst* inst);
  void AddUse(const SCMachineOperand* operand, SCUse use);
  void RemoveUse(const SCMachineOperand* operand, SCUse use);
  void RemoveAllUses(const SCMachineOperand* operand) { uses_.EraseAll(operand); }

  // In the order of their addition. To change the operand's uses while walking them, walk a copy.
  std::span<const SCUse> UsesOf(const SCMachineOperand* operand) const { return uses_.Find(operand); }

  bool HasMoreUses(const SCMachineOperand* operand, size_t count) const { return UsesOf(operand).size() > count; }

  // Of any of the instruction's destinations.
  bool HasAnyUse(const SCMachineInst* inst) const;

 private:
  SCHashMultimap<const SCMachineOperand*, SCUse> uses_;
};

}  // namespace qor::sc
