// The integer arithmetic of the evaluator against the host's IEEE arithmetic, in all four rounding modes and with
// denormals kept, where the two must agree bit for bit; and the rules where the GPU departs from IEEE.
#include <gmock/gmock.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <random>

#include "compiler/machine/isa/evaluate/soft_float.h"

namespace qor::sc {
namespace {

constexpr RoundMode kModes[] = {RoundMode::NearestEven, RoundMode::Up, RoundMode::Down, RoundMode::TowardZero};
constexpr int kHostModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// Every denormal kept, so that only the rounding differs from one mode to the next.
SCSoftFloat Ieee(RoundMode mode) {
  SCSoftFloat env(true);
  env.currentRounding = env.singleRounding = env.doubleRounding = mode;
  for (bool& keep : env.keepInputDenormals) keep = true;
  for (bool& keep : env.keepOutputDenormals) keep = true;
  return env;
}

class HostRounding {
 public:
  explicit HostRounding(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
  ~HostRounding() { std::fesetround(saved_); }

 private:
  int saved_;
};

u32 Bits(float x) { return std::bit_cast<u32>(x); }
u64 Bits(double x) { return std::bit_cast<u64>(x); }
u16 Bits(_Float16 x) { return std::bit_cast<u16>(x); }
float F32(u32 bits) { return std::bit_cast<float>(bits); }
double F64(u64 bits) { return std::bit_cast<double>(bits); }
_Float16 F16(u16 bits) { return std::bit_cast<_Float16>(bits); }

// Draws that reach every binade, denormals and the special values included.
class Draws {
 public:
  u32 Single() {
    const u64 pick = random_() % 8;
    if (pick == 0) return kSpecial32[random_() % std::size(kSpecial32)];
    if (pick == 1) return u32(random_()) & 0x807FFFFF;  // A denormal.
    return u32(random_());
  }
  u64 Double() {
    const u64 pick = random_() % 8;
    if (pick == 0) return kSpecial64[random_() % std::size(kSpecial64)];
    if (pick == 1) return random_() & 0x800FFFFFFFFFFFFF;
    return random_();
  }
  u16 Half() { return u16(random_()); }
  // Two values near each other, so that sums cancel.
  u32 Near(u32 x) { return x ^ u32(random_() % 64); }

