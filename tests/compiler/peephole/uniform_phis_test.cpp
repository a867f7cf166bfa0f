// Phis that are the same in every lane become scalar for the patterns, and are repaired after them.
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/lower/lowering_visitor.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/matcher.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

struct UniformPhis : MachineIrFixture {
  UniformPhis() { compiler->shader.builder = &builder; }

  // The join of a diamond lists its else arm first.
  static constexpr u32 kFromThen = 1;

  // A diamond on a uniform condition, whose join has a phi of what `thenValue` and `elseValue` make in the arms. The
  // branch is wave-wide, or takes the lanes of a mask that is the same in all of them.
  SCMachineInst* Phi(auto thenValue, auto elseValue, bool perLaneBranch = false) {
    SCMachineInst* const value = Input(MachineReg::NewSgpr());
    SCMachineInst* const condition = b.Compare(VCmpU32, SCCompareCond::Eq, value, 0);
    SCMachineInst* const after = b.Emit(VMovB32, 0);
    const SCIfRegion* const region = CreateIfElseBefore(after);
    MachineBuilder header = MachineBuilder::AtEnd(region->header);
    SCMachineInst* const branch = perLaneBranch ? header.Emit(IfThBit1, condition) : header.Emit(IfWvU32, value, 0);
    if (!perLaneBranch) branch->SetCondition(SCCompareCond::Eq);
    branch->SetKept();
    SCMachineInst* const a = thenValue(MachineBuilder::AtEnd(region->header->succs[0]));
    SCMachineInst* const c = elseValue(MachineBuilder::AtEnd(region->header->succs[1]));
    SCMachineInst* const phi = EmitJoinPhi(region, a, c);
    after->SetSrc(0, phi->GetDst());
    after->SetKept();
    return phi;
  }

  // Runs the scalarization, lets `rewrite` stand for what patterns do, and repairs.
  void Run(auto rewrite) {
    ASSERT_EQ(compiler->Try([&] {
      SCPatternMatcherPass matcher(compiler);
      matcher.Init();
      matcher.ScalarizeUniformPhis();
      rewrite(matcher);
      matcher.FixPhiUses();
    }),
              SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(cfg), "");
  }

