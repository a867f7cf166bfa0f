// Colouring and merging on random graphs: whatever is merged, the colouring stays valid.
#include "compiler/backend/regalloc/merge/tuple_merger.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

TEST(InterferenceGraph, ColoursWithFewRegistersAndHonoursPreferences) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCArena& arena = compiler->PassArena();
  SCInterferenceGraph graph(arena, 5);
  for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {2, 0}, {0, 1}}) graph.AddEdge(a, b);
  graph.SetReg(3, 7);
  SCArenaVector<SCArenaVector<u32>> preferences(arena, 5, SCArenaVector<u32>(arena));
  preferences[4].push_back(3);
  graph.Colour({8, 8}, preferences);

  EXPECT_THAT((std::array{graph.RegOf(0), graph.RegOf(1), graph.RegOf(2)}), testing::UnorderedElementsAre(0, 1, 2));
  EXPECT_EQ(graph.RegOf(4), 7);
}

// An edge from a node to itself is none; nodes that have their registers keep them and are not coloured; a node
// between two pinned ones takes the lowest register that neither holds.
TEST(InterferenceGraph, PinnedNodesKeepTheirRegistersAndSelfEdgesAreNone) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCArena& arena = compiler->PassArena();
  SCInterferenceGraph graph(arena, 4);
  graph.AddEdge(2, 2);
  EXPECT_EQ(graph.EdgeCount(), 0u);
  EXPECT_TRUE(graph.RootOf(2).neighbours.empty());
  for (const auto& [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) graph.AddEdge(a, b);
  graph.SetReg(0, 0);
  graph.SetReg(1, 5);
  graph.SetReg(3, 1);  // Shares no edge with node 2.
  graph.Colour({8, 8});
  EXPECT_EQ(graph.RegOf(0), 0);
  EXPECT_EQ(graph.RegOf(1), 5);
  EXPECT_EQ(graph.RegOf(3), 1);
  EXPECT_EQ(graph.RegOf(2), 1);
}

// An edge comes into each end's list once, however often, and by whichever road, it is added: one by one, several at
// a time, or by a walk that meets the same pair at two definitions; the count of edges handed in counts each time.
TEST(InterferenceGraph, AnEdgeAddedAgainIsListedOnce) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCArena& arena = compiler->PassArena();
  SCInterferenceGraph graph(arena, 4);
  graph.AddEdge(0, 1);
  graph.AddEdge(1, 0);
  graph.AddEdges(2, 2, [](auto add) {
    for (const u32 other : {0u, 1u, 0u}) add(other);
  });
  graph.AddEdge(0, 2);
  EXPECT_THAT(graph.RootOf(0).neighbours, testing::ElementsAre(1, 2));
  EXPECT_THAT(graph.RootOf(1).neighbours, testing::ElementsAre(0, 2));
  EXPECT_THAT(graph.RootOf(2).neighbours, testing::ElementsAre(0, 1));
  EXPECT_EQ(graph.EdgeCount(), 6u);

  SCBitVector listed(arena, 4);
  listed.Set(1);
  listed.Set(3);
  SCInterferenceGraph some(arena, 4);
  some.KeepListsOnlyOf(listed);
  SCLiveInterference walk(some);
  walk.Insert(1);
  walk.Insert(3);
  walk.Define(0, 0);
  walk.Define(0, 0);  // 0 is written twice while 1 and 3 live.
  walk.Insert(0);
  walk.Define(1, 1);  // 1 is written while 0 lives.
  walk.Finish();
  some.AddEdge(3, 0);
  EXPECT_THAT(some.RootOf(1).neighbours, testing::UnorderedElementsAre(0, 3));
  EXPECT_THAT(some.RootOf(3).neighbours, testing::UnorderedElementsAre(0, 1));
}

// The lower of two united nodes stays the root with its register, and interferes with what either did.
TEST(InterferenceGraph, TheLowerOfTwoUnitedNodesKeepsItsRegisterAndTakesTheOthersEdges) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCInterferenceGraph graph(compiler->PassArena(), 7);
  graph.AddEdge(5, 6);
  graph.AddEdge(3, 4);
  graph.SetReg(3, 9);
  graph.SetReg(5, 2);
  EXPECT_EQ(graph.UnionNodes(5, 3), 3u);
  EXPECT_EQ(graph.Find(5), 3u);
  EXPECT_EQ(graph.RegOf(5), 9);
  EXPECT_TRUE(graph.Interfere(3, 6));
  EXPECT_TRUE(graph.Interfere(5, 4));
  EXPECT_EQ(graph.RootOf(5).neighbours.size(), 2u);
  EXPECT_FALSE(graph.Interfere(3, 0));
}

