// What the middle end must find, and what it must leave alone.
#include "compiler/cfg/binding/binding.h"
#include "compiler/cfg/memory_pairing.h"
#include "compiler/middle/blocks/dominators.h"
#include "compiler/middle/channels/channel_passes.h"
#include "compiler/middle/channels/trivial_phis.h"
#include "compiler/middle/dead_insts.h"
#include "compiler/middle/motion/branch_code_motion.h"
#include "compiler/middle/needed_insts.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

SCInst* AccessUav(Program& p, IrOp op, i32 slot, SCIlSymbol* data, SCIlSymbol* address) {
  SCIlSymbol* const uav = p.build.Symbol(RegType::Uav, slot);
  p.unit.uavs.At(u32(slot)).kind = ResourceKind::Raw;
  SCInst* const inst =
      op == UavLoad ? p.build.NewInst(op, data, {uav, address}) : p.build.NewInst(op, uav, {data, address});
  inst->SetResourceSlot(slot);
  if (op != UavLoad) inst->AppendSrc(uav);
  return p.build.Append(inst);
}

SCInst* SampleTexture(Program& p, IrOp op, SCIlSymbol* dst, SCIlTranslationContext::Sources srcs) {
  p.unit.resourceSlots[0].dimension = ResourceDimension::Tex2D;
  SCInst* const sample = p.Emit(op, dst, srcs);
  sample->Image().resource = 0;
  return sample;
}

TEST(ValueNumbering, MergesWithDominatorsOnly) {
  Program p;
  SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
  p.Emit(IAdd, p.R(2), {a, b});
  p.If(a);
  p.Emit(IAdd, {p.R(3), kChannelsX}, {{b, kYYYY}, {a, kYYYY}});
  p.Emit(Xor, p.R(4), {a, p.R(3)});
  p.Output(p.R(4), kChannelsX);
  p.Emit(ISub, p.R(5), {b, p.R(2)});
  p.build.OpenElse();
  p.Emit(ISub, p.R(5), {b, p.R(2)});
  p.build.CloseIf();
  p.Output(p.R(5));
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(p.Count(IAdd), 1u);
  EXPECT_EQ(p.Count(ISub), 2u);
}

// Behind a branch that the walk decides, the footer is reached from the taken arm alone: what the arm computes stands
// for the footer's own computations of it, and the tree is made again afterwards.
TEST(ValueNumbering, AFooterBehindADecidedBranchSeesTheTakenArm) {
  for (const bool decided : {false, true}) {
    Program p;
    SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
    if (decided) {
      p.Emit(Mov, p.R(4), {IntLiteral(1)});
      p.If(p.R(4));
    } else {
      p.If(p.Input(4));
    }
    p.Emit(IAdd, p.R(2), {a, b});
    p.Output(p.R(2));
    p.build.CloseIf();
    p.Emit(IAdd, p.R(3), {a, b});
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    EXPECT_EQ(p.Count(IAdd), decided ? 1u : 2u) << PrintUnit(p.unit);
    EXPECT_EQ(VerifyUnit(p.unit), "");
    std::vector<const SCBlock*> dominators;
    for (const SCBlock* const block : p.unit.Blocks()) dominators.push_back(block->idom);
    BuildDominatorTree(p.unit);
    std::vector<const SCBlock*> fresh;
    for (const SCBlock* const block : p.unit.Blocks()) fresh.push_back(block->idom);
    EXPECT_EQ(dominators, fresh);
  }
}

// A footer merges what arrives: behind a decided branch its phi reads one value, and goes even when nothing else may.
TEST(ValueNumbering, AFootersPhiWithAnEdgeNeverTakenGivesWayToWhatArrives) {
  for (const bool decided : {false, true}) {
    for (const u32 removals : {0u, 100u}) {
      Program p;
      p.compiler->limits.removedInsts = removals;
      SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
      p.Emit(Mov, p.R(2), {a});
      if (decided) {
        p.Emit(Mov, p.R(4), {IntLiteral(1)});
        p.If(p.R(4));
      } else {
        p.If(p.Input(4));
      }
      p.Emit(IAdd, p.R(2), {a, b});
      p.build.CloseIf();
      p.Output(p.R(2));
      ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
      EXPECT_EQ(p.Count(Phi), decided ? 0u : 1u) << removals << PrintUnit(p.unit);
      EXPECT_EQ(VerifyUnit(p.unit), "");
    }
  }
}

TEST(ValueNumbering, KeepsLoadsApartAcrossAStoreToAnyView) {
  for (const bool stores : {false, true}) {
    Program p;
    SCIlSymbol* const address = p.Input(0);
    AccessUav(p, UavLoad, 0, p.R(1), address);
    if (stores) AccessUav(p, UavStore, 1, address, address);
    AccessUav(p, UavLoad, 0, p.R(2), address);
    p.Output(p.R(1));
    p.Output(p.R(2));
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_EQ(p.Count(UavLoad), stores ? 2u : 1u);
  }
}

// A float that equals zero may be negative zero.
TEST(ValueNumbering, OnlyAnIntegerTestMakesItsValueAConstant) {
  for (const Condition condition : {Condition::Zero, Condition::FEq}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    p.If(a, condition);
    p.Emit(ISub, {p.R(1), kChannelsX}, {a, {a, kYYYY}});
    p.Emit(ISub, {p.R(2), kChannelsX}, {IntLiteral(0), {a, kYYYY}});
    p.Output(p.R(1), kChannelsX);
    p.Output(p.R(2), kChannelsX);
    p.build.CloseIf();
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_EQ(p.Count(ISub), condition == Condition::Zero ? 1u : 2u);
  }
}

// Two registers that nothing wrote may hold different bits.
TEST(ValueNumbering, UnwrittenValuesEqualNoOther) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.Emit(IAdd, {p.R(1), kChannelsX}, {a, p.R(6)});
  p.Emit(IAdd, {p.R(2), kChannelsX}, {a, p.R(7)});
  p.Emit(ISub, {p.R(3), kChannelsX}, {p.R(1), p.R(2)});
  p.Output(p.R(3), kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(p.Count(IAdd), 2u);
  EXPECT_EQ(p.Count(ISub), 1u);
}

TEST(ValueNumbering, ClampsNaNToZero) {
  Program p;
  SCInst* const move = SCCreateInst(p.unit, Mov);
  move->Set(InstFlag::Clamp);
  EXPECT_EQ(ApplyResultModifiers(move, 0x7FC00000), 0u);
  EXPECT_EQ(ApplyResultModifiers(move, FloatBits(2.0f)), FloatBits(1.0f));
}

TEST(DotProducts, BecomeMultiplyAdds) {
  Program p;
  p.Emit(Dot4, {p.R(2), kChannelsXY}, {p.Input(0), p.Input(1)});
  p.Emit(Dot2Add, {p.R(2), kChannelsZW}, {p.R(0), p.R(2), p.R(1)});
  p.Output(p.R(2));
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(p.Count(FMul), 1u);
  EXPECT_EQ(p.Count(FMad), 5u);
}

TEST(Sampling, OwnDerivativesAsGradientsAreImplicit) {
  for (const bool isSwapped : {false, true}) {
    Program p(SCStage::Pixel);
    SCIlSymbol* const coordinate = p.Input(0);
    p.Emit(DerivX, p.R(isSwapped ? 2 : 1), {coordinate});
    p.Emit(DerivY, p.R(isSwapped ? 1 : 2), {coordinate});
    const SCInst* const sample = SampleTexture(p, SampleD, p.R(3), {coordinate, p.R(1), p.R(2)});
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_EQ(sample->Opcode(), isSwapped ? SampleD : Sample);
  }
}

// A level known to be zero is dropped: from w of the address, or as its own operand when the level-zero form also
// takes the reference value apart. A compare sample with an offset has no such form and keeps its level.
TEST(Sampling, ASampleAtAZeroLevelTakesItsLevelZeroForm) {
  constexpr float kReference = 0.25f;
  struct Case {
    IrOp op;
    float level;
    IrOp folded;
  };
  constexpr Case kCases[] = {
      {SampleCL, 0.0f, SampleCLz},
      {SampleCL, -0.0f, SampleCLz},
      {SampleCL, 0.5f, SampleCL},
      {SampleCLOffset, 0.0f, SampleCLOffset},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(InfoOf(c.op).name) + " at level " + std::to_string(c.level));
    Program p(SCStage::Pixel);
    SCInst* sample = nullptr;
    if (c.op == SampleCLOffset) {
      sample =
          SampleTexture(p, c.op, p.R(3), {p.Input(0), FloatLiteral(c.level), FloatLiteral(kReference), IntLiteral(1)});
    } else {
      sample = SampleTexture(p, c.op, p.R(3), {p.Input(0), FloatLiteral(c.level), FloatLiteral(kReference)});
    }
    const u32 numSrcs = sample->GetNumSrcsBeforeExtra();
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_EQ(sample->Opcode(), c.folded) << PrintUnit(p.unit);
    if (c.folded == c.op) continue;
    EXPECT_EQ(sample->GetNumSrcsBeforeExtra(), numSrcs - 1);
    const std::optional<LiteralComponent> reference = sample->GetSrcLiteral(2, sample->GetSrcChannelUsage(2));
    ASSERT_TRUE(reference) << PrintUnit(p.unit);
    EXPECT_EQ(reference->value, FloatBits(kReference));
  }
}

