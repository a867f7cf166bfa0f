// Trip counts, unroll factors, strength reduction and the counted-loop rewrite, on machine IR written by hand.
#include <gmock/gmock.h>

#include <set>

#include "compiler/backend/loops/loop_induction.h"
#include "compiler/target/target.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

// What the test lets through, counted by running the loop: the definition of a trip count.
struct Simulated {
  DataType type;
  Cond cond;
  u32 start, step, limit;
  bool inductionOnLeft;
  bool testAfterStep;
  bool leavesWhenTrue;

  bool Test(u32 value) const {
    const u32 left = inductionOnLeft ? value : limit;
    const u32 right = inductionOnLeft ? limit : value;
    const i64 l = type == DataType::Int ? i64(i32(left)) : i64(left);
    const i64 r = type == DataType::Int ? i64(i32(right)) : i64(right);
    switch (cond) {
      case Cond::Eq: return l == r;
      case Cond::Ne: return l != r;
      case Cond::Gt: return l > r;
      case Cond::Ge: return l >= r;
      case Cond::Lt: return l < r;
      default: return l <= r;
    }
  }

  i32 Count() const {
    u32 value = testAfterStep ? start + step : start;
    for (i32 count = 0; count <= 4096; ++count, value += step) {
      if (Test(value) == leavesWhenTrue) return count;
    }
    return -1;
  }
};

struct Loops : testing::Test, test::MachineIrFixture {
  // A loop description over a compare of the type, for the trip count alone.
  SCLoopInduction& Describe(MachineOp compareOp, const Simulated& loop) {
    SCLoopInduction& induction = *compiler->PassArena().New<SCLoopInduction>(cfg);
    SCMachineInst* const value = Input();
    SCMachineInst* const compare = b.Compare(compareOp, loop.cond, value, loop.limit);
    induction.exitBranch = b.Emit(IfThBit1, compare);
    induction.valueType = InductionType::Integer;
    induction.startValue = loop.start;
    induction.stepValue = loop.step;
    induction.limitValue = loop.limit;
    induction.compareKind = loop.cond;
    induction.compareIsSet = true;
    induction.limitOperand = loop.inductionOnLeft ? 2 : 1;
    induction.testAfterStep = loop.testAfterStep;
    return induction;
  }
};

