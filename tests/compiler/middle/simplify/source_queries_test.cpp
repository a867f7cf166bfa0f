// The questions that the simplifiers ask of an instruction's sources: whether two carry one value, which constant a
// source carries in the positions that its opcode reads, and which channel of a definition holds a value.
#include <gtest/gtest.h>

#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/constant_folding.h"
#include "compiler/middle/simplify/rules/rules.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr std::optional<u32> kNone = std::nullopt;

class SourceQueries : public UnitFixture {
 protected:
  SourceQueries() : UnitFixture(SCStage::Compute, 13) { EnterSsaForm(); }

  // A value that nothing is known about, in the channels that `channels` names.
  SCInst* Value(ChannelSet channels = kAllChannels) {
    SCInst* const value = Add(Mov, {Add(RegisterInput)});
    value->mask = channels;
    return value;
  }

  SCInst* Constants(std::array<u32, kNumChannels> values) {
    SCInst* const move = Add(Mov);
    ConstantVector constants;
    for (const u32 channel : kAllChannels) constants.Set(channel, values[channel]);
    SetSrcConstants(move, 1, constants);
    return move;
  }

  // An instruction of `op` whose source `k` holds `values` and whose other fixed sources are values nothing is known
  // of.
  SCInst* WithConstantsIn(IrOp op, u32 k, std::array<u32, kNumChannels> values) {
    SCInst* const inst = Add(op);
    for (const u32 s : inst->FixedSrcs()) inst->SetSrcDef(s, s == k ? Constants(values) : Value());
    return inst;
  }
};

// Values are equal in a position when both are known and equal, modifiers included: a constant's apply to its bits,
// another value's must match.
TEST_F(SourceQueries, SourcesCarryOneValueWhenTheirNumbersAndModifiersAgree) {
  struct Row {
    const char* name;
    bool sameValue;
    Swizzle a, b;
    bool negateA;
    bool equal;
  };
  const Row rows[] = {
      {"one value", true, Swizzle::Replicate(kX), Swizzle::Replicate(kX), false, true},
      {"another channel", true, Swizzle::Replicate(kX), Swizzle::Replicate(kY), false, false},
      {"two values", false, Swizzle::Replicate(kX), Swizzle::Replicate(kX), false, false},
      {"no value in either", true, Swizzle::Replicate(kZ), Swizzle::Replicate(kZ), false, false},
      {"one negated", true, Swizzle::Replicate(kX), Swizzle::Replicate(kX), true, false},
  };
  for (const Row& row : rows) {
    SCInst* const a = Value(ChannelSet::Of(kX, kY));
    SCInst* const add = Add(FAdd, {a, row.sameValue ? a : Value(ChannelSet::Of(kX, kY))});
    add->SetSwizzle(1, row.a);
    add->SetSwizzle(2, row.b);
    add->Operand(1).neg = row.negateA;
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, add);
    EXPECT_EQ(context.SrcChannelsEqual(kX, 1, 2), row.equal) << row.name;
  }

  // -(2.0) and -2.0 are one constant.
  SCInst* const add = Add(FAdd, {Constants({FloatBits(2.0f), 0, 0, 0}), Constants({FloatBits(-2.0f), 0, 0, 0})});
  add->Operand(1).neg = true;
  SCValueNumbering numbering(unit);
  EXPECT_TRUE(SCSimplifyContext(numbering, add).SrcChannelsEqual(kX, 1, 2));
}

// The constant of a source is the one that it carries in every position that the opcode reads: the written channels of
// a per-channel operation, the layout's channels of a dot product, the one channel of a scalar operation. A source
// that the instruction reads nowhere carries none.
TEST_F(SourceQueries, ASourceCarriesTheConstantOfThePositionsThatItsOpcodeReads) {
  constexpr u32 a = 5, b = 7;
  struct Row {
    IrOp op;
    u32 k;
    ChannelSet written;
    std::array<u32, kNumChannels> values;
    std::optional<u32> constant;
  };
  const Row rows[] = {
      {FAdd, 1, kChannelsXY, {a, a, b, b}, a},         {FAdd, 1, kAllChannels, {a, a, b, b}, kNone},
      {FAdd, 1, ChannelSet(), {a, a, a, a}, kNone},    {Dot4Legacy, 1, kChannelsX, {a, a, a, b}, kNone},
      {Dot4Legacy, 2, kChannelsX, {a, a, a, a}, a},    {Dot3Legacy, 1, kChannelsX, {a, a, a, b}, a},
      {Dot2AddLegacy, 2, kChannelsX, {a, a, b, b}, a}, {Dot2AddLegacy, 3, kChannelsX, {b, b, a, b}, a},
      {Exp2, 1, ChannelSet::Of(kY), {b, b, b, a}, a},  {IMul, 1, ChannelSet::Of(kZ), {b, b, b, a}, a},
      {IMul, 2, ChannelSet::Of(kZ), {a, b, b, b}, a},
  };
  for (const Row& row : rows) {
    SCInst* const inst = WithConstantsIn(row.op, row.k, row.values);
    inst->mask = row.written;
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, inst);
    EXPECT_EQ(GetUniformSrcConstant(context, row.k, inst->GetSrcChannelUsage(row.k)), row.constant)
        << PrintInst(inst) << " source " << row.k;
  }
}

