// Moving results between channels so that they fit a group, and the reductions that the group model splits up.
#include <gtest/gtest.h>

#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

class GroupReshapingTest : public testing::Test {
 protected:
  SCTargetModel& Model() { return compiler->ClassicTarget().Model(); }
  SCArena& Arena() { return compiler->PassArena(); }

  SCInst* Op(IrOp op, ChannelSet written) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    inst->mask = written;
    return inst;
  }
  SCBundleNode* Node(SCInst* inst) { return Arena().New<SCBundleNode>(Arena(), inst, nodes++); }
  // `user` reads `producer` through source k.
  void Read(SCBundleNode* producer, SCBundleNode* user, u32 k) {
    SCBundleEdge* const edge = Arena().New<SCBundleEdge>();
    *edge = {.from = producer, .to = user, .source = k};
    producer->successors.push_back(edge);
    user->predecessors.push_back(edge);
    user->inst->SetOperandDef(k, producer->inst);
  }
  SCInst* Weight(float value) {
    SCInst* const literal = SCCreateInst(unit, IrOp::Literal);
    literal->SetOperandReg(0, RegType::FloatLiteral, i32(literal->Id()));
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      literal->Literal().Set(channel, {LiteralKind::Float, std::bit_cast<u32>(value)});
    }
    return literal;
  }

  test::TestCompiler compiler{6, SCStage::Pixel};
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
  u32 nodes = 0;
};

TEST_F(GroupReshapingTest, MovingAResultRenamesWhatItsReadersSelect) {
  SCInst* const value = Op(IrOp::FAdd, kAllChannels);
  SCInst* const producer = Op(IrOp::FMulLegacy, ChannelSet::Of(kY));
  producer->SetOperandDef(1, value);
  producer->SetSwizzle(1, Swizzle(Swizzle::kUnused, kZ, Swizzle::kUnused, Swizzle::kUnused));
  SCInst* const user = Op(IrOp::FAdd, kAllChannels);
  SCBundleNode* const node = Node(producer);
  SCBundleNode* const reader = Node(user);
  Read(node, reader, 2);
  user->SetSwizzle(2, Swizzle(kY, kY, kX, kY));
  // The reader waits for y.
  node->successors[0]->channels = {false, true, false, false};
  node->pendingReaders[kY] = 1;
  Model().Counts().channelWrites = {0, 2, 0, 0};

  Model().MoveToChannel(*node, kW);
  EXPECT_EQ(producer->WrittenChannels(), ChannelSet::Of(kW));
  EXPECT_EQ(producer->GetSwizzle(1), Swizzle(Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused, kZ));
  EXPECT_EQ(user->GetSwizzle(2), Swizzle(kW, kW, kX, kW));
  EXPECT_EQ(Model().Counts().channelWrites, (std::array<i32, 4>{0, 1, 0, 1}));
  EXPECT_EQ(node->pendingReaders[kW], 1u);
  EXPECT_EQ(node->pendingReaders[kY], 0u) << "the reader no longer waits for y";
  EXPECT_EQ(node->successors[0]->channels, (std::array<bool, 4>{false, false, false, true}));
}

TEST_F(GroupReshapingTest, MovingAResultKeepsItsReadersOfTheRestOfTheRegisterWaiting) {
  // A piece split off writes x and passes y on: its reader takes both, another reader of y stays with the rest.
  SCInst* const piece = Op(IrOp::FAdd, ChannelSet::Of(kX));
  SCInst* const user = Op(IrOp::FAdd, kAllChannels);
  SCBundleNode* const node = Node(piece);
  SCBundleNode* const reader = Node(user);
  Read(node, reader, 1);
  user->SetSwizzle(1, Swizzle(kX, kY, kX, kY));
  node->successors[0]->channels = {true, true, false, false};
  node->pendingReaders = {1, 1, 0, 0};

  Model().MoveToChannel(*node, kZ);
  EXPECT_EQ(node->successors[0]->channels, (std::array<bool, 4>{false, true, true, false}));
  EXPECT_EQ(node->pendingReaders, (std::array<u32, 4>{0, 1, 1, 0})) << "the reader still waits for y";
  EXPECT_EQ(user->GetSwizzle(1), Swizzle(kZ, kY, kZ, kY));
}

