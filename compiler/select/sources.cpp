// The sources of machine instructions: literals become immediates, scattered channels are gathered, and values and
// lane masks are converted into each other where the reader needs it.
#include "compiler/select/operands.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// The bit pattern 0x3F800000. ConstantOf returns it for a one that comes from a selector as well
// as for a one that comes from a definition's mask, so an integer reader gets these bits too, not
// the number 1.
constexpr u32 kFloatOne = FloatBits(1.0f);

bool IsLaneMask(const SCMachineOperand* operand) {
  return operand->kind == OperandKind::LaneMask || operand->kind == OperandKind::Vcc;
}

// Such an instruction reads its sources at the end of another block.
bool ReadsElsewhere(const SCMachineInst* mi) { return mi->Is(Op::Phi, Op::Callrtn); }

bool IsImmediateLiteral(const SCInst* def) {
  using enum RegType;
  const RegType type = def->DstType();
  // Being a literal is not enough. One of any other register type is looked up among the selected
  // results, like an ordinary value.
  return def->IsLiteral() && (type == Literal || type == IntLiteral || type == FloatLiteral || type == ImmConstBuffer);
}

// Besides literals, a selector or the definition's mask can name zero or one.
std::optional<u32> ConstantOf(ComponentDef from) {
  // The selectors are tested before the definition, so a constant zero or one is found even where
  // the definition is null.
  if (from.component == Swizzle::kZero) return 0;
  if (from.component == Swizzle::kOne) return kFloatOne;
  if (!from.def || from.component >= kNumChannels) return std::nullopt;
  // A channel that the literal does not declare falls through to the mask tests. If those name no
  // constant either, LocateOrUndefined later turns it into the undefined value.
  if (IsImmediateLiteral(from.def) && from.def->IsDeclChannelSet(from.component)) {
    return from.def->Literal().components[from.component].value;
  }
  if (from.def->mask[from.component] == ChannelWrite::Zero) return 0;
  if (from.def->mask[from.component] == ChannelWrite::One) return kFloatOne;
  return std::nullopt;
}

u32 ApplyModifiers(const SCInst* inst, u32 k, u32 value, u32 signBit = 1u << 31) {
  // The order matters: abs clears the sign before neg flips it, which gives -|x|. With both set,
  // 0xBF800000 becomes 0x3F800000 and then 0xBF800000 again.
  if (inst->GetSrcAbs(k)) value &= ~signBit;
  return inst->GetSrcNeg(k) ? value ^ signBit : value;
}

SCMachineSrcSlot WholeOf(SCMachineOperand* operand) { return {operand, operand->size}; }

SCMachineSrcSlot LocateOrUndefined(SCSelector& s, ComponentDef from) {
  const SCMachineSrcSlot slot = from.def ? LocateComponent(s, from) : SCMachineSrcSlot{};
  // An empty slot is passed on when the definition exists and is no immediate literal, which means
  // that it has no machine result yet. The callers must tell this case from an undefined value,
  // and BuildVectorSrc fails on it.
  const bool isUndefined = !slot.operand && (!from.def || IsImmediateLiteral(from.def));
  return isUndefined ? WholeOf(s.GetUndefinedValue()->GetDst()) : slot;
}

// Where a conversion of source `index` runs in the lanes that read it.
MachineBuilder PlaceOfConversion(const SCSelector& s, SCMachineInst* mi, u32 index) {
  SCMachineBlock* const block = s.curBlock;
  if (mi->Is(Op::Callrtn)) return MachineBuilder::AtEnd(block->GetPred(0)->callee->exit);
  // An instruction already in a block gets the conversion directly before it. One not yet linked
  // is taken to be appended later, so the end of the current block still lies ahead of it.
  if (!mi->IsPhi()) return mi->IsLinked() ? MachineBuilder::Before(mi) : s.AtEnd();
  // A phi reads its source on the incoming edge, so the conversion belongs in the block that the
  // edge leaves, ahead of its branch. This needs the phi's source indices to run parallel to the
  // predecessors or, at a function's entry, to the call sites.
  const auto& from = block->IsFunctionEntry() ? block->region->As<SCFunctionRegion>()->callSites : block->preds;
  return MachineBuilder::BeforeBranch(from[index]);
}

