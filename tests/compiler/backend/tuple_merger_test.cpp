// Colouring and merging on random graphs: whatever is merged, the colouring stays valid.
#include "compiler/backend/regalloc/merge/tuple_merger.h"

#include <gmock/gmock.h>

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
  graph.Colour(8, preferences);

  EXPECT_THAT((std::array{graph.RegOf(0), graph.RegOf(1), graph.RegOf(2)}), testing::UnorderedElementsAre(0, 1, 2));
  EXPECT_EQ(graph.RegOf(4), 7);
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

// A graph that keeps the neighbour lists of some nodes alone counts every edge, and gives those nodes the lists, in
// their order, that a graph of all lists that adds its edges one by one gives them, before and after a union.
TEST(InterferenceGraph, KeepingSomeListsGivesThoseNodesTheirWholeLists) {
  constexpr u32 kNodes = 40;
  test::TestCompiler compiler(14, SCStage::Compute);
  SCArena& arena = compiler->PassArena();
  SCBitVector listed(arena, kNodes);
  for (const u32 node : {1u, 4u, 5u, 17u, 30u, 39u}) listed.Set(node);
  SCInterferenceGraph all(arena, kNodes), some(arena, kNodes);
  some.KeepListsOnlyOf(listed);
  std::mt19937 random(46);
  const auto addEdges = [&](SCInterferenceGraph& graph, std::mt19937 draws) {
    for (u32 step = 0; step < 60; ++step) {
      const u32 node = draws() % kNodes, except = draws() % kNodes;
      SCNodeSet others(arena, kNodes);
      for (u32 other = 0; other < kNodes; ++other) {
        if (draws() % 3 == 0) others.Insert(other);
      }
      if (step % 4 == 0) {
        graph.AddEdge(node, except);
      } else if (&graph == &some) {
        graph.AddEdgesToSet(node, except, others);
      } else {
        graph.AddEdges(node, except, [&](auto add) { others.ForEachMember(add); });
      }
    }
  };
  const auto expectSameLists = [&](std::string_view when) {
    EXPECT_EQ(some.EdgeCount(), all.EdgeCount()) << when;
    for (const u32 node : listed) {
      if (some.Find(node) != node) continue;
      EXPECT_THAT(some.RootOf(node).neighbours, testing::ElementsAreArray(all.RootOf(node).neighbours))
          << when << ", node " << node;
      for (const u32 other : listed) EXPECT_EQ(some.Interfere(node, other), all.Interfere(node, other)) << when;
    }
  };
  addEdges(all, random);
  addEdges(some, random);
  expectSameLists("before a union");
  for (SCInterferenceGraph* graph : {&all, &some}) graph->UnionNodes(4, 30);
  random.discard(1000);
  addEdges(all, random);
  addEdges(some, random);
  expectSameLists("after a union");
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
}

// What a merge of the parts of one value does with the tuples that they come from. The destination is nodes 0-3, the
// sources 8 and up; each case says how they lie in tuples and registers.
TEST(TupleMerger, ASourceTupleComesWholeOrNotAtAll) {
  using enum CoalesceResult;
  struct Tuple {
    u32 first, size, alignment;
    i32 reg;
  };
  struct Case {
    const char* name;
    std::vector<Tuple> tuples;
    std::vector<CopiedRun> parts;
    bool interferes;
    CoalesceResult result;
    std::vector<std::pair<u32, i32>> regs;  // Of nodes after the merge, relative to node 0's register.
  };
  const Case cases[] = {
      {"a part that names the value's own node", {{0, 1, 1, 0}}, {{0, 0, 1}}, false, NothingToMerge, {}},
      {"a part that interferes with the value", {{0, 1, 1, 0}, {8, 1, 1, 1}}, {{0, 8, 1}}, true, Interferes, {}},
      // Members 0 and 1 of the source's tuple go in front of the value, member 3 after it.
      {"member 2 of a four-dword tuple",
       {{0, 1, 1, 4}, {8, 4, 1, 12}},
       {{0, 10, 1}},
       false,
       Merged,
       {{8, -2}, {9, -1}, {10, 0}, {11, 1}}},
      // The second place of one tuple does not fit the first: that part is left out.
      {"one tuple at two places",
       {{0, 2, 1, 4}, {8, 2, 1, 12}},
       {{0, 8, 1}, {1, 8, 1}},
       false,
       MergedInPart,
       {{8, 0}, {9, 1}}},
      {"a pair aligned to two against a quad aligned to four",
       {{0, 4, 4, 4}, {8, 2, 2, 14}},
       {{0, 8, 1}},
       false,
       Merged,
       {{8, 0}, {9, 1}}},
      // The merged tuple takes the stricter alignment.
      {"a quad aligned to four against a pair aligned to two",
       {{0, 2, 2, 2}, {8, 4, 4, 12}},
       {{0, 8, 1}},
       false,
       Merged,
       {{8, 0}, {11, 3}}},
  };
  for (const Case& c : cases) {
    test::TestCompiler compiler(14, SCStage::Compute);
    SCArena& arena = compiler->PassArena();
    SCInterferenceGraph graph(arena, 16);
    SCConflictMatrix conflicts(arena);
    conflicts.Reset(graph.size(), 24);
    for (const auto& [first, size, alignment, reg] : c.tuples) {
      graph.MakeTuple(first, size, alignment);
      for (u32 k = 0; k < size; ++k) graph.SetReg(first + k, reg + i32(k));
    }
    if (c.interferes) graph.AddEdge(c.parts[0].to, c.parts[0].from);
    const SCBitVector forbidden(arena, 24);
    SCTupleMerger merger(graph, conflicts, forbidden);
    EXPECT_EQ(merger.CoalesceRegisterTuples(c.parts), c.result) << c.name;
    const i32 base = graph.RegOf(0);
    for (const auto& [node, offset] : c.regs)
      EXPECT_EQ(graph.RegOf(node) - base, offset) << c.name << ", node " << node;
    if (IsSuccess(c.result)) {
      EXPECT_EQ(u32(base) % graph.RootOf(0).alignment, 0u) << c.name;
      EXPECT_GE(graph.RootOf(0).alignment, c.tuples.back().alignment) << c.name;
    }
  }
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
      if (merger.CoalesceRegisterTuples(parts) == CoalesceResult::Merged)
        merged.insert(merged.end(), parts.begin(), parts.end());
    }

    const auto regOf = [&](u32 dword) { return u32(graph.RegOf(dword)); };
    for (const auto& [a, b] : edges) ASSERT_NE(regOf(a), regOf(b)) << seed;
    for (const CopiedRun& run : merged) ASSERT_EQ(regOf(run.to), regOf(run.from)) << seed;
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
