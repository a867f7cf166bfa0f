// Reads of constant buffers, and of the two pseudo buffers that stand for the tables of resources and samplers.
//
// A vector at a known index is read by a scalar load, and one at a computed index by a typed load in each lane; the
// constant data always by the typed load.
#include "compiler/ir/unit/usage_recording.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kBufferSrc = 1;
constexpr u32 kIndexSrc = 2;

u32 BufferNumberOf(const SCInst* load) { return u32(load->GetSrcDef(kBufferSrc)->Dst().regNum); }

// The constants that steer loops and ifs.
bool IsFlowConstantBuffer(u32 number) {
  return number == SCTarget::kIntConstBuffer || number == SCTarget::kImmConstBuffer;
}

u32 ElementBytesOf(u32 number) { return number == SCTarget::kIntConstBuffer ? 4 : kVectorBytes; }

// A literal that names a constant buffer, whose selection loaded the buffer's descriptor.
bool NamesConstantBuffer(const SCInst* reference) {
  if (!reference || !reference->IsLiteral()) return false;
  const LiteralComponent first = reference->Literal().components[kX];
  return first.kind == LiteralKind::Reference && first.ReferenceClass() == kConstBufferReference;
}

// What the declaration's reference has loaded, if anything.
SCMachineOperand* FindDeclaredDescriptor(const SCSelector& s, const SCInst* declaration) {
  const SCInst* const reference = declaration && declaration->numSrcs != 0 ? declaration->GetSrcDef(1) : nullptr;
  return NamesConstantBuffer(reference) ? s.ResultOperand(reference) : nullptr;
}

SCMachineOperand* GetBufferDescriptor(SCSelector& s, u32 slot) {
  const SCMachineInst* const descriptor = LoadConstantBufferDescriptor(s, slot);
  if (!descriptor) s.compiler.Fail(SCError::Unsupported, "a constant buffer has no descriptor");
  return descriptor->GetDst();
}

SCMachineInstBuffer& EmitTypedLoad(SCSelector& s, const SCInst* inst, const DescriptorSrc& buffer, BufferAddress form,
                                   MachineSrc address) {
  const ChannelSet channels = SpanOf(inst->WrittenChannels());
  SCMachineInst* const load = s.Create(GetBufferOpcode(BufferAccess::TypedLoad, channels.Count()));
  CopyInstAttributes(inst, load);
  s.SetResultOperand(inst, load->SetNewDst(0, OperandKind::VirtualVgpr, 4 * channels.Count()));
  SetSrcs(load, {buffer.descriptor, buffer.table}, u32(load->GetResourceSrcIndex()));
  SCMachineInstBuffer& access = SetBufferAddress(s.Append(load), form, address);
  access.offset = 4 * channels.First();
  access.stride = kVectorBytes;
  return access;
}

// The bytes of a buffer that a load reads, or that are wanted of it.
struct ByteRange {
  bool Holds(ByteRange other) const { return start <= other.start && other.start + other.size <= start + size; }

  u32 start, size;
};

ByteRange RangeOfChannels(const SCInst* inst, u32 vectorStart) {
  const ChannelSet channels = SpanOf(inst->WrittenChannels());
  return {vectorStart + 4 * channels.First(), 4 * channels.Count()};
}

ByteRange RangeOfLoad(const SCMachineInst* load) {
  const auto* const typed = load->As<SCMachineInstBuffer>();
  return {typed ? typed->offset : load->GetSrc(1)->Imm32(), load->GetDst()->size};
}

void RecordLoadedChannels(SCSelector& s, const SCInst* inst, u32 vectorStart, const SCMachineInst* load) {
  for (const u32 c : inst->WrittenChannels()) {
    s.SetResultOperand(inst, load->GetDst(), c, 4, vectorStart + 4 * c - RangeOfLoad(load).start);
  }
}

// Scalar loads have sizes that are powers of two.
void LoadAtOffset(SCSelector& s, const SCInst* inst, MachineSrc descriptor, u32 byteOffset) {
  const ByteRange wanted = RangeOfChannels(inst, byteOffset);
  const auto holdsChannels = [&](const SCMachineInst* load) {
    return load->IsSrcImmediate(1) && RangeOfLoad(load).Holds(wanted);
  };
  const SCMachineInst* load = s.recent.Find(SBufferLoadDwordx, {descriptor}, holdsChannels);
  if (!load) load = LoadFromTable(s, s.AtEnd(), std::bit_ceil(wanted.size), descriptor, wanted.start);
  RecordLoadedChannels(s, inst, byteOffset, load);
}

