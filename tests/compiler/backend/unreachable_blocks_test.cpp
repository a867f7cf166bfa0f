// Removal of the blocks that can no longer run, and of the branches of ifs that lost a side.
#include <gtest/gtest.h>

#include "compiler/backend/cleanup/unreachable_blocks.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;

const SCMachineBlock* deadBlock = nullptr;
bool IsAliveUnlessDead(const SCMachineBlock* block) { return block != deadBlock; }

// entry -> (then | else) -> join, the entry heading an if-else whose else arm can no longer run.
struct DeadElse : MachineIrFixture {
  explicit DeadElse(bool insideAnotherIf) : diamond(NewDiamond()) {
    around = function;
    if (insideAnotherIf) {
      around = cfg.NewRegion<SCIfRegion>(RegionKind::IfThen, entry, exit);
      around->parent = function;
    }
    SCIfRegion* const region = cfg.NewRegion<SCIfRegion>(RegionKind::IfThenElse, entry, diamond.join);
    region->parent = around;
    entry->region = diamond.left->region = diamond.right->region = region;
    diamond.left->flags.Set(MachineBlockFlag::WholeQuad);
    branch = b.Emit(SCbranchScc0, diamond.right, b.Compare(SCmpU32, SCCompareCond::Lt, 1, 2));
    branch->SetKept();
    thenValue = MachineBuilder::AtEnd(diamond.left).EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
    elseValue = MachineBuilder::AtEnd(diamond.right).EmitTo(MachineReg::NewVgpr(), VMovB32, 2);
    elseValue->SetKept();
    phi = MachineBuilder::AtEnd(diamond.join)
              .EmitTo(MachineReg::NewVgpr(), Phi, thenValue->GetDst(), elseValue->GetDst());
    deadBlock = diamond.right;
  }

  Diamond diamond;
  SCRegion* around = nullptr;
  SCMachineInst* branch = nullptr;
  SCMachineInst* thenValue = nullptr;
  SCMachineInst* elseValue = nullptr;
  SCMachineInst* phi = nullptr;
};

// The live arm joins the region around the if; it keeps running in whole quads only where that is an if too.
TEST(UnreachableBlocks, RemovesTheDeadSideOfAnIf) {
  for (bool insideAnotherIf : {false, true}) {
    SCOPED_TRACE(insideAnotherIf);
    DeadElse f(insideAnotherIf);

    EXPECT_TRUE(RemoveUnreachableBlocks(f.cfg, IsAliveUnlessDead));
    EXPECT_EQ(f.entry->GetBranch(), nullptr);
    EXPECT_FALSE(f.branch->IsKept());
    EXPECT_FALSE(f.elseValue->IsKept());
    EXPECT_EQ(f.diamond.left->region, f.around);
    EXPECT_EQ(f.diamond.left->flags.Has(MachineBlockFlag::WholeQuad), insideAnotherIf);
    for (const SCMachineBlock* block : f.cfg.Blocks()) EXPECT_NE(block, f.diamond.right);
    ASSERT_EQ(f.phi->GetNumSrcSlots(), 1u) << PrintMachineIr(f.cfg);
    EXPECT_EQ(f.phi->GetSrc(0), f.thenValue->GetDst());
    EXPECT_EQ(f.entry->succs.size(), 1u);
  }
}

}  // namespace
}  // namespace qor::sc
