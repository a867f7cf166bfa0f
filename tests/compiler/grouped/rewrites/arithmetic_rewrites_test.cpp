// Minimum and maximum, float-to-integer conversions, truncation of literals and the quad difference.
#include <cmath>

#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

using enum IrOp;

u32 AnyFloat(u32 random) {
  constexpr float kFloats[] = {0.0f, -0.0f, 0.25f, 0.75f, -3.0f, 1.0f, 2.0f, 1e9f, NAN};
  return FloatBits(kFloats[random % std::size(kFloats)]);
}

class ArithmeticRewriteTest : public GroupedFixture {};

TEST_F(ArithmeticRewriteTest, ClampsANestedMinimumAndMaximum) {
  SCInst* const x = Input(0);
  // max(min(NaN, 1), 0) is 1, where the clamp gives 0: only the other order is the clamp when floats are strict.
  SCInst* const clamped = Op(FMaxLegacy, Op(FMinLegacy, x, FloatLiteral(1.0f)), FloatLiteral(0.0f));
  SCInst* const reversed = Op(FMinLegacy, Op(FMaxLegacy, x, FloatLiteral(0.0f)), FloatLiteral(1.0f));
  // The bounds the wrong way round are no clamp.
  SCInst* const wrong = Op(FMinLegacy, Op(FMaxLegacy, x, FloatLiteral(1.0f)), FloatLiteral(0.0f));
  for (SCInst* const inst : {clamped, reversed, wrong}) Export(inst);
  ASSERT_TRUE(RewritesKeepingResults(AnyFloat));
  EXPECT_TRUE(reversed->Is(Mov));
  EXPECT_TRUE(reversed->Has(InstFlag::Clamp));
  EXPECT_EQ(reversed->GetSrcDef(1), x);
  EXPECT_TRUE(clamped->Is(FMaxLegacy));
  EXPECT_TRUE(wrong->Is(FMinLegacy));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Clamp), 1u);
}

// max(x, -x) is |x| and min(x, -x) is -|x|, whichever source is negated, zeros and NaNs included; a pair that reads
// other channels or other absolute values is left alone. Its option is on for no generation, so the rewrite is asked
// directly.
TEST_F(ArithmeticRewriteTest, TakesTheAbsoluteValueOfANegatedPair) {
  struct Case {
    IrOp op;
    u32 negated;  // The source that reads -x.
    bool otherSwizzle = false;
    bool otherAbs = false;
    bool rewrites = true;
  };
  const Case cases[] = {
      {FMaxLegacy, 2},
      {FMaxLegacy, 1},
      {FMinLegacy, 2},
      {FMinLegacy, 1},
      {FMaxLegacy, 2, true, false, false},
      {FMinLegacy, 1, false, true, false},
  };
  SCInst* const x = Input(0);
  std::vector<SCInst*> insts;
  for (const Case& c : cases) {
    SCInst* const inst = Export(Add(c.op, {x, x}))->GetSrcDef(1);
    inst->Operand(c.negated).neg = true;
    if (c.otherSwizzle) inst->SetSwizzle(2, Swizzle(kY, kX, kZ, kW));
    if (c.otherAbs) inst->Operand(2).abs = true;
    insts.push_back(inst);
  }
  const std::vector<u32> expected = Results(AnyFloat);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    SCInst* const inst = insts[i];
    bool rewrote = false;
    ASSERT_EQ(compiler->Try([&] { rewrote = MinMaxOfNegatedPairToAbs(*compiler, inst); }), SCError::None);
    ASSERT_EQ(rewrote, c.rewrites);
    if (!c.rewrites) continue;
    EXPECT_TRUE(inst->Is(Mov));
    EXPECT_EQ(inst->GetSrcDef(1), x);
    EXPECT_TRUE(inst->GetSrcAbs(1));
    EXPECT_EQ(inst->GetSrcNeg(1), c.op == FMinLegacy);
  }
  EXPECT_EQ(VerifyUnit(unit), "");
  EXPECT_EQ(Results(AnyFloat), expected) << PrintUnit(unit);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::AbsoluteValue), 4u);
}

// The earlier generations have no 24-bit multiply: a product of small integers stays as it is.
TEST_F(ArithmeticRewriteTest, KeepsAMultiplyOfSmallIntegersOnTheEarlierGenerations) {
  compiler->Options().Set(Option::IntegerAlgebra);
  SCInst* const product = Op(IMul, Op(IShr, Input(0), IntLiteral(20)), IntLiteral(3));
  Export(product);
  SimplifyAll();
  EXPECT_TRUE(product->Is(IMul));
}

