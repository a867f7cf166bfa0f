// The questions that the bundle scheduler asks of an instruction group, against rules written out here from scratch.
#include "compiler/grouped/groups/group_model.h"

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
  }
  const auto read = [&](i32 port, u32 cycle) {
    if (port == 12 && cycle != 0) return false;
    if (port == 13 && cycle != 1) return false;
    if (port >= 0 && port < 12) reads[{port / 3, cycle}].insert(port);
    return true;
  };
  for (u32 j = 0; j < 3; ++j) {
    if (!read(ports.trans[j], kTransCycle[swizzles.trans][j])) return false;
  }
  for (u32 slot = 0; slot < 4; ++slot) {
    for (u32 j = 0; j < 3; ++j) {
      if (!read(ports.vector[slot][j], kVectorCycle[swizzles.vector[slot]][j])) return false;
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

// The trans slot reads a data-share queue outside the banks, in the queue's own cycle: source 1 is never read in cycle
// 0, so only the other queue fits there.
TEST(GroupModel, TheTransSlotReadsADataShareQueueInItsCycle) {
  SCReadPorts ports;
  ports.vector[0] = {0, 1, 2};  // Channel x's bank is busy in every cycle.
  ports.trans = {SCReadPorts::kLdsQueueOther, SCReadPorts::kNoPort, SCReadPorts::kNoPort};
  std::optional<SCBankSwizzles> found = SCTargetModel::FindBankSwizzles(ports);
  ASSERT_TRUE(found);
  EXPECT_EQ(kTransCycle[found->trans][0], 1u);
  ports.trans = {SCReadPorts::kNoPort, SCReadPorts::kNoPort, SCReadPorts::kLdsQueueX};
  found = SCTargetModel::FindBankSwizzles(ports);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->trans, 0);
  ports.trans = {SCReadPorts::kLdsQueueX, SCReadPorts::kNoPort, SCReadPorts::kNoPort};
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
                           Case{Dot4Legacy, SCUnitClass::AllVector}, Case{Exp2, SCUnitClass::TransOnly},
                           // The lighting coefficients are worked out channel by channel, like any ALU operation.
                           Case{Lit, SCUnitClass::PerChannel}}) {
    SCInst* const inst = SCCreateInst(p.unit, test.op);
    EXPECT_EQ(model.GetUnitClass(*inst), test.unitClass) << ToUnderlying(test.op);
  }
  SCInst* const slotless = SCCreateInst(p.unit, FAdd);
  slotless->Set(InstFlag::Slotless);
  EXPECT_EQ(model.GetUnitKind(*slotless), SCUnitKind::None);

  // Counted from the instruction alone: work that either unit may take counts its channels there, and every channel
  // written to a register counts in its channel.
  auto counted = [&](IrOp op, ChannelSet channels) {
    SCInst* const inst = SCCreateInst(p.unit, op);
    inst->SetDstToOwnTemp();
    inst->mask = channels;
    model.AddInstCounts(*inst);
  };
  counted(FAdd, kChannelsXY);
  counted(Exp2, kChannelsX);
  counted(Dot4Legacy, kChannelsX);
  counted(Sample, kAllChannels);
  const SCUnitCounts& counts = model.Counts();
  EXPECT_EQ(counts.vectorOnly, 1 + 1);  // The dot product and the sample, which takes the whole group.
  EXPECT_EQ(counts.transOnly, 1 + 1);   // The exponent and the sample.
  EXPECT_EQ(counts.eitherUnit, 2);
  EXPECT_EQ(counts.channelWrites, (std::array<i32, kNumChannels>{4, 2, 1, 1}));
}