// Only the coordinate channels of the resource's dimension are compared, and a modifier of the coordinate must be
// the one that the derivatives read through.
TEST(Sampling, GradientsFoldOnlyWhenTheyDeriveTheSameCoordinate) {
  struct Case {
    const char* name;
    bool otherValue = false;     // The x gradient is taken of another value.
    bool negateSample = false;   // The sample reads the coordinate negated.
    bool negateDerived = false;  // The derivatives read it negated.
    bool otherUnusedZW = false;  // The gradients' z and w hold something else.
    bool folds = true;
  };
  for (const Case& c : {Case{"other value", true, false, false, false, false},
                        Case{"negated coordinate alone", false, true, false, false, false},
                        Case{"negated on all three", false, true, true, false, true},
                        Case{"other z and w", false, false, false, true, true}}) {
    Program p(SCStage::Pixel);
    SCIlSymbol* const coordinate = p.Input(0);
    const SCIlSource derived = c.negateDerived ? SCIlSource(coordinate).Negated() : SCIlSource(coordinate);
    p.Emit(DerivX, c.otherUnusedZW ? SCIlDest{p.R(1), kChannelsXY} : SCIlDest{p.R(1)},
           {c.otherValue ? SCIlSource(p.Input(5)) : derived});
    p.Emit(DerivY, c.otherUnusedZW ? SCIlDest{p.R(2), kChannelsXY} : SCIlDest{p.R(2)}, {derived});
    if (c.otherUnusedZW) {
      p.Emit(IAdd, {p.R(1), kChannelsZW}, {p.Input(6), p.Input(6)});
      p.Emit(IMul, {p.R(2), kChannelsZW}, {p.Input(6), p.Input(6)});
    }
    const SCIlSource read = c.negateSample ? SCIlSource(coordinate).Negated() : SCIlSource(coordinate);
    const SCInst* const sample = SampleTexture(p, SampleD, p.R(3), {read, p.R(1), p.R(2)});
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd()) << c.name;
    EXPECT_EQ(sample->Opcode(), c.folds ? Sample : SampleD) << c.name;
  }
}

SCIfHeaderBlock* FirstIf(Program& p) {
  for (SCBlock* const block : p.unit.Blocks()) {
    if (block->Is(BlockKind::IfHeader)) return block->As<SCIfHeaderBlock>();
  }
  return nullptr;
}

// An if whose condition depends on both an interpolated input and a texel refuses sinking, unless an arm samples too.
TEST(BranchMotion, IfsOnInputsAndTexelsRefuseSinkingUnlessAnArmSamples) {
  struct Case {
    bool onTexel;
    bool armSamples;
    bool refused;
  };
  for (const auto& [onTexel, armSamples, refused] :
       {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
    Program p(SCStage::Pixel);
    SCInst* const input = p.build.AppendTo(p.unit.Entry(), p.build.NewInst(PixelInput, p.R(0)));
    input->mask = ChannelMask(kAllChannels);
    SampleTexture(p, Sample, p.R(1), {p.R(0)});
    p.Emit(FAdd, p.R(2), {p.R(0), onTexel ? p.R(1) : p.R(0)});
    p.If(p.R(2));
    if (armSamples) {
      SampleTexture(p, Sample, p.R(3), {p.R(2)});
    } else {
      p.Emit(FMul, p.R(3), {p.R(2), p.R(2)});
    }
    p.build.CloseIf();
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    KeepUserLists(p.unit);
    ClassifyIfHeaders(p.unit);
    const SCIfHeaderBlock* const header = FirstIf(p);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->flags.Has(BlockFlag::SinkingRefused), refused) << onTexel << armSamples;
    EXPECT_EQ(header->flags.Has(BlockFlag::SinkingAllowed), !refused) << onTexel << armSamples;
  }
}

// Outside pixel shaders, or with sinking off, the ifs are still classified.
TEST(BranchMotion, EveryStageClassifiesItsIfs) {
  for (const SCStage stage : {SCStage::Compute, SCStage::Pixel}) {
    Program p(stage);
    p.compiler->Options().Clear(Option::SinkIntoBranches);
    p.If(p.Input(0));
    p.Output(p.Input(1));
    p.build.CloseIf();
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    KeepUserLists(p.unit);
    RunBranchCodeMotion(p.unit);
    EXPECT_TRUE(FirstIf(p)->flags.Has(BlockFlag::SinkingAllowed)) << PrintUnit(p.unit);
  }
}

// A sample under an if goes, with the coordinate that its block computes from earlier values, to the block before.
TEST(BranchMotion, ASampleUnderAnIfRisesWithItsCoordinate) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  p.If(p.Input(1));
  const SCInst* const coordinate = p.Emit(FAdd, p.R(2), {a, a});
  const SCInst* const sample = SampleTexture(p, Sample, p.R(3), {p.R(2)});
  p.Output(p.R(3));
  p.build.CloseIf();
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  KeepUserLists(p.unit);
  const SCBlock* const arm = sample->Block();
  const SCIfHeaderBlock* const header = FirstIf(p);
  ASSERT_TRUE(header && arm != header);
  HoistDerivativeInsts(p.unit);
  EXPECT_NE(sample->Block(), arm) << PrintUnit(p.unit);
  EXPECT_EQ(coordinate->Block(), sample->Block());
  EXPECT_TRUE(sample->Block()->IsSimple() || sample->Block()->IsEntry());
  EXPECT_EQ(coordinate->Next(), sample);
}

// Inside a loop, a sample that a phi reads stays, since the value would need a copy in every pass; its coordinate
// rises.
TEST(BranchMotion, ASampleThatAPhiReadsInALoopStaysButItsCoordinateRises) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  p.Emit(FMul, p.R(3), {a, a});
  p.build.OpenLoop();
  p.If(p.Input(1));
  const SCInst* const coordinate = p.Emit(FAdd, p.R(2), {a, a});
  const SCInst* const sample = SampleTexture(p, Sample, p.R(3), {p.R(2)});
  p.build.CloseIf();
  p.If(p.Input(4));
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Output(p.R(3));
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  KeepUserLists(p.unit);
  const SCBlock* const arm = sample->Block();
  ASSERT_NE(arm->nestingLevel, 0u);
  ASSERT_TRUE(
      std::any_of(sample->users.begin(), sample->users.end(), [](const SCInst* user) { return user->IsPhi(); }));
  HoistDerivativeInsts(p.unit);
  EXPECT_EQ(sample->Block(), arm) << PrintUnit(p.unit);
  EXPECT_NE(coordinate->Block(), arm);
  EXPECT_EQ(coordinate->Block()->nestingLevel, 0u);
}

// A loop whose body ends in a block that nothing reaches has no way into its footer, and so no back edge; one whose
// body is reached goes round.
TEST(BlockBuilding, ALoopGoesRoundOnlyFromABodyThatIsReached) {
  for (const bool isReached : {true, false}) {
    SCOPED_TRACE(isReached ? "reached" : "not reached");
    Program p(SCStage::Pixel);
    SCLoopHeaderBlock* const loop = p.build.OpenLoop();
    if (!isReached) p.build.Place(p.unit.NewBlock());
    SCBlock* const last = p.build.currentBlock;
    p.build.CloseLoop();
    EXPECT_EQ(loop->footer->preds.size(), u32(isReached));
    EXPECT_EQ(last->succs.size(), u32(isReached));
    EXPECT_EQ(loop->preds.size(), isReached ? 2u : 1u);
  }
}

// A continue that ends a loop's body is taken out, and the block before it goes to the footer; one that nothing reaches
// has no block before it, and stays the footer's way in.
TEST(BlockBuilding, ALoopsLastContinueGoesOnlyWhereABlockLeadsToIt) {
  for (const bool isReached : {true, false}) {
    SCOPED_TRACE(isReached ? "reached" : "not reached");
    Program p(SCStage::Pixel);
    SCLoopHeaderBlock* const loop = p.build.OpenLoop();
    SCBlock* const body = p.build.currentBlock;
    auto* const jump = p.unit.NewBlock<SCLoopJumpBlock>(BlockKind::Continue, loop);
    isReached ? p.build.ContinueIn(jump) : p.build.Place(jump);
    jump->AddEdge(loop->footer);
    ++loop->continueCount;
    p.build.CloseLoop();
    const auto& blocks = p.unit.Blocks();
    EXPECT_EQ(std::ranges::find(blocks, jump) != blocks.end(), !isReached);
    EXPECT_EQ(loop->continueCount, isReached ? 0 : 1);
    ASSERT_EQ(loop->footer->preds.size(), 1u);
    EXPECT_EQ(loop->footer->preds.front(), isReached ? body : jump);
  }
}

// The block that a case of a jump table begins with runs whenever the case does: a sample under an if of the case
// rises there, with what it reads of it, though that block does not run whenever the program does.
TEST(BranchMotion, ASampleInACaseRisesToTheCase) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  auto* const callee = p.unit.NewBlock<SCSubrEntryBlock>(0);
  SCInst* const jump = SCCreateInst(p.unit, TableJump);
  SCIlSource(a, kXXXX).BindTo(jump, 1);
  auto* const table = p.unit.NewBlock<SCJumpTableBlock>(jump);
  p.build.ContinueIn(table);
  p.unit.LinkInstOperands(jump);
  table->footer = p.unit.NewBlock<SCJumpTableFooterBlock>(table);
  SCBlock* caseBlock = nullptr;
  SCInst* coordinate = nullptr;
  SCInst* sample = nullptr;
  for (const u32 value : {0u, 1u}) {
    table->caseValues.push_back(value);
    auto* const call = p.unit.NewBlock<SCCallBlock>(0);
    (call->callee = callee)->callers.push_back(call);
    table->AddEdge(call);
    p.build.Place(call);
    p.build.NewSimpleBlock();
    if (value == 0) {
      caseBlock = p.build.currentBlock;
      coordinate = p.Emit(FMul, p.R(2), {a, a});
      p.If(p.Input(1));
      sample = SampleTexture(p, Sample, p.R(3), {p.R(2)});
      p.Output(p.R(3));
      p.build.CloseIf();
    }
    p.build.currentBlock->AddEdge(table->footer);
  }
  p.build.Place(table->footer);
  p.build.NewSimpleBlock();
  p.EndMain();
  p.build.ContinueIn(callee);
  p.build.ContinueIn(callee->exit = p.unit.NewBlock<SCSubrExitBlock>(callee));
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  KeepUserLists(p.unit);
  const SCBlock* const arm = sample->Block();
  ASSERT_NE(arm, caseBlock);
  ASSERT_EQ(coordinate->Block(), caseBlock);
  HoistDerivativeInsts(p.unit);
  EXPECT_EQ(sample->Block(), caseBlock) << PrintUnit(p.unit);
  EXPECT_EQ(coordinate->Next(), sample);
}

