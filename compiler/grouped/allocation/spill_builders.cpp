/*
 * Builds the instructions of spill code and repairs the two flags that adding or taking out an
 * instruction can upset: JoinNext, which chains a group's members, and GroupStart, which opens a
 * clause. New values get their register from NewSpillTemp before ReadDef wires them to a reader,
 * since ReadDef copies the register number. The walks over a group begin at GroupFirst and stop at
 * a member without JoinNext or before a marker. Recomputed copies are collected reader first and
 * linked in reverse, so that each source precedes what reads it.
 */
#include "compiler/grouped/allocation/spill_builders.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/cross_clause.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Loads and stores take the slot as an address of one component, read from its first channel.
constexpr Swizzle kFirstChannelOnly = Swizzle::IdentityOn(kChannelsX);

// Registers that the ranges numbering adds at a time, in multiples of the registers of a thread.
constexpr u32 kRangeTableGrowth = 10;

ChannelMask OneChannelMask(u32 channel) { return ChannelMask(ChannelSet::Of(channel)); }

void GiveTemp(SCInst* inst) { inst->SetOperandReg(0, RegType::Temp, i32(NewSpillTemp(inst->Unit()))); }

// A copy that reads what `inst` reads, into a temporary of its own.
SCInst* CloneIntoTemp(const SCInst* inst) {
  SCInst* const copy = inst->Clone();
  // The clone is one more reader of the same definitions, so their uses have to be counted for it
  // too.
  copy->AddSrcUses();
  GiveTemp(copy);
  // Passes mark what they visit with the stamp; the copy is visited by none so far.
  copy->passStamp = 0;
  return copy;
}

// The previous value of `inst` is `def`, which the new source reads at no channel.
void KeepPreviousValue(SCInst* inst, SCInst* def) {
  // Asked before the source is added, as only a new extra source gets the unused swizzle; one that
  // was there keeps its own. The extra source comes last, so numSrcs is its index: on a move with
  // one source it is source 2.
  const bool added = !inst->HasExtraSrc();
  inst->AddExtraSrc(def);
  if (def) inst->SetOperandReg(inst->numSrcs, def->DstType(), def->Dst().regNum);
  if (added) inst->SetSwizzle(inst->numSrcs, Swizzle::Unused());
}

bool IsConstantCacheDecl(const SCInst* def) {
  return def && IsDeclaration(*def) && (def->DstType() == RegType::Kc || def->DstType() == RegType::KcAl);
}

// Appends the reader's copy before the copies of its sources, an order that the caller relies on.
// The first call has depth 1, so a limit of 1 copies no sources, and a limit of 2 copies those of
// the first instruction but not theirs.
void FollowRematerialisedSources(u32 depth, SCInst* copy, SCArenaVector<SCInst*>& list) {
  if (i32(depth) >= copy->Unit().Compiler().limits.rematerializationDepth) return;
  for (u32 k = 1; k <= copy->GetNumSrcsBeforeExtra(); ++k) {
    SCInst* const def = copy->GetSrcDef(k);
    if (!def || !def->IsFlaggedTypeDst()) continue;
    // One channel decides which definition is copied: a source read as yyyy follows channel 1.
    // Channels that the clone does not write still come from `def`, which it keeps as its previous
    // value.
    const i32 channel = copy->GetSwizzle(k).FirstUsedSelector();
    if (channel < 0) continue;
    const ComponentDef source = FindComponentSource(def, u32(channel));
    if (!source.def) continue;
    SCInst* const clone = CloneIntoTemp(source.def);
    clone->Clear(InstFlag::TargetDstReg);
    KeepPreviousValue(clone, def);
    ReadDef(copy, k, clone, copy->GetSwizzle(k));
    list.push_back(clone);
    FollowRematerialisedSources(depth + 1, clone, list);
  }
}

}  // namespace

// Operand, swizzle and definition change together. The operand takes the register number that
// `def` has at this moment, so `def` needs its register first.
void ReadDef(SCInst* inst, u32 k, SCInst* def, Swizzle swizzle) {
  inst->SetOperandReg(k, def->DstType(), def->Dst().regNum);
  inst->SetSwizzle(k, swizzle);
  inst->SetSrcDef(k, def);
}

// A write to the scratch that spilling and local arrays keep: memory writes through a view share the opcode.
bool IsScratchStore(const SCInst& inst) { return inst.Is(IrOp::StoreArray) && inst.DstType() == RegType::Array; }

bool IsReload(const SCInst& inst) {
  return inst.Has(OpTrait::MemoryLoad) && !inst.Is(IrOp::LoadConstant) && inst.Has(InstFlag::Reload);
}

