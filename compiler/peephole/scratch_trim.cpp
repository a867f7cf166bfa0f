// Once the accesses of scratch arrays have been rewritten, a shader that refers to scratch no more declares none.
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/passes.h"

namespace qor::sc {
namespace {

// Unreachable blocks count too: they are still encoded.
bool RefersToScratch(const SCCfg& cfg) {
  const auto isScratch = [](const SCMachineOperand* operand) {
    return operand && operand->kind == OperandKind::ScratchToken;
  };
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (std::ranges::any_of(inst->Dsts(), isScratch)) return true;
      if (std::ranges::any_of(inst->Srcs(), [&](const SCMachineSrcSlot& slot) { return isScratch(slot.operand); })) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void TrimScratchSegments(SCCompiler& compiler) {
  if (!RefersToScratch(compiler.Cfg())) compiler.Builder().scratchSegments.clear();
}

}  // namespace qor::sc
