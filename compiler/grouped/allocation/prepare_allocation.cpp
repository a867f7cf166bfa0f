#include "compiler/grouped/allocation/prepare_allocation.h"

#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/clause_forming.h"
#include "compiler/grouped/allocation/cross_clause.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/register_colorer.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// Each round of copies for kept channels moves the copy one write back along a chain of partial writes.
constexpr u32 kMaxKeptChannelCopyRounds = 16;
// What the unit keeps once a build has been prepared.
constexpr u32 kPreparedMark = 5;

struct PendingCopy {
  SCInst* inst;
  u32 k;
};

// A move that copying into one register could take away: a plain move of a whole value to an ordinary register.
bool IsCoalescibleMove(const SCInst& inst) {
  if (!inst.Has(OpTrait::MoveLike) || !inst.IsPlainMoveIdentitySwizzle() || inst.Has(InstFlag::PinnedDst)) return false;
  if (!inst.IsFlaggedTypeDst() || IsSharedRegType(inst.DstType())) return false;
  const SCInst* const source = inst.GetSrcDef(1);
  return !IsSharedRegType(source ? source->DstType() : inst.GetSrcType(1));
}

class SCRegisterMerging {
 public:
  explicit SCRegisterMerging(const SCAllocationBuild& build)
      : build_(build),
        graph_(build.graph),
        unit_(build.unit),
        compiler_(build.unit.Compiler()),
        arena_(compiler_),
        pending_(arena_),
        group_(arena_) {}

  void Run() {
    unit_.classic.preparedMark = kPreparedMark;
    if (build_.buildOnly) compiler_.limits.coalescingIterations = 0;
    bool merged = false;
    for (bool first = true;; first = false) {
      if (unit_.classic.coalescingIterations > 0) {
        graph_.ClearEdges();
        pending_.clear();
      }
      u32 clauseStarts = Build(merged);
      if (first) clauseStarts = JoinKeptChannels(clauseStarts);
      if (build_.buildOnly) return;
      if (unit_.classic.coalescingIterations == 0) {
        unit_.classic.firstClauseStarts = clauseStarts;
      } else {
        unit_.classic.clauseStartDifference = i32(clauseStarts) - i32(unit_.classic.firstClauseStarts);
      }
      compress_ = merged;
      merged = MergeOnce();
      ++unit_.classic.coalescingIterations;
      if (!merged) break;
      graph_.CompressAll();
      if (i32(unit_.classic.coalescingIterations) >= compiler_.limits.coalescingIterations) break;
    }
    const bool rebuilt = InsertPendingCopies();
    // Merges of the last round that the graph does not show yet.
    if (merged && !rebuilt) {
      graph_.ClearEdges();
      Build(true);
    }
  }

 private:
  u32 Build(bool mapChannels) {
    return BuildInterferenceGraph(graph_, build_.liveness, unit_, mapChannels, HardwareIndices());
  }

  // Once an iteration has numbered the registers, only the hardware registers that values hold have an index.
  u32 HardwareIndices() const {
    const ClassicUnitState& state = unit_.classic;
    return state.allocStage == ClassicAllocStage::Numbered ? state.maps.HardwareIndices() : state.hardwareRegisters;
  }

  // The code generator reads every channel of a value from the register of its definition. A channel that a
  // partial write keeps of its previous value lies there only when its producer shares that register, so each read
  // of a kept channel joins the two. Where they interfere, because the previous value's register is written again
  // while its channels are still read, the write keeps a copy of its previous value instead, which moves the join to
  // the copy's own read. A round that copies takes its joins back: a join made through a write that now keeps a copy
  // would tie registers that no longer meet, and could make every later copy conflict in turn. The clause starts of
  // the graph that stands at the end.
  u32 JoinKeptChannels(u32 clauseStarts) {
    const SCArenaVector<u32> unjoined(arena_, graph_.Parents());
    bool joined = false;
    for (u32 round = 0;; ++round) {
      SCArenaVector<SCInst*> conflicts(arena_);
      for (SCBlock* const block : unit_.Blocks()) {
        for (SCInst* const reader : block->Insts()) {
          if (reader->IsLive() && !reader->IsPhi()) joined |= JoinReads(reader, conflicts);
        }
      }
      if (conflicts.empty()) break;
      if (round == kMaxKeptChannelCopyRounds) {
        compiler_.Fail(SCError::Internal, "partial writes whose kept channels find no register");
      }
      graph_.RestoreParents(unjoined);
      CopyPreviousValues(conflicts);
    }
    if (!joined) return clauseStarts;
    graph_.CompressAll();
    graph_.ClearEdges();
    return Build(true);
  }

