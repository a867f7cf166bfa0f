// Filling and closing the instruction groups of the earlier generations, against a group checker written out here
// from the hardware's rules: a vector slot writes its own channel, a group reads at most four constant-file values and
// four literal words, and its register reads must fit the three read cycles of each channel's bank under some choice
// of bank swizzles.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "common/grouped/read_cycles.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/compiler/grouped/group_checker.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using group_check::GroupFits;
constexpr u32 kTrans = group_check::kTransSlot;
constexpr u32 kGeneration = 6;

class GroupPackingTest : public testing::Test {
 protected:
  explicit GroupPackingTest(u32 generation = kGeneration)
      : generation_(generation), compiler{generation, SCStage::Pixel} {}

  SCTargetModel& Model() { return compiler->ClassicTarget().Model(); }

  // A value in a register, as an earlier instruction leaves it.
  SCInst* Value() {
    SCInst* const def = SCCreateInst(unit, IrOp::FAdd);
    def->SetDstToOwnTemp();
    return def;
  }
  SCInst* Literal(u32 value) {
    SCInst* const literal = SCCreateInst(unit, IrOp::Literal);
    literal->SetOperandReg(0, RegType::Literal, i32(literal->Id()));
    for (u32 channel = 0; channel < kNumChannels; ++channel)
      literal->Literal().Set(channel, {LiteralKind::Float, value});
    return literal;
  }
  // An instruction that writes `channel` from the given sources, each read in the channel `reads` names.
  SCInst* Op(IrOp op, u32 channel, std::initializer_list<std::pair<SCInst*, u32>> sources) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    inst->mask = ChannelSet::Of(channel);
    u32 k = 1;
    for (const auto& [def, read] : sources) {
      if (def) {
        inst->SetOperandDef(k, def);
      } else {
        inst->SetOperandReg(k, RegType::FloatConst, i32(read));
      }
      Swizzle swizzle = Swizzle::Unused();
      swizzle.Set(channel, def ? read : kX);
      inst->SetSwizzle(k++, swizzle);
    }
    return inst;
  }
  std::array<const SCInst*, 5> Slots() {
    std::array<const SCInst*, 5> slots;
    for (u32 slot = 0; slot < 5; ++slot) slots[slot] = Model().Slot(slot);
    return slots;
  }

  void OfferRandomInstructions();

  SCArena& Arena() { return compiler->PassArena(); }
  SCBundleNode* Node(SCInst* inst, SCUnitKind kind = SCUnitKind::Vector) {
    SCBundleNode* const node = Arena().New<SCBundleNode>(Arena(), inst, nodes_++);
    node->unitKind = kind;
    return node;
  }
  // `user` waits for `producer`.
  void Edge(SCBundleNode* producer, SCBundleNode* user) {
    SCBundleEdge* const edge = Arena().New<SCBundleEdge>();
    *edge = {.from = producer, .to = user};
    producer->successors.push_back(edge);
    user->predecessors.push_back(edge);
  }
  static std::vector<SCBundleNode*> Nodes(const SCArenaVector<SCBundleNode*>& queue) {
    return {queue.begin(), queue.end()};
  }
  u32 nodes_ = 0;

  const u32 generation_;
  test::TestCompiler compiler;
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
};

