// Applies at compile time what the hardware would do to an immediate source on every run.
#include "common/bits.h"
#include "compiler/machine/ir/inst.h"

namespace qor::sc {

u32 ApplySubDwordSelect(u32 value, SrcExtension extension, u32 offset, u32 size) {
  if (extension == SrcExtension::None) return value;
  const u32 shifted = value >> 8 * (offset % 4);
  if (size != 1 && size != 2) return shifted;
  return extension == SrcExtension::Sign ? u32(SignExtend(shifted, 8 * size)) : shifted & LowMask(8 * size);
}

bool SCMachineInst::FoldImmediateSourceModifiers(u32 index) {
  SCMachineInstValu* const valu = AsValu();
  if (!valu || !IsSrcImmediate(index)) return false;

  const SrcExtension extension = ClassifySrcWidth(index, /*force=*/true);
  if (extension != SrcExtension::None) {
    const SCMachineSrcSlot slot = GetSrcSlot(index);
    valu->SetSrcSext(index, false);
    SetSrcImm32(index, ApplySubDwordSelect(slot.operand->Imm32(), extension, slot.offset, slot.size));
  }

  const bool neg = valu->GetSrcNeg(index);
  const bool abs = valu->GetSrcAbs(index);
  if (!neg && !abs) return extension != SrcExtension::None;
  // Without a width there is no sign bit to apply them to here: the hardware still applies them.
  const u32 size = GetSrcSize(index);
  if (size != 2 && size != 4 && size != 8) return extension != SrcExtension::None;
  valu->SetSrcNeg(index, false);
  valu->SetSrcAbs(index, false);
  const u64 signBit = u64{1} << (8 * size - 1);
  const u64 value = (GetSrc(index)->value & ~(abs ? signBit : 0)) ^ (neg ? signBit : 0);
  size == 8 ? SetSrcImm64(index, value) : SetSrcImm32(index, Low32(value));
  return true;
}

}  // namespace qor::sc
