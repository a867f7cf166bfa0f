// The float expansions, executed against the host's arithmetic or against the generation that has the instruction.
#include <cfloat>
#include <cmath>

#include "compiler/machine/lower/float_division.h"
#include "compiler/machine/lower/lower_insts.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

QOR_ON_EACH_GENERATION(Floats);

template <typename Float>
using BitsType = std::conditional_t<sizeof(Float) == 8, u64, u32>;

// Inputs hold 64 bits per value; for float the upper half is dropped here.
template <typename Float>
Float FromBits(u64 bits) {
  return std::bit_cast<Float>(BitsType<Float>(bits));
}

// Returns bit patterns, so that signed zeros and NaNs pass through unchanged. Each of the 11
// values is followed by its negation, which makes 22 entries.
template <typename Float>
std::vector<u64> EdgeValues() {
  using Limits = std::numeric_limits<Float>;
  std::vector<u64> values;
  for (const Float value : {Float(0), Limits::denorm_min(), Limits::min() / 3, Limits::min(), Float(0.1), Float(1),
                            Float(3), Limits::max() / 5, Limits::max(), Limits::infinity(), Limits::quiet_NaN()}) {
    values.insert(values.end(), {std::bit_cast<BitsType<Float>>(value), std::bit_cast<BitsType<Float>>(-value)});
  }
  return values;
}

// The distance is taken between bit patterns, which are consecutive for neighbouring floats of one
// sign. Zeros of opposite sign are therefore 0x80000000 apart in single precision, and a result
// with the wrong sign of zero fails. Where a NaN is expected, a NaN with any payload or sign will
// do.
template <typename Float>
testing::AssertionResult IsWithinUlps(Float actual, Float expected, u32 ulps) {
  const auto a = std::bit_cast<BitsType<Float>>(actual), e = std::bit_cast<BitsType<Float>>(expected);
  if (std::isnan(expected) ? std::isnan(actual) : std::max(a, e) - std::min(a, e) <= ulps)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::hexfloat << actual << " instead of " << expected;
}

// Each quotient has its sources in another form: registers, modifiers, constants, constants with modifiers.
template <typename Float>
void CheckDivision(u32 generation, MachineOp op, DenormMode mode, std::span<const Inputs> cases, u32 ulps) {
  LoweredProgram p(generation);
  const MachineSrc x = Part(p.vectors[0], 0, sizeof(Float)), y = Part(p.vectors[1], 0, sizeof(Float));
  const Float one = 1, three = 3, zero = 0;
  std::vector<std::pair<MachineSrc, MachineSrc>> forms = {
      {x, y},         {Neg(x), Abs(y)}, {Abs(x), Neg(y)}, {one, y},      {Abs(-one), Neg(y)},
      {-one, Abs(y)}, {Neg(three), y},  {x, Neg(three)},  {Neg(x), one}, {x, Part(p.scalars[1], 0, sizeof(Float))}};
  // These two opcodes do not follow n / d for a zero divisor: they give a finite limit and 0, as
  // FastSingleDivisionsByZero expects. The comparison with the host's quotient would fail for
  // them.
  if (op != VDivClampF32 && op != VDivFfF32) forms.emplace_back(x, Neg(zero));
  p.b.denormMode = mode;
  for (const auto& [n, d] : forms) p.Output(p.b.Emit(op, n, d));

  Inputs firstLane;
  p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
    // A scalar register has one value for the whole wave, the input of lane 0. The form with a
    // scalar divisor is therefore compared using the case kept here, which relies on lane 0 being
    // visited before the other lanes of its wave.
    if (lane == 0) firstLane = in;
    const auto valueOf = [&](const MachineSrc& src, u32 index) {
      const SCMachineOperand& operand = src.Operand();
      Float value = FromBits<Float>(operand.IsImmediate() ? operand.value : (operand.IsSgpr() ? firstLane : in)[index]);
      // The absolute value is applied before the negation, so a source with both modifiers reads
      // as -|x|.
      if (src.abs) value = std::fabs(value);
      return src.neg ? -value : value;
    };
    for (u32 i = 0; i < forms.size(); ++i) {
      const Float n = valueOf(forms[i].first, 0), d = valueOf(forms[i].second, 1);
      // Outputs are counted in 32-bit words. A double takes two, so form 3 is at output 6 for
      // double and at 3 for float.
      const Float actual = FromBits<Float>(sizeof(Float) == 8 ? p.Result64(2 * i, lane) : p.Result(i, lane));
      EXPECT_TRUE(IsWithinUlps(actual, n / d, ulps)) << InfoOf(op).name << " form " << i << ": " << n << " / " << d;
    }
  });
}

template <typename Float>
std::vector<Inputs> EdgeAndRandomCases() {
  std::vector<Inputs> cases = AllPairs(EdgeValues<Float>());
  std::mt19937_64 random(2);
  // Random bit patterns, unlike random values, spread over all exponents and also hit denormals,
  // infinities and NaNs. The fixed seed makes a failure repeatable.
  for (u32 i = 0; i < 4000; ++i) cases.push_back({BitsType<Float>(random()), BitsType<Float>(random())});
  return cases;
}

