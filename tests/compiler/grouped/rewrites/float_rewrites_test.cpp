// The at-use rewrites of float addition, dot products, selects and compares compute what they replace.
#include <cmath>

#include "compiler/grouped/rewrites/chains.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Whole numbers, so that sums come out exact in any order, and now and then a zero of either sign.
u32 WholeFloat(u32 random) {
  constexpr float kFloats[] = {0.0f, -0.0f, 1.0f, -2.0f, 3.0f, 0.5f, -0.25f, 8.0f, 100.0f};
  return FloatBits(kFloats[random % std::size(kFloats)]);
}

// With NaN, infinities and a denormal too; without -0, whose sign a product with the zero rule does not keep.
u32 AnyFloat(u32 random) {
  constexpr float kFloats[] = {0.0f, 1.0f, -2.0f, 0.5f, INFINITY, -INFINITY, NAN, 1e-40f};
  return FloatBits(kFloats[random % std::size(kFloats)]);
}

class FloatRewriteTest : public GroupedFixture {
 protected:
  SCInst* Mul(SCInst* a, SCInst* b) { return Add(FMulLegacy, {a, b}); }
  static float LiteralOf(const SCInst* inst, u32 k) {
    return FloatFromBits(inst->GetSrcLiteral(k, inst->WrittenChannels()).value().value);
  }
};

TEST_F(FloatRewriteTest, FoldsAnAdditionOfLiterals) {
  SCInst* const sum = Add(FAdd);
  sum->mask = ChannelMask(kChannelsX);
  sum->numSrcs = 2;
  sum->SetSrcLiteralF32(1, 1.0f, 9.0f, 9.0f, 9.0f);
  sum->SetSrcLiteralF32(2, 3.0f, 9.0f, 9.0f, 9.0f);
  SCInst* const missing = Add(FAdd);
  missing->numSrcs = 2;
  missing->SetSrcLiteralF32(1, 1.0f, 2.0f, 3.0f, 4.0f);
  missing->SetSrcDef(2, Input(0));
  ASSERT_EQ(compiler->Try([&] {
    SimplifyUse(*compiler, sum, nullptr, 0);
    SimplifyUse(*compiler, missing, nullptr, 0);
  }),
            SCError::None);
  ASSERT_TRUE(sum->Is(Mov));
  EXPECT_EQ(sum->GetSrcLiteral(1, kAllChannels)->value, FloatBits(4.0f));
  EXPECT_TRUE(missing->Is(FAdd));
}

TEST_F(FloatRewriteTest, CombinesLiteralsOnlyWhereFloatsMayBeRegrouped) {
  SCInst* const w = Input(0);
  SCInst* const sum = Export(Op(FAdd, Op(FAdd, w, FloatLiteral(1.0f)), FloatLiteral(2.0f)))->GetSrcDef(1);
  EXPECT_FALSE(SimplifyAll());  // Strict floats: (w + 1) + 2 may round otherwise than w + 3.

  compiler->Options().Set(Option::NonIeeeMath);
  ASSERT_TRUE(RewritesKeepingResults(WholeFloat));
  EXPECT_EQ(sum->GetSrcDef(1), w);
  EXPECT_EQ(LiteralOf(sum, 2), 3.0f);
}

// Non-IEEE math opens the regrouping of a precise addition too, as it does a multiply's; honouring the shader's
// refactoring flag does not.
TEST_F(FloatRewriteTest, CombinesThePreciseAdditionsLiteralsOnlyUnderNonIeeeMath) {
  compiler->Options().Set(Option::HonourRefactoringFlag);
  compiler->shader.allowsRefactoring = true;
  SCInst* const w = Input(0);
  SCInst* const sum = Export(Op(FAdd, Op(FAdd, w, FloatLiteral(1.0f)), FloatLiteral(2.0f)))->GetSrcDef(1);
  sum->Set(InstFlag::Precise);
  EXPECT_FALSE(SimplifyAll());

  compiler->Options().Set(Option::NonIeeeMath);
  ASSERT_TRUE(RewritesKeepingResults(WholeFloat));
  EXPECT_EQ(sum->GetSrcDef(1), w);
  EXPECT_EQ(LiteralOf(sum, 2), 3.0f);
}

// Where chains forward their values, the generations from 7 on, a float addition is not regrouped with an addition
// above or below it that is fed by a multiply as it is, or not fed as it is not: (w + 1) + 2 keeps its two additions,
// and so does (w * v + 1) + 2.
class ForwardingChainTest : public GroupedFixture {
 protected:
  static constexpr u32 kForwardingGeneration = 7;
  ForwardingChainTest() : GroupedFixture(SCStage::Compute, kForwardingGeneration) {}

  // Offers the outer addition of (inner + 1) + 2 to the chain rewrite; whether its two literals became one.
  bool CombinesLiteralsAbove(SCInst* inner) {
    SCInst* const sum = Op(FAdd, Op(FAdd, inner, FloatLiteral(1.0f)), FloatLiteral(2.0f));
    Export(sum);
    const SCInst* const below = sum->GetSrcDef(1);
    EXPECT_EQ(compiler->Try([&] {
      ReassociateChain({*compiler, nullptr, 0, sum}, LiteralFoldOf(FAdd));
    }),
              SCError::None);
    return sum->GetSrcDef(1) != below;
  }
};

TEST_F(ForwardingChainTest, FloatAdditionsFedAlikeStayApart) {
  ASSERT_TRUE(compiler->Options().Has(Option::RegroupOperands));
  EXPECT_TRUE(CombinesLiteralsAbove(Input(0)));
  compiler->Options().Set(Option::ForwardingChains);
  ASSERT_TRUE(compiler->Options().Has(Option::ForwardingChains));
  EXPECT_FALSE(CombinesLiteralsAbove(Input(1)));
  // The inner addition is fed by a multiply, the outer one by an addition.
  EXPECT_TRUE(CombinesLiteralsAbove(Add(FMulLegacy, {Input(2), Input(3)})));
}

TEST_F(FloatRewriteTest, AddsTwoUniformValuesFirst) {
  // (x + u) + c -> x + (u + c), with u and c one value each, so that u + c is computed once.
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const x = Input(0);
  SCInst* const u = Add(PixelInput);
  SCInst* const inner = Add(FAdd, {x, u});
  inner->SetSwizzle(2, kYYYY);
  SCInst* const sum = Export(Op(FAdd, inner, FloatLiteral(2.0f)))->GetSrcDef(1);
  sum->SetSwizzle(2, kXXXX);
  ASSERT_EQ(compiler->Try([&] { SimplifyUse(*compiler, sum, nullptr, 0); }), SCError::None);
  EXPECT_EQ(sum->GetSrcDef(2), x);
  EXPECT_EQ(sum->GetSrcDef(1), inner);
  EXPECT_EQ(inner->GetSrcDef(1)->Opcode(), Literal);
  EXPECT_EQ(inner->GetSrcDef(2), u);
  EXPECT_EQ(inner->WrittenChannels(), kChannelsX);
  EXPECT_EQ(sum->GetSwizzle(1), kXXXX);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Regrouping), 1u);
  EXPECT_EQ(VerifyUnit(unit), "");
}

