// Arithmetic on two 16-bit or four 8-bit channels in one register. Each element of a source has a slot of its own.
#include "compiler/select/ops/alu/alu.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Its result is one register unit of the destination's kind, numbered as a VGPR, and recorded as the channels'
// elements, in their order.
SCMachineInst* CreatePacked(SCSelector& s, const SCInst* inst, ChannelSet channels) {
  SCMachineInst* const mi = s.Create(TargetInfoOf(inst->Opcode()).alternativeOp);
  CopyInstAttributes(inst, mi);
  OperandKind kind = OperandKindOf(s, inst->DstType());
  if (kind == OperandKind::None) kind = OperandKind::VirtualVgpr;
  SCMachineOperand* const result =
      mi->SetDst(0, kind, NewVirtualRegister(s.compiler, OperandKind::VirtualVgpr), GetTypeByteSize(kind));
  const u32 elementSize = 4 / channels.Count();
  for (const u32 c : channels) s.SetResultOperand(inst, result, c, elementSize, elementSize * (c - channels.First()));
  return mi;
}

void SelectPackedBytes(SCSelector& s, const SCInst* inst) {
  SCMachineInst* const mi = CreatePacked(s, inst, kAllChannels);
  for (const u32 k : inst->FixedSrcs()) {
    for (const u32 c : kAllChannels) {
      const u32 index = kNumChannels * (k - 1) + c;
      if (inst->mask.Writes(c)) {
        BuildSrc(s, inst, k, mi, index, c);
        mi->MutableSrcSlot(index).size = 1;
      } else {
        mi->SetSrcImm32(index, 0);
      }
    }
  }
  s.Append(mi);
}

// An opcode with more than three sources has those of the low half first, and then those of the high half: two
// each with four sources, three each with more.
void BuildHalfSrcs(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 low, u32 high) {
  const u32 count = inst->GetNumFixedSrcs();
  const bool hasSrcsPerHalf = count > 3;
  const u32 pairs = !hasSrcsPerHalf ? count : count == 4 ? 2 : 3;
  const bool isReversed = mi->Is(VPkAshrrevI16, VPkLshlrevB16, VPkLshrrevB16);
  for (u32 pair = 0; pair < pairs; ++pair) {
    const u32 k = isReversed ? pairs - pair : pair + 1;
    BuildSrc(s, inst, k, mi, 2 * pair, low);
    const u32 highSrc = hasSrcsPerHalf ? k + pairs : k;
    if (highSrc <= count) BuildSrc(s, inst, highSrc, mi, 2 * pair + 1, high);
  }
}

// x >> 16 is the high half of x, and x & 0xFFFF its low half.
void ReadHalfInPlace(SCMachineInst* mi, u32 index) {
  const SCMachineInst* const def = mi->GetSrcDef(index);
  if (!def || !def->Is(VLshrB32, VAndB32) || !def->IsSrcImmediate(1) || mi->GetSrcSlot(index).offset != 0) return;
  const bool isHigh = def->Is(VLshrB32);
  const SCMachineSrcSlot whole = def->GetSrcSlot(0);
  if (def->GetSrc(1)->Imm32() != (isHigh ? 16 : 0xFFFF) || whole.size != 4) return;
  mi->SetSrcPart(index, whole.operand, whole.offset + (isHigh ? 2 : 0), 2);
}

void GatherPair(SCSelector& s, SCMachineInstValu& mi, u32 low) {
  const u32 high = low + 1;
  const SCMachineSrcSlot first = mi.GetSrcSlot(low), second = mi.GetSrcSlot(high);
  if (mi.IsSrcImmediate(low) || mi.IsSrcImmediate(high)) return;
  if (first.operand == second.operand && first.offset / 4 == second.offset / 4) return;

  // Packed instructions can negate, but cannot take an absolute value.
  SCMachineInstValu& pack = *s.AtEnd().Emit(VPackB32F16, Src(&mi, low), Src(&mi, high))->AsValu();
  const bool packApplies = mi.GetSrcAbs(low) || mi.GetSrcAbs(high);
  for (const u32 half : {0u, 1u}) {
    mi.SetSrcPart(low + half, pack.GetDst(), 2 * half, 2);
    mi.SetSrcAbs(low + half, false);
    packApplies ? mi.SetSrcNeg(low + half, false) : pack.SetSrcNeg(half, false);
  }
}

void SelectPackedHalves(SCSelector& s, const SCInst* inst) {
  const ChannelSet written = inst->WrittenChannels();
  SCMachineInst* const mi = CreatePacked(s, inst, written);
  BuildHalfSrcs(s, inst, mi, written.First(), written.Last());

  for (u32 i = 0; i < mi->GetNumSrcSlots(); ++i) ReadHalfInPlace(mi, i);
  // The conversion reads whole floats, which no pack of halves makes.
  if (!mi->Is(VCvtPkrtzF16F32) && mi->Info().srcType == DataType::Float && s.isa.HasOpcode(VPackB32F16)) {
    for (u32 i = 0; i < mi->GetNumSrcSlots(); i += 2) GatherPair(s, *mi->AsValu(), i);
  }
  s.Append(mi);
}

}  // namespace

bool TrySelectPacked(SCSelector& s, const SCInst* inst) {
  const TargetOpInfo& info = TargetInfoOf(inst->Opcode());
  if (!info.Has(TargetOpFlag::HasPackedForm)) return false;
  if (info.machineOp == None) {
    SelectPackedBytes(s, inst);
    return true;
  }

  const ChannelSet written = inst->WrittenChannels();
  const bool packs = (written == kChannelsXY || written == kChannelsZW) && s.Has(Option::PackedMath) &&
                     s.isa.HasOpcode(info.alternativeOp) && s.isa.HasSubDwordFeature(SubDwordFeature::VgprSelects);
  if (packs) SelectPackedHalves(s, inst);
  return packs;
}

}  // namespace qor::sc
