// The evaluator on instructions whose sources are immediates, against results worked out by hand.
#include <gmock/gmock.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <map>
#include <random>
#include <tuple>

#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

struct Case {
  MachineOp op;
  std::vector<u64> srcs;     // 8-byte immediates where the opcode reads 8 bytes.
  std::optional<u64> value;  // Empty: refused.
  std::optional<bool> condition = std::nullopt;
  SCCompareCond compare = SCCompareCond::False;
  bool clamp = false;
};

class EvaluatorTest : public testing::Test, public test::MachineIrFixture {
 protected:
  explicit EvaluatorTest(u32 generation = 15) : MachineIrFixture(generation) {}

  SCMachineInst* Build(const Case& c) {
    SCMachineInst* const inst = Create(c.op);
    for (u32 i = 0; i < c.srcs.size(); ++i) {
      const u32 size = inst->GetSrcSize(i) == 8 ? 8 : 4;
      inst->SetSrcImmediate(i, c.srcs[i], size);
    }
    if (auto* vopc = inst->As<SCMachineInstVopc>()) vopc->condition = c.compare;
    if (auto* sopc = inst->As<SCMachineInstSopc>()) sopc->condition = c.compare;
    if (SCMachineInstValu* valu = inst->AsValu()) valu->clamp = c.clamp;
    return inst;
  }

  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOpcodeEvaluator evaluator(isa);
      SCMachineInst* const inst = Build(c);
      const bool folded = evaluator.FoldConstantInstruction(*inst);
      SCOPED_TRACE(std::string(inst->Info().name));
      ASSERT_EQ(folded, c.value.has_value());
      if (!folded) continue;
      const u64 mask = inst->GetDstSize() == 8 || inst->IsCompare() ? ~u64{0} : 0xFFFFFFFF;
      EXPECT_EQ(evaluator.Result().value & mask, *c.value) << std::hex << evaluator.Result().value;
      if (c.condition) {
        EXPECT_EQ(evaluator.Result().condition, *c.condition);
      }
    }
  }
};

TEST_F(EvaluatorTest, ScalarAluFollowsTheHardwareRules) {
  Check({
      {SAddI32, {0x7FFFFFFF, 1}, 0x80000000, true},
      {SSubI32, {0x80000000, 1}, 0x7FFFFFFF, true},
      {SLshlB32, {1, 32}, 1, true},
      {SLshlB64, {1, 64}, 1, true},
      {SAshrI32, {0x80000000, 31}, 0xFFFFFFFF},
      {SBfeI32, {0x80, 0x00080000}, 0xFFFFFF80, true},
      {SBfeI32, {0x80, 0}, 0, false},
      {SBfmB64, {40, 8}, 0x0000FFFFFFFFFF00},
      {SDivI32, {0x80000000, 0xFFFFFFFF}, 0x7FFFFFFF},
      {SModU32, {5, 0}, 0xFFFFFFFF},
      {SLshl4AddU32, {0x10000000, 0}, 0, true},
      {SFlbitI32, {0}, 0xFFFFFFFF},
      {SFlbitI32, {0xFFFFFFFF}, 0xFFFFFFFF},
      {SFlbitI32, {1}, 31},
      {SFlbitI32B32, {1}, 31},
      {SFf0I32B32, {0xFFFFFFFF}, 0xFFFFFFFF},
      {SWqmB32, {0x00010200}, 0x000F0F00},
      {SMinI32, {7, 7}, 7, false},
      {SCmpU32, {0xFFFFFFFF, 1}, 0, true, SCCompareCond::Gt},
      {SCmpI32, {0xFFFFFFFF, 1}, 0, false, SCCompareCond::Gt},
      {SCmpI32, {1, 2}, std::nullopt, std::nullopt, SCCompareCond::Ne},
      {SBitset0B32, {1}, std::nullopt},
  });
}

TEST_F(EvaluatorTest, VectorIntegerOpcodes) {
  Check({
      {VAddCoU32, {0xFFFFFFFF, 1}, 0xFFFFFFFF, true, SCCompareCond::False, true},
      {VAddCoU32, {0xFFFFFFFF, 1}, 0, true},
      {VDivI32, {7, 0}, 0x7FFFFFFF},
      {VDivI32, {u32(-7), 0}, 0x80000000},
      {VModI32, {0x80000000, 0xFFFFFFFF}, 0},
      {VDivU32, {7, 0}, 0xFFFFFFFF},
      {VMadI32I16, {0xFFFF, 2, 0}, u32(-2)},
      {VMadU32U16, {0xFFFF, 2, 0}, 0x1FFFE},
      {VMin3I16, {3, 1, 5}, 1},
      {VMed3I32, {3, 1, 5}, 3},
      {VLshlB32, {1, 33}, 2},
      {VLshlB16, {1, 17}, 2},
      {VPermB32, {0, 0x00008011, 0x0C0D0800}, 0x00FFFF11},
      {VSadU8, {0x01020304, 0x04030201, 0}, 8},
      {VMbcntLoU32B32, {1, 2}, std::nullopt},
      // The clamp of the second family saturates the adds without a carry out too, and only the low half of a
      // 16-bit sum of differences.
      {VAddU32, {0xFFFFFFFF, 1}, 0xFFFFFFFF, std::nullopt, SCCompareCond::False, true},
      {VAddU32, {0xFFFFFFFF, 1}, 0},
      {VSubU32, {1, 2}, 0, std::nullopt, SCCompareCond::False, true},
      {VSubU32, {1, 2}, 0xFFFFFFFF},
      {VSadU16, {0, 0x00010001, 0xFFFFFFFF}, 0x0000FFFF, std::nullopt, SCCompareCond::False, true},
      {VSadU16, {0, 0x00010001, 0xFFFFFFFF}, 0x00000001},
      {VSadU16, {0, 0xFFFFFFFF, 0xFFFFFFFF}, 0x0001FFFF, std::nullopt, SCCompareCond::False, true},
      {VSadU16, {0, 0x00010001, 5}, 7, std::nullopt, SCCompareCond::False, true},
      {VCndmaskB32, {~u64{0}, 1, 2}, 2},
      {VCndmaskB32, {0, 1, 2}, 1},
      {VCndmaskB32, {1, 1, 2}, std::nullopt},
  });
}

