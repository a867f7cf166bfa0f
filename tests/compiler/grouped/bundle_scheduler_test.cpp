// The bundle scheduler's phases before a block is placed: copy classes and the queue split over the unit, the
// dependence graph of a block (against a brute-force reading of which instruction must wait for which), and the
// priorities and limits of a block.
#include "compiler/grouped/schedule/bundle_scheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "compiler/grouped/schedule/phi_copy_pairing.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/compiler/grouped/definition_order.h"
#include "tests/compiler/grouped/group_checker.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

constexpr u32 kRegisterPool = 64;

SCShaderUnit& MakeUnit(test::TestCompiler& compiler) {
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  compiler.Restart(SCStage::Pixel);
  CreateShaderUnit(compiler);
  return *compiler->shader.unit;
}

// A unit of the given generation with the scheduler of its target.
struct Bench {
  explicit Bench(u32 generation = 6) : compiler(generation, SCStage::Pixel) {}

  SCBlock* AddBlock() {
    SCBlock* const block = unit.NewBlock();
    unit.InsertBlockBefore(unit.Exit(), block);
    return block;
  }
  // An operation of `op` that writes `channels`, each source reading its value's channels through `swizzle`.
  SCInst* Op(SCBlock* block, IrOp op, ChannelSet channels, std::initializer_list<SCInst*> sources,
             Swizzle swizzle = {}) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    inst->mask = channels;
    // Kept, as if later blocks read it: a result that nothing reads is dead, and waits for nothing.
    if (keepResults) inst->Set(InstFlag::Root);
    u32 k = 1;
    for (SCInst* def : sources) {
      inst->SetSrcDef(k, def);
      inst->SetSwizzle(k++, swizzle);
    }
    block->AppendInst(inst);
    return inst;
  }
  SCInst* Add(SCBlock* block, ChannelSet channels, SCInst* a, SCInst* b, Swizzle swizzle = {}) {
    return Op(block, IrOp::FAdd, channels, {a, b}, swizzle);
  }
  // Writes `channels` over the value `previous`, which supplies the others.
  SCInst* PartialWrite(SCBlock* block, ChannelSet channels, SCInst* previous, SCInst* a) {
    SCInst* const inst = Add(block, channels, a, a);
    inst->AddExtraSrc(previous);
    return inst;
  }
  SCInst* Move(SCBlock* block, SCInst* source) { return Op(block, IrOp::Mov, kAllChannels, {source}); }
  // A move of a register that no instruction of the program defines.
  SCInst* MoveOfRegister(SCBlock* block, RegType type, i32 number) {
    SCInst* const move = SCCreateInst(unit, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->SetOperandReg(1, type, number);
    move->numSrcs = 1;
    block->AppendInst(move);
    return move;
  }
  SCInst* Sample(SCBlock* block, SCInst* coordinate, i32 resource = 0) {
    SCInst* const sample = Op(block, IrOp::Sample, kAllChannels, {coordinate});
    sample->Image().resource = resource;
    return sample;
  }
  SCBlock* StraightBlock() {
    SCBlock* const block = AddBlock();
    unit.Entry()->AddEdge(block);
    block->AddEdge(unit.Exit());
    return block;
  }

  // A block that follows another one, whose value `outside` it may read.
  SCBlock* BlockAfterAnother(SCInst*& outside) {
    SCBlock* const before = AddBlock();
    SCBlock* const block = AddBlock();
    unit.Entry()->AddEdge(before);
    before->AddEdge(block);
    block->AddEdge(unit.Exit());
    outside = Add(before, kAllChannels, nullptr, nullptr);
    return block;
  }

  SCTargetClassic& Target() { return compiler->ClassicTarget(); }
  SCBundleScheduler& Scheduler() {
    if (!scheduler) {
      EXPECT_EQ(compiler->Try([&] { limits = TakeSchedulerLimits(Target()); }), SCError::None);
      scheduler.emplace(unit, Target(), limits);
    }
    return *scheduler;
  }
  SCError Build(SCBlock* block) {
    return compiler->Try([&] {
      Scheduler().BuildDependenceGraph(*block);
      Scheduler().BuildRegisterWebs();
      Scheduler().ComputePriorities(0);
    });
  }
  const SCBundleNode* NodeOf(const SCInst* inst) {
    for (const SCBundleNode* node : Scheduler().Nodes()) {
      if (node->inst == inst) return node;
    }
    return nullptr;
  }
  bool HasEdge(const SCInst* from, const SCInst* to, SCBundleEdgeKind kind) {
    for (auto nodes : {Scheduler().Nodes(), Scheduler().LiveInNodes()}) {
      for (const SCBundleNode* node : nodes) {
        for (const SCBundleEdge* edge : node->successors) {
          if (edge->from->inst == from && edge->to->inst == to && edge->kind == kind) return true;
        }
      }
    }
    return false;
  }

  test::TestCompiler compiler;
  SCShaderUnit& unit = MakeUnit(compiler);
  bool keepResults = true;
  SCSchedulerLimits limits;
  std::optional<SCBundleScheduler> scheduler;
};

class BundleSchedulerTest : public testing::Test, public Bench {};

// ---- Copies into joins

// Two copies into a join that write channels apart, the lower ones first, issue as one group. A copy that reads what
// the copy before it writes stays apart from it, since a group reads every source before it writes; so do two copies
// that no group can issue together, here because each reads through an index of its own.
TEST_F(BundleSchedulerTest, CopiesIntoAJoinThatWriteChannelsApartShareAGroup) {
  struct Case {
    ChannelSet first, second;
    bool readsFirst;
    bool indexedApart;
    bool joins;
  };
  const Case cases[] = {
      {ChannelSet::Of(kX), ChannelSet::Of(kZ, kW), false, false, true},
      {ChannelSet::Of(kZ, kW), ChannelSet::Of(kX), false, false, false},
      {ChannelSet::Of(kX, kZ), ChannelSet::Of(kY), false, false, false},
      {ChannelSet::Of(kX), ChannelSet::Of(kZ, kW), true, false, false},
      {ChannelSet::Of(kX), ChannelSet::Of(kZ, kW), false, true, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases);
    Bench bench;
    SCInst* value = nullptr;
    SCBlock* const block = bench.BlockAfterAnother(value);
    const auto indexLoad = [&](SCInst* from) {
      SCInst* const load = SCCreateInst(bench.unit, IrOp::SecondaryResult);
      load->SetOperandReg(0, RegType::ConstIndexed, 0);
      load->SetSrcDef(1, from);
      load->SetSwizzle(1, kXXXX);
      block->AppendInst(load);
      return load;
    };
    SCInst* firstSource = value;
    SCInst* secondSource = value;
    if (test.indexedApart) {
      firstSource = indexLoad(value);
      secondSource = indexLoad(bench.Add(block, kAllChannels, value, value));
    }
    const auto copy = [&](ChannelSet channels, SCInst* source, i32 reg) {
      SCInst* const inst = bench.Op(block, IrOp::Mov, channels, {source});
      inst->SetOperandReg(0, RegType::Temp, reg);
      inst->Set(InstFlag::TargetDstReg | InstFlag::PhiCopy);
      return inst;
    };
    SCInst* const first = copy(test.first, firstSource, 20);
    SCInst* const second = copy(test.second, test.readsFirst ? first : secondSource, 21);
    ASSERT_EQ(bench.compiler->Try([&] { MarkChannelPairs(bench.unit); }), SCError::None);
    EXPECT_EQ(first->Has(InstFlag::JoinNext), test.joins) << PrintUnit(bench.unit);
    EXPECT_FALSE(second->Has(InstFlag::JoinNext));
  }
}

// ---- Copy classes and the queue split

// A chain of identity moves that ends in a phi's source is one class, and the phi pins it all to general registers;
// so does a member that carries the mark itself. A move of a constant register joins no class.
TEST_F(BundleSchedulerTest, CopyClassesKeepGeneralRegistersWhereAnyMemberMust) {
  SCBlock* const left = AddBlock();
  SCBlock* const right = AddBlock();
  SCBlock* const join = AddBlock();
  unit.Entry()->AddEdge(left);
  unit.Entry()->AddEdge(right);
  left->AddEdge(join);
  right->AddEdge(join);
  join->AddEdge(unit.Exit());
  SCInst* const value = Add(left, kAllChannels, nullptr, nullptr);
  SCInst* const first = Move(left, value);
  SCInst* const second = Move(left, first);
  SCInst* const other = Add(right, kAllChannels, nullptr, nullptr);
  SCInst* const phi = SCCreateInst(unit, IrOp::Phi);
  phi->SetDstToOwnTemp();
  phi->SetSrcDef(1, second);
  phi->SetSrcDef(2, other);
  phi->numSrcs = 2;
  join->PrependInst(phi);

  SCInst* const local = Add(join, kAllChannels, phi, phi);
  SCInst* const localCopy = Move(join, local);
  local->Set(InstFlag::KeepGeneral);  // As an earlier pass may have left it.
  SCInst* const constantCopy = MoveOfRegister(join, RegType::FloatConst, 3);
  Add(join, kAllChannels, localCopy, constantCopy);

  ASSERT_EQ(compiler->Try([&] { Scheduler().ClassifyCopyChains(); }), SCError::None);
  for (SCInst* pinned : {value, first, second, other, phi}) EXPECT_TRUE(pinned->Has(InstFlag::KeepGeneral));
  EXPECT_FALSE(constantCopy->Has(InstFlag::KeepGeneral));
  // `local` is pinned by its own mark: a member that is not a move poisons its class, and the copy joins it.
  EXPECT_TRUE(local->Has(InstFlag::KeepGeneral));
  EXPECT_TRUE(localCopy->Has(InstFlag::KeepGeneral));
}

// A move of a register that nothing in the program defines, read in a later block, joins no class but keeps its own
// mark: it must not become a clause temporary.
TEST_F(BundleSchedulerTest, AMoveOfAnUndefinedRegisterReadInALaterBlockKeepsGeneralRegisters) {
  SCBlock* const before = AddBlock();
  SCBlock* const after = AddBlock();
  unit.Entry()->AddEdge(before);
  before->AddEdge(after);
  after->AddEdge(unit.Exit());
  SCInst* const input = MoveOfRegister(before, RegType::HardwareInput, 0);
  Add(after, kAllChannels, input, input);

  ASSERT_EQ(compiler->Try([&] { Scheduler().ClassifyCopyChains(); }), SCError::None);
  EXPECT_TRUE(input->Has(InstFlag::KeepGeneral));
}

// In the valid-pixel mode of a pixel shader, what an image read's address is computed from is collected, and its
// block keeps the helper pixels running; nothing else is, and without the mode nothing is.
TEST_F(BundleSchedulerTest, TheValidPixelModeCollectsWhatAnImageAddressIsComputedFrom) {
  for (const bool validPixelMode : {true, false}) {
    SCOPED_TRACE(validPixelMode);
    Bench fixture;
    fixture.compiler->Options().Set(Option::ValidPixelMode, validPixelMode);
    SCBlock* const elsewhere = fixture.StraightBlock();
    SCBlock* const block = fixture.StraightBlock();
    SCInst* const base = fixture.Add(elsewhere, kAllChannels, nullptr, nullptr);
    SCInst* const coordinate = fixture.Add(block, kAllChannels, base, base);
    SCInst* const unrelated = fixture.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const sample = fixture.Sample(block, coordinate);
    fixture.Add(block, kAllChannels, sample, unrelated);

    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().ClassifyCopyChains(); }), SCError::None);
    EXPECT_EQ(coordinate->Has(InstFlag::Collected), validPixelMode);
    EXPECT_EQ(base->Has(InstFlag::Collected), validPixelMode);
    EXPECT_FALSE(unrelated->Has(InstFlag::Collected));
    EXPECT_FALSE(sample->Has(InstFlag::Collected));
    EXPECT_EQ(block->flags.Has(BlockFlag::NoValidPixelMode), validPixelMode);
    EXPECT_EQ(elsewhere->flags.Has(BlockFlag::NoValidPixelMode), validPixelMode);
  }
}