// A graph that keeps the neighbour lists of some nodes alone, built by a walk that adds and removes live nodes and
// meets definitions, counts every edge, and gives those nodes the lists, in some order, that a graph of all lists gives
// them when it adds each definition's edges to the live nodes one by one, and answers the same before and after a
// union.
TEST(InterferenceGraph, AWalkThatKeepsSomeListsGivesThoseNodesTheirWholeLists) {
  constexpr u32 kNodes = 40;
  test::TestCompiler compiler(14, SCStage::Compute);
  SCArena& arena = compiler->PassArena();
  SCBitVector listed(arena, kNodes);
  for (const u32 node : {1u, 4u, 5u, 17u, 30u, 39u}) listed.Set(node);
  SCInterferenceGraph all(arena, kNodes), some(arena, kNodes);
  some.KeepListsOnlyOf(listed);
  SCLiveInterference walk(some);
  SCNodeSet live(arena, kNodes);
  std::mt19937 random(46);
  // As on a backward walk over blocks: a definition's node is live, and what it is a copy of often is.
  const auto someLiveNode = [&] {
    std::vector<u32> members;
    live.ForEachMember([&](u32 member) { members.push_back(member); });
    return members.empty() ? random() % kNodes : members[random() % members.size()];
  };
  for (u32 step = 0; step < 600; ++step) {
    const u32 node = random() % kNodes;
    switch (random() % 16) {
      case 0:
        live.Clear();
        walk.Clear();
        break;
      case 1: {
        const u32 other = random() % kNodes;
        all.AddEdge(node, other);
        some.AddEdge(node, other);
        break;
      }
      case 2:
      case 3:
      case 4:
        live.Remove(node);
        walk.Remove(node);
        break;
      case 5:
      case 6:
      case 7:
      case 8: {
        live.Insert(node);
        walk.Insert(node);
        const u32 except = random() % 2 == 0 ? someLiveNode() : random() % kNodes;
        all.AddEdges(node, except, [&](auto add) { live.ForEachMember(add); });
        walk.Define(node, except);
        break;
      }
      default: live.Insert(node); walk.Insert(node);
    }
    ASSERT_EQ(walk.Contains(node), live.Contains(node));
  }
  // The walk ends with a listed node live across a definition.
  for (const u32 node : {4u, 7u}) {
    live.Insert(node);
    walk.Insert(node);
  }
  all.AddEdges(7, 7, [&](auto add) { live.ForEachMember(add); });
  walk.Define(7, 7);
  walk.Finish();
  const auto expectSameLists = [&](std::string_view when) {
    EXPECT_EQ(some.EdgeCount(), all.EdgeCount()) << when;
    for (const u32 node : listed) {
      if (some.Find(node) != node) continue;
      EXPECT_THAT(some.RootOf(node).neighbours, testing::UnorderedElementsAreArray(all.RootOf(node).neighbours))
          << when << ", node " << node;
      for (const u32 other : listed) EXPECT_EQ(some.Interfere(node, other), all.Interfere(node, other)) << when;
    }
  };
  expectSameLists("before a union");
  for (SCInterferenceGraph* graph : {&all, &some}) graph->UnionNodes(4, 30);
  expectSameLists("after a union");
}

// Unions in any order, of sets of any size on either side, leave every member naming the lowest node of its set.
TEST(InterferenceGraph, EveryMemberOfAUnitedSetFindsItsLowestNode) {
  constexpr u32 kNodes = 48;
  test::TestCompiler compiler(14, SCStage::Compute);
  SCInterferenceGraph graph(compiler->PassArena(), kNodes);
  std::array<u32, kNodes> lowest;  // Of each node's set, kept by relabelling every member.
  std::iota(lowest.begin(), lowest.end(), 0u);
  std::mt19937 random(46);
  for (u32 step = 0; step < 40; ++step) {
    const u32 a = lowest[random() % kNodes], b = lowest[random() % kNodes];
    EXPECT_EQ(graph.UnionNodes(a, b), std::min(a, b));
    std::ranges::replace(lowest, std::max(a, b), std::min(a, b));
    for (u32 node = 0; node < kNodes; ++node) ASSERT_EQ(graph.Find(node), lowest[node]) << "step " << step;
  }
}

