// Work moved into the output modifier and the clamp of a vector instruction: a move hands its own to the instruction
// that computes its source, a multiply by a power of two or an add of a value to itself becomes a move that scales,
// a median of a value between the unit bounds becomes a clamped move, and a scaling move folds into the add of a
// constant that reads it. The moves that these rules make are matched again, so that their scale or clamp goes on to
// the instruction that computes the value instead of being left to a float move of its own.
#include <bit>

#include "compiler/machine/isa/evaluate/soft_float.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The output modifiers as powers of two: 2^-1 to 2^2.
constexpr i32 kMinScaleLog2 = -1;
constexpr i32 kMaxScaleLog2 = 2;

constexpr bool IsScaleLog2(i32 log2) { return log2 >= kMinScaleLog2 && log2 <= kMaxScaleLog2; }
constexpr i32 Log2Of(OutputModifier omod) { return ToUnderlying(omod); }
constexpr OutputModifier ScaleOf(i32 log2) { return OutputModifier(i8(log2)); }

float F32(u32 bits) { return std::bit_cast<float>(bits); }
u32 Bits(float value) { return std::bit_cast<u32>(value); }

SCMachineInstValu& Matched(const Match& m, std::string_view name) { return *m.Inst(name)->AsValu(); }
SCMachineInstValu& Made(const Match& m) { return *PatReplacement(m, 0).AsValu(); }

// --- A move's clamp, output modifier and half mode moved onto its source's definer (361, 362). ---

bool CanFoldMoveModifiers(Match& m) { return PatCanFoldOutputModifiers(*m.Inst("r"), m); }
void FoldMoveModifiers(Match& m) { PatFoldOutputModifiers(*m.Inst("r")); }

// --- A multiply by a power of two, or a + a, as a scaling move (363, 364). ---

// The log2 of the factors that an output modifier can apply, if c is one of them: never a NaN, nor -0.5.
std::optional<i32> ScaleLog2OfFactor(u32 c) {
  constexpr std::pair<float, i32> kFactors[] = {{0.5f, -1}, {1.0f, 0}, {2.0f, 1}, {4.0f, 2}};
  for (const auto& [factor, log2] : kFactors) {
    if (F32(c) == factor) return log2;
  }
  return std::nullopt;
}

bool IsScalingFactor(Match& m) {
  const std::optional<i32> log2 = ScaleLog2OfFactor(m.U32("c"));
  return log2 && IsScaleLog2(Log2Of(Matched(m, "r").omod) + *log2);
}

void MoveWithScale(Match& m, i32 log2) {
  const SCMachineInstValu& root = Matched(m, "r");
  Made(m).clamp = root.clamp;
  Made(m).omod = ScaleOf(Log2Of(root.omod) + log2);
}
void MoveWithFactorScale(Match& m) { MoveWithScale(m, *ScaleLog2OfFactor(m.U32("c"))); }

// a + a == a * 2
bool CanDouble(Match& m) { return IsScaleLog2(Log2Of(Matched(m, "r").omod) + 1); }
void MoveDoubled(Match& m) { MoveWithScale(m, 1); }

// --- A median of a value and the unit bounds as a clamped move (365-368). ---

bool IsUnitClampOf(Match& m, std::string_view lo, std::string_view hi) {
  return PatIsMed3UnitClamp(m.U64(lo), m.U64(hi), *m.Inst("r"));
}
bool IsUnitClamp(Match& m) { return IsUnitClampOf(m, "b1", "b2"); }
bool IsScaledOrClampedUnitClamp(Match& m) {
  const SCMachineInstValu& median = Matched(m, "r");
  return (median.clamp || median.omod != OutputModifier::None) && IsUnitClamp(m);
}
void TakeMedianScale(Match& m) { Made(m).omod = Matched(m, "r").omod; }

// --- A scaling move folded into the add of a constant that reads it (369). ---
//
// (a * 2^k + c) * 2^m == (a + c / 2^k) * 2^(k + m). The add's denormal mode d decides what may be: a scaled result
// flushes its denormals, so a new output modifier needs a d that may flush them; a c that d flushes on the way in is
// zero; and a c / 2^k that would turn denormal must not be read where d flushes it.

bool Meets(DenormMode d, DenormMode mode) { return PatMeetDenormModes(d, mode).has_value(); }

struct ScaledAdd {
  i32 moveLog2, addLog2;
  DenormMode mode;

  // The add's own output modifier stays: the sum is scaled by both.
  i32 SumLog2() const { return moveLog2 + addLog2; }
  bool FlushesConstant() const { return !Meets(mode, DenormMode::AnyDstKeepSrc); }
};

ScaledAdd ScaledAddOf(const Match& m) {
  const SCMachineInstValu& add = Matched(m, "r");
  return {Log2Of(Matched(m, "t").omod), Log2Of(add.omod), add.denormMode};
}