TEST_F(GroupReshapingTest, MovingAResultCountsOnlyItsDataReaders) {
  // Two successors take x: a reader, and a later writer of the register that only waits for the result.
  SCInst* const producer = Op(IrOp::FAdd, ChannelSet::Of(kX));
  SCBundleNode* const node = Node(producer);
  SCBundleNode* const reader = Node(Op(IrOp::FAdd, kAllChannels));
  SCBundleNode* const overwriter = Node(Op(IrOp::FAdd, ChannelSet::Of(kX)));
  Read(node, reader, 1);
  reader->inst->SetSwizzle(1, Swizzle(kX, kX, kX, kX));
  node->successors[0]->channels = {true, false, false, false};
  SCBundleEdge* const order = Arena().New<SCBundleEdge>();
  *order = {.from = node, .to = overwriter, .kind = SCBundleEdgeKind::PartialWrite};
  order->channels = {true, false, false, false};
  node->successors.push_back(order);
  node->pendingReaders = {1, 0, 0, 0};

  Model().MoveToChannel(*node, kY);
  EXPECT_EQ(node->pendingReaders, (std::array<u32, 4>{0, 1, 0, 0}));
  EXPECT_EQ(reader->inst->GetSwizzle(1), Swizzle(kY, kY, kY, kY));
}

TEST_F(GroupReshapingTest, ABalancedChannelIsTheLeastWritten) {
  SCInst* const producer = Op(IrOp::FAdd, kChannelsX);
  SCBundleNode* const node = Node(producer);
  Model().Counts().channelWrites = {3, 1, 0, 2};
  Model().AssignBalancedChannel(*node);
  EXPECT_EQ(producer->WrittenChannels(), ChannelSet::Of(kZ));
  EXPECT_EQ(Model().Counts().channelWrites, (std::array<i32, 4>{3, 1, 1, 2}));

  // A reader that keeps its operands where they are pins the value.
  SCInst* const pinned = Op(IrOp::FAdd, kChannelsX);
  SCBundleNode* const pinnedNode = Node(pinned);
  Read(pinnedNode, Node(Op(IrOp::DotPairs, kChannelsX)), 1);
  Model().AssignBalancedChannel(*pinnedNode);
  EXPECT_EQ(pinned->WrittenChannels(), kChannelsX);
}

// Under forwarding chains a producer goes where its last reader in the chain takes it from, z for a reader that writes
// x and w for one that writes y; a product hands on only to a product, and a reader with a modifier does not count. A
// one-channel reader goes to x across from a producer that holds z and extends its register. (The options table makes
// forwarding chains valid on none of these generations, so the window is asked for itself.)
TEST_F(GroupReshapingTest, ForwardingChainsPlaceTheirLinksAcrossFromEachOther) {
  const auto chain = [&](IrOp producerOp, std::initializer_list<std::pair<IrOp, u32>> readers, bool negated) {
    SCBundleNode* const node = Node(Op(producerOp, kChannelsX));
    for (const auto& [op, channel] : readers) {
      SCBundleNode* const reader = Node(Op(op, ChannelSet::Of(channel)));
      reader->position = nodes;
      Read(node, reader, 1);
      reader->inst->Operand(1).neg = negated;
    }
    return Model().ChainWindow(*node);
  };
  EXPECT_EQ(chain(IrOp::FAdd, {{IrOp::FAdd, kY}}, false), kW);
  EXPECT_EQ(chain(IrOp::FAdd, {{IrOp::FAdd, kY}, {IrOp::FAdd, kX}}, false), kZ) << "the last decides";
  EXPECT_EQ(chain(IrOp::FAdd, {{IrOp::FMul, kY}}, false), std::nullopt) << "a product takes no sum";
  EXPECT_EQ(chain(IrOp::FMul, {{IrOp::FMul, kY}}, false), kW);
  EXPECT_EQ(chain(IrOp::FAdd, {{IrOp::FAdd, kY}}, true), std::nullopt) << "a negated read";

  const auto consumerOf = [&](ChannelSet held, bool extends) {
    SCInst* const producer = Op(IrOp::FAdd, held);
    producer->AddExtraSrc(Op(IrOp::FAdd, kChannelsXY));
    SCBundleNode* const consumer = Node(Op(IrOp::FAdd, ChannelSet::Of(kW)));
    Read(Node(producer), consumer, 2);
    compiler->Options().Set(Option::ScheduleMergesPartialWrites, extends);
    return Model().ChainWindow(*consumer);
  };
  EXPECT_EQ(consumerOf(ChannelSet::Of(kZ), true), kX);
  EXPECT_EQ(consumerOf(ChannelSet::Of(kW), true), kY);
  EXPECT_EQ(consumerOf(ChannelSet::Of(kZ), false), std::nullopt) << "without the merge of partial writes";
}