// The lanes in which a select takes its last source.
SCMachineInst* EmitValueToMask(SCSelector& s, MachineBuilder at, const SCInst* inst, SCMachineSrcSlot value) {
  // The condition is the opposite of the select's own test. A value of 0 under ISelectGt gives 0
  // <= 0, so the lane takes the last source; a value of 5 under ISelectGe fails 5 < 0 and takes
  // the other one.
  const SCCompareCond condition = inst->Is(IrOp::ISelectGe)   ? SCCompareCond::Lt
                                  : inst->Is(IrOp::ISelectGt) ? SCCompareCond::Le
                                                              : SCCompareCond::Ne;
  const auto emit = [&] { return at.Compare(Op::VCmpI32, condition, value, 0); };
  // Only a compare at the end of the current block is shared through the recent ones. Anywhere
  // else, an earlier match could stand behind the place where the mask is needed, so a new compare
  // is emitted.
  if (!at.IsAtEndOf(s.curBlock)) return emit();
  const auto hasCondition = [&](const SCMachineInst* compare) { return compare->GetCondition() == condition; };
  SCMachineInst* const earlier = s.recent.Find(Op::VCmpI32, {value}, hasCondition);
  return earlier ? earlier : s.recent.Add(emit());
}

SCMachineSrcSlot ConvertForReader(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 index,
                                  SCMachineSrcSlot slot) {
  const bool wantsMask = mi->IsSrcLaneMask(index);
  // Neither all ones nor zero is greater than zero, so a mask does not decide that select as it stands.
  if (IsLaneMask(slot.operand) && (!wantsMask || inst->Is(IrOp::ISelectGt))) {
    // For ISelectGt the new value runs on into the compare below. Lanes holding -1 or 0 both pass
    // "<= 0" and take the last source, which the bare mask would have given only to the set lanes.
    slot = WholeOf(EmitMaskToValue(PlaceOfConversion(s, mi, index), slot.operand)->GetDst());
  }
  const bool isValue = !IsLaneMask(slot.operand) && (slot.operand->IsVgpr() || slot.operand->IsSgpr());
  if (wantsMask && isValue && !mi->IsSalu()) {
    return WholeOf(EmitValueToMask(s, PlaceOfConversion(s, mi, index), inst, slot)->GetDst());
  }
  // A phi or a return cannot name part of a register, so the part gets a register of its own. The
  // extraction follows the definition instead of sitting on the edge, so it is available wherever
  // the definition is; behind an entry pseudo it waits until the whole group of them has ended.
  if (slot.size < 4 && ReadsElsewhere(mi)) {
    SCMachineInst* const def = slot.operand->def;
    const MachineBuilder at =
        def->IsEntryPseudo() ? MachineBuilder::AfterEntryPseudos(def->Block()) : MachineBuilder::After(def);
    return WholeOf(EmitExtraction(at, slot)->GetDst());
  }
  return slot;
}

// Only vector-ALU instructions have modifiers. For any other, a move applies them.
void SetModifiedSrc(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, u32 index, SCMachineSrcSlot slot) {
  // After the move, the slot holds the modified value. The modifiers are not applied twice,
  // because CopySrcModifiers does nothing for an instruction outside the vector ALU.
  if (inst->HasSrcModifier(k) && !mi->IsValu() && slot.size == 4 && !slot.operand->IsMemoryToken()) {
    SCMachineInst* const move = PlaceOfConversion(s, mi, index).Emit(Op::VMovB32, slot);
    CopySrcModifiers(inst, k, move, 0);
    slot = WholeOf(move->GetDst());
  }
  mi->MutableSrcSlot(index) = slot;
  CopySrcModifiers(inst, k, mi, index);
}