void LoadAtIndex(SCSelector& s, const SCInst* inst, MachineSrc descriptor, MachineSrc index) {
  const ByteRange wanted = RangeOfChannels(inst, 0);
  const auto holdsChannels = [&](const SCMachineInst* load) { return RangeOfLoad(load).Holds(wanted); };
  const MachineOp op = GetBufferOpcode(BufferAccess::TypedLoad, wanted.size / 4);
  const SCMachineInst* load = s.recent.Find(op, {index, 0, descriptor}, holdsChannels);
  if (!load) load = s.recent.Add(&EmitTypedLoad(s, inst, {descriptor}, BufferAddress::Index, index));
  RecordLoadedChannels(s, inst, 0, load);
}

void LoadVector(SCSelector& s, const SCInst* inst, MachineSrc descriptor, MachineSrc index) {
  const std::optional<u32> constant = FindConstant(index);
  if (!constant) return LoadAtIndex(s, inst, descriptor, index);
  LoadAtOffset(s, inst, descriptor, kVectorBytes * *constant);
}

void LoadFlowConstant(SCSelector& s, const SCInst* inst, MachineSrc descriptor, MachineSrc index, u32 firstByte) {
  const u32 elementBytes = ElementBytesOf(BufferNumberOf(inst));
  if (const std::optional<u32> constant = FindConstant(index)) {
    return LoadAtOffset(s, inst, descriptor, firstByte + elementBytes * *constant);
  }
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const offset = b.Emit(SLshlB32, MakeUniform(b, index), Log2(elementBytes));
  SCMachineInstBuffer& load = EmitTypedLoad(s, inst, {descriptor}, BufferAddress::Offset, offset);
  SetConstantOffset(load, std::exchange(load.offset, 0) + firstByte);
}

// What lies outside the record reads as zero.
SCMachineInst* ReadUserDataDword(SCSelector& s, const SCUsageRecord& record, i64 dword) {
  if (dword < 0 || dword >= record.size) return s.AtEnd().Emit(SMovB32, 0);
  if (record.IsInRegisters()) return s.AtEnd().Emit(SMovB32, Dword(record.inst, u32(dword)));
  SCMachineInst* const table = LoadTablePointer(s, record);
  return LoadFromTable(s, s.AtEnd(), 4, table, 4 * (record.offset + u32(dword)));
}

// Channel x is at `firstDword` of the record. A record in memory that holds every written channel is read at once.
void ReadUserDataChannels(SCSelector& s, const SCInst* inst, const SCUsageRecord& record, i64 firstDword) {
  const ChannelSet channels = SpanOf(inst->WrittenChannels());
  const i64 first = firstDword + channels.First();
  if (record.IsInRegisters() || first < 0 || first + channels.Count() > record.size) {
    for (const u32 c : inst->WrittenChannels()) RecordChannel(s, inst, c, ReadUserDataDword(s, record, firstDword + c));
    return;
  }
  const u32 firstByte = 4 * (record.offset + u32(first));
  const SCMachineInst* const load =
      LoadFromTable(s, s.AtEnd(), std::bit_ceil(4 * channels.Count()), LoadTablePointer(s, record), firstByte);
  for (const u32 c : inst->WrittenChannels())
    s.SetResultOperand(inst, load->GetDst(), c, 4, 4 * (c - channels.First()));
}

// ---- Under a range layout

// SGPRs cannot be indexed lane by lane, but a root signature holds few vectors: each is chosen in turn. The record
// starts at vector `firstVector` of the buffer.
void ReadRootConstants(SCSelector& s, const SCInst* inst, const SCUsageEntry& entry, MachineSrc index,
                       u32 firstVector = 0) {
  if (const std::optional<u32> vector = FindConstant(index)) {
    return ReadUserDataChannels(s, inst, entry, i64{kNumChannels} * (i64{*vector} - firstVector));
  }
  std::array<MachineSrc, kNumChannels> values = {0, 0, 0, 0};
  for (u32 vector = 0; vector < DivRoundUp(entry.size, kNumChannels); ++vector) {
    SCMachineInst* const isChosen = s.AtEnd().Compare(VCmpU32, SCCompareCond::Eq, firstVector + vector, index);
    for (const u32 c : inst->WrittenChannels()) {
      SCMachineInst* const value = ReadUserDataDword(s, entry, kNumChannels * vector + c);
      values[c] = s.AtEnd().Emit(VCndmaskB32, isChosen, values[c], value);
      s.SetResultOperand(inst, values[c].slot.operand, c);
    }
  }
}

