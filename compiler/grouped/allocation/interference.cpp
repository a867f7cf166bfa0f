// The interference graph of one allocation iteration, from the channels live at the end of each block, walked back
// group by group.
#include "compiler/core/sparse_set.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/register_colorer.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Builds the register interference edges by walking each block's groups from last to first, and
// counts the groups that open a clause. A block starts from its live-out channels; at each group
// the writes first add edges against the live set, then leave it, and then the reads enter it.
// Liveness is kept per channel while edges join whole registers, both under the graph's
// representatives. The walk also marks instructions for the merging that follows: phis and moves
// whose result the next group reads directly. Edges are only added here, so whoever rebuilds a
// graph clears it first.
bool OpensClause(const SCArenaVector<SCInst*>& group) {
  const auto isLive = [](const SCInst* inst) { return inst->IsLive(); };
  const auto opens = [](const SCInst* inst) { return inst->IsLive() && inst->Has(InstFlag::GroupStart); };
  const bool hasAlu = std::any_of(group.begin(), group.end(),
                                  [&](const SCInst* inst) { return isLive(inst) && inst->Has(OpTrait::AluClass); });
  if (hasAlu && std::any_of(group.begin(), group.end(), opens)) return true;
  // Where no live GroupStart sits in a group with a live ALU member, only a memory access at the
  // head of the group can still open a clause.
  const SCInst* const first = group.front();
  return first->Has(OpTrait::MemAccess) && first->Has(InstFlag::GroupStart);
}

class SCInterferenceBuild {
 public:
  SCInterferenceBuild(SCRegisterColorer& graph, const SCChannelLiveness& liveness, SCShaderUnit& unit)
      : graph_(graph),
        liveness_(liveness),
        unit_(unit),
        arena_(unit.Compiler()),
        live_(arena_, liveness.NumChannels()),
        dead_(arena_),
        queued_(arena_, graph.size()),
        group_(arena_),
        reference_(arena_) {}

  u32 Run(bool mapChannels, u32 hardwareRegisters) {
    // Hardware registers are the lowest nodes and each pair interferes, so no two can merge: for
    // three registers the edges are 1-0, 2-0 and 2-1. They go when the edges are cleared, so each
    // build adds them again.
    for (u32 i = 1; i < hardwareRegisters; ++i) {
      for (u32 j = 0; j < i; ++j) graph_.AddEdge(i, j);
    }
    for (SCBlock* const block : unit_.GetDfsOrder()) WalkBlock(*block, mapChannels);
    return clauseStarts_;
  }

 private:
  u32 Representative(u32 reg) const {
    if (reg >= graph_.size()) unit_.Compiler().Fail(SCError::Internal, "a register beyond the allocation's graph");
    return graph_.Find(reg, false);
  }
  u32 RegisterOf(const SCInst* inst) const { return Representative(u32(inst->Dst().regNum)); }

  void AddEdge(u32 a, u32 b) {
    // Registers already merged resolve to the same representative, and a node must not interfere
    // with itself.
    if (a != b) graph_.AddEdge(a, b);
  }

  void WalkBlock(SCBlock& block, bool mapChannels) {
    live_.Clear();
    for (const u32 channel : liveness_.LiveOut(block)) {
      const u32 reg = channel / kNumChannels;
      // Writes look up and remove channels under the representative of their register. Once
      // registers have merged, the live-out channels need the same renaming, or a write would
      // neither find nor end them.
      live_.Insert(mapChannels ? ChannelOf(graph_.Find(reg, true), channel % kNumChannels) : channel);
    }
    // The groups in order, so that each can find the one before it; then walked from the last.
    SCArenaVector<SCInst*> starts(unit_.Compiler().PassArena());
    for (SCInst* inst = FirstInst(block); inst; inst = NextGroupStart(group_)) {
      starts.push_back(inst);
      // NextGroupStart steps on from the last member in `group_`, so the group has to be collected
      // before the loop advances.
      CollectGroup(inst, group_);
    }
    for (u32 g = starts.size(); g-- > 0;) {
      CollectGroup(starts[g], group_);
      WalkGroup(block, g == 0 ? nullptr : starts[g - 1]);
    }
    // After the walk `live_` holds what is live at the head of the block, so the mirrored writes
    // count as made before its first group.
    if (const SCMirrorBlock* const mirror = block.As<SCMirrorBlock>()) AddMirroredWrites(*mirror);
  }

