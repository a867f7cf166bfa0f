// The generator of copy shaders.
#include "compiler/pipeline/result/copy_shader.h"

#include "compiler/core/compiler.h"
#include "compiler/core/sort.h"
#include "compiler/machine/encode/export_variants.h"
#include "compiler/machine/encode/lane_index.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/pipeline/result/copy_shader_registers.h"
#include "compiler/pipeline/result/vertex_outputs.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using il::Usage;
using src_code::kFirstVgpr;

// Writes the copy shader, the program that runs for each vertex a geometry shader has emitted: it
// loads the vertex's outputs from the ring buffer or from LDS, stores them to the stream-out
// buffers and exports them as positions and parameters. Run settles the scalar registers, emits
// the prologue, then a body for each active stream (just one without streams), and fills the
// record. Within a stream the outputs go in batches that reuse the same vector registers. stream_
// starts afresh for each stream, while positions_, parameters_ and parameterExports_ gather what
// FillRecord reports.
constexpr u32 kAddressDwords = 2, kDescriptorDwords = 4;
constexpr u32 kVertexRingEntry = 8, kParameterRingEntry = 11;  // In the ring table.
// Four slots of four channels take v3 to v18. LoadBatch goes beyond that only to keep system
// outputs or the halves of a pair together.
constexpr u32 kSlotsPerBatch = 4;

// The ring holds one component of all vertices of 16 invocations together.
constexpr u32 kRingBytesPerComponent = 64;

// The hardware loads the vertex's place in the ring into v0, and its place among the stored parameters into v1.
constexpr u32 kVertexVgpr = 0, kParameterVgpr = 1, kStreamOutIndexVgpr = 2, kFirstSlotVgpr = 3;

// What stands in an export for the components that the geometry shader does not write.
constexpr u32 kFillerVgpr = 1;

bool IsDistance(const SCIoDeclaration& output) {
  return output.semantic == Usage::ClipDistance || output.semantic == Usage::CullDistance;
}

// Its channel in the vector of point size and indices.
std::optional<u32> MiscChannelOf(const SCIoDeclaration& output) {
  // Y has no output of its own here. The channel is both the bit in the export's enable mask and
  // the index of its source register.
  switch (output.semantic) {
    case Usage::PointSize: return kX;
    case Usage::RenderTargetIndex: return kZ;
    case Usage::ViewportIndex: return kW;
    default: return std::nullopt;
  }
}

// These rank first in OrderOutputs and are never split by LoadBatch, so they all fall into a
// stream's first batch. ExportPositions depends on that, because it numbers its exports from the
// start in each call.
bool IsSystemOutput(const SCIoDeclaration& output) {
  return output.semantic == Usage::Position || IsDistance(output) || MiscChannelOf(output);
}

// Many members are initialised from ones declared above them: isa_ and chip_ from compiler_,
// encoder_ from isa_, sgprs_ from encoder_, streamOutDeclarations_ from chip_ and streamsOut_.
// Moving a declaration can therefore make another read an uninitialised member.
class SCGsCopyShaderGen {
 public:
  explicit SCGsCopyShaderGen(SCCompiler& compiler);
  void Run();

 private:
  using Outputs = std::span<const SCIoDeclaration>;

  // An output register of the stream that is being generated.
  struct Slot {
    // The union over the declarations that share the register, so one load serves them all.
    ChannelSet channels;
    std::optional<u32> vgpr;  // While the current batch holds it.
    // Set once the register's stores are emitted, so that a second declaration naming it does not
    // store it again.
    bool isStreamedOut = false;
  };

  struct StreamState {
    u32 number = 0;
    bool isRasterized = false;
    // The parameter exports emitted so far, which is also the number of the next one.
    u32 parameters = 0;
    std::optional<u32> lastPosition;  // Where its last position export is.
    std::array<Slot, kMaxStageRegisters> slots{};
  };

  void AssignRegisters();
  void EmitPrologue();
  void EmitStreamOutPrologue();
  void EmitParameterAddress();
  u32 LoadDescriptor(u32 table, u32 entry);

  void EmitStream(u32 number, SCOutputDeclarations outputs);
  void OrderOutputs(std::span<SCIoDeclaration> outputs) const;
  const SCOutputPair* PairOf(const SCIoDeclaration& output) const;
  bool ArePaired(const SCIoDeclaration& low, const SCIoDeclaration& high) const;
  u32 LoadBatch(Outputs outputs);
  void LoadSlotFromRing(u32 reg, std::optional<u32>& offsetSgpr, u32& scalarOffset);
  void LoadSlotFromLds(u32 reg);

  ExportFields ExportOf(u32 reg) const;
  void ExportPosition(u32 index, ExportFields fields);
  void ExportPositions(Outputs batch);
  void ExportParameters(Outputs batch);
  void ExportParameter(SCIoDeclaration output, ExportFields fields);
  SCIoDeclaration PackPair(SCIoDeclaration low, const SCIoDeclaration& high);
  void ExportStreamId();
  void ExportDefaults();
  void StreamOutBatch();
  void StreamOutRegister(u32 reg);
  void FillRecord();

