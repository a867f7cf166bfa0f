// Multiplies, multiply-adds, powers, bit-field extracts and array addresses after their at-use rewrites.
#include <cmath>

#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Without -0, whose sign a product with the zero rule does not keep.
u32 SomeFloat(u32 random) {
  constexpr float kFloats[] = {0.0f, 1.0f, -2.0f, 0.5f, 3.0f, -0.75f, INFINITY, NAN};
  return FloatBits(kFloats[random % std::size(kFloats)]);
}

u32 PositiveFloat(u32 random) { return FloatBits(float(random % 7 + 1) / 2); }

class MultiplyRewriteTest : public GroupedFixture {};

TEST_F(MultiplyRewriteTest, MakesAMultiplyAddOfAProductWithASumOfOne) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const a = Input(0);
  SCInst* const y = Input(1);
  // a * (y - 1) = a * y - a
  SCInst* const product = Export(Add(FMulLegacy, {a, Op(FAdd, y, FloatLiteral(-1.0f))}))->GetSrcDef(1);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return FloatBits(float(random % 9) - 4); }));
  EXPECT_TRUE(product->Is(FMadLegacy));
  EXPECT_EQ(product->GetSrcDef(2), y);
  EXPECT_EQ(product->GetSrcDef(3), a);
  EXPECT_TRUE(product->GetSrcNeg(3));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::MulOfAddOne), 1u);
}

TEST_F(MultiplyRewriteTest, TurnsAMultiplyAddByOneIntoAnAddition) {
  SCInst* const a = Input(0);
  SCInst* const c = Input(1);
  SCInst* const byOne = Export(WithLiteral(Add(FMadLegacy, {a, nullptr, c}), 2, FloatLiteral(1.0f)))->GetSrcDef(1);
  // 2 * (a + 0.5) stays a multiply-add.
  SCInst* const doubled = WithLiteral(WithLiteral(Add(FMadLegacy, {a}), 2, FloatLiteral(1.0f)), 3, FloatLiteral(0.5f));
  doubled->outputScale = 1;
  Export(doubled);
  ASSERT_TRUE(RewritesKeepingResults(SomeFloat));
  EXPECT_TRUE(byOne->Is(FAdd));
  EXPECT_TRUE(doubled->Is(FMadLegacy));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::MadToAdd), 1u);
}

TEST_F(MultiplyRewriteTest, HalvesADifference) {
  SCInst* const x = Input(0);
  SCInst* const y = Input(1);
  // (x + y) * 0.5 - x = 0.5 * (y - x), but for infinities and rounding; (x + y) * 0.5 + x is not rewritten.
  SCInst* const half = WithLiteral(Add(FMadLegacy, {Add(FAdd, {x, y}), nullptr, x}), 2, FloatLiteral(0.5f));
  half->Operand(3).neg = true;
  SCInst* const kept = WithLiteral(Add(FMadLegacy, {Add(FAdd, {x, y}), nullptr, x}), 2, FloatLiteral(0.5f));
  Export(half);
  Export(kept);
  const auto smallInteger = [](u32 random) { return FloatBits(float(random % 9) - 4); };
  ASSERT_TRUE(RewritesKeepingResults(smallInteger));
  EXPECT_TRUE(half->Is(FAdd));
  EXPECT_EQ(half->outputScale, -1);
  EXPECT_TRUE(kept->Is(FMadLegacy));

  // Where floats may be regrouped the factor of the other moves into the sum's result scale.
  compiler->Options().Set(Option::NonIeeeMath);
  ASSERT_TRUE(RewritesKeepingResults(smallInteger));
  EXPECT_TRUE(kept->Is(FAdd));
}

