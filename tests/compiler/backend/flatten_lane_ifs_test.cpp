// Which short per-lane if regions run both sides with selects, and what they become.
#include "compiler/backend/passes/flatten_lane_ifs.h"

#include <gtest/gtest.h>

#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

class LaneIfGraph : public test::MachineIrFixture {
 public:
  struct LaneIf {
    SCIfRegion* region;
    SCMachineInst* branch;
    SCMachineBlock *then, *otherwise, *join;
  };

  // entry ends in the branch; its two sides meet in a join that leads to the exit.
  LaneIf MakeIf(MachineOp branchOp, bool divergent) {
    SCMachineInst* const value = divergent ? b.Emit(LaneId) : b.Emit(VMovB32, 3);
    SCMachineInst* const branch = branchOp == IfWvU32
                                      ? b.Compare(IfWvU32, SCCompareCond::Lt, b.Emit(SMovB32, 3), 5)
                                      : b.Emit(branchOp, b.Compare(VCmpU32, SCCompareCond::Lt, value, 5));
    branch->SetKept();
    entry->RemoveEdge(exit);
    const LaneIf made{cfg.NewRegion<SCIfRegion>(RegionKind::IfThenElse, entry, NewBlock()), branch, nullptr, nullptr,
                      nullptr};
    LaneIf laneIf = made;
    laneIf.join = made.region->exit;
    laneIf.then = cfg.InsertBlockBefore(laneIf.join);
    laneIf.otherwise = cfg.InsertBlockBefore(laneIf.join);
    laneIf.region->parent = function;
    for (SCMachineBlock* side : {laneIf.then, laneIf.otherwise}) {
      side->region = laneIf.region;
      entry->AddEdge(side);
      side->AddEdge(laneIf.join);
    }
    laneIf.join->AddEdge(exit);
    return laneIf;
  }

  // `cost` instructions of one unit each.
  static void AddWork(SCMachineBlock* side, u32 cost) {
    MachineBuilder at = MachineBuilder::AtEnd(side);
    SCMachineInst* value = at.Emit(VMovB32, 1.0f);
    for (u32 i = 0; i < cost; ++i) value = at.Emit(VAddF32, 1.0f, value);
  }

  // A phi of a value from each side; the else side's is an immediate if asked.
  SCMachineInst* AddPhi(const LaneIf& laneIf, bool elseImmediate = false) {
    SCMachineInst* const a = MachineBuilder::AtEnd(laneIf.then).Emit(VMovB32, 7);
    MachineBuilder atJoin = MachineBuilder::AtEnd(laneIf.join);
    if (elseImmediate) return atJoin.Emit(Phi, a, 9);
    return atJoin.Emit(Phi, a, MachineBuilder::AtEnd(laneIf.otherwise).Emit(VMovB32, 9));
  }

  static u32 Count(const SCCfg& graph, MachineOp opcode) {
    u32 count = 0;
    for (const SCMachineBlock* block : graph.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) count += inst->Is(opcode);
    }
    return count;
  }

  enum class MaskRead { BySelect, ByMove, ByPhi };

  // The then side's value comes from the mask of a compare that the side makes.
  bool FlattensWithMaskRead(MaskRead read) {
    const LaneIf laneIf = MakeIf(IfThBit1, true);
    MachineBuilder side = MachineBuilder::AtEnd(laneIf.then);
    SCMachineInst* const mask = side.Compare(VCmpU32, SCCompareCond::Lt, side.Emit(VMovB32, 3), 5);
    const MachineSrc value = read == MaskRead::BySelect ? side.Emit(VCndmaskB32, mask, 0u, 1u)->GetDst()
                             : read == MaskRead::ByMove ? side.Emit(VMovB32, Lo(mask))->GetDst()
                                                        : Lo(mask);
    // Copy forwarding lets a vector phi read the mask's bits itself.
    MachineBuilder::AtEnd(laneIf.join).EmitTo(MachineReg::NewVgpr(4), Phi, value, 9);
    return Flatten();
  }

  bool Flatten() {
    FlattenLaneIfRegions(cfg);
    EXPECT_EQ(VerifyMachineIr(cfg), "");
    return !entry->GetBranch() || !entry->GetBranch()->Is(IfThBit0, IfThBit1, IfWvU32);
  }
};

struct Decision {
  const char* name;
  MachineOp branch;
  bool divergent;
  u32 thenCost, elseCost;
  u32 registerPhis, immediatePhis;
  bool flattened;
};

class FlattenLaneIfs : public testing::Test, public LaneIfGraph {};
class FlattenDecision : public testing::TestWithParam<Decision>, public LaneIfGraph {};