class GroupOperandsTest : public GroupModelTest {
 protected:
  // An instruction of the group whose sources are the given constant-file registers, read in channel `channel`.
  SCInst* ReadConstants(IrOp op, std::initializer_list<std::pair<i32, u32>> reads) {
    SCInst* const inst = SCCreateInst(p.unit, op);
    u32 k = 1;
    for (const auto& [number, channel] : reads) {
      inst->SetOperandReg(k, RegType::FloatConst, number);
      inst->SetSwizzle(k++, Swizzle::Replicate(channel));
    }
    return inst;
  }
  SCInst* LiteralDef(RegType type, u32 value, LiteralKind kind = LiteralKind::Float) {
    SCInst* const literal = SCCreateInst(p.unit, IrOp::Literal);
    literal->SetOperandReg(0, type, i32(++literals));
    for (u32 channel = 0; channel < kNumChannels; ++channel) literal->Literal().Set(channel, {kind, value});
    return literal;
  }
  SCInst* ReadLiterals(IrOp op, std::initializer_list<SCInst*> defs) {
    SCInst* const inst = SCCreateInst(p.unit, op);
    u32 k = 1;
    for (SCInst* def : defs) {
      inst->SetOperandDef(k, def);
      inst->SetSwizzle(k++, Swizzle::Replicate(kX));
    }
    return inst;
  }

  u32 literals = 0;
};

TEST_F(GroupOperandsTest, AGroupReadsFourConstantsAndOnlyTwoPairsWhereReadsArePaired) {
  using enum IrOp;
  struct Case {
    bool paired;
    std::vector<std::pair<i32, u32>> reads;  // Three per instruction.
    bool fits;
  };
  const Case cases[] = {
      {false, {{0, kX}, {1, kX}, {2, kX}, {3, kY}}, true},
      {false, {{0, kX}, {1, kX}, {2, kX}, {3, kY}, {4, kX}}, false},
      {false, {{0, kX}, {0, kX}, {1, kY}, {2, kX}, {2, kX}, {3, kY}}, true},  // Repeated reads count once.
      {true, {{4, kX}, {4, kY}, {5, kZ}}, true},                              // Pairs 8 and 11.
      {true, {{4, kX}, {4, kY}, {5, kZ}, {9, kX}}, false},                    // And 18.
  };
  for (const Case& test : cases) {
    settings.pairedConstantReads = test.paired;
    model.Reset();
    bool fits = true;
    for (size_t first = 0; first < test.reads.size(); first += 3) {
      SCInst* const inst = SCCreateInst(p.unit, FMadLegacy);
      for (u32 k = 1; k <= 3 && first + k - 1 < test.reads.size(); ++k) {
        inst->SetOperandReg(k, RegType::FloatConst, test.reads[first + k - 1].first);
        inst->SetSwizzle(k, Swizzle::Replicate(test.reads[first + k - 1].second));
      }
      fits = model.CollectConstants(*inst);
    }
    EXPECT_EQ(fits, test.fits) << test.reads.size() << (test.paired ? " paired" : "");
  }
}

TEST_F(GroupOperandsTest, InlineValuesTakeNoLiteralWordAndEqualValuesShareOne) {
  using enum IrOp;
  SCInst* const one = LiteralDef(RegType::Literal, 0x3F800000);
  SCInst* const minusOne = LiteralDef(RegType::Literal, 0xBF800000);
  SCInst* const intOne = LiteralDef(RegType::Literal, 1, LiteralKind::Integer);
  SCInst* const intMinusOne = LiteralDef(RegType::Literal, 0xFFFFFFFF, LiteralKind::Integer);
  SCInst* const lds = SCCreateInst(p.unit, LdsRead);
  SCInst* const add = SCCreateInst(p.unit, FAdd);
  SCInst* const iadd = SCCreateInst(p.unit, IAdd);
  EXPECT_FALSE(model.NeedsLiteral(*add, *one, kX));
  EXPECT_FALSE(model.NeedsLiteral(*add, *minusOne, kX));
  EXPECT_TRUE(model.NeedsLiteral(*add, *intMinusOne, kX));  // Read as a float, it is no inline value.
  EXPECT_FALSE(model.NeedsLiteral(*iadd, *intMinusOne, kX));
  EXPECT_FALSE(model.NeedsLiteral(*lds, *intOne, kX));
  EXPECT_TRUE(model.NeedsLiteral(*lds, *intMinusOne, kX));  // It cannot negate an inline value.

  // Four words at most, whatever number of reads they serve.
  std::vector<SCInst*> values;
  for (u32 i = 0; i < 5; ++i) values.push_back(LiteralDef(RegType::Literal, 0x40000000 + i));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FMadLegacy, {values[0], values[1], values[0]})));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FMadLegacy, {values[2], values[3], values[1]})));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FAdd, {one, values[3]})));
  EXPECT_FALSE(model.CollectConstants(*ReadLiterals(FAdd, {values[4], one})));
}