// Fixed registers are read as signed 16-bit numbers, a negative one kept as it is; the first `count` nodes are
// pinned, the top of the registers is kept, and the merging scratch starts empty.
TEST(InterferenceGraph, SetFixedRegistersReadsSixteenBitsAndPinsTheFirstNodes) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCInterferenceGraph graph(compiler->PassArena(), 5);
  graph.MergeMask().Set(3);
  const std::array<i32, 5> regs{0x12345, -1, 3, -7, 0x1fffe};
  graph.SetFixedRegisters(regs, 2);
  EXPECT_THAT((std::array{graph.RegOf(0), graph.RegOf(1), graph.RegOf(2), graph.RegOf(3), graph.RegOf(4)}),
              testing::ElementsAre(0x2345, -1, 3, -7, -2));
  EXPECT_EQ(graph.FixedCount(), 0x2346u);
  EXPECT_THAT((std::array{graph.IsFixed(0), graph.IsFixed(1), graph.IsFixed(2)}),
              testing::ElementsAre(true, true, false));
  EXPECT_TRUE(graph.MergeMask().IsEmpty());
}

// Merging a node's neighbours gives the target's root each missing edge once, to the neighbours' roots, and empties
// the node's list; the neighbours counted are those of the node's class; a tuple's members are found from any of them.
TEST(InterferenceGraph, MergeNeighboursCountClassNeighboursAndTupleMembers) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCInterferenceGraph graph(compiler->PassArena(), 8);
  for (const auto& [a, b] : {std::pair{4, 1}, {4, 2}, {4, 3}, {4, 5}, {0, 1}}) graph.AddEdge(a, b);
  graph.UnionNodes(2, 3);
  graph.UnionNodes(0, 2);
  EXPECT_THAT((std::array{graph.Find(3), graph.Find(2), graph.Find(0)}), testing::ElementsAre(0u, 0u, 0u));
  graph.SetNode(5, SCRegClass::Scalar, SCInterferenceGraph::kNoReg);
  EXPECT_EQ(graph.CountClassNeighbours(4), 3u);  // 1, 2 and 3; the scalar 5 is not counted.
  EXPECT_EQ(graph.CountClassNeighbours(5), 0u);
  const u64 edges = graph.EdgeCount();
  graph.MergeNeighbours(6, 4);
  graph.MergeNeighbours(0, 4);  // Nothing is left to merge.
  EXPECT_TRUE(graph.RootOf(4).neighbours.empty());
  EXPECT_THAT(graph.RootOf(6).neighbours, testing::UnorderedElementsAre(0, 1, 5));
  EXPECT_EQ(graph.EdgeCount(), edges + 3);
  for (const u32 other : {1u, 3u, 5u}) EXPECT_TRUE(graph.Interfere(other, 6)) << other;
  EXPECT_FALSE(graph.Interfere(6, 4));
  EXPECT_EQ(graph.CountClassNeighbours(6), 2u);

  graph.MakeTuple(5, 3, 2);
  EXPECT_THAT((std::array{graph.GetTupleMember(6, 0), graph.GetTupleMember(6, 1), graph.GetTupleMember(5, 2)}),
              testing::ElementsAre(5u, 6u, 7u));
  graph.MakeTuple(7, 1, 4);  // One node makes no tuple, and leaves the one it is in.
  EXPECT_EQ(graph.GetTupleMember(7, 0), 5u);
}

