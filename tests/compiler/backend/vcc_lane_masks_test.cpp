// The choice of lane masks that move into VCC, on machine IR written by hand.
#include <gmock/gmock.h>

#include "compiler/backend/passes/vcc_lane_masks.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

struct VccMasks : testing::Test, test::MachineIrFixture {
  SCMachineInst* Compare(MachineBuilder& at) { return at.Compare(VCmpU32, SCCompareCond::Lt, x, y); }
  SCMachineInst* Select(MachineBuilder& at, SCMachineInst* mask) { return at.Emit(VCndmaskB32, mask, x, y); }
  static bool InVcc(const SCMachineInst* inst) { return inst->GetDstKind() == OperandKind::Vcc; }

  SCMachineInst* x = Input();
  SCMachineInst* y = Input();
};

TEST_F(VccMasks, ACompareReadByASelectTakesVcc) {
  SCMachineInst* const mask = Compare(b);
  SCMachineInst* const select = Select(b, mask);
  SCMachineInst* const unread = Compare(b);
  AssignVccToLaneMasks(cfg);
  EXPECT_TRUE(InVcc(mask));
  EXPECT_EQ(select->GetSrc(0), mask->GetDst());
  EXPECT_FALSE(InVcc(unread));
}

// Two masks of one score that are read as far from their definitions: the later one takes VCC.
TEST_F(VccMasks, OfTwoEqualMasksTheLaterTakesVcc) {
  SCMachineInst* const first = Compare(b);
  SCMachineInst* const second = Compare(b);
  Select(b, first);
  Select(b, second);
  AssignVccToLaneMasks(cfg);
  EXPECT_FALSE(InVcc(first));
  EXPECT_TRUE(InVcc(second));
}

// Under the workaround for scalar loads that clobber VCC's zero flag, a load between a mask and its reader keeps the
// mask out of VCC.
TEST_F(VccMasks, AScalarLoadBeforeTheReaderKeepsTheMaskOutUnderTheWorkaround) {
  for (bool workaround : {false, true}) {
    SCOPED_TRACE(workaround);
    workaround ? compiler->Options().Set(Option::VccZeroClobberWorkaround)
               : compiler->Options().Clear(Option::VccZeroClobberWorkaround);
    SCMachineInst* const mask = Compare(b);
    SCMachineInst* const table = Input(MachineReg::NewSgpr(8));
    b.Emit(SLoadDwordx, table, 0, 0);
    Select(b, mask);
    AssignVccToLaneMasks(cfg);
    EXPECT_EQ(InVcc(mask), !workaround);
  }
}

TEST_F(VccMasks, AWriteOfVccBeforeTheLastReaderKeepsTheMaskOut) {
  SCMachineInst* const mask = Compare(b);
  SCMachineInst* const other = b.EmitTo(MachineReg::Of(OperandKind::Vcc), VCmpU32, x, y);
  Select(b, mask);
  Select(b, other);
  AssignVccToLaneMasks(cfg);
  EXPECT_FALSE(InVcc(mask));
}

TEST_F(VccMasks, AMaskDefinedWhileVccIsStillReadKeepsOut) {
  SCMachineInst* const held = b.EmitTo(MachineReg::Of(OperandKind::Vcc), VCmpU32, x, y);
  SCMachineInst* const mask = Compare(b);
  Select(b, mask);
  Select(b, mask);
  Select(b, held);
  AssignVccToLaneMasks(cfg);
  EXPECT_FALSE(InVcc(mask));
}

TEST_F(VccMasks, AMaskReadAfterAJoinKeepsOut) {
  const auto [left, right, join] = NewDiamond();
  SCMachineInst* const mask = Compare(b);
  MachineBuilder atJoin = MachineBuilder::AtEnd(join);
  Select(atJoin, mask);
  MachineBuilder atLeft = MachineBuilder::AtEnd(left);
  SCMachineInst* const local = Compare(atLeft);
  Select(atLeft, local);
  AssignVccToLaneMasks(cfg);
  EXPECT_FALSE(InVcc(mask));
  EXPECT_TRUE(InVcc(local));
}

// A phi reads its source at the end of the predecessor, after whatever else the run has put in VCC by then, and its
// result would make each predecessor write VCC at its end: neither mask may take VCC.
TEST_F(VccMasks, MasksThatPhisReadOrDefineKeepOut) {
  const auto [left, right, join] = NewDiamond();
  MachineBuilder atLeft = MachineBuilder::AtEnd(left);
  SCMachineInst* const handed = Compare(atLeft);
  Select(atLeft, handed);
  SCMachineInst* const later = Compare(atLeft);
  Select(atLeft, later);
  MachineBuilder atRight = MachineBuilder::AtEnd(right);
  SCMachineInst* const other = Compare(atRight);
  MachineBuilder atJoin = MachineBuilder::AtEnd(join);
  SCMachineInst* const joined = atJoin.EmitTo(MachineReg::NewLaneMask(), Phi, handed, other);
  Select(atJoin, joined);
  AssignVccToLaneMasks(cfg);
  EXPECT_FALSE(InVcc(handed));
  EXPECT_FALSE(InVcc(other));
  EXPECT_FALSE(InVcc(joined));
  EXPECT_TRUE(InVcc(later));
}

}  // namespace
}  // namespace qor::sc
