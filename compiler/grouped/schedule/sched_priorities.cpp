// The keys that order the bundle scheduler's ready lists, the block's scheduling mode and the held groups. A block is
// ordered either for latency (the longest path to the block's end first) or, where its values would need more
// registers than a wave may keep, for register pressure (what frees the most channels first).
#include <bitset>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Fetches read a resource; the other clause instructions export or write one.
bool IsFetch(const SCInst& inst) { return !inst.Has(OpTrait::Export); }

// A result that nothing reads and that no rule keeps.
bool IsDeadSink(const SCBundleNode& node) {
  const SCInst& inst = *node.inst;
  return node.successors.empty() && inst.Has(OpTrait::AluClass) && inst.FindSrcFromLdsQueue() == 0 &&
         !inst.flags.HasAny(InstFlag::Held | InstFlag::Root | InstFlag::KeepGeneral);
}

i32 Compare(auto a, auto b) { return a > b ? 1 : a < b ? -1 : 0; }

}  // namespace

// One walk from the last node to the first settles heights, fetch depths, critical marks and
// reader counts, since each of these flows from a reader to its producers. The block-wide
// estimates follow the walk because they read its totals.
void SCBundleScheduler::ComputePriorities(u32 liveInCount) {
  graphBuilt_ = true;
  model_.Counts() = {};
  const u32 count = nodes_.size();
  SCArenaVector<u32> successorMasks(compiler_.PassArena(), count, 0);
  std::bitset<kMaxResourceIndex> resources;
  std::array<u32, kFetchLevels> levels{};
  bool deepClauseNode = false;
  u32 fetches = 0, others = 0, largestDepth = 0;
  largestHeight_ = 0;
  const bool swapsSlots = compiler_.IsOptionEnabled(Option::ScheduleSwapsSlots);
  const bool killsCritical = compiler_.IsOptionEnabled(Option::PositionExportLast);

  for (u32 i = count; i-- > 0;) {
    SCBundleNode& node = *nodes_[i];
    SCInst& inst = *node.inst;
    // Cutting a dead node's incoming edges here can leave a producer without successors, so that
    // producer is found dead in turn when the walk reaches it.
    if (IsDeadSink(node)) {
      while (!node.predecessors.empty()) RemoveEdge(node.predecessors.back());
    }
    if (swapsSlots) node.eitherUnit = model_.CanUseEitherUnit(inst);
    node.unitKind = model_.GetUnitKind(inst);
    model_.AssignBalancedChannel(node);
    const u32 inputIndexFlags = limits_.inputIndexFlags;
    const bool keepsInputIndexRegister = (inputIndexFlags & SCSchedulerLimits::kInputIndexInSlot) &&
                                         !(inputIndexFlags & SCSchedulerLimits::kInputIndexInGeneral);
    // The register that holds the indexed input is withdrawn from the free set, so that
    // FindRegister cannot give it to another value, unless the limits keep the index in a slot
    // alone.
    if (HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) && inst.DstType() == RegType::InputIndexed &&
        !keepsInputIndexRegister && inst.indexBase < freeRegisters_.size()) {
      freeRegisters_.Clear(inst.indexBase);
    }
    model_.AddCounts(node);

    for (const SCBundleEdge* edge : node.successors) {
      SCBundleNode& successor = *edge->to;
      ++successor.unscheduledPredecessors;
      // The height is the longest latency path to the block's end. It relies on the successor's
      // own height being final, which the backward walk provides.
      node.height = std::max(node.height, successor.height + edge->latency);
      if (successor.index > i && successor.index - i <= kSuccessorWindow) {
        const u32 distance = successor.index - i;
        // Bit b stands for node i + 1 + b. With i = 10 and a successor at 13, the distance is 3:
        // bit 2 marks node 13, and the successor's bit 0, node 14, moves to bit 3. The shift is
        // done in 64 bits so that a distance of 32 stays defined.
        successorMasks[i] |= u32(u64(successorMasks[successor.index]) << distance) | 1u << (distance - 1);
      }
    }

    largestDepth = std::max(largestDepth, node.fetchDepth);
    // Depth counts from 0, so with a limit of 4 a depth of 3 still passes and 4 fails.
    if (node.fetchDepth >= limits_.fetchLevelLimit) {
      compiler_.Fail(SCError::FetchDepthLimit, "fetches depend on one another deeper than the hardware allows");
    }
    const bool clauseNode = SCClauseModel::InClauseClasses(inst);
    if (clauseNode) {
      // Depths past the last counter are added to it, so the counts still sum to all clause nodes
      // of the block.
      ++levels[std::min<u32>(node.fetchDepth, kFetchLevels - 1)];
      deepClauseNode = deepClauseNode || node.fetchDepth >= 1;
      ++(IsFetch(inst) ? fetches : others);
      if (inst.Has(OpTrait::TexResource)) {
        const i32 resource = inst.GetResourceNumber();
        if (resource >= i32(kMaxResourceIndex)) {
          compiler_.Fail(SCError::ResourceLimit, "a fetch names a resource beyond the hardware's table");
        }
        if (resource >= 0) resources.set(u32(resource));
      }
    }
    node.position = i;
    if (!node.critical) {
      // A kill is critical whatever the option says; the option only switches off the rule for
      // needed vertex instructions.
      node.critical =
          IsKill(inst) || (!killsCritical && unit_.Stage() == SCStage::Vertex && inst.Has(InstFlag::Needed));
    }
    for (const SCBundleEdge* edge : node.predecessors) {
      if (edge->kind != SCBundleEdgeKind::Data) continue;
      SCBundleNode& producer = *edge->from;
      for (u32 channel = 0; channel < kNumChannels; ++channel)
        producer.pendingReaders[channel] += edge->channels[channel];
      producer.critical = producer.critical || node.critical;
      // A level is added only where a clause instruction reads a producer that does not itself
      // force a clause; other data edges pass the depth on unchanged.
      const bool deeper = clauseNode && !SCClauseModel::ForcesClause(*producer.inst);
      producer.fetchDepth = std::max(producer.fetchDepth, node.fetchDepth + (deeper ? 1 : 0));
    }
    // Each set bit is a later node within the window that depends on this one, directly or through
    // others. Their unit kinds are already known, and the slots 0, 1 and 2 filled here are read
    // back by ComparePriority.
    for (u32 bits = successorMasks[i]; bits != 0; bits &= bits - 1) {
      const SCBundleNode& related = *nodes_[i + 1 + u32(std::countr_zero(bits))];
      if (related.eitherUnit) {
        ++node.relatedCounts[0];
      } else if (related.unitKind == SCUnitKind::Vector) {
        ++node.relatedCounts[1];
      } else if (related.unitKind == SCUnitKind::Trans) {
        ++node.relatedCounts[2];
      }
    }
    largestHeight_ = std::max(largestHeight_, node.height);
  }

  heightBudget_ = model_.EstimateCycles();
  // True when the estimated issue cycles already cover the longest path. ComparePriority then
  // ranks by estimated issue cycle before height.
  heightFits_ = heightBudget_ >= i32(largestHeight_);
  ChooseFetchLimit(levels, largestDepth, fetches, liveInCount, deepClauseNode, u32(resources.count()));
  // These totals grow from call to call, unlike the counts of the block, and the held mode is
  // judged on the totals.
  fetchNodes_ += fetches;
  otherClauseNodes_ += others;
  heldMode_ = model_.FitsPressureTable(i32(cyclesUsed_) + heightBudget_, i32(fetchNodes_), i32(otherClauseNodes_));
}