// In a subroutine the sample rises to the subroutine's own first block, which runs whenever the subroutine does.
TEST(BranchMotion, ASampleInASubroutineRisesWithinIt) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  auto* const callee = p.unit.NewBlock<SCSubrEntryBlock>(0);
  auto* const call = p.unit.NewBlock<SCCallBlock>(0);
  (call->callee = callee)->callers.push_back(call);
  p.build.ContinueIn(call);
  p.build.NewSimpleBlock();
  p.Output(p.R(3));
  p.EndMain();
  p.build.ContinueIn(callee);
  p.build.NewSimpleBlock();
  SCBlock* const first = p.build.currentBlock;
  const SCInst* const coordinate = p.Emit(FMul, p.R(2), {a, a});
  p.If(p.Input(1));
  const SCInst* const sample = SampleTexture(p, Sample, p.R(3), {p.R(2)});
  p.build.CloseIf();
  p.build.ContinueIn(callee->exit = p.unit.NewBlock<SCSubrExitBlock>(callee));
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  KeepUserLists(p.unit);
  ASSERT_NE(sample->Block(), first);
  ASSERT_EQ(coordinate->Block(), first);
  HoistDerivativeInsts(p.unit);
  EXPECT_EQ(sample->Block(), first) << PrintUnit(p.unit);
}

// Gradients that a sample keeps are computed from the derivatives by instructions that the unit learns of, marked by
// the walk's stamp; what the derivatives are taken of is not part of it, and an input read stops the walk there.
TEST(Sampling, TheComputationOfKeptGradientsIsMarked) {
  for (const bool isAsked : {false, true}) {
    SCOPED_TRACE(isAsked ? "asked" : "not asked");
    Program p(SCStage::Pixel);
    if (isAsked) p.compiler->Options().Set(Option::ExpandSampleGradients);
    const SCInst* const coordinate = p.Emit(FAdd, p.R(0), {p.Input(0), p.Input(5)});
    const SCInst* const dx = p.Emit(DerivX, p.R(1), {p.R(0)});
    const SCInst* const dy = p.Emit(DerivY, p.R(2), {p.R(0)});
    const SCInst* const gx = p.Emit(FMul, p.R(4), {p.R(1), FloatLiteral(3)});
    const SCInst* const gy = p.Emit(FMul, p.R(5), {p.R(2), FloatLiteral(3)});
    const SCInst* const sample = SampleTexture(p, SampleD, p.R(3), {p.R(0), p.R(4), p.R(5)});
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    EXPECT_EQ(sample->Opcode(), SampleD);
    const std::span<const DerivativeComputation> recorded = p.unit.DerivativeComputations();
    ASSERT_EQ(recorded.size(), isAsked ? 1u : 0u);
    if (!isAsked) continue;
    EXPECT_EQ(recorded[0].sample, sample);
    const u32 stamp = recorded[0].stamp;
    for (const SCInst* const inst : {dx, dy, gx, gy}) EXPECT_EQ(inst->passStamp, stamp) << PrintUnit(p.unit);
    EXPECT_NE(coordinate->passStamp, stamp);
  }
  {
    SCOPED_TRACE("through an input");
    Program p(SCStage::Pixel);
    p.compiler->Options().Set(Option::ExpandSampleGradients);
    p.Emit(DerivX, p.R(1), {p.Input(0)});
    p.Emit(DerivY, p.R(2), {p.Input(0)});
    const SCInst* const gx = p.Emit(FMul, p.R(4), {p.R(1), p.Input(6)});
    SampleTexture(p, SampleD, p.R(3), {p.Input(0), p.R(4), p.R(2)});
    p.Output(p.R(3));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(p.unit.DerivativeComputations().size(), 1u);
    EXPECT_EQ(p.unit.DerivativeComputations()[0].last, RegisterInput);
    EXPECT_EQ(gx->passStamp, p.unit.DerivativeComputations()[0].stamp);
  }
}

// Lanes that left the loop no longer take part in a derivative taken inside it.
TEST(Sampling, GradientsFromBeforeALoopStayExplicitInIt) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const coordinate = p.Input(0);
  p.Emit(DerivX, p.R(1), {coordinate});
  p.Emit(DerivY, p.R(2), {coordinate});
  p.build.OpenLoop();
  const SCInst* const sample = SampleTexture(p, SampleD, p.R(3), {coordinate, p.R(1), p.R(2)});
  p.Output(p.R(3));
  p.If(p.Input(4));
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(sample->Opcode(), SampleD);
}

// The marking starts only from the live members of the root set that write a channel. A root that writes none, or
// that carries the flag without being a member, stays by its flag, while what only it reads goes.
TEST(DeadInsts, StartOnlyFromLiveRootsThatWriteAChannel) {
  enum class Root { WritesChannels, WritesNone, FlaggedOnly, Removed };
  for (const Root kind : {Root::WritesChannels, Root::WritesNone, Root::FlaggedOnly, Root::Removed}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    const SCInst* const sum = p.Emit(IAdd, p.R(1), {a, a});
    SCInst* const root = p.Output(p.R(1), kind == Root::WritesNone ? ChannelSet() : kAllChannels);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(root->GetSrcDef(1), sum);
    if (kind == Root::FlaggedOnly) {
      p.unit.EraseInstFromSet(root);
      root->Set(InstFlag::Root);
    }
    if (kind == Root::Removed) root->Remove();
    EliminateDeadInsts(p.unit);
    EXPECT_EQ(root->IsLive(), kind != Root::Removed) << int(kind);
    EXPECT_EQ(sum->IsLive(), kind == Root::WritesChannels) << int(kind) << PrintUnit(p.unit);
  }
}

// A temporary written in both arms gets one phi in the footer if it is read after it; a loop header that is its own
// frontier gets one phi per symbol.
TEST(PhiPlacement, PhisStandWhereTheDefinitionsMeetAndTheValueIsLive) {
  const auto phisIn = [](const Program& p, bool (SCBlock::*kind)() const) {
    u32 count = 0;
    for (const SCBlock* const block : p.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) count += (block->*kind)() && inst->IsPhi();
    }
    return count;
  };
  for (const bool isRead : {false, true}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    p.If(a);
    p.Emit(IAdd, p.R(2), {a, a});
    p.build.OpenElse();
    p.Emit(IMul, p.R(2), {a, a});
    p.build.CloseIf();
    if (isRead) p.Output(p.R(2));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    EXPECT_EQ(phisIn(p, &SCBlock::IsIfFooter), isRead ? 1u : 0u) << PrintUnit(p.unit);
  }

  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.Emit(IAdd, p.R(1), {a, a});
  p.build.OpenLoop();
  p.Emit(IAdd, p.R(1), {p.R(1), a});
  p.If(p.Input(4));
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Output(p.R(1));
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  EXPECT_EQ(phisIn(p, &SCBlock::IsLoopHeader), 1u) << PrintUnit(p.unit);
}

// A chain of dead instructions goes in one run, and each that stays counts the sources that read it; a second run
// changes nothing.
TEST(DeadInsts, RemoveADeadChainAndCountEachReadingSource) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  SCInst* const sum = p.Emit(IAdd, p.R(1), {a, a});
  const SCInst* const twice = p.Emit(IAdd, p.R(2), {p.R(1), p.R(1)});
  const SCInst* const dead = p.Emit(IMul, p.R(3), {p.R(1), a});
  const SCInst* const deadToo = p.Emit(IMul, p.R(4), {p.R(3), p.R(3)});
  p.Output(p.R(2));
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  for (int run = 0; run < 2; ++run) {
    EliminateDeadInsts(p.unit);
    EXPECT_FALSE(dead->IsLive() || deadToo->IsLive()) << run;
    EXPECT_TRUE(twice->IsLive()) << run;
    EXPECT_EQ(sum->GetUseCount(), 2u) << run;
    EXPECT_EQ(p.Count(IMul), 0u) << run;
  }
}

// An atomic whose returned value nobody reads takes the form that returns none, by the table of its kind of memory.
TEST(DeadInsts, AnUnreadReturnedValueTakesTheAtomicFormWithoutOne) {
  struct Case {
    IrOp atomic;
    RegType memory;
    IrOp after;
  };
  for (const Case& c :
       {Case{LdsAtomic420, RegType::Lds, LdsAtomic406}, Case{GdsAtomic493, RegType::Gds, GdsAtomic479},
        Case{GdsAtomic494, RegType::Gds, GdsAtomic494}, Case{LdsAtomic420, RegType::Temp, LdsAtomic420}}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    SCIlSymbol* const place = c.memory == RegType::Temp ? p.R(5) : p.build.Symbol(c.memory, 0);
    SCInst* const atomic = p.Emit(c.atomic, {place, kChannelsX}, {{a, kXXXX}, {a, kYYYY}});
    SCInst* const read = p.Emit(SecondaryResult, {p.R(2), kChannelsX}, {{place, kXXXX}});
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(read->GetSrcDef(1), atomic) << PrintUnit(p.unit);
    atomic->Set(InstFlag::Root);
    EliminateDeadInsts(p.unit);
    EXPECT_FALSE(read->IsLive());
    EXPECT_EQ(atomic->Opcode(), c.after) << ToUnderlying(c.atomic) << " " << ToUnderlying(c.memory);
  }
}

