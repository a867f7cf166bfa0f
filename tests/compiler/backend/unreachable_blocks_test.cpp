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

// entry -> header -> (body | [edge ->] out), body -> (leave -> out | footer -> header): a loop left through the break
// block `leave` and through its header's own edge to the exit `out`, which may run through an empty block.
struct LoopWithHeaderExit : MachineIrFixture {
  explicit LoopWithHeaderExit(bool throughEmptyBlock, bool secondBreak = false)
      : header(NewBlock()),
        body(NewBlock()),
        leave(NewBlock()),
        other(secondBreak ? NewBlock() : nullptr),
        footer(NewBlock()),
        edge(throughEmptyBlock ? NewBlock() : nullptr),
        out(NewBlock()) {
    entry->RemoveEdge(exit);
    SCMachineBlock* const headerExit = edge ? edge : out;
    for (auto [from, to] : {std::pair{entry, header},
                            {header, body},
                            {header, headerExit},
                            {body, leave},
                            {body, secondBreak ? other : footer},
                            {leave, out},
                            {footer, header},
                            {out, exit}}) {
      from->AddEdge(to);
    }
    if (edge) edge->AddEdge(out);
    if (secondBreak) {
      other->AddEdge(out);
      other->AddEdge(footer);
    }
    loop = cfg.NewRegion<SCLoopRegion>(header, out, footer);
    loop->parent = function;
    for (SCMachineBlock* block : {header, body, leave, other, footer, edge, out}) {
      if (block) block->region = loop;
    }
    fromBreak = MachineBuilder::AtEnd(leave).EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
    fromHeader = MachineBuilder::AtEnd(header).EmitTo(MachineReg::NewVgpr(), VMovB32, 2);
    // One source for each predecessor of the exit, in their order.
    phi = MachineBuilder::AtEnd(out).EmitTo(MachineReg::NewVgpr(), Phi);
    for (u32 i = 0; i < out->preds.size(); ++i) {
      SCMachineBlock* const pred = out->preds[i];
      phi->SetSrc(i, pred == leave ? fromBreak->GetDst()
                     : pred == headerExit
                         ? fromHeader->GetDst()
                         : MachineBuilder::AtEnd(pred).EmitTo(MachineReg::NewVgpr(), VMovB32, 3)->GetDst());
    }
  }

  bool HasBlock(const SCMachineBlock* wanted) { return std::ranges::find(cfg.Blocks(), wanted) != cfg.Blocks().end(); }

  SCMachineBlock* header;
  SCMachineBlock* body;
  SCMachineBlock* leave;
  SCMachineBlock* other;
  SCMachineBlock* footer;
  SCMachineBlock* edge;
  SCMachineBlock* out;
  SCLoopRegion* loop = nullptr;
  SCMachineInst* fromBreak = nullptr;
  SCMachineInst* fromHeader = nullptr;
  SCMachineInst* phi = nullptr;
};

// The loop is then left through its break alone: the header's edge, any empty block on it and the phi source that
// came that way go, and the exit's one predecessor dominates it.
TEST(LoopHeaderExitEdges, ALoopWithOneBreakIsLeftOnlyThroughIt) {
  for (bool throughEmptyBlock : {false, true}) {
    SCOPED_TRACE(throughEmptyBlock);
    LoopWithHeaderExit f(throughEmptyBlock);
    ASSERT_EQ(f.loop->CountExitEdges(), 1u);
    RemoveLoopHeaderExitEdges(f.cfg);

    EXPECT_EQ(f.header->succs.size(), 1u);
    EXPECT_EQ(f.header->succs[0], f.body);
    ASSERT_EQ(f.out->preds.size(), 1u);
    EXPECT_EQ(f.out->preds[0], f.leave);
    EXPECT_EQ(f.out->Idom(), f.leave);
    if (throughEmptyBlock) {
      EXPECT_FALSE(f.HasBlock(f.edge));
    }
    ASSERT_EQ(f.phi->GetNumSrcSlots(), 1u) << PrintMachineIr(f.cfg);
    EXPECT_EQ(f.phi->GetSrc(0), f.fromBreak->GetDst());
  }
}

TEST(LoopHeaderExitEdges, LeavesAloneALoopThatItCannotLeaveThroughOneBreak) {
  enum class Kind { TwoBreaks, PseudoBranch, OneWayOut };
  for (Kind kind : {Kind::TwoBreaks, Kind::PseudoBranch, Kind::OneWayOut}) {
    SCOPED_TRACE(int(kind));
    LoopWithHeaderExit f(/*throughEmptyBlock=*/false, kind == Kind::TwoBreaks);
    if (kind == Kind::PseudoBranch) {
      MachineBuilder::AtEnd(f.header).Emit(IfThBit1, f.b.Compare(VCmpU32, SCCompareCond::Lt, 1, 2))->SetKept();
    }
    if (kind == Kind::OneWayOut) {
      f.leave->RemoveEdgeAndPhiSrcs(f.out);
      f.leave->AddEdge(f.footer);
    }
    const u32 preds = u32(f.out->preds.size()), sources = f.phi->GetNumSrcSlots();
    RemoveLoopHeaderExitEdges(f.cfg);

    EXPECT_EQ(f.header->succs.size(), 2u);
    EXPECT_EQ(f.out->preds.size(), preds);
    EXPECT_EQ(f.phi->GetNumSrcSlots(), sources);
  }
}

}  // namespace
}  // namespace qor::sc
