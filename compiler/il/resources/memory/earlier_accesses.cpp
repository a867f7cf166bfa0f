// The earlier generations reach views through one memory, register 0 of type G: a load is one array load, a store one
// array store. One-dword stores of a structured view that write neighbouring dwords from one base, one after the
// other in a block, become one store of several channels. No other view access has a form on these chips.
//
// That memory's words name no view. Their index, an index register's x, counts the unit that their element size
// names: elements of four dwords, each channel a dword of the element, or single dwords, each channel the dword that
// many on. So a unit reaches one view. A structured view of four-dword elements is reached by element where an access
// lies at a known dword of it; any other access, and every access of another view or a raw one, by dword, where a
// structured access that leaves its element reaches no view. A view that the words cannot address fails the compile
// by name, where it would write or read other dwords than its own.
#include <optional>
#include <string>
#include <string_view>

#include "common/il/controls.h"
#include "compiler/il/resources/memory/uav_access.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/operands.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/literal.h"
#include "compiler/ir/symbols/symbol.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

constexpr u32 kAddress = 0, kData = 1;  // Among the sources in QORIL.
constexpr u32 kDwordBytes = 4;
// Stores closer than this, in bytes, may join.
constexpr u32 kJoinDistance = 13;
// What one element of the memory holds, and so the one stride of a view that the memory can stand for.
constexpr u32 kMemoryElementDwords = 4;
constexpr u32 kDwordShift = 2;
// An index that no view holds: an access there is dropped.
constexpr u32 kPastEveryView = 0xFFFFFFF0;

SCIlSource Memory(Context& context) { return {context.Symbol(RegType::Global, 0), kXXXX}; }

// The definition of `symbol` that writes `channel`: the only one among its definitions, or else the first in the
// current block.
const SCInst* WriterOf(const Context& context, const SCIlSymbol& symbol, u32 channel) {
  const SCInst* only = nullptr;
  u32 writers = 0;
  for (const SCInst* def : symbol.Defs()) {
    if (!def->WrittenChannels().Has(channel)) continue;
    only = def;
    ++writers;
  }
  if (writers <= 1) return only;
  for (const SCInst* inst : context.currentBlock->Insts()) {
    if (inst->GetDstSymbol() == &symbol && inst->WrittenChannels().Has(channel)) return inst;
  }
  return nullptr;
}

// Whether an instruction of the current block after `from` writes channel `channel` of `symbol`.
bool WrittenAfter(const Context& context, const SCInst& from, const SCIlSymbol* symbol, u32 channel) {
  for (const SCInst* inst = from.Next(); inst && inst != context.currentBlock->EndMarker(); inst = inst->Next()) {
    if (inst->GetDstSymbol() == symbol && inst->WrittenChannels().Has(channel)) return true;
  }
  return false;
}

[[noreturn]] void FailUnaddressable(const Context& context, std::string_view what) {
  context.compiler.Fail(SCError::Unsupported,
                        std::string(what) + " has no form on the earlier generations, whose views share one memory");
}

// The definition of channel `channel` of `symbol` that reaches the end of the current block: the last writer in the
// block, or else the only one.
const SCInst* ReachingWriterOf(const Context& context, const SCIlSymbol& symbol, u32 channel) {
  const SCInst* reaching = nullptr;
  for (const SCInst* inst : context.currentBlock->Insts()) {
    if (inst->GetDstSymbol() == &symbol && inst->WrittenChannels().Has(channel)) reaching = inst;
  }
  if (reaching) return reaching;
  u32 writers = 0;
  for (const SCInst* def : symbol.Defs()) {
    if (!def->WrittenChannels().Has(channel)) continue;
    reaching = def;
    ++writers;
  }
  return writers == 1 ? reaching : nullptr;
}

// A value that the driver supplies is not known here.
std::optional<u32> ValueOf(const LiteralComponent& literal) {
  if (literal.kind == LiteralKind::None || literal.kind == LiteralKind::Reference) return std::nullopt;
  return literal.value;
}

std::optional<u32> LiteralOf(const SCInst* declaration, u32 channel) {
  if (!declaration || channel >= kNumChannels || !declaration->IsDeclChannelSet(channel)) return std::nullopt;
  return ValueOf(declaration->Literal().components[channel]);
}