TEST_F(Loops, TripCountsAgreeWithRunningTheLoop) {
  const u32 starts[] = {0, 5, 0x7FFFFFF0, 0xFFFFFFF0, 0x80000000, 0xFFFFFFFF};
  const i32 steps[] = {1, -1, 2, -3, 0, 7, 1000};
  const i32 limitOffsets[] = {0, 1, -1, 10, -10, 20, 4095, 5000};
  const Cond conds[] = {Cond::Eq, Cond::Ne, Cond::Gt, Cond::Ge, Cond::Lt, Cond::Le};
  u32 counted = 0;
  for (const MachineOp compareOp : {VCmpI32, VCmpU32}) {
    const DataType type = compareOp == VCmpI32 ? DataType::Int : DataType::Uint;
    for (const u32 start : starts) {
      for (const i32 step : steps) {
        for (const i32 offset : limitOffsets) {
          for (const Cond cond : conds) {
            for (const bool onLeft : {true, false}) {
              for (const bool afterStep : {false, true}) {
                for (const bool leavesWhenTrue : {false, true}) {
                  const Simulated loop{type,   cond,      start,         u32(step), start + u32(offset),
                                       onLeft, afterStep, leavesWhenTrue};
                  const SCLoopInduction& induction = Describe(compareOp, loop);
                  const i32 expected = loop.Count();
                  counted += expected >= 0;
                  ASSERT_EQ(induction.ComputeTripCountInt(!leavesWhenTrue), expected)
                      << PrintMachineInst(induction.exitBranch->GetSrcDef(0)) << " start " << start << " step " << step
                      << " limit " << loop.limit << (onLeft ? "" : " swapped") << (afterStep ? " after step" : "")
                      << (leavesWhenTrue ? " leaves when true" : "");
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(counted, 1000u);  // The table is not all loops that never end.
}

TEST_F(Loops, TripCountsOfTheEdgeCases) {
  struct Case {
    const char* what;
    MachineOp compare;
    Cond cond;
    u32 start;
    i32 step;
    u32 limit;
    bool testAfterStep;
    i32 count;
  };
  for (const Case& c : {
           Case{"i < 10", VCmpI32, Cond::Lt, 0, 1, 10, false, 10},
           Case{"the test sees the stepped value", VCmpI32, Cond::Lt, 0, 1, 10, true, 9},
           Case{"a step of 0 never ends", VCmpU32, Cond::Lt, 0, 0, 10, false, -1},
           Case{"a step of 0 that never starts", VCmpU32, Cond::Lt, 10, 0, 10, false, 0},
           Case{"counting away from an unsigned bound wraps to it", VCmpU32, Cond::Ne, 4, -1, 0xFFFFFFFC, false, 8},
           Case{"unsigned bound above a signed-negative start", VCmpU32, Cond::Lt, 0x7FFFFFF0, 1, 0x80000004, false,
                20},
           Case{"more than 4096 passes", VCmpI32, Cond::Lt, 0, 1, 5000, false, -1},
       }) {
    const Simulated loop{DataType::Int, c.cond, c.start, u32(c.step), c.limit, true, c.testAfterStep, false};
    EXPECT_EQ(Describe(c.compare, loop).ComputeTripCountInt(true), c.count) << c.what;
  }
}

// A loop that tests the stepped value at the end of each pass runs its first pass untested: i = 0; do ...; while
// (i += step) < 10 runs 10 passes with a step of 1, 4 with a step of 3, and one when the start is past the limit.
TEST_F(Loops, ALoopThatTestsTheSteppedValueRunsOnceUntested) {
  struct Case {
    u32 start;
    i32 step;
    i32 count;
  };
  for (const Case& c : {Case{0, 1, 10}, Case{0, 3, 4}, Case{20, 1, 1}, Case{0, 0, -1}}) {
    SCLoopInduction& induction =
        Describe(VCmpI32, {DataType::Int, Cond::Lt, c.start, u32(c.step), 10, true, false, false});
    induction.compareOnStepped = true;
    EXPECT_EQ(induction.ComputeTripCountInt(true), c.count) << c.start << " " << c.step;
  }
}

// A compare that is inverted twice over, as a set compare whose branch takes the arm that fails, stops a less-than loop
// at the first value below the limit: from 20 down to 10 by -1, eleven passes.
TEST_F(Loops, ATwiceInvertedTestStopsBelowTheLimit) {
  SCLoopInduction& induction = Describe(VCmpI32, {DataType::Int, Cond::Lt, 20, u32(-1), 10, true, false, false});
  induction.testInverted = true;
  EXPECT_EQ(induction.ComputeTripCountInt(true), 11);
  induction.testInverted = false;
  EXPECT_EQ(induction.ComputeTripCountInt(true), 0);
}

// A float counter steps by repeated f32 addition: 0.3 added to 0 reaches 3.0 on the eleventh step, not the tenth.
TEST_F(Loops, FloatTripCountsAddTheStepOnceAPass) {
  SCLoopInduction& induction = Describe(VCmpF32, {DataType::Float, Cond::Lt, 0, 0, 0, true, false, false});
  induction.valueType = InductionType::Float;
  induction.startValue = std::bit_cast<u32>(0.0f);
  induction.stepValue = std::bit_cast<u32>(0.3f);
  induction.limitValue = std::bit_cast<u32>(3.0f);
  EXPECT_EQ(induction.ComputeTripCountFloat(true), 11);
  induction.stepValue = std::bit_cast<u32>(0.0f);
  EXPECT_EQ(induction.ComputeTripCountFloat(true), -1);
  induction.stepValue = std::bit_cast<u32>(-1.0f);
  EXPECT_EQ(induction.ComputeTripCountFloat(true), -1);
}

TEST_F(Loops, UnrollFactors) {
  struct Case {
    const char* what;
    i32 requested;
    u32 bodySize, vectorAlus, trips;
    bool indexedLoad;
    i32 factor;
  };
  const i32 budget = kMachineUnrollInstBudget;
  for (const Case& c : {
           Case{"few passes: whole", -1, 10, 5, 16, false, 16},
           Case{"many passes within the budget: the largest factor that divides", -1, 5, 3, 64, false, 8},
           Case{"over the budget", -1, 40, 10, 64, false, 8},
           Case{"over the budget, mostly vector work", -1, 40, 30, 64, false, -1},
           Case{"no factor divides", -1, 10, 5, 2 * 17 * 19, false, -1},
           Case{"small enough to unroll whole", -1, 1, 1, 36, false, 36},
           Case{"an indexed load keeps it whole", -1, 5, 3, 64, true, 64},
           Case{"a requested count that divides", 4, 10, 5, 64, false, 4},
           Case{"a requested count that does not divide", 3, 10, 5, 64, false, -1},
           Case{"unrolling forbidden", 1, 10, 5, 16, false, -1},
           Case{"asked to unroll whole", 0, 5, 3, 64, false, 64},
           Case{"asked to unroll whole, over the budget", 0, u32(budget), 5, 2, false, -1},
       }) {
    SCLoopRegion loop(entry, exit, entry);
    loop.unrollCount = c.requested;
    const SCLoopInduction& induction = *compiler->PassArena().New<SCLoopInduction>(cfg);
    EXPECT_EQ(induction.UnrollFactor(loop, c.bodySize, c.vectorAlus, c.trips, c.indexedLoad), c.factor) << c.what;
  }
}

// entry -> header -> compare -> test; test -> leave -> out -> after (the break); test -> stay -> join -> body ->
// footer -> header; header -> unused -> after. The loop counts from `start` by `step` while the test fails. With
// `compareInTest` the compare is in the test block, which follows the header. A loop `within` the body of another
// stands between that body and its footer.
struct CountedLoop {
  CountedLoop(test::MachineIrFixture& f, bool scalar, u32 startValue, i32 stepValue, MachineOp compareOp, Cond cond,
              MachineSrc limit, bool compareInTest = false, const CountedLoop* within = nullptr,
              const CountedLoop* follows = nullptr)
      : f(f) {
    SCMachineBlock* const before = within ? within->body : follows ? follows->after : f.entry;
    SCMachineBlock* const beyond = within || follows ? before->GetSucc(0) : f.exit;
    SCRegion* const around = within ? static_cast<SCRegion*>(within->loop) : f.function;
    SCMachineBlock* last = before;
    const auto newBlock = [&] {
      if (!within) return f.NewBlock();
      last = f.cfg.InsertBlockAfter(last);
      last->region = around;
      return last;
    };
    SCMachineBlock* const header = newBlock();
    SCMachineBlock* const compareBlock = compareInTest ? nullptr : newBlock();
    SCMachineBlock* const test = newBlock();
    SCMachineBlock* const leave = newBlock();
    SCMachineBlock* const out = newBlock();
    SCMachineBlock* const stay = newBlock();
    SCMachineBlock* const join = newBlock();
    body = newBlock();
    SCMachineBlock* const footer = newBlock();
    SCMachineBlock* const unused = newBlock();
    after = newBlock();
    before->RemoveEdge(beyond);
    SCMachineBlock* const first = compareInTest ? test : compareBlock;
    for (auto [from, to] : {std::pair{before, header},
                            {header, first},
                            {header, unused},
                            {compareBlock, test},
                            {test, leave},
                            {test, stay},
                            {leave, out},
                            {out, after},
                            {stay, join},
                            {join, body},
                            {body, footer},
                            {footer, header},
                            {unused, after},
                            {after, beyond}}) {
      if (from) from->AddEdge(to);
    }
    loop = f.cfg.NewRegion<SCLoopRegion>(header, after, footer);
    loop->parent = around;
    loop->depth = within ? within->loop->depth + 1 : 1;
    for (SCMachineBlock* block : {compareBlock, body, unused}) {
      if (block) block->region = loop;
    }
    SCIfRegion* const exitIf = f.cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, test, join);
    exitIf->parent = loop;
    for (SCMachineBlock* block : {leave, out, stay}) block->region = exitIf;

    start = (within ? MachineBuilder::AtEnd(before) : f.b).Emit(scalar ? SMovB32 : VMovB32, startValue);
    phi = MachineBuilder::AtEnd(header).Emit(Phi, start, start);
    SCMachineInst* const compare = MachineBuilder::AtEnd(first).Compare(compareOp, cond, phi, limit);
    MachineBuilder::AtEnd(test).Emit(IfThBit1, compare)->SetKept();
    SCMachineInst* const next = MachineBuilder::AtEnd(body).Emit(scalar ? SAddI32 : VAddI32, phi, stepValue);
    phi->SetSrc(1, next->GetDst());
  }

  // A product of the counter in the body, which a kept move reads.
  SCMachineInst* Product(MachineOp opcode, MachineSrc factor) {
    SCMachineInst* const product = MachineBuilder::AtEnd(body).Emit(opcode, phi, factor);
    user = MachineBuilder::AtEnd(body).Emit(product->GetDst()->IsSgpr() ? SMovB32 : VMovB32, product);
    user->SetKept();
    return product;
  }

  test::MachineIrFixture& f;
  SCMachineBlock* body;
  SCMachineBlock* after;
  SCLoopRegion* loop;
  SCMachineInst* start;
  SCMachineInst* phi;
  SCMachineInst* user = nullptr;
};

// Records each component as the search closes it, and whether it is an induction variable.
class ComponentLog : public SCLoopInduction {
 public:
  using SCLoopInduction::SCLoopInduction;
  bool IsHeaderPhiOf(const SCMachineInst* inst) const { return IsHeaderPhi(inst); }

  std::vector<std::vector<const SCMachineInst*>> components;
  std::vector<bool> isInduction;
  bool countsEverySource = false;  // Asks the search to follow the sources past the fixed ones too.

  // The component that holds the instruction.
  const std::vector<const SCMachineInst*>* ComponentOf(const SCMachineInst* inst) const {
    for (const auto& members : components) {
      if (std::ranges::find(members, inst) != members.end()) return &members;
    }
    return nullptr;
  }

 protected:
  u32 GetNumSrcs(const SCMachineInst* inst) const override {
    return countsEverySource ? inst->GetNumSrcSlots() : SCLoopInduction::GetNumSrcs(inst);
  }
  void OnComponent() override {
    stepInst = headerPhi = nullptr;
    header = nullptr;
    components.emplace_back(component.begin(), component.end());
    for (SCMachineInst* member : component) LeaderOf(member) = component[0];
    isInduction.push_back(IsInductionComponent());
  }
};

// Without a cycle each instruction is a component of its own, closed after those of its sources.
TEST_F(Loops, ComponentsCloseAfterTheComponentsTheyRead) {
  SCMachineInst* const a = b.Emit(VMovB32, 1u);
  SCMachineInst* const sum = b.Emit(VAddU32, a, a);
  SCMachineInst* const product = b.Emit(VMulLoU32, sum, a);
  AtByteOffset(b.Emit(BufferStoreDword, 0, 0, product, 0))->SetKept();
  ComponentLog log(cfg);
  log.Run();
  std::vector<const SCMachineInst*> order;
  for (const auto& members : log.components) {
    ASSERT_EQ(members.size(), 1u);
    order.push_back(members[0]);
  }
  const auto at = [&](const SCMachineInst* inst) { return std::ranges::find(order, inst) - order.begin(); };
  EXPECT_LT(at(a), at(sum));
  EXPECT_LT(at(sum), at(product));
  EXPECT_LT(at(product), i64(order.size()));
}

// A cycle through the header phi is an induction variable when one add steps it; two adds in the cycle make none. A
// phi of three sources is no header phi.
TEST_F(Loops, AnInductionCycleHasOneStep) {
  for (const bool twoSteps : {false, true}) {
    test::MachineIrFixture f;
    CountedLoop loop(f, /*scalar=*/false, 0, 1, VCmpI32, Cond::Lt, 10u);
    if (twoSteps) {
      SCMachineInst* const next = loop.phi->GetSrcDef(1);
      SCMachineInst* const again = MachineBuilder::After(next).Emit(VAddI32, next, 1u);
      loop.phi->SetSrc(1, again->GetDst());
    }
    SCMachineInst* const wide = MachineBuilder::AfterPhis(loop.phi->Block()).Emit(Phi, loop.start, loop.start, 0u);
    ComponentLog log(f.cfg);
    log.Run();
    EXPECT_TRUE(log.IsHeaderPhiOf(loop.phi));
    EXPECT_FALSE(log.IsHeaderPhiOf(wide));
    const auto cycle = std::ranges::find_if(log.components, [&](const auto& members) { return members.size() > 1; });
    ASSERT_NE(cycle, log.components.end());
    EXPECT_EQ(cycle->front(), loop.phi);
    EXPECT_EQ(log.isInduction[u32(cycle - log.components.begin())], !twoSteps);
  }
}

// The search does not follow the lane mask of a select, so a value that comes round the loop only through the mask is
// no cycle; through the select's values it is one. A cycle through two header phis is no induction variable.
TEST_F(Loops, CyclesRunThroughValuesAndNotThroughTheLaneMaskOfASelect) {
  enum class Shape { ThroughMask, ThroughValue, TwoHeaderPhis };
  for (const Shape shape : {Shape::ThroughMask, Shape::ThroughValue, Shape::TwoHeaderPhis}) {
    test::MachineIrFixture f;
    CountedLoop loop(f, /*scalar=*/false, 0, 1, VCmpI32, Cond::Lt, 10u);
    SCMachineInst* const carried = MachineBuilder::AfterPhis(loop.phi->Block()).Emit(Phi, loop.start, loop.start);
    MachineBuilder body = MachineBuilder::AtEnd(loop.body);
    SCMachineInst* next = nullptr;
    if (shape == Shape::TwoHeaderPhis) {
      // carried -> the counter's phi -> its step -> carried.
      carried->SetSrc(1, loop.phi->GetDst());
      loop.phi->GetSrcDef(1)->SetSrc(0, carried->GetDst());
    } else {
      SCMachineInst* const mask = body.EmitMask(VCmpU32, shape == Shape::ThroughMask ? carried : loop.start, 10u);
      next = shape == Shape::ThroughMask ? body.Emit(VCndmaskB32, mask, 1u, 2u)
                                         : body.Emit(VCndmaskB32, mask, carried, 2u);
      carried->SetSrc(1, next->GetDst());
    }
    ComponentLog log(f.cfg);
    log.Run();
    const auto holding = std::ranges::find_if(
        log.components, [&](const auto& members) { return std::ranges::find(members, carried) != members.end(); });
    ASSERT_NE(holding, log.components.end());
    const bool isInduction = log.isInduction[u32(holding - log.components.begin())];
    switch (shape) {
      case Shape::ThroughMask: EXPECT_EQ(holding->size(), 1u); break;
      case Shape::ThroughValue: EXPECT_EQ(*holding, (std::vector<const SCMachineInst*>{carried, next})); break;
      case Shape::TwoHeaderPhis:
        EXPECT_EQ(holding->size(), 3u);
        EXPECT_FALSE(isInduction);
        break;
    }
  }
}

// The search follows a source to its definition among the fixed sources that the pass counts, and never from a call:
// a value that comes round the loop only through the M0 of an LDS read, or through a call, makes no cycle, and each
// instruction is still a component of its own.
TEST_F(Loops, CyclesRunOnlyThroughTheFixedSourcesOfInstructionsOtherThanCalls) {
  enum class Through { Address, M0, M0CountedByThePass, Call };
  for (const Through through : {Through::Address, Through::M0, Through::M0CountedByThePass, Through::Call}) {
    test::MachineIrFixture f;
    CountedLoop loop(f, /*scalar=*/false, 0, 1, VCmpI32, Cond::Lt, 10u);
    SCMachineInst* const lds = f.Input(MachineReg::Of(OperandKind::LdsToken));
    SCMachineInst* const m0 = f.Input(MachineReg::NewM0());
    SCMachineInst* const carried = MachineBuilder::AfterPhis(loop.phi->Block()).Emit(Phi, loop.start, loop.start);
    MachineBuilder body = MachineBuilder::AtEnd(loop.body);
    SCMachineInst* read = nullptr;
    switch (through) {
      case Through::Address: read = body.Emit(DsReadB32, carried, lds, m0); break;
      case Through::M0:
      case Through::M0CountedByThePass: read = body.Emit(DsReadB32, loop.start, lds, carried); break;
      case Through::Call: read = body.EmitTo(MachineReg::NewVgpr(), Call, carried); break;
    }
    carried->SetSrc(1, read->GetDst());
    ComponentLog log(f.cfg);
    log.countsEverySource = through == Through::M0CountedByThePass || through == Through::Call;
    log.Run();
    const bool isCycle = through == Through::Address || through == Through::M0CountedByThePass;
    for (const SCMachineInst* inst : {carried, read}) {
      const auto* const members = log.ComponentOf(inst);
      ASSERT_NE(members, nullptr) << u32(through);
      EXPECT_EQ(members->size(), isCycle ? 2u : 1u) << u32(through);
    }
  }
}

// Every product of an integer counter and an invariant becomes a counter of its own, whose start and step are made
// by the multiply that it replaces (the scalar one in the scalar file) at the end of the block before the loop,
// folded by nothing. A narrow multiply truncates its operands, so it is replaced only in a loop whose count keeps the
// counter within its width.
TEST_F(Loops, ProductsBecomeCountersOnlyWhereTheyKeepTheirValue) {
  struct Case {
    const char* what;
    bool scalar;
    u32 start;
    i32 step;
    MachineOp compare;
    Cond leaveWhen;
    u32 limit;
    MachineOp product;
    u32 factor;
    bool reduced;
    bool counted = true;
  };
  for (const Case& c : {
           Case{"a scalar product stays scalar", true, 0, 1, VCmpU32, Cond::Ge, 16, SMulI32, 12, true},
           Case{"a vector product", false, 0, 1, VCmpU32, Cond::Ge, 16, VMulLoU32, 12, true},
           Case{"a vector product of a scalar counter", true, 0, 1, VCmpU32, Cond::Ge, 16, VMulLoU32, 12, true},
           Case{"a vector product of an uncounted loop", false, 0, 1, VCmpU32, Cond::Ge, 16, VMulLoU32, 12, true,
                false},
           Case{"a 24-bit product within 24 bits", false, 0, 1, VCmpU32, Cond::Ge, 16, VMulU32U24, 12, true},
           Case{"a 24-bit product of an uncounted loop", false, 0, 1, VCmpU32, Cond::Ge, 16, VMulU32U24, 12, false,
                false},
           Case{"a 24-bit product of a counter that goes below 0", false, 7, -1, VCmpI32, Cond::Lt, 0, VMulU32U24, 12,
                false},
           Case{"a signed 24-bit product of the same", false, 7, -1, VCmpI32, Cond::Lt, 0, VMulI32I24, 12, true},
           Case{"a 24-bit product of a wide factor", false, 0, 1, VCmpU32, Cond::Ge, 16, VMulU32U24, 1u << 24, false},
           Case{"a 24-bit product of a counter that leaves 24 bits", false, 0xFFFF00, 64, VCmpU32, Cond::Ge, 0x1000040,
                VMulU32U24, 3, false},
       }) {
    test::MachineIrFixture f;
    const MachineSrc limit = c.counted ? MachineSrc(c.limit) : MachineSrc(f.Input(MachineReg::NewVgpr()));
    CountedLoop loop(f, c.scalar, c.start, c.step, c.compare, c.leaveWhen, limit);
    loop.Product(c.product, c.factor);
    f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
    EXPECT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << c.what;

    const SCMachineInst* const value = loop.user->GetSrcDef(0);
    ASSERT_EQ(value->Opcode() != c.product, c.reduced) << c.what << "\n" << PrintMachineIr(f.cfg);
    if (!c.reduced) continue;
    // value = move of a new header phi that starts at start * factor and steps by step * factor.
    EXPECT_EQ(value->Opcode(), c.product == SMulI32 ? SMovB32 : VMovB32) << c.what;
    const SCMachineInst* const counter = value->GetSrcDef(0);
    ASSERT_TRUE(counter->IsPhi()) << c.what;
    EXPECT_EQ(counter->Block(), loop.loop->header);
    EXPECT_EQ(counter->GetDst()->IsSgpr(), c.scalar) << c.what;
    const SCMachineInst* const step = counter->GetSrcDef(1);
    EXPECT_TRUE(step->Is(c.scalar ? SAddI32 : VAddI32)) << c.what;
    EXPECT_EQ(step->GetSrcDef(0), counter) << c.what;
    const MachineOp multiply = c.scalar ? SMulI32 : c.product;
    const auto constant = [](const SCMachineOperand* operand) {
      while (!operand->IsImmediate() && operand->def && operand->def->IsPlainCopy()) operand = operand->def->GetSrc(0);
      return operand->IsImmediate() ? std::optional(operand->Imm32()) : std::nullopt;
    };
    const SCMachineBlock* const preheader = loop.loop->header->GetPred(0);
    for (const auto& [product, value] :
         {std::pair{step->GetSrcDef(1), u32(c.step)}, std::pair{counter->GetSrcDef(0), c.start}}) {
      ASSERT_TRUE(product && product->Is(multiply)) << c.what << "\n" << PrintMachineIr(f.cfg);
      EXPECT_EQ(product->Block(), preheader) << c.what;
      EXPECT_EQ(constant(product->GetSrc(0)), value) << c.what;
      EXPECT_EQ(constant(product->GetSrc(1)), c.factor) << c.what;
    }
  }
}

// A factor that the loop computes as copies of a constant is invariant: the copies move in front of the loop, where
// the new counter's start and step read them.
TEST_F(Loops, CopiesOfAConstantThatAProductReadsMoveInFrontOfTheLoop) {
  test::MachineIrFixture f;
  CountedLoop loop(f, false, 0, 1, VCmpU32, Cond::Ge, 16);
  MachineBuilder body = MachineBuilder::AtEnd(loop.body);
  SCMachineInst* const constant = body.Emit(VMovB32, 12u);
  SCMachineInst* const copy = body.Emit(VMovB32, constant);
  loop.Product(VMulLoU32, copy);
  f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
  ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);
  ASSERT_TRUE(loop.user->GetSrcDef(0)->Is(VMovB32)) << PrintMachineIr(f.cfg);
  const SCMachineBlock* const preheader = loop.loop->header->GetPred(0);
  EXPECT_EQ(constant->Block(), preheader) << PrintMachineIr(f.cfg);
  EXPECT_EQ(copy->Block(), preheader) << PrintMachineIr(f.cfg);
}

// A factor that the loop computes from two of its values, even values that are constant, is not taken for invariant:
// moving it in front of the loop would leave one of the values it reads behind.
TEST_F(Loops, AFactorThatTheLoopComputesFromTwoValuesStays) {
  for (const bool secondOutside : {false, true}) {
    SCOPED_TRACE(secondOutside ? "the first value in the loop" : "both values in the loop");
    test::MachineIrFixture f;
    CountedLoop loop(f, false, 0, 1, VCmpU32, Cond::Ge, 16);
    MachineBuilder body = MachineBuilder::AtEnd(loop.body);
    SCMachineInst* const first = body.Emit(VMovB32, 12u);
    SCMachineInst* const second = secondOutside ? loop.start : body.Emit(VMovB32, 3u);
    SCMachineInst* const sum = body.Emit(VAddU32, second, first);
    const SCMachineInst* const product = loop.Product(VMulLoU32, sum);
    f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);
    EXPECT_EQ(loop.user->GetSrcDef(0), product) << PrintMachineIr(f.cfg);
    for (const SCMachineInst* const inst : {first, sum}) EXPECT_EQ(inst->Block(), loop.body) << PrintMachineIr(f.cfg);
  }
}

// The pass leaves no result with a record of an earlier pass's, whether loop counting runs after it or not.
TEST_F(Loops, StrengthReductionLeavesNoResultWithARecord) {
  for (const bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "loop counting next" : "no loop counting");
    test::MachineIrFixture f;
    f.compiler->Options().Set(Option::LoopInduction, counting);
    CountedLoop loop(f, false, 0, 1, VCmpU32, Cond::Ge, 16);
    SCMachineInst* const constant = MachineBuilder::AtEnd(loop.body).Emit(VMovB32, 12u);
    loop.Product(VMulLoU32, constant);
    int stale = 0;
    for (SCMachineBlock* const block : f.cfg.Blocks()) {
      for (SCMachineInst* const inst : block->Insts()) {
        for (SCMachineOperand* const dst : inst->Dsts()) {
          if (dst) dst->passData = &stale;
        }
      }
    }
    f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
    for (const SCMachineBlock* const block : f.cfg.Blocks()) {
      for (const SCMachineInst* const inst : block->Insts()) {
        for (const SCMachineOperand* const dst : inst->Dsts()) {
          if (dst) {
            EXPECT_EQ(dst->passData, nullptr) << inst->Info().name;
          }
        }
      }
    }
  }
}

// A product of an outer loop's counter and an inner loop's becomes a counter of the inner loop, whichever factor comes
// first: the outer counter does not change inside the inner loop.
TEST_F(Loops, AProductOfTwoLoopsCountersBecomesACounterOfTheInnerLoop) {
  for (const bool outerFirst : {true, false}) {
    SCOPED_TRACE(outerFirst ? "outer counter first" : "inner counter first");
    test::MachineIrFixture f;
    CountedLoop outer(f, false, 0, 1, VCmpU32, Cond::Ge, 16);
    CountedLoop inner(f, false, 0, 1, VCmpU32, Cond::Ge, 8, false, &outer);
    MachineBuilder body = MachineBuilder::AtEnd(inner.body);
    SCMachineInst* const product =
        outerFirst ? body.Emit(VMulLoU32, outer.phi, inner.phi) : body.Emit(VMulLoU32, inner.phi, outer.phi);
    SCMachineInst* const user = body.Emit(VMovB32, product);
    user->SetKept();
    f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);

    const SCMachineInst* const value = user->GetSrcDef(0);
    ASSERT_TRUE(value->Is(VMovB32)) << PrintMachineIr(f.cfg);
    const SCMachineInst* const counter = value->GetSrcDef(0);
    ASSERT_TRUE(counter->IsPhi() && counter->Block() == inner.loop->header) << PrintMachineIr(f.cfg);
    // It starts at the inner start times the outer counter and steps by the outer counter times the inner step: both
    // are counters of the outer loop, the products of their starts and steps made before it.
    const SCMachineInst* const first = counter->GetSrcDef(0);
    EXPECT_TRUE(first->IsPhi() && first->Block() == outer.loop->header) << PrintMachineIr(f.cfg);
    const SCMachineInst* const step = counter->GetSrcDef(1);
    ASSERT_TRUE(step->Is(VAddI32) && step->GetSrcDef(0) == counter) << PrintMachineIr(f.cfg);
    const SCMachineInst* const stride = step->GetSrcDef(1);
    EXPECT_TRUE(stride->IsPhi() && stride->Block() == outer.loop->header) << PrintMachineIr(f.cfg);
  }
}

// A factor that is invariant because an earlier loop leaves it as it was (a phi of that loop's header that reads
// itself) is defined in a block of phis alone, and the block after it lies inside that loop, which its other exit
// leaves without passing there: the products of the later loop are made where that loop is entered.
TEST_F(Loops, AProductOfAValueThatAnEarlierLoopPassesOnIsMadeBeforeTheLaterLoop) {
  test::MachineIrFixture f;
  SCMachineInst* const input = f.Input(MachineReg::NewVgpr());
  CountedLoop first(f, false, 0, 1, VCmpU32, Cond::Ge, 16u);
  SCMachineInst* const stride = MachineBuilder::AtEnd(first.loop->header).Emit(Phi, input, input);
  stride->SetSrc(1, stride->GetDst());
  CountedLoop second(f, false, 9, 1, VCmpU32, Cond::Ge, 100u, false, nullptr, &first);
  second.phi->GetSrcDef(1)->SetSrc(1, stride->GetDst());
  second.Product(VMulLoU32, 5u);
  f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
  ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);

  const SCMachineInst* const counter = second.user->GetSrcDef(0)->GetSrcDef(0);
  ASSERT_TRUE(counter->IsPhi() && counter->Block() == second.loop->header) << PrintMachineIr(f.cfg);
  const SCMachineInst* const step = counter->GetSrcDef(1)->GetSrcDef(1);
  ASSERT_TRUE(step->Is(VMulLoU32)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(step->GetSrcDef(0), stride);
  EXPECT_EQ(step->Block(), second.loop->header->GetPred(0));
}

// A product whose result is clamped, whose factor is negated, or that lies in another region than the counter's step
// is left as it is; two products of the counter by one invariant factor share one new counter.
TEST_F(Loops, ProductsWithModifiersOrInOtherRegionsStayAndEqualProductsShareACounter) {
  enum class Product { Clamped, NegatedFactor, InAnInnerRegion, Twice };
  for (const Product which : {Product::Clamped, Product::NegatedFactor, Product::InAnInnerRegion, Product::Twice}) {
    SCOPED_TRACE(int(which));
    test::MachineIrFixture f;
    f.compiler->Options().Clear(Option::UnrollMachineLoops);
    SCMachineInst* const factor = f.Input(MachineReg::NewVgpr());
    CountedLoop loop(f, false, 0, 1, VCmpU32, Cond::Ge, 16);
    SCMachineInst* const product = loop.Product(VMulLoU32, factor);
    SCMachineInst* const user = loop.user;
    SCMachineInst* twin = nullptr;
    if (which == Product::Clamped) product->AsValu()->clamp = true;
    if (which == Product::NegatedFactor) product->AsValu()->SetSrcNeg(1);
    if (which == Product::InAnInnerRegion) {
      // Into the arm of the exit test, which is a region of its own inside the loop.
      SCMachineBlock* const arm = loop.loop->header->GetSucc(0)->GetSucc(0)->GetSucc(1);
      ASSERT_NE(arm->region, loop.loop);
      for (SCMachineInst* inst : {product, user}) {
        inst->Unlink();
        MachineBuilder::BeforeTerminators(arm).Insert(inst);
      }
    }
    if (which == Product::Twice) {
      twin = loop.Product(VMulLoU32, MachineSrc(product->GetSrcSlot(1)));
      ASSERT_EQ(twin->GetSrc(1), product->GetSrc(1));
    }
    f.compiler->PassArena().New<SCStrengthReduction>(f.cfg)->Run();
    EXPECT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "");

    const SCMachineInst* const value = user->GetSrcDef(0);
    if (which != Product::Twice) {
      EXPECT_EQ(value, product) << PrintMachineIr(f.cfg);
      continue;
    }
    ASSERT_TRUE(value->Is(VMovB32)) << PrintMachineIr(f.cfg);
    const SCMachineInst* const counter = value->GetSrcDef(0);
    EXPECT_TRUE(counter->IsPhi() && counter->Block() == loop.loop->header);
    EXPECT_EQ(loop.user->GetSrcDef(0)->GetSrcDef(0), counter) << PrintMachineIr(f.cfg);
    u32 phis = 0;
    for (const SCMachineInst* inst : loop.loop->header->Insts()) phis += inst->IsPhi();
    EXPECT_EQ(phis, 2u);  // The loop's own counter and the product's.
  }
}

// The counted-loop rewrite gives a loop of at most 4095 passes a down-counter in its header and a record for the
// unroller, with the reads of each header phi in the loop. The counter starts at the passes, or at one more when the
// loop does nothing after its test, so that the body's last run is the one that the test would have stopped, unless a
// value of the header is read after the loop.
TEST_F(Loops, ACountedLoopsCounterStartsAtItsPassesOrOneMore) {
  struct Case {
    const char* what;
    u32 limit;
    bool stepBeforeTest;
    bool readAfter;
    i32 counterStart;  // -1: no counter.
  };
  for (const Case& c : {
           Case{"the most passes that are counted", 4095, false, false, 4095},
           Case{"one more is too many", 4096, false, false, -1},
           Case{"nothing after the test", 16, true, false, 17},
           Case{"nothing after the test, but the counter is read after the loop", 16, true, true, 16},
       }) {
    test::MachineIrFixture f;
    f.compiler->Options().Clear(Option::UnrollMachineLoops);
    CountedLoop loop(f, true, 0, 1, SCmpU32, Cond::Ge, c.limit);
    if (c.stepBeforeTest) {
      SCMachineInst* const step = loop.phi->GetSrcDef(1);
      step->Unlink();
      MachineBuilder::AtEnd(loop.phi->Block()->GetSucc(0)).Insert(step);
    }
    if (c.readAfter) MachineBuilder::AtEnd(f.exit).Emit(SMovB32, loop.phi)->SetKept();
    SCLoopInduction& pass = *f.compiler->PassArena().New<SCLoopInduction>(f.cfg);
    pass.Run();
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << c.what;

    const auto* const info = static_cast<const SCCountedLoopInfo*>(loop.loop->passData);
    ASSERT_EQ(info != nullptr, c.counterStart >= 0) << c.what << "\n" << PrintMachineIr(f.cfg);
    if (!info) continue;
    EXPECT_EQ(info->tripCount, u32(c.counterStart)) << c.what;
    // The counter is read by the compare and the step; a read after the loop is not the loop's.
    EXPECT_THAT(info->headerPhiReads, testing::ElementsAre(2u)) << c.what;
    const SCMachineInst* const test = info->counterTest;
    ASSERT_TRUE(test && test->Is(IfWvU32) && test->Block() == loop.loop->header) << c.what;
    EXPECT_EQ(test->GetCondition(), Cond::Gt) << c.what;
    const SCMachineInst* const counter = test->GetSrcDef(0);
    ASSERT_TRUE(counter && counter->IsPhi()) << c.what;
    const SCMachineInst* const start = counter->GetSrcDef(0);
    ASSERT_TRUE(start->Is(SMovB32) && start->IsSrcImmediate(0)) << c.what;
    EXPECT_EQ(start->GetSrc(0)->Imm32(), u32(c.counterStart)) << c.what;
    EXPECT_TRUE(counter->GetSrcDef(1)->Is(SSubI32)) << c.what;
  }
}

// A header that holds the counter of an earlier rewrite is rewritten again only when the new counter runs the body no
// more often than the old one let it: from 10 the old counter lets 10 passes through, which a loop of 10 passes that
// works after its test keeps, but a loop of 10 passes with nothing after its test would run its body an 11th time.
TEST_F(Loops, AnEarlierCounterGivesWayOnlyToACounterThatRunsNoLonger) {
  struct Case {
    const char* what;
    u32 oldStart;
    bool stepBeforeTest;
    i32 newStart;  // -1: the old counter stays.
  };
  for (const Case& c : {
           Case{"the old counter runs longer", 11, false, 10},
           Case{"the old counter runs as long", 10, false, 10},
           Case{"the old counter ends the loop first", 9, false, -1},
           Case{"without work after the test, one more pass", 11, true, 11},
           Case{"without work after the test, the old counter ends the loop first", 10, true, -1},
       }) {
    test::MachineIrFixture f;
    f.compiler->Options().Clear(Option::UnrollMachineLoops);
    CountedLoop loop(f, true, 0, 1, SCmpU32, Cond::Ge, 10u);
    if (c.stepBeforeTest) {
      SCMachineInst* const step = loop.phi->GetSrcDef(1);
      step->Unlink();
      MachineBuilder::AtEnd(loop.phi->Block()->GetSucc(0)).Insert(step);
    }
    SCMachineBlock* const header = loop.loop->header;
    SCMachineInst* const oldStart = MachineBuilder::BeforeTerminators(header->GetPred(0)).Emit(SMovB32, c.oldStart);
    SCMachineInst* const oldCounter = MachineBuilder::AfterPhis(header).Emit(Phi, oldStart);
    SCMachineInst* const oldTest = MachineBuilder::AtEnd(header).Compare(IfWvU32, Cond::Gt, oldCounter, 0u);
    oldTest->SetKept();
    SCMachineInst* const oldNext = MachineBuilder::BeforeTerminators(loop.loop->footer).Emit(SSubI32, oldCounter, 1u);
    oldCounter->AppendSrc(oldNext->GetDst());
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);

    f.compiler->PassArena().New<SCLoopInduction>(f.cfg)->Run();
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << c.what;
    const auto* const info = static_cast<const SCCountedLoopInfo*>(loop.loop->passData);
    ASSERT_EQ(info != nullptr, c.newStart >= 0) << c.what << "\n" << PrintMachineIr(f.cfg);
    const SCMachineInst* const test = header->GetFirstNonPhi();
    ASSERT_TRUE(test && test->Is(IfWvU32)) << c.what;
    EXPECT_EQ(test == oldTest, !info) << c.what;
    const SCMachineInst* const start = test->GetSrcDef(0)->GetSrcDef(0);
    EXPECT_EQ(start->GetSrc(0)->Imm32(), info ? u32(c.newStart) : c.oldStart) << c.what;
    if (info) {
      EXPECT_EQ(info->tripCount, u32(c.newStart)) << c.what;
      EXPECT_FALSE(oldStart->IsLinked() || oldNext->IsLinked()) << c.what;
    }
  }
}

// A loop over the unroll budget that no factor divides will not be unrolled, and keeps its shape: its counter, from its
// passes down, takes the place of its own test and leaves where the test left, and there is no record.
TEST_F(Loops, ALoopThatWillNotBeUnrolledHasItsTestCounted) {
  constexpr u32 kPrimePasses = 4093;
  test::MachineIrFixture f;
  f.compiler->Options().Clear(Option::UnrollMachineLoops);
  CountedLoop loop(f, true, 0, 1, SCmpU32, Cond::Ge, kPrimePasses);
  SCMachineBlock* const test = loop.loop->header->GetSucc(0)->GetSucc(0);
  ASSERT_TRUE(test->GetLastInst() && test->GetLastInst()->Is(IfThBit1));
  SCLoopInduction& pass = *f.compiler->PassArena().New<SCLoopInduction>(f.cfg);
  pass.Run();
  ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);

  EXPECT_EQ(loop.loop->passData, nullptr);
  EXPECT_EQ(loop.loop->header->GetFirstNonPhi(), nullptr) << PrintMachineIr(f.cfg);
  const SCMachineInst* const counted = test->GetLastInst();
  ASSERT_TRUE(counted && counted->Is(IfWvU32)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(counted->GetCondition(), Cond::Eq);
  EXPECT_EQ(test->succs.size(), 2u);
  const SCMachineInst* const counter = counted->GetSrcDef(0);
  ASSERT_TRUE(counter && counter->IsPhi() && counter->Block() == loop.loop->header);
  EXPECT_EQ(counter->GetSrcDef(0)->GetSrc(0)->Imm32(), kPrimePasses);
  EXPECT_TRUE(counter->GetSrcDef(1)->Is(SSubI32) && counter->GetSrcDef(1)->Block() == loop.loop->footer);
}

// The loop is unrolled, or goes, only where its count is known; every copy reads the value before it, and what leaves
// the loop is the value of the last pass.
TEST_F(Loops, CountedLoopsAreUnrolledAndOthersLeftAlone) {
  struct Case {
    const char* what;
    bool known;
    bool compareInTest;
    u32 start;
    u32 copies;  // Of the step, between the value before the loop and the value after it.
  };
  for (const Case& c : {
           Case{"3, 5, 7 and 9 pass the test; 11 leaves", true, false, 3, 4},
           Case{"the same with the compare beside the branch", true, true, 3, 4},
           Case{"a loop that never runs goes", true, false, 20, 0},
           Case{"a loop that runs once runs straight through", true, false, 9, 1},
           Case{"a bound that is not known", false, false, 3, 1},
       }) {
    test::MachineIrFixture f;
    SCMachineInst* const bound = f.Input(MachineReg::NewSgpr());
    CountedLoop loop(f, false, c.start, 2, VCmpU32, Cond::Ge, c.known ? MachineSrc(11u) : MachineSrc(bound),
                     c.compareInTest);
    loop.Product(VMulLoU32, 5u);
    SCMachineInst* const last = MachineBuilder::AtEnd(f.exit).Emit(VMovB32, loop.phi);
    last->SetKept();
    CountAndUnrollLoops(*f.compiler);
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << c.what;

    u32 headers = 0;
    for (const SCMachineBlock* block : f.cfg.Blocks()) headers += block->IsLoopHeader();
    EXPECT_EQ(headers, c.known ? 0u : 1u) << c.what << "\n" << PrintMachineIr(f.cfg);
    if (!c.known) {
      EXPECT_EQ(last->GetSrcDef(0), loop.phi) << c.what;
      continue;
    }
    u32 steps = 0;
    const SCMachineInst* value = last->GetSrcDef(0);
    while (value && value->Is(VAddI32)) {
      ++steps;
      EXPECT_EQ(value->GetSrc(1)->Imm32(), 2u) << c.what;
      value = value->GetSrcDef(0);
    }
    EXPECT_EQ(steps, c.copies) << c.what;
    EXPECT_EQ(value, loop.start) << c.what;
  }
}

// A counter converted to float and compared with a float limit runs as often as the float test lets it: i >= 10.5
// leaves at 11, i >= 10.0 at 10 and i >= -2.5 at -2, as an integer limit rounded up would; i > 10.5 leaves at 11 too,
// where a limit rounded up would let 11 pass.
TEST_F(Loops, AConvertedCounterRunsAsOftenAsItsFloatTestLetsIt) {
  struct Case {
    Cond cond;
    float limit;
    i32 start;
    u32 passes;
  };
  for (const Case& c :
       {Case{Cond::Ge, 10.5f, 0, 11}, {Cond::Ge, 10.0f, 0, 10}, {Cond::Ge, -2.5f, -10, 8}, {Cond::Gt, 10.5f, 0, 11}}) {
    const std::string what = std::to_string(c.limit) + (c.cond == Cond::Ge ? " ge" : " gt");
    test::MachineIrFixture f;
    CountedLoop loop(f, false, u32(c.start), 1, VCmpF32, c.cond, c.limit);
    SCMachineInst* const compare = loop.phi->Block()->Next()->GetFirstInst();
    ASSERT_TRUE(compare && compare->Is(VCmpF32)) << PrintMachineIr(f.cfg);
    compare->SetSrc(0, MachineBuilder::Before(compare).Emit(VCvtF32I32, loop.phi)->GetDst());
    loop.Product(VMulLoU32, 5u);
    SCMachineInst* const last = MachineBuilder::AtEnd(f.exit).Emit(VMovB32, loop.phi);
    last->SetKept();
    CountAndUnrollLoops(*f.compiler);
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << what;
    u32 steps = 0;
    for (const SCMachineInst* value = last->GetSrcDef(0); value && value->Is(VAddI32); value = value->GetSrcDef(0)) {
      ++steps;
    }
    EXPECT_EQ(steps, c.passes) << what << "\n" << PrintMachineIr(f.cfg);
  }
}

// A loop of more passes than the budget lets it unroll whole is unrolled by a factor that divides them: the counter
// starts at the number of passes, the last copy's footer takes the factor off, and the header tests it against 0.
TEST_F(Loops, APartialUnrollCountsThePassesDownByTheFactor) {
  CountedLoop loop(*this, false, 1, 2, VCmpU32, Cond::Ge, 129u);
  loop.Product(VMulLoU32, 5u);
  MachineBuilder::AtEnd(exit).Emit(VMovB32, loop.phi)->SetKept();
  CountAndUnrollLoops(*compiler);
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Ssa), "");

  std::vector<const SCMachineBlock*> headers;
  u32 products = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    if (block->IsLoopHeader()) headers.push_back(block);
    for (const SCMachineInst* inst : block->Insts()) products += inst->Is(VMulLoU32);
  }
  ASSERT_EQ(headers.size(), 1u) << PrintMachineIr(cfg);
  EXPECT_EQ(products, 8u) << PrintMachineIr(cfg);
  const SCMachineInst* const test = headers[0]->GetLastInst();
  ASSERT_TRUE(test && test->GetSrcDef(0) && test->GetSrcDef(0)->IsPhi()) << PrintMachineIr(cfg);
  EXPECT_TRUE(test->IsSrcImmediate(1) && test->GetSrc(1)->Imm32() == 0) << PrintMachineIr(cfg);
  const SCMachineInst* const counter = test->GetSrcDef(0);
  const SCMachineInst* const first = counter->GetSrcDef(headers[0]->FindPredIndex(entry));
  ASSERT_TRUE(first && first->IsSrcImmediate(0)) << PrintMachineIr(cfg);
  EXPECT_EQ(first->GetSrc(0)->Imm32(), 64u);
  SCMachineBlock* const footer = headers[0]->preds[1 - headers[0]->FindPredIndex(entry)];
  const SCMachineInst* const down = counter->GetSrcDef(headers[0]->FindPredIndex(footer));
  ASSERT_TRUE(down && down->Is(SSubI32) && down->Block() == footer) << PrintMachineIr(cfg);
  EXPECT_EQ(down->GetSrcDef(0), counter);
  EXPECT_EQ(down->GetSrc(1)->Imm32(), 8u);
}

