#include "compiler/grouped/allocation/clause_forming.h"

#include <bitset>
#include <optional>

#include "common/one_of.h"
#include "compiler/core/bit_vector.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/cross_clause.h"
#include "compiler/grouped/allocation/group_size.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// How a group takes part in the clause boundaries: a clause of its own (fetches and memory work), a share of an
// ALU clause, or neither (control flow).
enum class GroupRole : u8 { Other, ClauseLevel, Arithmetic };

GroupRole RoleOf(const SCInst& first) {
  if (first.Has(OpTrait::MemAccess)) return GroupRole::ClauseLevel;
  if (first.Has(OpTrait::AluClass)) return GroupRole::Arithmetic;
  return GroupRole::Other;
}

bool KeepsItsClauseFlags(const SCBlock& block) { return block.IsIfHeader() || block.IsLoopHeader(); }

// The windows and constant-cache reads that the current clause declares, by window slot and by constant within the
// window. At a clause start the windows that nothing in the clause read go.
class SCClauseWindows {
 public:
  static constexpr u32 kWindowConstants = 32;

  explicit SCClauseWindows(SCShaderUnit& unit) : unit_(unit) {}

  static bool IsConstantRead(const SCInst& inst) {
    return IsDeclaration(inst) && IsOneOf(inst.DstType(), RegType::Kc, RegType::KcAl) && inst.GetSrcDef(1) &&
           IsWindow(*inst.GetSrcDef(1));
  }
  static bool IsWindow(const SCInst& inst) { return inst.Is(IrOp::SymbolDef) && inst.DstType() == RegType::Ck; }

  // With `dropUnused`, at a clause start, the windows that the clause declared and nothing read go.
  void Clear(bool dropUnused) {
    for (Window& window : windows_) {
      if (dropUnused && window.def && window.uses == 0) window.def->Remove();
      window = {};
    }
    reads_ = {};
  }

  void Record(SCInst* inst) {
    if (IsWindow(*inst)) {
      Window& window = windows_[SlotOf(*inst)];
      if (!window.def) window.def = inst;
    } else if (IsConstantRead(*inst)) {
      Remember(inst);
    }
  }

  void Remember(SCInst* inst) {
    if (IsWindow(*inst)) {
      windows_[SlotOf(*inst)] = {inst, 0};
    } else {
      reads_[ReadSlotOf(*inst)] = inst;
    }
  }

  // The clause's read of the constant that `read` reads, if it has one.
  SCInst* ReadAt(const SCInst& read) const {
    SCInst* const own = reads_[ReadSlotOf(read)];
    const bool same = own && own->DstType() == read.DstType() &&
                      own->ConstantCache().buffer == read.ConstantCache().buffer &&
                      own->ConstantCache().index == read.ConstantCache().index;
    return same ? own : nullptr;
  }
  SCInst* WindowIn(u32 slot) const { return windows_[slot].def; }
  void CountUse(const SCInst& window) { ++windows_[SlotOf(window)].uses; }

  // The slot whose window in this clause holds the constant that `read` reads through an earlier clause's window, or
  // a free slot to declare that window again in: first the slot that window had, then the others. A slot whose
  // window holds other constants is no place for it.
  std::optional<u32> SlotFor(const SCInst& read) const {
    const u32 first = SlotOf(*read.GetSrcDef(1));
    for (u32 w = 0; w < kWindows; ++w) {
      const u32 slot = (first + w) % kWindows;
      if (windows_[slot].def && Holds(*windows_[slot].def, read)) return slot;
    }
    for (u32 w = 0; w < kWindows; ++w) {
      const u32 slot = (first + w) % kWindows;
      if (!windows_[slot].def) return slot;
    }
    return std::nullopt;
  }

 private:
  struct Window {
    SCInst* def = nullptr;
    u32 uses = 0;
  };

