// Multiplies by a power of two become left shifts.
#include <bit>

#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

bool IsPowerOfTwoFactor(Match& m) { return std::has_single_bit(m.U32("c")); }

// a * 2^k == a << k
void WriteShiftOfFactor(Match& m) { m.Set("k", u32(std::countr_zero(m.U32("c")))); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {471, "SCPattern471",
     "r = v_mul_lo_i32|v_mul_lo_u32!(a, #c) => r = v_lshl_b32(a, #k)",
     IsPowerOfTwoFactor, WriteShiftOfFactor},
    {473, "SCPattern473",
     "r = s_mul_i32(a, #c) => r = s_lshl_b32(a, #k)",
     IsPowerOfTwoFactor, WriteShiftOfFactor},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MultiplyShiftRules() { return kRules; }

}  // namespace qor::sc
