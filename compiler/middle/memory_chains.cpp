// The shortening of memory-state chains.
//
// Every store of an array or of LDS yields the memory's new state and reads the one before it as its previous value;
// a load names the state it reads. A load therefore reads the same whichever state it names, as long as the stores
// between write neither its address nor the channels it reads; and a store may take over an earlier store's write to
// its own address when nothing reads the state in between. Where an address counts dwords, each channel a dword on
// from it, accesses meet where their dwords do, whatever their addresses and channels.
#include "compiler/middle/memory_chains.h"

#include "compiler/core/hash_table.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/register_writes.h"

namespace qor::sc {
namespace {

// Of loads with the memory-load trait, and of the stores but LdsWrite; LdsWrite and the LDS reads have them the other
// way round.
constexpr u32 kMemorySrc = 1, kAddressSrc = 2, kDataSrc = 1;
constexpr u32 kLdsAddressSrc = 1, kLdsMemorySrc = 2, kLdsWriteDataSrc = 2;

bool IsChainStore(const SCInst* inst) {
  return inst->Info().category == OpCategory::MemoryStore || inst->Is(IrOp::LdsWrite);
}

bool IsChainLoad(const SCInst* inst) { return inst->Has(OpTrait::MemoryLoad) || inst->Has(OpTrait::LdsRead); }

bool IsLds(const SCInst* inst) { return inst->Is(IrOp::LdsWrite) || inst->Has(OpTrait::LdsRead); }

u32 AddressSrcOf(const SCInst* inst) { return IsLds(inst) ? kLdsAddressSrc : kAddressSrc; }
u32 DataSrcOf(const SCInst* store) { return store->Is(IrOp::LdsWrite) ? kLdsWriteDataSrc : kDataSrc; }
u32 MemorySrcOf(const SCInst* load) { return IsLds(load) ? kLdsMemorySrc : kMemorySrc; }

// The state a store follows; none for anything else.
SCInst* PreviousState(const SCInst* inst) { return IsChainStore(inst) ? inst->GetExtraSrcDef() : nullptr; }

// Where the clients leave global memory to no strict order, its accesses keep their chains.
bool IsLeftAlone(const SCInst* inst) {
  const SCShaderUnit& unit = inst->Unit();
  // The option, whose name comes from its other use, hands the choice to the unit.
  const bool isStrict =
      !unit.Compiler().IsOptionEnabled(Option::EnableUavBoundsCheckInShader) || unit.Has(UnitFlag::StrictGlobalOrder);
  if (isStrict) return false;
  if (inst->Has(OpTrait::MemoryLoad)) return inst->GetSrcType(kMemorySrc) == RegType::Global;
  return inst->Info().category == OpCategory::MemoryStore && inst->DstType() == RegType::Global;
}

// The address, when it is a literal: the channel of it that the access reads.
std::optional<u32> ConstantAddress(const SCInst* access) {
  const u32 k = AddressSrcOf(access);
  const SCInst* const def = access->GetSrcDef(k);
  const u32 channel = access->GetSwizzle(k)[kX];
  if (!def || access->HasSrcModifier(k) || !def->IsDeclChannelSet(channel)) return std::nullopt;
  return def->Literal().components[channel].value;
}

// The same definition read in the same channel: equal at run time.
bool HasSameAddress(const SCInst* a, const SCInst* b) {
  const u32 j = AddressSrcOf(a), k = AddressSrcOf(b);
  return a->GetSrcDef(j) == b->GetSrcDef(k) && a->GetSwizzle(j)[kX] == b->GetSwizzle(k)[kX] && !a->HasSrcModifier(j) &&
         !b->HasSrcModifier(k);
}

// Two addresses that can never be equal.
bool HasOtherConstantAddress(const SCInst* a, const SCInst* b) {
  const std::optional<u32> first = ConstantAddress(a), second = ConstantAddress(b);
  return first && second && *first != *second;
}

// Global memory whose address counts single dwords, channel c reaching the dword c past it: accesses at different
// addresses can then meet, where otherwise each address is an element of its own.
bool CountsDwords(const SCInst* access) {
  return access->Is(IrOp::LoadArray, IrOp::StoreArray) && access->Memory().dwordUnits;
}

// Whether channels `aChannels` of `a` and `bChannels` of `b` may reach one place of memory.
bool MayMeet(const SCInst* a, ChannelSet aChannels, const SCInst* b, ChannelSet bChannels) {
  if (!CountsDwords(a) && !CountsDwords(b)) return !(aChannels & bChannels).Empty() && !HasOtherConstantAddress(a, b);
  if (HasSameAddress(a, b)) return !(aChannels & bChannels).Empty();
  const std::optional<u32> first = ConstantAddress(a), second = ConstantAddress(b);
  if (!first || !second) return true;
  for (const u32 c : aChannels) {
    for (const u32 d : bChannels) {
      if (u64{*first} + c == u64{*second} + d) return true;
    }
  }
  return false;
}

// Source k reads `def` in place of what it read.
void RepointSrc(SCInst* inst, u32 k, SCInst* def) {
  if (SCInst* const old = inst->GetSrcDef(k); old && !inst->Unit().KeepsUses()) old->UncountUse();
  inst->SetSrcDefCounted(k, def);
  inst->SetOperandReg(k, def->DstType(), def->Dst().regNum);
}

// ---- Loads

// Follows the states back from the load's while the stores met cannot have written what the load reads. Null when
// the chain leads to something else than a store or a phi.
SCInst* EarliestEqualState(const SCInst* load, ChannelSet read, SCArenaVector<SCInst*>& passed) {
  for (SCInst* state = load->GetSrcDef(MemorySrcOf(load)); state; state = PreviousState(state)) {
    // The states a phi merges are not followed.
    if (state->IsPhi()) return state;
    if (!IsChainStore(state)) return nullptr;
    if (MayMeet(load, read, state, state->WrittenChannels())) return state;
    passed.push_back(state);
  }
  return nullptr;
}

void ShortenLoadChain(SCInst* load, ChannelSet read, SCArenaVector<SCInst*>& passed) {
  passed.clear();
  SCInst* const state = EarliestEqualState(load, read, passed);
  if (!state || state == load->GetSrcDef(MemorySrcOf(load))) return;
  RepointSrc(load, MemorySrcOf(load), state);
  for (SCInst* const store : passed) {
    const bool isArray = store->Info().category == OpCategory::MemoryStore && store->DstType() == RegType::Array;
    if (store->HasUses() || !isArray || store->Has(InstFlag::Root)) break;
    RemoveReleasingSrcs(store);
  }
}

// What the readers of a load read of it, over all of them.
struct LoadReads {
  ChannelSet channels;
  u32 reads = 0;
};

// A load may name an earlier state when none of the channels that any of its readers read can have been written
// since. Only readers whose own values are read count; a load with another reader keeps its state.
void ShortenLoadChains(SCShaderUnit& unit) {
  SCHashMap<SCInst*, LoadReads> reads(unit.Compiler().PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const user : block->Insts()) {
      if (!user->IsLive() || !user->HasUses()) continue;
      for (const u32 k : user->Srcs()) {
        SCInst* const load = user->GetSrcDef(k);
        if (!load || !load->IsLive() || !IsChainLoad(load) || IsLeftAlone(load)) continue;
        LoadReads& read = reads[load];
        read.channels |= user->GetSwizzle(k).ChannelsRead();
        ++read.reads;
      }
    }
  }
  SCArenaVector<SCInst*> passed(unit.Compiler().PassArena());
  for (const auto& [load, read] : reads) {
    if (read.reads == load->GetUseCount()) ShortenLoadChain(load, read.channels, passed);
  }
}

// ---- Stores

// The store that last writes each channel of the merged store, and the stores that it takes over.
struct StoreMerge {
  explicit StoreMerge(SCArena& arena) : merged(arena) {}

