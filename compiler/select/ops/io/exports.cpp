// The outputs that go to the fixed-function hardware: positions, parameters, colours and depth.
#include "compiler/cfg/io_index.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/select/ops/io/stream_out.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// What the channels without a value export.
constexpr Swizzle kNoFill = Swizzle::Unused();
constexpr Swizzle kZeros = Swizzle::Replicate(Swizzle::kZero);
constexpr Swizzle kOnes = Swizzle::Replicate(Swizzle::kOne);
constexpr Swizzle kZerosThenOne{Swizzle::kZero, Swizzle::kZero, Swizzle::kZero, Swizzle::kOne};

// The position exports: the position, the vector of point size and indices, and two of clip and cull distances.
constexpr i32 kMiscVectorTarget = 1;

struct ExportTarget {
  OperandKind kind;
  i32 number;
  Swizzle fill = kNoFill;

  MachineReg Reg() const { return {kind, number, kVectorBytes}; }
};

bool IsParameter(RegType type) { return InfoOf(type).flags.HasAny(RegTypeFlag::ColorLike | RegTypeFlag::TexCoordLike); }

// These are written a second time as parameters, and streamed out from there.
bool IsRemapped(RegType type) { return type >= RegType::RenderTargetIndex && type <= RegType::ViewportIndex; }

ExportTarget DeclareDistances(SCSelector& s, const SCInst* inst) {
  VsOutputs& outputs = s.builder.vertex.outputs;
  const bool isSecond = inst->Io().index != 0;
  for (const u32 c : inst->WrittenChannels()) {
    u32& mask = inst->Io().channels[c].usage == ChannelUsage::ClipDistance ? outputs.clipMask : outputs.cullMask;
    mask |= 1u << (kNumChannels * isSecond + c);
  }
  return {OperandKind::PositionExport, 1 + outputs.miscVector + isSecond};
}

// The channels among `channels` that share the semantic of the first.
ChannelSet FirstSemanticOf(const IoPayload& io, ChannelSet channels) {
  const ChannelSemantic first = io.channels[channels.First()];
  ChannelSet group;
  for (const u32 c : channels) {
    group.Set(c, io.channels[c].usage == first.usage && (io.isPaired || io.channels[c].index == first.index));
  }
  return group;
}

ExportTarget DeclareParameter(SCSelector& s, const SCInst* inst) {
  ExportTarget target{OperandKind::ParamExport, i32(s.compiler.counters.parameterExport++)};
  ++s.builder.vertex.parameterExports;

  const IoPayload& io = inst->Io();
  for (ChannelSet remaining = inst->WrittenChannels(); !remaining.Empty();) {
    const ChannelSet group = FirstSemanticOf(io, remaining);
    remaining -= group;

    const ChannelUsage usage = io.channels[group.First()].usage;
    u32 index = io.channels[group.First()].index | (io.isPaired ? io.packedSemantic << 16 : 0);
    if (usage == ChannelUsage::Color0 || usage == ChannelUsage::Color1) {
      index = 2 * index + (usage == ChannelUsage::Color1);
      target.fill = usage == ChannelUsage::Color0 ? kOnes : kZeros;
    } else if (usage != ChannelUsage::Color) {
      target.fill = kZerosThenOne;
    }
    s.builder.AddIoSlot({.semantic = SemanticOf(usage),
                         .semanticIndex = index,
                         .reg = u32(target.number),
                         .channels = group,
                         .isHalf = io.isHalf,
                         .isPaired = io.isPaired,
                         .extra = GetFirstEnabledComponentValue(inst)});
  }
  return target;
}

ExportTarget DeclareTarget(SCSelector& s, const SCInst* inst) {
  using enum RegType;
  if (IsParameter(inst->DstType())) return DeclareParameter(s, inst);
  switch (inst->DstType()) {
    case Position: s.exportsPosition = true; return {OperandKind::PositionExport, 0, kZerosThenOne};
    case PointSize: return {OperandKind::PositionExport, kMiscVectorTarget};
    case RenderTargetIndex:
    case ViewportIndex: return {OperandKind::PositionExport, kMiscVectorTarget, kZeros};
    case ClipDistance:
    case CullDistance: return DeclareDistances(s, inst);
    case Depth:
    case Stencil:
    case SampleMask: return {OperandKind::DepthExport, 0};
    case Color: ++s.builder.pixel.colorExports; return {OperandKind::ColorExport, inst->Dst().regNum};
    default: return {OperandKind::ColorExport, 0};
  }
}

// The source's selectors, with the fill in the positions that read nothing. A position exports what this names, also
// where the write leaves its channel alone.
Swizzle EffectiveSwizzleOf(const SCInst* inst, Swizzle fill) {
  Swizzle effective = inst->GetSwizzle(1);
  for (const u32 c : kAllChannels) {
    if (effective[c] == Swizzle::kUnused) effective.Set(c, fill[c]);
  }
  return effective;
}

OutputValues ReadValues(SCSelector& s, const SCInst* inst, Swizzle effective) {
  OutputValues values;
  for (const u32 c : kAllChannels) {
    if (effective[c] >= kNumChannels) {
      values[c] = effective[c] == Swizzle::kOne ? 1.0f : 0.0f;
      continue;
    }
    values[c] = ReadSrc(s, inst, 1, c);
    if (values[c].neg || values[c].abs) values[c] = s.AtEnd().Emit(VMovB32, values[c]);
  }
  return values;
}