TEST_F(FloatRewriteTest, FusesAMultiplyIntoTheAddition) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  SCInst* const mad = Export(Add(FAdd, {Mul(a, b), c}))->GetSrcDef(1);
  SCInst* const negated = Export(Add(FAdd, {c, Mul(a, c)}))->GetSrcDef(1);
  negated->Operand(2).neg = true;
  // A move scaled by 4 is a multiply by 4.
  SCInst* const scaled = Add(Mov, {b});
  scaled->outputScale = 2;
  SCInst* const byFour = Export(Add(FAdd, {scaled, c}))->GetSrcDef(1);
  ASSERT_TRUE(RewritesKeepingResults(AnyFloat));
  EXPECT_TRUE(mad->Is(FMadLegacy));
  EXPECT_EQ(mad->GetSrcDef(3), c);
  EXPECT_TRUE(negated->Is(FMadLegacy));
  EXPECT_TRUE(negated->GetSrcNeg(1));
  EXPECT_TRUE(byFour->Is(FMadLegacy));
  EXPECT_EQ(LiteralOf(byFour, 2), 4.0f);
  EXPECT_EQ(Count(FMulLegacy), 0u);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Fusion), 3u);
}

// The factor of a scaled move is a literal on the channels that the addition writes; an addition that writes none has
// no literal to read and keeps its form.
TEST_F(FloatRewriteTest, AnAdditionWritingNoChannelTakesNoFactorOfAScaledMove) {
  SCInst* const scaled = Add(Mov, {Input(1)});
  scaled->outputScale = 2;
  SCInst* const sum = Export(Add(FAdd, {scaled, Input(2)}))->GetSrcDef(1);
  sum->mask = ChannelMask(ChannelSet());
  const u32 literals = Count(Literal);
  ASSERT_EQ(compiler->Try([&] { SimplifyUse(*compiler, sum, nullptr, 0); }), SCError::None);
  EXPECT_TRUE(sum->Is(FAdd)) << PrintUnit(unit);
  EXPECT_EQ(Count(Literal), literals);
}

// Of two clamped products neither is fused: the multiply-add would add the product before its clamp.
TEST_F(FloatRewriteTest, FusesNoProductThatIsClampedOrScaled) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const first = Mul(a, b);
  SCInst* const second = Mul(b, b);
  first->Set(InstFlag::Clamp);
  second->outputScale = 1;
  SCInst* const sum = Export(Add(FAdd, {first, second}))->GetSrcDef(1);
  const std::vector<u32> expected = Results(WholeFloat);
  SimplifyAll();
  EXPECT_EQ(Results(WholeFloat), expected) << PrintUnit(unit);
  EXPECT_TRUE(sum->Is(FAdd)) << PrintUnit(unit);
}

// A product that leaves a channel to its previous value does not compute what the addition reads there.
TEST_F(FloatRewriteTest, FusesNoProductThatKeepsAChannelTheAdditionReads) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const partial = Mul(a, b);
  partial->mask = ChannelMask(kChannelsX);
  partial->AddExtraSrc(b);
  partial->SetSwizzle(partial->numSrcs, Swizzle::IdentityOn(~kChannelsX));
  SCInst* const sum = Export(Add(FAdd, {partial, a}))->GetSrcDef(1);
  const std::vector<u32> expected = Results(WholeFloat);
  SimplifyAll();
  EXPECT_EQ(Results(WholeFloat), expected) << PrintUnit(unit);
  EXPECT_TRUE(sum->Is(FAdd)) << PrintUnit(unit);
}

// The client's setting that forbids regrouping float sums keeps the chain as it is (1 + 2^-24 + 2^-24 rounds to 1 where
// 1 + 2^-23 does not); nothing else does, not even strict floats or a precise addition.
TEST_F(FloatRewriteTest, MovesTheAddendIntoTheInnerProductOfAMadChainUnlessSumsMayNotBeRegrouped) {
  // (a*b + c*d) + e -> a*b + (c*d + e)
  SCInst* const inputs[5] = {Input(0), Input(1), Input(2), Input(3), Input(4)};
  SCInst* const product = Mul(inputs[2], inputs[3]);
  SCInst* const mad = Add(FMadLegacy, {inputs[0], inputs[1], product});
  SCInst* const e = inputs[4];
  SCInst* const sum = Export(Add(FAdd, {mad, e}))->GetSrcDef(1);
  const auto simplify = [&] {
    ASSERT_EQ(compiler->Try([&] { SimplifyUse(*compiler, sum, nullptr, 0); }), SCError::None);
  };
  ASSERT_TRUE(compiler->RequiresExactFloat());
  sum->Set(InstFlag::Precise);
  compiler->Options().Set(Option::Reassociate, false);
  simplify();
  EXPECT_TRUE(sum->Is(FAdd));
  EXPECT_TRUE(product->Is(FMulLegacy));

  compiler->Options().Set(Option::Reassociate);
  const std::vector<u32> expected = Results(WholeFloat);
  simplify();
  EXPECT_EQ(Results(WholeFloat), expected);
  EXPECT_TRUE(sum->Is(Mov)) << PrintUnit(unit);
  EXPECT_TRUE(product->Is(FMadLegacy));
  EXPECT_EQ(product->GetSrcDef(3), e);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::FusionChain), 1u);
  EXPECT_EQ(VerifyUnit(unit), "");
}

// The inner product is rebuilt as c*d + e: a rounding, denormal or half-width mode of its own would then round the new
// sum, and rebuilt without it the product would lose it. Such a chain stays as it is.
TEST_F(FloatRewriteTest, RegroupsNoMadChainWhoseInnerProductCarriesAResultMode) {
  compiler->Options().Set(Option::Reassociate);
  for (const ResultModes modes :
       {ResultModes{.rounding = 1}, ResultModes{.denormals = 1}, ResultModes{.halfResult = 1}}) {
    SCInst* const inputs[5] = {Input(0), Input(1), Input(2), Input(3), Input(4)};
    SCInst* const product = Mul(inputs[2], inputs[3]);
    product->modes = modes;
    SCInst* const mad = Add(FMadLegacy, {inputs[0], inputs[1], product});
    SCInst* const sum = Export(Add(FAdd, {mad, inputs[4]}))->GetSrcDef(1);
    ASSERT_EQ(compiler->Try([&] { SimplifyUse(*compiler, sum, nullptr, 0); }), SCError::None);
    EXPECT_TRUE(sum->Is(FAdd)) << PrintUnit(unit);
    EXPECT_TRUE(product->Is(FMulLegacy));
    EXPECT_TRUE(product->modes == modes);
  }
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::FusionChain), 0u);
}