// The first family's hardware ignores the clamp bit of integer results, so a clamped sum of differences or add with a
// carry out folds to the wrapped result; the adds without a carry out and the 24-bit multiplies saturate all the same,
// because the compiler builds their clamp where the hardware has none.
class FirstFamilyEvaluatorTest : public EvaluatorTest, public testing::WithParamInterface<u32> {
 protected:
  FirstFamilyEvaluatorTest() : EvaluatorTest(GetParam()) {}
};

TEST_P(FirstFamilyEvaluatorTest, IntegerClampSaturatesOnlyWhereTheCompilerBuildsIt) {
  constexpr auto kNone = std::nullopt;
  constexpr auto kNoCompare = SCCompareCond::False;
  Check({
      {VAddU32, {0xFFFFFFFF, 1}, 0xFFFFFFFF, kNone, kNoCompare, true},
      {VSubU32, {1, 2}, 0, kNone, kNoCompare, true},
      {VSubrevU32, {2, 1}, 0, kNone, kNoCompare, true},
      {VAddI32, {0x7FFFFFFF, 1}, 0x7FFFFFFF, kNone, kNoCompare, true},
      {VSubI32, {0x80000000, 1}, 0x80000000, kNone, kNoCompare, true},
      {VMulU32U24, {0xFFFFFF, 0xFFFFFF}, 0xFFFFFFFF, kNone, kNoCompare, true},
      {VMulI32I24, {0x800000, 0x800000}, 0x7FFFFFFF, kNone, kNoCompare, true},
      {VMadU32U24, {0xFFFFFF, 0xFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF, kNone, kNoCompare, true},
      {VMadI32I24, {0x800000, 0x7FFFFF, 0xFFFFFFFF}, 0x80000000, kNone, kNoCompare, true},
      {VAddCoU32, {0xFFFFFFFF, 1}, 0, true, kNoCompare, true},
      {VSadU16, {0, 0x00010001, 0xFFFFFFFF}, 0x00000001, kNone, kNoCompare, true},
      {VSadU8, {0, 0xFFFFFFFF, 0xFFFFFFFF}, 0x3FB, kNone, kNoCompare, true},
  });
}

INSTANTIATE_TEST_SUITE_P(Generations, FirstFamilyEvaluatorTest, testing::Values(13u, 14u));

// A single or a double is classified as the instruction reads it: a denormal that its mode flushes is a zero, and
// where NaNs are strict a signaling NaN is classified as the quiet NaN it becomes. A half is classified as its bits
// stand, whatever the mode.
TEST_F(EvaluatorTest, ClassTestsClassifyTheOperandAsTheModeReadsIt) {
  constexpr u64 kSignaling = 1 << 0, kQuiet = 1 << 1, kNegativeDenormal = 1 << 4, kNegativeZero = 1 << 5,
                kPositiveZero = 1 << 6, kPositiveDenormal = 1 << 7;
  using enum DenormMode;
  struct ClassCase {
    MachineOp op;
    u64 value;
    DenormMode mode;
    bool strictNans;
    u64 classes;  // The one class of the value.
  };
  SCShaderResultBuilder builder(compiler);
  compiler->shader.builder = &builder;
  builder.ieeeMode = true;
  for (const auto& [op, value, mode, strictNans, classes] : {
           ClassCase{VCmpClassF32, 0x00000001, Flush, false, kPositiveZero},
           {VCmpClassF32, 0x80000001, FlushDstKeepSrc, false, kNegativeDenormal},
           {VCmpClassF32, 0x80000001, KeepDstFlushSrc, false, kNegativeZero},
           {VCmpClassF64, 0x0000000000000001, Flush, false, kPositiveZero},
           {VCmpClassF64, 0x0000000000000001, Keep, false, kPositiveDenormal},
           {VCmpClassF16, 0x0001, Flush, false, kPositiveDenormal},
           {VCmpClassF32, 0x7F800001, Keep, false, kSignaling},
           {VCmpClassF32, 0x7F800001, Keep, true, kQuiet},
           {VCmpClassF64, 0x7FF0000000000001, Keep, false, kSignaling},
           {VCmpClassF64, 0x7FF0000000000001, Keep, true, kQuiet},
           {VCmpClassF16, 0x7C01, Keep, true, kSignaling},
       }) {
    builder.restrictsRewrites = !strictNans;
    for (const u64 mask : {classes, ~classes & 0x3FF}) {
      SCMachineInst* const inst = Build({op, {value, mask}, 0, std::nullopt, SCCompareCond::Class});
      inst->AsValu()->denormMode = mode;
      SCOpcodeEvaluator evaluator(isa);
      SCOPED_TRACE(std::string(inst->Info().name) + " of " + std::to_string(value) + ", mask " + std::to_string(mask));
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
      EXPECT_EQ(evaluator.Result().condition, mask == classes);
    }
  }
  compiler->shader.builder = nullptr;
}

TEST_F(EvaluatorTest, VectorFloatOpcodes) {
  Check({
      {VAddF32, {0x80000000, 0x80000000}, 0x80000000},
      {VAddF32, {0x80000000, 0}, 0},
      {VSubrevF32, {0x3F800000, 0x40400000}, 0x40000000},
      {VTrigPreopF64, {0x3FF0000000000000, 0}, 0x3FE45F306DC9C882},  // 2/pi, truncated to 53 bits.
      {VTrigPreopF64, {0x3FF0000000000000, 1}, 0x3C94A7F09D5F47D4},
      {VCvtI32F64, {0xC1E0000000200000}, 0x80000000},
      {VCvtI32F64, {0x41E0000000000000}, 0x7FFFFFFF},
      {VCvtU32F32, {0xCF800000}, 0},
      {VCvtI32F32, {0xCF000001}, 0x80000000},
      {VSqrtIeeeF32, {0xBF800000}, 0x7FC00000},
      // The scaled fused multiply-add moves a single by 2^64 and a double by 2^128, as the scale did.
      {VDivFmasF32, {0x3F800000, 0x3F800000, 0, ~u64{0}}, 0x1F800000},
      {VDivFmasF64, {0x3FF0000000000000, 0x3FF0000000000000, 0, ~u64{0}}, 0x37F0000000000000},
      {VDivFmasF64, {0x3FF0000000000000, 0x3FF0000000000000, 0x4010000000000000, ~u64{0}}, 0x4814000000000000},
      {VCmpF32, {0x7FC00000, 0}, ~u64{0} * 0, false, SCCompareCond::Lg},
      {VCmpF32, {0x7FC00000, 0}, ~u64{0}, true, SCCompareCond::Nlg},
  });
}

// The scale of a division's numerator or denominator, with denormals kept: a quotient too large to refine scales only
// the denominator, even a denormal one; short of that a denormal denominator scales whichever value it is given; a huge
// denominator is scaled down, and with a quotient too small to refine it alone is.
TEST_F(EvaluatorTest, DivisionScalesOnlyWhatTheRefinementNeeds) {
  constexpr u64 kDenormal = 0x00000001, kOne = 0x3F800000, kHuge = 0x7F000000;  // 2^-149, 1.0, 2^127
  constexpr u64 kLarge = 0x71800000, kSmall = 0x21800000;                       // 2^100, 2^-60
  struct ScaleCase {
    std::vector<u64> srcs;  // The value to scale, the denominator, the numerator.
    u64 value;
    bool condition;
  };
  for (const auto& [srcs, value, condition] : {
           ScaleCase{{kLarge, kDenormal, kLarge}, kLarge, true},
           {{kDenormal, kDenormal, kLarge}, 0x15000000, true},  // 2^-85
           {{kSmall, kDenormal, kSmall}, 0x41800000, false},    // 2^4
           {{kOne, kHuge, kOne}, kOne, true},
           {{kHuge, kHuge, kOne}, 0x5F000000, true},  // 2^63
           {{kOne, kOne, 0}, 0xFFC00000, false},
       }) {
    SCMachineInst* const inst = Build({VDivScaleF32, srcs});
    inst->AsValu()->denormMode = DenormMode::Keep;
    SCOpcodeEvaluator evaluator(isa);
    SCOPED_TRACE(testing::Message() << std::hex << srcs[0] << " " << srcs[1] << " " << srcs[2]);
    ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
    EXPECT_EQ(evaluator.Result().value, value);
    EXPECT_EQ(evaluator.Result().condition, condition);
  }
}

// Under each float mode, the minimum of the smallest denormal and 1.0, and the fix-up of a denormal quotient of 1 / 1:
// as on the GPU, where inputs are flushed the operands and the quotient are read flushed, so that the denormal comes
// out as its zero even where outputs are kept, and elsewhere it comes out unless the output flush takes it.
TEST_F(EvaluatorTest, AChoiceOfADenormalOperandAnswersItAsItsInputsAreRead) {
  constexpr u64 kDenormal = 0x00000001, kOne = 0x3F800000, kOneF16 = 0x3C00;
  struct ModeCase {
    DenormMode mode;
    bool keepsDenormal;
  };
  struct OpCase {
    MachineOp op;
    std::vector<u64> srcs;
  };
  const OpCase ops[] = {
      {VMinF32, {kDenormal, kOne}},
      {VMaxF64, {kDenormal, 0xBFF0000000000000}},
      {VMin3F32, {kDenormal, kOne, kOne}},
      {VMed3F32, {0xBF800000, kDenormal, kOne}},
      {VMinF16, {kDenormal, kOneF16}},
      {VMed3F16, {0xBC00, kDenormal, kOneF16}},
      {VDivFixupF32, {kDenormal, kOne, kOne}},
      {VDivFixupF16, {kDenormal, kOneF16, kOneF16}},
  };
  for (const auto& [mode, keepsDenormal] : {
           ModeCase{DenormMode::Keep, true},
           {DenormMode::Flush, false},
           {DenormMode::FlushDstKeepSrc, false},
           {DenormMode::KeepDstFlushSrc, false},
       }) {
    for (const auto& [op, srcs] : ops) {
      SCMachineInst* const inst = Build({op, srcs});
      inst->AsValu()->denormMode = mode;
      SCOpcodeEvaluator evaluator(isa);
      SCOPED_TRACE(std::string(inst->Info().name) + " in mode " + std::to_string(u32(mode)));
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
      EXPECT_EQ(evaluator.Result().value & 0xFFFFFFFF, keepsDenormal ? kDenormal : 0);
    }
  }
  // Without a denormal operand the choice folds in every mode.
  SCMachineInst* const plain = Build({VMaxF32, {kOne, 0}});
  plain->AsValu()->denormMode = DenormMode::KeepDstFlushSrc;
  SCOpcodeEvaluator evaluator(isa);
  ASSERT_TRUE(evaluator.FoldConstantInstruction(*plain));
  EXPECT_EQ(evaluator.Result().value, kOne);
}

// Under each float mode, a denormal operand added to 0.0 and a product of normal numbers that underflows: operands are
// flushed where the mode flushes or leaves open their side, and so are results.
TEST_F(EvaluatorTest, SumsAndProductsFlushTheDenormalsThatTheirModeFlushes) {
  constexpr u64 kDenormal = 0x00000001, kSmallestNormal = 0x00800000, kHalf = 0x3F000000, kHalfOfSmallest = 0x00400000;
  struct ModeCase {
    DenormMode mode;
    u64 sum, product;  // kDenormal + 0.0, kSmallestNormal * 0.5
  };
  using enum DenormMode;
  for (const auto& [mode, sum, product] : {
           ModeCase{Flush, 0, 0},
           {FlushDstKeepSrc, 0, 0},
           {KeepDstFlushSrc, 0, kHalfOfSmallest},
           {Keep, kDenormal, kHalfOfSmallest},
           {Any, 0, 0},
           {FlushDstAnySrc, 0, 0},
           {KeepDstAnySrc, 0, kHalfOfSmallest},
           {AnyDstFlushSrc, 0, 0},
           {AnyDstKeepSrc, 0, 0},
       }) {
    for (const auto& [op, srcs, expected] : {std::tuple{VAddF32, std::vector<u64>{kDenormal, 0}, sum},
                                             std::tuple{VMulF32, std::vector<u64>{kSmallestNormal, kHalf}, product}}) {
      SCMachineInst* const inst = Build({op, srcs});
      inst->AsValu()->denormMode = mode;
      SCOpcodeEvaluator evaluator(isa);
      SCOPED_TRACE(std::string(inst->Info().name) + " in mode " + std::to_string(u32(mode)));
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
      EXPECT_EQ(evaluator.Result().value & 0xFFFFFFFF, expected);
    }
  }
}

// A signaling NaN is quietened and beats a number, and an output modifier is ignored, only where the wave runs with
// the IEEE bit of its mode set and the instruction must keep exact float results: a shader that allows rewrites asks
// that of its precise instructions alone. With the bit clear the fold gives what the hardware computes without them.
TEST_F(EvaluatorTest, IeeeNanRulesFollowTheModeAndEachInstruction) {
  constexpr u64 kSignalingNan = 0x7F800001, kQuietened = 0x7FC00001, kOne = 0x3F800000, kTwo = 0x40000000;
  SCShaderResultBuilder builder(compiler);
  builder.restrictsRewrites = true;
  compiler->shader.builder = &builder;
  for (const bool ieee : {false, true}) {
    builder.ieeeMode = ieee;
    for (const bool precise : {false, true}) {
      SCOPED_TRACE(std::string(ieee ? "IEEE mode, " : "IEEE bit clear, ") + (precise ? "precise" : "not precise"));
      const bool followsIeee = ieee && precise;
      SCMachineInst* const max = Build({VMaxF32, {kSignalingNan, kOne}});
      SCMachineInst* const scaled = Build({VMulF32, {kOne, kOne}});
      scaled->AsValu()->omod = OutputModifier::Times2;
      for (const auto& [inst, expected] :
           {std::pair{max, followsIeee ? kQuietened : kOne}, std::pair{scaled, followsIeee ? kOne : kTwo}}) {
        inst->AsValu()->precise = precise;
        SCOpcodeEvaluator evaluator(isa);
        ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
        EXPECT_EQ(evaluator.Result().value, expected) << inst->Info().name;
      }
    }
  }
  compiler->shader.builder = nullptr;
}

// Where NaNs are strict the maximum keeps its second operand on a tie, but a tie is only ever of zeros, or of
// denormals read as zeros, and those the sign decides: +0 beats -0, whichever operand each is and in either mode. The
// output modifier is left off in that mode for doubles as for singles.
TEST_F(EvaluatorTest, StrictNanModeLeavesOffTheOutputModifierAndKeepsTheMaximumOfTies) {
  constexpr u64 kSignF32 = 0x80000000, kDenormF32 = 1, kOneF64 = 0x3FF0000000000000, kTwoF64 = 0x4000000000000000;
  constexpr u64 kSignF64 = u64{1} << 63, kDenormF64 = 1;
  SCShaderResultBuilder builder(compiler);
  builder.restrictsRewrites = true;
  compiler->shader.builder = &builder;
  for (const bool strict : {false, true}) {
    builder.ieeeMode = strict;
    SCOPED_TRACE(strict ? "strict NaNs" : "NaNs not strict");
    const struct {
      MachineOp op;
      u64 a, b, expected;
    } ties[] = {
        {VMaxF32, 0, kSignF32, 0},
        {VMaxF32, kSignF32, 0, 0},
        {VMaxF32, kSignF32 | kDenormF32, 0, 0},
        {VMaxF32, 0, kSignF32 | kDenormF32, 0},
        {VMaxF64, 0, kSignF64, 0},
        {VMaxF64, kSignF64, 0, 0},
        {VMaxF64, kSignF64 | kDenormF64, 0, 0},
        {VMaxF64, 0, kSignF64 | kDenormF64, 0},
    };
    for (const auto& tie : ties) {
      SCMachineInst* const max = Build({tie.op, {tie.a, tie.b}});
      max->AsValu()->precise = true;
      SCOpcodeEvaluator evaluator(isa);
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*max));
      EXPECT_EQ(evaluator.Result().value, tie.expected) << max->Info().name << std::hex << " " << tie.a << " " << tie.b;
    }
    SCMachineInst* const scaled = Build({VMulF64, {kOneF64, kOneF64}});
    scaled->AsValu()->omod = OutputModifier::Times2;
    scaled->AsValu()->denormMode = DenormMode::Flush;  // Kept output denormals would leave the modifier off anyway.
    scaled->AsValu()->precise = true;
    SCOpcodeEvaluator evaluator(isa);
    ASSERT_TRUE(evaluator.FoldConstantInstruction(*scaled));
    EXPECT_EQ(evaluator.Result().value, strict ? kOneF64 : kTwoF64);
  }
  compiler->shader.builder = nullptr;
}