// The two-class colouring: each class from the top of its pinned registers, nodes as wide as their size, a preferred
// register where its whole run is free, and no register where none is free below the class's limit.
TEST(InterferenceGraph, ColoursEachClassAboveItsPinnedRegisters) {
  struct Node {
    SCRegClass regClass = SCRegClass::Vector;
    i32 reg = SCInterferenceGraph::kNoReg;
    u32 size = 1;
  };
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    std::vector<std::pair<u32, u32>> edges;
    std::vector<std::pair<u32, u32>> preferences;  // Node, partner.
    std::array<u32, kRegClassCount> limits;
    std::vector<i32> regs;
    i32 firstUncoloured;
  };
  constexpr SCRegClass V = SCRegClass::Vector, S = SCRegClass::Scalar;
  const Case cases[] = {
      {"all pinned", {{V, 4}, {S, 0}, {V, 2}}, {{0, 2}}, {}, {8, 8}, {4, 0, 2}, -1},
      {"a clique of three, in select order", {{}, {}, {}}, {{0, 1}, {1, 2}, {2, 0}}, {}, {8, 8}, {0, 1, 2}, 0},
      {"a free preferred register over a lower one", {{V, 5}, {}, {}}, {{1, 2}}, {{2, 0}}, {8, 8}, {5, 0, 5}, 1},
      {"a preferred run that is not wholly free",
       {{V, 5}, {V, 6}, {V, -1, 2}},
       {{2, 1}},
       {{2, 0}},
       {8, 8},
       {5, 6, 0},
       2},
      {"wide nodes take the lowest free run",
       {{V, 0, 2}, {V, 3}, {V, -1, 2}, {}},
       {{2, 0}, {2, 1}, {3, 2}},
       {},
       {8, 8},
       {0, 3, 4, 0},
       2},
      {"the classes do not block each other", {{S, 0}, {}, {S}}, {{0, 1}, {0, 2}, {1, 2}}, {}, {8, 8}, {0, 0, 1}, 1},
      // A star: starting k at the top of the vector pins queues the centre with its leaves, so it goes last onto
      // the select stack and is coloured first; from 0, the leaves go first and the centre after one of them.
      {"k from the top of the class's pins", {{V, 2}, {}, {}, {}}, {{1, 2}, {1, 3}}, {}, {8, 8}, {2, 0, 1, 1}, 1},
      {"k of the vectors from 0", {{S, 2}, {}, {}, {}}, {{1, 2}, {1, 3}}, {}, {8, 8}, {2, 1, 0, 0}, 1},
      {"no register free below the limit", {{V, 0}, {}, {S}}, {{0, 1}}, {}, {1, 1}, {0, -1, 0}, 1},
  };
  for (const Case& c : cases) {
    test::TestCompiler compiler(14, SCStage::Compute);
    SCArena& arena = compiler->PassArena();
    SCInterferenceGraph graph(arena, u32(c.nodes.size()));
    for (u32 node = 0; node < c.nodes.size(); ++node) {
      graph.SetNode(node, c.nodes[node].regClass, c.nodes[node].reg);
      graph.RootOf(node).size = c.nodes[node].size;
    }
    for (const auto& [a, b] : c.edges) graph.AddEdge(a, b);
    SCArenaVector<SCArenaVector<u32>> preferences(arena, u32(c.nodes.size()), SCArenaVector<u32>(arena));
    for (const auto& [node, partner] : c.preferences) preferences[node].push_back(partner);
    graph.Colour(c.limits, preferences);
    std::vector<i32> regs;
    for (u32 node = 0; node < c.nodes.size(); ++node) regs.push_back(graph.RegOf(node));
    EXPECT_EQ(regs, c.regs) << c.name;
    EXPECT_EQ(graph.FirstUncoloured(), c.firstUncoloured) << c.name;
  }
}

// Rows are made only for dwords that have a conflict; merging two dwords gives both the union, and asking past the last
// row adds nothing.
TEST(ConflictMatrix, MergesRowsIntoTheirUnion) {
  test::TestCompiler compiler(14, SCStage::Compute);
  SCArena& arena = compiler->PassArena();
  SCConflictMatrix conflicts(arena);
  conflicts.Reset(6, 40);
  conflicts.MergeRows(0, 1);
  EXPECT_EQ(conflicts.Row(0), nullptr);
  EXPECT_EQ(conflicts.Row(1), nullptr);

  conflicts.AddRange(3, 38, 5);
  conflicts.MergeRows(2, 3);
  ASSERT_TRUE(conflicts.Row(2) && conflicts.Row(3));
  EXPECT_TRUE(*conflicts.Row(2) == *conflicts.Row(3));
  EXPECT_EQ(conflicts.Row(2)->Count(), 2u);

  conflicts.AddRange(4, 1, 1);
  conflicts.MergeRows(4, 2);
  std::vector<u32> united;
  for (u32 reg : *conflicts.Row(2)) united.push_back(reg);
  EXPECT_THAT(united, testing::ElementsAre(1, 38, 39));
  EXPECT_TRUE(*conflicts.Row(4) == *conflicts.Row(2));

  SCBitVector collected(arena, 40);
  conflicts.UnionRows(5, 3, collected);
  EXPECT_TRUE(collected.IsEmpty());
  conflicts.UnionRows(3, 1, collected);
  EXPECT_EQ(collected.Count(), 2u);
  // Dwords that run past the last row still bring the rows of those before it: their registers stay forbidden.
  SCBitVector straddling(arena, 40);
  conflicts.UnionRows(4, 3, straddling);
  EXPECT_TRUE(straddling == *conflicts.Row(4));

  // A range of no registers still forbids its first; a file without dwords keeps one empty row.
  conflicts.AddRange(5, 7, 0);
  EXPECT_EQ(conflicts.Row(5)->Count(), 1u);
  EXPECT_TRUE(conflicts.Row(5)->Test(7));
  conflicts.Reset(0, 40);
  EXPECT_EQ(conflicts.Row(0), nullptr);
  conflicts.AddRange(0, 2, 1);
  EXPECT_TRUE(conflicts.Row(0) && conflicts.Row(0)->Test(2));
  // A set wider than the file gives only the registers that the file has.
  SCBitVector wide(arena, 80);
  wide.SetRange(38, 4);
  conflicts.AddSet(0, wide);
  EXPECT_EQ(conflicts.Row(0)->Count(), 3u);
}

