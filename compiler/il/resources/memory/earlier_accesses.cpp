// The earlier generations reach views through one memory, register 0 of type G: a load is one array load, a store one
// array store. One-dword stores of a structured view that write neighbouring dwords from one base, one after the
// other in a block, become one store of several channels. No other view access has a form on these chips.
#include <string>

#include "common/il/controls.h"
#include "compiler/cfg/block.h"
#include "compiler/cfg/shader_unit.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/symbols/symbol.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/operands.h"
#include "compiler/ir/inst.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

constexpr u32 kAddress = 0, kData = 1;  // Among the sources in QORIL.
constexpr u32 kDwordBytes = 4;
// Stores closer than this, in bytes, may join.
constexpr u32 kJoinDistance = 13;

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

// The operands of a store that is about to be made.
struct StoreOperands {
  ChannelSet stored;
  SCIlSource data;
  SCIlSource address;
};

SCIlSource SourceOf(const SCInst& inst, u32 k) {
  SCIlSource source(inst.GetOperandSymbol(k), inst.GetSwizzle(k));
  source.neg = inst.Operand(k).neg;
  source.abs = inst.Operand(k).abs;
  return source;
}

// Whether the last store can take the new one's channels: one base, the new dwords just past or among the last
// store's and not yet written, and neither the base nor the last store's data changed since.
std::optional<ChannelSet> JoinedChannels(const Context& context, const SCIlStoreCombining& state,
                                         const StorePlace& place, ChannelSet stored) {
  const SCInst* const last = state.last;
  if (!last || last->Block() != context.currentBlock || place.offset % kDwordBytes != 0) return std::nullopt;
  if (place.offset < state.offset || place.offset - state.offset >= kJoinDistance) return std::nullopt;
  if (place.base != state.base || place.baseChannel != state.baseChannel) return std::nullopt;
  if (place.base->Defs().size() > 1 && WrittenAfter(context, *last, place.base, place.baseChannel)) return std::nullopt;
  const SCIlSymbol* const lastData = last->GetOperandSymbol(1);
  if (lastData && lastData->Defs().size() > 1) {
    for (const u32 channel : last->GetSwizzle(1).ChannelsRead(last->WrittenChannels())) {
      if (WrittenAfter(context, *last, lastData, channel)) return std::nullopt;
    }
  }
  return Shifted(stored, (place.offset - state.offset) / kDwordBytes, last->WrittenChannels());
}

// Lets the store about to be made do the state's last store too, which goes: a temporary gathers both stores' data.
// The state then describes the new store, or is cleared.
void JoinStore(Context& context, SCIlStoreCombining& state, StoreOperands& store) {
  if (context.Has(Option::EnableUavBoundsCheckInShader) && !context.unit.Has(UnitFlag::RefactoringAllowed)) state = {};
  const std::optional<StorePlace> place = store.stored == kAllChannels ? std::nullopt : PlaceOf(context, store.address);
  if (!place) {
    state = {};
    return;
  }
  const std::optional<ChannelSet> moved = JoinedChannels(context, state, *place, store.stored);
  if (!moved) {
    state = {.last = nullptr, .base = place->base, .baseChannel = place->baseChannel, .offset = place->offset};
    return;
  }
  SCInst* const last = state.last;
  const u32 shift = (place->offset - state.offset) / kDwordBytes;
  SCIlSymbol* const joined = context.NewTemp();
  context.Emit(IrOp::Mov, {joined, kAllChannels}, {SourceOf(*last, 1)});
  Swizzle spread = Swizzle::Unused();
  for (const u32 channel : store.stored) spread.Set(channel + shift, store.data.swizzle[channel]);
  SCIlSource data = store.data;
  data.swizzle = spread;
  context.Emit(IrOp::Mov, {joined, *moved}, {data});
  store = {.stored = last->WrittenChannels() | *moved, .data = SCIlSource(joined), .address = SourceOf(*last, 2)};
  context.unit.RemoveRoot(last);
  last->Block()->EraseInst(last);
  state.last = nullptr;
  if (store.stored == kAllChannels) state = {};
}

void TranslateLoad(Context& context) {
  const SCIlSource address = DecodeSrcOperand(context, kAddress);
  context.MarkIfPrecise(
      context.Emit(IrOp::LoadArray, DecodeDstOperand(context, IrOp::LoadArray), {Memory(context), address}));
  if (context.inst.Op() == UavStructuredLoad) context.resources.storeCombining = {};
}

void TranslateStore(Context& context) {
  StoreOperands operands{.stored = WriteMaskOf(*context.inst.destination),
                         .data = DecodeSrcOperand(context, kData),
                         .address = DecodeSrcOperand(context, kAddress)};
  SCIlStoreCombining& state = context.resources.storeCombining;
  const bool joins = context.inst.Op() == UavStructuredStore;
  if (joins) JoinStore(context, state, operands);
  const SCIlDest memory(context.Symbol(RegType::Global, 0), operands.stored);
  SCInst* const store = NewIlInst(context.unit, IrOp::StoreArray, memory, std::array{operands.data, operands.address});
  store->Set(InstFlag::Root);
  context.unit.AddRoot(store);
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
