// Channel liveness and the interference graph of the earlier generations' allocation: registers coloured from the
// graph keep what programs compute, and live values share registers only where their live channels allow.
#include <functional>
#include <random>
#include <set>

#include "compiler/api/client_state.h"
#include "compiler/cfg/component_liveness.h"
#include "compiler/grouped/allocation/clause_forming.h"
#include "compiler/grouped/allocation/cross_clause.h"
#include "compiler/grouped/allocation/group_size.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/prepare_allocation.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/grouped/target/classic_target.h"
#include "tests/compiler/grouped/allocation_fixture.h"
#include "tests/compiler/grouped/definition_order.h"

namespace qor::sc {
namespace {

// The channels that have a value in the register of `value`: those it writes and those it keeps.
ChannelSet HeldChannels(SCInst* value) {
  ChannelSet held;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    if (FindWrittenComponent(value, channel).def) held = held | ChannelSet::Of(channel);
  }
  return held;
}

// Some values are copied by a plain move straight after they are made, and read only through it from then on, as
// copies that earlier steps leave behind. A partial write's copy takes the channels it keeps too.
void InsertPlainMoves(SCShaderUnit& unit, std::mt19937& random) {
  std::vector<SCInst*> values;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Has(OpTrait::AluClass) && inst->IsFlaggedTypeDst() && random() % 3 == 0)
        values.push_back(inst);
    }
  }
  for (SCInst* const value : values) {
    SCInst* const move = SCCreateInst(unit, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->mask = ChannelMask(HeldChannels(value));
    move->SetOperandFrom(1, {.regNum = value->Dst().regNum, .regType = value->DstType()});
    move->SetSrcDef(1, value);
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        for (const u32 k : inst->Srcs()) {
          if (inst->GetSrcDef(k) == value) inst->SetOperandDef(k, move);
        }
      }
    }
    value->Block()->InsertAfter(value, move);
  }
}

TEST(ChannelAllocation, ColouredRegistersKeepWhatProgramsCompute) {
  const RandomRounds rounds = RandomRoundsFromEnvironment(30161, 40);
  std::mt19937 random(rounds.seed);
  u32 values = 0, registers = 0;
  for (u32 seed = 0; seed < rounds.rounds; ++seed) {
    SCOPED_TRACE(seed);
    Program program(SCStage::Compute, 14);
    MakeRandomProgram(program, random, 8 + seed % 24);
    ASSERT_TRUE(program.RunMiddleEnd());
    JoinIndependentNeighbours(program.unit, random);
    Allocation allocation(program);
    values += allocation.tables.classOf.size() == 0 ? 0 : CountValues(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      ASSERT_EQ(program.compiler->Try([&] { allocation.Build(); }), SCError::None)
          << program.compiler->LastFailure() << PrintUnit(program.unit);
      registers += allocation.ColourAndAssign();
    }));
  }
  // Values whose lives do not overlap share registers.
  EXPECT_LT(4 * registers, 3 * values);
}

// r5 takes r4's channels one by one while r4 stays live, so its chain of partial writes cannot share r4's register:
// the last write keeps a copy of what it keeps instead. The join of that write with r4, which the first round made
// before the copy, must not stand, or every copy after it conflicts with r4 again and the copies never end.
void KeptChannelsOfALiveValueProgram(Program& program) {
  for (const i32 number : {0, 1, 2}) program.Input(number);
  program.Emit(IrOp::Or, {program.R(4), ChannelMask(kChannelsXYZ)}, {program.R(0), program.R(1)});
  program.Emit(IrOp::IAdd, {program.R(6), ChannelMask(ChannelSet::Of(kW))},
               {SCIlSource(program.R(4), kXXXX), program.R(1)});
  program.If(SCIlSource(program.R(2), kXXXX), Condition::NonZero);
  program.Emit(IrOp::Mov, {program.R(5)}, {program.R(4)});
  program.Emit(IrOp::Mov, {program.R(5), ChannelMask(ChannelSet::Of(kY))},
               {SCIlSource(program.R(4), {kZ, kZ, kZ, kZ})});
  program.Emit(IrOp::Mov, {program.R(5), ChannelMask(ChannelSet::Of(kZ))}, {SCIlSource(program.R(4), kXXXX)});
  program.Emit(IrOp::Xor, {program.R(5), ChannelMask(ChannelSet::Of(kW))},
               {SCIlSource(program.R(4), kXXXX), SCIlSource(program.R(1), {kW, kW, kW, kW})});
  program.Output(program.R(5));
  program.build.CloseIf();
  program.Output(program.R(4), kChannelsXYZ);
  program.Output(SCIlSource(program.R(6), {kW, kW, kW, kW}), kChannelsX);
}

TEST(ChannelAllocation, APartialWriteChainBesideTheLiveValueItKeepsTakesOneCopy) {
  Program program(SCStage::Compute, 14);
  KeptChannelsOfALiveValueProgram(program);
  ASSERT_TRUE(program.RunMiddleEnd());
  Allocation allocation(program);
  ASSERT_TRUE(KeepsResults(program.unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { allocation.Build(); }), SCError::None)
        << program.compiler->LastFailure() << PrintUnit(program.unit);
    allocation.ColourAndAssign();
  }));
  EXPECT_GE(program.unit.classic.insertedCopies, 1u);
  EXPECT_LE(program.unit.classic.insertedCopies, 3u) << PrintUnit(program.unit);
}

// Within a group every read is taken before every write, and a read of what another member writes is no read of the
// block's: r2.x = r0 + r1 beside r3 = r2.x ^ r1 leaves r2 out of the block's live-in. A channel the mask leaves
// unwritten is not defined.
TEST(ChannelLiveness, AReadOfAMemberOfTheSameGroupIsNotLiveIn) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "one group" : "two groups");
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(2), kChannelsX}, {program.R(0), program.R(1)});
    SCInst* const mix =
        program.Emit(IrOp::Xor, {program.R(3), kChannelsX}, {SCIlSource(program.R(2), kXXXX), program.R(1)});
    program.Output(SCIlSource(program.R(3), kXXXX), kChannelsX);
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_TRUE(sum->IsLive() && mix->IsLive()) << PrintUnit(program.unit);
    ASSERT_TRUE(mix->GetSrcDef(1) == sum || mix->GetSrcDef(2) == sum) << PrintUnit(program.unit);
    sum->Set(InstFlag::JoinNext, grouped);
    Allocation allocation(program);
    ASSERT_EQ(program.compiler->Try([&] { allocation.liveness.Compute(false); }), SCError::None)
        << program.compiler->LastFailure();
    const SCBlock& block = *sum->Block();
    const u32 reg = u32(sum->Dst().regNum);
    EXPECT_FALSE(allocation.liveness.LiveIn(block).Test(ChannelOf(reg, kX)));
    EXPECT_TRUE(allocation.liveness.Defined(block).Test(ChannelOf(reg, kX)));
    EXPECT_FALSE(allocation.liveness.Defined(block).Test(ChannelOf(reg, kY)));
  }
}

// A register is charged to its entry of the union-find table when the run does not compress, to its root when it
// does: with r2 -> r0 -> r1, r2.x is defined on r0.x, then on r1.x.
TEST(ChannelLiveness, RegistersAreChargedToTheirParentOrToTheirRoot) {
  Program program(SCStage::Compute, 6);
  for (const i32 number : {0, 1}) program.Input(number);
  SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(2), kChannelsX}, {program.R(0), program.R(1)});
  program.Output(SCIlSource(program.R(2), kXXXX), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd());
  const u32 own = u32(sum->Dst().regNum);
  const u32 parent = u32(sum->GetSrcDef(1)->Dst().regNum), root = u32(sum->GetSrcDef(2)->Dst().regNum);
  ASSERT_TRUE(own != parent && own != root && parent != root) << PrintUnit(program.unit);
  Allocation allocation(program);
  std::vector<u32> parents(allocation.colorer.Parents().begin(), allocation.colorer.Parents().end());
  parents[own] = parent;
  parents[parent] = root;
  allocation.colorer.RestoreParents(parents);
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "one step");
    ASSERT_EQ(program.compiler->Try([&] { allocation.liveness.Compute(compress); }), SCError::None)
        << program.compiler->LastFailure();
    const SCBitVector& defined = allocation.liveness.Defined(*sum->Block());
    EXPECT_EQ(defined.Test(ChannelOf(parent, kX)), !compress);
    EXPECT_EQ(defined.Test(ChannelOf(root, kX)), compress);
    EXPECT_FALSE(defined.Test(ChannelOf(own, kX)));
  }
}

// r2 = r0 + r1 and r3 = r0 ^ r1, then under an if on r0 r2 ^= r1, else r2 = r3 + r1: the then side's xor stands in
// an Any block at its head, which a mirror block at the head of the else side repeats.
struct MirroredIf {
  MirroredIf() {
    for (const i32 number : {0, 1}) program.Input(number);
    outer = program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
    elseOnly = program.Emit(IrOp::Xor, {program.R(3)}, {program.R(0), program.R(1)});
    program.If(program.R(0), Condition::NonZero);
    own = program.Emit(IrOp::Xor, {program.R(2)}, {program.R(2), program.R(1)});
    program.build.OpenElse();
    program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(3), program.R(1)});
    program.build.CloseIf();
    program.Output(program.R(2));
  }

  void PlaceMirror() {
    SCShaderUnit& unit = program.unit;
    header = FindEnclosingIf(own->Block());
    ASSERT_TRUE(outer->IsLive() && elseOnly->IsLive() && own->IsLive() && header) << PrintUnit(unit);
    auto* const any = unit.NewBlock<SCAnyBlock>();
    SCBlock* const thenHead = header->GetSucc(0);
    unit.InsertBlockBefore(thenHead, any);
    header->SplitEdge(thenHead, any);
    own->Block()->DetachInst(own);
    any->AppendInst(own);
    any->values.push_back(own);
    any->outerValues.push_back(outer);
    mirror = unit.NewBlock<SCMirrorBlock>(any);
    SCBlock* const elseHead = header->GetSucc(1);
    unit.InsertBlockBefore(elseHead, mirror);
    header->SplitEdge(elseHead, mirror);
    unit.InvalidateAnalyses();
  }

  Program program{SCStage::Pixel, 6};
  SCInst* outer = nullptr;
  SCInst* elseOnly = nullptr;
  SCInst* own = nullptr;
  SCBlock* header = nullptr;
  SCBlock* mirror = nullptr;
};

// The Any block's own value and the value from above the if that it reads are live into the mirror; the own value,
// which the if makes, is not live into the if.
TEST(ChannelLiveness, AMirrorBlockKeepsItsAnyBlocksValuesLive) {
  MirroredIf shader;
  ASSERT_TRUE(shader.program.RunMiddleEnd());
  ASSERT_NO_FATAL_FAILURE(shader.PlaceMirror());
  Allocation allocation(shader.program);
  ASSERT_EQ(shader.program.compiler->Try([&] { allocation.liveness.Compute(false); }), SCError::None)
      << shader.program.compiler->LastFailure();
  const SCChannelLiveness& liveness = allocation.liveness;
  const u32 outerReg = u32(shader.outer->Dst().regNum), ownReg = u32(shader.own->Dst().regNum);
  for (const u32 channel : kAllChannels) {
    SCOPED_TRACE(channel);
    EXPECT_TRUE(liveness.LiveIn(*shader.mirror).Test(ChannelOf(outerReg, channel)));
    EXPECT_TRUE(liveness.LiveIn(*shader.mirror).Test(ChannelOf(ownReg, channel)));
    EXPECT_TRUE(liveness.Defined(*shader.header).Test(ChannelOf(ownReg, channel)));
    EXPECT_FALSE(liveness.Defined(*shader.header).Test(ChannelOf(outerReg, channel)));
    EXPECT_TRUE(liveness.LiveIn(*shader.header).Test(ChannelOf(outerReg, channel)));
    EXPECT_FALSE(liveness.LiveIn(*shader.header).Test(ChannelOf(ownReg, channel)));
  }
}

