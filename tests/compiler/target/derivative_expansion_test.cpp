// Where the hardware's derivatives are not to be used, each written channel of a derivative becomes an exchange
// between the pixels of a quad through one window of shared memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cfg/expansions.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/symbols/symbol_operands.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/ir/unit_fixture.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
using namespace earlier;

// o0 = d/dx v0, o1 = d/dy v0.
std::vector<u32> TwoDerivatives(u32 control = 0) {
  const u32 generic = (il::io::kUsage(il::Usage::Generic) | il::io::kInterpolation(il::Interpolation::Linear)) >>
                      il::InstToken::kOpcode.count;
  test::IlBuilder builder(SCStage::Pixel);
  builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])}, generic);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic));
  builder.Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic));
  builder.Add(Opcode::DerivX, {Output(0), Input(0)}, control);
  builder.Add(Opcode::DerivY, {Output(1), Input(0)}, control);
  return builder.Finish();
}

struct Found {
  u32 derivatives = 0;
  u32 exchanges = 0;
};

Found Count(const SCShaderUnit& unit) {
  Found found;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      found.derivatives += inst->Is(IrOp::DerivX, IrOp::DerivY);
      found.exchanges += inst->Is(IrOp::QuadDifference);
    }
  }
  return found;
}

// Two derivatives of four channels each: eight exchanges, in one window of 256 bytes taken at the first; without the
// option the derivatives stay.
TEST(DerivativeExpansion, EachWrittenChannelIsExchangedThroughOneWindow) {
  for (const bool software : {true, false}) {
    SCOPED_TRACE(software ? "software" : "hardware");
    TestCompiler compiler(14, SCStage::Pixel);
    if (software) compiler.Enable(Option::SwGradient);
    ASSERT_EQ(compiler.RunThrough(TwoDerivatives(), "ExpandDerivatives"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const Found found = Count(unit);
    EXPECT_EQ(found.derivatives, software ? 0u : 2u) << PrintUnit(unit);
    EXPECT_EQ(found.exchanges, software ? 8u : 0u) << PrintUnit(unit);
    EXPECT_EQ(unit.compute.ldsBytes, software ? 256u : 0u);
  }
}

// Every target of the tree takes derivatives itself, so only a pixel program that asks for software gradients has
// them expanded; a target without them would have them expanded in every stage.
TEST(DerivativeExpansion, OnlyATargetWithoutDerivativesExpandsThemOutsideSoftwarePixelPrograms) {
  EXPECT_TRUE(SCTarget::SupportsOpcode(IrOp::DerivX));
  EXPECT_TRUE(SCTarget::SupportsOpcode(IrOp::DerivY));
  struct Case {
    bool targetDerives, isPixel, software, expands;
  };
  for (const Case& c : std::initializer_list<Case>{{true, true, true, true},
                                                   {true, true, false, false},
                                                   {true, false, true, false},
                                                   {true, false, false, false},
                                                   {false, true, false, true},
                                                   {false, false, false, true},
                                                   {false, false, true, true}}) {
    EXPECT_EQ(ExpandsDerivatives(c.targetDerives, c.isPixel, c.software), c.expands)
        << c.targetDerives << c.isPixel << c.software;
  }
}

// A window that would reach past the shared memory fails the compile.
TEST(DerivativeExpansion, AWindowPastTheSharedMemoryFails) {
  TestCompiler compiler(14, SCStage::Pixel);
  compiler.Enable(Option::SwGradient);
  ASSERT_EQ(compiler.RunThrough(TwoDerivatives(), "InterpolateInputs"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  unit.compute.ldsBytes = sizeof(u32) * unit.StageTarget().GetLdsLimitDwords() - 100;
  EXPECT_EQ(compiler->Try([&] { ExpandDerivatives(unit); }), SCError::ScratchLimit);
}

// A coarse derivative starts from the quad's first pixel; a fine one from the first of its row (d/dx) or column
// (d/dy).
TEST(DerivativeExpansion, AFineDerivativeStartsFromItsOwnRowOrColumn) {
  for (const bool fine : {false, true}) {
    SCOPED_TRACE(fine ? "fine" : "coarse");
    TestCompiler compiler(14, SCStage::Pixel);
    compiler.Enable(Option::SwGradient);
    const std::vector<u32> program = TwoDerivatives(fine ? il::alu::kFineDerivative : 0);
    ASSERT_EQ(compiler.RunThrough(program, "ExpandDerivatives"), SCError::None) << compiler->LastFailure();
    const std::string printed = PrintUnit(compiler->Unit());
    const std::vector<std::string> masks =
        fine ? std::vector<std::string>{"{0xFFFFFFF8}", "{0xFFFFFFF4}"} : std::vector<std::string>{"{0xFFFFFFF0}"};
    for (const std::string& mask : masks) {
      EXPECT_NE(printed.find(mask), std::string::npos) << mask << printed;
    }
    EXPECT_EQ(printed.find("{0xFFFFFFF0}") != std::string::npos, !fine) << printed;
  }
}

class DerivativeSequence : public UnitFixture {
 protected:
  DerivativeSequence() : UnitFixture(SCStage::Pixel) {}

  // d/dx of a temporary into `written` of `dst`.
  SCInst* AddDerivative(SCIlSymbol* dst, ChannelMask written) {
    const SCIlSource srcs[] = {SCIlSource(source_, Swizzle(kW, kZ, kY, kX))};
    SCInst* const derivative = NewIlInst(unit, IrOp::DerivX, {dst, written}, srcs);
    unit.AppendInst(derivative, body);
    return derivative;
  }

  std::vector<const SCInst*> Live() const {
    std::vector<const SCInst*> live;
    for (const SCInst* const inst : body->Insts()) {
      if (inst->IsLive()) live.push_back(inst);
    }
    return live;
  }

  SCIlSymbol* const source_ = unit.NewTempSymbol();
};

// A derivative that writes y and w becomes an exchange of each into a register of its own, read in x, and a move of
// each into its channel, y before w. The moves keep the clamp and the output scale; the second keeps what the first
// wrote. The derivative itself is gone.
TEST_F(DerivativeSequence, EachWrittenChannelIsExchangedAndMovedIntoPlaceInOrder) {
  SCIlSymbol* const dst = unit.NewTempSymbol();
  SCInst* const derivative = AddDerivative(dst, ChannelMask::Of(kY, kW));
  derivative->Set(InstFlag::Clamp);
  derivative->outputScale = 1;
  ASSERT_EQ(compiler->Try([&] { ExpandDerivatives(unit); }), SCError::None) << compiler->LastFailure();

  const std::vector<const SCInst*> live = Live();
  ASSERT_EQ(live.size(), 9u) << PrintUnit(unit);
  EXPECT_FALSE(derivative->IsLive());
  const std::vector<IrOp> expected = {IrOp::CountLowerLanes, IrOp::Shl, IrOp::IAdd, IrOp::And, IrOp::IAdd};
  for (u32 i = 0; i < expected.size(); ++i) EXPECT_EQ(live[i]->Opcode(), expected[i]) << i;
  const SCIlSymbol* const lane = live[0]->GetDstSymbol();
  EXPECT_EQ(live[1]->GetDstSymbol(), lane) << "the lane's own address is computed in one register";
  EXPECT_EQ(live[2]->GetDstSymbol(), lane);

  const u32 channels[] = {kY, kW};
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const SCInst* const exchange = live[5 + i];
    const SCInst* const move = live[7 + i];
    ASSERT_TRUE(exchange->Is(IrOp::QuadDifference));
    EXPECT_EQ(exchange->WrittenChannels(), kChannelsX);
    EXPECT_EQ(exchange->GetOperandSymbol(1), source_);
    EXPECT_EQ(exchange->GetSwizzle(1), Swizzle::Replicate(i == 0 ? kZ : kX)) << "the channel that y or w reads";
    EXPECT_EQ(exchange->GetOperandSymbol(2), lane);
    ASSERT_TRUE(move->Is(IrOp::Mov));
    EXPECT_EQ(move->GetDstSymbol(), dst);
    EXPECT_EQ(move->WrittenChannels(), ChannelSet::Of(channels[i]));
    EXPECT_EQ(move->GetOperandSymbol(1), exchange->GetDstSymbol());
    EXPECT_EQ(move->GetSwizzle(1), kXXXX);
    EXPECT_TRUE(move->Has(InstFlag::Clamp));
    EXPECT_EQ(move->outputScale, 1);
    EXPECT_EQ(move->HasExtraSrc(), i == 1) << "only the second follows a move into the same register";
  }
  EXPECT_EQ(live[8]->GetOperandSymbol(live[8]->numSrcs), dst);
}

// A derivative that keeps the previous value of its register hands it to the first move too.
TEST_F(DerivativeSequence, APreviousValueOfTheDerivativeGoesToItsMoves) {
  SCIlSymbol* const dst = unit.NewTempSymbol();
  SCInst* const derivative = AddDerivative(dst, ChannelMask::Of(kX));
  AddPreviousValueSrc(derivative);
  ASSERT_EQ(compiler->Try([&] { ExpandDerivatives(unit); }), SCError::None) << compiler->LastFailure();
  const SCInst* const move = Live().back();
  ASSERT_TRUE(move->Is(IrOp::Mov)) << PrintUnit(unit);
  EXPECT_TRUE(move->HasExtraSrc());
  EXPECT_EQ(move->GetOperandSymbol(move->numSrcs), dst);
  EXPECT_FALSE(move->Has(InstFlag::Clamp));
}

// The unit takes one window, at its first derivative; a unit that has one already uses it and takes no other.
TEST_F(DerivativeSequence, TheUnitTakesOneWindowAtItsFirstDerivative) {
  unit.compute.ldsBytes = 20;
  AddDerivative(unit.NewTempSymbol(), kAllChannels);
  AddDerivative(unit.NewTempSymbol(), kChannelsX);
  ASSERT_EQ(compiler->Try([&] { ExpandDerivatives(unit); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(unit.compute.ldsScratchBase, 32);
  EXPECT_EQ(unit.compute.ldsBytes, 32u + 256u);

  AddDerivative(unit.NewTempSymbol(), kChannelsX);
  ASSERT_EQ(compiler->Try([&] { ExpandDerivatives(unit); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(unit.compute.ldsBytes, 32u + 256u) << "the second expansion uses the unit's window";
  const std::string printed = PrintUnit(unit);
  u32 windows = 0;
  for (size_t at = printed.find(", {32}"); at != std::string::npos; at = printed.find(", {32}", at + 1)) ++windows;
  EXPECT_EQ(windows, 3u) << printed;
}

struct GradientLevelCase {
  ResourceDimension dimension;
  u32 zeroedSizeChannels;  // Past the image's own dimensions.
  u32 addsPerGradient;
};

class GradientLevel : public UnitFixture, public testing::WithParamInterface<GradientLevelCase> {
 protected:
  GradientLevel() : UnitFixture(SCStage::Pixel) {}

  SCIlSymbol* Temp() { return unit.NewTempSymbol(); }

  // Result = compare sample of a Tex2D image at slot 3, with coordinates and d/dx read as they are and d/dy as xy.
  SCInst* AddSample() {
    unit.resourceSlots[3].dimension = GetParam().dimension;
    SCIlSource ddy(gradientY_, Swizzle(kX, kY, Swizzle::kUnused, Swizzle::kUnused));
    const SCIlSource srcs[] = {SCIlSource(coordinates_), SCIlSource(gradientX_), ddy, SCIlSource(reference_)};
    SCInst* const sample = NewIlInst(unit, IrOp::SampleCD, {result_, kAllChannels}, srcs);
    sample->Image().resource = 3;
    unit.AppendInst(sample, body);
    return sample;
  }

  SCIlSymbol* const coordinates_ = Temp();
  SCIlSymbol* const gradientX_ = Temp();
  SCIlSymbol* const gradientY_ = Temp();
  SCIlSymbol* const reference_ = Temp();
  SCIlSymbol* const result_ = Temp();
};

// The level is half the logarithm of the larger squared length of the two gradients scaled by the image's size; only
// the channels of the image's dimensions count. A gradient read through a swizzle is copied first, with its unread
// channels taken from one that it reads; the coordinates that the program may read again are copied before their w
// channel takes the level.
TEST_P(GradientLevel, TheLevelOfTheLongerScaledGradientGoesIntoW) {
  SCInst* const sample = AddSample();
  SCInst* const explicitLevel = ExpandGroupCInst(sample);
  EXPECT_EQ(sample->Next()->Opcode(), IrOp::Mov) << "the copy of d/dy";
  EXPECT_EQ(sample->Next()->GetSwizzle(1), Swizzle(kX, kY, kX, kX));

  std::vector<IrOp> ops;
  const SCInst* level = nullptr;
  for (const SCInst* inst = sample->Next()->Next(); inst != explicitLevel; inst = inst->Next()) {
    ops.push_back(inst->Opcode());
    if (inst->Is(IrOp::Log2)) level = inst;
  }
  std::vector<IrOp> expected = {IrOp::ResInfo, IrOp::IToF, IrOp::IToF, IrOp::IToF, IrOp::IToF};
  if (GetParam().zeroedSizeChannels != 0) expected.push_back(IrOp::Mov);
  for (int gradient = 0; gradient < 2; ++gradient) {
    expected.insert(expected.end(), {IrOp::FMul, IrOp::FMul});
    expected.insert(expected.end(), GetParam().addsPerGradient, IrOp::FAdd);
  }
  expected.insert(expected.end(), {IrOp::FMaxLegacy, IrOp::Log2, IrOp::Mov, IrOp::Mov});
  EXPECT_EQ(ops, expected) << PrintUnit(unit);
  if (GetParam().zeroedSizeChannels != 0) {
    const SCInst* const zero = sample->Next()->Next()->Next()->Next()->Next()->Next()->Next();
    EXPECT_EQ(zero->WrittenChannels().Count(), GetParam().zeroedSizeChannels);
  }
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->outputScale, -1);
  EXPECT_EQ(level->Next()->GetOperandSymbol(1), coordinates_) << "the program's coordinates are copied";
  EXPECT_EQ(level->Next()->Next()->WrittenChannels(), ChannelSet::Of(kW));

  EXPECT_EQ(explicitLevel->Opcode(), IrOp::SampleCL);
  EXPECT_EQ(explicitLevel->GetDstSymbol(), result_);
  EXPECT_EQ(explicitLevel->numSrcs, 1u);
  EXPECT_EQ(explicitLevel->GetOperandSymbol(1), level->Next()->GetDstSymbol());
  EXPECT_EQ(explicitLevel->Image().resource, 3);
  EXPECT_TRUE(sample->IsLive()) << "the caller removes the gradient sample";
}

INSTANTIATE_TEST_SUITE_P(Dimensions, GradientLevel,
                         testing::Values(GradientLevelCase{ResourceDimension::Tex1D, 3, 0},
                                         GradientLevelCase{ResourceDimension::Tex2D, 2, 1},
                                         GradientLevelCase{ResourceDimension::CubeArray, 2, 1},
                                         GradientLevelCase{ResourceDimension::Tex3D, 0, 2}));

// Plain registers read as they are are used in place; only the coordinates are copied, for their w channel.
TEST_F(UnitFixture, AGradientSampleOfPlainRegistersCopiesOnlyItsCoordinates) {
  SCIlSymbol* const temps[] = {unit.NewTempSymbol(), unit.NewTempSymbol(), unit.NewTempSymbol(), unit.NewTempSymbol()};
  const SCIlSource srcs[] = {temps[0], temps[1], temps[2], temps[3]};
  SCInst* const sample = NewIlInst(unit, IrOp::SampleCDPacked, {unit.NewTempSymbol(), kAllChannels}, srcs);
  sample->Image().resource = 0;
  unit.AppendInst(sample, body);
  SCInst* explicitLevel = nullptr;
  ASSERT_EQ(compiler->Try([&] { explicitLevel = ExpandGroupCInst(sample); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(explicitLevel->Opcode(), IrOp::SampleCLPacked);
  u32 moves = 0;
  for (const SCInst* const inst : body->Insts()) moves += inst->Is(IrOp::Mov);
  EXPECT_EQ(moves, 3u) << "the zeroed size channels, the copy of the coordinates and its level" << PrintUnit(unit);
  EXPECT_EQ(sample->Next()->Opcode(), IrOp::ResInfo);
}

// Any sample with two gradients takes its level from them, of the compare forms or not: each becomes the form with a
// level that its gradients stand for, and the forms with one more coordinate keep it. A sample without gradients to
// read is refused.
TEST_F(UnitFixture, EverySampleWithTwoGradientsTakesTheFormWithALevel) {
  const std::tuple<IrOp, IrOp, u32> cases[] = {
      {IrOp::SampleDExtra, IrOp::SampleLExtra, 2}, {IrOp::SampleCDExtra, IrOp::SampleCLExtra, 2},
      {IrOp::SampleCD, IrOp::SampleCL, 1},         {IrOp::SampleCDPacked, IrOp::SampleCLPacked, 1},
      {IrOp::SampleD, IrOp::SampleL, 1},           {IrOp::SampleDOffset, IrOp::SampleL, 1},
  };
  for (const auto& [op, level, sources] : cases) {
    SCOPED_TRACE(InfoOf(op).name);
    SCIlSymbol* const temps[] = {unit.NewTempSymbol(), unit.NewTempSymbol(), unit.NewTempSymbol(),
                                 unit.NewTempSymbol()};
    const SCIlSource srcs[] = {temps[0], temps[1], temps[2], temps[3]};
    SCInst* const sample = NewIlInst(unit, op, {unit.NewTempSymbol(), kAllChannels}, srcs);
    sample->Image().resource = 0;
    unit.AppendInst(sample, body);
    SCInst* explicitLevel = nullptr;
    ASSERT_EQ(compiler->Try([&] { explicitLevel = ExpandGroupCInst(sample); }), SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(explicitLevel->Opcode(), level);
    EXPECT_EQ(explicitLevel->numSrcs, sources);
    if (sources == 2) {
      EXPECT_EQ(explicitLevel->GetOperandSymbol(2), temps[3]) << "the last coordinate";
    }
  }

  const SCIlSource two[] = {unit.NewTempSymbol(), unit.NewTempSymbol()};
  SCInst* const plainSample = NewIlInst(unit, IrOp::SampleLz, {unit.NewTempSymbol(), kAllChannels}, two);
  unit.AppendInst(plainSample, body);
  EXPECT_EQ(compiler->Try([&] { ExpandGroupCInst(plainSample); }), SCError::Internal);
}

// The computation is the sample's own code: each new instruction takes the source position of the one before it,
// back to the sample's, not that of the instruction that follows the sample.
TEST_F(UnitFixture, TheLevelsComputationTakesTheSamplesSourcePosition) {
  const SCIlSource srcs[] = {SCIlSource(unit.NewTempSymbol(), Swizzle(kW, kZ, kY, kX)), unit.NewTempSymbol(),
                             SCIlSource(unit.NewTempSymbol(), kXXXX), unit.NewTempSymbol()};
  SCInst* const sample = NewIlInst(unit, IrOp::SampleCD, {unit.NewTempSymbol(), kAllChannels}, srcs);
  sample->Image().resource = 0;
  sample->position = {.line = 7, .column = 3};
  unit.AppendInst(sample, body);
  const SCIlSource copied[] = {unit.NewTempSymbol()};
  SCInst* const next = NewIlInst(unit, IrOp::Mov, {unit.NewTempSymbol(), kAllChannels}, copied);
  next->position = {.line = 9};
  unit.AppendInst(next, body);

  SCInst* explicitLevel = nullptr;
  ASSERT_EQ(compiler->Try([&] { explicitLevel = ExpandGroupCInst(sample); }), SCError::None) << compiler->LastFailure();
  u32 made = 0;
  for (const SCInst* inst = sample->Next(); inst != next; inst = inst->Next(), ++made) {
    EXPECT_EQ(inst->position.line, 7) << InfoOf(inst->Opcode()).name << " at " << made;
    EXPECT_EQ(inst->position.column, 3u);
  }
  EXPECT_GT(made, 10u);
  EXPECT_EQ(explicitLevel->Next(), next);
  EXPECT_EQ(next->position.line, 9);
}

}  // namespace
}  // namespace qor::sc