// The inner of two nested counted loops is unrolled first, and the outer loop's body then counts the copies: four
// passes of a body that holds an inner loop of two passes are unrolled whole; of one that holds 24, the unrolled inner
// loop makes the body too large, and the outer loop stays.
TEST_F(Loops, AnOuterLoopCountsTheUnrolledInnerLoop) {
  for (const u32 innerPasses : {2u, 24u}) {
    SCOPED_TRACE(innerPasses);
    test::MachineIrFixture f;
    CountedLoop outer(f, false, 0, 1, VCmpU32, Cond::Ge, 4u);
    outer.Product(VMulLoU32, 5u);
    CountedLoop inner(f, false, 0, 1, VCmpU32, Cond::Ge, innerPasses, false, &outer);
    inner.Product(VMulLoU32, 7u);
    MachineBuilder::AtEnd(f.exit).Emit(VMovB32, outer.phi)->SetKept();
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);
    CountAndUnrollLoops(*f.compiler);
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);
    u32 blocks = 0, headers = 0, innerProducts = 0;
    for (const SCMachineBlock* block : f.cfg.Blocks()) {
      ++blocks;
      headers += block->IsLoopHeader();
      for (const SCMachineInst* inst : block->Insts()) {
        innerProducts += inst->Is(VMulLoU32) && inst->IsSrcImmediate(1) && inst->GetSrc(1)->Imm32() == 7;
      }
    }
    const bool outerUnrolled = innerPasses == 2;
    EXPECT_EQ(headers, outerUnrolled ? 0u : 1u) << PrintMachineIr(f.cfg);
    EXPECT_EQ(innerProducts, (outerUnrolled ? 4 : 1) * innerPasses);
    // What runs between the entry and the exit is then one chain of single edges, which becomes one block.
    if (outerUnrolled) {
      EXPECT_EQ(blocks, 3u);
    }
  }
}

