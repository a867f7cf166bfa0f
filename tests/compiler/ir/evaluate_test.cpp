/*
 * Checks the compile-time evaluation of opcodes on constant operands, given and returned as raw
 * bits. An evaluation may also decline, which is an expected answer wherever no value may be
 * folded. Single operations are tested through tables of edge values, then come the angle unit,
 * compare results, commutativity, denormal doubles and dot products. One test goes through value
 * numbering and constant folding, so that the target generation reaches the evaluation as it does
 * for a whole program.
 */
#include "compiler/ir/evaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "compiler/ir/opcode_info.h"
#include "compiler/ir/target_ops.h"
#include "compiler/middle/numbering/scc_numbering.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/constant_folding.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// kSign serves both as the lowest signed integer and as the float -0.0, depending on the opcode
// that reads it.
constexpr u32 kOnes = UINT32_MAX, kSign = 0x80000000, kInfinity = 0x7F800000, kNaN = 0x7FC00000;
constexpr std::nullopt_t kDeclines = std::nullopt;
constexpr u32 F(float value) { return FloatBits(value); }

TEST(Evaluate, EdgeValues) {
  // Sources that a row leaves out are zero. Some rows traced: IMul24 keeps the low 24 bits of
  // 0x7FFFFFFF, which are -1 when signed, and times 3 gives -3. Shl by 33 shifts by 1, as the low
  // five bits count. UBitExtract of eight bits from bit 28 finds just the top four, giving 8, and
  // a width of 32 counts as 0. BitMask sets four bits from bit 8, giving 0xF00.
  const struct {
    IrOp op;
    std::array<u32, 3> srcs;
    std::optional<u32> result;
  } cases[] = {
      {AddCarry, {kOnes, 1}, 1},
      {AddCarry, {kOnes, 0}, 0},
      {IMulHi, {kOnes, 2}, kOnes},
      {UMulHi, {kOnes, 2}, 1},
      {IMul24, {0x7FFFFFFF, 3}, u32(-3)},
      {UMad24, {0x01000002, 3, 4}, 10},
      {UDivByConstant, {7, 0}, kOnes},
      {Shl, {1, 33}, 2},
      {IShr, {kSign, 31}, kOnes},
      {FirstBitHigh, {0}, kOnes},
      {FirstBitHighSigned, {0xFFFF0000}, 16},
      {IBitExtract, {0xF0, 4, 4}, kOnes},
      {UBitExtract, {kSign, 28, 8}, 8},
      {UBitExtract, {kOnes, 3, 32}, 0},
      {BitMask, {4, 8}, 0xF00},
      {FToI, {F(3e9f)}, INT32_MAX},
      {FToI, {kNaN}, 0},
      {FToIRound, {kNaN}, 0},
      {FToIRound, {F(3e9f)}, INT32_MAX},
      {FToIFloor, {F(-3e9f)}, u32(INT32_MIN)},
      {FToIFloor, {kInfinity | kSign}, u32(INT32_MIN)},
      {IMad24, {2, 3, 0x00800000}, 0x00800006},
      {IMad24, {0x00FFFFFF, 2, 0x7F000000}, 0x7EFFFFFE},
      {Op682, {F(1)}, kDeclines},
      {Op683, {F(1)}, kDeclines},
      {FToU, {F(-1)}, 0},
      {FMulLegacy, {0, kInfinity}, 0},
      // Either zero counts as zero, and the product is +0.
      {FMulLegacy, {kSign, kInfinity}, 0},
      {FMulLegacy, {F(-1), kSign}, 0},
      {FMadLegacy, {kSign, kNaN, kSign}, 0},
      {FMul, {0, kInfinity}, kFoldedNaN},
      {FMad, {F(2), F(3), F(4)}, F(10)},
      {FMad, {F(1e-20f), F(1e-20f), F(1)}, kDeclines},
      {FMax, {F(1), kNaN}, F(1)},
      {FMin, {0, kSign}, kSign},
      {Fract, {F(-1e-20f)}, F(1) - 1},
      {RcpLegacy, {kSign}, kDeclines},
      {Sqrt, {F(-1)}, kDeclines},
      {Sin, {F(0.5f)}, 0},
      {FSetEq, {F(2), F(2)}, F(1)},
      {FEq, {0, kSign}, kOnes},
      {FEq, {kNaN, kNaN}, 0},
      {FMaskGe, {kNaN, 0}, 0},
      {FAdd, {F(1), kNaN}, kFoldedNaN},
      {FSetEq, {kNaN, F(1)}, 0},
      {FNe, {kNaN, F(1)}, kOnes},
      {FMaskEq, {0, kSign}, 0},
      {FMaxLegacy, {0, kSign}, 0},
      {FMinLegacy, {0, kSign}, kSign},
      {FMulLegacy, {0, kNaN}, 0},
      {FMulLegacy, {kSign, F(2)}, 0},
      // Selected as a float compare with zero, so -0.0 picks the second source.
      {FSelectEq, {kSign, 5, 6}, 5},
      {FSelectGe, {kNaN, 5, 6}, 6},
      {FToU, {F(5e9f)}, kOnes},
      {Sqrt, {F(-4)}, kDeclines},
      {Sqrt, {kSign}, kDeclines},
      {Log2Clamp, {0}, kDeclines},
      {Log2Clamp, {F(-2)}, kDeclines},
      // Rounded once, as the hardware's logarithm is; the product of two rounded logarithms would be one lower.
      {Log2, {F(0x1.80000cp+0f)}, F(0x1.2b804cp-1f)},
      {Sin, {F(0.25f)}, F(1)},
      {AlignByte, {1, 2, 4}, kDeclines},
      {AlignBit, {1, 2, 4}, kDeclines},
      {AlignBit, {7, 2, 0}, 7},
      {BytePermute, {0xA3A2A1A0, 0xB3B2B1B0, 0x0D0C0100}, 0xFF00B1B0},
  };
  for (const auto& [op, srcs, result] : cases) {
    // Results are compared as bits, so the sign of a zero counts, and a declined evaluation equals
    // only kDeclines.
    EXPECT_EQ(Evaluate(op, srcs[0], srcs[1], srcs[2]), result) << InfoOf(op).name << " of " << std::hex << srcs[0];
  }
}

