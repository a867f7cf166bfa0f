// The bundle scheduler's cycle loop. Every cycle fills one group from the ready list of the current mode: ALU mode
// takes ALU nodes, clause mode the nodes that the clause model places in fetch and export clauses. A node is ready
// once its producers are placed and their latencies have passed; the loop jumps over cycles in which nothing could
// issue, so the groups emitted never hold empty cycles.
#include <algorithm>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/schedule/register_liveness.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Whether every used selector of the swizzle names `channel`; an unused swizzle counts as channel x's.
bool SelectsOnly(Swizzle swizzle, u32 channel) {
  const ChannelSet read = swizzle.ChannelsRead();
  return read.Empty() ? channel == kX : read == ChannelSet::Of(channel);
}

}  // namespace

// ---- The block

void SCBundleScheduler::ScheduleBlock(SCBlock& block) {
  PrepareUnitFacts();
  model_.SetHint(block.Id());
  BuildDependenceGraph(block);
  BuildRegisterWebs();
  StartBlock(block);
  u32 liveInCount = 0;
  TakeLiveIns(liveInCount);
  indexSlots_ = {};
  pendingIndexLoad_ = nullptr;
  windowOwners_ = {};
  std::fill(bufferUses_.begin(), bufferUses_.end(), 0u);

  ComputePriorities(liveInCount);
  if (compiler_.IsOptionEnabled(Option::GroupHeldInstructions) && compiler_.IsOptionEnabled(Option::Schedule)) {
    GroupHeldInstructions();
  } else if (unit_.Stage() == SCStage::Pixel && compiler_.IsOptionEnabled(Option::Schedule) && heldMode_) {
    MarkHeldInstructions();
  }

  model_.Reset();
  clauseModel_.Reset();
  previousCycle_ = 0;
  cycle_ = 1;
  clauseMode_ = true;
  cyclesSinceSwitch_ = 0;
  aluDepthMax_ = clauseDepthMax_ = -1;
  aluStretchStart_ = 0;
  switchDepth_ = -1;
  placedPastSwitch_ = extraChannels_ = 0;
  queueReaderX_ = queueReaderY_ = nullptr;
  forced_ = nullptr;
  stalledCycles_ = 0;
  clauseBreakPending_ = false;
  StripBlock();
  FillFirstReadyLists();

  if (!aluReady_.Empty() || !clauseReady_.Empty() || !waiting_.Empty() || !held_.Empty()) {
    if (EmitBundle()) {
      AdvanceCycle();
    } else if (aluReady_.Empty() && clauseReady_.Empty() && held_.Count() == heldCount_) {
      ReleaseHeld();
    }
    while (!ScheduleCycle()) {
    }
  }
  EmitBundle();
  ClearBundle();
  // The block's instructions left its list when it was stripped: one that no group took would be lost.
  for (const SCBundleNode* node : nodes_) {
    if (node->inst->IsLive() && !node->inst->IsLinked()) {
      compiler_.Fail(SCError::Internal, "the bundle scheduler left an instruction out of every group");
    }
  }
  if (clauseModel_.RestartSeen()) {
    for (SCBlock* successor : block.succs) successor->flags.Set(BlockFlag::ClauseFull);
  }
  cyclesUsed_ += u32(cycle_);
  FinishBlock();
}

// The registers that the block may give out: those that the unit lets values take, but for those that a later block
// reads.
void SCBundleScheduler::StartBlock(SCBlock& block) {
  extendedValues_ = SCBitVector(arena_, unit_.NumInstIds());
  for (const SCBundleNode* node : nodes_) {
    const SCInst* const previous = node->inst->GetExtraSrcDef();
    if (previous && previous->Id() < extendedValues_.size()) extendedValues_.Set(previous->Id());
  }
  const u32 general = limits_.generalRegisters + limits_.extraRegisters;
  freeRegisters_.ClearAll();
  const SCBitVector& liveOut = liveness_->LiveOut(block);
  for (u32 reg = 0; reg < general; ++reg) {
    const bool allocatable = reg < unit_.freeRegisters.size() && unit_.freeRegisters.Test(reg);
    if (allocatable && (reg >= liveOut.size() || !liveOut.Test(reg))) freeRegisters_.Set(reg);
  }
  // Inputs that an index reaches are read wherever the program reads through it.
  if (const SCInst* const inputs = unit_.io.pixelInputList; inputs && inputs->IsLive()) HoldIndexedInputs(*inputs);
  if (const SCInst* const offsets = unit_.geometry.vertexOffsetList; offsets && offsets->IsLive()) {
    HoldIndexedInputs(*offsets);
  }
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    std::fill(owners_[channel].begin(), owners_[channel].end(), nullptr);
    std::fill(freeCycles_[channel].begin(), freeCycles_[channel].end(), 0);
    std::fill(clauseFreeCycles_[channel].begin(), clauseFreeCycles_[channel].end(), 0);
  }
}

