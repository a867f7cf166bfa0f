// The earlier generations' colouring on random graphs, checked register by register against the graph it was given.
#include "compiler/target/grouped/register_colorer.h"

#include <gmock/gmock.h>

#include <random>
#include <vector>

#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

TEST(PackedIndexList, WidensAsNumbersGrowAndKeepsWhatItHeld) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCBlockPool pool(arena);
  // The width counts bytes per entry: 300 is above 255 but fits in two. The largest number pushed
  // in the loop is 39 * 7 = 273, so the list does not have to widen there.
  EXPECT_EQ(SCPackedIndexList::WidthFor(300), 2u);
  SCPackedIndexList list(pool, SCPackedIndexList::WidthFor(300));
  std::vector<u32> expected;
  for (u32 i = 0; i < 40; ++i) {
    list.Push(i * 7);
    expected.push_back(i * 7);
  }
  // 70000 is above 65535 and needs a third byte, so the 40 entries already held must be carried
  // over to the wider form.
  list.Push(70000);
  expected.push_back(70000);
  EXPECT_EQ(list.Width(), 3u);
  list.Push(0x12345678);
  expected.push_back(0x12345678);
  EXPECT_EQ(list.Width(), 4u);
  // The last takes the place of a removed one; the rest keep their order.
  list.RemoveAt(3);
  // Entry 3 held 21 and now holds 0x12345678, which leaves 41 entries. The reference vector makes
  // the same move, so the loop below checks both the order and the widened values.
  expected[3] = expected.back();
  expected.pop_back();
  ASSERT_EQ(list.size(), expected.size());
  for (u32 i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], expected[i]) << i;
}

TEST(RegisterColorer, KeepsPairsWhenNodesAreAddedAndRefusesSelfEdges) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCRegisterTables tables(arena, 30, 1, 8);
  SCRegisterColorer colorer(*compiler, tables);
  EXPECT_FALSE(colorer.AddEdge(5, 5));
  EXPECT_TRUE(colorer.AddEdge(3, 29));
  EXPECT_TRUE(colorer.AddEdge(0, 1));
  // An edge has no direction: this is the pair (3, 29) again, and a repeated pair is refused.
  EXPECT_FALSE(colorer.AddEdge(29, 3));
  // The graph grows from 30 nodes to 330 and then to 331, so 330 below is the last valid number.
  colorer.AddNodes(300);
  colorer.AddNode();
  EXPECT_TRUE(colorer.Interferes(29, 3) && colorer.Interferes(1, 0));
  EXPECT_FALSE(colorer.Interferes(3, 4));
  EXPECT_TRUE(colorer.AddEdge(330, 3));
  // The neighbours are 29 and 330. A third entry would mean that the refused duplicate had still
  // been added to the list.
  EXPECT_EQ(colorer.Node(3).neighbours.size(), 2u);
}

// A random graph over registers of two classes (banks) with some fixed registers and some taken hardware registers.
struct RandomGraph {
  static constexpr u32 kClasses = 2;
  // Class 0 owns registers 0 to 11 and class 1 owns 12 to 23, so nodes of different classes can
  // never share a register, even where an edge joins them.
  static constexpr u32 kClassSize = 12;
  u32 nodes;
  std::vector<std::pair<u32, u32>> edges;
  std::vector<i32> classOf;
  std::vector<i32> fixed;  // -1: free to colour.
  std::vector<u32> taken;  // Hardware registers that are not available.

  // The edges and the taken register must be drawn before the fixed registers, which are checked
  // against both. The generator is shared between rounds, so one more or one fewer draw here
  // changes each later graph of a test.
  RandomGraph(std::mt19937& random, u32 nodes, u32 edgePercent) : nodes(nodes), classOf(nodes), fixed(nodes, -1) {
    for (u32 v = 0; v < nodes; ++v) classOf[v] = i32(random() % kClasses);
    for (u32 a = 0; a < nodes; ++a) {
      for (u32 b = a + 1; b < nodes; ++b) {
        if (random() % 100 < edgePercent) edges.emplace_back(a, b);
      }
    }
    taken.push_back(u32(random() % (kClasses * kClassSize)));
    // Fixed registers never share one with a neighbour, nor one that is taken.
    for (u32 v = 0; v < nodes; v += 7) {
      const i32 reg = i32(u32(classOf[v]) * kClassSize + random() % kClassSize);
      bool clash = std::find(taken.begin(), taken.end(), u32(reg)) != taken.end();
      // Nodes are visited in rising order and later ones still hold -1, so only registers fixed
      // earlier can clash. A node that clashes stays free, which keeps the fixed part of the graph
      // a valid colouring.
      for (const auto& [a, b] : edges) clash |= (a == v && fixed[b] == reg) || (b == v && fixed[a] == reg);
      if (!clash) fixed[v] = reg;
    }
  }