// Random single-channel operations offered one by one, some reading the results of the group before: the model takes
// each exactly when the rules say that the group with it, in its channel's slot or in the trans slot, still issues;
// and every group it closes issues.
void GroupPackingTest::OfferRandomInstructions() {
  std::mt19937 random(2603);
  std::vector<SCInst*> values;
  for (u32 i = 0; i < 6; ++i) values.push_back(Value());
  const u32 literalValues[] = {0x3F800000, 0x40000000, 0x40400000, 0x40800000, 0x40A00000, 0x40C00000, 0};
  u32 accepted = 0, refused = 0, forwardedReads = 0;
  std::array<const SCInst*, 5> previous{};
  for (u32 round = 0; round < 300; ++round) {
    // Ten groups never fill a clause, which would forget the results to forward.
    if (round % 10 == 0) {
      Model().Reset();
      previous = {};
    }
    for (u32 offer = 0; offer < 8; ++offer) {
      const IrOp op = std::array{IrOp::FAdd, IrOp::FMulLegacy, IrOp::FMadLegacy}[random() % 3];
      const u32 sources = op == IrOp::FMadLegacy ? 3 : 2;
      SCInst* const inst = Op(op, random() % 4, {});
      for (u32 k = 1; k <= sources; ++k) {
        const u32 kind = random() % 6;
        const u32 channel = inst->WrittenChannels().First();
        Swizzle swizzle = Swizzle::Unused();
        if (kind == 0) {
          inst->SetOperandReg(k, RegType::FloatConst, i32(random() % 4));
          swizzle.Set(channel, random() % 4);
        } else if (kind == 1) {
          inst->SetOperandDef(k, Literal(literalValues[random() % 7]));
          swizzle.Set(channel, kX);
        } else if (kind == 2 && std::any_of(previous.begin(), previous.end(), std::identity())) {
          const SCInst* producer = nullptr;
          while (!producer) producer = previous[random() % 5];
          inst->SetOperandDef(k, const_cast<SCInst*>(producer));
          const u32 read = random() % 2 ? producer->WrittenChannels().First() : random() % 4;
          forwardedReads += producer->WrittenChannels().Has(read);
          swizzle.Set(channel, read);
        } else {
          inst->SetOperandDef(k, values[random() % values.size()]);
          swizzle.Set(channel, random() % 4);
        }
        inst->SetSwizzle(k, swizzle);
      }
      std::array<const SCInst*, 5> group = Slots();
      const u32 channel = inst->WrittenChannels().First();
      bool fits = false;
      if (!group[channel]) {
        group[channel] = inst;
        fits = GroupFits(generation_, group, previous);
        group[channel] = nullptr;
      }
      if (!fits && !group[kTrans] && Model().CanUseTransSlot(*inst)) {
        // In the trans slot, the operation reads the channel it writes.
        group[kTrans] = inst;
        fits = GroupFits(generation_, group, previous);
      }
      ASSERT_EQ(Model().CanAddToGroup(*inst), fits) << round << " " << offer << "\n" << PrintUnit(unit);
      if (!fits) {
        ++refused;
        continue;
      }
      ++accepted;
      Model().AddToGroup(*inst);
      ASSERT_TRUE(GroupFits(generation_, Slots(), previous)) << round;
    }
    previous = Slots();
    Model().CloseGroup();
  }
  EXPECT_GT(accepted, 300u);
  EXPECT_GT(refused, 300u);
  EXPECT_GT(forwardedReads, 100u);
}

// Generation 1 reads the constant file without pairs of channels.
class GroupPackingOnGeneration1Test : public GroupPackingTest {
 protected:
  GroupPackingOnGeneration1Test() : GroupPackingTest(1) {}
};

TEST_F(GroupPackingTest, AcceptsAnInstructionExactlyWhenTheGroupStillFits) { OfferRandomInstructions(); }
TEST_F(GroupPackingOnGeneration1Test, AcceptsAnInstructionExactlyWhenTheGroupStillFits) { OfferRandomInstructions(); }

// Three additions reading C1.y, C1.w and C0.y use three pairs of the constant file: generation 1 issues them together,
// generation 6 takes two pairs only.
TEST_F(GroupPackingOnGeneration1Test, ThreeConstantPairsIssueWhereReadsAreNotPaired) {
  SCInst* const a = Value();
  const auto add = [&](u32 channel, u32 constant, u32 constantChannel) {
    SCInst* const inst = Op(IrOp::FAdd, channel, {{a, kZ}, {nullptr, constant}});
    Swizzle swizzle = Swizzle::Unused();
    swizzle.Set(channel, constantChannel);
    inst->SetSwizzle(2, swizzle);
    return inst;
  };
  for (SCInst* inst : {add(kX, 1, kY), add(kY, 1, kW), add(kZ, 0, kY)}) {
    ASSERT_TRUE(Model().CanAddToGroup(*inst)) << PrintInst(inst);
    Model().AddToGroup(*inst);
  }
  EXPECT_TRUE(GroupFits(1, Slots(), {}));
  EXPECT_FALSE(GroupFits(6, Slots(), {}));
}