// A read that answers through the local-data queue becomes the queue operation, which writes x of a queue register,
// and a move that pops the queue into the channels that the read wrote.
TEST_F(BundleSchedulerTest, QueueReadsSplitIntoTheQueueOperationAndAPop) {
  struct Case {
    const char* name;
    bool partial;
    bool pinned;
  };
  const Case cases[] = {
      {"a full read", false, false},
      {"a partial write that the scheduler may place", true, false},
      {"a pinned partial write", true, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Bench fixture;
    // Unless the scheduler gives the pop its register, a partial write pops through a copy of its own.
    const bool extraMove = test.partial && (test.pinned || !fixture.compiler->Attempt().scheduleAllocatesRegisters);
    SCBlock* const block = fixture.StraightBlock();
    SCInst* const address = fixture.Add(block, kChannelsX, nullptr, nullptr);
    SCInst* const previous = fixture.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const read = fixture.Op(block, IrOp::LdsRead, ChannelSet::Of(kY, kZ), {address});
    if (test.partial) read->AddExtraSrc(previous);
    if (test.pinned) {
      read->Set(InstFlag::KeepGeneral);
      fixture.Add(fixture.AddBlock(), kChannelsX, read, read);  // A reader in another block pins it.
    }
    fixture.Add(block, kChannelsX, read, read);
    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().ClassifyCopyChains(); }), SCError::None);

    SCInst* const queue = read->Prev();
    SCInst* const source = read->GetSrcDef(1);
    if (extraMove) {
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source, queue);
      SCInst* const pop = source;
      EXPECT_EQ(pop->Opcode(), IrOp::Mov);
      EXPECT_EQ(pop->DstType(), RegType::Temp);
      EXPECT_TRUE(pop->IsSourceFromPrevious(1));
      EXPECT_FALSE(read->IsSourceFromPrevious(1));
      EXPECT_EQ(read->GetSwizzle(1), Swizzle(4, 1, 2, 4));
      ASSERT_EQ(pop->GetSrcDef(1), pop->Prev());
      EXPECT_EQ(pop->Prev()->DstType(), RegType::LdsQueue);
    } else {
      EXPECT_EQ(source, queue);
      EXPECT_EQ(queue->Opcode(), IrOp::LdsRead);
      EXPECT_EQ(queue->DstType(), RegType::LdsQueue);
      EXPECT_EQ(queue->Dst().regNum, i32(queue->Id()));
      EXPECT_EQ(queue->WrittenChannels(), kChannelsX);
      EXPECT_EQ(queue->GetSrcDef(1), address);
      EXPECT_TRUE(read->IsSourceFromPrevious(1));
      EXPECT_EQ(read->GetSwizzle(1), Swizzle(4, 0, 0, 4));
    }
    EXPECT_EQ(read->Opcode(), IrOp::Mov);
    EXPECT_EQ(read->WrittenChannels(), ChannelSet::Of(kY, kZ));
    EXPECT_EQ(read->GetExtraSrcDef(), test.partial ? previous : nullptr);
  }
}

// A second data-share read in the cycle of the first rides on the first one's queue operation: it issues nothing, and
// its readers read channel y of the first read's result, which now writes its own channel and y.
TEST_F(BundleSchedulerTest, ASecondDataShareReadOfTheCycleIsReadThroughChannelYOfTheFirst) {
  unit.flags.Set(UnitFlag::SsaForm);
  SCBlock* const block = StraightBlock();
  SCInst* const memory = Add(block, kAllChannels, nullptr, nullptr);
  const auto read = [&] {
    SCInst* const address = Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const inst = Op(block, IrOp::LdsRead, kChannelsX, {address, memory}, kXXXX);
    return inst;
  };
  SCInst* const first = read();
  SCInst* const second = read();
  SCInst* const reader = Add(block, kChannelsXY, second, second, Swizzle(kX, kX, 4, 4));
  ASSERT_EQ(Build(block), SCError::None) << PrintUnit(unit);
  SCBundleScheduler& scheduler = Scheduler();
  const auto node = [&](const SCInst* inst) { return const_cast<SCBundleNode*>(NodeOf(inst)); };
  SCBundleNode* const firstNode = node(first);
  SCBundleNode* const secondNode = node(second);
  // The values that the reads need come a group earlier; the first read opens the next group.
  const auto placeFirst = [&] {
    for (const SCInst* inst : {memory, first->GetSrcDef(1), second->GetSrcDef(1)}) scheduler.PlaceNode(*node(inst));
    Target().Model().Reset();
    scheduler.PlaceNode(*firstNode);
  };
  ASSERT_EQ(compiler->Try(placeFirst), SCError::None) << PrintUnit(unit);
  scheduler.InsertReady(*secondNode);
  SCBundleNode* taken = nullptr;
  ASSERT_EQ(compiler->Try([&] { taken = scheduler.SelectNode(~0u); }), SCError::None) << PrintUnit(unit);
  EXPECT_NE(taken, secondNode);
  EXPECT_EQ(first->Opcode(), IrOp::Lds398) << PrintUnit(unit);
  EXPECT_TRUE(first->WrittenChannels().Has(kY)) << PrintInst(first);
  EXPECT_EQ(first->WrittenChannels().Count(), 2u) << PrintInst(first);
  EXPECT_FALSE(second->IsLive());
  EXPECT_NE(secondNode->scheduledCycle, SCBundleNode::kUnscheduled);
  for (const u32 k : {1u, 2u}) {
    EXPECT_EQ(reader->GetSrcDef(k), first) << k;
    EXPECT_EQ(reader->GetSwizzle(k), Swizzle(kY, kY, 4, 4)) << k;
  }
  EXPECT_TRUE(HasEdge(first, reader, SCBundleEdgeKind::Data));
}

// A pop that one addition alone reads folds into it: the addition reads the queue, through the pop's swizzle, and the
// pop goes. A pop that two instructions read, or that the option leaves alone, stays.
TEST_F(BundleSchedulerTest, APopWithOneReaderFoldsIntoIt) {
  struct Case {
    const char* name;
    bool folds;
    u32 readers;
  };
  for (const Case& test :
       {Case{"folded", true, 1}, Case{"without the option", false, 1}, Case{"two readers", true, 2}}) {
    SCOPED_TRACE(test.name);
    Bench fixture;
    fixture.compiler->Options().Set(Option::Schedule);
    fixture.compiler->Options().Set(Option::FoldForwardedMoves, test.folds);
    SCInst* outside = nullptr;
    SCBlock* const block = fixture.BlockAfterAnother(outside);
    SCInst* const read = fixture.Op(block, IrOp::LdsRead, ChannelSet::Of(kY), {outside}, Swizzle(0, 4, 4, 4));
    std::vector<SCInst*> readers;
    for (u32 i = 0; i < test.readers; ++i) {
      readers.push_back(fixture.Add(block, kChannelsX, read, outside, Swizzle(1, 4, 4, 4)));
    }
    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().ClassifyCopyChains(); }), SCError::None);
    SCInst* const queue = read->GetSrcDef(1);
    ASSERT_EQ(queue->DstType(), RegType::LdsQueue);
    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().ScheduleBlock(*block); }), SCError::None)
        << fixture.compiler->LastFailure() << PrintUnit(fixture.unit);

    const bool folded = test.folds && test.readers == 1;
    EXPECT_EQ(read->IsLive(), !folded) << PrintUnit(fixture.unit);
    for (SCInst* reader : readers) {
      EXPECT_TRUE(reader->IsLinked());
      EXPECT_EQ(reader->GetSrcDef(1), folded ? queue : read);
      // The group may move either to another channel: the reader still takes the channel that holds the value.
      const u32 selector = reader->GetSwizzle(1)[reader->WrittenChannels().First()];
      EXPECT_EQ(selector, folded ? kX : read->WrittenChannels().First()) << PrintInst(reader);
    }
    ExpectDefinitionsFirst(*block);
  }
}

// The entry's instructions join the one block after it, unless that block is the exit, which holds the declarations;
// the exit's join the one block before it, and stay where two blocks lead into it.
TEST_F(BundleSchedulerTest, TheEntryAndTheExitHandTheirInstructionsToTheirOneNeighbour) {
  struct Case {
    bool throughCode;  // Entry, a block of code, exit; else entry straight to the exit.
    bool twoIntoExit;  // A second block of code leads into the exit too.
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << (c.throughCode ? "through code" : "straight")
                                    << (c.twoIntoExit ? ", two in" : ""));
    Bench fixture;
    fixture.compiler->Options().Set(Option::Schedule);
    SCShaderUnit& unit = fixture.unit;
    SCBlock* code = nullptr;
    if (c.throughCode) {
      code = fixture.AddBlock();
      unit.Entry()->AddEdge(code);
      code->AddEdge(unit.Exit());
    } else {
      unit.Entry()->AddEdge(unit.Exit());
    }
    if (c.twoIntoExit) {
      SCBlock* const other = fixture.AddBlock();
      unit.Entry()->AddEdge(other);
      other->AddEdge(unit.Exit());
    }
    SCInst* const early = fixture.Add(unit.Entry(), kAllChannels, nullptr, nullptr);
    SCInst* const late = fixture.Add(unit.Exit(), kAllChannels, early, early);
    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().Run(); }), SCError::None) << PrintUnit(unit);
    const bool entryMoves = c.throughCode && !c.twoIntoExit;
    EXPECT_EQ(early->Block(), entryMoves ? code : unit.Entry()) << PrintUnit(unit);
    EXPECT_EQ(unit.classic.firstCodeBlock, entryMoves ? code : nullptr);
    SCBlock* const beforeExit = c.twoIntoExit ? unit.Exit() : (c.throughCode ? code : unit.Entry());
    EXPECT_EQ(late->Block(), beforeExit) << PrintUnit(unit);
  }
}

// Liveness gives every block an epoch of its own; a block that is scheduled takes the unit's, and a block without
// instructions keeps its own.
TEST_F(BundleSchedulerTest, AScheduledBlockTakesTheUnitsLivenessEpoch) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const first = AddBlock();
  SCBlock* const empty = AddBlock();
  SCBlock* const last = AddBlock();
  unit.Entry()->AddEdge(first);
  first->AddEdge(empty);
  empty->AddEdge(last);
  last->AddEdge(unit.Exit());
  SCInst* const value = Add(first, kAllChannels, nullptr, nullptr);
  Add(last, kAllChannels, value, value);
  const u32 before = unit.classic.livenessEpoch;
  ASSERT_EQ(compiler->Try([&] { Scheduler().Run(); }), SCError::None) << PrintUnit(unit);

  const u32 epoch = unit.classic.livenessEpoch;
  EXPECT_EQ(epoch, before + 5) << "one epoch for each of the five blocks";
  EXPECT_EQ(first->livenessEpoch, epoch);
  EXPECT_EQ(last->livenessEpoch, epoch);
  std::set<u32> own;
  for (const SCBlock* block : {static_cast<SCBlock*>(unit.Entry()), empty, unit.Exit()}) {
    EXPECT_GE(block->livenessEpoch, before) << block->Id();
    EXPECT_LT(block->livenessEpoch, epoch) << block->Id();
    own.insert(block->livenessEpoch);
  }
  EXPECT_EQ(own.size(), 3u) << "each block that is not scheduled keeps an epoch of its own";
}

// The registers that the scheduler gave out are published only where the attempt lets it give them; the clause
// temporaries and the reserved registers always are.
TEST_F(BundleSchedulerTest, TheGeneralRegistersArePublishedOnlyWhereTheSchedulerGaveThem) {
  for (const bool allocates : {false, true}) {
    SCOPED_TRACE(allocates ? "allocating" : "not allocating");
    Bench fixture;
    fixture.compiler->Options().Set(Option::Schedule);
    fixture.compiler->Retry().Settings().scheduleAllocatesRegisters = allocates;
    SCInst* outside = nullptr;
    SCBlock* const block = fixture.BlockAfterAnother(outside);
    fixture.Add(block, kAllChannels, outside, outside);
    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().Run(); }), SCError::None) << PrintUnit(fixture.unit);
    const SCBitVector& published = fixture.unit.classic.groupRegisters;
    const SCSchedulerLimits& limits = fixture.limits;
    const u32 reservedBase = limits.generalRegisters + limits.extraRegisters + limits.clauseTemporaries;
    ASSERT_EQ(published.size(), reservedBase + limits.reservedRegisters);
    EXPECT_EQ(published.Test(0), allocates);
    for (u32 r = 0; r < limits.reservedRegisters; ++r) EXPECT_TRUE(published.Test(reservedBase + r));
    EXPECT_TRUE(fixture.unit.Has(UnitFlag::BundlesScheduled));
  }
}

// ---- The dependence graph