// With the divisors' exponents around `exponent`, and quotients far from the ends of the range.
std::vector<Inputs> ModerateCases(i32 exponent) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> significand(1, 2);
  std::vector<Inputs> cases(512);
  for (Inputs& in : cases) {
    // The significand lies between 1 and 2, so with the shared exponent the magnitude of a
    // quotient stays between 1/2 and 2. Shifting by 31 and cutting to 32 bits leaves one random
    // bit, in the place of the sign.
    for (u64& bits : in) bits = FloatBits(std::ldexp(significand(random), exponent)) | u32(random() << 31);
  }
  return cases;
}

TEST_P(Floats, DoubleDivisionIsCorrectlyRounded) {
  CheckDivision<double>(GetParam(), VDivF64, DenormMode::Keep, EdgeAndRandomCases<double>(), 0);
}

TEST_P(Floats, ExactSingleDivisionIsCorrectlyRounded) {
  CheckDivision<float>(GetParam(), VDivIeeeF32, DenormMode::Keep, EdgeAndRandomCases<float>(), 0);
}

// Each mode says whether denormal sources and results are kept or flushed to a zero of their sign, or leaves it open.
template <typename Float>
void CheckDenormalTreatment(u32 generation, MachineOp op) {
  using Limits = std::numeric_limits<Float>;
  // The values are bit masks: kEither is both bits, so testing one bit asks whether that treatment
  // is allowed.
  enum Treatment : u32 { kFlush = 1, kKeep = 2, kEither = 3 };
  struct Mode {
    DenormMode mode;
    u32 results, sources;
  };
  constexpr Mode kModes[] = {
      {DenormMode::Flush, kFlush, kFlush},          {DenormMode::FlushDstKeepSrc, kFlush, kKeep},
      {DenormMode::KeepDstFlushSrc, kKeep, kFlush}, {DenormMode::Keep, kKeep, kKeep},
      {DenormMode::Any, kEither, kEither},          {DenormMode::FlushDstAnySrc, kFlush, kEither},
      {DenormMode::KeepDstAnySrc, kKeep, kEither},  {DenormMode::AnyDstFlushSrc, kEither, kFlush},
      {DenormMode::AnyDstKeepSrc, kEither, kKeep},  {DenormMode::Unset, kEither, kEither},
  };
  const auto flushed = [](Float value) {
    return std::fabs(value) < Limits::min() ? std::copysign(Float(0), value) : value;
  };
  const Float tiny = Limits::denorm_min(), small = Limits::min();
  // The pairs cover denormal sources as well as denormal results of normal sources: in single
  // precision, small / 4096 is 2^-126 / 2^12 = 2^-138, below the smallest normal number.
  const Float values[] = {tiny * 5,  -small / 3,       small,      small * Float(1.5), Float(0.75),
                          Float(-3), Float(1) / small, Float(4096)};
  std::vector<Inputs> cases;
  for (const Float n : values) {
    for (const Float d : values)
      cases.push_back({std::bit_cast<BitsType<Float>>(n), std::bit_cast<BitsType<Float>>(d)});
  }
  for (const Mode& mode : kModes) {
    LoweredProgram p(generation);
    p.b.denormMode = mode.mode;
    const MachineSrc x = Part(p.vectors[0], 0, sizeof(Float));
    // A denormal constant makes the expansion treat a divisor that it knows in advance as the mode
    // says. Where sources are flushed, it divides by a negative zero.
    const Float constantDivisor = -small / 3;
    p.Output(p.b.Emit(op, x, Part(p.vectors[1], 0, sizeof(Float))));
    p.Output(p.b.Emit(op, x, constantDivisor));
    p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
      const Float n = FromBits<Float>(in[0]);
      for (u32 form = 0; form < 2; ++form) {
        const Float d = form == 0 ? FromBits<Float>(in[1]) : constantDivisor;
        const u32 output = form * sizeof(Float) / 4;
        const Float actual = FromBits<Float>(sizeof(Float) == 8 ? p.Result64(output, lane) : p.Result(output, lane));
        bool isExpected = false;
        // Tries the combinations that the mode allows and accepts a result that equals one of them
        // exactly. Any allows four, Flush just one. Sources are flushed before the division and
        // results after it, which matters: with a flushed divisor, 0.75 / (tiny * 5) is an
        // infinity and not merely a large quotient.
        for (const u32 sources : {kFlush, kKeep}) {
          for (const u32 results : {kFlush, kKeep}) {
            if (!(mode.sources & sources) || !(mode.results & results)) continue;
            Float q = sources == kFlush ? flushed(n) / flushed(d) : n / d;
            if (results == kFlush) q = flushed(q);
            isExpected |= bool(IsWithinUlps(actual, q, 0));
          }
        }
        EXPECT_TRUE(isExpected) << InfoOf(op).name << " mode " << u32(mode.mode) << std::hexfloat << ": " << n << " / "
                                << d << " gave " << actual;
      }
    });
  }
}

TEST_P(Floats, ExactDivisionsTreatDenormalsAsTheirModeSays) {
  CheckDenormalTreatment<float>(GetParam(), VDivIeeeF32);
  CheckDenormalTreatment<double>(GetParam(), VDivF64);
}