// How many clause instructions of one fetch level the scheduler places before it goes back to ALU work, and whether
// the block is ordered for register pressure.
void SCBundleScheduler::ChooseFetchLimit(const std::array<u32, kFetchLevels>& levels, u32 largestDepth, u32 fetches,
                                         u32 liveIns, bool deepClauseNode, u32 resources) {
  // The level counts from the widest on; c0 is also the widest level.
  std::array<u32, kFetchLevels> sorted = levels;
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  const u32 c0 = sorted[0], c1 = sorted[1], c2 = sorted[2];
  const u32 limit = limits_.fetchLevelLimit;
  const auto decide = [&](u32 levelWidth) {
    return model_.ShouldUsePressureMode(i32(levelWidth), i32(largestHeight_), heightBudget_, i32(liveIns),
                                        i32(fetches));
  };
  pressureCap_ = 0;
  if (limit < 5) {
    const i32 spare = i32(limit) - i32(largestDepth) - 1;
    if (spare > 0) {
      // Levels left unused let the widest level be split into share parts, rounded up. With limit
      // 4 and largest depth 1, spare is 2 and share 3; c0 = 7 and c1 = 2 give 2, and as 3 * 2 < 7
      // the limit becomes 3.
      const u32 share = u32(spare) + 1;
      fetchLimit_ = std::max(c0 / share, c1);
      if (share * fetchLimit_ < c0) ++fetchLimit_;
      // Two wide levels compete for the two spare ones, so each is halved instead: c0 = 7, c1 = 5
      // and c2 = 1 lower the limit from 5 to 4.
      if (spare == 2 && 2 * c1 > c0) fetchLimit_ = std::min(fetchLimit_, std::max((c0 + 1) / 2, c2));
    } else {
      fetchLimit_ = c0;
    }
    pressureMode_ = decide(c0);
    if (pressureMode_) {
      fetchLimit_ = std::max(fetchLimit_, 1u);
    } else if (deepClauseNode) {
      // Dependent fetches get the long limit only when the block names few resources; otherwise
      // the computed limit stands, with a floor of 1.
      fetchLimit_ = std::max(fetchLimit_, resources <= kFewResources ? kLongFetchLimit : 1u);
    } else {
      fetchLimit_ = std::max(fetchLimit_, kLongFetchLimit);
    }
    return;
  }
  fetchLimit_ = limits_.fetchClauseLength;
  // This attempt ignores register pressure altogether: neither the mode nor a cap applies.
  if (compiler_.Attempt().scheduleForInstructions) {
    pressureMode_ = false;
    pressureCap_ = kNoPressureCap;
    return;
  }
  pressureMode_ = decide(c0);
  if (pressureMode_) fetchLimit_ = model_.GetWaveLimitHint();
}

