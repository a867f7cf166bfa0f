// The declarations of what a wave starts with: the hardware's inputs, user data and the state of each memory. Their
// pseudo instructions stand at the head of the entry block.
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/ops/routines.h"
#include "compiler/select/user_data/layout.h"
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using enum MachineOp;

SCMachineInst* DeclareAtEntry(SCSelector& s, const SCInst* inst, MachineOp op, u32 channel = kWholeResult) {
  return s.AtEntry().Insert(CreateFor(s, inst, op, channel));
}

SCMachineInst* DeclareInBlock(SCSelector& s, const SCInst* inst, MachineOp op, u32 channel = kWholeResult) {
  return MachineBuilder::AfterEntryPseudos(s.curBlock).Insert(CreateFor(s, inst, op, channel));
}

// The one sys_input of `count` VGPRs that the hardware loads.
SCMachineInst* GetInputVgprs(SCSelector& s, const SCInst* inst, i32 first, u32 count = 1) {
  if (u32(first) >= s.shared.inputVgprs.size()) s.compiler.Fail(SCError::InvalidInputRegister);
  SCMachineInst*& input = s.shared.inputVgprs[u32(first)];
  if (!input) input = s.AtEntry().EmitTo(MachineReg::Vgpr(first, 4 * count), SysInput);
  // A later declaration may read more of the registers from the same first one.
  SCMachineOperand* const dst = input->GetDst();
  dst->size = u16(std::max<u32>(dst->size, 4 * count));
  CopyInstAttributes(inst, input);
  return input;
}

// ---- Pixel shaders

SCMachineInst* GetPixelInput(SCSelector& s, const SCInst* inst, PixelInputSlot slot) {
  return GetInputVgprs(s, inst, s.pixelInputs.firstVgpr[ToUnderlying(slot)], VgprCountOf(slot));
}

// A value that the hardware does not load reads the first barycentrics that it does, which the layout of the
// inputs always enables.
PixelInputSlot FirstEnabledBarycentrics(const SCSelector& s) {
  using enum PixelInputSlot;
  for (const PixelInputSlot slot : {PerspectiveSample, PerspectiveCenter, PerspectiveCentroid, LinearSample,
                                    LinearCenter, LinearCentroid, PullModel}) {
    if (s.builder.pixel.IsEnabled(slot)) return slot;
  }
  s.compiler.Fail(SCError::InvalidInputRegister, "a pixel shader without barycentrics");
}

// The channels of the window position that a declaration reads are one input, from the first one's VGPR to the
// last one's; each channel reads its own dword of it.
void SelectPosition(SCSelector& s, const SCInst* inst, ChannelSet channels) {
  const auto vgprOf = [&](u32 c) { return s.pixelInputs.firstVgpr[ToUnderlying(PixelInputSlot::PositionX) + c]; };
  const i32 first = vgprOf(channels.First());
  SCMachineInst* const input = GetInputVgprs(s, inst, first, u32(vgprOf(channels.Last()) - first) + 1);
  if (inst->WrittenChannels().Count() == 1) return s.SetResultOperand(inst, input->GetDst());
  for (const u32 c : channels) s.SetResultOperand(inst, input->GetDst(), c, 4, 4 * u32(vgprOf(c) - first));
}

// A field of the ancillary input, extracted right behind it, where it reaches every use.
SCMachineInst* EmitAncillaryField(SCSelector& s, const SCInst* inst, u32 offset, u32 width) {
  SCMachineInst* const ancillary = GetPixelInput(s, inst, PixelInputSlot::Ancillary);
  return MachineBuilder::After(ancillary).Emit(VBfeU32, ancillary, offset, width);
}

// Null for a kind whose value every written channel shares.
SCMachineInst* EmitChannelSystemValue(SCSelector& s, const SCInst* inst, u32 channel) {
  using Slot = PixelInputSlot;
  switch (inst->Io().channels[channel].usage) {
    case ChannelUsage::Coverage: return GetPixelInput(s, inst, Slot::Coverage);
    case ChannelUsage::Face:
    case ChannelUsage::FrontFace: return GetPixelInput(s, inst, Slot::FrontFace);
    case ChannelUsage::PrimitiveType: return EmitAncillaryField(s, inst, 0, 2);
    case ChannelUsage::Ap: return EmitAncillaryField(s, inst, 16, 11);
    default: return nullptr;
  }
}