// The modes of the three groups of steps follow the division's own mode, once the modes that leave the sources open
// are settled for each kind of division; a division that is not expanded in steps has none.
TEST(DivisionModes, FollowTheOpcodeAndTheInstructionsMode) {
  using enum DenormMode;
  // The four modes stand in the order scale, refine, finish, settled. The same open mode settles
  // differently by opcode: for Any, VDivF64 ends at AnyDstKeepSrc and VDivRelaxedF32 at Flush.
  const struct {
    MachineOp op;
    DenormMode mode;
    std::optional<std::array<DenormMode, 4>> modes;
  } cases[] = {
      {VDivIeeeF32, FlushDstAnySrc, {{Keep, Keep, FlushDstKeepSrc, FlushDstKeepSrc}}},
      {VDivIeeeF32, Unset, {{Unset, Unset, Unset, Unset}}},
      {VDivF64, KeepDstFlushSrc, {{AnyDstFlushSrc, Keep, KeepDstFlushSrc, KeepDstFlushSrc}}},
      {VDivF64, KeepDstAnySrc, {{Keep, Keep, Keep, Keep}}},
      {VDivF64, Any, {{Keep, Keep, Keep, AnyDstKeepSrc}}},
      {VDivIeeeF16, FlushDstAnySrc, {{AnyDstFlushSrc, Any, FlushDstAnySrc, Flush}}},
      {VDivIeeeF16, AnyDstKeepSrc, {{AnyDstKeepSrc, Any, Any, AnyDstKeepSrc}}},
      {VDivIeeeF16, KeepDstFlushSrc, {{AnyDstFlushSrc, Any, KeepDstAnySrc, KeepDstFlushSrc}}},
      {VDivRelaxedF32, Any, {{Flush, Flush, Flush, Flush}}},
      {VDivRelaxedF32, AnyDstFlushSrc, {{AnyDstFlushSrc, AnyDstFlushSrc, AnyDstFlushSrc, AnyDstFlushSrc}}},
      {VDivRelaxedF32, FlushDstKeepSrc, {{Keep, Keep, FlushDstKeepSrc, FlushDstKeepSrc}}},
      {VDivF32, Keep, std::nullopt},
      {VSqrtIeeeF32, Keep, std::nullopt},
  };
  // The divisions are emitted just to be queried; this test neither lowers nor runs them.
  LoweredProgram p(13);
  for (const auto& c : cases) {
    SCMachineInstValu* const div = p.b.Emit(c.op, p.x, p.y)->AsValu();
    div->denormMode = c.mode;
    const std::optional<DivFloatModes> modes = GetDivFloatModes(*div);
    // Stops the test on a mismatch, because c.modes is dereferenced below.
    ASSERT_EQ(modes.has_value(), c.modes.has_value()) << InfoOf(c.op).name;
    if (!modes) continue;
    EXPECT_EQ((std::array{modes->scale, modes->refine, modes->finish, modes->settled}), *c.modes)
        << InfoOf(c.op).name << " mode " << u32(c.mode);
  }
}

// Correctly rounded, for sources as they are, negated or absolute, and with the clamp.
template <typename Float>
void CheckSquareRoot(u32 generation, MachineOp op, DenormMode mode) {
  LoweredProgram p(generation);
  const MachineSrc x = Part(p.vectors[0], 0, sizeof(Float));
  const MachineSrc forms[] = {x, Neg(x), Abs(x)};
  p.b.denormMode = mode;
  for (const MachineSrc& form : forms) p.Output(p.b.Emit(op, form));
  p.Output(Clamped(p.b.Emit(op, Abs(x))));

  std::vector<Inputs> cases;
  for (const u64 bits : EdgeValues<Float>()) cases.push_back({bits});
  using Limits = std::numeric_limits<Float>;
  // Around the point below which the source is scaled up.
  const Float threshold = sizeof(Float) == 8 ? std::ldexp(Float(1), -767) : std::ldexp(Float(1), -96);
  // The threshold and its two neighbours exercise both sides of the decision to scale, at 2^-96
  // for float and 2^-767 for double.
  for (const Float value : {threshold, std::nextafter(threshold, Float(0)), std::nextafter(threshold, Float(1)),
                            Limits::denorm_min() * 3, Float(4), Float(2), Limits::max()}) {
    cases.push_back({std::bit_cast<BitsType<Float>>(value)});
  }
  std::mt19937_64 random(4);
  // Clears the sign bit, since most roots of negative numbers would just be NaN. Negative sources
  // still come from the edge values and from the negated form.
  for (u32 i = 0; i < 2000; ++i)
    cases.push_back({BitsType<Float>(random()) & ~(BitsType<Float>(1) << (8 * sizeof(Float) - 1))});
  const bool keepsDenormals = mode == DenormMode::Keep;
  p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
    Float value = FromBits<Float>(in[0]);
    // Flushing the source is enough to model the mode: even the root of the smallest denormal,
    // about 2^-74.5 in single precision, is a normal number, so no result needs flushing.
    if (!keepsDenormals && std::fpclassify(value) == FP_SUBNORMAL) value = std::copysign(Float(0), value);
    // One entry for each output, in the order of emission: plain, negated, absolute, then absolute
    // with the clamp to [0, 1].
    const Float expected[] = {std::sqrt(value), std::sqrt(-value), std::sqrt(std::fabs(value)),
                              std::clamp(std::sqrt(std::fabs(value)), Float(0), Float(1))};
    for (u32 i = 0; i < std::size(expected); ++i) {
      const u32 output = i * sizeof(Float) / 4;
      const Float actual = FromBits<Float>(sizeof(Float) == 8 ? p.Result64(output, lane) : p.Result(output, lane));
      if (std::isnan(expected[i]) && i == 3) continue;  // The clamp of a NaN is the hardware's business.
      EXPECT_TRUE(IsWithinUlps(actual, expected[i], 0))
          << InfoOf(op).name << " form " << i << std::hexfloat << ": " << value;
    }
  });
}