  std::array<SCInst*, kNumChannels> lastWriter{};
  ChannelSet written;
  SCArenaVector<SCInst*> merged;
};

// `front`, which followed `store`, now follows what `store` did.
void Bypass(SCInst* front, SCInst* store) { RepointSrc(front, front->numSrcs, PreviousState(store)); }

// The store no longer follows a state: nothing is to find it there.
void DetachPrevious(SCInst* store) {
  if (!store->Unit().KeepsUses()) store->GetExtraSrcDef()->UncountUse();
  store->RemoveExtraSrc();
}

// A store whose data has a definition, which moves can read, and whose state it follows.
bool IsMergeable(const SCInst* store) {
  return store->IsLive() && IsChainStore(store) && !IsLeftAlone(store) && store->GetExtraSrcDef() &&
         store->GetSrcDef(DataSrcOf(store));
}

bool MayJoin(const SCInst* store, const SCInst* last) {
  return IsMergeable(store) && store->GetUseCount() == 1 && store->Block() == last->Block() &&
         store->Opcode() == last->Opcode();
}

// Walks back from `last` over the stores to its address that only the next store follows, and over stores to other
// constant addresses.
void CollectMerge(SCInst* last, StoreMerge& merge) {
  for (const u32 channel : last->WrittenChannels()) merge.lastWriter[channel] = last;
  merge.written = last->WrittenChannels();
  const SCInst* reference = last;
  SCInst* front = last;
  for (SCInst* store = PreviousState(last); store && MayJoin(store, last);) {
    SCInst* const previous = PreviousState(store);
    if (!HasSameAddress(store, reference)) {
      // An address that might be the same at run time would see the later write too early, and so would a store
      // that reaches a dword of the reference's whose write may still move down past it.
      if (!HasOtherConstantAddress(store, reference) ||
          MayMeet(store, store->WrittenChannels(), reference, kAllChannels - merge.written)) {
        break;
      }
      front = store;
      store = previous;
      continue;
    }
    const ChannelSet fresh = store->WrittenChannels() - merge.written;
    merge.written |= store->WrittenChannels();
    if (fresh.Empty()) {
      Bypass(front, store);
      RemoveReleasingSrcs(store);
    } else if (store->Is(IrOp::LdsWrite)) {
      // A write of LDS stays where it is, and the stores before it are compared with it.
      reference = front = store;
    } else {
      store->mask = store->mask.RestrictedTo(fresh);
      for (const u32 channel : fresh) merge.lastWriter[channel] = store;
      Bypass(front, store);
      DetachPrevious(store);
      merge.merged.push_back(store);
    }
    store = previous;
  }
}

// One move for each store that still writes a channel, the later ones keeping what the earlier ones gathered; the
// last store reads them all in place.
void GatherData(SCShaderUnit& unit, SCInst* last, const StoreMerge& merge) {
  SCInst* previous = nullptr;
  Swizzle gathered = Swizzle::Unused();
  ChannelSet covered;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    SCInst* const writer = merge.lastWriter[channel];
    if (!writer || !(writer->WrittenChannels() & covered).Empty()) continue;
    SCInst* const move = SCCreateInst(unit, IrOp::Mov);
    move->SetDstToOwnTemp();
    move->mask = writer->mask;
    const u32 k = DataSrcOf(writer);
    move->SetOperandFrom(1, writer->Operand(k));
    move->SetOperandDef(1, nullptr);
    move->SetSrcDefCounted(1, writer->GetSrcDef(k));
    move->numSrcs = 1;
    if (previous) {
      move->AddExtraSrc(previous);
      if (!unit.KeepsUses()) previous->CountUse();
      move->SetSwizzle(move->numSrcs, gathered);
    }
    last->Block()->InsertBefore(last, move);
    for (const u32 written : writer->WrittenChannels()) gathered.Set(written, written);
    covered |= writer->WrittenChannels();
    previous = move;
  }
  const u32 k = DataSrcOf(last);
  last->mask = covered;
  RepointSrc(last, k, previous);
  SCInstOperand& data = last->Operand(k);
  data.symbol = nullptr;
  data.abs = data.neg = false;
  data.swizzle = gathered;
}

void MergeStores(SCShaderUnit& unit, SCInst* last) {
  StoreMerge merge(unit.Compiler().PassArena());
  CollectMerge(last, merge);
  if (merge.merged.empty()) return;
  GatherData(unit, last, merge);
  for (SCInst* const store : merge.merged) RemoveReleasingSrcs(store);
}

void MergeStoreChains(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* inst = block->EndMarker()->Prev(); inst && !inst->IsMarker(); inst = inst->Prev()) {
      if (IsMergeable(inst) && inst->HasUses()) MergeStores(unit, inst);
    }
  }
}

}  // namespace

void ShortenMemoryChains(SCShaderUnit& unit) {
  ShortenLoadChains(unit);
  MergeStoreChains(unit);
}

}  // namespace qor::sc
