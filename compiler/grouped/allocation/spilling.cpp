#include "compiler/grouped/allocation/spilling.h"

#include <array>

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/cross_clause.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/rewrites/groups.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/ssa/leave_ssa.h"

namespace qor::sc {
namespace {

// The groups of these generations: one member per slot, the four channels and the fifth.
constexpr u32 kMaxGroupMembers = 5;
constexpr u32 kMaxMemberSrcs = 8;
// The groups before a read within which the value is still taken from its register.
constexpr u32 kRecentGroups = 2;

// A source of a member of the group being rewritten: what it read on entering the group, and what serves the read now.
struct SpillRow {
  SCInst* member = nullptr;
  u32 k = 0;
  SCInst* entryDef = nullptr;
  SCInst* replacement = nullptr;
};

// The instruction that computes channel `channel` of a read value, and its channel there.
struct SpillWriter {
  SCInst* inst = nullptr;
  u32 channel = 0;
};

// A load from memory that is no reload: copied whole where it is read again.
bool IsPlainMemoryRead(const SCInst& inst) {
  return inst.Has(OpTrait::MemoryLoad) && !inst.Is(IrOp::LoadConstant) && !inst.Has(InstFlag::Reload);
}

bool IsRematerialisable(const SCInst& inst) {
  return inst.Has(InstFlag::Rematerialisable) && !inst.Has(InstFlag::SpillCopy);
}

bool TakesPartInSpilling(const SCInst& inst) {
  return inst.IsLive() && !inst.IsPhi() && !IsDeclaration(inst) && !inst.Has(InstFlag::WritesNothing);
}

u32 CountSpillSrcs(const SCInst& inst) {
  return inst.Has(OpTrait::VariableSrcs) ? inst.numSrcs : inst.GetNumFixedSrcs();
}

bool IsMoveOf(const SCInst* inst, const SCInst* source) {
  return inst && inst->Has(OpTrait::MoveLike) && inst->GetSrcDef(1) == source;
}

// Its values are copies made for it, each read where it was made: their reads are left alone.
bool IsCombinedOutputWrite(const SCInst& inst) { return inst.IsOutputWrite() && inst.Io().burst > 0; }

// Reads of these members keep their value in one register: a memory access, an export or a ring write.
bool ReadsWholeValues(const SCInst& inst) { return inst.Has(OpTrait::MemAccess) || inst.IsOutputWrite(); }

// Groups that the search for recent definitions passes over without counting them.
bool IsPassedOver(const SCInst& first) {
  return first.Has(InstFlag::CrossClauseCopy) || first.IsOutputWrite() || first.IsPhi() || IsScratchStore(first);
}

SpillWriter FindWriter(SCInst* def, u32 channel) {
  for (SCInst* inst = def; inst;) {
    if (inst->WrittenChannels().Has(channel)) {
      if (inst->IsLive()) return {inst, channel};
      if (!inst->Has(OpTrait::MoveLike)) return {};
      channel = inst->GetSwizzle(1)[channel];
      if (channel >= kNumChannels) return {};
      inst = inst->GetSrcDef(1);
    } else if (IsScratchStore(*inst)) {
      inst = inst->GetSrcDef(3);
    } else if (inst->HasExtraSrc()) {
      inst = inst->GetExtraSrcDef();
    } else {
      return {};
    }
  }
  return {};
}

// The two counted groups before the reader's: whether none of them computes the writer.
bool IsDefinitionOutsideRecentGroups(SCInst* member, const SCInst* writer) {
  SCBlock* block = member->Block();
  const bool crossesBlocks = block->IsIfHeader() || block->IsLoopHeader();
  SCInst* cursor = GroupFirst(member)->Prev();
  u32 counted = 0;
  while (true) {
    if (cursor->IsMarker()) {
      if (!crossesBlocks || !(block = block->Prev())) return true;
      cursor = block->EndMarker()->Prev();
      continue;
    }
    SCInst* const first = GroupFirst(cursor);
    cursor = first->Prev();
    if (IsPassedOver(*first)) continue;
    if (IsGroupBoundaryOp(*first) && !cursor->IsMarker() && IsGroupBoundaryOp(*cursor)) {
      if (IsReload(*first)) continue;
      return true;
    }
    if (FindGroupMemberWriting(first, writer, kNumChannels)) return false;
    if (++counted == kRecentGroups) return true;
  }
}

bool IsSameRematerialisation(const SCInst& copy, const SCInst& writer) {
  if (!copy.Has(InstFlag::SpillCopy) || copy.Opcode() != writer.Opcode() || copy.mask != writer.mask) return false;
  if (copy.Has(InstFlag::Clamp) != writer.Has(InstFlag::Clamp) || copy.outputScale != writer.outputScale ||
      copy.modes != writer.modes) {
    return false;
  }
  for (u32 k = 1; k <= writer.GetNumSrcsBeforeExtra(); ++k) {
    if (copy.GetSwizzle(k) != writer.GetSwizzle(k) || copy.GetSrcNeg(k) != writer.GetSrcNeg(k) ||
        copy.GetSrcAbs(k) != writer.GetSrcAbs(k)) {
      return false;
    }
  }
  return true;
}

// Whether a move of a fixed value can be read in its place by source k of the reader.
// A memory read takes a literal address as its element, so the move's literal can stand in for the register.
bool CanFoldMoveIntoRead(const SCInst& reader, u32 k, const SCInst& move) {
  if (reader.Has(OpTrait::MemoryLoad)) {
    if (reader.Is(IrOp::LoadConstant)) return false;
    const SCInst* const source = move.GetSrcDef(1);
    return source && source->IsLiteral() && source->Literal().defined.Has(kX);
  }
  return k != 1 || !(IsScratchStore(reader) || reader.Is(IrOp::RingWrite) || reader.Has(OpTrait::BufResource));
}

// Which reads go to memory, and what the one who asked is told of the instructions that spilling adds and removes.
class SCSpillChoice {
 public:
  virtual ~SCSpillChoice() = default;
  // Whether `reader` takes channel `channel` of `writer` from memory.
  virtual bool IsSpilledAt(const SCInst& writer, u32 channel, const SCInst& reader) const = 0;
  // Reads in the groups just after their writer keep its register.
  virtual bool KeepsRecentReads() const = 0;
  // Made for `reader`, after `after`.
  virtual void Added(SCInst& /*inst*/, const SCInst& /*after*/, const SCInst& /*reader*/) {}
  // A reload made for an earlier member of the group serves channel `channel` of `reader` too.
  virtual void Reused(const SCInst& /*reload*/, u32 /*channel*/, const SCInst& /*reader*/) {}
  virtual void Removed(const SCInst& /*writer*/) {}
};

// The registers of a failed colouring's spill set go to memory wherever they are read but just after their writer.
class SCSpillSetChoice final : public SCSpillChoice {
 public:
  explicit SCSpillSetChoice(const SCBitVector& spillSet) : spillSet_(spillSet) {}