TEST_F(GroupPackingTest, SlotsByUnitClass) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  // A whole-group instruction needs an empty group and takes all of it.
  SCInst* const sample = SCCreateInst(unit, IrOp::Sample);
  SCInst* const add = Op(IrOp::FAdd, kX, {{a, kX}, {a, kY}});
  ASSERT_TRUE(model.CanAddToGroup(*add));
  model.AddToGroup(*add);
  EXPECT_FALSE(model.CanAddToGroup(*sample));
  model.CloseGroup();
  ASSERT_TRUE(model.CanAddToGroup(*sample));
  model.AddToGroup(*sample);
  EXPECT_TRUE(model.IsGroupFull());
  model.CloseGroup();

  // With x taken, another x goes to the trans slot, and marks itself so.
  SCInst* const first = Op(IrOp::FAdd, kX, {{a, kX}, {a, kY}});
  SCInst* const second = Op(IrOp::FMulLegacy, kX, {{a, kZ}, {a, kX}});
  SCInst* const third = Op(IrOp::FAdd, kX, {{a, kX}, {a, kX}});
  model.AddToGroup(*first);
  ASSERT_TRUE(model.CanAddToGroup(*second));
  EXPECT_TRUE(second->Has(InstFlag::TransPlaced));
  model.AddToGroup(*second);
  EXPECT_EQ(model.Slot(kTrans), second);
  EXPECT_FALSE(model.CanAddToGroup(*third));
  model.RemoveFromGroup(*second);
  EXPECT_EQ(model.Slot(kTrans), nullptr);
  model.CloseGroup();

  // Found a trans place in one group, an instruction takes its own slot in the next.
  ASSERT_TRUE(model.CanAddToGroup(*second));
  EXPECT_FALSE(second->Has(InstFlag::TransPlaced));
}

// A result goes where it is written when those slots are free, else to the first free start that the mask allows, else
// to the trans slot, which answers the channel written and marks the instruction.
TEST_F(GroupPackingTest, FindChannelForTriesTheWrittenSlotsThenAFreeStartThenTrans) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCInst* const taker = Op(IrOp::FAdd, kY, {{a, kX}, {a, kX}});
  SCInst* const inst = Op(IrOp::FAdd, kY, {{a, kX}, {a, kY}});
  EXPECT_EQ(model.FindChannelFor(*inst, kAllChannels), i32(kY));
  model.PutInSlot(kY, taker);
  EXPECT_EQ(model.FindChannelFor(*inst, kAllChannels), i32(kX));
  EXPECT_EQ(model.FindChannelFor(*inst, ChannelSet::Of(kZ) | ChannelSet::Of(kW)), i32(kZ));
  EXPECT_FALSE(inst->Has(InstFlag::TransPlaced));
  for (const u32 slot : {kX, kZ, kW}) model.PutInSlot(slot, taker);
  ASSERT_TRUE(model.CanUseTransSlot(*inst));
  EXPECT_EQ(model.FindChannelFor(*inst, kAllChannels), i32(kY));
  EXPECT_TRUE(inst->Has(InstFlag::TransPlaced));
  EXPECT_EQ(model.Slot(kTrans), nullptr) << "the trial leaves the group as it was";
  model.PutInSlot(kTrans, taker);
  EXPECT_EQ(model.FindChannelFor(*inst, kAllChannels), -1);
}

