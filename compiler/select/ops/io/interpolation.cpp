// The interpolation of a pixel shader's inputs. Source 1 is the attribute, and source 2 the barycentric coordinates.
#include "compiler/cfg/io_index.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kAttributeSrc = 1;
constexpr u32 kBarycentricSrc = 2;
constexpr u32 kNumVertices = 3;

u32 AttributePositionOf(const SCInst* inst) { return inst->GetSwizzle(kAttributeSrc).UsedPositions().First(); }

MachineSrc ReadAttribute(SCSelector& s, const SCInst* inst) {
  return ReadSrc(s, inst, kAttributeSrc, AttributePositionOf(inst));
}

// Every step of an interpolation carries the attributes of the instruction that it serves.
SCMachineInst* Attributed(const SCInst* inst, SCMachineInst* mi) {
  CopyInstAttributes(inst, mi);
  return mi;
}

// The result is built for the first written channel; a read that writes none keeps the fresh register it was made
// with, which nothing reads.
void MakeResult(SCSelector& s, const SCInst* inst, SCMachineInst* mi) {
  Attributed(inst, mi);
  if (!inst->WrittenChannels().Empty()) BuildDst(s, inst, mi, inst->WrittenChannels().First());
}

SCMachineInst* EmitVertexValue(const SCSelector& s, const SCInst* inst, MachineBuilder b, MachineSrc attribute,
                               u32 vertex) {
  return Attributed(inst,
                    b.Emit(VInterpMovF32, attribute, SCIsaGeneration::kInterpVertexCodes[vertex], s.shared.pixelM0));
}

// ---- By the hardware, from the attributes that M0 locates

SCMachineInst* InterpolateFloat(SCSelector& s, const SCInst* inst, MachineSrc attribute, MachineSrc i, MachineSrc j) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const partial = Attributed(inst, b.Emit(VInterpP1F32, attribute, i, s.shared.pixelM0));
  return b.Emit(VInterpP2F32, attribute, j, s.shared.pixelM0, partial);
}

SCMachineInst* InterpolateHalf(SCSelector& s, const SCInst* inst, MachineSrc attribute, MachineSrc i, MachineSrc j,
                               bool readsHighHalf) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const m0 = s.shared.pixelM0;
  SCMachineInst* const partial =
      Attributed(inst, s.chip.flags.Has(SCChipFlag::InterpolateHalfFromVertex0)
                           ? b.Emit(VInterpP1lvF16, attribute, i, EmitVertexValue(s, inst, b, attribute, 0), m0)
                           : b.Emit(VInterpP1llF16, attribute, i, m0));
  SCMachineInst* const result = b.Emit(VInterpP2F16, attribute, j, partial, m0);
  for (SCMachineInst* const step : {partial, result}) step->Cast<SCMachineInstVintrp>().highHalf = readsHighHalf;
  return result;
}

// ---- From the parameter buffer. The only attribute then is where each vertex has its parameters.

// Each vertex's index is made once for each attribute that reads it, at the end of the block of the input that gives
// the indices, so that it reaches every read. That block may already end in its branch: the index goes before it.
void MakeVertexIndex(SCSelector& s, const SCInst* inst, u32 vertex) {
  const i32 attribute = inst->GetSrcDef(kAttributeSrc)->Dst().regNum;
  if (attribute < 0) s.compiler.Fail(SCError::InvalidInputRegister, "an attribute without a register");
  u8& made = s.vertexIndicesMade.At(u32(attribute));
  if (made & (1u << vertex)) return;
  // The input of the first parameter's declaration, when the shader has one; its block is the entry.
  SCMachineInst*& source = s.pixelInputs.vertexIndexSource;
  if (!source) source = s.AtEntry().EmitTo(MachineReg::Of(OperandKind::Attribute), SysInput);
  const MachineBuilder b = MachineBuilder::BeforeTerminators(source->Block());
  s.pixelInputs.vertexIndices[vertex] = EmitVertexValue(s, inst, b, Dword(source, 0), vertex);
  made |= u8(1u << vertex);
}