TEST_F(EvaluatorTest, TranscendentalSpecialValues) {
  Check({
      {VRcpF32, {0}, 0x7F800000},
      {VRcpClampF32, {0x80000000}, 0xFF7FFFFF},
      {VRcpLegacyF32, {0x80000000}, 0x80000000},
      {VRcpF32, {0x40000000}, 0x3F000000},
      {VSqrtF32, {0xBF800000}, 0xFFC00000},
      {VSqrtIeeeF32, {0xBF800000}, 0x7FC00000},
      {VExpF32, {0xFF800000}, 0},
      {VExpF32, {0x80000000}, 0x3F800000},
      {VLogF32, {0}, 0xFF800000},
      {VLogClampF32, {0}, 0xFF7FFFFF},
      {VSinF32, {0x7F800000}, 0xFFC00000},
      {VSinF32, {0x38D1B717}, 0x3A24B5BE},  // 0.0001 times 2 pi in one rounding.
      {VCosF32, {0}, 0x3F800000},
      {VRcpF64, {0}, 0x7FF0000000000000},
      {VRcpClampF64, {0x8000000000000000}, 0xFFEFFFFFFFFFFFFF},
      {VSqrtF64, {0xBFF0000000000000}, 0xFFF8000000000000},
      {VRcpF16, {0x4000}, 0x3800},
      {VRsqF16, {0x4400}, 0x3800},
      {VExpF16, {0xFC00}, 0},
      {VLogF16, {0}, 0xFC00},
  });
}