TEST_F(ArithmeticRewriteTest, ReadsTheIntegersOfARoundTripThroughFloat) {
  SCInst* const small = Add(IToF, {Op(IShr, Input(0), IntLiteral(9))});  // 23 bits, signed
  SCInst* const exact = Add(FToI, {small});
  SCInst* const sum = Add(FToI, {Op(FAdd, small, FloatLiteral(3.0f))});
  // 2.5 is no integer, and a value of unknown range may not be exact.
  SCInst* const fraction = Add(FToI, {Op(FAdd, small, FloatLiteral(2.5f))});
  SCInst* const unknown = Add(FToI, {Add(IToF, {Input(1)})});
  // A negative float converts to 0 unsigned; a large addend leaves a float sum rounded.
  SCInst* const negative = Add(FToU, {small});
  SCInst* const negativeSum =
      Add(FToU, {Op(FAdd, Add(UToF, {Op(UShr, Input(0), IntLiteral(9))}), FloatLiteral(-3.0f))});
  SCInst* const large = Add(FToI, {Op(FAdd, small, FloatLiteral(0x1p30f))});
  // Rounding adds a half, which 24 bits of integer leave no room for.
  SCInst* const rounded = Add(FToIRound, {Add(UToF, {Op(UShr, Input(0), IntLiteral(8))})});
  for (SCInst* const inst : {exact, sum, fraction, unknown, negative, negativeSum, large, rounded}) Export(inst);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_TRUE(exact->Is(Mov));
  EXPECT_TRUE(exact->GetSrcDef(1)->Is(IShr));
  EXPECT_TRUE(sum->Is(IAdd));
  EXPECT_TRUE(fraction->Is(FToI));
  EXPECT_TRUE(unknown->Is(FToI));
  EXPECT_TRUE(negative->Is(FToU));
  EXPECT_TRUE(negativeSum->Is(FToU));
  EXPECT_TRUE(large->Is(FToI));
  EXPECT_TRUE(rounded->Is(FToIRound));
}

// The converted channel may come through partial writes that leave it to their extra source, four at most; a source
// modifier keeps the conversion.
TEST_F(ArithmeticRewriteTest, FollowsARoundTripThroughPartialWrites) {
  SCInst* const small = Add(IToF, {Op(IShr, Input(0), IntLiteral(9))});
  const auto through = [&](u32 writes) {
    SCInst* value = small;
    for (u32 i = 0; i < writes; ++i) {
      // Writes x only: y comes from the value before.
      SCInst* const partial = Add(Mov, {Input(1)});
      partial->mask = ChannelMask(kChannelsX);
      partial->AddExtraSrc(value);
      partial->SetSwizzle(partial->numSrcs, Swizzle::IdentityOn(~kChannelsX));
      value = partial;
    }
    SCInst* const conversion = Add(FToI, {value});
    conversion->mask = ChannelMask(ChannelSet::Of(kY));
    Export(conversion);
    return conversion;
  };
  SCInst* const near = through(1);
  SCInst* const four = through(4);
  SCInst* const five = through(5);
  SCInst* const negated = Add(FToI, {small});
  negated->Operand(1).neg = true;
  Export(negated);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_TRUE(near->Is(Mov));
  EXPECT_TRUE(near->GetSrcDef(1)->Is(IShr));
  EXPECT_TRUE(four->Is(Mov));
  EXPECT_TRUE(five->Is(FToI));
  EXPECT_TRUE(negated->Is(FToI));
}

// A conversion that computes each channel of its own reads the integers through the swizzles of both; one whose
// channels come partly from a partial write and partly from the value before it is left alone.
TEST_F(ArithmeticRewriteTest, ReadsTheIntegersOfARoundTripChannelByChannel) {
  SCInst* const small = Add(IToF, {Op(IShr, Input(0), IntLiteral(9))});
  SCInst* const floor = Add(FToIFloor, {small});
  floor->mask = ChannelMask::Of(kX, kZ);
  floor->SetSwizzle(1, Swizzle(kW, kX, kY, kX));
  SCInst* const partial = Add(Mov, {Input(1)});
  partial->mask = ChannelMask::Of(kX, kY);
  partial->AddExtraSrc(small);
  partial->SetSwizzle(partial->numSrcs, Swizzle::IdentityOn(kChannelsZW));
  SCInst* const mixed = Add(FToIFloor, {partial});
  mixed->mask = ChannelMask::Of(kY, kZ);
  for (SCInst* const inst : {floor, mixed}) Export(inst);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_TRUE(floor->Is(Mov));
  EXPECT_TRUE(floor->GetSrcDef(1)->Is(IShr));
  // The conversion to float computes one value, from w of its source, which every channel of it holds.
  EXPECT_EQ(floor->GetSwizzle(1)[kX], kW);
  EXPECT_EQ(floor->GetSwizzle(1)[kZ], kW);
  EXPECT_TRUE(mixed->Is(FToIFloor)) << "y is the move's, z the conversion's";
}

TEST_F(ArithmeticRewriteTest, FoldsATruncatedLiteral) {
  SCInst* const trunc = Add(Trunc);
  trunc->mask = ChannelMask::Of(kX, kZ);
  trunc->SetSrcLiteralF32(1, 2.7f, -2.7f, -0.5f, 0.5f);
  SCInst* const absolute = Add(Trunc);
  absolute->SetSrcLiteralF32(1, -2.7f, -2.7f, -2.7f, -2.7f);
  absolute->Operand(1).abs = true;
  Export(trunc);
  Export(absolute);
  ASSERT_TRUE(compiler->Try([&] {
    SimplifyUse(*compiler, trunc, nullptr, 0);
    SimplifyUse(*compiler, absolute, nullptr, 0);
  }) == SCError::None);
  ASSERT_TRUE(trunc->Is(Mov));
  const std::optional<ConstantVector> values = trunc->GetSrcLiteralValues(1, kAllChannels);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->values, (std::array{FloatBits(2.0f), FloatBits(2.0f), FloatBits(-0.0f), FloatBits(2.0f)}));
  EXPECT_EQ(absolute->GetSrcLiteral(1, kAllChannels)->value, FloatBits(2.0f));
}