// r3 is live on the else side only, where the mirror makes the then side's xor again: there the two meet.
TEST(ChannelInterference, AMirroredValueMeetsWhatIsLiveBelowTheMirror) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    MirroredIf shader;
    ASSERT_TRUE(shader.program.RunMiddleEnd());
    if (mirrored) {
      ASSERT_NO_FATAL_FAILURE(shader.PlaceMirror());
    }
    Allocation allocation(shader.program);
    ASSERT_EQ(shader.program.compiler->Try([&] {
      allocation.liveness.Compute(false);
      BuildInterferenceGraph(allocation.colorer, allocation.liveness, shader.program.unit, false, 0);
    }),
              SCError::None)
        << shader.program.compiler->LastFailure();
    EXPECT_EQ(allocation.Interferes(shader.own, shader.elseOnly), mirrored);
  }
}

// A move read by the group right after it is read there straight from the move's group, unless the reading group is
// one that control or order holds in place, as a kill: that group reads nothing straight from the one before it.
TEST(ChannelInterference, AGroupHeldInPlaceReadsNoMoveStraightFromTheGroupBefore) {
  for (const IrOp readerOp : {IrOp::IAdd, IrOp::TexKill}) {
    SCOPED_TRACE(readerOp == IrOp::TexKill ? "held reader" : "plain reader");
    Program program(SCStage::Pixel, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_TRUE(sum->IsLive()) << PrintUnit(program.unit);
    SCShaderUnit& unit = program.unit;
    SCInst* const move = SCCreateInst(unit, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->SetOperandFrom(1, {.regNum = sum->Dst().regNum, .regType = sum->DstType()});
    move->SetSrcDef(1, sum);
    sum->Block()->InsertAfter(sum, move);
    SCInst* const reader = SCCreateInst(unit, readerOp);
    reader->SetDstToOwnTemp();
    reader->mask = kChannelsX;
    reader->SetOperandFrom(1, {.regNum = move->Dst().regNum, .regType = move->DstType(), .swizzle = kXXXX});
    reader->SetSrcDef(1, move);
    reader->numSrcs = 1;
    move->Block()->InsertAfter(move, reader);

    Allocation allocation(program);
    ASSERT_EQ(program.compiler->Try([&] {
      allocation.liveness.Compute(false);
      BuildInterferenceGraph(allocation.colorer, allocation.liveness, unit, false, 0);
    }),
              SCError::None)
        << program.compiler->LastFailure();
    EXPECT_EQ(move->Has(InstFlag::ForwardedProducer), readerOp != IrOp::TexKill) << PrintUnit(unit);
  }
}

// r3.y, which nothing reads, interferes with r2, live on x across it, although their channels differ; r4.y, which is
// read, does not, unless both are hardware registers.
TEST(ChannelInterference, ADefinitionNothingReadsInterferesWithEveryLiveRegister) {
  Program program(SCStage::Compute, 6);
  for (const i32 number : {0, 1}) program.Input(number);
  SCInst* const live = program.Emit(IrOp::IAdd, {program.R(2), kChannelsX}, {program.R(0), program.R(1)});
  SCInst* const dead = program.Emit(IrOp::Xor, {program.R(3), ChannelSet::Of(kY)}, {program.R(0), program.R(1)});
  SCInst* const read = program.Emit(IrOp::Or, {program.R(4), ChannelSet::Of(kY)}, {program.R(0), program.R(1)});
  program.Output(SCIlSource(program.R(2), kXXXX), kChannelsX);
  program.Output(SCIlSource(program.R(4), Swizzle::Replicate(kY)), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  ASSERT_TRUE(dead->IsLive()) << PrintUnit(program.unit);
  Allocation allocation(program);
  ASSERT_EQ(program.compiler->Try([&] {
    allocation.liveness.Compute(false);
    BuildInterferenceGraph(allocation.colorer, allocation.liveness, program.unit, false, 0);
  }),
            SCError::None)
      << program.compiler->LastFailure();
  EXPECT_TRUE(allocation.Interferes(dead, live)) << PrintUnit(program.unit);
  EXPECT_FALSE(allocation.Interferes(read, live));

  // Below the count of hardware registers every register interferes with every other, live or not.
  Allocation hardware(program);
  const u32 count = u32(std::max(read->Dst().regNum, live->Dst().regNum)) + 1;
  ASSERT_EQ(program.compiler->Try([&] {
    hardware.liveness.Compute(false);
    BuildInterferenceGraph(hardware.colorer, hardware.liveness, program.unit, false, count);
  }),
            SCError::None);
  EXPECT_TRUE(hardware.Interferes(read, live));
  for (u32 i = 1; i < count; ++i) EXPECT_TRUE(hardware.colorer.Interferes(i, i - 1)) << i;
}

// A component that a write leaves alone comes from what it keeps: a partial write's previous value, and a scratch
// store's third source, the contents that it writes over, rather than its extra source.
TEST(ChannelInterference, AComponentLeftAloneComesFromWhatTheWriteKeeps) {
  Program program(SCStage::Compute, 6);
  for (const i32 number : {0, 1}) program.Input(number);
  SCInst* const kept = program.Emit(IrOp::IAdd, {program.R(2), kAllChannels}, {program.R(0), program.R(1)});
  SCInst* const other = program.Emit(IrOp::Xor, {program.R(3), kAllChannels}, {program.R(0), program.R(1)});
  program.Output(SCIlSource(program.R(2), kXXXX), kChannelsX);
  program.Output(SCIlSource(program.R(3), kXXXX), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));

  SCInst* const partial = SCCreateInst(program.unit, IrOp::IAdd);
  partial->SetDstToOwnTemp();
  partial->mask = kChannelsX;
  partial->AddExtraSrc(kept);
  EXPECT_EQ(FindWrittenComponent(partial, kY).def, kept);
  EXPECT_EQ(FindWrittenComponent(partial, kY).component, kY);

  SCInst* const store = SCCreateInst(program.unit, IrOp::StoreArray);
  store->SetOperandReg(0, RegType::Array, 0);
  store->mask = kChannelsX;
  store->numSrcs = 3;
  store->SetSrcDef(3, kept);
  store->AddExtraSrc(other);
  EXPECT_EQ(FindWrittenComponent(store, kZ).def, kept);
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
// literals that the hardware has no inline form of take one more word, four at most. The value that the program
// image fills in, read by any member, takes a place of its own.
TEST(GroupSize, CountsSlotsAndTheLiteralsThatNeedWords) {
  struct Case {
    const char* name;
    std::vector<float> values;
    u32 words;
    bool readsRelocatable = false;
  };
  const Case cases[] = {
      {"inline constants only", {0.0f, 1.0f, 0.5f, -1.0f}, 4},
      {"two others", {2.0f, 3.0f, 1.0f}, 3 + 1},
      {"three others", {2.0f, 3.0f, 4.0f}, 3 + 2},
      {"one read twice", {2.0f, 2.0f}, 2 + 1},
      {"a fifth is not counted", {2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, 5 + 2},
      {"two others and the image's value", {2.0f, 3.0f}, 2 + 2, true},
      {"inline constants and the image's value", {0.0f, 1.0f}, 2 + 1, true},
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
    if (each.readsRelocatable) program.unit.classic.relocatableLiteral = adds.back()->GetSrcDef(1);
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
  // A product of doubles spans the four slots; a sum of doubles takes the pair of slots of its half.
  SCInst* const product = program.Emit(IrOp::DMul, {program.R(3), kChannelsXY}, {program.R(0), program.R(0)});
  SCInst* const sum = program.Emit(IrOp::DAdd, {program.R(4), kChannelsZW}, {program.R(0), program.R(0)});
  EXPECT_EQ(GetInstSlotCost(*product), 4u);
  EXPECT_EQ(GetInstSlotCost(*sum), 2u);
}

// A member placed in the trans slot that writes one channel takes a slot more while no other member writes that
// channel, and so does one that only the trans slot runs, placed there or not; a move of an integer literal reads -1,
// 0 and 1 inline, and any other integer from a literal word.
TEST(GroupSize, ATransPlacedChannelAndIntegerMovesCountAsTheHardwarePlacesThem) {
  struct Member {
    ChannelSet written;
    bool transPlaced;
    IrOp op = IrOp::FAdd;
  };
  struct Case {
    const char* name;
    std::vector<Member> members;
    u32 words;
  };
  const Case cases[] = {
      {"alone in the trans slot", {{ChannelSet::Of(kY), true}}, 2},
      {"beside a member that writes its channel", {{ChannelSet::Of(kY), false}, {ChannelSet::Of(kY), true}}, 2},
      {"beside a member of another channel", {{ChannelSet::Of(kX), false}, {ChannelSet::Of(kY), true}}, 3},
      {"trans only, alone", {{ChannelSet::Of(kY), false, IrOp::Exp2}}, 2},
      {"trans only, beside a member that writes its channel",
       {{ChannelSet::Of(kY), false}, {ChannelSet::Of(kY), false, IrOp::Exp2}},
       2},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Program program(SCStage::Compute, 6);
    program.Input(0);
    std::vector<SCInst*> adds;
    for (u32 i = 0; i < each.members.size(); ++i) {
      const IrOp op = each.members[i].op;
      adds.push_back(op == IrOp::FAdd ? program.Emit(op, {program.R(i32(1 + i))}, {program.R(0), program.R(0)})
                                      : program.Emit(op, {program.R(i32(1 + i))}, {program.R(0)}));
      program.Output(program.R(i32(1 + i)));
    }
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    SCInst* previous = nullptr;
    for (u32 i = 0; i < adds.size(); ++i) {
      SCInst* const add = adds[i];
      add->mask = ChannelMask(each.members[i].written);
      add->Set(InstFlag::TransPlaced, each.members[i].transPlaced);
      add->Set(InstFlag::JoinNext, add != adds.back());
      if (previous) add->Block()->InsertAfter(previous, add);
      previous = add;
    }
    EXPECT_EQ(GetGroupSlotCount(adds.front(), false), each.words) << PrintUnit(program.unit);
  }
  for (const auto& [value, words] : {std::pair{0xFFFFFFFFu, 1u}, std::pair{1u, 1u}, std::pair{2u, 2u}}) {
    SCOPED_TRACE(value);
    Program program(SCStage::Compute, 6);
    SCInst* const move = program.Emit(IrOp::Mov, {program.R(1), kChannelsX}, {IntLiteral(value)});
    program.Output(SCIlSource(program.R(1), kXXXX), kChannelsX);
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    EXPECT_EQ(GetGroupSlotCount(move, false), words) << PrintUnit(program.unit);
  }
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
  // Until they are repaired, each marked member takes one slot more for its copies, where the marks are counted.
  EXPECT_EQ(GetGroupSlotCount(both, true), GetGroupSlotCount(both, false) + 2);

  both->Set(InstFlag::GroupStart);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { RepairCrossClauseReads(both); }));
  SCInst* const firstCopy = both->Prev()->Prev();
  EXPECT_TRUE(firstCopy->Is(IrOp::Mov) && firstCopy->Has(InstFlag::GroupStart) && firstCopy->Has(InstFlag::JoinNext));
  EXPECT_FALSE(both->Has(InstFlag::GroupStart));
  EXPECT_EQ(GetGroupSlotCount(firstCopy, true), GetGroupSlotCount(firstCopy, false)) << "repaired reads need no copy";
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

// r2 = r0 + r1 just before the if's test of r2: a clause that opens at the test, which control holds in place, leaves
// the test reading r2 as it is, where a plain reader of r2 in its place is marked.
TEST(CrossClauseReads, AGroupHeldInPlaceIsNotMarked) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "the if's test" : "a plain reader");
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
    program.If(program.R(2), Condition::NonZero);
    program.Output(program.R(0));
    program.build.CloseIf();
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    SCInst* test = nullptr;
    for (SCBlock* const block : program.unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->Is(IrOp::IfTest)) test = inst;
      }
    }
    ASSERT_TRUE(test && test->GetSrcDef(1) == sum) << PrintUnit(program.unit);
    sum->Block()->DetachInst(sum);
    test->Block()->InsertBefore(test, sum);
    SCInst* reader = test;
    if (!held) {
      reader = SCCreateInst(program.unit, IrOp::Xor);
      reader->SetDstToOwnTemp();
      for (const u32 k : {1u, 2u}) {
        reader->SetOperandFrom(k, {.regNum = sum->Dst().regNum, .regType = sum->DstType()});
        reader->SetSrcDef(k, sum);
      }
      reader->numSrcs = 2;
      test->Block()->InsertBefore(test, reader);
    }
    MarkCrossClauseReads(reader);
    EXPECT_EQ(reader->Has(InstFlag::ReadsAcrossClause), !held) << PrintUnit(program.unit);
    EXPECT_EQ(reader->Operand(1).readsAcrossClause, !held);
  }
}

