// Explicit shifts and bit-field extracts for the sub-dword reads that an encoding cannot select.
#include "compiler/machine/legalize/sub_dword_sources.h"

#include "common/bits.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {

using enum MachineOp;

SCMachineInst* SCSubDwordExpander::GetOrCreateExtract(SCMachineInst& reader, SCMachineSrcSlot field,
                                                      SrcExtension extension) {
  const u32 firstBit = 8 * (field.offset % 4), width = 8 * field.size;
  const bool reachesTop = firstBit + width == 32;
  Recent& recent = reachesTop ? recentShifts_ : recentBitFields_;
  for (const Extract& known : recent) {
    if (known.field == field && known.extension == extension && known.inst->Block() == reader.Block())
      return known.inst;
  }

  MachineBuilder b = MachineBuilder::Before(&reader);
  const bool isSigned = extension == SrcExtension::Sign;
  SCMachineInst* const extract = reachesTop
                                     ? b.Emit(isSigned ? VAshrrevI32 : VLshrrevB32, firstBit, ContainingDword(field))
                                     : b.Emit(isSigned ? VBfeI32 : VBfeU32, ContainingDword(field), firstBit, width);
  recent = {Extract{field, extension, extract}, recent[0]};
  return extract;
}

void SCSubDwordExpander::Expand(SCMachineInst& inst, u32 index, SrcExtension extension) {
  const SCMachineSrcSlot field = inst.GetSrcSlot(index);
  if (field.operand->IsImmediate()) {
    // The field of an immediate is its value: an extract of it would need a literal in the long encoding, which some
    // generations do not take. A field of the high half of an 8-byte immediate lies in that half.
    const u64 value = field.operand->value;
    const u32 dword = field.offset >= 4 ? High32(value) : Low32(value);
    inst.SetSrcImm32(index, ApplySubDwordSelect(dword, extension, field.offset, field.size));
  } else {
    inst.SetSrc(index, GetOrCreateExtract(inst, field, extension)->GetDst());
  }
  if (SCMachineInstValu* const valu = inst.AsValu()) valu->SetSrcSext(index, false);
}

void SCSubDwordExpander::ExpandIfField(SCMachineInst& inst, u32 index) {
  const SrcExtension extension = SubDwordModeOf(inst, index);
  if (extension != SrcExtension::None) Expand(inst, index, extension);
}

void SCSubDwordExpander::ExpandAll(SCMachineInst& inst) {
  for (u32 i = 0; i < inst.GetNumFixedSrcs(); ++i) ExpandIfField(inst, i);
}

}  // namespace qor::sc