SCMachineInst* EmitSharedSystemValue(SCSelector& s, const SCInst* inst, u32 channel) {
  using Slot = PixelInputSlot;
  switch (inst->Io().channels[channel].usage) {
    case ChannelUsage::SampleIndex: return EmitAncillaryField(s, inst, 8, 4);
    case ChannelUsage::LineStipple: return GetPixelInput(s, inst, Slot::LineStipple);
    default: return GetPixelInput(s, inst, FirstEnabledBarycentrics(s));
  }
}

// A value that is not one for each channel serves every written channel of its kind from the first one on.
void SelectSystemValues(SCSelector& s, const SCInst* inst) {
  ChannelSet left = inst->WrittenChannels();
  for (const u32 c : inst->WrittenChannels()) {
    if (!left.Has(c)) continue;
    const ChannelUsage usage = inst->Io().channels[c].usage;
    ChannelSet same;
    for (const u32 d : left) {
      const ChannelUsage other = inst->Io().channels[d].usage;
      if (other == usage || (IsPositionUsage(usage) && IsPositionUsage(other))) same.Set(d);
    }
    if (IsPositionUsage(usage)) {
      SelectPosition(s, inst, same);
    } else if (SCMachineInst* const value = EmitChannelSystemValue(s, inst, c)) {
      RecordChannel(s, inst, c, value);
      same = ChannelSet::Of(c);
    } else {
      SCMachineInst* const shared = EmitSharedSystemValue(s, inst, c);
      for (const u32 d : same) RecordChannel(s, inst, d, shared);
    }
    left -= same;
  }
}

// The pair of the centroid where `mask` holds, and `atCenter` elsewhere, one dword at a time. A pair lies in x and
// y, or in z and w: each written channel reads the dword of its place in the pair.
void EmitSelect64ByMask(SCSelector& s, MachineSrc atCenter, MachineSrc atCentroid, const SCInst* inst) {
  MachineBuilder b = s.AtEnd();
  const MachineReg dword = MachineReg::NewVgpr(4);
  SCMachineInst* const low = b.EmitTo(dword, VCndmaskB32, s.shared.centroidMask, Lo(atCentroid), Lo(atCenter));
  SCMachineInst* const high = b.EmitTo(dword, VCndmaskB32, s.shared.centroidMask, Hi(atCentroid), Hi(atCenter));
  s.ClearResults(inst);
  for (const u32 c : inst->WrittenChannels()) s.SetResultOperand(inst, (c % 2 == 0 ? low : high)->GetDst(), c);
}

// When every pixel of the wave is fully covered, the hardware leaves the centroid's registers empty.
void SelectBarycentrics(SCSelector& s, const SCInst* inst) {
  using enum PixelInputSlot;
  const PixelInputSlot slot = SlotOf(InterpolationMode(inst->Io().index));
  const MachineSrc values = GetPixelInput(s, inst, slot);
  const PixelInputSlot center = slot == PerspectiveCentroid ? PerspectiveCenter : LinearCenter;
  const bool isCentroid = slot == PerspectiveCentroid || slot == LinearCentroid;
  if (isCentroid && s.shared.centroidMask && s.builder.pixel.IsEnabled(center)) {
    return EmitSelect64ByMask(s, GetPixelInput(s, inst, center), values, inst);
  }
  for (const u32 c : inst->WrittenChannels()) {
    s.SetResultOperand(inst, values.slot.operand, c, 4, 4 * (c % values.slot.Dwords()));
  }
}