void LoadFromRange(SCSelector& s, const SCInst* inst, const SCInst* fetch, MachineSrc index) {
  const SCUsageEntry& entry = GetConstantBufferRange(s, fetch);
  if (entry.GetEntryId() == UserDataId::Constants) return ReadRootConstants(s, inst, entry, index);

  // The choice of the buffer loaded its descriptor, unless the index differs from lane to lane.
  if (const SCMachineSrcSlot fetched = s.ResultOf(fetch); fetched.operand) return LoadVector(s, inst, fetched, index);
  const DescriptorSrc buffer = LoadRangeConstantBuffer(s, fetch);
  if (!buffer.Varies()) return LoadVector(s, inst, buffer.descriptor, index);
  EmitTypedLoad(s, inst, buffer, BufferAddress::Index, index);
}

// The instructions that read a descriptor find it by their own range and index; the read of a known slot answers
// what its descriptor lies in: the registers of its record, or the address of the table that holds it.
void ReadDescriptorHolder(SCSelector& s, const SCInst* inst, UsageKind kind, MachineSrc index) {
  const std::optional<u32> slot = FindConstant(index);
  const SCUsageEntry* const entry = slot ? s.usage.FindEntry(kind, *slot) : nullptr;
  const bool isHeld = entry && entry->placed && (!entry->IsInRegisters() || entry->inst);
  if (!isHeld) return s.SetResultOperand(inst, s.GetUndefinedValue()->GetDst());
  s.SetResultOperand(inst, (entry->IsInRegisters() ? entry->inst : LoadTablePointer(s, *entry))->GetDst());
}

void LoadFromDriverBuffer(SCSelector& s, const SCInst* inst, MachineSrc index) {
  const auto descriptorOf = [&](DriverBuffer buffer) { return LoadDriverBufferDescriptor(s, buffer); };
  switch (BufferNumberOf(inst)) {
    case SCTarget::kResourceTableBuffer: return ReadDescriptorHolder(s, inst, UsageKind::Resource, index);
    case SCTarget::kSamplerTableBuffer: return ReadDescriptorHolder(s, inst, UsageKind::Sampler, index);
    case SCTarget::kIntConstBuffer:
      return LoadFlowConstant(s, inst, descriptorOf(DriverBuffer::IntegerConstants), index, 0);
    case SCTarget::kImmConstBuffer:
      return LoadFlowConstant(s, inst, descriptorOf(DriverBuffer::BooleanConstants), index, 0);
    case SCTarget::kSampleInfoBuffer: return LoadAtOffset(s, inst, descriptorOf(DriverBuffer::SampleInfo), 0);
    case SCTarget::kSamplePositionBuffer:
      return LoadVector(s, inst, LoadInternalDescriptor(s, ring_table::kSamplePositions), index);
    case SCTarget::kTessellationBuffer: return LoadVector(s, inst, descriptorOf(DriverBuffer::Tessellation), index);
    default: return LoadVector(s, inst, descriptorOf(DriverBuffer::Dispatch), index);
  }
}

// ---- With descriptors by slot

SCMachineInst* LoadTableEntry(SCSelector& s, UsageKind kind, MachineSrc index) {
  const std::optional<u32> slot = FindConstant(index);
  if (!slot) return LoadResourceDescriptorDynamic(s, kind, index, 0, 0, DescriptorTableShapeOf(s.chip, kind));
  const u32 firstExtended = s.chip.resourceTable.entryCount;
  return kind == UsageKind::Resource && *slot >= firstExtended
             ? LoadResourceDescriptor(s, UsageKind::ExtendedResource, *slot - firstExtended)
             : LoadResourceDescriptor(s, kind, *slot);
}