TEST_F(FloatRewriteTest, HalvesASumOfMaskedCompares) {
  // and(c1, 0.25) + and(c2, 0.25), with each c all ones or zero, is (c1' + c2') / 2 with compares to 1.0 or 0.0.
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const sum = Add(FAdd, {Op(And, Add(FGt, {a, b}), IntLiteral(FloatBits(0.25f))),
                                 Op(And, Add(FEq, {a, b}), IntLiteral(FloatBits(0.25f)))});
  Export(sum);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return FloatBits(float(random % 3)); }));
  EXPECT_EQ(sum->outputScale, -1);
  EXPECT_TRUE(sum->GetSrcDef(1)->Is(FSetGt));
  EXPECT_TRUE(sum->GetSrcDef(2)->Is(FSetEq));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::CompareRewrite), 1u);
}

// A masked != is all ones for a NaN where the compare that yields 1.0 or 0.0 gives 0.0: the sum stays where floats must
// be exact.
TEST_F(FloatRewriteTest, HalvesNoSumOfAMaskedNotEqualWhereFloatsMustBeExact) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const sum = Add(FAdd, {Op(And, Add(FNe, {a, b}), IntLiteral(FloatBits(0.25f))),
                                 Op(And, Add(FEq, {a, b}), IntLiteral(FloatBits(0.25f)))});
  Export(sum);
  const auto someNaN = [](u32 random) { return random % 3 == 0 ? kQuietNaN : FloatBits(float(random % 2)); };
  const std::vector<u32> expected = Results(someNaN);
  SimplifyAll();
  EXPECT_EQ(Results(someNaN), expected) << PrintUnit(unit);
  EXPECT_EQ(sum->outputScale, 0);
  compiler->Options().Set(Option::NonIeeeMath);
  SimplifyAll();
  EXPECT_EQ(sum->outputScale, -1);
  EXPECT_TRUE(sum->GetSrcDef(1)->Is(FSetNe));
}

// The addition's own scale and a modifier of the halving move stay part of the sum.
TEST_F(FloatRewriteTest, HalvesScaledAndNegatedComparesKeepingTheirSum) {
  struct ScaledCase {
    const char* what;
    i8 sumScale;
    bool negatesMove;
    bool merges;
    SCInst* sum = nullptr;
  };
  ScaledCase cases[] = {
      {"the sum doubled", 1, false, true},
      {"the sum at the lowest scale", -3, false, false},
      {"a negated compare halved", 0, true, false},
  };
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  for (ScaledCase& c : cases) {
    SCInst* const halved = Add(Mov, {Add(FSetGt, {a, b})});
    halved->outputScale = -1;
    halved->Operand(1).neg = c.negatesMove;
    c.sum = Add(FAdd, {Op(And, Add(FEq, {a, b}), IntLiteral(FloatBits(0.25f))), halved});
    c.sum->outputScale = c.sumScale;
    Export(c.sum);
  }
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return FloatBits(float(random % 3)); }));
  for (const ScaledCase& c : cases) {
    const bool merged = c.sum->Is(FAdd) && c.sum->outputScale == c.sumScale - 1;
    EXPECT_EQ(merged, c.merges) << c.what << "\n" << PrintUnit(unit);
  }
}

// A masked compare that another instruction also reads keeps its value there when the sum takes the compare.
TEST_F(FloatRewriteTest, AMaskedCompareThatOthersReadKeepsItsValue) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const masked = Op(And, Add(FEq, {a, b}), IntLiteral(FloatBits(0.25f)));
  SCInst* const halved = Add(Mov, {Add(FSetGt, {a, b})});
  halved->outputScale = -1;
  SCInst* const sum = Add(FAdd, {masked, halved});
  Export(sum);
  Export(masked);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return FloatBits(float(random % 3)); }));
  EXPECT_EQ(sum->outputScale, -1) << PrintUnit(unit);
  EXPECT_TRUE(masked->Is(Mov)) << PrintUnit(unit);
}

// A sum that reads one halved compare twice takes the compare twice and keeps its value.
TEST_F(FloatRewriteTest, ASumOfOneScaledCompareTwiceTakesTheCompareTwice) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const masked = Op(And, Add(FEq, {a, b}), IntLiteral(FloatBits(0.25f)));
  SCInst* const halved = Add(Mov, {Add(FSetGt, {a, b})});
  halved->outputScale = -1;
  SCInst* const maskedTwice = Add(FAdd, {masked, masked});
  SCInst* const halvedTwice = Add(FAdd, {halved, halved});
  Export(maskedTwice);
  Export(halvedTwice);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return FloatBits(float(random % 3)); }));
  for (SCInst* const sum : {maskedTwice, halvedTwice}) {
    EXPECT_EQ(sum->outputScale, -1) << PrintUnit(unit);
    EXPECT_EQ(sum->GetSrcDef(1), sum->GetSrcDef(2)) << PrintUnit(unit);
  }
}

// A mask or a halving move that leaves a channel to its previous value hands the sum no compare there.
TEST_F(FloatRewriteTest, HalvesNoSumThatReadsAChannelTheMaskKeeps) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const previous = Input(2);
  SCInst* const masked = Op(And, Add(FEq, {a, b}), IntLiteral(FloatBits(0.25f)));
  SCInst* const halved = Add(Mov, {Add(FSetGt, {a, b})});
  halved->outputScale = -1;
  for (SCInst* const partial : {masked, halved}) {
    partial->mask = ChannelMask(kChannelsX);
    partial->AddExtraSrc(previous);
    partial->SetSwizzle(partial->numSrcs, Swizzle::IdentityOn(~kChannelsX));
  }
  SCInst* const sum = Add(FAdd, {masked, halved});
  sum->mask = ChannelMask(kChannelsX);
  sum->SetSwizzle(1, kYYYY);
  Export(sum);
  const auto someCompares = [](u32 random) { return FloatBits(float(random % 3)); };
  const std::vector<u32> expected = Results(someCompares);
  SimplifyAll();
  EXPECT_EQ(Results(someCompares), expected) << PrintUnit(unit);
  EXPECT_EQ(sum->outputScale, 0) << PrintUnit(unit);
}

