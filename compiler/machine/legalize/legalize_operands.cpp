// The walk of operand legalization.
#include "compiler/machine/legalize/legalize_operands.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/legalize/cross_block_sources.h"
#include "compiler/machine/legalize/operand_visitor.h"

namespace qor::sc {

// The address table allocates from the compiler's pass arena, so the visitor must not outlive that
// arena's contents.
SCOperandLegalizeVisitor::SCOperandLegalizeVisitor(SCCfg& cfg, SCOperandLegalizeSwitches switches)
    : cfg_(cfg), switches_(switches), isa_(cfg.Compiler().Isa()), ldsAddresses_(cfg.Compiler().PassArena()) {}

// The visitor takes its generation from the compiler behind `cfg` and not from the object this is
// called on, so the two have to agree.
SCOperandLegalizeVisitor SCIsaGeneration::CreateOperandLegalizeVisitor(SCCfg& cfg,
                                                                       SCOperandLegalizeSwitches switches) const {
  return SCOperandLegalizeVisitor(cfg, switches);
}

// Returns true when some instruction could not be made legal, not on success. The walk goes on
// after such an instruction.
bool SCOperandLegalizeVisitor::Run() {
  for (SCMachineBlock* const block : cfg_.Blocks()) {
    for (SCMachineInst* const inst : block->Insts().Early()) {
      ldsAddresses_.ForgetAddressOf(*inst);
      // Once the back end has started, the visit alone is enough; before that, whatever it leaves
      // behind is also checked for scalars from other blocks.
      if (cfg_.backEndStarted) {
        inst->Accept(*this);
      } else {
        VisitAndRepairCrossBlockSources(*inst);
      }
      ++instIndex_;
    }
    ldsAddresses_.ForgetBlock();
  }
  return hasUnsupportedForm_;
}

void SCOperandLegalizeVisitor::RaiseUnsupportedForm(const SCMachineInst& inst, std::string_view reason) {
  // Only the first failure is described. It is printed at once, because later rewrites could
  // change or remove the instruction.
  if (!hasUnsupportedForm_) unsupportedForm_ = std::string(reason) + ": " + PrintMachineInst(&inst);
  hasUnsupportedForm_ = true;
}

// What the visit put in the instruction's place reads its sources now.
void SCOperandLegalizeVisitor::VisitAndRepairCrossBlockSources(SCMachineInst& inst) {
  SCMachineBlock& block = *inst.Block();
  // Both neighbours are taken before the visit, because it may replace or remove the instruction,
  // after which `inst` can no longer mark the place.
  SCMachineInst* const before = inst.Prev();
  SCMachineInst* const after = inst.Next();
  inst.Accept(*this);
  // Everything now between the old neighbours is repaired, whether the visit kept, replaced or
  // added it. The successor is read before each repair, so read-backs put in front of the current
  // instruction are not walked again.
  SCMachineInst* next = before ? before->Next() : block.GetFirstInst();
  while (next != after) RepairCrossBlockScalarSources(*std::exchange(next, next->Next()));
}

// Null stands for the block's start or end.
void SCOperandLegalizeVisitor::VisitBetween(SCMachineBlock& block, SCMachineInst* before, SCMachineInst* after) {
  // Both ends are exclusive, so a caller can have the instructions it has just inserted legalized
  // without visiting its own instruction again. Each visit may replace its instruction, which is
  // why the successor is fetched first.
  SCMachineInst* next = before ? before->Next() : block.GetFirstInst();
  while (next != after) std::exchange(next, next->Next())->Accept(*this);
}

void SCOperandLegalizeVisitor::LegalizeScalarSources(SCMachineInst& inst, LiteralSharing sharing) {
  if (switches_.legalizeScalarOperands) LegalizeConstantBus(inst, sharing);
}

// With the scalar switch off the source stays where it is, so callers cannot count on a VGPR
// afterwards.
void SCOperandLegalizeVisitor::RequireVgprSource(SCMachineInst& inst, u32 index) {
  if (switches_.legalizeScalarOperands) RequireVgpr(inst, index);
}

void LegalizeOperands(SCCfg& cfg) { LegalizeOperandsWith(cfg, {}); }

// An instruction left in a form that the encoder cannot write would come out as other code, so it fails the compile.
void LegalizeOperandsWith(SCCfg& cfg, SCOperandLegalizeSwitches switches) {
  SCOperandLegalizeVisitor visitor = cfg.Compiler().Isa().CreateOperandLegalizeVisitor(cfg, switches);
  // The failure is reported only after the whole walk, with the text of the first unsupported
  // instruction.
  if (visitor.Run()) cfg.Compiler().Fail(SCError::Unsupported, visitor.UnsupportedForm());
}

}  // namespace qor::sc