  u32 Hw(MachineOp op) const { return isa_.GetHwOpcode(op); }
  u32 Constant(u32 value) { return encoder_.EncodeConstant32(value); }
  // A count of 0 waits until nothing of that kind is outstanding; -1 leaves that counter out of
  // the wait.
  void Wait(i32 vm, i32 exp, i32 lgkm) {
    encoder_.EncodeSopp(Hw(SWaitcnt), SCIsaEncoder::EncodeWaitcnt(vm, exp, lgkm));
  }
  void UseVgprsBelow(u32 end) { vgprCount_ = std::max(vgprCount_, end); }

  SCCompiler& compiler_;
  const SCIsaGeneration& isa_ = compiler_.Isa();
  const SCChipInfo& chip_ = compiler_.Chip();
  const SCShaderResultBuilder& builder_ = compiler_.Builder();
  const SCGeometryStageInfo& geometry_ = builder_.geometry;
  SCGeometryResult& result_ = compiler_.Result().geometry;

  const bool streamsOut_ = chip_.flags.Has(SCChipFlag::StreamOutput);
  const bool ringIsInLds_ = compiler_.Target().GeometryRingsInLds();
  const bool rasterizesMask_ = chip_.streamOut.rasterizedStreamMode == SCRasterizedStreamMode::Mask;
  // Stored parameters need v1 for their address, while mask mode puts the stream's number there,
  // so the two exclude each other.
  const bool storesParameters_ = chip_.flags.Has(SCChipFlag::ParametersInMemory) && !rasterizesMask_;
  const std::span<const SCStreamOutDeclaration> streamOutDeclarations_;

  SCArenaVector<u32> code_{compiler_.PassArena()};
  SCIsaEncoder encoder_ = isa_.CreateEncoder();
  SCCopyShaderRegisters sgprs_{encoder_, result_.copyProgram};
  // v0 to v2 have fixed uses, so the count starts above them even if no slot is loaded.
  u32 vgprCount_ = kFirstSlotVgpr;

  // Scalar registers.
  std::optional<u32> ringTable_, streamOutTable_, ldsBase_;
  u32 configuration_ = 0, writeIndex_ = 0, streamId_ = 0, streamOutLanes_ = 0;
  u32 vertexRing_ = 0, parameterRing_ = 0;
  // Indexed by buffer number; only the entries whose bit is set in buffers_ are filled.
  std::array<u32, kMaxStreamOutBuffers> bufferOffsets_{}, bufferDescriptors_{};

  u32 buffers_ = 0;  // A bit for each stream-out buffer that is written.
  StreamState stream_;

  // What the copy shader exports, over all streams.
  VsOutputs positions_;
  // Only what rasterized streams export or store goes in here. It becomes the output table that
  // the pixel shader is linked against.
  SCOutputDeclarations parameters_{};
  // Starts at 1 because ExportDefaults emits one parameter, without counting it, for a stream that
  // has none.
  u32 parameterExports_ = 1;
};

SCGsCopyShaderGen::SCGsCopyShaderGen(SCCompiler& compiler)
    : compiler_(compiler),
      streamOutDeclarations_(chip_.streamOut.declarations.data(),
                             streamsOut_ ? std::min(chip_.streamOut.declarationCount, kMaxStreamOutDeclarations) : 0) {
  encoder_.SetCode(&code_);
  for (const SCStreamOutDeclaration& declaration : streamOutDeclarations_) {
    // The number is used as a shift here and as an array index later, so it has to be in range
    // first. Declarations for buffers 0 and 2 leave buffers_ at 5.
    if (declaration.buffer >= kMaxStreamOutBuffers) compiler.Fail(SCError::InvalidStream, "no such stream-out buffer");
    buffers_ |= 1u << declaration.buffer;
  }
}

void SCGsCopyShaderGen::Run() {
  AssignRegisters();
  EmitPrologue();
  if (geometry_.usesStreams) {
    for (const u32 stream : SetBits(geometry_.activeStreams)) {
      // A vertex belongs to one stream, so each body is jumped over unless its number matches. The
      // length of the body is not known yet: the branch is emitted with offset 0, and its position
      // is kept to patch it once the body is complete.
      encoder_.EncodeSopc(isa_.GetCompareHwOpcode(SCmpU32, SCCompareCond::Eq), streamId_, Constant(stream));
      const u32 skip = encoder_.Position();
      encoder_.EncodeSopp(Hw(SCbranchScc0), 0);
      EmitStream(stream, geometry_.streams[stream].outputs);
      encoder_.PatchBranchOffset(skip, encoder_.Position());
    }
  } else {
    EmitStream(0, builder_.outputs);
  }
  encoder_.EncodeSopp(Hw(SEndpgm), 0);
  FillRecord();
}

