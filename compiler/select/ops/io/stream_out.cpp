// Stores the outputs of a vertex or domain shader into the stream-out buffers.
#include "compiler/select/ops/io/stream_out.h"

#include "compiler/select/ops/memory/access.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Whether one store can write the row's channels behind those that it has.
bool Continues(const SCStreamOutDeclaration& store, const SCStreamOutDeclaration& row) {
  const ChannelSet stored = ChannelSet::FromBits(store.componentMask);
  const ChannelSet added = ChannelSet::FromBits(row.componentMask);
  return row.outputRegister == store.outputRegister && row.buffer == store.buffer && row.stream == store.stream &&
         row.bufferOffset == store.bufferOffset + stored.Count() && !added.Empty() && added.First() > stored.Last() &&
         SpanOf(stored | added) == (stored | added);
}

// The hardware adds the lane's number. A lane without a vertex gets an index that stays beyond any buffer.
SCMachineInst* EmitVertexIndex(SCSelector& s, u32 buffer) {
  const u32 strideBytes = 4 * s.chip.streamOut.strides[buffer];
  const u32 limit = s.target.StreamOutIndexFromStride() && strideBytes != 0 ? UINT32_MAX / strideBytes : UINT32_MAX;
  return s.AtEnd().Emit(VCndmaskB32, s.shared.streamOutLaneMask, limit - (s.chip.waveSize - 1),
                        s.inputs.streamOutIndex);
}

// Where the generation packs 16-bit data, neighbouring channels are converted in pairs, each pair into one dword; a
// channel left alone is converted by itself. Elsewhere every channel takes a dword of its own.
MachineSrc EmitHalvesOfFloats(SCSelector& s, const OutputValues& values, ChannelSet channels) {
  MachineBuilder b = s.AtEnd();
  RegisterTuple data(s);
  const bool packs = s.isa.PacksMemory16BitData();
  std::optional<u32> low;
  for (const u32 c : channels) {
    if (!packs) {
      data.Add(b.Emit(VCvtF16F32, values[c]));
    } else if (low) {
      data.Add(b.Emit(VCvtPkrtzF16F32, values[*low], values[c]));
      low.reset();
    } else {
      low = c;
    }
  }
  if (low) data.Add(b.Emit(VCvtF16F32, values[*low]));
  return data.Join();
}

// The channels go to consecutive dwords, whether or not they are neighbours in the output.
MachineSrc EmitData(SCSelector& s, const OutputValues& values, ChannelSet channels, bool valuesAreHalves,
                    bool storesHalves) {
  if (storesHalves && !valuesAreHalves) return EmitHalvesOfFloats(s, values, channels);
  MachineBuilder b = s.AtEnd();
  RegisterTuple data(s);
  for (const u32 c : channels) data.Add(valuesAreHalves == storesHalves ? values[c] : b.Emit(VCvtF32F16, values[c]));
  return JoinStoreData(s, data, storesHalves);
}

void EmitStore(SCSelector& s, const SCStreamOutDeclaration& row, const OutputValues& values, bool valuesAreHalves) {
  const ChannelSet channels = ChannelSet::FromBits(row.componentMask);
  const u32 count = channels.Count();
  SCMachineInst* const store = s.Create(GetBufferOpcode(BufferAccess::TypedStore, count, row.storesHalves));
  SCMachineInstBuffer& access = SetBufferAddress(store, BufferAddress::Index, EmitVertexIndex(s, row.buffer),
                                                 s.shared.streamOutByteOffsets[row.buffer]);
  EmitData(s, values, channels, valuesAreHalves, row.storesHalves).StoreIn(store, kMachineDataSrc);
  SetBufferDescriptor(store, LoadStreamOutBufferDescriptor(s, row.buffer));
  access.offset = 4 * row.bufferOffset;
  access.glc = access.slc = access.scratchAccess = true;
  access.rangeCheck = s.Has(Option::VectorMemoryRangeCheck);
  s.cfg.AddOperand(s.Append(store))->SetKept();
}

}  // namespace

void EmitStreamOutStores(SCSelector& s, const SCInst* inst, const OutputValues& values) {
  const auto rows = std::span(s.chip.streamOut.declarations).first(s.chip.streamOut.declarationCount);
  for (auto row = rows.begin(); row != rows.end();) {
    SCStreamOutDeclaration store = *row++;
    const bool isEmpty = ChannelSet::FromBits(store.componentMask).Empty();
    if (store.outputRegister != inst->Io().index || store.stream != 0 || isEmpty) continue;
    for (; row != rows.end() && Continues(store, *row); ++row) store.componentMask |= row->componentMask;
    EmitStore(s, store, values, inst->Io().isHalf);
  }
}

}  // namespace qor::sc