// Every instruction waits for the newest writer of each channel it reads, for the value it extends, and for the
// earlier writes and reads of an ordered resource; the graph has no cycle.
TEST_F(BundleSchedulerTest, DependencesHoldOnRandomBlocks) {
  std::mt19937 random(26143);
  for (u32 round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Bench fixture;
    fixture.compiler->Options().Set(Option::Schedule);
    fixture.compiler->Options().Clear(Option::ScheduleMergesPartialWrites);
    std::vector<SCInst*> values(1);
    SCBlock* const block = fixture.BlockAfterAnother(values[0]);
    std::vector<SCInst*> resourceWrites;
    const u32 count = 4 + random() % 40;
    for (u32 i = 0; i < count; ++i) {
      SCInst* const a = values[random() % values.size()];
      SCInst* const b = values[random() % values.size()];
      const Swizzle swizzle(random() % 4, random() % 4, random() % 4, random() % 4);
      const ChannelSet written = ChannelSet::FromBits(1 + random() % 15);
      switch (random() % 4) {
        case 0: values.push_back(fixture.PartialWrite(block, written, a, b)); break;
        case 1: {
          SCInst* const write = fixture.Add(block, written, a, b);
          write->SetOperandReg(0, RegType::Array, 3);
          write->Set(InstFlag::DstIsSymbol);
          resourceWrites.push_back(write);
          if (random() % 2) fixture.Add(block, written, write, a);
          break;
        }
        default: values.push_back(fixture.Add(block, written, a, b, swizzle)); break;
      }
    }
    // What must wait for what, read off the program before the scheduler sees it.
    std::vector<std::pair<const SCInst*, const SCInst*>> waits;
    const auto mustWait = [&](const SCInst* from, const SCInst* to) {
      if (from->Block() == block) waits.emplace_back(from, to);
    };
    for (SCInst* inst : block->Insts()) {
      if (inst->IsMarker()) continue;
      for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
        for (u32 channel : inst->GetSwizzle(k).ChannelsRead()) {
          const SCInst* writer = inst->GetSrcDef(k);
          while (writer && !writer->WrittenChannels().Has(channel)) writer = writer->GetExtraSrcDef();
          if (writer) mustWait(writer, inst);
        }
      }
      if (inst->HasExtraSrc()) mustWait(inst->GetExtraSrcDef(), inst);
    }
    for (u32 i = 0; i + 1 < resourceWrites.size(); ++i) {
      mustWait(resourceWrites[i], resourceWrites[i + 1]);
      for (SCInst* reader : block->Insts()) {
        if (reader->GetSrcDef(1) == resourceWrites[i]) mustWait(reader, resourceWrites[i + 1]);
      }
    }

    ASSERT_EQ(fixture.Build(block), SCError::None);
    std::map<const SCInst*, u32> order;
    for (SCInst* inst : block->Insts()) order.emplace(inst, u32(order.size()));
    std::map<const SCInst*, std::set<const SCInst*>> reaches;
    const auto nodes = fixture.Scheduler().Nodes();
    for (u32 i = nodes.size(); i-- > 0;) {
      std::set<const SCInst*>& reached = reaches[nodes[i]->inst];
      for (const SCBundleEdge* edge : nodes[i]->successors) {
        EXPECT_GT(order.at(edge->to->inst), order.at(nodes[i]->inst)) << "an edge runs backwards";
        reached.insert(edge->to->inst);
        reached.insert(reaches[edge->to->inst].begin(), reaches[edge->to->inst].end());
      }
    }
    for (const auto& [from, to] : waits) EXPECT_TRUE(reaches[from].count(to)) << from->Id() << " before " << to->Id();
  }
}

TEST_F(BundleSchedulerTest, WithoutSchedulingTheBlockKeepsItsOrder) {
  compiler->Options().Clear(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const a = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const b = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const c = Add(block, kAllChannels, a, b);
  ASSERT_EQ(Build(block), SCError::None);
  EXPECT_TRUE(HasEdge(a, b, SCBundleEdgeKind::Order));
  EXPECT_TRUE(HasEdge(b, c, SCBundleEdgeKind::Order));
  EXPECT_EQ(NodeOf(a)->height, 3u);
}

// A value from another block, or a phi, is produced by a live-in node, which counts as scheduled; a read through a
// partial-write chain waits for each member that supplies a channel, and reads the newest of them.
TEST_F(BundleSchedulerTest, SourcesFindTheirProducers) {
  compiler->Options().Set(Option::Schedule);
  compiler->Options().Clear(Option::ScheduleMergesPartialWrites);
  SCInst* outside = nullptr;
  SCBlock* const block = BlockAfterAnother(outside);
  SCInst* const wide = Add(block, ChannelSet::Of(kX, kW), outside, outside);
  SCInst* const middle = PartialWrite(block, ChannelSet::Of(kZ), wide, outside);
  SCInst* const newest = PartialWrite(block, ChannelSet::Of(kY), middle, outside);
  SCInst* const reader = Add(block, kChannelsX, newest, outside, Swizzle(0, 1, 4, 4));
  reader->SetSwizzle(2, Swizzle(2, 4, 4, 4));
  ASSERT_EQ(Build(block), SCError::None);

  ASSERT_EQ(Scheduler().LiveInNodes().size(), 1u);
  const SCBundleNode* const liveIn = Scheduler().LiveInNodes()[0];
  EXPECT_EQ(liveIn->inst, outside);
  EXPECT_GE(liveIn->scheduledCycle, 0);
  EXPECT_TRUE(HasEdge(outside, reader, SCBundleEdgeKind::Data));
  EXPECT_TRUE(HasEdge(newest, reader, SCBundleEdgeKind::Data));
  EXPECT_TRUE(HasEdge(wide, reader, SCBundleEdgeKind::Data));
  EXPECT_FALSE(HasEdge(middle, reader, SCBundleEdgeKind::Data));  // It writes only z, which nobody reads here.
  EXPECT_TRUE(HasEdge(middle, newest, SCBundleEdgeKind::PartialWrite));
  EXPECT_EQ(reader->GetSrcDef(1), newest);
  // The live-in producer does not hold the reader back.
  EXPECT_EQ(NodeOf(reader)->unscheduledPredecessors, 2u);
  EXPECT_EQ(NodeOf(wide)->pendingReaders, (std::array<u32, 4>{1, 0, 0, 1}));
}

// Each edge sits in its producer's successors and its consumer's predecessors, and no two records of the graph share
// storage: the machine-code scheduler's records have the same names, and taking its smaller edge's allocation made a
// new edge overwrite the lists that came after it.
TEST_F(BundleSchedulerTest, EdgesAndTheirListsOwnTheirStorage) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const first = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const second = Add(block, kAllChannels, first, first);
  SCInst* const third = Add(block, kChannelsX, second, first);
  Add(block, kAllChannels, third, second);
  ASSERT_EQ(Build(block), SCError::None);

  std::map<const std::byte*, const std::byte*> ranges;  // From first byte to the end.
  const auto claim = [&](const void* start, size_t bytes) {
    const auto* const begin = static_cast<const std::byte*>(start);
    const auto [it, fresh] = ranges.emplace(begin, begin + bytes);
    if (!fresh) return it->second == begin + bytes;  // The same record, met from its other end.
    const bool clearOfNext = std::next(it) == ranges.end() || std::next(it)->first >= it->second;
    const bool clearOfPrevious = it == ranges.begin() || std::prev(it)->second <= begin;
    return clearOfNext && clearOfPrevious;
  };
  u32 edges = 0;
  for (const SCBundleNode* node : Scheduler().Nodes()) {
    EXPECT_TRUE(claim(node->successors.data(), node->successors.capacity() * sizeof(SCBundleEdge*)));
    EXPECT_TRUE(claim(node->predecessors.data(), node->predecessors.capacity() * sizeof(SCBundleEdge*)));
    for (const SCBundleEdge* edge : node->successors) {
      EXPECT_EQ(edge->from, node);
      EXPECT_TRUE(claim(edge, sizeof(SCBundleEdge)));
      ++edges;
    }
    for (const SCBundleEdge* edge : node->predecessors) {
      EXPECT_EQ(edge->to, node);
      EXPECT_TRUE(claim(edge, sizeof(SCBundleEdge)));
    }
  }
  EXPECT_GE(edges, 5u);
  EXPECT_TRUE(HasEdge(first, second, SCBundleEdgeKind::Data));
  EXPECT_TRUE(HasEdge(second, third, SCBundleEdgeKind::Data));
}

TEST_F(BundleSchedulerTest, WritesOfAnOrderedResourceKeepTheirOrder) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const value = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const first = Add(block, kAllChannels, value, value);
  first->SetOperandReg(0, RegType::Array, 3);
  first->Set(InstFlag::DstIsSymbol);
  SCInst* const reader = Add(block, kAllChannels, first, value);
  SCInst* const second = Add(block, kAllChannels, value, value);
  second->SetOperandReg(0, RegType::Array, 3);
  second->Set(InstFlag::DstIsSymbol);
  SCInst* const elsewhere = Add(block, kAllChannels, value, value);
  elsewhere->SetOperandReg(0, RegType::Array, 4);
  elsewhere->Set(InstFlag::DstIsSymbol);
  ASSERT_EQ(Build(block), SCError::None);
  EXPECT_TRUE(HasEdge(first, second, SCBundleEdgeKind::Order));
  EXPECT_TRUE(HasEdge(reader, second, SCBundleEdgeKind::Resource));
  EXPECT_FALSE(HasEdge(first, elsewhere, SCBundleEdgeKind::Order));
  EXPECT_FALSE(HasEdge(second, elsewhere, SCBundleEdgeKind::Order));
}

// A result that nothing reads or keeps waits for nothing, and neither does what only it read: the scheduler retires
// them without placing them.
// The order that no value carries. A fetch goes before an export collector that follows it, and before none that
// it follows: that one may feed it, and the two would wait for each other. A kill goes before the later
// instructions whose registers are pinned, not the earlier ones, which it may read, and a fetch that leads to no kill
// waits for every kill. Writes of the special register keep their order, and so do the
// reads between them.
TEST_F(BundleSchedulerTest, BarriersKillsAndTheSpecialRegisterOrderTheBlock) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const input = Add(block, kAllChannels, nullptr, nullptr);
  const auto special = [&](SCInst* source) {
    SCInst* const write = Add(block, kChannelsX, source, source);
    write->SetOperandReg(0, RegType::Shared, 0);
    write->Set(InstFlag::DstIsSymbol);
    return write;
  };
  SCInst* const earlyCollector = Op(block, IrOp::ColorCollector, kChannelsX, {input});
  SCInst* const fetch = Sample(block, earlyCollector);
  SCInst* const firstSpecial = special(input);
  SCInst* const specialReader = Add(block, kChannelsX, firstSpecial, firstSpecial);
  SCInst* const earlyPinned = Add(block, kChannelsX, input, input);
  earlyPinned->Set(InstFlag::PinnedDst);
  SCInst* const kill = Op(block, IrOp::FKillGt, kChannelsX, {specialReader, earlyPinned});
  kill->SetOperandReg(0, RegType::Kill, 0);
  SCInst* const pinned = Add(block, kChannelsX, input, input);
  pinned->Set(InstFlag::PinnedDst);
  SCInst* const secondSpecial = special(input);
  SCInst* const lateCollector = Op(block, IrOp::ColorCollector, kChannelsX, {input});
  ASSERT_EQ(Build(block), SCError::None) << PrintUnit(unit);

  EXPECT_TRUE(HasEdge(fetch, lateCollector, SCBundleEdgeKind::Clause));
  EXPECT_FALSE(HasEdge(fetch, earlyCollector, SCBundleEdgeKind::Clause));
  EXPECT_TRUE(HasEdge(kill, pinned, SCBundleEdgeKind::Order));
  EXPECT_FALSE(HasEdge(kill, earlyPinned, SCBundleEdgeKind::Order));
  EXPECT_TRUE(NodeOf(kill)->reachesKill);
  EXPECT_FALSE(NodeOf(fetch)->reachesKill);
  EXPECT_TRUE(HasEdge(kill, fetch, SCBundleEdgeKind::Resource));
  EXPECT_TRUE(HasEdge(firstSpecial, specialReader, SCBundleEdgeKind::Special));
  EXPECT_TRUE(HasEdge(specialReader, secondSpecial, SCBundleEdgeKind::Special));
  EXPECT_TRUE(HasEdge(firstSpecial, secondSpecial, SCBundleEdgeKind::Special));
  EXPECT_TRUE(HasEdge(firstSpecial, secondSpecial, SCBundleEdgeKind::Order));
}

// A kill that reads the special register reads it before the next write of it, as any other reader does; the write
// here names no symbol, so that nothing but the special register's own order holds the two apart.
TEST_F(BundleSchedulerTest, AKillThatReadsTheSpecialRegisterGoesBeforeItsNextWrite) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const input = Add(block, kAllChannels, nullptr, nullptr);
  const auto special = [&] {
    SCInst* const write = Add(block, kChannelsX, input, input);
    write->SetOperandReg(0, RegType::Shared, 0);
    return write;
  };
  SCInst* const first = special();
  SCInst* const kill = Op(block, IrOp::FKillGt, kChannelsX, {first, input});
  kill->SetOperandReg(0, RegType::Kill, 0);
  SCInst* const second = special();
  Op(block, IrOp::ColorCollector, kChannelsX, {input});  // An ordered write: the block is walked back.
  ASSERT_EQ(Build(block), SCError::None) << PrintUnit(unit);
  EXPECT_TRUE(HasEdge(first, kill, SCBundleEdgeKind::Special));
  EXPECT_TRUE(HasEdge(kill, second, SCBundleEdgeKind::Special));
}

