// The loads, stores and atomics on unordered-access views, and their counters.
#include "common/one_of.h"
#include "compiler/il/resources/binding.h"
#include "compiler/il/resources/memory/uav_access.h"
#include "compiler/il/resources/translators.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

constexpr u32 kAddress = 0, kData = 1, kComparand = 2;  // Among the sources in QORIL.

// ---- Addresses

constexpr u32 kBytesToDwordsShift = 2;

// An element in x and a byte inside it in y, as one offset in the units of the address.
SCIlSource FlattenAddress(Context& context, const SCIlSource& address, u32 strideDwords, bool isByteAddress) {
  const u32 stride = isByteAddress ? strideDwords * u32(sizeof(u32)) : strideDwords;
  const SCIlSource element = context.ComputeScalar(IrOp::IMul, {address, IntLiteral(stride)});
  SCIlSource inside = address.Channel(kY);
  if (!isByteAddress) inside = context.ComputeScalar(IrOp::UShr, {inside, IntLiteral(kBytesToDwordsShift)});
  return context.ComputeScalar(IrOp::IAdd, {element, inside});
}

// The view may be a slice of an array, and the hardware would then take a layer from the address.
SCIlSource GuardBufferAddress(Context& context, const UavDescription& view, const SCIlSource& address) {
  const bool isPlainImage = view.dimension == ResourceDimension::Tex1D || view.dimension == ResourceDimension::Tex2D;
  if (!context.Has(Option::UavNonarrayFixup) || view.kind != ResourceKind::Typed || !isPlainImage) return address;
  SCIlSymbol* const guarded = context.Compute(IrOp::Mov, kAllChannels, {address});
  context.Emit(IrOp::Mov, {guarded, ChannelMask::Of(kZ)}, {IntLiteral(0)});
  return guarded;
}

// The driver keeps, for each view of a buffer, the start that its descriptor cannot express.
SCIlSource AddBaseOffset(Context& context, const SCIlResourceOp& op, const SCIlSource& address) {
  const UavDescription& view = op.description;
  const bool isBuffer = view.kind == ResourceKind::Raw || view.kind == ResourceKind::Structured ||
                        (view.kind == ResourceKind::Typed && view.dimension == ResourceDimension::Buffer);
  const SCTargetBase& target = context.StageTarget();
  if (!context.Has(Option::BufferUavBaseOffsetWorkaround) || !target.AddsResourceBaseOffset() || !isBuffer) {
    return address;
  }
  SCIlSymbol* const base = context.NewTemp();
  context.Emit(IrOp::BufferLoad, {base, kChannelsX}, {IntLiteral(op.slot)})->Buffer().resource =
      i32(target.GetResourceBaseOffsetBuffer());
  SCIlSymbol* const moved = context.Compute(IrOp::Mov, kAllChannels, {address});
  context.Emit(IrOp::IAdd, {moved, kChannelsX}, {base, moved});
  return moved;
}

// ---- What all accesses have

UavElement ElementOf(il::Opcode opcode) {
  switch (opcode) {
    case UavRawLoad:
    case UavStructuredLoad:
    case Op231:
    case UavMipLoad:
    case UavRawStore:
    case UavStructuredStore: return UavElement::Dword;
    case UavLoadI8:
    case UavLoadU8:
    case UavStoreB8: return UavElement::Byte;
    case UavLoadI16:
    case UavLoadU16:
    case UavStoreB16: return UavElement::Short;
    default: return UavElement::Typed;
  }
}

// Which of its requests for halves an access holds against its view. A store of a view's channels leaves a request
// for halves of its address to the selection, and an atomic that returns its value leaves both.
struct HalfChecks {
  bool data = true;
  bool address = true;
};

constexpr HalfChecks kChecksBoth{}, kChecksData{.address = false}, kChecksAddress{.data = false},
    kChecksNone{.data = false, .address = false};

// Only a conversion between formats can give or take halves, and only an image has coordinates.
void CheckHalves(Context& context, const SCIlResourceOp& op, HalfChecks checks) {
  const bool isTyped = op.description.kind == ResourceKind::Typed;
  const bool converts = isTyped || op.dataFormat != 0 || op.numberFormat != 0;
  const bool storesPartOfDword = context.inst.Op() == UavStoreB8 || context.inst.Op() == UavStoreB16;
  const bool isImage = isTyped && op.description.dimension != ResourceDimension::Buffer;
  if (checks.data && op.hasHalfData && (!converts || storesPartOfDword)) context.FailUnsupported();
  if (checks.address && op.hasHalfAddress && !isImage) context.FailUnsupported();
}

