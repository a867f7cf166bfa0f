// Channel liveness and the interference graph of the earlier generations' allocation: registers coloured from the
// graph keep what programs compute, and live values share registers only where their live channels allow.
#include <random>

#include "compiler/target/grouped/allocation/cross_clause.h"
#include "compiler/target/grouped/allocation/group_size.h"
#include "tests/compiler/target/grouped/allocation_fixture.h"

namespace qor::sc {
namespace {

TEST(ChannelAllocation, ColouredRegistersKeepWhatProgramsCompute) {
  std::mt19937 random(30161);
  u32 values = 0, registers = 0;
  for (u32 seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    Program program(SCStage::Compute, 14);
    MakeRandomProgram(program, random, 8 + seed % 24);
    ASSERT_TRUE(program.RunMiddleEnd());
    JoinIndependentNeighbours(program.unit, random);
    Allocation allocation(program);
    values += allocation.tables.classOf.size() == 0 ? 0 : CountValues(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      allocation.Build();
      registers += allocation.ColourAndAssign();
    }));
  }
  // Values whose lives do not overlap share registers.
  EXPECT_LT(4 * registers, 3 * values);
}

// r4.xy and r5.zw are live together on different channels and may share a register, as may r5 and r6.x; r6 and r4,
// both live on x, may not.
TEST(ChannelAllocation, ValuesInterfereOnlyWhereTheirLiveChannelsMeet) {
  Program program(SCStage::Compute, 14);
  for (const i32 number : {0, 1}) program.Input(number);
  SCInst* const low = program.Emit(IrOp::IAdd, {program.R(4), ChannelMask(kChannelsXY)}, {program.R(0), program.R(1)});
  SCInst* const high = program.Emit(IrOp::Xor, {program.R(5), ChannelMask(kChannelsZW)}, {program.R(0), program.R(1)});
  SCInst* const other = program.Emit(IrOp::Or, {program.R(6), kChannelsX}, {program.R(1), program.R(0)});
  program.Output(SCIlSource(program.R(4), {kX, kY, kX, kY}), kChannelsXY);
  program.Output(SCIlSource(program.R(5), {kZ, kW, kZ, kW}), kChannelsXY);
  program.Output(SCIlSource(program.R(6), kXXXX), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_TRUE(low->IsLive() && high->IsLive() && other->IsLive()) << PrintUnit(program.unit);
  Allocation allocation(program);
  allocation.Build();
  EXPECT_FALSE(allocation.Interferes(low, high)) << PrintUnit(program.unit);
  EXPECT_TRUE(allocation.Interferes(low, other));
  EXPECT_FALSE(allocation.Interferes(high, other));
  // Every block's reads before writes are live on entry, and the entry leaves live what the body reads.
  const SCBlock* const body = low->Block();
  for (const SCInst* const input : {low->GetSrcDef(1), low->GetSrcDef(2)}) {
    for (const u32 channel : kChannelsXY) {
      const u32 live = ChannelOf(u32(input->Dst().regNum), channel);
      EXPECT_TRUE(allocation.liveness.LiveIn(*body).Test(live) || input->Block() == body);
    }
  }
  EXPECT_TRUE(allocation.liveness.Defined(*body).Test(ChannelOf(u32(low->Dst().regNum), kY)));
  EXPECT_FALSE(allocation.liveness.Defined(*body).Test(ChannelOf(u32(low->Dst().regNum), kZ)));
}

// A group of float adds, each of one channel, reading literals: the slots are the channels written, and every two
// literals that the hardware has no inline form of take one more word, four at most.
TEST(GroupSize, CountsSlotsAndTheLiteralsThatNeedWords) {
  struct Case {
    const char* name;
    std::vector<float> values;
    u32 words;
  };
  const Case cases[] = {
      {"inline constants only", {0.0f, 1.0f, 0.5f, -1.0f}, 4},
      {"two others", {2.0f, 3.0f, 1.0f}, 3 + 1},
      {"three others", {2.0f, 3.0f, 4.0f}, 3 + 2},
      {"one read twice", {2.0f, 2.0f}, 2 + 1},
      {"a fifth is not counted", {2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, 5 + 2},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Program program(SCStage::Compute, 6);
    program.Input(0);
    std::vector<SCInst*> adds;
    for (u32 i = 0; i < each.values.size(); ++i) {
      adds.push_back(
          program.Emit(IrOp::FAdd, {program.R(i32(1 + i)), kChannelsX}, {program.R(0), FloatLiteral(each.values[i])}));
      program.Output(SCIlSource(program.R(i32(1 + i)), kXXXX), kChannelsX);
    }
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    // One channel each, one after the other, with the exports behind them.
    SCInst* previous = nullptr;
    for (SCInst* const add : adds) {
      add->mask = ChannelMask(kChannelsX);
      add->SetSwizzle(1, kXXXX);
      add->SetSwizzle(2, kXXXX);
      add->Set(InstFlag::JoinNext, add != adds.back());
      if (previous) add->Block()->InsertAfter(previous, add);
      previous = add;
    }
    EXPECT_EQ(GetGroupSlotCount(adds.front(), false), each.words) << PrintUnit(program.unit);
  }
}

TEST(GroupSize, WholeGroupAndPairOperationsTakeTheirSlotsWhateverTheyWrite) {
  Program program(SCStage::Compute, 6);
  program.Input(0);
  SCInst* const dot = program.Emit(IrOp::Dot4Legacy, {program.R(1)}, {program.R(0), program.R(0)});
  SCInst* const count = program.Emit(IrOp::CountLanes, {program.R(2)}, {program.R(0)});
  EXPECT_EQ(GetInstSlotCost(*dot), 4u);
  count->mask = ChannelMask(kChannelsXY);
  EXPECT_EQ(GetInstSlotCost(*count), 2u);
  count->mask = ChannelMask(ChannelSet::Of(kX, kZ));
  EXPECT_EQ(GetInstSlotCost(*count), 4u);
}

// r2 = r0 + r1 and r3 = r0 ^ r1 in one group, then a clause opens at r4 = r2 & r3, r5 = r2 | r0: the reads of r2 and
// r3 across the boundary are marked, and repaired with copies in a group of their own that opens the clause instead.
TEST(CrossClauseReads, ReadsOfThePreviousGroupGetCopiesInTheNewClause) {
  Program program(SCStage::Compute, 6);
  for (const i32 number : {0, 1}) program.Input(number);
  SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
  SCInst* const mix = program.Emit(IrOp::Xor, {program.R(3)}, {program.R(0), program.R(1)});
  SCInst* const both = program.Emit(IrOp::And, {program.R(4)}, {program.R(2), program.R(3)});
  SCInst* const again = program.Emit(IrOp::Or, {program.R(5)}, {program.R(2), program.R(0)});
  program.Output(program.R(4));
  program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  sum->Set(InstFlag::JoinNext);
  both->Set(InstFlag::JoinNext);
  MarkCrossClauseReads(both);
  EXPECT_TRUE(both->Has(InstFlag::ReadsAcrossClause));
  EXPECT_TRUE(both->Operand(1).readsAcrossClause && both->Operand(2).readsAcrossClause);
  const u32 readsSum = again->GetSrcDef(1) == sum ? 1 : 2;
  EXPECT_TRUE(again->Operand(readsSum).readsAcrossClause);
  EXPECT_FALSE(again->Operand(3 - readsSum).readsAcrossClause) << "r0 is no result of the group before";

  both->Set(InstFlag::GroupStart);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { RepairCrossClauseReads(both); }));
  SCInst* const firstCopy = both->Prev()->Prev();
  EXPECT_TRUE(firstCopy->Is(IrOp::Mov) && firstCopy->Has(InstFlag::GroupStart) && firstCopy->Has(InstFlag::JoinNext));
  EXPECT_FALSE(both->Has(InstFlag::GroupStart));
  // Each read of the group before reads a copy of it, in the register it came in; the two reads of r2 share one.
  std::set<const SCInst*> copied;
  for (const u32 k : {1u, 2u}) {
    const SCInst* const copy = both->GetSrcDef(k);
    ASSERT_TRUE(copy->Is(IrOp::Mov) && copy->Has(InstFlag::CrossClauseCopy));
    EXPECT_EQ(copy->Dst().regNum, copy->GetSrcDef(1)->Dst().regNum);
    copied.insert(copy->GetSrcDef(1));
    if (copy->GetSrcDef(1) == sum) {
      EXPECT_EQ(again->GetSrcDef(readsSum), copy);
    }
  }
  EXPECT_EQ(copied, (std::set<const SCInst*>{sum, mix}));
  EXPECT_EQ(program.unit.classic.crossClauseCopies, 2u);
  // A new clause boundary behind the copies finds nothing more to mark.
  MarkCrossClauseReads(firstCopy);
  EXPECT_FALSE(firstCopy->Has(InstFlag::ReadsAcrossClause));
}

TEST(CrossClauseReads, AClauseBreaksAfterAsManyInstructionsAsItHolds) {
  Program program(SCStage::Compute, 6);
  program.Input(0);
  std::vector<SCInst*> moves;
  for (u32 i = 0; i < kMaxClauseInsts + 1; ++i)
    moves.push_back(program.Emit(IrOp::Mov, {program.R(1)}, {program.R(0)}));
  moves.front()->Set(InstFlag::GroupStart);
  EXPECT_FALSE(NeedsClauseBreak(moves[kMaxClauseInsts - 1]));
  EXPECT_TRUE(NeedsClauseBreak(moves[kMaxClauseInsts]));
  moves.front()->Clear(InstFlag::GroupStart);
  moves[1]->Set(InstFlag::GroupStart);
  EXPECT_FALSE(NeedsClauseBreak(moves[kMaxClauseInsts]));
  moves[1]->Clear(InstFlag::GroupStart);
  EXPECT_TRUE(NeedsClauseBreak(moves[kMaxClauseInsts - 1]));
}

}  // namespace
}  // namespace qor::sc