// A graph of 32 nodes over 24 registers, with tuples laid out by hand.
struct Tuples : testing::Test {
  struct Tuple {
    u32 first, size, alignment;
    i32 reg;
  };
  void Make(std::initializer_list<Tuple> tuples) {
    for (const auto& [first, size, alignment, reg] : tuples) {
      graph.MakeTuple(first, size, alignment);
      for (u32 k = 0; k < size; ++k) graph.SetReg(first + k, reg + i32(k));
    }
  }
  static SCSlotList List(std::initializer_list<u32> nodes) {
    SCSlotList list;
    for (const u32 node : nodes) list.Append(node);
    return list;
  }
  static std::vector<u32> Slots(const SCSlotList& list) { return {list.Slots().begin(), list.Slots().end()}; }

  test::TestCompiler compiler{14, SCStage::Compute};
  SCArena& arena = compiler->PassArena();
  SCInterferenceGraph graph{arena, 32};
  SCConflictMatrix conflicts{arena};
  SCBitVector forbidden{arena, 24};
  SCTupleMerger merger{graph, conflicts, forbidden};
  static constexpr u32 _ = SCSlotList::kEmpty;
};

// A list must hold each tuple once, in a run at its own places; a run may start late at the front, and lack up to four
// members at the end, which widening adds.
TEST_F(Tuples, TheLayoutCheckAcceptsRunsOfTheirTuples) {
  Make({{0, 3, 1, 0}, {4, 4, 1, 4}, {8, 8, 1, 8}, {16, 5, 1, 0}, {21, 6, 1, 0}});
  SCSlotList gap = List({0, _, 2});
  EXPECT_FALSE(merger.CheckTupleLayout(gap, false, 0, false));
  EXPECT_THAT(Slots(gap), testing::ElementsAre(0, 1, 2)) << "the empty slot takes the member of its place";

  SCSlotList lateStart = List({6});
  EXPECT_FALSE(merger.CheckTupleLayout(lateStart, false, 0, false));
  EXPECT_EQ(merger.ExtendToWholeTuples(lateStart), 2u);
  EXPECT_THAT(Slots(lateStart), testing::ElementsAre(4, 5, 6, 7));
  SCSlotList tooLate = List({12});
  EXPECT_TRUE(merger.CheckTupleLayout(tooLate, false, 0, false)) << "member 4 starts too far in";
  SCSlotList behindTheLead = List({6});
  EXPECT_TRUE(merger.CheckTupleLayout(behindTheLead, true, 0, false))
      << "the other side's node does not start its tuple";

  SCSlotList lacksFour = List({16});
  EXPECT_FALSE(merger.CheckTupleLayout(lacksFour, false, 0, false));
  SCSlotList lacksFive = List({21});
  EXPECT_TRUE(merger.CheckTupleLayout(lacksFive, false, 0, false));
  SCSlotList twice = List({0, 1, 2, 0});
  EXPECT_TRUE(merger.CheckTupleLayout(twice, false, 0, false));
  EXPECT_TRUE(merger.CheckTupleLayout(twice, false, 0, true)) << "fixing empties the second appearance";
  EXPECT_THAT(Slots(twice), testing::ElementsAre(0, 1, 2, _));
}