// A sum that writes an indexed register past the start of its range is not taken into the halved difference.
TEST_F(MultiplyRewriteTest, HalvesNoDifferenceOfASumWrittenToAnIndexedRegisterPastItsBase) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const x = Input(0);
  SCInst* const y = Input(1);
  const auto halfDifference = [&](SCInst* sum) {
    SCInst* const half = WithLiteral(Add(FMadLegacy, {sum, nullptr, x}), 2, FloatLiteral(0.5f));
    half->Operand(3).neg = true;
    Export(half);
    return half;
  };
  SCInst* const plain = halfDifference(Add(FAdd, {x, y}));
  SCInst* const indexedSum = Add(FAdd, {x, y});
  SCIlSymbol* const indexed = unit.symbols.GetOrCreate(RegType::TempLoopIndexed, 3);
  indexed->indexBase = 4;
  indexedSum->SetDst(indexed, indexedSum->mask);
  SCInst* const kept = halfDifference(indexedSum);
  ASSERT_EQ(compiler->Try([&] {
    EXPECT_TRUE(MadOfHalfSumToAdd(plain));
    EXPECT_FALSE(MadOfHalfSumToAdd(kept));
  }),
            SCError::None);
  EXPECT_TRUE(plain->Is(FAdd));
  EXPECT_EQ(plain->outputScale, -1);
  EXPECT_TRUE(kept->Is(FMadLegacy));
}

// exp2(a) * exp2(b) -> exp2(a + b), which rounds the sum where the product was rounded, under strict floats too.
TEST_F(MultiplyRewriteTest, JoinsAProductOfExponentials) {
  SCInst* const powers[2] = {Add(Exp2, {Input(0)}), Add(Exp2, {Input(1)})};
  for (SCInst* const power : powers) power->mask = ChannelMask(ChannelSet::Of(kW));
  SCInst* const product = Add(FMulLegacy, {powers[0], powers[1]});
  product->mask = ChannelMask(ChannelSet::Of(kW));
  product->Set(InstFlag::Precise);
  Export(product);
  ASSERT_EQ(compiler->Try([&] { EXPECT_TRUE(MulOfExp2ToExp2OfAdd(product)); }), SCError::None);
  ASSERT_TRUE(product->Is(Exp2)) << PrintUnit(unit);
  EXPECT_TRUE(product->GetSrcDef(1)->Is(FAdd));
  EXPECT_EQ(VerifyUnit(unit), "");
}

// s * dot3(v, 1) is dot3(v, s.yyy_), and dot4 keeps s.yyyy, under strict floats too: the products round where the
// product of the sum rounded. Its option is on for no generation, so the rewrite is asked directly.
// The interpreter does not evaluate dot products: the forms are checked.
TEST_F(MultiplyRewriteTest, FoldsAScalarIntoADotProductWithOnes) {
  SCInst* const v = Input(0);
  SCInst* const t = Input(1);
  const auto scaledSum = [&](IrOp dot) {
    SCInst* const sum = WithLiteral(Add(dot, {v}), 2, FloatLiteral(1.0f));
    SCInst* const product = Add(FMulLegacy, {t, sum});
    product->SetSwizzle(1, kYYYY);
    Export(product);
    return product;
  };
  SCInst* const three = scaledSum(Dot3Legacy);
  SCInst* const four = scaledSum(Dot4Legacy);
  ASSERT_EQ(compiler->Try([&] {
    EXPECT_TRUE(FoldScalarIntoUnitDot(three));
    EXPECT_TRUE(FoldScalarIntoUnitDot(four));
  }),
            SCError::None);
  EXPECT_EQ(VerifyUnit(unit), "");
  ASSERT_TRUE(three->Is(Dot3Legacy));
  EXPECT_EQ(three->GetSrcDef(1), t);
  EXPECT_EQ(three->GetSwizzle(1), Swizzle(kY, kY, kY, Swizzle::kUnused));
  EXPECT_EQ(three->GetSrcDef(2), v);
  ASSERT_TRUE(four->Is(Dot4Legacy));
  EXPECT_EQ(four->GetSwizzle(1), kYYYY);
  EXPECT_EQ(Count(FMulLegacy), 0u);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::ScalarIntoDot), 2u);
}