// r2.x = r0 + r1 and r2.y = r0 ^ r1 in one group, then a clause opens at r4 = r2.xyxy & r1: the read of r2.y keeps
// r2.x from the write before it, so both writes get copies, and the read sees the copies only.
TEST(CrossClauseReads, APartialWriteReadAcrossTheBoundaryCopiesTheChannelsItKeepsToo) {
  Program program(SCStage::Compute, 6);
  for (const i32 number : {0, 1}) program.Input(number);
  SCInst* const low = program.Emit(IrOp::IAdd, {program.R(2), kChannelsX}, {program.R(0), program.R(1)});
  SCInst* const high = program.Emit(IrOp::Xor, {program.R(2), ChannelSet::Of(kY)}, {program.R(0), program.R(1)});
  SCInst* const both =
      program.Emit(IrOp::And, {program.R(4)}, {SCIlSource(program.R(2), Swizzle(kX, kY, kX, kY)), program.R(1)});
  program.Output(program.R(4));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  ASSERT_EQ(high->GetExtraSrcDef(), low);
  low->Set(InstFlag::JoinNext);
  MarkCrossClauseReads(both);
  const u32 k = both->GetSrcDef(1) == high ? 1 : 2;
  ASSERT_TRUE(both->Operand(k).readsAcrossClause);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { RepairCrossClauseReads(both); }));
  SCInst* const highCopy = both->GetSrcDef(k);
  ASSERT_TRUE(highCopy->Is(IrOp::Mov) && highCopy->GetSrcDef(1) == high);
  SCInst* const lowCopy = highCopy->GetExtraSrcDef();
  ASSERT_TRUE(lowCopy && lowCopy->Is(IrOp::Mov) && lowCopy->Has(InstFlag::CrossClauseCopy));
  EXPECT_EQ(lowCopy->GetSrcDef(1), low);
  EXPECT_EQ(lowCopy->WrittenChannels(), kChannelsX);
  EXPECT_EQ(lowCopy->Dst().regNum, low->Dst().regNum);
  EXPECT_EQ(lowCopy->Next(), highCopy) << "the earlier write's copy stands first, in the copies' group";
  EXPECT_TRUE(lowCopy->Has(InstFlag::JoinNext));
  EXPECT_EQ(program.unit.classic.crossClauseCopies, 2u);
}

// An instruction made after the watermark is never marked, nor an operand whose value was; and a read whose channels
// come from writes of the group before that are not one value, nor one partial write and the one it keeps, is left.
TEST(CrossClauseReads, NewInstructionsAndMixedValuesAreNotMarked) {
  {
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(2)}, {program.R(0), program.R(1)});
    SCInst* const mix = program.Emit(IrOp::Xor, {program.R(3)}, {program.R(0), program.R(1)});
    SCInst* const both = program.Emit(IrOp::And, {program.R(4)}, {program.R(2), program.R(3)});
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    const u32 readsSum = both->GetSrcDef(1) == sum ? 1 : 2;
    // A value of the group before made after the watermark, read in place of r3.
    SCInst* const late = SCCreateInst(program.unit, IrOp::Xor);
    late->SetOperandReg(0, mix->DstType(), mix->Dst().regNum + 10);
    for (const u32 k : {1u, 2u}) late->SetOperandFrom(k, mix->Operand(k));
    sum->Block()->InsertAfter(sum, late);
    sum->Set(InstFlag::JoinNext);
    late->Set(InstFlag::JoinNext);
    both->SetSrcDef(3 - readsSum, late);
    program.unit.classic.instWatermark = both->Id();
    MarkCrossClauseReads(both);
    EXPECT_TRUE(both->Operand(readsSum).readsAcrossClause);
    EXPECT_FALSE(both->Operand(3 - readsSum).readsAcrossClause) << PrintUnit(program.unit);

    both->Operand(readsSum).readsAcrossClause = false;
    both->Clear(InstFlag::ReadsAcrossClause);
    program.unit.classic.instWatermark = both->Id() - 1;
    MarkCrossClauseReads(both);
    EXPECT_FALSE(both->Has(InstFlag::ReadsAcrossClause));
    EXPECT_FALSE(both->Operand(readsSum).readsAcrossClause);
  }
  {
    // r2.x, r2.y and r2.z written one after another in one group: a read of all three reaches past the write that
    // the last one keeps.
    Program program(SCStage::Compute, 6);
    for (const i32 number : {0, 1}) program.Input(number);
    SCInst* const x = program.Emit(IrOp::IAdd, {program.R(2), kChannelsX}, {program.R(0), program.R(1)});
    SCInst* const y = program.Emit(IrOp::Xor, {program.R(2), ChannelSet::Of(kY)}, {program.R(0), program.R(1)});
    program.Emit(IrOp::Or, {program.R(2), ChannelSet::Of(kZ)}, {program.R(0), program.R(1)});
    SCInst* const reader =
        program.Emit(IrOp::And, {program.R(4)}, {SCIlSource(program.R(2), Swizzle(kX, kY, kZ, kZ)), program.R(1)});
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    x->Set(InstFlag::JoinNext);
    y->Set(InstFlag::JoinNext);
    MarkCrossClauseReads(reader);
    const u32 k = reader->GetSrcDef(1)->Is(IrOp::Or) ? 1 : 2;
    ASSERT_TRUE(reader->GetSrcDef(k)->Is(IrOp::Or)) << PrintUnit(program.unit);
    EXPECT_FALSE(reader->Operand(k).readsAcrossClause);
  }
}

// A group that control or order holds in place opens a clause of its own, and a walk back ends at it.
TEST(CrossClauseReads, AHeldGroupOpensItsClause) {
  Program program(SCStage::Compute, 6);
  program.Input(0);
  SCInst* const fence = program.Emit(IrOp::Fence, {program.R(3)}, {});
  std::vector<SCInst*> moves;
  for (u32 i = 0; i < kMaxClauseInsts; ++i) moves.push_back(program.Emit(IrOp::Mov, {program.R(1)}, {program.R(0)}));
  EXPECT_TRUE(NeedsClauseBreak(fence));
  EXPECT_FALSE(NeedsClauseBreak(moves[kMaxClauseInsts - 2]));
  EXPECT_TRUE(NeedsClauseBreak(moves[kMaxClauseInsts - 1]));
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

// The most values that one group reads. The hardware reads every channel of a source from the register of its
// definition, so each of them must lie in a register of its own when the group issues.
u32 MostValuesReadByAGroup(SCShaderUnit& unit) {
  u32 most = 0;
  SCArenaVector<SCInst*> group(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* inst = FirstInst(*block); inst; inst = NextGroupStart(group)) {
      CollectGroup(inst, group);
      std::set<const SCInst*> values;
      for (const SCInst* const member : group) {
        if (!member->IsLive()) continue;
        // The previous value of a partial write lies in the write's own register.
        for (u32 k = 1; k <= member->numSrcs - (member->HasExtraSrc() ? 1u : 0u); ++k) {
          SCInst* const def = member->GetSrcDef(k);
          if (def && def->IsFlaggedTypeDst() && !member->GetSwizzle(k).ChannelsRead().Empty()) values.insert(def);
        }
      }
      most = std::max(most, u32(values.size()));
    }
  }
  return most;
}

// Runs the driver over 40 random programs of at least `minimumInsts` instructions, on both targets, under a register
// pool: each computes what it computed in SSA form and leaves every live value in a hardware register of the pool. A
// program with a group that reads more values than the pool holds cannot be coloured by any spilling: it may be
// refused as out of registers instead. Each allocated unit is handed to `tally`; those refused are counted in
// `refused`.
void AllocateRandomPrograms(u32 pool, u32 randomSeed, u32 minimumInsts,
                            const std::function<void(const SCShaderUnit&)>& tally, u32& refused) {
  const RandomRounds rounds = RandomRoundsFromEnvironment(randomSeed, 40);
  std::mt19937 random(rounds.seed);
  for (u32 seed = 0; seed < rounds.rounds; ++seed) {
    SCOPED_TRACE(seed);
    Program program(SCStage::Vertex, seed % 2 == 0 ? 1 : 6);
    program.compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
    MakeRandomProgram(program, random, minimumInsts + seed % 24);
    ASSERT_TRUE(program.RunMiddleEnd());
    InsertPlainMoves(program.unit, random);
    JoinIndependentNeighbours(program.unit, random);
    SCShaderUnit& unit = program.unit;
    SCTargetClassic& target = program.compiler->ClassicTarget();
    const bool fits = MostValuesReadByAGroup(unit) <= pool;
    bool outOfRegisters = false;
    const bool kept = KeepsResults(unit, [&] {
      const SCError error = program.compiler->Try([&] { target.GenerateCodeClassic(unit); });
      outOfRegisters = !fits && error == SCError::OutOfRegisters;
      if (outOfRegisters) return;
      ASSERT_EQ(error, SCError::None) << program.compiler->LastFailure() << PrintUnit(unit);
      unit.flags.Set(UnitFlag::LeftSsa);
    });
    if (outOfRegisters) {
      ++refused;
      continue;
    }
    ASSERT_TRUE(kept);
    for (const SCBlock* const block : unit.Blocks()) {
      ExpectDefinitionsFirst(*block);
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->IsFlaggedTypeDst()) {
          EXPECT_LT(u32(inst->Dst().regNum), pool) << PrintInst(inst);
        }
      }
    }
    tally(unit);
  }
}

// The driver over random programs: plain moves whose sides could share a register are gone.
TEST(AllocationDriver, RandomProgramsKeepTheirResultsInHardwareRegisters) {
  u32 coalesced = 0;
  u32 refused = 0;
  AllocateRandomPrograms(
      24, 30163, 8,
      [&](const SCShaderUnit& unit) {
        coalesced += unit.classic.coalescedMoves;
        EXPECT_EQ(unit.classic.preparedMark, 5u);
      },
      refused);
  EXPECT_EQ(refused, 0u);
  EXPECT_GT(coalesced, 20u);
}

