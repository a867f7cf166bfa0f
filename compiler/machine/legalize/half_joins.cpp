// The joins of halves that operand legalization makes for exports and for split interpolations.
#include "compiler/machine/legalize/half_joins.h"

#include "common/bits.h"
#include "compiler/machine/ir/inst_classes.h"
#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/legalize/sub_dword_sources.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kHalfBits = 16;

SCMachineInst* EmitShiftedHalves(MachineBuilder& b, SCMachineSrcSlot low, SCMachineSrcSlot high) {
  const MachineSrc lowDword = ContainingDword(low), highDword = ContainingDword(high);
  // Either way the low 16 bits of `upper` end up zero, which the final OR relies on.
  SCMachineInst* const upper = IsUpperHalf(high) ? b.Emit(VAndB32, LowMask(kHalfBits) << kHalfBits, highDword)
                                                 : b.Emit(VLshlrevB32, kHalfBits, highDword);
  MachineSrc lower = lowDword;
  // The right shift fills with zeros, so a low half taken from the top of its register needs no
  // mask.
  if (IsUpperHalf(low)) {
    lower = b.Emit(VLshrrevB32, kHalfBits, lowDword);
  } else if (!HasZeroUpperHalf(low)) {
    // Without the mask, leftover bits above the low half would be ORed into the high half. With
    // halves 0xABCD (high) and 0x1234 (low) the result has to be 0xABCD1234.
    lower = b.Emit(VAndB32, LowMask(kHalfBits), lowDword);
  }
  return b.Emit(VOrB32, upper, lower);
}

}  // namespace

// A null definition gives false, which alone does not mean that the upper half is zero;
// HasZeroUpperHalf therefore tests the definition itself.
bool KeepsUpperHalf(const SCMachineInst* def) {
  return def && def->IsValu() && def->IsVop3Only() && def->AsValu()->SupportsSdwa();
}

// False is the cautious answer: it costs a mask or a pack, while a wrong true would let stray bits
// into the joined register.
bool HasZeroUpperHalf(const SCMachineSrcSlot& half) {
  const SCMachineInst* const def = half.operand->def;
  return half.offset == 0 && half.operand->IsVgpr() && def && def->IsValu() && def->GetDst()->size == 2 &&
         !KeepsUpperHalf(def);
}

SCMachineInst* EmitJoinedHalves(MachineBuilder& b, const SCIsaGeneration& isa, SCMachineSrcSlot low,
                                SCMachineSrcSlot high) {
  if (!isa.IsOpcodeSupported(VPermB32)) return EmitShiftedHalves(b, low, high);
  // The selector names bytes by source position, so it must agree with the order of the permute's
  // sources below, the high half's register first and the low half's second.
  auto* const selector = b.Emit(SMovB32, perm::JoinHalves(low.offset, high.offset));
  return b.Emit(VPermB32, ContainingDword(high), ContainingDword(low), selector);
}

}  // namespace qor::sc
