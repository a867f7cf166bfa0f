// The outputs that reach the next stage through memory: the export ring that feeds a geometry shader, the rings of the
// vertices that it emits, and the tessellation factors. The first two may lie in LDS.
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/memory/data_share.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kValueSrc = 1;
constexpr u32 kVertexOffsetSrc = 2;

// In the export ring, the dwords of a wave's vertices are interleaved.
constexpr u32 kExportRingDwordPitch = 256;

u32 FirstDwordOf(u32 outputRegister) { return kNumChannels * outputRegister; }

// The write that an instruction follows, named by its source after the fixed ones; null when it has none.
SCMachineOperand* FindEarlierWrite(const SCSelector& s, const SCInst* inst) {
  return inst->HasSurplusSrcs() ? TokenOf(s, inst, inst->GetNumFixedSrcs() + 1) : nullptr;
}

// The writes of one instruction. Each takes `after` as its last source; where they chain, each later one takes the
// write before it there instead. The instruction's result is its last write, or `after` while it has none.
class RingWriter {
 public:
  RingWriter(SCSelector& s, const SCInst* inst, SCMachineOperand* after, bool chains)
      : s_(s), inst_(inst), after_(after), chains_(chains) {
    s.SetResultOperand(inst, after);
  }

  SCMachineInstBuffer& Store(u32 channel, BufferAddress form, MachineSrc address, MachineSrc waveOffset,
                             MachineSrc descriptor, SCCachePolicy policy) {
    SCMachineInst* const store = Create(BufferStoreDword);
    SCMachineInstBuffer& access = SetBufferAddress(store, form, address, waveOffset);
    access.scratchAccess = access.glc = true;
    access.slc = policy != SCCachePolicy::Cached;
    BuildSrc(s_, inst_, kValueSrc, store, kMachineDataSrc, channel);
    SetBufferDescriptor(store, descriptor);
    Order(store);
    return access;
  }

  void WriteLds(u32 channel, MachineSrc address, u32 byteOffset) {
    SCMachineInst* const write = Create(DsWriteB32);
    write->SetDst(0, OperandKind::LdsToken, 0, 4);
    write->Cast<SCMachineInstDs>().offset0 = byteOffset;
    address.StoreIn(write, 0);
    BuildSrc(s_, inst_, kValueSrc, write, 1, channel);
    Order(write);
    AppendLdsLimit(s_, write);
  }

 private:
  SCMachineInst* Create(MachineOp op) const {
    SCMachineInst* const mi = CreateFor(s_, inst_, op);
    if (inst_->Io().channels[kX].usage == ChannelUsage::Position) mi->flags.Set(MachineInstFlag::Needed);
    if (!mi->GetDst()->IsMemoryToken()) mi->SetDst(0, OperandKind::RingToken, i32(inst_->Io().index), 4);
    return mi;
  }

  void Order(SCMachineInst* mi) {
    if (after_) mi->AppendSrc(after_);
    SCMachineOperand* const written = s_.Append(mi)->GetDst();
    if (chains_) after_ = written;
    s_.SetResultOperand(inst_, written);
  }

  SCSelector& s_;
  const SCInst* inst_;
  SCMachineOperand* after_;
  bool chains_;
};

void WriteExportRing(SCSelector& s, const SCInst* inst) {
  const IoPayload& io = inst->Io();
  s.builder.AddIoSlot({.semantic = SemanticOf(io.channels[kX].usage),
                       .semanticIndex = io.index,
                       .reg = io.index,
                       .channels = kAllChannels});
  if (s.target.GeometryRingsInLds()) {
    MachineBuilder b = s.AtEnd();
    SCMachineInst* const vertex =
        b.Emit(VMadU32U24, EmitLaneIndex(b), 4 * s.builder.vertex.exportRingStride, s.inputs.exportRingOffset);
    // Every write follows only the start of the data share.
    RingWriter writer(s, inst, GetInitialLdsToken(s), false);
    for (const u32 c : inst->WrittenChannels()) writer.WriteLds(c, vertex, 4 * (FirstDwordOf(io.index) + c));
    return;
  }

  SCMachineInst* const ring = LoadInternalDescriptor(s, ring_table::kExportRingWrite);
  RingWriter writer(s, inst, nullptr, false);
  for (const u32 c : inst->WrittenChannels()) {
    // A channel beyond the store's offset field takes its offset in a register.
    const u32 offset = 4 * (FirstDwordOf(io.index) + c);
    const bool fits = SCMachineInstBuffer::IsLegalOffset(i32(offset));
    const MachineSrc address = fits ? MachineSrc(0) : s.AtEnd().Emit(VMovB32, offset);
    writer
        .Store(c, fits ? BufferAddress::None : BufferAddress::Offset, address, s.inputs.exportRingOffset, ring,
               s.chip.cachePolicies.exportRing)
        .offset = fits ? offset : 0;
  }
}