// The value that `channel` of `source` holds when it is a literal, read as it stands or through one move of it.
std::optional<u32> KnownValueOf(const Context& context, const SCIlSource& source, u32 channel) {
  if (source.IsImmediate()) return source.HasModifier() ? std::nullopt : ValueOf(source.literal);
  if (source.regType == RegType::Literal && !source.symbol) {
    const PooledLiteral* const declared = context.unit.declaredLiterals.Find(source.regNum);
    const u32 read = source.swizzle[channel];
    if (!declared || source.HasModifier() || read >= kNumChannels) return std::nullopt;
    return LiteralOf(declared->def, declared->swizzle[read]);
  }
  const SCIlSymbol* const registers =
      source.symbol ? source.symbol : context.unit.symbols.Find(source.regType, source.regNum);
  const u32 read = source.swizzle[channel];
  if (!registers || source.neg || source.abs || read >= kNumChannels) return std::nullopt;
  const SCInst* const first = registers->GetFirstDef();
  if (first && first->IsLiteral()) return LiteralOf(first, read);
  const SCInst* const writer = ReachingWriterOf(context, *registers, read);
  if (!writer || !writer->IsForwardableMove()) return std::nullopt;
  const SCIlSymbol* const moved = writer->GetOperandSymbol(1);
  return moved ? LiteralOf(moved->GetFirstDef(), writer->GetSwizzle(1)[read]) : std::nullopt;
}

// Where a store writes: a base register channel, and a literal byte offset from it.
struct StorePlace {
  const SCIlSymbol* base;
  u32 baseChannel;
  u32 offset;
};

// The address's x names the base through a move, and its y the offset through a move of a declared literal.
std::optional<StorePlace> PlaceOf(const Context& context, const SCIlSource& address) {
  const SCIlSymbol* const registers =
      address.symbol ? address.symbol : context.unit.symbols.Find(address.regType, address.regNum);
  const u32 a0 = address.swizzle[kX], a1 = address.swizzle[kY];
  if (!registers || a0 >= kNumChannels || a1 >= kNumChannels) return std::nullopt;
  const SCInst* const d0 = WriterOf(context, *registers, a0);
  const SCInst* const d1 = WriterOf(context, *registers, a1);
  if (!d0 || !d1 || !d0->IsForwardableMove() || !d1->IsForwardableMove()) return std::nullopt;
  // A later write of the block would give the address another base or offset than the first writer names.
  if (d0 != ReachingWriterOf(context, *registers, a0) || d1 != ReachingWriterOf(context, *registers, a1)) {
    return std::nullopt;
  }
  const SCIlSymbol* const base = d0->GetOperandSymbol(1);
  const SCIlSymbol* const offsetSource = d1->GetOperandSymbol(1);
  const SCInst* const declaration = offsetSource ? offsetSource->GetFirstDef() : nullptr;
  const u32 c = d1->GetSwizzle(1)[a1];
  if (!base || !declaration || !declaration->IsLiteral() || c >= kNumChannels || !declaration->IsDeclChannelSet(c)) {
    return std::nullopt;
  }
  return StorePlace{base, d0->GetSwizzle(1)[a0], declaration->Literal().components[c].value};
}

// The channels of `stored` moved up by `shift`, if all of them stay in the register and none is in `taken`.
std::optional<ChannelSet> Shifted(ChannelSet stored, u32 shift, ChannelSet taken) {
  ChannelSet moved;
  for (const u32 channel : stored) {
    if (channel + shift >= kNumChannels || taken.Has(channel + shift)) return std::nullopt;
    moved.Set(channel + shift, true);
  }
  return moved;
}

// The operands of a store that is about to be made. Its channels are the dwords from its address's byte on, until
// they are placed: then each channel is a dword of the element, as the memory writes them.
struct StoreOperands {
  ChannelSet stored;
  SCIlSource data;
  SCIlSource address;
  bool placed = false;
};

// `data` with the value of each channel of `stored` read into the channel `shift` above it.
SCIlSource Spread(const SCIlSource& data, ChannelSet stored, u32 shift) {
  Swizzle spread = Swizzle::Unused();
  for (const u32 channel : stored) spread.Set(channel + shift, data.swizzle[channel]);
  SCIlSource moved = data;
  moved.swizzle = spread;
  return moved;
}

