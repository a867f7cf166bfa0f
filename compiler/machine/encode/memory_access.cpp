// Scalar memory, data-share, buffer, flat and image accesses.
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/encode/wait_insertion.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

// The hardware may read this many address registers of an image access, however many it has.
constexpr u32 kImageAddressVgprs = 4;

// The destination's kind is what tells the two forms of an atomic apart, for its opcode, its GLC
// bit and its destination field alike.
bool Returns(const SCMachineInst& atomic) { return atomic.GetDstKind() == Kind::Vgpr; }

// Slots are searched from the last to the first, and the first token met decides alone. The
// general policies for buffers and images apply only to accesses without such a token, and there
// any policy but Default forces coherence.
bool ForcesCoherentLoad(const SCMachineInst& inst, const SCCachePolicies& policies) {
  for (u32 i = inst.GetNumSrcSlots(); i-- > 0;) {
    const Kind kind = inst.GetSrcKind(i);
    if (kind == Kind::ScratchToken) return policies.scratchLoads == SCCachePolicy::Coherent;
    if (kind == Kind::UavToken || kind == Kind::Token27) return policies.uavLoads == SCCachePolicy::Coherent;
  }
  return (inst.IsBuffer() && policies.bufferLoads != SCCachePolicy::Default) ||
         (inst.IsImage() && policies.imageLoads != SCCachePolicy::Default);
}

// A store is recognised by the token it has as its destination, where a load has its token among
// the sources.
bool ForcesCoherentStore(const SCMachineInst& inst, const SCCachePolicies& policies) {
  return (inst.GetDstKind() == Kind::ScratchToken && policies.scratchStores == SCCachePolicy::Coherent) ||
         (inst.GetDstKind() == Kind::UavToken && policies.uavStores == SCCachePolicy::Coherent);
}

// On an atomic the bit asks for the old value. Stores that convert their data go by the policy for loads.
bool GlcBit(const SCMachineInst& inst, bool requested) {
  const SCCachePolicies& policies = inst.Compiler().Chip().cachePolicies;
  // The request is ignored for atomics. With the bit set but no VGPR destination, the hardware
  // would write the old value over the data registers.
  if (inst.IsAtomic()) return Returns(inst);
  switch (inst.Class()) {
    case MachineClass::ImageResInfo: return false;
    // Samples and gathers follow the instruction alone; the chip's policies have no say.
    case MachineClass::ImageSample:
    case MachineClass::ImageGather: return requested;
    case MachineClass::BufferStore:
    case MachineClass::FlatStore: return requested || ForcesCoherentStore(inst, policies);
    default: return requested || ForcesCoherentLoad(inst, policies);
  }
}

// Each step looks up a variant of the opcode from the step before, so the flags add up. The single
// test at the end relies on the lookups passing kNoHwOpcode through.
u32 SampleVariant(const SCMachineInstImage& inst, u32 op) {
  if (inst.withOffset) op = SCIsaEncoder::GetSampleOffsetVariant(op);
  if (inst.withBias) op = SCIsaEncoder::GetSampleBiasVariant(op);
  if (inst.withCompare) op = SCIsaEncoder::GetSampleCompareVariant(op);
  if (inst.withClamp) op = SCIsaEncoder::GetSampleClampVariant(op);
  if (op == kNoHwOpcode) FailToEncode(inst, "the hardware has no such variant of a sample");
  return op;
}

// With an atomicOp the destination's kind decides. Without one the opcode does: the listed
// compare-and-store and masked-or opcodes are the forms that return nothing.
bool WritesVgpr(const SCMachineInstDs& inst) {
  if (inst.atomicOp != AtomicOp::None) return Returns(inst);
  return inst.IsLoad() ||
         (inst.IsAtomic() && !inst.Is(DsCmpstB32, DsCmpstB64, DsCmpstF32, DsCmpstF64, DsMskorB32, DsMskorB64));
}

}  // namespace

