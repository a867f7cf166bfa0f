// The combining of neighbouring accesses of one unordered-access view.
//
// A raw view is addressed in bytes, and a load that writes channel c reads the dword c places past its address, as a
// store's position p writes the dword p places past its own. Two single-channel accesses therefore reach neighbouring
// dwords when their addresses, plus four bytes for each channel, lie one dword apart.
#include "compiler/middle/resource_combining.h"

#include <algorithm>

#include "compiler/core/bit_vector.h"

#include "compiler/cfg/memory_pairing.h"
#include "compiler/core/sort.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kViewSrc = 1, kAddressSrc = 2;
// A store's data, and the store before it in memory order as its previous value.
constexpr u32 kDataSrc = 1, kStoreSrcs = 3;
constexpr u32 kMaxGroupSize = kNumChannels;
constexpr i32 kDwordBytes = sizeof(u32);
// The widest step between the dwords of one combined store.
constexpr i32 kMaxStoreStep = 1023;

// One channel of one access. Among loads a smaller chain position is an earlier load, among stores a later store.
struct CombineEntry {
  SCInst* access = nullptr;
  u32 channel = 0;
  i32 offset = 0;
  i32 chainPosition = 0;
};

// Ascending offset; of two at one offset, the later access first.
bool CompareCombineEntries(const CombineEntry& a, const CombineEntry& b) {
  if (a.offset != b.offset) return a.offset < b.offset;
  return a.chainPosition > b.chainPosition;
}

// A uniform or second-kind view of the unit's table, addressed in bytes, that the arena does not reach through.
bool IsUsableView(const SCInst* access, const SCShaderUnit& unit) {
  const i32 slot = access->GetResourceSlot();
  if (slot < 0 || u32(slot) >= unit.uavs.size() || access->HasInlineResource()) return false;
  const SCResourceRecord& view = unit.uavs[u32(slot)];
  const bool combinesStorage = view.storage == ResourceStorage::Uniform || view.storage == ResourceStorage::Storage2;
  return combinesStorage && !view.marked && view.kind == ResourceKind::Raw &&
         access->GetResourceCoordMask() == kChannelsX;
}

// The channel that a load fills, when it fills exactly one and reads it where its address says.
i32 SingleLoadedChannel(const SCInst* load) {
  const i32 channel = load->mask.SingleChannel();
  if (channel < 0 || load->HasExtraSrc() || load->numSrcs != kAddressSrc || load->ReturnsStatus()) return -1;
  if (load->HasResultSwizzle() && load->GetResultSwizzle()[u32(channel)] != u32(channel)) return -1;
  return channel;
}

bool StartsLoadCombine(const SCInst* inst, const SCShaderUnit& unit) {
  return inst->IsLive() && inst->Is(IrOp::UavLoad) && IsUsableView(inst, unit) && SingleLoadedChannel(inst) >= 0;
}

// A literal address has no base; any other must have the base of the first access.
bool HasSameAddressForm(const SCAddress& first, const SCAddress& other) { return first.HasSameBase(other); }

CombineEntry EntryOf(SCInst* load, const SCAddress& address, i32 chainPosition) {
  const u32 channel = u32(SingleLoadedChannel(load));
  return {load, channel, i32(address.offset) + i32(channel) * kDwordBytes, chainPosition};
}

// Takes away the uses that the instruction's sources make, whether the unit keeps user lists or not.
void ReleaseSrcs(SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!def) continue;
    if (!inst->Unit().KeepsUses()) def->UncountUse();
    inst->SetSrcDef(k, nullptr);
  }
}

void SetSrcCounted(SCInst* to, u32 k, const SCInstOperand& src) {
  to->Operand(k) = src;
  to->Operand(k).def = nullptr;
  if (src.def) to->SetSrcDefCounted(k, src.def);
}

void CopySrcCounted(SCInst* to, u32 k, const SCInst* from, u32 j) { SetSrcCounted(to, k, from->Operand(j)); }

// The previous value of `inst`, whose channels at `kept` stay.
void SetPreviousCounted(SCInst* inst, SCInst* previous, Swizzle kept) {
  inst->Set(InstFlag::HasExtraSrc);
  SetSrcCounted(inst, ++inst->numSrcs, {.def = previous, .swizzle = kept});
  inst->SetOperandReg(inst->numSrcs, previous->DstType(), previous->Dst().regNum);
}