  // A mirror block makes its Any block's own values again: each meets what is live below it on the components that it
  // writes, and what it writes is not live above it.
  void AddMirroredWrites(const SCMirrorBlock& mirror) {
    SCArenaVector<u32> met(unit_.Compiler().PassArena());
    for (const SCInst* const value : mirror.mirrored->values) {
      if (!value->IsLive() || !value->IsFlaggedTypeDst()) continue;
      const u32 reg = RegisterOf(value);
      const ChannelSet written = value->WrittenChannels();
      // Collected first because the loop below removes from `live_`, which must not change while
      // it is iterated.
      met.clear();
      for (const u32 channel : live_) {
        if (written.Has(channel % kNumChannels)) met.push_back(channel);
      }
      for (const u32 channel : met) {
        AddEdge(reg, Representative(channel / kNumChannels));
        live_.Remove(ChannelOf(reg, channel % kNumChannels));
      }
    }
  }

  void WalkGroup(const SCBlock& block, SCInst* previousStart) {
    if (OpensClause(group_)) ++clauseStarts_;
    // Every member adds its edges before any result leaves `live_`, so two members whose results
    // are both live on a shared component meet each other.
    for (SCInst* const member : group_) AddWriteEdges(block, member);
    while (!dead_.empty()) {
      const u32 reg = dead_.pop_back();
      queued_.Clear(reg);
      // A result that nothing reads still overwrites its register, so it meets every live
      // register, whatever the component.
      for (const u32 channel : live_) AddEdge(reg, Representative(channel / kNumChannels));
    }
    for (const SCInst* const member : group_) {
      // A phi's channels stay live, so the groups above it in the block still meet them.
      if (!member->IsLive() || !member->IsFlaggedTypeDst() || member->IsPhi()) continue;
      const u32 reg = RegisterOf(member);
      for (const u32 channel : member->WrittenChannels()) live_.Remove(ChannelOf(reg, channel));
    }
    const bool opensClause =
        std::any_of(group_.begin(), group_.end(), [](const SCInst* inst) { return inst->Has(InstFlag::GroupStart); });
    // A group that control or order holds in place reads nothing straight from the group before it.
    SCInst* const referenceStart = group_.front()->Info().layout.Has(OpLayout::Held) ? group_.front() : previousStart;
    // For a held group the reference is the group itself. AddReads skips sources from its own
    // group, so no move is marked then, nor in the first group of a block, which has no reference.
    reference_.clear();
    if (referenceStart) CollectGroup(referenceStart, reference_);
    for (SCInst* const member : group_) AddReads(member, opensClause);
  }

  void AddWriteEdges(const SCBlock& block, SCInst* member) {
    if (!member->IsLive()) return;
    if (member->IsPhi() && !block.IsIfFooter() && !block.IsPostLoopFooter()) member->Set(InstFlag::AllocatorMarked);
    if (!member->IsFlaggedTypeDst()) return;
    const u32 reg = RegisterOf(member);
    bool anyLive = KeepsLiveChannels(*member);
    // All channels of the register count, not just the written ones: a write of x while y of the
    // same register is live is no dead write.
    for (u32 channel = 0; channel < kNumChannels; ++channel) anyLive |= live_.Has(ChannelOf(reg, channel));
    if (!anyLive) {
      if (queued_.Insert(reg)) dead_.push_back(reg);
    } else {
      const ChannelSet written = member->WrittenChannels();
      for (const u32 channel : live_) {
        // Only matching components conflict: a write of x and z gets no edge from another register
        // of which only y is live, so the two may share a register.
        if (written.Has(channel % kNumChannels)) AddEdge(reg, Representative(channel / kNumChannels));
      }
    }
    // A literal's operand shares no register with its result.
    if (member->Is(IrOp::Lit)) {
      const SCInst* const operand = member->GetSrcDef(1);
      if (operand && operand->IsFlaggedTypeDst()) AddEdge(reg, RegisterOf(operand));
    }
  }