void SCEncodeVisitor::VisitSmem(SCMachineInstSmem& inst) {
  // Cache operations have no operands, so they leave before any source or destination is looked
  // at.
  if (inst.Class() == MachineClass::SmemCache) return encoder_.EncodeSmemImm(Hw(inst), 0, 0, 0);
  // A second offset is accepted only as an immediate 0, which changes nothing.
  if (inst.GetSrc(scalar_memory_src::kSecondOffset) && fields_.Immediate(inst, scalar_memory_src::kSecondOffset) != 0) {
    FailToEncode(inst, "a scalar access has only one offset");
  }
  // Has to come before the access is encoded, since the wait states belong directly in front of
  // it.
  EmitWaitStates(hazards_.NeededForSrcs(HazardWindow::LaneSgpr, inst));

  const u32 data = inst.IsStore() ? fields_.SgprData(inst, scalar_memory_src::kData) : fields_.Sdst(inst);
  // The size picks the opcode: a load of 16 bytes needs the form for four dwords. It is read from
  // the data source of a store and from the destination of a load.
  const u32 bytes = inst.IsStore() ? inst.GetSrcSlot(scalar_memory_src::kData).size : inst.GetDst()->size;
  const u32 op = encoder_.GetScalarMemoryOpcode(inst.Opcode(), bytes);
  if (op == kNoHwOpcode) FailToEncode(inst, "no scalar access has this size");
  const u32 base = fields_.SgprPair(inst, scalar_memory_src::kBase);
  if (!inst.IsSrcImmediate(scalar_memory_src::kOffset)) {
    const Kind kind = inst.GetSrcKind(scalar_memory_src::kOffset);
    if (kind != Kind::Sgpr && kind != Kind::M0 && kind != Kind::VirtualM0) {
      FailToEncode(inst, "a scalar access takes its offset from an SGPR, M0 or an immediate");
    }
    // The register is named bare: whatever wrote it has counted it among the registers used.
    return encoder_.EncodeSmemSgpr(op, data, base, fields_.ScalarRegisterOf(inst, scalar_memory_src::kOffset));
  }

  const u32 offset = fields_.Immediate(inst, scalar_memory_src::kOffset);
  // The short immediate form is tried first, then a literal where the generation has one. An
  // offset that suits neither fails the compile.
  if (isa_.IsScalarMemOffsetValid(offset)) return encoder_.EncodeSmemImm(op, data, base, offset);
  if (!isa_.ScalarMemoryTakesLiteral()) FailToEncode(inst, "the offset is too large");
  // The literal counts dwords.
  if (offset % 4 != 0) FailToEncode(inst, "a literal offset counts dwords");
  // The division is signed so that negative offsets survive: -4 becomes -1, where an unsigned
  // division would give 0x3FFFFFFF. An offset of 1024 bytes becomes 256.
  encoder_.EncodeSmemSgpr(op, data, base, encoder_.SetLiteral(u32(i32(offset) / 4)));
}

u32 SCEncodeVisitor::AccessOpcode(const SCMachineInst& inst, AtomicOp atomicOp) const {
  // Without an atomicOp the machine opcode already names one hardware instruction. Otherwise
  // operation and opcode together select it, and the returning form may be a different one.
  if (!inst.IsAtomic() || atomicOp == AtomicOp::None) return Hw(inst);
  const u32 op = encoder_.GetAtomicOpcode(inst.Opcode(), atomicOp, Returns(inst));
  if (op == kNoHwOpcode) FailToEncode(inst, "the hardware has no such atomic");
  return op;
}

void SCEncodeVisitor::VisitDs(SCMachineInstDs& inst) {
  if (inst.gds) EmitWaitStates(hazards_.NeededForSrcs(HazardWindow::M0, inst));
  // Data operands follow the address, in slots 1 and 2. Fields for operands that the instruction
  // lacks are encoded as 0, so that no missing slot is read.
  const u32 dataSrcs = inst.CountDataSrcs();
  const DsFields fields{.op = AccessOpcode(inst, inst.atomicOp),
                        .gds = inst.gds,
                        .vdst = WritesVgpr(inst) ? fields_.Vdst(inst) : 0,
                        .addr = inst.Is(DsAppend, DsConsume) ? 0 : fields_.Vgpr(inst, memory_src::kAddress),
                        .data0 = dataSrcs > 0 ? fields_.Vgpr(inst, 1) : 0,
                        .data1 = dataSrcs > 1 ? fields_.Vgpr(inst, 2) : 0,
                        .offset0 = inst.offset0,
                        .offset1 = inst.offset1};
  inst.HasTwoOffsets() ? encoder_.EncodeDs2(fields) : encoder_.EncodeDs(fields);
}