// What the blocks' dominator links say and what a fresh build of the tree finds, where the two differ.
std::string StaleDominators(const SCCfg& cfg) {
  const SCMachineDomTreeBuilder tree(cfg);
  std::string stale;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    if (block->Idom() != tree.GetIdom(block)) stale += "B" + std::to_string(block->Id()) + " idom; ";
    for (const SCMachineBlock* child = block->dom.firstChild; child; child = child->dom.nextSibling) {
      if (child->Idom() != block) stale += "B" + std::to_string(child->Id()) + " among children; ";
    }
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->Block() != block) stale += "an instruction of B" + std::to_string(block->Id()) + "; ";
    }
  }
  return stale;
}

// The unroller keeps the dominator links as it goes: the reshaped exit, every copy, the way out of a loop unrolled
// whole and a loop that goes leave the links as a fresh build of the tree would make them, with no build between.
TEST_F(Loops, UnrollingKeepsTheDominatorLinks) {
  struct Case {
    const char* what;
    u32 start;
    u32 limit;
    bool nested;
  };
  for (const Case& c : {
           Case{"unrolled whole", 3, 11, false},
           Case{"run once", 9, 11, false},
           Case{"never run", 20, 11, false},
           Case{"unrolled by a factor", 1, 129, false},
           Case{"an inner loop unrolled within an outer one", 0, 4, true},
       }) {
    test::MachineIrFixture f;
    CountedLoop loop(f, false, c.start, 2, VCmpU32, Cond::Ge, c.limit);
    loop.Product(VMulLoU32, 5u);
    if (c.nested) CountedLoop(f, false, 0, 1, VCmpU32, Cond::Ge, 3u, false, &loop).Product(VMulLoU32, 7u);
    MachineBuilder::AtEnd(f.exit).Emit(VMovB32, loop.phi)->SetKept();
    SCLoopInduction& pass = *f.compiler->PassArena().New<SCLoopInduction>(f.cfg);
    pass.Run();
    ASSERT_EQ(StaleDominators(f.cfg), "") << c.what << "\n" << PrintMachineIr(f.cfg);
    EXPECT_GT(pass.UnrollLoops() + (c.start > c.limit), 0) << c.what;
    EXPECT_EQ(StaleDominators(f.cfg), "") << c.what << "\n" << PrintMachineIr(f.cfg);
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << c.what;
  }
}

