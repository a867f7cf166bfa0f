// Which machine instructions may differ between the lanes of a wave.
#include "compiler/backend/analysis/divergence.h"

#include <gtest/gtest.h>

#include "compiler/machine/ir/use_map.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

class Divergence : public testing::Test, protected test::MachineIrFixture {
 protected:
  struct Diamond {
    SCMachineBlock *then, *otherwise, *join;
  };

  // `from` ends in a branch on `condition` to two arms that meet in a new join, which leads where `from` led.
  Diamond Branch(SCMachineBlock* from, MachineOp branch, MachineSrc condition) {
    SCMachineBlock* const next = from->GetSucc(0);
    from->RemoveEdge(next);
    const Diamond diamond{NewBlock(), NewBlock(), NewBlock()};
    MachineBuilder::AtEnd(from).Emit(branch, condition)->SetKept();
    for (SCMachineBlock* arm : {diamond.then, diamond.otherwise}) {
      from->AddEdge(arm);
      arm->AddEdge(diamond.join);
    }
    diamond.join->AddEdge(next);
    return diamond;
  }

  // A vector phi at the join of values that each arm computes from constants.
  SCMachineInst* JoinPhi(const Diamond& diamond) {
    SCMachineInst* const a = MachineBuilder::AtEnd(diamond.then).Emit(VMovB32, 1);
    SCMachineInst* const b = MachineBuilder::AtEnd(diamond.otherwise).Emit(VMovB32, 2);
    return MachineBuilder::AtEnd(diamond.join).Emit(Phi, a, b);
  }

  SCDivergenceAnalysis& Analyse() {
    uses.Build(cfg);
    analysis.Run();
    return analysis;
  }

  SCMachineInst* PerLaneMask() { return b.Compare(VCmpU32, SCCompareCond::Lt, b.Emit(LaneId), 5); }
  SCMachineInst* UniformMask() { return b.Compare(VCmpU32, SCCompareCond::Lt, b.Emit(VMovB32, 3), 5); }

  SCUseMap uses{compiler->PassArena()};
  SCDivergenceAnalysis analysis{compiler, uses};
};

TEST_F(Divergence, SpreadsFromWhatIsPerLaneToItsReadersAndTheirs) {
  SCMachineInst* const count = b.Emit(VMbcntLoU32B32, ~0u, 0u);
  SCMachineInst* const sum = b.Emit(VAddF32, 1.0f, count);
  SCMachineInst* const product = b.Emit(VMulF32, sum, sum);
  SCMachineInst* const constant = b.Emit(VMovB32, 7);
  SCMachineInst* const fromConstant = b.Emit(VAddF32, 1.0f, constant);
  SCMachineInst* const allLanes = b.EmitTo(kExecReg, SMovB64, ~u64{0});
  SCMachineInst* const someLanes = b.EmitTo(kExecReg, SMovB64, u64{5});
  SCMachineInst* const noLanes = b.EmitTo(kExecReg, SMovB64, u64{0});

  const SCDivergenceAnalysis& result = Analyse();
  for (const SCMachineInst* inst : {count, sum, product, someLanes}) EXPECT_TRUE(result.IsDivergent(*inst));
  for (const SCMachineInst* inst : {constant, fromConstant, allLanes, noLanes}) {
    EXPECT_FALSE(result.IsDivergent(*inst));
  }
}

TEST_F(Divergence, APhiWhereADivergentBranchJoinsIsDivergent) {
  const Diamond divergent = Branch(entry, IfThBit0, PerLaneMask());
  SCMachineInst* const perLane = JoinPhi(divergent);
  b = MachineBuilder::AtEnd(divergent.join);
  const Diamond uniform = Branch(divergent.join, IfThBit0, UniformMask());
  SCMachineInst* const same = JoinPhi(uniform);

  const SCDivergenceAnalysis& result = Analyse();
  EXPECT_TRUE(result.IsDivergent(*perLane));
  EXPECT_TRUE(result.IsDivergentJoin(*divergent.join));
  EXPECT_FALSE(result.IsDivergent(*same));
  EXPECT_FALSE(result.IsDivergentJoin(*uniform.join));
  EXPECT_TRUE(result.IsUnderDivergentControl(*divergent.then));
  EXPECT_FALSE(result.IsUnderDivergentControl(*uniform.then));
}

// The inner branch tests a uniform mask, but only the lanes that took the outer then-arm reach it; a fence that makes
// the waves wait for each other in its block keeps it as it is, a fence of memory alone does not.
enum class ArmFence { None, Memory, Barrier };
constexpr const char* kArmFenceNames[] = {"Plain", "MemoryFence", "Barrier"};
class DivergentControl : public Divergence, public testing::WithParamInterface<ArmFence> {};
INSTANTIATE_TEST_SUITE_P(, DivergentControl, testing::Values(ArmFence::None, ArmFence::Memory, ArmFence::Barrier),
                         [](const auto& test) { return kArmFenceNames[u32(test.param)]; });

TEST_P(DivergentControl, ReachesTheBranchesInsideADivergentArm) {
  const bool fences = GetParam() == ArmFence::Barrier;
  const Diamond outer = Branch(entry, IfThBit1, PerLaneMask());
  b = MachineBuilder::AtEnd(outer.then);
  if (GetParam() != ArmFence::None) b.EmitVoid(Fence)->Cast<SCMachineInstFence>().barrier = fences;
  const Diamond inner = Branch(outer.then, IfThBit0, UniformMask());
  SCMachineInst* const innerPhi = JoinPhi(inner);

  SCDivergenceAnalysis& result = Analyse();
  EXPECT_EQ(result.IsDivergent(*outer.then->GetBranch()), !fences);
  EXPECT_EQ(result.IsDivergent(*innerPhi), !fences);
  EXPECT_TRUE(result.IsUnderDivergentControl(*inner.then));
  // A rewrite of the inner branch asks again: its uniform condition does not undo what the outer branch made it.
  result.UpdateInst(*outer.then->GetBranch());
  EXPECT_EQ(result.IsDivergent(*outer.then->GetBranch()), !fences);
}

TEST_F(Divergence, ANewInstructionIsClassifiedByItsSources) {
  SCMachineInst* const lane = b.Emit(LaneId);
  Analyse();
  SCMachineInst* const readsLane = b.Emit(VAddF32, 2.0f, lane);
  SCMachineInst* const readsConstants = b.Emit(VAddF32, 2.0f, 3.0f);
  SCMachineInst* const readsNew = b.Emit(VMulF32, readsLane, readsLane);
  for (SCMachineInst* inst : {readsLane, readsConstants, readsNew}) analysis.UpdateInst(*inst);

  EXPECT_TRUE(analysis.IsDivergent(*readsLane));
  EXPECT_FALSE(analysis.IsDivergent(*readsConstants));
  EXPECT_TRUE(analysis.IsDivergent(*readsNew));
}

}  // namespace
}  // namespace qor::sc
