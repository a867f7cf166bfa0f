// What the two lowering passes share: the walk, and the last steps of a rewrite.
#pragma once

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/visitor.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {

class SCLoweringVisitor : public SCMachineInstVisitor {
 public:
  explicit SCLoweringVisitor(SCCfg& cfg) : cfg_(cfg), isa_(cfg.Compiler().Isa()) {}

  // Offers each instruction once, and none that a visit inserts. A visit may remove its instruction or split its
  // block, but must not remove the next one. Answers whether a visit changed the program; the dominators are then
  // built anew, once.
  bool Run();

 protected:
  void NoteChange() { changed_ = true; }

  SCCfg& cfg_;
  const SCIsaGeneration& isa_;

 private:
  bool changed_ = false;
};

[[noreturn]] void FailWithoutExpansion(const SCMachineInst& inst);

enum class IfArm { Then, Else };

// An if-else before `cursor`, whose header is left for the caller's branch. `cursor` moves into `arm`, so that what is
// emitted before it runs there, and ifs made before it nest inside.
const SCIfRegion* MoveIntoNewIf(SCMachineInst& cursor, IfArm arm);

// The branch at the end of a region header is an input that the graph keeps, registered in its table by id.
SCMachineInst* KeepBranch(SCMachineInst* branch);

// A phi at the join of an if-else made before an instruction, of the value that each arm gives.
SCMachineInst* EmitJoinPhi(const SCIfRegion* region, const MachineSrc& fromThen, const MachineSrc& fromElse);

// The last instruction of a sequence takes over the result of `inst`, and also its clamp and output modifier.
void ReplaceWithOutputModifiers(MachineBuilder& b, SCMachineInstValu& inst, SCMachineInst* last);
void CopyOutputModifiers(const SCMachineInstValu& from, SCMachineInst* to);

// Applies the source's modifiers, and flushes it if the builder's mode flushes sources: max(x, x) = x.
SCMachineInst* EmitPlainCopy(MachineBuilder& b, MachineOp max, const MachineSrc& src);

// The 64-bit result of `inst` becomes a merge of the two.
void ReplaceWithHalves(MachineBuilder& b, SCMachineInst& inst, SCMachineInst* low, SCMachineInst* high);

// The shift that takes the operands of `shift` in the other order, or None.
MachineOp ReversedShiftOf(MachineOp shift);

// A shift that the generation has only with its operands exchanged gets that form.
SCMachineInst* UseShiftFormOfGeneration(SCMachineInst* shift);

}  // namespace qor::sc