  bool IsSpilledAt(const SCInst& writer, u32, const SCInst&) const override {
    if (!writer.IsFlaggedTypeDst() || writer.Dst().regNum < 0) return false;
    const u32 reg = u32(writer.Dst().regNum);
    return reg < spillSet_.size() && spillSet_.Test(reg);
  }
  bool KeepsRecentReads() const override { return true; }

 private:
  const SCBitVector& spillSet_;
};

// Channels whose live-range records are spilled go to memory from their spill position on. What spilling adds gets
// the next register after those the records describe, and records of its own from where it is placed to its reader.
class SCRangesChoice final : public SCSpillChoice {
 public:
  SCRangesChoice(SCShaderUnit& unit, SCArenaVector<SCRangeList*>& records, SCArenaVector<u32>& channelIndex)
      : unit_(unit), records_(records), channelIndex_(channelIndex), next_(records.size() / kNumChannels) {}

  bool IsSpilledAt(const SCInst& writer, u32 channel, const SCInst& reader) const override {
    if (!writer.IsFlaggedTypeDst() || writer.Dst().regNum < 0) return false;
    if (writer.IsPhi() && !writer.Block()->IsIfFooter() && !writer.Block()->IsPostLoopFooter()) return false;
    const SCRangeList* const record = RecordOf(ChannelOf(u32(writer.Dst().regNum), channel));
    return record && record->spilled && record->spillPosition <= reader.issueOrder;
  }
  bool KeepsRecentReads() const override { return false; }

  void Added(SCInst& inst, const SCInst& after, const SCInst& reader) override {
    if (!inst.IsFlaggedTypeDst()) return;
    const u32 reg = next_++;
    inst.SetOperandReg(0, inst.DstType(), i32(reg));
    if (unit_.classic.registerClasses) {
      if (unit_.classic.registerClasses->size() <= reg) unit_.classic.registerClasses->resize(reg + 1, -1);
      (*unit_.classic.registerClasses)[reg] = 0;
    }
    ++unit_.classic.registerCount;
    inst.issueOrder = after.issueOrder;
    for (u32 component = 0; component < kNumChannels; ++component) {
      const bool written = inst.WrittenChannels().Has(component);
      SCRangeList* const record = unit_.Arena().New<SCRangeList>(unit_.Compiler(), written ? &inst : nullptr);
      record->channelKey = ChannelOf(reg, component);
      if (written) {
        SCRange* const range = record->Ranges().front();
        range->end = &after == &reader ? range->start + 1 : reader.issueOrder;
        Tidy(*record);
      }
      records_.push_back(record);
    }
  }

  void Reused(const SCInst& reload, u32 channel, const SCInst& reader) override {
    SCRangeList* const record = RecordOf(ChannelOf(u32(reload.Dst().regNum), channel));
    if (record && !record->Ranges().empty()) record->Ranges().front()->end = reader.issueOrder;
  }

  void Removed(const SCInst& writer) override {
    for (const u32 component : writer.WrittenChannels()) {
      SCRangeList* const record = RecordOf(ChannelOf(u32(writer.Dst().regNum), component));
      if (!record) continue;
      record->Ranges().clear();
      record->Owners().clear();
    }
  }

 private:
  SCRangeList* RecordOf(u32 channel) const {
    return channel < records_.size() ? ResolveRange(records_, channel, channelIndex_) : nullptr;
  }