// A call in a loop that is unrolled is made once from each copy: each copy of its block is one more site of the callee,
// whose entry phis take from it the copy's value of what they take from the original.
TEST_F(Loops, EachCopyOfACallSiteIsASiteOfTheCallee) {
  SCMachineBlock* const calleeEntry = cfg.AppendBlock();
  SCMachineBlock* const calleeExit = cfg.AppendBlock();
  SCFunctionRegion* const callee = cfg.NewRegion<SCFunctionRegion>(calleeEntry, calleeExit);
  calleeEntry->region = calleeExit->region = callee;
  calleeEntry->AddEdge(calleeExit);
  cfg.functions.push_back(callee);

  CountedLoop loop(*this, false, 0, 1, VCmpU32, Cond::Ge, 3u);
  SCMachineInst* const passed = loop.Product(VMulLoU32, 5u);
  SCMachineBlock* const footer = loop.loop->footer;
  SCMachineBlock* const site = cfg.InsertBlockAfter(loop.body);
  site->region = loop.loop;
  loop.body->RemoveEdge(footer);
  loop.body->AddEdge(site);
  site->AddEdge(footer);
  site->callee = callee;
  callee->callSites.push_back(site);
  MachineBuilder::AtEnd(site).EmitTo(MachineReg::NewSgpr(2), Call, calleeEntry)->SetKept();
  SCMachineInst* const argument = MachineBuilder::AtEnd(calleeEntry).Emit(Phi, passed);
  MachineBuilder::AtEnd(calleeEntry).Emit(VMovB32, argument)->SetKept();
  MachineBuilder::AtEnd(exit).Emit(VMovB32, loop.phi)->SetKept();
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Ssa), "") << PrintMachineIr(cfg);

  CountAndUnrollLoops(*compiler);
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Ssa), "") << PrintMachineIr(cfg);
  ASSERT_EQ(callee->callSites.size(), 3u) << PrintMachineIr(cfg);
  ASSERT_EQ(argument->GetNumSrcSlots(), 3u);
  std::set<const SCMachineInst*> products;
  for (u32 index = 0; index < 3; ++index) {
    const SCMachineBlock* const caller = callee->callSites[index];
    EXPECT_EQ(caller->callee, callee);
    ASSERT_TRUE(caller->GetLastInst() && caller->GetLastInst()->Is(Call)) << PrintMachineIr(cfg);
    // The product that the site's own pass computed.
    const SCMachineInst* const product = argument->GetSrcDef(index);
    ASSERT_TRUE(product && product->Is(VMulLoU32)) << PrintMachineIr(cfg);
    products.insert(product);
    for (const SCMachineBlock* block = product->Block(); block != caller; block = block->GetSucc(0)) {
      ASSERT_TRUE(block && block->succs.size() == 1) << PrintMachineIr(cfg);
    }
  }
  EXPECT_EQ(products.size(), 3u);
  EXPECT_EQ(argument->GetSrcDef(0), passed);
}