  // True when a read of `reader` takes a kept channel; the writes whose join failed go to `conflicts`.
  bool JoinReads(SCInst* reader, SCArenaVector<SCInst*>& conflicts) {
    bool keeps = false;
    for (u32 k = 1; k <= reader->GetNumSrcsBeforeExtra(); ++k) {
      SCInst* const value = reader->GetSrcDef(k);
      if (!value || !value->IsLive() || !value->IsFlaggedTypeDst() || !value->HasExtraSrc()) continue;
      for (const u32 channel : reader->GetSwizzle(k).ChannelsRead()) {
        if (value->WrittenChannels().Has(channel)) continue;
        const ComponentDef source = FindWrittenComponent(value, channel);
        if (!source.def) continue;
        keeps = true;
        const u32 own = graph_.Root(u32(value->Dst().regNum));
        const u32 producer = graph_.Root(u32(source.def->Dst().regNum));
        if (own == producer || graph_.Coalesce(own, producer)) continue;
        if (std::find(conflicts.begin(), conflicts.end(), value) == conflicts.end()) conflicts.push_back(value);
      }
    }
    return keeps;
  }

  // The channels that a live producer gives `write` through its previous value.
  static ChannelSet KeptChannels(const SCInst& write) {
    ChannelSet kept;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (write.WrittenChannels().Has(channel)) continue;
      if (FindWrittenComponent(write.GetExtraSrcDef(), channel).def) kept = kept | ChannelSet::Of(channel);
    }
    return kept;
  }

  // Each write keeps a copy of its previous value's kept channels, made before its group. A group computes every
  // value from what the groups before it left, so a previous value that the write's own group computes can be copied
  // only once that group is done: the write then leaves it for a group of its own after it.
  void CopyPreviousValues(std::span<SCInst* const> writes) {
    graph_.AddNodes(writes.size());
    for (SCInst* const write : writes) {
      SCInst* const previous = write->GetExtraSrcDef();
      CollectGroup(GroupFirst(write), group_);
      if (IsInGroup(group_, previous)) MoveAfterGroup(write);
      const ChannelSet kept = KeptChannels(*write);
      SCInst* const copy = InsertCopyForUse(write, previous, unit_);
      copy->mask = ChannelMask(kept);
      copy->SetSwizzle(1, Swizzle::IdentityOn(kept));
      copy->Set(InstFlag::AllocatorMarked);
      write->SetOperandDef(write->numSrcs, copy);
      ++unit_.classic.insertedCopies;
    }
    if (const u32 made = FormClauses(unit_)) graph_.AddNodes(made);
    graph_.CompressAll();
    graph_.ClearEdges();
    build_.liveness.Compute(true);
    Build(true);
  }

  // The write leaves the group in `group_` for a group of its own just after it, which reads what the group left.
  // Its sources keep their values there, unless a member of the group computes one or the next group alone may read
  // it, as a clause temporary is read; and the group's own clause temporaries would no longer reach their readers.
  void MoveAfterGroup(SCInst* write) {
    for (SCInst* const member : group_) {
      if (member->IsLive() && IsClauseTemporary(*member)) {
        compiler_.Fail(SCError::Unsupported, "a partial write that keeps a value of a group with clause temporaries");
      }
      if (member == write) continue;
      for (u32 k = 1; k <= member->numSrcs; ++k) {
        if (member->GetSrcDef(k) == write) {
          compiler_.Fail(SCError::Unsupported, "a partial write that keeps a value of its group and is read there");
        }
      }
    }
    for (u32 k = 1; k <= write->GetNumSrcsBeforeExtra(); ++k) {
      SCInst* const def = write->GetSrcDef(k);
      if (!def) continue;
      if (IsInGroup(group_, def)) {
        compiler_.Fail(SCError::Unsupported, "a partial write that reads a declaration of its group");
      }
      for (const u32 channel : write->GetSwizzle(k).ChannelsRead()) {
        const ComponentDef source = FindWrittenComponent(def, channel);
        if (source.def && IsClauseTemporary(*source.def)) {
          compiler_.Fail(SCError::Unsupported,
                         "a partial write that reads a clause temporary and keeps a value of "
                         "its group");
        }
      }
    }
    SCInst* const last = group_.back() == write ? write->Prev() : group_.back();
    SCBlock* const block = write->Block();
    LeaveGroup(write);
    write->Clear(InstFlag::TransPlaced);
    block->InsertAfter(last, write);
  }

  // The bundle scheduler's registers that only the group after their writer reads.
  static bool IsClauseTemporary(const SCInst& inst) {
    return inst.Has(InstFlag::TargetDstReg) && inst.DstType() == RegType::Rt;
  }

  u32 Representative(u32 reg) { return graph_.Find(reg, compress_); }
  u32 RegisterOf(const SCInst* inst) { return Representative(u32(inst->Dst().regNum)); }

  // True when two sets became one. The graph joins roots: a parent entry that an earlier union of this round moved
  // would otherwise drop that union.
  bool Coalesce(u32 a, u32 b) {
    const u32 rootA = graph_.Root(a), rootB = graph_.Root(b);
    return rootA != rootB && graph_.Coalesce(rootA, rootB);
  }

  bool MergeOnce() {
    bool merged = false;
    for (SCBlock* const block : unit_.Blocks()) {
      restartPending_ = false;
      for (SCInst* start = FirstInst(*block); start; start = NextGroupStart(group_)) {
        CollectGroup(start, group_);
        anchor_ = nullptr;
        for (SCInst* const member : group_) {
          if (!member->Has(InstFlag::WritesNothing)) {
            anchor_ = member;
            break;
          }
        }
        for (SCInst* const member : group_) {
          if (!member->IsLive() || member->IsPhi()) continue;
          if (restartPending_) {
            MarkFirstFlaggedEntry(member);
            restartPending_ = false;
          }
          // A copy that stays reads its source from one register, as the code generator reads any register.
          const bool staysCopy = member->Is(IrOp::Mov) && member->Has(InstFlag::ForwardedProducer);
          if (ReadsSourcesFromOneRegister(*member) || staysCopy) merged |= MergeOperandSources(member);
          if (MayCoalesce() && IsCoalescibleMove(*member)) merged |= CoalesceOrPrefer(member);
        }
      }
      if (restartPending_) RestartClausesAfter(*block);
    }
    return merged;
  }

  bool MayCoalesce() const {
    return compiler_.limits.coalescingIterations >= 1 &&
           i32(unit_.classic.coalescedMoves) < compiler_.limits.coalescedMoves;
  }

  // The producers of the channels that operand k reads share one register.
  bool MergeOperandSources(SCInst* inst) {
    bool merged = false;
    for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
      SCInst* const def = inst->GetSrcDef(k);
      if (!def || !def->IsFlaggedTypeDst()) continue;
      if (graph_.CanCoalesceSource(*inst, k, false, compress_)) {
        merged |= CoalesceProducers(def, inst->GetSwizzle(k), FindWrittenComponent);
      } else if (CountProducers(def, inst->GetSwizzle(k)) >= 2) {
        pending_.push_back({inst, k});
      }
    }
    return merged;
  }

  using SourceSearch = ComponentDef (*)(SCInst*, u32);

  bool CoalesceProducers(SCInst* def, Swizzle swizzle, SourceSearch search) {
    bool merged = false;
    std::optional<u32> first;
    for (const u32 channel : swizzle.ChannelsRead()) {
      const ComponentDef source = search(def, channel);
      if (!source.def || !source.def->IsFlaggedTypeDst()) continue;
      const u32 reg = RegisterOf(source.def);
      if (!first) {
        first = reg;
      } else {
        merged |= Coalesce(Representative(*first), reg);
      }
    }
    return merged;
  }

  // Counted per channel read, so that one producer of two channels counts twice.
  static u32 CountProducers(SCInst* def, Swizzle swizzle) {
    u32 count = 0;
    for (const u32 channel : swizzle.ChannelsRead()) {
      const ComponentDef source = FindWrittenComponent(def, channel);
      count += source.def && source.def->IsFlaggedTypeDst();
    }
    return count;
  }

  bool CoalesceOrPrefer(SCInst* move) {
    SCInst* const def = move->GetSrcDef(1);
    if (!def) return false;
    const bool coalesce = !move->Has(InstFlag::ForwardedProducer) &&
                          graph_.CanCoalesceCopy(*move, build_.strict, compress_) &&
                          graph_.CanCoalesceSource(*move, 1, build_.strict, compress_);
    if (!coalesce) {
      AddPreferences(move, def);
      return false;
    }
    bool merged = CoalesceProducers(def, move->GetSwizzle(1), FindComponentSource);
    for (const u32 channel : move->GetSwizzle(1).ChannelsRead()) {
      const ComponentDef source = FindWrittenComponent(def, channel);
      if (source.def) merged |= Coalesce(RegisterOf(move), RegisterOf(source.def));
    }
    ++unit_.classic.coalescedMoves;
    SwitchOff(move);
    return merged;
  }

  void AddPreferences(SCInst* move, SCInst* def) {
    for (const u32 channel : move->GetSwizzle(1).ChannelsRead()) {
      const ComponentDef source = FindComponentSource(def, channel);
      if (!source.def || !source.def->IsFlaggedTypeDst()) continue;
      const u32 r = RegisterOf(move), r2 = RegisterOf(source.def);
      if (r >= unit_.classic.hardwareRegisters && r != r2 && ClassOfRegister(unit_, r) == ClassOfRegister(unit_, r2)) {
        graph_.AddCopyPartner(r, r2);
      }
    }
  }

  // The move leaves its group; a clause that it opened opens at the group's anchor, or at the next group.
  void SwitchOff(SCInst* move) {
    const bool opened = move->Has(InstFlag::GroupStart);
    move->Clear(InstFlag::Live | InstFlag::GroupStart);
    if (opened) {
      if (!anchor_ || anchor_ == move) {
        restartPending_ = true;
      } else {
        MarkFirstFlaggedEntry(anchor_);
      }
    }
    if (anchor_ == move) anchor_ = nullptr;
    if (opened) build_.clauseOpeners.push_back(move);
    (move->Has(InstFlag::PhiCopy) ? build_.coalescedPhiCopies : build_.coalescedMoves).push_back(move);
  }

  // A loop footer's successor is its header, which the clause restart goes to instead.
  static void RestartClausesAfter(SCBlock& block) {
    for (SCBlock* const succ : block.succs) {
      SCBlock* const target = succ->IsLoopFooter() ? static_cast<SCLoopFooterBlock*>(succ)->header : succ;
      target->flags.Set(BlockFlag::ClauseFull);
    }
  }

  // True when the graph was built again.
  bool InsertPendingCopies() {
    if (pending_.empty()) return false;
    graph_.AddNodes(pending_.size());
    for (u32 i = pending_.size(); i-- > 0;) {
      const PendingCopy entry = pending_[i];
      ++unit_.classic.insertedCopies;
      SCInst* const def = entry.inst->GetSrcDef(entry.k);
      SCInst* const copy = InsertCopyForUse(entry.inst, def, unit_);
      ChannelSet written;
      for (const u32 position : entry.inst->GetSwizzle(entry.k).UsedPositions()) {
        const u32 channel = entry.inst->GetSwizzle(entry.k)[position];
        if (FindComponentSource(def, channel).def) written = written | ChannelSet::Of(channel);
      }
      copy->mask = ChannelMask(written);
      copy->SetSwizzle(1, Swizzle::IdentityOn(written));
      copy->Set(InstFlag::AllocatorMarked);
      entry.inst->SetOperandDef(entry.k, copy);
    }
    if (const u32 made = FormClauses(unit_)) graph_.AddNodes(made);
    graph_.ClearEdges();
    build_.liveness.Compute(true);
    Build(true);
    return true;
  }

  const SCAllocationBuild& build_;
  SCRegisterColorer& graph_;
  SCShaderUnit& unit_;
  SCCompiler& compiler_;
  SCArena arena_;
  SCArenaVector<PendingCopy> pending_;
  SCArenaVector<SCInst*> group_;
  SCInst* anchor_ = nullptr;
  bool restartPending_ = false;
  bool compress_ = false;
};

}  // namespace