// The client may pass single vectors of a buffer in the user data.
bool TryUserDataConstant(SCSelector& s, const SCInst* inst, u32 number, u32 vector) {
  if (s.unit.Has(UnitFlag::ReadsFloatConstants) &&
      (vector >= SCTarget::kMaxFloatConstants || number != s.target.GetFloatConstBuffer())) {
    return false;
  }
  const SCUsageEntry* const entry = s.usage.FindEntry(UsageKind::ConstantBuffer, number);
  const SCUsageSlot* const slot = entry ? entry->FindSlot(vector) : nullptr;
  if (!slot || !slot->IsUsed() || !slot->placed || (slot->IsInRegisters() && !slot->inst)) return false;
  ReadUserDataChannels(s, inst, *slot, -i64{slot->firstDword});
  return true;
}

// Vectors of constants that the client passes side by side in registers, joined into one record of their buffer.
const SCUsageEntry* FindRegisterConstants(SCSelector& s, u32 number) {
  const SCUsageEntry* const entry = s.usage.FindEntry(UsageKind::ConstantBuffer, number);
  const bool isJoined = s.Has(Option::DynamicConstantBufferRanges) && s.chip.HasClientLayout() && entry &&
                        entry->IsUsed() && entry->IsInRegisters() && entry->GetEntryId() == UserDataId::Constants &&
                        entry->inst && !entry->slots.empty();
  return isJoined ? entry : nullptr;
}

// Constants that lie in a table of the user data are read through a descriptor of their place, whose range covers
// them in the bytes or the vectors that the generation counts.
SCMachineInst* TryDescribeUserConstants(SCSelector& s, u32 number) {
  const SCUsageEntry* const entry = s.usage.FindEntry(UsageKind::ConstantBuffer, number);
  if (!s.Has(Option::DynamicConstantBufferRanges) || !entry || !entry->IsUsed() || entry->IsInRegisters() ||
      entry->GetEntryId() != UserDataId::Constants) {
    return nullptr;
  }
  MachineBuilder b = s.AtEnd();
  MachineSrc place = GetBufferDescriptor(s, number);
  if (entry->offset != 0) place = b.Emit(SAddU64, place, b.Emit(SMovB64, u64{4} * entry->offset));
  const u32 bytes = 4 * entry->size;
  const u32 range = s.isa.UsesLargeRecordCounts() ? bytes : DivRoundUp(bytes, kVectorBytes);
  return BuildBufferDescriptor(b, place, kVectorBytes, range, ElementLayout::Dword);
}

void LoadFromSlot(SCSelector& s, const SCInst* inst, MachineSrc index) {
  const u32 number = BufferNumberOf(inst);
  if (number == SCTarget::kResourceTableBuffer || number == SCTarget::kSamplerTableBuffer) {
    const UsageKind kind = number == SCTarget::kResourceTableBuffer ? UsageKind::Resource : UsageKind::Sampler;
    return s.SetResultOperand(inst, LoadTableEntry(s, kind, index)->GetDst());
  }
  const std::optional<u32> vector = FindConstant(index);
  if (vector && TryUserDataConstant(s, inst, number, *vector)) return;
  if (const SCUsageEntry* const joined = FindRegisterConstants(s, number)) {
    return ReadRootConstants(s, inst, *joined, index, joined->slots.front()->number);
  }
  if (SCMachineInst* const constants = TryDescribeUserConstants(s, number))
    return LoadVector(s, inst, constants, index);

  SCMachineOperand* descriptor = FindDeclaredDescriptor(s, inst->GetSrcDef(kBufferSrc));
  if (!descriptor)
    descriptor = GetBufferDescriptor(s, IsFlowConstantBuffer(number) ? s.chip.integerAndBooleanBuffer : number);
  if (!IsFlowConstantBuffer(number)) return LoadVector(s, inst, descriptor, index);
  LoadFlowConstant(s, inst, descriptor, index,
                   number == SCTarget::kIntConstBuffer ? s.chip.integerConstantsOffset : s.chip.booleanConstantsOffset);
}

// A fetch's further index is the slot from which its own index counts.
u32 FirstSlotOf(const SCInst* fetch) { return fetch->Is(IrOp::FetchDescriptor) ? fetch->Descriptor().extraIndex : 0; }

