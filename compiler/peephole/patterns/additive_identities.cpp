// The last arithmetic identities: an OR that only fills bits that a left shift cleared is an add, a 64-bit addend moves
// out through a left shift, adds and subtracts of zero and of two constants become moves, a float add of +0.0 goes
// where float results may differ, and NOT a + c becomes (c - 1) - a.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// (a << s) | c == (a << s) + c when c has no bit where a << s may have one.
bool FillsClearedBits(Match& m) { return (m.U32("c") & (0xFFFFFFFFu << (m.U32("s") & 31))) == 0; }

bool OnlyWideAddsRead(Match& m) { return PatAllUsesHaveOpcode(*m.Inst("r"), VAddCoU64, m); }
bool OnlyWideAddsReadRegisterSum(Match& m) { return !m.Value("b")->IsImmediate() && OnlyWideAddsRead(m); }

void WriteSum(Match& m) { m.Set("k", m.U32("c1") + m.U32("c2")); }
void WriteDifference(Match& m) { m.Set("k", m.U32("c1") - m.U32("c2")); }

// ~a + c == (c - 1) - a
void WriteConstantLessOne(Match& m) { m.Set("k", m.U32("c") - 1); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {392, "SCPattern392",
     "t@0 = v_lshl_b32(a, #s); r = v_or_b32!(t, #c) => r = v_add_u32(t, #c)",
     FillsClearedBits, nullptr, "s=4 c=15"},
    {393, "SCPattern393",
     "t = v_add_co_u64(a, #k); r = v_lshl_b64!(t, #s) => u:vgpr8 = v_lshl_b64(a, #s); r = v_add_co_u64(u, #n) "
     "with cost=2",
     OnlyWideAddsRead, PatShiftAddImm64},
    {394, "SCPattern394",
     "t1 = v_add_co_u64(a, #k); t2 = v_add_co_u64(t1, b); r = v_lshl_b64!(t2, #s)"
     " => u:vgpr8 = v_add_co_u64(a, b); w:vgpr8 = v_lshl_b64(u, #s); r = v_add_co_u64(w, #n) with cost=2",
     OnlyWideAddsReadRegisterSum, PatShiftAddImm64},
    {395, "SCPattern395", "r = v_add_u32|v_sub_u32!(a, #=0) => r = v_mov_b32(a)"},
    {396, "SCPattern396",
     "r, co = v_add_co_u32|v_sub_co_u32!(a, #=0) => r = v_mov_b32(a); co = s_mov_b64(#=0:8)"},
    {397, "SCPattern397",
     "r, co? = v_addc_co_u32|v_subb_co_u32|v_subbrev_co_u32!(a, b, #=0)"
     " => r, co = v_add_co_u32|v_sub_co_u32|v_subrev_co_u32(a, b)"},
    {398, "SCPattern398", "r = v_add_co_u64|v_sub_co_u64!(a, #=0:8) => r = v_mov_b64(a)"},
    {399, "SCPattern399", "r = s_add_i32|s_add_u32|s_sub_i32|s_sub_u32!(a, #=0) => r = s_mov_b32(a)"},
    {400, "SCPattern400", "r = s_add_u64|s_sub_u64!(a, #=0:8) => r = s_mov_b64(a)"},
    {401, "SCPattern401", "r = v_add_u32!(#c1, #c2) => r = v_mov_b32(#k)", nullptr, WriteSum},
    {402, "SCPattern402",
     "r = v_add_f32!(~a, #=0) {any neg0 abs0 ext0 denorm} => r = v_mov_b32(a) with relaxed"},
    {403, "SCPattern403",
     "r = v_add_f64!(~a, #=0:8) {any neg0 abs0 ext0 denorm} => r = v_mov_b64(a) with relaxed"},
    {404, "SCPattern404", "r = s_add_i32|s_add_u32!(#c1, #c2) => r = s_mov_b32(#k)", nullptr, WriteSum},
    {405, "SCPattern405", "r = s_sub_i32|s_sub_u32!(#c1, #c2) => r = s_mov_b32(#k)", nullptr, WriteDifference},
    {406, "SCPattern406", "t = v_not_b32(a); r = v_add_u32!(t, #c) => r = v_sub_u32(#k, a)", nullptr,
     WriteConstantLessOne},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> AdditiveIdentityRules() { return kRules; }

}  // namespace qor::sc
