// Chains of integer adds, multiplies and left shifts regrouped so that constants come together or move outward: an
// add of a negated value becomes a subtraction, two constants of one chain fold into one, a shift of a shifted sum
// becomes one shift and a shifted constant, and a constant added early is added last instead.
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Beyond this a constant added last no longer fits the offset field of the access that the sum addresses.
constexpr u64 kMaxOutwardConstant = 4095;

bool ConstantsCancel(Match& m) { return m.U32("c1") + m.U32("c2") == 0; }

u32 Sum32(const Match& m) { return m.U32("c1") + m.U32("c2"); }
void WriteSum32(Match& m) { m.Set("k", Sum32(m)); }
void WriteSum64(Match& m) { m.Set("k", m.U64("c1") + m.U64("c2"), 8); }

// A scalar a keeps the first add's inline constant unless the folded one is inline too: a literal would cost the
// scalar operand's place.
bool FoldsWithoutLiteral(Match& m) {
  const SCIsaGeneration& isa = m.Compiler().Isa();
  return !m.Value("a")->IsSgpr() || isa.IsInlineConstant32(Sum32(m)) || !isa.IsInlineConstant32(m.U32("c1"));
}

void WriteSumOrProduct32(Match& m) { m.Set("k", m.Inst("t")->Is(SAddI32) ? Sum32(m) : m.U32("c1") * m.U32("c2")); }

// ((a << s) + c) << p == (a << (s + p)) + (c << p)
void WriteShiftedSum(Match& m) {
  PatWriteSummedShiftAmount(m);
  m.Set("n", m.U32("c") << (m.U32("p") & 31));
}

// (a + c) + b == (a + b) + c, where every reader of a + c is such an add: each of them can take c last.
bool AddsLast(Match& m, MachineOp add) {
  return !m.Value("b")->IsImmediate() && PatAllUsesHaveOpcode(*m.Inst("t"), add, m);
}
bool AddsLast32(Match& m) { return AddsLast(m, VAddU32); }
bool AddsLastScalar32(Match& m) { return AddsLast(m, SAddU32); }
bool AddsSmallLast64(Match& m) { return AddsLast(m, VAddCoU64) && m.U64("c") <= kMaxOutwardConstant; }
bool AddsSmallLastScalar64(Match& m) { return AddsLast(m, SAddU64) && m.U64("c") <= kMaxOutwardConstant; }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {379, "SCPattern379", "t = v_sub_u32(#=0, b); r = v_add_u32!(t, c) => r = v_sub_u32(c, b)"},
    {380, "SCPattern380", "t = v_sub_u16(#=0, b); r = v_add_u16!(t, c) => r = v_sub_u16(c, b)"},
    {381, "SCPattern381",
     "t = v_add_u32(a, #c1); r = v_add_u32!(t, #c2) => r = v_mov_b32(a)",
     ConstantsCancel, nullptr, "c1=5 c2=0xfffffffb"},
    {382, "SCPattern382",
     "t = v_add_u32(a, #c1); r = v_add_u32!(t, #c2) => r = v_add_u32(a, #k)",
     FoldsWithoutLiteral, WriteSum32},
    {383, "SCPattern383",
     "t = v_add_co_u64(a, #c1); r = v_add_co_u64!(t, #c2) => r = v_add_co_u64(a, #k)",
     nullptr, WriteSum64},
    {384, "SCPattern384",
     "t = s_add_i32|s_mul_i32(a, #c1); r = s_add_i32|s_mul_i32!(t, #c2) => r = s_add_i32|s_mul_i32(a, #k)",
     nullptr, WriteSumOrProduct32},
    {385, "SCPattern385",
     "t = s_add_u64(a, #c1); r = s_add_u64!(t, #c2) => r = s_add_u64(a, #k)",
     nullptr, WriteSum64},
    {386, "SCPattern386",
     "t1 = s_lshl_b32(a, #s); t2 = s_add_i32(t1, #c); r = s_lshl_b32!(t2, #p)"
     " => u:sgpr = s_lshl_b32(a, #k); r = s_add_i32(u, #n)",
     PatShiftAmountsAddBelow32, WriteShiftedSum},
    {387, "SCPattern387",
     "t = s_lshl_b32(a, #s); r = s_lshl_b32!(t, #p) => r = s_lshl_b32(a, #k)",
     PatShiftAmountsAddBelow32, PatWriteSummedShiftAmount},
    {388, "SCPattern388",
     "t = v_add_u32(a, #c); r = v_add_u32!(t, b) => u:vgpr = v_add_u32(a, b); r = v_add_u32(u, #c) with cost=1",
     AddsLast32},
    {389, "SCPattern389",
     "t = v_add_co_u64(a, #c); r = v_add_co_u64!(t, b) => u:vgpr8 = v_add_co_u64(a, b); r = v_add_co_u64(u, #c) "
     "with cost=2",
     AddsSmallLast64},
    {390, "SCPattern390",
     "t = s_add_u32(a, #c); r = s_add_u32!(t, b) => u:sgpr = s_add_u32(a, b); r = s_add_u32(u, #c) with cost=1",
     AddsLastScalar32},
    {391, "SCPattern391",
     "t = s_add_u64(a, #c); r = s_add_u64!(t, b) => u:sgpr8 = s_add_u64(a, b); r = s_add_u64(u, #c) with cost=2",
     AddsSmallLastScalar64},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> AddReassociationRules() { return kRules; }

}  // namespace qor::sc
