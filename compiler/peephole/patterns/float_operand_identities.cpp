// Float work that leaves a value unchanged: an add of +0.0 read by another add, multiply, maximum or minimum, a
// multiply by 1.0 read by another multiply, and the absolute values of a square.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

SCMachineInstValu& Root(const Match& m) { return *m.Inst(m.Pattern().root)->AsValu(); }
SCMachineInstValu& Made(const Match& m) { return *PatReplacement(m, 0).AsValu(); }

void TakeRootRounding(Match& m) { Made(m).roundMode = Root(m).roundMode; }
// Whether max(y, x + 0.0) may become max(y, x) is the generation's to say.
bool MayDropZeroAddBeneathMinMax(Match& m) {
  return m.Compiler().Isa().AllowsMinMaxZeroAddFold(Root(m).Info().dstSize == 2);
}
void TakeRootMinMaxMode(Match& m) { Made(m).minMaxMode = Root(m).minMaxMode; }

void TakeRootFloatModes(Match& m) {
  Made(m).roundMode = Root(m).roundMode;
  Made(m).denormMode = Root(m).denormMode;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {622, "SCPatternAddOfAddZero",
     "t = v_add_f32|v_add_f16(x, #=0) {denorm=1, any round}; r = v_add_f32|v_add_f16!(y, t) {denorm=1, any round}"
     " => r = v_add_f32|v_add_f16(x, y) {denorm=1} with relaxed",
     nullptr, TakeRootRounding},
    {623, "SCPatternMulOfAddZero",
     "t = v_add_f32|v_add_f16(x, #=0) {denorm=1, any round}; r = v_mul_f32|v_mul_f16!(y, t) {denorm=1, any round}"
     " => r = v_mul_f32|v_mul_f16(x, y) {denorm=1} with relaxed",
     nullptr, TakeRootRounding},
    {624, "SCPatternMaxOfAddZero",
     "t = v_add_f32|v_add_f16(x, #=0) {denorm=1, any round}; r = v_max_f32|v_max_f16!(y, t) {denorm=1}"
     " => r = v_max_f32|v_max_f16(y, x) {denorm=1} with relaxed",
     MayDropZeroAddBeneathMinMax, TakeRootMinMaxMode},
    {625, "SCPatternMinOfAddZero",
     "t = v_add_f32|v_add_f16(x, #=0) {denorm=1, any round}; r = v_min_f32|v_min_f16!(y, t) {denorm=1}"
     " => r = v_min_f32|v_min_f16(y, x) {denorm=1} with relaxed",
     MayDropZeroAddBeneathMinMax, TakeRootMinMaxMode},
    {626, "SCPatternMulOfMulOne",
     "t = v_mul_f32(x, #=1.0) {denorm=1, any round}; r = v_mul_f32!(y, t) {denorm=1, any round}"
     " => r = v_mul_f32(x, y) {denorm=1}",
     nullptr, TakeRootRounding},
    {637, "SCPatternMulAbsSquare",
     "r = v_mul_f32|v_mul_legacy_f32|v_mul_f16!(x, x) {abs=3, any denorm round}"
     " => r = v_mul_f32|v_mul_legacy_f32|v_mul_f16(x, x)",
     nullptr, TakeRootFloatModes},
    {638, "SCPatternMulAbsSquareF64",
     "r = v_mul_f64!(x, x) {abs=3, any denorm round} => r = v_mul_f64(x, x)",
     nullptr, TakeRootFloatModes},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> FloatOperandIdentityRules() { return kRules; }

}  // namespace qor::sc
