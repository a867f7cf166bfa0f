// The scalar and vector ALUs.
#include <cmath>
#include <random>

#include "host/gpu/shader/lane_operations.h"
#include "tests/host/gpu/hand_encoding.h"

namespace qor::gpu {
namespace {

class Alu : public GenerationTest {};
QOR_ON_EVERY_GENERATION(Alu);

// Searches by name because opcode numbers differ between generations. A null result means that
// this generation has no such instruction in its VOP3 numbering, so callers must check it.
const OpInfo* Find(Generation generation, std::string_view name) {
  for (u32 number = 0; number < 1024; ++number) {
    const OpInfo* info = FindOpcode(generation, Format::Vop3, number);
    if (info && info->name == name) return info;
  }
  return nullptr;
}

constexpr u64 F(float value) { return FloatBits(value); }
constexpr u64 D(double value) { return std::bit_cast<u64>(value); }

TEST_P(Alu, OpcodesGiveKnownResults) {
  // With x = 1 + 2^-23, x * x is 1 + 2^-22 + 2^-46. v_mad_f32 rounds the product first, loses the
  // last term and gives 0, while v_fma_f32 rounds once and keeps 2^-46. In the v_bfe_i32 row, a
  // field of 8 bits from bit 28 runs past the top, so the 4 bits left, 1000, are sign-extended to
  // -8. In the v_msad_u8 row, zero bytes of the second operand are skipped, which leaves |2 - 5| +
  // 10 = 13.
  const struct {
    const char* name;
    u64 a, b, c, result;
  } kCases[] = {
      {"v_add_f32", F(-0.0f), F(-0.0f), 0, F(-0.0f)},
      {"v_add_f32", 1, 1, 0, 0},
      {"v_add_f32", F(-0.0f), F(0.0f), 0, F(0.0f)},
      {"v_rcp_f32", F(0.0f), 0, 0, F(INFINITY)},
      {"v_rcp_legacy_f32", F(-0.0f), 0, 0, F(-0.0f)},
      {"v_exp_f32", F(-INFINITY), 0, 0, 0},
      {"v_exp_f32", F(-0.0f), 0, 0, F(1)},
      {"v_log_f32", F(0), 0, 0, F(-INFINITY)},
      {"v_mul_legacy_f32", 0, F(INFINITY), 0, 0},
      {"v_mad_f32", F(1 + 0x1p-23f), F(1 + 0x1p-23f), F(-1 - 0x1p-22f), 0},
      {"v_fma_f32", F(1 + 0x1p-23f), F(1 + 0x1p-23f), F(-1 - 0x1p-22f), F(0x1p-46f)},
      {"v_min_f32", F(NAN), F(2), 0, F(2)},
      {"v_med3_f32", F(3), F(1), F(5), F(3)},
      {"v_rcp_clamp_f32", F(-0.0f), 0, 0, 0xFF7FFFFF},
      {"v_sqrt_f32", F(-1), 0, 0, 0xFFC00000},
      {"v_sin_f32", F(1.25f), 0, 0, F(1)},
      {"v_cos_f32", F(0.25f), 0, 0, 0},
      {"v_rndne_f32", F(-2.5f), 0, 0, F(-2)},
      {"v_fract_f32", F(-1e-10f), 0, 0, GetParam() == Generation::Gen13 ? F(1) : 0x3F7FFFFF},
      {"v_cubeid_f32", F(1), F(-3), F(2), F(3)},
      {"v_cvt_i32_f64", D(-2147483649.0), 0, 0, 0x80000000},
      {"v_cvt_u32_f32", F(-1), 0, 0, 0},
      {"v_cvt_f16_f32", F(65520), 0, 0, 0x7C00},
      {"v_cvt_f16_f32", F(0x1.8p-24f), 0, 0, 2},
      {"v_cvt_pkrtz_f16_f32", F(1e9f), F(-1.0009f), 0, 0xBC007BFF},
      {"v_cvt_pknorm_i16_f32", F(-2), F(0.5f), 0, 0x40008001},
      {"v_frexp_exp_i32_f64", D(8), 0, 0, 4},
      {"v_ldexp_f64", D(1), u32(-1074), 0, 1},
      {"v_fma_f16", 0x4000, 0x4200, 0x3C00, 0x4700},
      {"v_fma_f16", 1, 0x3C00, 0, 1},
      {"v_mad_f16", 1, 0x3C00, 0, 0},
      {"v_mad_f16", 0x0400, 0x3800, 0x8000, 0},
      {"v_cmp_nlt_f64", D(NAN), 0, 0, 1},
      {"v_cmp_lt_i16", 0x1FFFF, 0, 0, 1},
      {"v_cmp_lt_u64", ~u64{0}, 0, 0, 0},
      {"v_bfe_i32", 0x80000000, 28, 8, u32(-8)},
      {"v_med3_i32", 3, 1, 5, 3},
      {"v_lshl_b32", 1, 33, 0, 2},
      {"v_lshlrev_b16", 17, 1, 0, 2},
      {"v_cvt_i32_f64", D(2147483648.0), 0, 0, 0x7FFFFFFF},
      {"v_ffbh_i32", 1, 0, 0, 31},
      {"v_perm_b32", 0, 0x8012, 0x0C0D0800, 0x00FFFF12},
      {"v_mul_hi_i32", u32(-2), 3, 0, ~0u},
      {"v_mad_i32_i24", 0xFFFFFF, 5, 1, u32(-4)},
      {"v_mad_u64_u32", ~0u, ~0u, 1, 0xFFFFFFFE00000002},
      {"v_msad_u8", 0x01020304, 0x00050000, 10, 13},
  };
  for (const auto& test : kCases) {
    const OpInfo* info = Find(GetParam(), test.name);
    if (!info) continue;
    // Mode 0xC0 flushes denormal singles and keeps denormal doubles, which is why v_add_f32 of 1
    // and 1 gives 0 but v_ldexp_f64 may return the denormal 1.
    const AluSettings settings{*info, GetParam(), 0xC0};
    LaneOperands operands{test.a, test.b, test.c};
    const u64 result = (IsFloatOperation(*info) ? EvaluateFloat : EvaluateInteger)(settings, operands);
    // The evaluators return 64 bits whatever the opcode; for a result of one dword only the low
    // half is compared.
    EXPECT_EQ(DwordsOf(info->result) > 1 ? result : u32(result), test.result) << test.name;
  }
}

// A single or a double is classified as the instruction reads it: a denormal that the mode flushes is a zero, and in
// IEEE mode a signaling NaN is quietened first. A half is classified as its bits stand.
TEST_P(Alu, ClassTestsClassifyTheOperandAsTheModeReadsIt) {
  constexpr u32 kFlushSinglesKeepDoubles = 0xC0, kKeepAll = 0xF0, kFlushAll = 0, kIeee = 1 << 9;
  constexpr u64 kSignaling = 1 << 0, kQuiet = 1 << 1, kNegativeDenormal = 1 << 4, kNegativeZero = 1 << 5,
                kPositiveZero = 1 << 6, kPositiveDenormal = 1 << 7;
  const struct {
    const char* name;
    u64 value;
    u32 mode;
    u64 classes;  // The one class of the value.
  } kCases[] = {
      {"v_cmp_class_f32", 0x80000001, kFlushSinglesKeepDoubles, kNegativeZero},
      {"v_cmp_class_f32", 0x80000001, kKeepAll, kNegativeDenormal},
      {"v_cmp_class_f64", 1, kFlushSinglesKeepDoubles, kPositiveDenormal},
      {"v_cmp_class_f64", 1, kFlushAll, kPositiveZero},
      {"v_cmp_class_f16", 1, kFlushAll, kPositiveDenormal},
      {"v_cmp_class_f32", 0x7F800001, kKeepAll, kSignaling},
      {"v_cmp_class_f32", 0x7F800001, kKeepAll | kIeee, kQuiet},
      {"v_cmp_class_f64", 0x7FF0000000000001, kKeepAll | kIeee, kQuiet},
      {"v_cmp_class_f16", 0x7C01, kKeepAll | kIeee, kSignaling},
  };
  for (const auto& test : kCases) {
    const OpInfo* info = Find(GetParam(), test.name);
    if (!info) continue;
    // Asks twice: with the expected class alone, which must match, then with the other nine of the
    // ten classes, which must not. For kNegativeZero the masks are 0x20 and 0x3DF.
    for (const u64 mask : {test.classes, ~test.classes & 0x3FF}) {
      const AluSettings settings{*info, GetParam(), test.mode};
      LaneOperands operands{test.value, mask, 0};
      EvaluateFloat(settings, operands);
      EXPECT_EQ(operands.maskOut, mask == test.classes) << test.name << " of " << test.value << ", mode " << test.mode;
    }
  }
}

// The second family saturates a clamped integer result; the first family's hardware has no integer clamp and ignores
// the bit, so the result wraps.
TEST_P(Alu, IntegerClampSaturatesOnTheSecondFamilyOnly) {
  const bool saturates = GetParam() >= Generation::Gen15;
  // The wrapped column is the low 32 bits of the exact result. For v_mad_i32_i24, 0x800000 is
  // -2^23 as a signed 24-bit number, so the product is 2^46: its low dword is 0, and it saturates
  // to the largest signed value. For v_sub_co_u32, 1 - 2 goes below the unsigned range and
  // saturates to 0.
  const struct {
    const char* name;
    u64 a, b, c, wrapped, saturated;
  } kCases[] = {
      {"v_add_co_u32", 0xFFFFFFFF, 1, 0, 0, 0xFFFFFFFF},
      {"v_sub_co_u32", 1, 2, 0, 0xFFFFFFFF, 0},
      {"v_mul_u32_u24", 0xFFFFFF, 0xFFFFFF, 0, 0xFE000001, 0xFFFFFFFF},
      {"v_mad_i32_i24", 0x800000, 0x800000, 0, 0, 0x7FFFFFFF},
      {"v_sad_u8", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x3FB, 0xFFFFFFFF},
      {"v_sad_u16", 0, 0x00010001, 0xFFFFFFFF, 0x00000001, 0x0000FFFF},
  };
  for (const auto& test : kCases) {
    const OpInfo* info = Find(GetParam(), test.name);
    ASSERT_NE(info, nullptr) << test.name;
    const AluSettings settings{*info, GetParam(), 0xC0, /*clamp=*/true};
    LaneOperands operands{test.a, test.b, test.c};
    EXPECT_EQ(u32(EvaluateInteger(settings, operands)), saturates ? test.saturated : test.wrapped) << test.name;
  }
}

TEST_P(Alu, EveryVectorOpcodeHasAMeaning) {
  for (u32 number = 0; number < 1024; ++number) {
    const OpInfo* info = FindOpcode(GetParam(), Format::Vop3, number);
    // v_madak and v_madmk carry a literal constant after the instruction, which the Vop3 call
    // below does not supply.
    if (!info || IsInterpolation(*info) || info->name.starts_with("v_madak") || info->name.starts_with("v_madmk"))
      continue;
    if (info->op == Op::v_trig_preop_f64) continue;
    // M0 is set first because relative moves add it to a register number; zero keeps them on the
    // registers named here.
    EXPECT_EQ(FaultOf([&] {
                Run(Join({ScalarMove(kM0, Int(0)), Vop3(number, 4, Int(1), Int(2), Int(3))}));
              }),
              "no fault");
  }
}

TEST_P(Alu, DivisionHelpersGiveTheCorrectlyRoundedQuotient) {
  // v[2:3] / v[4:5] into v[6:7].
  const u32 scale = By(366, 481), fma = By(332, 460), toVcc = kVcc << 8;
  // Scales the denominator into v[8:9] and the numerator into v[10:11], refines the reciprocal in
  // v[12:13] once, and forms a quotient in v[16:17] and its remainder in v[14:15]. The last two
  // steps correct the quotient by that remainder, undo the scaling and settle the special cases.
  // The numerator must be scaled second: both scalings write VCC, and the step that undoes the
  // scaling reads what the second one left.
  const Words code =
      Join({Vop3(scale, 8 | toVcc, V(4), V(4), V(2)), Vop3(scale, 10 | toVcc, V(2), V(4), V(2)),
            Vop1(By(47, 37), 12, V(8)), Vop3(fma, 14, V(8), V(12), kOne, 1), Vop3(fma, 12, V(12), V(14), V(12)),
            Vop3(By(357, 641), 16, V(10), V(12)), Vop3(fma, 14, V(8), V(16), V(10), 1),
            Vop3(By(368, 483), 6, V(14), V(12), V(16)), Vop3(By(352, 479), 6, V(6), V(4), V(2))});
  std::mt19937_64 random(7);
  for (u32 round = 0; round < 40; ++round) {
    Wave& wave = Start(code);
    std::array<std::array<double, 2>, kWaveSize> operands;
    for (u32 lane = 0; lane < kWaveSize; ++lane) {
      for (u32 i = 0; i < 2; ++i) {
        const u64 bits = random();
        // Raw bits rather than a range of values, so that the exponents spread over the whole
        // format and quotients that overflow or underflow turn up too.
        operands[lane][i] = std::bit_cast<double>(bits);
        wave.VgprForWrite(2 + 2 * i)[lane] = Low32(bits);
        wave.VgprForWrite(3 + 2 * i)[lane] = High32(bits);
      }
    }
    wave.RunToEnd();
    for (u32 lane = 0; const auto [numerator, denominator] : operands) {
      const double quotient = std::bit_cast<double>(Make64(wave.Vgpr(6)[lane], wave.Vgpr(7)[lane]));
      // The sum is NaN if either operand is, or if they are opposite infinities. Such lanes are
      // skipped, as a NaN quotient would never compare equal.
      if (!std::isnan(numerator + denominator)) {
        EXPECT_EQ(quotient, numerator / denominator) << numerator << " / " << denominator;
      }
      ++lane;
    }
  }
}

TEST_P(Alu, DivergentLoop) {
  // Each lane sums the numbers below its own.
  const Wave& wave = Run(Join({Move(1, Int(0)), ScalarMove(0, Int(0)), Vopc(By(0xD1, 0xD9), 0, 0), Add(1, 0, 1),
                               Sop2(0, 0, 0, Int(1)), Sopp(9, -4)}));
  for (u32 lane = 0; lane < kWaveSize; ++lane) EXPECT_EQ(wave.Vgpr(1)[lane], lane * (lane - 1) / 2);
  EXPECT_EQ(wave.Sgpr(0), 64u);
}

TEST_P(Alu, ScalarCarriesMasksAndCalls) {
  // s0 + 1 overflows to 0 and its carry makes s3 0x10 + 1 = 0x11. Widening that mask to whole
  // quads gives 0xFF, which becomes EXEC while s[6:7] saves the old one. The call adds 12 to the
  // address of the add itself, passing three one-word instructions to reach the move into s10; the
  // return then lands on the branch, which skips the routine.
  const Wave& wave = Run(Join({Sop2(0, 2, 0, Int(1)), Sop2(4, 3, 1, Int(0)), Sop1(By(10, 7), 4, 2),
                               Sop1(By(36, 32), 6, 4), Sop1(By(31, 28), 8, 0), Sop2(0, 8, 8, Int(12)),
                               Sop1(By(33, 30), 8, 8), Sopp(2, 2), ScalarMove(10, Int(5)), Sop1(By(32, 29), 0, 8)}),
                         Words{~0u, 0x10});
  EXPECT_EQ(Make64(wave.Sgpr(2), wave.Sgpr(3)), 0x11'00000000u);
  EXPECT_EQ(wave.Exec(), 0xFF'00000000u);
  EXPECT_EQ(wave.Sgpr(7), ~0u);
  EXPECT_EQ(wave.Sgpr(10), 5u);
}

TEST_P(Alu, ModeRegisterSetsRoundingAndDenormals) {
  // v1 holds the smallest denormal. Added to 1 it vanishes when rounding to nearest, and gives the
  // next single above 1 only if the mode both keeps denormals and rounds up.
  const u32 setMode = 0xB0000000 | By(21, 20) << 23 | 7 << 11 | 1, add = By(3, 1), roundUpKeepDenormals = 0x31;
  const Wave& wave =
      Run(Join({Move(1, Int(1)), Vop2(add, 2, kOne, 1), {setMode, roundUpKeepDenormals}, Vop2(add, 3, kOne, 1)}));
  EXPECT_EQ(wave.Vgpr(2)[0], 0x3F800000u);
  EXPECT_EQ(wave.Vgpr(3)[0], 0x3F800001u);
}

TEST_P(Alu, IndexedRegisters) {
  // Either way an index of 2 turns the read of v4 into one of v6, which holds the 9.
  const Words read = IsNew() ? Join({Sopc(17, Int(2), 1), Move(1, V(4)), Sopp(28, 0)})
                             : Join({ScalarMove(kM0, Int(2)), Vop1(67, 1, V(4))});
  EXPECT_EQ(Run(Join({Move(6, Int(9)), read})).Vgpr(1)[3], 9u);
}

TEST_P(Alu, SubDwordAndCrossLaneForms) {
  // The first word pair puts the low byte of v0, the lane number, in the high half of v1 and
  // preserves the low half: lane 5 gets 0x50007. The second reads v0 one lane to the left within
  // rows of 16, so lane 17 gets 16, while lane 16 starts a row, has no neighbour and keeps its -1.
  const Words byte0IntoHighWord = {0x7E0202F9, 0x00001500}, fromLeftNeighbour = {0x7E0402FA, 0xFF011100};
  if (!IsNew()) {
    EXPECT_FAULT(Run(byte0IntoHighWord), "unknown scalar operand 249");
    return;
  }
  const Wave& wave = Run(Join({Move(1, Int(7)), Move(2, Int(-1)), byte0IntoHighWord, fromLeftNeighbour}));
  EXPECT_EQ(wave.Vgpr(1)[5], 0x50007u);
  EXPECT_EQ(wave.Vgpr(2)[17], 16u);
  EXPECT_EQ(wave.Vgpr(2)[16], ~0u);
}

}  // namespace
}  // namespace qor::gpu