// Blocks of the body that no path from the entry reaches are copied without a way in: the copy of one reached only
// from another such block has no predecessor, and a copy of a loop inside the body counts with the copy of its index.
TEST_F(Loops, CopiesOfUnreachedBlocksHaveNoWayInAndCopiedLoopsTheirOwnIndex) {
  constexpr u32 kUnreached = 0x76, kReachedFromIt = 0x77;
  CountedLoop outer(*this, false, 0, 1, VCmpU32, Cond::Ge, 2u);
  outer.Product(VMulLoU32, 5u);
  SCMachineInst* const bound = Input(MachineReg::NewSgpr());
  CountedLoop inner(*this, false, 0, 1, VCmpU32, Cond::Ge, MachineSrc(bound), false, &outer);
  inner.loop->loopIndexInst = inner.phi;
  SCMachineBlock* const unreached = cfg.InsertBlockAfter(outer.body->GetPred(0));
  SCMachineBlock* const reachedFromIt = cfg.InsertBlockAfter(unreached);
  for (SCMachineBlock* block : {unreached, reachedFromIt}) block->region = outer.loop;
  unreached->AddEdge(reachedFromIt);
  MachineBuilder::AtEnd(unreached).Emit(VMovB32, kUnreached);
  MachineBuilder::AtEnd(reachedFromIt).Emit(VMovB32, kReachedFromIt);
  reachedFromIt->AddEdge(outer.body);
  MachineBuilder::AtEnd(exit).Emit(VMovB32, outer.phi)->SetKept();
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Ssa), "") << PrintMachineIr(cfg);

  CountAndUnrollLoops(*compiler);
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Ssa), "") << PrintMachineIr(cfg);
  // The original's two blocks are one chain of single edges, which becomes one block; the copy's are not.
  u32 marked = 0, headers = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    const SCMachineInst* const first = block->GetFirstInst();
    if (first && first->Is(VMovB32) && first->IsSrcImmediate(0) && first->GetSrc(0)->Imm32() == kReachedFromIt) {
      ++marked;
      EXPECT_TRUE(block->preds.empty()) << PrintMachineIr(cfg);
    }
    if (!block->IsLoopHeader()) continue;
    ++headers;
    const SCMachineInst* const index = block->region->As<SCLoopRegion>()->loopIndexInst;
    EXPECT_TRUE(index && index->Block() == block) << PrintMachineIr(cfg);
  }
  EXPECT_EQ(marked, 1u) << PrintMachineIr(cfg);
  EXPECT_EQ(headers, 2u) << PrintMachineIr(cfg);
}