  u32 SlotOf(const SCInst& window) const {
    const i32 slot = window.Dst().regNum;
    if (slot < 0 || u32(slot) >= kWindows)
      unit_.Compiler().Fail(SCError::Internal, "a window past the clause's windows");
    return u32(slot);
  }
  // Whether `window` serves the read: the same buffer, kind and index owner, and the constant within its range.
  static bool Holds(const SCInst& window, const SCInst& read) {
    const SCInst& readWindow = *read.GetSrcDef(1);
    const AccessWindowPayload& range = window.AccessWindow();
    const u32 index = read.ConstantCache().index;
    return range.buffer == read.ConstantCache().buffer && range.kind == readWindow.AccessWindow().kind &&
           window.GetSrcDef(1) == readWindow.GetSrcDef(1) && index >= range.start && index < range.start + range.size;
  }
  u32 ReadSlotOf(const SCInst& read) const {
    const SCInst& window = *read.GetSrcDef(1);
    const u32 offset = read.ConstantCache().index - window.AccessWindow().start;
    if (offset >= kWindowConstants) unit_.Compiler().Fail(SCError::Internal, "a constant read outside its window");
    return SlotOf(window) * kWindowConstants + offset;
  }

  static constexpr u32 kWindows = SCTargetClassic::kAccessWindows;
  SCShaderUnit& unit_;
  std::array<Window, kWindows> windows_{};
  std::array<SCInst*, kWindows * kWindowConstants> reads_{};
};

// An index register holds what a load of the clause put there: a clause that reads through a load of an earlier
// clause loads the index again. By index register and channel: whether the clause's own loads write it, and the load
// made again here.
class SCClauseIndexLoads {
 public:
  static bool IsIndexLoad(const SCInst& inst) { return inst.IsLive() && inst.DstType() == RegType::A; }
  // A declaration read through an index register, of a load that writes one channel of it.
  static bool IsIndexedRead(const SCInst& inst) {
    const SCInst* const load = inst.GetSrcDef(1);
    return inst.IsIndexRegDst() && load && IsIndexLoad(*load) && load->WrittenChannels().Count() == 1;
  }

  void Clear() { *this = {}; }
  void Record(const SCInst& inst) {
    if (!IsIndexLoad(inst)) return;
    for (const u32 channel : inst.WrittenChannels()) {
      if (const std::optional<u32> slot = SlotOf(inst, channel)) loaded_.set(*slot);
    }
  }

  bool IsLoaded(u32 slot) const { return loaded_.test(slot); }
  SCInst* Reload(u32 slot) const { return reloads_[slot]; }
  void NoteReload(u32 slot, SCInst* load) {
    loaded_.set(slot);
    reloads_[slot] = load;
  }

  // The channel of the index register that the load writes.
  static std::optional<u32> SlotOf(const SCInst& load, u32 channel) {
    const i32 reg = load.Dst().regNum;
    if (reg < 0 || u32(reg) >= kIndexRegisters) return std::nullopt;
    return u32(reg) * kNumChannels + channel;
  }

 private:
  // Index registers 0 and 1, which ALU words read through.
  static constexpr u32 kIndexRegisters = 2;
  static constexpr u32 kSlots = kIndexRegisters * kNumChannels;
  std::bitset<kSlots> loaded_;
  std::array<SCInst*, kSlots> reloads_{};
};

class SCClauseForming {
 public:
  explicit SCClauseForming(SCShaderUnit& unit)
      : unit_(unit), arena_(unit.Compiler()), group_(arena_), reference_(arena_) {}

  u32 Run() {
    PlaceBoundaries();
    BalanceQueueReads();
    RedefineConstantsPerClause();
    MakeClauseLocalsOrdinary();
    return made_;
  }

 private:
  // A clause breaks before the group that would leave it too few words for the largest group.
  void PlaceBoundaries() {
    u32 running = 0;
    bool afterClauseLevel = false;
    for (SCBlock* const block : unit_.Blocks()) {
      if (KeepsItsClauseFlags(*block)) continue;
      for (SCInst* start = FirstInst(*block); start; start = NextGroupStart(group_)) {
        CollectGroup(start, group_);
        switch (RoleOf(*start)) {
          case GroupRole::ClauseLevel:
            afterClauseLevel = true;
            running = 0;
            if (!HasFlaggedEntry(start)) MarkFirstFlaggedEntry(start);
            break;
          case GroupRole::Arithmetic: {
            if (HasFlaggedEntry(start)) {
              running = 0;
            } else if (afterClauseLevel) {
              MarkFirstFlaggedEntry(start);
              running = 0;
            }
            const u32 size = GetGroupSlotCount(start, true);
            running += size;
            afterClauseLevel = false;
            if (running + kClauseWordReserve >= kClauseWords) {
              SCInst* const split = SplitPointBefore(start);
              MarkCrossClauseReads(split);
              MarkFirstFlaggedEntry(GroupFirst(split));
              running = size;
            }
            break;
          }
          case GroupRole::Other: break;
        }
      }
    }
  }