  // A partial write whose own channels nothing reads is no dead write while the channels that it keeps are live:
  // its register holds them, once it shares that register with their producers.
  bool KeepsLiveChannels(SCInst& member) const {
    if (!member.HasExtraSrc()) return false;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (member.WrittenChannels().Has(channel)) continue;
      // The search starts at the write itself, which lacks this channel, and so goes on to the
      // previous value. If the write makes only x and an earlier value made a live y, that y is
      // found.
      const ComponentDef source = FindWrittenComponent(&member, channel);
      if (source.def && live_.Has(ChannelOf(RegisterOf(source.def), source.component))) return true;
    }
    return false;
  }

  void AddReads(SCInst* member, bool opensClause) {
    if (!TakesPartInLiveness(*member) || member->WrittenChannels().Empty()) return;
    // The previous value of a partial write is not counted as a read. Its kept channels become
    // live only where a later read is traced through the write to their producer.
    for (u32 k = 1; k <= member->GetNumSrcsBeforeExtra(); ++k) {
      SCInst* const def = member->GetSrcDef(k);
      if (const SCInst* const list = InputListReachedByIndex(def)) {
        ForEachListedInput(*list, [&](const SCInst& input) {
          if (!input.IsFlaggedTypeDst()) return;
          for (const u32 channel : input.WrittenChannels()) live_.Insert(ChannelOf(RegisterOf(&input), channel));
        });
      }
      const ArrayRegisterReach reach = ArrayRegistersReachedBy(*member, k);
      for (u32 reg = reach.first; reg < reach.end; ++reg) {
        for (const u32 channel : reach.channels) live_.Insert(ChannelOf(Representative(reg), channel));
      }
      // Checked only after the two reaches above, which make registers live even where the operand
      // has no definition.
      if (!def || !def->IsFlaggedTypeDst()) continue;
      for (const u32 channel : member->GetSwizzle(k).ChannelsRead()) {
        const ComponentDef source = FindWrittenComponent(def, channel);
        // A value made within the group is not needed from above, and inserting it would keep its
        // channel live before its own definition.
        if (!source.def || IsInGroup(group_, source.def)) continue;
        live_.Insert(ChannelOf(RegisterOf(source.def), source.component));
        // A move that the group before computes is read here straight from that group's result.
        if (source.def->Has(OpTrait::MoveLike) && !opensClause && !reference_.empty() &&
            FindGroupMemberWriting(reference_.front(), source.def, channel) == source.def) {
          // The merging in prepare_allocation.cpp does not coalesce a move with this flag, and
          // gives the sources of such a Mov one register where it can.
          source.def->Set(InstFlag::ForwardedProducer);
        }
      }
    }
  }

  SCRegisterColorer& graph_;
  const SCChannelLiveness& liveness_;
  SCShaderUnit& unit_;
  SCArena arena_;
  SCSparseSet live_;
  // Registers with dead writes in the current group; `queued_` keeps a register from entering
  // twice and is cleared as each is taken out.
  SCArenaVector<u32> dead_;
  SCBitVector queued_;
  SCArenaVector<SCInst*> group_;
  SCArenaVector<SCInst*> reference_;
  u32 clauseStarts_ = 0;
};

}  // namespace

// Follows a value back to the live instruction that produces the component, through dead moves and
// the kept channels of partial writes. The definition is null where the chain ends, or where the
// producer's result is not of a flagged type.
ComponentDef FindWrittenComponent(SCInst* def, u32 component) {
  while (def) {
    if (def->WrittenChannels().Has(component)) {
      if (def->IsLive()) return def->IsFlaggedTypeDst() ? ComponentDef{def, component} : ComponentDef{};
      if (!def->Has(OpTrait::MoveLike)) return {};
      // The component can change on the way: if a dead move has swizzle yxzw, a read of its x goes
      // on as a read of y from its source.
      component = def->GetSwizzle(1)[component];
      if (component >= kNumChannels) return {};
      def = def->GetSrcDef(1);
    } else if (def->Is(IrOp::StoreArray)) {
      // A scratch store carries what the memory held before it in its third source.
      def = def->GetSrcDef(3);
    } else if (def->HasExtraSrc()) {
      def = def->GetExtraSrcDef();
    } else {
      return {};
    }
  }
  return {nullptr, 0};
}

// Matches by instruction id, up to the first member that does not join the next. A `component` of
// kNumChannels or more accepts a write of any channel.
SCInst* FindGroupMemberWriting(SCInst* groupStart, const SCInst* inst, u32 component) {
  for (SCInst* member = groupStart; member && !member->IsMarker(); member = member->Next()) {
    if (member->IsLive() && member->Id() == inst->Id() &&
        (component >= kNumChannels ? !member->WrittenChannels().Empty() : member->WrittenChannels().Has(component))) {
      return member;
    }
    if (!member->Has(InstFlag::JoinNext)) break;
  }
  return nullptr;
}

// `mapChannels` has to be true once registers have merged. Every register in use needs a node in
// `graph` beforehand, or the build fails.
u32 BuildInterferenceGraph(SCRegisterColorer& graph, const SCChannelLiveness& liveness, SCShaderUnit& unit,
                           bool mapChannels, u32 hardwareRegisters) {
  return SCInterferenceBuild(graph, liveness, unit).Run(mapChannels, hardwareRegisters);
}

}  // namespace qor::sc