// Holds every pinned instruction, whereas GroupHeldInstructions holds only those that found a
// partner.
void SCBundleScheduler::MarkHeldInstructions() {
  heldCount_ = 0;
  for (SCBundleNode* node : nodes_) {
    if (!node->inst->Has(InstFlag::PinnedDst)) continue;
    node->held = true;
    ++heldCount_;
  }
}

// The pinned instructions are issued in groups that the model accepts, the deepest first.
void SCBundleScheduler::GroupHeldInstructions() {
  SCArenaVector<SCBundleNode*> pending(compiler_.PassArena());
  for (SCBundleNode* node : nodes_) {
    for (const SCBundleEdge* edge : node->predecessors) {
      // The depth is the longest latency path from the block's start; it is summed in node order,
      // so producers must come before their readers in the list.
      node->depth = std::max(node->depth, edge->latency + edge->from->depth);
    }
    if (node->inst->Has(InstFlag::PinnedDst)) pending.push_back(node);
  }
  // A stable sort keeps block order among equal depths, which keeps the grouping deterministic.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const SCBundleNode* a, const SCBundleNode* b) { return a->depth > b->depth; });
  heldCount_ = 0;
  for (u32 first = 0; first < pending.size(); ++first) {
    SCBundleNode* const leader = pending[first];
    // An empty entry was already taken into the group of an earlier leader.
    if (!leader) continue;
    model_.Reset();
    model_.AddToGroup(*leader->inst);
    for (u32 other = first + 1; other < pending.size(); ++other) {
      SCBundleNode* const candidate = pending[other];
      if (!candidate || !model_.CanAddToGroup(*candidate->inst)) continue;
      model_.AddToGroup(*candidate->inst);
      candidate->held = true;
      leader->held = true;
      ++heldCount_;
      pending[other] = nullptr;
    }
    // The leader counts once, after its partners: two partners make 3 held instructions, while a
    // leader without one stays unheld and adds nothing.
    if (leader->held) ++heldCount_;
  }
  // Leaves the model with an empty group, not the last one tried here.
  model_.Reset();
}