// Each part is one register of its operand, so the tuple is as wide as their registers together.
SCMachineOperand* EmitMerge(SCSelector& s, std::span<const MachineSrc> parts) {
  // The merge is created first to collect the sources but appended last, so the conversions and
  // extractions made for its parts land ahead of it.
  SCMachineInst* const merge = s.Create(Op::Merge);
  bool isScalar = true;
  u32 size = 0;
  for (MachineSrc part : parts) {
    if (part.slot.operand && IsLaneMask(part.slot.operand)) {
      part = EmitMaskToValue(s.AtEnd(), part.slot.operand);
    } else if (part.slot.operand && part.slot.size < 4) {
      part = EmitExtraction(s.AtEnd(), part.slot);
    }
    // One part that is not a virtual SGPR is enough to make the whole tuple a vector one. Two
    // parts in 4-byte registers give a tuple of 8 bytes.
    isScalar &= part.Operand().kind == OperandKind::VirtualSgpr;
    size += GetTypeByteSize(part.Operand().kind);
    part.StoreIn(merge, merge->GetNumSrcSlots());
  }
  s.Append(merge);
  return merge->SetNewDst(0, isScalar ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr, size);
}

// An instruction that is never placed, for building a source on its own.
SCMachineInst* EmptyHolder(SCSelector& s) {
  if (!s.shared.srcHolder) s.shared.srcHolder = s.Create(Op::VMovB32);
  // The holder is shared by all reads, so its source is cleared before each use. Otherwise a value
  // without a result would look like the previous one, and TakeFromHolder could not notice it.
  MachineSrc().StoreIn(s.shared.srcHolder, 0);
  return s.shared.srcHolder;
}

MachineSrc TakeFromHolder(const SCSelector& s, const SCMachineInst* holder) {
  if (!holder->GetSrc(0)) s.compiler.Fail(SCError::Internal, "a value is read before it is selected");
  return Src(holder, 0);
}

// Of the literal's own channels: a selector or a mask names no half of a 64-bit value, and an integer literal is
// taken channel by channel.
std::optional<u32> WideLiteralHalfOf(ComponentDef from) {
  using enum RegType;
  if (!from.def || from.component >= kNumChannels || !from.def->IsLiteral()) return std::nullopt;
  const RegType type = from.def->DstType();
  if (type != Literal && type != FloatLiteral && type != ImmConstBuffer) return std::nullopt;
  if (!from.def->IsDeclChannelSet(from.component)) return std::nullopt;
  return from.def->Literal().components[from.component].value;
}

}  // namespace

ComponentDef FindWriter(SCInst* def, u32 component) {
  // An instruction that writes only some channels takes the rest from its extra source. If A
  // writes xy over B, which writes z, a search for z from A moves on to B. When the chain runs
  // out, the definition in the answer is null and the component is kept.
  while (def && !def->Is(IrOp::Undefined) && !def->mask.Writes(component) && !IsStateType(def->DstType())) {
    def = def->GetExtraSrcDef();
  }
  return {def, component};
}

ComponentDef FindComponentDef(const SCInst* inst, u32 k, u32 channel) {
  const TargetOpInfo& info = TargetInfoOf(inst->Opcode());
  // Under a scalar layout the source's own number decides which swizzle position is read, and the
  // caller's channel is ignored. Sources past the fourth, and double transcendentals, keep the
  // caller's channel.
  if (info.Has(TargetOpFlag::ScalarLayout) && info.selectionClass != SelectionClass::DoubleTranscendental &&
      k <= kNumChannels) {
    channel = ScalarSrcPosition(k);
  }
  return FindWriter(inst->GetSrcDef(k), inst->GetSwizzle(k)[channel]);
}

// The definition must not be null; LocateOrUndefined checks that first. An empty operand in the
// answer means that nothing has been recorded for the component.
SCMachineSrcSlot LocateComponent(const SCSelector& s, ComponentDef from) {
  SCMachineSrcSlot part = s.ResultOf(from.def, from.component);
  // Any channel of a memory's state stands for all of it.
  if (!part.operand && IsStateType(from.def->DstType()) && !from.def->WrittenChannels().Empty()) {
    part = s.ResultOf(from.def, from.def->WrittenChannels().First());
  }
  if (!part.operand || part.size < 4) return part;
  const u32 unit = GetTypeByteSize(part.operand->kind);
  if (part.operand->size <= unit) return WholeOf(part.operand);
  if (!s.HasWholeResult(from.def)) return part;
  // The component becomes one register within the tuple: with 4-byte registers, a component in
  // slot 2 is the 4 bytes at offset 8.
  return {part.operand, u16(unit), u16(unit * GetComponentSlot(s, from.def, part.operand, from.component))};
}