// Neither a store of a whole element nor one of given channels takes its address in two dwords.
bool TakesWideAddress(il::Opcode opcode) {
  return !IsOneOf(opcode, UavTypedStore, Op232, UavChannelStore, UavMipStore);
}

bool StoresChannels(il::Opcode opcode) {
  return IsOneOf(opcode, UavRawStore, UavStructuredStore, UavStoreB8, UavStoreB16, UavChannelStore, UavMipStore);
}

constexpr u8 kStoreArraySize = 4;

// A load and a store of channels take the layout and number kind of their memory; a store of a whole element takes
// its view's format, and an atomic its dwords.
bool TakesMemoryFormat(il::Opcode opcode, IrOp access) { return access == IrOp::UavLoad || StoresChannels(opcode); }

UavPayload DescribeAccess(il::Opcode opcode, IrOp access, const SCIlResourceOp& op) {
  const bool takesFormat = TakesMemoryFormat(opcode, access);
  return {.dataFormat = takesFormat ? op.dataFormat : 0,
          .numberFormat = takesFormat ? op.numberFormat : 0,
          .resource = i32(op.slot),
          .description = op.description,
          .element = ElementOf(opcode),
          .isCached = op.isCached,
          .isCoherent = op.isCoherent,
          .isAligned = op.isAligned && access == IrOp::UavLoad,
          .isSigned = opcode == UavLoadI8 || opcode == UavLoadI16,
          .isIndexed = op.isBound,
          .usesStride = opcode == UavStructuredLoad || opcode == UavStructuredStore,
          .has64BitAddress = op.has64BitAddress && TakesWideAddress(opcode),
          .storesGivenChannels = opcode == UavChannelStore || opcode == UavMipStore,
          .hasHalfData = op.hasHalfData,
          .hasHalfAddress = op.hasHalfAddress,
          .hasMipLevel = opcode == UavMipLoad || opcode == UavMipStore,
          .isOrdered = op.isOrdered,
          .storeArraySize = StoresChannels(opcode) ? kStoreArraySize : u8(0)};
}

SCIlSymbol* ViewSymbol(Context& context, const SCIlResourceOp& op) {
  return context.Symbol(RegType::Uav, i32(op.slot));
}

// The hardware takes addresses and data from consecutive registers.
SCIlSource InPlace(Context& context, const SCIlSource& source, ChannelSet channels) {
  return ToPlainTemp(context, source, channels).Swizzled(Swizzle::IdentityOn(channels));
}

// Unlinked. Source 1 is the view for a load, and the data for all others, whose destination is the view.
SCInst* NewAccess(Context& context, const SCIlResourceOp& op, IrOp opcode, const SCIlDest& dst, const SCIlSource& first,
                  HalfChecks checks) {
  CheckHalves(context, op, checks);
  SCInst* const access = context.MarkIfPrecise(context.NewInst(opcode, dst, {first}));
  const bool returnsValue = access->Uav().returnsValue;
  access->Uav() = DescribeAccess(context.inst.Op(), opcode, op);
  access->Uav().returnsValue = returnsValue;
  if (op.isBound) {
    access->Set(InstFlag::DescriptorInOperand, op.hasOwnDescriptor);
    access->Set(InstFlag::DescriptorFromDef, op.hasStaticDescriptor);
    access->Set(InstFlag::NonUniformResource, op.isNonUniform);
    SetResourceIndexSrcs(context, access, op.sources[context.inst.sourceCount - 1]);
  }
  InPlace(context, op.sources[kAddress], access->GetResourceCoordMask()).BindTo(access, 2);
  return access;
}

SCInst* NewWrite(Context& context, const SCIlResourceOp& op, IrOp opcode, const SCIlSource& data, ChannelSet channels,
                 HalfChecks checks) {
  return NewAccess(context, op, opcode, ViewSymbol(context, op), InPlace(context, data, channels), checks);
}

// ---- Atomics

struct AtomicKind {
  il::Opcode silent, returning;
  AtomicOp operation;
  bool isSigned = false;
};

constexpr AtomicKind kAtomicKinds[] = {
    {UavAtomicIAdd, UavImmAtomicIAdd, AtomicOp::Add},
    {UavAtomicSub, UavImmAtomicSub, AtomicOp::Subtract},
    {UavAtomicRsub, UavImmAtomicRsub, AtomicOp::ReverseSubtract},
    {UavAtomicIMin, UavImmAtomicIMin, AtomicOp::Min, true},
    {UavAtomicIMax, UavImmAtomicIMax, AtomicOp::Max, true},
    {UavAtomicUMin, UavImmAtomicUMin, AtomicOp::Min},
    {UavAtomicUMax, UavImmAtomicUMax, AtomicOp::Max},
    {UavAtomicAnd, UavImmAtomicAnd, AtomicOp::And},
    {UavAtomicOr, UavImmAtomicOr, AtomicOp::Or},
    {UavAtomicXor, UavImmAtomicXor, AtomicOp::Xor},
    {UavAtomicInc, UavImmAtomicInc, AtomicOp::Increment},
    {UavAtomicDec, UavImmAtomicDec, AtomicOp::Decrement},
};

