// Entering and removing the uses of machine operands.
#include "compiler/machine/ir/use_map.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {
namespace {

// Keeps a multimap from operand to its readers in step with the instruction graph. Adding and
// removing share one filter, so an operand that is not a register or token is skipped on both
// sides.
bool IsTracked(const SCMachineOperand* operand) { return operand && operand->IsRegisterOrToken(); }

}  // namespace

void SCUseMap::Build(const SCCfg& cfg) {
  uses_.Reserve(cfg.Compiler().counters.machineInst);
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) AddInstUses(inst);
  }
}

void SCUseMap::AddInstUses(SCMachineInst* inst) {
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) AddUse(inst->GetSrc(i), {inst, i});
}

void SCUseMap::RemoveInstUses(SCMachineInst* inst) {
  // Looks up the uses through the current sources, so call it before changing them and AddInstUses
  // afterwards.
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) RemoveUse(inst->GetSrc(i), {inst, i});
}

void SCUseMap::AddUse(const SCMachineOperand* operand, SCUse use) {
  if (IsTracked(operand)) uses_.Insert(operand, use);
}

void SCUseMap::RemoveUse(const SCMachineOperand* operand, SCUse use) {
  if (!IsTracked(operand)) return;
  // Each removal must match an earlier addition with the same instruction and source index.
  [[maybe_unused]] const bool found = uses_.Erase(operand, use);
  assert(found);
}

bool SCUseMap::HasAnyUse(const SCMachineInst* inst) const {
  return std::ranges::any_of(inst->Dsts(), [this](const SCMachineOperand* dst) { return uses_.Contains(dst); });
}

}  // namespace qor::sc