TEST_P(Floats, IeeeSquareRootsAreCorrectlyRounded) {
  CheckSquareRoot<float>(GetParam(), VSqrtIeeeF32, DenormMode::Keep);
  CheckSquareRoot<double>(GetParam(), VSqrtIeeeF64, DenormMode::Keep);
  CheckSquareRoot<float>(GetParam(), VSqrtIeeeF32, DenormMode::Flush);
}

TEST_P(Floats, FastSingleDivisionsAreWithinTwoUlps) {
  // These opcodes are checked with moderate exponents and a tolerance of two units, not with the
  // edge cases of the exact divisions.
  for (const MachineOp op : {VDivF32, VDivClampF32, VDivFfF32, VDivRelaxedF32}) {
    CheckDivision<float>(GetParam(), op, DenormMode::Flush, ModerateCases(5), 2);
  }
  // Of the fast opcodes, this one is also tested with divisors around 2^110, with denormals
  // flushed and kept.
  CheckDivision<float>(GetParam(), VDivRelaxedF32, DenormMode::Flush, ModerateCases(110), 2);
  CheckDivision<float>(GetParam(), VDivRelaxedF32, DenormMode::Keep, ModerateCases(110), 2);
}

TEST_P(Floats, FastSingleDivisionsByZero) {
  LoweredProgram p(GetParam());
  for (const MachineSrc& zero : {p.y, MachineSrc(0.0f)}) {
    for (const MachineOp op : {VDivF32, VDivClampF32, VDivFfF32}) p.Output(p.b.Emit(op, p.x, zero));
  }
  p.Output(Clamped(p.b.Emit(VDivF32, Neg(p.x), 1.0f)));
  // The output modifier scales the limited quotient, and may overflow.
  p.b.denormMode = DenormMode::Flush;
  // With x = -1 the numerators are -1 from the constant and +1 from the register, so the two
  // doubled quotients overflow to opposite infinities.
  for (const MachineSrc& one : {MachineSrc(1.0f), MachineSrc(p.x)}) {
    SCMachineInst* const doubled = p.b.Emit(VDivClampF32, Neg(one), p.y);
    doubled->AsValu()->omod = OutputModifier::Times2;
    p.Output(doubled);
  }
  ASSERT_NO_FATAL_FAILURE(p.Execute({{{FloatBits(-1), 0}}}));
  // The inputs are x = -1 and y = 0. Three opcodes by a register zero and again by a constant zero
  // give six results: infinity, the finite limit, and 0. The seventh is 1 / 1 with the clamp. In
  // the last two the limit FLT_MAX is doubled and overflows. The comparison is by value, so a zero
  // of either sign passes.
  const float expected[] = {-INFINITY, -FLT_MAX, 0, -INFINITY, -FLT_MAX, 0, 1, -INFINITY, INFINITY};
  for (u32 i = 0; i < std::size(expected); ++i) EXPECT_EQ(FloatFromBits(p.Result(i, 0)), expected[i]) << i;
}

// The fast path flushes a denormal numerator to the zero of its sign, also when it is a constant.
TEST_P(Floats, FastDivisionOfADenormalConstantIsASignedZero) {
  constexpr float kTiny = std::numeric_limits<float>::denorm_min() * 3;
  LoweredProgram p(GetParam());
  p.b.denormMode = DenormMode::Flush;
  for (const float n : {kTiny, -kTiny}) p.Output(p.b.Emit(VDivRelaxedF32, n, p.x));
  std::vector<Inputs> cases;
  // The last divisor exposes a numerator that was not flushed: kTiny is about 4.2e-45, and divided
  // by 7e-30 it would give about 6e-16, a normal number that no flush of the result would hide.
  for (const float d : {1.0f, -3.0f, 0x1p100f, 7e-30f}) cases.push_back({std::bit_cast<u32>(d)});
  p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
    const float d = std::bit_cast<float>(u32(in[0]));
    for (u32 i = 0; i < 2; ++i) {
      const float quotient = std::bit_cast<float>(p.Result(i, lane));
      EXPECT_EQ(quotient, 0.0f) << d;
      // 0.0f equals -0.0f, so the sign needs a check of its own. It is the exclusive or of the two
      // source signs: -kTiny / -3 must give +0.
      EXPECT_EQ(std::signbit(quotient), (i == 1) != std::signbit(d)) << d;
    }
  });
}

