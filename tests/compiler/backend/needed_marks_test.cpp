// Needed marks on machine IR written by hand.
#include <gmock/gmock.h>

#include "compiler/backend/passes/needed_marks.h"
#include "compiler/cfg/machine/dominators.h"
#include "compiler/cfg/machine/region.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// entry -> header -> (then -> join | join) -> exit, with the position written in the then arm.
TEST(NeededMarks, APositionMarksWhatItReadsAndTheBranchAroundIt) {
  test::MachineIrFixture f(14, SCStage::Vertex);
  SCMachineInst* const x = f.Input();
  SCMachineInst* const unrelated = f.b.Emit(VMulF32, x, x);
  SCMachineBlock* const header = f.NewBlock();
  SCMachineBlock* const then = f.NewBlock();
  SCMachineBlock* const join = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(header);
  header->AddEdge(then);
  header->AddEdge(join);
  then->AddEdge(join);
  join->AddEdge(f.exit);
  auto* const region = f.cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, header, join);
  region->parent = f.function;
  then->region = region;
  BuildDominators(f.cfg);

  SCMachineInst* const condition = MachineBuilder::AtEnd(header).Compare(VCmpF32, SCCompareCond::Lt, x, 1.0f);
  SCMachineInst* const branch = MachineBuilder::AtEnd(header).EmitVoid(IfThBit1, condition);
  MachineBuilder atThen = MachineBuilder::AtEnd(then);
  SCMachineInst* const value = atThen.Emit(VAddF32, x, 2.0f);
  SCMachineInst* const position =
      atThen.EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, value, value, value, value);
  position->SetKept();
  SCMachineInst* const store = atThen.EmitVoid(BufferStoreDword, 0u, 0u, unrelated, 0u);
  store->SetKept();

  MarkNeededInstructions(f.cfg);
  for (const SCMachineInst* inst : {position, value, x, branch, condition}) {
    EXPECT_TRUE(inst->Has(MachineInstFlag::Needed)) << PrintMachineInst(inst);
  }
  EXPECT_FALSE(unrelated->Has(MachineInstFlag::Needed));
  EXPECT_FALSE(store->Has(MachineInstFlag::Needed));
  EXPECT_TRUE(then->flags.Has(MachineBlockFlag::Needed));
}

}  // namespace
}  // namespace qor::sc