// The coordinate within a point or a line is the attribute that follows the interpolated inputs.
void SelectPrimitiveCoord(SCSelector& s, const SCInst* inst) {
  const i32 attribute = s.builder.pixel.highestInterpolatedInput + 1;
  for (const u32 c : inst->WrittenChannels()) {
    const MachineReg reg = MachineReg::Of(OperandKind::Attribute, i32(kNumChannels) * attribute + i32(c));
    RecordChannel(s, inst, c, s.AtEntry().EmitTo(reg, SysInput));
  }
}

// ---- The other stages

// The thread id lies in the first VGPRs and the group id in SGPRs; of each, the hardware loads x, y and z only. A w
// would name a register that it does not load, which for the group id is the first of the next input.
void SelectComputeInput(SCSelector& s, SCInst* inst) {
  inst->mask = inst->mask.RestrictedTo(kChannelsXYZ);
  const ChannelSet channels = inst->WrittenChannels();
  if (channels.Empty()) return;

  SCMachineInst* const input = DeclareAtEntry(s, inst, SysInput);
  if (inst->Dst().regNum == SCTarget::GetSpecialRegNumber(RegType::GroupId)) {
    // It is a scalar input from the start, although it gets its number last.
    input->SetDst(0, OperandKind::Sgpr, 0, input->GetDst()->size);
    for (const u32 c : channels) s.builder.compute.readsGroupId[c] = true;
    s.inputs.groupId = input;
  } else if (inst->Dst().regNum == SCTarget::GetSpecialRegNumber(RegType::ThreadIdInGroup)) {
    s.builder.compute.lastThreadIdComponent = channels.Last();
    s.shared.threadId = input;
  }
}

// The first VGPR has the primitive id, and the second the patch's place in its group and the control point.
SCMachineInst* EmitHullInput(SCSelector& s, const SCInst* inst, u32 channel) {
  constexpr i32 kPackedIdsVgpr = 1;
  const i32 vgpr = HardwareVgprOf(s, inst, channel);
  SCMachineInst* const input = GetInputVgprs(s, inst, vgpr);
  if (vgpr != kPackedIdsVgpr) return input;
  MachineBuilder b = MachineBuilder::After(input);
  return channel == SCTarget::GetHullInputChannel() ? b.Emit(VBfeU32, input, 8, 5) : b.Emit(VBfeU32, input, 0, 8);
}

void SelectTessInputDecl(SCSelector& s, const SCInst* inst) {
  constexpr i32 kPatchLocationRegister = 2;
  const bool isHull = s.Stage() == SCStage::Hull;
  if (inst->Dst().regNum == 0) {
    for (const u32 c : inst->WrittenChannels()) {
      RecordChannel(s, inst, c, isHull ? EmitHullInput(s, inst, c) : GetInputVgprs(s, inst, i32(c)));
    }
    return;
  }
  if (isHull || inst->Dst().regNum != kPatchLocationRegister) s.compiler.Fail(SCError::InvalidInputRegister);
  // The hardware packs the patch's place into the register's third channel; the others load nothing.
  if (!inst->WrittenChannels().Has(kZ)) return;
  if (!s.inputs.packed) s.inputs.packed = s.NewSystemInput();
  s.SetResultOperand(inst, s.inputs.packed->GetDst());
}

}  // namespace

void SelectPixelSystemValue(SCSelector& s, SCInst* inst) {
  if (inst->Io().declaredType == RegType::PrimitiveCoord) return SelectPrimitiveCoord(s, inst);
  if (inst->Io().declaredType == RegType::Barycentric) return SelectBarycentrics(s, inst);

  if (inst->DstType() != RegType::LdsParam) return SelectSystemValues(s, inst);
  for (const u32 c : inst->WrittenChannels()) DeclareAtEntry(s, inst, SysInput, c);
  // With the parameters in memory, the first attribute is where the primitive's vertices have theirs.
  if (s.target.ParamsThroughMemory() && !inst->WrittenChannels().Empty()) {
    SCMachineInst* const input = DeclareAtEntry(s, inst, SysInput);
    if (inst->Dst().regNum == 0) s.pixelInputs.vertexIndexSource = input;
  }
}

