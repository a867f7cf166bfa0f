// The questions that the bundle scheduler asks of an instruction group, against rules written out here from scratch.
#include "compiler/target/grouped/group_model.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

// The read cycle of source j of a vector slot and of the trans slot, under each bank swizzle.
constexpr u32 kVectorCycle[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
constexpr u32 kTransCycle[4][3] = {{2, 1, 0}, {1, 2, 2}, {2, 1, 2}, {2, 2, 1}};

// In one cycle, a channel's bank reads one register; the LDS queues are read in fixed cycles; the trans slot's
// constants come first.
bool GroupCanRead(const SCReadPorts& ports, const SCBankSwizzles& swizzles) {
  std::map<std::pair<i32, u32>, std::set<i32>> reads;  // (channel, cycle) -> table entries
  for (u32 j = 0; j < 3; ++j) {
    const u32 cycle = kTransCycle[swizzles.trans][j];
    if ((ports.trans[j] >= 0 || ports.transForwarded[j]) && cycle < ports.transConstants) return false;
    if (ports.trans[j] >= 0) reads[{ports.trans[j] / 3, cycle}].insert(ports.trans[j]);
  }
  for (u32 slot = 0; slot < 4; ++slot) {
    for (u32 j = 0; j < 3; ++j) {
      const i32 port = ports.vector[slot][j];
      const u32 cycle = kVectorCycle[swizzles.vector[slot]][j];
      if (port == 12 && cycle != 0) return false;
      if (port == 13 && cycle != 1) return false;
      if (port >= 0 && port < 12) reads[{port / 3, cycle}].insert(port);
    }
  }
  for (const auto& [cell, entries] : reads) {
    if (entries.size() > 1) return false;
  }
  return true;
}

bool AnySwizzlesWork(const SCReadPorts& ports) {
  SCBankSwizzles swizzles;
  for (u32 t = 0; t < 4; ++t) {
    for (u32 combo = 0; combo < 6 * 6 * 6 * 6; ++combo) {
      swizzles.trans = u8(t);
      for (u32 slot = 0, rest = combo; slot < 4; ++slot, rest /= 6) swizzles.vector[slot] = u8(rest % 6);
      if (GroupCanRead(ports, swizzles)) return true;
    }
  }
  return false;
}

TEST(GroupModel, FindBankSwizzlesAgreesWithABruteForceSearch) {
  std::mt19937 random(202);
  u32 readable = 0;
  for (u32 round = 0; round < 600; ++round) {
    SCReadPorts ports;
    const u32 density = 30 + round % 60;  // Percent of sources that read a register.
    const auto randomPort = [&]() -> i32 {
      if (random() % 100 >= density) return SCReadPorts::kNoPort;
      if (random() % 25 == 0) return i32(12 + random() % 2);
      return i32(random() % 12);
    };
    for (auto& slot : ports.vector) {
      for (i32& port : slot) port = randomPort();
    }
    for (u32 j = 0; j < 3; ++j) {
      ports.trans[j] = randomPort();
      if (ports.trans[j] >= 12) ports.trans[j] = SCReadPorts::kNoPort;
      ports.transForwarded[j] = ports.trans[j] < 0 && random() % 5 == 0;
    }
    ports.transConstants = random() % 3;
    const std::optional<SCBankSwizzles> found = SCTargetModel::FindBankSwizzles(ports);
    ASSERT_EQ(found.has_value(), AnySwizzlesWork(ports)) << round;
    if (found) {
      EXPECT_TRUE(GroupCanRead(ports, *found)) << round;
      ++readable;
    }
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(readable, 100u);
  EXPECT_LT(readable, 500u);
}

TEST(GroupModel, ThreeRegistersOfOneChannelInOneSlotTakeTheThreeCycles) {
  SCReadPorts ports;
  ports.vector[0] = {0, 1, 2};
  ports.vector[1] = {1, SCReadPorts::kNoPort, SCReadPorts::kNoPort};
  const std::optional<SCBankSwizzles> found = SCTargetModel::FindBankSwizzles(ports);
  ASSERT_TRUE(found);
  // Register 1 of channel x is read by both slots: in the same cycle, which is the only way it fits.
  EXPECT_EQ(kVectorCycle[found->vector[0]][1], kVectorCycle[found->vector[1]][0]);
  ports.vector[2] = {3 * 0 + 1, 3 * 0 + 2, 0};  // Reuses the same entries in a third order: still readable.
  EXPECT_TRUE(SCTargetModel::FindBankSwizzles(ports));
  ports.trans = {0, SCReadPorts::kNoPort, SCReadPorts::kNoPort};
  ports.transConstants = 3;  // A register read behind three constants has no cycle left.
  EXPECT_FALSE(SCTargetModel::FindBankSwizzles(ports));
}

class GroupModelTest : public testing::Test {
 protected:
  GroupModelTest() : model(*p.compiler, settings) {}

  Program p;
  SCGroupSettings settings;
  SCTargetModel model;
};

TEST_F(GroupModelTest, EstimatesCyclesFromTheUnitCounts) {
  struct Case {
    i32 a, b, c, cycles;
  };
  for (const Case& test :
       {Case{3, 0, 1, 3}, Case{1, 3, 8, 3}, Case{1, 3, 7, 3}, Case{0, 0, 10, 2}, Case{5, 5, 5, 6}, Case{2, 9, 0, 9}}) {
    model.Counts() = {test.a, test.b, test.c};
    EXPECT_EQ(model.EstimateCycles(), test.cycles) << test.a << " " << test.b << " " << test.c;
  }
  model.Counts() = {10, 1, 2};  // Vector-bound: a record costs its vector and either-unit work.
  EXPECT_EQ(model.EstimateCyclesOf({4, 3, 2}), 6);
  model.Counts() = {1, 10, 2};  // Trans-bound.
  EXPECT_EQ(model.EstimateCyclesOf({8, 3, 2}), 5);
  model.Counts() = {4, 4, 10};
  EXPECT_EQ(model.EstimateCyclesOf({5, 5, 5}), 6);
}

TEST_F(GroupModelTest, ClauseRoomCountsReservedGroupsTwice) {
  model.AddClauseWords(127);
  EXPECT_TRUE(model.ClauseHasRoom(1));
  EXPECT_FALSE(model.ClauseHasRoom(2));
  model.Reset();
  EXPECT_TRUE(model.ClauseHasRoom(128));
  EXPECT_FALSE(model.ClauseHasRoom(129));
}

TEST_F(GroupModelTest, PressureTablesAndHints) {
  EXPECT_FALSE(model.FitsPressureTable(100, 0, 0));
  EXPECT_TRUE(model.FitsPressureTable(20 + 44 + 142, 44, 20));  // Past eight, the last entries hold.
  EXPECT_FALSE(model.FitsPressureTable(20 + 44 + 143, 44, 20));
  EXPECT_FALSE(model.FitsPressureTable(0, 45, 20));
  EXPECT_EQ(model.GetWaveLimitHint(), 4u);
  EXPECT_EQ(model.GetLatencyHint(), 60u);
  settings.waveLimitHint = 7;
  settings.registerBudget = 120;
  EXPECT_EQ(model.GetWaveLimitHint(), 7u);
  EXPECT_EQ(model.GetSizeBudget(), 10);
  settings.compatibleBuffers[3] = 1u << 5;
  EXPECT_TRUE(model.ConstantBuffersCompatible(3, 37));
  EXPECT_FALSE(model.ConstantBuffersCompatible(3, 6));
}

TEST_F(GroupModelTest, UnitClassesAndCounts) {
  using enum IrOp;
  struct Case {
    IrOp op;
    SCUnitClass unitClass;
  };
  for (const Case& test : {Case{FAdd, SCUnitClass::PerChannel}, Case{Sample, SCUnitClass::WholeGroup},
                           Case{Dot4Legacy, SCUnitClass::AllVector}, Case{Exp2, SCUnitClass::TransOnly}}) {
    SCInst* const inst = SCCreateInst(p.unit, test.op);
    EXPECT_EQ(model.GetUnitClass(*inst), test.unitClass) << ToUnderlying(test.op);
  }
  SCInst* const slotless = SCCreateInst(p.unit, FAdd);
  slotless->Set(InstFlag::Slotless);
  EXPECT_EQ(model.GetUnitKind(*slotless), SCUnitKind::None);
}

}  // namespace
}  // namespace qor::sc
