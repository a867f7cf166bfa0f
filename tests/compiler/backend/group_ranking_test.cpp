// The levels, dropped order edges and ranks of the nodes of a coloured block, on graphs written by hand.
#include <gmock/gmock.h>

#include "compiler/backend/schedule/group_ranking.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using Kind = SchedEdgeKind;

struct GroupRanking : testing::Test, test::MachineIrFixture {
  // A node in cluster `cluster` (-1: none), at the next initial position.
  SCSchedNode* Node(i32 cluster = -1) {
    SCMachineInst* const inst = b.Emit(MachineOp::VMovB32, 0u);
    SCSchedNode* const node = compiler->PassArena().New<SCSchedNode>(scheduler, *inst);
    node->origIndex = u32(nodes.size());
    node->cluster = compiler->PassArena().New<SCClusterFacts>(compiler->PassArena());
    node->cluster->clusterId = cluster;
    nodes.push_back(node);
    return node;
  }

  static void Edge(SCSchedNode* from, SCSchedNode* to, Kind kind) {
    from->succs.push_back({to, to->index, kind, false, 1});
    to->preds.push_back({from, from->index, kind, false, 1});
  }

  // Successors first, as the scheduler hands them over.
  void Rank(u32 groups) {
    std::vector<SCSchedNode*> items(nodes.rbegin(), nodes.rend());
    RankGroupItems(items, groups, compiler->PassArena());
  }

  SCBlockScheduler scheduler{compiler, *entry, false, false, {104, 256}};
  std::vector<SCSchedNode*> nodes;
};

TEST_F(GroupRanking, ALoneNodeIsARootOfRankOne) {
  SCSchedNode* const only = Node();
  Rank(1);
  EXPECT_EQ(only->cluster->clusterOrder, 1);
  EXPECT_EQ(only->cluster->clusterDepth, 0);
}

TEST_F(GroupRanking, AnOrderEdgeToTheNodesOwnGroupGoes) {
  SCSchedNode* const node = Node(0);
  SCSchedNode* const same = Node(0);
  SCSchedNode* const other = Node(1);
  Edge(node, same, Kind::Control);
  Edge(node, other, Kind::Control);
  Rank(2);
  EXPECT_FALSE(node->HasEdgeTo(*same, Kind::Control));
  EXPECT_TRUE(same->preds.empty());
  EXPECT_TRUE(node->HasEdgeTo(*other, Kind::Control));
}

// Of two continuations that want one group, the higher keeps its edge; at equal levels the earlier in the list of
// items, which comes successors first.
TEST_F(GroupRanking, OfTwoContinuationsOfOneGroupOneKeepsItsEdge) {
  for (const bool equalLevels : {false, true}) {
    nodes.clear();
    SCSchedNode* const node = Node(0);
    SCSchedNode* const first = Node(1);
    SCSchedNode* const second = Node(1);
    SCSchedNode* const below = Node(2);
    Edge(node, first, Kind::Control);
    Edge(node, second, Kind::Control);
    if (!equalLevels) Edge(first, below, Kind::Data);  // first is a level higher.
    Rank(3);
    EXPECT_EQ(node->HasEdgeTo(*first, Kind::Control), !equalLevels) << equalLevels;
    EXPECT_EQ(node->HasEdgeTo(*second, Kind::Control), equalLevels) << equalLevels;
  }
}

// The walk takes a data or output successor before an order successor, whatever their levels: what it enters first
// finishes first and ranks highest.
TEST_F(GroupRanking, TheWalkFollowsChainsBeforeOrderEdges) {
  SCSchedNode* const root = Node(0);
  SCSchedNode* const ordered = Node(1);
  SCSchedNode* const chained = Node(2);
  SCSchedNode* const deep = Node(3);
  Edge(root, ordered, Kind::Control);
  Edge(root, chained, Kind::Data);
  Edge(ordered, deep, Kind::Data);
  Rank(4);
  EXPECT_EQ(chained->cluster->clusterOrder, 4);
  EXPECT_EQ(deep->cluster->clusterOrder, 3);
  EXPECT_EQ(ordered->cluster->clusterOrder, 2);
  EXPECT_EQ(root->cluster->clusterOrder, 1);
  EXPECT_EQ(root->cluster->clusterDepth,
            1);  // The order edge to `ordered`, which has a level of its own, does not count.
  EXPECT_EQ(ordered->cluster->clusterDepth, 1);
}

// A node whose only way in was an order edge that a node later in the list drops is no root, and is never reached.
TEST_F(GroupRanking, ANodeLeftWithoutItsOrderEdgeKeepsItsLevelHeight) {
  SCSchedNode* const dropper = Node(0);
  SCSchedNode* const orphan = Node(0);
  SCSchedNode* const below = Node(1);
  Edge(dropper, orphan, Kind::Control);
  Edge(orphan, below, Kind::Control);
  Rank(2);
  EXPECT_FALSE(dropper->HasEdgeTo(*orphan, Kind::Control));
  // Its own order edge lifts its height by one, and no rank replaces it, nor that of what lies below it.
  EXPECT_EQ(orphan->cluster->clusterOrder, 1);
  EXPECT_EQ(below->cluster->clusterOrder, 0);
  EXPECT_EQ(dropper->cluster->clusterOrder, 3);
}

}  // namespace
}  // namespace qor::sc
