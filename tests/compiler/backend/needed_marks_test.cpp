// Needed marks on machine IR written by hand.
#include <gmock/gmock.h>

#include "compiler/backend/passes/needed_marks.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/region.h"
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
  SCMachineInst* const store = AtByteOffset(atThen.EmitVoid(BufferStoreDword, 0u, 0u, unrelated, 0u));
  store->SetKept();

  MarkNeededInstructions(f.cfg);
  for (const SCMachineInst* inst : {position, value, x, branch, condition}) {
    EXPECT_TRUE(inst->Has(MachineInstFlag::Needed)) << PrintMachineInst(inst);
  }
  EXPECT_FALSE(unrelated->Has(MachineInstFlag::Needed));
  EXPECT_FALSE(store->Has(MachineInstFlag::Needed));
  EXPECT_TRUE(then->flags.Has(MachineBlockFlag::Needed));
}

// A root that the graph lists beside its kept instructions passes the mark on to what it reads, but is not marked
// itself: no rule of the kept instructions chose it.
TEST(NeededMarks, AListedRootMarksWhatItReads) {
  for (const bool listed : {false, true}) {
    test::MachineIrFixture f(14, SCStage::Vertex);
    SCMachineInst* const x = f.Input();
    SCMachineInst* const value = f.b.Emit(VMulF32, x, x);
    SCMachineInst* const store = AtByteOffset(f.b.EmitVoid(BufferStoreDword, 0u, 0u, value, 0u));
    store->SetKept();
    if (listed) f.cfg.neededRoots.push_back(store);
    BuildDominators(f.cfg);

    MarkNeededInstructions(f.cfg);
    EXPECT_EQ(value->Has(MachineInstFlag::Needed), listed);
    EXPECT_EQ(x->Has(MachineInstFlag::Needed), listed);
    EXPECT_FALSE(store->Has(MachineInstFlag::Needed));
  }
}

// entry -> header -> test -> (leave -> out | join), join -> footer -> header, out -> exit: a loop whose break lies in
// an if. What the footer computes needs the loop to end as it does, so the break, and the branch that takes it, count.
TEST(NeededMarks, AnInstructionInALoopMarksItsBreaksAndTheirBranches) {
  test::MachineIrFixture f(14, SCStage::Vertex);
  SCMachineInst* const x = f.Input();
  SCMachineBlock* const header = f.NewBlock();
  SCMachineBlock* const test = f.NewBlock();
  SCMachineBlock* const leave = f.NewBlock();
  SCMachineBlock* const join = f.NewBlock();
  SCMachineBlock* const footer = f.NewBlock();
  SCMachineBlock* const out = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  for (auto [from, to] : {std::pair{f.entry, header},
                          {header, test},
                          {test, leave},
                          {test, join},
                          {leave, out},
                          {join, footer},
                          {footer, header},
                          {out, f.exit}}) {
    from->AddEdge(to);
  }
  auto* const loop = f.cfg.NewRegion<SCLoopRegion>(header, out, footer);
  loop->parent = f.function;
  for (SCMachineBlock* block : {header, test, footer, out}) block->region = loop;
  auto* const exitIf = f.cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, test, join);
  exitIf->parent = loop;
  leave->region = exitIf;
  BuildDominators(f.cfg);

  SCMachineInst* const condition = MachineBuilder::AtEnd(test).Compare(VCmpF32, SCCompareCond::Lt, x, 1.0f);
  SCMachineInst* const branch = MachineBuilder::AtEnd(test).EmitVoid(IfThBit1, condition);
  MachineBuilder atFooter = MachineBuilder::AtEnd(footer);
  SCMachineInst* const value = atFooter.Emit(VAddF32, x, 2.0f);
  atFooter.EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, value, value, value, value)->SetKept();

  MarkNeededInstructions(f.cfg);
  for (const SCMachineInst* inst : {value, x, branch, condition}) {
    EXPECT_TRUE(inst->Has(MachineInstFlag::Needed)) << PrintMachineInst(inst);
  }
  for (const SCMachineBlock* block : {footer, leave, test}) EXPECT_TRUE(block->flags.Has(MachineBlockFlag::Needed));
  EXPECT_FALSE(out->flags.Has(MachineBlockFlag::Needed));
}