  static void Tidy(SCRangeList& record) {
    std::stable_sort(record.Ranges().begin(), record.Ranges().end(), [](const SCRange* a, const SCRange* b) {
      return a->start != b->start ? a->start < b->start : a->end < b->end;
    });
    if (record.keepRanges) {
      record.Coalesce();
    } else {
      record.CollapseToOne();
    }
  }

  SCShaderUnit& unit_;
  SCArenaVector<SCRangeList*>& records_;
  SCArenaVector<u32>& channelIndex_;
  u32 next_;
};

class SCSpillInsertion {
 public:
  SCSpillInsertion(SCShaderUnit& unit, SCSpillChoice& choice, const SCSpillTarget& target)
      : unit_(unit),
        compiler_(unit.Compiler()),
        choice_(choice),
        target_(target),
        slots_(ScratchSlotsOf(unit)),
        epoch_(unit.NewVisitMark()),
        arena_(compiler_),
        spills_(arena_),
        copied_(arena_),
        stores_(arena_),
        group_(arena_) {}

  struct SpillEntry {
    SCInst* slot;
    SCInst* writer;
  };
  struct StoreEntry {
    SCInst* position;
    SCInst* value;
    // The value's channels at their places in the slot.
    Swizzle selectors;
    // Whether the slot holds the value from where it is made on. What an edge brings to a merge is stored on the edge
    // or at the head of a footer: before that the slot holds something else, and the value's own reloads take a slot
    // of their own.
    bool fromDefinition = false;
  };

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* inst = FirstInst(*block); inst; inst = NextGroupStart(group_)) {
        CollectGroup(inst, group_);
        RewriteGroup();
      }
    }
    StoreSpilledValues();
    unit_.classic.scratchSlotsInUse = slots_.CountInUse();
    unit_.SetSymbolSize(slots_.Symbol(), unit_.classic.scratchSlotsInUse);
    RemoveCopiedWriters();
  }

 private:
  // ---- The group's table

  void FillTable() {
    rows_.fill({});
    u32 g = 0;
    for (SCInst* const member : group_) {
      if (!TakesPartInSpilling(*member)) continue;
      const u32 count = CountSpillSrcs(*member);
      if (g == kMaxGroupMembers || count > kMaxMemberSrcs) {
        compiler_.Fail(SCError::Internal, "a group larger than spilling can rewrite");
      }
      for (u32 k = 1; k <= count; ++k) rows_[g * (kMaxMemberSrcs + 1) + k] = {member, k, member->GetSrcDef(k), nullptr};
      ++g;
    }
  }

  void PointAt(SpillRow& row, SCInst* def) {
    row.replacement = def;
    row.member->SetOperandReg(row.k, def->DstType(), def->Dst().regNum);
    row.member->SetSrcDef(row.k, def);
  }

  void RedirectRows(SCInst* entryDef, SCInst* replacement) {
    for (SpillRow& row : rows_) {
      if (row.member && row.entryDef == entryDef && row.replacement != replacement) PointAt(row, replacement);
    }
  }

  bool RedirectRowsToReload(SCInst* reload, u32 channel, SCInst* entryDef) {
    const auto concerns = [&](const SpillRow& row) {
      return row.member && row.entryDef == entryDef && (!IsScratchStore(*row.member) || row.k == 2);
    };
    for (const SpillRow& row : rows_) {
      if (!concerns(row)) continue;
      const ChannelSet read = row.member->GetSwizzle(row.k).ChannelsRead();
      if (!row.replacement) {
        if (read != ChannelSet::Of(channel)) return false;
        continue;
      }
      const SCInst* const move = row.member->GetSrcDef(row.k);
      if (!IsMoveOf(move, reload) || !move->WrittenChannels().HasAll(read)) return false;
    }
    for (SpillRow& row : rows_) {
      if (concerns(row)) PointAt(row, reload);
    }
    return true;
  }

  SCInst* FindRowMoveOfReload(SCInst* reload, SCInst* entryDef) const {
    for (const SpillRow& row : rows_) {
      if (row.member && row.entryDef == entryDef && IsMoveOf(row.replacement, reload)) return row.replacement;
    }
    return nullptr;
  }

  SCInst* FindRowRematerialisation(const SCInst& writer, SCInst* entryDef) const {
    for (const SpillRow& row : rows_) {
      if (row.member && row.entryDef == entryDef && row.replacement &&
          IsSameRematerialisation(*row.replacement, writer)) {
        return row.replacement;
      }
    }
    return nullptr;
  }

  SpillRow& RowOf(const SCInst* member, u32 k) {
    for (SpillRow& row : rows_) {
      if (row.member == member && row.k == k) return row;
    }
    compiler_.Fail(SCError::Internal, "a source outside the spilling table");
  }

  // ---- Where code for a group goes

  SCInst* GetGroupInsertPoint(SCInst* member) const {
    SCBlock* const block = member->Block();
    if (block->IsIfHeader() || block->IsLoopHeader() || block->IsBarrier()) {
      SCBlock* const before = block->Prev();
      if (!before) compiler_.Fail(SCError::Internal, "a header block without a block before it");
      return before->EndMarker()->Prev();
    }
    if (IsGroupBoundaryOp(*member)) return member->Prev();
    SCInst* const previousLast = GroupFirst(member)->Prev();
    if (previousLast->IsMarker()) return previousLast;
    SCInst* const previousFirst = GroupFirst(previousLast);
    if (!previousFirst->Has(InstFlag::CrossClauseCopy)) return previousLast;
    return previousFirst->Prev();
  }

  SCInst* FindGroupReloadOfSlot(SCInst* member, const SCInst* slot) const {
    for (SCInst* inst = GetGroupInsertPoint(member); !inst->IsMarker(); inst = inst->Prev()) {
      if (IsReload(*inst)) {
        if (SlotIndexOf(*inst->GetSrcDef(2)) == SlotIndexOf(*slot)) return inst;
        continue;
      }
      if (!inst->Has(OpTrait::MoveLike) || !inst->GetSrcDef(1) || !IsReload(*inst->GetSrcDef(1))) return nullptr;
    }
    return nullptr;
  }

  // ---- Rewriting the reads of one group

  void RewriteGroup() {
    FillTable();
    for (SCInst* const member : group_) {
      if (!TakesPartInSpilling(*member) || IsCombinedOutputWrite(*member)) continue;
      for (u32 k = 1; k <= CountSpillSrcs(*member); ++k) RewriteSource(member, k);
    }
  }

  // The writers are found from what the source reads now, which earlier rewrites of the group may have changed;
  // the rows are found by what it read on entering the group.
  void RewriteSource(SCInst* member, u32 k) {
    SCInst* const def = member->GetSrcDef(k);
    if (!def || !def->IsFlaggedTypeDst() || IsReload(*def)) return;
    SCInst* const entryDef = RowOf(member, k).entryDef;
    bool rewritten = false;
    for (const u32 channel : member->GetSwizzle(k).ChannelsRead()) {
      const SpillWriter writer = FindWriter(member->GetSrcDef(k), channel);
      if (!writer.inst || !choice_.IsSpilledAt(*writer.inst, writer.channel, *member)) continue;
      if (!choice_.KeepsRecentReads()) MarkCrossClauseReads(GroupFirst(member));
      if (choice_.KeepsRecentReads() && !IsDefinitionOutsideRecentGroups(member, writer.inst)) {
        if (IsRematerialisable(*writer.inst)) writer.inst->Set(InstFlag::KeptWriter);
        continue;
      }
      // Marked only once a read of it goes to memory: the later colourings keep a marked value in its register, and
      // a writer whose reads all stay near it may still have to go once spill code comes between them.
      writer.inst->Set(InstFlag::AllocatorMarked);
      if (writer.channel != channel) {
        compiler_.Fail(SCError::Unsupported, "a spilled value read through a removed move that changes its channel");
      }
      if (IsRematerialisable(*writer.inst)) {
        Rematerialise(member, k, writer, entryDef);
      } else {
        Reload(member, k, writer.inst, channel, entryDef);
      }
      rewritten = true;
    }
    if (rewritten) RewriteOtherChannels(member, k, entryDef);
  }

  void Reload(SCInst* member, u32 k, SCInst* writer, u32 channel, SCInst* def) {
    const bool hadSlot = writer->scratchSlot != nullptr;
    using Sharing = SCScratchSlots::Sharing;
    SCInst* const slot = slots_.Assign(*writer, target_.reloadsPerChannel ? Sharing::PerWriter : Sharing::PerValue);
    if (!slot) compiler_.Fail(SCError::Internal, "a spilled value that has no register of its own");
    if (!hadSlot) spills_.push_back({slot, writer});
    writer->scratchSlot = slot;
    SCInst* reload = FindGroupReloadOfSlot(member, slot);
    if (!reload) {
      MarkCrossClauseReads(GroupFirst(member));
      SCInst* const after = GetGroupInsertPoint(member);
      reload = CreateScratchLoad(target_, channel, slots_.Symbol(), slot, after);
      choice_.Added(*reload, *after, *member);
    } else {
      if (target_.reloadsPerChannel) reload->mask.Add(ChannelSet::Of(channel));
      choice_.Reused(*reload, channel, *member);
    }
    if (RedirectRowsToReload(reload, channel, def)) return;
    SCInst* move = FindRowMoveOfReload(reload, def);
    if (!move) {
      // Right before the group rather than after the reload: a reload that an earlier read of the group made lies
      // before the code made since, which the source may read now and the move keeps.
      SCInst* const after = GetGroupInsertPoint(member);
      move = CreateChannelMove(member, k, channel, reload, after);
      choice_.Added(*move, *after, *member);
      RedirectRows(def, move);
      PointAt(RowOf(member, k), move);
    } else if (member->GetSrcDef(k) != move) {
      PointAt(RowOf(member, k), move);
    } else {
      move->mask.Add(ChannelSet::Of(channel));
      Swizzle swizzle = move->GetSwizzle(1);
      swizzle.Set(channel, channel);
      move->SetSwizzle(1, swizzle);
      if (target_.reloadsPerChannel) reload->mask.Add(ChannelSet::Of(channel));
    }
    // Once the reload serves every read itself, the move would only keep the spilled value live.
    if (RedirectRowsToReload(reload, channel, def) && !IsReadByRow(move)) {
      move->Remove();
      choice_.Removed(*move);
    }
  }

  bool IsReadByRow(const SCInst* def) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const SpillRow& row) { return row.member && row.member->GetSrcDef(row.k) == def; });
  }

  void NoteCopied(SCInst* writer) {
    if (writer->passStamp == epoch_) return;
    writer->passStamp = epoch_;
    copied_.push_back(writer);
  }

  SCInst* MakeCopy(SCInst* member, u32 k, const SpillWriter& writer) {
    MarkCrossClauseReads(GroupFirst(member));
    SCInst* const after = GetGroupInsertPoint(member);
    const u32 firstNew = compiler_.counters.inst;
    SCInst* const copy = IsPlainMemoryRead(*writer.inst)
                             ? CloneBeforeGroup(writer.inst, after)
                             : RematerialiseWithSources(member, k, writer.inst, writer.channel, after);
    // The copy and the copies of its sources lie together after the insertion point.
    for (SCInst* inst = after->Next(); !inst->IsMarker() && inst->Id() >= firstNew; inst = inst->Next()) {
      choice_.Added(*inst, *after, *member);
    }
    return copy;
  }

  void Rematerialise(SCInst* member, u32 k, const SpillWriter& writer, SCInst* def) {
    NoteCopied(writer.inst);
    SCInst* copy = FindRowRematerialisation(*writer.inst, def);
    if (!copy) copy = MakeCopy(member, k, writer);
    RedirectRows(def, copy);
  }

  // A rewritten source of a reader that takes its value in one register: the channels that stay in registers
  // which are not spilled but would be read from far back are computed again as well.
  void RewriteOtherChannels(SCInst* member, u32 k, SCInst* def) {
    if (!ReadsWholeValues(*member)) return;
    for (const u32 channel : member->GetSwizzle(k).ChannelsRead()) {
      const SpillWriter writer = FindWriter(member->GetSrcDef(k), channel);
      if (!writer.inst || !writer.inst->IsFlaggedTypeDst()) continue;
      if (choice_.IsSpilledAt(*writer.inst, writer.channel, *member)) continue;
      if (writer.inst->Has(InstFlag::SpillCopy) || IsReload(*writer.inst)) continue;
      if (!IsDefinitionOutsideRecentGroups(member, writer.inst)) continue;
      MarkCrossClauseReads(GroupFirst(member));
      if (!IsRematerialisable(*writer.inst)) continue;
      if (writer.inst->passStamp != epoch_) {
        NoteCopied(writer.inst);
        writer.inst->Set(InstFlag::KeptWriter);
      }
      if (FoldMoveIntoRead(member, k, *writer.inst)) continue;
      SCInst* copy = FindRowRematerialisation(*writer.inst, def);
      if (!copy) copy = MakeCopy(member, k, writer);
      RedirectRows(def, copy);
    }
  }

  bool FoldMoveIntoRead(SCInst* member, u32 k, SCInst& move) {
    SCInst* const source = move.GetSrcDef(1);
    if (!move.Has(OpTrait::MoveLike) || !move.IsSrcFixedKind(1) || !member->SrcUsesOnlyDefinedChannels(k, &move) ||
        !CanFoldMoveIntoRead(*member, k, move)) {
      return false;
    }
    Swizzle swizzle = member->GetSwizzle(k);
    const Swizzle through = move.GetSwizzle(1);
    for (u32 position = 0; position < kNumChannels; ++position) {
      if (swizzle[position] < kNumChannels) swizzle.Set(position, through[swizzle[position]]);
    }
    SpillRow& row = RowOf(member, k);
    if (source) {
      PointAt(row, source);
    } else {
      member->SetOperandFrom(k, move.Operand(1));
    }
    member->SetSwizzle(k, swizzle);
    return true;
  }

  // ---- Stores

  SCInst* GetStorePosition(SCInst* value) const {
    if (value->IsPhi()) {
      SCBlock* const block = value->Block();
      // A loop's footer merges what its continues bring, and its code runs on every trip that goes round again.
      if (block->IsLoopFooter()) return LastPhiOf(*block);
      if (!block->IsIfFooter() && !block->IsPostLoopFooter()) return nullptr;
      SCBlock* const next = block->GetSucc(0);
      return next ? next->BeginMarker() : nullptr;
    }
    if (!IsGroupBoundaryOp(*value)) return GroupLast(value);
    if (value->Is(IrOp::LoadConstant)) {
      SCInst* inst = value;
      while (inst->Has(InstFlag::JoinNext) && !inst->Next()->IsMarker()) inst = inst->Next();
      return inst;
    }
    SCInst* last = value;
    while (!last->Next()->IsMarker() && last->Next()->Has(OpTrait::ExportCollector)) last = last->Next();
    return last;
  }

  // The last of the merges that open a block: its code starts after it.
  static SCInst* LastPhiOf(const SCBlock& block) {
    SCInst* last = block.BeginMarker();
    while (!last->Next()->IsMarker() && last->Next()->IsPhi()) last = last->Next();
    return last;
  }

  // A phi of a loop's header holds what the loop carries. Its value stands at the head of the body on every trip,
  // whence the loop's breaks take it: it is stored there. The header's second edge leaves the loop when its count
  // runs out, or skips it, with what the back edge or the entry brought; but the block on that edge lies past the
  // loop's end, which every lane that leaves the loop passes, breaks included, and a store there would overwrite
  // what a break stored. So what enters is stored where it is made, and what the back edge brings at the head of the
  // footer, which only the lanes that go round again run.
  void AddLoopCarriedStores(SCInst* value, Swizzle selectors) {
    auto* const header = static_cast<SCLoopHeaderBlock*>(value->Block());
    SCBlock* const body = header->GetSucc(0);
    if (body->preds.size() != 1) {
      compiler_.Fail(SCError::Unsupported, "a value carried round a loop stored where other edges join its header's");
    }
    stores_.push_back({body->BeginMarker(), value, selectors, true});
    for (u32 edge = 0; edge < header->preds.size(); ++edge) {
      SCInst* const brought = value->GetSrcDef(edge + 1);
      if (!brought || brought == value) continue;
      const Swizzle placed = ComposeSwizzle(value->GetSwizzle(edge + 1), selectors);
      if (header->GetPred(edge) == header->footer) {
        stores_.push_back(EdgeStoreOf(brought, placed, header->footer->BeginMarker()));
      } else {
        AddIncomingStore(brought, header->GetPred(edge), placed, nullptr);
      }
    }
  }

  // The loops around a value's definition. A loop's header lies outside the loop, but its phis take a value on
  // every trip.
  static u32 LoopsAround(const SCInst& value) {
    const SCBlock* const block = value.Block();
    return block->nestingLevel + (value.IsPhi() && block->IsLoopHeader() ? 1 : 0);
  }

  // Whether the slot is read back between the value's definition and the block `end`, in the order of the blocks.
  static bool IsReloadedAfter(SCInst* value, const SCInst* slot, const SCBlock* end) {
    SCInst* inst = GroupLast(value)->Next();
    for (SCBlock* block = value->Block(); block && block != end;) {
      for (; inst && !inst->IsMarker(); inst = inst->Next()) {
        if (inst->IsLive() && IsReload(*inst) && inst->GetSrcDef(2) == slot) return true;
      }
      block = block->Next();
      inst = block ? block->BeginMarker()->Next() : nullptr;
    }
    return false;
  }

  // What an edge brings to a merge is stored where it is made, which runs as often as the edge is taken, unless it
  // is made outside a loop that the edge lies in: a value made once before the loop comes along the edge on every
  // trip, after other edges stored theirs, and is stored where the code of the edge runs. What a loop's back edge
  // brings to its header's merge shares the merge's slot: where the rest of the trip still reads the merge's value
  // from there, it is stored at the head of the footer instead.
  void AddIncomingStore(SCInst* value, SCBlock* edgeSource, Swizzle selectors, const SCInst* slot) {
    SCBlock* const source = EdgeCodeBlock(edgeSource);
    if (!source) return AddStore(value, selectors);
    const bool backEdge = source->IsLoopFooter() && source->GetSucc(0) && source->GetSucc(0)->IsLoopHeader();
    SCInst* const onEdge = backEdge ? source->BeginMarker() : source->EndMarker()->Prev();
    // A constant is made nowhere: it is stored where the edge runs.
    if (!value->IsFlaggedTypeDst()) return stores_.push_back(EdgeStoreOf(value, selectors, onEdge));
    const bool readLater = backEdge && slot && IsReloadedAfter(value, slot, source);
    if (backEdge ? !readLater : LoopsAround(*value) >= source->nestingLevel) return AddStore(value, selectors);
    stores_.push_back({onEdge, value, selectors});
  }

  // A store reads the value that it stores from its register.
  void RequireRegister(const SCInst& value) {
    if (!value.IsFlaggedTypeDst()) compiler_.Fail(SCError::Unsupported, "a spilled merge of a value in no register");
  }

  // The store after `after` of what an edge brings to a merge. A constant is in no register: a move just before the
  // store puts the stored channels in one, in their places in the slot.
  StoreEntry EdgeStoreOf(SCInst* value, Swizzle selectors, SCInst* after) {
    if (value->IsFlaggedTypeDst()) return {after, value, selectors};
    if (!value->IsLiteral()) RequireRegister(*value);
    const ChannelSet channels = selectors.UsedPositions();
    SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
    move->SetOperandReg(0, RegType::Temp, i32(NewSpillTemp(unit_)));
    move->mask = ChannelMask(channels);
    ReadDef(move, 1, value, selectors);
    move->Set(InstFlag::AllocatorMarked);
    after->Block()->InsertAfter(after, move);
    return {move, move, Swizzle::IdentityOn(channels), true};
  }

  void AddStore(SCInst* value, Swizzle selectors) {
    RequireRegister(*value);
    if (value->IsPhi() && value->Block()->IsLoopHeader()) return AddLoopCarriedStores(value, selectors);
    SCInst* const position = GetStorePosition(value);
    if (!position) compiler_.Fail(SCError::Unsupported, "a spilled value merged where its store has no place");
    stores_.push_back({position, value, selectors, true});
  }

  void StoreSpilledValues() {
    while (!spills_.empty()) {
      const SpillEntry spill = spills_.back();
      spills_.pop_back();
      if (spill.slot->GetUseCount() == 0) {
        slots_.Release(spill.slot);
        spill.slot->Remove();
        continue;
      }
      // A phi's slot holds what the phi takes from each incoming value: the value's own channels and those it keeps
      // of its previous values.
      const ChannelSet channels = spill.writer->WrittenChannels();
      if (spill.writer->IsPhi()) {
        SCArenaVector<OwnStore> ownStores(compiler_.PassArena());
        for (u32 k = 1; k <= spill.writer->numSrcs; ++k) {
          SCInst* const value = spill.writer->GetSrcDef(k);
          if (!value || value == spill.writer) continue;
          const u32 first = stores_.size();
          SCBlock* const edge = spill.writer->Block()->GetPred(k - 1);
          AddIncomingStore(value, edge, spill.writer->GetSwizzle(k).RestrictedTo(channels), spill.slot);
          if (stores_.size() == first + 1 && stores_[first].value == value) ownStores.push_back({first, edge});
        }
        if (FindTwoStoresBeforeTheChoice(*spill.writer, ownStores)) StoreOnTheArms(*spill.writer, ownStores);
        if (FindTwoStoresBeforeTheChoice(*spill.writer, ownStores)) {
          compiler_.Fail(SCError::Unsupported,
                         "a spilled merge of two values that are made before the if between them");
        }
      } else {
        AddStore(spill.writer, Swizzle::IdentityOn(channels));
      }
      while (!stores_.empty()) {
        const StoreEntry store = stores_.back();
        stores_.pop_back();
        Store(store, spill);
      }
    }
  }

  // A store of what an edge brings to a merge, in the list of stores, and the edge.
  struct OwnStore {
    u32 index;
    SCBlock* edge;
  };

  // What each edge brings to an if's merge is stored once, where the value is made or on the edge. Two values made
  // before the if are both stored ahead of either edge, and where they store the same channels of the slot, the later
  // would stand for both.
  bool FindTwoStoresBeforeTheChoice(const SCInst& merge, std::span<const OwnStore> ownStores) const {
    const auto* const footer = merge.Block()->As<SCIfFooterBlock>();
    if (!footer || !footer->header) return false;
    for (u32 i = 0; i < ownStores.size(); ++i) {
      const StoreEntry& first = stores_[ownStores[i].index];
      if (!RunsAheadOfTheBranch(*first.position->Block(), *footer->header)) continue;
      for (u32 j = i + 1; j < ownStores.size(); ++j) {
        const StoreEntry& second = stores_[ownStores[j].index];
        if (second.value != first.value && RunsAheadOfTheBranch(*second.position->Block(), *footer->header) &&
            first.selectors.UsedPositions().HasAny(second.selectors.UsedPositions())) {
          return true;
        }
      }
    }
    return false;
  }

  // Such values are stored at the ends of the arms that bring them instead, each where only the lanes of its arm
  // pass. There the merge's register holds what the arm brings, once the arm's copy into it is made: the store reads
  // the copy, which is just made, rather than the value, which may itself be spilled and read from memory by now.
  void StoreOnTheArms(const SCInst& merge, std::span<const OwnStore> ownStores) {
    const SCBlock& header = *merge.Block()->As<SCIfFooterBlock>()->header;
    for (const OwnStore& own : ownStores) {
      StoreEntry& store = stores_[own.index];
      SCBlock* const arm = EdgeCodeBlock(own.edge);
      if (!RunsAheadOfTheBranch(*store.position->Block(), header) || RunsAheadOfTheBranch(*arm, header)) continue;
      store.position = arm->EndMarker()->Prev();
      store.fromDefinition = false;
      const ChannelSet channels = store.selectors.UsedPositions();
      if (SCInst* const copy = FindCopyIntoMerge(*arm, merge, channels)) {
        store.value = copy;
        store.selectors = Swizzle::IdentityOn(channels);
      }
    }
  }

  // The last write of the merge's register in the block, where it writes the channels.
  static SCInst* FindCopyIntoMerge(const SCBlock& block, const SCInst& merge, ChannelSet channels) {
    for (SCInst* inst = block.EndMarker()->Prev(); !inst->IsMarker(); inst = inst->Prev()) {
      if (!inst->IsLive() || inst->DstType() != merge.DstType() || inst->Dst().regNum != merge.Dst().regNum) continue;
      return inst->Has(OpTrait::MoveLike) && inst->WrittenChannels().HasAll(channels) ? inst : nullptr;
    }
    return nullptr;
  }

  // The header itself, or a block laid out before it.
  bool RunsAheadOfTheBranch(const SCBlock& block, const SCBlock& header) const {
    for (const SCBlock* const each : unit_.Blocks()) {
      if (each == &block) return true;
      if (each == &header) return false;
    }
    return false;
  }

  // Whether the slot can serve the value's own reloads: it is stored where the value is made, with every channel the
  // value writes in its own place. A merge that takes only some channels of a value, or moves them, shares its slot
  // with the value for those alone, and a reload of another channel would read what was never stored.
  static bool HoldsTheWholeValue(const StoreEntry& store) {
    return store.fromDefinition && store.selectors == Swizzle::IdentityOn(store.value->WrittenChannels());
  }

  void Store(const StoreEntry& store, const SpillEntry& spill) {
    SCInst* const ownSlot = store.value->scratchSlot;
    if (compiler_.IsOptionEnabled(Option::PlaceScratchStores)) {
      PlaceScratchStore(store.value, slots_.Symbol(), store.position, spill.slot, slots_, store.selectors);
    } else {
      CompactSlot(SlotIndexOf(*spill.slot));
      MarkCrossClauseReads(GroupLast(store.value)->Next());
      CreateScratchStore(store.value, slots_.Symbol(), store.position, spill.slot, store.selectors);
    }
    if (!HoldsTheWholeValue(store)) store.value->scratchSlot = ownSlot;
    ++unit_.classic.spillStores;
    unit_.classic.spilledChannels += spill.writer->WrittenChannels().Count();
  }

  // A slot moves to a lower index that is taken, where the channels they hold do not meet.
  void CompactSlot(u32 index) {
    const u32 size = slots_.Symbol()->SymbolDef().size;
    for (u32 lower = 0; lower < size; ++lower) {
      if (lower == index || slots_.IsFree(lower) || !slots_.CanShare(index, lower)) continue;
      slots_.Move(index, lower, kAllChannels);
      return;
    }
  }

  // ---- Copied writers

  void RemoveCopiedWriters() {
    KeepWritersStillRead();
    DropPreviousValuesOfRemovedWriters();
    while (!copied_.empty()) {
      SCInst* const writer = copied_.back();
      copied_.pop_back();
      if (writer->Has(InstFlag::KeptWriter)) continue;
      TakeOutOfGroup(writer);
      writer->Remove();
      choice_.Removed(*writer);
    }
  }

  // Reads that spilling did not rewrite, such as those of phis, still take a copied writer from its register.
  void KeepWritersStillRead() {
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        for (const u32 k : inst->Srcs()) {
          // A copy keeps the reader's previous value only for the channels that the reader does not take from it.
          if (inst->Has(InstFlag::SpillCopy) && inst->HasExtraSrc() && k == inst->numSrcs) continue;
          SCInst* const def = inst->GetSrcDef(k);
          if (def && def->passStamp == epoch_) def->Set(InstFlag::KeptWriter);
        }
      }
    }
  }

  // A copy for one channel that kept the writer as its previous value reads none of the writer's channels.
  void DropPreviousValuesOfRemovedWriters() {
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        const SCInst* const previous = inst->GetExtraSrcDef();
        if (inst->IsLive() && previous && IsRemoved(*previous)) inst->RemoveExtraSrc();
      }
    }
  }

  bool IsRemoved(const SCInst& writer) const { return writer.passStamp == epoch_ && !writer.Has(InstFlag::KeptWriter); }

  // A member inside its group hands the clause start to the member after it.
  static void TakeOutOfGroup(SCInst* writer) {
    SCInst* const next = writer->Next();
    if (!writer->Has(InstFlag::JoinNext)) return DetachFromGroupEnd(writer);
    if (writer->Has(InstFlag::GroupStart) && !next->IsMarker()) next->Set(InstFlag::GroupStart);
  }

  SCShaderUnit& unit_;
  SCCompiler& compiler_;
  SCSpillChoice& choice_;
  const SCSpillTarget& target_;
  SCScratchSlots& slots_;
  const u32 epoch_;
  SCArena arena_;
  SCArenaVector<SpillEntry> spills_;
  SCArenaVector<SCInst*> copied_;
  SCArenaVector<StoreEntry> stores_;
  SCArenaVector<SCInst*> group_;
  std::array<SpillRow, kMaxGroupMembers*(kMaxMemberSrcs + 1)> rows_{};
};

}  // namespace

