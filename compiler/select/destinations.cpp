// The registers that hold the result of a middle-IR instruction, and the place of each channel in them.
#include "compiler/select/operands.h"
#include "compiler/select/setup/setup.h"

namespace qor::sc {
namespace {

// An instruction that writes no channel counts as writing X, here and in LastWrittenChannel, so
// the span computed from the two is one register and never underflows.
u32 FirstWrittenChannel(const SCInst* inst) {
  return inst->WrittenChannels().Empty() ? kX : inst->WrittenChannels().First();
}

u32 LastWrittenChannel(const SCInst* inst) {
  return inst->WrittenChannels().Empty() ? kX : inst->WrittenChannels().Last();
}

// The hardware loads only those components that the shader asks for.
bool IsGroupIdInput(const SCSelector& s, const SCInst* inst) {
  return inst->Has(OpTrait::SystemValue) && s.Stage() == SCStage::Compute &&
         inst->Dst().regNum == SCTarget::GetSpecialRegNumber(RegType::GroupId);
}

// The destination's register number is the view's number; as unsigned, a negative one fails the
// bounds test too. An access that carries its own resource description is judged by that storage
// rather than the record's, but the record is still what is returned, since the caller takes the
// scratch segment from it.
const SCResourceRecord* FindScratchView(const SCSelector& s, const SCInst* inst) {
  const u32 number = u32(inst->Dst().regNum);
  if (number >= s.unit.uavs.size()) return nullptr;
  const SCResourceRecord& view = s.unit.uavs[number];
  const bool describesItself = inst->IsUavAccess() && inst->HasInlineResource();
  return (describesItself ? inst->Uav().description.storage : view.storage) == ResourceStorage::Scratch ? &view
                                                                                                        : nullptr;
}

bool ReadsAppendCounter(const SCSelector& s, const SCInst* inst) {
  return inst->Is(IrOp::SecondaryResult) && IsScalarResourceLoad(s, inst->GetSrcDef(1));
}

// The size is left open.
MachineReg AssignDstRegister(const SCSelector& s, const SCInst* inst, const SCMachineInst* mi, u32 channel) {
  using enum OperandKind;
  const auto fresh = [&](OperandKind kind) { return MachineReg::Of(kind, NewVirtualRegister(s.compiler, kind)); };
  // Tested before the middle-IR type, because the machine instruction decides this: a lane mask
  // gets a mask register whatever type the middle IR gives the result.
  if (mi->IsDstLaneMask()) return fresh(LaneMask);

  const OperandKind kind = OperandKindOf(s, inst->DstType());
  if (kind == VirtualVgpr) {
    // An instruction flagged with a target register must land in the fixed hardware VGPR of its
    // channel; the others get a new virtual register on each call.
    return inst->Has(InstFlag::TargetDstReg) ? MachineReg::Vgpr(HardwareVgprOf(s, inst, channel)) : fresh(kind);
  }
  if (kind == VirtualSgpr) return fresh(kind);
  // A view kept in scratch memory is named by its scratch segment, so its token is a scratch token
  // and not the UAV's.
  if (const SCResourceRecord* const view = kind == UavToken ? FindScratchView(s, inst) : nullptr) {
    return MachineReg::Of(ScratchToken, i32(view->scratchSegment));
  }
  // Must come before the state types below, which would use the register number as it is and so
  // name the view instead of its counter.
  if (ReadsAppendCounter(s, inst)) return CounterTokenOf(inst->Dst().regNum);
  if (IsStateType(inst->DstType())) return MachineReg::Of(kind, inst->Dst().regNum);

  // Registers of these kinds are numbered by channel, four to a middle-IR register: register 2,
  // channel Z is 4 * 2 + 2 = 10. A whole result starts at its first written channel.
  const i32 reg = kind == StageOutput ? i32(inst->indexBase) : inst->Dst().regNum;
  return MachineReg::Of(kind, 4 * reg + i32(channel == kWholeResult ? FirstWrittenChannel(inst) : channel));
}

// GetComponentSlot finds channels in the registers counted here, so the two must agree on which
// results are packed, which keep their positions and which count from the first written channel.
u32 CountDstRegisters(const SCSelector& s, const SCInst* inst, const SCMachineInst* mi, OperandKind kind) {
  if (kind == OperandKind::LaneMask || IsStateType(inst->DstType())) return 1;
  const auto* const buffer = mi->As<SCMachineInstBuffer>();
  const auto* const image = mi->As<SCMachineInstImage>();
  // The status dword, if asked for, takes one more register after the data, even when both image
  // flags are set.
  const u32 status = (buffer && buffer->tfe) || (image && (image->tfe || image->lwe));
  // Registers are counted from X, with the unwritten ones below the last channel included: a load
  // that writes only Z takes three.
  if (DstKeepsChannelPositions(inst)) return LastWrittenChannel(inst) + 1 + status;
  // A gather returns four values whatever is written. Other image results are packed, so writing X
  // and W takes two registers.
  if (image) return (inst->Has(OpTrait::Gather) ? kNumChannels : inst->WrittenChannels().Count()) + status;
  if (IsGroupIdInput(s, inst)) return inst->WrittenChannels().Count();
  if (mi->Info().dstSize == 8) return 2 + status;
  // Gaps inside the span are counted: Y and W take 3 - 1 + 1 = 3 registers, the middle one unused.
  return LastWrittenChannel(inst) - FirstWrittenChannel(inst) + 1 + status;
}

// A depth comparison returns one value, which a merge repeats for each written channel.
bool MergesOneComparedSample(const SCMachineInst* mi) {
  if (!mi->Is(MachineOp::Merge) || !mi->GetSrcDef(0)) return false;
  const auto* const image = mi->GetSrcDef(0)->As<SCMachineInstImage>();
  const auto readsImage = [&](const SCMachineSrcSlot& slot) { return slot.operand == mi->GetSrc(0); };
  // Each source of the merge must be the same operand; a merge that also takes another value keeps
  // its channels apart and isn't compacted.
  return image && !image->IsGather() && image->withCompare && std::ranges::all_of(mi->Srcs(), readsImage);
}

// Whether the channels that are not written take no register.
bool IsCompacted(const SCSelector& s, const SCInst* def, const SCMachineInst* mi, u32 component) {
  if (mi->IsImage() || MergesOneComparedSample(mi)) return true;
  if (def->Has(OpTrait::InputDeclaration) && IsPositionUsage(def->Io().channels[component].usage)) return true;
  return IsGroupIdInput(s, def) || (def->Has(OpTrait::SystemValue) && def->DstType() == RegType::UserData);
}

}  // namespace

MachineReg CounterTokenOf(i32 counter) {
  // Tokens of counters follow those of the views, so an access to counter 3 and one to view 3 have
  // different tokens.
  constexpr i32 kFirstCounterToken = SCTarget::kNumUavs;
  return MachineReg::Of(OperandKind::UavToken, kFirstCounterToken + counter);
}

i32 HardwareVgprOf(const SCSelector& s, const SCInst* inst, u32 channel) {
  // A hull shader's second VGPR holds two values.
  static constexpr i32 kHullInputVgprs[kNumChannels] = {0, 1, 1, 0};
  const i32 reg = inst->Dst().regNum;
  // A RegisterInput keeps its channels at their own positions, so its registers start at X even if
  // X isn't written.
  if (channel == kWholeResult) return 4 * reg + i32(inst->Is(IrOp::RegisterInput) ? kX : FirstWrittenChannel(inst));
  const bool isHullInput = inst->Has(OpTrait::SystemValue) && reg == 0 && s.chip.hardwareStage == SCHardwareStage::Hull;
  // For register 0 of a hull stage, Y and Z both map to VGPR 1; any other register uses four VGPRs
  // in channel order.
  return isHullInput ? kHullInputVgprs[channel] : 4 * reg + i32(channel);
}

namespace {

// The machine operand that stands for a middle-IR register of each type; None for a type that has none.
constexpr std::array<OperandKind, kNumRegTypes> kOperandKindOfRegType = [] {
  using enum RegType;
  std::array<OperandKind, kNumRegTypes> kinds{};
  const auto set = [&kinds](std::initializer_list<RegType> types, OperandKind kind) {
    for (const RegType type : types) kinds[ToUnderlying(type)] = kind;
  };
  set({Temp, VertexOffset, InputLoopIndexed, InputList, InputIndexed, ThreadIdInGroup, GroupId, FlatGroupId},
      OperandKind::VirtualVgpr);
  set({HardwareInput}, OperandKind::Vgpr);
  set({ActiveMask}, OperandKind::Sgpr);
  set({LdsParam}, OperandKind::Attribute);
  set({Position}, OperandKind::PositionExport);
  set({PointSize}, OperandKind::NullExport);
  set({Depth}, OperandKind::DepthExport);
  set({Color}, OperandKind::ColorExport);
  set({InTexCoord, InColor0, InColor1, InFog, StageIo}, OperandKind::ParamExport);
  set({OutputLoopIndexed, OutputIndexed, Fence}, OperandKind::StageOutput);
  set({Kill}, OperandKind::LiveMask);
  set({Slot, Memory}, OperandKind::RingToken);
  set({Array}, OperandKind::ScratchToken);
  set({Global}, OperandKind::GlobalToken);
  set({Lds}, OperandKind::LdsToken);
  set({Gds}, OperandKind::GdsToken);
  set({TessFactorBuffer}, OperandKind::TessFactorToken);
  set({Uav}, OperandKind::UavToken);
  return kinds;
}();

}  // namespace

// The geometry shader's rings may lie in LDS.
OperandKind OperandKindOf(const SCSelector& s, RegType type) {
  // Guards the table lookup below against a type number past its end.
  if (ToUnderlying(type) >= kNumRegTypes) return OperandKind::None;
  if (type == RegType::Memory && s.Stage() == SCStage::Geometry && s.target.GeometryRingsInLds()) {
    return OperandKind::LdsToken;
  }
  return kOperandKindOfRegType[ToUnderlying(type)];
}

SCMachineOperand* BuildDst(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 channel, u32 dstIndex) {
  const MachineReg reg = AssignDstRegister(s, inst, mi, channel);
  // With a channel given, the operand holds one register and the caller needs one instruction per
  // channel. The size is stored in bytes, so three registers of 4 bytes make 12.
  const u32 count = channel == kWholeResult ? CountDstRegisters(s, inst, mi, reg.kind) : 1;
  SCMachineOperand* const dst = mi->SetDst(dstIndex, reg.kind, reg.reg, count * GetTypeByteSize(reg.kind));

  // A result with fewer than two channels is recorded as whole even if the caller named a channel.
  // The debug records use the same choice, so they follow the operand that was recorded.
  const u32 recorded = inst->WrittenChannels().Count() < 2 ? kWholeResult : channel;
  s.SetResultOperand(inst, dst, recorded);
  if (s.builder.debugInfo.IsEnabled()) {
    const i32 filter = recorded == kWholeResult ? SCDebugInfoMap::kAllChannels : i32(recorded);
    s.builder.debugInfo.CopyRecordsWhere(s.unit.debugInfo, inst->Id(), mi->Id(), filter);
  }
  return dst;
}

SCMachineInst* CreateFor(SCSelector& s, const SCInst* inst, MachineOp op, u32 channel) {
  if (op == MachineOp::None) s.FailUnsupported(inst);
  SCMachineInst* const mi = s.Create(op);
  CopyInstAttributes(inst, mi);
  // The size is fixed here from the flags that the machine instruction has at this moment; a
  // status flag set later would find no register counted for it.
  BuildDst(s, inst, mi, channel);
  return mi;
}

bool DstKeepsChannelPositions(const SCInst* inst) {
  using enum IrOp;
  if (inst->Is(RawLoad, RawLoadIndexed, StructuredLoad, StructuredLoadIndexed)) return IsDstMaskAligned(inst);
  if (inst->Has(OpTrait::ViewLoad)) {
    const UavDescription uav = inst->GetUavDescription();
    // Typed loads from buffers keep positions, while those from images are packed like other image
    // results.
    return uav.kind == ResourceKind::Typed ? uav.dimension == ResourceDimension::Buffer : IsDstMaskAligned(inst);
  }
  return inst->Is(BufferLoad, BufferLoadIndexed, RegisterInput, ReadClock, ReadRealTime);
}

// True if the loaded channels lie at their own positions from X on. Without X this takes elements
// under 4 bytes and a write of Y with Z or W: for 2-byte elements, Y and Z qualify, but Y alone or
// Z and W don't.
bool IsDstMaskAligned(const SCInst* inst) {
  const u32 elementSize = GetFormatElementSize(inst);
  const ChannelSet written = inst->WrittenChannels();
  if (elementSize == 0 || written.Has(kX)) return true;
  return elementSize < 4 && written.Has(kY) && written.HasAny(kChannelsZW);
}

// The dword within `operand` at which a channel lies. The tests go from the special layouts to the
// general one, and the first that fits decides.
u32 GetComponentSlot(const SCSelector& s, const SCInst* def, const SCMachineOperand* operand, u32 component) {
  if (operand->IsMemoryToken() || def->Is(IrOp::Undefined) || component >= kNumChannels) return 0;
  const SCMachineInst* const mi = operand->def;
  const bool isUserConstant = mi->Is(MachineOp::InitOpnd) && def->Is(IrOp::LoadConstant);
  // A share access holds its channels at their own positions only while they fit in its registers, which are cut to
  // the channels it writes; past that its channels count from the first it writes.
  const bool isWholeShareAccess =
      (def->Has(OpTrait::Lds) || def->Has(OpTrait::Gds)) && LastWrittenChannel(def) < operand->Dwords();
  if (isUserConstant || isWholeShareAccess || def->Has(OpTrait::Gather) || DstKeepsChannelPositions(def)) {
    return component;
  }
  // The slot is the number of written channels below this one: with X, Z and W written, W is in
  // slot 2.
  if (IsCompacted(s, def, mi, component)) return (def->WrittenChannels() & ChannelSet::FirstN(component)).Count();
  // A 64-bit value has an operand of two dwords for its channel pair, so Z is dword 0 and W dword
  // 1.
  if (mi->IsDstF64() || mi->IsDstI64() || mi->Is(MachineOp::VMovB64)) return component % 2;
  // Otherwise the operand starts at the first written channel and keeps gaps: with Y and W
  // written, W is in slot 2.
  return component - FirstWrittenChannel(def);
}

}  // namespace qor::sc