// A partial write whose previous value is gone leaves its other channels undefined: a reader of them demands nothing of
// the write's last source, which is no previous value.
TEST(DeadChannels, AWriteWithoutAPreviousValueDemandsOnlyWhatItReads) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  const SCInst* const sum = p.Emit(IAdd, p.R(2), {a, a});
  SCInst* const write = p.Emit(IAdd, {p.R(3), kChannelsX}, {a, p.R(2)});
  p.Output(p.R(3), kChannelsXY);
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  ASSERT_TRUE(write->IsLive());
  if (write->HasExtraSrc()) write->RemoveExtraSrc();
  EliminateDeadChannels(p.unit);
  EXPECT_EQ(sum->mask, ChannelMask(kChannelsX)) << PrintUnit(p.unit);
}

// SSA form counts a use for every link that it makes, from an epoch that leaves the counts made before stale.
TEST(SsaForm, EveryLinkIsAUseOfItsDefinition) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  SCInst* const sum = p.Emit(IAdd, p.R(2), {a, a});
  SCInst* const stale = p.Emit(IAdd, p.R(4), {a, a});
  p.Emit(IAdd, p.R(3), {p.R(2), p.R(2)});
  p.Output(p.R(3), kChannelsX);
  stale->SetUseCount(7);
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  EXPECT_GT(p.unit.UseEpoch(), 0);
  EXPECT_EQ(sum->GetUseCount(), 2u) << PrintUnit(p.unit);
  EXPECT_EQ(stale->GetUseCount(), 0u) << PrintUnit(p.unit);
}

// The pass counts every use again from the lists that it makes, and leaves the use epoch where it was.
TEST(DeadChannels, UsesAreCountedAgainUnderTheSameEpoch) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  SCInst* const sum = p.Emit(IAdd, p.R(2), {a, a});
  p.Emit(IAdd, p.R(3), {p.R(2), p.R(2)});
  p.Output(p.R(3), kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  const i32 epoch = p.unit.UseEpoch();
  EliminateDeadChannels(p.unit);
  EXPECT_EQ(p.unit.UseEpoch(), epoch);
  EXPECT_EQ(sum->GetUseCount(), 2u) << PrintUnit(p.unit);
  EXPECT_EQ(sum->users.size(), 2u);
}