SCIlSource SourceOf(const SCInst& inst, u32 k) {
  SCIlSource source(inst.GetOperandSymbol(k), inst.GetSwizzle(k));
  source.neg = inst.Operand(k).neg;
  source.abs = inst.Operand(k).abs;
  return source;
}

// How many channels up the last store takes the new store's: the dword of its byte in the element, where the last
// store's channels are placed there; by dword, its distance from the last store's first dword.
u32 JoinShift(const SCIlStoreCombining& state, const StorePlace& place, bool dwordUnits) {
  return (dwordUnits ? place.offset - state.offset : place.offset) / kDwordBytes;
}

// The bytes of a structured view's element before which an access of `channels` starts, if it lies in the element.
u32 ElementLimit(const Context& context, ChannelSet channels) {
  const u32 elementBytes = NamedViewOf(context)->description.stride * kDwordBytes;
  const u32 reached = kDwordBytes * channels.Last();
  return elementBytes > reached ? elementBytes - reached : 0;
}

// Whether the last store can take the new one's channels: one base, the new dwords just past or among the last
// store's and not yet written, and neither the base nor the last store's data changed since.
std::optional<ChannelSet> JoinedChannels(const Context& context, const SCIlStoreCombining& state,
                                         const StorePlace& place, ChannelSet stored, bool dwordUnits) {
  const SCInst* const last = state.last;
  if (!last || last->Block() != context.currentBlock || place.offset % kDwordBytes != 0) return std::nullopt;
  if (place.offset < state.offset || place.offset - state.offset >= kJoinDistance) return std::nullopt;
  // The last store may lie at a byte that is no dword: a store a whole number of dwords from it can join.
  if ((place.offset - state.offset) % kDwordBytes != 0) return std::nullopt;
  if (place.base != state.base || place.baseChannel != state.baseChannel) return std::nullopt;
  if (place.base->Defs().size() > 1 && WrittenAfter(context, *last, place.base, place.baseChannel)) return std::nullopt;
  const SCIlSymbol* const lastData = last->GetOperandSymbol(1);
  if (lastData && lastData->Defs().size() > 1) {
    for (const u32 channel : last->GetSwizzle(1).ChannelsRead(last->WrittenChannels())) {
      if (WrittenAfter(context, *last, lastData, channel)) return std::nullopt;
    }
  }
  return Shifted(stored, JoinShift(state, place, dwordUnits), last->WrittenChannels());
}

// Under the bounds check, an index at or past the limit that the driver keeps in its buffer becomes -16, which no view
// holds, so that the access is dropped; a store then joins no other.
bool ChecksBounds(const Context& context) {
  return context.Has(Option::EnableUavBoundsCheckInShader) && !context.compiler.shader.allowsRefactoring;
}

// Lets the store about to be made do the state's last store too, which goes: a temporary gathers both stores' data.
// The state then describes the new store, or is cleared.
void JoinStore(Context& context, SCIlStoreCombining& state, StoreOperands& store, bool dwordUnits) {
  if (ChecksBounds(context)) state = {};
  const std::optional<StorePlace> place = store.stored == kAllChannels ? std::nullopt : PlaceOf(context, store.address);
  // By dword, a store past its element goes nowhere: it joins nothing, and none joins it.
  if (!place || (dwordUnits && place->offset >= ElementLimit(context, store.stored))) {
    state = {};
    return;
  }
  const std::optional<ChannelSet> moved = JoinedChannels(context, state, *place, store.stored, dwordUnits);
  if (!moved || KnownValueOf(context, store.address, kY) != place->offset) {
    state = {.last = nullptr, .base = place->base, .baseChannel = place->baseChannel, .offset = place->offset};
    return;
  }
  SCInst* const last = state.last;
  SCIlSymbol* const joined = context.NewTemp();
  context.Emit(IrOp::Mov, {joined, kAllChannels}, {SourceOf(*last, 1)});
  context.Emit(IrOp::Mov, {joined, *moved}, {Spread(store.data, store.stored, JoinShift(state, *place, dwordUnits))});
  store = {.stored = last->WrittenChannels() | *moved,
           .data = SCIlSource(joined),
           .address = SourceOf(*last, 2),
           .placed = true};
  context.unit.EraseInstFromSet(last);
  last->Block()->EraseInst(last);
  state.last = nullptr;
  if (store.stored == kAllChannels) state = {};
}

