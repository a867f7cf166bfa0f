// A vector operation that reads no vector register computes the same value in every lane: the scalar unit computes it
// once, and a vector move puts it where the users of the old result read it.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The scalar divisions expand into a sequence that needs the high half of a scalar multiply.
bool CanDivideOnScalarUnit(Match& m) {
  return m.Compiler().Isa().SupportsOpcode(MachineOp::SMulHiU32) && PatRootHasOnlyScalarSources(m);
}

// The scalar pack takes the low halves of two dwords: each part must begin a dword.
bool ReadsDwordAlignedHalves(Match& m) {
  constexpr u32 kDwordMask = 3;
  const SCMachineInst& pack = *m.Inst(m.Pattern().root);
  return (pack.GetSrcSlot(0).offset & kDwordMask) == 0 && (pack.GetSrcSlot(1).offset & kDwordMask) == 0 &&
         PatRootHasOnlyScalarSources(m);
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {479, "SCPattern479",
     "r = v_not_b32|v_ffbh_u64|v_ffbh_i64|v_ffbl_b64|v_ffbl_b32!(a) => "
     "t:sgpr = s_not_b32|s_flbit_i32_b64|s_flbit_i32_i64|s_ff1_i32_b64|s_ff1_i32_b32(a); r = v_mov_b32(t)",
     PatRootHasOnlyScalarSources},
    {480, "SCPattern480",
     "r = v_add_u32|v_sub_u32|v_min_i32|v_min_u32|v_max_i32|v_max_u32|v_and_b32|v_or_b32|v_xor_b32|v_lshl_b32|"
     "v_lshr_b32|v_ashr_i32!(a, b) => "
     "t:sgpr = s_add_u32|s_sub_u32|s_min_i32|s_min_u32|s_max_i32|s_max_u32|s_and_b32|s_or_b32|s_xor_b32|s_lshl_b32|"
     "s_lshr_b32|s_ashr_i32(a, b); r = v_mov_b32(t)",
     PatRootHasOnlyScalarSources},
    {481, "SCPattern481",
     "r, c? = v_add_co_u64|v_sub_co_u64!(a, b) => t:sgpr8 = s_add_u64|s_sub_u64(a, b); r = v_mov_b64(t)",
     PatRootHasOnlyScalarSources},
    {482, "SCPattern482",
     "r = v_div_i32|v_div_u32!(a, b) => t:sgpr = s_div_i32|s_div_u32(a, b); r = v_mov_b32(t)",
     CanDivideOnScalarUnit, nullptr, {}, PatHasOnlyScalarSources},
    {483, "SCPattern483",
     "r = v_div_i64|v_div_u64!(a, b) => t:sgpr8 = s_div_i64|s_div_u64(a, b); r = v_mov_b64(t)",
     PatRootHasOnlyScalarSources},
    {484, "SCPattern484",
     "r = v_pack_b32_f16!(a, b) {any ext0 ext1} => t:sgpr = s_pack_ll_b32_b16(a, b); r = v_mov_b32(t)",
     ReadsDwordAlignedHalves},
    {485, "SCPattern485", "r = v_bfm_b32!(a, b) => t:sgpr = s_bfm_b32(a, b); r = v_mov_b32(t)", PatRootHasOnlyScalarSources},
    {486, "SCPattern486",
     "r = v_lshl_b64|v_lshr_b64|v_ashr_i64!(a, b) => t:sgpr8 = s_lshl_b64|s_lshr_b64|s_ashr_i64(a, b); "
     "r = v_mov_b64(t)",
     PatRootHasOnlyScalarSources},
    {487, "SCPattern487",
     "r = v_mul_lo_i32|v_mul_lo_u32!(a, b) => t:sgpr = s_mul_i32(a, b); r = v_mov_b32(t)", PatRootHasOnlyScalarSources},
    {488, "SCPattern488",
     "r = v_mul_hi_i32|v_mul_hi_u32!(a, b) => t:sgpr = s_mul_hi_i32|s_mul_hi_u32(a, b); r = v_mov_b32(t)",
     PatRootHasOnlyScalarSources},
    {489, "SCPattern489", "r = v_readfirstlane_b32!(a) => r = s_mov_b32(a)", PatRootHasOnlyScalarSources},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> ScalarUnitMoveRules() { return kRules; }

}  // namespace qor::sc