// A block too long to order as a whole is cut into pieces of 4,096 nodes, 9,000 into two, each closed by an
// instruction that writes nothing. A piece takes in the instruction after it while that one reads the result before
// it through the previous results. What a piece leaves open waits for its boundary; the next piece waits for it.
TEST_F(BundleSchedulerTest, ALongBlockIsOrderedInPiecesOfFourThousandNodes) {
  compiler->Options().Set(Option::Schedule);
  constexpr u32 kCount = 9000;
  constexpr u32 kPiece = SCBundleScheduler::kSegmentSize;
  SCBlock* const block = StraightBlock();
  std::vector<SCInst*> insts;
  for (u32 i = 0; i < kCount; ++i) {
    insts.push_back(i == kPiece ? Add(block, kChannelsX, insts.back(), nullptr)
                                : Add(block, kChannelsX, nullptr, nullptr));
  }
  insts[kPiece]->Operand(1).readsPreviousResult = true;
  ASSERT_EQ(Build(block), SCError::None);

  std::vector<SCInst*> boundaries;
  for (const SCBundleNode* node : Scheduler().Nodes()) {
    if (node->inst->Is(IrOp::Undefined)) boundaries.push_back(node->inst);
  }
  ASSERT_EQ(boundaries.size(), kCount / kPiece);
  for (SCInst* boundary : boundaries) EXPECT_TRUE(boundary->WrittenChannels().Empty());
  EXPECT_EQ(boundaries[0]->Prev(), insts[kPiece]);
  EXPECT_EQ(boundaries[1]->Prev(), insts.back());
  EXPECT_TRUE(HasEdge(insts[0], boundaries[0], SCBundleEdgeKind::Order));
  EXPECT_FALSE(HasEdge(insts[kPiece - 1], boundaries[0], SCBundleEdgeKind::Order));  // Its reader is in the piece.
  EXPECT_TRUE(HasEdge(insts[kPiece], boundaries[0], SCBundleEdgeKind::Order));
  EXPECT_FALSE(HasEdge(boundaries[0], insts[kPiece], SCBundleEdgeKind::Order));
  EXPECT_TRUE(HasEdge(boundaries[0], insts[kPiece + 1], SCBundleEdgeKind::Order));
  EXPECT_TRUE(HasEdge(insts[kPiece + 1], boundaries[1], SCBundleEdgeKind::Order));
  EXPECT_TRUE(HasEdge(boundaries[0], insts.back(), SCBundleEdgeKind::Order));
  EXPECT_FALSE(HasEdge(boundaries[0], boundaries[1], SCBundleEdgeKind::Order));
}

TEST_F(BundleSchedulerTest, DeadResultsWaitForNothing) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const kept = Add(block, kAllChannels, nullptr, nullptr);
  keepResults = false;
  SCInst* const a = Add(block, kAllChannels, kept, kept);
  SCInst* const dead = Add(block, kAllChannels, a, a);
  keepResults = true;
  SCInst* const reader = Add(block, kAllChannels, kept, kept);
  ASSERT_EQ(Build(block), SCError::None);
  EXPECT_TRUE(NodeOf(dead)->predecessors.empty());
  EXPECT_TRUE(NodeOf(a)->predecessors.empty());
  EXPECT_TRUE(HasEdge(kept, reader, SCBundleEdgeKind::Data));
  EXPECT_EQ(NodeOf(kept)->successors.size(), 2u);  // The reader's two sources.
}

// An instruction that an earlier pass left dead in the block takes no group: the stripped block loses it, where the
// marker and what the hardware places itself stay.
TEST_F(BundleSchedulerTest, AnInstructionLeftDeadInTheBlockIsNotKept) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const kept = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const dead = Add(block, kAllChannels, kept, kept);
  dead->Clear(InstFlag::Live);
  SCInst* const reader = Add(block, kAllChannels, kept, kept);
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*block); }), SCError::None) << PrintUnit(unit);
  EXPECT_FALSE(dead->IsLinked()) << PrintUnit(unit);
  for (const SCInst* inst : {kept, reader}) EXPECT_EQ(inst->Block(), block) << PrintUnit(unit);
}

// ---- Priorities and limits

// Fetches that wait for one another count levels, and so does the instruction that gives the first its address; the
// hardware runs a limited number of them, and names at most 256 resources. The older chips chain fewer fetches.
TEST_F(BundleSchedulerTest, FetchChainsAndResourcesAreBounded) {
  struct Case {
    u32 generation;
    u32 chain;
    i32 resource;
    SCError error;
  };
  const Case cases[] = {
      {6, 15, 0, SCError::None},           {6, 16, 0, SCError::FetchDepthLimit}, {1, 3, 0, SCError::None},
      {1, 4, 0, SCError::FetchDepthLimit}, {6, 1, 255, SCError::None},           {6, 1, 256, SCError::ResourceLimit},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "generation " << test.generation << ", chain " << test.chain);
    Bench fixture(test.generation);
    fixture.compiler->Options().Set(Option::Schedule);
    SCBlock* const block = fixture.StraightBlock();
    SCInst* value = fixture.Add(block, kAllChannels, nullptr, nullptr);
    for (u32 i = 0; i < test.chain; ++i) value = fixture.Sample(block, value, test.resource);
    EXPECT_EQ(fixture.Build(block), test.error);
  }
}

// The groups that the scheduler forms may use the registers that a thread keeps once its group's size is known.
TEST_F(BundleSchedulerTest, TheGroupRegisterBudgetIsTheThreadsTemporaries) {
  Scheduler();
  u32 temporaries = 0;
  ASSERT_EQ(compiler->Try([&] { temporaries = Target().GetMaxTempRegisters(); }), SCError::None);
  EXPECT_EQ(temporaries, kRegisterPool);
  EXPECT_EQ(Target().GroupSettings().registerBudget, temporaries);
  EXPECT_EQ(limits.generalRegisters, temporaries);
  EXPECT_EQ(Scheduler().FreeRegisters().size(), temporaries);
}

// A block gives out only registers that the unit lets values take and that no later block reads: one that an input
// holds for the whole program is not among them.
TEST_F(BundleSchedulerTest, ABlockGivesOutOnlyTheRegistersThatTheUnitLetsValuesTake) {
  constexpr u32 kInputRegister = 3;
  SCBlock* const block = StraightBlock();
  Add(block, kAllChannels, nullptr, nullptr);
  ASSERT_GT(unit.freeRegisters.size(), kInputRegister + 1);
  unit.freeRegisters.Clear(kInputRegister);
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*block); }), SCError::None) << PrintUnit(unit);
  EXPECT_FALSE(Scheduler().FreeRegisters().Test(kInputRegister));
  EXPECT_TRUE(Scheduler().FreeRegisters().Test(kInputRegister + 1));
}

// A two-source word leaves its clause temporary unwritten: only the group after it reads the result, through the
// previous results. A value whose last reader lands further on moves to a general register, or takes one when its
// register is chosen as that reader is placed; a three-source result, which its word writes, keeps the clause
// temporary, unless a fetch, whose clause has none, reads it.
TEST(BundleSchedulerRegisters, AClauseTemporaryReadPastTheNextGroupTakesAGeneralRegister) {
  struct Case {
    IrOp op;
    i32 readCycle;  // The writer is placed in cycle 2.
    bool assignedWhenPlaced;
    bool keepsClauseTemporary;
    bool fetched = false;  // A sample reads it, in the next group.
  };
  const Case cases[] = {
      {IrOp::Mov, 3, true, true},   {IrOp::Mov, 4, true, false},        {IrOp::FAdd, 7, true, false},
      {IrOp::FMad, 4, true, true},  {IrOp::Mov, 3, false, true},        {IrOp::Mov, 4, false, false},
      {IrOp::FMad, 5, false, true}, {IrOp::FMad, 3, true, false, true}, {IrOp::Mov, 3, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.op) << " read in cycle " << c.readCycle
                                    << (c.assignedWhenPlaced ? "" : ", its register chosen then")
                                    << (c.fetched ? ", by a sample" : ""));
    Bench bench;
    SCBlock* const block = bench.StraightBlock();
    SCInst* const a = bench.Add(block, kAllChannels, nullptr, nullptr);
    const u32 sources = c.op == IrOp::Mov ? 1 : c.op == IrOp::FAdd ? 2 : 3;
    std::vector<SCInst*> reads(sources, a);
    SCInst* const value = bench.Op(block, c.op, ChannelSet::Of(0u, 1u), {});
    for (u32 k = 1; k <= sources; ++k) value->SetSrcDef(k, reads[k - 1]);
    if (c.fetched) {
      bench.Sample(block, value);
    } else {
      bench.Add(block, kAllChannels, value, value);
    }
    ASSERT_EQ(bench.Build(block), SCError::None) << bench.compiler->LastFailure();
    SCBundleNode* node = nullptr;
    for (SCBundleNode* candidate : bench.Scheduler().Nodes()) {
      if (candidate->inst == value) node = candidate;
    }
    ASSERT_NE(node, nullptr);
    const i32 general = i32(bench.limits.generalRegisters);
    value->Dst().regType = RegType::Rt;
    if (c.assignedWhenPlaced) {
      value->Dst().regNum = general + 1;
      value->Set(InstFlag::TargetDstReg);
    }
    node->scheduledCycle = 2;
    node->pendingReaders = {};
    ASSERT_EQ(bench.compiler->Try([&] { bench.Scheduler().ReleaseRegisterChannel(*node, c.readCycle); }), SCError::None)
        << bench.compiler->LastFailure();
    EXPECT_TRUE(value->Has(InstFlag::TargetDstReg));
    if (c.keepsClauseTemporary) {
      EXPECT_EQ(value->DstType(), RegType::Rt);
      EXPECT_EQ(value->Dst().regNum, c.assignedWhenPlaced ? general + 1 : general);
    } else {
      EXPECT_EQ(value->DstType(), RegType::Temp);
      EXPECT_GE(value->Dst().regNum, 0);
      EXPECT_LT(value->Dst().regNum, general);
    }
  }
}

TEST_F(BundleSchedulerTest, HeightsAndReadyOrder) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* const a = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const b = Add(block, kAllChannels, a, a);
  SCInst* const c = Add(block, kAllChannels, b, b);
  SCInst* const d = Add(block, kAllChannels, nullptr, nullptr);
  Add(block, kAllChannels, c, d);
  ASSERT_EQ(Build(block), SCError::None);
  SCBundleScheduler& scheduler = Scheduler();
  EXPECT_EQ(NodeOf(a)->height, 4u);
  EXPECT_EQ(NodeOf(d)->height, 2u);
  // In latency mode the longer path goes first; equal nodes keep program order.
  EXPECT_GT(scheduler.ComparePriority(*NodeOf(a), *NodeOf(d)), 0);
  EXPECT_LT(scheduler.ComparePriority(*NodeOf(d), *NodeOf(a)), 0);
  EXPECT_EQ(scheduler.ComparePriority(*NodeOf(a), *NodeOf(a)), 0);
  // Scheduling `c` frees all of `b`'s channels and takes four of its own.
  EXPECT_EQ(SCBundleScheduler::RegisterDelta(const_cast<SCBundleNode&>(*NodeOf(c))), 0);
  EXPECT_EQ(NodeOf(b)->pendingReaders, (std::array<u32, 4>{2, 2, 2, 2}));
}

// ---- Scheduling a block

