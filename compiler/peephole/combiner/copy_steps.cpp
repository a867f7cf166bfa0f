// Rewrites that forward a destination to an operand that holds its value already: selects on a constant condition,
// relative moves at a constant index and plain copies; and constant parts of known values read as immediates.
#include <cstring>

#include "common/bits.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u64 kAllLanes = ~u64{0};
constexpr u32 kHalfBytes = 2;

bool HasSrcModifiers(const SCMachineInstValu& valu, u32 index) {
  return valu.GetSrcNeg(index) || valu.GetSrcAbs(index);
}

// A move may drop its clamp only where the value it copies is clamped already.
bool MoveModesCompatible(const SCMachineInstValu& move) {
  const bool isHalfMove = move.Is(VMovB16);
  const bool halfClampsOverflow = move.halfResultMode == HalfResultMode::ClampOverflow;
  const SCMachineOperand* const src = move.GetSrc(0);
  if (src && !src->IsImmediate() && src->def && src->def->IsValu()) {
    const SCMachineInstValu& def = *src->def->AsValu();
    if (move.clamp && !def.clamp) return false;
    return !(isHalfMove && halfClampsOverflow && def.halfResultMode == HalfResultMode::OverflowToInfinity);
  }
  return !move.clamp && !(isHalfMove && halfClampsOverflow);
}

// The array's elements are the sources of what made it only where that is a merge of dwords: any other instruction's
// sources (an indexed write's value and index, a load's address, a phi's incoming arrays) are not its elements.
bool IsMergeOfDwords(const SCMachineInst& inst) {
  return inst.Is(Merge) &&
         std::ranges::all_of(inst.Srcs(), [](const SCMachineSrcSlot& slot) { return slot.size == 4; });
}

}  // namespace

// v_cndmask_b32 (0, a, b) = a and v_cndmask_b32 (all lanes, a, b) = b, unless the select changes the value it passes
// on. A select of a byte or a half is a dword whose upper bytes are zero, which the part itself does not hold: a
// reader of those bytes, or of the whole dword as a merge or a phi does, could not be sent to the part.
bool SCPeepholeCombiner::FoldConstantSelect(SCMachineInst* inst) {
  if (!IsValidMode() || !inst->IsSrcImmediate(0)) return false;
  const u64 condition = inst->GetSrc(0)->value;
  if (condition != 0 && condition != kAllLanes) return false;
  const u32 selected = condition == 0 ? 1 : 2;
  const SCMachineInstValu& valu = *inst->AsValu();
  if (inst->ClassifySrcWidth(selected) != SrcExtension::None || HasSrcModifiers(valu, selected) ||
      valu.HasOutputModifiers()) {
    return false;
  }
  const SCMachineSrcSlot slot = inst->GetSrcSlot(selected);
  if (!slot.operand) return false;
  Forward(inst->GetDst(0), slot.operand, slot.offset, slot.size);
  return true;
}

// An element of a register array at a constant index is the element itself.
bool SCPeepholeCombiner::FoldRelativeMove(SCMachineInst* inst) {
  if (!IsValidMode()) return false;
  // The index is what the source reads of a known constant, which need not be its first dword, and no more.
  const std::optional<u64> known = KnownSlotValue(inst->GetSrcSlot(1));
  if (!known) return false;
  const u32 index = u32(*known);

  if (inst->Is(VMovrelsB32)) {
    const SCMachineSrcSlot array = inst->GetSrcSlot(0);
    const SCMachineInst* const def = array.operand ? array.operand->def : nullptr;
    const u64 element = u64(array.offset / 4) + index;
    if (!def || !IsMergeOfDwords(*def) || array.offset % 4 != 0 || element >= def->GetNumSrcSlots()) return false;
    const SCMachineSrcSlot source = def->GetSrcSlot(u32(element));
    if (!source.operand) return false;
    Forward(inst->GetDst(0), source.operand, source.offset, 4);
    return true;
  }

  // Destination 0 is the array as a whole; each further destination is one element after the write. The elements are
  // passed on, and the write stays for the readers of the whole array: dead-code elimination takes it when there are
  // none.
  if (inst->GetNumDsts() < 2) return false;
  const i64 written = i64(inst->GetDstRegister(0)) + index;
  bool changed = false;
  for (u32 d = 1; d < inst->GetNumDsts(); ++d) {
    SCMachineOperand* const dst = inst->GetDst(d);
    const SCMachineSrcSlot source = inst->GetSrcSlot(dst && dst->reg == written ? 0 : d + 1);
    if (!dst || !source.operand || (ForwardRecordOf(dst) && ForwardRecordOf(dst)->target)) continue;
    ForwardOnly(dst, source.operand, source.offset, source.size, SrcExtension::None, arena_);
    ++forwards_;
    changed = true;
  }
  return changed;
}