TEST(Floats, LegacyExpansionsEqualTheInstructions) {
  std::vector<u64> normals;
  // NaNs are left out because the results are compared by value, and a NaN equals nothing.
  // Denormals are left out since both programs run in the flushing mode.
  std::ranges::copy_if(EdgeValues<float>(), std::back_inserter(normals), [](u64 bits) {
    return std::fpclassify(FromBits<float>(bits)) != FP_SUBNORMAL && !std::isnan(FromBits<float>(bits));
  });
  // The output modifiers need results without denormals.
  struct Modifiers {
    bool clamp;
    OutputModifier omod;
  };
  constexpr Modifiers kModifiers[] = {
      {false, OutputModifier::None}, {true, OutputModifier::None}, {false, OutputModifier::Times2}};
  for (const MachineOp op : {VRcpClampF32, VRsqClampF32, VRcpLegacyF32, VRsqLegacyF32, VLogClampF32, VMullitF32}) {
    // Generation 14 has these instructions and serves as the reference for the expansion on
    // generation 15. Both programs must emit the same outputs in the same order, since results are
    // matched by index.
    LoweredProgram native(14), expanded(15);
    for (LoweredProgram* p : {&native, &expanded}) {
      // The absolute value keeps the roots and the logarithm away from negative sources, whose NaN
      // results could not be compared; the reciprocals take negated ones.
      const MachineSrc x = op == VRcpClampF32 || op == VRcpLegacyF32 ? Neg(p->x) : Abs(p->x);
      p->b.denormMode = DenormMode::Flush;
      for (const Modifiers& modifiers : kModifiers) {
        SCMachineInstValu* const inst = (op == VMullitF32 ? p->b.Emit(op, x, p->y, p->z) : p->b.Emit(op, x))->AsValu();
        inst->clamp = modifiers.clamp;
        inst->omod = modifiers.omod;
        p->Output(inst);
      }
    }
    expanded.ForEachCase(AllPairs(normals), [&](const Inputs& in, u32 lane) {
      // The reference runs once per case with a single lane, so its result is in lane 0 whatever
      // lane the expansion used. A fatal failure leaves just this callback.
      ASSERT_NO_FATAL_FAILURE(native.Execute({&in, 1}));
      for (u32 i = 0; i < std::size(kModifiers); ++i) {
        EXPECT_EQ(FloatFromBits(expanded.Result(i, lane)), FloatFromBits(native.Result(i, 0)))
            << InfoOf(op).name << " modifiers " << i << std::hex << " " << in[0] << " " << in[1] << " " << in[2];
      }
    });
  }
}

// The legacy minimum and maximum read and write denormals as the mode register says, as the other float opcodes do.
// One that follows an instruction that keeps them runs again in the mode that its program asks: the wave here flushes
// those of single precision, so a tiny operand that is chosen comes out as a zero.
TEST(Floats, LegacyMinimumAndMaximumFlushDenormalsAsTheProgramAsks) {
  constexpr float kTiny = std::numeric_limits<float>::denorm_min() * 3;
  for (const u32 generation : {13u, 14u}) {
    for (const auto& [op, other] : {std::pair{VMinLegacyF32, 1.0f}, std::pair{VMaxLegacyF32, -1.0f}}) {
      LoweredProgram p(generation);
      // A precondition of the test: the opcode itself asks for Flush, while the addition below is
      // set to Keep, so the program needs two different modes in sequence.
      ASSERT_EQ(SCMachineInstValu::ComputeFloatMode(op, *p.compiler), DenormMode::Flush);
      SCMachineInst* const bound = p.b.Emit(VAddF32, p.x, p.y);
      bound->AsValu()->denormMode = DenormMode::Keep;
      p.Output(p.b.Emit(op, p.z, bound));
      // x is the other bound, y is 0 and z is kTiny. Both min(kTiny, 1) and max(kTiny, -1) choose
      // kTiny, so an unflushed result would have the bits 3 and not 0.
      ASSERT_NO_FATAL_FAILURE(p.Execute({{{std::bit_cast<u32>(other), 0, std::bit_cast<u32>(kTiny)}}}));
      EXPECT_EQ(p.Result(0, 0), 0u) << InfoOf(op).name << " on generation " << generation;
    }
  }
}

TEST(Floats, ClampedDoubleRootOfZero) {
  LoweredProgram p(15);
  p.b.denormMode = DenormMode::Flush;
  p.Output(p.b.Emit(VRsqClampF64, p.vectors[0]));
  p.Output(Clamped(p.b.Emit(VRsqClampF64, p.vectors[0])));
  SCMachineInst* const halved = p.b.Emit(VRsqClampF64, p.vectors[0]);
  halved->AsValu()->omod = OutputModifier::Half;
  p.Output(halved);
  // The three lanes hold 0, -0 and 4. Plain, they give a finite limit, the same with its sign set,
  // and 1 / sqrt(4) = 0.5. The clamp turns these into 1, 0 and 0.5, of which two are checked, and
  // the halving modifier gives 0.25 in the last lane. Outputs 0, 2 and 4 are used because a double
  // fills two words.
  ASSERT_NO_FATAL_FAILURE(p.Execute({{{0}, {1ull << 63}, {std::bit_cast<u64>(4.0)}}}));
  EXPECT_EQ(p.Result64(0, 0), 0x7F7FFFFFFFFFFFFFu);
  EXPECT_EQ(p.Result64(0, 1), 0xFF7FFFFFFFFFFFFFu);
  EXPECT_EQ(std::bit_cast<double>(p.Result64(0, 2)), 0.5);
  EXPECT_EQ(std::bit_cast<double>(p.Result64(2, 0)), 1.0);
  EXPECT_EQ(std::bit_cast<double>(p.Result64(2, 1)), 0.0);
  EXPECT_EQ(p.Result64(4, 0), std::bit_cast<u64>(std::bit_cast<double>(0x7F7FFFFFFFFFFFFFu) / 2));
  EXPECT_EQ(std::bit_cast<double>(p.Result64(4, 2)), 0.25);
}

