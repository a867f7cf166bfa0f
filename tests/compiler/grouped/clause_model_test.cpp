// Where the clauses of the earlier generations begin, as the bundle scheduler places nodes one after another.
#include "compiler/grouped/groups/clause_model.h"

#include <gtest/gtest.h>

#include "compiler/grouped/schedule/sched_node.h"
#include "compiler/grouped/target/classic_target.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Builds a small dependence graph by hand and feeds it to a clause model node by node. Place makes
// nodes, Depend links them, and NoteNode is the step that may set the GroupStart flag that Starts
// reads back. Each test gets a fresh fixture, so positions begin at 1 and the model has noted
// nothing. The nodes and edges live in the pass arena of p, and the vector holds plain pointers to
// them.
class ClauseModelTest : public testing::Test {
 protected:
  // The next node in placement order.
  SCBundleNode& Place(IrOp op) {
    SCInst* const inst = SCCreateInst(p.unit, op);
    SCBundleNode* const node = arena().New<SCBundleNode>(arena(), inst, u32(nodes.size()));
    // Positions count from 1 while the index in nodes counts from 0, so nodes[8] stands at
    // position 9. The clause starts that the tests expect are positions.
    node->position = u32(nodes.size()) + 1;
    nodes.push_back(node);
    return *node;
  }
  // Enters the edge on both ends, so that a model can find it from either node, whichever way it
  // walks. Call it before the consumer is noted, because the flag is decided then.
  void Depend(SCBundleNode& producer, SCBundleNode& consumer) {
    SCBundleEdge* const edge = arena().New<SCBundleEdge>();
    edge->from = &producer;
    edge->to = &consumer;
    producer.successors.push_back(edge);
    consumer.predecessors.push_back(edge);
  }
  static bool Starts(const SCBundleNode& node) { return node.inst->Has(InstFlag::GroupStart); }
  SCArena& arena() { return p.compiler->PassArena(); }

  Program p;
  SCClauseModel model{i32(SCTargetClassic::GetFetchClauseLength())};
  std::vector<SCBundleNode*> nodes;
};

TEST_F(ClauseModelTest, FetchClausesHoldEightFetches) {
  for (u32 i = 0; i < 9; ++i) model.NoteNode(Place(Sample));
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(Starts(*nodes[i]), i == 0 || i == 8) << i;
  // The ninth fetch, nodes[8], opened the second clause, and its position is 9.
  EXPECT_EQ(model.GetClauseStart(), 9);
  EXPECT_TRUE(model.RestartSeen());
}

TEST_F(ClauseModelTest, TheFetchClauseLengthIsTheOneGiven) {
  // With a length of 3 the flags fall on nodes 0, 3 and 6, which shows that the limit comes from
  // the constructor argument.
  SCClauseModel shortClauses(3);
  for (u32 i = 0; i < 7; ++i) shortClauses.NoteNode(Place(Sample));
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(Starts(*nodes[i]), i % 3 == 0) << i;
}

TEST_F(ClauseModelTest, OnlyABarrierFenceOrTimerReadStartsAClause) {
  for (const IrOp op : {Fence, ReadClock, ReadRealTime}) {
    for (const bool barrier : {false, true}) {
      // These instructions are not placed, since both queries take an instruction alone and need
      // no node or position.
      SCInst* const inst = SCCreateInst(p.unit, op);
      inst->Fence().isBarrier = barrier;
      EXPECT_EQ(model.MustStartClause(*inst), barrier) << ToUnderlying(op);
      EXPECT_EQ(SCClauseModel::InClauseClasses(*inst), barrier) << ToUnderlying(op);
    }
  }
}