// The scalar/vector generations write every channel of a sample and of a fragment-mask load; the earlier ones only
// the channels that are read.
TEST(DeadChannels, OnlyTheScalarVectorGenerationsKeepEveryChannelOfASample) {
  for (const u32 generation : {5u, 14u}) {
    Program p(SCStage::Pixel, generation);
    SCIlSymbol* const coordinate = p.Input(1);
    const SCInst* const sample = SampleTexture(p, Sample, p.R(2), {coordinate});
    p.Output(p.R(2), kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(sample->mask, ChannelMask(generation == 5 ? kChannelsX : kAllChannels)) << generation;
  }
}

// Under extended caching a view read of its components in order fetches two or four of them, up to its last channel,
// so it keeps writing them when fewer are read; any other read narrows.
TEST(DeadChannels, AnInOrderViewReadOfAWholeUnitKeepsItsChannelsUnderExtendedCaching) {
  struct Case {
    bool extendedCaching;
    bool inOrder;
    ChannelSet written;
    ChannelSet kept;
  };
  for (const auto& [extendedCaching, inOrder, written, kept] :
       {Case{true, true, kChannelsXY, kChannelsXY}, Case{true, true, kAllChannels, kAllChannels},
        Case{true, true, ChannelSet::Of(kX, kY, kZ), kChannelsX}, Case{true, false, kChannelsXY, kChannelsX},
        Case{false, true, kChannelsXY, kChannelsX}}) {
    Program p(SCStage::Compute, 10);
    p.compiler->Options().Set(Option::UavExtendedCaching, extendedCaching);
    ASSERT_EQ(p.compiler->IsOptionEnabled(Option::UavExtendedCaching), extendedCaching);
    SCIlSymbol* const view = p.build.Symbol(RegType::Uav, 0);
    p.unit.uavs.At(0).kind = ResourceKind::Raw;
    SCInst* const load = p.build.NewInst(UavLoad, {p.R(2), written}, {view, p.Input(0)});
    load->SetResourceSlot(0);
    load->Uav().selectsInOrder = inOrder;
    p.build.Append(load);
    p.Output(p.R(2), kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(load->WrittenChannels(), written) << PrintUnit(p.unit);
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(load->mask, ChannelMask(kept)) << extendedCaching << inOrder << PrintUnit(p.unit);
  }
}

TEST(DeadChannels, ALoopCarriesOnlyWhatItChanges) {
  Program p;
  SCIlSymbol* const r = p.Input(0);
  p.build.OpenLoop();
  const SCInst* const step = p.Emit(IAdd, {r, kChannelsXY}, {r, {r, kZZZZ}});
  p.If(r);
  p.build.BreakLoop();
  p.build.CloseIf();
  p.build.CloseLoop();
  p.Output(r, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(step->mask, ChannelMask(kChannelsX));
  EXPECT_FALSE(step->HasExtraSrc());
  EXPECT_EQ(p.Count(Phi), 2u);  // At the head of the loop and behind it.
}

// A value keeps only the channels that a needed reader takes, and its sources select nothing for the rest; a move
// read in a channel that its reader's swizzle moves goes on writing that channel.
TEST(DeadChannels, AValueWritesOnlyTheChannelsThatAreRead) {
  struct Case {
    bool throughMove;
    Swizzle read;
    ChannelSet exported;
    ChannelSet kept;
  };
  for (const auto& [throughMove, read, exported, kept] :
       {Case{false, Swizzle::Identity(), kChannelsX, kChannelsX}, Case{false, kZZZZ, kChannelsXY, ChannelSet::Of(kZ)},
        Case{true, kZZZZ, kChannelsX, ChannelSet::Of(kZ)},
        Case{true, Swizzle(kW, kY, kZ, kX), kChannelsXY, ChannelSet::Of(kY, kW)}}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    SCIlSymbol* const b = p.Input(1);
    SCInst* const sum = p.Emit(IAdd, p.R(2), {a, b});
    if (throughMove) p.Emit(Mov, p.R(3), {p.R(2)});
    const SCInst* const write = p.Output({p.R(throughMove ? 3 : 2), read}, exported);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    EliminateDeadChannels(p.unit);
    SCInst* const value = write->GetSrcDef(1);
    ASSERT_NE(value, nullptr) << PrintUnit(p.unit);
    EXPECT_EQ(value->mask, ChannelMask(kept)) << PrintUnit(p.unit);
    EXPECT_EQ(sum->mask, ChannelMask(kept)) << PrintUnit(p.unit);
    for (const u32 k : {1u, 2u}) {
      for (const u32 position : kAllChannels - kept) EXPECT_EQ(sum->GetSwizzle(k)[position], Swizzle::kUnused);
    }
  }
}

// A write of some channels reads the previous value of its register where a later reader may take the rest: a write of
// a shared register always, which also stays as a root, one of an indexed shared register never, and an export that
// hands a stage's input on only where the target forwards such writes.
TEST(PartialWrites, AWriteReadsThePreviousValueOfTheChannelsThatItKeeps) {
  struct Case {
    const char* name;
    RegType type;
    bool forwards;
    bool keeps;
  };
  const Case cases[] = {
      {"a shared register", RegType::Shared, false, true},
      {"an indexed shared register", RegType::SharedIndexed, false, false},
      {"a stage input handed on", RegType::StageIo, false, false},
      {"a stage input handed on, forwarded", RegType::StageIo, true, true},
      {"an interpolated input handed on, forwarded", RegType::InFog, true, true},
      {"a position, forwarded", RegType::Position, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p(SCStage::Vertex);
    p.compiler->StageTarget().choices.forwardsInputWrites = c.forwards;
    SCIlSymbol* const reg = p.build.Symbol(c.type, 1);
    const bool isRegister = c.type == RegType::Shared || c.type == RegType::SharedIndexed;
    SCInst* const write = p.build.Emit(isRegister ? Mov : Export, {reg, kChannelsX}, {p.Input(0)});
    BindPartialWrites(p.unit);
    const bool readsItself = write->numSrcs == 2 && write->GetOperandSymbol(2) == reg;
    EXPECT_EQ(readsItself, c.keeps) << PrintUnit(p.unit);
    EXPECT_TRUE(!isRegister || write->Has(InstFlag::Root) == (c.type == RegType::Shared));
  }
  // A shared register written whole has no previous value to keep.
  Program p(SCStage::Vertex);
  SCInst* const write = p.build.Emit(Mov, p.build.Symbol(RegType::Shared, 1), {p.Input(0)});
  BindPartialWrites(p.unit);
  EXPECT_EQ(write->numSrcs, 1u);
}

// An access of the global share that names a counter reads that counter's memory: any such access on the earlier
// generations, an append or a consume alone on the scalar/vector ones, where the others read the memory of counter 0.
TEST(PartialWrites, AnAccessNamingACounterReadsItsMemory) {
  constexpr u32 kCounter = 3;
  for (const u32 generation : {1u, 14u}) {
    for (const IrOp op : {GdsAppend, GdsRead}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << InfoOf(op).name);
      Program p(SCStage::Compute, generation);
      SCInst* const access = p.build.Emit(op, p.R(1), {p.Input(0)});
      access->Gds().hasCounter = true;
      access->Gds().counter = kCounter;
      BindPartialWrites(p.unit);
      const SCIlSymbol* const memory = access->GetOperandSymbol(access->numSrcs);
      ASSERT_NE(memory, nullptr);
      EXPECT_EQ(memory->Type(), RegType::Gds);
      EXPECT_EQ(memory->Number(), generation == 1 || op == GdsAppend ? i32(kCounter) : 0) << PrintUnit(p.unit);
    }
  }
}

// A write of x alone reads the previous value of whatever it writes, temporary or not, while nothing has read that
// value or something has read one of y, z and w of it; a value read only in x is not kept.
TEST(PartialWrites, AWriteOfOneChannelKeepsTheOthersThatAreRead) {
  struct Case {
    const char* name;
    RegType type;
    std::optional<Swizzle> read;
    bool keeps;
  };
  const Case cases[] = {
      {"a temporary never read", RegType::Temp, std::nullopt, true},
      {"a temporary read in y", RegType::Temp, kYYYY, true},
      {"a temporary read in x", RegType::Temp, kXXXX, false},
      {"a hardware input never read", RegType::HardwareInput, std::nullopt, true},
      {"a hardware input read in w", RegType::HardwareInput, kWWWW, true},
      {"a hardware input read in x", RegType::HardwareInput, kXXXX, false},
      {"a kill state never read", RegType::Kill, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p(SCStage::Vertex);
    SCIlSymbol* const reg = p.build.Symbol(c.type, 1);
    if (c.read) p.build.Emit(Mov, p.R(5), {{reg, *c.read}});
    SCInst* const write = p.build.Emit(Mov, {reg, kChannelsX}, {p.Input(0)});
    BindPartialWrites(p.unit);
    const bool readsItself = write->numSrcs == 2 && write->GetOperandSymbol(2) == reg;
    EXPECT_EQ(readsItself, c.keeps) << PrintUnit(p.unit);
  }
}

// Of the declarations only a declared input stands for its whole register: a system value, an indexed read or a symbol
// definition of x alone keeps the channels that it leaves.
TEST(PartialWrites, OnlyADeclaredInputWritesItsWholeRegister) {
  struct Case {
    IrOp op;
    bool keeps;
  };
  for (const auto& [op, keeps] :
       {Case{PixelInput, false}, Case{SystemInput, true}, Case{LoopIndexedRead, true}, Case{SymbolDef, true}}) {
    SCOPED_TRACE(ToUnderlying(op));
    Program p(SCStage::Pixel);
    SCIlSymbol* const reg = p.build.Symbol(RegType::Temp, 1);
    SCInst* const write = p.build.Emit(op, {reg, kChannelsX}, {p.Input(0)});
    BindPartialWrites(p.unit);
    const bool readsItself = write->numSrcs == 2 && write->GetOperandSymbol(2) == reg;
    EXPECT_EQ(readsItself, keeps) << PrintUnit(p.unit);
  }
}

// A legacy multiply that something other than an add reads is marked, so that the earlier road does not fold it into a
// multiply-add; a value kept under a partial write is marked as a previous value.
TEST(DeadChannels, TheReadersOfAValueLeaveTheirMarksOnIt) {
  struct Case {
    IrOp reader;
    bool marked;
  };
  for (const auto& [reader, marked] : {Case{FAdd, false}, Case{FMul, true}, Case{FMax, true}}) {
    SCOPED_TRACE(ToUnderlying(reader));
    Program p;
    SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
    SCInst* const product = p.Emit(FMulLegacy, p.R(2), {a, b});
    SCInst* const read = p.Emit(reader, p.R(3), {p.R(2), b});
    SCInst* const partial = p.Emit(Mov, {p.R(3), kChannelsX}, {b});
    p.Output(p.R(3), kChannelsXY);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(partial->GetExtraSrcDef(), read) << PrintUnit(p.unit);
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(product->Has(InstFlag::MulWithOtherUse), marked) << PrintUnit(p.unit);
    EXPECT_TRUE(read->Has(InstFlag::IsPreviousValue)) << PrintUnit(p.unit);
    EXPECT_FALSE(partial->Has(InstFlag::IsPreviousValue));
    EXPECT_EQ(read->mask, ChannelMask::Of(kY)) << PrintUnit(p.unit);
  }
}

// Where the target lets no array load keep the channels that it does not write, a load goes on writing all that it did;
// one that also clamps its result computes it whole, and a move puts that over the previous value.
TEST(DeadChannels, AnArrayLoadThatMayNotWriteInPartKeepsItsChannels) {
  struct Case {
    bool inPart;
    bool clamps;
  };
  for (const auto& [inPart, clamps] : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << (inPart ? "in part" : "whole") << (clamps ? ", clamped" : ""));
    Program p;
    p.compiler->StageTarget().choices.loadsArraysInPart = inPart;
    SCIlSymbol* const memory = p.build.Symbol(RegType::Global, 0);
    SCInst* const before = p.Emit(IAdd, p.R(2), {p.Input(0), p.Input(1)});
    SCInst* const load = p.Emit(LoadArray, {p.R(2), kChannelsXY}, {memory, IntLiteral(16)});
    load->Set(InstFlag::Clamp, clamps);
    const SCInst* const write = p.Output(p.R(2), ChannelSet::Of(kX, kZ));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(load->GetExtraSrcDef(), before) << PrintUnit(p.unit);
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(VerifyUnit(p.unit), "");
    EXPECT_EQ(write->GetSrcDef(1), load) << PrintUnit(p.unit);
    EXPECT_EQ(load->GetExtraSrcDef(), before) << PrintUnit(p.unit);
    EXPECT_EQ(load->mask, ChannelMask(inPart ? kChannelsX : kChannelsXY)) << PrintUnit(p.unit);
    if (inPart || !clamps) {
      EXPECT_TRUE(load->Is(LoadArray) && load->Has(InstFlag::Clamp) == clamps) << PrintUnit(p.unit);
      continue;
    }
    const SCInst* const computed = load->GetSrcDef(1);
    ASSERT_TRUE(load->Is(Mov) && !load->HasExtraState()) << PrintUnit(p.unit);
    ASSERT_TRUE(computed && computed->Is(LoadArray)) << PrintUnit(p.unit);
    EXPECT_EQ(load->GetSwizzle(1), Swizzle::IdentityOn(kChannelsXY));
    EXPECT_EQ(computed->Next(), load);
    EXPECT_TRUE(computed->Has(InstFlag::Clamp) && !computed->HasExtraSrc());
    EXPECT_EQ(computed->mask, ChannelMask(kChannelsXY));
  }
}

// The pieces of a split phi that one reader takes together become one phi; the rest write nothing.
TEST(DeadChannels, ThePiecesOfAPhiReadTogetherBecomeOne) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  SCIlSymbol* const b = p.Input(1);
  p.Emit(Mov, p.R(2), {a});
  p.If(b);
  p.Emit(IAdd, p.R(2), {p.R(2), b});
  p.build.CloseIf();
  const SCInst* const write = p.Output(p.R(2), kChannelsXY);
  ASSERT_TRUE(p.RunMiddleEnd("SplitVectorInsts"));
  ASSERT_EQ(p.Count(Phi), kNumChannels) << PrintUnit(p.unit);
  EliminateDeadChannels(p.unit);
  std::vector<const SCInst*> writing;
  for (const SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsPhi() && !inst->WrittenChannels().Empty()) writing.push_back(inst);
    }
  }
  ASSERT_EQ(writing.size(), 1u) << PrintUnit(p.unit);
  EXPECT_EQ(writing[0]->WrittenChannels(), kChannelsXY);
  EXPECT_EQ(write->GetSrcDef(1), writing[0]);
}

// A move of the constant that a buffer load fills a channel with, over that load, is a copy of the load; -0 is not the
// zero that the load fills in.
TEST(DeadChannels, AMoveOfTheLoadsOwnFillBecomesACopyOfTheLoad) {
  struct Case {
    float value;
    u32 fill;
    bool isCopy;
  };
  for (const auto& [value, fill, isCopy] : {Case{1.0f, Swizzle::kOne, true}, Case{0.0f, Swizzle::kZero, true},
                                            Case{-0.0f, Swizzle::kZero, false}, Case{1.0f, Swizzle::kZero, false}}) {
    Program p;
    SCInst* const load = p.Emit(BufferLoad, p.R(2), {p.Input(0)});
    Swizzle fills = Swizzle::Identity();
    fills.Set(kW, fill);
    load->SetResultSwizzle(fills);
    SCInst* const move = p.Emit(Mov, {p.R(2), ChannelSet::Of(kW)}, {FloatLiteral(value)});
    p.Output(p.R(2));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_TRUE(move->IsLive() && move->GetExtraSrcDef() == load) << PrintUnit(p.unit);
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(!move->HasExtraSrc() && move->GetSrcDef(1) == load, isCopy) << value << PrintUnit(p.unit);
  }
}

// A write through a loop-indexed output may have missed the register, so all of its previous value stays needed.
TEST(DeadChannels, AWriteThroughAnIndexedOutputKeepsAllOfItsPreviousValue) {
  for (const bool indexed : {false, true}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    const SCInst* const sum = p.Emit(IAdd, p.R(2), {a, a});
    SCIlSymbol* const index = indexed ? p.build.Symbol(RegType::OutputLoopIndexed, 1) : p.R(1);
    p.build.AppendTo(p.unit.Entry(), p.build.NewInst(RegisterInput, index));
    p.Emit(SecondaryResult, {p.R(2), kChannelsX}, {{index, kXXXX}});
    p.Output(p.R(2));
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(sum->mask, ChannelMask(indexed ? kAllChannels : kAllChannels - kChannelsX)) << PrintUnit(p.unit);
  }
}

