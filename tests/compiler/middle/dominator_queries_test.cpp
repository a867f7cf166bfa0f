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
  u32 EdgeCount(const SCBlock* block) const override { return block->preds.size(); }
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