void SCGsCopyShaderGen::AssignRegisters() {
  // The table holds the descriptors of both rings, so it is needed even with vertices in LDS if
  // parameters are stored.
  const bool needsRingTable = !ringIsInLds_ || storesParameters_;
  if (needsRingTable) ringTable_ = sgprs_.ClaimUserData(SCUserDataType::RingTable, kAddressDwords);
  if (streamsOut_) streamOutTable_ = sgprs_.ClaimUserData(SCUserDataType::StreamOutTable, kAddressDwords);
  if (ringIsInLds_) ldsBase_ = sgprs_.ClaimUserData(SCUserDataType::GeometryLdsSize, 1);
  sgprs_.EndUserData();

  // These registers and the buffer offsets below are read by the shader but never written before
  // that, so they arrive already loaded. They must be taken straight after the user data and in
  // this order.
  if (streamsOut_ || geometry_.usesStreams) {
    configuration_ = sgprs_.Take();
    writeIndex_ = sgprs_.Take();
  }
  for (const u32 buffer : SetBits(buffers_)) bufferOffsets_[buffer] = sgprs_.Take();

  // Tables that found no place in the user data get their address here. That comes last, because a
  // register taken earlier would shift the preloaded ones.
  if (needsRingTable && !ringTable_) ringTable_ = sgprs_.LoadAddress(SCUserDataType::RingTable);
  if (streamsOut_ && !streamOutTable_) streamOutTable_ = sgprs_.LoadAddress(SCUserDataType::StreamOutTable);
}

u32 SCGsCopyShaderGen::LoadDescriptor(u32 table, u32 entry) {
  constexpr u32 kBytes = 4 * kDescriptorDwords;
  // The buffer instructions name a descriptor by its register divided by four, so the first
  // register must be a multiple of four.
  const u32 descriptor = sgprs_.Take(kDescriptorDwords);
  // The base is given in register pairs, hence the division by two. Entry 8 lies 16 * 8 = 128
  // bytes into the table.
  encoder_.EncodeSmemImm(encoder_.GetScalarMemoryOpcode(SLoadDwordx, kBytes), descriptor, table / 2, kBytes * entry);
  return descriptor;
}

void SCGsCopyShaderGen::EmitPrologue() {
  constexpr u32 kStreamIdShift = 24;
  // Turns a count of dwords into bytes, which is what both the ring and the LDS loads address by.
  encoder_.EncodeVop2(Hw(VLshlrevB32), kVertexVgpr, Constant(2), kVertexVgpr);
  if (ringIsInLds_) {
    // LDS instructions take their limit from M0 on the generations that use it, so it is set
    // before the first read.
    encoder_.EncodeSop1(Hw(SMovB32), src_code::kM0, Constant(SCIsaGeneration::kM0InitValue));
    encoder_.EncodeVop2(Hw(VAddCoU32), kVertexVgpr, *ldsBase_, kVertexVgpr);
  } else {
    vertexRing_ = LoadDescriptor(*ringTable_, kVertexRingEntry);
  }
  if (storesParameters_) EmitParameterAddress();
  if (streamsOut_) EmitStreamOutPrologue();
  if (geometry_.usesStreams || rasterizesMask_) {
    // In mask mode without streams or stream-out the configuration was never given a register. The
    // shift then works on the constant 0 and yields stream 0.
    const bool isLoaded = streamsOut_ || geometry_.usesStreams;
    streamId_ = sgprs_.Take();
    encoder_.EncodeSop2(Hw(SLshrB32), streamId_, isLoaded ? configuration_ : Constant(0), Constant(kStreamIdShift));
  }
  // Nothing after the prologue reads the configuration.
  if (streamsOut_ || geometry_.usesStreams) sgprs_.Release(configuration_);
  // The descriptors are loaded asynchronously. They must have arrived before the first buffer
  // access in a stream's body.
  Wait(-1, -1, 0);
}

// Only the first lanes have room in the buffers; the configuration says how many.
void SCGsCopyShaderGen::EmitStreamOutPrologue() {
  // Seven bits from bit 16 up: a configuration of 0x00200000 gives 0x20, so 32 lanes may write.
  constexpr u32 kVertexCountField = 7 << 16 | 16;  // The width, and the first bit.
  for (const u32 buffer : SetBits(buffers_)) {
    bufferDescriptors_[buffer] = LoadDescriptor(*streamOutTable_, buffer);
    // From dwords to bytes, as the stores add this register to a byte offset.
    encoder_.EncodeSop2(Hw(SLshlB32), bufferOffsets_[buffer], bufferOffsets_[buffer], Constant(2));
  }
  // The low register first holds the number of lanes. The comparison below reads it there and then
  // overwrites the whole pair with its lane mask, so with a count of 32 the bits of lanes 0 to 31
  // can be set.
  streamOutLanes_ = sgprs_.Take(2);
  encoder_.EncodeSop2(Hw(SBfeU32), streamOutLanes_, configuration_, Constant(kVertexCountField));
  EmitLaneIndex(encoder_, kStreamOutIndexVgpr);
  encoder_.EncodeVop3a({.op = isa_.GetCompareHwOpcode(VCmpU32, SCCompareCond::Lt),
                        .vdst = streamOutLanes_,
                        .src0 = kFirstVgpr + kStreamOutIndexVgpr,
                        .src1 = streamOutLanes_});
  // The buffers' descriptors add the lane's number to the index.
  encoder_.EncodeVop1(Hw(VMovB32), kStreamOutIndexVgpr, writeIndex_);
}