// a.x*b.x + a.y*b.y in one channel is dp2add(a.xy, b.xy, 0), whichever way round the second product reads its pair,
// and a.z*b.z added to that dp2add is dp3(a.xyz, b.xyz); a product of other values stays. The option of both is valid
// for no generation, so the rewrites are asked directly.
TEST_F(MultiplyRewriteTest, SumsProductsOfOneChannelAsDotProducts) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  const auto inX = [](SCInst* inst, Swizzle read) {
    inst->mask = ChannelMask(kChannelsX);
    for (const u32 k : {1u, 2u}) inst->SetSwizzle(k, read);
    return inst;
  };
  const auto madOf = [&](SCInst* addend) { return Export(inX(Add(FMadLegacy, {a, b, addend}), kXXXX))->GetSrcDef(1); };
  SCInst* const direct = madOf(inX(Add(FMulLegacy, {a, b}), kYYYY));
  SCInst* const crosswise = madOf(inX(Add(FMulLegacy, {b, a}), kYYYY));
  SCInst* const other = madOf(inX(Add(FMulLegacy, {a, Input(2)}), kYYYY));
  SCInst* const pair = inX(WithLiteral(Add(Dot2AddLegacy, {a, b}), 3, FloatLiteral(0.0f)),
                           Swizzle(kX, kY, Swizzle::kUnused, Swizzle::kUnused));
  SCInst* const three = madOf(pair);
  three->SetSwizzle(1, kZZZZ);
  three->SetSwizzle(2, kZZZZ);
  const auto smallInteger = [](u32 random) { return FloatBits(float(random % 7) - 3); };
  const std::vector<u32> expected = Results(smallInteger);
  ASSERT_EQ(compiler->Try([&] {
    EXPECT_TRUE(MadOfMulToDp2Add(direct));
    EXPECT_TRUE(MadOfMulToDp2Add(crosswise));
    EXPECT_FALSE(MadOfMulToDp2Add(other));
    EXPECT_FALSE(MadOfDp2AddToDp3(direct));
    EXPECT_TRUE(MadOfDp2AddToDp3(three));
  }),
            SCError::None);
  EXPECT_EQ(VerifyUnit(unit), "");
  EXPECT_EQ(Results(smallInteger), expected) << PrintUnit(unit);
  EXPECT_TRUE(direct->Is(Dot2AddLegacy));
  EXPECT_TRUE(crosswise->Is(Dot2AddLegacy));
  EXPECT_TRUE(other->Is(FMadLegacy));
  EXPECT_TRUE(three->Is(Dot3Legacy));
  EXPECT_EQ(Count(FMulLegacy), 1u);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::MadToDp2Add), 2u);
}

TEST_F(MultiplyRewriteTest, MovesAPowerOfTwoFactorIntoTheDefinition) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const a = Add(FAdd, {Input(0), Input(1)});
  SCInst* const mad =
      Export(WithLiteral(Add(FMadLegacy, {a, nullptr, Input(2)}), 2, FloatLiteral(-4.0f)))->GetSrcDef(1);
  ASSERT_TRUE(RewritesKeepingResults(PositiveFloat));
  EXPECT_TRUE(mad->Is(FAdd));
  EXPECT_EQ(a->outputScale, 2);
  EXPECT_TRUE(mad->GetSrcNeg(1));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::MadPowerOfTwo), 1u);
}