void SetAtomicOpKind(il::Opcode opcode, SCInst* atomic) {
  for (const AtomicKind& kind : kAtomicKinds) {
    if (kind.silent != opcode && kind.returning != opcode) continue;
    atomic->Uav().atomicOp = kind.operation;
    atomic->Uav().isSigned = kind.isSigned;
  }
}

bool IsWideAtomic(const il::Instruction& inst, const SCIlResourceOp& op) {
  const u32 size = inst.destination ? il::result::kSize.Get(inst.destination->modifier)
                                    : il::source::kSize.Get(inst.sources[kData].modifier);
  return op.isWide || size == il::kSize64Bits;
}

// With extended caching, an aligned cached load of two or four dwords takes its address shifted right by one or by
// two. The shift goes to a fresh temporary: the register that the address came from may be read again. The option is
// valid only on generations that this compiler has no target for.
SCIlResourceOp WithUnitAddress(Context& context, const SCIlResourceOp& op) {
  if (!context.Has(Option::UavExtendedCaching) || !op.isCached || !op.isAligned) return op;
  const u32 dwords = WriteMaskOf(*context.inst.destination).Last() + 1;
  if (dwords != 2 && dwords != 4) return op;
  SCIlResourceOp scaled = op;
  const SCIlSource& address = op.sources[kAddress];
  scaled.sources[kAddress] =
      context.Compute(IrOp::UShr, address.swizzle.UsedPositions(), {address, IntLiteral(dwords / 2)});
  return scaled;
}

}  // namespace

void ComputeBufferAddress(Context& context, SCIlResourceOp& op, bool isByteAddress) {
  const UavDescription& view = op.description;
  const il::Opcode opcode = context.inst.Op();
  const bool isStructured =
      view.kind == ResourceKind::Structured || opcode == UavStructuredLoad || opcode == UavStructuredStore;

  SCIlSource& address = op.sources[kAddress];
  // A byte address of a raw view needs no shift; it reads the same in x as in the channel that it names.
  const bool isRaw = view.kind == ResourceKind::Raw && opcode != UavStructuredLoad && opcode != UavStructuredStore;
  if (isRaw && !isByteAddress && !op.isAddressPrepared)
    address = context.ComputeScalar(IrOp::UShr, {address, IntLiteral(kBytesToDwordsShift)});
  // A view that is read through the scalar cache has no stride of its own, whatever the target takes.
  const bool flattens = !context.StageTarget().TakesStructuredAddress() || view.storage == ResourceStorage::Uniform;
  if (isStructured && flattens) {
    address = FlattenAddress(context, WithoutModifiers(context, address), view.stride, isByteAddress);
  }
  // Under a non-zero flag word, mode 1 counts halves of dwords; a byte address needs no shift to that unit.
  constexpr u32 kHalfUnitMode = 1;
  if (op.flagWord != 0 && op.modeWord == kHalfUnitMode) {
    address = context.ComputeScalar(IrOp::UShr, {address, IntLiteral(isByteAddress ? 0 : 1)});
  }
  // The layer of a row of texels is in y, and the instruction takes it from z.
  if (view.kind == ResourceKind::Typed && view.dimension == ResourceDimension::Tex1DArray) {
    address = address.Swizzled({kX, kY, kY, kW});
  }
  address = AddBaseOffset(context, op, GuardBufferAddress(context, view, address));
}

SCInst* TranslateResourceLoad(Context& context, const SCIlResourceOp& op) {
  const SCIlDest destination = DecodeDstOperand(context);
  const SCIlResourceOp scaled = WithUnitAddress(context, op);
  SCInst* const load = NewAccess(context, scaled, IrOp::UavLoad, destination, ViewSymbol(context, op), kChecksBoth);
  load->SetReturnsStatus(op.wantsStatus);
  context.Append(load);
  if (op.wantsStatus) ReadBackStatus(context, load);
  return load;
}