// The load now moves channel `channel` of `from` into the channel that it wrote; its own sources are released.
void TurnIntoMoveOf(SCInst* load, SCInst* from, u32 channel) {
  ReleaseSrcs(load);
  load->ChangeOpcode(IrOp::Mov);
  load->numSrcs = 1;
  Swizzle swizzle = Swizzle::Unused();
  swizzle.Set(u32(load->mask.SingleChannel()), channel);
  load->Operand(1) = {};
  load->SetSrcDefCounted(1, from);
  load->SetOperandReg(1, from->DstType(), from->Dst().regNum);
  load->SetSwizzle(1, swizzle);
}

// The address of the group's first dword, in `channel`, made before `where`. The base itself serves when it has the
// address in that channel already, unless `alwaysMake`.
SCInst* MakeGroupAddress(SCShaderUnit& unit, const SCAddress& address, i32 offset, SCInst* where, u32 channel = kX,
                         bool alwaysMake = false) {
  const SCInst* const base = address.base;
  if (base && offset == 0 && address.channel == channel && !alwaysMake) return const_cast<SCInst*>(base);
  const ChannelSet written = ChannelSet::Of(channel);
  SCInst* const value = SCCreateInst(unit, base && offset != 0 ? IrOp::IAdd : IrOp::Mov);
  value->SetDstToOwnTemp();
  value->mask = written;
  u32 k = 1;
  if (base) {
    value->SetSrcDefCounted(k, const_cast<SCInst*>(base));
    value->SetOperandReg(k, base->DstType(), base->Dst().regNum);
    value->SetSwizzle(k++, Swizzle::Replicate(address.channel).RestrictedTo(written));
  }
  if (!base || offset != 0) {
    value->SetSrcLiteralInt(k, u32(offset), u32(offset), u32(offset), u32(offset));
    value->SetSwizzle(k, Swizzle::Replicate(kX).RestrictedTo(written));
  }
  value->numSrcs = k;
  where->Block()->InsertBefore(where, value);
  return value;
}

// The group's loads, in dword order, become moves of one load of as many channels, placed before the earliest.
void RewriteLoadGroup(SCShaderUnit& unit, std::span<const CombineEntry> group, const SCAddress& address) {
  const CombineEntry& earliest = *std::ranges::min_element(
      group, [](const CombineEntry& a, const CombineEntry& b) { return a.chainPosition < b.chainPosition; });
  SCInst* const where = earliest.access;
  SCInst* const first = group.front().access;
  SCInst* const addressValue = MakeGroupAddress(unit, address, group.front().offset, where);

  SCInst* const wide = SCCreateInst(unit, IrOp::UavLoad);
  wide->Uav() = first->Uav();
  wide->SetResourceSlot(first->GetResourceSlot());
  wide->SetDstToOwnTemp();
  wide->mask = ChannelSet::FromBits((1u << group.size()) - 1);
  if (wide->HasResultSwizzle()) wide->SetResultSwizzle(Swizzle::Identity());
  CopySrcCounted(wide, kViewSrc, first, kViewSrc);
  wide->SetSrcDefCounted(kAddressSrc, addressValue);
  wide->SetOperandReg(kAddressSrc, addressValue->DstType(), addressValue->Dst().regNum);
  wide->SetSwizzle(kAddressSrc, Swizzle::Replicate(kX).RestrictedTo(wide->GetResourceCoordMask()));
  wide->numSrcs = kAddressSrc;
  where->Block()->InsertBefore(where, wide);

  for (u32 slot = 0; slot < group.size(); ++slot) TurnIntoMoveOf(group[slot].access, wide, slot);
}

// The wide access keeps the caching of the first; accesses that differ in it are not combined.
bool IsSameAccessVariant(const SCInst* a, const SCInst* b) {
  const UavPayload &first = a->Uav(), &second = b->Uav();
  return first.isCached == second.isCached && first.isCoherent == second.isCoherent &&
         first.isAligned == second.isAligned && first.hasHalfAddress == second.hasHalfAddress &&
         first.hasHalfData == second.hasHalfData;
}

// Neither reads nor writes memory or a resource.
bool IsPlainArithmetic(const SCInst* inst) {
  using enum OpTrait;
  if (!inst->Has(AluClass) || inst->IsUavAccess()) return false;
  return !inst->Has(MemAccess) && !inst->Has(MemoryLoad) && !inst->Has(TexResource) && !inst->Has(BufResource);
}