// Fixing empties a run cut short; its slots count as gap, so the node that cut it may start a run that far in.
TEST_F(Tuples, FixingEmptiesARunCutShortAndLetsTheNextOneStartInItsPlace) {
  Make({{0, 4, 1, 0}, {4, 4, 1, 8}});
  SCSlotList list = List({0, 1, 6, 7});
  EXPECT_TRUE(merger.CheckTupleLayout(list, false, 0, false));
  EXPECT_TRUE(merger.CheckTupleLayout(list, false, 0, true));
  EXPECT_THAT(Slots(list), testing::ElementsAre(4, 5, 6, 7));
}

// Only the first tuple of a list may keep an alignment, and only one that the other side's satisfies; emptying it is no
// problem of the layout.
TEST_F(Tuples, AnAlignedTupleKeepsItsSlotsOnlyWhereTheOtherSidesAlignmentSatisfiesIt) {
  Make({{0, 2, 2, 0}, {2, 4, 4, 4}, {8, 2, 2, 8}});
  SCSlotList pair = List({0, 1});
  EXPECT_FALSE(merger.CheckTupleLayout(pair, false, 4, false));
  EXPECT_THAT(Slots(pair), testing::ElementsAre(0, 1));
  SCSlotList quad = List({2, 3, 4, 5});
  EXPECT_FALSE(merger.CheckTupleLayout(quad, false, 2, false));
  EXPECT_THAT(Slots(quad), testing::ElementsAre(_, _, _, _));
  SCSlotList second = List({0, 1, 8, 9});
  EXPECT_TRUE(merger.CheckTupleLayout(second, false, 0, false)) << "a later aligned tuple";
  EXPECT_FALSE(merger.CheckTupleLayout(second, false, 0, true));
  EXPECT_THAT(Slots(second), testing::ElementsAre(0, 1, _, _));
  SCSlotList lead = List({0, 1});
  EXPECT_FALSE(merger.CheckTupleLayout(lead, true, 0, true));
  EXPECT_THAT(Slots(lead), testing::ElementsAre(_, _)) << "behind the other side's first slot";
}

TEST_F(Tuples, AlignmentMovesTheSideThatStartsLater) {
  SCSlotList a = List({0, 1}), b = List({10});
  EXPECT_EQ(merger.AlignSlotLists(a, 1, b, 0), 2u);
  EXPECT_THAT(Slots(b), testing::ElementsAre(_, 10));
  SCSlotList c = List({0}), d = List({8, 9, 10});
  EXPECT_EQ(merger.AlignSlotLists(c, 0, d, 2), 3u);
  EXPECT_THAT(Slots(c), testing::ElementsAre(_, _, 0));
}

// A merge of runs whose registers agree keeps them; a pinned node on either side merges nothing and pins A's tuple and
// every tuple that B touches.
TEST_F(Tuples, MergingRunsThatAgreeKeepsTheirRegistersOrPinsThem) {
  Make({{0, 2, 1, 4}, {2, 4, 1, 3}, {8, 2, 1, 10}, {10, 2, 1, 12}});
  merger.MergeRegisterTuples({0, 3, 2});
  EXPECT_EQ(graph.Find(3), 0u);
  EXPECT_EQ(graph.Find(4), 1u);
  EXPECT_EQ(graph.RootOf(0).tuple.size(), 4u) << "the source's tuple comes whole";
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(graph.RegOf(graph.RootOf(0).tuple[k]), 3 + i32(k));
  EXPECT_FALSE(graph.IsFixed(0));

  graph.SetFixed(11, true);
  merger.MergeRegisterTuples({8, 10, 2});
  EXPECT_NE(graph.Find(10), graph.Find(8));
  for (u32 node : {8u, 9u, 10u, 11u}) EXPECT_TRUE(graph.IsFixed(node)) << node;
}