// The same under a pool that forces spills: the driver chooses what to spill and spills until a colouring succeeds.
TEST(AllocationDriver, RandomProgramsUnderASmallPoolSpillAndKeepTheirResults) {
  u32 spilled = 0;
  u32 refused = 0;
  AllocateRandomPrograms(
      5, 30176, 16, [&](const SCShaderUnit& unit) { spilled += unit.classic.spillIterations > 0; }, refused);
  EXPECT_GE(spilled, 20u);
}

// Inside the if, r44 is put together channel by channel from r40 and read whole by a copy, while r13, r15 and r72
// stay live across the if under a pool of five. A spilled producer of the chain is served by a reload and one-channel
// moves in front of the copy; those, and the values already spilled, keep their registers in the later colourings,
// so that each spill relieves the pressure rather than adding a store and a reload of its own reload.
void ChainReadWholeUnderPressureProgram(Program& program) {
  for (const i32 number : {6, 7, 8}) program.Input(number);
  program.Output(SCIlSource(program.R(8), Swizzle{kZ, kY, kY, kZ}));
  program.Emit(IrOp::FAdd, {program.R(13), ChannelMask(ChannelSet::Of(kX, kY, kW))},
               {SCIlSource(program.R(6), Swizzle{kZ, kX, kZ, kZ}), SCIlSource(program.R(8), Swizzle{kY, kZ, kZ, kZ})});
  program.Output(program.R(7));
  program.Emit(IrOp::FAdd, {program.R(15)},
               {SCIlSource(program.R(7), Swizzle{kY, kX, kZ, kX}), SCIlSource(program.R(8), Swizzle{kX, kY, kW, kZ})});
  program.Emit(IrOp::IAdd, {program.R(72), ChannelMask(ChannelSet::Of(kX, kY, kW))},
               {SCIlSource(program.R(8), Swizzle{kY, kZ, kW, kW}), SCIlSource(program.R(8), Swizzle{kW, kW, kW, kW})});
  program.Output(SCIlSource(program.R(72), Swizzle{kX, kY, kX, kW}));
  program.Emit(IrOp::FAdd, {program.R(73)},
               {SCIlSource(program.R(6), Swizzle{kZ, kW, kZ, kZ}), SCIlSource(program.R(72), Swizzle{kW, kX, kY, kX})});
  program.Output(program.R(7));
  program.If(SCIlSource(program.R(6), kWWWW), Condition::Zero);
  program.Emit(
      IrOp::IAdd, {program.R(40), ChannelMask(ChannelSet::Of(kX, kZ, kW))},
      {SCIlSource(program.R(13), Swizzle{kX, kX, kY, kW}), SCIlSource(program.R(15), Swizzle{kZ, kZ, kZ, kX})});
  program.Output(program.R(15));
  program.Emit(IrOp::Mov, {program.R(44), ChannelMask(ChannelSet::Of(kY))}, {SCIlSource(program.R(40), kZZZZ)});
  program.Emit(IrOp::Mov, {program.R(44), ChannelMask(ChannelSet::Of(kW))}, {SCIlSource(program.R(40), kWWWW)});
  program.Emit(IrOp::Or, {program.R(44), ChannelMask(kChannelsX)},
               {SCIlSource(program.R(6), kZZZZ), SCIlSource(program.R(40), kXXXX)});
  program.Emit(IrOp::Mov, {program.R(74), ChannelMask(ChannelSet::Of(kX, kY, kW))}, {program.R(44)});
  program.Output(SCIlSource(program.R(74), Swizzle{kX, kY, kX, kW}));
  program.Output(program.R(73));
  program.build.CloseIf();
  program.Output(SCIlSource(program.R(8), Swizzle{kZ, kY, kY, kZ}));
  program.Output(SCIlSource(program.R(6), Swizzle{kW, kZ, kW, kZ}));
  program.Emit(IrOp::Or, {program.R(59), ChannelMask(kChannelsXYZ)},
               {SCIlSource(program.R(13), kWWWW), SCIlSource(program.R(15), Swizzle{kX, kY, kW, kW})});
  program.Output(SCIlSource(program.R(59), Swizzle{kX, kY, kZ, kX}));
  program.Emit(IrOp::IAdd, {program.R(65), ChannelMask(ChannelSet::Of(kX, kZ, kW))},
               {SCIlSource(program.R(8), Swizzle{kX, kX, kW, kY}), SCIlSource(program.R(13), kWWWW)});
  program.Output(SCIlSource(program.R(65), Swizzle{kX, kX, kZ, kW}));
}

// The else arm puts r53 together channel by channel, through copies, and exports it whole while r6, r8, r10 and r15
// stay live across the if under a pool of five. Every producer of r53 is spilled, and the export reads the reloads
// through one-channel moves, each of which keeps the one made before it: each lies after the one it keeps.
void ChannelByChannelExportProgram(Program& program) {
  for (const i32 number : {6, 7, 8}) program.Input(number);
  program.Emit(IrOp::And, {program.R(10)},
               {SCIlSource(program.R(7), Swizzle{kX, kZ, kW, kW}), SCIlSource(program.R(8), Swizzle{kY, kZ, kW, kX})});
  program.Output(program.R(10));
  program.Emit(IrOp::IAdd, {program.R(15), ChannelMask(ChannelSet::Of(kY, kZ, kW))},
               {SCIlSource(program.R(7), Swizzle{kX, kX, kY, kW}), SCIlSource(program.R(10), Swizzle{kW, kW, kW, kZ})});
  program.If(SCIlSource(program.R(7), kZZZZ));
  program.Output(program.R(6));
  program.build.OpenElse();
  program.Emit(IrOp::Mov, {program.R(30), ChannelMask(kChannelsX)}, {IntLiteral(0)});
  program.Emit(IrOp::Mov, {program.R(52), ChannelMask(kChannelsX)}, {program.R(30)});
  program.Emit(IrOp::Mov, {program.R(52), ChannelMask(ChannelSet::Of(kZ))}, {IntLiteral(0)});
  program.Emit(IrOp::Mov, {program.R(53), ChannelMask(ChannelSet::Of(kX, kZ))}, {program.R(52)});
  program.Emit(IrOp::Mov, {program.R(53), ChannelMask(ChannelSet::Of(kW))}, {IntLiteral(0)});
  program.Emit(IrOp::And, {program.R(53), ChannelMask(ChannelSet::Of(kY))},
               {SCIlSource(program.R(7), kXXXX), SCIlSource(program.R(8), kXXXX)});
  program.Output(program.R(53));
  program.Emit(IrOp::FAdd, {program.R(32), ChannelMask(kChannelsXY)},
               {SCIlSource(program.R(6), Swizzle{kZ, kW, kW, kW}), IntLiteral(0)});
  program.Output(SCIlSource(program.R(32), Swizzle{kX, kY, kY, kY}));
  program.build.CloseIf();
  program.Output(program.R(8));
  program.Output(program.R(6));
  program.Output(program.R(10));
  program.Emit(
      IrOp::FAdd, {program.R(46), ChannelMask(kChannelsXYZ)},
      {SCIlSource(program.R(15), Swizzle{kY, kW, kY, kY}), SCIlSource(program.R(15), Swizzle{kZ, kZ, kW, kW})});
  program.Output(SCIlSource(program.R(46), Swizzle{kX, kY, kZ, kX}));
}

TEST(AllocationDriver, SpillingUnderASmallPoolConvergesAndMakesValuesBeforeTheirReads) {
  const struct {
    const char* name;
    void (*write)(Program&);
  } cases[] = {{"a chain read whole under pressure", ChainReadWholeUnderPressureProgram},
               {"an export of a value put together channel by channel", ChannelByChannelExportProgram}};
  for (const auto& c : cases) {
    for (const u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", generation " << generation);
      Program program(SCStage::Vertex, generation);
      program.compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 5;
      c.write(program);
      ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
      SCShaderUnit& unit = program.unit;
      ASSERT_TRUE(KeepsResults(unit, [&] {
        ASSERT_EQ(program.compiler->Try([&] { program.compiler->ClassicTarget().GenerateCodeClassic(unit); }),
                  SCError::None)
            << program.compiler->LastFailure() << PrintUnit(unit);
        unit.flags.Set(UnitFlag::LeftSsa);
      }));
      EXPECT_GT(unit.classic.spillIterations, 0u);
      // The attempt keeps the most registers that one failed colouring left to spill.
      SCRetryStrategy& retry = program.compiler->Retry();
      EXPECT_GT(retry.LargestSpillCount(retry.AttemptIndex()), 0u);
      for (const SCBlock* const block : unit.Blocks()) ExpectDefinitionsFirst(*block);
    }
  }
}