// Null also covers a constant, a source with modifiers and a mask held in VCC, so callers need
// another way to read the source.
SCMachineOperand* FindLaneMask(const SCSelector& s, const SCInst* inst, u32 k, u32 channel) {
  const ComponentDef from = FindComponentDef(inst, k, channel);
  SCMachineOperand* const operand = from.def && !ConstantOf(from) ? s.ResultOperand(from.def, from.component) : nullptr;
  return operand && operand->kind == OperandKind::LaneMask && !inst->HasSrcModifier(k) ? operand : nullptr;
}

// On false the instruction is untouched, and the caller has to find a register for the source.
bool TryLiteralSrc(const SCInst* inst, u32 k, ComponentDef from, SCMachineInst* mi, u32 index) {
  const std::optional<u32> value = ConstantOf(from);
  if (!value) return false;
  const u32 size = mi->GetSrcSize(index);
  const DataType type = mi->Info().srcType;
  if (size == 2 && type == DataType::Float) {
    mi->SetSrcImm16(index, u16(ApplyModifiers(inst, k, *value, 1u << 15)));
  } else if (mi->IsSrcLaneMask(index) && !mi->Is(Op::VCndmaskB32)) {
    // A mask keeps only whether the literal is zero: 1 and 0x3F800000 both set all 64 bits.
    // Modifiers play no part here.
    mi->SetSrcImm64(index, *value != 0 ? UINT64_MAX : 0);
  } else if (size == 8 && type == DataType::Uint && !mi->IsSrcLaneMask(index)) {
    mi->SetSrcImm64(index, *value);
  } else {
    mi->SetSrcImm32(index, ApplyModifiers(inst, k, *value));
  }
  return true;
}

// Only a source that reads the first two channels, and nothing else: a third channel would be lost in the immediate.
// The high word takes the source's modifiers, which a 64-bit float applies to its sign.
bool TryLiteral64Src(const SCInst* inst, u32 k, SCMachineInst* mi, u32 index) {
  const Swizzle swizzle = inst->GetSwizzle(k);
  if (swizzle.UsedPositions() != ChannelSet::Of(kX, kY)) return false;
  const std::optional<u32> low = WideLiteralHalfOf(FindWriter(inst->GetSrcDef(k), swizzle[kX]));
  const std::optional<u32> high = WideLiteralHalfOf(FindWriter(inst->GetSrcDef(k), swizzle[kY]));
  if (!low || !high) return false;
  // A double of -1.0 written as 1.0 with neg has the halves 0 and 0x3FF00000. The high one becomes
  // 0xBFF00000, and the immediate 0xBFF0000000000000.
  mi->SetSrcImm64(index, Make64(*low, ApplyModifiers(inst, k, *high)));
  return true;
}

// Flags are only set here, never cleared, so the source must not carry any from an earlier use.
void CopySrcModifiers(const SCInst* inst, u32 k, SCMachineInst* mi, u32 index) {
  SCMachineInstValu* const valu = mi->AsValu();
  if (!valu) return;
  if (inst->GetSrcNeg(k)) valu->SetSrcNeg(index);
  if (inst->GetSrcAbs(k)) valu->SetSrcAbs(index);
}

void BuildSrc(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, u32 index, u32 channel) {
  const ComponentDef from = FindComponentDef(inst, k, channel);
  // Literals have to be tried first: LocateOrUndefined would take an immediate literal without a
  // machine result for an undefined value.
  if (TryLiteralSrc(inst, k, from, mi, index)) return;
  const SCMachineSrcSlot slot = LocateOrUndefined(s, from);
  // If the value has no machine result yet, the source stays null, which ReadSrc reports as an
  // internal error.
  mi->SetSrcShared(index, nullptr);
  if (slot.operand) SetModifiedSrc(s, inst, k, mi, index, ConvertForReader(s, inst, mi, index, slot));
}