// Values that enter the block in fixed registers keep their channels until their last reader here is placed.
void SCBundleScheduler::TakeLiveIns(u32& liveInCount) {
  const u32 general = limits_.generalRegisters + limits_.extraRegisters;
  for (SCBundleNode* node : liveIns_) {
    SCInst& inst = *node->inst;
    if (!inst.IsFlaggedTypeDst() || !inst.Has(InstFlag::TargetDstReg)) continue;
    ++liveInCount;
    const i32 reg = inst.Dst().regNum;
    if (node->web) {
      node->web->fixedBy = node;
      node->web->reg = reg;
    }
    if (inst.DstType() == RegType::Rt) {
      highestClauseTemporaryLiveIn_ = std::max(highestClauseTemporaryLiveIn_, reg - i32(general));
      continue;
    }
    if (reg < 0 || u32(reg) >= general) continue;
    for (u32 channel : inst.WrittenChannels()) {
      owners_[channel][u32(reg)] = node;
      freeCycles_[channel][u32(reg)] = kHeldChannel;
    }
    highestGeneral_ = std::max(highestGeneral_, reg);
  }
}

void SCBundleScheduler::FillFirstReadyLists() {
  aluPositionMin_ = clausePositionMin_ = kNoPosition;
  // Nodes are appended while the loop runs: copies that a placement makes are freed by it.
  const u32 count = nodes_.size();
  for (u32 i = 0; i < count; ++i) {
    SCBundleNode& node = *nodes_[i];
    if (node.unscheduledPredecessors != 0 || node.scheduledCycle != SCBundleNode::kUnscheduled) continue;
    NodeFreed(node);
    if (SCClauseModel::InClauseClasses(*node.inst)) {
      clauseDepthMax_ = std::max(clauseDepthMax_, i32(node.fetchDepth));
      clausePositionMin_ = std::min(clausePositionMin_, i32(node.position));
    } else {
      aluDepthMax_ = std::max(aluDepthMax_, i32(node.fetchDepth));
      aluPositionMin_ = std::min(aluPositionMin_, i32(node.position));
    }
  }
  clauseMode_ = false;
  if (!clauseReady_.Empty() && clauseDepthMax_ >= aluDepthMax_ - 1) {
    clauseMode_ = true;
    switchDepth_ = clauseDepthMax_;
  }
}

// The block keeps what takes no group; everything else leaves the list until its group is emitted, and what is
// no longer live, which no group takes, leaves it for good.
void SCBundleScheduler::StripBlock() {
  block_->BeginMarker()->Clear(InstFlag::JoinNext);
  lastEmitted_ = nullptr;
  for (SCInst* inst : block_->InstsEarly()) {
    const bool stays = inst->IsPhi() || inst->Is(IrOp::RegisterInput) ||
                       (inst->Has(InstFlag::Slotless) && !inst->Has(OpTrait::ExportCollector) && inst->numSrcs == 0);
    if (stays) {
      inst->Set(InstFlag::JoinNext);
      lastEmitted_ = inst;
    } else {
      block_->DetachInst(inst);
    }
  }
  if (lastEmitted_) lastEmitted_->Clear(InstFlag::JoinNext);
}

void SCBundleScheduler::FinishBlock() {
  while (!windowDeclarations_.Empty()) windowDeclarations_.PopFront();
  bundleRecords_.clear();
  for (auto nodes : {Nodes(), LiveInNodes()}) {
    for (SCBundleNode* node : nodes) {
      if (node->list) node->list->Remove(*node);
    }
  }
  ForgetBlockNodes();
  pendingQueue_.clear();
}

