// The declarations of what a wave starts with: the hardware's inputs, user data and the state of each memory. Their
// pseudo instructions stand at the head of the entry block.
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/ops/routines.h"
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

SCMachineInst* EmitSystemValue(SCSelector& s, const SCInst* inst, u32 channel) {
  using Slot = PixelInputSlot;
  const auto ancillaryField = [&](u32 offset, u32 width) {
    return s.AtEnd().Emit(VBfeU32, GetPixelInput(s, inst, Slot::Ancillary), offset, width);
  };
  switch (inst->Io().channels[channel].usage) {
    case ChannelUsage::Position:
    case ChannelUsage::WindowPosition: return GetPixelInput(s, inst, Slot(ToUnderlying(Slot::PositionX) + channel));
    case ChannelUsage::Coverage: return GetPixelInput(s, inst, Slot::Coverage);
    case ChannelUsage::Face:
    case ChannelUsage::FrontFace: return GetPixelInput(s, inst, Slot::FrontFace);
    case ChannelUsage::LineStipple: return GetPixelInput(s, inst, Slot::LineStipple);
    case ChannelUsage::PrimitiveType: return ancillaryField(0, 2);
    case ChannelUsage::SampleIndex: return ancillaryField(8, 4);
    case ChannelUsage::Ap: return ancillaryField(16, 11);
    default: return GetPixelInput(s, inst, FirstEnabledBarycentrics(s));
  }
}

// When every pixel of the wave is fully covered, the hardware leaves the centroid's registers empty.
MachineSrc GetBarycentrics(SCSelector& s, const SCInst* inst, PixelInputSlot slot) {
  using enum PixelInputSlot;
  SCMachineInst* const input = GetPixelInput(s, inst, slot);
  const PixelInputSlot center = slot == PerspectiveCentroid ? PerspectiveCenter : LinearCenter;
  const bool isCentroid = slot == PerspectiveCentroid || slot == LinearCentroid;
  if (!isCentroid || !s.shared.centroidMask || !s.builder.pixel.IsEnabled(center)) return input;

  SCMachineInst* const atCenter = GetPixelInput(s, inst, center);
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const i = b.Emit(VCndmaskB32, s.shared.centroidMask, Lo(input), Lo(atCenter));
  SCMachineInst* const j = b.Emit(VCndmaskB32, s.shared.centroidMask, Hi(input), Hi(atCenter));
  return b.Emit(Merge, i, j);
}

// A pair lies in x and y, or in z and w.
void SelectBarycentrics(SCSelector& s, const SCInst* inst) {
  const MachineSrc values = GetBarycentrics(s, inst, SlotOf(InterpolationMode(inst->Io().index)));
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
  } else {
    s.builder.compute.lastThreadIdComponent = channels.Last();
    s.shared.threadId = input;
  }
}

// The first VGPR has the primitive id, and the second the patch's place in its group and the control point.
SCMachineInst* EmitHullInput(SCSelector& s, const SCInst* inst, u32 channel) {
  if (channel == kX || channel == kW) return GetInputVgprs(s, inst, 0);
  SCMachineInst* const ids = GetInputVgprs(s, inst, 1);
  return channel == kZ ? s.AtEnd().Emit(VBfeU32, ids, 8, 5) : s.AtEnd().Emit(VBfeU32, ids, 0, 8);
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
  if (!s.inputs.packed) s.inputs.packed = s.NewSystemInput();
  s.SetResultOperand(inst, s.inputs.packed->GetDst());
}

}  // namespace

void SelectPixelSystemValue(SCSelector& s, SCInst* inst) {
  if (inst->Io().declaredType == RegType::PrimitiveCoord) return SelectPrimitiveCoord(s, inst);
  if (inst->Io().declaredType == RegType::Barycentric) return SelectBarycentrics(s, inst);

  for (const u32 c : inst->WrittenChannels()) {
    if (inst->DstType() == RegType::LdsParam) {
      DeclareAtEntry(s, inst, SysInput, c);
    } else {
      RecordChannel(s, inst, c, EmitSystemValue(s, inst, c));
    }
  }
}

// A vertex input that the client's fetch shader loads.
void SelectInputRecordDecl(SCSelector& s, SCInst* inst) {
  if (inst->WrittenChannels().Empty()) return;
  if (s.builder.inputs.IsFull()) s.compiler.Fail(SCError::InputRegisterLimit);
  const SCMachineInst* const input = DeclareAtEntry(s, inst, InitOpnd);
  s.builder.inputs.Append({.semanticIndex = inst->RegisterInput().number,
                           .reg = u32(input->GetDstRegister()),
                           .channels = inst->WrittenChannels()});
}

void SelectStageInputDecl(SCSelector& s, SCInst* inst) {
  if (inst->DstType() == RegType::UserData) {
    return s.SetResultOperand(inst, GetDrawValue(s, u32(inst->Dst().regNum))->GetDst());
  }
  if (inst->DstType() == RegType::Kill) {
    return s.SetResultOperand(inst, DeclareInBlock(s, inst, InitOpnd, kX)->GetDst());
  }
  if (s.Stage() == SCStage::Hull || s.Stage() == SCStage::Domain) return SelectTessInputDecl(s, inst);
  if (s.Stage() == SCStage::Compute) return SelectComputeInput(s, inst);
  for (const u32 c : inst->WrittenChannels()) {
    RecordChannel(s, inst, c, GetInputVgprs(s, inst, i32(kNumChannels) * inst->Dst().regNum + i32(c)));
  }
}

void SelectUndefinedDecl(SCSelector& s, SCInst* inst) {
  if (!IsStateType(inst->DstType())) return s.SetResultOperand(inst, s.GetUndefinedValue()->GetDst());
  DeclareInBlock(s, inst, Undefined);
}

// Only the state of a memory becomes a machine value. The readers of a buffer find its descriptor themselves.
void SelectSymbolDef(SCSelector& s, SCInst* inst) {
  if (OperandKindOf(s, inst->DstType()) != OperandKind::None) DeclareInBlock(s, inst, InitOpnd);
}

}  // namespace qor::sc