// Sine and cosine fold as the target measures their angle: in turns, except on the earliest generations, which take
// radians as they stand.
TEST(Evaluate, AnglesAreTurnsExceptOnTheEarliestGenerations) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // In radians the angle goes to the sine unchanged. In turns the same 0.25 is a quarter circle
  // with a sine of 1.
  EXPECT_EQ(Evaluate(Sin, F(0.25f), 0, 0, AngleUnit::Radians), F(std::sin(0.25f)));
  EXPECT_EQ(Evaluate(Sin, F(-kPi / 2), 0, 0, AngleUnit::Radians), F(-1));
  EXPECT_EQ(Evaluate(Cos, F(kPi), 0, 0, AngleUnit::Radians), F(-1));
  // Without a unit the angle is in turns: 0.5 is half a circle, with a cosine of -1.
  EXPECT_EQ(Evaluate(Cos, F(0.5f)), F(-1));

  // A program's sine of a quarter, folded on a generation.
  struct Program : UnitFixture {
    explicit Program(u32 generation) : UnitFixture(SCStage::Compute, generation) { EnterSsaForm(); }
    // GoogleTest declares this as pure virtual, so it needs a body before the fixture can be
    // created by hand, once for each generation.
    void TestBody() override {}
    u32 FoldedSine() {
      SCInst* const inst = Add(Sin);
      inst->SetSrcLiteralF32(1, 0.25f, 0.25f, 0.25f, 0.25f);
      // The numbering is built after the instruction has its literal, since the folding works
      // through the context made from it.
      SCValueNumbering numbering(unit);
      return FoldConstants(SCSimplifyContext(numbering, inst)).values[kX];
    }
  };
  // Generation 3 reads 0.25 as radians, while 5 and 14 read it as a quarter turn.
  for (const auto& [generation, sine] : {std::pair{3u, F(std::sin(0.25f))}, {5u, F(1)}, {14u, F(1)}}) {
    EXPECT_EQ(Program(generation).FoldedSine(), sine) << generation;
  }
}

// The float sets write 1.0, the other compares all ones; an opcode that is no compare has no such value.
TEST(Evaluate, CompareResultsByClass) {
  EXPECT_EQ(MakeCompareResult(FSetNe, true), F(1));
  EXPECT_EQ(MakeCompareResult(FSetEq, false), 0u);
  for (const IrOp op : {FMaskEq, FMaskNe, FEq, FNe, IEq, INe, UGe, FClass, DClass}) {
    EXPECT_EQ(MakeCompareResult(op, true), kOnes) << InfoOf(op).name;
    EXPECT_EQ(MakeCompareResult(op, false), 0u) << InfoOf(op).name;
  }
  // Selects and kills test a condition too but do not write a compare result, so they give no
  // value for either outcome.
  for (const IrOp op : {IAdd, FSelectEq, Select, FKillEq, Mov}) {
    EXPECT_EQ(MakeCompareResult(op, true), std::nullopt) << InfoOf(op).name;
    EXPECT_EQ(MakeCompareResult(op, false), std::nullopt) << InfoOf(op).name;
  }
}