TEST_F(FloatRewriteTest, SelectsOnIntegerMasksAndCompares) {
  SCInst* const x = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  const auto select = [&](SCInst* condition) { return Export(Add(Select, {condition, b, c}))->GetSrcDef(1); };
  SCInst* const isZero = select(Op(IEq, x, IntLiteral(0)));
  SCInst* const positive = select(Op(IGt, x, IntLiteral(0)));
  SCInst* const reversed = select(WithLiteral(Add(IGt, {nullptr, x}), 1, IntLiteral(0)));
  SCInst* const mask = Op(UGt, x, IntLiteral(5));
  SCInst* const masked = select(Op(And, mask, IntLiteral(3)));
  SCInst* const toMove = WithLiteral(WithLiteral(Add(Select, {mask}), 2, IntLiteral(0)), 3, IntLiteral(~0u));
  Export(toMove);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) {
    return random % 5 == 0 ? 0 : random % 3 == 0 ? ~random : random;
  }));
  EXPECT_EQ(isZero->GetSrcDef(1), x);
  EXPECT_EQ(isZero->GetSrcDef(2), c);
  EXPECT_TRUE(positive->Is(ISelectGt));
  EXPECT_EQ(reversed->GetSrcDef(1)->Opcode(), IGt);
  EXPECT_EQ(masked->GetSrcDef(1), mask);
  EXPECT_TRUE(toMove->Is(Mov));
}

// A channel that the compare leaves alone holds its previous value: a select on it is no select on a compare.
TEST_F(FloatRewriteTest, SelectsOnAChannelThatTheCompareKeepsStay) {
  SCInst* const x = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  SCInst* const previous = Input(3);
  SCInst* const isZero = WithLiteral(Add(IEq, {x}), 2, IntLiteral(0));
  isZero->mask = ChannelMask(kChannelsX);
  isZero->AddExtraSrc(previous);
  isZero->SetSwizzle(isZero->numSrcs, Swizzle::Identity());
  SCInst* const onCompare = Add(Select, {isZero, b, c});
  SCInst* const onMask = WithLiteral(WithLiteral(Add(Select, {isZero}), 2, IntLiteral(0)), 3, IntLiteral(~0u));
  for (SCInst* const select : {onCompare, onMask}) {
    select->SetSwizzle(1, kYYYY);
    Export(select);
  }
  const std::vector<u32> expected = Results(AnyFloat);
  SimplifyAll();
  EXPECT_EQ(Results(AnyFloat), expected) << PrintUnit(unit);
  for (SCInst* const select : {onCompare, onMask}) EXPECT_EQ(select->GetSrcDef(1), isZero) << PrintUnit(unit);
}

TEST_F(FloatRewriteTest, TakesAMaskComparedWithAllOnesForTheMask) {
  SCInst* const a = Input(0);
  SCInst* const mask = Op(UGe, a, IntLiteral(7));
  SCInst* const all = Export(Op(IEq, mask, IntLiteral(~0u)))->GetSrcDef(1);
  // A float literal of those bits is no mask.
  SCInst* const kept = Export(Op(IEq, mask, {LiteralKind::Float, ~0u}))->GetSrcDef(1);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return random % 11; }));
  EXPECT_TRUE(all->Is(Mov));
  EXPECT_EQ(all->GetSrcDef(1), mask);
  EXPECT_TRUE(kept->Is(IEq));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::MadToAdd), 1u);
}

// The compare as a select on the difference of its sources (an option that no generation has, so called directly).
// Where floats must be exact it is left: a NaN fails every test of the difference and equal infinities give NaN. The
// mask compare keeps its all-ones result.
TEST_F(FloatRewriteTest, ExpandsACompareIntoASelectOnTheDifferenceWhereFloatsMayBeRefactored) {
  std::vector<SCInst*> compares;
  for (const IrOp op : {FSetEq, FSetGt, FSetGe, FSetNe, FMaskGt}) {
    compares.push_back(Export(Add(op, {Input(0), Input(1)}))->GetSrcDef(1));
  }
  const auto expandAll = [&] {
    u32 expanded = 0;
    EXPECT_EQ(compiler->Try([&] {
      for (SCInst* const compare : compares) expanded += ExpandSetCompareToSelect(*compiler, compare);
    }),
              SCError::None);
    return expanded;
  };
  const std::string exact = PrintUnit(unit);
  EXPECT_EQ(expandAll(), 0u);
  EXPECT_EQ(PrintUnit(unit), exact);

  compiler->Options().Set(Option::NonIeeeMath);
  const std::vector<u32> expected = Results(WholeFloat, 64);
  EXPECT_EQ(expandAll(), compares.size());
  EXPECT_EQ(VerifyUnit(unit), "");
  EXPECT_EQ(Results(WholeFloat, 64), expected) << PrintUnit(unit);
  for (const SCInst* const compare : compares) EXPECT_TRUE(compare->Is(FSelectGe));

  // The equal and greater-or-equal masks of bit patterns take one source: there is nothing to subtract.
  for (const IrOp op : {FMaskEq, FMaskGe}) {
    SCInst* const single = Add(op, {Input(0)});
    ASSERT_EQ(compiler->Try([&] { EXPECT_FALSE(ExpandSetCompareToSelect(*compiler, single)); }), SCError::None);
    EXPECT_TRUE(single->Is(op));
  }
}

// The select on the difference is no stand-in for the compare on a NaN, which fails every test of the difference
// (so not-equal and greater give 1.0 where the compare gives 0.0), or on equal infinities, whose difference is NaN
// (so equal and greater-or-equal give 0.0 where the compare gives 1.0). A precise compare is therefore left even under
// non-IEEE math.
TEST_F(FloatRewriteTest, APreciseCompareIsNotExpandedForItsDifferenceDiffersOnNaNsAndInfinities) {
  constexpr auto kSpecial = [](u32 random) {
    constexpr float kFloats[] = {INFINITY, -INFINITY, NAN, 1.0f};
    return FloatBits(kFloats[random % std::size(kFloats)]);
  };
  compiler->Options().Set(Option::NonIeeeMath);
  std::vector<SCInst*> compares;
  for (const IrOp op : {FSetEq, FSetGt, FSetGe, FSetNe}) {
    compares.push_back(Export(Add(op, {Input(0), Input(1)}))->GetSrcDef(1));
    compares.back()->Set(InstFlag::Precise);
  }
  const auto expandAll = [&] {
    u32 expanded = 0;
    EXPECT_EQ(compiler->Try([&] {
      for (SCInst* const compare : compares) expanded += ExpandSetCompareToSelect(*compiler, compare);
    }),
              SCError::None);
    return expanded;
  };
  const std::string precise = PrintUnit(unit);
  const std::vector<u32> expected = Results(kSpecial, 64);
  EXPECT_EQ(expandAll(), 0u);
  EXPECT_EQ(PrintUnit(unit), precise);

  for (SCInst* const compare : compares) compare->Set(InstFlag::Precise, false);
  EXPECT_EQ(expandAll(), compares.size());
  EXPECT_NE(Results(kSpecial, 64), expected) << PrintUnit(unit);
}

