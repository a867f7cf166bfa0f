// Loads, stores and atomics on unordered-access views, and the fence that orders them.
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/memory/arrays.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kDataSrc = 1;
// A load's first operand is the view that it reads.
constexpr u32 kViewSrc = 1;
constexpr u32 kAddressSrc = 2;

// The opcodes of one kind of atomic.
struct AtomicOpcodes {
  MachineOp buffer, wideBuffer, image, wideImage;
};

constexpr AtomicOpcodes kUnsignedAtomics{BufferAtomicU32, BufferAtomicU64, ImageAtomicU32, ImageAtomicU64};
constexpr AtomicOpcodes kSignedAtomics{BufferAtomicI32, BufferAtomicI64, ImageAtomicI32, ImageAtomicI64};
constexpr AtomicOpcodes kFloatAtomics{BufferAtomicF32, BufferAtomicF64, ImageAtomicF32, ImageAtomicF64};
constexpr AtomicOpcodes kCompareSwaps{BufferAtomicCmpswap, BufferAtomicCmpswapX2, ImageAtomicCmpswap,
                                      ImageAtomicCmpswap};
constexpr AtomicOpcodes kFloatCompareSwaps{BufferAtomicFcmpswap, BufferAtomicFcmpswapX2, ImageAtomicFcmpswap,
                                           ImageAtomicFcmpswap};

// The opcode that the per-opcode table gives; an access that it gives none cannot be selected.
MachineOp DefaultOpcode(const SCSelector& s, const SCInst* inst) {
  const MachineOp op = TargetInfoOf(inst->Opcode()).machineOp;
  if (op == None) s.FailUnsupported(inst);
  return op;
}

std::pair<AtomicOpcodes, AtomicOp> ClassifyAtomic(const SCSelector& s, const SCInst* inst) {
  switch (inst->Opcode()) {
    case IrOp::UavAtomic: return {inst->Uav().isSigned ? kSignedAtomics : kUnsignedAtomics, inst->Uav().atomicOp};
    case IrOp::UavExchange: return {kUnsignedAtomics, AtomicOp::Exchange};
    case IrOp::UavAtomicFMin: return {kFloatAtomics, AtomicOp::Min};
    case IrOp::UavAtomicFMax: return {kFloatAtomics, AtomicOp::Max};
    case IrOp::UavCompareExchange: return {kCompareSwaps, AtomicOp::None};
    case IrOp::UavFCompareExchange: return {kFloatCompareSwaps, AtomicOp::None};
    default: {
      // The rest name their operation by their opcode, the same on an image as on a buffer and at either width.
      const MachineOp op = DefaultOpcode(s, inst);
      return {AtomicOpcodes{op, op, op, op}, AtomicOp::None};
    }
  }
}

class UavAccess {
 public:
  UavAccess(SCSelector& s, const SCInst* inst)
      : s_(s), inst_(inst), payload_(inst->Uav()), view_(inst->GetUavDescription()) {}

  void SelectLoad();
  void SelectWrite();

 private:
  bool IsUniform() const { return view_.storage == ResourceStorage::Uniform; }
  // A view that no declaration describes is taken for an image, of the dimension that its record holds.
  bool IsImageLike() const { return IsImage(view_) || view_.kind == ResourceKind::Undeclared; }
  bool IsSubDword() const { return GetSubDwordOpcode(inst_) != None; }
  bool HasHalfData() const {
    return payload_.hasHalfData && !IsSubDword() && AccessKind() != BufferAccess::RawLoad &&
           AccessKind() != BufferAccess::RawStore;
  }
  BufferAccess AccessKind() const;
  u32 FirstLoadedChannel() const {
    return IsSubDword() || DstKeepsChannelPositions(inst_) ? kX : inst_->WrittenChannels().First();
  }
  SCMachineInstBuffer& SetBufferViewAddress(SCMachineInst* mi);

  bool TrySelectScalarLoad();
  SCMachineInst* CreateBufferLoad();
  SCMachineInst* CreateStore(u32 count);
  SCMachineInst* CreateAtomic();
  void SetAddress(SCMachineInst* mi, ChannelSet channels);
  void Finish(SCMachineInst* mi);
  void RecordUse(bool writes);
  void BoundToTheRecord(SCMachineInst* mi, u32 elements);
  void AddOwnLiveMask(SCMachineInst* mi);
  void AppendOrderingToken(SCMachineInst* mi);
  void AppendViewToken(SCMachineInst* mi);