// Every half has a reciprocal within one unit of the last place, rounded once from the unit's result.
TEST_F(EvaluatorTest, HalfReciprocalsRoundOnce) {
  for (u32 bits = 0x0400; bits <= 0x7400; ++bits) {  // Whose reciprocals are normal.
    SCMachineInst* const inst = Build({VRcpF16, {bits}, 0});
    SCOpcodeEvaluator evaluator(isa);
    ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
    const double result = double(std::bit_cast<_Float16>(u16(evaluator.Result().value)));
    const double truth = 1 / double(std::bit_cast<_Float16>(u16(bits)));
    const double lastPlace = std::ldexp(1.0, std::ilogb(truth) - 10);
    EXPECT_LE(std::abs(result - truth), lastPlace) << std::hex << bits;
  }
}

// v_fract of a tiny negative value is just below 1: generation 13 rounds it to 1.0, 14 rounds toward zero, and 15
// and 16 replace the 1.0.
TEST(EvaluatorGenerationTest, FractStaysBelowOneWhereTheGenerationSaysSo) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    test::MachineIrFixture fixture(generation);
    SCMachineInst* const inst = fixture.Create(VFractF32);
    inst->SetSrcImm32(0, 0xAEDBE6FF);  // -1e-10
    SCOpcodeEvaluator evaluator(fixture.isa);
    ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
    EXPECT_EQ(evaluator.Result().value, generation == 13 ? 0x3F800000u : 0x3F7FFFFFu) << generation;
  }
}