// Under a per-lane branch the sides' cost cancels: the phis' immediate dwords plus 4 must reach their dwords. Under a
// uniform one, half of both sides and the branch's 5 must reach the phis and both sides.
INSTANTIATE_TEST_SUITE_P(, FlattenDecision,
                         testing::Values(Decision{"OnePhi", IfThBit0, true, 1, 1, 1, 0, true},
                                         Decision{"FivePhis", IfThBit1, true, 1, 1, 5, 0, false},
                                         Decision{"FivePhisOneImmediate", IfThBit1, true, 1, 1, 4, 1, true},
                                         Decision{"SidesOfEight", IfThBit0, true, 8, 8, 1, 0, true},
                                         Decision{"ASideOfNine", IfThBit0, true, 9, 0, 1, 0, false},
                                         Decision{"UniformCheapSides", IfThBit0, false, 1, 2, 2, 0, true},
                                         Decision{"UniformDearSides", IfThBit0, false, 4, 4, 2, 0, false},
                                         Decision{"UniformWaveBranch", IfWvU32, false, 1, 1, 1, 0, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(FlattenDecision, WeighsTheSidesAgainstThePhis) {
  const Decision& d = GetParam();
  const LaneIf laneIf = MakeIf(d.branch, d.divergent);
  AddWork(laneIf.then, d.thenCost);
  AddWork(laneIf.otherwise, d.elseCost);
  for (u32 i = 0; i < d.registerPhis; ++i) AddPhi(laneIf);
  for (u32 i = 0; i < d.immediatePhis; ++i) AddPhi(laneIf, /*elseImmediate=*/true);

  EXPECT_EQ(Flatten(), d.flattened);
  EXPECT_EQ(Count(cfg, VCndmaskB32), d.flattened ? d.registerPhis + d.immediatePhis : 0);
}

TEST_F(FlattenLaneIfs, AMemoryAccessOrAHintKeepsTheBranch) {
  const LaneIf withLoad = MakeIf(IfThBit0, true);
  AddPhi(withLoad);
  AtByteOffset(MachineBuilder::AtEnd(withLoad.otherwise).Emit(BufferLoadDword, 0, 0, 0));
  EXPECT_FALSE(Flatten());

  SCMachineInst* const load = withLoad.otherwise->GetLastInst();
  load->Unlink();
  withLoad.region->doNotFlatten = true;
  EXPECT_FALSE(Flatten());
}

// A compare on the then side sets the bits only of the lanes that take it. Flattened, it would set them all: a select
// reads only its own lane's bit, but a move of the mask reads the bits of every lane.
TEST_F(FlattenLaneIfs, AMaskMadeOnASideMaySteerSelects) { EXPECT_TRUE(FlattensWithMaskRead(MaskRead::BySelect)); }

TEST_F(FlattenLaneIfs, AMaskMadeOnASideIsNeverMovedWhole) { EXPECT_FALSE(FlattensWithMaskRead(MaskRead::ByMove)); }

TEST_F(FlattenLaneIfs, AMaskMadeOnASideIsNeverJoinedWhole) { EXPECT_FALSE(FlattensWithMaskRead(MaskRead::ByPhi)); }

TEST_F(FlattenLaneIfs, AWidePhiBecomesASelectADwordAndAMergeThatStaysKept) {
  const LaneIf laneIf = MakeIf(IfThBit1, true);
  SCMachineInst* const a = MachineBuilder::AtEnd(laneIf.then).Emit(VMovB64, u64{1});
  SCMachineInst* const phi = MachineBuilder::AtEnd(laneIf.join).Emit(Phi, a, u64{2});
  phi->SetKept();
  SCMachineOperand* const result = phi->GetDst();
  SCMachineInst* const reader = MachineBuilder::AtEnd(laneIf.join).Emit(VAddF64, 1.0, phi);

  ASSERT_TRUE(Flatten());
  EXPECT_EQ(Count(cfg, VCndmaskB32), 2u);
  EXPECT_EQ(Count(cfg, Phi), 0u);
  SCMachineInst* const merge = result->def;
  ASSERT_TRUE(merge->Is(Merge));
  EXPECT_TRUE(merge->IsKept());
  EXPECT_EQ(reader->GetSrc(1), result);
  // The then side's value is the one where the condition is set: the third source of each select.
  const SCMachineInst* const low = merge->GetSrcDef(0);
  EXPECT_EQ(low->GetSrc(2), a->GetDst());
  EXPECT_EQ(low->GetSrc(0), laneIf.branch->GetSrc(0));
  EXPECT_EQ(low->GetSrc(1)->value, 2u);
  // The sides and the join are one block after the entry, which as the function's header takes nothing in.
  EXPECT_EQ(cfg.Blocks().Count(), 3u);
}

TEST_F(FlattenLaneIfs, AKillOnTheConditionWritesTheMaskOfItsPhi) {
  constexpr auto Live = [](i32 reg) { return MachineReg{OperandKind::LiveMask, reg, 8}; };
  SCMachineInst* const liveIn = MachineBuilder::AfterEntryPseudos(entry).EmitTo(Live(1), InitOpnd);
  const LaneIf laneIf = MakeIf(IfThBit1, true);
  SCMachineInst* const kill = MachineBuilder::AtEnd(laneIf.then).EmitTo(Live(2), Killnz, Src(laneIf.branch, 0), liveIn);
  kill->SetKept();
  SCMachineInst* const phi = MachineBuilder::AtEnd(laneIf.join).EmitTo(Live(4), Phi, kill, liveIn);
  SCMachineOperand* const mask = phi->GetDst();

  ASSERT_TRUE(Flatten());
  EXPECT_EQ(mask->def, kill);
  EXPECT_EQ(Count(cfg, Phi), 0u);
}

}  // namespace
}  // namespace qor::sc