// Whether the memory can stand for the access's view, the unit's first, and so whether it addresses the view by
// dword: a raw view, or one whose elements are not four dwords.
bool CheckTheView(Context& context) {
  const il::Opcode opcode = context.inst.Op();
  const std::optional<SCIlNamedView> view = NamedViewOf(context);
  if (!view) FailUnaddressable(context, "a view that a descriptor names");
  // A bound access names its view by the index of the view in its range.
  std::optional<u32> index = 0u;
  if (view->isBound) index = KnownValueOf(context, DecodeSrcOperand(context, context.inst.sourceCount - 1), kX);
  if (!index) FailUnaddressable(context, "a view chosen through an index");
  const SCIlMemoryView named{.number = view->number, .index = *index};
  std::optional<SCIlMemoryView>& memoryView = context.resources.earlierMemoryView;
  if (memoryView && *memoryView != named) FailUnaddressable(context, "a second view");
  memoryView = named;
  if (opcode == UavRawLoad || opcode == UavRawStore) return true;
  return view->description.kind != ResourceKind::Structured || view->description.stride != kMemoryElementDwords;
}

// `address` at or past `limit`, which it compares as an unsigned number, reaches no view.
SCIlSource PastEveryViewFrom(Context& context, const SCIlSource& address, const SCIlSource& value,
                             const SCIlSource& limit) {
  SCIlSymbol* const guarded = context.Compute(IrOp::Mov, kAllChannels, {address});
  const SCIlSource isPast = context.ComputeScalar(IrOp::UGe, {value, limit});
  context.Emit(IrOp::Select, {guarded, kChannelsX}, {isPast, {guarded, kXXXX}, IntLiteral(kPastEveryView)});
  return {guarded, Swizzle::Identity()};
}

// The dword that an access of `channels` addresses: a raw view's byte over four, or a structured view's element times
// its stride in dwords and the byte inside it over four. A structured access that does not lie in its element reaches
// no view, so that it is dropped, where it would reach the next element.
SCIlSource DwordAddressOf(Context& context, const SCIlSource& address, ChannelSet channels) {
  const il::Opcode opcode = context.inst.Op();
  SCIlSource byte = address;
  byte.swizzle = Swizzle::Replicate(address.swizzle[opcode == UavRawLoad || opcode == UavRawStore ? kX : kY]);
  const SCIlSource dword = context.ComputeScalar(IrOp::UShr, {byte, IntLiteral(kDwordShift)});
  if (opcode == UavRawLoad || opcode == UavRawStore) return dword;
  SCIlSource element = address;
  element.swizzle = Swizzle::Replicate(address.swizzle[kX]);
  const u32 stride = NamedViewOf(context)->description.stride;
  const SCIlSource start = context.ComputeScalar(IrOp::IMul, {element, IntLiteral(stride)});
  const SCIlSource at = context.ComputeScalar(IrOp::IAdd, {start, dword});
  // The last byte that the access reaches is inside the element.
  const u32 limit = ElementLimit(context, channels);
  const std::optional<u32> known = KnownValueOf(context, address, kY);
  if (known && *known < limit) return at;
  if (known) return IntLiteral(kPastEveryView);
  return PastEveryViewFrom(context, at, byte, IntLiteral(limit));
}

SCInst* MarkDwordUnits(SCInst* access, bool dwordUnits) {
  access->Memory().dwordUnits = dwordUnits;
  return access;
}

// A structured address is an element in x and a byte inside it in y, which the memory's index has no place for: a
// load by element reads the element from its first dword.
bool LoadsTheElement(const Context& context, const SCIlSource& address) {
  return KnownValueOf(context, address, kY) == 0u;
}