// ---- One cycle

bool SCBundleScheduler::ScheduleCycle() {
  const u32 limit =
      pressureMode_ ? u32(std::min(aluPositionMin_, clausePositionMin_)) + model_.GetLatencyHint() : u32(0x7FFFFFFF);
  placedThisCycle_ = false;
  while (!model_.IsGroupFull()) {
    SCBundleNode* const node = SelectNode(limit);
    if (!node) break;
    PlaceNode(*node);
  }
  RewriteWaitingOperations();
  SCInst* const last = EmitBundle();
  if (last && compiler_.IsOptionEnabled(Option::BundleRecords)) {
    BundleRecord record{cycle_, last, {}};
    if (model_.GetGroupVacancies(record.vacancies)) bundleRecords_.push_back(record);
  }
  stalledCycles_ = placedThisCycle_ || last ? 0 : stalledCycles_ + 1;
  // No rule may keep a ready node out of every group: the loop would never end.
  if (stalledCycles_ > kMaxStalledCycles) {
    compiler_.Fail(SCError::Internal, "the bundle scheduler found no group for a ready instruction");
  }
  AdvanceCycle();
  // A reader of the queue waits for its group outside the lists.
  if (!aluReady_.Empty() || !clauseReady_.Empty() || queueReaderX_ || queueReaderY_) return false;
  if (waiting_.Empty() && held_.Empty()) return true;
  EmitBundle();
  AdvanceCycle();
  return false;
}

u32 SCBundleScheduler::AdvanceCycle() {
  previousCycle_ = cycle_;
  model_.CloseGroup();
  ++cycle_;
  ++cyclesSinceSwitch_;
  ClearBundle();

  ClearLocalQueueFlags();
  while (SCBundleNode* node = aluReady_.PopFront()) deferred_.PushBack(*node);
  while (SCBundleNode* node = clauseReady_.PopFront()) deferred_.PushBack(*node);

  largestHeight_ = 0;
  aluDepthMax_ = clauseDepthMax_ = -1;
  aluPositionMin_ = clausePositionMin_ = kNoPosition;
  i32 aluStart = -1, clauseStart = -1;
  for (SCBundleNodeList* list : {&deferred_, &waiting_, &held_}) {
    for (SCBundleNode* node = list->Front(); node; node = node->next) {
      TrackReadyNode(*node, list == &deferred_ ? cycle_ : node->earliestCycle, aluStart, clauseStart);
    }
  }
  heightBudget_ = model_.EstimateCycles();
  heightFits_ = heightBudget_ >= i32(largestHeight_);

  if (aluStart < 0) {
    if (clauseStart >= 0) cycle_ = std::max(cycle_, clauseStart);
  } else if (clauseStart < 0 || !clauseMode_ || aluStart <= clauseStart) {
    cycle_ = std::max(cycle_, aluStart);
  } else {
    cycle_ = std::max(cycle_, clauseStart);
  }

  u32 chainCount = 0, chainChannels = 0, clauseHeight = 0;
  const auto refile = [&](SCBundleNode& node) {
    if (node.forceWhenReady) {
      node.forceWhenReady = false;
      forced_ = &node;
    }
    InsertReady(node);
    if (!SCClauseModel::InClauseClasses(*node.inst)) return;
    clauseHeight = std::max(clauseHeight, node.height);
    if (i32(node.fetchDepth) == clauseDepthMax_) CountClauseChain(node, chainCount, chainChannels);
  };
  while (SCBundleNode* node = deferred_.PopFront()) refile(*node);
  for (SCBundleNode* node = waiting_.Front(); node;) {
    SCBundleNode* const next = node->next;
    if (IsReady(*node)) {
      waiting_.Remove(*node);
      refile(*node);
    }
    node = next;
  }
  if (aluReady_.Empty() && clauseReady_.Empty() && held_.Count() == heldCount_) ReleaseHeld();
  // Between cycles no group is open to take a node, so settling the slots leaves the ready lists as they are.
  if (model_.IsFirstGroupOfClause()) {
    FlushQueueReads();
    CopyIndexSlotValues();
  }
  DecideClauseSwitch(chainCount, chainChannels, clauseHeight);
  return u32(cycle_ - previousCycle_);
}

