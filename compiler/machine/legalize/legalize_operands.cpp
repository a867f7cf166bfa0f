// The walk of operand legalization.
#include "compiler/machine/legalize/legalize_operands.h"

#include "compiler/cfg/machine/cfg.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {

void FailOnUnsupportedForm(const SCMachineInst& inst, std::string_view reason) {
  inst.Compiler().Fail(SCError::Unsupported, std::string(reason) + ": " + PrintMachineInst(&inst));
}

SCOperandLegalizeVisitor::SCOperandLegalizeVisitor(SCCfg& cfg)
    : cfg_(cfg), isa_(cfg.Compiler().Isa()), ldsAddresses_(cfg.Compiler().PassArena()) {}

void SCOperandLegalizeVisitor::Run() {
  for (SCMachineBlock* const block : cfg_.Blocks()) {
    for (SCMachineInst* const inst : block->Insts().Early()) {
      inst->Accept(*this);
      ++instIndex_;
    }
  }
}

// Null stands for the block's start or end.
void SCOperandLegalizeVisitor::VisitBetween(SCMachineBlock& block, SCMachineInst* before, SCMachineInst* after) {
  SCMachineInst* next = before ? before->Next() : block.GetFirstInst();
  while (next != after) std::exchange(next, next->Next())->Accept(*this);
}

void LegalizeOperands(SCCfg& cfg) { SCOperandLegalizeVisitor(cfg).Run(); }

}  // namespace qor::sc