// Non-IEEE math opens the regrouping even for a precise instruction, which honouring the shader's refactoring flag
// does not.
TEST_F(MultiplyRewriteTest, RegroupsAPreciseMultiplyAddOnlyUnderNonIeeeMath) {
  compiler->Options().Set(Option::HonourRefactoringFlag);
  compiler->shader.allowsRefactoring = true;
  SCInst* const a = Add(FAdd, {Input(0), Input(1)});
  SCInst* const mad = WithLiteral(Add(FMadLegacy, {a, nullptr, Input(2)}), 2, FloatLiteral(4.0f));
  mad->Set(InstFlag::Precise);
  Export(mad);
  EXPECT_FALSE(SimplifyAll());
  EXPECT_TRUE(mad->Is(FMadLegacy));
  compiler->Options().Set(Option::NonIeeeMath);
  ASSERT_TRUE(RewritesKeepingResults(PositiveFloat));
  EXPECT_TRUE(mad->Is(FAdd)) << PrintUnit(unit);
  EXPECT_EQ(a->outputScale, 2);
}

// The multiply-add's product is regrouped with the multiply below it as a chain of products, the addend kept: the
// literals of 3 * (x * 2) + c become one. Where the product then reads only literals it stays a multiply-add, as
// the multiply-add has no fold of literals of its own.
TEST_F(MultiplyRewriteTest, RegroupsTheProductOfAMultiplyAddWithTheMultiplyBelow) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const x = Input(0);
  SCInst* const c = Input(1);
  SCInst* const mad =
      WithLiteral(Add(FMadLegacy, {nullptr, Op(FMulLegacy, x, FloatLiteral(2.0f)), c}), 1, FloatLiteral(3.0f));
  Export(mad);
  SCInst* const literals = WithLiteral(
      Add(FMadLegacy, {nullptr, WithLiteral(Op(FMulLegacy, nullptr, FloatLiteral(4.0f)), 1, FloatLiteral(3.0f)), c}), 1,
      FloatLiteral(2.0f));
  Export(literals);
  ASSERT_TRUE(RewritesKeepingResults(PositiveFloat));
  ASSERT_TRUE(mad->Is(FMadLegacy)) << PrintUnit(unit);
  EXPECT_EQ(mad->GetSrcDef(3), c);
  EXPECT_EQ(Count(FMulLegacy), 0u) << PrintUnit(unit);
  EXPECT_TRUE(literals->Is(FMadLegacy)) << PrintUnit(unit);
  EXPECT_EQ(literals->GetSrcDef(3), c);
}

TEST_F(MultiplyRewriteTest, RewritesPowersWithSmallExponents) {
  struct Case {
    float exponent;
    IrOp expected;  // None: left alone.
  };
  const Case cases[] = {{0.0f, Mov}, {1.0f, Mov}, {2.0f, FMulLegacy}, {4.0f, FMulLegacy}, {0.5f, Sqrt}, {3.0f, None}};
  SCInst* const x = Input(0);
  std::vector<SCInst*> powers;
  for (const Case& c : cases) {
    SCInst* const log = Add(Log2Clamp, {x});
    log->mask = ChannelMask(kChannelsX);
    log->SetSwizzle(1, kYYYY);
    SCInst* const scaled = Op(FMulLegacy, log, FloatLiteral(c.exponent));
    scaled->mask = ChannelMask(kChannelsX);
    scaled->SetSwizzle(1, kXXXX);
    SCInst* const power = Add(Exp2, {scaled});
    power->mask = ChannelMask(kChannelsX);
    power->SetSwizzle(1, kXXXX);
    powers.push_back(Export(power)->GetSrcDef(1));
  }
  ASSERT_TRUE(RewritesKeepingResults(PositiveFloat));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].exponent);
    EXPECT_EQ(powers[i]->Opcode(), cases[i].expected == None ? Exp2 : cases[i].expected);
  }
}

