// Indexed register arrays: each lane's own in scratch memory, and the patches in the ring between hull and domain
// stage.
#include "compiler/select/ops/memory/arrays.h"

#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kIndexSrc = 2;

u32 ElementsPerDword(ArrayPacking packing) {
  switch (packing) {
    case ArrayPacking::Byte: return 4;
    case ArrayPacking::Half: return 2;
    case ArrayPacking::Dword: return 1;
  }
  return 1;
}

// The dword that holds element dword `n` of a packed array: halves round up, bytes down.
u32 PackedDword(ArrayPacking packing, u32 n) {
  return packing == ArrayPacking::Half ? DivRoundUp(n, 2) : n / ElementsPerDword(packing);
}

// Where the element that an instruction names lies in the lane's scratch memory. Each channel's access, one dword,
// has its own address. In a packed array a per-lane index is scaled down to the packed element, and a constant one
// counts its channels inside the packed dwords.
class ScratchElement {
 public:
  ScratchElement(SCSelector& s, const SCInst* inst, u32 array);

  void Address(SCMachineInst* mi, u32 channel) const;
  bool IsPackedInBytes() const { return packing_ == ArrayPacking::Byte; }

 private:
  // From the first byte of scratch.
  u32 ConstantByteOffset(u32 channel) const;

  SCSelector& s_;
  ArrayPacking packing_ = ArrayPacking::Dword;
  MachineSrc index_ = 0;
  std::optional<u32> constant_;
  u32 stride_ = 0;      // In bytes.
  u32 byteOffset_ = 0;  // Of the array's first element.
};

ScratchElement::ScratchElement(SCSelector& s, const SCInst* inst, u32 array) : s_(s) {
  const bool isView = inst->IsUavAccess();
  if (array >= (isView ? s.unit.uavs.size() : s.unit.arrays.size())) s.compiler.Fail(SCError::UndeclaredArray, array);
  byteOffset_ = 4 * s.builder.scratchSegments[isView ? s.unit.uavs[array].scratchSegment : array].offset;

  // A view is addressed in bytes, and holds one element a dword.
  if (!isView) packing_ = s.unit.arrays[array].packing;
  stride_ = isView ? 1 : 4 * s.unit.arrays[array].DwordsPerElement();
  // A fixed offset counts the array's elements from its first dword, whatever the element's size.
  if (!isView && inst->Memory().offsetType == RegType::LoadStoreOffset) {
    byteOffset_ += 4 * (inst->Memory().offset / ElementsPerDword(packing_));
  }
  index_ = ReadChannels(s, inst, kIndexSrc, kChannelsX);
  constant_ = FindConstant(index_);
}

u32 ScratchElement::ConstantByteOffset(u32 channel) const {
  if (packing_ == ArrayPacking::Dword) return byteOffset_ + *constant_ * stride_ + 4 * channel;
  return byteOffset_ + 4 * PackedDword(packing_, *constant_ * stride_ / 4 + channel);
}

// A constant address is the instruction's offset where that can hold it, and else the address register's value.
void ScratchElement::Address(SCMachineInst* mi, u32 channel) const {
  auto& access = mi->Cast<SCMachineInstBuffer>();
  if (!constant_) {
    SCMachineInst* const address = EmitArrayAddress(s_, access, index_, stride_, byteOffset_ + 4 * channel, packing_);
    SetBufferAddress(mi, BufferAddress::Offset, address, s_.inputs.scratchOffset);
  } else if (const u32 offset = ConstantByteOffset(channel); SCMachineInstBuffer::IsLegalOffset(i32(offset))) {
    SetBufferAddress(mi, BufferAddress::None, 0, s_.inputs.scratchOffset);
    access.offset = offset;
  } else {
    SetBufferAddress(mi, BufferAddress::Offset, offset, s_.inputs.scratchOffset);
    access.offset = 0;
  }
  SetBufferDescriptor(mi, s_.GetScratchDescriptor());
  access.scratchAccess = true;
  access.rangeCheck = s_.Has(Option::VectorMemoryRangeCheck);
  access.glc = mi->Is(BufferStoreByte, BufferStoreShort) && s_.Has(Option::ByteShortWriteWorkaround);
}

ChannelSet AccessedChannels(const SCInst* inst, ChannelSet channels) {
  return GetSubDwordOpcode(inst) != None && !channels.Empty() ? ChannelSet::Of(channels.First()) : channels;
}

MachineOp ScratchOpcodeOf(const SCInst* inst, MachineOp dwordOp) {
  const MachineOp op = GetSubDwordOpcode(inst);
  return op != None ? op : dwordOp;
}

// ---- Atomics on a view in scratch, which holds each lane's own words: no other lane can come between a lane's read
// and its write, so the update is a load, the operation and a store.