// Each result of a merge of one value's parts, and the registers it leaves.
TEST_F(Tuples, CoalescingAnswersWhyItMergedOrNot) {
  using enum CoalesceResult;
  struct Case {
    const char* name;
    std::vector<Tuple> tuples;
    std::vector<CopiedRun> parts;
    std::vector<u32> pinned;
    bool interferes;
    CoalesceResult result;
    std::vector<std::pair<u32, i32>> regs;  // Of nodes after the merge.
  };
  const Case cases[] = {
      {"a part that names the value's own node", {{0, 1, 1, 0}}, {{0, 0, 1}}, {}, false, NothingToMerge, {}},
      {"a part that interferes", {{0, 1, 1, 0}, {8, 1, 1, 1}}, {{0, 8, 1}}, {}, true, Interferes, {}},
      {"the value keeps its register", {{0, 1, 1, 5}, {8, 1, 1, 1}}, {{0, 8, 1}}, {}, false, Merged, {{8, 5}}},
      // Members 0 and 1 of the source come in front of the value, member 3 after it: the value's register less two
      // is the first.
      {"member 2 of a four-dword tuple",
       {{0, 1, 1, 4}, {8, 4, 1, 12}},
       {{0, 10, 1}},
       {},
       false,
       Merged,
       {{8, 2}, {9, 3}, {10, 4}, {11, 5}}},
      {"registers that agree", {{0, 2, 1, 4}, {8, 2, 1, 4}}, {{0, 8, 2}}, {}, false, AlreadyAgreed, {{8, 4}}},
      {"a pinned source where they agree", {{0, 1, 1, 4}, {8, 1, 1, 4}}, {{0, 8, 1}}, {8}, false, AlreadyAgreed, {}},
      {"a quad aligned to four against a pair aligned to two",
       {{0, 4, 4, 4}, {8, 2, 2, 14}},
       {{0, 8, 1}},
       {},
       false,
       Misaligned,
       {}},
      {"a pair aligned to two against a quad aligned to four: no node is left",
       {{0, 2, 2, 2}, {8, 4, 4, 12}},
       {{0, 8, 2}},
       {},
       false,
       SourcePinned,
       {}},
      {"both pinned", {{0, 1, 1, 4}, {8, 1, 1, 6}}, {{0, 8, 1}}, {0, 8}, false, BothPinned, {}},
      {"a pinned source moves the value", {{0, 1, 1, 4}, {8, 1, 1, 6}}, {{0, 8, 1}}, {8}, false, Merged, {{0, 6}}},
      {"a pinned value that cannot stay",
       {{0, 1, 1, 23}, {8, 2, 1, 6}},
       {{0, 8, 1}},
       {0},
       false,
       DestinationPinned,
       {}},
      // The run at the first place is cut short by the second and emptied; the second is widened past the value.
      {"one tuple at two places",
       {{0, 2, 1, 4}, {8, 2, 1, 12}},
       {{0, 8, 1}, {1, 8, 1}},
       {},
       false,
       MergedInPart,
       {{1, 5}, {8, 5}, {9, 6}}},
  };
  for (const Case& c : cases) {
    test::TestCompiler caseCompiler(14, SCStage::Compute);
    SCArena& caseArena = caseCompiler->PassArena();
    SCInterferenceGraph caseGraph(caseArena, 16);
    SCConflictMatrix caseConflicts(caseArena);
    caseConflicts.Reset(caseGraph.size(), 24);
    for (const auto& [first, size, alignment, reg] : c.tuples) {
      caseGraph.MakeTuple(first, size, alignment);
      for (u32 k = 0; k < size; ++k) caseGraph.SetReg(first + k, reg + i32(k));
    }
    for (const u32 node : c.pinned) caseGraph.PinTuple(node);
    if (c.interferes) caseGraph.AddEdge(c.parts[0].to, c.parts[0].from);
    const SCBitVector caseForbidden(caseArena, 24);
    SCTupleMerger caseMerger(caseGraph, caseConflicts, caseForbidden);
    EXPECT_EQ(caseMerger.CoalesceRegisterTuples(0, c.parts), c.result) << c.name;
    for (const auto& [node, reg] : c.regs) EXPECT_EQ(caseGraph.RegOf(node), reg) << c.name << ", node " << node;
    if (!IsSettled(c.result)) {
      EXPECT_NE(caseGraph.Find(c.parts[0].from), caseGraph.Find(0)) << c.name;
    }
  }
}

