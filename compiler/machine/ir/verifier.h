// Checks the invariants that machine passes rely on.
#pragma once

#include <string>

namespace qor::sc {

class SCCfg;

enum class MachineIrForm {
  // From selection until control flow is lowered: every virtual register has one definition, which dominates its
  // uses, and each phi has a source for each predecessor.
  Ssa,
  // From then on the edges no longer tell where values flow, so only structure and operand sizes are checked, and
  // that lowering has left only opcodes of the generation.
  Lowered,
  // As Lowered, and no virtual VGPR, SGPR or lane mask is left.
  Allocated,
};

// The first fault found, with the instruction or block that has it; empty when there is none. Changes nothing.
std::string VerifyMachineIr(const SCCfg& cfg, MachineIrForm form = MachineIrForm::Ssa);

}  // namespace qor::sc