u32 NewSpillTemp(SCShaderUnit& unit) {
  ClassicUnitState& state = unit.classic;
  if (state.numbering != ClassicRegisterNumbering::Ranges) return NewTempRegister(unit);
  // The counter is raised first: with 5 temporaries and 128 hardware registers the new number is 6
  // + 128 = 134, and the register count becomes at least 135.
  const u32 number = ++state.temporaries + state.hardwareRegisters;
  SCArenaVector<i32>* const classes = state.registerClasses;
  if (classes && number >= classes->size()) {
    // Growing by a block saves a resize for each temporary. The remap table follows to the same
    // size, and new entries of both hold -1.
    const u32 grown = classes->size() + kRangeTableGrowth * SCTargetClassic::kRegistersPerThread;
    classes->resize(grown, -1);
    if (state.registerRemap) state.registerRemap->resize(grown, -1);
  }
  state.registerCount = std::max(state.registerCount, number + 1);
  return number;
}

bool HasFlaggedEntry(const SCInst* inst) {
  for (SCInst* member = GroupFirst(const_cast<SCInst*>(inst));; member = member->Next()) {
    // A flag on a removed member does not count, so a group flagged only there answers false.
    if (member->IsLive() && member->Has(InstFlag::GroupStart)) return true;
    if (!member->Has(InstFlag::JoinNext) || member->Next()->IsMarker()) return false;
  }
}

void MarkFirstFlaggedEntry(SCInst* inst) {
  bool marked = false;
  for (SCInst* member = GroupFirst(inst);; member = member->Next()) {
    // A removed member keeps its flag: it may come back.
    if (member->IsLive()) {
      // Sets the flag on the first live member and clears it on later ones: with A removed and B
      // and C live, B opens the clause and C does not.
      member->Set(InstFlag::GroupStart, !marked);
      marked = true;
    }
    if (!member->Has(InstFlag::JoinNext) || member->Next()->IsMarker()) return;
  }
}

void ClearFlaggedEntries(SCInst* inst) {
  for (SCInst* member = GroupFirst(inst);; member = member->Next()) {
    if (member->IsLive()) member->Clear(InstFlag::GroupStart);
    if (!member->Has(InstFlag::JoinNext) || member->Next()->IsMarker()) return;
  }
}

// Changes flags only: the instruction stays linked in its block, and the caller removes it.
void DetachFromGroupEnd(SCInst* inst) {
  if (inst->Has(InstFlag::JoinNext)) return;
  SCInst* const previous = inst->Prev();
  const bool opensClause = inst->Has(InstFlag::GroupStart);
  if (!previous->IsMarker() && previous->Has(InstFlag::JoinNext)) {
    previous->Clear(InstFlag::JoinNext);
    if (opensClause) {
      inst->Clear(InstFlag::GroupStart);
      previous->Set(InstFlag::GroupStart);
    }
  } else if (opensClause && !inst->Next()->IsMarker()) {
    MarkFirstFlaggedEntry(inst->Next());
  }
}

void LeaveGroup(SCInst* inst) {
  // The neighbours and flags are read up front, because the flags are cleared and the links cut
  // before the clause start is handed on.
  SCInst* const previous = inst->Prev();
  SCInst* const next = inst->Next();
  const bool joinsNext = inst->Has(InstFlag::JoinNext);
  const bool joinedByPrevious = !previous->IsMarker() && previous->Has(InstFlag::JoinNext);
  const bool opensClause = inst->Has(InstFlag::GroupStart);
  if (joinsNext && inst->Has(InstFlag::ReadsAcrossClause)) next->Set(InstFlag::ReadsAcrossClause);
  // When B leaves the group A, B, C, A keeps its flag and now joins C. When the last member
  // leaves, the flag must go, or A would run into the group that follows.
  if (!joinsNext && joinedByPrevious) previous->Clear(InstFlag::JoinNext);
  inst->Clear(InstFlag::JoinNext | InstFlag::GroupStart | InstFlag::ReadsAcrossClause);
  inst->Block()->DetachInst(inst);
  if (!opensClause) return;
  if (joinsNext || joinedByPrevious) {
    MarkFirstFlaggedEntry(joinsNext ? next : previous);
  } else if (!next->IsMarker()) {
    MarkFirstFlaggedEntry(next);
  }
}

SCInst* InstAfterGroup(SCInst* inst) { return GroupLast(inst)->Next(); }

SCInst* CloneBeforeGroup(SCInst* writer, SCInst* after) {
  SCInst* const copy = CloneIntoTemp(writer);
  copy->Clear(InstFlag::JoinNext | InstFlag::TargetDstReg | InstFlag::GroupStart | InstFlag::TransPlaced);
  copy->Set(InstFlag::AllocatorMarked | InstFlag::SpillCopy);
  after->Block()->InsertAfter(after, copy);
  SCInst* const next = InstAfterGroup(copy);
  // The copy may be a memory read, which an ALU group cannot continue as its clause, so that group
  // opens its own unless a member already does.
  if (!next->IsMarker() && next->Has(OpTrait::AluClass) && !HasFlaggedEntry(next)) next->Set(InstFlag::GroupStart);
  return copy;
}

