// The earlier generations' colouring on random graphs, checked register by register against the graph it was given.
#include "compiler/grouped/allocation/register_colorer.h"

#include <gmock/gmock.h>

#include <random>
#include <set>
#include <vector>

#include "compiler/core/union_find.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// WidthFor answers bytes per entry from the node count, not from the highest index: 256 nodes have
// indices up to 255, which fit one byte, yet the width is already 2. The same holds at 65536 and
// at 2^24.
TEST(PackedIndexList, WidensAsNumbersGrowAndKeepsWhatItHeld) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCBlockPool pool(arena);
  for (const auto& [nodes, width] : std::initializer_list<std::pair<u64, u32>>{
           {255, 1}, {256, 2}, {300, 2}, {65535, 2}, {65536, 3}, {(u64{1} << 24) - 1, 3}, {u64{1} << 24, 4}}) {
    EXPECT_EQ(SCPackedIndexList::WidthFor(nodes), width) << nodes;
  }
  SCPackedIndexList list(pool, SCPackedIndexList::WidthFor(300));
  std::vector<u32> expected;
  // Starts at two bytes an entry. The values climb to 39 * 7 = 273, past one byte but within two,
  // so this loop gives no cause to widen.
  for (u32 i = 0; i < 40; ++i) {
    list.Push(i * 7);
    expected.push_back(i * 7);
  }
  // 70000 is above 65535, so this push has to re-pack the 40 entries already held at three bytes
  // each; 0x12345678 then needs the fourth byte. The comparison at the end catches an entry
  // damaged by either step.
  list.Push(70000);
  expected.push_back(70000);
  EXPECT_EQ(list.Width(), 3u);
  list.Push(0x12345678);
  expected.push_back(0x12345678);
  EXPECT_EQ(list.Width(), 4u);
  // The last takes the place of a removed one; the rest keep their order.
  list.RemoveAt(3);
  expected[3] = expected.back();
  expected.pop_back();
  ASSERT_EQ(list.size(), expected.size());
  for (u32 i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], expected[i]) << i;
}

TEST(RegisterColorer, KeepsPairsWhenNodesAreAddedAndRefusesSelfEdges) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  // Thirty nodes, one class and eight hardware registers; the node count is what AddNodes and
  // AddNode extend below.
  SCRegisterTables tables(arena, 30, 1, 8);
  SCRegisterColorer colorer(*compiler, tables);
  EXPECT_FALSE(colorer.AddEdge(5, 5));
  EXPECT_TRUE(colorer.AddEdge(3, 29));
  EXPECT_TRUE(colorer.AddEdge(0, 1));
  // Pairs are unordered, so (29, 3) is the (3, 29) added above and AddEdge answers false for the
  // repeat.
  EXPECT_FALSE(colorer.AddEdge(29, 3));
  // 30 + 300 + 1 makes 331 nodes, so 330, used below, is the last valid index. The pairs recorded
  // before the growth must still be found after it.
  colorer.AddNodes(300);
  colorer.AddNode();
  EXPECT_TRUE(colorer.Interferes(29, 3) && colorer.Interferes(1, 0));
  EXPECT_FALSE(colorer.Interferes(3, 4));
  EXPECT_TRUE(colorer.AddEdge(330, 3));
  // The neighbours are 29 and 330. A refused repeat must leave the list alone too, or 29 would be
  // counted twice.
  EXPECT_EQ(colorer.Node(3).neighbours.size(), 2u);
}

