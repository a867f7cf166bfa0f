// Multiplies by a constant become something cheaper: a move, a bit-field extract, a shift, a narrower multiply or a
// folded product. Conditions read the low 32 bits of an immediate unless they say otherwise.
#include <algorithm>
#include <bit>

#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kLow24Bits = 0x00FFFFFF;
constexpr u32 kLow16Bits = 0x0000FFFF;
constexpr u32 kSignBit = 0x80000000;
// The smallest power of two whose 24-bit product keeps every bit of the full one: the bits of a above bit 23 move
// past bit 31.
constexpr u32 kMinWideShiftFactor = 1u << 8;
// The multipliers that the 24-bit multiplies take whole: below 2^24 unsigned, below 2^23 signed.
constexpr u32 kUnsigned24Limit = 1u << 24;
constexpr u32 kSigned24Limit = 1u << 23;
constexpr u32 kSigned24Alternative = 0;    // v_mul_i32_i24 in the 24-bit alternatives.
constexpr u32 kSignedHighAlternative = 0;  // v_mul_hi_i32 in the high-half alternatives.

bool IsPowerOfTwoFactor(Match& m) { return std::has_single_bit(m.U32("c")); }
// The factor is either source: the multiply may be matched exchanged.
bool HasPowerOfTwoFactor(const SCMachineInst& root) {
  const auto isFactor = [&](u32 index) {
    const SCMachineOperand* const source = root.GetSrc(index);
    return source && source->IsImmediate() && std::has_single_bit(u32(source->value));
  };
  return isFactor(0) || isFactor(1);
}

// a * 2^k == a << k
void WriteShiftOfFactor(Match& m) { m.Set("k", u32(std::countr_zero(m.U32("c")))); }

// The 24-bit product by 2^k equals the shift once k >= 8, as long as the multiplier itself is read whole.
bool IsWidePowerOfTwoFactorOf24(Match& m) {
  const u32 v = m.U32("c");
  const u32 limit = u32(m.alternative) == kSigned24Alternative ? kSigned24Limit : kUnsigned24Limit;
  return v >= kMinWideShiftFactor && v < limit && std::has_single_bit(v);
}

u32 Product24(const Match& m) { return (m.U32("c0") & kLow24Bits) * (m.U32("c1") & kLow24Bits); }
void WriteProduct24(Match& m) { m.Set("p", Product24(m)); }

bool IsPowerOfTwoFactor64(Match& m) { return std::has_single_bit(m.U64("c")); }
void WriteShiftOfFactor64(Match& m) { m.Set("k", u32(std::countr_zero(m.U64("c")))); }

// a * (h << 32) keeps only the low dword of a, times h, in the high dword.
bool IsHighDwordFactor(Match& m) {
  const u64 c = m.U64("c");
  return c != 0 && !std::has_single_bit(c) && u32(c) == 0;
}
void WriteHighDwordOfFactor(Match& m) { m.Set("h", m.U64("c") >> 32); }

// The high half of a * 2^n is a >> (32 - n), for n of 1 to 31; 2^31 is negative to the signed multiply.
bool IsHighHalfShiftFactor(Match& m) {
  const u32 v = m.U32("c");
  if (v <= 1 || !std::has_single_bit(v)) return false;
  return !(v == kSignBit && u32(m.alternative) == kSignedHighAlternative);
}
void WriteHighHalfShift(Match& m) { m.Set("k", 32 - u32(std::countr_zero(m.U32("c")))); }

// (a * c) << s == a * (c << s), modulo 2^32.
void WriteShiftedFactor(Match& m) { m.Set("p", m.U32("c") << (m.U32("s") & 31)); }

bool NeitherFactorIsOne(Match& m) { return m.U32("c0") != 1 && m.U32("c1") != 1; }

u32 Product16(const Match& m) { return (m.U32("c0") & kLow16Bits) * (m.U32("c1") & kLow16Bits); }
void WriteProduct16(Match& m) { m.Set("p", Product16(m)); }

// a * (2^n + 1) == (a << n) + a, for the four shifts that the scalar shift-and-adds have.
struct ScalarShiftAddForm {
  u32 factor;
  MachineOp op;
};
constexpr ScalarShiftAddForm kScalarShiftAddForms[] = {
    {3, MachineOp::SLshl1AddU32},
    {5, MachineOp::SLshl2AddU32},
    {9, MachineOp::SLshl3AddU32},
    {17, MachineOp::SLshl4AddU32},
};

const ScalarShiftAddForm* ScalarShiftAddFormOf(const Match& m) {
  const auto found = std::ranges::find(kScalarShiftAddForms, m.U32("c"), &ScalarShiftAddForm::factor);
  return found == std::end(kScalarShiftAddForms) ? nullptr : &*found;
}
bool IsScalarShiftAddFactor(Match& m) { return ScalarShiftAddFormOf(m) != nullptr; }
void WriteScalarShiftAdd(Match& m) { PatReplacement(m, 0).SetOpcode(ScalarShiftAddFormOf(m)->op); }