// A dot product reads from a source the constant of all its terms: x to w of the legacy four-component product and of
// opcode 23, x to z of the three-component one, x and y of the factors of the two-component product with an addend,
// whose addend gives z. No other opcode has such a constant, whatever its source holds.
TEST_F(SourceQueries, ADotProductReadsOneConstantFromEachTermOfASource) {
  constexpr u32 a = 5, b = 7;
  struct Row {
    IrOp op;
    u32 k;
    std::array<u32, kNumChannels> values;
    std::optional<u32> constant;
  };
  const Row rows[] = {
      {Dot4Legacy, 1, {a, a, a, a}, a},
      {Dot4Legacy, 2, {a, a, a, b}, kNone},
      {Op23, 1, {a, a, a, a}, a},
      {Dot3Legacy, 1, {a, a, a, b}, a},
      {Dot3Legacy, 2, {a, b, a, a}, kNone},
      {Dot2AddLegacy, 1, {a, a, b, b}, a},
      {Dot2AddLegacy, 2, {a, b, a, a}, kNone},
      {Dot2AddLegacy, 3, {b, b, a, b}, a},
      {Dot4, 1, {a, a, a, a}, kNone},
      {FMulLegacy, 1, {a, a, a, a}, kNone},
  };
  for (const Row& row : rows) {
    SCInst* const inst = WithConstantsIn(row.op, row.k, row.values);
    inst->mask = kChannelsX;
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, inst);
    EXPECT_EQ(GetDotSrcConstant(context, row.k), row.constant) << PrintInst(inst) << " source " << row.k;
  }
}

// The channel read of a source is x, whatever the channels written, or, with the scalar layout, w of the first source
// and x of the second.
TEST_F(SourceQueries, TheScalarConstantOfASourceIsTheOneReadForChannelX) {
  constexpr u32 a = 5, b = 7;
  struct Row {
    IrOp op;
    u32 k;
    ChannelSet written;
    std::array<u32, kNumChannels> values;
    std::optional<u32> constant;
  };
  const Row rows[] = {
      {FAdd, 1, ChannelSet::Of(kY), {a, b, b, b}, a}, {FAdd, 2, kAllChannels, {b, a, a, a}, b},
      {IMul, 1, ChannelSet::Of(kZ), {b, b, b, a}, a}, {IMul, 2, ChannelSet::Of(kZ), {a, b, b, b}, a},
      {Exp2, 1, kChannelsX, {a, a, a, b}, b},
  };
  for (const Row& row : rows) {
    SCInst* const inst = WithConstantsIn(row.op, row.k, row.values);
    inst->mask = row.written;
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, inst);
    EXPECT_EQ(GetScalarSrcConstant(context, row.k), row.constant) << PrintInst(inst) << " source " << row.k;
  }
}

// The two opcodes of the lighting coefficients; the one that is not the three-source form never folds.
TEST_F(SourceQueries, TheLightingCoefficientsHaveTwoOpcodesOfWhichOneFolds) {
  for (const IrOp op : {Lit, Op30, MulLit, FMulLegacy, Dot2AddLegacy}) {
    EXPECT_EQ(IsLitOpcode(op), op == Lit || op == Op30) << u32(op);
  }
  SCInst* const coefficients = Add(Op30, {Constants({0, 0, 0, 0}), Constants({0, 0, 0, 0})});
  SCValueNumbering numbering(unit);
  EXPECT_TRUE(FoldConstants(SCSimplifyContext(numbering, coefficients)).known.Empty());
}

// A still virtual temporary is an ordinary value that no hardware register holds yet.
TEST_F(SourceQueries, AVirtualTemporaryIsAValueOfItsOwnInNoHardwareRegister) {
  struct Row {
    const char* name;
    InstFlag flag;
    bool isVirtual;
  };
  const Row rows[] = {
      {"a value", InstFlag::Live, true},
      {"in a hardware register", InstFlag::TargetDstReg, false},
      {"pinned", InstFlag::PinnedDst, false},
      {"no register", InstFlag::NoRegister, false},
  };
  for (const Row& row : rows) {
    SCInst* const value = Value();
    value->Set(InstFlag::DstIsSymbol);
    value->Set(row.flag);
    EXPECT_EQ(value->HasVirtualTempDst(), row.isVirtual) << row.name;
    EXPECT_EQ(value->IsFlaggedTypeDst(), row.flag != InstFlag::PinnedDst && row.flag != InstFlag::NoRegister)
        << row.name;
  }
}