void SCBundleScheduler::TrackReadyNode(const SCBundleNode& node, i32 start, i32& aluStart, i32& clauseStart) {
  largestHeight_ = std::max(largestHeight_, node.height);
  const auto track = [&](i32& depth, i32& position, i32& earliest) {
    depth = std::max(depth, i32(node.fetchDepth));
    position = std::min(position, i32(node.position));
    earliest = earliest < 0 ? start : std::min(earliest, start);
  };
  if (SCClauseModel::InClauseClasses(*node.inst)) {
    track(clauseDepthMax_, clausePositionMin_, clauseStart);
  } else {
    track(aluDepthMax_, aluPositionMin_, aluStart);
  }
}

// The queue keeps its oldest operation until both channels of its result have been read. A reader that was placed in
// the cycle just closed read the queue's head as it left; the next one reads a register. A store at the front leaves
// nothing in the queue: it goes with the others at the end, and is no pop.
void SCBundleScheduler::ClearLocalQueueFlags() {
  bool popped = false;
  if (!pendingQueue_.empty()) {
    const SCBundleNode& first = *pendingQueue_.front();
    if (first.pendingReaders[kX] == 0 && first.pendingReaders[kY] == 0 && FillsQueue(*first.inst)) {
      pendingQueue_.erase(pendingQueue_.begin());
      popped = true;
    }
  }
  if (!popped) {
    const auto clear = [&](SCBundleNode* reader, u32 channel) {
      if (!reader || reader->scheduledCycle != previousCycle_) return;
      for (u32 k : reader->inst->Srcs()) {
        if (SelectsOnly(reader->inst->GetSwizzle(k), channel)) reader->inst->Operand(k).readsPreviousResult = false;
      }
    };
    clear(queueReaderX_, kX);
    clear(queueReaderY_, kY);
  }
  // A reader that found no place in the closed group is filed again with the others.
  for (SCBundleNode* reader : {queueReaderX_, queueReaderY_}) {
    if (reader && reader->scheduledCycle == SCBundleNode::kUnscheduled && !reader->list) deferred_.PushBack(*reader);
  }
  queueReaderX_ = queueReaderY_ = nullptr;
  while (!pendingQueue_.empty() && pendingQueue_.front()->inst->Has(OpTrait::LdsWrite)) {
    pendingQueue_.erase(pendingQueue_.begin());
  }
}

void SCBundleScheduler::ReleaseHeld() {
  while (SCBundleNode* node = held_.PopFront()) {
    node->held = false;
    InsertReady(*node);
  }
}

void SCBundleScheduler::CountClauseChain(const SCBundleNode& node, u32& count, u32& channels) const {
  ++count;
  if (node.inst->Is(IrOp::UavStore)) channels += node.inst->GetSwizzle(1).ChannelsRead().Count();
  for (const SCBundleEdge* edge : node.successors) {
    const SCBundleNode& successor = *edge->to;
    if (successor.unscheduledPredecessors < 2 && SCClauseModel::ForcesClause(*successor.inst)) {
      CountClauseChain(successor, count, channels);
    }
  }
}