TEST(Halves, Division) {
  constexpr u32 kThree = 0x4200, kFour = 0x4400, kMinusThreeQuarters = 0xBA00, kMinusInfinity = 0xFC00;
  LoweredProgram p(15);
  // The numerator sits in the high half of x and the divisor in the low half of y, so the lowering
  // must carry the source offsets along.
  const MachineSrc n = Part(p.x, 2, 2), d = Part(p.y, 0, 2);
  for (const MachineOp op : {VDivF16, VDivIeeeF16}) {
    p.Output(Part(p.b.Emit(op, n, Neg(d)), 0, 2));
    p.Output(Part(p.b.Emit(op, Neg(n), Imm16(kFour)), 0, 2));
    p.Output(Part(p.b.Emit(op, n, Neg(Imm16(0))), 0, 2));
  }
  ASSERT_NO_FATAL_FAILURE(p.Execute({{{kThree << 16, kFour}}}));
  // The outputs repeat in threes for each opcode: 3 / -4 and -3 / 4 are both -0.75, and 3 / -0 is
  // minus infinity.
  for (u32 i = 0; i < p.outputCount; ++i)
    EXPECT_EQ(p.Result(i, 0), i % 3 == 2 ? kMinusInfinity : kMinusThreeQuarters) << i;
}

