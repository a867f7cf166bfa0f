// Instructions whose sources are constants become the constants they compute, modifiers applied.
#include <cmath>

#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;
using Result = std::array<u32, kNumChannels>;

// The four channels, when the middle end folds the instruction away.
std::optional<Result> Fold(IrOp op, std::vector<float> srcs, void (*set)(SCInst*) = nullptr) {
  Program program;
  const auto literal = [&](u32 k) { return SCIlSource(FloatLiteral(srcs[k])); };
  SCInst* const inst = srcs.size() == 2 ? program.build.Emit(op, program.R(0), {literal(0), literal(1)})
                                        : program.build.Emit(op, program.R(0), {literal(0), literal(1), literal(2)});
  if (set) set(inst);
  program.Output(program.R(0));
  EXPECT_TRUE(program.RunMiddleEnd());
  if (program.Count(op) != 0) return std::nullopt;
  const std::vector<u32> results = Interpreter(Machine{}).Run(program.unit);
  return Result{results[0], results[1], results[2], results[3]};
}

Result Floats(float x, float y, float z, float w) { return {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)}; }

// The hardware's sequence for the power: two single-precision logarithms, their quotient in double precision.
float LitPower(float specular, float power) {
  return std::pow(2.0f, float(double{std::log(specular)} / std::log(2.0f)) * power);
}

TEST(ConstantFolding, LightingCoefficientsFollowTheHardwaresSequence) {
  EXPECT_EQ(Fold(Lit, {2, 4, 0.5f}), Floats(1, 2, 2, 1));
  // A surface that faces away gets neither light.
  EXPECT_EQ(Fold(Lit, {-1, 4, 0.5f}), Floats(1, 0, 0, 1));
  EXPECT_EQ(Fold(Lit, {NAN, 4, 0.5f}), Floats(1, 0, 0, 1));
  EXPECT_EQ(Fold(Lit, {2, 0, 0.5f}), Floats(1, 2, 0, 1));
  // The power is clamped to [-128, 128].
  EXPECT_EQ(Fold(Lit, {2, 1.5f, 1000}), Floats(1, 2, LitPower(1.5f, 128), 1));
  EXPECT_EQ(Fold(Lit, {2, 1.5f, -1000}), Floats(1, 2, LitPower(1.5f, -128), 1));
}

TEST(ConstantFolding, TheOutputScaleComesBeforeTheClamp) {
  const auto halve = [](SCInst* inst) { inst->outputScale = -1; };
  const auto halveAndClamp = [](SCInst* inst) {
    inst->outputScale = -1;
    inst->Set(InstFlag::Clamp);
  };
  const auto clamp = [](SCInst* inst) { inst->Set(InstFlag::Clamp); };
  EXPECT_EQ(Fold(FAdd, {1, 2}, halve), Floats(1.5f, 1.5f, 1.5f, 1.5f));
  EXPECT_EQ(Fold(FAdd, {1, 2}, halveAndClamp), Floats(1, 1, 1, 1));
  EXPECT_EQ(Fold(FAdd, {0.25f, 0.5f}, clamp), Floats(0.75f, 0.75f, 0.75f, 0.75f));
  EXPECT_EQ(Fold(FAdd, {-0.25f, -0.5f}, clamp), Floats(0, 0, 0, 0));
  // The driver's programs clamp a NaN to zero.
  EXPECT_EQ(Fold(FMul, {INFINITY, 0}, clamp), Floats(0, 0, 0, 0));
}

TEST(ConstantFolding, ADotProductGivesOneValueToEveryChannel) {
  EXPECT_EQ(Fold(Dot3Legacy, {2, 3}), Floats(18, 18, 18, 18));
  EXPECT_EQ(Fold(Dot2AddLegacy, {2, 3, 1}), Floats(13, 13, 13, 13));
}

}  // namespace
}  // namespace qor::sc