TEST_F(ArithmeticRewriteTest, DropsAZeroLastCoordinate) {
  SCInst* const coordinate = Add(Mov);
  coordinate->SetSrcLiteralF32(1, 0.5f, 0.25f, 0.0f, -0.0f);
  SCInst* const sample = Add(SampleLOld, {coordinate});
  SCInst* const kept = Add(SampleLOld, {coordinate});
  kept->SetSwizzle(1, Swizzle(kX, kY, kZ, kX));  // w reads 0.5
  // A compare with its level packed after the coordinates: the level goes, and the reference takes its place.
  SCInst* const compare = Add(SampleCLPacked, {coordinate});
  // Where the level is an operand of its own, w is a coordinate (the slice of a cube array): nothing is dropped.
  SCInst* const separate = Add(SampleCL, {coordinate, coordinate, coordinate});
  SCInst* const separateIndexed = Add(SampleCLIndexed, {coordinate, coordinate, coordinate});
  ASSERT_TRUE(compiler->Try([&] {
    for (SCInst* const inst : {sample, kept, compare, separate, separateIndexed})
      SimplifyUse(*compiler, inst, nullptr, 0);
  }) == SCError::None);
  EXPECT_TRUE(separate->Is(SampleCL));
  EXPECT_TRUE(separateIndexed->Is(SampleCLIndexed));
  EXPECT_EQ(separate->GetSwizzle(1), Swizzle::Identity());
  EXPECT_TRUE(sample->Is(SampleLz));
  EXPECT_EQ(sample->GetSwizzle(1), Swizzle(kX, kY, kZ, Swizzle::kUnused));
  EXPECT_TRUE(kept->Is(SampleLOld));
  EXPECT_TRUE(compare->Is(SampleCLzPacked));
  EXPECT_EQ(compare->GetSwizzle(1), Swizzle(kX, kY, Swizzle::kUnused, kZ));
}

TEST_F(ArithmeticRewriteTest, ExpandsTheQuadDifferenceThroughLds) {
  SCInst* const difference = Add(QuadDifference, {Input(0), Input(1), Input(2), Input(3)});
  difference->mask = ChannelMask(ChannelSet::Of(kY));
  for (const u32 k : difference->Srcs()) difference->SetSwizzle(k, kZZZZ);
  ASSERT_TRUE(compiler->Try([&] { SimplifyUse(*compiler, difference, nullptr, 0); }) == SCError::None);
  EXPECT_TRUE(difference->Is(FAdd));
  EXPECT_EQ(Count(LdsWrite), 1u);
  EXPECT_EQ(Count(LdsRead), 2u);
  EXPECT_TRUE(difference->GetSrcNeg(2));
  EXPECT_EQ(difference->GetSwizzle(1), Swizzle(Swizzle::kUnused, kX, Swizzle::kUnused, Swizzle::kUnused));
}

// Two writes of LDS a dword apart, the second read only by what follows, become one write of both, at its use.
TEST(LdsWritePairing, PairsAWriteWithTheOneBeforeIt) {
  Program p(SCStage::Compute, kEarlierGeneration);
  SCIlSymbol* const lds = p.build.Symbol(RegType::Lds);
  const auto write = [&](u32 address, i32 input) {
    SCInst* const store = p.build.NewInst(IrOp::LdsWrite, lds, {IntLiteral(address), {p.Input(input), kXXXX}});
    store->AppendSrc(lds);  // In the order of the writes.
    return p.build.Append(store);
  };
  write(16, 0);
  SCInst* const second = write(20, 1);
  write(40, 2);
  SCInst* const read = p.build.NewInst(IrOp::LdsRead, {p.R(30), kChannelsX}, {{p.Input(3), kXXXX}});
  read->AppendSrcSymbol(lds);
  p.build.Append(read);
  p.Output({p.R(30), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  KeepUserLists(p.unit);
  ASSERT_EQ(p.Count(IrOp::LdsWrite), 3u) << PrintUnit(p.unit);
  ASSERT_FALSE(second->users.empty()) << PrintUnit(p.unit);
  ASSERT_EQ(p.compiler->Try([&] { SimplifyUse(*p.compiler, second, second->users.front(), 1); }), SCError::None)
      << p.compiler->LastFailure();
  EXPECT_EQ(p.Count(IrOp::LdsWrite), 1u) << PrintUnit(p.unit);
  EXPECT_EQ(p.Count(IrOp::LdsWrite2), 1u);
  EXPECT_EQ(VerifyUnit(p.unit), "");
}

}  // namespace
}  // namespace qor::sc