bool ReadsSourcesFromOneRegister(const SCInst& inst) {
  const SCTargetClassic& target = inst.Unit().Compiler().ClassicTarget();
  return target.OpcodeHasFlags(inst.Opcode(), ClassicOpFlag::SourcesFromOneRegister);
}

SCInst* InsertCopyForUse(SCInst* inst, SCInst* def, SCShaderUnit& unit) {
  SCInst* const copy = SCCreateInst(unit, IrOp::Mov);
  copy->SetOperandReg(0, RegType::Temp, i32(NewTempRegister(unit)));
  copy->mask = def->mask;
  copy->SetOperandFrom(1, {.regNum = def->Dst().regNum, .regType = def->DstType(), .swizzle = Swizzle::Identity()});
  copy->SetSrcDef(1, def);
  copy->Set(InstFlag::ForwardedProducer);
  SCInst* const start = GroupFirst(inst);
  start->Block()->InsertBefore(start, copy);
  if (NeedsClauseBreak(copy)) MarkFirstFlaggedEntry(copy);
  return copy;
}

void PrepareAllocation(const SCAllocationBuild& build) { SCRegisterMerging(build).Run(); }

void RestoreCoalescedMoves(std::span<SCInst* const> moves, std::span<SCInst* const> clauseOpeners) {
  for (u32 i = moves.size(); i-- > 0;) {
    SCInst* const move = moves[i];
    move->Set(InstFlag::Live);
    if (std::find(clauseOpeners.begin(), clauseOpeners.end(), move) == clauseOpeners.end()) continue;
    move->Set(InstFlag::GroupStart);
    MarkFirstFlaggedEntry(move);
    SCInst* const after = InstAfterGroup(move);
    if (!after->IsMarker() && after->Has(OpTrait::AluClass) && HasFlaggedEntry(after)) ClearFlaggedEntries(after);
  }
}

}  // namespace qor::sc