SCInst* RematerialiseWithSources(SCInst* reader, u32 k, SCInst* writer, u32 channel, SCInst* after) {
  SCShaderUnit& unit = reader->Unit();
  SCInst* const copy = CloneIntoTemp(writer);
  copy->Clear(InstFlag::TargetDstReg);
  copy->mask = OneChannelMask(channel);
  KeepPreviousValue(copy, reader->GetSrcDef(k));
  // Must come after the mask is narrowed and before the sources are followed, which goes by the
  // first selector still used.
  for (u32 j = 1; j <= copy->GetNumSrcsBeforeExtra(); ++j) copy->TrimSrcSwizzle(j);

  SCArenaVector<SCInst*> list(unit.Compiler().PassArena(), {copy});
  FollowRematerialisedSources(1, copy, list);

  bool clonedDecl = false;
  SCInst* position = after;
  SCBlock* const block = after->Block();
  // Backwards, so that sources land before their readers: a list of copy, a, a1, b, where a1 feeds
  // a, is laid out as b, a1, a, copy. Testing before the decrement lets the unsigned index reach 0
  // and stop.
  for (u32 i = list.size(); i-- > 0;) {
    SCInst* const inst = list[i];
    for (u32 j = 1; j <= inst->GetNumSrcsBeforeExtra(); ++j) {
      SCInst* const decl = inst->GetSrcDef(j);
      if (!IsConstantCacheDecl(decl)) continue;
      SCInst* const declSource = decl->GetSrcDef(1)->Clone();
      SCInst* const declCopy = decl->Clone();
      declSource->AddSrcUses();
      declCopy->AddSrcUses();
      // Declaration source, declaration and reader form one group: both clones join what follows,
      // and the reader's own JoinNext is cleared below, which ends the group there.
      declSource->Set(InstFlag::JoinNext);
      declCopy->Set(InstFlag::JoinNext);
      block->InsertAfter(position, declSource);
      block->InsertAfter(declSource, declCopy);
      ReadDef(declCopy, 1, declSource, declCopy->GetSwizzle(1));
      ReadDef(inst, j, declCopy, inst->GetSwizzle(j));
      position = declCopy;
      clonedDecl = true;
    }
    inst->Clear(InstFlag::JoinNext | InstFlag::TransPlaced | InstFlag::ReadsAcrossClause);
    inst->Set(InstFlag::ForwardedProducer | InstFlag::AllocatorMarked | InstFlag::SpillCopy);
    block->InsertAfter(position, inst);
    position = inst;
  }

  // Without cloned declarations this clears the flag, so a start taken over from the writer does
  // not split the clause.
  copy->Set(InstFlag::GroupStart, clonedDecl);
  SCInst* const next = InstAfterGroup(copy);
  if (next->IsMarker()) return copy;
  if (clonedDecl) {
    next->Set(InstFlag::GroupStart);
  } else if (next->Has(OpTrait::AluClass) && !HasFlaggedEntry(next)) {
    // Without declarations the next ALU group can go on in the same clause; it needs a start only
    // if a live member reads across the clause.
    bool readsAcross = false;
    for (SCInst* member = next;; member = member->Next()) {
      readsAcross |= member->IsLive() && member->Has(InstFlag::ReadsAcrossClause);
      if (!member->Has(InstFlag::JoinNext) || member->Next()->IsMarker()) break;
    }
    if (readsAcross) next->Set(InstFlag::GroupStart);
  }
  return copy;
}

SCInst* CreateScratchLoad(const SCSpillTarget& target, u32 channel, SCInst* symbol, SCInst* slot, SCInst* after) {
  SCInst* const reload = SCCreateInst(after->Unit(), IrOp::LoadArray);
  GiveTemp(reload);
  reload->mask = target.reloadsPerChannel ? OneChannelMask(channel) : ChannelMask::All();
  ReadDef(reload, 1, symbol, Swizzle::Identity());
  ReadDef(reload, 2, slot, kFirstChannelOnly);
  // Spilling releases a slot with no uses instead of storing to it, so the use is counted by hand
  // where the unit does not keep uses.
  if (!reload->Unit().KeepsUses()) slot->CountUse();
  after->Block()->InsertAfter(after, reload);
  reload->Set(InstFlag::GroupStart | InstFlag::AllocatorMarked | InstFlag::Reload);
  // A reload is a clause of its own.
  SCInst* const next = reload->Next();
  if (!next->IsMarker()) next->Set(InstFlag::GroupStart);
  return reload;
}