// A store at a known dword of its element writes the channels of that dword on, as long as they stay in the element.
// Whether it could be placed so.
bool PlaceInTheElement(const Context& context, StoreOperands& store) {
  if (store.placed) return true;
  const std::optional<u32> byte = KnownValueOf(context, store.address, kY);
  const std::optional<ChannelSet> placed =
      byte && *byte % kDwordBytes == 0 ? Shifted(store.stored, *byte / kDwordBytes, {}) : std::nullopt;
  if (!placed) return false;
  store.data = Spread(store.data, store.stored, *byte / kDwordBytes);
  store.stored = *placed;
  store.placed = true;
  return true;
}

SCIlSource GuardAddress(Context& context, const SCIlSource& address) {
  if (!ChecksBounds(context)) return address;
  SCIlSymbol* const limit = context.NewTemp();
  context.Append(
      context.NewCbLoadInst({limit, kChannelsX}, context.StageTarget().GetAddressLimitConstBuffer(), IntLiteral(0)));
  SCIlSymbol* const guarded = context.Compute(IrOp::Mov, kAllChannels, {address});
  const SCIlSource isPast = context.ComputeScalar(IrOp::UGe, {{guarded, kXXXX}, {limit, kXXXX}});
  context.Emit(IrOp::Select, {guarded, kChannelsX}, {isPast, {guarded, kXXXX}, IntLiteral(kPastEveryView)});
  return {guarded, Swizzle::Identity()};
}

// An access that its element cannot hold, at a byte that is not known or past the element's first dword or end, goes
// by dword.
void TranslateLoad(Context& context) {
  const bool byDword = CheckTheView(context);
  SCIlSource address = DecodeSrcOperand(context, kAddress);
  const bool dwordUnits = byDword || !LoadsTheElement(context, address);
  if (dwordUnits) address = DwordAddressOf(context, address, WriteMaskOf(*context.inst.destination));
  address = GuardAddress(context, address);
  SCInst* const load =
      context.Emit(IrOp::LoadArray, DecodeDstOperand(context, IrOp::LoadArray), {Memory(context), address});
  context.MarkIfPrecise(MarkDwordUnits(load, dwordUnits));
  // A store joined past the load would move the last store's write after it, where the load reads the memory before.
  context.resources.storeCombining = {};
}

void TranslateStore(Context& context) {
  bool dwordUnits = CheckTheView(context);
  StoreOperands operands{.stored = WriteMaskOf(*context.inst.destination),
                         .data = DecodeSrcOperand(context, kData),
                         .address = DecodeSrcOperand(context, kAddress)};
  SCIlStoreCombining& state = context.resources.storeCombining;
  // Structured stores join, whatever their view's stride. A store by dword writes its channels to the dwords from
  // its own on, so it has nothing to place; a joined one has the last store's address already.
  const bool joins = context.inst.Op() == UavStructuredStore;
  if (joins) {
    JoinStore(context, state, operands, dwordUnits);
  } else {
    state = {};
  }
  if (!dwordUnits && !PlaceInTheElement(context, operands)) {
    // What the state describes is by element; this store joins nothing, and none joins it.
    state = {};
    dwordUnits = true;
  }
  if (dwordUnits && !operands.placed) {
    operands.address = DwordAddressOf(context, operands.address, operands.stored);
    operands.placed = true;
  }
  operands.address = GuardAddress(context, operands.address);
  const SCIlDest memory(context.Symbol(RegType::Global, 0), operands.stored);
  SCInst* const store = NewIlInst(context.unit, IrOp::StoreArray, memory, std::array{operands.data, operands.address});
  MarkDwordUnits(store, dwordUnits);
  store->Set(InstFlag::Root);
  context.unit.FindOrAddInst(store);
  context.Append(context.MarkIfPrecise(store));
  // A store that was neither joined nor whole waits for the next one.
  if (joins && state.base && !state.last && operands.stored != kAllChannels) state.last = store;
}

}  // namespace

void TranslateEarliestResourceOp(Context& context) {
  switch (context.inst.Op()) {
    case UavRawLoad:
    case UavStructuredLoad: return TranslateLoad(context);
    case UavRawStore:
    case UavStructuredStore: return TranslateStore(context);
    // Typed accesses and atomics have no form on these chips; leaving them out would lose what they write.
    default:
      context.compiler.Fail(SCError::Unsupported, std::string(il::GetInfo(context.inst.Op()).name) +
                                                      " has no form on the earlier generations");
  }
}

}  // namespace qor::sc