// The loads before `x` that may join it: up to the first instruction that is no plain arithmetic, or a load of
// another form. Returns where the visit goes on.
SCInst* CollectLoads(SCShaderUnit& unit, SCInst* x, const SCAddress& address, SCArenaVector<CombineEntry>& entries) {
  i32 chainPosition = 0;
  SCInst* inst = x->Prev();
  for (; inst && !inst->IsMarker(); inst = inst->Prev()) {
    const std::optional<SCAddress> other = StartsLoadCombine(inst, unit) ? SplitAddressOffset(inst) : std::nullopt;
    if (other && inst->GetResourceSlot() == x->GetResourceSlot() && HasSameAddressForm(address, *other) &&
        IsSameAccessVariant(inst, x)) {
      entries.push_back(EntryOf(inst, *other, --chainPosition));
      continue;
    }
    if (!IsPlainArithmetic(inst)) break;
  }
  return inst;
}

// Of two entries at one offset the later load reads what the earlier one did.
void MergeRepeatedOffsets(SCArenaVector<CombineEntry>& entries) {
  auto kept = entries.begin();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    const auto earlier = std::find_if(entry + 1, entries.end(),
                                      [&](const CombineEntry& other) { return other.offset == entry->offset; });
    if (earlier == entries.end()) {
      *kept++ = *entry;
      continue;
    }
    TurnIntoMoveOf(entry->access, earlier->access, earlier->channel);
  }
  entries.erase(kept, entries.end());
}

void CombineLoadsFrom(SCShaderUnit& unit, const SCAddress& address, SCArenaVector<CombineEntry>& entries) {
  SCStableSort(unit.Compiler().PassArena(), entries, CompareCombineEntries);
  MergeRepeatedOffsets(entries);
  for (size_t start = 0; start < entries.size();) {
    size_t end = start + 1;
    while (end < entries.size() && end - start < kMaxGroupSize &&
           entries[end].offset - entries[end - 1].offset == kDwordBytes) {
      ++end;
    }
    if (end - start > 1) RewriteLoadGroup(unit, std::span(entries).subspan(start, end - start), address);
    start = end;
  }
}

// ---- Stores

// The positions whose dwords a store writes.
ChannelSet StoredPositions(const SCInst* store) {
  return store->WrittenChannels() & store->GetSwizzle(kDataSrc).UsedPositions();
}

// A dword store of a combining view, with its data, its address and the store before it.
bool IsCombinableStore(const SCInst* inst, const SCShaderUnit& unit) {
  return inst->IsLive() && inst->Is(IrOp::UavStore) && inst->numSrcs == kStoreSrcs && inst->HasExtraSrc() &&
         inst->Uav().element == UavElement::Dword && !inst->Uav().returnsStatus && IsUsableView(inst, unit) &&
         !StoredPositions(inst).Empty();
}

// A store before x that x's combine may take in: it leaves a dword of its four alone, and only the next store follows
// it.
bool CombinableStoreInChain(const SCInst* inst, const SCInst* x, const SCShaderUnit& unit) {
  if (!IsCombinableStore(inst, unit) || inst->GetResourceSlot() != x->GetResourceSlot()) return false;
  if (StoredPositions(inst) == kAllChannels || !IsSameAccessVariant(inst, x)) return false;
  if (inst->Block() != x->Block() || inst->GetUseCount() != 1) return false;
  if (!unit.KeepsUses()) return true;
  return std::ranges::all_of(inst->users,
                             [](const SCInst* user) { return !user->IsLive() || user->Is(IrOp::UavStore); });
}

// The stores that one combine replaces, from x back to the earliest, and what the earliest follows.
struct StoreChain {
  SCInst* x = nullptr;
  SCAddress address;
  SCArenaVector<SCInst*> stores;
  SCInstOperand incoming;
};

void AddStoreEntries(SCInst* store, const SCAddress& address, i32 chainPosition, SCArenaVector<CombineEntry>& entries) {
  for (const u32 position : StoredPositions(store)) {
    entries.push_back({store, position, i32(address.offset) + i32(position) * kDwordBytes, chainPosition});
  }
}