// With the value's registers taken by what the source's neighbours hold, the merge moves both; where it gains no more
// than the slots that agree already, or finds no room, it moves nothing.
TEST_F(Tuples, CoalescingMovesBothSidesWhenTheValuesRegistersAreTaken) {
  Make({{0, 2, 1, 4}, {8, 2, 1, 10}, {12, 1, 1, 4}});
  graph.AddEdge(8, 12);  // Node 8 may not take register 4.
  EXPECT_EQ(merger.CoalesceRegisterTuples(0, std::vector<CopiedRun>{{0, 8, 2}}), CoalesceResult::Merged);
  EXPECT_EQ(graph.Find(8), 0u);
  EXPECT_EQ(graph.RegOf(0), 0);
  EXPECT_EQ(graph.RegOf(1), 1);

  // The value's own first node counts as agreeing, and the one pair left cannot stay where the value is.
  Make({{16, 2, 1, 4}, {22, 1, 1, 9}, {24, 1, 1, 5}});
  graph.AddEdge(22, 24);
  EXPECT_EQ(merger.CoalesceRegisterTuples(16, std::vector<CopiedRun>{{16, 16, 1}, {17, 22, 1}}),
            CoalesceResult::NoGain);
  EXPECT_NE(graph.Find(22), graph.Find(17));
  EXPECT_EQ(graph.RegOf(22), 9);

  Make({{26, 1, 1, 3}, {28, 1, 1, 7}});
  forbidden.SetRange(0, 24);
  forbidden.Clear(3);
  graph.AddEdge(28, 27);  // Node 28 may not take register 3, and no other is left.
  graph.AddEdge(26, 5);
  graph.SetReg(27, 3);
  // The walk of the value's neighbours, which could not change the answer, counts as made: one entry for the
  // interference check and one for each side's walk.
  const u64 work = graph.Work();
  EXPECT_EQ(merger.CoalesceRegisterTuples(26, std::vector<CopiedRun>{{26, 28, 1}}), CoalesceResult::NoFreeRegisters);
  EXPECT_EQ(graph.Work() - work, 3u);
}

TEST(TupleMerger, KeepsTheColouringValid) {
  constexpr u32 kValues = 24, kStride = 4, kRegisters = 20;
  struct Value {
    u32 first, dwords, reg;
    bool pinned;
  };
  u32 merges = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    std::mt19937 random(seed);
    test::TestCompiler compiler(14, SCStage::Compute);
    SCArena& arena = compiler->PassArena();
    SCInterferenceGraph graph(arena, kValues * kStride);
    SCConflictMatrix conflicts(arena);
    conflicts.Reset(graph.size(), kRegisters);

    std::vector<Value> values;
    std::vector<u32> dwords;
    for (u32 i = 0; i < kValues; ++i) {
      const u32 size = 1u << random() % 3;
      const Value v = values.emplace_back(i * kStride, size, random() % (kRegisters / size) * size, random() % 8 == 0);
      graph.MakeTuple(v.first, size, size);
      for (u32 k = 0; k < size; ++k) graph.SetReg(dwords.emplace_back(v.first + k), i32(v.reg + k));
      if (v.pinned) graph.PinTuple(v.first);
      conflicts.AddRange(v.first, (v.reg + 1) % kRegisters, 1);
    }
    std::vector<std::pair<u32, u32>> edges;
    for (u32 i = 0; i < 150; ++i) {
      const u32 a = dwords[random() % dwords.size()], b = dwords[random() % dwords.size()];
      if (graph.RegOf(a) != graph.RegOf(b)) graph.AddEdge(a, edges.emplace_back(a, b).second);
    }

    const SCBitVector forbidden(arena, kRegisters);
    SCTupleMerger merger(graph, conflicts, forbidden);
    std::vector<CopiedRun> merged;
    for (u32 i = 0; i < 30; ++i) {
      const Value& to = values[random() % kValues];
      std::vector<CopiedRun> parts;
      for (u32 k = 0; k < to.dwords; k += 1 + random() % 3)
        parts.push_back({to.first + k, dwords[random() % dwords.size()], 1});
      // A part whose tuple does not fit is left out, so only the parts that were united share a register.
      if (IsSuccess(merger.CoalesceRegisterTuples(to.first, parts))) {
        for (const CopiedRun& run : parts) {
          if (graph.Find(run.to) == graph.Find(run.from)) merged.push_back(run);
        }
      }
    }

    const auto regOf = [&](u32 dword) { return u32(graph.RegOf(dword)); };
    for (const auto& [a, b] : edges) ASSERT_NE(regOf(a), regOf(b)) << seed;
    for (const Value& v : values) {
      const u32 reg = regOf(v.first);
      ASSERT_TRUE(reg % v.dwords == 0 && reg + v.dwords <= kRegisters && reg != (v.reg + 1) % kRegisters) << seed;
      ASSERT_TRUE(!v.pinned || reg == v.reg) << seed;
      for (u32 k = 0; k < v.dwords; ++k) ASSERT_EQ(regOf(v.first + k), reg + k) << seed;
    }
    merges += u32(merged.size());
  }
  EXPECT_GT(merges, 1000);
}

}  // namespace
}  // namespace qor::sc