  // A scalar instruction that reads part of the phi, as a scalarizing pattern would leave it.
  SCMachineInst* ScalarReader(SCPatternMatcherPass& matcher, SCMachineInst* phi, u32 offset, u32 size = 4) {
    SCMachineInst* const reader =
        MachineBuilder::BeforeTerminators(phi->Block()).Emit(SAddU32, Part(phi, offset, size), 1);
    reader->SetKept();
    matcher.Uses().AddInstUses(reader);
    return reader;
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* const uniform = Input(MachineReg::NewSgpr());
};

auto VectorCopyOf(SCMachineInst* value, u32 size = 4) {
  return [=](MachineBuilder b) { return b.EmitTo(MachineReg::NewVgpr(size), VMovB32, Part(value, 0, size)); };
}
// The same in every lane, but computed by the vector unit rather than copied.
auto VectorShiftOf(SCMachineInst* value, u32 size = 4) {
  return [=](MachineBuilder b) {
    return b.EmitTo(MachineReg::NewVgpr(size), size == 8 ? VLshlB64 : VLshlB32, Part(value, 0, size), 0u);
  };
}

TEST(PatternMatcher, ScalarizesUniformPhisAndLeavesPerLaneOnes) {
  UniformPhis f;
  SCMachineInst* const same = f.Phi(VectorCopyOf(f.uniform), VectorCopyOf(f.uniform));
  SCMachineInst* const perLane = f.Phi(VectorCopyOf(f.Input()), VectorCopyOf(f.uniform));
  f.Run([&](SCPatternMatcherPass&) {
    EXPECT_EQ(same->GetDstKind(), OperandKind::VirtualSgpr);
    EXPECT_EQ(perLane->GetDstKind(), OperandKind::VirtualVgpr);
  });
  // With no scalar reader, both stay vector phis.
  EXPECT_EQ(same->GetDstKind(), OperandKind::VirtualVgpr);
}

// A block turns phis into scalars, in order, until their bytes would pass half the scalar registers that a shader may
// use; those after stay vectors.
TEST(PatternMatcher, ScalarizesAtMostABudgetOfPhisInABlock) {
  UniformPhis f;
  std::vector<SCMachineInst*> phis{f.Phi(VectorCopyOf(f.uniform), VectorCopyOf(f.uniform))};
  SCMachineBlock* const join = phis[0]->Block();
  const u32 budget = u32(i32(f.compiler->Isa().GetAvailableSgprs()) / 2);
  while (4 * phis.size() <= budget) {
    SCMachineInst* const a = VectorCopyOf(f.uniform)(MachineBuilder::AtEnd(join->preds[0]));
    SCMachineInst* const c = VectorCopyOf(f.uniform)(MachineBuilder::AtEnd(join->preds[1]));
    phis.push_back(MachineBuilder::AfterPhis(join).Emit(MachineOp::Phi, a, c));
  }
  f.Run([&](SCPatternMatcherPass&) {
    for (size_t i = 0; i < phis.size(); ++i) {
      const bool fits = 4 * (i + 1) <= budget;
      EXPECT_EQ(phis[i]->GetDstKind(), fits ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr) << "phi " << i;
    }
  });
}

// The scalar copies of both arms of a per-lane branch run, the one that no lane takes too: the join keeps vector phis.
TEST(PatternMatcher, LeavesThePhisOfPerLaneJoinsInVectors) {
  UniformPhis f;
  SCMachineInst* const phi = f.Phi(VectorCopyOf(f.uniform), VectorCopyOf(f.uniform), true);
  f.Run([&](SCPatternMatcherPass&) { EXPECT_EQ(phi->GetDstKind(), OperandKind::VirtualVgpr); });
}

TEST(PatternMatcher, RepairsScalarPhisThatStillReceiveVectors) {
  // All sources are vectors: the phi goes back, and each starting dword read by scalars gets one conversion.
  UniformPhis f;
  SCMachineInst* const wide = f.Input(MachineReg::NewSgpr(8));
  SCMachineInst* const phi = f.Phi(VectorShiftOf(wide, 8), VectorShiftOf(wide, 8));
  std::vector<SCMachineInst*> readers;
  f.Run([&](SCPatternMatcherPass& matcher) {
    ASSERT_EQ(phi->GetDstKind(), OperandKind::VirtualSgpr);
    for (const u32 offset : {0u, 4u, 0u}) readers.push_back(f.ScalarReader(matcher, phi, offset));
  });
  EXPECT_EQ(phi->GetDstKind(), OperandKind::VirtualVgpr);
  EXPECT_TRUE(readers[0]->GetSrcDef(0)->Is(VReadfirstlaneB32));
  EXPECT_TRUE(readers[1]->GetSrcDef(0)->Is(VReadfirstlaneB32));
  EXPECT_NE(readers[0]->GetSrcDef(0), readers[1]->GetSrcDef(0));
  EXPECT_EQ(readers[2]->GetSrcDef(0), readers[0]->GetSrcDef(0));

  // A scalar source besides: the phi stays scalar, and its vector source is read into scalars in its predecessor.
  UniformPhis g;
  SCMachineInst* const mixed =
      g.Phi(VectorShiftOf(g.uniform), [&](MachineBuilder b) { return b.Emit(SMovB32, g.uniform); });
  SCMachineInst* reader = nullptr;
  g.Run([&](SCPatternMatcherPass& matcher) { reader = g.ScalarReader(matcher, mixed, 0); });
  EXPECT_EQ(mixed->GetDstKind(), OperandKind::VirtualSgpr);
  EXPECT_TRUE(mixed->GetSrcDef(UniformPhis::kFromThen)->Is(VReadfirstlaneB32));
  EXPECT_EQ(mixed->GetSrcDef(UniformPhis::kFromThen)->Block(), mixed->Block()->preds[UniformPhis::kFromThen]);
  EXPECT_EQ(reader->GetSrcDef(0), mixed);
}

// A reader of a half of a dword reads that half of the conversion, which reads the whole dword, whichever half came
// first.
TEST(PatternMatcher, RepairedReadersOfHalvesKeepTheirHalf) {
  for (const bool highFirst : {false, true}) {
    UniformPhis f;
    SCMachineInst* const phi = f.Phi(VectorShiftOf(f.uniform), VectorShiftOf(f.uniform));
    SCMachineInst* low = nullptr;
    SCMachineInst* high = nullptr;
    f.Run([&](SCPatternMatcherPass& matcher) {
      ASSERT_EQ(phi->GetDstKind(), OperandKind::VirtualSgpr);
      if (highFirst) high = f.ScalarReader(matcher, phi, 2, 2);
      low = f.ScalarReader(matcher, phi, 0, 2);
      if (!highFirst) high = f.ScalarReader(matcher, phi, 2, 2);
    });
    ASSERT_EQ(phi->GetDstKind(), OperandKind::VirtualVgpr);
    const SCMachineInst* const conversion = low->GetSrcDef(0);
    ASSERT_TRUE(conversion && conversion->Is(VReadfirstlaneB32)) << highFirst;
    EXPECT_EQ(high->GetSrcDef(0), conversion) << highFirst;
    EXPECT_EQ(conversion->GetSrcSlot(0).offset, 0u) << highFirst;
    EXPECT_EQ(conversion->GetSrcSlot(0).size, 4u) << highFirst;
    EXPECT_EQ(low->GetSrcSlot(0).offset, 0u) << highFirst;
    EXPECT_EQ(high->GetSrcSlot(0).offset, 2u) << highFirst;
    EXPECT_EQ(high->GetSrcSlot(0).size, 2u) << highFirst;
    EXPECT_EQ(low->GetSrcSlot(0).size, 2u) << highFirst;
  }
}

// A vector copy of a scalar value is read into a scalar in its predecessor as any other vector source is: the repair
// does not look past it to the scalar that it copies.
TEST(PatternMatcher, ReadsAVectorCopyOfAScalarIntoAScalarInItsPredecessor) {
  UniformPhis f;
  SCMachineInst* const phi =
      f.Phi(VectorCopyOf(f.uniform), [&](MachineBuilder b) { return b.Emit(SMovB32, f.uniform); });
  f.Run([&](SCPatternMatcherPass& matcher) { f.ScalarReader(matcher, phi, 0); });
  EXPECT_EQ(phi->GetDstKind(), OperandKind::VirtualSgpr);
  ASSERT_TRUE(phi->GetSrcDef(UniformPhis::kFromThen)->Is(VReadfirstlaneB32));
  EXPECT_EQ(phi->GetSrcDef(UniformPhis::kFromThen)->Block(), phi->Block()->preds[UniformPhis::kFromThen]);
  EXPECT_TRUE(phi->GetSrcDef(UniformPhis::kFromThen)->GetSrcDef(0)->Is(VMovB32));
}

}  // namespace
}  // namespace qor::test
