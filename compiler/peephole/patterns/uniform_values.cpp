// More work on values that are the same in every lane moves to the scalar unit: an add that a lane read takes, a
// bit-field extract, the scalar halves of a chain of like operations, merges that only uniform readers take, and
// descriptor fields. A result that moves to a scalar register is copied back into the old one, where its users find it.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// readfirstlane(a + b) == readfirstlane(a) + b while b is the same in every lane.
bool IsOtherAddendUniform(Match& m) { return !m.Value("b")->IsVgpr(); }

// The scalar extract takes offset and width in one operand: the offset in bits 0-4, the width from bit 16.
void WritePackedBitField(Match& m) {
  constexpr u32 kFieldMask = 31, kWidthShift = 16;
  m.Set("p", (m.U32("w") & kFieldMask) << kWidthShift | (m.U32("o") & kFieldMask));
}

// A reader of a resource or sampler takes it from scalar registers anyway; another must be a uniform, integer vector
// operation, which reads a scalar operand as it would a vector one.
bool TakesScalarOperand(const Match& m, const SCUse& use) {
  const SCMachineInst& user = *use.inst;
  if (i32(use.srcIndex) == user.GetResourceSrcIndex() || i32(use.srcIndex) == user.GetSamplerSrcIndex()) return true;
  return user.IsVector() && user.IsAlu() && !m.IsDivergent(&user) && user.Info().dstType != DataType::Float;
}

// A merge of one source is the copy that this rule leaves behind: it would match again and again.
bool IsScalarMergeOfSeveral(const SCMachineInst& merge) {
  return merge.GetNumSrcSlots() >= 2 && PatHasOnlyScalarSources(merge);
}
bool CanMergeOnScalarUnit(Match& m) {
  const SCMachineInst& merge = *m.Inst("r");
  if (!IsScalarMergeOfSeveral(merge)) return false;
  return std::ranges::all_of(m.Uses().UsesOf(merge.GetDst()),
                             [&](const SCUse& use) { return TakesScalarOperand(m, use); });
}

// The scalar merge is as wide as the vector one.
void WidenScalarMerge(Match& m) {
  const u16 size = m.Value("r")->size;
  PatReplacement(m, 0).GetDst()->size = size;
  PatReplacement(m, 1).MutableSrcSlot(0).size = size;
}

void CopyDescriptorField(Match& m) {
  const auto& matched = m.Inst("r")->Cast<SCMachineInstDescriptorBfe>();
  auto& field = PatReplacement(m, 0).Cast<SCMachineInstDescriptorBfe>();
  field.descriptorSize = matched.descriptorSize;
  field.dwordIndex = matched.dwordIndex;
  field.bitOffset = matched.bitOffset;
  field.bitWidth = matched.bitWidth;
}

// clang-format off
constexpr SCPatternRule kRules[] = {
    {490, "SCPattern490",
     "t = v_add_u32(a, b); r = v_readfirstlane_b32!(t) => u:sgpr = v_readfirstlane_b32(a); r = s_add_u32(u, b)",
     IsOtherAddendUniform},
    {491, "SCPattern491",
     "r = v_bfe_i32|v_bfe_u32!(a, #o, #w) => t:sgpr = s_bfe_i32|s_bfe_u32(a, #p); r = v_mov_b32(t) with iteration=1",
     PatRootHasOnlyScalarSources, WritePackedBitField},
    // (a op b) op c == a op (b op c): b op c is the same in every lane.
    {492, "SCPattern492",
     "t = v_add_u32|v_min_i32|v_min_u32|v_max_i32|v_max_u32|v_and_b32|v_or_b32|v_xor_b32(a:vgpr, b:sgpr); "
     "r = v_add_u32|v_min_i32|v_min_u32|v_max_i32|v_max_u32|v_and_b32|v_or_b32|v_xor_b32!(t, c:sgpr) => "
     "u:sgpr = s_add_u32|s_min_i32|s_min_u32|s_max_i32|s_max_u32|s_and_b32|s_or_b32|s_xor_b32(b, c); "
     "r = v_add_u32|v_min_i32|v_min_u32|v_max_i32|v_max_u32|v_and_b32|v_or_b32|v_xor_b32(a, u)"},
    // Only adds that write no carry of their own: the carry of a + (b + c) is not that of (a + b) + c.
    {493, "SCPattern493",
     "t = v_add_co_u64(a:vgpr, b:sgpr); r = v_add_co_u64!(t, c:sgpr) => "
     "u:sgpr8 = s_add_u64(b, c); r = v_add_co_u64(a, u)"},
    {494, "SCPattern494",
     "t = v_mul_lo_i32|v_mul_lo_u32(a:vgpr, b:sgpr); r = v_mul_lo_i32|v_mul_lo_u32!(t, c:sgpr) => "
     "u:sgpr = s_mul_i32(b, c); r = v_mul_lo_i32|v_mul_lo_u32(a, u)"},
    {495, "SCPattern495",
     "r = merge!(s0, s1?, s2?, s3?, s4?, s5?, s6?, s7?, s8?, s9?) => "
     "t:sgpr = merge(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9); r = merge(t)",
     CanMergeOnScalarUnit, WidenScalarMerge, {}, IsScalarMergeOfSeveral},
    {496, "SCPattern496",
     "r = descriptor_bfe_u32!(d) {any size dword bitoffset width} => t:sgpr = descriptor_bfe_u32(d); r = v_mov_b32(t)",
     PatRootHasOnlyScalarSources, CopyDescriptorField},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> UniformValueRules() { return kRules; }

}  // namespace qor::sc