void SCEncodeVisitor::VisitDsGws(SCMachineInstDsGws& inst) {
  if (inst.gds) EmitWaitStates(hazards_.NeededForSrcs(HazardWindow::M0, inst));
  // The semaphore operations P and V carry no value, so no source is read for them.
  const u32 data = inst.Is(DsGwsSemaP, DsGwsSemaV) ? 0 : fields_.Vgpr(inst, 0);
  encoder_.EncodeDs2({.op = Hw(inst), .gds = inst.gds, .data0 = data, .offset0 = inst.gwsOffset});
}

// Buffer and image accesses have one field for what they store and what they load.
u32 SCEncodeVisitor::DataRegister(const SCMachineInst& inst) {
  if (!inst.IsStore() && !inst.IsAtomic()) return fields_.Vdst(inst);
  const u32 data = fields_.Vgpr(inst, memory_src::kData);
  // One field names both the data and the result. An atomic with data in v4 and its result wanted
  // in v5 cannot be expressed, so the two must have been given the same registers beforehand.
  if (inst.IsAtomic() && Returns(inst) && fields_.Vdst(inst) != data) {
    FailToEncode(inst, "an atomic returns into the registers of its data");
  }
  return data;
}

// The top bit of a descriptor is set for an image and clear for a buffer. A load of the other kind is skipped.
void SCEncodeVisitor::BeginVectorAccess(const SCMachineInst& inst) {
  constexpr u32 kTypeDword = 3, kIsImageBit = 31;
  EmitWaitStates(hazards_.NeededForSrcs(HazardWindow::ValuSgpr, inst));
  if (!NeedsVskip(inst)) return;
  const u32 type = fields_.Ssrc(inst, inst.GetResourceSrcIndex(), kTypeDword);
  // s_setvskip skips when the tested bit is set. That suits a buffer access, which must not run on
  // an image descriptor. An image access needs the opposite, so the dword is inverted for the
  // test: 0x80000000 becomes 0x7FFFFFFF, bit 31 is clear and the access runs.
  if (inst.IsImage()) encoder_.EncodeSop1(Hw(SNotB32), type, type);
  encoder_.EncodeSopc(Hw(SSetvskip), type, Inline(kIsImageBit));
  // Inverts the dword back before the access reads its descriptor.
  if (inst.IsImage()) encoder_.EncodeSop1(Hw(SNotB32), type, type);
}

void SCEncodeVisitor::EndVectorAccess(const SCMachineInst& inst) {
  if (NeedsVskip(inst)) {
    // Testing bit 0 of 0 turns skipping off again; everything after the access must run whichever
    // way the test went.
    encoder_.EncodeSopc(Hw(SSetvskip), Inline(0), Inline(0));
    encoder_.EncodeSopp(Hw(SWaitcnt), SCIsaEncoder::EncodeWaitcnt(0, -1, -1));
  }
  const SCMachineSrcSlot data = inst.GetSrcSlot(memory_src::kData);
  // The hardware may still be reading wide data after the store has issued, so a write to those
  // registers has to keep its distance. Three dwords are recorded, two are not. This runs after
  // the access is encoded, so the window starts behind it.
  if ((inst.IsStore() || inst.IsAtomic()) && !inst.IsImage() && data.Dwords() > 2) {
    hazards_.Record(HazardWindow::StoreData, data);
  }
}

void SCEncodeVisitor::VisitBuffer(SCMachineInstBuffer& inst) {
  // Emits its own instructions, so it has to run before the access is encoded.
  BeginVectorAccess(inst);
  // Such a load delivers to the local data share and has no VGPR result, so its data field stays
  // 0.
  const bool toLds = inst.Class() == MachineClass::BufferLoad && inst.Cast<SCMachineInstBufferLoad>().toLds;
  BufferFields fields{.op = AccessOpcode(inst, inst.atomicOp),
                      .glc = GlcBit(inst, inst.glc),
                      .slc = inst.slc,
                      .offen = inst.offen,
                      .idxen = inst.idxen,
                      .addr64 = inst.addr64,
                      .tfe = inst.tfe && inst.IsLoad(),
                      .lds = toLds,
                      .vaddr = inst.offen || inst.idxen || inst.addr64 ? fields_.Vgpr(inst, memory_src::kAddress) : 0,
                      .soffset = fields_.Ssrc(inst, memory_src::kOffset),
                      .offset = inst.offset,
                      .vdata = toLds ? 0 : DataRegister(inst),
                      .srsrc = fields_.SgprQuad(inst, inst.GetResourceSrcIndex())};
  // The encoding has no room for a literal dword. An offset of 64 still fits as an inline
  // constant; 65 would need a literal and must be in a register instead.
  if (fields.soffset == src_code::kLiteral) FailToEncode(inst, "the scalar offset cannot be a literal");
  // Typed accesses carry their format in the instruction, so these two fields are filled for them
  // alone. The opcode takes part in the choice of the data format.
  if (const auto* const typed = inst.As<SCMachineInstTbuffer>()) {
    fields.dfmt = SCIsaEncoder::GetBufferDataFormat(typed->dataFormat, inst.Opcode());
    fields.nfmt = SCIsaEncoder::GetBufferNumberFormat(typed->numberFormat);
    encoder_.EncodeMtbuf(fields);
  } else {
    encoder_.EncodeMubuf(fields);
  }
  EndVectorAccess(inst);
}