  SCSelector& s_;
  const SCInst* inst_;
  const UavPayload& payload_;
  UavDescription view_;
};

BufferAccess UavAccess::AccessKind() const {
  const bool isLoad = inst_->Is(IrOp::UavLoad);
  if (view_.kind == ResourceKind::Typed) return isLoad ? BufferAccess::FormattedLoad : BufferAccess::FormattedStore;
  if (payload_.dataFormat != 0 || payload_.numberFormat != 0 || !s_.Has(Option::UntypedRawBuffers)) {
    return isLoad ? BufferAccess::TypedLoad : BufferAccess::TypedStore;
  }
  return isLoad ? BufferAccess::RawLoad : BufferAccess::RawStore;
}

SCMachineInstBuffer& UavAccess::SetBufferViewAddress(SCMachineInst* mi) {
  if (view_.kind == ResourceKind::Typed) {
    return SetBufferAddress(mi, BufferAddress::Index, ReadChannels(s_, inst_, kAddressSrc, kChannelsX));
  }
  if (view_.kind == ResourceKind::Raw && payload_.has64BitAddress) {
    return SetBufferAddress(mi, BufferAddress::Pointer, ReadChannels(s_, inst_, kAddressSrc, kChannelsXY));
  }
  // The addresses of a uniform buffer have been flattened.
  const bool hasIndex = (view_.kind == ResourceKind::Structured || payload_.usesStride) && !IsUniform();
  SCMachineInstBuffer& access = SetElementAddress(s_, inst_, kAddressSrc, mi, hasIndex);
  if (hasIndex) access.stride = 4 * view_.stride;
  return access;
}

// `channels` are those that an image access moves.
void UavAccess::SetAddress(SCMachineInst* mi, ChannelSet channels) {
  if (auto* const image = mi->As<SCMachineInstImage>()) {
    RegisterTuple coordinates(s_);
    coordinates.AddChannels(inst_, kAddressSrc, inst_->GetResourceCoordMask());
    image->a16 = payload_.hasHalfAddress;
    SetSrcs(mi, {JoinStoreData(s_, coordinates, image->a16), 0});
    image->channelMask = u8(channels.Bits());
    image->dim = ImageDim(view_.dimension);
    image->unorm = !inst_->Is(IrOp::UavLoad);
    image->d16 = HasHalfData();
    image->glc = payload_.isCoherent || (mi->Is(ImageStore) && s_.Has(Option::ByteShortWriteWorkaround));
    return;
  }
  SetBufferViewAddress(mi).glc =
      payload_.isCoherent || (IsSubDword() && mi->IsStore() && s_.Has(Option::ByteShortWriteWorkaround));
}

// Only an address of a constant kind is read through the scalar cache, and only when its value is known: the scalar
// load takes it as its offset.
bool UavAccess::TrySelectScalarLoad() {
  if (!inst_->Is(IrOp::UavLoad) || !IsUniform() || view_.kind == ResourceKind::Typed || IsSubDword() ||
      !inst_->IsSrcConstantKind(kAddressSrc) || s_.Has(Option::ScalarLoadRangeCheck)) {
    return false;
  }
  const std::optional<u32> offset = FindConstant(ReadSrc(s_, inst_, kAddressSrc));
  if (!offset) return false;

  const ChannelSet written = inst_->WrittenChannels();
  const ChannelSet loaded = DstKeepsChannelPositions(inst_) ? written | kChannelsX : written;
  SCMachineInst* const load = s_.Create(SBufferLoadDwordx);
  CopyInstAttributes(inst_, load);
  s_.SetResultOperand(inst_, load->SetNewDst(0, OperandKind::VirtualSgpr, 4 * SpanOf(loaded).Count()));
  SetSrcs(load, {*offset + 4 * loaded.First(), 0}, 1);
  BuildDescriptorSrcs(s_, inst_, load);
  Finish(load);
  return true;
}