// Starting at x, follows the stores that x's ordering source leads back to.
void CollectStoreChain(const SCShaderUnit& unit, StoreChain& chain, SCArenaVector<CombineEntry>& entries,
                       u32 firstNewId) {
  SCInst* store = chain.x;
  for (;;) {
    SCInst* const previous = store->GetExtraSrcDef();
    if (!previous || previous->Id() >= firstNewId || !CombinableStoreInChain(previous, chain.x, unit)) break;
    const std::optional<SCAddress> address = SplitAddressOffset(previous);
    if (!address || !HasSameAddressForm(chain.address, *address)) break;
    chain.stores.push_back(previous);
    AddStoreEntries(previous, *address, i32(chain.stores.size()), entries);
    store = previous;
  }
  chain.incoming = store->Operand(store->numSrcs);
}

// Of the stores to one dword only the latest counts.
void DropOverwrittenEntries(SCArenaVector<CombineEntry>& entries) {
  auto kept = entries.begin();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    if (entry + 1 != entries.end() && (entry + 1)->offset == entry->offset) continue;
    *kept++ = *entry;
  }
  entries.erase(kept, entries.end());
}

// Up to four entries in the dwords of one store, `step` dwords apart; a slot may stay empty.
struct StoreGroup {
  std::array<const CombineEntry*, kMaxGroupSize> slots{};
  i32 step = 1;

  ChannelSet Filled() const {
    ChannelSet filled;
    for (u32 slot = 0; slot < kMaxGroupSize; ++slot) filled.Set(slot, slots[slot] != nullptr);
    return filled;
  }
  i32 Latest() const {
    i32 latest = INT32_MAX;
    for (const CombineEntry* const entry : slots) latest = entry ? std::min(latest, entry->chainPosition) : latest;
    return latest;
  }
};

// How many dwords past a the entry b lies, or 0 when it is not a whole number past it.
i32 DwordsBetween(const CombineEntry& a, const CombineEntry& b) {
  const i64 bytes = i64(b.offset) - i64(a.offset);
  return bytes > 0 && bytes % kDwordBytes == 0 && bytes / kDwordBytes <= INT32_MAX ? i32(bytes / kDwordBytes) : 0;
}

// The group that starts at `first`, and how many entries it takes. With strided groups the first two entries may lie
// further apart, and a third entry half as far on halves the step. A store of dwords writes them one apart, so a
// group whose step stays wider is a group of one.
u32 FormStoreGroup(std::span<const CombineEntry> entries, bool strided, StoreGroup& group) {
  group = {};
  group.slots[0] = &entries[0];
  const i32 d = entries.size() > 1 ? DwordsBetween(entries[0], entries[1]) : 0;
  if (d == 0 || d > kMaxStoreStep || (d != 1 && !strided)) return 1;

  StoreGroup taken;
  taken.slots = {&entries[0], &entries[1], nullptr, nullptr};
  taken.step = d;
  u32 count = 2;
  const i32 next = entries.size() > 2 ? DwordsBetween(entries[1], entries[2]) : 0;
  if (next == d) {
    taken.slots[2] = &entries[2];
    count = 3;
    if (entries.size() > 3 && DwordsBetween(entries[2], entries[3]) == d) taken.slots[3] = &entries[count++];
  } else if (next != 0 && next == 2 * d) {
    taken.slots[3] = &entries[2];
    count = 3;
  } else if (next != 0 && 2 * next == d) {
    taken.slots = {&entries[0], nullptr, &entries[1], &entries[2]};
    taken.step = next;
    count = 3;
  }
  if (taken.step != 1) return 1;
  group = taken;
  return count;
}

// What the entry's store writes at its position, read at `slot`.
SCInstOperand StoredValue(const CombineEntry& entry, u32 slot) {
  SCInstOperand value = entry.access->Operand(kDataSrc);
  const u32 selector = value.swizzle[entry.channel];
  value.swizzle = Swizzle::Unused();
  value.swizzle.Set(slot, selector);
  return value;
}