// An output that writes no channel is no longer a root, unless it is one of the outputs that the stage always has.
TEST(DeadChannels, AnOutputWithoutChannelsLeavesTheRootsUnlessTheStageKeepsIt) {
  for (const bool isPosition : {false, true}) {
    Program p;
    SCInst* const write = p.Output(p.Input(0), {});
    if (isPosition) p.unit.outputs.position = write;
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_TRUE(write->Has(InstFlag::Root));
    EliminateDeadChannels(p.unit);
    EXPECT_EQ(write->Has(InstFlag::Root), isPosition) << isPosition;
  }
}

// Two writes to LDS, the second after the first in the memory's chain; a read of the first's address between them
// when `readBetween`. The fence keeps the writes.
struct LdsWrites {
  explicit LdsWrites(Program& p, const SCIlSource& firstAddress, const SCIlSource& secondAddress,
                     bool readBetween = false) {
    SCIlSymbol* const value = p.Input(0);
    SCIlSymbol* const lds = p.build.Symbol(RegType::Lds);
    first = p.build.Emit(LdsWrite, lds, {firstAddress, SCIlSource(value).Channel(kX)});
    if (readBetween) p.Output(p.build.ComputeScalar(LdsRead, {firstAddress}));
    second = p.build.NewInst(LdsWrite, lds, {secondAddress, SCIlSource(value).Channel(kY)});
    second->AppendSrc(lds);
    p.build.Append(second);
    SCInst* const fence = p.build.NewInst(Fence, p.build.Symbol(RegType::Fence));
    fence->Fence().ordersLds = true;
    fence->AppendSrcSymbol(lds);
    p.build.Append(fence);
  }
  SCInst* first;
  SCInst* second;
};

// Two chained writes to LDS less than 256 bytes and a whole number of dwords apart become one, the lower address first;
// writes farther apart, at one address, or with a read of the memory between them stay apart.
TEST(MemoryPairing, ChainedWritesCloseTogetherBecomeOne) {
  struct Case {
    const char* name;
    u32 firstAddress, secondAddress;
    bool readBetween;
    std::optional<u32> secondOffset;  // In dwords, when they pair.
  };
  const Case cases[] = {
      {"4 bytes on", 16, 20, false, 1},        {"4 bytes back", 20, 16, false, 1},
      {"256 bytes apart", 16, 272, false, {}}, {"at one address", 16, 16, false, {}},
      {"2 bytes apart", 16, 18, false, {}},    {"a read between", 16, 20, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    const LdsWrites writes(p, IntLiteral(c.firstAddress), IntLiteral(c.secondAddress), c.readBetween);
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(writes.second->GetExtraSrcDef(), writes.first) << PrintUnit(p.unit);
    KeepUserLists(p.unit);
    PairAdjacentAccesses(writes.second);
    EXPECT_EQ(writes.second->Is(LdsWrite2), c.secondOffset.has_value()) << PrintUnit(p.unit);
    EXPECT_EQ(writes.first->IsLive(), !c.secondOffset) << PrintUnit(p.unit);
    if (!c.secondOffset) continue;
    EXPECT_EQ(writes.second->Memory().secondOffset, *c.secondOffset);
    const std::optional<LiteralComponent> address = writes.second->GetSrcLiteral(1, kChannelsX);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->value, std::min(c.firstAddress, c.secondAddress));
    // The first write follows no earlier state, and neither does the pair.
    EXPECT_FALSE(writes.second->HasExtraSrc()) << PrintUnit(p.unit);
  }
}

// The constant part of an address, through additions of literals; -1 for an instruction without an address.
TEST(MemoryPairing, AnAddressSplitsIntoABaseAndAConstant) {
  Program p;
  SCIlSymbol* const base = p.Input(1);
  const SCIlSource sum = p.build.ComputeScalar(IrOp::IAdd, {SCIlSource(base).Channel(kX), IntLiteral(12)});
  const LdsWrites writes(p, sum, SCIlSource(base).Channel(kX));
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  EXPECT_EQ(GetAddressConstantOffset(writes.first), 12);
  EXPECT_EQ(GetAddressConstantOffset(writes.second), 0);
  EXPECT_EQ(GetAddressConstantOffset(p.Output(base)), -1);
}

// Writes at one base plus literals pair like those at literal addresses, and so does a write at the base itself with
// one past it; a first write that something else reads as well stays.
TEST(MemoryPairing, WritesAtOneBasePairAndASharedFirstWriteStays) {
  struct Case {
    const char* name;
    std::optional<u32> firstOffset, secondOffset;  // Added to the base; none for the base itself.
    bool firstReadTwice;
    std::optional<u32> pairOffset;
  };
  const Case cases[] = {
      {"base + 12 and base + 16", 12, 16, false, 1},
      {"the base and base + 8", {}, 8, false, 2},
      {"base + 16 and base + 4", 16, 4, false, 3},
      {"a first write read twice", 12, 16, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    SCIlSymbol* const base = p.Input(1);
    const auto address = [&](std::optional<u32> offset) -> SCIlSource {
      if (!offset) return SCIlSource(base).Channel(kX);
      return p.build.ComputeScalar(IrOp::IAdd, {SCIlSource(base).Channel(kX), IntLiteral(*offset)});
    };
    const SCIlSource first = address(c.firstOffset);
    const SCIlSource second = address(c.secondOffset);
    const LdsWrites writes(p, first, second);
    if (c.firstReadTwice) {
      SCInst* const fence = p.build.NewInst(Fence, p.build.Symbol(RegType::Fence));
      fence->Fence().ordersLds = true;
      fence->AppendSrcSymbol(p.build.Symbol(RegType::Lds));
      p.build.Append(fence);
      writes.first->Block()->InsertAfter(writes.first, fence);
    }
    ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
    ASSERT_EQ(writes.second->GetExtraSrcDef(), writes.first) << PrintUnit(p.unit);
    KeepUserLists(p.unit);
    PairAdjacentAccesses(writes.second);
    EXPECT_EQ(writes.second->Is(LdsWrite2), c.pairOffset.has_value()) << PrintUnit(p.unit);
    if (c.pairOffset) {
      EXPECT_EQ(writes.second->Memory().secondOffset, *c.pairOffset);
    }
  }
}

// A copy that keeps every channel that the phi reads, in place, holds the same value as its source; a phi operand
// that reads the value in other channels, or the phi's own, does not.
TEST(TrivialPhis, SeeThroughCopiesThatChangeNothing) {
  struct Case {
    ChannelSet copied;
    Swizzle swizzle;
    bool isSame;
    bool direct = false;      // The phi reads the value through the swizzle itself, without the copy.
    bool ownSwapped = false;  // A third source: the phi itself, x and y swapped.
  };
  for (const auto& [copied, swizzle, isSame, direct, ownSwapped] :
       {Case{kAllChannels, Swizzle::Identity(), true}, Case{kChannelsXY, Swizzle::Identity(), false},
        Case{kAllChannels, Swizzle(kY, kX, kZ, kW), false}, Case{kAllChannels, Swizzle(kY, kX, kZ, kW), false, true},
        Case{kAllChannels, Swizzle::Identity(), false, false, true}}) {
    Program p;
    p.Input(0);
    SCInst* const value = p.unit.Entry()->EndMarker()->Prev();
    p.Output(p.R(0));
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_TRUE(value->IsLive() && value->IsFlaggedTypeDst());
    SCInst* const copy = SCCreateInst(p.unit, Mov);
    copy->mask = copied;
    copy->SetOperandDef(1, value);
    copy->SetSwizzle(1, swizzle);
    SCInst* const phi = SCCreateInst(p.unit, Phi);
    phi->numSrcs = 2;
    phi->SetOperandDef(1, value);
    phi->SetOperandDef(2, direct ? value : copy);
    if (direct) phi->SetSwizzle(2, swizzle);
    if (ownSwapped) {
      phi->SetOperandDef(++phi->numSrcs, phi);
      phi->SetSwizzle(phi->numSrcs, Swizzle(kY, kX, kZ, kW));
    }
    EXPECT_EQ(FindUniqueSrcDef(phi), isSame ? value : nullptr);
  }
}

// A phi of one value goes, and a phi that read it is looked at again: a chain that reduces to the value goes in one
// run, phis of two values stay, and with the compiler's limit on removed phis reached the others stay as they are.
TEST(TrivialPhis, ChainsGoInOneRunUpToTheLimitOnRemovedPhis) {
  for (const i32 limit : {SCLimits::kUnlimited, 1, 0}) {
    SCOPED_TRACE(limit);
    Program p;
    p.Input(0);
    p.Input(1);
    SCInst* const other = p.unit.Entry()->EndMarker()->Prev();
    SCInst* const value = other->Prev();
    p.Output(p.R(0));
    p.Output(p.R(1));
    ASSERT_TRUE(p.RunMiddleEnd());
    const auto makePhi = [&](SCInst* a, SCInst* b) {
      SCInst* const phi = SCCreateInst(p.unit, Phi);
      phi->SetDstToOwnTemp();
      phi->mask = kChannelsX;
      phi->numSrcs = 2;
      phi->SetOperandDef(1, a);
      phi->SetOperandDef(2, b);
      p.unit.Exit()->PrependInst(phi);
      return phi;
    };
    // Each goes in front, so the list holds the phi of two values, the one that reads the phi of one value, and that.
    SCInst* const first = makePhi(value, value);
    SCInst* const second = makePhi(first, value);
    SCInst* const mixed = makePhi(second, other);
    SCInst* const reader = SCCreateInst(p.unit, Mov);
    reader->SetDstToOwnTemp();
    reader->mask = kChannelsX;
    reader->numSrcs = 1;
    reader->SetOperandDef(1, second);
    p.unit.Exit()->InsertAfterPhis(reader);
    KeepUserLists(p.unit);
    p.compiler->limits.removedPhis = limit;

    BypassTrivialPhis(p.unit);
    const i32 removed = std::min(limit, 2);
    EXPECT_EQ(p.unit.removedPhis, removed);
    EXPECT_EQ(first->IsLive(), removed < 1);
    EXPECT_EQ(second->IsLive(), removed < 2);
    EXPECT_TRUE(mixed->IsLive());
    EXPECT_EQ(reader->GetSrcDef(1), removed == 2 ? value : second);
    EXPECT_EQ(mixed->GetSrcDef(1), removed == 2 ? value : second);
    if (removed == 1) {
      EXPECT_EQ(second->GetSrcDef(1), value);
    }
  }
}

// The worklist is taken from its end: with room for one removal, of two phis of one value each the later one goes.
TEST(TrivialPhis, TheLastPhiQueuedGoesFirst) {
  Program p;
  p.Input(0);
  SCInst* const value = p.unit.Entry()->EndMarker()->Prev();
  p.Output(p.R(0));
  ASSERT_TRUE(p.RunMiddleEnd());
  std::array<SCInst*, 2> phis{};
  for (SCInst*& phi : phis) {
    phi = SCCreateInst(p.unit, Phi);
    phi->SetDstToOwnTemp();
    phi->mask = kChannelsX;
    phi->numSrcs = 2;
    phi->SetOperandDef(1, value);
    phi->SetOperandDef(2, value);
    p.unit.Exit()->InsertAfterPhis(phi);
  }
  KeepUserLists(p.unit);
  p.compiler->limits.removedPhis = 1;
  BypassTrivialPhis(p.unit);
  EXPECT_TRUE(phis[0]->IsLive());
  EXPECT_FALSE(phis[1]->IsLive());
}

TEST(ChannelPairs, FuseUnlessTheSecondReadsTheFirst) {
  for (const bool isChained : {false, true}) {
    Program p(SCStage::Compute, 15);
    SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
    p.Emit(HAdd, {p.R(2), kChannelsX}, {a, b});
    p.Emit(HAdd, {p.R(2), ChannelMask::Of(kY)}, {a, {isChained ? p.R(2) : b, kXXXX}});
    p.Output(p.R(2), kChannelsXY);
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_EQ(p.Count(HAddPair), isChained ? 0u : 1u);
  }
}

// Two 16-bit sines of partner channels become one packed sine also when each channel has a reader of its own: the
// second keeps the first as its previous value, and both readers take the second.
TEST(ChannelPairs, TranscendentalHalvesReadApartStillPair) {
  for (const bool readTogether : {false, true}) {
    Program p(SCStage::Compute, 15);
    SCIlSymbol* const a = p.Input(0);
    p.Emit(HSin, {p.R(2), kChannelsX}, {a});
    p.Emit(HSin, {p.R(2), ChannelMask::Of(kY)}, {{a, kYYYY}});
    std::vector<const SCInst*> writes;
    if (readTogether) {
      writes.push_back(p.Output(p.R(2), kChannelsXY));
    } else {
      writes.push_back(p.Output({p.R(2), kXXXX}, kChannelsX));
      writes.push_back(p.Output({p.R(2), kYYYY}, kChannelsX));
    }
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_EQ(p.Count(HSinPacked), 1u) << PrintUnit(p.unit);
    for (const SCInst* const write : writes) EXPECT_TRUE(write->GetSrcDef(1)->Is(HSinPacked)) << PrintUnit(p.unit);
  }
}

// The pair reads the sources of the x half first; halves that clamp differently stay apart.
TEST(ChannelPairs, ThePairReadsTheLowerHalfFirstAndKeepsItsModifiers) {
  for (const bool clampsOne : {false, true}) {
    Program p(SCStage::Compute, 15);
    SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
    p.Emit(HMul, {p.R(2), kChannelsX}, {a, b});
    SCInst* const upper = p.Emit(HMul, {p.R(2), ChannelMask::Of(kY)}, {b, b});
    if (clampsOne) upper->Set(InstFlag::Clamp);
    p.Output(p.R(2), kChannelsXY);
    ASSERT_TRUE(p.RunMiddleEnd());
    const SCInst* pair = nullptr;
    for (const SCBlock* const block : p.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) pair = inst->Is(HMulPair) ? inst : pair;
    }
    ASSERT_EQ(pair != nullptr, !clampsOne) << PrintUnit(p.unit);
    if (!pair) continue;
    EXPECT_NE(pair->GetSrcDef(1), pair->GetSrcDef(2)) << PrintUnit(p.unit);
    EXPECT_EQ(pair->GetSrcDef(2), pair->GetSrcDef(3));
    EXPECT_EQ(pair->GetSrcDef(3), pair->GetSrcDef(4));
  }
}