// The pairs of a graph of 100,000 registers are past what the pair set indexes: the compile fails where the set once
// took the count cut to 32 bits and let distant pairs share bits.
TEST(RegisterColorer, AGraphWithMorePairsThanThePairSetIndexesFails) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCRegisterTables tables(arena, 30, 1, 8);
  SCRegisterColorer colorer(*compiler, tables);
  // 100,030 nodes have about 5.0 billion unordered pairs, while 32 bits count to about 4.29
  // billion. Try hands the failure back as an error code, so the test can compare it.
  EXPECT_EQ(compiler->Try([&] { colorer.AddNodes(100'000); }), SCError::OutOfMemory);
}

// A chain 5 -> 3 -> 1: a plain find answers the entry of 5, its parent, the root walk leaves the table, and a
// compressing find points every node of the path straight at the root.
TEST(RegisterColorer, FindsTheRootOfAChainAndCompressesOnlyWhenAsked) {
  TestCompiler compiler;
  SCArena arena(*compiler);
  SCRegisterTables tables(arena, 7, 1, 8);
  SCRegisterColorer colorer(*compiler, tables);
  // The index is the node and the value its parent; a root is its own parent, as 0, 1, 2, 4 and 6
  // are here.
  const std::vector<u32> chain = {0, 1, 2, 1, 4, 3, 6};
  colorer.RestoreParents(chain);
  EXPECT_EQ(colorer.Find(5, false), 3u);
  EXPECT_EQ(colorer.Root(5), 1u);
  // Neither the plain find nor Root may have written to the table; this has to be checked before
  // the compressing find changes entry 5 from 3 to 1.
  EXPECT_THAT(colorer.Parents(), testing::ElementsAreArray(chain));
  EXPECT_EQ(colorer.Find(5, true), 1u);
  EXPECT_THAT(colorer.Parents(), testing::ElementsAreArray({0u, 1u, 2u, 1u, 4u, 1u, 6u}));

  std::vector<i32> table = {0, 1, 2, 1, 4, 3, 6};
  // The free function compresses without being asked: entry 5 becomes 1, while entry 3 already
  // pointed at the root.
  EXPECT_EQ(FindRoot(5, std::span<i32>(table)), 1);
  EXPECT_THAT(table, testing::ElementsAreArray({0, 1, 2, 1, 4, 1, 6}));
}

// A random graph over registers of two classes (banks) with some fixed registers and some taken hardware registers.
struct RandomGraph {
  static constexpr u32 kClasses = 2;
  static constexpr u32 kClassSize = 12;
  u32 nodes;
  // Set per graph, so that the spilling test can shrink a class to three registers and make it run
  // out.
  u32 classSize = kClassSize;
  std::vector<std::pair<u32, u32>> edges;
  std::vector<i32> classOf;
  std::vector<i32> fixed;  // -1: free to colour.
  std::vector<u32> taken;  // Hardware registers that are not available.

  // The draws from `random` happen in a fixed order, so a seed determines the whole series of
  // graphs. Adding, removing or moving a draw changes every graph after it.
  RandomGraph(std::mt19937& random, u32 nodes, u32 edgePercent, u32 classSize = kClassSize)
      : nodes(nodes), classSize(classSize), classOf(nodes), fixed(nodes, -1) {
    for (u32 v = 0; v < nodes; ++v) classOf[v] = i32(random() % kClasses);
    for (u32 a = 0; a < nodes; ++a) {
      // Starting at a + 1 visits each pair once, so the list holds no self edge and no duplicate;
      // CheckSpills relies on the former.
      for (u32 b = a + 1; b < nodes; ++b) {
        if (random() % 100 < edgePercent) edges.emplace_back(a, b);
      }
    }
    taken.push_back(u32(random() % (kClasses * classSize)));
    // Fixed registers never share one with a neighbour, nor one that is taken.
    for (u32 v = 0; v < nodes; v += 7) {
      // Classes occupy adjacent ranges of registers: with a class size of 12, a node of class 1
      // gets a number from 12 to 23.
      const i32 reg = i32(u32(classOf[v]) * classSize + random() % classSize);
      bool clash = std::find(taken.begin(), taken.end(), u32(reg)) != taken.end();
      // Neighbours not yet fixed hold -1, which never equals a register, so only earlier choices
      // can clash. A node that clashes is not drawn again but stays free to colour.
      for (const auto& [a, b] : edges) clash |= (a == v && fixed[b] == reg) || (b == v && fixed[a] == reg);
      if (!clash) fixed[v] = reg;
    }
  }

  void Fill(SCRegisterTables& tables) const {
    for (u32 c = 0; c < kClasses; ++c) {
      // The end is exclusive: with a class size of 12 the ranges are [0, 12) and [12, 24).
      tables.classBegin[c] = c * classSize;
      tables.classEnd[c] = (c + 1) * classSize;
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
      // A spilled node need not hold a register, so neither the rules here nor its edges below are
      // checked. CheckSpills covers whether the spill was justified.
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

  // A node is spilled only when every register of its class is taken or held by a neighbour that has one.
  void CheckSpills(const SCRegisterTables& tables, const SCRegisterColorer& colorer) const {
    for (const u32 v : colorer.SpillSet()) {
      // A fixed register is a demand of the graph, so such a node may not be given up.
      EXPECT_LT(fixed[v], 0) << v;
      std::set<i32> blocked(taken.begin(), taken.end());
      for (const auto& [a, b] : edges) {
        // Finds the other end of an edge that touches v. For an edge that does not, it yields v
        // itself, which can mean "no neighbour" because the graph has no self edges.
        const u32 other = a == v ? b : b == v ? a : v;
        if (other != v && !colorer.SpillSet().Test(other)) blocked.insert(tables.registerOf[other]);
      }
      // With three registers a class, a spilled node of class 1 needs 3, 4 and 5 all blocked.
      // Neighbours of the other class also enter the set, but their registers lie outside this
      // range and excuse nothing.
      for (u32 reg = tables.classBegin[u32(classOf[v])]; reg < tables.classEnd[u32(classOf[v])]; ++reg) {
        EXPECT_TRUE(blocked.contains(i32(reg))) << v << " could have had " << reg;
      }
    }
  }
};

TEST(RegisterColorer, ColoursRandomGraphsWithFixedAndBankRestrictedRegisters) {
  std::mt19937 random(26);
  for (u32 round = 0; round < 60; ++round) {
    TestCompiler compiler;
    compiler->Options().Clear(Option::RegisterSpilling);
    SCArena arena(*compiler);
    // 8 to 24 nodes with 10 to 39 percent of the pairs joined, against 12 registers a class:
    // sparse enough that every round is expected to colour with spilling off.
    const RandomGraph graph(random, 8 + round % 17, 10 + round % 30);
    SCRegisterTables tables(arena, graph.nodes, RandomGraph::kClasses, RandomGraph::kClasses * graph.classSize);
    graph.Fill(tables);
    SCRegisterColorer colorer(*compiler, tables);
    for (const auto& [a, b] : graph.edges) colorer.AddEdge(a, b);
    // Starts as the wrong answer, so the check below passes only if Colour returned and said
    // false. Odd and even rounds cover both values of its argument.
    bool failed = true;
    EXPECT_EQ(compiler->Try([&] { failed = colorer.Colour(round % 2 == 1); }), SCError::None) << round;
    EXPECT_FALSE(failed);
    EXPECT_TRUE(tables.registersAssigned);
    graph.Check(tables, colorer);
  }
}

TEST(RegisterColorer, SpillsFromRandomGraphsOnlyWhatFindsNoRegister) {
  std::mt19937 random(62);
  u32 spilled = 0;
  for (u32 round = 0; round < 60; ++round) {
    TestCompiler compiler;
    compiler->Options().Set(Option::RegisterSpilling);
    SCArena arena(*compiler);
    // 10 to 22 nodes, 40 to 79 percent of the pairs and only three registers a class, so that some
    // nodes find none.
    const RandomGraph graph(random, 10 + round % 13, 40 + round % 40, 3);
    SCRegisterTables tables(arena, graph.nodes, RandomGraph::kClasses, RandomGraph::kClasses * graph.classSize);
    graph.Fill(tables);
    SCRegisterColorer colorer(*compiler, tables);
    for (const auto& [a, b] : graph.edges) colorer.AddEdge(a, b);
    bool failed = false;
    EXPECT_EQ(compiler->Try([&] { failed = colorer.Colour(round % 2 == 1); }), SCError::None) << round;
    EXPECT_EQ(failed, colorer.SpillSet().Count() > 0) << round;
    graph.Check(tables, colorer);
    graph.CheckSpills(tables, colorer);
    spilled += colorer.SpillSet().Count();
  }
  // Without at least one spill in the 60 rounds, CheckSpills would have looped over empty sets and
  // proved nothing.
  EXPECT_GT(spilled, 0u);
}

TEST(RegisterColorer, CoalescedCopiesShareARegisterAndStayApartFromNeighbours) {
  std::mt19937 random(7);
  for (u32 round = 0; round < 30; ++round) {
    TestCompiler compiler;
    SCArena arena(*compiler);
    RandomGraph graph(random, 20, 15);
    // Two copies fixed to different registers could not share one, so all nodes are made free; the
    // taken register stays.
    std::fill(graph.fixed.begin(), graph.fixed.end(), -1);
    SCRegisterTables tables(arena, graph.nodes, RandomGraph::kClasses, RandomGraph::kClasses * graph.classSize);
    graph.Fill(tables);
    SCRegisterColorer colorer(*compiler, tables);
    for (const auto& [a, b] : graph.edges) colorer.AddEdge(a, b);
    std::vector<std::pair<u32, u32>> joined;
    for (u32 a = 0; a < graph.nodes; ++a) {
      const u32 b = u32(random() % graph.nodes);
      if (graph.classOf[a] != graph.classOf[b]) continue;
      // Earlier merges may have moved either node under another root, so both are looked up
      // afresh. b can be a itself or already share its root; such a pair does not interfere and
      // Coalesce is still expected to answer true.
      const u32 ra = colorer.Find(a), rb = colorer.Find(b);
      // Asked before Coalesce, because merging changes the graph that the answer comes from.
      const bool interfere = colorer.Interferes(ra, rb);
      EXPECT_EQ(colorer.Coalesce(ra, rb), !interfere);
      if (!interfere) joined.emplace_back(a, b);
    }
    EXPECT_EQ(compiler->Try([&] { colorer.Colour(false); }), SCError::None) << round;
    graph.Check(tables, colorer);
    // Compares the original nodes, not their roots: the colouring must also fill in registerOf for
    // nodes that were merged away.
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
  // Each member of the web gets one neighbour outside it: 3, 4 and 5 in turn.
  colorer.AddEdge(0, 3);
  colorer.AddEdge(1, 4);
  colorer.AddEdge(2, 5);
  colorer.AddEdge(0, 1);  // Members of one web: that interference is the web's own.
  const std::array<u32, 3> web{0, 1, 2};
  const std::array<std::span<const u32>, 1> webs{web};
  colorer.CoalesceWebs(webs);
  EXPECT_EQ(colorer.Node(0).width, 3);
  // After a merge the list repeats its neighbours, so its size is a weight for the colouring and
  // no longer the number of distinct neighbours.
  EXPECT_EQ(colorer.Node(0).neighbours.size(), 12u);  // Three neighbours, doubled twice.
  EXPECT_EQ(compiler->Try([&] { colorer.Colour(false); }), SCError::None);
  EXPECT_EQ(tables.registerOf[1], tables.registerOf[0] + 1);
  EXPECT_EQ(tables.registerOf[2], tables.registerOf[0] + 2);
  for (u32 other = 3; other < 6; ++other) {
    // Node 3 had an edge to member 0 alone, yet must avoid the whole web: if the web starts at
    // register 2 it holds 2 to 4, and 3, 4 and 5 must lie below 2 or above 4.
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
    tables.classEnd[0] = kRegisters;
    for (i32& c : tables.classOf) c = 0;
    SCRegisterColorer colorer(*compiler, tables);
    for (u32 a = 0; a < kNodes; ++a) {
      // Joins every pair, so no two nodes can share a register and six nodes on four registers
      // leave exactly two over.
      for (u32 b = a + 1; b < kNodes; ++b) colorer.AddEdge(a, b);
    }
    bool failed = false;
    const SCError error = compiler->Try([&] { failed = colorer.Colour(false); });
    if (!spilling) {
      EXPECT_EQ(error, SCError::OutOfRegisters);
      // Colour did not return here, so `failed` and the spill set say nothing about this case.
      continue;
    }
    EXPECT_EQ(error, SCError::None);
    EXPECT_TRUE(failed);
    EXPECT_EQ(colorer.SpillSet().Count(), kNodes - kRegisters);
    std::vector<i32> registers;
    for (u32 v = 0; v < kNodes; ++v) {
      if (!colorer.SpillSet().Test(v)) registers.push_back(tables.registerOf[v]);
    }
    EXPECT_THAT(registers, testing::UnorderedElementsAre(0, 1, 2, 3));
  }
}

// Spilling serves a node of another kind only when its value can be computed again from constants.
TEST(RegisterColorer, ANodeOfAnotherKindSpillsOnlyWhenItsValueIsConstantDerived) {
  for (const bool constantDerived : {false, true}) {
    TestCompiler compiler(6, SCStage::Vertex);
    compiler->Options().Set(Option::RegisterSpilling);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = *compiler->shader.unit;
    constexpr u32 kNodes = 3, kRegisters = 2;
    // Gives each node one instruction that writes it, with the node's number as the register, for
    // ComputeSpillCosts to read from the unit.
    for (u32 reg = 0; reg < kNodes; ++reg) {
      SCInst* const write = SCCreateInst(unit, IrOp::FAdd);
      write->SetOperandReg(0, RegType::Temp, i32(reg));
      if (constantDerived) write->Set(InstFlag::Rematerialisable);
      unit.Entry()->AppendInst(write);
    }
    SCArena arena(*compiler);
    SCRegisterTables tables(arena, kNodes, 1, kRegisters);
    tables.classEnd[0] = kRegisters;
    for (i32& c : tables.classOf) c = 0;
    SCRegisterColorer colorer(*compiler, tables);
    for (u32 a = 0; a < kNodes; ++a) {
      // Marks the nodes as another kind before the costs are computed. The three form a triangle
      // on two registers, so one cannot be coloured.
      colorer.Node(a).kind = 1;
      for (u32 b = a + 1; b < kNodes; ++b) colorer.AddEdge(a, b);
    }
    colorer.ComputeSpillCosts(unit);
    bool failed = false;
    EXPECT_EQ(compiler->Try([&] { failed = colorer.Colour(true); }), SCError::None);
    // Colour reports failure in both cases, but the spill set is empty when no value is
    // constant-derived. An empty set is therefore no proof that the colouring succeeded.
    EXPECT_TRUE(failed);
    EXPECT_EQ(colorer.SpillSet().Count(), constantDerived ? kNodes - kRegisters : 0u) << constantDerived;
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
  // Each node of the triangle has two neighbours, so with one or two registers none has fewer
  // neighbours than there are registers; with three all do. That accounts for three rounds, and
  // for the use of only 0, 1 and 2 out of eight.
  EXPECT_EQ(tables.simplifyRounds, 3u);
  EXPECT_THAT((std::array{tables.registerOf[0], tables.registerOf[1], tables.registerOf[2]}),
              testing::UnorderedElementsAre(0, 1, 2));
}

}  // namespace
}  // namespace qor::sc
