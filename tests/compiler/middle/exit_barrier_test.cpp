// The barrier that the end of a program waits at goes behind the last construct that touches the data share.
#include "compiler/middle/exit_barrier.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// entry; body; loop { inside }; after; exit, with the pending barrier in the exit.
class ExitBarrier : public UnitFixture {
 protected:
  ExitBarrier() {
    for (SCBlock* const block :
         std::initializer_list<SCBlock*>{loop, inside, loop->footer, loop->postLoopFooter, after}) {
      unit.InsertBlockBefore(unit.Exit(), block);
    }
    body->RemoveEdge(unit.Exit());
    for (const auto& [from, to] : std::initializer_list<std::pair<SCBlock*, SCBlock*>>{{body, loop},
                                                                                       {loop, inside},
                                                                                       {inside, loop->footer},
                                                                                       {loop->footer, loop},
                                                                                       {loop, loop->postLoopFooter},
                                                                                       {loop->postLoopFooter, after},
                                                                                       {after, unit.Exit()}}) {
      from->AddEdge(to);
    }
    unit.pendingBarrier = SCCreateInst(unit, Fence);
    unit.Exit()->AppendInst(unit.pendingBarrier);
  }

  void TouchDataShare(SCBlock* block) {
    SCInst* const write = SCCreateInst(unit, LdsWrite);
    write->SetOperandReg(0, RegType::Lds, 0);
    block->AppendInst(write);
  }

  // The block that the barrier block follows, or null when there is none.
  SCBlock* BarrierPlace() const {
    for (SCBlock* const block : unit.Blocks()) {
      if (block->IsBarrier()) return block->GetPred(0);
    }
    return nullptr;
  }

  SCLoopHeaderBlock* loop = SCLoopHeaderBlock::NewRepeat(unit, nullptr, 4);
  SCBlock* inside = unit.NewBlock();
  SCBlock* after = unit.NewBlock();
};

// Inside the loop: behind the loop, the construct that holds the block.
TEST_F(ExitBarrier, ALoopThatTouchesTheDataShareIsFollowedByTheBarrier) {
  TouchDataShare(inside);
  SCInst* const pending = unit.pendingBarrier;
  PlaceBarrierBeforeExit(unit);
  EXPECT_EQ(BarrierPlace(), loop->postLoopFooter);
  EXPECT_EQ(loop->postLoopFooter->Next()->Next(), after);
  EXPECT_EQ(after->GetPred(0)->IsBarrier(), true);
  EXPECT_EQ(unit.barrierCount, 1u);
  EXPECT_FALSE(pending->IsLinked());
  EXPECT_EQ(unit.pendingBarrier, nullptr);
  EXPECT_EQ(VerifyUnit(unit), "");
}

TEST_F(ExitBarrier, TheBarrierFollowsTheLastBlockThatTouchesTheDataShare) {
  TouchDataShare(body);
  TouchDataShare(after);
  PlaceBarrierBeforeExit(unit);
  EXPECT_EQ(BarrierPlace(), after);
  EXPECT_EQ(unit.Exit()->GetPred(0)->IsBarrier(), true);
}

// A barrier on the way, or no touch of the data share at all: no new barrier, and the pending one goes.
TEST_F(ExitBarrier, NoBarrierIsAddedWhereNoneIsNeeded) {
  for (const bool hasBarrier : {false, true}) {
    SCOPED_TRACE(hasBarrier ? "a barrier on the way" : "no touch of the data share");
    if (hasBarrier) {
      TouchDataShare(body);
      SCBarrierBlock* const existing = unit.NewBlock<SCBarrierBlock>(SCCreateInst(unit, Fence));
      unit.InsertBlockAfter(after, existing);
      after->SplitEdge(unit.Exit(), existing);
      unit.pendingBarrier = SCCreateInst(unit, Fence);
      unit.Exit()->AppendInst(unit.pendingBarrier);
    }
    SCInst* const pending = unit.pendingBarrier;
    PlaceBarrierBeforeExit(unit);
    u32 barriers = 0;
    for (const SCBlock* const block : unit.Blocks()) barriers += block->IsBarrier();
    EXPECT_EQ(barriers, hasBarrier ? 1u : 0u);
    EXPECT_FALSE(pending->IsLinked());
  }
}

}  // namespace
}  // namespace qor::sc