// The fetch gives the run-time part of the buffer's number, to which it may add a constant.
// A QORIL operand cannot mark the index of a constant buffer as non-uniform: one in a vector register is taken lane by
// lane.
// A chosen buffer is read by a typed load in each lane, at a known index too.
void LoadFromIndexedSlot(SCSelector& s, const SCInst* inst, const SCInst* fetch, MachineSrc index) {
  const MachineSrc chosen = ReadSrc(s, fetch, 1);
  if (FindConstant(index)) index = s.AtEnd().Emit(VMovB32, index);
  if (!FindConstant(chosen) && chosen.Operand().IsVgpr()) {
    EmitTypedLoad(s, inst, FindVaryingConstantBuffer(s, FirstSlotOf(fetch), chosen), BufferAddress::Index, index);
    return;
  }
  LoadAtIndex(s, inst, s.ResultOperand(fetch), index);
}

// Source 1 is the address. Source 2 is 0 for an image and 1 for anything else.
void LoadDescriptorFromAddress(SCSelector& s, const SCInst* inst) {
  const std::optional<u32> isShort = FindConstant(ReadSrc(s, inst, kIndexSrc));
  if (!isShort || *isShort > 1) s.FailUnsupported(inst);
  MachineBuilder b = s.AtEnd();
  RegisterTuple address(s);
  for (const u32 c : kChannelsXY) address.Add(MakeUniform(b, ReadSrc(s, inst, kBufferSrc, c)));
  const u32 size = *isShort ? kBufferDescriptorBytes : kImageDescriptorBytes;
  s.SetResultOperand(inst, LoadFromTable(s, b, size, address.JoinAsScalars(), 0)->GetDst());
}

// ---- Declarations

// Marked, so that later passes know what reads through it.
SCMachineInst* LoadConstantDataDescriptor(SCSelector& s) {
  SCMachineInst* const descriptor = LoadDriverBufferDescriptor(s, DriverBuffer::ConstantData);
  descriptor->Cast<SCMachineInstSmemLoad>().constantDataDescriptor = true;
  return descriptor;
}

SCMachineInst* LoadDeclaredBuffer(SCSelector& s, u32 number) {
  if (number == SCTarget::kResourceTableBuffer || number == SCTarget::kSamplerTableBuffer) {
    const SCUsageTable* const table =
        s.usage.Find(number == SCTarget::kResourceTableBuffer ? UsageKind::Resource : UsageKind::Sampler);
    return table ? table->inst : nullptr;
  }
  if (IsFlowConstantBuffer(number)) number = s.chip.integerAndBooleanBuffer;
  s.compiler.Result().usage.constantBuffers |= 1u << number % 32;

  // A buffer that nothing reads has no entry: its descriptor is in the table of them, where the client passes one.
  // One whose constants are in the user data has no descriptor, nor has one of which only single vectors are passed.
  const SCUsageEntry* const entry = s.usage.FindEntry(UsageKind::ConstantBuffer, number);
  const SCUsageTable* const table = s.usage.Find(UsageKind::ConstantBuffer);
  if (!entry && !(table && table->placed)) return nullptr;
  if (entry && (entry->GetEntryId() == UserDataId::Constants || (!entry->IsUsed() && !entry->slots.empty()))) {
    return nullptr;
  }
  SCMachineInst* const descriptor = LoadConstantBufferDescriptor(s, number);
  if (s.unit.Has(UnitFlag::ReadsFloatConstants)) {
    if (number == s.target.GetFloatConstBuffer()) {
      s.shared.floatConstantsDescriptor = descriptor;
    } else if (number == s.target.GetLoopConstBuffer()) {
      s.shared.loopConstantsDescriptor = descriptor;
    }
  }
  if (number == s.target.GetConstantDataBuffer()) {
    if (auto* const load = descriptor ? descriptor->As<SCMachineInstSmemLoad>() : nullptr) {
      load->constantDataDescriptor = true;
    }
  }
  return descriptor;
}

}  // namespace