SCInst* CreateChannelMove(SCInst* reader, u32 k, u32 channel, SCInst* reload, SCInst* after) {
  SCInst* const move = SCCreateInst(reader->Unit(), IrOp::Mov);
  GiveTemp(move);
  move->mask = OneChannelMask(channel);
  ReadDef(move, 1, reload, Swizzle::Replicate(channel));
  // For channel 2, position 2 selects 2 and positions that the move does not use are dropped. Each
  // channel stays in its own place, so the caller can widen the move later by adding another
  // channel to mask and swizzle.
  move->SetSwizzle(1, Swizzle::Replicate(channel).RestrictedTo(move->GetSrcChannelUsage(1, move->mask)));
  KeepPreviousValue(move, reader->GetSrcDef(k));
  move->Set(InstFlag::AllocatorMarked | InstFlag::ForwardedProducer);
  after->Block()->InsertAfter(after, move);
  return move;
}

SCInst* CreateScratchStore(SCInst* value, SCInst* symbol, SCInst* after, SCInst* slot, Swizzle selectors) {
  SCInst* const store = SCCreateInst(value->Unit(), IrOp::StoreArray);
  store->SetOperandReg(0, RegType::Array, symbol->Dst().regNum);
  // Positions are places in the slot, selectors are channels of the value: if only position 1 is
  // used and selects 0, the value's x goes to the slot's y.
  store->mask = ChannelMask(selectors.UsedPositions());
  ReadDef(store, 1, value, selectors);
  ReadDef(store, 2, slot, kFirstChannelOnly);
  // The symbol becomes source 3, where PlaceScratchStore looks for it when it seeks a store to
  // join.
  store->InsertSrcBeforeExtra(symbol);
  store->Set(InstFlag::GroupStart | InstFlag::AllocatorMarked);
  after->Block()->InsertAfter(after, store);
  value->scratchSlot = slot;
  if (value->Has(OpTrait::MoveLike)) value->Set(InstFlag::ForwardedProducer);
  return store;
}

void PlaceScratchStore(SCInst* value, SCInst* symbol, SCInst* after, SCInst* slot, SCScratchSlots& slots,
                       Swizzle selectors) {
  // The move takes the stored channels to their places in the slot, from where the store reads them.
  const ChannelSet channels = selectors.UsedPositions();
  const Swizzle inPlace = Swizzle::IdentityOn(channels);
  const auto makeMove = [&](SCInst* before, SCInst* previous) {
    SCInst* const move = SCCreateInst(value->Unit(), IrOp::Mov);
    GiveTemp(move);
    move->mask = ChannelMask(channels);
    ReadDef(move, 1, value, selectors);
    if (previous) KeepPreviousValue(move, previous);
    move->Set(InstFlag::AllocatorMarked);
    before->Block()->InsertBefore(before, move);
    return move;
  };
  // The walk ends at the block's end at the latest, where the store goes as it would before any other instruction.
  for (SCInst* inst = after->Next();; inst = inst->Next()) {
    // The walk only looks for a store to join; when something else comes first, a new store is
    // linked directly after `after`.
    if (inst->IsMarker() || (!IsScratchStore(*inst) && !inst->Has(OpTrait::MoveLike))) {
      MarkCrossClauseReads(InstAfterGroup(value));
      SCInst* const store = CreateScratchStore(value, symbol, after, slot, selectors);
      // The store is made first, as the move is inserted in front of it; the store then reads the
      // move, whose channels are already in place.
      ReadDef(store, 1, makeMove(store, nullptr), inPlace);
      return;
    }
    if (!IsScratchStore(*inst) || inst->GetSrcDef(3) != symbol) continue;
    // The slot goes over whole: the other writers of its value store their channels there later.
    const ChannelSet held = slots.ChannelsOf(*slot);
    // A store that already writes a channel held by this slot cannot take it in, as both would
    // need the same place.
    if (inst->GetSwizzle(1).UsedPositions().HasAny(held)) continue;
    // The move keeps what the store read so far as its previous value. If the store wrote x and
    // the value brings y, the move writes y, x comes through it, and the store writes both.
    SCInst* const move = makeMove(inst, inst->GetSrcDef(1));
    Swizzle joined = inst->GetSwizzle(1);
    for (const u32 channel : channels) joined.Set(channel, channel);
    inst->mask.Add(channels);
    ReadDef(inst, 1, move, joined);
    // One store has one address, so the slot's channels move to the index that the store already
    // uses.
    slots.Move(SlotIndexOf(*slot), SlotIndexOf(*inst->GetSrcDef(2)), held);
    value->scratchSlot = slot;
    return;
  }
}

}  // namespace qor::sc