// Random blocks of one- and more-channel operations that read earlier results, values of an earlier block and the
// constant file, extend earlier values and write an ordered resource, on generation 6 and on generation 1 (which has
// fewer fetch levels). Every group that the scheduler forms issues by the independent checker; every instruction
// comes after those it must wait for, a reader of a result in a later group, and after its sources in the block; no
// instruction is lost; and no register channel that the scheduler gave out is written while an earlier value in it is
// still to be read. A partial write that the scheduler gives a register writes into the register of the value that it
// extends, and some chains do.
TEST_F(BundleSchedulerTest, ScheduledGroupsIssueAndKeepTheirDependences) {
  // QOR_SCHEDULER_SEED and QOR_SCHEDULER_ROUNDS run other programs than CI's.
  const auto setting = [](const char* name, u32 fallback) {
    const char* const text = std::getenv(name);
    return text ? u32(std::stoul(text)) : fallback;
  };
  std::mt19937 random(setting("QOR_SCHEDULER_SEED", 26145));
  const u32 rounds = setting("QOR_SCHEDULER_ROUNDS", 30);
  for (const auto& [generation, allocates] : {std::pair{6u, false}, {1u, false}, {6u, true}, {1u, true}}) {
    u32 chainsInOneRegister = 0;
    u32 replacedReads = 0;
    for (u32 round = 0; round < rounds; ++round) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (allocates ? " with" : " without")
                                      << " registers, round " << round);
      Bench fixture(generation);
      fixture.compiler->Retry().Settings().scheduleAllocatesRegisters = allocates;
      fixture.compiler->Options().Set(Option::Schedule);
      // Merging partial writes takes effect only where the scheduler gives registers.
      fixture.compiler->Options().Set(Option::ScheduleMergesPartialWrites, allocates);
      std::vector<SCInst*> values(1);
      SCBlock* const block = fixture.BlockAfterAnother(values[0]);
      std::vector<SCInst*> resourceWrites;
      // Each source reads only channels that its value holds, in every position that the reader writes.
      const auto readDefined = [&](SCInst* inst) {
        for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
          const SCInst* const def = inst->GetSrcDef(k);
          if (!def) continue;
          ChannelSet defined;
          for (const SCInst* x = def; x; x = x->GetExtraSrcDef()) defined |= x->WrittenChannels();
          std::vector<u32> held;
          for (u32 channel : defined) held.push_back(channel);
          Swizzle swizzle = Swizzle::Unused();
          for (u32 position : inst->WrittenChannels()) swizzle.Set(position, held[random() % held.size()]);
          inst->SetSwizzle(k, swizzle);
        }
        return inst;
      };
      const u32 count = 4 + random() % 30;
      for (u32 i = 0; i < count; ++i) {
        SCInst* const a = values[random() % values.size()];
        SCInst* const b = values[random() % values.size()];
        const ChannelSet written =
            random() % 2 ? ChannelSet::Of(random() % 4) : ChannelSet::FromBits(1 + random() % 15);
        switch (random() % 6) {
          case 0: values.push_back(readDefined(fixture.PartialWrite(block, written, a, b))); break;
          case 1: {
            SCInst* const write = readDefined(fixture.Add(block, written, a, b));
            write->SetOperandReg(0, RegType::Array, 3);
            write->Set(InstFlag::DstIsSymbol);
            resourceWrites.push_back(write);
            break;
          }
          case 2: values.push_back(readDefined(fixture.Op(block, IrOp::FMadLegacy, written, {a, b, a}))); break;
          case 3: {
            SCInst* const scaled = fixture.Add(block, written, a, nullptr, Swizzle(random() % 4, random() % 4, 0, 1));
            scaled->SetOperandReg(2, RegType::FloatConst, i32(random() % 3));
            values.push_back(readDefined(scaled));
            break;
          }
          default: values.push_back(readDefined(fixture.Add(block, written, a, b))); break;
        }
      }
      // What must come after what, read off the program before the scheduler sees it: a reader in a later group,
      // an extension or a later writer of the resource not in an earlier one.
      std::vector<std::tuple<const SCInst*, const SCInst*, bool>> waits;
      const auto mustWait = [&](const SCInst* from, const SCInst* to, bool later) {
        if (from->Block() == block) waits.emplace_back(from, to, later);
      };
      for (SCInst* inst : block->Insts()) {
        for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
          for (u32 channel : inst->GetSwizzle(k).ChannelsRead()) {
            const SCInst* writer = inst->GetSrcDef(k);
            while (writer && !writer->WrittenChannels().Has(channel)) writer = writer->GetExtraSrcDef();
            if (writer) mustWait(writer, inst, true);
          }
        }
        if (inst->HasExtraSrc()) mustWait(inst->GetExtraSrcDef(), inst, false);
      }
      for (u32 i = 0; i + 1 < resourceWrites.size(); ++i) {
        mustWait(resourceWrites[i], resourceWrites[i + 1], true);
        for (SCInst* reader : block->Insts()) {
          if (reader->GetSrcDef(1) == resourceWrites[i]) mustWait(reader, resourceWrites[i + 1], false);
        }
      }
      std::set<const SCInst*> program;
      for (SCInst* inst : block->Insts()) program.insert(inst);
      // The instruction that computes each channel that each source reads.
      const auto producerOf = [](const SCInst* def, u32 channel) {
        while (def && !def->WrittenChannels().Has(channel)) def = def->GetExtraSrcDef();
        return def;
      };
      std::map<std::pair<const SCInst*, u32>, const SCInst*> sourceDefs;
      std::map<std::tuple<const SCInst*, u32, u32>, const SCInst*> producers;
      for (const SCInst* inst : block->Insts()) {
        for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
          sourceDefs[{inst, k}] = inst->GetSrcDef(k);
          for (u32 channel : inst->GetSwizzle(k).ChannelsRead())
            producers[{inst, k, channel}] = producerOf(inst->GetSrcDef(k), channel);
        }
      }

      ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().ScheduleBlock(*block); }), SCError::None)
          << PrintUnit(fixture.unit);
      // Copies may join the program.
      std::set<const SCInst*> scheduled;
      for (SCInst* inst : block->Insts()) {
        if (program.count(inst) || !inst->Is(IrOp::Mov)) scheduled.insert(inst);
      }
      EXPECT_EQ(scheduled, program) << "instructions lost or gained";
      ExpectDefinitionsFirst(*block);

      const auto groups = group_check::GroupsOf(*block);
      std::map<const SCInst*, u32> groupOf;
      std::array<const SCInst*, 5> previous{};
      for (u32 g = 0; g < groups.size(); ++g) {
        for (const SCInst* inst : groups[g]) {
          if (inst) groupOf[inst] = g;
        }
        // The checker tells registers apart by their values: it holds only until the scheduler shares registers.
        if (!allocates) {
          EXPECT_TRUE(group_check::GroupFits(generation, groups[g], previous))
              << "group " << g << "\n"
              << [&] {
                   std::string text;
                   for (const SCInst* inst : groups[g]) text += inst ? PrintInst(inst) + "\n" : "-\n";
                   text += "after\n";
                   for (const SCInst* inst : previous) text += inst ? PrintInst(inst) + "\n" : "-\n";
                   return text;
                 }();
        }
        previous = groups[g];
      }
      for (const auto& [from, to, later] : waits) {
        ASSERT_TRUE(groupOf.count(from) && groupOf.count(to));
        if (later) {
          EXPECT_LT(groupOf[from], groupOf[to]) << from->Id() << " before " << to->Id();
        } else {
          EXPECT_LE(groupOf[from], groupOf[to]) << from->Id() << " not after " << to->Id();
        }
      }
      // A channel of a value in a register that the scheduler chose lives from its group to the group of its last
      // reader; no other write of that channel comes in between.
      std::map<std::pair<const SCInst*, u32>, u32> lastRead;
      const auto read = [&](const SCInst* def, u32 channel, const SCInst* reader) {
        for (; def && !def->WrittenChannels().Has(channel); def = def->GetExtraSrcDef()) {
        }
        if (def) lastRead[{def, channel}] = std::max(lastRead[{def, channel}], groupOf[reader]);
      };
      for (const SCInst* inst : block->Insts()) {
        for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
          for (u32 channel : inst->GetSwizzle(k).ChannelsRead()) read(inst->GetSrcDef(k), channel, inst);
        }
      }
      for (const SCInst* a : block->Insts()) {
        if (!a->Has(InstFlag::TargetDstReg) || a->DstType() != RegType::Temp) continue;
        for (const SCInst* b : block->Insts()) {
          if (b == a || !b->Has(InstFlag::TargetDstReg) || b->DstType() != RegType::Temp ||
              b->Dst().regNum != a->Dst().regNum || groupOf[b] <= groupOf[a]) {
            continue;
          }
          for (u32 channel : a->WrittenChannels() & b->WrittenChannels()) {
            const auto last = lastRead.find({a, channel});
            if (last == lastRead.end()) continue;
            EXPECT_GE(groupOf[b], last->second)
                << b->Id() << " overwrites " << a->Id() << " in r" << a->Dst().regNum << [&] {
                     std::string text;
                     for (const SCInst* inst : block->Insts())
                       text += std::to_string(groupOf[inst]) + " " + PrintInst(inst) + "\n";
                     return text;
                   }();
          }
        }
      }
      // A source that now reads a later member of its value's chain finds the same producer on every channel.
      const auto extends = [](const SCInst* value, const SCInst* def) {
        for (value = value ? value->GetExtraSrcDef() : nullptr; value; value = value->GetExtraSrcDef()) {
          if (value == def) return true;
        }
        return false;
      };
      for (const auto& [source, def] : sourceDefs) {
        const auto& [inst, k] = source;
        if (!inst->IsLive() || !extends(inst->GetSrcDef(k), def)) continue;
        ++replacedReads;
        for (u32 channel : inst->GetSwizzle(k).ChannelsRead()) {
          EXPECT_EQ(producerOf(inst->GetSrcDef(k), channel), (producers[{inst, k, channel}])) << PrintInst(inst);
        }
      }
      for (const SCInst* extension : block->Insts()) {
        const SCInst* const previous = extension->HasExtraSrc() ? extension->GetExtraSrcDef() : nullptr;
        if (!previous || previous->Block() != block) continue;
        const bool extensionFixed = extension->Has(InstFlag::TargetDstReg);
        EXPECT_EQ(extensionFixed, previous->Has(InstFlag::TargetDstReg)) << PrintInst(extension);
        if (!extensionFixed || !previous->Has(InstFlag::TargetDstReg)) continue;
        EXPECT_EQ(extension->Dst().regNum, previous->Dst().regNum) << PrintInst(extension);
        ++chainsInOneRegister;
      }
    }
    if (allocates) {
      EXPECT_GT(chainsInOneRegister, 0u) << "generation " << generation;
      EXPECT_GT(replacedReads, 0u) << "generation " << generation;
    } else {
      EXPECT_EQ(replacedReads, 0u) << "generation " << generation;
    }
  }
}

// ---- Rewriting a reduction

// A four-term dot product that the open group cannot take gives its last product to a multiply in a free channel and
// becomes the three-term one that adds the multiply: it keeps its node, its destination and its other products.
// Once the run's rewrites reach the budget, a reduction stays as it is.
TEST_F(BundleSchedulerTest, AReductionGivesAProductToAPieceWithinTheRewriteBudget) {
  SCBlock* const block = StraightBlock();
  SCInst* const a = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const b = Add(block, kAllChannels, nullptr, nullptr);
  SCInst* const dot = Op(block, IrOp::Dot4Legacy, kChannelsX, {a, b}, Swizzle(kX, kY, kZ, kW));
  ASSERT_EQ(Build(block), SCError::None);
  SCBundleNode* const node = const_cast<SCBundleNode*>(NodeOf(dot));
  ASSERT_NE(node, nullptr);
  const SCInstOperand destination = dot->Dst();
  const size_t nodesBefore = Scheduler().Nodes().size();

  compiler->limits.rewrites = 0;
  EXPECT_EQ(Scheduler().RewriteOperation(*node), nullptr);
  EXPECT_EQ(dot->Opcode(), IrOp::Dot4Legacy);
  EXPECT_EQ(Scheduler().Nodes().size(), nodesBefore);

  compiler->limits.rewrites = 1;
  SCBundleNode* piece = nullptr;
  ASSERT_EQ(compiler->Try([&] { piece = Scheduler().RewriteOperation(*node); }), SCError::None);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->inst->Opcode(), IrOp::FMulLegacy);
  EXPECT_EQ(piece->inst->GetSrcDef(1), a);
  EXPECT_EQ(piece->inst->GetSwizzle(1)[piece->inst->WrittenChannels().First()], kW);
  EXPECT_EQ(dot->Opcode(), IrOp::Op159);
  EXPECT_EQ(NodeOf(dot), node);
  EXPECT_EQ(dot->Dst().regType, destination.regType);
  EXPECT_EQ(dot->Dst().regNum, destination.regNum);
  EXPECT_EQ(dot->WrittenChannels(), kChannelsX);
  EXPECT_EQ(dot->GetSrcDef(1), a);
  EXPECT_EQ(dot->GetSrcDef(2), b);
  EXPECT_EQ(dot->GetSwizzle(1), Swizzle(kX, kY, kZ, Swizzle::kUnused));
  EXPECT_EQ(dot->GetSrcDef(3), piece->inst);
  EXPECT_TRUE(HasEdge(piece->inst, dot, SCBundleEdgeKind::Data));

  // The budget is spent: the three-term product has a rewrite, but gets none.
  EXPECT_EQ(Scheduler().RewriteOperation(*node), nullptr);
  EXPECT_EQ(dot->Opcode(), IrOp::Op159);
}

