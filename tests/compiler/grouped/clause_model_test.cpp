// Where the clauses of the earlier generations begin, as the bundle scheduler places nodes one after another.
#include "compiler/grouped/groups/clause_model.h"

#include <gtest/gtest.h>

#include "compiler/grouped/schedule/sched_node.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class ClauseModelTest : public testing::Test {
 protected:
  // The next node in placement order.
  SCSchedNode& Place(IrOp op) {
    SCInst* const inst = SCCreateInst(p.unit, op);
    SCSchedNode* const node = arena().New<SCSchedNode>(arena(), inst, u32(nodes.size()));
    node->position = u32(nodes.size()) + 1;
    nodes.push_back(node);
    return *node;
  }
  void Depend(SCSchedNode& producer, SCSchedNode& consumer) {
    SCSchedEdge* const edge = arena().New<SCSchedEdge>();
    edge->from = &producer;
    edge->to = &consumer;
    producer.successors.push_back(edge);
    consumer.predecessors.push_back(edge);
  }
  static bool Starts(const SCSchedNode& node) { return node.inst->Has(InstFlag::GroupStart); }
  SCArena& arena() { return p.compiler->PassArena(); }

  Program p;
  SCClauseModel model;
  std::vector<SCSchedNode*> nodes;
};

TEST_F(ClauseModelTest, FetchClausesHoldEightFetches) {
  for (u32 i = 0; i < 9; ++i) model.NoteNode(Place(Sample));
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(Starts(*nodes[i]), i == 0 || i == 8) << i;
  EXPECT_EQ(model.GetClauseStart(), 9);
  EXPECT_TRUE(model.RestartSeen());
}

TEST_F(ClauseModelTest, AFetchThatReadsAFetchOfItsClauseStartsANewOne) {
  SCSchedNode& first = Place(Sample);
  SCSchedNode& second = Place(Sample);
  SCSchedNode& third = Place(Sample);
  Depend(first, third);
  for (SCSchedNode* node : {&first, &second, &third}) model.NoteNode(*node);
  EXPECT_TRUE(Starts(first));
  EXPECT_FALSE(Starts(second));
  EXPECT_TRUE(Starts(third));

  // Walking backwards, the successors are what was placed before.
  SCClauseModel backwards;
  backwards.SetUsePredecessors(false);
  SCSchedNode& late = Place(Sample);
  SCSchedNode& early = Place(Sample);
  Depend(early, late);
  late.position = 1;
  early.position = 2;
  backwards.NoteNode(late);
  backwards.NoteNode(early);
  EXPECT_TRUE(Starts(early));
}

TEST_F(ClauseModelTest, AluAfterFetchesSwitchesTheKindAndLeavesTheFlagToTheGroupModel) {
  model.NoteNode(Place(Sample));
  SCSchedNode& add = Place(FAdd);
  model.NoteNode(add);
  EXPECT_FALSE(Starts(add));
  EXPECT_EQ(model.GetClauseKind(), SCClauseModel::ClauseKind::Alu);
  EXPECT_EQ(model.GetClauseStart(), 2);
  // The next fetch opens a fetch clause again.
  SCSchedNode& fetch = Place(Sample);
  model.NoteNode(fetch);
  EXPECT_TRUE(Starts(fetch));
  EXPECT_EQ(model.GetClauseKind(), SCClauseModel::ClauseKind::Fetch);
}

TEST_F(ClauseModelTest, ExportsAndStoresOpenAClauseOfTheirOwn) {
  model.NoteNode(Place(Sample));
  for (const IrOp op : {Export, RingWrite, StoreArray}) {
    SCSchedNode& node = Place(op);
    model.NoteNode(node);
    EXPECT_TRUE(Starts(node)) << ToUnderlying(op);
    EXPECT_EQ(model.GetClauseKind(), SCClauseModel::ClauseKind::None);
  }
  model.Reset();
  EXPECT_EQ(model.GetClauseStart(), 1);
}

}  // namespace
}  // namespace qor::sc