// c as the add without the move's scale must read it.
u32 UnscaledConstant(u32 c, i32 moveLog2) {
  constexpr float kUnscale[] = {2.0f, 1.0f, 0.5f, 0.25f};
  return Bits(F32(c) * kUnscale[moveLog2 - kMinScaleLog2]);
}

bool CanFoldScalingMove(Match& m) {
  const ScaledAdd add = ScaledAddOf(m);
  const u32 c = m.U32("c");
  // Only the scales that an output modifier has are divided out of c: a move scaled beyond them is left, whatever the
  // sum of the two scales.
  if (!IsScaleLog2(add.moveLog2)) return false;
  if (add.moveLog2 != 0 && !Meets(add.mode, DenormMode::AnyDstFlushSrc)) return false;
  if (add.FlushesConstant() && !kF32.IsDenormal(c) && kF32.IsDenormal(UnscaledConstant(c, add.moveLog2))) {
    return false;
  }
  if (add.SumLog2() != 0 && !Meets(add.mode, DenormMode::FlushDstAnySrc)) return false;
  return IsScaleLog2(add.SumLog2());
}

void FoldScalingMove(Match& m) {
  const ScaledAdd add = ScaledAddOf(m);
  u32 c = m.U32("c");
  if (add.FlushesConstant() && kF32.IsDenormal(c)) c = u32(kF32.Zero(kF32.Sign(c)));
  m.Set("c2", UnscaledConstant(c, add.moveLog2));
  Made(m).omod = ScaleOf(add.SumLog2());
  Made(m).denormMode = add.SumLog2() == 0
                           ? add.mode
                           : PatMeetDenormModes(add.mode, DenormMode::FlushDstAnySrc).value_or(DenormMode::Unset);
}

// The moves that the templates of 361, 362 and 369 match scale and clamp, so that a program made from the templates
// has something to fold; the gain is that of the plain instructions, for a modifier is what a match brings.
// clang-format off
constexpr SCPatternRule kRules[] = {
    {361, "SCPattern361",
     "r = v_mov_b32!(a:vgpr) {clamp=1, omod=1, any omod clamp} => r = v_mov_b32(a) with cost=0",
     CanFoldMoveModifiers, FoldMoveModifiers},
    {362, "SCPattern362",
     "r = v_mov_b64|v_mov_b16!(a:vgpr) {clamp=1, omod=1, any omod clamp minmax} => r = v_mov_b64|v_mov_b16(a) "
     "with cost=0",
     CanFoldMoveModifiers, FoldMoveModifiers},
    {363, "SCPattern363",
     "r = v_mul_f32|v_mul_legacy_f32!(a, #c) {any omod clamp round denorm} => r = v_mov_b32(a) with relaxed",
     IsScalingFactor, MoveWithFactorScale, "c=0x40000000"},
    {364, "SCPattern364",
     "r = v_add_f32!(a, a) {any omod clamp round denorm} => r = v_mov_b32(a) with relaxed",
     CanDouble, MoveDoubled},
    {365, "SCPattern365",
     "r = v_med3_f32!(a, #b1, #b2) {any omod clamp denorm} => r = v_mov_b32(a) {clamp=1} with relaxed",
     IsUnitClamp, TakeMedianScale, "b1=0 b2=0x3F800000"},
    {366, "SCPattern366",
     "r = v_med3_f32!(#b1, a, #b2) {any omod clamp denorm} => r = v_mov_b32(a) {clamp=1} with relaxed",
     IsUnitClamp, TakeMedianScale, "b1=0 b2=0x3F800000"},
    {367, "SCPattern367",
     "r = v_med3_f32!(#b1, #b2, a) {any denorm} => r = v_mov_b32(a) {clamp=1} with relaxed",
     IsUnitClamp, nullptr, "b1=0x3F800000 b2=0"},
    // Not a relaxation, so the median's treatment of denormals is compared: a median that keeps a denormal source
    // gives it back, where the clamped move flushes it.
    {368, "SCPattern368",
     "r = v_med3_f32!(#b1, #b2, a) {clamp=1, any omod clamp} => r = v_mov_b32(a) {clamp=1}",
     IsScaledOrClampedUnitClamp, TakeMedianScale, "b1=0 b2=0x3F800000"},
    {369, "SCPattern369",
     "t = v_mov_b32(a) {omod=1, any omod}; r = v_add_f32!(t, #c) {omod=1, any omod denorm} => r = v_add_f32(a, #c2) "
     "with relaxed cost=0",
     CanFoldScalingMove, FoldScalingMove, "c=0x40400000"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> OutputModifierRules() { return kRules; }

}  // namespace qor::sc