  void Fill(SCRegisterTables& tables) const {
    for (u32 c = 0; c < kClasses; ++c) {
      // The range is half open: class 1 gets 12 and 24, and its last register is 23.
      tables.classBegin[c] = c * kClassSize;
      tables.classEnd[c] = (c + 1) * kClassSize;
    }
    for (u32 v = 0; v < nodes; ++v) {
      tables.classOf[v] = classOf[v];
      tables.registerOf[v] = fixed[v];
    }
    for (const u32 reg : taken) tables.available.Clear(reg);
    tables.registerBudget = 64;
  }

  // Every rule of the colouring, checked from the graph alone.
  void Check(const SCRegisterTables& tables, const SCRegisterColorer& colorer) const {
    for (u32 v = 0; v < nodes; ++v) {
      const i32 reg = tables.registerOf[v];
      // A spilled node has no register to judge, so it must be skipped before the assertion below.
      // The edge loop skips it for the same reason.
      if (colorer.SpillSet().Test(v)) continue;
      ASSERT_NE(reg, SCRegisterTables::kNone) << v;
      EXPECT_GE(u32(reg), tables.classBegin[u32(classOf[v])]) << v;
      EXPECT_LT(u32(reg), tables.classEnd[u32(classOf[v])]) << v;
      if (fixed[v] >= 0) {
        EXPECT_EQ(reg, fixed[v]) << v;
      } else {
        EXPECT_EQ(std::count(taken.begin(), taken.end(), u32(reg)), 0) << v;
      }
    }
    for (const auto& [a, b] : edges) {
      if (colorer.SpillSet().Test(a) || colorer.SpillSet().Test(b)) continue;
      EXPECT_NE(tables.registerOf[a], tables.registerOf[b]) << a << " " << b;
    }
  }
};

TEST(RegisterColorer, ColoursRandomGraphsWithFixedAndBankRestrictedRegisters) {
  std::mt19937 random(26);
  for (u32 round = 0; round < 60; ++round) {
    TestCompiler compiler;
    // Without spilling, a graph that does not fit ends in an error instead of a spill set, so
    // Check cannot pass merely by skipping nodes.
    compiler->Options().Clear(Option::RegisterSpilling);
    SCArena arena(*compiler);
    const RandomGraph graph(random, 8 + round % 17, 10 + round % 30);
    SCRegisterTables tables(arena, graph.nodes, RandomGraph::kClasses, RandomGraph::kClasses * RandomGraph::kClassSize);
    graph.Fill(tables);
    SCRegisterColorer colorer(*compiler, tables);
    for (const auto& [a, b] : graph.edges) colorer.AddEdge(a, b);
    // This starts as true so that the check below also fails if Colour is left before it returns a
    // value.
    bool failed = true;
    EXPECT_EQ(compiler->Try([&] { failed = colorer.Colour(round % 2 == 1); }), SCError::None) << round;
    EXPECT_FALSE(failed);
    EXPECT_TRUE(tables.registersAssigned);
    graph.Check(tables, colorer);
  }
}

TEST(RegisterColorer, CoalescedCopiesShareARegisterAndStayApartFromNeighbours) {
  std::mt19937 random(7);
  for (u32 round = 0; round < 30; ++round) {
    TestCompiler compiler;
    SCArena arena(*compiler);
    RandomGraph graph(random, 20, 15);
    // Joined nodes must end in one register, which two different fixed registers would make
    // impossible, so all nodes are made free.
    std::fill(graph.fixed.begin(), graph.fixed.end(), -1);
    SCRegisterTables tables(arena, graph.nodes, RandomGraph::kClasses, RandomGraph::kClasses * RandomGraph::kClassSize);
    graph.Fill(tables);
    SCRegisterColorer colorer(*compiler, tables);
    for (const auto& [a, b] : graph.edges) colorer.AddEdge(a, b);
    std::vector<std::pair<u32, u32>> joined;
    for (u32 a = 0; a < graph.nodes; ++a) {
      const u32 b = u32(random() % graph.nodes);
      if (graph.classOf[a] != graph.classOf[b]) continue;
      // Earlier joins may have merged either node into another, so interference is asked of the
      // nodes that now represent them. The two can be the same node, as when b equals a.
      const u32 ra = colorer.Find(a), rb = colorer.Find(b);
      const bool interfere = colorer.Interferes(ra, rb);
      EXPECT_EQ(colorer.Coalesce(ra, rb), !interfere);
      if (!interfere) joined.emplace_back(a, b);
    }
    EXPECT_EQ(compiler->Try([&] { colorer.Colour(false); }), SCError::None) << round;
    // The edges are those of the original nodes, so a merged node that lost a member's neighbour
    // shows up here as a shared register.
    graph.Check(tables, colorer);
    for (const auto& [a, b] : joined) EXPECT_EQ(tables.registerOf[a], tables.registerOf[b]);
  }
}