TEST_F(ClauseModelTest, TheBaseModelRestartsOnFetchesAndStartsWhereAValueOfTheClauseIsRead) {
  SCClauseModelBase base;
  EXPECT_TRUE(base.IsRestartPoint(*SCCreateInst(p.unit, Sample)));
  EXPECT_FALSE(base.IsRestartPoint(*SCCreateInst(p.unit, FAdd)));
  SCInst* const fence = SCCreateInst(p.unit, Fence);
  fence->Fence().isBarrier = true;
  EXPECT_FALSE(base.MustStartClause(*fence));
  EXPECT_FALSE(base.QueryC() || base.QueryD());

  SCBundleNode& fetch = Place(Sample);
  SCBundleNode& add = Place(FAdd);
  SCBundleNode& reader = Place(FAdd);
  for (const SCBundleNode* node : {&fetch, &add, &reader}) EXPECT_TRUE(base.CanAdd(*node));
  // The reader at position 3 now reads the fetch at position 1, which lies in the clause that
  // starts at 1. Noting the reader must therefore open a clause at 3, and that clause has seen no
  // restart point yet.
  Depend(fetch, reader);
  base.SetUsePredecessors(false);  // The plain model walks predecessors all the same.
  for (SCBundleNode* node : {&fetch, &add}) base.NoteNode(*node);
  EXPECT_EQ(base.GetClauseStart(), 1);
  EXPECT_TRUE(base.RestartSeen());
  EXPECT_FALSE(Starts(fetch) || Starts(add));
  base.NoteNode(reader);
  EXPECT_TRUE(Starts(reader));
  EXPECT_EQ(base.GetClauseStart(), 3);
  EXPECT_FALSE(base.RestartSeen());
  // What was placed before the clause start no longer opens one.
  SCBundleNode& late = Place(FAdd);
  // The add stands at position 2, before the clause start of 3, so reading it does not force a new
  // clause.
  Depend(add, late);
  base.NoteNode(late);
  EXPECT_FALSE(Starts(late));
  base.Reset();
  EXPECT_EQ(base.GetClauseStart(), 1);
}

TEST_F(ClauseModelTest, AFetchThatReadsAFetchOfItsClauseStartsANewOne) {
  SCBundleNode& first = Place(Sample);
  SCBundleNode& second = Place(Sample);
  SCBundleNode& third = Place(Sample);
  // Three fetches are far below the length limit, so the flag on the third can come from this edge
  // alone.
  Depend(first, third);
  for (SCBundleNode* node : {&first, &second, &third}) model.NoteNode(*node);
  EXPECT_TRUE(Starts(first));
  EXPECT_FALSE(Starts(second));
  EXPECT_TRUE(Starts(third));

  // Walking backwards, the successors are what was placed before.
  SCClauseModel backwards{i32(SCTargetClassic::GetFetchClauseLength())};
  backwards.SetUsePredecessors(false);
  SCBundleNode& late = Place(Sample);
  SCBundleNode& early = Place(Sample);
  Depend(early, late);
  // Place gave these two nodes positions 4 and 5, after the three above. The new model begins its
  // count at 1, so they are renumbered in the order in which it notes them, the consumer first.
  late.position = 1;
  early.position = 2;
  backwards.NoteNode(late);
  backwards.NoteNode(early);
  EXPECT_TRUE(Starts(early));
}

TEST_F(ClauseModelTest, AluAfterFetchesSwitchesTheKindAndLeavesTheFlagToTheGroupModel) {
  model.NoteNode(Place(Sample));
  SCBundleNode& add = Place(FAdd);
  model.NoteNode(add);
  EXPECT_FALSE(Starts(add));
  EXPECT_EQ(model.GetClauseKind(), SCClauseModel::ClauseKind::Alu);
  // The clause start moves to the add at position 2 although the add carries no flag; start and
  // flag are separate results here.
  EXPECT_EQ(model.GetClauseStart(), 2);
  // The next fetch opens a fetch clause again.
  SCBundleNode& fetch = Place(Sample);
  model.NoteNode(fetch);
  EXPECT_TRUE(Starts(fetch));
  EXPECT_EQ(model.GetClauseKind(), SCClauseModel::ClauseKind::Fetch);
}

TEST_F(ClauseModelTest, ExportsAndStoresOpenAClauseOfTheirOwn) {
  model.NoteNode(Place(Sample));
  // The nodes follow one another without a fetch or ALU node between them, so the loop also shows
  // that a second and a third such node each open a clause again.
  for (const IrOp op : {Export, RingWrite, StoreArray}) {
    SCBundleNode& node = Place(op);
    model.NoteNode(node);
    EXPECT_TRUE(Starts(node)) << ToUnderlying(op);
    EXPECT_EQ(model.GetClauseKind(), SCClauseModel::ClauseKind::None);
  }
  // The last node stood at position 4, so a start of 1 can come from the reset alone.
  model.Reset();
  EXPECT_EQ(model.GetClauseStart(), 1);
}

}  // namespace
}  // namespace qor::sc