// The literal whose value only the program image knows takes one word of its own, however often the group reads it;
// a literal that gives the channel read no value, and is not that one, is read from the constant file.
TEST_F(GroupOperandsTest, TheLiteralThatTheImageFillsInTakesOneWord) {
  using enum IrOp;
  SCInst* const relocatable = SCCreateInst(p.unit, Literal);
  relocatable->SetOperandReg(0, RegType::Literal, i32(++literals));
  p.unit.classic.relocatableLiteral = relocatable;
  SCInst* const valueless = SCCreateInst(p.unit, Literal);
  valueless->SetOperandReg(0, RegType::Literal, i32(++literals));
  SCInst* const add = SCCreateInst(p.unit, FAdd);
  EXPECT_TRUE(model.NeedsLiteral(*add, *relocatable, kX));
  EXPECT_FALSE(model.NeedsLiteral(*add, *valueless, kX));

  std::vector<SCInst*> values;
  for (u32 i = 0; i < 4; ++i) values.push_back(LiteralDef(RegType::Literal, 0x40000000 + i));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FMadLegacy, {relocatable, values[0], relocatable})));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FMadLegacy, {values[1], values[2], relocatable})));
  // Four constant-file reads besides the four words.
  EXPECT_TRUE(model.CollectConstants(*ReadConstants(FMadLegacy, {{10, kX}, {11, kX}, {12, kX}})));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FAdd, {valueless, relocatable})));
  EXPECT_FALSE(model.CollectConstants(*ReadLiterals(FAdd, {values[3], relocatable})));
  model.Reset();
  EXPECT_TRUE(model.CollectConstants(*ReadConstants(FMadLegacy, {{10, kX}, {11, kX}, {12, kX}})));
  EXPECT_TRUE(model.CollectConstants(*ReadLiterals(FAdd, {valueless, relocatable})));
  EXPECT_FALSE(model.CollectConstants(*ReadConstants(FAdd, {{13, kY}})));  // The fifth constant-file read.
}

// More distinct constants than the group's table holds must be refused, not written past its end.
TEST_F(GroupOperandsTest, TheConstantTableDoesNotOverflow) {
  bool fits = true;
  for (u32 i = 0; i < 10; ++i) {
    SCInst* const a = LiteralDef(RegType::FloatConst, 0x41000000 + 2 * i);
    SCInst* const b = LiteralDef(RegType::FloatConst, 0x41000001 + 2 * i);
    fits = model.CollectConstants(*ReadLiterals(IrOp::FAdd, {a, b}));
  }
  EXPECT_FALSE(fits);
}

TEST_F(GroupOperandsTest, ReadPortsOfAGroup) {
  using enum IrOp;
  // x and y read three registers each in channel x: no bank has room for a fourth in that channel.
  SCInst* regs[4];
  for (SCInst*& reg : regs) {
    reg = SCCreateInst(p.unit, FAdd);
    reg->SetOperandReg(0, RegType::Temp, i32(reg->Id()));
  }
  SCInst* const x = ReadLiterals(FMadLegacy, {regs[0], regs[1], regs[2]});
  x->mask = kChannelsX;
  SCInst* const y = ReadLiterals(FMadLegacy, {regs[2], regs[1], regs[0]});
  y->mask = ChannelSet::Of(kY);
  model.PutInSlot(0, x);
  model.PutInSlot(1, y);
  EXPECT_TRUE(model.CheckGroupOperands(*y, true));
  SCInst* const z = ReadLiterals(FAdd, {regs[3], regs[0]});
  z->mask = ChannelSet::Of(kZ);
  model.PutInSlot(2, z);
  EXPECT_FALSE(model.CheckGroupOperands(*z, true));
  const std::optional<SCReadPorts> ports = model.AssignReadPorts();
  EXPECT_FALSE(ports);
}

}  // namespace
}  // namespace qor::sc