  // Once registers were merged, the phis' copies just before a clause boundary go to the new clause with the group
  // they lead to.
  SCInst* SplitPointBefore(SCInst* start) const {
    if (unit_.classic.numbering != ClassicRegisterNumbering::Merged) return start;
    SCInst* split = start;
    while (!split->Prev()->IsMarker() && split->Prev()->Has(InstFlag::PhiCopy)) split = split->Prev();
    return split;
  }

  // The values that a block's data-share reads put in the output queue must all be taken out in the clause that put
  // them there: before a group that opens a clause while some are still queued, the reads that take them move back
  // over the boundary.
  void BalanceQueueReads() {
    for (SCBlock* const block : unit_.Blocks()) {
      if (KeepsItsClauseFlags(*block)) continue;
      i32 queued = 0;
      for (SCInst* start = FirstInst(*block); start; start = NextGroupStart(group_)) {
        if (queued > 0 && HasFlaggedEntry(start)) start = TakeQueuedValuesBefore(start, queued);
        if (!start) break;
        CollectGroup(start, group_);
        queued += CountQueuedValues(group_);
        queued -= i32(CountQueueChannelsTaken(group_).Count());
      }
    }
  }

  // Where the reads that take queued values go: a group of their own just before the clause head, and members that
  // could not stay in their group once a move took their value, each alone between that group and the head.
  struct QueueTakers {
    SCInst* lastTaker;  // The last member of the takers' group; the instruction before the head while it is empty.
    SCInst* lastMoved;  // The last member moved out alone; the takers' group's last while there is none.
    bool anyTaker = false;
  };

  // Takes the queued values before the clause that opens at `head`, from its groups and, while values stay queued,
  // from the groups that follow it. The head of what is left of that clause, or null when the block ends there.
  SCInst* TakeQueuedValuesBefore(SCInst* head, i32& queued) {
    SCBlock* const block = head->Block();
    QueueTakers takers{head->Prev(), head->Prev()};
    for (SCInst* start = head; start && queued > 0;) {
      CollectGroup(start, group_);
      const SCArenaVector<SCInst*> members(group_);
      SCInst* const next = NextGroupStart(members);
      SCArenaVector<bool> hoistable(arena_);
      for (SCInst* const member : members) hoistable.push_back(member->IsLive() && IsHoistableQueueMove(member));
      ChannelSet taken;
      for (u32 i = 0; i < members.size(); ++i) {
        SCInst* const member = members[i];
        if (!member->IsLive()) continue;
        if (hoistable[i]) {
          taken = taken | member->GetSwizzle(1).ChannelsRead();
          HoistQueueMove(member, takers);
        } else {
          taken = taken | MoveQueueReadsOf(member, takers);
        }
      }
      queued -= i32(taken.Count());
      start = next;
    }
    SCInst* const rest = takers.lastMoved->Next();
    if (rest == block->EndMarker()) return nullptr;
    MarkFirstFlaggedEntry(rest);
    return rest;
  }

  // A move that takes a queued value joins the takers' group, with a register of its own when it had a hardware one.
  void HoistQueueMove(SCInst* move, QueueTakers& takers) {
    SCInst* const after = InstAfterGroup(move);
    if (!after->IsMarker()) MarkCrossClauseReads(after);
    LeaveGroup(move);
    JoinTakers(move, takers);
    if (move->Has(InstFlag::TargetDstReg)) GiveNewTemporary(move);
  }

  // A taker that the takers' group has no slot for opens the next group of takers, in the same clause.
  void JoinTakers(SCInst* inst, QueueTakers& takers) {
    const bool movedAny = takers.lastMoved != takers.lastTaker;
    if (takers.anyTaker) takers.lastTaker->Set(InstFlag::JoinNext);
    takers.lastTaker->Block()->InsertAfter(takers.lastTaker, inst);
    if (takers.anyTaker && !unit_.Compiler().ClassicTarget().IsGroupLegal(GroupFirst(inst))) {
      takers.lastTaker->Clear(InstFlag::JoinNext);
    }
    takers.lastTaker = inst;
    takers.anyTaker = true;
    if (!movedAny) takers.lastMoved = inst;
  }