void SCBundleScheduler::DecideClauseSwitch(u32 chainCount, u32 chainChannels, u32 clauseHeight) {
  const bool forbidsPressure = compiler_.Attempt().scheduleForInstructions;
  const bool deeper = aluDepthMax_ <= clauseDepthMax_ || fetchLimit_ <= chainCount;
  if (!clauseMode_) {
    if (!pendingQueue_.empty()) return;
    if (forbidsPressure && cyclesSinceSwitch_ <= pressureCap_) {
      clauseMode_ = aluReady_.Empty();
      return;
    }
    bool switches = false;
    if (aluReady_.Empty()) {
      switches = deeper;
    } else if (!clauseReady_.Empty()) {
      if ((unit_.Stage() == SCStage::Vertex && model_.IsFirstGroupOfClause()) || chainChannels > 3) {
        clauseMode_ = true;
        switchDepth_ = clauseDepthMax_;
        placedPastSwitch_ = 0;
        return;
      }
      const i32 stretch = cycle_ - aluStretchStart_;
      if (deeper) {
        if (!pressureMode_) {
          switches = stretch > 7 || i32(largestHeight_) - stretch < i32(clauseHeight);
        } else {
          switches = clausePositionMin_ < aluPositionMin_;
        }
      } else if (pressureMode_) {
        switches = i32(model_.GetLatencyHint()) + clausePositionMin_ < aluPositionMin_;
      }
    }
    if (switches) {
      clauseMode_ = true;
      switchDepth_ = clauseDepthMax_;
      placedPastSwitch_ = 0;
      cyclesSinceSwitch_ = 0;
    }
    return;
  }
  bool stays = !clauseReady_.Empty();
  if (stays && !(forbidsPressure && cyclesSinceSwitch_ <= fetchLimit_) && placedPastSwitch_ >= fetchLimit_ &&
      !aluReady_.Empty()) {
    stays = !pressureMode_ ? largestHeight_ <= clauseHeight && extraChannels_ <= 6
                           : aluPositionMin_ > clausePositionMin_ && extraChannels_ <= 3;
  }
  if (stays) return;
  clauseMode_ = false;
  extraChannels_ = 0;
  aluStretchStart_ = cycle_;
  cyclesSinceSwitch_ = 0;
}

// ---- Readiness

SCBundleNodeList& SCBundleScheduler::ReadyListOf(const SCBundleNode& node) {
  return SCClauseModel::InClauseClasses(*node.inst) ? clauseReady_ : aluReady_;
}

void SCBundleScheduler::InsertOrdered(SCBundleNodeList& list, SCBundleNode& node) {
  list.Insert(node, [this](const SCBundleNode& a, const SCBundleNode& b) { return ComparePriority(a, b); });
}

void SCBundleScheduler::Defer(SCBundleNode& node) {
  if (node.list) node.list->Remove(node);
  deferred_.PushBack(node);
}

// Nothing reads the value, here or in a later block, and no rule keeps it.
bool SCBundleScheduler::IsDeadValue(const SCBundleNode& node) const {
  const SCInst& inst = *node.inst;
  if (!inst.IsFlaggedTypeDst() || inst.flags.HasAny(InstFlag::KeepGeneral | InstFlag::Root | InstFlag::Held)) {
    return false;
  }
  return !HasReadersLeft(node);
}

bool SCBundleScheduler::HasReadersLeft(const SCBundleNode& node) const {
  if (ReadElsewhere(*node.inst)) return true;
  return std::any_of(node.pendingReaders.begin(), node.pendingReaders.end(), [](u32 count) { return count > 0; });
}

void SCBundleScheduler::InsertReady(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  if (node.held) {
    held_.PushBack(node);
    return;
  }
  if (SCClauseModel::InClauseClasses(inst)) {
    if (IsDeadValue(node)) return RetireDeadNode(node);
    InsertOrdered(clauseReady_, node);
    return;
  }
  // A constant-cache read goes out with the group of its first reader: one that nothing reads, such as one whose
  // readers read a clone of it next to them, would wait for that group in vain.
  if (IsConstantDeclaration(inst) && !HasReadersLeft(node)) return RetireDeadNode(node);
  if (node.unitKind == SCUnitKind::None && !inst.IsIndexRegDst() && WindowsAllow(node)) return PlaceNode(node);
  const u32 queueSource = inst.FindSrcFromLdsQueue();
  if (queueSource == 0 && IsDeadValue(node)) return RetireDeadNode(node);
  if (queueSource != 0) {
    SCBundleNode*& reader = SelectsOnly(inst.GetSwizzle(queueSource), kX) ? queueReaderX_ : queueReaderY_;
    if (!reader) {
      reader = &node;
      return;
    }
  }
  InsertOrdered(aluReady_, node);
}

void SCBundleScheduler::NodeFreed(SCBundleNode& node) {
  if (node.list) node.list->Remove(node);
  node.channelsFreed = u32(std::max(0, -RegisterDelta(node)));
  if (IsReady(node)) {
    InsertReady(node);
  } else {
    waiting_.PushBack(node);
  }
}