// An instruction that writes nothing needs no vector slot: a full group still takes it at x while its operands fit,
// without the trans slot or its mark.
TEST_F(GroupPackingTest, FindChannelForPlacesAnInstructionWritingNothingWhereverItsOperandsFit) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCInst* const silent = Op(IrOp::FAdd, kX, {{a, kX}, {a, kY}});
  silent->mask = ChannelSet();
  for (u32 slot = 0; slot < kTrans; ++slot) model.PutInSlot(slot, Op(IrOp::FAdd, slot, {{a, kX}, {a, kX}}));
  EXPECT_EQ(model.FindChannelFor(*silent, kAllChannels), i32(kX));
  EXPECT_FALSE(silent->Has(InstFlag::TransPlaced));
  model.PutInSlot(kTrans, Op(IrOp::FAdd, kX, {{a, kX}, {a, kX}}));
  EXPECT_EQ(model.FindChannelFor(*silent, ChannelSet()), i32(kX)) << "the mask allows no slot, and none is taken";
}

// A one-channel result that may move takes the first free channel that the mask allows; one bound to its channel is
// placed as FindChannelFor places it, and TryPlaceInChannel moves only a result that may move.
TEST_F(GroupPackingTest, ChoosingAndTryingChannelsMoveOnlyResultsThatMayMove) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCInst* const taker = Op(IrOp::FAdd, kX, {{a, kX}, {a, kX}});
  SCInst* const movable = Op(IrOp::FAdd, kZ, {{a, kX}, {a, kY}});
  SCBundleNode* const node = Node(movable);
  ASSERT_TRUE(model.CanMoveChannel(*node));
  model.PutInSlot(kZ, taker);
  EXPECT_EQ(model.ChooseChannel(*node, ChannelSet::Of(kY) | ChannelSet::Of(kW)), std::optional<u32>(kY));
  // Bound to z, it takes the first free start that the mask allows, as FindChannelFor does.
  movable->Set(InstFlag::KeepGeneral);
  EXPECT_EQ(model.ChooseChannel(*node, ChannelSet::Of(kW)), std::optional<u32>(kW));
  EXPECT_FALSE(model.TryPlaceInChannel(*node, kX)) << "bound to z";
  movable->Clear(InstFlag::KeepGeneral);
  model.Reset();
  model.PutInSlot(kY, taker);
  EXPECT_FALSE(model.TryPlaceInChannel(*node, kY)) << "taken";
  ASSERT_TRUE(model.TryPlaceInChannel(*node, kX));
  EXPECT_EQ(movable->WrittenChannels(), ChannelSet::Of(kX));
}

// A dot product that selects a channel in three of its sources leaves no slot for a value moved there; a finished
// reader, or one of another kind, takes nothing away. Readers that take their channels where they are keep a result
// in place.
TEST_F(GroupPackingTest, BusyChannelsOfDotProductReadersAndReadersThatPinAResult) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCBundleNode* const node = Node(Op(IrOp::FAdd, kX, {{a, kX}, {a, kY}}));
  SCInst* const dot = SCCreateInst(unit, IrOp::DotPairs);
  dot->SetDstToOwnTemp();
  dot->mask = ChannelSet::Of(kX);
  // Source k selects in byte (k - 1) / 2: y three times, z and w twice, x once.
  const std::array<std::pair<u32, u32>, 8> selects{
      {{0, kY}, {0, kY}, {1, kY}, {1, kZ}, {2, kZ}, {2, kW}, {3, kW}, {3, kX}}};
  for (u32 k = 1; k <= 8; ++k) {
    dot->SetOperandDef(k, a);
    Swizzle swizzle = Swizzle::Unused();
    swizzle.Set(selects[k - 1].first, selects[k - 1].second);
    dot->SetSwizzle(k, swizzle);
  }
  SCBundleNode* const reader = Node(dot);
  Edge(node, reader);
  ChannelSet allowed = kAllChannels;
  model.ExcludeBusyChannels(*node, allowed);
  EXPECT_EQ(allowed, kAllChannels - ChannelSet::Of(kY));
  reader->scheduledCycle = 3;
  allowed = kAllChannels;
  model.ExcludeBusyChannels(*node, allowed);
  EXPECT_EQ(allowed, kAllChannels);

  ASSERT_TRUE(model.CanMoveChannel(*node));
  SCInst* const store = SCCreateInst(unit, IrOp::StoreArray);
  Edge(node, Node(store));
  EXPECT_FALSE(model.CanMoveChannel(*node));
}