TEST_F(FloatRewriteTest, ComparesTheSummandsOfASumWithZero) {
  SCInst* const x = Input(0);
  SCInst* const y = Input(1);
  SCInst* const kill = Add(FKillGt, {Add(FAdd, {x, y})});
  WithLiteral(kill, 2, FloatLiteral(0.0f));
  SCInst* const doubled = Add(FAdd, {x, y});
  doubled->outputScale = 1;
  SCInst* const doubledKill = WithLiteral(Add(FKillGt, {doubled}), 2, FloatLiteral(0.0f));
  SCInst* const halved = Add(FAdd, {x, y});
  halved->outputScale = -1;
  SCInst* const halvedKill = WithLiteral(Add(FKillGt, {halved}), 2, FloatLiteral(0.0f));
  SCInst* const rounded = Add(FAdd, {x, y});
  rounded->modes.rounding = 1;
  SCInst* const roundedKill = WithLiteral(Add(FKillGt, {rounded}), 2, FloatLiteral(0.0f));
  SCInst* const half = Add(FAdd, {x, y});
  half->modes.halfResult = 1;
  SCInst* const halfKill = WithLiteral(Add(FKillGt, {half}), 2, FloatLiteral(0.0f));
  SCInst* const clamped = Add(FAdd, {x, y});
  clamped->Set(InstFlag::Clamp);
  SCInst* const clampedKill = WithLiteral(Add(FKillGe, {clamped}), 2, FloatLiteral(0.0f));
  SCInst* const predicate = WithLiteral(Add(KillNonZero, {Add(FGt, {x, y})}), 2, IntLiteral(0));
  ASSERT_EQ(compiler->Try([&] {
    for (SCInst* const inst : {kill, doubledKill, halvedKill, roundedKill, halfKill, clampedKill, predicate}) {
      SimplifyUse(*compiler, inst, nullptr, 0);
    }
  }),
            SCError::None);
  EXPECT_EQ(kill->GetSrcDef(1), x);
  EXPECT_EQ(kill->GetSrcDef(2), y);
  EXPECT_TRUE(kill->GetSrcNeg(2));
  // Doubled or rounded otherwise, the sum keeps the sign of x + y and is 0 only where x + y is; halved or rounded to
  // half precision, a tiny sum can become 0.
  for (const SCInst* const folded : {doubledKill, roundedKill}) {
    EXPECT_EQ(folded->GetSrcDef(1), x);
    EXPECT_EQ(folded->GetSrcDef(2), y);
    EXPECT_TRUE(folded->GetSrcNeg(2));
  }
  EXPECT_EQ(halvedKill->GetSrcDef(1), halved);
  EXPECT_EQ(halfKill->GetSrcDef(1), half);
  EXPECT_EQ(clampedKill->GetSrcDef(1), clamped);  // Clamped to [0, 1], the sum is never below 0.
  EXPECT_TRUE(predicate->Is(FKillGt));
  EXPECT_EQ(predicate->GetSrcDef(1), x);
}

// x + y op 0 is x op -y for >, >= and !=, a zero on the left giving -x op y; only opposite infinities, whose sum is
// a NaN, compare otherwise. A discard of a sum's bits that are zero tests +0 + +0, whose bits are 0, where +0 and
// -(+0) differ, and -0.0 does not have the bits of 0. The kills have no evaluation here: the forms are checked.
TEST_F(FloatRewriteTest, ComparesTheSummandsOfASumWithZeroButNotItsBits) {
  SCInst* const x = Input(0);
  SCInst* const y = Input(1);
  const auto killOfSum = [&](IrOp kill, LiteralComponent zero) {
    return Export(WithLiteral(Add(kill, {Add(FAdd, {x, y})}), 2, zero))->GetSrcDef(1);
  };
  SCInst* const greater = killOfSum(FKillGt, FloatLiteral(0.0f));
  SCInst* const atLeast = killOfSum(FKillGe, FloatLiteral(0.0f));
  SCInst* const other = killOfSum(FKillNe, FloatLiteral(0.0f));
  SCInst* const bits = killOfSum(KillZero, IntLiteral(0));
  SCInst* const negativeZero = killOfSum(FKillGt, FloatLiteral(-0.0f));
  SCInst* const zeroFirst =
      Export(WithLiteral(Add(FKillGe, {nullptr, Add(FAdd, {x, y})}), 1, FloatLiteral(0.0f)))->GetSrcDef(1);
  ASSERT_EQ(compiler->Try([&] {
    for (SCInst* const inst : {greater, atLeast, other, bits, negativeZero, zeroFirst}) {
      SimplifyUse(*compiler, inst, nullptr, 0);
    }
  }),
            SCError::None);
  for (const SCInst* const kill : {greater, atLeast, other}) {
    EXPECT_EQ(kill->GetSrcDef(1), x) << PrintUnit(unit);
    EXPECT_EQ(kill->GetSrcDef(2), y);
    EXPECT_FALSE(kill->GetSrcNeg(1));
    EXPECT_TRUE(kill->GetSrcNeg(2));
  }
  EXPECT_EQ(zeroFirst->GetSrcDef(1), x);
  EXPECT_TRUE(zeroFirst->GetSrcNeg(1));
  EXPECT_FALSE(zeroFirst->GetSrcNeg(2));
  for (const SCInst* const kill : {bits, negativeZero}) EXPECT_TRUE(kill->GetSrcDef(1)->Is(FAdd)) << PrintUnit(unit);
}

// |mask| is 0 exactly where the mask is, so it is tested as the mask; -mask and -|mask| have their sign bit set
// whatever the compare gave, so the test always holds.
TEST_F(FloatRewriteTest, TestsAMaskCompareAgainstZeroAsThePredicateUnlessTheMaskIsNegated) {
  SCInst* const x = Input(0);
  SCInst* const y = Input(1);
  const auto testOf = [&](bool neg, bool abs) {
    SCInst* const test = WithLiteral(Add(KillNonZero, {Add(FGe, {x, y})}), 2, IntLiteral(0));
    test->Operand(1).neg = neg;
    test->Operand(1).abs = abs;
    return test;
  };
  SCInst* const plain = testOf(false, false);
  SCInst* const absolute = testOf(false, true);
  SCInst* const negated = testOf(true, false);
  SCInst* const negatedAbsolute = testOf(true, true);
  ASSERT_EQ(compiler->Try([&] {
    for (SCInst* const inst : {plain, absolute, negated, negatedAbsolute}) SimplifyUse(*compiler, inst, nullptr, 0);
  }),
            SCError::None);
  for (const SCInst* const test : {plain, absolute}) {
    EXPECT_TRUE(test->Is(FKillGe)) << PrintUnit(unit);
    EXPECT_EQ(test->GetSrcDef(1), x);
    EXPECT_EQ(test->GetSrcDef(2), y);
    EXPECT_FALSE(test->HasSrcModifier(1) || test->HasSrcModifier(2));
  }
  for (const SCInst* const test : {negated, negatedAbsolute}) EXPECT_TRUE(test->Is(KillNonZero)) << PrintUnit(unit);
}