// The product writes only y; the x that the exponential reads is the product's previous value, no power at all.
TEST_F(MultiplyRewriteTest, LeavesAnExponentialOfAChannelThatTheProductKeeps) {
  SCInst* const x = Input(0);
  SCInst* const previous = Input(1);
  SCInst* const log = Add(Log2Clamp, {x});
  log->mask = ChannelMask(kChannelsX);
  SCInst* const scaled = Op(FMulLegacy, log, FloatLiteral(2.0f));
  scaled->mask = ChannelMask(ChannelSet::Of(kY));
  scaled->SetSwizzle(1, kXXXX);
  scaled->AddExtraSrc(previous);
  scaled->SetSwizzle(scaled->numSrcs, Swizzle::Identity());
  SCInst* const power = Add(Exp2, {scaled});
  power->mask = ChannelMask(kChannelsX);
  power->SetSwizzle(1, kXXXX);
  Export(power);
  const std::vector<u32> expected = Results(PositiveFloat);
  SimplifyAll();
  EXPECT_EQ(Results(PositiveFloat), expected) << PrintUnit(unit);
  EXPECT_TRUE(power->Is(Exp2));
}

// exp2(y * log2(base)) written in x, then in y over it, with y a register whose value is not known: the result lists
// the register, in the stages whose results keep such registers.
class VariablePowerTest : public GroupedFixture, public testing::WithParamInterface<SCStage> {
 protected:
  VariablePowerTest() : GroupedFixture(GetParam()) {}

  static constexpr i32 kExponentRegister = 7;

  SCInst* PowerOf(SCInst* log, SCInst* exponent, u32 channel) {
    SCInst* const product = Add(FMulLegacy, {log, exponent});
    product->mask = ChannelMask(ChannelSet::Of(channel));
    product->SetSwizzle(1, kXXXX);
    product->SetSwizzle(2, kYYYY);  // A channel that the literal leaves unknown.
    SCInst* const power = Add(Exp2, {product});
    power->mask = product->mask;
    power->SetSwizzle(1, Swizzle::Replicate(channel));
    return power;
  }
};

TEST_P(VariablePowerTest, ListsTheRegisterOfAnExponentThatIsNotKnown) {
  SCInst* const log = Add(Log2Clamp, {Input(0)});
  log->mask = ChannelMask(kChannelsX);
  SCInst* const exponent = SCCreateInst(unit, Literal);
  exponent->Dst().regNum = kExponentRegister;
  exponent->Literal().defined = kChannelsX;
  body->AppendInst(exponent);
  SCInst* const first = PowerOf(log, exponent, kX);
  SCInst* const second = PowerOf(log, exponent, kY);
  second->AddExtraSrc(first);
  second->SetSwizzle(second->numSrcs, Swizzle::Identity());
  SCInst* const user = Export(second);
  ASSERT_EQ(compiler->Try([&] { SimplifyUse(*compiler, second, user, 1); }), SCError::None);
  EXPECT_TRUE(second->Is(Exp2));
  const SCRegisterUsage& usage = compiler->Result().usage;
  const bool kept = GetParam() != SCStage::Domain;
  EXPECT_EQ(usage.variablePowerCount, kept ? 1u : 0u);
  EXPECT_EQ(usage.variablePowerRegisters.Has(kExponentRegister), kept);
}

INSTANTIATE_TEST_SUITE_P(Stages, VariablePowerTest, testing::Values(SCStage::Pixel, SCStage::Compute, SCStage::Domain));

TEST_F(MultiplyRewriteTest, FoldsAShiftIntoABitFieldExtract) {
  SCInst* const x = Input(0);
  const auto extract = [&](IrOp op, SCInst* value, u32 offset, u32 width) {
    return Export(WithLiteral(WithLiteral(Add(op, {value}), 2, IntLiteral(offset)), 3, IntLiteral(width)))
        ->GetSrcDef(1);
  };
  SCInst* const signedField = extract(IBitExtract, Op(IShr, x, IntLiteral(8)), 4, 12);
  SCInst* const tooWide = extract(IBitExtract, Op(IShr, x, IntLiteral(20)), 8, 8);
  SCInst* const exact = extract(UBitExtract, Op(UShr, x, IntLiteral(20)), 8, 4);
  SCInst* const throughMove = extract(UBitExtract, Add(Mov, {Op(UShr, x, IntLiteral(4))}), 1, 7);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_EQ(signedField->GetSrcDef(1), x);
  EXPECT_EQ(signedField->GetSrcLiteral(2, kAllChannels)->value, 12u);
  EXPECT_NE(tooWide->GetSrcDef(1), x);
  EXPECT_EQ(exact->GetSrcLiteral(2, kAllChannels)->value, 28u);
  EXPECT_EQ(throughMove->GetSrcDef(1), x);
}