void SCEncodeVisitor::VisitBufferInvalidate(SCMachineInstBufferInvalidate& inst) {
  encoder_.EncodeMubuf({.op = Hw(inst)});
}

void SCEncodeVisitor::VisitFlat(SCMachineInstFlat& inst) {
  // Any constant offset must already have been added to the address.
  if (inst.offset != 0) FailToEncode(inst, "a flat access has no offset");
  encoder_.EncodeFlat({.op = AccessOpcode(inst, inst.atomicOp),
                       .glc = GlcBit(inst, inst.glc),
                       .slc = inst.slc,
                       .tfe = inst.tfe,
                       .vdst = inst.IsLoad() || (inst.IsAtomic() && Returns(inst)) ? fields_.Vdst(inst) : 0,
                       .addr = fields_.Vgpr(inst, memory_src::kAddress),
                       .data = inst.IsLoad() ? 0 : fields_.Vgpr(inst, memory_src::kData)});
  // Wide flat stores enter the StoreData window here, as buffer stores do.
  EndVectorAccess(inst);
}

void SCEncodeVisitor::VisitImage(SCMachineInstImage& inst) {
  constexpr u32 kShortDescriptorBytes = 16;
  // A gather reads one channel from four texels, so its mask must have exactly one bit: 0b0100
  // passes, 0b0110 fails. Other accesses need at least one.
  if (inst.IsGather() ? !std::has_single_bit(inst.channelMask) : inst.channelMask == 0) {
    FailToEncode(inst, "an image access has the wrong number of channels");
  }
  BeginVectorAccess(inst);
  // A negative index means that the instruction has no sampler.
  const bool samples = inst.GetSamplerSrcIndex() >= 0;
  const bool isQuery = inst.Class() == MachineClass::ImageResInfo;
  const u32 resource = inst.GetResourceSrcIndex();
  const u32 address = fields_.Vgpr(inst, memory_src::kAddress);
  // A descriptor of at most 16 bytes selects the short form. Stores and atomics address whole
  // texels, so their coordinates are always marked as not normalized.
  encoder_.EncodeMimg({.op = samples ? SampleVariant(inst, Hw(inst)) : AccessOpcode(inst, inst.atomicOp),
                       .glc = GlcBit(inst, inst.glc),
                       .slc = inst.slc && !isQuery,
                       .r128 = inst.GetSrcSlot(resource).size <= kShortDescriptorBytes,
                       .da = inst.IsArray(),
                       .unorm = inst.unorm || inst.IsStore() || inst.IsAtomic(),
                       .tfe = inst.tfe && inst.IsLoad(),
                       .lwe = inst.lwe && samples,
                       .d16 = inst.d16,
                       .dmask = inst.channelMask,
                       .vaddr = address,
                       .vdata = DataRegister(inst),
                       .srsrc = fields_.SgprQuad(inst, resource),
                       .ssamp = samples ? fields_.SgprQuad(inst, inst.GetSamplerSrcIndex()) : 0});
  EndVectorAccess(inst);
  // Counts the registers that the hardware may read as used, even if the address is shorter. An
  // address in v10 gives a bound of 14, so v10 to v13 are covered. The minimum keeps an address
  // near the top from claiming registers that do not exist.
  if (!isQuery) fields_.UseVgprsBelow(std::min(address + kImageAddressVgprs, isa_.GetAvailableVgprs()));
}

}  // namespace qor::sc
