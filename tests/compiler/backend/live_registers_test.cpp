// The numbering of register values, and the walks to phis and controlling ifs.
#include "compiler/backend/structure/live_registers.h"

#include <gtest/gtest.h>

#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/region_builders.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

TEST(LiveRegisters, NumbersTheValuesOfADiamond) {
  test::MachineIrFixture f;
  // Values are numbered by the dword: these 8 bytes take 1 and 2, and the tuple's three dwords
  // take 3 to 5. That ends the range of LiveUniverse at 6, and the value used only inside its
  // block is numbered from there on.
  SCMachineInst* const input = f.Input(MachineReg::Vgpr(1, 8));
  SCMachineInst* const local = f.b.Emit(VMovB32, Lo(input));
  SCMachineInst* const tuple = f.b.Emit(Merge, local, local, local);
  BuildDominators(f.cfg);
  const SCIfRegion* const region = CreateIfElseBefore(f.b.Emit(VMovB32, 0));
  SCMachineBlock* const elseArm = region->header->succs[1];
  // Source 0 belongs to the else arm, as the cursor shows below, so the order of the phi's sources
  // is not the order of the header's successors.
  SCMachineInst* const phi = MachineBuilder::AfterPhis(region->exit).Emit(Phi, Dword(tuple, 2), Dword(tuple, 0));

  SCLiveRegisters live(f.cfg, SCLiveRegisters::Mode::Vector);
  live.Compute();
  EXPECT_EQ(live.NumberOf(input->GetDst()), 1);
  EXPECT_EQ(live.NumberOf(tuple->GetDst()), 3);
  EXPECT_EQ(live.LiveUniverse(), 6);
  EXPECT_GE(live.NumberOf(local->GetDst()), 6);
  EXPECT_EQ(live.Universe(), 9);
  const SCRegSet& entryLive = live.AddBlock(f.entry).liveIn;
  EXPECT_TRUE(entryLive.Contains(1) && entryLive.Contains(2));  // Both dwords of the input.
  EXPECT_EQ(entryLive.Count(), 3);

  SCPhiCursor cursor;
  cursor.Seek(elseArm, 0);
  EXPECT_EQ(cursor.IncomingValue(), phi->GetSrcSlot(0));
  // The exit has one phi, so index 1 is past the end and gives null.
  cursor.Seek(elseArm, 1);
  EXPECT_EQ(cursor.Phi(), nullptr);
  cursor.Seek(region->header, 0);
  EXPECT_EQ(cursor.PhiCount(), 0);

  EXPECT_TRUE(FindControllingIf(elseArm).isElseArm);
  EXPECT_FALSE(FindControllingIf(region->header->succs[0]).isElseArm);
  EXPECT_EQ(FindControllingIf(elseArm).header, region->header);
  // The exit is reached from both arms, so no if controls it.
  EXPECT_EQ(FindControllingIf(region->exit).header, nullptr);
}

}  // namespace
}  // namespace qor::sc