SCInst* TranslateResourceStore(Context& context, const SCIlResourceOp& op, SCInst*& copy) {
  ChannelSet stored = WriteMaskOf(*context.inst.destination);
  for (const u32 channel : kAllChannels) {
    if (context.inst.sources[kData].AsSource().Selects(channel) == il::Select::Zero) stored.Clear(channel);
  }
  SCIlSource data = op.sources[kData];
  copy = nullptr;
  if (!IsPlainTempRead(data, stored)) {
    SCIlSymbol* const plain = context.NewTemp();
    copy = context.Emit(IrOp::Mov, {plain, stored}, {data});
    data = plain;
  }
  // A store of no channel is still made: it writes nothing, and its view stays one that the program writes.
  SCInst* const store = context.Append(NewWrite(context, op, IrOp::UavStore, data, stored, kChecksData));
  // Nobody else sees a private view, so only its loads keep its stores alive.
  const bool isPrivate = op.description.storage == ResourceStorage::Scratch && !store->Uav().storesGivenChannels;
  if (isPrivate && !context.compiler.IsDebuggable()) context.unit.EraseInstFromSet(store);
  return store;
}

// The element is read where it lies; read in place, it would lose a negation or an absolute value.
SCInst* TranslateTypedStore(Context& context, const SCIlResourceOp& op) {
  const SCIlSource data = WithoutModifiers(context, op.sources[kData]);
  return context.Append(NewAccess(context, op, IrOp::UavStore, ViewSymbol(context, op), data, kChecksBoth));
}

// The data of a compare-and-exchange are the new value and, behind it, the one to compare with; an atomic that returns
// its value takes its data from the temporary that the value comes back to.
void TranslateAtomic(Context& context, const SCIlResourceOp& op) {
  const IrOp opcode = GetIrOpcode(context.inst.Op());
  const bool isWide = IsWideAtomic(context.inst, op);
  const bool returnsValue = context.inst.destination.has_value();
  const bool compares = opcode == IrOp::UavCompareExchange || opcode == IrOp::UavFCompareExchange;
  const ChannelSet channels = isWide ? kChannelsXY : kChannelsX;
  const Swizzle spread = isWide ? Swizzle(kX, kY, kX, kY) : kXXXX;

  SCIlSource data = op.sources[kData];
  SCIlSymbol* value = nullptr;
  if (compares || returnsValue) {
    value = context.Compute(IrOp::Mov, kAllChannels, {data});
    if (compares) {
      const ChannelSet compared = isWide ? kChannelsZW : ChannelSet::Of(SCTarget::kCompareValueChannel);
      context.Emit(IrOp::Mov, {value, compared}, {op.sources[kComparand].Swizzled(spread)});
    }
    data = value;
  } else {
    // Read in place, the data would lose a negation or an absolute value.
    data = WithoutModifiers(context, data);
  }

  SCInst* const atomic =
      NewAccess(context, op, opcode, ViewSymbol(context, op), data, returnsValue ? kChecksNone : kChecksAddress);
  atomic->Uav().isWide = isWide;
  SetAtomicOpKind(context.inst.Op(), atomic);
  context.Append(atomic);
  if (!returnsValue) return;
  context.Emit(IrOp::SecondaryResult, {value, channels}, {ViewSymbol(context, op)});
  EmitMoveToIlDst(context, {value, spread});
}

// The hardware answers with the count as it was. An allocation gives that, and a consumption the count it leaves.
void TranslateCounterInst(Context& context) {
  const il::InstToken token = context.inst.token;
  const bool allocates = token.Op() == CounterAlloc, isBound = token.Has(il::uav::kBound);
  const u32 counter = token.Get(il::uav::kId);
  const SCIlSource index =
      isBound ? context.ComputeScalar(IrOp::Mov, {DecodeSrcOperand(context, 0)}) : SCIlSource(IntLiteral(counter));

  SCIlSymbol* const before = context.NewTemp();
  SCInst* const update = context.Emit(allocates ? IrOp::GdsAppend : IrOp::GdsConsume, {before, kChannelsX}, {index});
  update->Gds().counter = counter;
  update->Gds().hasCounter = isBound;

  // A counter in GDS moves once for the whole wave, whose lanes then share out the range.
  SCIlSource count(before, kXXXX);
  if (!context.TargetFor("no counter of a buffer view on these chips").UsesDescriptorOperands()) {
    SCIlSymbol* const active = context.Symbol(RegType::ActiveMask, i32(context.currentBlock->Id()));
    const SCIlSource rank(context.Compute(IrOp::CountLowerLanes, kChannelsXY, {active}), kXXXX);
    count = context.ComputeScalar(allocates ? IrOp::IAdd : IrOp::ISub, {count, rank});
  }
  EmitMoveToIlDst(context, allocates ? count : context.ComputeScalar(IrOp::ISub, {count, IntLiteral(1)}));
}

}  // namespace qor::sc