// The group's data as one source. Where every slot takes the value of its own position of one source, that source
// serves; otherwise moves gather the values, one slot each.
// A source that is to carry the address in w as well can neither read w nor have modifiers.
SCInstOperand MakeGroupData(SCShaderUnit& unit, const StoreGroup& group, SCInst* where, bool addressInData) {
  const SCInstOperand& shared = group.slots[0]->access->Operand(kDataSrc);
  bool isShared = true;
  SCInstOperand data = shared;
  data.swizzle = Swizzle::Unused();
  for (u32 slot = 0; slot < kMaxGroupSize; ++slot) {
    const CombineEntry* const entry = group.slots[slot];
    if (!entry) continue;
    const SCInstOperand& src = entry->access->Operand(kDataSrc);
    isShared &= entry->channel == slot && src.def == shared.def && src.symbol == shared.symbol &&
                src.abs == shared.abs && src.neg == shared.neg && src.def;
    isShared &= !addressInData || (src.swizzle[entry->channel] != kW && !src.abs && !src.neg);
    data.swizzle.Set(slot, src.swizzle[entry->channel]);
  }
  if (isShared) return data;

  SCInst* previous = nullptr;
  Swizzle done = Swizzle::Unused();
  for (u32 slot = 0; slot < kMaxGroupSize; ++slot) {
    if (!group.slots[slot]) continue;
    SCInst* const move = SCCreateInst(unit, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->mask = ChannelSet::Of(slot);
    SetSrcCounted(move, 1, StoredValue(*group.slots[slot], slot));
    move->numSrcs = 1;
    if (previous) SetPreviousCounted(move, previous, done);
    where->Block()->InsertBefore(where, move);
    done.Set(slot, slot);
    previous = move;
  }
  return {.def = previous, .regNum = previous->Dst().regNum, .regType = previous->DstType(), .swizzle = done};
}

// A view of one dimension, or of none known, may take its address in w of the data, when the group is small.
bool TakesAddressInData(const SCShaderUnit& unit, const SCInst* x, const StoreGroup& group) {
  if (!unit.Compiler().IsOptionEnabled(Option::FetchAddressInW)) return false;
  const ResourceDimension dimension = unit.uavs[u32(x->GetResourceSlot())].dimension;
  const bool isLinear = dimension == ResourceDimension::Unknown || dimension == ResourceDimension::Tex1D ||
                        dimension == ResourceDimension::Tex1DArray;
  const ChannelSet filled = group.Filled();
  return isLinear && (filled == ChannelSet::Of(kX) || filled == ChannelSet::Of(kX, kY));
}

// Gives `store` the group's data and address; its ordering source is set later. A new store takes the destination
// and settings of the group's first; x keeps its own.
void FillGroupStore(SCInst* store, const StoreGroup& group, const SCInstOperand& data, bool addressInData,
                    SCInst* addressValue, bool isNew) {
  const SCInst* const first = group.slots[0]->access;
  ReleaseSrcs(store);
  for (const u32 k : store->Srcs()) store->Operand(k) = {};
  store->Clear(InstFlag::HasExtraSrc);
  store->SetOpcode(addressInData ? IrOp::Uav474 : IrOp::UavStore);
  if (isNew) {
    store->Uav() = first->Uav();
    store->SetResourceSlot(first->GetResourceSlot());
    store->Dst() = first->Dst();
  }
  store->Uav().element = UavElement::Dword;
  store->mask = group.Filled();
  store->numSrcs = 0;
  SetSrcCounted(store, ++store->numSrcs, data);
  if (!addressInData) {
    ++store->numSrcs;
    store->SetSrcDefCounted(store->numSrcs, addressValue);
    store->SetOperandReg(store->numSrcs, addressValue->DstType(), addressValue->Dst().regNum);
    store->SetSwizzle(store->numSrcs, Swizzle::Replicate(kX).RestrictedTo(store->GetResourceCoordMask()));
  }
}

// Makes the group's data, address and store before its latest store; x itself becomes the store of x's group.
SCInst* RewriteStoreGroup(SCShaderUnit& unit, const StoreChain& chain, const StoreGroup& group) {
  const i32 latest = group.Latest();
  SCInst* const where = latest == 0 ? chain.x : chain.stores[u32(latest) - 1];
  const bool addressInData = TakesAddressInData(unit, chain.x, group);
  SCInstOperand data = MakeGroupData(unit, group, where, addressInData);
  const i32 offset = group.slots[0]->offset;
  SCInst* addressValue = nullptr;
  if (addressInData) {
    // The address joins the data in w.
    addressValue = MakeGroupAddress(unit, chain.address, offset, where, kW, true);
    SetPreviousCounted(addressValue, data.def, data.swizzle);
    data = {.def = addressValue,
            .regNum = addressValue->Dst().regNum,
            .regType = addressValue->DstType(),
            .swizzle = data.swizzle};
    data.swizzle.Set(kW, kW);
  } else {
    addressValue = MakeGroupAddress(unit, chain.address, offset, where);
  }
  SCInst* const store = latest == 0 ? chain.x : SCCreateInst(unit, IrOp::UavStore);
  FillGroupStore(store, group, data, addressInData, addressValue, store != chain.x);
  if (store != chain.x) {
    where->Block()->InsertBefore(where, store);
    if (chain.x->Has(InstFlag::Root)) unit.FindOrAddInst(store);
  }
  return store;
}

// The new stores follow one another in the order of their groups' latest stores, the first what the chain followed.
void LinkStoreOrder(std::span<SCInst* const> stores, const StoreChain& chain) {
  const Swizzle order = chain.x->GetSwizzle(kStoreSrcs);
  for (u32 n = 0; n < stores.size(); ++n) {
    SCInst* const store = stores[n];
    store->Set(InstFlag::HasExtraSrc);
    ++store->numSrcs;
    if (n == 0) {
      SetSrcCounted(store, store->numSrcs, chain.incoming);
    } else {
      SetSrcCounted(store, store->numSrcs,
                    {.def = stores[n - 1], .regNum = stores[n - 1]->Dst().regNum, .regType = stores[n - 1]->DstType()});
    }
    store->SetSwizzle(store->numSrcs, order);
  }
}

void CombineStoreChain(SCShaderUnit& unit, StoreChain& chain, SCArenaVector<CombineEntry>& entries) {
  SCArena& arena = unit.Compiler().PassArena();
  SCStableSort(arena, entries, CompareCombineEntries);
  DropOverwrittenEntries(entries);
  SCArenaVector<std::pair<i32, SCInst*>> made(arena);
  const bool strided = unit.Compiler().IsOptionEnabled(Option::StridedFetchGroups);
  StoreGroup group;
  for (std::span<const CombineEntry> rest(entries); !rest.empty();) {
    rest = rest.subspan(FormStoreGroup(rest, strided, group));
    made.push_back({group.Latest(), RewriteStoreGroup(unit, chain, group)});
  }
  // x's group, which holds chain position 0, comes last.
  std::ranges::stable_sort(made, [](const auto& a, const auto& b) { return a.first > b.first; });
  SCArenaVector<SCInst*> stores(arena);
  for (const auto& [latest, store] : made) stores.push_back(store);
  // x's own entries outlast every other at their dwords, so its group is the last.
  assert(stores.back() == chain.x);
  LinkStoreOrder(stores, chain);
  for (SCInst* const store : chain.stores) {
    unit.EraseInstFromSet(store);
    store->DeleteIfUnused();
  }
}

}  // namespace