bool SCPeepholeCombiner::IsRemovableCopy(const SCMachineInst* inst) const {
  if (inst->Is(SMovB32, SMovB64)) return true;
  if (!inst->Is(VMovB32, VMovB16) || HasLaneFlags(inst)) return false;
  const SCMachineInstValu& valu = *inst->AsValu();
  // A move into a part of its destination keeps the register's other bytes, which its source does not hold.
  if (valu.omod != OutputModifier::None || valu.HasPartialDst() || !MoveModesCompatible(valu) ||
      HasSrcModifiers(valu, 0)) {
    return false;
  }
  const SrcExtension extension = inst->ClassifySrcWidth(0);
  if (inst->Is(VMovB32)) return extension == SrcExtension::None;
  // The move copies 16 bits and clears the rest of its destination: only a whole two-byte value may take its place. A
  // half of a wider register would not do for every reader: a merge copies whole dwords, and so takes no part that
  // starts inside one, and a uniform load made scalar reads its address from the whole dword.
  const SCMachineSrcSlot slot = inst->GetSrcSlot(0);
  return extension != SrcExtension::Sign && inst->GetDst(0) && inst->GetDst(0)->size == kHalfBytes &&
         slot.size == kHalfBytes && slot.offset == 0 && slot.operand && slot.operand->size == kHalfBytes;
}

bool SCPeepholeCombiner::PropagateCopies(SCMachineInst* inst) {
  if (inst->Has(MachineInstFlag::NoCopyPropagation)) return false;
  if (IsRemovableCopy(inst) && IsRenameableOperand(inst->GetDst(0)) && inst->GetSrc(0)) {
    SCMachineOperand* const src = inst->GetSrc(0);
    if (!src->IsImmediate() && !(src->def && src->def->GetDst(0) == src)) return false;
    const SCMachineSrcSlot slot = inst->GetSrcSlot(0);
    if (src->IsImmediate() && slot.size < src->size) inst->SetSrcPart(0, src, slot.offset, slot.size);
    const SCMachineSrcSlot narrowed = inst->GetSrcSlot(0);
    Forward(inst->GetDst(0), narrowed.operand, narrowed.offset, narrowed.size);
    return true;
  }
  if (!IsValidMode()) return false;

  // The part of a known constant that a slot reads is an immediate.
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    if (slot.operand && !slot.operand->IsImmediate() && IsKnownConstant(slot.operand) &&
        slot.size < slot.operand->size) {
      const SCValueInfo& info = *AnnotationOf(slot.operand)->info;
      const auto bytes = std::as_bytes(std::span(info.constant));
      const auto read = [&](u32 size) {
        u64 value = 0;
        std::memcpy(&value, bytes.data() + slot.offset, size);
        return value;
      };
      // A pair of dwords may start at any dword of the four, and holds the bytes from there.
      if (slot.size == 8 && slot.offset % 4 == 0 && slot.offset <= 8) {
        inst->SetSrcImm64(i, read(8));
        MarkChangedInPlace();
      } else if (slot.size == 4 && slot.offset % 4 == 0 && slot.offset < 16) {
        inst->SetSrcImm32(i, u32(read(4)));
        MarkChangedInPlace();
      } else if (slot.size == 2 && slot.offset % 2 == 0 && slot.offset < 16) {
        inst->SetSrcImm16(i, u16(read(2)));
        MarkChangedInPlace();
      } else if (slot.size == 1 && slot.offset < 16) {
        // The dword immediate holds the byte as the instruction widened it.
        const u32 bits = u32(read(1));
        const bool isSigned = inst->ClassifySrcWidth(i) == SrcExtension::Sign;
        inst->SetSrcImm32(i, isSigned ? u32(SignExtend(bits, 8)) : bits);
        MarkChangedInPlace();
      }
    }
    if (inst->IsSrcImmediate(i) && inst->FoldImmediateSourceModifiers(i)) MarkChangedInPlace();
  }
  return false;
}

}  // namespace qor::sc