// The emitted vertices follow the export ring, whose size the driver passes.
void WriteGeometryLds(SCSelector& s, const SCInst* inst, MachineSrc vertexOffset) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const wave =
      b.Emit(VAddU32, GetUserDataValue(s, UsageKind::GeometryLdsSize), s.inputs.geometryRingOffset);
  SCMachineInst* const stream =
      b.Emit(VMadU32U24, EmitLaneIndex(b), 4 * s.builder.geometry.ringSize, s.streamRingOffsets[inst->Io().stream]);
  SCMachineInst* const address = b.Emit(VAddU32, wave, b.Emit(VMadU32U24, vertexOffset, kVectorBytes, stream));

  RingWriter writer(s, inst, FindEarlierWrite(s, inst), true);
  for (const u32 c : inst->WrittenChannels()) writer.WriteLds(c, address, 4 * c);
}

// A channel of all the vertices that an invocation may emit lies together.
void WriteGeometryRing(SCSelector& s, const SCInst* inst, MachineSrc vertexOffset) {
  SCMachineInst* const ring = LoadInternalDescriptor(s, ring_table::kFirstStreamRing + 4 * inst->Io().stream);
  // The stores follow the vertex emitted before, when the instruction names that message, and then one another.
  const SCInst* const earlier = inst->HasSurplusSrcs() ? inst->GetSrcDef(inst->GetNumFixedSrcs() + 1) : nullptr;
  SCMachineOperand* const message =
      earlier && earlier->DstType() == RegType::Memory ? FindEarlierWrite(s, inst) : nullptr;
  RingWriter writer(s, inst, message, message != nullptr);
  for (const u32 c : inst->WrittenChannels()) {
    const u32 offset = 4 * c * s.builder.geometry.maxOutputVertices;
    const bool fits = SCMachineInstBuffer::IsLegalOffset(i32(offset));
    const MachineSrc address = fits ? vertexOffset : s.AtEnd().Emit(VAddU32, vertexOffset, offset);
    writer
        .Store(c, BufferAddress::Offset, address, s.inputs.geometryRingOffset, ring, s.chip.cachePolicies.geometryRing)
        .offset = fits ? offset : 0;
  }
}

}  // namespace

// Only a geometry shader and the stages that may feed one have these rings; the other stages write nothing to them.
void SelectRingWrite(SCSelector& s, SCInst* inst) {
  if (s.target.RunsAsExportStage()) return WriteExportRing(s, inst);
  const SCStage stage = s.Stage();
  if (stage == SCStage::Vertex || stage == SCStage::Domain) s.FailUnsupported(inst);  // It has no export ring.
  if (stage != SCStage::Geometry) return;
  if (inst->Io().stream >= kMaxStreams) s.compiler.Fail(SCError::InvalidStream);
  const MachineSrc vertexOffset = ReadChannels(s, inst, kVertexOffsetSrc, kChannelsX);
  s.target.GeometryRingsInLds() ? WriteGeometryLds(s, inst, vertexOffset) : WriteGeometryRing(s, inst, vertexOffset);
}

// Source 1 is the vertex's place in the export ring, in dwords. Only a geometry shader has inputs by vertex; any other
// stage reads nothing.
void SelectGeometryInputRead(SCSelector& s, SCInst* inst) {
  if (s.Stage() != SCStage::Geometry) return;
  const bool isInLds = s.target.GeometryRingsInLds();
  SCMachineInst* const vertex = s.AtEnd().Emit(VLshlB32, ReadSrc(s, inst, 1), 2);
  SCMachineInst* const ring = isInLds ? nullptr : LoadInternalDescriptor(s, ring_table::kExportRingRead);

  for (const u32 c : inst->WrittenChannels()) {
    const u32 dword = FirstDwordOf(u32(inst->Buffer().resource)) + c;
    SCMachineInst* const read = CreateFor(s, inst, isInLds ? DsReadB32 : BufferLoadDword, c);
    if (isInLds) {
      SetSrcs(read, {vertex, GetInitialLdsToken(s)});
      AppendLdsLimit(s, read);
      read->Cast<SCMachineInstDs>().offset0 = 4 * dword;
    } else {
      SCMachineInst* const offset = s.AtEnd().Emit(SMovB32, kExportRingDwordPitch * dword);
      SCMachineInstBuffer& access = SetBufferAddress(read, BufferAddress::Offset, vertex, offset);
      access.glc = true;
      access.slc = s.chip.cachePolicies.exportRing != SCCachePolicy::Cached;
      SetBufferDescriptor(read, ring);
    }
    CopyRegisterAccesses(s, inst, s.Append(read), c);
  }
}

// Source 1 has the byte offset in x and the value in y.
void SelectTessFactorWrite(SCSelector& s, SCInst* inst) {
  if (!s.inputs.tessFactorOffset) s.FailUnsupported(inst);
  SCMachineInst* const store = CreateFor(s, inst, BufferStoreDword);
  SetBufferAddress(store, BufferAddress::Offset, ReadChannels(s, inst, 1, kChannelsX), s.inputs.tessFactorOffset).glc =
      true;
  BuildSrc(s, inst, 1, store, kMachineDataSrc, kY);
  SetBufferDescriptor(store, LoadInternalDescriptor(s, ring_table::kTessFactors));
  // It follows the factor write that its source 2 names, and no other.
  constexpr u32 kPreviousWriteSrc = 2;
  if (SCMachineOperand* const previous = TokenOf(s, inst, kPreviousWriteSrc)) store->AppendSrc(previous);
  s.Append(store);
}

}  // namespace qor::sc