// The descriptor of the constant buffer that an index chooses. Under a range layout the constants of the root signature
// have none, and an index that differs from lane to lane chooses a descriptor in each lane: the reads then load from
// the table themselves, lane by lane.
void SelectDescriptorFetch(SCSelector& s, SCInst* inst) {
  if (!s.target.UsesDescriptorOperands()) {
    const SCMachineInst* const descriptor =
        LoadConstantBufferDescriptorDynamic(s, ReadSrc(s, inst, 1), FirstSlotOf(inst));
    s.SetResultOperand(inst, descriptor->GetDst());
    return;
  }
  const SCUsageEntry& entry = GetConstantBufferRange(s, inst);
  if (entry.GetEntryId() == UserDataId::Constants) return;
  if (!entry.IsInRegisters() && ReadSrc(s, inst, 1).Operand().IsVgpr()) return;
  const DescriptorSrc buffer = LoadRangeConstantBuffer(s, inst);
  if (buffer.Varies()) return;
  const SCMachineSrcSlot descriptor = buffer.descriptor.slot;
  s.SetResultOperand(inst, descriptor.operand, kX, descriptor.size, descriptor.offset);
}

void SelectLoadConstant(SCSelector& s, SCInst* inst) {
  if (inst->WrittenChannels().Empty()) return;
  const SCInst* const buffer = inst->GetSrcDef(kBufferSrc);
  const bool isFetched = buffer->Is(IrOp::FetchDescriptor, IrOp::FetchDescriptor351);
  if (!isFetched && buffer->DstType() != RegType::ConstBuffer) {
    if (!inst->Has(InstFlag::DescriptorInOperand)) s.FailUnsupported(inst);
    return LoadDescriptorFromAddress(s, inst);
  }

  // Table calls read it, but no client passes it yet.
  if (!isFetched && BufferNumberOf(inst) == SCTarget::kFunctionTableBuffer) {
    s.compiler.Fail(SCError::Unsupported, "the client passes no buffer of the function tables that interfaces choose");
  }
  const MachineSrc index = ReadSrc(s, inst, kIndexSrc);
  if (s.target.UsesDescriptorOperands()) {
    return isFetched ? LoadFromRange(s, inst, buffer, index) : LoadFromDriverBuffer(s, inst, index);
  }
  return isFetched ? LoadFromIndexedSlot(s, inst, buffer, index) : LoadFromSlot(s, inst, index);
}

// The constant data are read in each lane, at a known index too.
void SelectLoadIndexedConstant(SCSelector& s, SCInst* inst) {
  const MachineSrc index = ReadSrc(s, inst, 1);
  SCMachineOperand* const declared = FindDeclaredDescriptor(s, inst->GetSrcDef(inst->GetNumFixedSrcs() + 1));
  if (s.target.UsesDescriptorOperands()) {
    return LoadAtIndex(s, inst, declared ? declared : LoadConstantDataDescriptor(s)->GetDst(), index);
  }
  SCMachineOperand* const descriptor = declared ? declared : GetBufferDescriptor(s, s.target.GetConstantDataBuffer());
  if (descriptor->def && descriptor->def->Is(SLoadDwordx)) {
    descriptor->def->Cast<SCMachineInstSmemLoad>().constantDataDescriptor = true;
  }
  LoadAtIndex(s, inst, descriptor, index);
}

void SelectConstantBufferDecl(SCSelector& s, SCInst* inst) {
  const LiteralComponent reference = inst->Literal().components[kX];
  const u32 number = u32(reference.ReferenceIndex());
  // Under a range layout the reads find their buffers by their ranges; only the constant data is declared.
  if (s.target.UsesDescriptorOperands()) {
    if (reference.ReferenceClass() == kConstBufferReference && number == SCTarget::kConstantDataBuffer) {
      s.SetResultOperand(inst, LoadConstantDataDescriptor(s)->GetDst());
    }
    return;
  }
  RecordInstLiterals(s.compiler.Result().usage, *inst);
  RecordConstantUse(s.compiler.Result().usage, *inst, s.target.ReadsFloatConstBuffer());

  const SCMachineInst* value = nullptr;
  if (reference.ReferenceClass() == kBoolConstantReference) {
    const u32 slot = u32(reference.SignedReferenceIndex());
    value = s.AtEnd().Emit(SMovB32, LoadResourceDescriptor(s, UsageKind::BoolConstant, slot));
  } else if (reference.ReferenceClass() == kConstBufferReference) {
    value = LoadDeclaredBuffer(s, number);
  }
  if (value) s.SetResultOperand(inst, value->GetDst());
}

}  // namespace qor::sc