void CombineResourceStores(SCShaderUnit& unit) {
  if (!unit.Compiler().Attempt().combineResourceStores) return;
  const u32 firstNewId = unit.NumInstIds();
  SCArena& arena = unit.Compiler().PassArena();
  SCArenaVector<CombineEntry> entries(arena);
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* x = block->EndMarker()->Prev(); x && !x->IsMarker(); x = x->Prev()) {
      if (x->Id() >= firstNewId || !IsCombinableStore(x, unit)) continue;
      const std::optional<SCAddress> address = SplitAddressOffset(x);
      if (!address) continue;
      StoreChain chain{.x = x, .address = *address, .stores = SCArenaVector<SCInst*>(arena)};
      entries.clear();
      AddStoreEntries(x, *address, 0, entries);
      CollectStoreChain(unit, chain, entries, firstNewId);
      if (!chain.stores.empty()) CombineStoreChain(unit, chain, entries);
    }
  }
}

void CombineResourceLoads(SCShaderUnit& unit) {
  if (!unit.Compiler().Attempt().combineResourceLoads) return;
  SCArenaVector<CombineEntry> entries(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* x = block->EndMarker()->Prev(); x && !x->IsMarker();) {
      const std::optional<SCAddress> address = StartsLoadCombine(x, unit) ? SplitAddressOffset(x) : std::nullopt;
      if (!address) {
        x = x->Prev();
        continue;
      }
      entries.clear();
      entries.push_back(EntryOf(x, *address, 0));
      SCInst* const resume = CollectLoads(unit, x, *address, entries);
      const bool collected = entries.size() > 1;
      SCInst* const before = x->Prev();
      if (collected) CombineLoadsFrom(unit, *address, entries);
      x = collected ? resume : before;
    }
  }
}

}  // namespace qor::sc