void BuildVectorSrc(SCSelector& s, const SCInst* inst, u32 k, SCMachineInst* mi, u32 index) {
  const Swizzle swizzle = inst->GetSwizzle(k);
  const ChannelSet positions = swizzle.UsedPositions();
  // With one channel, the source needs no tuple and gets the conversions of BuildSrc. A swizzle
  // that uses no position reads x.
  if (positions.Count() <= 1) return BuildSrc(s, inst, k, mi, index, positions.Empty() ? kX : positions.First());
  if (TryLiteral64Src(inst, k, mi, index)) return;

  std::array<MachineSrc, kNumChannels> storage;
  u32 count = 0;
  for (const u32 position : positions) {
    const ComponentDef from = FindWriter(inst->GetSrcDef(k), swizzle[position]);
    const std::optional<u32> constant = ConstantOf(from);
    const SCMachineSrcSlot slot = constant ? SCMachineSrcSlot{} : LocateOrUndefined(s, from);
    if (!constant && !slot.operand) s.compiler.Fail(SCError::Internal, "a vector is read before it is selected");
    // The state of a memory has no separate channels, so the first one found stands for the whole
    // source.
    if (slot.operand && slot.operand->IsMemoryToken()) return mi->SetSrc(index, slot.operand);
    storage[count++] = constant ? MachineSrc(*constant) : MachineSrc(slot);
  }

  const std::span<const MachineSrc> parts(storage.data(), count);
  if (AreConsecutiveRegisters(parts)) {
    const SCMachineSrcSlot first = parts.front().slot;
    // Neighbouring registers are read in place: four 4-byte parts at offsets 0, 4, 8 and 12 become
    // one 16-byte source, without a merge.
    mi->SetSrcPart(index, first.operand, first.offset, count * first.size);
  } else {
    mi->SetSrc(index, EmitMerge(s, parts));
  }
  // A phi takes its sources as they are.
  if (!inst->IsPhi()) CopySrcModifiers(inst, k, mi, index);
}

MachineSrc ReadSrc(SCSelector& s, const SCInst* inst, u32 k, u32 channel) {
  SCMachineInst* const holder = EmptyHolder(s);
  BuildSrc(s, inst, k, holder, 0, channel);
  return TakeFromHolder(s, holder);
}

MachineSrc ReadVectorSrc(SCSelector& s, const SCInst* inst, u32 k) {
  SCMachineInst* const holder = EmptyHolder(s);
  BuildVectorSrc(s, inst, k, holder, 0);
  return TakeFromHolder(s, holder);
}

SCMachineInst* EmitExtraction(MachineBuilder at, SCMachineSrcSlot part) {
  // The part must lie within one dword. For 2 bytes at offset 6, the dword at offset 4 is read,
  // and 16 bits are taken from bit 16 up. The extraction is unsigned, so the upper bits become
  // zero.
  const SCMachineSrcSlot dword{part.operand, 4, u16(part.offset & ~3u)};
  return at.Emit(Op::VBfeU32, dword, 8u * (part.offset % 4), 8u * part.size);
}

bool AreConsecutiveRegisters(std::span<const MachineSrc> parts) {
  // The list must not be empty. A part narrower than a register, a repeated one such as xx, or one
  // out of order fails the comparison below and leads to a merge.
  const SCMachineSrcSlot first = parts.front().slot;
  if (!first.operand || IsLaneMask(first.operand)) return false;
  const u32 unit = GetTypeByteSize(first.operand->kind);
  for (u32 i = 0; i < parts.size(); ++i) {
    if (parts[i].slot != SCMachineSrcSlot{first.operand, u16(unit), u16(first.offset + i * unit)}) return false;
  }
  return true;
}

SCMachineInst* EmitMaskToValue(MachineBuilder at, SCMachineOperand* mask) {
  const i32 carryIndex = mask->def ? mask->def->GetLaneMaskDstIndex() : -1;
  const bool isCarry = carryIndex >= 0 && mask->def->GetDst(u32(carryIndex)) == mask;
  // A set lane becomes 1 for a carry, which can then be added as a number, and -1, all bits set,
  // for any other mask. A mask without a definition counts as no carry.
  return at.Emit(Op::VCndmaskB32, mask, 0, isCarry ? 1 : -1);
}

bool AddLiveMaskSrc(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 index) {
  for (const u32 k : inst->Srcs()) {
    const SCInst* const def = inst->GetSrcDef(k);
    // The first live source of the kill type is used and later ones are not looked at. If there is
    // none, the instruction stays as it was and the answer is false.
    if (def && def->IsLive() && def->DstType() == RegType::Kill) {
      BuildSrc(s, inst, k, mi, index);
      return true;
    }
  }
  return false;
}

}  // namespace qor::sc