// A record whose count is not known leaves its loop as it is, however the count would divide.
TEST_F(Loops, ALoopOfNoKnownCountIsLeftAlone) {
  CountedLoop loop(*this, false, 3, 2, VCmpU32, Cond::Ge, 11u);
  loop.Product(VMulLoU32, 5u);
  MachineBuilder::AtEnd(exit).Emit(VMovB32, loop.phi)->SetKept();
  SCLoopInduction& pass = *compiler->PassArena().New<SCLoopInduction>(cfg);
  pass.Run();
  ASSERT_NE(loop.loop->passData, nullptr) << PrintMachineIr(cfg);
  static_cast<SCCountedLoopInfo*>(loop.loop->passData)->tripCount = UINT32_MAX;
  const std::string before = PrintMachineIr(cfg);
  EXPECT_EQ(pass.UnrollLoops(), 0);
  EXPECT_EQ(PrintMachineIr(cfg), before);
  EXPECT_TRUE(loop.loop->header->IsLoopHeader());
}

// The instructions that the graph registers stay registered through unrolling: each copy of one is registered too,
// and what unrolling takes out of the graph (the counter and its test where the loop goes, the body of a loop that
// never runs) is registered no more.
TEST_F(Loops, UnrollingKeepsTheGraphsRegisteredInstructions) {
  struct Case {
    const char* what;
    u32 start;
    u32 users;       // Linked copies of the registered move of the body, afterwards.
    bool keepsTest;  // The loop stays, with its counter's test.
  };
  for (const Case& c : {
           Case{"4 passes are unrolled whole", 3, 4, false},
           Case{"64 passes are unrolled by 8", 2, 8, true},
           Case{"a loop that never runs goes", 20, 0, false},
       }) {
    SCOPED_TRACE(c.what);
    test::MachineIrFixture f;
    CountedLoop loop(f, false, c.start, 2, VCmpU32, Cond::Ge, c.start == 2 ? 130u : 11u);
    loop.Product(VMulLoU32, 5u);
    MachineBuilder::AtEnd(f.exit).Emit(VMovB32, loop.phi)->SetKept();
    f.cfg.AddOperand(loop.user);
    SCLoopInduction& pass = *f.compiler->PassArena().New<SCLoopInduction>(f.cfg);
    pass.Run();
    ASSERT_NE(loop.loop->passData, nullptr) << PrintMachineIr(f.cfg);
    SCMachineInst* const test = static_cast<SCCountedLoopInfo*>(loop.loop->passData)->counterTest;
    f.cfg.AddOperand(test);
    pass.UnrollLoops();
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Ssa), "") << PrintMachineIr(f.cfg);

    u32 users = 0, held = 0;
    for (const SCMachineBlock* block : f.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        held += f.cfg.HoldsOperand(inst);
        if (inst->Is(VMovB32) && inst->GetSrcDef(0) && inst->GetSrcDef(0)->Is(VMulLoU32)) {
          ++users;
          EXPECT_TRUE(f.cfg.HoldsOperand(inst)) << PrintMachineIr(f.cfg);
        }
      }
    }
    EXPECT_EQ(users, c.users) << PrintMachineIr(f.cfg);
    EXPECT_EQ(test->IsLinked(), c.keepsTest);
    EXPECT_EQ(f.cfg.HoldsOperand(test), c.keepsTest);
    EXPECT_EQ(f.cfg.HoldsOperand(loop.user), loop.user->IsLinked());
    // Nothing outside the graph is registered.
    EXPECT_EQ(f.cfg.NumOperands(), held);
    EXPECT_EQ(held, c.users + (c.keepsTest ? 1 : 0));
  }
}

