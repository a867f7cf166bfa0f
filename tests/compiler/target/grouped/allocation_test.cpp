// Channel liveness and the interference graph of the earlier generations' allocation: registers coloured from the
// graph keep what programs compute, and live values share registers only where their live channels allow.
#include <random>

#include "compiler/target/grouped/allocation/channel_liveness.h"
#include "compiler/target/grouped/allocation/cross_clause.h"
#include "compiler/target/grouped/allocation/group_size.h"
#include "compiler/target/grouped/register_colorer.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

constexpr u32 kHardwareRegisters = 32;

// The values that take part in allocation, by instruction number.
u32 CountRegisters(const SCShaderUnit& unit) {
  u32 registers = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->IsFlaggedTypeDst()) registers = std::max(registers, u32(inst->Dst().regNum) + 1);
    }
  }
  return registers;
}

u32 CountValues(const SCShaderUnit& unit) {
  u32 values = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) values += inst->IsLive() && inst->IsFlaggedTypeDst();
  }
  return values;
}

// Colours the graph of the unit and gives every value its colour; the unit then runs in registers.
struct Allocation {
  explicit Allocation(Program& program)
      : unit(program.unit),
        arena(*program.compiler),
        tables(arena, CountRegisters(unit), 1, kHardwareRegisters),
        colorer(*program.compiler, tables),
        liveness(unit, colorer) {
    tables.classOf.assign(tables.classOf.size(), 0);
    tables.classBegin[0] = 0;
    tables.classEnd[0] = kHardwareRegisters;
    tables.registerBudget = kHardwareRegisters;
  }

  void Build() {
    liveness.Compute(false);
    BuildInterferenceGraph(colorer, liveness, unit, false, 0);
  }

  bool Interferes(const SCInst* a, const SCInst* b) const {
    return colorer.Interferes(u32(a->Dst().regNum), u32(b->Dst().regNum));
  }

  // The number of registers used.
  u32 ColourAndAssign() {
    EXPECT_FALSE(colorer.Colour(false));
    std::set<i32> used;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || !inst->IsFlaggedTypeDst()) continue;
        inst->Dst().regNum = tables.registerOf[u32(inst->Dst().regNum)];
        used.insert(inst->Dst().regNum);
      }
    }
    unit.flags.Set(UnitFlag::LeftSsa);
    return u32(used.size());
  }

  SCShaderUnit& unit;
  SCArena arena;
  SCRegisterTables tables;
  SCRegisterColorer colorer;
  SCChannelLiveness liveness;
};

// Whole-register arithmetic over four inputs, with an if and an else whose own values stay inside their arm.
void MakeRandomProgram(Program& program, std::mt19937& random, u32 length) {
  constexpr IrOp kOps[] = {IrOp::IAdd, IrOp::Xor, IrOp::And, IrOp::Or, IrOp::FAdd, IrOp::Mov};
  for (const i32 number : {0, 1, 2, 3}) program.Input(number);
  std::vector<i32> visible = {0, 1, 2, 3};
  i32 next = 4;
  const u32 opensIf = length / 3, opensElse = length / 2, closesIf = 2 * length / 3;
  size_t outside = 0;
  for (u32 i = 0; i < length; ++i) {
    if (i == opensIf) {
      program.If(program.R(visible[random() % visible.size()]), Condition::NonZero);
      outside = visible.size();
    }
    if (i == opensElse || i == closesIf) {
      visible.resize(outside);
      if (i == opensElse) {
        program.build.OpenElse();
      } else {
        program.build.CloseIf();
      }
    }
    const IrOp op = kOps[random() % std::size(kOps)];
    const auto operand = [&] {
      Swizzle swizzle;
      for (u32 position = 0; position < kNumChannels; ++position) swizzle.Set(position, random() % kNumChannels);
      return SCIlSource(program.R(visible[random() % visible.size()]), swizzle);
    };
    if (op == IrOp::Mov) {
      program.Emit(op, {program.R(next)}, {operand()});
    } else {
      program.Emit(op, {program.R(next)}, {operand(), operand()});
    }
    visible.push_back(next++);
    if (random() % 4 == 0) program.Output(program.R(visible[random() % visible.size()]));
  }
  program.Output(program.R(visible.back()));
}

// Members of a group read what was there before the group: an instruction joins the group before it only when it
// reads none of its members.
void JoinIndependentNeighbours(SCShaderUnit& unit, std::mt19937& random) {
  for (SCBlock* const block : unit.Blocks()) {
    std::vector<const SCInst*> group;
    for (SCInst* const inst : block->Insts()) {
      SCInst* const next = inst->Next();
      group.push_back(inst);
      if (!inst->IsLive() || !inst->Has(OpTrait::AluClass) || next->IsMarker() || !next->Has(OpTrait::AluClass)) {
        group.clear();
        continue;
      }
      bool reads = false;
      for (const u32 k : next->Srcs())
        reads |= std::find(group.begin(), group.end(), next->GetSrcDef(k)) != group.end();
      if (!reads && random() % 3 == 0) {
        inst->Set(InstFlag::JoinNext);
      } else {
        group.clear();
      }
    }
  }
}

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