// Ready nodes sorted into the queues of their slots: a node of no unit onto the list, newest first; a memory access
// to x; a second writer of a channel to trans, marked; an instruction writing nothing onto the list, marked. Without
// the slot rules a node takes the first empty queue.
TEST_F(GroupPackingTest, ReadyNodesQueueForTheirSlots) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCSlotQueues queues(Arena());
  SCBundleNode* const none = Node(Op(IrOp::FAdd, kX, {{a, kX}, {a, kX}}), SCUnitKind::None);
  SCBundleNode* const fetch = Node(SCCreateInst(unit, IrOp::Sample), SCUnitKind::Both);
  SCBundleNode* const y = Node(Op(IrOp::FAdd, kY, {{a, kX}, {a, kY}}));
  SCBundleNode* const secondY = Node(Op(IrOp::FMulLegacy, kY, {{a, kX}, {a, kZ}}));
  SCInst* const silent = Op(IrOp::FAdd, kX, {{a, kX}, {a, kZ}});
  silent->mask = ChannelSet();
  SCBundleNode* const nothing = Node(silent);
  for (SCBundleNode* const node : {none, y, secondY, nothing, fetch}) model.QueueForSlots(*node, queues);
  EXPECT_EQ(Nodes(queues.noSlot), (std::vector<SCBundleNode*>{nothing, none}));
  EXPECT_EQ(Nodes(queues.slots[kX]), (std::vector<SCBundleNode*>{fetch}));
  EXPECT_EQ(Nodes(queues.slots[kY]), (std::vector<SCBundleNode*>{y}));
  EXPECT_EQ(Nodes(queues.slots[kTrans]), (std::vector<SCBundleNode*>{secondY}));
  EXPECT_TRUE(secondY->inst->Has(InstFlag::TransPlaced));
  EXPECT_TRUE(silent->Has(InstFlag::WritesNothing));

  SCSlotQueues plain(Arena());
  EXPECT_EQ(SCTargetModel::QueueInFirstFreeSlot(*none, plain), SCTargetModel::kSlots);
  EXPECT_EQ(plain.noSlot.size(), 1u);
  for (u32 slot = 0; slot < SCTargetModel::kSlots; ++slot) {
    EXPECT_EQ(SCTargetModel::QueueInFirstFreeSlot(*Node(a), plain), slot);
  }
  EXPECT_EQ(SCTargetModel::QueueInFirstFreeSlot(*y, plain), SCTargetModel::kSlots);
  for (const auto& queue : plain.slots) EXPECT_EQ(queue.size(), 1u);
}

TEST_F(GroupPackingTest, AGroupLoadsOneIndex) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCInst* const b = Value();
  const auto indexLoad = [&](SCInst* from) {
    SCInst* const load = SCCreateInst(unit, IrOp::SecondaryResult);
    load->SetOperandReg(0, RegType::ConstIndexed, 0);
    load->SetOperandDef(1, from);
    load->SetSwizzle(1, kXXXX);
    return load;
  };
  SCInst* const first = Op(IrOp::FAdd, kX, {{indexLoad(a), kX}, {a, kX}});
  SCInst* const same = Op(IrOp::FAdd, kY, {{indexLoad(a), kY}, {a, kY}});
  SCInst* const other = Op(IrOp::FAdd, kZ, {{indexLoad(b), kZ}, {a, kZ}});
  ASSERT_TRUE(model.CanAddToGroup(*first));
  model.AddToGroup(*first);
  EXPECT_TRUE(model.CanShareGroupState(*same));
  EXPECT_FALSE(model.CanShareGroupState(*other));
  EXPECT_FALSE(model.CanAddToGroup(*other));
}