// A vertex input that the client's fetch shader loads. One that reads no channel has no record: the count of its
// components less one would reach the client as three, a fetch of four.
void SelectInputRecordDecl(SCSelector& s, SCInst* inst) {
  if (inst->WrittenChannels().Empty()) return;
  if (s.builder.inputs.IsFull()) s.compiler.Fail(SCError::InputRegisterLimit);
  const SCMachineInst* const input = s.Append(CreateFor(s, inst, InitOpnd));
  s.builder.inputs.Append({.semantic = il::Usage::Generic,
                           .semanticIndex = inst->RegisterInput().number,
                           .reg = u32(input->GetDstRegister()),
                           .channels = inst->WrittenChannels(),
                           .lastChannel = inst->WrittenChannels().Last(),
                           .isUsed = true});
}

void SelectStageInputDecl(SCSelector& s, SCInst* inst) {
  if (inst->DstType() == RegType::UserData) {
    return s.SetResultOperand(inst, GetDrawValue(s, u32(inst->Dst().regNum))->GetDst());
  }
  if (s.Stage() == SCStage::Hull || s.Stage() == SCStage::Domain) return SelectTessInputDecl(s, inst);
  if (s.Stage() == SCStage::Compute) return SelectComputeInput(s, inst);
  // The live lanes, and a temporary that stands for the registers that the hardware loads, are each one
  // declaration at the head of the block.
  if (inst->DstType() == RegType::Kill) {
    return s.SetResultOperand(inst, DeclareInBlock(s, inst, InitOpnd, kX)->GetDst());
  }
  if (inst->DstType() == RegType::Temp) return void(DeclareInBlock(s, inst, InitOpnd));
  // What the hardware loads under a type of its own, such as a vertex's ids or a geometry shader's vertex offsets, is
  // read where it loads it; without these the shader would read nothing that defines them.
  for (const u32 c : inst->WrittenChannels()) {
    RecordChannel(s, inst, c, GetInputVgprs(s, inst, i32(kNumChannels) * inst->Dst().regNum + i32(c)));
  }
}

void SelectUndefinedDecl(SCSelector& s, SCInst* inst) {
  if (!IsStateType(inst->DstType())) return s.SetResultOperand(inst, s.GetUndefinedValue()->GetDst());
  DeclareInBlock(s, inst, Undefined);
}

// A range of the global share is its user-data entry's value. An entry that the registers hold and that has no input
// yet gets one, kept in the entry; one in memory is loaded here, where the declaration heads the shader.
SCMachineInst* GlobalShareInput(SCSelector& s, UsageKind kind) {
  SCUsageTable* const entry = s.usage.Find(kind);
  if (!entry || !entry->placed || entry->size == 0) return nullptr;
  if (!entry->IsInRegisters()) return GetUserDataValue(s, kind);
  if (!entry->inst) entry->inst = MaterializeRegisters(s, *entry);
  return entry->inst;
}

// The readers of a buffer find its descriptor themselves; a reference to a range of constant buffers is the value of
// its user-data entry where the client lays out ranges.
void SelectSymbolDef(SCSelector& s, SCInst* inst) {
  const RegType type = inst->DstType();
  if (type == RegType::ConstBuffer) return;
  if (type == RegType::ConstBufferRef && s.target.UsesDescriptorOperands()) {
    const SCUsageEntry* const entry = s.usage.FindEntry(UsageKind::DrawValue, u32(inst->Dst().regNum));
    if (entry && entry->placed) s.SetResultOperand(inst, GetDrawValue(s, u32(inst->Dst().regNum))->GetDst());
    return;
  }
  if (type == RegType::Gds) {
    if (!s.shared.gdsCounterInput) s.shared.gdsCounterInput = GlobalShareInput(s, UsageKind::GdsCounterRange);
    if (!s.shared.gdsBaseInput) s.shared.gdsBaseInput = GlobalShareInput(s, UsageKind::GdsMemoryRange);
  }
  DeclareInBlock(s, inst, InitOpnd);
}

}  // namespace qor::sc