SCMachineInst* UavAccess::CreateBufferLoad() {
  const ChannelSet written = inst_->WrittenChannels();
  const u32 first = FirstLoadedChannel();
  const u32 count = written.Last() - first + 1;
  SCMachineInst* const load =
      s_.Create(IsSubDword() ? GetSubDwordOpcode(inst_) : GetBufferOpcode(AccessKind(), count, HasHalfData()));
  auto& access = load->Cast<SCMachineInstBuffer>();
  access.offset = first * GetFormatElementSize(inst_);
  if (access.IsTyped()) SetMemoryFormat(inst_, load, count);
  return load;
}

void UavAccess::SelectLoad() {
  // Only a buffer's plain load leaves the view read-only.
  RecordUse(!inst_->Is(IrOp::UavLoad) || IsImageLike());
  if (inst_->WrittenChannels().Empty() || TrySelectScalarLoad()) return;

  SCMachineInst* const load = !inst_->Is(IrOp::UavLoad) ? s_.Create(DefaultOpcode(s_, inst_))
                              : IsImageLike()           ? s_.Create(payload_.hasMipLevel ? ImageLoadMip : ImageLoad)
                                                        : CreateBufferLoad();
  if (auto* const image = load->As<SCMachineInstImage>()) {
    image->tfe = payload_.returnsStatus;
  } else if (auto* const buffer = load->As<SCMachineInstBuffer>()) {
    buffer->tfe = payload_.returnsStatus;
  }
  CopyInstAttributes(inst_, load);
  BuildDst(s_, inst_, load);
  if (IsSubDword() && !payload_.returnsStatus) FitDstToOpcode(load);

  SetAddress(load, inst_->WrittenChannels());
  BuildDescriptorSrcs(s_, inst_, load);
  BoundToTheRecord(load, inst_->WrittenChannels().Last() + 1 - FirstLoadedChannel());
  if (!IsUniform()) AppendViewToken(load);
  Finish(load);
  if (HasHalfData()) UnpackHalfResult(s_, load, payload_.returnsStatus);
}

SCMachineInst* UavAccess::CreateStore(u32 count) {
  if (IsImageLike()) return CreateFor(s_, inst_, payload_.hasMipLevel ? ImageStoreMip : ImageStore);
  if (IsSubDword()) return CreateFor(s_, inst_, GetSubDwordOpcode(inst_));
  SCMachineInst* const store = CreateFor(s_, inst_, GetBufferOpcode(AccessKind(), count, HasHalfData()));
  if (AccessKind() == BufferAccess::TypedStore) SetMemoryFormat(inst_, store, count);
  return store;
}

SCMachineInst* UavAccess::CreateAtomic() {
  const auto [opcodes, operation] = ClassifyAtomic(s_, inst_);
  const MachineOp op = IsImageLike()     ? payload_.isWide ? opcodes.wideImage : opcodes.image
                       : payload_.isWide ? opcodes.wideBuffer
                                         : opcodes.buffer;
  SCMachineInst* const atomic = CreateFor(s_, inst_, op);
  if (auto* const image = atomic->As<SCMachineInstImage>()) {
    image->atomicOp = operation;
  } else {
    atomic->Cast<SCMachineInstBuffer>().atomicOp = operation;
  }
  return atomic;
}

void UavAccess::SelectWrite() {
  RecordUse(true);
  ChannelSet channels = inst_->GetSrcChannelUsage(kDataSrc);
  if (channels.Empty()) return;
  if (IsSubDword()) {
    channels = ChannelSet::Of(channels.First());
  } else if (!IsImageLike()) {
    channels = SpanOf(view_.kind == ResourceKind::Typed ? channels | kChannelsX : channels);
  }

  const bool isStore = inst_->Is(IrOp::UavStore);
  SCMachineInst* const mi = isStore ? CreateStore(channels.Count()) : CreateAtomic();
  RegisterTuple data(s_);
  data.AddChannels(inst_, kDataSrc, channels);
  // An image access of 16-bit data takes its data packed, an atomic's as a store's; a buffer's atomics never do.
  JoinStoreData(s_, data, HasHalfData() && (isStore || IsImageLike())).StoreIn(mi, kMachineDataSrc);
  SetAddress(mi, channels);
  BuildDescriptorSrcs(s_, inst_, mi);
  BoundToTheRecord(mi, isStore ? channels.Count() : payload_.isWide ? 2 : 1);
  AddOwnLiveMask(mi);
  AppendOrderingToken(mi);
  Finish(mi);
  if (s_.Stage() == SCStage::Pixel) s_.builder.pixel.control.writesMemory = true;
}