SCMachineInst* LoadParameter(SCSelector& s, const SCInst* inst, u32 vertex, u32 firstDword, u32 count) {
  SCMachineInst* const load = s.Create(GetBufferOpcode(BufferAccess::RawLoad, count));
  CopyInstAttributes(inst, load);
  load->SetNewDst(0, OperandKind::VirtualVgpr, 4 * count);
  SCMachineInstBuffer& access = SetBufferAddress(load, BufferAddress::Offset, s.pixelInputs.vertexIndices[vertex]);
  access.glc = true;
  SetConstantOffset(access, 4 * firstDword);
  SetBufferDescriptor(load, LoadInternalDescriptor(s, ring_table::kParameters));
  return s.Append(load);
}

// Of a read that the block's live reads did not bound as well.
u32 ParameterOf(const SCSelector& s, const SCInst* inst) {
  const u32 parameter = GetFirstEnabledComponentValue(inst->GetSrcDef(kAttributeSrc));
  if (parameter >= PixelInputLayout::kMaxParameters) s.compiler.Fail(SCError::InvalidShader, "too many pixel inputs");
  return parameter;
}

u32 ChannelOf(const SCInst* inst) { return inst->GetSwizzle(kAttributeSrc)[AttributePositionOf(inst)]; }

// One load fetches the whole run of neighbouring channels that the block interpolates.
MachineSrc GetParameterAtVertex(SCSelector& s, const SCInst* inst, u32 parameter, u32 channel, u32 vertex) {
  const ChannelSet read = s.pixelInputs.channelsRead[parameter];
  u32 first = channel, last = channel;
  while (read.Has(first - 1)) --first;
  while (read.Has(last + 1)) ++last;

  const u32 firstDword = kNumChannels * parameter + first;
  SCMachineInst*& load = s.parameterLoads.At(kNumVertices * firstDword + vertex);
  if (!load || load->Block() != s.curBlock) load = LoadParameter(s, inst, vertex, firstDword, last - first + 1);
  return Dword(load, channel - first);
}

// p0 + i * (p1 - p0) + j * (p2 - p0)
SCMachineInst* InterpolateFromMemory(SCSelector& s, const SCInst* inst, MachineSrc i, MachineSrc j) {
  std::array<MachineSrc, kNumVertices> p;
  for (u32 vertex = 0; vertex < kNumVertices; ++vertex) {
    MakeVertexIndex(s, inst, vertex);
    p[vertex] = GetParameterAtVertex(s, inst, ParameterOf(s, inst), ChannelOf(inst), vertex);
  }
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const partial = b.Emit(VMadF32, b.Emit(VSubF32, p[1], p[0]), i, p[0]);
  return b.Emit(VMadF32, b.Emit(VSubF32, p[2], p[0]), j, partial);
}

}  // namespace

void SelectInterpInst(SCSelector& s, SCInst* inst) {
  const MachineSrc i = ReadSrc(s, inst, kBarycentricSrc, kX);
  const MachineSrc j = ReadSrc(s, inst, kBarycentricSrc, kY);
  const InterpPayload& form = inst->Interp();
  MakeResult(s, inst,
             s.target.ParamsThroughMemory() ? InterpolateFromMemory(s, inst, i, j)
             : form.isHalf                  ? InterpolateHalf(s, inst, ReadAttribute(s, inst), i, j, form.readsHighHalf)
                                            : InterpolateFloat(s, inst, ReadAttribute(s, inst), i, j));
}

void SelectInterpMovInst(SCSelector& s, SCInst* inst) {
  const u32 vertex = inst->Interp().hasVertex ? inst->Interp().vertex : 0;
  if (vertex >= kNumVertices) s.compiler.Fail(SCError::InvalidShader, "a primitive has no fourth vertex");
  if (!s.target.ParamsThroughMemory()) {
    return MakeResult(s, inst, EmitVertexValue(s, inst, s.AtEnd(), ReadAttribute(s, inst), vertex));
  }
  const u32 firstDword = kNumChannels * ParameterOf(s, inst) + ChannelOf(inst);
  MakeVertexIndex(s, inst, vertex);
  MakeResult(s, inst, LoadParameter(s, inst, vertex, firstDword, 1));
}

}  // namespace qor::sc
