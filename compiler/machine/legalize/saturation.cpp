// Computes a clamped integer result exactly in a wider or a carrying form, and selects the bound on overflow.
#include "compiler/machine/legalize/saturation.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

bool IsSigned(const SCMachineInst& inst) { return inst.Info().dstType == DataType::Int; }
MachineOp WideMadFor(const SCMachineInst& inst) { return IsSigned(inst) ? VMadI64I32 : VMadU64U32; }

// A plain multiply adds zero. The 32-bit addend of a multiply-add is widened by its sign or by
// zero: a signed -5 becomes 0xFFFFFFFB with a high dword of 0xFFFFFFFF.
MachineSrc EmitWideAddend(MachineBuilder& b, const SCMachineInst& inst) {
  if (!inst.Is(VMadI32I24, VMadU32U24)) return u64{0};
  const MachineSrc addend = Src(&inst, 2);
  const MachineSrc high = IsSigned(inst) ? MachineSrc(b.Emit(VAshrrevI32, 31, addend)) : MachineSrc(0);
  return b.EmitTo(MachineReg::NewVgpr(8), Merge, addend, high);
}

// The value fits if its high dword only repeats the sign of the low one.
SCMachineInst* EmitNarrowToI32(MachineBuilder& b, SCMachineInst* wide) {
  auto* const negative = b.Compare(VCmpI32, Cond::Gt, 0, Hi(wide));
  // VCndmaskB32 yields its last operand where the mask is set, so a negative value gets INT32_MIN.
  // For 2^31 the high dword is 0 but the low one's sign is all ones: it does not fit, and
  // INT32_MAX results.
  auto* const bound = b.Emit(VCndmaskB32, negative, INT32_MAX, INT32_MIN);
  auto* const sign = b.Emit(VAshrrevI32, 31, Lo(wide));
  auto* const fits = b.Compare(VCmpU32, Cond::Eq, sign, Hi(wide));
  return b.Emit(VCndmaskB32, fits, bound, Lo(wide));
}

// Any bit in the high dword means overflow. 0xFFFFFF squared is 0xFFFFFE000001, whose high dword
// 0xFFFF selects UINT32_MAX.
SCMachineInst* EmitNarrowToU32(MachineBuilder& b, SCMachineInst* wide) {
  auto* const fits = b.Compare(VCmpU32, Cond::Eq, 0, Hi(wide));
  return b.Emit(VCndmaskB32, fits, UINT32_MAX, Lo(wide));
}

// It overflows when both sources push one way and the result's sign says the other.
SCMachineInst* EmitSaturatingAddI32(MachineBuilder& b, const SCMachineInst& inst) {
  const bool adds = inst.Is(VAddI32);
  auto* const wrapped = b.Emit(adds ? VAddCoU32 : VSubCoU32, Src(&inst, 0), Src(&inst, 1));
  wrapped->flags = inst.flags;
  auto* const resultNegative = b.Compare(VCmpI32, Cond::Gt, 0, wrapped);
  auto* const firstPushesDown = b.Compare(VCmpI32, Cond::Gt, 0, Src(&inst, 0));
  // Subtracting a value that is zero or more pushes down, hence the other condition. Zero does no
  // harm there: -5 - 0 stays negative, so the sign is not wrong.
  auto* const secondPushesDown = b.Compare(VCmpI32, adds ? Cond::Gt : Cond::Le, 0, Src(&inst, 1));
  auto* const agree = b.EmitMask(SXnorB64, firstPushesDown, secondPushesDown);
  auto* const wrongSign = b.EmitMask(SXorB64, secondPushesDown, resultNegative);
  // INT32_MAX + 1 wraps to a negative result though neither source pushes down, so INT32_MAX is
  // selected. Sources that push opposite ways cannot overflow.
  auto* const overflows = b.EmitMask(SAndB64, agree, wrongSign);
  auto* const bound = b.Emit(VCndmaskB32, secondPushesDown, INT32_MAX, INT32_MIN);
  return b.Emit(VCndmaskB32, overflows, wrapped, bound);
}

// A byte keeps its own extension.
MachineSrc SignedHalf(const SCMachineInst& inst, u32 index) {
  const MachineSrc src = Src(&inst, index);
  return src.slot.size < 2 ? src : Part(src, 0, 2, SrcExtension::Sign);
}

}  // namespace

// EmitSaturatingMul24 emits the wide multiply-add without asking whether the generation has it, so
// that is checked here.
bool SaturatesThroughWideMad(const SCMachineInstValu& inst) {
  return inst.clamp && inst.Is(VMulI32I24, VMulU32U24, VMadI32I24, VMadU32U24) && !inst.SupportsClampNatively() &&
         inst.Compiler().Isa().HasOpcode(WideMadFor(inst));
}

SCMachineInst* EmitSaturatingMul24(MachineBuilder& b, const SCMachineInst& inst) {
  // The wide form reads all 32 bits, while a 24-bit multiply ignores the top eight: 0x01000002 has
  // to count as 2, and a signed 0x00FFFFFF as -1. The product has at most 48 bits, so adding a
  // 32-bit addend cannot overflow 64.
  const MachineOp extract = IsSigned(inst) ? VBfeI32 : VBfeU32;
  auto* const first = b.Emit(extract, Src(&inst, 0), 0, 24);
  auto* const second = b.Emit(extract, Src(&inst, 1), 0, 24);
  const MachineSrc addend = EmitWideAddend(b, inst);
  auto* const exact = b.Emit(WideMadFor(inst), first, second, addend);
  return IsSigned(inst) ? EmitNarrowToI32(b, exact) : EmitNarrowToU32(b, exact);
}

SCMachineInst* EmitUnsignedSaturatingAdd(MachineBuilder& b, const SCMachineInst& inst, MachineOp carrying) {
  auto* const wrapped = b.EmitWithCarry(carrying, Src(&inst, 0), Src(&inst, 1));
  // A carry out of the add selects UINT32_MAX, and a borrow selects 0: 3 - 5 wraps to 0xFFFFFFFE
  // and gives 0.
  return b.Emit(VCndmaskB32, Carry(wrapped), wrapped, carrying == VAddCoU32 ? UINT32_MAX : 0);
}

SCMachineInst* EmitSignedSaturatingOp(MachineBuilder& b, const SCMachineInst& inst) {
  if (inst.Is(VAddI32, VSubI32)) return EmitSaturatingAddI32(b, inst);
  // Sign-extended 16-bit sources cannot overflow 32 bits: even -32768 squared is 2^30. The median
  // with the two bounds then clamps, so 30000 + 10000 gives 32767. The 32-bit forms have no such
  // headroom and went the other way above.
  const MachineOp wide = inst.Is(VMulLoI16) ? VMulI32I24 : inst.Is(VAddI16) ? VAddCoU32 : VSubCoU32;
  auto* const exact = b.Emit(wide, SignedHalf(inst, 0), SignedHalf(inst, 1));
  return b.Emit(VMed3I32, exact, INT16_MAX, INT16_MIN);
}

}  // namespace qor::sc