 private:
  static constexpr u32 kSpecial32[] = {0,          0x80000000, 0x3F800000, 0x7F7FFFFF, 0x00800000, 0x7F800000,
                                       0xFF800000, 0x7FC00000, 0x00000001, 0x807FFFFF, 0x33800000, 0x4B800000};
  static constexpr u64 kSpecial64[] = {0,
                                       0x8000000000000000,
                                       0x3FF0000000000000,
                                       0x7FEFFFFFFFFFFFFF,
                                       0x0010000000000000,
                                       0x7FF0000000000000,
                                       0x0000000000000001};
  std::mt19937_64 random_{104};
};

bool SameBits32(u32 ours, u32 host) { return ours == host || (kF32.IsNan(ours) && kF32.IsNan(host)); }
bool SameBits64(u64 ours, u64 host) { return ours == host || (kF64.IsNan(ours) && kF64.IsNan(host)); }
bool SameBits16(u16 ours, u16 host) { return ours == host || (kF16.IsNan(ours) && kF16.IsNan(host)); }

TEST(SoftFloatTest, SingleArithmeticIsIeee) {
  Draws draws;
  for (u32 m = 0; m < 4; ++m) {
    const SCSoftFloat env = Ieee(kModes[m]);
    const HostRounding rounding(kHostModes[m]);
    for (int i = 0; i < 100000; ++i) {
      const u32 a = draws.Single(), b = i % 4 ? draws.Single() : draws.Near(a ^ 0x80000000), c = draws.Single();
      const u32 one = 0x3F800000;
      const volatile float x = F32(a), y = F32(b), z = F32(c);
      ASSERT_PRED2(SameBits32, u32(env.Fma(kF32, a, one, b)), Bits(float(x + y))) << std::hex << a << " + " << b;
      // A product is a fused multiply-add of the zero that changes no sum: -0, or +0 when rounding down.
      const u64 zero = kModes[m] == RoundMode::Down ? 0 : kF32.SignBit();
      ASSERT_PRED2(SameBits32, u32(env.Fma(kF32, a, b, zero)), Bits(float(x * y))) << std::hex << a << " * " << b;
      ASSERT_PRED2(SameBits32, u32(env.Fma(kF32, a, b, c)), Bits(std::fmaf(x, y, z)))
          << std::hex << a << " * " << b << " + " << c << " mode " << m;
    }
  }
}

TEST(SoftFloatTest, DoubleArithmeticIsIeee) {
  Draws draws;
  for (u32 m = 0; m < 4; ++m) {
    const SCSoftFloat env = Ieee(kModes[m]);
    const HostRounding rounding(kHostModes[m]);
    for (int i = 0; i < 100000; ++i) {
      const u64 a = draws.Double(), b = draws.Double(), c = draws.Double();
      const volatile double x = F64(a), y = F64(b), z = F64(c);
      ASSERT_PRED2(SameBits64, env.Fma(kF64, a, Bits(1.0), b), Bits(x + y)) << std::hex << a << " + " << b;
      ASSERT_PRED2(SameBits64, env.Fma(kF64, a, b, c), Bits(std::fma(x, y, z)))
          << std::hex << a << " * " << b << " + " << c << " mode " << m;
    }
  }
}

TEST(SoftFloatTest, HalfArithmeticIsIeee) {
  Draws draws;
  for (u32 m = 0; m < 4; ++m) {
    const SCSoftFloat env = Ieee(kModes[m]);
    const HostRounding rounding(kHostModes[m]);
    for (int i = 0; i < 100000; ++i) {
      const u16 a = draws.Half(), b = draws.Half(), c = draws.Half();
      // Sums and products of halves are exact in a double, and the fused form in a long double.
      const double x = double(F16(a)), y = double(F16(b)), z = double(F16(c));
      const volatile double sum = x + y, product = x * y;
      const volatile long double fused = std::fmal(x, y, z);
      ASSERT_PRED2(SameBits16, u16(env.Fma(kF16, a, 0x3C00, b)), Bits(_Float16(sum))) << std::hex << a << " " << b;
      const u16 zero = kModes[m] == RoundMode::Down ? 0 : 0x8000;
      ASSERT_PRED2(SameBits16, u16(env.Fma(kF16, a, b, zero)), Bits(_Float16(product))) << std::hex << a << " " << b;
      ASSERT_PRED2(SameBits16, u16(env.Fma(kF16, a, b, c)), Bits(_Float16(fused)))
          << std::hex << a << " " << b << " " << c << " mode " << m;
    }
  }
}

TEST(SoftFloatTest, ConversionsAreIeee) {
  Draws draws;
  for (u32 m = 0; m < 4; ++m) {
    const SCSoftFloat env = Ieee(kModes[m]);
    const HostRounding rounding(kHostModes[m]);
    for (int i = 0; i < 100000; ++i) {
      const u64 d = draws.Double();
      const u32 s = draws.Single();
      const volatile double wide = F64(d);
      const volatile float narrow = F32(s);
      ASSERT_PRED2(SameBits32, env.ConvertF64ToF32(d), Bits(float(wide))) << std::hex << d;
      ASSERT_PRED2(SameBits16, env.ConvertF32ToF16(s), Bits(_Float16(narrow))) << std::hex << s;
      ASSERT_EQ(env.ConvertInt32ToF32(s, true), Bits(float(i32(s)))) << std::hex << s;
      ASSERT_EQ(env.ConvertInt32ToF32(s, false), Bits(float(s))) << std::hex << s;
      ASSERT_EQ(env.ConvertInt16ToF16(u16(s), true), Bits(_Float16(i16(s)))) << std::hex << s;
      ASSERT_EQ(env.ConvertInt16ToF16(u16(s), false), Bits(_Float16(u16(s)))) << std::hex << s;
      ASSERT_PRED2(SameBits64, env.ConvertF32ToF64(s), Bits(double(narrow)));
    }
  }
}

TEST(SoftFloatTest, HalfUnaryOperationsAreExactForEveryHalf) {
  const SCSoftFloat env = Ieee(RoundMode::NearestEven);
  for (u32 bits = 0; bits <= 0xFFFF; ++bits) {
    const u16 x = u16(bits);
    const _Float16 host = F16(x);
    const float wide = float(host);
    SCOPED_TRACE(testing::Message() << std::hex << bits);
    ASSERT_PRED2(SameBits32, env.ConvertF16ToF32(x), Bits(wide));
    ASSERT_PRED2(SameBits32, Bits(HalfToHostFloat(x)), Bits(wide));
    ASSERT_PRED2(SameBits16, env.ConvertF32ToF16(env.ConvertF16ToF32(x)), x);
    if (kF16.IsNan(x)) continue;
    ASSERT_EQ(env.Floor(kF16, x), Bits(_Float16(std::floor(wide))));
    const float truncated = std::trunc(wide);
    const u16 expectedSigned =
        std::isinf(wide) || std::abs(truncated) > 32767 ? (wide > 0 ? 0x7FFF : 0x8000) : u16(i16(truncated));
    ASSERT_EQ(env.ConvertF16ToInt16(x, true), expectedSigned);
    const u16 expectedUnsigned = wide <= 0 ? 0 : std::isinf(wide) || truncated > 65535 ? 0xFFFF : u16(truncated);
    ASSERT_EQ(env.ConvertF16ToInt16(x, false), expectedUnsigned);
    if (std::isfinite(wide)) {
      int hostExponent;
      const float mantissa = std::frexp(wide, &hostExponent);
      i32 exponent;
      ASSERT_EQ(env.Frexp(kF16, x, exponent), Bits(_Float16(mantissa)));
      ASSERT_EQ(exponent, wide == 0 ? 0 : hostExponent);
      for (const i32 scale : {-30, -7, 3, 20}) {
        ASSERT_EQ(env.Ldexp(kF16, x, scale), Bits(_Float16(std::ldexp(wide, scale)))) << scale;
      }
    }
  }
}

// The rules of the GPU that IEEE does not have.
TEST(SoftFloatTest, FollowsTheGpuWhereItLeavesIeee) {
  SCSoftFloat env(true);
  // Without the IEEE flag a zero factor wins over infinity.
  EXPECT_EQ(env.Fma(kF32, 0x7F800000, 0, 0x3F800000, true), 0xFFC00000u);
  EXPECT_EQ(env.Fma(kF32, 0x7F800000, 0, 0x3F800000, false), 0x3F800000u);
  EXPECT_EQ(env.Fma(kF16, 0x7C00, 0, 0x3C00), 0xFE00u);
  EXPECT_EQ(env.Fma(kF16, 0, 0x8000, 0x8000), 0x8000u);
  // Unsigned conversions have no room for any negative value.
  EXPECT_EQ(env.ConvertF32ToInt32(0xCF000000, true), 0x80000000u);
  EXPECT_EQ(env.ConvertF32ToInt32(0xCF000001, true), 0x80000000u);
  EXPECT_EQ(env.ConvertF32ToInt32(0xCF000001, false), 0u);
  EXPECT_EQ(env.ConvertF32ToInt32(0xBF800000, false), 0u);
  i32 exponent;
  EXPECT_EQ(env.Frexp(kF16, 0x7C00, exponent), 0x7C00u);
  EXPECT_EQ(exponent, 0);
  EXPECT_EQ(env.Frexp(kF32, 0x7F800000, exponent), 0xFFC00000u);
  EXPECT_EQ(exponent, -1);
  Overflow overflow;
  EXPECT_EQ(env.SumAbsDiff(0x01020304, 0x04030201, 0, SadMode::Bytes, overflow), 8u);
  // An f16 result below the normal range is flushed from generation 15 on, and kept before.
  env.currentRounding = RoundMode::NearestEven;
  EXPECT_EQ(env.Fma(kF16, 0x0400, 0x3800, 0x8000), 0u);  // 2^-15 flushed to +0.
  EXPECT_EQ(SCSoftFloat(false).Fma(kF16, 0x0400, 0x3800, 0x8000), 0x0200u);
  // In 16-bit mode a half that overflows saturates.
  EXPECT_EQ(env.Fma(kF16, 0x7BFF, 0x4000, 0), 0x7C00u);
  env.sixteenBitMode = true;
  EXPECT_EQ(env.Fma(kF16, 0x7BFF, 0x4000, 0), 0x7BFFu);
  // Rounding up takes a positive overflow to infinity and a negative one to the largest finite value.
  env.singleRounding = RoundMode::Up;
  EXPECT_EQ(env.Fma(kF32, 0x7F7FFFFF, 0x40000000, 0), 0x7F800000u);
  EXPECT_EQ(env.Fma(kF32, 0xFF7FFFFF, 0x40000000, 0), 0xFF7FFFFFu);
}

// A denormal that the input flush makes a zero meets a zero of the other sign as zeros do: the maximum takes the
// positive one and the minimum the negative one, in every mode, as the GPU does.
TEST(SoftFloatTest, MinimumAndMaximumTellZerosBySignAfterTheInputFlush) {
  for (const bool keeps : {false, true}) {
    SCSoftFloat env(true);
    env.keepInputDenormals[ToUnderlying(Precision::Half)] = keeps;
    env.keepInputDenormals[ToUnderlying(Precision::Single)] = keeps;
    SCOPED_TRACE(keeps ? "kept" : "flushed");
    EXPECT_EQ(env.MaxF16(0x0001, 0x8000), 0x0001u);
    EXPECT_EQ(env.MaxF16(0x8000, 0x0001), 0x0001u);
    EXPECT_EQ(env.MinF16(0x0001, 0x8000), 0x8000u);
    EXPECT_EQ(env.Select3F32(0, 0x80000000, 0x00000001, 0x80000000), 0x00000001u);
    EXPECT_EQ(env.Select3F32(2, 0x00000001, 0x80000000, 0x00000001), 0x80000000u);
  }
}

// A generation whose half minimum and maximum work on the flushed, quietened copies answers a copy; otherwise the
// chosen operand keeps its own bits, so a signalling NaN is still seen as one and answered quietened.
TEST(SoftFloatTest, StrictMinimumAndMaximumAnswerTheFlushedQuietenedCopies) {
  constexpr u16 kDenormal = 0x0001, kSignalingNan = 0x7C01, kOne = 0x3C00;
  struct Case {
    bool strict;
    u16 max, min, maxNan;
  };
  for (const Case& c : {Case{false, kDenormal, kDenormal, 0x7E01}, Case{true, 0x0000, 0x0000, kOne}}) {
    SCSoftFloat env(true);
    env.strictNan = true;
    env.strictMinMax = c.strict;
    SCOPED_TRACE(c.strict ? "strict" : "own bits");
    EXPECT_EQ(env.MaxF16(kDenormal, 0x8000), c.max);
    EXPECT_EQ(env.MinF16(0x0000, kDenormal), c.min);
    EXPECT_EQ(env.MaxF16(kSignalingNan, kOne), c.maxNan);
  }
}

}  // namespace
}  // namespace qor::sc