TEST_F(GroupPackingTest, ClosingCountsClauseWordsAndForwardsResults) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  // Three literal words take two words of the clause, beside the two slots.
  SCInst* const x = Op(IrOp::FAdd, kX, {{Literal(0x40000000), kX}, {Literal(0x40400000), kX}});
  SCInst* const y = Op(IrOp::FAdd, kY, {{Literal(0x40800000), kX}, {a, kY}});
  model.AddToGroup(*x);
  model.AddToGroup(*y);
  EXPECT_TRUE(x->Has(InstFlag::GroupStart));
  EXPECT_FALSE(y->Has(InstFlag::GroupStart));
  model.CloseGroup();
  EXPECT_TRUE(model.ClauseHasRoom(SCTargetModel::kClauseWords - 4));
  EXPECT_FALSE(model.ClauseHasRoom(SCTargetModel::kClauseWords - 4 + 1));

  // The next group reads x's result as it is forwarded: no bank read, so a fourth register of channel x fits.
  SCInst* const b = Value();
  SCInst* const c = Value();
  SCInst* const reader = Op(IrOp::FMadLegacy, kX, {{x, kX}, {b, kX}, {c, kX}});
  SCInst* const second = Op(IrOp::FMadLegacy, kY, {{a, kX}, {x, kX}, {b, kX}});
  model.AddToGroup(*reader);
  const std::optional<SCReadPorts> ports = model.AssignReadPorts();
  ASSERT_TRUE(ports);
  EXPECT_EQ(ports->vector[kX][0], SCReadPorts::kNoPort);
  EXPECT_GE(ports->vector[kX][1], 0);
  EXPECT_TRUE(model.CanAddToGroup(*second));
  model.CloseGroup();

  // A clause without room for another group starts anew, and forgets what it could forward.
  model.AddClauseWords(SCTargetModel::kClauseWords - 8 - 5);  // The last group's word leaves less than 8.
  SCInst* const last = Op(IrOp::FAdd, kZ, {{a, kZ}, {a, kZ}});
  model.AddToGroup(*last);
  model.CloseGroup();
  EXPECT_TRUE(model.ClauseHasRoom(SCTargetModel::kClauseWords));
  SCInst* const after = Op(IrOp::FAdd, kZ, {{last, kZ}, {a, kZ}});
  model.AddToGroup(*after);
  EXPECT_TRUE(after->Has(InstFlag::GroupStart));
  EXPECT_GE(model.AssignReadPorts()->vector[kZ][0], 0);
}

// A pair operation reads the high halves in its even slot and the low ones in the odd slot; the widening of a float
// or an integer reads the value at x of its source in both slots, the one channel that it reads, as its words do.
TEST_F(GroupPackingTest, ChannelPairsReadTheHalvesOfTheirSlots) {
  struct Case {
    IrOp op;
    u32 evenSlotChannel, oddSlotChannel;
  };
  for (const Case& c :
       {Case{IrOp::DAdd, kW, kZ}, Case{IrOp::FToD, kZ, kZ}, Case{IrOp::IToD, kZ, kZ}, Case{IrOp::UToD, kZ, kZ}}) {
    SCTargetModel& model = Model();
    SCInst* const a = Value();
    SCInst* const pair = SCCreateInst(unit, c.op);
    pair->SetDstToOwnTemp();
    pair->mask = ChannelSet::Of(kX, kY);
    for (u32 k = 1; k <= pair->GetNumFixedSrcs(); ++k) {
      pair->SetOperandDef(k, a);
      pair->SetSwizzle(k, Swizzle(kZ, kW, kX, kY));
    }
    ASSERT_TRUE(model.CanAddToGroup(*pair)) << InfoOf(c.op).name;
    model.AddToGroup(*pair);
    const std::optional<SCReadPorts> ports = model.AssignReadPorts();
    ASSERT_TRUE(ports) << InfoOf(c.op).name;
    EXPECT_EQ(ports->vector[kX][0], i32(c.evenSlotChannel * grouped::kReadCycles)) << InfoOf(c.op).name;
    EXPECT_EQ(ports->vector[kY][0], i32(c.oddSlotChannel * grouped::kReadCycles)) << InfoOf(c.op).name;
    model.CloseGroup();
  }
}