// Of the data of an atomic; a compare-and-exchange has the value to compare with behind it.
constexpr u32 kDataSrc = 1;

struct ScratchAtomic {
  AtomicOp operation = AtomicOp::None;
  bool isSigned = false, isFloat = false, compares = false;
};

ScratchAtomic ScratchAtomicOf(const SCSelector& s, const SCInst* inst) {
  switch (inst->Opcode()) {
    case IrOp::UavAtomic: return {.operation = inst->Uav().atomicOp, .isSigned = inst->Uav().isSigned};
    case IrOp::UavExchange: return {.operation = AtomicOp::Exchange};
    case IrOp::UavAtomicFMin: return {.operation = AtomicOp::Min, .isFloat = true};
    case IrOp::UavAtomicFMax: return {.operation = AtomicOp::Max, .isFloat = true};
    case IrOp::UavCompareExchange: return {.compares = true};
    case IrOp::UavFCompareExchange: return {.isFloat = true, .compares = true};
    // The others name their operation only by the opcode that the hardware would run.
    default: s.FailUnsupported(inst);
  }
}

// One dword, or two for a wide atomic.
class ScratchUpdate {
 public:
  ScratchUpdate(SCSelector& s, const SCInst* inst) : s_(s), inst_(inst), isWide_(inst->Uav().isWide) {}

  MachineSrc NewValue(const ScratchAtomic& atomic, MachineSrc old);

 private:
  MachineSrc Data() const { return ReadChannels(s_, inst_, kDataSrc, isWide_ ? kChannelsXY : kChannelsX); }
  MachineSrc Comparand() const {
    return ReadChannels(s_, inst_, kDataSrc, isWide_ ? kChannelsZW : ChannelSet::Of(SCTarget::kCompareValueChannel));
  }
  MachineOp CompareOpcode(bool isFloat, bool isSigned) const {
    if (isFloat) return isWide_ ? VCmpF64 : VCmpF32;
    if (isSigned) return isWide_ ? VCmpI64 : VCmpI32;
    return isWide_ ? VCmpU64 : VCmpU32;
  }
  // `ifTrue` in the lanes of the mask, `ifFalse` in the others.
  MachineSrc Select(SCMachineInst* mask, MachineSrc ifFalse, MachineSrc ifTrue) const;
  // Of each dword alike.
  MachineSrc Bitwise(MachineOp op, MachineSrc old, MachineSrc data) const;
  // The value of whichever comes first in the condition's order.
  MachineSrc Extreme(const ScratchAtomic& atomic, SCCompareCond condition, MachineSrc old, MachineSrc data) const;

  SCSelector& s_;
  const SCInst* inst_;
  bool isWide_;
};

MachineSrc ScratchUpdate::Select(SCMachineInst* mask, MachineSrc ifFalse, MachineSrc ifTrue) const {
  MachineBuilder b = s_.AtEnd();
  if (!isWide_) return b.Emit(VCndmaskB32, mask, ifFalse, ifTrue);
  SCMachineInst* const low = b.Emit(VCndmaskB32, mask, Lo(ifFalse), Lo(ifTrue));
  SCMachineInst* const high = b.Emit(VCndmaskB32, mask, Hi(ifFalse), Hi(ifTrue));
  return b.EmitTo(MachineReg::NewVgpr(8), Merge, low, high);
}

MachineSrc ScratchUpdate::Bitwise(MachineOp op, MachineSrc old, MachineSrc data) const {
  MachineBuilder b = s_.AtEnd();
  if (!isWide_) return b.Emit(op, old, data);
  SCMachineInst* const low = b.Emit(op, Lo(old), Lo(data));
  SCMachineInst* const high = b.Emit(op, Hi(old), Hi(data));
  return b.EmitTo(MachineReg::NewVgpr(8), Merge, low, high);
}

// As the memory does it: a float that is not a number in memory stays there, and one in the data is not taken.
MachineSrc ScratchUpdate::Extreme(const ScratchAtomic& atomic, SCCompareCond condition, MachineSrc old,
                                  MachineSrc data) const {
  if (!atomic.isFloat && !isWide_) {
    const bool isMin = condition == SCCompareCond::Lt;
    return s_.AtEnd().Emit(atomic.isSigned ? (isMin ? VMinI32 : VMaxI32) : (isMin ? VMinU32 : VMaxU32), old, data);
  }
  SCMachineInst* const takesData =
      s_.AtEnd().Compare(CompareOpcode(atomic.isFloat, atomic.isSigned), condition, data, old);
  return Select(takesData, old, data);
}