TEST_F(FloatRewriteTest, PullsAScalarFactorOutOfADotProductThatReadsTheProductSwizzled) {
  // dot3((v * s.x).yzx, w) is s.x * dot3(v.yzx, w).
  SCInst* const v = Input(0);
  SCInst* const s = Input(1);
  SCInst* const w = Input(2);
  SCInst* const product = Mul(v, s);
  product->SetSwizzle(2, kXXXX);
  SCInst* const dot = Add(Dot3Legacy, {product, w});
  dot->SetSwizzle(1, Swizzle(kY, kZ, kX, kW));
  dot->mask = ChannelMask(kChannelsX);
  Export(dot);
  // The product is rounded once where each channel's was: strict floats keep it.
  ASSERT_EQ(compiler->Try([&] { EXPECT_FALSE(HoistScalarFactorFromDot(*compiler, dot)); }), SCError::None);
  ASSERT_TRUE(dot->Is(Dot3Legacy));
  compiler->Options().Set(Option::NonIeeeMath);
  ASSERT_EQ(compiler->Try([&] { EXPECT_TRUE(HoistScalarFactorFromDot(*compiler, dot)); }), SCError::None);
  EXPECT_EQ(VerifyUnit(unit), "");
  // The interpreter does not evaluate dot products: the form is checked.
  ASSERT_TRUE(dot->Is(FMulLegacy));
  ASSERT_TRUE(product->Is(Dot3Legacy));
  EXPECT_EQ(product->GetSrcDef(1), v);
  EXPECT_EQ(product->GetSrcDef(2), w);
  EXPECT_EQ(product->GetSwizzle(1), Swizzle(kY, kZ, kX, kW)) << PrintUnit(unit);
  EXPECT_EQ(product->GetSwizzle(2), Swizzle::Identity());
  EXPECT_EQ(dot->GetSrcDef(1), product);
  EXPECT_EQ(dot->GetSrcDef(2), s);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::ScalarFactor), 1u);
}

// A dot product that the program marks precise is computed as written, even where other floats may be regrouped:
// neither the scalar factor nor the length is taken out of it.
TEST_F(FloatRewriteTest, APreciseDotProductKeepsItsForm) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const v = Input(0);
  SCInst* const s = Input(1);
  SCInst* const product = Mul(v, s);
  product->SetSwizzle(2, kXXXX);
  SCInst* const scaled = Add(Dot3Legacy, {product, Input(2)});
  scaled->mask = ChannelMask(kChannelsX);
  SCInst* const square = Add(Dot3Legacy, {v, v});
  square->mask = ChannelMask(kChannelsX);
  SCInst* const rsq = Add(RsqClamp, {square});
  rsq->mask = ChannelMask(kChannelsX);
  rsq->SetSwizzle(1, kXXXX);
  SCInst* const normal = Add(FMulLegacy, {v, rsq});
  normal->SetSwizzle(2, kXXXX);
  SCInst* const length = Add(Dot3Legacy, {v, normal});
  length->mask = ChannelMask(kChannelsX);
  Export(scaled);
  Export(length);
  // The option of the scalar factor is on for no generation, so that rewrite is asked directly. The interpreter does
  // not evaluate dot products: the forms are checked.
  for (const bool precise : {true, false}) {
    scaled->Set(InstFlag::Precise, precise);
    length->Set(InstFlag::Precise, precise);
    ASSERT_EQ(compiler->Try([&] { EXPECT_EQ(HoistScalarFactorFromDot(*compiler, scaled), !precise); }), SCError::None);
    SimplifyAll();
    EXPECT_EQ(VerifyUnit(unit), "");
    EXPECT_EQ(scaled->Is(Dot3Legacy), precise) << PrintUnit(unit);
    EXPECT_EQ(length->Is(Dot3Legacy), precise) << PrintUnit(unit);
  }
}

// Their options are on for no generation, so the rewrites are asked directly. The interpreter does not evaluate dot
// products: the forms are checked.
TEST_F(FloatRewriteTest, SumsThreeChannelsOfOneValueAsADotProduct) {
  // (y.x + y.y) + y.z is dot3(y.xyz, 1).
  SCInst* const y = Input(0);
  const auto sumOfChannels = [&](bool negatesLast, bool negatesPair, bool absOfPair) {
    SCInst* const pair = Add(FAdd, {y, y});
    pair->mask = ChannelMask(kChannelsX);
    pair->SetSwizzle(2, kYYYY);
    SCInst* const sum = Add(FAdd, {pair, y});
    sum->mask = ChannelMask(ChannelSet::Of(kW));
    sum->SetSwizzle(1, kXXXX);
    sum->SetSwizzle(2, kZZZZ);
    sum->Operand(2).neg = negatesLast;  // y.x + y.y - y.z is no sum of one sign.
    sum->Operand(1).neg = negatesPair;  // Nor is -(y.x + y.y) + y.z, nor |y.x + y.y| + y.z a sum at all.
    sum->Operand(1).abs = absOfPair;
    Export(sum);
    return sum;
  };
  SCInst* const sum = sumOfChannels(false, false, false);
  SCInst* const mixed = sumOfChannels(true, false, false);
  SCInst* const pairNegated = sumOfChannels(false, true, false);
  SCInst* const pairAbs = sumOfChannels(false, false, true);
  // A pair that leaves the channel the sum reads to its previous value sums nothing there.
  SCInst* const keptChannel = sumOfChannels(false, false, false);
  SCInst* const keepingPair = keptChannel->GetSrcDef(1);
  keepingPair->AddExtraSrc(y);
  keepingPair->SetSwizzle(keepingPair->numSrcs, Swizzle::IdentityOn(~kChannelsX));
  keptChannel->SetSwizzle(1, kYYYY);
  ASSERT_EQ(compiler->Try([&] {
    EXPECT_TRUE(ChannelSumAsDot3(*compiler, sum));
    EXPECT_FALSE(ChannelSumAsDot3(*compiler, mixed));
    EXPECT_FALSE(ChannelSumAsDot3(*compiler, pairNegated));
    EXPECT_FALSE(ChannelSumAsDot3(*compiler, pairAbs));
    EXPECT_FALSE(ChannelSumAsDot3(*compiler, keptChannel));
  }),
            SCError::None);
  EXPECT_EQ(VerifyUnit(unit), "");
  ASSERT_TRUE(sum->Is(Dot3Legacy));
  EXPECT_EQ(sum->GetSrcDef(1), y);
  EXPECT_EQ(sum->GetSwizzle(1), Swizzle(kX, kY, kZ, Swizzle::kUnused));
  EXPECT_EQ(LiteralOf(sum, 2), 1.0f);
  EXPECT_EQ(Count(FAdd), 8u) << PrintUnit(unit);  // The pair of the sum is gone; the other sums keep their own.
  EXPECT_TRUE(mixed->Is(FAdd));
}