TEST_F(EvaluatorTest, CarryInComesFromAWideSource) {
  const auto fold = [&](MachineOp op, u32 a, u32 b, u64 carry) {
    SCMachineInst* const inst = Create(op);
    inst->SetSrcImm32(0, a);
    inst->SetSrcImm32(1, b);
    inst->SetSrcImm64(2, carry);
    SCOpcodeEvaluator evaluator(isa);
    EXPECT_TRUE(evaluator.FoldConstantInstruction(*inst));
    return std::pair{u32(evaluator.Result().value), evaluator.Result().condition};
  };
  EXPECT_EQ(fold(SAddcU32, 0xFFFFFFFF, 0, 1), std::pair(0u, true));
  EXPECT_EQ(fold(SAddcU32, 0xFFFFFFFE, 1, 1), std::pair(0u, true));
  EXPECT_EQ(fold(SSubbU32, 0, 0, 1), std::pair(0xFFFFFFFFu, true));
  EXPECT_EQ(fold(SAddcU32, 5, 6, 0), std::pair(11u, false));
  SCMachineInst* const withoutCarry = Create(SAddcU32);
  withoutCarry->SetSrcImm32(0, 1);
  withoutCarry->SetSrcImm32(1, 2);
  EXPECT_FALSE(SCOpcodeEvaluator(isa).FoldConstantInstruction(*withoutCarry));
}