// An if with nothing inside goes with its test; a loop with nothing inside but its break goes too, but for a compute
// shader's, which may be waiting for another thread.
TEST(SimplifyCfg, RemovesEmptyIfsAndLoops) {
  for (const SCStage stage : {SCStage::Pixel, SCStage::Compute}) {
    Program p(stage);
    SCIlSymbol* const a = p.Input(0);
    p.If(a);
    p.build.CloseIf();
    p.build.OpenLoop();
    p.If(a);
    p.build.BreakLoop();
    p.build.CloseIf();
    p.build.CloseLoop();
    p.Output(p.Input(1));
    ASSERT_TRUE(p.RunMiddleEnd());
    u32 ifs = 0, loops = 0;
    for (const SCBlock* const block : p.unit.Blocks()) {
      ifs += block->IsIfHeader();
      loops += block->IsLoopHeader();
    }
    const bool keepsLoop = stage == SCStage::Compute;
    EXPECT_EQ(loops, keepsLoop ? 1u : 0u) << PrintUnit(p.unit);
    EXPECT_EQ(ifs, keepsLoop ? 1u : 0u) << PrintUnit(p.unit);
    EXPECT_EQ(p.Count(IfTest), keepsLoop ? 1u : 0u);
  }
}

// Each sweep takes out the innermost empty if, whose test the next sweep finds dead: the sweeps go on as long as they
// find something, however deep the nest.
TEST(SimplifyCfg, RemovesADeepNestOfEmptyIfs) {
  constexpr i32 kDepth = 12;
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  for (i32 level = 0; level < kDepth; ++level) {
    p.Emit(IAdd, p.R(10 + level), {a, IntLiteral(u32(level))});
    p.If(p.R(10 + level));
  }
  for (i32 level = 0; level < kDepth; ++level) p.build.CloseIf();
  p.Output(a);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(p.Count(IfTest), 0u) << PrintUnit(p.unit);
  EXPECT_EQ(p.Count(IAdd), 0u);
}

// The opposite of a > 0 is not a <= 0.
TEST(SimplifyCfg, InvertsNoOrderedFloatTest) {
  for (const Condition condition : {Condition::Zero, Condition::FGt}) {
    Program p;
    const SCIfHeaderBlock* const header = p.If(p.Input(0), condition);
    p.build.OpenElse();
    p.Output(p.Input(1));
    p.build.CloseIf();
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_EQ(header->condition->Branch().condition,
              condition == Condition::Zero ? Condition::NonZero : Condition::FGt);
  }
}

TEST(BranchCodeMotion, SinksSamplesIntoWholeQuadsButNoLoadPastAStore) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  const SCInst* const coordinate = p.Emit(FMul, p.R(1), {a, a});
  const SCInst* const sample = SampleTexture(p, Sample, p.R(2), {p.R(1)});
  const SCInst* const load = AccessUav(p, UavLoad, 0, p.R(3), a);
  AccessUav(p, UavStore, 0, a, a);
  const SCIfHeaderBlock* const header = p.If(a);
  p.Output(p.R(2));
  p.Output(p.R(3));
  p.build.CloseIf();
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(header->thenBlock->IsAny());
  EXPECT_EQ(sample->Block(), header->thenBlock);
  EXPECT_EQ(coordinate->Block(), header->thenBlock);
  EXPECT_TRUE(load->Block()->flags.Has(BlockFlag::AlwaysExecuted));
}

// Samples sunk into the then arm of an if inside the else arm of another get one Any block at the head of their arm,
// which lists the coordinates they read; a Mirror block of it stands at the head of the inner else arm and one at the
// end of the outer then arm, and the second sample finds them all in place.
TEST(BranchCodeMotion, SunkSamplesHaveTheirValuesRepeatedInTheOtherArms) {
  for (const bool toTheEnd : {false, true}) {
    Program p(SCStage::Pixel);
    SCIlSymbol *const a = p.Input(0), *const b = p.Input(1);
    const SCInst* const first = p.Emit(FMul, p.R(2), {a, a});
    const SCInst* const second = p.Emit(FMul, p.R(3), {b, b});
    const SCInst* const samples[] = {SampleTexture(p, Sample, p.R(4), {p.R(2)}),
                                     SampleTexture(p, Sample, p.R(5), {p.R(3)})};
    const SCIfHeaderBlock* const outer = p.If(a);
    p.Output(a);
    p.build.OpenElse();
    const SCIfHeaderBlock* const inner = p.If(b);
    p.Output(p.R(4));
    p.Output(p.R(5));
    p.build.CloseIf();
    p.build.CloseIf();
    if (toTheEnd) {
      EXPECT_TRUE(p.RunMiddleEnd());
      continue;
    }
    ASSERT_TRUE(p.RunMiddleEnd("RunBranchCodeMotion"));

    const auto* const any = inner->thenBlock->As<SCAnyBlock>();
    ASSERT_NE(any, nullptr) << PrintUnit(p.unit);
    for (const SCInst* const sample : samples) EXPECT_EQ(sample->Block(), any) << PrintUnit(p.unit);
    for (const SCInst* const coordinate : {first, second}) {
      EXPECT_EQ(coordinate->Block(), any) << PrintUnit(p.unit);
      EXPECT_NE(std::find(any->values.begin(), any->values.end(), coordinate), any->values.end());
    }
    std::vector<const SCBlock*> mirrors;
    for (const SCBlock* const block : p.unit.Blocks()) {
      if (block->IsMirror()) mirrors.push_back(block);
    }
    ASSERT_EQ(mirrors.size(), 2u) << PrintUnit(p.unit);
    for (const SCBlock* const mirror : mirrors) EXPECT_EQ(mirror->As<SCMirrorBlock>()->mirrored, any);
    EXPECT_EQ(inner->elseBlock, mirrors[1]) << PrintUnit(p.unit);
    EXPECT_EQ(outer->footer->preds[0], mirrors[0]) << PrintUnit(p.unit);
  }
}