MachineSrc ScratchUpdate::NewValue(const ScratchAtomic& atomic, MachineSrc old) {
  MachineBuilder b = s_.AtEnd();
  const MachineSrc data = Data();
  if (atomic.compares) {
    const MachineSrc comparand = Comparand();
    return Select(b.Compare(CompareOpcode(atomic.isFloat, false), SCCompareCond::Eq, old, comparand), old, data);
  }
  const MachineOp add = isWide_ ? VAddCoU64 : VAddU32, subtract = isWide_ ? VSubCoU64 : VSubU32;
  const MachineSrc one = isWide_ ? MachineSrc(u64{1}) : MachineSrc(1u);
  const MachineSrc zero = isWide_ ? MachineSrc(u64{0}) : MachineSrc(0u);
  switch (atomic.operation) {
    case AtomicOp::Add: return b.Emit(add, old, data);
    case AtomicOp::Subtract: return b.Emit(subtract, old, data);
    case AtomicOp::ReverseSubtract: return b.Emit(subtract, data, old);
    case AtomicOp::Min: return Extreme(atomic, SCCompareCond::Lt, old, data);
    case AtomicOp::Max: return Extreme(atomic, SCCompareCond::Gt, old, data);
    case AtomicOp::And: return Bitwise(VAndB32, old, data);
    case AtomicOp::Or: return Bitwise(VOrB32, old, data);
    case AtomicOp::Xor: return Bitwise(VXorB32, old, data);
    case AtomicOp::Exchange: return data;
    // Up to the data, then 0 again.
    case AtomicOp::Increment: {
      SCMachineInst* const next = b.Emit(add, old, one);
      return Select(b.Compare(CompareOpcode(false, false), SCCompareCond::Ge, old, data), next, zero);
    }
    // Down from the data to 0, then the data again: old - 1 wraps past the data exactly when old is 0 or above it.
    case AtomicOp::Decrement: {
      SCMachineInst* const previous = b.Emit(subtract, old, one);
      return Select(b.Compare(CompareOpcode(false, false), SCCompareCond::Ge, previous, data), previous, data);
    }
    case AtomicOp::None: break;
  }
  s_.FailUnsupported(inst_);
}

// ---- The tessellation ring, which source 2 addresses in bytes

void AddressRing(SCSelector& s, const SCInst* inst, SCMachineInst* mi, u32 firstChannel) {
  if (!s.inputs.offchipOffset) s.FailUnsupported(inst);
  SCMachineInstBuffer& access =
      SetBufferAddress(mi, BufferAddress::Offset, ReadChannels(s, inst, kIndexSrc, kChannelsX), s.inputs.offchipOffset);
  SetBufferDescriptor(mi, LoadInternalDescriptor(s, ring_table::kOffchipPatches, /*reuse=*/true));
  access.offset = 4 * firstChannel;
  access.glc = true;
}

// One store for each run of written channels. A gap leaves at most two runs: the one after it is written first, and
// the store of the leading run follows it.
void SelectRingStore(SCSelector& s, const SCInst* inst) {
  std::array<ChannelSet, kNumChannels> runs;
  u32 numRuns = 0;
  for (ChannelSet remaining = inst->WrittenChannels(); !remaining.Empty(); remaining -= runs[numRuns++]) {
    const u32 first = remaining.First();
    runs[numRuns] = ChannelSet::FromBits(LowMask(u32(std::countr_one(remaining.Bits() >> first))) << first);
  }
  SCMachineOperand* token = FindMemoryToken(s, inst);
  while (numRuns > 0) {
    const ChannelSet run = runs[--numRuns];
    SCMachineInst* const store = CreateFor(s, inst, GetBufferOpcode(BufferAccess::TypedStore, run.Count()));
    AddressRing(s, inst, store, run.First());
    ReadChannels(s, inst, 1, run).StoreIn(store, kMachineDataSrc);
    if (token) store->AppendSrc(token);
    token = s.Append(store)->GetDst();
  }
}

}  // namespace

// The index scales by the packed elements' bytes; with no stride every index is the first element.
SCMachineInst* EmitArrayAddress(SCSelector& s, SCMachineInstBuffer& access, MachineSrc index, u32 stride,
                                u32 byteOffset, ArrayPacking packing) {
  MachineBuilder b = s.AtEnd();
  const u32 perDword = ElementsPerDword(packing);
  if (!SCMachineInstBuffer::IsLegalOffset(i32(byteOffset))) {
    return b.Emit(VMadU32U24, index, stride / perDword, byteOffset);
  }
  access.offset = byteOffset;
  if (stride == 0) return b.Emit(VMovB32, 0u);
  if (std::has_single_bit(stride)) return b.Emit(VLshlB32, index, Log2(stride) - Log2(perDword));
  return b.Emit(VMulU32U24, index, stride / perDword);
}