// ((slot << 4) + (shader engine << 17)) * parameters
void SCGsCopyShaderGen::EmitParameterAddress() {
  // With slot 3, engine 1 and six parameters the address is (48 + 131072) * 6 = 786720. Each slot
  // thus has 16 bytes for each parameter, and the slots of different engines do not overlap.
  constexpr u32 kSlotBits = 13, kVectorShift = 4;
  const u32 stream = RasterizedStreamField(builder_);
  u32 parameters = 1;
  for (const SCIoDeclaration& output :
       geometry_.usesStreams&& stream < kMaxStreams ? geometry_.streams[stream].outputs : builder_.outputs) {
    // The highest generic index decides, not the number of outputs, since ExportParameter places
    // each vector by its index: indices 0 and 5 make six parameters.
    if (output.semantic == Usage::Generic) parameters = std::max(parameters, output.semanticIndex + 1);
  }

  parameterRing_ = LoadDescriptor(*ringTable_, kParameterRingEntry);
  const u32 engine = sgprs_.Take();
  // Only the low 13 bits of v1 are the slot; anything above them would run into the engine's bits.
  encoder_.EncodeVop3a({.op = Hw(VBfeU32),
                        .vdst = kParameterVgpr,
                        .src0 = kFirstVgpr + kParameterVgpr,
                        .src1 = Constant(0),
                        .src2 = Constant(kSlotBits)});
  encoder_.EncodeVop2(Hw(VLshlrevB32), kParameterVgpr, Constant(kVectorShift), kParameterVgpr);
  encoder_.EncodeSopk(Hw(SGetregB32), engine,
                      SCIsaGeneration::EncodeHwIdRead(isa_.GetHwIdFieldWidth(HwIdField::Engine),
                                                      isa_.GetHwIdFieldOffset(HwIdField::Engine)));
  encoder_.EncodeSop2(Hw(SLshlB32), engine, engine, Constant(kSlotBits + kVectorShift));
  encoder_.EncodeVop2(Hw(VAddCoU32), kParameterVgpr, engine, kParameterVgpr);
  // The sum is small enough for the 24-bit multiply: for engine 3 it is at most 524272. With one
  // parameter there is nothing to scale.
  if (parameters > 1) encoder_.EncodeVop2(Hw(VMulI32I24), kParameterVgpr, Constant(parameters), kParameterVgpr);
  sgprs_.Release(engine);
}

void SCGsCopyShaderGen::EmitStream(u32 number, SCOutputDeclarations outputs) {
  // The pixel shader must be linked to the parameters of the stream that it gets.
  const bool isRasterized = !geometry_.usesStreams || (RasterizedStreams(compiler_) >> number & 1);
  // Replaces the whole state, so no slot, parameter number or position export of the previous
  // stream is carried over.
  stream_ = {.number = number, .isRasterized = isRasterized};
  for (const SCIoDeclaration& output : outputs) {
    // Checked before the register is used as an index. LoadBatch and the exports index the same
    // array without a check of their own.
    if (output.reg >= kMaxStageRegisters) compiler_.Fail(SCError::InvalidShader, "too many outputs");
    stream_.slots[output.reg].channels |= output.channels;
  }
  // Sorts the parameter, which is a copy, so the declarations in the builder keep their order.
  OrderOutputs({outputs.begin(), outputs.end()});
  if (rasterizesMask_) ExportStreamId();

  for (Outputs left(outputs.begin(), outputs.end()); !left.empty();) {
    // LoadBatch takes at least one output, as the first always finds a free slot, so the loop
    // ends.
    const Outputs batch = left.first(LoadBatch(left));
    left = left.subspan(batch.size());
    // Stream-out comes before the exports because PackPair overwrites the low half's registers,
    // and the buffers must get the values as they were loaded.
    StreamOutBatch();
    ExportPositions(batch);
    ExportParameters(batch);
    // Exports read their registers after they have been issued, and the next batch loads into the
    // same ones.
    if (!left.empty()) Wait(-1, 0, -1);
  }
  ExportDefaults();
  // ExportDefaults emits a position if the stream had none, so there is an export here to mark as
  // the last.
  encoder_.SetExportDone(*stream_.lastPosition);
}

const SCOutputPair* SCGsCopyShaderGen::PairOf(const SCIoDeclaration& output) const {
  // Full-width and system outputs are never packed, even if a pair names their register.
  if (!output.isHalf || IsSystemOutput(output)) return nullptr;
  for (const SCOutputPair& pair : std::span(chip_.outputPairs, chip_.outputPairCount)) {
    if (pair.isPacked && (pair.lowRegister == output.reg || pair.highRegister == output.reg)) return &pair;
  }
  return nullptr;
}

bool SCGsCopyShaderGen::ArePaired(const SCIoDeclaration& low, const SCIoDeclaration& high) const {
  const SCOutputPair* const pair = PairOf(low);
  // Both lookups must lead to the same entry, and the order counts: the low half has to come
  // first, as OrderOutputs puts it.
  return pair && pair == PairOf(high) && low.reg == pair->lowRegister && high.reg == pair->highRegister;
}