// A positive result ranks a ahead of b. The first rule that is not zero decides, so the order
// within each list is the policy.
i32 SCBundleScheduler::ComparePriority(const SCBundleNode& a, const SCBundleNode& b) const {
  const auto decide = [](std::initializer_list<i32> rules) {
    for (i32 rule : rules) {
      if (rule != 0) return rule;
    }
    return 0;
  };
  // The operands are exchanged so that the lower position wins. Positions differ within a block,
  // which settles remaining ties.
  const i32 earlier = Compare(b.position, a.position);
  if (pressureMode_) return decide({Compare(a.channelsFreed, b.channelsFreed), earlier});
  if (heightFits_) {
    return decide({Compare(a.critical, b.critical), Compare(model_.EstimateIssueCycle(a), model_.EstimateIssueCycle(b)),
                   Compare(a.fetchDepth, b.fetchDepth), Compare(a.height, b.height),
                   Compare(a.channelsFreed, b.channelsFreed), earlier});
  }
  SCUnitCounts countsA{.vectorOnly = i32(a.relatedCounts[1]),
                       .transOnly = i32(a.relatedCounts[2]),
                       .eitherUnit = i32(a.relatedCounts[0])};
  SCUnitCounts countsB{.vectorOnly = i32(b.relatedCounts[1]),
                       .transOnly = i32(b.relatedCounts[2]),
                       .eitherUnit = i32(b.relatedCounts[0])};
  // The path is longer than the estimate here, so height comes right after the critical mark. The
  // exchanged operands put a node tied to one unit ahead of one that either unit can take.
  return decide({Compare(a.critical, b.critical), Compare(a.height, b.height), Compare(b.eitherUnit, a.eitherUnit),
                 Compare(model_.EstimateCyclesOf(countsA), model_.EstimateCyclesOf(countsB)),
                 Compare(a.fetchDepth, b.fetchDepth), Compare(a.channelsFreed, b.channelsFreed), earlier});
}

// Channels the node would write minus those whose last reader it would be: writing 2 and ending 3
// gives -1. Only flagged-type values count on either side.
i32 SCBundleScheduler::RegisterDelta(SCBundleNode& node) {
  i32 delta = node.inst->IsFlaggedTypeDst() ? i32(node.inst->WrittenChannels().Count()) : 0;
  for (const SCBundleEdge* edge : node.predecessors) {
    if (edge->kind != SCBundleEdgeKind::Data) continue;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (!edge->channels[channel]) continue;
      // The counts are really lowered, so that two edges from one producer free its channel once,
      // at the second edge.
      if (--edge->from->pendingReaders[channel] == 0 && edge->from->inst->IsFlaggedTypeDst()) --delta;
    }
  }
  // Restores the counts lowered above, since the node is only being weighed, not placed. Both
  // loops must visit the same edges and channels.
  for (const SCBundleEdge* edge : node.predecessors) {
    if (edge->kind != SCBundleEdgeKind::Data) continue;
    for (u32 channel = 0; channel < kNumChannels; ++channel)
      edge->from->pendingReaders[channel] += edge->channels[channel];
  }
  return delta;
}

}  // namespace qor::sc