MachineOp GetSubDwordOpcode(const SCInst* inst) {
  if (!inst->Is(IrOp::UavLoad, IrOp::UavStore)) return None;
  const UavPayload& access = inst->Uav();
  const bool isStore = inst->Is(IrOp::UavStore);
  switch (access.element) {
    case UavElement::Byte: return isStore ? BufferStoreByte : access.isSigned ? BufferLoadSbyte : BufferLoadUbyte;
    case UavElement::Short: return isStore ? BufferStoreShort : access.isSigned ? BufferLoadSshort : BufferLoadUshort;
    default: return None;
  }
}

void SelectScratchStore(SCSelector& s, const SCInst* inst) {
  const ScratchElement element(s, inst, u32(inst->IsUavAccess() ? inst->GetResourceSlot() : inst->Dst().regNum));
  SCMachineOperand* token = FindMemoryToken(s, inst);
  s.SetResultOperand(inst, token);
  for (const u32 c : AccessedChannels(inst, inst->WrittenChannels() & inst->GetSwizzle(1).UsedPositions())) {
    SCMachineInst* const store = CreateFor(s, inst, ScratchOpcodeOf(inst, BufferStoreDword));
    element.Address(store, c);
    BuildSrc(s, inst, 1, store, kMachineDataSrc, c);
    if (token) store->AppendSrc(token);
    token = s.Append(store)->GetDst();
    // Byte elements go to memory a whole dword at once.
    if (element.IsPackedInBytes()) break;
  }
}

void SelectScratchAtomic(SCSelector& s, const SCInst* inst) {
  const ScratchAtomic atomic = ScratchAtomicOf(s, inst);
  const ScratchElement element(s, inst, u32(inst->GetResourceSlot()));
  const u32 dwords = inst->Uav().isWide ? 2 : 1;
  SCMachineOperand* token = FindMemoryToken(s, inst);

  RegisterTuple old(s);
  for (u32 i = 0; i < dwords; ++i) {
    SCMachineInst* const load = s.Create(BufferLoadDword);
    CopyInstAttributes(inst, load);
    load->SetNewDst(0, OperandKind::VirtualVgpr, 4);
    element.Address(load, i);
    if (token) load->AppendSrc(token);
    old.Add(s.Append(load));
  }
  const MachineSrc oldValue = old.Join();
  const MachineSrc newValue = ScratchUpdate(s, inst).NewValue(atomic, oldValue);

  for (u32 i = 0; i < dwords; ++i) {
    SCMachineInst* const store = CreateFor(s, inst, BufferStoreDword);
    element.Address(store, i);
    (dwords == 1 ? newValue : Dword(newValue, i)).StoreIn(store, kMachineDataSrc);
    if (token) store->AppendSrc(token);
    token = s.Append(store)->GetDst();
  }
  s.oldScratchValues.push_back({inst, oldValue.slot.operand});
}

SCMachineOperand* FindOldScratchValue(const SCSelector& s, const SCInst* atomic) {
  const auto found = std::ranges::find(s.oldScratchValues, atomic, &std::pair<const SCInst*, SCMachineOperand*>::first);
  return found == s.oldScratchValues.end() ? nullptr : found->second;
}

void SelectArrayStore(SCSelector& s, SCInst* inst) {
  if (inst->DstType() == RegType::Array) return SelectScratchStore(s, inst);
  if (inst->DstType() != RegType::Global || s.Stage() != SCStage::Hull) {
    s.compiler.Fail(SCError::Unsupported, "the stage cannot write this memory");
  }
  SelectRingStore(s, inst);
}

void SelectArrayLoad(SCSelector& s, SCInst* inst) {
  // Only the ring between the tessellation stages is out of reach; any other array is the private one in scratch.
  if (!inst->IsUavAccess() && inst->GetSrcType(1) == RegType::Global) {
    s.compiler.Fail(SCError::Unsupported, "the stage cannot read this memory");
  }
  const ScratchElement element(s, inst,
                               u32(inst->IsUavAccess() ? inst->GetResourceSlot() : inst->GetSrcDef(1)->Dst().regNum));
  for (const u32 c : AccessedChannels(inst, inst->WrittenChannels())) {
    SCMachineInst* const load = CreateFor(s, inst, ScratchOpcodeOf(inst, BufferLoadDword), c);
    element.Address(load, c);
    AppendMemoryTokens(s, inst, load);
    CopyRegisterAccesses(s, inst, s.Append(load), c);
  }
}

void SelectRingLoad(SCSelector& s, SCInst* inst) {
  if (inst->WrittenChannels().Empty()) return;
  const ChannelSet channels = SpanOf(inst->WrittenChannels());
  SCMachineInst* const load = CreateFor(s, inst, GetBufferOpcode(BufferAccess::TypedLoad, channels.Count()));
  AddressRing(s, inst, load, channels.First());
  AppendMemoryTokens(s, inst, load);
  CopyRegisterAccesses(s, inst, s.Append(load));
}

}  // namespace qor::sc
