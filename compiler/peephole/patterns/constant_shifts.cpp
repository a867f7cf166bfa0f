// Shifts of an immediate by an immediate become moves of the constant, computed as the shift computes it: the amount
// modulo the width, logical or arithmetic.
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

u32 Value32(const Match& m) { return m.U32("a"); }
u64 Value64(const Match& m) { return m.U64("a"); }
u32 Amount32(const Match& m) { return m.U32("b") & 31; }
u32 Amount64(const Match& m) { return m.U32("b") & 63; }

// The 64-bit moves take the whole constant as an eight-byte immediate.
constexpr u16 kWideImmediateBytes = 8;
void SetWide(Match& m, u64 value) { m.Set("k", value, kWideImmediateBytes); }

void PatFoldConstantShl32(Match& m) { m.Set("k", u32(Value32(m) << Amount32(m))); }
void PatFoldConstantLshr32(Match& m) { m.Set("k", Value32(m) >> Amount32(m)); }
void PatFoldConstantAshr32(Match& m) { m.Set("k", u32(i32(Value32(m)) >> Amount32(m))); }
void PatFoldConstantShl64(Match& m) { SetWide(m, Value64(m) << Amount64(m)); }
void PatFoldConstantLshr64(Match& m) { SetWide(m, Value64(m) >> Amount64(m)); }
void PatFoldConstantAshr64(Match& m) { SetWide(m, u64(i64(Value64(m)) >> Amount64(m))); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {243, "SCPatternFoldShl32", "r = v_lshl_b32!(#a, #b) => r = v_mov_b32(#k)", nullptr, PatFoldConstantShl32},
    {244, "SCPatternFoldShl32", "r = s_lshl_b32(#a, #b) => r = s_mov_b32(#k)", nullptr, PatFoldConstantShl32},
    {245, "SCPatternFoldLshr32", "r = v_lshr_b32!(#a, #b) => r = v_mov_b32(#k)", nullptr, PatFoldConstantLshr32},
    {246, "SCPatternFoldAshr32", "r = v_ashr_i32!(#a, #b) => r = v_mov_b32(#k)", nullptr, PatFoldConstantAshr32},
    {247, "SCPatternFoldShl64", "r = v_lshl_b64!(#a, #b) => r = v_mov_b64(#k)", nullptr, PatFoldConstantShl64},
    {248, "SCPatternFoldLshr64", "r = v_lshr_b64!(#a, #b) => r = v_mov_b64(#k)", nullptr, PatFoldConstantLshr64},
    {249, "SCPatternFoldAshr64", "r = v_ashr_i64!(#a, #b) => r = v_mov_b64(#k)", nullptr, PatFoldConstantAshr64},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ConstantShiftRules() { return kRules; }

}  // namespace qor::sc