// A reduction that reads constants is rewritten only where the clause's constant-cache windows can hold them: with
// both windows taken by other buffers, it keeps its form.
TEST_F(BundleSchedulerTest, AReductionWhoseConstantsFindNoWindowIsNotRewritten) {
  for (const bool windowsTaken : {false, true}) {
    SCOPED_TRACE(windowsTaken ? "both windows taken" : "a window holds the constants");
    Bench bench;
    SCInst* x = nullptr;
    SCBlock* const block = bench.BlockAfterAnother(x);
    const auto constants = [&](u32 buffer, u32 index) {
      SCInst* const read = SCCreateInst(bench.unit, IrOp::SecondaryResult);
      read->SetOperandReg(0, RegType::Kc, i32(index));
      read->ConstantCache() = {buffer, index};
      read->mask = kAllChannels;
      block->AppendInst(read);
      return read;
    };
    SCInst* const first = constants(0, 0);
    SCInst* const second = constants(1, 64);
    SCInst* const readsFirst = bench.Add(block, kChannelsX, x, first);
    SCInst* const readsSecond = bench.Add(block, ChannelSet::Of(kY), x, second);
    SCInst* const third = windowsTaken ? constants(2, 128) : constants(0, 1);
    SCInst* const dot = bench.Op(block, IrOp::Dot4Legacy, kChannelsX, {x, third}, Swizzle(kX, kY, kZ, kW));
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);
    SCBundleScheduler& scheduler = bench.Scheduler();
    const auto node = [&](const SCInst* inst) { return const_cast<SCBundleNode*>(bench.NodeOf(inst)); };
    // The readers of the first two buffers take a window each, and the third read waits for its reader.
    const auto place = [&] {
      for (const SCInst* inst : {first, second, readsFirst, readsSecond, third}) scheduler.PlaceNode(*node(inst));
    };
    ASSERT_EQ(bench.compiler->Try(place), SCError::None) << PrintUnit(bench.unit);
    // The group closes; the clause, and its windows, go on.
    bench.Target().Model().Reset();
    bench.compiler->limits.rewrites = 1;
    SCBundleNode* piece = nullptr;
    ASSERT_EQ(bench.compiler->Try([&] { piece = scheduler.RewriteOperation(*node(dot)); }), SCError::None);
    EXPECT_EQ(piece == nullptr, windowsTaken) << PrintUnit(bench.unit);
    EXPECT_EQ(dot->Is(IrOp::Dot4Legacy), windowsTaken);
  }
}

// A dot product of pairs whose second product and its addend (a weight of one) go to a multiply-add piece is left the
// multiply-add of its first product and the piece, of the same kind as the piece: legacy or not.
TEST_F(BundleSchedulerTest, ADotProductOfPairsGivesItsLastProductAndAddendToAMultiplyAdd) {
  for (const auto& [dotOp, madOp] :
       {std::pair{IrOp::DotPairsLegacy, IrOp::FMadLegacy}, std::pair{IrOp::DotPairs, IrOp::FMad}}) {
    SCOPED_TRACE(InfoOf(dotOp).name);
    Bench bench;
    SCBlock* const block = bench.StraightBlock();
    const auto weight = [&](float value) {
      SCInst* const literal = SCCreateInst(bench.unit, IrOp::Literal);
      literal->SetOperandReg(0, RegType::FloatLiteral, i32(literal->Id()));
      for (u32 channel = 0; channel < kNumChannels; ++channel) {
        literal->Literal().Set(channel, {LiteralKind::Float, std::bit_cast<u32>(value)});
      }
      return literal;
    };
    SCInst* const a = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const b = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const c = bench.Add(block, kAllChannels, nullptr, nullptr);
    // a.x * b.x + a.y * 2 + c.z * 1 + c.w * 0
    SCInst* const dot =
        bench.Op(block, dotOp, kChannelsX, {a, b, a, weight(2), c, weight(1), c, weight(0)}, Swizzle::Identity());
    ASSERT_EQ(bench.Target().Model().GetReductionWidth(*dot), 1u);
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);
    SCBundleNode* const node = const_cast<SCBundleNode*>(bench.NodeOf(dot));
    ASSERT_NE(node, nullptr);
    const SCInstOperand destination = dot->Dst();
    bench.compiler->limits.rewrites = 1;
    SCBundleNode* piece = nullptr;
    ASSERT_EQ(bench.compiler->Try([&] { piece = bench.Scheduler().RewriteOperation(*node); }), SCError::None);
    ASSERT_NE(piece, nullptr) << PrintUnit(bench.unit);
    ASSERT_EQ(piece->inst->Opcode(), madOp) << PrintInst(piece->inst);
    const u32 channel = piece->inst->WrittenChannels().First();
    EXPECT_EQ(piece->inst->GetSrcDef(1), a);
    EXPECT_EQ(piece->inst->GetSwizzle(1)[channel], kY);
    EXPECT_EQ(piece->inst->GetSrcDef(3), c);
    EXPECT_EQ(piece->inst->GetSwizzle(3)[channel], kZ);

    ASSERT_EQ(dot->Opcode(), madOp) << PrintInst(dot);
    EXPECT_EQ(bench.NodeOf(dot), node);
    EXPECT_EQ(dot->Dst().regType, destination.regType);
    EXPECT_EQ(dot->Dst().regNum, destination.regNum);
    EXPECT_EQ(dot->WrittenChannels(), kChannelsX);
    EXPECT_EQ(dot->GetSrcDef(1), a);
    EXPECT_EQ(dot->GetSrcDef(2), b);
    EXPECT_EQ(dot->GetSwizzle(1)[kX], kX);
    EXPECT_EQ(dot->GetSwizzle(2)[kX], kX);
    EXPECT_EQ(dot->GetSrcDef(3), piece->inst);
    EXPECT_EQ(dot->GetSwizzle(3)[kX], channel);
    EXPECT_TRUE(bench.HasEdge(piece->inst, dot, SCBundleEdgeKind::Data));
  }
}

// A multiply-add whose product a piece computes keeps the add: the piece's channel plus its addend, with the addend's
// modifiers, the previous value, the destination and the node. Only a plain product of the one product that the
// multiply-add computes in all its channels is taken.
TEST_F(BundleSchedulerTest, AMultiplyAddWhosePieceTakesItsProductIsLeftTheAdd) {
  struct Case {
    const char* name;
    IrOp partner;
    ChannelSet channels;
    Swizzle products;  // Of both factors.
    bool rewritten;
  };
  const Case cases[] = {
      {"legacy product", IrOp::FMulLegacy, kChannelsX, Swizzle(kZ, 4, 4, 4), true},
      {"product 52", IrOp::FMul52, kChannelsX, Swizzle(kZ, 4, 4, 4), true},
      {"product 100", IrOp::Op100, kChannelsX, Swizzle(kZ, 4, 4, 4), true},
      {"one product in two channels", IrOp::FMulLegacy, kChannelsXY, Swizzle(kZ, kZ, 4, 4), true},
      {"two products", IrOp::FMulLegacy, kChannelsXY, Swizzle(kX, kY, 4, 4), false},
      {"a product with its addend", IrOp::FMadLegacy, kChannelsX, Swizzle(kZ, 4, 4, 4), false},
      {"an IEEE product", IrOp::FMul, kChannelsX, Swizzle(kZ, 4, 4, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    SCBlock* const block = bench.StraightBlock();
    SCInst* const a = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const b = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const addend = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const previous = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const mad = bench.Op(block, IrOp::FMadLegacy, c.channels, {a, b, addend}, c.products);
    mad->SetSwizzle(3, Swizzle(kW, kW, 4, 4));
    mad->Operand(3).neg = true;
    mad->AddExtraSrc(previous);
    mad->ClearSwizzlesOfUnwrittenChannels();
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);
    SCBundleNode* const node = const_cast<SCBundleNode*>(bench.NodeOf(mad));
    ASSERT_NE(node, nullptr);
    const SCInstOperand destination = mad->Dst();

    // The piece computes the product of position x in channel y.
    SCInst* const piece = SCCreateInst(bench.unit, c.partner);
    piece->SetDstToOwnTemp();
    piece->mask = ChannelSet::Of(kY);
    const u32 factors = piece->GetNumFixedSrcs();
    for (u32 k = 1; k <= factors; ++k) {
      piece->SetOperandFrom(k, mad->Operand(k));
      piece->SetSwizzle(k, Swizzle(4, c.products[kX], 4, 4));
    }
    SCBundleNode* taken = nullptr;
    ASSERT_EQ(bench.compiler->Try([&] { taken = bench.Scheduler().RewriteWithPiece(*node, *piece, kX, kY); }),
              SCError::None);
    if (!c.rewritten) {
      EXPECT_EQ(taken, nullptr);
      EXPECT_EQ(mad->Opcode(), IrOp::FMadLegacy);
      EXPECT_FALSE(piece->IsLive());
      continue;
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->inst, piece);
    ASSERT_EQ(mad->Opcode(), IrOp::FAdd) << PrintInst(mad);
    EXPECT_EQ(bench.NodeOf(mad), node);
    EXPECT_EQ(mad->Dst().regType, destination.regType);
    EXPECT_EQ(mad->Dst().regNum, destination.regNum);
    EXPECT_EQ(mad->WrittenChannels(), c.channels);
    EXPECT_EQ(mad->GetSrcDef(1), piece);
    EXPECT_EQ(mad->GetSrcDef(2), addend);
    EXPECT_TRUE(mad->Operand(2).neg);
    EXPECT_FALSE(mad->Operand(1).neg);
    for (const u32 channel : c.channels) {
      EXPECT_EQ(mad->GetSwizzle(1)[channel], kY) << channel;
      EXPECT_EQ(mad->GetSwizzle(2)[channel], kW) << channel;
    }
    EXPECT_EQ(mad->GetExtraSrcDef(), previous);
    EXPECT_TRUE(bench.HasEdge(piece, mad, SCBundleEdgeKind::Data));
  }
}

// A group may hold a value and the partial write that keeps it. A conversion from a double takes no slot and goes
// into the group behind its slots, so the extension, which takes one, would come first; the block puts the kept value
// before it.
TEST_F(BundleSchedulerTest, AGroupPutsAKeptValueBeforeItsExtension) {
  compiler->Options().Set(Option::Schedule);
  SCInst* outside = nullptr;
  SCBlock* const block = BlockAfterAnother(outside);
  SCInst* const wide = Add(block, kChannelsXY, outside, outside);
  SCInst* const narrowed = Op(block, IrOp::DToF, kChannelsX, {wide}, Swizzle(0, 1, 4, 4));
  SCInst* const extension = PartialWrite(block, ChannelSet::Of(kY), narrowed, outside);
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*block); }), SCError::None) << PrintUnit(unit);

  ASSERT_EQ(group_check::GroupsOf(*block).size(), 2u) << PrintUnit(unit);
  ASSERT_TRUE(narrowed->IsLinked() && extension->IsLinked()) << PrintUnit(unit);
  ExpectDefinitionsFirst(*block);
}

// A clause that fills up ends the group before the next one, while nodes wait in the ready lists: every one of them
// still reaches a group of the block.
TEST_F(BundleSchedulerTest, AFullClauseLosesNoReadyInstruction) {
  compiler->Options().Set(Option::Schedule);
  SCInst* outside = nullptr;
  SCBlock* const block = BlockAfterAnother(outside);
  std::set<const SCInst*> program;
  for (u32 i = 0; i < 80; ++i) program.insert(Add(block, kAllChannels, outside, outside));
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*block); }), SCError::None) << PrintUnit(unit);

  std::set<const SCInst*> scheduled;
  u32 clauses = 0;
  for (const SCInst* inst : block->Insts()) {
    scheduled.insert(inst);
    if (inst->Has(InstFlag::GroupStart)) ++clauses;
  }
  EXPECT_GE(clauses, 2u) << "the block fills more than one clause";
  EXPECT_EQ(scheduled, program) << "instructions lost";
}

// A value of channel x in the block after another, extended in y by a write that reads a result of the value's group,
// so that the extension comes later than the value; the scheduler gives registers and merges partial writes, and
// schedules or keeps program order as `schedule` says.
struct ExtendedValue {
  SCBlock* block;
  SCInst* input;
  SCInst* first;
  SCInst* extension;
};

ExtendedValue ExtendAValue(Bench& bench, bool schedule) {
  bench.compiler->Retry().Settings().scheduleAllocatesRegisters = true;
  bench.compiler->Options().Set(Option::Schedule, schedule);
  bench.compiler->Options().Set(Option::ScheduleMergesPartialWrites);
  ExtendedValue value{};
  value.block = bench.BlockAfterAnother(value.input);
  value.first = bench.Add(value.block, kChannelsX, value.input, value.input);
  value.extension = bench.PartialWrite(value.block, ChannelSet::Of(kY), value.first,
                                       bench.Add(value.block, kChannelsX, value.input, value.input));
  return value;
}

