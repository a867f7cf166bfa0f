// Brings descriptors into SGPRs, and reads and patches their fields.
#include "compiler/machine/lower/descriptors.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/machine/isa/descriptor_fields.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Puts the descriptor that an instruction reads into SGPRs, then reads or patches single fields of
// it with scalar operations. The entry points for buffers, images and field reads go through
// MaterializeDescriptor first, because the field helpers work on the operand that it leaves
// behind. A patch builds a new descriptor for the one instruction and never writes the old
// register, so other users of that descriptor see no change.
constexpr u32 kBufferDescriptorBytes = 16, kImageDescriptorBytes = 32, kSamplerBytes = 16;

using namespace descriptor_field;

// Whether the instruction changed.
bool MaterializeDescriptor(SCMachineInst& inst, i32 index, u32 bytes) {
  // A negative index stands for an operand that the instruction lacks, such as the sampler of an
  // image access without one.
  if (index < 0) return false;
  // The loop is built before the load, and neither result hides the other: one operand may need
  // both.
  const bool enclosed = BuildWaterfallLoop(&inst, index);
  if (enclosed) inst.flags.Set(MachineInstFlag::CrossLane);
  const bool loaded = LoadIndirectDescriptor(&inst, index, bytes);
  return loaded || enclosed;
}

// The scalar bit-field extract takes the offset and the width in one operand.
u32 ScalarBfeOperand(u32 offset, u32 width) { return offset | width << 16; }

SCMachineInst* EmitScalarFieldRead(MachineBuilder& b, const MachineSrc& descriptor, DescriptorField field) {
  // A field at offset 8 of width 4 gives the operand 8 | 4 << 16 = 0x40008.
  return b.Emit(SBfeU32, Dword(descriptor, field.dword), ScalarBfeOperand(field.offset, field.width));
}

void ReplaceDescriptorDword(SCMachineInst& inst, u32 index, u32 dword, const MachineSrc& value) {
  const SCMachineSrcSlot old = inst.GetSrcSlot(index);
  SCMachineInst* const merge = MachineBuilder::Before(&inst).EmitTo(MachineReg::NewSgpr(old.size), Merge);
  // The parts must stay in this order, since each lands in the next free slot of the merge. For
  // dword 3 of a 16-byte descriptor they are bytes 0 to 11, the value, and an empty tail that is
  // skipped.
  for (const MachineSrc& part :
       {Part(old, 0, 4 * dword), value, Part(old, 4 * (dword + 1), 4 * (old.Dwords() - dword - 1))}) {
    if (part.slot.size != 0) part.StoreIn(merge, merge->GetNumSrcSlots());
  }
  inst.SetSrc(index, merge->GetDst());
}

void PatchDescriptorField(SCMachineInst& inst, u32 index, DescriptorField field, u32 value) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  MachineSrc dword = Dword(Src(&inst, index), field.dword);
  // Each step is left out where the other does its work. A value of all ones needs no clearing,
  // since the OR sets each bit, and a value of 0 needs no OR after the clearing.
  if (value != field.Bits().Max()) dword = b.Emit(SAndn2B32, dword, field.Bits().Mask());
  if (value != 0) dword = b.Emit(SOrB32, dword, field.Bits()(value));
  ReplaceDescriptorDword(inst, index, field.dword, dword);
}

// An image that has only its first level is not filtered anisotropically.
void ClearSingleLevelAnisotropy(SCMachineInstImage& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc original = Dword(Src(&inst, inst.GetSamplerSrcIndex()), kSamplerAnisotropy.dword);
  // The image is known only when the shader runs, so both versions of the sampler dword are made
  // and a select takes one. A level range of 0 means that the first level is also the last.
  auto* const levels = EmitScalarFieldRead(b, Src(&inst, inst.GetResourceSrcIndex()), kImageLevelRange);
  auto* const isotropic = b.Emit(SAndn2B32, original, kSamplerAnisotropy.Bits().Mask());
  auto* const chosen = b.Compare(SCmpselU32, SCCompareCond::Eq, levels, 0, isotropic, original);
  ReplaceDescriptorDword(inst, inst.GetSamplerSrcIndex(), kSamplerAnisotropy.dword, chosen);
}

}  // namespace

bool PrepareBufferDescriptor(SCMachineInstBuffer& inst) {
  return MaterializeDescriptor(inst, inst.GetResourceSrcIndex(), kBufferDescriptorBytes);
}

bool PrepareImageDescriptors(SCMachineInstImage& inst) {
  const i32 sampler = inst.GetSamplerSrcIndex();
  bool changed = MaterializeDescriptor(inst, inst.GetResourceSrcIndex(), kImageDescriptorBytes);
  // The |= still makes this call when the image descriptor has changed; a short-circuiting ||
  // would skip the sampler.
  changed |= MaterializeDescriptor(inst, sampler, kSamplerBytes);
  if (sampler < 0) return changed;
  if (inst.Compiler().IsOptionEnabled(Option::AnisoControlFiltering)) {
    ClearSingleLevelAnisotropy(inst);
    changed = true;
  }
  if (inst.borderColorKind != 0) {
    // Kind 0 asks for no patch, so the kinds are one above the field's values: kind 1 writes type
    // 0. A type too large for the field is written as 0, so that it cannot spill into the
    // neighbouring bits.
    const u32 type = inst.borderColorKind - 1u;
    PatchDescriptorField(inst, sampler, kSamplerBorderColor, type <= kSamplerBorderColor.Bits().Max() ? type : 0);
    changed = true;
  }
  return changed;
}

void ExpandDescriptorBfe(SCMachineInstDescriptorBfe& inst) {
  // The answer is dropped because the instruction is replaced in any case. The sources are fetched
  // only afterwards, as this call may have changed them.
  MaterializeDescriptor(inst, inst.GetResourceSrcIndex(), inst.descriptorSize);
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc descriptor = Src(&inst, inst.GetResourceSrcIndex());
  const MachineSrc dword = Dword(descriptor, inst.dwordIndex);
  const bool isScalar = inst.IsScalar();

  // A whole dword is moved, not extracted: the vector extract looks at just five bits of the
  // width, where 32 would count as 0.
  SCMachineInst* const read = inst.bitWidth == 32 ? b.Emit(isScalar ? SMovB32 : VMovB32, dword)
                              : isScalar ? b.Emit(SBfeU32, dword, ScalarBfeOperand(inst.bitOffset, inst.bitWidth))
                                         : b.Emit(VBfeU32, dword, inst.bitOffset, inst.bitWidth);

  // In a loop over descriptors, the SGPRs hold the right value only for the lanes that are active.
  if (!isScalar) read->flags.Set(MachineInstFlag::CrossLane);
  // The read takes the field's place and its debug records, but keeps the origin it was made with.
  const MachineOrigin origin = read->origin;
  b.Replace(&inst, read)->origin = origin;
}

bool ClearScalarBufferStride(SCMachineInst& inst) {
  const SCCompiler& compiler = inst.Compiler();
  // All three must hold: a scalar buffer access, a generation that needs the clearing, and range
  // checks switched on. Otherwise the descriptor stays as it is.
  if (!inst.Is(SBufferLoadDwordx, SBufferStoreDwordx) || !compiler.Isa().NeedsScalarBufferStrideClear() ||
      !compiler.IsOptionEnabled(Option::ScalarMemoryRangeCheck)) {
    return false;
  }
  PatchDescriptorField(inst, inst.GetResourceSrcIndex(), kBufferStride, 0);
  return true;
}

}  // namespace qor::sc
