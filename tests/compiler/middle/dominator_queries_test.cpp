// The constant-time dominance questions agree with a walk up the tree, within each function and never across; the
// components of the blocks are the loops of the control flow.
#include <set>

#include "compiler/middle/blocks/dominator_queries.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/loops/worklist_passes.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

// The function whose entry a block's dominators lead to.
const SCBlock* FunctionOf(const SCBlock* block) {
  while (block->idom && !block->IsSubrEntry()) block = block->idom;
  return block->IsEntry() || block->IsSubrEntry() ? block : nullptr;
}

TEST(DominatorQueries, AgreeWithTheTreeOnRandomPrograms) {
  for (u32 seed = 0; seed < 120; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    SCShaderUnit& unit = program.unit;
    BuildDominatorTree(unit);

    SCBlockDomTreeBuilder tree(unit, program.compiler->PassArena());
    tree.NumberTree();
    tree.BuildLcaTable();
    for (SCBlock* const a : unit.Blocks()) {
      EXPECT_EQ(tree.NearestCommonDominator(nullptr, a), a);
      for (SCBlock* const b : unit.Blocks()) {
        const bool sameFunction = FunctionOf(a) && FunctionOf(a) == FunctionOf(b);
        const bool dominates = a == b || (sameFunction && Dominates(a, b));
        ASSERT_EQ(tree.Dominates(a, b), dominates) << "seed " << seed << ": B" << a->Id() << " B" << b->Id();
        if (a == b || !sameFunction) continue;
        ASSERT_EQ(tree.NearestCommonDominator(a, b), NearestCommonDominator(a, b))
            << "seed " << seed << ": B" << a->Id() << " B" << b->Id();
      }
    }
  }
}

// The blocks that `root` reaches without passing `removed`.
std::set<const SCBlock*> ReachedAvoiding(const SCBlock* root, const SCBlock* removed) {
  std::set<const SCBlock*> reached;
  std::vector<const SCBlock*> work;
  if (root != removed) work.push_back(root);
  while (!work.empty()) {
    const SCBlock* const block = work.back();
    work.pop_back();
    if (!reached.insert(block).second) continue;
    for (const SCBlock* succ : block->succs) {
      if (succ && succ != removed) work.push_back(succ);
    }
  }
  return reached;
}

// a dominates b when every path from the function's entry to b passes a; b is in the frontier of a when a dominates a
// predecessor of b and does not strictly dominate b. A block may stand in a frontier more than once, through several
// children.
TEST(Dominators, TreeAndFrontiersFollowTheirDefinitions) {
  for (u32 seed = 0; seed < 60; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    SCShaderUnit& unit = program.unit;
    // A block that is no longer reached has no dominator, although the tree before named one.
    SCBlock* const orphan = unit.NewBlock();
    unit.InsertBlockBefore(unit.Exit(), orphan);
    orphan->idom = unit.Entry();
    orphan->AddEdge(unit.Exit());
    BuildDominatorTree(unit);
    ComputeDominanceFrontiers(unit);
    EXPECT_EQ(orphan->idom, nullptr);
    orphan->RemoveEdge(unit.Exit());
    orphan->Unlink();

    // A tree that is kept stays as it is, and the depth-first orders are made afresh.
    ASSERT_FALSE(unit.Entry()->domChildren.empty());
    SCBlock* const first = unit.Entry()->domChildren[0];
    first->idom = nullptr;
    BuildDominatorTree(unit, true);
    EXPECT_EQ(first->idom, nullptr);
    EXPECT_EQ(unit.Entry()->domChildren[0], first);
    BuildDominatorTree(unit);
    EXPECT_EQ(unit.Entry()->dfsNumber, 0u);

    // A null successor is passed over by the orders and the tree alike.
    const std::vector<SCBlock*> order(unit.GetDfsOrder().begin(), unit.GetDfsOrder().end());
    unit.Entry()->succs.insert(unit.Entry()->succs.begin(), nullptr);
    BuildDominatorTree(unit);
    EXPECT_TRUE(std::ranges::equal(unit.GetDfsOrder(), order)) << "seed " << seed;
    unit.Entry()->succs.erase(unit.Entry()->succs.begin());
    BuildDominatorTree(unit);

    for (const SCBlock* const block : unit.Blocks()) {
      // Children come in the order in which the depth-first search from the entry numbered them.
      EXPECT_TRUE(std::ranges::is_sorted(block->domChildren, {}, [](const SCBlock* child) { return child->dfsNumber; }))
          << "seed " << seed << ": B" << block->Id();
    }

    for (const SCBlock* const root : unit.Blocks()) {
      if (!root->IsEntry() && !root->IsSubrEntry()) continue;
      const std::set<const SCBlock*> function = ReachedAvoiding(root, nullptr);
      const auto dominates = [&](const SCBlock* a, const SCBlock* b) {
        return a == b || !ReachedAvoiding(root, a).contains(b);
      };
      for (const SCBlock* const a : function) {
        std::set<const SCBlock*> frontier;
        for (const SCBlock* const b : function) {
          ASSERT_EQ(Dominates(a, b), dominates(a, b)) << "seed " << seed << ": B" << a->Id() << " B" << b->Id();
          const bool dominatesAPred = std::ranges::any_of(
              b->preds, [&](const SCBlock* pred) { return function.contains(pred) && dominates(a, pred); });
          if (dominatesAPred && (a == b || !dominates(a, b))) frontier.insert(b);
        }
        const std::set<const SCBlock*> found(a->domFrontier.begin(), a->domFrontier.end());
        EXPECT_EQ(found, frontier) << "seed " << seed << ": B" << a->Id();
      }
    }
  }
}