// A subroutine runs because its callers call it: what it needs makes their call sites count. The main function has
// no callers to mark.
TEST(NeededMarks, ASubroutineMarksItsCallSites) {
  test::MachineIrFixture f(14, SCStage::Vertex);
  SCMachineBlock* const start = f.cfg.AppendBlock();
  SCMachineBlock* const end = f.cfg.AppendBlock();
  start->AddEdge(end);
  auto* const subroutine = f.cfg.NewRegion<SCFunctionRegion>(start, end);
  f.cfg.functions.push_back(subroutine);
  subroutine->callSites.push_back(f.entry);
  BuildDominators(f.cfg);

  SCMachineInst* const x = MachineBuilder::AtEnd(start).EmitTo(MachineReg::NewVgpr(), InitOpnd);
  MachineBuilder::AtEnd(end).EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, x, x, x, x)->SetKept();
  MarkNeededInstructions(f.cfg);

  EXPECT_TRUE(x->Has(MachineInstFlag::Needed));
  EXPECT_TRUE(end->flags.Has(MachineBlockFlag::Needed));
  EXPECT_TRUE(f.entry->flags.Has(MachineBlockFlag::Needed));
  EXPECT_FALSE(f.exit->flags.Has(MachineBlockFlag::Needed));
}

// A vertex shader that runs before a hull shader hands its outputs over in LDS: the fence that orders the last store
// marks the data of every store of the chain, and not their addresses.
TEST(NeededMarks, AFenceInALocalStageMarksTheDataItOrders) {
  for (SCHardwareStage stage : {SCHardwareStage::Local, SCHardwareStage::Vertex}) {
    SCOPED_TRACE(int(stage));
    auto compiler = std::make_unique<test::TestCompiler>(14, SCStage::Vertex);
    compiler->chip.hardwareStage = stage;
    compiler->Restart(SCStage::Vertex);
    test::MachineIrFixture f(std::move(compiler));
    SCMachineInst* const address = f.Input();
    SCMachineInst* const first = f.Input();
    SCMachineInst* const second = f.Input();
    SCMachineInst* const m0 = f.Input(MachineReg::Of(OperandKind::M0));
    SCMachineInst* const initial = f.Input(MachineReg::Of(OperandKind::LdsToken));
    const MachineReg token = MachineReg::Of(OperandKind::LdsToken);
    SCMachineInst* const one = f.b.EmitTo(token, DsWriteB32, address, first, initial, m0);
    SCMachineInst* const two = f.b.EmitTo(token, DsWriteB32, address, second, one, m0);
    f.b.EmitVoid(Fence, two)->SetKept();
    BuildDominators(f.cfg);
    MarkNeededInstructions(f.cfg);

    const bool local = stage == SCHardwareStage::Local;
    EXPECT_EQ(first->Has(MachineInstFlag::Needed), local);
    EXPECT_EQ(second->Has(MachineInstFlag::Needed), local);
    EXPECT_FALSE(address->Has(MachineInstFlag::Needed));
    EXPECT_FALSE(two->Has(MachineInstFlag::Needed));
  }
}

// A vertex or domain shader's ring writes count when it feeds a geometry shader, and its parameter exports when the
// chip streams them out; a pixel shader's are not of this pass.
TEST(NeededMarks, RingWritesAndStreamedExportsCountWhereTheStageMakesThem) {
  struct Case {
    const char* what;
    SCStage stage;
    SCHardwareStage hardware;
    bool streams;
    OperandKind kind;
    bool needed;
  };
  const Case cases[] = {
      {"a ring write before a geometry shader", SCStage::Domain, SCHardwareStage::Export, false, OperandKind::RingToken,
       true},
      {"a ring write of the last stage", SCStage::Vertex, SCHardwareStage::Vertex, false, OperandKind::RingToken,
       false},
      {"a streamed parameter", SCStage::Vertex, SCHardwareStage::Vertex, true, OperandKind::ParamExport, true},
      {"a parameter not streamed", SCStage::Vertex, SCHardwareStage::Vertex, false, OperandKind::ParamExport, false},
      {"a tessellation factor", SCStage::Hull, SCHardwareStage::Hull, false, OperandKind::TessFactorToken, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto compiler = std::make_unique<test::TestCompiler>(14, c.stage);
    compiler->chip.hardwareStage = c.hardware;
    if (c.streams) compiler->chip.flags.Set(SCChipFlag::StreamOutput);
    compiler->Restart(c.stage);
    test::MachineIrFixture f(std::move(compiler));
    SCMachineInst* const x = f.Input();
    SCMachineInst* const value = f.b.Emit(VAddF32, x, 1.0f);
    f.b.EmitTo(MachineReg::Of(c.kind), Exp, value, value, value, value)->SetKept();
    BuildDominators(f.cfg);
    MarkNeededInstructions(f.cfg);
    EXPECT_EQ(value->Has(MachineInstFlag::Needed), c.needed);
  }
}

}  // namespace
}  // namespace qor::sc