TEST_F(FloatRewriteTest, AddsADotProductReadThroughOneChannelInTheDotProduct) {
  SCInst* const v = Input(0);
  SCInst* const w = Input(1);
  SCInst* const a = Input(2);
  const auto dotPlus = [&](Swizzle addendRead) {
    SCInst* const dot = Add(Dot3Legacy, {v, w});
    dot->SetSwizzle(2, Swizzle(kZ, kY, kX, kW));
    SCInst* const sum = Add(FAdd, {a, dot});
    sum->SetSwizzle(1, addendRead);
    sum->SetSwizzle(2, kXXXX);
    Export(sum);
    return sum;
  };
  SCInst* const sum = dotPlus(Swizzle(kY, Swizzle::kUnused, kY, kY));
  SCInst* const spread = dotPlus(Swizzle::Identity());  // The addend differs by channel.
  ASSERT_EQ(compiler->Try([&] {
    EXPECT_TRUE(FuseDot3Add(*compiler, sum));
    EXPECT_FALSE(FuseDot3Add(*compiler, spread));
  }),
            SCError::None);
  EXPECT_EQ(VerifyUnit(unit), "");
  ASSERT_TRUE(sum->Is(Op159));
  EXPECT_EQ(sum->GetSrcDef(1), v);
  EXPECT_EQ(sum->GetSrcDef(2), w);
  EXPECT_EQ(sum->GetSwizzle(2), Swizzle(kZ, kY, kX, kW));
  EXPECT_EQ(sum->GetSrcDef(3), a);
  EXPECT_EQ(sum->GetSwizzle(3), kYYYY);
  EXPECT_EQ(Count(Dot3Legacy), 1u);
  EXPECT_TRUE(spread->Is(FAdd));
}

// dot3(w, w * rsq(dot3(w, w))) is dot3(w, w) * rsq(dot3(w, w)) where floats may be regrouped: each term of the first
// rounds twice.
// The rewrites of the float selects. Their options are on for no generation, so they are asked directly.
class FloatSelectTest : public FloatRewriteTest {
 protected:
  SCInst* Select(IrOp op, SCInst* condition, SCInst* a, SCInst* b) {
    return Export(Add(op, {condition, a, b}))->GetSrcDef(1);
  }

  template <typename Rewrite>
  bool Rewrites(Rewrite rewrite, SCInst* inst) {
    bool rewrote = false;
    EXPECT_EQ(compiler->Try([&] { rewrote = rewrite(inst); }), SCError::None);
    return rewrote;
  }
};

// a == 0 ? b : c is -|a| >= 0 ? b : c; a > 0 ? b : c is -a >= 0 ? c : b, but a NaN a takes c in the first and b in
// the second, so only where floats need not be exact.
TEST_F(FloatSelectTest, SelectsOnEqualAndGreaterBecomeSelectsOnGreaterOrEqual) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  SCInst* const equal = Select(FSelectEq, a, b, c);
  SCInst* const greater = Select(FSelectGt, a, b, c);
  const auto toGreaterOrEqual = [&](SCInst* inst) { return SelectToGreaterOrEqual(*compiler, inst); };
  const std::vector<u32> expected = Results(AnyFloat);
  EXPECT_TRUE(Rewrites(toGreaterOrEqual, equal));
  EXPECT_FALSE(Rewrites(toGreaterOrEqual, greater));
  EXPECT_EQ(Results(AnyFloat), expected) << PrintUnit(unit);
  ASSERT_TRUE(equal->Is(FSelectGe));
  EXPECT_TRUE(equal->GetSrcNeg(1) && equal->GetSrcAbs(1));
  EXPECT_EQ(equal->GetSrcDef(2), b);

  compiler->Options().Set(Option::NonIeeeMath);
  const std::vector<u32> numbers = Results(WholeFloat);
  EXPECT_TRUE(Rewrites(toGreaterOrEqual, greater));
  EXPECT_EQ(Results(WholeFloat), numbers) << PrintUnit(unit);
  ASSERT_TRUE(greater->Is(FSelectGe));
  EXPECT_TRUE(greater->GetSrcNeg(1));
  EXPECT_EQ(greater->GetSrcDef(2), c);
  EXPECT_EQ(greater->GetSrcDef(3), b);
}

TEST_F(FloatSelectTest, ASelectOnALiteralBecomesAMoveOfTheValueThatAllWrittenChannelsChoose) {
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  const auto onLiteral = [&](ChannelSet written, float x, float y) {
    SCInst* const select = Select(FSelectGe, nullptr, b, c);
    select->SetSrcLiteralF32(1, x, y, 2.0f, 0.0f);
    select->mask = ChannelMask(written);
    return select;
  };
  SCInst* const chosen = onLiteral(ChannelSet::Of(kX, kZ), 1.0f, -1.0f);  // 1 >= 0 and 2 >= 0
  SCInst* const split = onLiteral(kChannelsXY, 1.0f, -1.0f);
  SCInst* const notANumber = onLiteral(kChannelsXY, NAN, 5.0f);
  EXPECT_TRUE(Rewrites(FoldSelectOnLiteralCondition, chosen));
  EXPECT_FALSE(Rewrites(FoldSelectOnLiteralCondition, split));
  EXPECT_FALSE(Rewrites(FoldSelectOnLiteralCondition, notANumber));
  EXPECT_TRUE(chosen->Is(Mov));
  EXPECT_EQ(chosen->GetSrcDef(1), b);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::LiteralCondition), 1u);
  EXPECT_EQ(VerifyUnit(unit), "");
}

// x >= 0 ? x : -x is |x| and -x >= 0 ? x : -x is -|x|, but for the sign of a zero (-0 gives -0 in the first, +0
// gives +0 in the second): only where floats need not be exact.
TEST_F(FloatSelectTest, ASelectOfAValueAndItsNegationOnItsSignIsItsAbsoluteValueWhereFloatsMayBeRefactored) {
  SCInst* const x = Input(0);
  const auto signSelect = [&](bool negatedCondition) {
    SCInst* const select = Select(FSelectGe, x, x, x);
    select->Operand(1).neg = negatedCondition;
    select->Operand(3).neg = true;
    return select;
  };
  SCInst* const absolute = signSelect(false);  // x >= 0 ? x : -x
  SCInst* const negative = signSelect(true);   // -x >= 0 ? x : -x
  SCInst* const other = Select(FSelectGe, x, x, Input(1));
  const auto toAbs = [&](SCInst* inst) { return SelectToAbs(*compiler, inst); };
  EXPECT_FALSE(Rewrites(toAbs, absolute));
  EXPECT_FALSE(Rewrites(toAbs, negative));
  compiler->Options().Set(Option::NonIeeeMath);
  const auto nonZero = [](u32 random) { return FloatBits(float(random % 8) - 3.5f); };
  const std::vector<u32> expected = Results(nonZero);
  EXPECT_TRUE(Rewrites(toAbs, absolute));
  EXPECT_TRUE(Rewrites(toAbs, negative));
  EXPECT_FALSE(Rewrites(toAbs, other));
  EXPECT_EQ(Results(nonZero), expected) << PrintUnit(unit);
  for (SCInst* const inst : {absolute, negative}) {
    EXPECT_TRUE(inst->Is(Mov));
    EXPECT_TRUE(inst->GetSrcAbs(1));
  }
  EXPECT_FALSE(absolute->GetSrcNeg(1));
  EXPECT_TRUE(negative->GetSrcNeg(1));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::AbsoluteValue), 2u);
}

