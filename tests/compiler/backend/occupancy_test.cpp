// The registers live into each block, from which the occupancy choice starts its trial schedules, and the choice
// itself.
#include <gtest/gtest.h>

#include "compiler/backend/schedule/occupancy.h"
#include "compiler/backend/schedule/sched_liveness.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/backend/schedule/scheduler.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Mode = SCSchedLiveness::Mode;

// entry -> header -> then | else -> join -> next. The entry defines x, a pair and y; next reads x, the pair and the
// join's phi of y (from the then arm) and e (defined in the else arm). The then arm also writes a scalar that the else
// arm reads, and the wave may fall from the then arm into the else arm with no lane active.
struct Diamond : test::MachineIrFixture {
  Diamond() {
    compiler->shader.builder = &builder;
    Input(MachineReg::Vgpr(3));
    x = b.Emit(VMovB32, 1);
    pair = b.Emit(Merge, x, x);
    y = b.Emit(VMovB32, 2);
    SCMachineInst* const local = b.Emit(VAddF32, x, x);
    b.Emit(VAddF32, local, local);
    SCMachineInst* const reader = b.Emit(VAddF32, Lo(pair), x);
    BuildDominators(cfg);
    region = CreateIfElseBefore(reader);
    thenArm = region->header->succs[0];
    elseArm = region->header->succs[1];
    thenArm->AddSecondaryEdge(elseArm);
    SCMachineInst* const scalar = MachineBuilder::AtEnd(thenArm).Emit(SMovB32, 3);
    MachineBuilder::AtEnd(elseArm).Emit(SAddU32, scalar, scalar);
    SCMachineInst* const e = MachineBuilder::AtEnd(elseArm).Emit(VMovB32, 4);
    SCMachineInst* const phi =
        MachineBuilder::AfterPhis(region->exit).Emit(Phi, e, y);  // The join lists the else arm first.
    next = reader->Block();
    MachineBuilder::AtEnd(next).Emit(VAddF32, phi, Hi(pair));
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst *x, *pair, *y;
  const SCIfRegion* region;
  SCMachineBlock *thenArm, *elseArm, *next;
};

TEST(SchedLiveness, CountsWhatIsLiveIntoEachBlock) {
  Diamond f;
  SCSchedLiveness vector(f.cfg, *f.function, Mode::Vector);
  vector.Solve();
  EXPECT_EQ(vector.LeastRegisterCount(), 4u);
  EXPECT_EQ(vector.LiveInCount(*f.entry), 0u);           // v3 arrives, but nothing reads it.
  EXPECT_EQ(vector.LiveInCount(*f.region->header), 4u);  // x, the pair and y; the value local to the entry is not.
  EXPECT_EQ(vector.LiveInCount(*f.thenArm), 4u);         // y feeds the join's phi from the then arm.
  EXPECT_EQ(vector.LiveInCount(*f.elseArm), 3u);         // e is its own.
  EXPECT_EQ(vector.LiveInCount(*f.region->exit), 3u);    // The phi is defined there.
  EXPECT_EQ(vector.LiveInCount(*f.next), 4u);

  SCSchedLiveness scalar(f.cfg, *f.function, Mode::Scalar);
  scalar.Solve();
  EXPECT_EQ(scalar.RecordOf(*f.thenArm).liveOut.Count(), 1u);  // Along the secondary edge.
  EXPECT_EQ(vector.RecordOf(*f.thenArm).liveOut.Count(), 3u);  // What the join needs; the phi's source is live in.
  EXPECT_EQ(scalar.LiveInCount(*f.elseArm), 1u);
  EXPECT_EQ(scalar.LiveInCount(*f.next), 0u);
}

// A whole-quad else arm keeps what it reads and writes in its registers up to the join.
TEST(SchedLiveness, AWholeQuadElseArmHoldsItsRegistersToTheJoin) {
  Diamond f;
  f.elseArm->flags.Set(MachineBlockFlag::WholeQuad);
  SCSchedLiveness vector(f.cfg, *f.function, Mode::Vector);
  vector.Solve();
  EXPECT_EQ(vector.LiveInCount(*f.region->exit), 4u);  // And e.
  EXPECT_EQ(vector.LiveInCount(*f.thenArm), 4u);
}

// A small program leaves every occupancy open; ties go to the highest, whose registers bind the allocator.
TEST(OccupancyChoice, ASmallProgramAimsAtTheMostWaves) {
  Diamond f;
  f.compiler->Options().Set(Option::ScheduleByLiveness);
  ScheduleInsts(f.compiler);
  EXPECT_EQ(f.builder.vgprLimit, f.isa.GetVgprLimitForWaves(10));
  EXPECT_EQ(f.builder.sgprLimit, f.isa.GetSgprLimitForWaves(10));
  EXPECT_EQ(f.function->interface->kind, SCFunctionInterface::kNoRegisterInterface);
  EXPECT_GE(f.function->interface->schedVectorRegs, 4u);
}

// A relative move anywhere in the program keeps the budgets that the scheduler starts with: no occupancy is chosen and
// the register allocator is given no limits.
TEST(OccupancyChoice, ARelativeMoveAnywhereChoosesNone) {
  Diamond f;
  f.compiler->Options().Set(Option::ScheduleByLiveness);
  SCMachineInst* const list = MachineBuilder::AtEnd(f.thenArm).Emit(Merge, f.x, f.x);
  MachineBuilder::AtEnd(f.thenArm).Emit(VMovrelsB32, list, f.Input(MachineReg::NewSgpr()));
  ScheduleInsts(f.compiler);
  EXPECT_EQ(f.builder.vgprLimit, 0u);
  EXPECT_EQ(f.builder.sgprLimit, 0u);
}

// A called function keeps the registers that its callers hold across the call: its trials count 20 scalar and 10 vector
// registers more than its own values.
TEST(OccupancyChoice, ACalledFunctionCountsTheRegistersOfItsCallers) {
  test::MachineIrFixture f;
  SCShaderResultBuilder builder{f.compiler};
  f.compiler->shader.builder = &builder;
  SCMachineBlock* const calleeEntry = f.cfg.AppendBlock();
  SCMachineBlock* const calleeExit = f.cfg.AppendBlock();
  SCFunctionRegion* const callee = f.cfg.NewRegion<SCFunctionRegion>(calleeEntry, calleeExit);
  calleeEntry->region = calleeExit->region = callee;
  calleeEntry->AddEdge(calleeExit);
  f.cfg.functions.push_back(callee);
  callee->interface = f.cfg.NewAnalysisRecord();
  MachineBuilder::AtEnd(calleeEntry).Emit(VAddF32, 1.0f, 2.0f);
  f.b.Emit(VMovB32, 3);
  f.compiler->Options().Set(Option::ScheduleByLiveness);
  ScheduleInsts(f.compiler);

  EXPECT_GE(callee->interface->schedScalarRegs, 20u);
  EXPECT_GE(callee->interface->schedVectorRegs, 10u);
  EXPECT_LT(f.function->interface->schedScalarRegs, 20u);
  EXPECT_LT(f.function->interface->schedVectorRegs, 10u);
}

TEST(OccupancyChoice, NearTiesGoToMoreWavesAndTheReserveTakesOver) {
  struct Case {
    const char* what;
    std::vector<OccupancyPrice> prices;
    OccupancyPick expected;
  };
  const Case cases[] = {
      {"nothing priced", {}, {0, false}},
      {"within 0.1% of the cheapest", {{4, 100.0, false}, {5, 100.05, false}}, {5, false}},
      {"a third compares with the cheapest", {{4, 100.0, false}, {5, 100.08, false}, {6, 100.15, false}}, {5, false}},
      {"falling then rising", {{2, 130.0, false}, {3, 100.0, false}, {4, 100.1, false}, {5, 120.0, false}}, {4, false}},
      {"the reserve fits at the two lowest, the third is cheapest",
       {{2, 110.0, true}, {3, 120.0, true}, {4, 90.0, false}},
       {4, true}},
      {"the reserve fits from the second on", {{2, 100.0, false}, {3, 150.0, true}}, {3, true}},
  };
  for (const Case& c : cases) {
    const OccupancyPick pick = PickOccupancy(c.prices);
    EXPECT_EQ(pick.occupancy, c.expected.occupancy) << c.what;
    EXPECT_EQ(pick.isReserved, c.expected.isReserved) << c.what;
  }
}

}  // namespace
}  // namespace qor::sc