// A division by a constant zero stays the instruction that it was, a multiply by the infinity of the zero's sign; any
// other fast division is a new multiply by the reciprocal that takes over the result, and a packed one keeps its
// identity as a multiply of both halves by one packed reciprocal.
TEST(Halves, DivisionsKeepOrGiveUpTheirInstruction) {
  constexpr u32 kOneHalf = 0x3800, kThree = 0x4200, kTwo = 0x4000;
  LoweredProgram p(15);
  const MachineSrc n = Part(p.x, 0, 2);
  SCMachineInst* const byZero = p.b.Emit(VDivF16, n, Neg(Imm16(0)));
  SCMachineInst* const byTwo = p.b.Emit(VDivF16, n, Imm16(kTwo));
  // The sources of a packed opcode alternate between halves: low and high numerator, then low and
  // high divisor.
  SCMachineInst* const packed = p.b.Emit(VPkDivF16, Part(p.x, 0, 2), Part(p.x, 2, 2), Part(p.y, 0, 2), Part(p.y, 2, 2));
  // Taken before the lowering, because byTwo is unlinked by it. The operand lives on, and its def
  // then leads to the multiply that replaced the division.
  SCMachineOperand* const byTwoResult = byTwo->GetDst();
  for (SCMachineInst* const division : {byZero, byTwo}) p.Output(Part(division, 0, 2));
  p.Output(packed);
  // Called here so that the rewritten instructions can be inspected before the program runs.
  ASSERT_TRUE(LegalizeInsts(p.cfg));
  EXPECT_TRUE(byZero->IsLinked() && byZero->Is(VMulF16));
  EXPECT_EQ(byZero->GetSrcDef(1)->GetSrc(0)->value, 0xFC00u);
  EXPECT_FALSE(byTwo->IsLinked());
  const SCMachineInst* const product = byTwoResult->def;
  ASSERT_TRUE(product->Is(VMulF16));
  EXPECT_TRUE(product->GetSrcDef(1)->Is(VRcpF16));
  EXPECT_EQ(product->GetSrcDef(1)->GetSrcDef(0)->GetSrc(0)->value, kTwo);
  EXPECT_TRUE(packed->IsLinked() && packed->Is(VPkMulF16));
  // Sources 2 and 3 are the halves of the former divisor, and both must come from the same
  // reciprocal instruction.
  EXPECT_TRUE(packed->GetSrcDef(2)->Is(VPkRcpF16) && packed->GetSrcDef(2) == packed->GetSrcDef(3));
  // x holds 3 and 2, y holds 2 and 0.5, low half first. The packed quotients are 3 / 2 = 1.5 and 2
  // / 0.5 = 4, or 0x3E00 and 0x4400.
  const Inputs lanes[] = {{kThree | kTwo << 16, kTwo | kOneHalf << 16}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
  EXPECT_EQ(p.Result(0, 0) & 0xFFFF, 0xFC00u);
  EXPECT_EQ(p.Result(1, 0) & 0xFFFF, 0x3E00u);  // 1.5
  EXPECT_EQ(p.Result(2, 0), 0x3E00u | 0x4400u << 16);
}

// The clamp acts on the fixed-up quotient: a clamped division by zero gives 1, where the fix-up of a clamped estimate
// would give the infinity of the zero divisor.
TEST(Halves, DivisionsClampTheirFixedUpQuotient) {
  constexpr u32 kOne = 0x3C00, kThree = 0x4200, kFour = 0x4400, kThreeQuarters = 0x3A00;
  LoweredProgram p(15);
  for (const MachineOp op : {VDivIeeeF16, VDivF16}) {
    p.Output(Part(Clamped(p.b.Emit(op, Part(p.x, 0, 2), Part(p.y, 0, 2))), 0, 2));
  }
  // Lane 0 is 1 / 0, an infinity that the clamp brings to 1. Lane 1 is 3 / 4, which lies inside
  // the range and must pass unchanged.
  const Inputs lanes[] = {{kOne, 0}, {kThree, kFour}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
  for (const u32 output : {0, 1}) {
    EXPECT_EQ(p.Result(output, 0) & 0xFFFF, kOne) << output;
    EXPECT_EQ(p.Result(output, 1) & 0xFFFF, kThreeQuarters) << output;
  }
}

TEST(Halves, ExactDivisionTreatsDenormalsAsItsModeSays) {
  constexpr u32 kSmallest = 0x0400, kMinusThree = 0xC200, kTiny = 0x0001, kOne = 0x3C00, kInfinity = 0x7C00;
  const Inputs lanes[] = {{kSmallest, kMinusThree}, {kTiny, kOne}, {kOne, kTiny}};
  struct Case {
    DenormMode mode;
    u32 quotients[3];
  };
  // The smallest normal number is 1024 denormal steps; divided by -3 it rounds to 341 steps,
  // 0x155, with the sign 0x8155, or a negative zero when results are flushed. The tiny numerator
  // survives only if sources and results are both kept. The last quotient is an infinity in each
  // mode: 1 / 2^-24 overflows, and a flushed divisor is zero.
  const Case cases[] = {
      {DenormMode::Keep, {0x8155, kTiny, kInfinity}},
      {DenormMode::KeepDstFlushSrc, {0x8155, 0, kInfinity}},
      {DenormMode::FlushDstKeepSrc, {0x8000, 0, kInfinity}},
      {DenormMode::Flush, {0x8000, 0, kInfinity}},
  };
  for (const Case& c : cases) {
    LoweredProgram p(15);
    p.b.denormMode = c.mode;
    p.Output(Part(p.b.Emit(VDivIeeeF16, Part(p.x, 0, 2), Part(p.y, 0, 2)), 0, 2));
    ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
    for (u32 lane = 0; lane < std::size(lanes); ++lane) {
      EXPECT_EQ(p.Result(0, lane), c.quotients[lane]) << "mode " << u32(c.mode) << " lane " << lane;
    }
  }
}

// The medians are split into 32-bit ones, which must extend each half, constants included, by its signedness.
TEST(Halves, PackedMediansExtendTheirHalves) {
  constexpr u16 kConstantLow = 0xFFF0, kConstantHigh = 0x8001;
  // The halves have their top bits set in places, so that signedness decides. The low halves of
  // lane 0 are -1, 32767 and 3 when signed, with median 3, but 65535, 32767 and 3 when unsigned,
  // with median 32767.
  const Inputs lanes[] = {{0x8000FFFF, 0x00057FFF, 0xFFFE0003}, {0x12348765, 0xFEDC0001, 0x0000FFFF}};
  // Works for any order of the three: for 1, 5, 3 it takes max(1, min(5, 3)) = 3.
  const auto median = [](auto a, auto b, auto c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
  for (const MachineOp op : {VPkMed3I16, VPkMed3U16}) {
    for (const bool hasConstant : {false, true}) {
      LoweredProgram p(15);
      SCMachineInst* const packed = p.b.Emit(op);
      const MachineSrc registers[] = {p.x, p.y, p.z};
      for (u32 i = 0; i < packed->GetNumFixedSrcs(); ++i) {
        // Sources come in pairs, so i / 2 is the operand and i % 2 the half. The constants replace
        // both halves of the second operand.
        const bool isConstant = hasConstant && i / 2 == 1;
        const MachineSrc half = Part(registers[i / 2], 2 * (i % 2), 2);
        (isConstant ? Imm16(i % 2 ? kConstantHigh : kConstantLow) : half).StoreIn(packed, i);
      }
      p.Output(packed);
      ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
      for (u32 lane = 0; lane < std::size(lanes); ++lane) {
        u32 expected = 0;
        for (const u32 half : {0, 1}) {
          u16 bits[3];
          for (u32 k = 0; k < 3; ++k) bits[k] = u16(lanes[lane][k] >> 16 * half);
          if (hasConstant) bits[1] = half ? kConstantHigh : kConstantLow;
          const u16 result = op == VPkMed3I16 ? u16(median(i16(bits[0]), i16(bits[1]), i16(bits[2])))
                                              : median(bits[0], bits[1], bits[2]);
          expected |= u32{result} << 16 * half;
        }
        EXPECT_EQ(p.Result(0, lane), expected) << InfoOf(op).name << " " << hasConstant << " lane " << lane;
      }
    }
  }
}

// A pair that reads both halves of a permute repeating the low half of its second source reads that half itself only
// where the source has two bytes: of a single byte, the permute's second byte is 0, not the register's.
TEST(Halves, ABroadcastOfOneByteIsNotReadFromTheRegister) {
  LoweredProgram p(15);
  SCMachineInst* const repeated = p.b.Emit(VPermB32, p.y, Part(p.x, 0, 1), 0x01000100u);
  p.Output(p.b.Emit(VPkAddU16, Part(repeated, 0, 2), Part(repeated, 2, 2), Part(p.y, 0, 2), Part(p.y, 2, 2)));
  // The byte read from x is 0xCD, and the permute repeats it with a zero above it, giving
  // 0x00CD00CD. Adding 2 to the low half and 1 to the high half gives 0x00CF and 0x00CE. Reading
  // the half from the register itself would bring in 0xAB.
  const Inputs lanes[] = {{0x1234ABCD, 0x00010002}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
  EXPECT_EQ(p.Result(0, 0), 0x00CE00CFu);
}

// The reference is the plain instruction on each half.
TEST(Halves, PackedInstructionsWorkOnBothHalves) {
  // Each packed opcode is paired with the plain one that computes a single half. The medians are
  // compared with 32-bit ones on extended halves, of which the low 16 bits are kept.
  const std::pair<MachineOp, MachineOp> opcodes[] = {
      {VPkAddF16, VAddF16},         {VPkMulF16, VMulF16},    {VPkMinF16, VMinF16},   {VPkSqrtF16, VSqrtF16},
      {VPkFmaF16, VFmaF16},         {VPkMadF16, VMadF16},    {VPkDivF16, VDivF16},   {VPkDivIeeeF16, VDivIeeeF16},
      {VPkAddU16, VAddU16},         {VPkSubI16, VSubI16},    {VPkMaxI16, VMaxI16},   {VPkMadU16, VMadU16},
      {VPkMulLoI16, VMulLoI16},     {VPkMed3I16, VMed3I32},  {VPkMed3U16, VMed3U32}, {VPkAshrrevI16, VAshrrevI16},
      {VPkLshlrevB16, VLshlrevB16}, {VPkMulLoU16, VMulLoU16}};
  // A broadcast's selector may be a constant or a scalar register that holds one.
  enum class Form { Registers, ScalarAndConstant, ConstantLowHalves, Broadcast, BroadcastByScalar };
  for (const auto& [packedOp, plainOp] : opcodes) {
    for (const Form form : {Form::Registers, Form::ScalarAndConstant, Form::ConstantLowHalves, Form::Broadcast,
                            Form::BroadcastByScalar}) {
      LoweredProgram p(15);
      constexpr u32 kLowTwice = 0x01000100;
      const MachineSrc selector =
          form == Form::BroadcastByScalar ? MachineSrc(p.b.Emit(SMovB32, kLowTwice)) : MachineSrc(kLowTwice, 4);
      const bool broadcasts = form == Form::Broadcast || form == Form::BroadcastByScalar;
      // The permute repeats the low half of its second source, x, in both halves, so the packed
      // opcode sees a register operand that is really a broadcast.
      const MachineSrc first = broadcasts ? p.b.Emit(VPermB32, p.y, p.x, selector) : p.x;
      const MachineSrc registers[] = {form == Form::ScalarAndConstant ? Lo(p.scalars[0]) : first, p.y, p.z};
      SCMachineInst* const packed = p.b.Emit(packedOp);
      SCMachineInst* const plain[] = {p.b.Emit(plainOp), p.b.Emit(plainOp)};
      for (u32 i = 0; i < packed->GetNumFixedSrcs(); ++i) {
        const bool isConstant =
            form == Form::ConstantLowHalves ? i % 2 == 0 : form == Form::ScalarAndConstant && i / 2 == 1;
        // The constants differ with i, so a half that is taken from the wrong source changes the
        // result.
        const MachineSrc half = isConstant ? Imm16(0x4203 + i) : Part(registers[i / 2], 2 * (i % 2), 2);
        half.StoreIn(packed, i);
        // Source i of the packed opcode is source i / 2 of the plain instruction for half i % 2.
        // VMed3I32 compares all 32 bits and needs the sign extended; the others get zeros above
        // the half.
        Part(half, 0, 2, plainOp == VMed3I32 ? SrcExtension::Sign : SrcExtension::Zero).StoreIn(plain[i % 2], i / 2);
      }
      p.Output(packed);
      for (SCMachineInst* const half : plain) p.Output(Part(half, 0, 2));
      ASSERT_NO_FATAL_FAILURE(p.Execute({{{0x45033C05, 0xC2004101, 0x3800B9FF}}})) << InfoOf(packedOp).name;
      // Output 0 is the packed result, outputs 1 and 2 are the low and high halves from the plain
      // instructions.
      EXPECT_EQ(p.Result(0, 0), p.Result(2, 0) << 16 | p.Result(1, 0)) << InfoOf(packedOp).name << " " << u32(form);
    }
  }
}

}  // namespace
}  // namespace qor::test