bool SCBundleScheduler::IsReady(const SCBundleNode& node) const {
  if (node.earliestCycle > cycle_) return false;
  const SCInst& inst = *node.inst;
  if (const u32 k = inst.FindSrcFromLdsQueue(); k > 0) {
    const SCInst* const head = pendingQueue_.empty() ? nullptr : pendingQueue_.front()->inst;
    return inst.GetSrcDef(k) ? head == inst.GetSrcDef(k) : head == nullptr;
  }
  if (SCClauseModel::RestartsClause(inst)) {
    for (const SCBundleEdge* edge : node.predecessors) {
      const SCBundleNode& producer = *edge->from;
      if (edge->kind == SCBundleEdgeKind::Data && edge->fromRestartClass && producer.inst->Block() == block_ &&
          SCClauseModel::RestartsClause(*producer.inst) && producer.scheduledCycle >= aluStretchStart_) {
        return false;
      }
    }
  }
  return true;
}

// A multiply-add may read a product of the group before without waiting, when the product is a lone vector result.
bool SCBundleScheduler::ForwardsWithoutLatency(const SCBundleNode& node, const SCBundleEdge& edge) const {
  if (edge.kind != SCBundleEdgeKind::Data || !compiler_.IsOptionEnabled(Option::ForwardingChains)) return false;
  const SCInst& producer = *node.inst;
  const SCInst& consumer = *edge.to->inst;
  if (node.unitKind != SCUnitKind::Vector || producer.HasExtraState() || producer.Has(InstFlag::TransPlaced)) {
    return false;
  }
  if (edge.source <= consumer.numSrcs && consumer.HasSrcModifier(edge.source)) return false;
  const ChannelSet written = producer.WrittenChannels();
  if (written.Empty() || written.First() < kZ || consumer.WrittenChannels().Count() != 1) return false;
  const bool producerMultiplies = producer.Is(IrOp::FMulLegacy, IrOp::FMul);
  if (consumer.Is(IrOp::FMadLegacy, IrOp::FMad)) return edge.source == 3;
  if (consumer.Is(IrOp::FAdd)) return edge.source == 1 || edge.source == 2;
  if (consumer.Is(IrOp::FMulLegacy, IrOp::FMul)) return producerMultiplies && (edge.source == 1 || edge.source == 2);
  return false;
}

// A group is emitted slot by slot, x to w and then trans, and the previous value of a partial write must come before
// it (emission moves a kept value forward where a slot alone would not). Until the members of a chain are merged into
// one register as they are placed, an extension joins the group of its previous value only where its slots come
// later.
bool SCBundleScheduler::MayJoinPreviousValue(const SCBundleNode& previous, const SCBundleNode& extension) const {
  const auto& trans = bundle_.slots.slots[SCTargetModel::kTransSlot];
  if (std::find(trans.begin(), trans.end(), &previous) != trans.end()) return false;
  const ChannelSet written = previous.inst->WrittenChannels(), extended = extension.inst->WrittenChannels();
  return !written.Empty() && !extended.Empty() && written.Last() < extended.First();
}

void SCBundleScheduler::ReleaseSuccessors(SCBundleNode& node) {
  for (u32 e = 0; e < node.successors.size(); ++e) {
    SCBundleEdge& edge = *node.successors[e];
    SCBundleNode& successor = *edge.to;
    if (successor.scheduledCycle != SCBundleNode::kUnscheduled) continue;
    --successor.unscheduledPredecessors;
    i32 latency = ForwardsWithoutLatency(node, edge) ? 0 : i32(edge.latency);
    if (edge.kind == SCBundleEdgeKind::PartialWrite && !MayJoinPreviousValue(node, successor)) {
      latency = std::max(latency, 1);
    }
    successor.earliestCycle = std::max(successor.earliestCycle, node.scheduledCycle + latency);
    if (successor.unscheduledPredecessors == 0) NodeFreed(successor);
  }
}

void SCBundleScheduler::RetireDeadNode(SCBundleNode& node) {
  if (node.list) node.list->Remove(node);
  node.scheduledCycle = node.earliestCycle = cycle_;
  model_.RemoveCounts(node);
  node.inst->Clear(InstFlag::Live);
  ConsumeSources(node);
  ReleaseSuccessors(node);
  if (SCClauseModel::InClauseClasses(*node.inst) && clauseMode_ && i32(node.fetchDepth) >= switchDepth_)
    ++placedPastSwitch_;
}

}  // namespace qor::sc