// Knows the bits of the registers that the test gives it.
class Constants : public SCConstantReader {
 public:
  std::optional<SCConstantBits> ConstantOf(const SCMachineOperand& operand) const override {
    const auto found = values.find(&operand);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  std::map<const SCMachineOperand*, SCConstantBits> values;
};

TEST_F(EvaluatorTest, ReadsPartsOfConstantRegisters) {
  Constants constants;
  SCMachineInst* const wide = Input(MachineReg::NewVgpr(16));
  SCMachineOperand* const value = wide->GetDst();
  constants.values[value] = {{0xAAAA5555, 0x11112222, 0x33334444, 0x55556666}};

  // A 2-byte source at byte 2 is bits 16-31 of the first word, zero-extended.
  SCMachineInst* const add = Create(VAddU32);
  add->SetSrcPart(0, value, 2, 2);
  add->SetSrcImm32(1, 1);
  SCOpcodeEvaluator evaluator(isa);
  ASSERT_TRUE(evaluator.FoldConstantInstruction(*add, &constants));
  EXPECT_EQ(evaluator.Result().value, 0xAAABu);

  // An 8-byte source at byte 8 is the second half.
  SCMachineInst* const shift = Create(VLshrB64);
  shift->SetSrcPart(0, value, 8, 8);
  shift->SetSrcImm32(1, 4);
  ASSERT_TRUE(evaluator.FoldConstantInstruction(*shift, &constants));
  EXPECT_EQ(evaluator.Result().value, 0x0555566663333444u);

  // A register that nothing is known of is no constant.
  SCMachineInst* const unknown = Create(VAddU32);
  unknown->SetSrc(0, Input()->GetDst());
  unknown->SetSrcImm32(1, 1);
  EXPECT_FALSE(evaluator.FoldConstantInstruction(*unknown, &constants));
}

// A select whose condition register is read in part takes the lane state of the part it reads: all ones of its width
// is true, zero is false, and anything else differs between lanes.
TEST_F(EvaluatorTest, ALaneMaskReadInPartIsUniformOrRefused) {
  struct MaskCase {
    u32 word;
    u16 offset, size;
    bool signExtend;
    std::optional<u32> selected;  // Empty: refused.
  };
  const MaskCase cases[] = {
      {0xFFFFFFFF, 0, 4, false, 2},
      {0, 0, 4, false, 1},
      {0x00000001, 0, 4, false, std::nullopt},
      {0x80000000, 0, 4, false, std::nullopt},
      {0x0000FFFF, 0, 2, false, 2},
      {0xFFFF0000, 0, 2, false, 1},
      {0x000000FF, 0, 1, false, 2},
      {0x0000FF01, 0, 2, false, std::nullopt},
      {0xFFFF0000, 2, 2, false, std::nullopt},  // A plain read at no word boundary is no constant.
      // A sign-extended part is read from its own bytes.
      {0xFFFF0000, 2, 2, true, 2},
      {0x0000FF00, 1, 1, true, 2},
      {0x0000FF00, 0, 1, true, 1},
      {0x00001000, 1, 1, true, std::nullopt},
  };
  for (const MaskCase& c : cases) {
    Constants constants;
    SCMachineOperand* const mask = Input(MachineReg::NewSgpr(4))->GetDst();
    constants.values[mask] = {{c.word, 0, 0, 0}};
    SCMachineInst* const select = Create(VCndmaskB32);
    select->SetSrcPart(0, mask, c.offset, c.size);
    select->AsValu()->SetSrcSext(0, c.signExtend);
    select->SetSrcImm32(1, 1);
    select->SetSrcImm32(2, 2);
    SCOpcodeEvaluator evaluator(isa);
    SCOPED_TRACE(testing::Message() << std::hex << c.word << " at " << c.offset << " size " << c.size);
    ASSERT_EQ(evaluator.FoldConstantInstruction(*select, &constants), c.selected.has_value());
    if (c.selected) {
      EXPECT_EQ(evaluator.Result().value, *c.selected);
    }
  }
}

TEST_F(EvaluatorTest, AppliesSourceModifiers) {
  SCMachineInst* const inst = Create(VAddF32);
  inst->SetSrcImm32(0, 0x3F800000);
  inst->SetSrcImm32(1, 0xC0000000);
  SCMachineInstValu& valu = *inst->AsValu();
  valu.SetSrcAbs(1);
  SCOpcodeEvaluator evaluator(isa);
  ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
  EXPECT_EQ(evaluator.Result().value, 0x40400000u);  // 1 + |-2|
  valu.SetSrcNeg(0);
  ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
  EXPECT_EQ(evaluator.Result().value, 0x3F800000u);  // -1 + |-2|
  valu.SetSrcNeg(1);
  ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst));
  EXPECT_EQ(evaluator.Result().value, 0xC0400000u);  // -1 - |-2|
}