// The last of six adds in x, each reading the one before, from the value's input: a read of it comes late.
SCInst* LateInX(Bench& bench, const ExtendedValue& value) {
  SCInst* late = value.input;
  for (u32 i = 0; i < 6; ++i) late = bench.Add(value.block, kChannelsX, late, late);
  return late;
}

// A read of channel x alone of the extended value, beside `late`.
SCInst* ReadXOf(Bench& bench, const ExtendedValue& value, SCInst* late) {
  SCInst* const reader = bench.Add(value.block, kChannelsX, value.first, late);
  reader->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  return reader;
}

// Where the scheduler gives registers and merges partial writes, a read of a chain member that is placed after the
// member extending it in their register reads the extension, which holds the same channel there; a read of a channel
// that the extension writes does not.
TEST_F(BundleSchedulerTest, AReadPlacedAfterItsValueIsExtendedReadsTheExtension) {
  const ExtendedValue value = ExtendAValue(*this, true);
  SCInst* const late = LateInX(*this, value);
  SCInst* const reader = ReadXOf(*this, value, late);
  // A read that names the channel that the extension writes stays with the value that it reads.
  SCInst* const wideReader = Add(value.block, kChannelsX, value.first, late);
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*value.block); }), SCError::None) << PrintUnit(unit);
  ASSERT_TRUE(value.extension->Has(InstFlag::TargetDstReg)) << PrintUnit(unit);
  EXPECT_EQ(value.extension->Dst().regNum, value.first->Dst().regNum) << PrintUnit(unit);
  EXPECT_EQ(reader->GetSrcDef(1), value.extension) << PrintUnit(unit);
  EXPECT_EQ(wideReader->GetSrcDef(1), value.first) << PrintUnit(unit);
}

// Kept in program order, a partial write that nothing reads is retired once the value that it extends is placed. It
// takes no register and extends nothing: a later read of a channel that the chain keeps reads the live extension
// before it, not the retired one.
TEST_F(BundleSchedulerTest, ARetiredExtensionIsNotReadInPlaceOfTheLiveOne) {
  const ExtendedValue value = ExtendAValue(*this, false);
  keepResults = false;
  SCInst* const unread = PartialWrite(value.block, ChannelSet::Of(kZ), value.extension, value.input);
  keepResults = true;
  SCInst* const reader = ReadXOf(*this, value, LateInX(*this, value));
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*value.block); }), SCError::None) << PrintUnit(unit);
  EXPECT_FALSE(unread->IsLive()) << PrintUnit(unit);
  EXPECT_EQ(reader->GetSrcDef(1), value.extension) << PrintUnit(unit);
  EXPECT_EQ(value.extension->Dst().regNum, value.first->Dst().regNum) << PrintUnit(unit);
}

// A partial write shares a register web with the value that it extends. When the write leaves its web for a register
// of its own, the block's readers still to come read a copy of that value, made in the block; the write itself,
// placed now, reads the value where it is. The value may lie outside the block, made in an earlier block or by the
// loop phi that the chain feeds, or be a value of the block that another write extends too, placed before.
TEST_F(BundleSchedulerTest, AWriteThatLeavesItsWebGivesTheValueItExtendsACopy) {
  enum class Previous { EarlierBlock, LoopPhi, ForkPlacedBefore };
  for (const Previous where : {Previous::EarlierBlock, Previous::LoopPhi, Previous::ForkPlacedBefore}) {
    SCOPED_TRACE(testing::Message() << "case " << int(where));
    Bench bench;
    SCInst* outside = nullptr;
    SCBlock* const block = bench.BlockAfterAnother(outside);
    SCInst* previous = outside;
    SCInst* phi = nullptr;
    if (where == Previous::LoopPhi) {
      block->AddEdge(block);
      phi = SCCreateInst(bench.unit, IrOp::Phi);
      phi->SetDstToOwnTemp();
      phi->SetSrcDef(1, outside);
      phi->numSrcs = 2;
      block->PrependInst(phi);
      previous = phi;
    } else if (where == Previous::ForkPlacedBefore) {
      previous = bench.Add(block, kAllChannels, outside, outside);
      bench.PartialWrite(block, ChannelSet::Of(kZ), previous, outside);
    }
    SCInst* const extension = bench.PartialWrite(block, ChannelSet::Of(kY), previous, previous);
    SCInst* const reader = bench.Add(block, kAllChannels, extension, extension);
    SCInst* const directReader = bench.Add(block, kChannelsX, previous, previous);
    if (phi) phi->SetSrcDef(2, reader);
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);

    SCBundleScheduler& scheduler = bench.Scheduler();
    SCBundleNode* extensionNode = nullptr;
    for (SCBundleNode* node : scheduler.Nodes()) extensionNode = node->inst == extension ? node : extensionNode;
    ASSERT_NE(extensionNode, nullptr);
    ASSERT_NE(extensionNode->web, nullptr);
    SCBundleNode* previousNode = nullptr;
    for (SCBundleNode* member : extensionNode->web->members) {
      previousNode = member->inst == previous ? member : previousNode;
    }
    ASSERT_NE(previousNode, nullptr) << "the extended value is no member of the write's web";
    if (where == Previous::ForkPlacedBefore) previousNode->scheduledCycle = 1;

    scheduler.InsertReady(*extensionNode);
    SCBundleNode* taken = nullptr;
    ASSERT_EQ(bench.compiler->Try([&] { taken = scheduler.BreakRegisterWeb(~0u); }), SCError::None);
    ASSERT_EQ(taken, extensionNode);
    ASSERT_EQ(extensionNode->web->members.size(), 1u);

    const SCBundleNode* copy = nullptr;
    for (const SCBundleNode* node : scheduler.Nodes()) {
      if (node->inst->Is(IrOp::Mov) && node->inst->GetSrcDef(1) == previous) copy = node;
    }
    ASSERT_NE(copy, nullptr) << PrintUnit(bench.unit);
    EXPECT_TRUE(bench.HasEdge(previous, copy->inst, SCBundleEdgeKind::Data));
    EXPECT_EQ(directReader->GetSrcDef(1), copy->inst);
    EXPECT_EQ(directReader->GetSrcDef(2), copy->inst);
    EXPECT_TRUE(bench.HasEdge(copy->inst, reader, SCBundleEdgeKind::Data));
    EXPECT_FALSE(bench.HasEdge(previous, reader, SCBundleEdgeKind::Data));
    EXPECT_FALSE(bench.HasEdge(previous, directReader, SCBundleEdgeKind::Data));
    // The write goes out now, before the copy: it keeps reading the value in its own register.
    EXPECT_EQ(extension->GetSrcDef(1), previous);
    EXPECT_TRUE(bench.HasEdge(previous, extension, SCBundleEdgeKind::Data));
    EXPECT_FALSE(bench.HasEdge(copy->inst, extension, SCBundleEdgeKind::Data));
  }
}

// On a chip with forwarding chains, a product or an add that reads the one product placed in the group being filled
// takes the channel across from it and reads the result through the forwarding path. The mark says which product
// source takes it: a multiply-add reads its addend there, and marks both; a move that feeds the path is marked too.
// (The options table makes forwarding chains valid on none of these generations, so the forwarding is asked for
// itself.)
TEST_F(BundleSchedulerTest, AReaderOfAProductInTheSameGroupTakesItThroughTheForwardingPath) {
  constexpr Flags<InstFlag> kA = InstFlag::ForwardedSrcA, kB = InstFlag::ForwardedSrcB;
  struct Case {
    IrOp reader;
    u32 source;  // That reads the product.
    bool moveProducer;
    bool producerPlacedNow;
    bool forwards;
    Flags<InstFlag> marks;
  };
  const Case cases[] = {
      {IrOp::FAdd, 1, false, true, true, kA},
      {IrOp::FAdd, 2, false, true, true, kB},
      {IrOp::FMul, 1, false, true, true, kA},
      {IrOp::FMulLegacy, 2, false, true, true, kB},
      {IrOp::FMad, 3, false, true, true, kA | kB},
      {IrOp::FMadLegacy, 3, false, true, true, kA | kB},
      {IrOp::FAdd, 1, true, true, true, kA},
      {IrOp::FAdd, 1, false, false, false, {}},  // The product went out in an earlier group.
      {IrOp::FMax, 1, false, true, false, {}},   // Not a reader that the path feeds.
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "reader " << u32(test.reader) << ", source " << test.source
                                    << (test.moveProducer ? ", move" : "")
                                    << (test.producerPlacedNow ? "" : ", earlier"));
    Bench bench;
    bench.Target().SetForwardingChains(true);
    SCBlock* const block = bench.StraightBlock();
    SCInst* const other = bench.Add(block, kChannelsX, nullptr, nullptr);
    SCInst* const product = test.moveProducer ? bench.Op(block, IrOp::Mov, kChannelsX, {other})
                                              : bench.Op(block, IrOp::FMul, kChannelsX, {other, other});
    std::vector<SCInst*> sources(test.reader == IrOp::FMad || test.reader == IrOp::FMadLegacy ? 3 : 2, other);
    sources[test.source - 1] = product;
    SCInst* const reader = SCCreateInst(bench.unit, test.reader);
    reader->SetDstToOwnTemp();
    reader->mask = kChannelsX;
    reader->Set(InstFlag::Root);
    for (u32 k = 1; k <= sources.size(); ++k) reader->SetSrcDef(k, sources[k - 1]);
    block->AppendInst(reader);
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);

    SCBundleScheduler& scheduler = bench.Scheduler();
    SCBundleNode* const productNode = const_cast<SCBundleNode*>(bench.NodeOf(product));
    SCBundleNode* const readerNode = const_cast<SCBundleNode*>(bench.NodeOf(reader));
    ASSERT_NE(productNode, nullptr);
    ASSERT_NE(readerNode, nullptr);
    productNode->scheduledCycle = test.producerPlacedNow ? 1 : 0;
    bool forwarded = false;
    ASSERT_EQ(bench.compiler->Try([&] { forwarded = scheduler.ForwardFromSameGroup(*readerNode); }), SCError::None);
    EXPECT_EQ(forwarded, test.forwards);
    EXPECT_EQ(scheduler.Forwards(), test.forwards ? 1u : 0u);
    EXPECT_EQ(reader->flags & (kA | kB), test.marks);
    EXPECT_EQ(product->Has(InstFlag::ForwardedProducer), test.forwards && test.moveProducer);
  }
}

// Readies `node` while `busy` holds slot x of the open group, where the node's instruction does not fit, and gives
// what the scheduler selects then (null for nothing).
SCBundleNode* SelectPastABusySlotX(Bench& bench, SCInst* busy, SCBundleNode& node) {
  bench.Target().Model().PutInSlot(kX, busy);
  EXPECT_FALSE(bench.Target().Model().CanAddToGroup(*node.inst));
  bench.Scheduler().InsertReady(node);
  SCBundleNode* taken = nullptr;
  EXPECT_EQ(bench.compiler->Try([&] { taken = bench.Scheduler().SelectNode(~0u); }), SCError::None);
  return taken;
}

// On a chip with forwarding chains, a node of two channels that the open group has no room for may hand one channel
// to a piece that takes a free one, where the group is filled through the slot-swapping placement; a chip without
// them files the node for a later group instead.
TEST_F(BundleSchedulerTest, OnAForwardingChipANodeThatDoesNotFitGivesAChannelToAPiece) {
  for (const bool forwardingChains : {false, true}) {
    SCOPED_TRACE(testing::Message() << "forwarding chains " << forwardingChains);
    Bench bench;
    bench.compiler->Options().Set(Option::ScheduleSwapsSlots);
    bench.compiler->Options().Clear(Option::ScheduleRewritesOperations);
    bench.Target().SetForwardingChains(forwardingChains);
    SCBlock* const block = bench.StraightBlock();
    SCInst* const busy = bench.Add(block, kChannelsX, nullptr, nullptr);
    SCInst* const pair = bench.Add(block, ChannelSet::Of(kX, kY), nullptr, nullptr);
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);

    SCBundleNode* const pairNode = const_cast<SCBundleNode*>(bench.NodeOf(pair));
    ASSERT_NE(pairNode, nullptr);
    SCBundleNode* taken = nullptr;
    ASSERT_NO_FATAL_FAILURE(taken = SelectPastABusySlotX(bench, busy, *pairNode));
    if (!forwardingChains) {
      EXPECT_EQ(taken, nullptr);
      continue;
    }
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(taken, pairNode);
    // The piece computes y; the node keeps x, for a later group.
    EXPECT_EQ(taken->inst->WrittenChannels(), ChannelSet::Of(kY)) << PrintUnit(bench.unit);
    EXPECT_EQ(pair->WrittenChannels(), kChannelsX) << PrintUnit(bench.unit);
    EXPECT_EQ(bench.Scheduler().Nodes().back(), taken);
    EXPECT_NE(pairNode->list, nullptr);  // Still ready.
  }
}