// A move is redundant only where every channel it writes already lies in the same place of the register it writes:
// a move from another register, from another channel of its own register, or of a channel nothing wrote is work. A
// move that writes x alone keeps its other channels from a previous value, which must lie in that register too. A
// channel of the undefined value needs no move wherever it lies.
TEST(AllocationDriver, AMoveIsRedundantOnlyWhereEachChannelStaysWhereItIs) {
  constexpr i32 kWholeWrite = -1;
  struct Case {
    const char* name;
    i32 sourceRegister;
    Swizzle swizzle;
    i32 previousRegister;
    bool redundant;
    bool fromUndefined = false;
  };
  const Case cases[] = {
      {"same register, same channels", 3, Swizzle::Identity(), kWholeWrite, true},
      {"another register", 4, Swizzle::Identity(), kWholeWrite, false},
      {"another channel of the same register", 3, Swizzle{kY, kX, kZ, kW}, kWholeWrite, false},
      {"x alone, the previous value in the same register", 3, Swizzle::Identity(), 3, true},
      {"x alone, the previous value in another register", 3, Swizzle::Identity(), 5, false},
      {"the undefined value in another register", 4, Swizzle{kY, kX, kZ, kW}, kWholeWrite, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    SCInst* const previous = program.Emit(IrOp::Xor, {program.R(2)}, {program.R(0), program.R(0)});
    SCInst* value = program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
    const ChannelMask written = c.previousRegister == kWholeWrite ? ChannelMask() : ChannelMask(kChannelsX);
    SCInst* const move = program.Emit(IrOp::Mov, {program.R(2), written}, {SCIlSource(program.R(1), c.swizzle)});
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    if (c.fromUndefined) {
      SCInst* const undefined = SCCreateInst(program.unit, IrOp::Undefined);
      undefined->SetDstToOwnTemp();
      move->Block()->InsertBefore(move, undefined);
      move->SetOperandDef(1, undefined);
      value = undefined;
    }
    value->SetOperandReg(0, value->DstType(), c.sourceRegister);
    if (c.previousRegister != kWholeWrite) previous->SetOperandReg(0, previous->DstType(), c.previousRegister);
    move->SetOperandReg(0, move->DstType(), 3);
    EXPECT_EQ(move->HasExtraSrc(), c.previousRegister != kWholeWrite);
    EXPECT_EQ(SCTargetClassic::IsRedundantMove(*move), c.redundant);
  }
}

// Single-slot groups fill a clause: the one that brings the clause to 123 words (with the reserve of 5, to 128)
// opens the next, which starts counting with its own; a group behind a fetch always opens a clause.
TEST(ClauseForming, AClauseBreaksBeforeItRunsOutOfWordsAndAfterAFetch) {
  Program program(SCStage::Vertex, 6);
  program.Input(0);
  std::vector<SCInst*> adds;
  for (i32 i = 0; i < 130; ++i) {
    adds.push_back(program.Emit(IrOp::IAdd, {program.R(1 + i), kChannelsX}, {program.R(i), program.R(0)}));
  }
  SCInst* const fetch = program.Emit(IrOp::LoadVertexInput, {program.R(200)}, {program.R(0)});
  SCInst* const after = program.Emit(IrOp::IAdd, {program.R(201), kChannelsX}, {program.R(200), program.R(0)});
  for (i32 i = 0; i < 130; ++i) program.Output(SCIlSource(program.R(1 + i), kXXXX), kChannelsX);
  program.Output(SCIlSource(program.R(201), kXXXX), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  adds.front()->Set(InstFlag::GroupStart);
  EXPECT_EQ(FormClauses(program.unit), 0u);
  for (u32 i = 0; i < adds.size(); ++i) EXPECT_EQ(adds[i]->Has(InstFlag::GroupStart), i == 0 || i == 122) << i;
  EXPECT_TRUE(fetch->Has(InstFlag::GroupStart));
  EXPECT_TRUE(after->Has(InstFlag::GroupStart));
}

// Once registers were merged, the phis' copies just before the group that would overflow the clause open the new
// clause with it; in the other numberings the group itself does.
TEST(ClauseForming, AfterMergingAClauseBreaksBeforeThePhiCopiesThatLeadToTheGroup) {
  constexpr u32 kOverflowing = 122;
  const struct {
    ClassicRegisterNumbering numbering;
    u32 opener;
  } cases[] = {{ClassicRegisterNumbering::Temporaries, kOverflowing},
               {ClassicRegisterNumbering::Ranges, kOverflowing},
               {ClassicRegisterNumbering::Merged, kOverflowing - 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(u32(c.numbering));
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    std::vector<SCInst*> adds;
    for (i32 i = 0; i < 130; ++i) {
      adds.push_back(program.Emit(IrOp::IAdd, {program.R(1 + i), kChannelsX}, {program.R(i), program.R(0)}));
    }
    for (i32 i = 0; i < 130; ++i) program.Output(SCIlSource(program.R(1 + i), kXXXX), kChannelsX);
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    adds.front()->Set(InstFlag::GroupStart);
    // Two copies lead to the overflowing group; one further back is not next to it.
    for (const u32 i : {kOverflowing - 5, kOverflowing - 2, kOverflowing - 1}) adds[i]->Set(InstFlag::PhiCopy);
    program.unit.classic.numbering = c.numbering;
    EXPECT_EQ(FormClauses(program.unit), 0u);
    for (u32 i = 0; i < adds.size(); ++i) EXPECT_EQ(adds[i]->Has(InstFlag::GroupStart), i == 0 || i == c.opener) << i;
  }
}

// The instructions of the block, in order, that are not declarations.
std::vector<SCInst*> BlockInsts(const SCInst* inst) {
  std::vector<SCInst*> insts;
  for (SCInst* const member : inst->Block()->Insts()) {
    if (!IsDeclaration(*member)) insts.push_back(member);
  }
  return insts;
}

// Values a data-share read puts in the output queue are taken out in the clause that queued them. Before a group
// that opens a clause while some are queued, the moves that take them join a group of their own before the boundary,
// and any other reader reads a move placed there; a pair read's second value, taken a group later, goes too. Its move
// and the first write all four channels, more than one group has slots for: the second opens another group of takers
// before the boundary, where the takers once filled one group past its slots.
TEST(ClauseForming, AClauseOpensOnlyWhenTheDataShareQueueIsEmpty) {
  enum class Taker { Move, Add };
  struct Case {
    const char* name;
    IrOp read;
    Taker taker;
    bool boundaryBeforeTheTaker;
    bool secondTakerInTheNextGroup;  // A pair read's y is taken by a move in the group after the first taker.
    u32 made;
  };
  const Case cases[] = {
      {"a move taking the value in its clause", IrOp::LdsRead, Taker::Move, false, false, 0},
      {"a move taking the value after a boundary", IrOp::LdsRead, Taker::Move, true, false, 0},
      {"an add taking the value after a boundary", IrOp::LdsRead, Taker::Add, true, false, 1},
      {"both values of a pair read taken in one group", IrOp::Lds398, Taker::Move, true, false, 0},
      {"a pair read's second value taken a group later", IrOp::Lds398, Taker::Move, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    const bool pair = c.read == IrOp::Lds398;
    SCInst* const read =
        pair ? program.Emit(c.read, {program.R(1), ChannelMask(kChannelsXY)}, {program.R(0), program.R(0)})
             : program.Emit(c.read, {program.R(1), ChannelMask(kChannelsX)}, {program.R(0)});
    const Swizzle selectors = pair && !c.secondTakerInTheNextGroup ? Swizzle({kX, kY, kX, kY}) : kXXXX;
    SCInst* const taker =
        c.taker == Taker::Move
            ? program.Emit(IrOp::Mov, {program.R(2)}, {SCIlSource(program.R(1), selectors)})
            : program.Emit(IrOp::IAdd, {program.R(2)}, {SCIlSource(program.R(1), kXXXX), program.R(0)});
    SCInst* const second = c.secondTakerInTheNextGroup
                               ? program.Emit(IrOp::Mov, {program.R(4)}, {SCIlSource(program.R(1), kYYYY)})
                               : nullptr;
    SCInst* const after =
        program.Emit(IrOp::IAdd, {program.R(3)}, {program.R(2), second ? program.R(4) : program.R(0)});
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    const auto operandReading = [](const SCInst* inst, const SCInst* def) {
      for (const u32 k : inst->Srcs()) {
        if (inst->GetSrcDef(k) == def) return k;
      }
      return 0u;
    };
    const u32 k = operandReading(taker, read);
    ASSERT_NE(k, 0u);
    // As the bundle scheduler leaves it: the read writes the queue, and the takers pop it.
    read->SetOperandReg(0, RegType::LdsQueue, i32(read->Id()));
    read->Set(InstFlag::GroupStart);
    if (c.boundaryBeforeTheTaker) taker->Set(InstFlag::GroupStart);
    after->Set(InstFlag::GroupStart);
    u32 made = 0;
    const SCError error = program.compiler->Try([&] { made = FormClauses(program.unit); });
    ASSERT_EQ(error, SCError::None) << program.compiler->LastFailure();
    EXPECT_EQ(made, c.made);

    const std::vector<SCInst*> insts = BlockInsts(read);
    const auto at = [&](const SCInst* inst) { return std::find(insts.begin(), insts.end(), inst) - insts.begin(); };
    ASSERT_EQ(at(read), 0);
    if (!c.boundaryBeforeTheTaker) {
      EXPECT_EQ(at(taker), 1);
      EXPECT_FALSE(taker->Has(InstFlag::GroupStart));
      continue;
    }
    if (c.taker == Taker::Move) {
      // The takers follow the read, in as many groups as their slots need, before the boundary, and the clause
      // opens after them.
      EXPECT_EQ(at(taker), 1);
      EXPECT_FALSE(taker->Has(InstFlag::GroupStart));
      EXPECT_FALSE(taker->Has(InstFlag::JoinNext));
      if (second) {
        EXPECT_EQ(at(second), 2);
        EXPECT_FALSE(second->Has(InstFlag::JoinNext) || second->Has(InstFlag::GroupStart));
      }
      EXPECT_TRUE(HasFlaggedEntry(insts[at(taker) + (second ? 2 : 1)]));
      EXPECT_EQ(taker->GetSrcDef(1), read);
    } else {
      // A move of the queued channel takes the value before the boundary; the add, still opening the clause,
      // reads the move.
      SCInst* const move = insts[1];
      ASSERT_TRUE(move->Is(IrOp::Mov));
      EXPECT_EQ(move->GetSrcDef(1), read);
      EXPECT_EQ(move->mask.Written(), kChannelsX);
      EXPECT_FALSE(move->Has(InstFlag::GroupStart));
      EXPECT_EQ(at(taker), 2);
      EXPECT_EQ(taker->GetSrcDef(k), move);
      EXPECT_TRUE(taker->Has(InstFlag::GroupStart));
      EXPECT_EQ(ClassOfRegister(program.unit, u32(move->Dst().regNum)), ClassicRegisterClass::Ordinary);
    }
  }
}

// Beside another reader of the queue in its group, a move goes before the boundary only when it writes the channel
// it selects; otherwise it reads a move of the queued value as the other reader does.
TEST(ClauseForming, AMoveBesideAnotherQueueReaderLeavesOnlyWhenItWritesTheChannelItSelects) {
  const struct {
    ChannelSet written;
    bool leaves;
  } cases[] = {{kChannelsX, true}, {ChannelSet::Of(kY), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaves ? "writes x" : "writes y");
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    SCInst* const read = program.Emit(IrOp::LdsRead, {program.R(1), ChannelMask(kChannelsX)}, {program.R(0)});
    SCInst* const add = program.Emit(IrOp::IAdd, {program.R(3)}, {SCIlSource(program.R(1), kXXXX), program.R(0)});
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    // Made after the middle end, which would propagate it away.
    SCInst* const move = SCCreateInst(program.unit, IrOp::Mov);
    move->SetOperandReg(0, RegType::Temp, i32(NewTempRegister(program.unit)));
    move->mask = ChannelMask(c.written);
    move->SetOperandFrom(1, {.regNum = read->Dst().regNum, .regType = read->DstType(), .swizzle = kXXXX});
    move->SetSrcDef(1, read);
    add->Block()->InsertBefore(add, move);
    read->SetOperandReg(0, RegType::LdsQueue, i32(read->Id()));
    read->Set(InstFlag::GroupStart);
    move->Set(InstFlag::GroupStart | InstFlag::JoinNext);
    u32 made = 0;
    ASSERT_EQ(program.compiler->Try([&] { made = FormClauses(program.unit); }), SCError::None)
        << program.compiler->LastFailure();
    EXPECT_EQ(move->GetSrcDef(1) == read, c.leaves);
    EXPECT_EQ(made, c.leaves ? 1u : 2u);
    for (const u32 k : add->Srcs()) EXPECT_NE(add->GetSrcDef(k), read);
    // Nothing that opens the clause reads the queue.
    for (SCInst* inst = read->Next(); !inst->IsMarker(); inst = inst->Next()) {
      if (inst->Has(InstFlag::GroupStart)) {
        for (const u32 k : inst->Srcs()) EXPECT_NE(inst->GetSrcDef(k), read);
        break;
      }
    }
  }
}

// Asking whether a group can issue together leaves its clause starts as they were: clause forming asks it of groups
// inside a clause.
TEST(ClauseForming, AskingWhetherAGroupIsLegalOpensNoClause) {
  Program program(SCStage::Vertex, 6);
  program.Input(0);
  SCInst* const head = program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
  SCInst* const first = program.Emit(IrOp::Xor, {program.R(2), ChannelMask(kChannelsX)}, {program.R(1), program.R(0)});
  SCInst* const second =
      program.Emit(IrOp::And, {program.R(3), ChannelMask(ChannelSet::Of(kY))}, {program.R(1), program.R(0)});
  program.Output(program.R(2));
  program.Output(program.R(3));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  head->Set(InstFlag::GroupStart);
  first->Set(InstFlag::JoinNext);
  SCTargetClassic& target = program.compiler->ClassicTarget();
  EXPECT_TRUE(target.IsGroupLegal(first));
  EXPECT_FALSE(first->Has(InstFlag::GroupStart) || second->Has(InstFlag::GroupStart));
  EXPECT_TRUE(head->Has(InstFlag::GroupStart));
}

// A group is illegal when one live member cannot join it, though the others fit: three writes of channel x find
// only the x slot and the trans slot.
TEST(ClauseForming, AGroupWithOneMemberThatCannotJoinIsIllegal) {
  Program program(SCStage::Vertex, 6);
  program.Input(0);
  SCInst* const head = program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
  std::vector<SCInst*> members;
  for (const IrOp op : {IrOp::Xor, IrOp::And, IrOp::Or}) {
    const i32 reg = i32(members.size()) + 2;
    members.push_back(program.Emit(op, {program.R(reg), ChannelMask(kChannelsX)}, {program.R(1), program.R(0)}));
  }
  for (i32 reg = 2; reg <= 4; ++reg) program.Output(program.R(reg));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  head->Set(InstFlag::GroupStart);
  SCTargetClassic& target = program.compiler->ClassicTarget();
  members[0]->Set(InstFlag::JoinNext);
  EXPECT_TRUE(target.IsGroupLegal(members[0]));
  members[1]->Set(InstFlag::JoinNext);
  EXPECT_FALSE(target.IsGroupLegal(members[0]));
  for (const SCInst* const member : members) EXPECT_FALSE(member->Has(InstFlag::GroupStart));
}

// A value in a register valid only inside the clause that writes it, read in the next clause, moves to an ordinary
// temporary, which the count returned reports; read in its own clause it stays. Once registers were merged it stays
// either way; numbered by live ranges, the move would need range records that no caller takes, and fails.
TEST(ClauseForming, AClauseLocalValueReadInALaterClauseTakesAnOrdinaryRegister) {
  const struct {
    ClassicRegisterNumbering numbering;
    bool readLater;
    bool moves;
    SCError error;
  } cases[] = {{ClassicRegisterNumbering::Temporaries, false, false, SCError::None},
               {ClassicRegisterNumbering::Temporaries, true, true, SCError::None},
               {ClassicRegisterNumbering::Merged, true, false, SCError::None},
               {ClassicRegisterNumbering::Ranges, false, false, SCError::None},
               {ClassicRegisterNumbering::Ranges, true, false, SCError::Unsupported}};
  for (const auto& c : cases) {
    const bool readLater = c.readLater;
    SCOPED_TRACE(testing::Message() << "numbering " << u32(c.numbering)
                                    << (readLater ? ", read in the next clause" : ", read in its clause"));
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    SCInst* const local = program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
    program.Emit(IrOp::Xor, {program.R(2)}, {program.R(0), program.R(0)});
    SCInst* const reader = program.Emit(IrOp::And, {program.R(3)}, {program.R(1), program.R(2)});
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    SCShaderUnit& unit = program.unit;
    unit.classic.hardwareRegisters = 0;
    unit.classic.temporaries = unit.classic.registerCount =
        u32(std::max({local->Dst().regNum, reader->Dst().regNum, 8}) + 1);
    SCArenaVector<i32> classes(unit.Arena(), unit.classic.registerCount, -1);
    classes[u32(local->Dst().regNum)] = i32(ClassicRegisterClass::ClauseLocal);
    unit.classic.registerClasses = &classes;
    local->Set(InstFlag::GroupStart);
    if (readLater) reader->Set(InstFlag::GroupStart);
    unit.classic.numbering = c.numbering;
    const i32 before = local->Dst().regNum;
    const u32 count = unit.classic.registerCount;
    u32 made = 0;
    ASSERT_EQ(program.compiler->Try([&] { made = FormClauses(unit); }), c.error) << program.compiler->LastFailure();
    if (c.error != SCError::None) continue;
    EXPECT_EQ(made, c.moves ? 1u : 0u);
    EXPECT_EQ(local->Dst().regNum == before, !c.moves);
    if (c.moves) {
      EXPECT_EQ(u32(local->Dst().regNum), count);
      EXPECT_EQ(ClassOfRegister(unit, u32(local->Dst().regNum)), ClassicRegisterClass::Ordinary);
    }
  }
}

// Once registers were merged, a register takes the class of the one it was merged into, through the whole chain of
// merges; before, each has its own.
TEST(ClauseForming, AMergedRegisterHasTheClassOfTheRegisterItWasMergedInto) {
  Program program(SCStage::Vertex, 6);
  SCShaderUnit& unit = program.unit;
  SCArenaVector<i32> classes(unit.Arena(), 8, -1);
  SCArenaVector<i32> remap(unit.Arena(), 8, -1);
  classes[2] = i32(ClassicRegisterClass::ClauseLocal);
  classes[4] = i32(ClassicRegisterClass::GroupLocal);
  remap[6] = 4;
  remap[4] = 2;
  unit.classic.registerClasses = &classes;
  unit.classic.registerRemap = &remap;
  const struct {
    u32 reg;
    ClassicRegisterClass before, merged;
  } cases[] = {{6, ClassicRegisterClass::Ordinary, ClassicRegisterClass::ClauseLocal},
               {4, ClassicRegisterClass::GroupLocal, ClassicRegisterClass::ClauseLocal},
               {2, ClassicRegisterClass::ClauseLocal, ClassicRegisterClass::ClauseLocal},
               {5, ClassicRegisterClass::Ordinary, ClassicRegisterClass::Ordinary},
               {9, ClassicRegisterClass::Ordinary, ClassicRegisterClass::Ordinary}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    unit.classic.numbering = ClassicRegisterNumbering::Temporaries;
    EXPECT_EQ(ClassOfRegister(unit, c.reg), c.before);
    unit.classic.numbering = ClassicRegisterNumbering::Merged;
    EXPECT_EQ(ClassOfRegister(unit, c.reg), c.merged);
  }
  // A table whose merges go round ends the compile rather than the walk never ending.
  remap[2] = 6;
  EXPECT_EQ(program.compiler->Try([&] { ClassOfRegister(unit, 6); }), SCError::Internal);
}

// r1 = r0 + r0; r2 = r1 opens a clause; r4 = r0 | r0; r3 = r2 ^ r4. The move goes, r1 and r2 share a register, and
// the clause that the move opened opens at the next group instead.
TEST(AllocationDriver, ACoalescedMoveHandsItsClauseStartToTheNextGroup) {
  Program program(SCStage::Vertex, 6);
  program.compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 16;
  program.Input(0);
  SCInst* const sum = program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
  SCInst* const move = program.Emit(IrOp::Mov, {program.R(2)}, {program.R(1)});
  SCInst* const other = program.Emit(IrOp::Or, {program.R(4)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::Xor, {program.R(3)}, {program.R(2), program.R(4)});
  program.Output(program.R(3));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  SCShaderUnit& unit = program.unit;
  // Numbering took the move away; it comes back between the sum and its reader.
  if (!move->IsLive()) {
    move->Set(InstFlag::Live);
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        for (const u32 k : inst->Srcs()) {
          if (inst->GetSrcDef(k) == sum) inst->SetOperandDef(k, move);
        }
      }
    }
    move->SetSrcDef(1, sum);
    sum->Block()->InsertAfter(sum, move);
  }
  move->Set(InstFlag::GroupStart);
  ASSERT_TRUE(KeepsResults(unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { program.compiler->ClassicTarget().GenerateCodeClassic(unit); }),
              SCError::None)
        << program.compiler->LastFailure();
    unit.flags.Set(UnitFlag::LeftSsa);
  })) << PrintUnit(unit);
  EXPECT_FALSE(move->IsLinked()) << PrintUnit(unit);
  EXPECT_EQ(move->Dst().regNum, sum->Dst().regNum);
  EXPECT_TRUE(other->Has(InstFlag::GroupStart)) << PrintUnit(unit);
  EXPECT_EQ(unit.classic.coalescedMoves, 1u);
}