// Positions that read the constant 0 or 1 in place of the shift keep their offsets, in the signed and the unsigned
// extract alike. The interpreter does not read constant selectors: the form is checked.
TEST_F(MultiplyRewriteTest, FoldsAShiftIntoAnExtractThatReadsConstantsElsewhere) {
  for (const auto& [extract, shift] : {std::pair{IBitExtract, IShr}, std::pair{UBitExtract, UShr}}) {
    SCOPED_TRACE(extract == IBitExtract ? "signed" : "unsigned");
    SCInst* const x = Input(0);
    SCInst* const field =
        WithLiteral(WithLiteral(Add(extract, {Op(shift, x, IntLiteral(8))}), 2, IntLiteral(20)), 3, IntLiteral(4));
    field->SetSwizzle(1, Swizzle(kX, Swizzle::kOne, Swizzle::kZero, Swizzle::kOne));
    Export(field);
    ASSERT_EQ(compiler->Try([&] { SimplifyUse(*compiler, field, nullptr, 0); }), SCError::None);
    EXPECT_EQ(field->GetSrcDef(1), x);
    EXPECT_EQ(field->GetSwizzle(1), Swizzle(kX, Swizzle::kOne, Swizzle::kZero, Swizzle::kOne));
    EXPECT_EQ(field->GetSrcLiteral(2, kChannelsX)->value, 28u);
    EXPECT_EQ(field->GetSrcLiteral(2, ChannelSet::Of(kY))->value, 20u);
  }
}

// The move reads y of a shift that writes only x: that y is the shift's previous value.
TEST_F(MultiplyRewriteTest, FoldsNoShiftThatLeavesTheChannelAlone) {
  SCInst* const x = Input(0);
  SCInst* const previous = Input(1);
  SCInst* const shift = Op(UShr, x, IntLiteral(4));
  shift->mask = ChannelMask(kChannelsX);
  shift->AddExtraSrc(previous);
  shift->SetSwizzle(shift->numSrcs, Swizzle::Identity());
  SCInst* const move = Add(Mov, {shift});
  move->SetSwizzle(1, kYYYY);
  SCInst* const field = WithLiteral(WithLiteral(Add(UBitExtract, {move}), 2, IntLiteral(1)), 3, IntLiteral(7));
  Export(field);
  const std::vector<u32> expected = Results();
  SimplifyAll();
  EXPECT_EQ(Results(), expected) << PrintUnit(unit);
  EXPECT_EQ(field->GetSrcDef(1), move);
}

TEST_F(MultiplyRewriteTest, FoldsALiteralOfTheAddressIntoTheOffset) {
  compiler->Options().Set(Option::SimplifyAddresses);
  SCInst* const r = Input(0);
  r->Set(InstFlag::DstIsSymbol);  // The value of a program's register.
  const auto address = [&](u32 offset) {
    SCInst* const sum = Op(IAdd, r, IntLiteral(offset));
    sum->SetSwizzle(1, kXXXX);
    SCInst* const load = Add(LoadArray, {Input(1), sum});
    load->SetSwizzle(2, kXXXX);
    return load;
  };
  SCInst* const load = address(16);
  SCInst* const negative = address(u32(-4));
  SCInst* const negatedBase = address(8);  // The register's value is not what the sum adds.
  negatedBase->GetSrcDef(2)->Operand(1).neg = true;
  ASSERT_EQ(compiler->Try([&] {
    for (SCInst* const inst : {load, negative, negatedBase}) SimplifyUse(*compiler, inst, nullptr, 0);
  }),
            SCError::None);
  EXPECT_EQ(load->GetSrcDef(2), r);
  EXPECT_EQ(load->Memory().offsetType, RegType::LoadStoreOffset);
  EXPECT_EQ(load->Memory().offset, 16u);
  EXPECT_TRUE(negative->GetSrcDef(2)->Is(IAdd));
  EXPECT_TRUE(negatedBase->GetSrcDef(2)->Is(IAdd));
}