// On a chip with forwarding chains, a composite reduction of two products that the open group has no room for gives
// a product to a piece at once, and the piece is taken; a chip without them files the reduction for the rewrites at
// the end of the cycle.
TEST_F(BundleSchedulerTest, OnAForwardingChipAReductionThatDoesNotFitIsRewrittenAtOnce) {
  for (const bool forwardingChains : {false, true}) {
    SCOPED_TRACE(testing::Message() << "forwarding chains " << forwardingChains);
    Bench bench;
    bench.compiler->Options().Set(Option::ScheduleRewritesOperations);
    bench.compiler->Options().Clear(Option::ScheduleSwapsSlots);
    bench.Target().SetForwardingChains(forwardingChains);
    SCBlock* const block = bench.StraightBlock();
    SCInst* const busy = bench.Add(block, kChannelsX, nullptr, nullptr);
    SCInst* const a = bench.Add(block, kAllChannels, nullptr, nullptr);
    SCInst* const dot = bench.Op(block, IrOp::Dot2AddLegacy, kChannelsX, {a, a, a});
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);

    SCBundleNode* const dotNode = const_cast<SCBundleNode*>(bench.NodeOf(dot));
    ASSERT_NE(dotNode, nullptr);
    SCBundleNode* taken = nullptr;
    ASSERT_NO_FATAL_FAILURE(taken = SelectPastABusySlotX(bench, busy, *dotNode));
    if (!forwardingChains) {
      EXPECT_EQ(taken, nullptr);
      continue;
    }
    ASSERT_NE(taken, nullptr) << PrintUnit(bench.unit);
    EXPECT_NE(taken, dotNode);
    EXPECT_TRUE(taken->inst->Is(IrOp::FMulLegacy, IrOp::FMadLegacy)) << PrintUnit(bench.unit);
    EXPECT_FALSE(dot->Is(IrOp::Dot2AddLegacy)) << PrintUnit(bench.unit);
  }
}

// A node that no group takes, even an empty one, and reads two clause temporaries in different registers reads the
// second through a copy, placed now in a group of its own. A clause temporary made in another block cannot stay one
// for this reader: it takes a general register, and no copy is needed.
TEST_F(BundleSchedulerTest, AClauseTemporaryOfAnotherBlockTakesAGeneralRegisterRatherThanACopy) {
  for (const bool secondOutside : {false, true}) {
    SCOPED_TRACE(testing::Message() << (secondOutside ? "second in another block" : "both in the block"));
    Bench bench;
    SCInst* outside = nullptr;
    SCBlock* const block = bench.BlockAfterAnother(outside);
    SCInst* const first = bench.Add(block, kChannelsX, nullptr, nullptr);
    SCInst* const second = secondOutside ? outside : bench.Add(block, kChannelsX, nullptr, nullptr);
    SCInst* const reader = bench.Add(block, kChannelsX, first, second);
    for (SCInst* value : {first, second}) value->Dst().regType = RegType::Rt;
    ASSERT_EQ(bench.compiler->Try([&] { bench.Scheduler().PrepareUnitFacts(); }), SCError::None);
    ASSERT_EQ(bench.Build(block), SCError::None) << PrintUnit(bench.unit);

    SCBundleNode* const readerNode = const_cast<SCBundleNode*>(bench.NodeOf(reader));
    ASSERT_NE(readerNode, nullptr);
    SCBundleNode* copy = nullptr;
    ASSERT_EQ(bench.compiler->Try([&] { copy = bench.Scheduler().CopyForEmptyBundle(*readerNode); }), SCError::None);
    EXPECT_EQ(first->DstType(), RegType::Rt);
    if (secondOutside) {
      EXPECT_EQ(copy, nullptr);
      EXPECT_EQ(second->DstType(), RegType::Temp);
      EXPECT_EQ(reader->GetSrcDef(2), second);
      continue;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(second->DstType(), RegType::Rt);
    EXPECT_EQ(reader->GetSrcDef(2), copy->inst);
    EXPECT_TRUE(bench.HasEdge(second, copy->inst, SCBundleEdgeKind::Data));
    EXPECT_TRUE(bench.HasEdge(copy->inst, reader, SCBundleEdgeKind::Data));
  }
}

// A value not yet given its register never shares one with a fixed clause temporary: the clause temporaries follow
// the general registers, so a reader of a fixed one and of a value numbered as far past the general registers reads
// two registers, and takes the second through a copy.
TEST_F(BundleSchedulerTest, AFixedClauseTemporaryIsNotTakenForAValueWithoutARegister) {
  SCBlock* const block = StraightBlock();
  SCInst* const fixed = Add(block, kChannelsX, nullptr, nullptr);
  SCInst* const loose = Add(block, kChannelsX, nullptr, nullptr);
  SCInst* const reader = Add(block, kChannelsX, fixed, loose);
  for (SCInst* value : {fixed, loose}) value->Dst().regType = RegType::Rt;
  ASSERT_EQ(compiler->Try([&] { Scheduler().PrepareUnitFacts(); }), SCError::None);
  fixed->Set(InstFlag::TargetDstReg);
  fixed->Dst().regNum = loose->Dst().regNum + i32(limits.generalRegisters);
  ASSERT_EQ(Build(block), SCError::None) << PrintUnit(unit);

  SCBundleNode* const readerNode = const_cast<SCBundleNode*>(NodeOf(reader));
  ASSERT_NE(readerNode, nullptr);
  SCBundleNode* copy = nullptr;
  ASSERT_EQ(compiler->Try([&] { copy = Scheduler().CopyForEmptyBundle(*readerNode); }), SCError::None);
  ASSERT_NE(copy, nullptr) << PrintUnit(unit);
  EXPECT_EQ(reader->GetSrcDef(1), fixed);
  EXPECT_EQ(reader->GetSrcDef(2), copy->inst);
  EXPECT_TRUE(HasEdge(copy->inst, reader, SCBundleEdgeKind::Data));
}

// A reader of the queue placed in the group just closed keeps reading the queue when the read at the queue's front
// leaves with that group, all of its channels read; otherwise it loses the mark. A store at the front is no such
// read: it leaves nothing in the queue for anyone, goes without counting as one, and the reader loses the mark.
TEST_F(BundleSchedulerTest, AStoreAtTheFrontOfTheQueueDoesNotKeepAReaderOnTheQueue) {
  for (const bool storeFirst : {false, true}) {
    SCOPED_TRACE(storeFirst ? "a store before the read" : "the read alone");
    Bench fixture;
    SCInst* outside = nullptr;
    SCBlock* const block = fixture.BlockAfterAnother(outside);
    SCInst* const store = storeFirst ? fixture.Op(block, IrOp::LdsWrite, kChannelsX, {outside, outside}) : nullptr;
    SCInst* const read = fixture.Op(block, IrOp::LdsRead, ChannelSet::Of(kY, kZ), {outside});
    fixture.Add(block, kChannelsX, read, read);
    ASSERT_EQ(fixture.compiler->Try([&] { fixture.Scheduler().ClassifyCopyChains(); }), SCError::None);
    SCInst* const queue = read->GetSrcDef(1);
    ASSERT_EQ(queue->DstType(), RegType::LdsQueue) << PrintUnit(fixture.unit);
    ASSERT_TRUE(read->IsSourceFromPrevious(1));
    ASSERT_EQ(fixture.Build(block), SCError::None) << PrintUnit(fixture.unit);
    SCBundleScheduler& scheduler = fixture.Scheduler();
    const auto node = [&](const SCInst* inst) { return const_cast<SCBundleNode*>(fixture.NodeOf(inst)); };
    const auto placeAndClose = [&] {
      if (store) scheduler.PlaceNode(*node(store));
      scheduler.PlaceNode(*node(queue));
      scheduler.InsertReady(*node(read));
      scheduler.PlaceNode(*node(read));
      scheduler.AdvanceCycle();
    };
    ASSERT_EQ(fixture.compiler->Try(placeAndClose), SCError::None) << PrintUnit(fixture.unit);
    EXPECT_EQ(read->IsSourceFromPrevious(1), !storeFirst) << PrintUnit(fixture.unit);
  }
}

// Three constant buffers read one after another fill both windows of a clause; the third opens a new clause, whose
// first group declares a window of its own, and no group reads through a window it did not declare.
TEST_F(BundleSchedulerTest, AThirdConstantBufferBreaksTheClause) {
  compiler->Options().Set(Option::Schedule);
  SCBlock* const block = StraightBlock();
  SCInst* value = Add(block, kChannelsX, nullptr, nullptr);
  std::vector<SCInst*> readers;
  for (u32 buffer = 0; buffer < 3; ++buffer) {
    SCInst* const read = SCCreateInst(unit, IrOp::SecondaryResult);
    read->SetOperandReg(0, RegType::Kc, i32(4 * buffer));
    read->ConstantCache() = {buffer, 4 * buffer};
    read->mask = kAllChannels;
    block->AppendInst(read);
    value = Add(block, kChannelsX, value, read);
    readers.push_back(value);
  }
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*block); }), SCError::None) << PrintUnit(unit);
  std::set<u32> windows;
  u32 clauses = 0;
  for (const SCInst* inst : block->Insts()) {
    if (inst->Has(InstFlag::GroupStart)) {
      ++clauses;
      windows.clear();
    }
    if (inst->Is(IrOp::SymbolDef) && inst->DstType() == RegType::Ck) {
      EXPECT_LT(u32(inst->Dst().regNum), SCTargetClassic::GetAccessWindowCount());
      EXPECT_TRUE(windows.insert(u32(inst->Dst().regNum)).second) << "a window declared twice in one clause";
    }
    if (inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::Kc) {
      ASSERT_NE(inst->GetSrcDef(1), nullptr);
      EXPECT_TRUE(windows.count(u32(inst->GetSrcDef(1)->Dst().regNum))) << "a read through a window of another clause";
    }
  }
  EXPECT_GE(clauses, 2u) << PrintUnit(unit);
}

}  // namespace
// ---- Index slots

// Reads through an index register wait for the load of their declaration's index in an earlier group, and no other
// load changes the index register between the two. Declarations of one index value share its load; one of another
// value waits for the slot until the registers that the first reaches have been read.
TEST_F(BundleSchedulerTest, ReadsThroughAnIndexRegisterFollowTheirLoadAndShareIt) {
  compiler->Options().Set(Option::Schedule);
  SCInst* outside = nullptr;
  SCBlock* const block = BlockAfterAnother(outside);
  const auto declare = [&](u32 channel) {
    SCInst* const declaration = SCCreateInst(unit, IrOp::SecondaryResult);
    declaration->SetOperandReg(0, RegType::InputIndexed, i32(declaration->Id()));
    declaration->SetSrcDef(1, outside);
    declaration->SetSwizzle(1, Swizzle::Replicate(channel));
    declaration->SecondaryResult().isIntegerIndex = true;
    block->AppendInst(declaration);
    return declaration;
  };
  SCInst* const first = declare(kX);
  SCInst* const sameIndex = declare(kX);
  SCInst* const otherIndex = declare(kY);
  const std::map<const SCInst*, const SCInst*> readers = {
      {Move(block, first), first}, {Move(block, otherIndex), otherIndex}, {Move(block, sameIndex), sameIndex}};
  ASSERT_EQ(compiler->Try([&] { Scheduler().ScheduleBlock(*block); }), SCError::None) << PrintUnit(unit);

  const auto isLoad = [](const SCInst* inst) { return inst->Is(IrOp::Op189, IrOp::Op190); };
  EXPECT_EQ(first->GetSrcDef(1), sameIndex->GetSrcDef(1)) << "one load serves one index value\n" << PrintUnit(unit);
  EXPECT_NE(first->GetSrcDef(1), otherIndex->GetSrcDef(1)) << PrintUnit(unit);
  u32 loads = 0;
  const SCInst* loaded = nullptr;  // The load that the index register holds, once its group has ended.
  const SCInst* pending = nullptr;
  for (const SCInst* inst : block->Insts()) {
    if (isLoad(inst)) {
      ++loads;
      EXPECT_EQ(inst->GetSrcDef(1), outside);
      pending = inst;
    }
    if (const auto reader = readers.find(inst); reader != readers.end()) {
      EXPECT_EQ(reader->second->GetSrcDef(1), loaded) << "read " << inst->Id() << " out of its load\n"
                                                      << PrintUnit(unit);
    }
    if (!inst->Has(InstFlag::JoinNext) && pending) loaded = std::exchange(pending, nullptr);
  }
  EXPECT_EQ(loads, 2u) << PrintUnit(unit);
}

}  // namespace qor::sc