// Three groups of plain ALU work: {a, b}, {c} and {d}. Taking a group's last member off its end, and a clause start
// cleared from a group, leave the groups and clause starts as each case says.
TEST(GroupOperations, DetachingAndClearingKeepTheGroupsAndTheirClauseStarts) {
  struct Case {
    const char* name;
    char detached;  // 0: the clear of the first group instead.
    char head;      // The member that opens a clause before.
    const char* heads;
    bool joined;  // a still joins b.
  };
  const Case cases[] = {
      {"a group's last member, the head", 'b', 'b', "a", false},
      {"a group's last member, not the head", 'b', 'a', "a", false},
      {"a member that joins the next", 'a', 'a', "a", true},
      {"an instruction alone that opened a clause", 'c', 'c', "cd", true},
      {"an instruction alone that did not", 'c', 'a', "a", true},
      {"the clear of a group", 0, 'b', "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    std::map<char, SCInst*> insts;
    for (const char name : {'a', 'b', 'c', 'd'}) {
      const i32 input = 10 + name - 'a';
      program.Input(input);
      insts[name] = program.Emit(IrOp::IAdd, {program.R(1 + name - 'a')}, {program.R(0), program.R(input)});
    }
    for (const i32 reg : {1, 2, 3, 4}) program.Output(program.R(reg));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    insts['a']->Set(InstFlag::JoinNext);
    insts[c.head]->Set(InstFlag::GroupStart);
    if (c.detached) {
      DetachFromGroupEnd(insts[c.detached]);
    } else {
      ClearFlaggedEntries(insts['a']);
    }
    std::string heads;
    for (const auto& [name, inst] : insts) {
      if (inst->Has(InstFlag::GroupStart)) heads += name;
    }
    EXPECT_EQ(heads, c.heads);
    EXPECT_EQ(insts['a']->Has(InstFlag::JoinNext), c.joined);
  }
}

// A group {a, b, c} whose first member was removed: marking its first entry makes b, the first live member, the only
// live head, and leaves the flag of the removed member for when it comes back.
TEST(GroupOperations, MarkingTheFirstEntryLeavesRemovedMembersAlone) {
  Program program(SCStage::Vertex, 6);
  program.Input(0);
  std::map<char, SCInst*> insts;
  for (const char name : {'a', 'b', 'c'}) {
    const i32 input = 10 + name - 'a';
    program.Input(input);
    insts[name] = program.Emit(IrOp::IAdd, {program.R(1 + name - 'a')}, {program.R(0), program.R(input)});
  }
  for (const i32 reg : {1, 2, 3}) program.Output(program.R(reg));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  insts['a']->Set(InstFlag::JoinNext | InstFlag::GroupStart);
  insts['b']->Set(InstFlag::JoinNext);
  insts['c']->Set(InstFlag::GroupStart);
  insts['a']->Clear(InstFlag::Live);
  MarkFirstFlaggedEntry(insts['c']);
  std::string heads;
  for (const auto& [name, inst] : insts) {
    if (inst->Has(InstFlag::GroupStart)) heads += name;
  }
  EXPECT_EQ(heads, "ab");
  EXPECT_TRUE(HasFlaggedEntry(insts['c']));
}

// r1 = r0 + r0; r2 = r1 had opened a clause, which coalescing handed to r4 = r0 | r0. When the move comes back for
// the next try, its clause opens at it again and no longer at the next group; a move that opened none only lives again.
TEST(AllocationDriver, ACoalescedMoveThatComesBackTakesItsClauseStartBack) {
  for (const bool opened : {true, false}) {
    SCOPED_TRACE(opened ? "it opened a clause" : "it opened none");
    Program program(SCStage::Vertex, 6);
    program.Input(0);
    program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
    SCInst* const move = program.Emit(IrOp::Mov, {program.R(2)}, {SCIlSource(program.R(1), Swizzle{kY, kX, kW, kZ})});
    SCInst* const other = program.Emit(IrOp::Or, {program.R(4)}, {program.R(0), program.R(0)});
    program.Emit(IrOp::Xor, {program.R(3)}, {program.R(2), program.R(4)});
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_TRUE(move->IsLinked() && move->IsLive()) << PrintUnit(program.unit);
    move->Clear(InstFlag::Live);
    other->Set(InstFlag::GroupStart);
    SCInst* const moves[] = {move};
    RestoreCoalescedMoves(moves, opened ? std::span<SCInst* const>(moves) : std::span<SCInst* const>());
    EXPECT_TRUE(move->IsLive());
    EXPECT_EQ(move->Has(InstFlag::GroupStart), opened);
    EXPECT_EQ(other->Has(InstFlag::GroupStart), !opened);
  }
}

// 34 temporaries, 4 registers of the client's and the 2 of the target: a file of 40 in four ranges, 0-34, 34-34,
// 34-38 and 38-40.
struct RegisterMapsCase : Program {
  RegisterMapsCase() : Program(SCStage::Vertex, 6) {
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 34;
    compiler.clientState[u32(SCClientStateWord::ReservedRegisters)] = 4;
    Input(0);
    Output(R(0));
    EXPECT_TRUE(RunMiddleEnd("BuildSsaAndNumberValues"));
    unit.freeRegisters.SetAll();
    unit.classic.hardwareRegisters = 40;
    unit.classic.registerCount = 40;
    unit.classic.temporaries = 0;
    InitRegisterMaps(unit);
  }

  SCInst* Value(RegType type, i32 reg, bool bound) {
    SCInst* const inst = SCCreateInst(unit, IrOp::Mov);
    inst->SetOperandReg(0, type, reg);
    inst->Set(InstFlag::TargetDstReg, bound);
    return inst;
  }
};

TEST(RegisterMaps, TheRangesAndTheUsedRegistersAnswerAsTheFileSays) {
  RegisterMapsCase c;
  const SCTargetClassic& target = c.compiler->ClassicTarget();
  EXPECT_EQ(target.GetRegisterFileSize(), 40u);
  const i32 bounds[] = {34, 34, 38, 40, -1};
  for (u32 k = 0; k < std::size(bounds); ++k) EXPECT_EQ(RegisterRangeBound(k, target), bounds[k]) << k;
  const ClassicRegisterMaps& maps = c.unit.classic.maps;
  EXPECT_EQ(maps.rangeLow, (std::array<i32, 4>{0, 34, 34, 38}));
  EXPECT_EQ(maps.Size(), 120u);  // (40 indices / 40 + 2) files.
  EXPECT_EQ(CountUsedRegisters(c.unit), 0u);
  EXPECT_EQ(FindHighestUsedIndex(c.unit), -1);
  for (const u32 reg : {16u, 20u, 35u}) c.unit.freeRegisters.Clear(reg);
  EXPECT_EQ(CountUsedRegisters(c.unit), 3u);
  EXPECT_EQ(FindHighestUsedIndex(c.unit), 35);
  EXPECT_EQ(FindHighestUsedInRange(c.unit, 0), 20);
  EXPECT_EQ(FindHighestUsedInRange(c.unit, 1), -1);  // Empty.
  EXPECT_EQ(FindHighestUsedInRange(c.unit, 2), 1);
  EXPECT_EQ(FindHighestUsedInRange(c.unit, 3), -1);  // Unused.

  struct RangeCase {
    RegType type;
    i32 reg;
    bool bound;
    i32 range;
  };
  const RangeCase ranges[] = {
      {RegType::Rt, 3, true, 1},           {RegType::Temp, 90, false, 0}, {RegType::Temp, 33, true, 0},
      {RegType::Temp, 34, true, 2},        {RegType::Temp, 39, true, 3},  {RegType::Temp, 40, true, -1},
      {RegType::FloatConst, 0, false, -1},
  };
  for (const RangeCase& r : ranges) {
    EXPECT_EQ(GetRegisterRangeIndex(*c.Value(r.type, r.reg, r.bound)), r.range) << r.reg << (r.bound ? " bound" : "");
  }
}

// The maps grow by ten files at a time past the index asked for; reserving takes the registers of the temporaries'
// range after those in use, and fails once the next is taken.
TEST(RegisterMaps, MapsGrowAndReservedRegistersFollowThoseInUse) {
  RegisterMapsCase c;
  ClassicRegisterMaps& maps = c.unit.classic.maps;
  maps.regMapPhys->resize(100, -1);
  maps.regMapRange->resize(100, -1);
  maps.regMapOrder->resize(100, -1);
  GrowRegisterMaps(c.unit, 99);
  EXPECT_EQ(maps.Size(), 100u);
  GrowRegisterMaps(c.unit, 900);
  EXPECT_EQ(maps.Size(), 1300u);
  EXPECT_EQ((*maps.regMapRange)[1299], -1);

  c.unit.freeRegisters.Clear(0);
  c.unit.freeRegisters.Clear(1);
  ASSERT_FALSE(c.unit.Has(UnitFlag::InputRegistersAssigned));
  EXPECT_EQ(c.compiler->Try([&] {
    EXPECT_EQ(ReserveNextPhysRegister(c.unit), 0u);
    EXPECT_EQ(ReserveNextPhysRegister(c.unit), 1u);
  }),
            SCError::None);
  EXPECT_EQ((*maps.regMapPhys)[0], 2);
  EXPECT_EQ((*maps.regMapPhys)[1], 3);
  EXPECT_EQ((*maps.regMapRange)[1], 0);
  EXPECT_FALSE(c.unit.freeRegisters.Test(3));
  EXPECT_TRUE(c.unit.availableRegisters.Test(3)) << "what inputs may get is left as it was";
  EXPECT_TRUE(c.unit.Has(UnitFlag::InputRegistersAssigned));  // a register was taken from the free ones
  c.unit.freeRegisters.Clear(6);  // Five in use: the next would be 5, then 6, which is taken.
  EXPECT_EQ(c.compiler->Try([&] { ReserveNextPhysRegister(c.unit); }), SCError::None);
  EXPECT_EQ(c.compiler->Try([&] { ReserveNextPhysRegister(c.unit); }), SCError::OutOfRegisters);
}

// An identity map grows with the others, each new entry its own index. Maps that were never set up grow from none,
// by ten files; a next register past the unit's bit vector fails the compile instead of reaching outside what exists.
TEST(RegisterMaps, TheIdentityMapGrowsWithItsIndicesAndBadStatesFail) {
  RegisterMapsCase c;
  ClassicRegisterMaps& maps = c.unit.classic.maps;
  maps.regMapIdentity = c.unit.Arena().New<SCArenaVector<i32>>(c.unit.Arena(), maps.Size(), 0);
  for (u32 k = 0; k < maps.Size(); ++k) (*maps.regMapIdentity)[k] = i32(k);
  const u32 before = maps.Size();
  GrowRegisterMaps(c.unit, before);
  ASSERT_EQ(maps.regMapIdentity->size(), maps.Size());
  for (const u32 k : {before - 1, before, maps.Size() - 1}) EXPECT_EQ((*maps.regMapIdentity)[k], i32(k));
  EXPECT_EQ((*maps.regMapPhys)[before], -1);

  // With the temporaries' range as large as the bit vector and every register in use, the next lies past its end.
  maps.rangeHigh[0] = i32(c.unit.freeRegisters.size());
  for (u32 reg = 0; reg < c.unit.freeRegisters.size(); ++reg) c.unit.freeRegisters.Clear(reg);
  EXPECT_EQ(c.compiler->Try([&] { ReserveNextPhysRegister(c.unit); }), SCError::OutOfRegisters);

  RegisterMapsCase unset;
  ClassicRegisterMaps& none = unset.unit.classic.maps;
  none = {};
  EXPECT_EQ(unset.compiler->Try([&] { GrowRegisterMaps(unset.unit, 0); }), SCError::None);
  EXPECT_EQ(none.Size(), 400u);
  EXPECT_EQ(none.regMapRange->size(), 400u);
  EXPECT_EQ((*none.regMapPhys)[0], -1);
  EXPECT_EQ((*none.regMapRange)[399], -1);
}

// Values bound to 7, 3 and 7 of the temporaries' range give those registers the orders 0 and 1 of their range, in
// the order they are met, and the indices 0, 1, 0; those of the next ranges follow them. A virtual register takes range
// 0 and no hardware register: the first iteration moves it past the hardware registers in use, later ones leave it
// there. New temporaries extend the maps after it.
TEST(RegisterMaps, NumberingGivesTheBoundRegistersTheFirstIndicesAsTheyAreMet) {
  RegisterMapsCase c;
  SCBlock* const block = c.unit.Entry();
  SCInst* const at = block->BeginMarker();
  // The program's own value is the first virtual register, past the file's 40.
  for (SCBlock* const each : c.unit.Blocks()) {
    for (SCInst* const inst : each->Insts()) {
      if (inst->IsFlaggedTypeDst()) inst->SetOperandReg(0, inst->DstType(), 40);
    }
  }
  std::vector<SCInst*> bound;
  for (const i32 reg : {36, 7, 3, 7}) {
    bound.push_back(c.Value(RegType::Temp, reg, true));
    block->InsertAfter(at, bound.back());
  }
  SCInst* const virtualValue = c.Value(RegType::Temp, 41, false);
  block->InsertAfter(at, virtualValue);
  SCInst* const again = c.Value(RegType::Temp, 41, false);
  block->InsertAfter(at, again);
  for (const u32 reg : {3u, 7u, 9u}) c.unit.freeRegisters.Clear(reg);
  c.unit.classic.registerCount = 42;
  InitRegisterMaps(c.unit);
  ASSERT_EQ(c.unit.classic.maps.numUsedPhysRegs, 3);
  NumberRegisters(c.unit, false);
  const ClassicRegisterMaps& maps = c.unit.classic.maps;
  std::vector<i32> indices;
  for (SCInst* const inst : {bound[3], bound[2], bound[1], bound[0]}) indices.push_back(inst->Dst().regNum);
  EXPECT_EQ(indices, (std::vector<i32>{0, 1, 0, 2})) << "7, 3, 7 in range 0, then 36 of range 2";
  EXPECT_EQ((*maps.regMapOrder)[7], 0);
  EXPECT_EQ((*maps.regMapOrder)[3], 1);
  EXPECT_EQ((*maps.regMapOrder)[36], 0);
  EXPECT_EQ(maps.physCount, (std::array<i32, 4>{2, 0, 1, 0}));
  EXPECT_EQ(maps.virtualCount, (std::array<i32, 4>{2, 0, 0, 0}))
      << "the program's value, and register 41 written twice";
  EXPECT_EQ((std::vector<i32>{(*maps.regMapPhys)[0], (*maps.regMapPhys)[1], (*maps.regMapPhys)[2]}),
            (std::vector<i32>{7, 3, 36}));
  EXPECT_EQ((std::vector<i32>{(*maps.regMapRange)[0], (*maps.regMapRange)[1], (*maps.regMapRange)[2]}),
            (std::vector<i32>{0, 0, 2}));
  // Virtual registers counted from the file's 40 move to the first past the 3 in use.
  ASSERT_EQ(virtualValue->Dst().regNum, 1 + 3);
  EXPECT_EQ(again->Dst().regNum, 1 + 3);
  EXPECT_EQ((*maps.regMapPhys)[4], -1);
  EXPECT_EQ((*maps.regMapRange)[4], 0);
  EXPECT_EQ(HardwareRegisterOf(c.unit, 4), -1);
  EXPECT_EQ(HardwareRegisterOf(c.unit, 5000), -1);
  EXPECT_EQ(c.unit.classic.allocStage, ClassicAllocStage::Numbered);

  const i32 total = maps.regMapTotal;
  c.unit.classic.temporaries = 2;
  const u32 temp = NewTempRegister(c.unit);
  EXPECT_EQ(temp, 2u + 3u) << "after the two virtual registers";
  EXPECT_EQ(maps.regMapTotal, total + 1);
  EXPECT_EQ((*maps.regMapRange)[temp], 0);
  EXPECT_EQ(maps.virtualCount, (std::array<i32, 4>{3, 0, 0, 0}))
      << "the new temporary is a virtual register of range 0";

  // A later iteration numbers the bound registers afresh and leaves the virtual ones where they are.
  for (SCInst* const inst : bound)
    inst->SetOperandReg(0, RegType::Temp, HardwareRegisterOf(c.unit, u32(inst->Dst().regNum)));
  InitRegisterMaps(c.unit);
  NumberRegisters(c.unit, true);
  EXPECT_EQ(bound[1]->Dst().regNum, 0);
  EXPECT_EQ(bound[0]->Dst().regNum, 2);
  EXPECT_EQ(virtualValue->Dst().regNum, 4);
}

// A removed instruction that stays in its block is no destination of the numbering: it takes no index, moves no
// other register's, and is no register outside the ranges however it is bound.
TEST(RegisterMaps, NumberingLeavesRemovedInstructionsAlone) {
  RegisterMapsCase c;
  SCBlock* const block = c.unit.Entry();
  for (SCBlock* const each : c.unit.Blocks()) {
    for (SCInst* const inst : each->Insts()) {
      if (inst->IsFlaggedTypeDst()) inst->SetOperandReg(0, inst->DstType(), 40);
    }
  }
  SCInst* const bound = c.Value(RegType::Temp, 7, true);
  block->InsertAfter(block->BeginMarker(), bound);
  std::vector<SCInst*> removed;
  for (const i32 reg : {3, 41, 1000}) {
    removed.push_back(c.Value(RegType::Temp, reg, reg != 41));
    block->InsertAfter(block->BeginMarker(), removed.back());
    removed.back()->Clear(InstFlag::Live);
  }
  c.unit.classic.registerCount = 42;
  InitRegisterMaps(c.unit);
  ASSERT_EQ(c.compiler->Try([&] { NumberRegisters(c.unit, false); }), SCError::None) << c.compiler->LastFailure();
  EXPECT_EQ(bound->Dst().regNum, 0);
  EXPECT_EQ(c.unit.classic.maps.physCount, (std::array<i32, 4>{1, 0, 0, 0}));
  EXPECT_EQ(c.unit.classic.maps.virtualCount, (std::array<i32, 4>{1, 0, 0, 0})) << "the program's own value";
  std::vector<i32> registers;
  for (const SCInst* const inst : removed) registers.push_back(inst->Dst().regNum);
  EXPECT_EQ(registers, (std::vector<i32>{3, 41, 1000}));
}

// A later iteration that finds more hardware registers held than the first left room for, or a value bound outside
// every range, fails loudly rather than give two registers one index.
TEST(RegisterMaps, NumberingFailsWhereTwoRegistersWouldShareAnIndex) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside);
    RegisterMapsCase c;
    SCBlock* const block = c.unit.Entry();
    for (SCBlock* const each : c.unit.Blocks()) {
      for (SCInst* const inst : each->Insts()) {
        if (inst->IsFlaggedTypeDst()) inst->SetOperandReg(0, inst->DstType(), 40);
      }
    }
    block->InsertAfter(block->BeginMarker(), c.Value(RegType::Temp, 3, true));
    c.unit.classic.registerCount = 41;
    ASSERT_EQ(c.compiler->Try([&] { NumberRegisters(c.unit, false); }), SCError::None);
    ASSERT_EQ(c.unit.classic.hardwareRegisters, 1u);
    block->InsertAfter(block->BeginMarker(), c.Value(RegType::Temp, outside ? 40 : 4, true));
    InitRegisterMaps(c.unit);
    EXPECT_EQ(c.compiler->Try([&] { NumberRegisters(c.unit, true); }), SCError::Internal);
    EXPECT_TRUE(c.compiler->LastFailure().find(outside ? "outside" : "room") != std::string::npos)
        << c.compiler->LastFailure();
  }
}