TEST(Evaluate, CommutativeOpcodesCommute) {
  const u32 values[] = {0, 1, 7, kSign, F(1.5f), F(-3), kInfinity};
  // Goes through every opcode number, so an opcode newly flagged as commutative is covered without
  // a change here.
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op{u16(number)};
    if (!TargetInfoOf(op).Has(TargetOpFlag::Commutative)) continue;
    for (const u32 a : values) {
      for (const u32 b : values) {
        // The third source stays at 5 while the first two trade places. Both orders must also
        // agree on declining.
        const std::optional<u32> ab = Evaluate(op, a, b, 5), ba = Evaluate(op, b, a, 5);
        ASSERT_EQ(ab, ba) << InfoOf(op).name << " of " << std::hex << a << ", " << b;
      }
    }
  }
}

TEST(Evaluate, DoubleDenormalsFlushToPositiveZeroUnlessKept) {
  const double smallest = std::numeric_limits<double>::denorm_min();
  // The last value is half the smallest normal double and so a denormal as well. Negative ones
  // must lose their sign when flushed.
  for (const double denormal : {smallest, -smallest, -std::numeric_limits<double>::min() / 2}) {
    // Bits are compared because +0.0 equals -0.0 as a double, and a NaN does not equal itself.
    EXPECT_EQ(std::bit_cast<u64>(FlushDoubleDenormal(denormal, false)), 0u) << denormal;
    EXPECT_EQ(std::bit_cast<u64>(FlushDoubleDenormal(denormal, true)), std::bit_cast<u64>(denormal)) << denormal;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The smallest normal double lies just past the denormals and must survive. A zero that is
  // already negative keeps its sign.
  for (const double kept : {0.0, -0.0, 1.0, -std::numeric_limits<double>::min(), inf, -inf, nan}) {
    for (const bool keep : {false, true}) {
      EXPECT_EQ(std::bit_cast<u64>(FlushDoubleDenormal(kept, keep)), std::bit_cast<u64>(kept)) << kept;
    }
  }
}

TEST(Evaluate, DotProductsAndDoubles) {
  // The set beside the values tells which channels are known. w holds a NaN but is not in the set.
  const ConstantVector a{{F(1), F(2), F(3), kNaN}, kChannelsXYZ}, addend{{0, 0, F(10), 0}, ChannelSet::Of(kZ)};
  // 1 + 4 + 9 = 14. The next one is 1 + 4 plus the addend's z, 10, which gives 15.
  EXPECT_EQ(EvaluateDot(Dot3Legacy, a, a), F(14));
  EXPECT_EQ(EvaluateDot(Dot2Add, a, a, addend), F(15));
  // A four-component product needs w, which is not known, so there is nothing to fold.
  EXPECT_EQ(EvaluateDot(Dot4, a, a), kDeclines);

  // The operands are bit patterns: 1 is the smallest denormal, and adding it to itself gives the
  // pattern 2. When denormals are not kept the result is zero.
  EXPECT_EQ(EvaluateDouble(DAdd, 1, 1, true), 2u);
  EXPECT_EQ(EvaluateDouble(DAdd, 1, 1, false), 0u);
  // Values out of range saturate: -1e30 gives the lowest signed integer, and 5e9 below gives the
  // highest unsigned one.
  EXPECT_EQ(EvaluateDouble(DToI, std::bit_cast<u64>(-1e30), 0, true), kSign);
  EXPECT_EQ(EvaluateDouble(DToU, std::bit_cast<u64>(5e9), 0, true), kOnes);
  EXPECT_EQ(EvaluateDouble(DToU, std::bit_cast<u64>(-0.0), 0, true), 0u);
  // The range test is made on the double itself, as the hardware converts: a value just below 2^31 that would round up
  // to 2^31 as a float is truncated, not saturated.
  EXPECT_EQ(EvaluateDouble(DToI, std::bit_cast<u64>(2147483600.0), 0, true), 2147483600u);
  EXPECT_EQ(EvaluateDouble(DToI, std::bit_cast<u64>(-2147483600.0), 0, true), u32(-2147483600));
  EXPECT_EQ(EvaluateDouble(DToU, std::bit_cast<u64>(4294967200.0), 0, true), 4294967200u);
  // These two have no defined result to fold to.
  EXPECT_EQ(EvaluateDouble(Op682, std::bit_cast<u64>(1.0), 0, true), std::nullopt);
  EXPECT_EQ(EvaluateDouble(Op683, std::bit_cast<u64>(1.0), 0, true), std::nullopt);
}

}  // namespace
}  // namespace qor::sc