TEST(RegisterColorer, WebsTakeConsecutiveRegistersAndCountNeighboursPerRegister) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCRegisterTables tables(arena, 6, 1, 8);
  tables.classEnd[0] = 8;
  for (i32& c : tables.classOf) c = 0;
  SCRegisterColorer colorer(*compiler, tables);
  colorer.AddEdge(0, 3);
  colorer.AddEdge(1, 4);
  colorer.AddEdge(2, 5);
  colorer.AddEdge(0, 1);  // Members of one web: that interference is the web's own.
  const std::array<u32, 3> web{0, 1, 2};
  // The span only refers to the array above, which must therefore outlive the call.
  const std::array<std::span<const u32>, 1> webs{web};
  colorer.CoalesceWebs(webs);
  EXPECT_EQ(colorer.Node(0).width, 3);
  EXPECT_EQ(colorer.Node(0).neighbours.size(), 12u);  // Three neighbours, doubled twice.
  EXPECT_EQ(compiler->Try([&] { colorer.Colour(false); }), SCError::None);
  EXPECT_EQ(tables.registerOf[1], tables.registerOf[0] + 1);
  EXPECT_EQ(tables.registerOf[2], tables.registerOf[0] + 2);
  // Node 3 has an edge to member 0 alone, yet it must avoid all three registers, because the web
  // is coloured as one node. Nodes 3 to 5 may share a register with each other.
  for (u32 other = 3; other < 6; ++other) {
    EXPECT_TRUE(tables.registerOf[other] < tables.registerOf[0] || tables.registerOf[other] > tables.registerOf[2]);
  }
}

TEST(RegisterColorer, RunsOutOfRegistersOrSpills) {
  for (const bool spilling : {false, true}) {
    TestCompiler compiler;
    compiler->Options().Set(Option::RegisterSpilling, spilling);
    SCArena arena(*compiler);
    constexpr u32 kNodes = 6, kRegisters = 4;
    SCRegisterTables tables(arena, kNodes, 1, kRegisters);
    // Only the end of the class is set; the registers 0 to 3 expected below rely on its beginning
    // at 0.
    tables.classEnd[0] = kRegisters;
    for (i32& c : tables.classOf) c = 0;
    SCRegisterColorer colorer(*compiler, tables);
    // Every node is joined to every other, so four registers can hold only four of the six and two
    // must spill.
    for (u32 a = 0; a < kNodes; ++a) {
      for (u32 b = a + 1; b < kNodes; ++b) colorer.AddEdge(a, b);
    }
    bool failed = false;
    const SCError error = compiler->Try([&] { failed = colorer.Colour(false); });
    if (!spilling) {
      EXPECT_EQ(error, SCError::OutOfRegisters);
      continue;
    }
    EXPECT_EQ(error, SCError::None);
    // With spilling on, running out is no error: Colour returns true and leaves the nodes to spill
    // in SpillSet.
    EXPECT_TRUE(failed);
    EXPECT_EQ(colorer.SpillSet().Count(), kNodes - kRegisters);
    std::vector<i32> registers;
    for (u32 v = 0; v < kNodes; ++v) {
      if (!colorer.SpillSet().Test(v)) registers.push_back(tables.registerOf[v]);
    }
    EXPECT_THAT(registers, testing::UnorderedElementsAre(0, 1, 2, 3));
  }
}

TEST(RegisterColorer, RaisesTheRegisterCountUntilAClassSimplifies) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCRegisterTables tables(arena, 3, 1, 8);
  tables.classEnd[0] = 8;
  for (i32& c : tables.classOf) c = 0;
  SCRegisterColorer colorer(*compiler, tables);
  colorer.AddEdge(0, 1);
  colorer.AddEdge(1, 2);
  colorer.AddEdge(2, 0);
  EXPECT_EQ(compiler->Try([&] { colorer.Colour(false); }), SCError::None);
  // Each node of the triangle has two neighbours, so one or two registers are too few and the
  // third round succeeds. The colouring then uses registers 0 to 2, though eight exist.
  EXPECT_EQ(tables.simplifyRounds, 3u);
  EXPECT_THAT((std::array{tables.registerOf[0], tables.registerOf[1], tables.registerOf[2]}),
              testing::UnorderedElementsAre(0, 1, 2));
}

}  // namespace
}  // namespace qor::sc