// A temporary of the allocation loop made before the maps are set up enters maps of its own, grown from none by ten
// files, as a virtual register of range 0; setting the maps up then starts them afresh, the temporary counted among
// the unit's. Another new temporary enters maps only once they are set up.
TEST(RegisterMaps, ATemporaryMadeBeforeTheMapsAreSetUpEntersThemToo) {
  RegisterMapsCase c;
  ClassicRegisterMaps& maps = c.unit.classic.maps;
  maps = {};
  c.unit.classic.temporaries = 1;
  EXPECT_EQ(NewTempRegister(c.unit), 41u);
  EXPECT_EQ(maps.Size(), 0u);
  const u32 temp = NewMappedTempRegister(c.unit);
  EXPECT_EQ(temp, 42u);
  ASSERT_EQ(maps.Size(), 400u);
  EXPECT_EQ((*maps.regMapPhys)[temp], -1);
  EXPECT_EQ((*maps.regMapRange)[temp], 0);
  EXPECT_EQ((*maps.regMapRange)[temp - 1], -1);
  EXPECT_EQ((std::tuple{maps.regMapTotal, maps.numVirtualRegs, maps.virtualCount[0]}), (std::tuple{1, 1, 1}));

  InitRegisterMaps(c.unit);
  EXPECT_EQ((std::tuple{maps.regMapTotal, maps.numVirtualRegs}), (std::tuple{43, 3}));
  EXPECT_EQ((*maps.regMapRange)[temp], -1) << "fresh maps";
}