// A source has a value where the instruction reads it: in every channel written, or at the one position of the first
// two sources of a scalar operation. A third source of a scalar operation, and an instruction that writes nothing, ask
// nothing of it.
TEST_F(SourceQueries, ASourceHasAValueInThePositionsThatItsOpcodeReads) {
  constexpr u32 a = 5, b = 7;
  struct Row {
    IrOp op;
    u32 k;
    ChannelSet written;
    std::array<u32, kNumChannels> values;
    bool has;
  };
  const Row rows[] = {
      {FAdd, 1, kChannelsXY, {a, a, b, b}, true},        {FAdd, 2, kAllChannels, {a, a, b, b}, false},
      {FAdd, 1, ChannelSet(), {b, b, b, b}, true},       {IMul, 1, ChannelSet::Of(kZ), {b, b, b, a}, true},
      {IMul, 2, ChannelSet::Of(kZ), {a, b, b, b}, true}, {IMul, 1, ChannelSet::Of(kZ), {a, a, a, b}, false},
      {MulLit, 3, kChannelsX, {b, b, b, b}, true},
  };
  for (const Row& row : rows) {
    SCInst* const inst = WithConstantsIn(row.op, row.k, row.values);
    inst->mask = row.written;
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, inst);
    EXPECT_EQ(SrcHasValue(context, numbering.Table().GetConstant(a), row.k), row.has)
        << PrintInst(inst) << " source " << row.k;
  }
}

// The lighting coefficients read x, y and w of a lone source, and x, y and w of the first, second and third of three.
TEST_F(SourceQueries, TheLightingCoefficientsReadOneConstantFromEachSource) {
  constexpr u32 a = 5, b = 7;
  struct Row {
    IrOp op;
    u32 numSrcs;
    u32 k;
    std::array<u32, kNumChannels> values;
    std::optional<u32> constant;
  };
  const Row rows[] = {
      {Lit, 3, 1, {a, b, b, b}, a},      {Lit, 3, 2, {b, a, b, b}, a}, {Lit, 3, 3, {b, b, b, a}, a},
      {Lit, 3, 3, {a, a, a, b}, b},      {Lit, 1, 1, {a, a, b, a}, a}, {Lit, 1, 1, {a, b, a, a}, kNone},
      {FAdd, 2, 1, {a, a, a, a}, kNone},
  };
  for (const Row& row : rows) {
    SCInst* const inst = WithConstantsIn(row.op, row.k, row.values);
    inst->numSrcs = row.numSrcs;
    inst->mask = kAllChannels;
    SCValueNumbering numbering(unit);
    const SCSimplifyContext context(numbering, inst);
    EXPECT_EQ(GetLitSrcConstant(context, row.k), row.constant) << PrintInst(inst) << " source " << row.k;
  }
}

// A source read as -z of (7, 2, 2) carries -2 everywhere: the first channel that holds it, y, is read in all four.
TEST_F(SourceQueries, TheChannelThatHoldsAValueIsFoundWithTheSourcesModifiers) {
  SCInst* const def = Constants({FloatBits(7.0f), FloatBits(2.0f), FloatBits(2.0f), 0});
  def->mask = kChannelsXYZ;
  SCInst* const add = Add(FAdd, {def, Value()});
  add->SetSwizzle(1, Swizzle::Replicate(kZ));
  add->Operand(1).neg = true;
  SCValueNumbering numbering(unit);
  SCSimplifyContext context(numbering, add);
  CanonicalizeSrcSwizzles(context);
  EXPECT_EQ(add->GetSwizzle(1), Swizzle::Replicate(kY));
}

// Two negations of the factors of a product cancel; one stays, and so do those of a sum.
TEST_F(SourceQueries, TwoNegatedFactorsOfAProductCancel) {
  struct Row {
    IrOp op;
    bool negateSecond;
    bool cancels;
  };
  const Row rows[] = {
      {FMulLegacy, true, true}, {FMadLegacy, true, true}, {Dot3Legacy, true, true}, {Dot4Legacy, true, true},
      {FMul, true, true},       {FMad, true, true},       {FMul, false, false},     {FAdd, true, false},
  };
  for (const Row& row : rows) {
    SCInst* const inst = Add(row.op);
    for (const u32 k : inst->FixedSrcs()) inst->SetSrcDef(k, Value());
    inst->Operand(1).neg = true;
    inst->Operand(2).neg = row.negateSecond;
    CancelDoubleNegation(inst);
    EXPECT_EQ(!inst->GetSrcNeg(1) && !inst->GetSrcNeg(2), row.cancels) << PrintInst(inst);
    EXPECT_EQ(inst->GetSrcNeg(1), !row.cancels) << PrintInst(inst);
  }
}

}  // namespace
}  // namespace qor::sc