// a.x, then b.y keeping a, which waits for a as the dependence graph orders an extension after its previous value:
// readers of b take a's x where a wrote it, so neither link moves into the other's channel.
TEST_F(GroupReshapingTest, ABalancedLinkOfAPartialWriteChainLeavesTheChannelsOfTheOthers) {
  compiler.Enable(Option::ScheduleMergesPartialWrites);
  SCInst* const first = Op(IrOp::IAdd, kChannelsX);
  SCInst* const second = Op(IrOp::IAdd, ChannelSet::Of(kY));
  second->AddExtraSrc(first);
  SCBundleNode* const firstNode = Node(first);
  SCBundleNode* const secondNode = Node(second);
  SCBundleEdge* const kept = Arena().New<SCBundleEdge>();
  *kept = {.from = firstNode, .to = secondNode, .kind = SCBundleEdgeKind::PartialWrite};
  firstNode->successors.push_back(kept);
  secondNode->predecessors.push_back(kept);
  Model().Counts().channelWrites = {3, 0, 2, 2};
  Model().AssignBalancedChannel(*firstNode);
  EXPECT_EQ(first->WrittenChannels(), kChannelsX);
  Model().Counts().channelWrites = {0, 3, 2, 1};
  Model().AssignBalancedChannel(*secondNode);
  EXPECT_EQ(second->WrittenChannels(), ChannelSet::Of(kW));
}

TEST_F(GroupReshapingTest, ReductionWidths) {
  struct Case {
    std::array<float, 4> weights;  // Of products 0 to 3; NaN: a weight that is no literal.
    u32 width;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{2, 2, 2, 1}, 2}, {{2, 2, 2, 0}, 2}, {{2, 1, 0, 0}, 0},   {{0, 0, 0, 0}, 0},
      {{2, 2, 2, 3}, 3}, {{1, 0, 0, 0}, 0}, {{2, 2, nan, 0}, 2},
  };
  for (const Case& test : cases) {
    SCInst* const dot = Op(IrOp::DotPairsLegacy, kChannelsX);
    for (u32 k = 0; k < 4; ++k) {
      dot->SetSwizzle(2 * k + 2, Swizzle::Replicate(kX));
      if (std::isnan(test.weights[k])) {
        dot->SetOperandDef(2 * k + 2, Op(IrOp::FAdd, kAllChannels));
      } else {
        dot->SetOperandDef(2 * k + 2, Weight(test.weights[k]));
      }
    }
    EXPECT_EQ(Model().GetReductionWidth(*dot), test.width)
        << test.weights[0] << test.weights[1] << test.weights[2] << test.weights[3];
  }
  using enum IrOp;
  for (const auto& [op, width] : {std::pair{Dot2AddLegacy, 1u}, {Dot3Legacy, 2u}, {Dot4Legacy, 3u}, {FAdd, 0u}}) {
    EXPECT_EQ(Model().GetReductionWidth(*Op(op, kChannelsX)), width);
  }
  SCInst* const absolute = Op(Dot4Legacy, kChannelsX);
  absolute->Operand(2).abs = true;
  EXPECT_EQ(Model().GetReductionWidth(*absolute), 0u);
}

// A paired dot product that clamps or scales its result keeps its products together where the multiply-add's row of
// the target says so; the legacy form, and one without extra state, split as before.
TEST_F(GroupReshapingTest, APairedDotProductWithExtraStateKeepsItsProductsWhereTheTargetSays) {
  struct Case {
    IrOp op;
    bool clamps, rowFlag;
    u32 width;
  };
  const Case cases[] = {
      {IrOp::DotPairs, true, true, 0},
      {IrOp::DotPairs, true, false, 3},
      {IrOp::DotPairs, false, true, 3},
      {IrOp::DotPairsLegacy, true, true, 3},
  };
  // The target's table lives in its arena, where the install that would give the row its flag writes too.
  auto& row = const_cast<SCClassicOpcodeEntry&>(compiler->ClassicTarget().OpcodeEntry(IrOp::FMad));
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(test.op) << (test.clamps ? " clamped" : "")
                                    << (test.rowFlag ? " with the row's flag" : ""));
    row.classicFlags = test.rowFlag ? Flags<ClassicOpFlag>(ClassicOpFlag::Flag800) : Flags<ClassicOpFlag>{};
    SCInst* const dot = Op(test.op, kChannelsX);
    for (u32 k = 0; k < 4; ++k) {
      dot->SetSwizzle(2 * k + 2, Swizzle::Replicate(kX));
      dot->SetOperandDef(2 * k + 2, Weight(3));
    }
    if (test.clamps) dot->Set(InstFlag::Clamp);
    EXPECT_EQ(Model().GetReductionWidth(*dot), test.width);
  }
  row.classicFlags = {};
}