// A write that the lanes' kills govern reads the live mask through its next-to-last operand, in front of the memory
// that its last one names; a live mask among its other operands is not its own.
void UavAccess::AddOwnLiveMask(SCMachineInst* mi) {
  if (inst_->numSrcs < 2) return;
  const u32 k = inst_->numSrcs - 1;
  const SCInst* const def = inst_->GetSrcDef(k);
  if (def && def->DstType() == RegType::Kill) BuildSrc(s_, inst_, k, mi, mi->GetNumSrcSlots());
}

// A write follows the state of the memory that its last operand names; memory named further in front is not what
// it orders after.
void UavAccess::AppendOrderingToken(SCMachineInst* mi) {
  if (inst_->numSrcs == 0) return;
  if (SCMachineOperand* const token = TokenOf(s_, inst_, inst_->numSrcs)) mi->AppendSrc(token);
}

// A load reads the view's state through its first operand.
void UavAccess::AppendViewToken(SCMachineInst* mi) {
  if (SCMachineOperand* const token = TokenOf(s_, inst_, kViewSrc)) mi->AppendSrc(token);
}

// Of `elements` channels, or a byte or a short on their own.
void UavAccess::BoundToTheRecord(SCMachineInst* mi, u32 elements) {
  auto* const access = mi->As<SCMachineInstBuffer>();
  if (!access) return;
  const u32 bytes = payload_.element == UavElement::Byte    ? 1
                    : payload_.element == UavElement::Short ? 2
                                                            : elements * std::max(GetFormatElementSize(inst_), 1u);
  KeepInsideTheRecord(s_, inst_, *access, bytes);
}

void UavAccess::Finish(SCMachineInst* mi) {
  s_.Append(mi);
  if (!mi->Has(MachineInstFlag::AsksPlacement)) return;
  s_.curBlock->flags.Set(MachineBlockFlag::HasPlacedAccess);
  s_.curBlock->region->Enclosing<SCFunctionRegion>()->placedAccesses.push_back(mi);
}

// An index may reach any view from the named one on, and a descriptor of the program's own any view at all.
void UavAccess::RecordUse(bool writes) {
  const auto record = [&](u32 number) {
    s_.builder.usedUavs.Set(number);
    if (writes) s_.builder.writtenUavs.Set(number);
  };
  if (!payload_.isIndexed) return record(u32(payload_.resource));
  const bool isAnyView = inst_->Has(InstFlag::DescriptorInOperand) || inst_->Has(InstFlag::DescriptorFromDef);
  for (u32 number = isAnyView ? 0 : u32(payload_.resource); number < s_.unit.uavs.size(); ++number) {
    if (s_.unit.uavs[number].kind != ResourceKind::Undeclared) record(number);
  }
}

bool IsInScratch(const SCInst* inst) { return inst->GetUavDescription().storage == ResourceStorage::Scratch; }

}  // namespace

void SelectUavLoad(SCSelector& s, SCInst* inst) {
  if (IsInScratch(inst)) return SelectArrayLoad(s, inst);
  UavAccess(s, inst).SelectLoad();
}

void SelectUavWrite(SCSelector& s, SCInst* inst) {
  if (!IsInScratch(inst)) return UavAccess(s, inst).SelectWrite();
  if (!inst->Is(IrOp::UavStore)) return SelectScratchAtomic(s, inst);
  SelectScratchStore(s, inst);
}

void SelectFence(SCSelector& s, SCInst* inst) {
  auto& fence = CreateFor(s, inst, Fence)->Cast<SCMachineInstFence>();
  // Only an opcode that carries a fence's payload tells its kind and scope; any other orders as a plain fence.
  if (inst->Has(OpTrait::FenceOrTimer)) {
    fence.barrier = inst->Fence().isBarrier;
    fence.groupScope = inst->Fence().isGroupScoped;
  }
  for (const u32 k : inst->Srcs()) BuildSrc(s, inst, k, &fence, k - 1);
  s.Append(&fence);
}

}  // namespace qor::sc