// A partial destination writes its bytes into the preserved value, at its own offset.
TEST_F(EvaluatorTest, WritesPartialDestinationsWhereTheySay) {
  struct PartCase {
    u8 offset, width;
    std::optional<u32> value;
  };
  for (const PartCase& c : {PartCase{0, 1, 0x112233FF}, PartCase{2, 1, 0x11FF3344}, PartCase{3, 1, 0xFF223344},
                            PartCase{2, 2, 0x01FF3344}, PartCase{0, 2, 0x112201FF}, PartCase{1, 2, std::nullopt}}) {
    SCMachineInst* const inst = Create(VAddU32);
    inst->SetSrcImm32(0, 0x1FE);
    inst->SetSrcImm32(1, 1);
    SCMachineInst* const old = Input();
    SCMachineInstValu& valu = *inst->AsValu();
    valu.SetPartialDst(c.offset, c.width, SCMachineSrcSlot{old->GetDst(), 4, 0});
    Constants constants;
    constants.values[old->GetDst()] = SCConstantBits::Of(0x11223344);
    SCOpcodeEvaluator evaluator(isa);
    const bool folded = evaluator.FoldConstantInstruction(*inst, &constants);
    ASSERT_EQ(folded, c.value.has_value()) << int(c.offset) << " " << int(c.width);
    if (folded) {
      EXPECT_EQ(evaluator.Result().value, *c.value) << std::hex << evaluator.Result().value;
    }
  }
}

// The preserved value of a partial destination takes a source slot of its own: beside three sources it is a fourth
// slot that is not the lane mask, and the instruction is left as it is.
TEST_F(EvaluatorTest, CountsThePreservedValueAmongTheSourceSlots) {
  for (const bool partial : {false, true}) {
    SCMachineInst* const inst = Create(VAdd3U32);
    inst->SetSrcImm32(0, 1);
    inst->SetSrcImm32(1, 2);
    inst->SetSrcImm32(2, 3);
    SCMachineInst* const old = Input();
    if (partial) inst->AsValu()->SetPartialDst(0, 2, SCMachineSrcSlot{old->GetDst(), 4, 0});
    Constants constants;
    constants.values[old->GetDst()] = SCConstantBits::Of(0x11223344);
    SCOpcodeEvaluator evaluator(isa);
    EXPECT_EQ(evaluator.FoldConstantInstruction(*inst, &constants), !partial);
  }
}

// The bytes that a partial destination does not write keep the old value, are zero, or extend the written part's sign.
TEST_F(EvaluatorTest, FillsTheUnwrittenBytesAsThePartialDestinationSays) {
  struct FillCase {
    u8 offset, width;
    DstUnused unused;
    u32 value;
  };
  for (const FillCase& c :
       {FillCase{2, 1, DstUnused::SignExtend, 0xFF800000}, FillCase{2, 1, DstUnused::Zero, 0x00800000},
        FillCase{0, 1, DstUnused::SignExtend, 0xFFFFFF80}, FillCase{3, 1, DstUnused::SignExtend, 0x80000000},
        FillCase{0, 2, DstUnused::SignExtend, 0x00000080}, FillCase{2, 2, DstUnused::Zero, 0x00800000},
        FillCase{1, 1, DstUnused::Preserve, 0x11228044}}) {
    SCMachineInst* const inst = Create(VAddU32);
    inst->SetSrcImm32(0, 0x7F);
    inst->SetSrcImm32(1, 1);
    SCMachineInst* const old = Input();
    SCMachineInstValu& valu = *inst->AsValu();
    valu.SetPartialDst(c.offset, c.width, SCMachineSrcSlot{old->GetDst(), 4, 0});
    valu.dstUnused = c.unused;
    Constants constants;
    constants.values[old->GetDst()] = SCConstantBits::Of(0x11223344);
    SCOpcodeEvaluator evaluator(isa);
    ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst, &constants)) << int(c.offset) << " " << int(c.width);
    EXPECT_EQ(evaluator.Result().value, c.value) << std::hex << evaluator.Result().value;
  }
}