// System outputs, then parameters, then 16-bit ones with the halves of each pair together.
void SCGsCopyShaderGen::OrderOutputs(std::span<SCIoDeclaration> outputs) const {
  const auto key = [&](const SCIoDeclaration& output) {
    const SCOutputPair* const pair = PairOf(output);
    const u32 rank = IsSystemOutput(output) ? 0 : output.isHalf ? 2 : 1;
    // A pair sorts under its low register. With low register 5 and high register 2 the keys are
    // {2, 5, 0} and {2, 5, 1}, so the halves stay adjacent although another half output may use
    // register 3.
    return std::array<u32, 3>{rank, pair ? pair->lowRegister : output.reg, pair && output.reg != pair->lowRegister};
  };
  SCStableSort(compiler_.PassArena(), outputs, [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

// Loads the registers of as many outputs as make a batch, and says how many those are. The system outputs are never
// parted, nor are the halves of a pair.
u32 SCGsCopyShaderGen::LoadBatch(Outputs outputs) {
  // The registers are about to be reused, so nothing may still count as loaded from the batch
  // before.
  for (Slot& slot : stream_.slots) slot.vgpr.reset();
  std::optional<u32> offsetSgpr;
  u32 scalarOffset = 0, slots = 0, count = 0;
  for (; count < outputs.size(); ++count) {
    const SCIoDeclaration& output = outputs[count];
    Slot& slot = stream_.slots[output.reg];
    // Another declaration has already loaded this register with all its channels, so it takes no
    // new slot.
    if (slot.vgpr) continue;
    // A full batch still admits system outputs and the second half of a pair whose first half took
    // the last slot. Looking back one output is possible because full slots mean that outputs came
    // before.
    if (slots >= kSlotsPerBatch && !IsSystemOutput(output) && !ArePaired(outputs[count - 1], output)) break;
    // The slots start at v3, v7, v11, v15 and so on, with room for four channels whichever of them
    // are written.
    slot.vgpr = kFirstSlotVgpr + kNumChannels * slots++;
    UseVgprsBelow(*slot.vgpr + kNumChannels);
    ringIsInLds_ ? LoadSlotFromLds(output.reg) : LoadSlotFromRing(output.reg, offsetSgpr, scalarOffset);
  }
  if (offsetSgpr) sgprs_.Release(*offsetSgpr);
  // LDS reads and buffer loads are tracked by different counters, so each path waits on its own.
  ringIsInLds_ ? Wait(-1, -1, 0) : Wait(0, -1, -1);
  return count;
}

// What the immediate offset cannot reach goes into a register, which holds `scalarOffset`.
void SCGsCopyShaderGen::LoadSlotFromRing(u32 reg, std::optional<u32>& offsetSgpr, u32& scalarOffset) {
  const Slot& slot = stream_.slots[reg];
  for (const u32 channel : slot.channels) {
    // In the ring a component's values for all vertices lie together, so the distance between
    // components grows with the vertex limit. Register 3, channel 2 with 16 vertices is at (4 * 3
    // + 2) * 16 * 64 = 14336; with an immediate of at most 4095 that splits into base 12288 and
    // offset 2048.
    const u32 offset = (kNumChannels * reg + channel) * geometry_.maxOutputVertices * kRingBytesPerComponent;
    const u32 base = AlignDown(offset, SCMachineInstBuffer::kMaxOffset + 1);
    // Base 0 needs no register, as the load then takes the constant 0. An unchanged base is
    // reused, also from one slot to the next within the batch.
    if (base != 0 && base != scalarOffset) {
      // Negative where the new base lies below the old one, since the sorted outputs need not have
      // rising register numbers.
      const i32 step = i32(base - scalarOffset);
      // The short add takes a signed 16-bit step and needs a value to add to. The first base, and
      // steps too large for it, are moved in whole.
      if (offsetSgpr && step == i16(step)) {
        encoder_.EncodeSopk(encoder_.GetSopkOpcode(SAddI32), *offsetSgpr, step);
      } else {
        if (!offsetSgpr) offsetSgpr = sgprs_.Take();
        encoder_.EncodeSop1(Hw(SMovB32), *offsetSgpr, Constant(base));
      }
      scalarOffset = base;
    }
    encoder_.EncodeMubuf({.op = Hw(BufferLoadDword),
                          .glc = true,
                          .slc = true,
                          .offen = true,
                          .vaddr = kVertexVgpr,
                          .soffset = base == 0 ? Constant(0) : *offsetSgpr,
                          .offset = offset - base,
                          .vdata = *slot.vgpr + channel,
                          .srsrc = vertexRing_ / kDescriptorDwords});
  }
}

void SCGsCopyShaderGen::LoadSlotFromLds(u32 reg) {
  // Unlike in the ring, a vertex's components are consecutive dwords here, so neighbouring
  // channels can be read in pairs.
  const Slot& slot = stream_.slots[reg];
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    if (!slot.channels.Has(channel)) continue;
    const u32 vdst = *slot.vgpr + channel, dword = kNumChannels * reg + channel;
    if (slot.channels.Has(channel + 1)) {
      // The paired read counts its offsets in dwords and the single read in bytes. Register 2 with
      // x, y and z reads dwords 8 and 9 together, then z at byte 40.
      encoder_.EncodeDs2(
          {.op = Hw(DsRead2B32), .vdst = vdst, .addr = kVertexVgpr, .offset0 = dword, .offset1 = dword + 1});
      ++channel;
    } else {
      encoder_.EncodeDs({.op = Hw(DsReadB32), .vdst = vdst, .addr = kVertexVgpr, .offset0 = 4 * dword});
    }
  }
}

ExportFields SCGsCopyShaderGen::ExportOf(u32 reg) const {
  const Slot& slot = stream_.slots[reg];
  ExportFields fields{.enable = kAllChannels.Bits(), .target = 0};
  for (const u32 channel : kAllChannels) {
    // All four components are exported, so the unwritten ones need some source. The register must
    // be loaded in the current batch, or it has no vgpr to read.
    fields.vsrc[channel] = slot.channels.Has(channel) ? *slot.vgpr + channel : kFillerVgpr;
  }
  return fields;
}

void SCGsCopyShaderGen::ExportPosition(u32 index, ExportFields fields) {
  if (index >= export_target::kNumPositions) compiler_.Fail(SCError::InvalidShader, "too many clip distances");
  fields.target = export_target::kFirstPosition + index;
  // Taken before encoding, so that it points at this export when SetExportDone marks the last one.
  stream_.lastPosition = encoder_.Position();
  encoder_.EncodeExp(fields);
}

// The vectors follow the position without gaps: that of point size and indices first, then the distances.
void SCGsCopyShaderGen::ExportPositions(Outputs batch) {
  VsOutputs exported;
  ExportFields misc{.enable = 0, .target = 0, .vsrc = {kFillerVgpr, kFillerVgpr, kFillerVgpr, kFillerVgpr}};
  for (const SCIoDeclaration& output : batch) {
    if (output.semantic == Usage::Position) ExportPosition(0, ExportOf(output.reg));
    // The value is in the first channel its declaration writes, whatever channel it goes out in. A
    // render target index in y of a slot at v7 is read from v8 and sets enable bit 2.
    if (const std::optional<u32> channel = MiscChannelOf(output); channel && !output.channels.Empty()) {
      misc.enable |= 1u << *channel;
      misc.vsrc[*channel] = *stream_.slots[output.reg].vgpr + output.channels.First();
    }
  }
  // Position 0 belongs to the position itself. The distances start at 2 if the vector of point
  // size and indices goes out, otherwise at 1.
  u32 next = 1;
  if (misc.enable != 0) ExportPosition(next++, misc);

  const u32 firstDistances = next;
  std::optional<u32> lastRegister;
  for (const SCIoDeclaration& output : batch) {
    if (!IsDistance(output)) continue;
    // Clip and cull distances may share a register in separate declarations. Sorting put those
    // side by side, so remembering the last register is enough to export it once.
    if (std::exchange(lastRegister, output.reg) != output.reg) ExportPosition(next++, ExportOf(output.reg));
    u32& mask = output.semantic == Usage::ClipDistance ? exported.clipMask : exported.cullMask;
    // Each distance vector has four bits of the mask, counted from the first one exported: cull
    // distances in x and y of the second vector give 3 << 4 = 0x30.
    mask |= output.channels.Bits() << kNumChannels * (next - 1 - firstDistances);
  }

  // The record describes what reaches the rasterizer, so other streams export positions without
  // adding to it.
  if (!stream_.isRasterized) return;
  positions_.clipMask |= exported.clipMask;
  positions_.cullMask |= exported.cullMask;
  positions_.miscVector |= misc.enable != 0;
  positions_.renderTargetIndex |= Bit<kZ>(misc.enable);
  positions_.viewportIndex |= Bit<kW>(misc.enable);
}

void SCGsCopyShaderGen::ExportParameters(Outputs batch) {
  for (u32 i = 0; i < batch.size(); ++i) {
    SCIoDeclaration output = batch[i];
    // The indices and distances are not skipped: they go out as parameters as well as in the
    // position exports.
    if (output.semantic == Usage::Position || output.semantic == Usage::PointSize) continue;
    // The increment passes over the high half, which goes out inside the low one's vector.
    if (i + 1 < batch.size() && ArePaired(output, batch[i + 1])) output = PackPair(output, batch[++i]);
    ExportParameter(output, ExportOf(output.reg));
  }
}

// The high value joins the low one in that one's registers.
SCIoDeclaration SCGsCopyShaderGen::PackPair(SCIoDeclaration low, const SCIoDeclaration& high) {
  // The byte permute numbers the bytes of its second source 0 to 3 and those of its first 4 to 7.
  // Halves 0x3C00 (low) and 0x4000 (high) therefore become 0x40003C00.
  constexpr u32 kLowHalvesOfBoth = 0x01000504;
  // Taken before the channels are joined below, so a channel that only one half writes has the
  // filler as its other source.
  const ExportFields lows = ExportOf(low.reg), highs = ExportOf(high.reg);
  Slot& slot = stream_.slots[low.reg];
  slot.channels |= low.channels |= high.channels;

  const u32 selector = sgprs_.Take();
  // Exports already issued may still be reading the registers that the permutes overwrite.
  Wait(-1, 0, -1);
  encoder_.EncodeSop1(Hw(SMovB32), selector, Constant(kLowHalvesOfBoth));
  for (const u32 channel : low.channels) {
    encoder_.EncodeVop3a({.op = Hw(VPermB32),
                          .vdst = *slot.vgpr + channel,
                          .src0 = kFirstVgpr + lows.vsrc[channel],
                          .src1 = kFirstVgpr + highs.vsrc[channel],
                          .src2 = selector});
  }
  sgprs_.Release(selector);
  // The two indices share one word: 3 and 4 become 0x00040003. ExportParameter takes the low one
  // back out for the store.
  low.semanticIndex |= high.semanticIndex << 16;
  low.isPaired = true;
  return low;
}

void SCGsCopyShaderGen::ExportParameter(SCIoDeclaration output, ExportFields fields) {
  if (storesParameters_ && stream_.isRasterized) {
    // Only generic outputs have a place in the parameter ring; others are neither stored nor
    // listed in the table.
    if (output.semantic != Usage::Generic) return;
    encoder_.EncodeMubuf({.op = Hw(BufferStoreDwordx4),
                          .glc = true,
                          .offen = true,
                          .vaddr = kParameterVgpr,
                          .soffset = Constant(0),
                          .offset = 4 * kNumChannels * u16(output.semanticIndex),
                          .vdata = *stream_.slots[output.reg].vgpr,
                          .srsrc = parameterRing_ / kDescriptorDwords});
    // A stored vector takes no parameter export, so there is no number to record.
    output.reg = 0;
  } else {
    if (stream_.parameters == export_target::kNumParameters) compiler_.Fail(SCError::InvalidShader, "too many outputs");
    // From here on `reg` is the number of the parameter export, no longer the output register, and
    // that is what the output table gets.
    output.reg = stream_.parameters++;
    fields.target = export_target::kFirstParameter + output.reg;
    encoder_.EncodeExp(fields);
    // A maximum and not a sum, because a vertex goes through the body of one stream only.
    parameterExports_ = std::max(parameterExports_, stream_.parameters);
  }
  if (!stream_.isRasterized) return;
  if (parameters_.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many outputs");
  parameters_.Append(output);
}

// With several rasterized streams, the first parameter tells the pixel shader which one it has.
void SCGsCopyShaderGen::ExportStreamId() {
  // Runs before the first batch, so it gets parameter 0. v1 is free, since mask mode never stores
  // parameters, and afterwards the filler also holds the stream's number.
  encoder_.EncodeVop1(Hw(VMovB32), kFillerVgpr, streamId_);
  ExportParameter(
      {.semantic = Usage::Section, .channels = kAllChannels},
      {.enable = kAllChannels.Bits(), .target = 0, .vsrc = {kFillerVgpr, kFillerVgpr, kFillerVgpr, kFillerVgpr}});
}

// Every vertex must export a position and a parameter. Where parameters are stored, that one is their address, and
// the vertex is not done before they have arrived.
void SCGsCopyShaderGen::ExportDefaults() {
  const bool hasStored = storesParameters_ && stream_.isRasterized;
  if (hasStored) Wait(0, -1, -1);
  // Always so where parameters are stored, because storing does not count any; v1 still holds
  // their address then. Otherwise v2 is filled with 1.0, as the stream's stores that index with it
  // have already been emitted.
  if (stream_.parameters == 0) {
    const u32 value = hasStored ? kParameterVgpr : kStreamOutIndexVgpr;
    if (!hasStored) encoder_.EncodeVop1(Hw(VMovB32), value, Constant(FloatBits(1)));
    encoder_.EncodeExp({.enable = kAllChannels.Bits(),
                        .target = export_target::kFirstParameter,
                        .vsrc = {value, value, value, value}});
  }
  // After stored parameters an empty position export follows even if there was a real one. It
  // comes behind the wait, and EmitStream marks it as the last.
  if (hasStored || !stream_.lastPosition) ExportPosition(0, {.enable = 0, .target = 0});
}

void SCGsCopyShaderGen::StreamOutBatch() {
  const auto isDue = [&](const SCStreamOutDeclaration& declaration) {
    // The register number comes from the client's declarations, so it is checked before it indexes
    // the slots.
    if (declaration.stream != stream_.number || declaration.outputRegister >= kMaxStageRegisters) return false;
    const Slot& slot = stream_.slots[declaration.outputRegister];
    return slot.vgpr && !slot.isStreamedOut;
  };
  // Without a store to make, EXEC need not be switched at all.
  if (std::ranges::none_of(streamOutDeclarations_, isDue)) return;

  // The lane test and EXEC trade places and back: the test lies within EXEC, so EXEC | test is EXEC again, and the
  // pair holds EXEC & test, the test, once more.
  encoder_.EncodeSop1(Hw(SAndSaveexecB64), streamOutLanes_, streamOutLanes_);
  for (const SCStreamOutDeclaration& declaration : streamOutDeclarations_) {
    if (isDue(declaration)) StreamOutRegister(declaration.outputRegister);
  }
  encoder_.EncodeSop1(Hw(SOrSaveexecB64), streamOutLanes_, streamOutLanes_);
}

// Components that follow each other in the register and in the buffer go in one store.
void SCGsCopyShaderGen::StreamOutRegister(u32 reg) {
  constexpr MachineOp kStores[] = {TbufferStoreFormatX, TbufferStoreFormatXy, TbufferStoreFormatXyz,
                                   TbufferStoreFormatXyzw};
  struct {
    // The offset counts dwords and the channel is the first one of the run. A count of 0 means
    // that there is nothing to flush, as before the first component.
    u32 buffer = 0, offset = 0, channel = 0, count = 0;
  } run;
  const auto flush = [&] {
    if (run.count == 0) return;
    const MachineOp store = kStores[run.count - 1];
    encoder_.EncodeMtbuf({.op = Hw(store),
                          .glc = true,
                          .slc = true,
                          .idxen = true,
                          .vaddr = kStreamOutIndexVgpr,
                          .soffset = bufferOffsets_[run.buffer],
                          .offset = 4 * run.offset,
                          .vdata = *stream_.slots[reg].vgpr + run.channel,
                          .srsrc = bufferDescriptors_[run.buffer] / kDescriptorDwords,
                          .dfmt = SCIsaEncoder::GetBufferDataFormat(BufferDataFormat::Natural, store),
                          .nfmt = SCIsaEncoder::GetBufferNumberFormat(BufferNumberFormat::Natural)});
  };
  for (const SCStreamOutDeclaration& declaration : streamOutDeclarations_) {
    if (declaration.stream != stream_.number || declaration.outputRegister != reg) continue;
    // The buffer offset advances only for channels in the mask, so gaps in the register close up
    // in the buffer. Mask 0b1011 at offset 4 puts x, y and w at 4, 5 and 6: x and y go in one
    // store at byte 16, w in another at byte 24.
    for (u32 offset = declaration.bufferOffset; const u32 channel : ChannelSet::FromBits(declaration.componentMask)) {
      if (declaration.buffer != run.buffer || offset != run.offset + run.count || channel != run.channel + run.count) {
        flush();
        run = {declaration.buffer, offset, channel, 0};
      }
      ++run.count;
      ++offset;
    }
  }
  // The last run has no successor to flush it.
  flush();
  stream_.slots[reg].isStreamedOut = true;
}

void SCGsCopyShaderGen::FillRecord() {
  SCProgramResult& program = result_.copyProgram;
  program.codeSize = code_.size() * sizeof(u32);
  // The words were collected in the pass arena, which is reset after the pass, so the result needs
  // its own copy.
  program.code = compiler_.AllocOutputBuffer(program.codeSize, program.codeBuffer);
  std::ranges::copy(code_, static_cast<u32*>(program.code));

  program.codeVgprCount = vgprCount_;
  program.codeSgprCount = sgprs_.Count();
  program.reservedVgprCount = chip_.reservedVgprCount;
  program.reservedSgprCount = chip_.reservedSgprCount;
  program.vgprCount = program.codeVgprCount + program.reservedVgprCount;
  program.sgprCount = program.codeSgprCount + program.reservedSgprCount + isa_.GetExtraSgprs();
  program.scratchDwords = 0;
  program.resourceWord2 = MakeVsResourceWord2({.common = {.userRegisters = sgprs_.UserDataCount()},
                                               .streamOut = streamsOut_,
                                               .streamOutBufferMask = buffers_,
                                               .loadsStreamOutInfo = geometry_.usesStreams});

  SCVertexResult& vertex = result_.copyShader;
  // v1 is an input only where parameters are stored; elsewhere the shader overwrites it or uses it
  // as filler.
  vertex.highestInputVgpr = storesParameters_ ? kParameterVgpr : kVertexVgpr;
  vertex.outputControlWord = MakeVsStageWord(positions_, true);
  // The word takes the count less one, which cannot wrap below zero as the count starts at 1.
  vertex.parameterExportWord = MakeVsParamExportWord(parameterExports_ - 1);
  vertex.positionExportWord = MakeVsExportCountWord(CountPositionExports(positions_));
  // Counts up to the highest register, gaps included: highest register 5 gives 24 dwords.
  vertex.outputDwords = kNumChannels * (builder_.highestOutputRegister + 1);
  // Without streams everything belongs to stream 0, hence the mask 1.
  vertex.streamOutWord = MakeStreamOutWord({.streamMask = geometry_.usesStreams ? geometry_.activeStreams : 1,
                                            .rasterizedStream = RasterizedStreamField(builder_),
                                            .useRasterizedMask = rasterizesMask_,
                                            .rasterizedMask = RasterizedStreams(compiler_)});
  WriteOutputTable(compiler_, parameters_, false, vertex);
}

}  // namespace

void GenerateCopyShader(SCCompiler& compiler) { SCGsCopyShaderGen(compiler).Run(); }

}  // namespace qor::sc