  // Each queued value that `member` reads comes through a new move in the takers' group. When the member's group
  // can no longer issue together, the member leaves it for a group of its own before the clause head. The channels
  // taken.
  ChannelSet MoveQueueReadsOf(SCInst* member, QueueTakers& takers) {
    ChannelSet taken;
    bool alone = false;
    for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
      SCInst* const def = member->GetSrcDef(k);
      if (!IsQueueSource(def)) continue;
      const ChannelSet read = member->GetSwizzle(k).ChannelsRead();
      SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
      move->SetOperandReg(0, RegType::Temp, i32(NewTempRegister(unit_)));
      ++made_;
      move->mask = ChannelMask(read);
      move->SetOperandFrom(
          1, {.regNum = def->Dst().regNum, .regType = def->DstType(), .swizzle = Swizzle::IdentityOn(read)});
      move->SetSrcDef(1, def);
      member->SetOperandDef(k, move);
      if (!alone && !unit_.Compiler().ClassicTarget().IsGroupLegal(GroupFirst(member))) {
        MoveOutAlone(member, takers);
        alone = true;
      }
      JoinTakers(move, takers);
      taken = taken | read;
    }
    return taken;
  }

  void MoveOutAlone(SCInst* member, QueueTakers& takers) {
    SCInst* const after = InstAfterGroup(member);
    if (!after->IsMarker()) MarkCrossClauseReads(after);
    LeaveGroup(member);
    takers.lastMoved->Block()->InsertAfter(takers.lastMoved, member);
    takers.lastMoved = member;
  }

  // A move that takes a queued value can leave its group for the takers' when it is the group's only reader of the
  // queue or one of several moves that read it; beside other readers, when it writes just the channel it selects, or
  // when it does not write a single channel.
  bool IsHoistableQueueMove(SCInst* move) {
    const SCInst& inst = *move;
    if (!inst.Has(OpTrait::MoveLike) || !IsQueueSource(inst.GetSrcDef(1))) return false;
    u32 readers = 0, moves = 0;
    CollectGroup(GroupFirst(move), scratch_);
    for (const SCInst* const member : scratch_) {
      if (!member->IsLive() || !ReadsQueue(*member)) continue;
      ++readers;
      if (member->Has(OpTrait::MoveLike)) ++moves;
    }
    if (readers == 1 || moves > 1) return true;
    const i32 written = inst.mask.SingleChannel();
    const i32 selector = inst.GetSwizzle(1).UniformSelector();
    return selector >= 0 ? written == selector : written < 0;
  }

  static bool ReadsQueue(const SCInst& inst) {
    for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
      if (IsQueueSource(inst.GetSrcDef(k))) return true;
    }
    return false;
  }

  i32 CountQueuedValues(const SCArenaVector<SCInst*>& group) {
    i32 values = 0;
    for (const SCInst* const member : group) {
      if (!member->IsLive()) continue;
      if (member->Has(OpTrait::LdsRead)) values += QueuedValuesOf(*member);
      if (IsDataShareDeclaration(*member)) {
        unit_.Compiler().Fail(SCError::Unsupported, "a declaration that reads the data share as a queue read");
      }
    }
    return values;
  }

  static i32 QueuedValuesOf(const SCInst& read) {
    if (read.Has(OpTrait::LdsSingleRead)) return 1;
    return read.Has(OpTrait::LdsPairRead) ? 2 : 0;
  }

  // A group takes a value out of the queue for each channel it reads from it, however many of its members read it.
  static ChannelSet CountQueueChannelsTaken(const SCArenaVector<SCInst*>& group) {
    ChannelSet taken;
    for (const SCInst* const member : group) {
      if (!member->IsLive()) continue;
      for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
        if (IsQueueSource(member->GetSrcDef(k))) taken = taken | member->GetSwizzle(k).ChannelsRead();
      }
    }
    return taken;
  }

  static bool IsQueueSource(const SCInst* def) {
    return def && (def->Has(OpTrait::LdsRead) || IsDataShareDeclaration(*def));
  }
  static bool IsDataShareDeclaration(const SCInst& inst) {
    return IsDeclaration(inst) && inst.numSrcs >= 1 && inst.GetSrcType(1) == RegType::Lds;
  }

  // A constant-cache read and the window it reads through are valid in the clause that declares them: a clause that
  // reads one declared in an earlier clause reads a copy of its own.
  void RedefineConstantsPerClause() {
    for (SCBlock* const block : unit_.Blocks()) {
      windows_.Clear(false);
      indexLoads_.Clear();
      for (SCInst* start = FirstInst(*block); start; start = NextGroupStart(group_)) {
        CollectGroup(start, group_);
        if (HasFlaggedEntry(start)) {
          windows_.Clear(true);
          indexLoads_.Clear();
        }
        for (SCInst* const member : group_) {
          if (!member->IsLive()) continue;
          windows_.Record(member);
          indexLoads_.Record(*member);
          for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
            RedefineIndexedSource(start, member, k);
            RedefineConstantSource(start, member, k);
          }
        }
      }
    }
  }

  // A read through a load of another clause reads a declaration of the clause's own load, which a group of its own
  // makes just before the reader's group: a group takes all its reads before its writes. A clause that loads the
  // channel itself keeps its reads.
  void RedefineIndexedSource(SCInst* groupStart, SCInst* reader, u32 k) {
    SCInst* const read = reader->GetSrcDef(k);
    if (!read || !SCClauseIndexLoads::IsIndexedRead(*read)) return;
    SCInst* const load = read->GetSrcDef(1);
    const std::optional<u32> slot = SCClauseIndexLoads::SlotOf(*load, load->WrittenChannels().First());
    if (!slot) unit_.Compiler().Fail(SCError::Internal, "an index load of no index register");
    SCInst* reload = indexLoads_.Reload(*slot);
    if (indexLoads_.IsLoaded(*slot) && !reload) return;
    if (!reload) {
      reload = load->Clone();
      MarkCrossClauseReads(groupStart);
      groupStart->Block()->InsertBefore(groupStart, reload);
      reload->Clear(InstFlag::JoinNext);
      if (HasFlaggedEntry(groupStart)) {
        ClearFlaggedEntries(groupStart);
        MarkFirstFlaggedEntry(reload);
      }
      indexLoads_.NoteReload(*slot, reload);
    }
    SCInst* const copy = read->Clone();
    copy->SetOperandDef(1, reload);
    // The declaration takes no slot: it joins the load's group at its end.
    SCInst* const last = GroupLast(reload);
    last->Block()->InsertAfter(last, copy);
    copy->Set(InstFlag::JoinNext, false);
    last->Set(InstFlag::JoinNext);
    reader->SetOperandDef(k, copy);
  }

  void RedefineConstantSource(SCInst* groupStart, SCInst* reader, u32 k) {
    SCInst* const read = reader->GetSrcDef(k);
    if (!read) return;
    if (!SCClauseWindows::IsConstantRead(*read)) return;
    SCInst* const entry = ReadClauseCopy(groupStart, reader, k, read, windows_.ReadAt(*read));
    windows_.CountUse(*ClauseWindowOf(groupStart, entry));
  }

  // The read takes a window of the clause that holds its constant: one the clause has, or a copy of the read's own
  // declared in a free slot before it.
  SCInst* ClauseWindowOf(SCInst* groupStart, SCInst* read) {
    SCInst* const window = read->GetSrcDef(1);
    const std::optional<u32> slot = windows_.SlotFor(*read);
    if (!slot) unit_.Compiler().Fail(SCError::Internal, "a clause reads constants through more windows than it has");
    SCInst* own = windows_.WindowIn(*slot);
    if (own == window) return window;
    if (!own) {
      own = window->Clone();
      own->Dst().regNum = i32(*slot);
      windows_.Remember(own);
      MarkCrossClauseReads(groupStart);
      read->Block()->InsertBefore(read, own);
    }
    read->SetOperandDef(1, own);
    return own;
  }

  // Operand k of `user` reads the clause's own `def`: the one the clause has, or a copy placed before `user`.
  SCInst* ReadClauseCopy(SCInst* groupStart, SCInst* user, u32 k, SCInst* def, SCInst* own) {
    if (own == def) return def;
    if (!own) {
      own = def->Clone();
      windows_.Remember(own);
      MarkCrossClauseReads(groupStart);
      user->Block()->InsertBefore(user, own);
    }
    user->SetOperandDef(k, own);
    return own;
  }

  ClassicRegisterClass ClassOf(u32 reg) const { return ClassOfRegister(unit_, reg); }

  // A value read outside the clause, or the group, that its register is valid in takes an ordinary register.
  void MakeClauseLocalsOrdinary() {
    SCBitVector written(arena_, ChannelOf(unit_.classic.registerCount, 0));
    for (SCBlock* const block : unit_.Blocks()) {
      SCInst* previous = nullptr;
      for (SCInst* start = FirstInst(*block); start; start = NextGroupStart(group_)) {
        CollectGroup(start, group_);
        const bool opens = HasFlaggedEntry(start);
        if (opens) written.ClearAll();
        reference_.clear();
        if (previous) CollectGroup(previous, reference_);
        for (SCInst* const member : group_) {
          if (member->IsLive()) RepairReads(member, opens, written);
        }
        for (SCInst* const member : group_) {
          if (!member->IsLive() || !member->IsFlaggedTypeDst() || member->Has(InstFlag::WritesNothing)) continue;
          const u32 reg = NumberedRegister(unit_, u32(member->Dst().regNum));
          if (ClassOf(reg) != ClassicRegisterClass::ClauseLocal) continue;
          for (const u32 channel : member->WrittenChannels()) written.Set(ChannelOf(reg, channel));
        }
        previous = start;
      }
    }
  }

  void RepairReads(SCInst* member, bool opensClause, const SCBitVector& written) {
    for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
      SCInst* const def = member->GetSrcDef(k);
      if (!def) continue;
      for (const u32 channel : member->GetSwizzle(k).ChannelsRead()) {
        const ComponentDef source = FindComponentSource(def, channel);
        if (!source.def || !source.def->IsFlaggedTypeDst()) continue;
        const u32 reg = NumberedRegister(unit_, u32(source.def->Dst().regNum));
        const ClassicRegisterClass regClass = ClassOf(reg);
        const bool outside =
            (regClass == ClassicRegisterClass::ClauseLocal && !written.Test(ChannelOf(reg, source.component))) ||
            (regClass == ClassicRegisterClass::GroupLocal && (opensClause || !IsInGroup(reference_, source.def)));
        if (outside) GiveOrdinaryRegister(source.def);
      }
    }
  }

  // How the repair goes depends on the numbering: a new temporary; nothing once registers were merged, the merged
  // register keeping its class; by live ranges, records that this pass's callers take no list of.
  void GiveOrdinaryRegister(SCInst* producer) {
    switch (unit_.classic.numbering) {
      case ClassicRegisterNumbering::Temporaries: break;
      case ClassicRegisterNumbering::Merged: return;
      case ClassicRegisterNumbering::Ranges:
        unit_.Compiler().Fail(SCError::Unsupported,
                              "a clause-local value read outside its clause under live-range numbering");
    }
    GiveNewTemporary(producer);
  }

  void GiveNewTemporary(SCInst* producer) {
    producer->SetOperandReg(0, producer->DstType(), i32(NewTempRegister(unit_)));
    producer->Clear(InstFlag::TargetDstReg);
    ++made_;
  }

  SCShaderUnit& unit_;
  SCArena arena_;
  SCClauseWindows windows_{unit_};
  SCClauseIndexLoads indexLoads_;
  SCArenaVector<SCInst*> group_;
  SCArenaVector<SCInst*> reference_;
  SCArenaVector<SCInst*> scratch_{arena_};
  u32 made_ = 0;
};

}  // namespace

u32 NumberedRegister(const SCShaderUnit& unit, u32 reg) {
  const SCArenaVector<i32>* const remap = unit.classic.registerRemap;
  if (unit.classic.numbering != ClassicRegisterNumbering::Merged || !remap) return reg;
  // Each step merges into a lower register, so the walk ends; the bound guards a table that loops.
  for (u32 steps = 0; reg < remap->size() && (*remap)[reg] >= 0 && u32((*remap)[reg]) != reg; ++steps) {
    if (steps == remap->size()) unit.Compiler().Fail(SCError::Internal, "a merged register merged into itself");
    reg = u32((*remap)[reg]);
  }
  return reg;
}

ClassicRegisterClass ClassOfRegister(const SCShaderUnit& unit, u32 reg) {
  reg = NumberedRegister(unit, reg);
  const SCArenaVector<i32>* const classes = unit.classic.registerClasses;
  if (!classes || reg >= classes->size() || (*classes)[reg] < 0) return ClassicRegisterClass::Ordinary;
  return ClassicRegisterClass((*classes)[reg]);
}

u32 FormClauses(SCShaderUnit& unit) { return SCClauseForming(unit).Run(); }

}  // namespace qor::sc