SCMachineInstExport& EmitExport(SCSelector& s, const SCInst* inst, const ExportTarget& target,
                                const OutputValues& values, ChannelSet channels) {
  SCMachineInst* const mi = s.AtEnd().EmitTo(target.Reg(), Exp, values[kX], values[kY], values[kZ], values[kW]);
  CopyInstAttributes(inst, mi);
  mi->SetKept();
  s.SetResultOperand(inst, mi->GetDst());
  mi->Cast<SCMachineInstExport>().channelMask = u8(channels.Bits());
  return mi->Cast<SCMachineInstExport>();
}

// In any stage: what a stage cannot export otherwise goes to the first colour target.
void DescribeColorExport(SCSelector& s, const SCInst* inst, SCMachineInstExport& mi) {
  const u32 target = u32(mi.GetDstRegister());
  if (target >= kMaxColorTargets) s.compiler.Fail(SCError::InvalidShader, "there is no such colour target");
  mi.halfData = inst->Io().isHalf;
  if (s.Has(Option::UnpatchableExports)) mi.format = ClientExportFormat(s.compiler, target);
}

void CompletePixelExport(SCSelector& s, const SCInst* inst, SCMachineInstExport& mi) {
  AddLiveMaskSrc(s, inst, &mi, kNumChannels);
  PsControl& control = s.builder.pixel.control;
  control.exportsDepth |= inst == s.unit.outputs.depth;
  control.exportsStencilValue |= inst == s.unit.outputs.stencil;
  control.exportsStencilOp |= inst == s.unit.outputs.stencilOp;
  control.exportsSampleMask |= inst == s.unit.outputs.sampleMask;
}

// ---- Parameters in memory

// Each shader engine has its own part of the parameter buffer, in which the hardware gives a vertex its place.
SCMachineInst* EmitParameterAddress(SCSelector& s) {
  constexpr u32 kPlaceBits = 13, kPlaceShift = 4, kEngineShift = kPlaceBits + kPlaceShift;
  SCMachineInst*& input = s.shared.inputVgprs[1];
  if (!input) input = s.AtEntry().EmitTo(MachineReg::Vgpr(1), SysInput);

  MachineBuilder b = s.AtEnd();
  const u32 engineField = SCIsaGeneration::EncodeHwIdRead(s.isa.GetHwIdFieldWidth(HwIdField::Engine),
                                                          s.isa.GetHwIdFieldOffset(HwIdField::Engine));
  SCMachineInst* const place = b.Emit(VLshlB32, b.Emit(VBfeU32, input, 0, kPlaceBits), kPlaceShift);
  SCMachineInst* const part = b.Emit(VLshlB32, b.Emit(SGetregB32, engineField), kEngineShift);
  return b.Emit(VMulI32I24, b.Emit(VAddU32, place, part), s.pixelInputs.parameterCount);
}

// The first parameter export then tells the pixel shader where the vertex is.
void StoreParameter(SCSelector& s, const SCInst* inst, const ExportTarget& target, const OutputValues& values) {
  SCMachineInst* const address = EmitParameterAddress(s);
  SCMachineInst* const descriptor = LoadInternalDescriptor(s, ring_table::kParameters);
  for (const u32 c : inst->WrittenChannels()) {
    SCMachineInst* const store = CreateFor(s, inst, BufferStoreDword, c);
    SCMachineInstBuffer& access = SetBufferAddress(store, BufferAddress::Offset, address);
    access.glc = true;
    SetConstantOffset(access, 4 * (kNumChannels * GetFirstEnabledComponentValue(inst) + c));
    values[c].StoreIn(store, kMachineDataSrc);
    SetBufferDescriptor(store, descriptor);
    AppendMemoryTokens(s, inst, store);
    s.Append(store)->SetKept();
  }
  if (target.number == 0) {
    s.cfg.AddOperand(&EmitExport(s, inst, target, {address, address, address, address}, kAllChannels));
  }
}

// A geometry shader's only export says that it has emitted all of its vertices.
void SelectGeometryDone(SCSelector& s, const SCInst* inst) {
  if (inst->DstType() != RegType::Memory) return;
  SCMachineInst* const message = CreateFor(s, inst, SSendmsg);
  message->Cast<SCMachineInstSopp>().message = MessageKind::GsDone;
  message->SetSrc(0, s.shared.messageM0->GetDst());
  BuildSrc(s, inst, 1, message, 1);
  s.cfg.AddOperand(s.Append(message))->SetKept();
  s.sendsGeometryDone = true;
}

}  // namespace

void SelectExport(SCSelector& s, SCInst* inst) {
  if (s.Stage() == SCStage::Geometry) return SelectGeometryDone(s, inst);
  if (IsParameter(inst->DstType()) && inst->WrittenChannels().Empty()) return;

  const ExportTarget target = DeclareTarget(s, inst);
  const Swizzle effective = EffectiveSwizzleOf(inst, target.fill);
  const OutputValues values = ReadValues(s, inst, effective);
  if (target.kind == OperandKind::ParamExport && s.Stage() == SCStage::Vertex && s.target.ParamsThroughMemory()) {
    StoreParameter(s, inst, target, values);
  } else {
    SCMachineInstExport& mi = EmitExport(s, inst, target, values, effective.UsedPositions());
    if (target.kind == OperandKind::ColorExport) DescribeColorExport(s, inst, mi);
    if (s.Stage() == SCStage::Pixel) return CompletePixelExport(s, inst, mi);
  }
  if (s.shared.streamOutLaneMask && !inst->Io().noStreamOut && !IsRemapped(inst->Io().declaredType)) {
    EmitStreamOutStores(s, inst, values);
  }
}

}  // namespace qor::sc