// A move that negates, scales or keeps the channel from its previous value is no copy of the address.
TEST_F(MultiplyRewriteTest, ReadsAnAddressThroughPlainMovesOnly) {
  compiler->Options().Set(Option::SimplifyAddresses);
  SCInst* const previous = Input(1);
  SCInst* const r = Add(IAdd, {Input(0), Input(3)});
  SCInst* const negated = Add(Mov, {r});
  negated->Operand(1).neg = true;
  SCInst* const scaled = Add(Mov, {r});
  scaled->outputScale = 1;
  SCInst* const partial = Add(Mov, {r});
  partial->mask = ChannelMask(ChannelSet::Of(kY));
  partial->AddExtraSrc(previous);
  partial->SetSwizzle(partial->numSrcs, Swizzle::Identity());
  SCInst* const plain = Add(Mov, {r});
  std::vector<SCInst*> loads;
  for (SCInst* const move : {negated, scaled, partial, plain}) {
    loads.push_back(Add(LoadArray, {Input(2), move}));
    loads.back()->SetSwizzle(2, kXXXX);
  }
  ASSERT_EQ(compiler->Try([&] {
    for (SCInst* const load : loads) PreSimplifyInst(*compiler, load);
  }),
            SCError::None);
  EXPECT_EQ(loads[0]->GetSrcDef(2), negated);
  EXPECT_EQ(loads[1]->GetSrcDef(2), scaled);
  EXPECT_EQ(loads[2]->GetSrcDef(2), partial);
  EXPECT_EQ(loads[3]->GetSrcDef(2), r);
}

// An address in y of an addition, read through a move: the addition is to keep only the address, in x, so each of its
// other readers must read that channel alone, in every position, and then reads x in each.
TEST_F(MultiplyRewriteTest, MovesAnAddressIntoXOnlyWhereTheAdditionsReadersFollow) {
  compiler->Options().Set(Option::SimplifyAddresses);
  struct Chain {
    SCInst* sum;
    SCInst* load;
  };
  const auto chain = [&](Swizzle otherRead) {
    SCInst* const value = Add(IAdd, {Input(0), Input(3)});
    value->SetSwizzle(1, kYYYY);
    value->SetSwizzle(2, kYYYY);
    SCInst* const sum = Op(IAdd, value, IntLiteral(16));
    sum->SetSwizzle(1, kYYYY);
    SCInst* const move = Add(Mov, {sum});
    move->SetSwizzle(1, kYYYY);
    SCInst* const load = Add(LoadArray, {Input(2), move});
    load->SetSwizzle(2, kXXXX);
    SCInst* const other = Add(IAdd, {sum, Input(1)});
    other->SetSwizzle(1, otherRead);
    Export(load);
    Export(other);
    return Chain{sum, load};
  };
  const Chain anotherChannel = chain(kZZZZ);
  const Chain sameChannel = chain(kYYYY);
  const std::vector<u32> expected = Results();
  ASSERT_EQ(compiler->Try([&] {
    for (const Chain& each : {anotherChannel, sameChannel}) PreSimplifyInst(*compiler, each.load);
  }),
            SCError::None);
  EXPECT_EQ(VerifyUnit(unit), "");
  EXPECT_EQ(Results(), expected) << PrintUnit(unit);
  EXPECT_NE(anotherChannel.load->GetSrcDef(2), anotherChannel.sum);
  EXPECT_EQ(sameChannel.load->GetSrcDef(2), sameChannel.sum);
}

}  // namespace
}  // namespace qor::sc