// The cube operation fills the four vector slots, as its words do.
TEST_F(GroupPackingTest, TheCubeOperationTakesTheFourVectorSlots) {
  SCTargetModel& model = Model();
  SCInst* const a = Value();
  SCInst* const cube = SCCreateInst(unit, IrOp::Cube);
  cube->SetDstToOwnTemp();
  cube->mask = ChannelSet(kAllChannels);
  for (u32 k = 1; k <= cube->GetNumFixedSrcs(); ++k) {
    cube->SetOperandDef(k, a);
    cube->SetSwizzle(k, Swizzle::Identity());
  }
  ASSERT_TRUE(model.CanAddToGroup(*cube));
  model.AddToGroup(*cube);
  EXPECT_EQ(Slots(), (std::array<const SCInst*, 5>{cube, cube, cube, cube, nullptr}));
}

TEST_F(GroupPackingTest, FlagMovesAndTheTargetsSettings) {
  struct Case {
    bool flag, alternative, targetChoice;
    IrOp op;
  };
  SCTargetClassic& target = compiler->ClassicTarget();
  for (const Case& test : {Case{true, false, false, IrOp::Op42}, Case{false, false, false, IrOp::Op161},
                           Case{true, true, false, IrOp::Op190}, Case{false, true, true, target.GetOutputOpcode()}}) {
    SCInst* const made = Model().MakeFlagInst(nullptr, test.flag, test.alternative, test.targetChoice);
    EXPECT_EQ(made->Opcode(), test.op);
    EXPECT_EQ(made->Flag().value, test.flag);
    SCInst* const existing = SCCreateInst(unit, IrOp::Mov);
    EXPECT_EQ(Model().MakeFlagInst(existing, test.flag, test.alternative, test.targetChoice), existing);
    EXPECT_EQ(existing->Opcode(), test.op);
  }
  EXPECT_TRUE(target.GroupSettings().pairedConstantReads);  // Generation 6.
  EXPECT_FALSE(target.GroupSettings().indexKindsShareGroup);
}

// The code generator may pack moves of known constants into a group that still has literal words for them.
TEST_F(GroupPackingTest, VacanciesCountTheLiteralWordsThatKnownConstantsWouldTake) {
  SCTargetModel& model = Model();
  const auto known = [&](u32 value) {
    SCInst* const constant = Literal(value);
    constant->SetOperandReg(0, RegType::FloatConst, i32(constant->Id()));
    return constant;
  };
  SCInst* const x =
      Op(IrOp::FMadLegacy, kX, {{known(0x40000000), kX}, {known(0x40400000), kX}, {known(0x40800000), kX}});
  ASSERT_TRUE(model.CanAddToGroup(*x));
  model.AddToGroup(*x);
  // A trial leaves words behind the group's count; they are free places all the same.
  SCInst* const y = Op(IrOp::FAdd, kY, {{Literal(0x40A00000), kX}, {Literal(0x40C00000), kX}});
  ASSERT_TRUE(model.CanAddToGroup(*y));
  SCGroupVacancies vacancies;
  EXPECT_TRUE(model.GetGroupVacancies(vacancies));
  EXPECT_TRUE(vacancies.transEmpty);
  EXPECT_EQ(vacancies.vectorEmpty, (std::array<bool, 4>{false, true, true, true}));
  EXPECT_FALSE(vacancies.allMovable);  // The trans unit cannot read three constants.

  // A constant whose value is not known cannot become a literal word.
  SCInst* const z = Op(IrOp::FAdd, kZ, {{nullptr, 200}, {Value(), kZ}});
  ASSERT_TRUE(model.CanAddToGroup(*z));
  model.AddToGroup(*z);
  EXPECT_FALSE(model.GetGroupVacancies(vacancies));
}

}  // namespace
}  // namespace qor::sc