// Where the exit of a counted loop is reshaped, a value that the break brought to the loop's exit becomes the copy of
// what ran before the test, when that runs once more after the loop, and otherwise what the header's other way brings;
// other work at the exit, which the break would skip, fails loudly. (The analysis itself takes no loop whose exit holds
// anything.)
TEST_F(Loops, ReshapingAnExitPassesOnTheValuesThatTheBreakBrought) {
  for (const bool peel : {false, true}) {
    SCOPED_TRACE(peel);
    test::MachineIrFixture f;
    SCMachineInst* const before = f.Input();
    CountedLoop loop(f, false, 0, 1, VCmpU32, Cond::Ge, 4u);
    SCMachineBlock* const compareBlock = loop.loop->header->GetSucc(0);
    SCMachineInst* const computed = MachineBuilder::AtEnd(compareBlock).Emit(VAddI32, loop.phi, 100u);
    SCMachineBlock* const out = loop.after->GetPred(0);
    ASSERT_TRUE(out->IsBreakBlock()) << PrintMachineIr(f.cfg);
    SCMachineInst* const joined = MachineBuilder::AtEnd(loop.after).Emit(Phi, computed, before);
    SCMachineInst* const reader = MachineBuilder::AtEnd(f.exit).Emit(VMovB32, joined);
    reader->SetKept();
    SCMachineBlock* const test = compareBlock->GetSucc(0);

    SCLoopCloner cloner(f.cfg);
    ASSERT_EQ(f.compiler->Try([&] { cloner.RotateExit(*loop.loop, test, out, peel); }), SCError::None);
    EXPECT_FALSE(joined->IsLinked());
    EXPECT_EQ(loop.after->preds.size(), 1u) << PrintMachineIr(f.cfg);
    const SCMachineInst* const value = reader->GetSrcDef(0);
    if (!peel) {
      EXPECT_EQ(value, before) << PrintMachineIr(f.cfg);
      continue;
    }
    ASSERT_TRUE(value && value != computed && value->Is(VAddI32)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(value->Block(), loop.after->GetSucc(0)) << PrintMachineIr(f.cfg);
  }

  CountedLoop loop(*this, false, 0, 1, VCmpU32, Cond::Ge, 4u);
  MachineBuilder::AtEnd(loop.after).Emit(VMovB32, loop.phi)->SetKept();
  SCMachineBlock* const test = loop.loop->header->GetSucc(0)->GetSucc(0);
  SCLoopCloner cloner(cfg);
  EXPECT_EQ(compiler->Try([&] { cloner.RotateExit(*loop.loop, test, loop.after->GetPred(0), false); }),
            SCError::Unsupported);

  // An exit entered from more than the break and the header's other way has no one other value to take.
  test::MachineIrFixture g;
  CountedLoop third(g, false, 0, 1, VCmpU32, Cond::Ge, 4u);
  SCMachineBlock* const thirdTest = third.loop->header->GetSucc(0)->GetSucc(0);
  SCMachineBlock* const stay = thirdTest->GetSucc(1);
  stay->AddEdge(third.after);
  SCLoopCloner thirdCloner(g.cfg);
  EXPECT_EQ(g.compiler->Try([&] { thirdCloner.RotateExit(*third.loop, thirdTest, third.after->GetPred(0), false); }),
            SCError::Internal);
}

// Where the test follows an if of the body, reshaping the exit gives what the test's if held to the loop around it,
// not to the if that ends where the test begins; that if keeps its own blocks.
TEST_F(Loops, ReshapingAnExitGivesTheTestsIfToTheRegionAroundIt) {
  CountedLoop loop(*this, false, 0, 1, VCmpU32, Cond::Ge, 4u);
  MachineBuilder::AtEnd(exit).Emit(VMovB32, loop.phi)->SetKept();
  SCMachineBlock* const before = loop.loop->header->GetSucc(0);
  SCMachineBlock* const test = before->GetSucc(0);
  SCMachineBlock* const then = cfg.InsertBlockAfter(before);
  SCMachineBlock* const join = cfg.InsertBlockAfter(then);
  MachineBuilder::AtEnd(before).Emit(IfThBit1, before->GetLastInst());
  before->RemoveEdge(test);
  for (auto [from, to] : {std::pair{before, then}, {before, join}, {then, join}, {join, test}}) from->AddEdge(to);
  SCIfRegion* const earlier = cfg.NewRegion<SCIfRegion>(RegionKind::IfThenElse, before, join);
  earlier->parent = loop.loop;
  earlier->ClaimBlocks();
  then->region = earlier;
  SCRegion* const testIf = test->region;
  ASSERT_TRUE(testIf->IsIf() && testIf->parent == loop.loop);
  SCMachineBlock* const stay = test->GetSucc(1);
  SCMachineBlock* const testJoin = testIf->exit;
  BuildDominators(cfg);
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Ssa), "") << PrintMachineIr(cfg);

  SCLoopCloner cloner(cfg);
  ASSERT_EQ(compiler->Try([&] { cloner.RotateExit(*loop.loop, test, loop.after->GetPred(0), false); }), SCError::None);
  for (const SCMachineBlock* block : {test, stay, testJoin}) {
    EXPECT_EQ(block->region, loop.loop) << "B" << block->Id() << "\n" << PrintMachineIr(cfg);
  }
  for (const SCMachineBlock* block : {before, then, join}) {
    EXPECT_EQ(block->region, earlier) << "B" << block->Id() << "\n" << PrintMachineIr(cfg);
  }
}

}  // namespace
}  // namespace qor::sc
