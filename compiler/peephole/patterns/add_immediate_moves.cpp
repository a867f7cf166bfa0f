// An add of an immediate moves past an and-mask, a left shift, a zero-extension or a multiply, which then work on the
// add's other source, and the immediate is adjusted to what it becomes on the way.
#include <bit>

#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// The replacement's add, which takes the new immediate.
SCMachineInst& NewAdd(const Match& m) { return *m.Inst(m.Pattern().targets.back()); }

// The mask keeps all bits from some bit n up.
bool KeepsHighBits(u32 mask) {
  const u32 cleared = ~mask;
  return (cleared & (cleared + 1)) == 0;
}
// (a + k1) & k2 == (a & k2) + k1 where k2 keeps all bits from some bit n up, and k1 has none below it.
bool PatCanMoveAddImmPastMask(Match& m) { return KeepsHighBits(m.U32("k2")) && (~m.U32("k2") & m.U32("k1")) == 0; }
// The mask is either source: the and may be matched exchanged.
bool HasHighBitsMask(const SCMachineInst& root) {
  const auto isMask = [&](u32 index) {
    const SCMachineOperand* const source = root.GetSrc(index);
    return source && source->IsImmediate() && KeepsHighBits(u32(source->value));
  };
  return isMask(0) || isMask(1);
}

// (a + k) << s == (a << s) + (k << s)
void PatShiftAddImm32(Match& m) { NewAdd(m).SetSrcImm32(1, m.U32("k") << (m.U32("s") & 31)); }

// Addends below 2^31 keep the 32-bit add from wrapping, so it may be done in 64 bits on the zero-extended source.
bool PatIsZeroExtendedAddExact(Match& m) {
  constexpr u32 kAddendBits = 31;
  return PatOperandFitsInUnsignedBits(m.Slot("a"), kAddendBits) &&
         PatOperandFitsInUnsignedBits(m.Slot("k"), kAddendBits);
}

void PatSetAdd64Imm(Match& m) { NewAdd(m).SetSrcImm64(1, m.U32("k")); }

// The bits of the multiply's operands that it reads: 24 or 16.
u32 MultiplyWidth(const SCMachineInst& multiply) {
  return multiply.Is(MachineOp::VMulI32I24, MachineOp::VMulU32U24) ? 24 : 16;
}

// A multiply of narrow operands distributes over the add only where a and a + k1 both fit its width; the sum fits
// where both addends fit one bit less.
bool PatCanMulNarrowAddImm(Match& m, bool isSigned) {
  const u32 width = MultiplyWidth(*m.Inst("r"));
  const SCMachineInst& add = *m.Inst("t");
  return isSigned ? PatFitsInSignedBits(add, width) : PatFitsInUnsignedBits(add, width);
}

// The factor k2 as the multiply reads it.
u32 NarrowFactor(const Match& m, bool isSigned) {
  const u32 shift = 32 - MultiplyWidth(*m.Inst("r"));
  const u32 k2 = m.U32("k2");
  return isSigned ? u32(i32(k2 << shift) >> shift) : (k2 << shift) >> shift;
}

void PatMulAddImm(Match& m) { NewAdd(m).SetSrcImm32(1, m.U32("k1") * m.U32("k2")); }
void PatMulI24AddImm(Match& m) { NewAdd(m).SetSrcImm32(1, m.U32("k1") * NarrowFactor(m, true)); }
void PatMulU24AddImm(Match& m) { NewAdd(m).SetSrcImm32(1, m.U32("k1") * NarrowFactor(m, false)); }

// clang-format off
constexpr SCPatternRule kShiftRules[] = {
    {143, "SCPatternMaskOfAddImm",
     "t = v_add_u32(a, #k1); r = v_and_b32!(t, #k2) => u:vgpr = v_and_b32(a, #k2); r = v_add_u32(u, #k1)",
     PatCanMoveAddImmPastMask, nullptr, {}, HasHighBitsMask},
    {144, "SCPatternShiftOfAddImm32",
     "t = v_add_u32(a, #k); r = v_lshl_b32!(t, #s) => u:vgpr = v_lshl_b32(a, #s); r = v_add_u32(u, #n)",
     nullptr, PatShiftAddImm32},
    {145, "SCPatternShiftOfAddImm64",
     "t = v_add_co_u64+(a, #k); r = v_lshl_b64!(t, #s) => "
     "u:vgpr8 = v_lshl_b64(a, #s); r = v_add_co_u64(u, #n)",
     nullptr, PatShiftAddImm64},
    {146, "SCPatternShiftOfAddImm32",
     "t = s_add_u32(a, #k); r = s_lshl_b32!(t, #s) => u:sgpr = s_lshl_b32(a, #s); r = s_add_u32(u, #n)",
     nullptr, PatShiftAddImm32},
    {147, "SCPatternAdd64OfMergedZero",
     "z = merge(#=0, #=0); r = s_add_u64!(a, z) => r = s_mov_b64(a)"},
    {148, "SCPatternShiftOfAddImm64",
     "t = s_add_u64(a, #k); r = s_lshl_b64!(t, #s) => u:sgpr8 = s_lshl_b64(a, #s); r = s_add_u64(u, #n)",
     nullptr, PatShiftAddImm64},
};

constexpr SCPatternRule kExtensionRules[] = {
    {149, "SCPatternAdd64OfMergeImm",
     "t = v_add_u32(a, #k); r:vgpr = merge!(t, #=0) => u:vgpr8 = merge(a, #=0); r, co = v_add_co_u64(u, #n) with cost=0",
     PatIsZeroExtendedAddExact, PatSetAdd64Imm},
    {150, "SCPatternAdd64OfMergeImm",
     "t = s_add_u32(a, #k); r:sgpr = merge!(t, #=0) => u:sgpr8 = merge(a, #=0); r = s_add_u64(u, #n) with cost=0",
     PatIsZeroExtendedAddExact, PatSetAdd64Imm},
    {151, "SCPatternMulLoOfAddImm",
     "t = v_add_u32(a, #k1); r = v_mul_lo_i32|v_mul_lo_u32!(t, #k2) => "
     "u:vgpr = v_mul_lo_i32|v_mul_lo_u32(a, #k2); r = v_add_u32(u, #n)",
     nullptr, PatMulAddImm},
    {152, "SCPatternMulI24OfAddImm",
     "t = v_add_u32(a, #k1); r = v_mul_i32_i24|v_mul_i32_i16!(t, #k2) => "
     "u:vgpr = v_mul_i32_i24|v_mul_i32_i16(a, #k2); r = v_add_u32(u, #n)",
     [](Match& m) { return PatCanMulNarrowAddImm(m, true); }, PatMulI24AddImm},
    {153, "SCPatternMulU24OfAddImm",
     "t = v_add_u32(a, #k1); r = v_mul_u32_u24|v_mul_u32_u16!(t, #k2) => "
     "u:vgpr = v_mul_u32_u24|v_mul_u32_u16(a, #k2); r = v_add_u32(u, #n)",
     [](Match& m) { return PatCanMulNarrowAddImm(m, false); }, PatMulU24AddImm},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> AddImmediateShiftRules() { return kShiftRules; }
std::span<const SCPatternRule> AddImmediateExtensionRules() { return kExtensionRules; }

}  // namespace qor::sc