// 0.5 - x >= 0 ? b : c, written as -x + 0.5 or as -(x - 0.5), is the select on x > 0.5 with b and c exchanged;
// x + 0.5 >= 0 is no such test.
TEST_F(FloatSelectTest, ASelectOnAHalfLessAValueIsASelectOnTheValueAboveAHalf) {
  SCInst* const x = Input(0);
  const auto halfSelect = [&](bool negatedSum, bool negatedValue) {
    SCInst* const sum = Op(FAdd, x, FloatLiteral(0.5f));
    sum->Operand(1).neg = negatedValue;
    sum->Operand(2).neg = negatedSum;
    SCInst* const select = Select(FSelectGe, sum, Input(1), Input(2));
    select->Operand(1).neg = negatedSum;
    return select;
  };
  SCInst* const written = halfSelect(false, true);
  SCInst* const negated = halfSelect(true, false);
  SCInst* const above = halfSelect(false, false);
  EXPECT_TRUE(Rewrites(SelectOfHalfOffsetToCnd, written));
  EXPECT_TRUE(Rewrites(SelectOfHalfOffsetToCnd, negated));
  EXPECT_FALSE(Rewrites(SelectOfHalfOffsetToCnd, above));
  EXPECT_EQ(VerifyUnit(unit), "");
  // Op154 has no evaluation here: the forms are checked.
  for (SCInst* const inst : {written, negated}) {
    ASSERT_TRUE(inst->Is(Op154)) << PrintUnit(unit);
    EXPECT_EQ(inst->GetSrcDef(1), x);
    EXPECT_FALSE(inst->GetSrcNeg(1));
    EXPECT_EQ(inst->GetSrcDef(2)->RegisterInput().number, 2u);
  }
}

// A select on a select of two literals: a move where both literals choose alike, else a select on the inner
// condition. A clamp on the inner select makes -1 a 0.
TEST_F(FloatSelectTest, ASelectOnASelectOfLiteralsFollowsTheInnerCondition) {
  SCInst* const t = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  const auto nested = [&](float k2, float k3, bool clamp) {
    SCInst* const inner = WithLiteral(WithLiteral(Add(FSelectGe, {t}), 2, FloatLiteral(k2)), 3, FloatLiteral(k3));
    inner->Set(InstFlag::Clamp, clamp);
    return Select(FSelectGe, inner, b, c);
  };
  SCInst* const follows = nested(1.0f, -1.0f, false);
  SCInst* const swapped = nested(-1.0f, 1.0f, false);
  SCInst* const constant = nested(1.0f, 2.0f, false);
  SCInst* const clamped = nested(1.0f, -1.0f, true);
  const std::vector<u32> expected = Results(AnyFloat);
  for (SCInst* const inst : {follows, swapped, constant, clamped}) EXPECT_TRUE(Rewrites(FoldNestedSelect, inst));
  EXPECT_EQ(Results(AnyFloat), expected) << PrintUnit(unit);
  EXPECT_EQ(VerifyUnit(unit), "");
  EXPECT_EQ(follows->GetSrcDef(1), t);
  EXPECT_EQ(follows->GetSrcDef(2), b);
  EXPECT_EQ(swapped->GetSrcDef(2), c);
  for (SCInst* const inst : {constant, clamped}) {
    EXPECT_TRUE(inst->Is(Mov));
    EXPECT_EQ(inst->GetSrcDef(1), b);
  }
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::NestedSelect), 4u);
}

// Once the compiler's budget of select folds is spent, neither a select of selects nor a select on a half less a
// value is rewritten.
TEST_F(FloatSelectTest, SelectFoldsStopWhenTheBudgetIsSpent) {
  compiler->limits.selectFolds = 1;
  SCInst* const t = Input(0);
  const auto nested = [&] {
    SCInst* const inner = WithLiteral(WithLiteral(Add(FSelectGe, {t}), 2, FloatLiteral(1.0f)), 3, FloatLiteral(-1.0f));
    return Select(FSelectGe, inner, Input(1), Input(2));
  };
  SCInst* const first = nested();
  SCInst* const second = nested();
  SCInst* const sum = Op(FAdd, t, FloatLiteral(0.5f));
  sum->Operand(1).neg = true;
  SCInst* const half = Select(FSelectGe, sum, Input(1), Input(2));
  EXPECT_TRUE(Rewrites(FoldNestedSelect, first));
  EXPECT_FALSE(Rewrites(FoldNestedSelect, second));
  EXPECT_FALSE(Rewrites(SelectOfHalfOffsetToCnd, half));
  compiler->limits.selectFolds = SCLimits::kUnlimited;
  EXPECT_TRUE(Rewrites(FoldNestedSelect, second));
  EXPECT_TRUE(Rewrites(SelectOfHalfOffsetToCnd, half));
}

TEST_F(FloatRewriteTest, MakesALengthOfANormalisedDotProductWhereFloatsMayBeRegrouped) {
  SCInst* const w = Input(0);
  SCInst* const square = Add(Dot3Legacy, {w, w});
  square->mask = ChannelMask(kChannelsX);
  SCInst* const rsq = Add(RsqClamp, {square});
  rsq->mask = ChannelMask(kChannelsX);
  rsq->SetSwizzle(1, kXXXX);
  SCInst* const normal = Add(FMulLegacy, {w, rsq});
  normal->SetSwizzle(2, kXXXX);
  SCInst* const length = Add(Dot3Legacy, {w, normal});
  length->mask = ChannelMask(kChannelsX);
  Export(length);
  // The interpreter does not evaluate dot products: the form is checked.
  SimplifyAll();
  EXPECT_TRUE(length->Is(Dot3Legacy)) << PrintUnit(unit);
  compiler->Options().Set(Option::NonIeeeMath);
  ASSERT_TRUE(SimplifyAll());
  EXPECT_EQ(VerifyUnit(unit), "");
  EXPECT_TRUE(length->Is(FMulLegacy));
  EXPECT_EQ(length->GetSrcDef(1), square);
  EXPECT_EQ(length->GetSrcDef(2), rsq);
}

}  // namespace
}  // namespace qor::sc