// A reduction that does not fit the open group may give up one product that does: the first channel that the group
// accepts, the last product first; a trailing weight of one makes the piece add the next source.
TEST_F(GroupReshapingTest, APieceOfAReductionTakesTheFirstPlaceThatFits) {
  SCInst* const a = Op(IrOp::FAdd, kAllChannels);
  SCInst* const b = Op(IrOp::FAdd, kAllChannels);
  SCInst* const dot = Op(IrOp::Dot4Legacy, kChannelsX);
  dot->SetOperandDef(1, a);
  dot->SetOperandDef(2, b);
  dot->SetSwizzle(1, Swizzle(kW, kZ, kY, kX));
  dot->Operand(2).neg = true;
  u32 component = 9, channel = 9;
  SCInst* const piece = Model().FindPlaceablePiece(*dot, component, channel);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->Opcode(), IrOp::FMulLegacy);
  EXPECT_EQ(component, 3u);
  EXPECT_EQ(channel, kX);
  EXPECT_EQ(piece->WrittenChannels(), kChannelsX);
  EXPECT_EQ(piece->GetSrcDef(1), a);
  EXPECT_EQ(piece->GetSwizzle(1), Swizzle(kX, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
  EXPECT_EQ(piece->GetSwizzle(2), Swizzle(kW, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
  EXPECT_TRUE(piece->GetSrcNeg(2));

  // With the vector slots taken the trans slot takes a piece; with that taken too, nothing fits.
  for (u32 slot = 0; slot < kNumChannels; ++slot) {
    SCInst* const filler = Op(IrOp::FAdd, ChannelSet::Of(slot));
    ASSERT_TRUE(Model().CanAddToGroup(*filler));
    Model().AddToGroup(*filler);
  }
  SCInst* const transPiece = Model().FindPlaceablePiece(*dot, component, channel);
  ASSERT_NE(transPiece, nullptr);
  Model().AddToGroup(*transPiece);
  EXPECT_EQ(Model().FindPlaceablePiece(*dot, component, channel), nullptr);
  EXPECT_EQ(Model().FindPlaceablePiece(*Op(IrOp::FAdd, kChannelsX), component, channel), nullptr);
}

TEST_F(GroupReshapingTest, APieceOfAWeightedReductionAddsWhatAWeightOfOneAdds) {
  Model().Reset();
  SCInst* const dot = Op(IrOp::DotPairs, kChannelsX);
  const float weights[] = {2.0f, 1.0f, 0.0f, 0.0f};
  for (u32 k = 0; k < 4; ++k) {
    dot->SetOperandDef(2 * k + 1, Op(IrOp::FAdd, kAllChannels));
    dot->SetOperandDef(2 * k + 2, Weight(weights[k]));
    dot->SetSwizzle(2 * k + 1, Swizzle::Replicate(kY));
  }
  u32 component = 9, channel = 9;
  SCInst* const piece = Model().FindPlaceablePiece(*dot, component, channel);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->Opcode(), IrOp::FMad);
  EXPECT_EQ(component, 0u);
  for (u32 k = 1; k <= 3; ++k) EXPECT_EQ(piece->GetSrcDef(k), dot->GetSrcDef(k)) << k;
  EXPECT_EQ(piece->GetSwizzle(3)[channel], kY);
}

// With the slots of its channels taken, a two-channel result gives one channel to a copy in a free slot: the readers
// of that channel read the copy, which passes the other channel on and shares the register.
TEST_F(GroupReshapingTest, ASplitHandsOneChannelToACopyInAFreeSlot) {
  Model().Reset();
  for (u32 slot : {kX, kY}) {
    SCInst* const filler = Op(IrOp::FAdd, ChannelSet::Of(slot));
    ASSERT_TRUE(Model().CanAddToGroup(*filler));
    Model().AddToGroup(*filler);
  }
  SCInst* const value = Op(IrOp::FAdd, kAllChannels);
  SCInst* const pair = Op(IrOp::FAdd, kChannelsXY);
  for (u32 k : {1u, 2u}) {
    pair->SetOperandDef(k, value);
    pair->SetSwizzle(k, Swizzle(kZ, kW, Swizzle::kUnused, Swizzle::kUnused));
  }
  SCInst* const readsY = Op(IrOp::FAdd, kChannelsX);
  SCInst* const readsX = Op(IrOp::FAdd, kChannelsX);
  SCBundleNode* const node = Node(pair);
  Read(node, Node(readsY), 1);
  readsY->SetSwizzle(1, Swizzle(kY, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
  node->successors[0]->channels = {false, true, false, false};
  Read(node, Node(readsX), 1);
  readsX->SetSwizzle(1, Swizzle(kX, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
  node->successors[1]->channels = {true, false, false, false};
  node->pendingReaders = {1, 1, 0, 0};

  const SCChannelOwners noOwners{};
  SCBundleNode* const part = Model().TrySplitAcrossChannels(*node, noOwners, 7);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part, node);
  EXPECT_EQ(part->index, 7u);
  SCInst* const copy = part->inst;
  EXPECT_EQ(copy->WrittenChannels(), ChannelSet::Of(kZ));
  EXPECT_EQ(copy->GetSwizzle(1), Swizzle(Swizzle::kUnused, Swizzle::kUnused, kW, Swizzle::kUnused));
  EXPECT_EQ(pair->WrittenChannels(), kChannelsX);
  EXPECT_EQ(copy->GetExtraSrcDef(), pair);
  EXPECT_EQ(readsY->GetSrcDef(1), copy);
  EXPECT_EQ(readsY->GetSwizzle(1)[kX], kZ);
  EXPECT_EQ(readsX->GetSrcDef(1), pair);
  EXPECT_EQ(part->pendingReaders, (std::array<u32, 4>{0, 0, 1, 0}));
  EXPECT_EQ(node->pendingReaders, (std::array<u32, 4>{1, 0, 0, 0}));
  ASSERT_NE(node->web, nullptr);
  EXPECT_EQ(node->web, part->web);
  // The copy waits for what it extends.
  EXPECT_EQ(part->predecessors.back()->from, node);
}

// The split copy extends the instruction in its register, so it may take no channel that the instruction still writes
// there, nor one that another writer of that register holds, nor one that the instruction's readers take, even when
// that channel's slot is free.
TEST_F(GroupReshapingTest, ASplitCopyTakesNoChannelThatItsRegisterStillHolds) {
  struct Case {
    const char* what;
    bool web;                 // The pair already shares a register with another writer, of channel z.
    ChannelSet used;          // The channels that the pair's readers take besides those that it writes.
    ChannelSet expectedCopy;  // Where the copy of y goes.
  };
  for (const Case& c :
       {Case{"no register yet", false, {}, ChannelSet::Of(kZ)}, Case{"a shared register", true, {}, ChannelSet::Of(kW)},
        Case{"readers that take z", false, ChannelSet::Of(kZ), ChannelSet::Of(kW)}}) {
    SCOPED_TRACE(c.what);
    Model().Reset();
    Model().AddToGroup(*Op(IrOp::FAdd, ChannelSet::Of(kY)));
    SCInst* const value = Op(IrOp::FAdd, kAllChannels);
    SCInst* const pair = Op(IrOp::FAdd, kChannelsXY);
    pair->usedChannels = c.used;
    for (u32 k : {1u, 2u}) {
      pair->SetOperandDef(k, value);
      pair->SetSwizzle(k, Swizzle(kZ, kW, Swizzle::kUnused, Swizzle::kUnused));
    }
    SCBundleNode* const node = Node(pair);
    if (c.web) {
      SCRegisterWeb* const web = Arena().New<SCRegisterWeb>(Arena());
      web->Join(*node);
      web->Join(*Node(Op(IrOp::FAdd, ChannelSet::Of(kZ))));
    }
    SCInst* const readsY = Op(IrOp::FAdd, kChannelsX);
    Read(node, Node(readsY), 1);
    readsY->SetSwizzle(1, Swizzle(kY, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
    node->successors[0]->channels = {false, true, false, false};
    node->pendingReaders = {0, 1, 0, 0};

    const SCChannelOwners noOwners{};
    SCBundleNode* const part = Model().TrySplitAcrossChannels(*node, noOwners, 7);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part, node);
    EXPECT_EQ(pair->WrittenChannels(), kChannelsX);
    EXPECT_EQ(part->inst->WrittenChannels(), c.expectedCopy);
    EXPECT_EQ(readsY->GetSrcDef(1), part->inst);
    EXPECT_EQ(readsY->GetSwizzle(1)[kX], c.expectedCopy.First());
  }
}

// A result read from the constant cache keeps its channels together: each read would need a window of its own.
TEST_F(GroupReshapingTest, AResultOfAConstantReadIsNotSplit) {
  Model().Reset();
  for (u32 slot : {kX, kY}) Model().AddToGroup(*Op(IrOp::FAdd, ChannelSet::Of(slot)));
  SCInst* const constant = Op(IrOp::SecondaryResult, kAllChannels);
  constant->SetOperandReg(0, RegType::Kc, 0);
  SCInst* const pair = Op(IrOp::FAdd, kChannelsXY);
  pair->SetOperandDef(1, constant);
  pair->SetOperandDef(2, constant);
  const SCChannelOwners noOwners{};
  EXPECT_EQ(Model().TrySplitAcrossChannels(*Node(pair), noOwners, 1), nullptr);
}

TEST_F(GroupReshapingTest, TwoDataShareReadsPairUpWhileTheGroupCanReadBoth) {
  unit.flags.Set(UnitFlag::SsaForm);
  SCInst* const memory = Op(IrOp::FAdd, kAllChannels);
  const auto read = [&](SCInst* address) {
    SCInst* const inst = Op(IrOp::LdsRead, kChannelsX);
    if (address) {
      inst->SetOperandDef(1, address);
    } else {
      inst->SetOperandReg(1, RegType::FloatConst, 9);  // A constant-file address.
    }
    inst->SetSwizzle(1, kXXXX);
    inst->SetOperandDef(2, memory);
    inst->numSrcs = 2;
    return inst;
  };
  SCInst* const a = read(Op(IrOp::FAdd, kAllChannels));
  SCInst* const b = read(Op(IrOp::FAdd, kAllChannels));
  SCTargetModel& model = Model();
  ASSERT_TRUE(model.FuseIntoPair(*Node(a), *Node(b)));
  EXPECT_EQ(a->Opcode(), IrOp::Lds398);
  EXPECT_EQ(a->GetSrcDef(2), b->GetSrcDef(1));
  EXPECT_EQ(a->GetSrcDef(3), memory);
  EXPECT_EQ(a->WrittenChannels(), kChannelsXY);
  EXPECT_FALSE(model.ClauseHasRoom(SCTargetModel::kClauseWords - 1));  // The pair reserves a group.
  model.CloseGroup();
  model.Reset();

  // A group that already reads four constants has no room for the fifth that the pair would read.
  for (i32 number = 0; number < 4; ++number) {
    SCInst* const reader = Op(IrOp::FAdd, ChannelSet::Of(u32(number)));
    reader->SetOperandReg(1, RegType::FloatConst, number / 2);  // Two pairs of channels: x and y of 0 and 1.
    reader->SetSwizzle(1, Swizzle::Replicate(u32(number % 2)));
    reader->numSrcs = 1;
    ASSERT_TRUE(model.CanAddToGroup(*reader));
    model.AddToGroup(*reader);
  }
  SCInst* const c = read(Op(IrOp::FAdd, kAllChannels));
  SCInst* const constant = read(nullptr);
  EXPECT_FALSE(model.FuseIntoPair(*Node(c), *Node(constant)));
  EXPECT_EQ(c->Opcode(), IrOp::LdsRead);
  EXPECT_EQ(c->numSrcs, 2u);
  EXPECT_EQ(c->GetSrcDef(2), memory);
  EXPECT_EQ(c->WrittenChannels(), kChannelsX);
  EXPECT_TRUE(model.ClauseHasRoom(SCTargetModel::kClauseWords));

  // Nor does a clause without room for the reserved group.
  model.CloseGroup();
  model.AddClauseWords(SCTargetModel::kClauseWords - 7);
  EXPECT_FALSE(model.FuseIntoPair(*Node(c), *Node(b)));
  EXPECT_EQ(c->Opcode(), IrOp::LdsRead);
}

}  // namespace
}  // namespace qor::sc
