// ANDs, ORs and adds of masked values of one source merge into one mask, a shifted field put back into its source
// becomes part of the mask, and complementary masks of two sources become a bit-field insert.
#include "compiler/peephole/patterns/bits.h"
#include "compiler/peephole/patterns/tables.h"

namespace qor::sc {
namespace {

void WriteMaskIntersection(Match& m) { m.Set("m", m.U32("m1") & m.U32("m2")); }
void WriteMaskUnion(Match& m) { m.Set("m", m.U32("m1") | m.U32("m2")); }
// Disjoint masks cannot carry into each other's bits, so the sum is their union.
bool MasksAreDisjoint(Match& m) { return (m.U32("m1") & m.U32("m2")) == 0; }

// bfe_u32(a, o, w) << o is a & (the field's mask), cut at bit 31 as the extract cuts it.
bool ShiftReturnsField(Match& m) { return Mod32(m.U64("s")) == Mod32(m.U64("o")); }
void WriteFieldAndMask(Match& m) { m.Set("k", FieldMask32(m.U64("o"), m.U64("w")) | m.U32("m")); }

// ((a & m1) << s) & m2 == (a << s) & ((m1 << s) & m2)
void WriteShiftedMaskIntersection(Match& m) { m.Set("m", (m.U32("m1") << Mod32(m.U64("s"))) & m.U32("m2")); }

bool MasksAreComplements(Match& m) { return m.U32("m2") == ~m.U32("m1"); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {286, "SCPattern286",
     "t = v_and_b32(a, #m1); r = v_and_b32!(t, #m2) => r = v_and_b32(a, #m)",
     nullptr, WriteMaskIntersection},
    {287, "SCPattern287",
     "t1 = v_and_b32(a, #m1); t2 = v_and_b32(a, #m2); r = v_or_b32!(t1, t2) => r = v_and_b32(a, #m)",
     nullptr, WriteMaskUnion},
    {288, "SCPattern288",
     "t1 = v_and_b32(a, #m1); t2 = v_and_b32(a, #m2); r = v_add_u32!(t1, t2) => r = v_and_b32(a, #m)",
     MasksAreDisjoint, WriteMaskUnion},
    {289, "SCPattern289",
     "t1 = v_bfe_u32(a, #o, #w); t2 = v_lshl_b32(t1, #s); t3 = v_and_b32(a, #m); r = v_or_b32!(t2, t3)"
     " => r = v_and_b32(a, #k)",
     ShiftReturnsField, WriteFieldAndMask, "o=8 w=8 s=8 m=0xFF"},
    {290, "SCPattern290",
     "t1 = v_and_b32(a, #m1); t2 = v_lshl_b32(t1, #s); r = v_and_b32!(t2, #m2)"
     " => x:vgpr = v_lshl_b32(a, #s); r = v_and_b32(x, #m)",
     nullptr, WriteShiftedMaskIntersection},
    {291, "SCPattern291",
     "t1 = v_and_b32(a, c); t2 = v_and_b32(b, c); r = v_or_b32!(t1, t2) => x:vgpr = v_or_b32(a, b); r = v_and_b32(x, c)"},
    {292, "SCPattern292",
     "t1 = v_and_b32(a, #m1); t2 = v_and_b32(b, #m2); r = v_or_b32!(t1, t2) => r = v_bfi_b32(#m1, a, b)",
     MasksAreComplements, nullptr, "m1=0xFFFF0000 m2=0xFFFF"},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> MaskMergeRules() { return kRules; }

}  // namespace qor::sc