// The macro opcodes that no instruction of the GPU computes, against the host's arithmetic on edge and random operands.
TEST_F(EvaluatorTest, MacroOpcodesComputeWhatTheHostDoes) {
  using Reference = u64 (*)(u64 a, u64 b);
  const auto divide = [](u64 a, u64 b) -> u64 {
    const i32 x = i32(a), y = i32(b);
    if (y == 0) return x < 0 ? 0x80000000 : 0x7FFFFFFF;
    return x == INT32_MIN && y == -1 ? 0x7FFFFFFF : u32(x / y);
  };
  const auto remainder = [](u64 a, u64 b) -> u64 {
    const i32 x = i32(a), y = i32(b);
    if (y == 0) return x < 0 ? 0x80000000 : 0x7FFFFFFF;
    return x == INT32_MIN && y == -1 ? 0 : u32(x % y);
  };
  const std::pair<MachineOp, Reference> references[] = {
      {SAddU64, [](u64 a, u64 b) { return a + b; }},
      {SSubU64, [](u64 a, u64 b) { return a - b; }},
      {SDivU32, [](u64 a, u64 b) -> u64 { return u32(b) ? u32(a) / u32(b) : 0xFFFFFFFF; }},
      {SModU32, [](u64 a, u64 b) -> u64 { return u32(b) ? u32(a) % u32(b) : 0xFFFFFFFF; }},
      {SDivI32, divide},
      {SModI32, remainder},
      {VDivU32, [](u64 a, u64 b) -> u64 { return u32(b) ? u32(a) / u32(b) : 0xFFFFFFFF; }},
      {VModU32, [](u64 a, u64 b) -> u64 { return u32(b) ? u32(a) % u32(b) : 0xFFFFFFFF; }},
      {VDivI32, divide},
      {VModI32, remainder},
      {VAddCoU64, [](u64 a, u64 b) { return a + b; }},
      {VSubCoU64, [](u64 a, u64 b) { return a - b; }},
      {VAddI32, [](u64 a, u64 b) -> u64 { return u32(u32(a) + u32(b)); }},  // wraps as the hardware does
      {VSubI32, [](u64 a, u64 b) -> u64 { return u32(u32(a) - u32(b)); }},
      {VAddI16, [](u64 a, u64 b) -> u64 { return u16(i16(a) + i16(b)); }},
      {VSubI16, [](u64 a, u64 b) -> u64 { return u16(i16(a) - i16(b)); }},
      {VMulLoI16, [](u64 a, u64 b) -> u64 { return u16(i16(a) * i16(b)); }},
      {VFfbhU64, [](u64 a, u64) -> u64 { return a ? u32(std::countl_zero(a)) : ~0u; }},
      {VFfblB64, [](u64 a, u64) -> u64 { return a ? u32(std::countr_zero(a)) : ~0u; }},
      {VFfbhI64,
       [](u64 a, u64) -> u64 {
         const u64 x = i64(a) < 0 ? ~a : a;
         return x == 0 ? ~0u : u32(std::countl_zero(x));
       }},
      {VMovB64, [](u64 a, u64) { return a; }},
  };
  std::mt19937_64 random(113);
  const u64 edges[] = {
      0, 1, 2, 7, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000, 0x8000000000000000, ~u64{0}};
  for (const auto& [op, reference] : references) {
    for (int i = 0; i < 2000; ++i) {
      const u64 a = i % 2 ? random() : edges[random() % std::size(edges)];
      const u64 b = i % 3 ? random() : edges[random() % std::size(edges)];
      SCMachineInst* const inst = Create(op);
      for (u32 s = 0; s < inst->GetNumFixedSrcs() && s < 2; ++s) {
        const u64 value = s ? b : a;
        const u32 size = inst->GetSrcSize(s) == 8 ? 8 : 4;
        inst->SetSrcImmediate(s, size == 8 ? value : u32(value), size);
      }
      SCOpcodeEvaluator evaluator(isa);
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*inst)) << inst->Info().name;
      const u32 bytes = inst->GetDstSize();
      const u64 mask = bytes >= 8 ? ~u64{0} : LowMask<u64>(8 * bytes);
      const u64 x = inst->GetSrcSize(0) == 8 ? a : u32(a), y = inst->GetSrcSize(1) == 8 ? b : u32(b);
      ASSERT_EQ(evaluator.Result().value & mask, reference(x, y) & mask)
          << inst->Info().name << std::hex << " of " << x << ", " << y;
    }
  }
}

// The IEEE square root is the correctly rounded one, in every rounding mode.
TEST_F(EvaluatorTest, IeeeSquareRootsAreCorrectlyRounded) {
  constexpr std::pair<RoundMode, int> kModes[] = {{RoundMode::NearestEven, FE_TONEAREST},
                                                  {RoundMode::Up, FE_UPWARD},
                                                  {RoundMode::Down, FE_DOWNWARD},
                                                  {RoundMode::TowardZero, FE_TOWARDZERO}};
  std::mt19937_64 random(114);
  const int saved = std::fegetround();
  for (const auto& [mode, hostMode] : kModes) {
    std::fesetround(hostMode);
    for (int i = 0; i < 5000; ++i) {
      const u32 single = u32(random()) & 0x7FFFFFFF;
      const u64 wide = random() & 0x7FFFFFFFFFFFFFFF;
      SCMachineInst* const narrow = Create(VSqrtIeeeF32);
      narrow->SetSrcImm32(0, single);
      narrow->AsValu()->roundMode = mode;
      narrow->AsValu()->denormMode = DenormMode::Keep;
      SCMachineInst* const double_ = Create(VSqrtIeeeF64);
      double_->SetSrcImm64(0, wide);
      double_->AsValu()->roundMode = mode;
      double_->AsValu()->denormMode = DenormMode::Keep;
      SCOpcodeEvaluator evaluator(isa);
      const volatile float x = std::bit_cast<float>(single);
      const volatile double y = std::bit_cast<double>(wide);
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*narrow));
      const u32 expected32 = std::isnan(x) ? u32(evaluator.Result().value) : std::bit_cast<u32>(std::sqrt(float(x)));
      ASSERT_EQ(evaluator.Result().value, expected32) << std::hex << single;
      ASSERT_TRUE(evaluator.FoldConstantInstruction(*double_));
      const u64 expected64 = std::isnan(y) ? evaluator.Result().value : std::bit_cast<u64>(std::sqrt(double(y)));
      ASSERT_EQ(evaluator.Result().value, expected64) << std::hex << wide;
    }
  }
  std::fesetround(saved);
}

}  // namespace
}  // namespace qor::sc