// A load that only one arm reads goes to the head of that arm; one that both arms read stays; one that the phi after
// the if reads from one arm goes to the end of that arm, where the phi takes it.
TEST(BranchCodeMotion, ALoadGoesToTheArmThatAloneReadsIt) {
  enum class Reader { ElseArm, BothArms, PhiFromElse };
  for (const Reader reader : {Reader::ElseArm, Reader::BothArms, Reader::PhiFromElse}) {
    Program p(SCStage::Pixel);
    SCIlSymbol* const a = p.Input(0);
    const SCInst* const load = p.build.Append(p.build.NewCbLoadInst(p.R(1), 2, IntLiteral(3)));
    const SCIfHeaderBlock* const header = p.If(a);
    p.Emit(IAdd, p.R(2), {a, reader == Reader::BothArms ? p.R(1) : a});
    p.build.OpenElse();
    if (reader == Reader::PhiFromElse) {
      p.Emit(Mov, p.R(2), {p.R(1)});
    } else {
      p.Emit(IMul, p.R(2), {a, p.R(1)});
    }
    p.build.CloseIf();
    p.Output(p.R(2));
    ASSERT_TRUE(p.RunMiddleEnd("RunBranchCodeMotion"));
    if (reader == Reader::BothArms) {
      EXPECT_TRUE(load->Block()->flags.Has(BlockFlag::AlwaysExecuted)) << PrintUnit(p.unit);
      continue;
    }
    EXPECT_EQ(load->Block(), header->elseBlock) << PrintUnit(p.unit);
    EXPECT_EQ(load->Prev(), header->elseBlock->BeginMarker()) << PrintUnit(p.unit);
  }
}

TEST(BranchCodeMotion, HoistsAnInvariantSampleOutOfALoop) {
  Program p(SCStage::Pixel);
  SCIlSymbol* const a = p.Input(0);
  p.build.OpenLoop();
  p.Emit(FMul, p.R(1), {a, a});
  const SCInst* const sample = SampleTexture(p, Sample, p.R(2), {p.R(1)});
  p.If(p.R(2));
  p.build.BreakLoop();
  p.build.CloseIf();
  p.Output(a);
  p.build.CloseLoop();
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_EQ(sample->Block()->nestingLevel, 0u);
}

TEST(NeededInsts, FollowDataAndControlFromThePosition) {
  Program p(SCStage::Vertex);
  SCIlSymbol* const a = p.Input(0);
  const SCInst* const tested = p.Emit(IAdd, p.R(1), {a, IntLiteral(3)});
  const SCInst* const other = p.Emit(FAdd, p.R(2), {a, {a, kYYYY}});
  p.If(p.R(1));
  const SCInst* const moved = p.Emit(FMul, a, {a, a});
  p.build.CloseIf();
  p.Output(a)->SetOperandReg(0, RegType::Position, 0);
  p.Output(p.R(2));
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(moved->Has(InstFlag::Needed) && tested->Has(InstFlag::Needed));
  EXPECT_FALSE(other->Has(InstFlag::Needed));
}

// A loop whose body computes the position needs its control and its breaks; a pixel shader marks nothing, but is
// counted as marked.
TEST(NeededInsts, ALoopThatComputesThePositionNeedsItsControlAndBreaks) {
  for (const SCStage stage : {SCStage::Vertex, SCStage::Pixel}) {
    Program p(stage);
    SCIlSymbol* const a = p.Input(0);
    p.Emit(Mov, p.R(1), {a});
    p.build.OpenLoop();
    p.Emit(ISub, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(1)});
    p.If({p.R(1), kXXXX}, Condition::Zero);
    p.build.BreakLoop();
    p.build.CloseIf();
    p.Emit(FMul, a, {a, a});
    p.build.CloseLoop();
    p.Output(a)->SetOperandReg(0, RegType::Position, 0);
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_TRUE(p.unit.flags.Has(UnitFlag::NeededMarked));
    u32 loops = 0;
    for (const SCBlock* const block : p.unit.Blocks()) {
      const auto* const loop = block->As<SCLoopHeaderBlock>();
      if (!loop) continue;
      ++loops;
      const bool marks = stage == SCStage::Vertex;
      EXPECT_EQ(loop->control->Has(InstFlag::Needed), marks) << PrintUnit(p.unit);
      EXPECT_TRUE(std::ranges::any_of(loop->postLoopFooter->preds, &SCBlock::IsBreak)) << PrintUnit(p.unit);
      for (const SCBlock* const exit : loop->postLoopFooter->preds) {
        EXPECT_EQ(exit->flags.Has(BlockFlag::Needed), marks && exit->IsBreak()) << PrintUnit(p.unit);
      }
    }
    EXPECT_EQ(loops, 1u) << PrintUnit(p.unit);
  }
}

// A loop's control can carry the mark before any block of the loop does, as the definition of the loop's index: the
// breaks that leave the loop, and the tests that lead to them, are still marked.
TEST(NeededInsts, MarksTheBreaksOfALoopWhoseControlIsMarkedAlready) {
  Program p(SCStage::Vertex);
  SCIlSymbol* const a = p.Input(0);
  SCLoopHeaderBlock* const loop = p.build.OpenLoop();
  const SCIfHeaderBlock* const header = p.If(p.Input(1));
  p.build.BreakLoop();
  p.build.CloseIf();
  SCInst* const product = p.Emit(FMul, a, {a, a});
  p.build.CloseLoop();
  p.Output(a)->SetOperandReg(0, RegType::Position, 0);
  ASSERT_TRUE(p.RunMiddleEnd("BuildSsaAndNumberValues"));
  const std::array<SCInst*, 2> marked{loop->control, product};
  for (SCInst* const inst : marked) inst->Set(InstFlag::Needed);
  PropagateNeededMarks(p.unit, marked, InstFlag::Needed, BlockFlag::Needed);
  ASSERT_TRUE(std::ranges::any_of(loop->postLoopFooter->preds, &SCBlock::IsBreak)) << PrintUnit(p.unit);
  for (const SCBlock* const exit : loop->postLoopFooter->preds) {
    EXPECT_EQ(exit->flags.Has(BlockFlag::Needed), exit->IsBreak()) << PrintUnit(p.unit);
  }
  EXPECT_TRUE(header->condition->Has(InstFlag::Needed)) << PrintUnit(p.unit);
}

// On every generation: a walk that renamed a recursive subroutine 32 calls deep, and no deeper, would leave what the
// deepest call writes unseen after it.
TEST(Subroutines, RecursionFailsTheCompile) {
  for (const u32 generation : {14u, 6u}) {
    SCOPED_TRACE(generation);
    Program p(SCStage::Compute, generation);
    auto* const entry = p.unit.NewBlock<SCSubrEntryBlock>(0);
    const auto call = [&] {
      auto* const block = p.unit.NewBlock<SCCallBlock>(0);
      (block->callee = entry)->callers.push_back(block);
      p.build.ContinueIn(block);
      p.build.NewSimpleBlock();
    };
    call();
    p.EndMain();
    p.build.ContinueIn(entry);
    call();
    p.build.ContinueIn(entry->exit = p.unit.NewBlock<SCSubrExitBlock>(entry));
    EXPECT_FALSE(p.RunMiddleEnd());
    EXPECT_EQ(p.lastError, SCError::Unsupported);
  }
}

// The hardware's return stack takes 32 calls. The scalar/vector unit guards every call by its depth, so a deeper one is
// skipped as the program runs; on an earlier generation it fails the compile rather than being left unrenamed.
TEST(Subroutines, CallsNestAtMostThirtyTwoDeep) {
  for (const auto& [depth, generation] : {std::pair{32u, 14u}, {33u, 14u}, {32u, 6u}, {33u, 6u}}) {
    SCOPED_TRACE(testing::Message() << depth << " deep on generation " << generation);
    Program p(SCStage::Compute, generation);
    std::vector<SCSubrEntryBlock*> entries;
    for (u32 i = 0; i < depth; ++i) entries.push_back(p.unit.NewBlock<SCSubrEntryBlock>(i));
    const auto call = [&](SCSubrEntryBlock* callee) {
      auto* const block = p.unit.NewBlock<SCCallBlock>(0);
      (block->callee = callee)->callers.push_back(block);
      p.build.ContinueIn(block);
      p.build.NewSimpleBlock();
    };
    call(entries[0]);
    p.EndMain();
    for (u32 i = 0; i < depth; ++i) {
      p.build.ContinueIn(entries[i]);
      if (i + 1 < depth) call(entries[i + 1]);
      p.build.ContinueIn(entries[i]->exit = p.unit.NewBlock<SCSubrExitBlock>(entries[i]));
    }
    const testing::AssertionResult result = p.RunMiddleEnd();
    const bool compiles = depth == 32 || generation == 14;
    EXPECT_EQ(bool(result), compiles) << result.message();
    EXPECT_EQ(p.lastError, compiles ? SCError::None : SCError::Unsupported);
  }
}

}  // namespace
}  // namespace qor::sc