TEST(RegisterMaps, TheRevirtualizingThresholdHalvesDownToEightThenDrops) {
  u32 threshold = 20;
  std::vector<u32> seen;
  while (threshold > 0) seen.push_back(threshold = HalveRevirtualizeThreshold(threshold));
  EXPECT_EQ(seen, (std::vector<u32>{10, 5, 0}));
  EXPECT_EQ(HalveRevirtualizeThreshold(9), 4u);
  EXPECT_EQ(HalveRevirtualizeThreshold(8), 0u);
}

// A unit whose every value is bound to its register has nothing to allocate: the call returns before its first
// iteration (none is allowed here), and the highest register is that of the bound values.
// r1 = r0 + r0 of a vertex program, every value bound to a hardware register already: three apart, from 3.
struct BoundUnit {
  BoundUnit() {
    program.compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 16;
    program.Input(0);
    program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(0)});
    program.Output(program.R(1));
    EXPECT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    for (SCBlock* const block : program.unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsFlaggedTypeDst()) continue;
        inst->SetOperandReg(0, inst->DstType(), highestRegister += 3);
        inst->Set(InstFlag::TargetDstReg);
      }
    }
    program.compiler->limits.allocationIterations = 0;
  }
  SCError Generate() {
    SCTargetClassic& target = program.compiler->ClassicTarget();
    return program.compiler->Try([&] { target.GenerateCodeClassic(program.unit); });
  }

  Program program{SCStage::Vertex, 6};
  i32 highestRegister = 0;
};

TEST(AllocationDriver, AUnitWithoutVirtualRegistersEndsAfterTheMaps) {
  BoundUnit bound;
  ASSERT_EQ(bound.Generate(), SCError::None) << bound.program.compiler->LastFailure();
  EXPECT_EQ(FindHighestUsedInRange(bound.program.unit, 0), bound.highestRegister);
  EXPECT_EQ(bound.program.unit.classic.spillIterations, 0u);
  EXPECT_EQ(bound.program.compiler->Retry().LargestSpillCount(0), 0u);
  EXPECT_TRUE(bound.program.unit.classic.maps.regMapPhys != nullptr);
}

// Where the temporaries' range filled up or spilling made no progress, a threshold above 0 halves, and each computed
// value bound at or past it to a register that nothing holds goes back to the virtual registers; an input keeps its
// register wherever it lies.
TEST(RegisterMaps, RevirtualizingGivesComputedValuesPastTheThresholdBack) {
  const struct {
    u32 threshold;
    bool progress;
    u32 halved;
    bool sumGoesBack;
  } kCases[] = {
      {0, false, 0, false},   // no threshold: every value names its register again
      {20, true, 20, false},  // progress, and room in the range: nothing halves
      {20, false, 10, false},
      {2, false, 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << (c.progress ? ", progress" : ""));
    BoundUnit bound;
    ASSERT_EQ(bound.Generate(), SCError::None) << bound.program.compiler->LastFailure();
    SCShaderUnit& unit = bound.program.unit;
    SCInst* sum = nullptr;
    SCInst* input = nullptr;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || !inst->IsFlaggedTypeDst()) continue;
        (inst->Is(IrOp::IAdd) ? sum : input) = inst;
      }
    }
    ASSERT_TRUE(sum && input);
    const i32 sumRegister = sum->Dst().regNum;
    const i32 inputRegister = input->Dst().regNum;
    for (const i32 reg : {sumRegister, inputRegister}) unit.freeRegisters.Set(u32(reg));
    // As an iteration of the allocation numbers them: the input and the sum take the indices 0 and 1.
    NumberRegisters(unit, false);
    ASSERT_EQ((std::pair{input->Dst().regNum, sum->Dst().regNum}), (std::pair{0, 1}));
    const u32 firstVirtual = unit.classic.hardwareRegisters + unit.classic.temporaries;
    u32 threshold = c.threshold;
    RevirtualizeRegisters(unit, c.progress, threshold);
    EXPECT_EQ(threshold, c.halved);
    EXPECT_EQ(sum->Has(InstFlag::TargetDstReg), !c.sumGoesBack);
    EXPECT_EQ(sum->Dst().regNum, c.sumGoesBack ? i32(firstVirtual) : sumRegister);
    EXPECT_TRUE(input->Has(InstFlag::TargetDstReg));
    EXPECT_EQ(input->Dst().regNum, inputRegister);
  }
}

// A unit of more than 70000 live instructions merges registers in at most five rounds.
TEST(AllocationDriver, ALargeUnitMergesRegistersInFewRounds) {
  constexpr i32 kOwnLimit = 17;
  for (const auto& [liveInsts, limit] : {std::pair{70000u, kOwnLimit}, std::pair{70001u, 5}}) {
    SCOPED_TRACE(liveInsts);
    BoundUnit bound;
    SCShaderUnit& unit = bound.program.unit;
    u32 live = 0;
    SCInst* sum = nullptr;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        live += inst->IsLive();
        if (inst->Is(IrOp::IAdd)) sum = inst;
      }
    }
    ASSERT_TRUE(sum);
    // Dead instructions do not count.
    SCInst* const dead = sum->Clone();
    sum->Block()->InsertAfter(sum, dead);
    dead->Clear(InstFlag::Live);
    for (; live < liveInsts; ++live) sum->Block()->InsertAfter(sum, sum->Clone());
    bound.program.compiler->limits.coalescingIterations = kOwnLimit;
    ASSERT_EQ(bound.Generate(), SCError::None) << bound.program.compiler->LastFailure();
    EXPECT_EQ(bound.program.compiler->limits.coalescingIterations, limit);
  }
}

}  // namespace
}  // namespace qor::sc