TEST(DominatorQueries, KeepSubroutinesApart) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  auto* const callee = program.unit.NewBlock<SCSubrEntryBlock>(0);
  auto* const call = program.unit.NewBlock<SCCallBlock>(0);
  call->callee = callee;
  callee->callers.push_back(call);
  program.build.ContinueIn(call);
  program.build.NewSimpleBlock();
  program.Output(program.R(0));
  program.EndMain();
  program.build.ContinueIn(callee);
  program.build.NewSimpleBlock();
  program.Emit(IrOp::IAdd, program.R(0), {program.R(0), IntLiteral(1)});
  program.build.ContinueIn(callee->exit = program.unit.NewBlock<SCSubrExitBlock>(callee));
  ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
  BuildDominatorTree(program.unit);

  SCBlockDomTreeBuilder tree(program.unit, program.compiler->PassArena());
  tree.NumberTree();
  tree.BuildLcaTable();
  EXPECT_TRUE(tree.Dominates(callee, callee->exit));
  EXPECT_FALSE(tree.Dominates(program.unit.Entry(), callee));
  EXPECT_FALSE(tree.Dominates(callee, program.unit.Exit()));
  EXPECT_TRUE(tree.Dominates(program.unit.Entry(), program.unit.Exit()));
  EXPECT_EQ(tree.NearestCommonDominator(program.unit.Exit(), callee->exit), nullptr);
}

// Collects the blocks of the components with more than one block: the loops.
class LoopBlockFinder : public SCBlockWorklistPass {
 public:
  using SCBlockWorklistPass::SCBlockWorklistPass;
  std::set<const SCBlock*> inLoops;

 protected:
  // Component numbers start above every place on the stack.
  void Init() override { componentCounter = Unit().NumBlockIds(); }
  void VisitAll() override {
    for (SCBlock* const block : Unit().Blocks()) {
      if (NumberOf(block) == 0) Visit(block);
    }
  }
  i32 FirstEdge(const SCBlock* /*block*/) const override { return 0; }
  i32 LastEdge(const SCBlock* block) const override { return i32(block->preds.size()) - 1; }
  bool IsEdgeFollowed(const SCBlock*, u32) const override { return true; }
  SCBlock* EdgeTarget(const SCBlock* block, u32 edge) const override { return block->preds[edge]; }
  void OnComponent() override {
    if (component.size() > 1) inLoops.insert(component.begin(), component.end());
  }
};

bool IsOnACycle(const SCBlock* start) {
  std::set<const SCBlock*> seen;
  std::vector<const SCBlock*> work(start->succs.begin(), start->succs.end());
  while (!work.empty()) {
    const SCBlock* const block = work.back();
    work.pop_back();
    if (block == start) return true;
    if (!seen.insert(block).second) continue;
    work.insert(work.end(), block->succs.begin(), block->succs.end());
  }
  return false;
}

TEST(BlockComponents, AreTheLoopsOfTheControlFlow) {
  for (u32 seed = 0; seed < 120; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd("BuildSsaAndNumberValues"));
    LoopBlockFinder finder(program.unit);
    finder.Run();
    for (const SCBlock* const block : program.unit.Blocks()) {
      ASSERT_EQ(finder.inLoops.contains(block), IsOnACycle(block)) << "seed " << seed << ": B" << block->Id();
    }
  }
}

}  // namespace
}  // namespace qor::sc