SCBitVector FindSpillCandidates(SCShaderUnit& unit, SCArena& arena) {
  SCBitVector candidates(arena, unit.classic.registerCount);
  SCArenaVector<SCInst*> group(arena);
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* inst = FirstInst(*block); inst; inst = NextGroupStart(group)) {
      CollectGroup(inst, group);
      for (SCInst* const member : group) {
        // A value's own store reads it where it has been spilled already.
        if (!TakesPartInSpilling(*member) || IsScratchStore(*member)) continue;
        for (u32 k = 1; k <= CountSpillSrcs(*member); ++k) {
          SCInst* const def = member->GetSrcDef(k);
          if (!def || !def->IsFlaggedTypeDst() || IsReload(*def)) continue;
          for (const u32 channel : member->GetSwizzle(k).ChannelsRead()) {
            SCInst* const writer = FindWriter(def, channel).inst;
            if (!writer || !writer->IsFlaggedTypeDst() || writer->Dst().regNum < 0) continue;
            const u32 reg = u32(writer->Dst().regNum);
            if (reg < candidates.size() && IsDefinitionOutsideRecentGroups(member, writer)) candidates.Set(reg);
          }
        }
      }
    }
  }
  return candidates;
}

void InsertSpillCode(SCShaderUnit& unit, const SCBitVector& spillSet, const SCSpillTarget& target) {
  SCSpillSetChoice choice(spillSet);
  SCSpillInsertion(unit, choice, target).Run();
}

void InsertSpillCodeByRanges(SCShaderUnit& unit, SCArenaVector<SCRangeList*>& records, SCArenaVector<u32>& channelIndex,
                             const SCSpillTarget& target) {
  SCRangesChoice choice(unit, records, channelIndex);
  SCSpillInsertion(unit, choice, target).Run();
}

}  // namespace qor::sc