// a * (2^k + 1) == (a << k) + a, for k of 1 to 30: 2^31 + 1 and above are negative as signed factors.
bool IsVectorShiftAddFactor(Match& m) {
  const i32 v = i32(m.U32("c"));
  return m.Value("a")->IsVgpr() && v >= 3 && std::has_single_bit(u32(v - 1));
}
void WriteShiftOfFactorLessOne(Match& m) { m.Set("k", u32(std::countr_zero(m.U32("c") - 1))); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {456, "SCPattern456",
     "r = v_mul_hi_i32_i24|v_mul_i32_i24|v_mul_hi_u32_u24|v_mul_u32_u24!(a, #=0) => r = v_mov_b32(#=0)"},
    {457, "SCPattern457", "r = v_mul_i32_i16|v_mul_u32_u16!(a, #=0) => r = v_mov_b32(#=0)"},
    {458, "SCPattern458",
     "r = v_mul_i32_i24|v_mul_u32_u24!(a, #=1) => r = v_bfe_i32|v_bfe_u32(a, #=0, #=24)"},
    {459, "SCPattern459",
     "r = v_mul_i32_i16|v_mul_u32_u16!(a, #=1) => r = v_bfe_i32|v_bfe_u32(a, #=0, #=16)"},
    {460, "SCPattern460", "r = v_mul_hi_u32_u24!(a, #=1) => r = v_mov_b32(#=0)"},
    {461, "SCPattern461",
     "r = v_mul_i32_i24|v_mul_u32_u24!(a, #c) => r = v_lshl_b32(a, #k)",
     IsWidePowerOfTwoFactorOf24, WriteShiftOfFactor},
    {462, "SCPattern462", "r = v_mul_u32_u24!(#c0, #c1) => r = v_mov_b32(#p)", nullptr, WriteProduct24},
    {463, "SCPattern463", "r = v_mul_u64!(a, #=0:8) => r = v_mov_b64(#=0:8)"},
    {464, "SCPattern464",
     "r = v_mul_hi_i32|v_mul_lo_i32|v_mul_hi_u32|v_mul_lo_u32!(a, #=0) => r = v_mov_b32(#=0)"},
    {465, "SCPattern465", "r = v_mul_u64!(a, #=1:8) => r = v_mov_b64(a)"},
    {466, "SCPattern466", "r = v_mul_lo_i32|v_mul_lo_u32!(a, #=1) => r = v_mov_b32(a)"},
    {467, "SCPattern467", "r = v_mul_hi_u32!(a, #=1) => r = v_mov_b32(#=0)"},
    {468, "SCPattern468",
     "r = v_mul_u64!(a, #c) => r = v_lshl_b64(a, #k)",
     IsPowerOfTwoFactor64, WriteShiftOfFactor64},
    {469, "SCPattern469",
     "r = v_mul_u64!(a, #c) => t:vgpr8 = v_mov_b64(a); u:vgpr4 = v_mul_lo_u32(t[0:4], #h); r = merge(#=0, u) "
     "with cost=1",
     IsHighDwordFactor, WriteHighDwordOfFactor},
    {470, "SCPattern470", "r = v_mul_hi_i32!(a, #=1) => r = v_ashr_i32(a, #=31)"},
    {471, "SCPattern471",
     "r = v_mul_lo_i32|v_mul_lo_u32!(a, #c) => r = v_lshl_b32(a, #k)",
     IsPowerOfTwoFactor, WriteShiftOfFactor, {}, HasPowerOfTwoFactor},
    {472, "SCPattern472",
     "r = v_mul_hi_i32|v_mul_hi_u32!(a, #c) => r = v_ashr_i32|v_lshr_b32(a, #k)",
     IsHighHalfShiftFactor, WriteHighHalfShift},
    {473, "SCPattern473",
     "r = s_mul_i32!(a, #c) => r = s_lshl_b32(a, #k)",
     IsPowerOfTwoFactor, WriteShiftOfFactor, {}, HasPowerOfTwoFactor},
    {474, "SCPattern474",
     "r = s_mul_i32!(a, #c) => r = s_lshl1_add_u32(a, a)",
     IsScalarShiftAddFactor, WriteScalarShiftAdd, "c=17"},
    {475, "SCPattern475",
     "r = v_mul_lo_u32|v_mul_lo_i32!(a, #c) => r = v_lshl_add_u32(a, #k, a)",
     IsVectorShiftAddFactor, WriteShiftOfFactorLessOne, "c=9"},
    {476, "SCPattern476",
     "t = v_mul_lo_i32|v_mul_lo_u32(a, #c); r = v_lshl_b32!(t, #s) => r = v_mul_lo_u32(a, #p) with cost=0",
     nullptr, WriteShiftedFactor},
    {477, "SCPattern477",
     "r = v_mad_u32_u24!(#c0, #c1, b) => r = v_add_u32(#p, b) with cost=1",
     NeitherFactorIsOne, WriteProduct24},
    {478, "SCPattern478",
     "r = v_mad_u32_u16!(#c0, #c1, b) => r = v_add_u32(#p, b) with cost=1",
     NeitherFactorIsOne, WriteProduct16},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MultiplyShiftRules() { return kRules; }

}  // namespace qor::sc
