// Choosing the next node of the open group. Pending queue readers go first; then the ready list of the current mode is
// walked from the front, and the first node that the constant-cache windows, the register channels and the group
// model all accept is taken. A node that cannot go in this cycle waits on the deferred list for the next one.
#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool IsIndexDeclaration(const SCInst& inst) {
  if (!HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad)) return false;
  using enum RegType;
  for (RegType type : {ConstIndexed, InputIndexed, OutputIndexed, Ar, SharedIndexed}) {
    if (inst.DstType() == type) return true;
  }
  return false;
}

}  // namespace

void SCBundleScheduler::Take(SCBundleNode& node) {
  if (node.list) node.list->Remove(node);
}

SCBundleNode* SCBundleScheduler::SelectNode(u32 lookaheadLimit) {
  if (SCBundleNode* const forced = std::exchange(forced_, nullptr)) {
    if (forced->scheduledCycle == SCBundleNode::kUnscheduled) {
      if (!WindowsAllow(*forced)) {
        forced_ = forced;
        return nullptr;
      }
      Take(*forced);
      return forced;
    }
  }
  if (SCBundleNode* const reader = TakeQueueReader(queueReaderX_, false)) return reader;
  if (SCBundleNode* const reader = TakeQueueReader(queueReaderY_, true)) return reader;

  SCBundleNodeList& list = clauseMode_ ? clauseReady_ : aluReady_;
  u32 blocked = 0, constantReaders = 0;
  bool sawAlu = false;
  for (SCBundleNode* node = list.Front(); node;) {
    SCBundleNode* const next = node->next;
    if (!clauseMode_ && pressureMode_ && StopsPressureWalk(*node, lookaheadLimit)) break;
    sawAlu = sawAlu || !clauseMode_;
    if (SCBundleNode* const chosen = TryNode(*node, blocked, constantReaders)) {
      Take(*chosen);
      return chosen;
    }
    node = node->list == &list ? node->next : (next && next->list == &list ? next : nullptr);
  }
  return SelectFallback(lookaheadLimit, blocked, constantReaders, sawAlu);
}

// Under pressure, a node that frees nothing and lies far ahead in the program waits: taking it would only lengthen
// the lives of the values before it.
bool SCBundleScheduler::StopsPressureWalk(const SCBundleNode& node, u32 lookaheadLimit) const {
  return node.channelsFreed == 0 && node.position > lookaheadLimit && node.next && !node.next->inst->Has(OpTrait::Lds);
}

SCBundleNode* SCBundleScheduler::TakeQueueReader(SCBundleNode*& reader, bool secondChannel) {
  SCBundleNode* node = reader;
  if (!node || node->scheduledCycle != SCBundleNode::kUnscheduled || !IsReady(*node) || !WindowsAllow(*node)) {
    return nullptr;
  }
  if (!RegisterChannelsFree(*node)) SplitOffCopy(*node);
  if (model_.IsGroupEmpty() || model_.CanAddToGroup(*node->inst)) {
    SCBundleNode* placed = model_.PlaceInFreeChannel(*node, ChannelSet::Of(kX));
    if (!placed) placed = model_.PlaceInFreeChannel(*node, kAllChannels);
    if (placed) node = reader = placed;
    Take(*node);
    return node;
  }
  if (!secondChannel || !model_.CanMoveChannel(*node)) return nullptr;
  SCBundleNode* const placed = model_.TrySplitAcrossChannels(*node, ChannelOwners(), nodes_.size());
  if (!placed) return nullptr;
  if (placed != node) AdoptNode(*placed);
  Take(*node);
  return node;
}

// A node that the group model made for a piece of another: it waits for that one through the edge between them.
void SCBundleScheduler::AdoptNode(SCBundleNode& node) {
  node.index = nodes_.size();
  nodes_.push_back(&node);
  if (node.inst->Id() >= nodeOf_.size()) nodeOf_.resize(std::max(unit_.NumInstIds(), node.inst->Id() + 1), nullptr);
  nodeOf_[node.inst->Id()] = &node;
  model_.AddCounts(node);
}

bool SCBundleScheduler::ReadsConstantDeclaration(const SCBundleNode& node) const {
  for (const SCBundleEdge* edge : node.predecessors) {
    const SCInst& producer = *edge->from->inst;
    if (edge->kind == SCBundleEdgeKind::Data && HasGroupTrait(producer.Opcode(), GroupTrait::SpecialLoad) &&
        (producer.DstType() == RegType::Kc || producer.DstType() == RegType::KcAl)) {
      return true;
    }
  }
  return false;
}

// The node to take for `node`, or null; a node that cannot go in this cycle may be moved to the deferred list.
SCBundleNode* SCBundleScheduler::TryNode(SCBundleNode& node, u32& blocked, u32& constantReaders) {
  SCInst& inst = *node.inst;
  if (IsIndexDeclaration(inst)) {
    Take(node);
    if (LoadIndexRegister(node, false)) return &node;
    // Its slot is busy: the fallback may settle the slots when nothing else goes.
    ++blocked;
    deferred_.PushBack(node);
    return nullptr;
  }
  if (ReadsConstantDeclaration(node)) {
    ++constantReaders;
    if (!WindowsAllow(node)) {
      Defer(node);
      return nullptr;
    }
  }
  if (inst.Has(OpTrait::Lds)) {
    if (inst.Is(IrOp::LdsRead) && PairQueueRead(node)) return nullptr;
    if (pendingQueue_.size() > kMaxPendingQueueOps) {
      Defer(node);
      return nullptr;
    }
  }
  if (!clauseModel_.CanAdd(node)) {
    Defer(node);
    return nullptr;
  }
  // The channels of a chain's register are held for the chain, so only its own values can be written over there.
  // The readers counted for a member include those that take a channel from a later one, which the channels'
  // owners cannot tell apart; the reads themselves can.
  if (node.sharesChainRegister ? OverwritesChannelsStillRead(node) : !RegisterChannelsFree(node)) {
    ++blocked;
    return nullptr;
  }
  if (!ApplyWebRules(node)) return nullptr;
  ChooseClauseTemporary(node);
  if (target_.HasForwardingChains()) {
    if (SCBundleNode* const chosen = PlaceWithForwarding(node)) return chosen;
  } else {
    if (model_.CanAddToGroup(inst)) return &node;
    if (model_.IsGroupEmpty()) {
      SCBundleNode* const copy = CopyForEmptyBundle(node);
      return copy ? copy : &node;
    }
  }
  if (!RewriteLater(node)) Defer(node);
  return nullptr;
}

SCBundleNode* SCBundleScheduler::PlaceWithForwarding(SCBundleNode& node) {
  if (compiler_.IsOptionEnabled(Option::ForwardingChains) && ForwardFromSameGroup(node)) return &node;
  SCInst& inst = *node.inst;
  if (compiler_.IsOptionEnabled(Option::ScheduleSwapsSlots) && model_.CanUseEitherUnit(inst)) {
    // The model may give one channel of the node to a piece of its own, which goes into this group.
    SCBundleNode* const placed = model_.TrySplitAcrossChannels(node, ChannelOwners(), nodes_.size());
    if (placed && placed != &node) AdoptNode(*placed);
    return placed;
  }
  if (model_.CanAddToGroup(inst)) return &node;
  // A composite reduction of one product beyond the first gives that product to a piece that fits now.
  const bool rewritesNow = TargetInfoOf(inst.Opcode()).selectionClass == SelectionClass::Composite &&
                           compiler_.IsOptionEnabled(Option::ScheduleRewritesOperations) &&
                           !inst.Has(InstFlag::Needed) && model_.GetReductionWidth(inst) == 1;
  return rewritesNow ? RewriteOperation(node) : nullptr;
}

bool SCBundleScheduler::ForwardFromSameGroup(SCBundleNode& node) {
  using enum IrOp;
  SCInst& inst = *node.inst;
  if (!inst.Is(FAdd, FMulLegacy, FMul, FMadLegacy, FMad)) return false;
  i32 channel = -1;
  u32 source = 0;
  if (CountSameCycleProducers(node, channel, source) != 1) return false;
  // A producer that writes no channel has no result to forward.
  if (channel < 0 || !model_.TryPlaceInChannel(node, u32(channel))) return false;
  ++forwards_;
  if (inst.Is(FMadLegacy, FMad)) {
    inst.Set(InstFlag::ForwardedSrcA | InstFlag::ForwardedSrcB);
  } else {
    inst.Set(source == 1 ? InstFlag::ForwardedSrcA : InstFlag::ForwardedSrcB);
  }
  SCInst* const producer = inst.GetSrcDef(source);
  if (producer && producer->Has(OpTrait::MoveLike)) producer->Set(InstFlag::ForwardedProducer);
  return true;
}

// A member of the node's web that fixed the register in this cycle shares no channel with the node, and the members
// of a web agree on the register file.
bool SCBundleScheduler::ApplyWebRules(SCBundleNode& node) {
  const SCRegisterWeb* const web = node.web;
  if (!web || !web->fixedBy) return true;
  const SCBundleNode& fixer = *web->fixedBy;
  SCInst& inst = *node.inst;
  if (fixer.scheduledCycle == cycle_ && fixer.inst->WrittenChannels().HasAny(inst.WrittenChannels())) {
    Defer(node);
    return false;
  }
  const RegType fixerType = fixer.inst->DstType();
  if (fixerType == inst.DstType()) return true;
  if (inst.DstType() == RegType::Rt) {
    inst.Dst().regType = RegType::Temp;
    return true;
  }
  if (inst.DstType() == RegType::Temp) {
    if (inst.Has(InstFlag::KeepGeneral) || fixerType != RegType::Rt) return false;
    inst.Dst().regType = RegType::Rt;
  }
  return true;
}

// A clause temporary lives only within its clause; when none is left the value takes a general register.
void SCBundleScheduler::ChooseClauseTemporary(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  if (!compiler_.Attempt().scheduleAllocatesRegisters || (node.web && node.web->reg >= 0) ||
      inst.DstType() != RegType::Rt || node.noForwarding ||
      inst.flags.HasAny(InstFlag::TargetDstReg | InstFlag::KeepGeneral)) {
    return;
  }
  const i32 reg = FindRegister(RegType::Rt, inst.WrittenChannels());
  if (reg < 0 || u32(reg) >= limits_.generalRegisters + kClauseTemporaryReach) inst.Dst().regType = RegType::Temp;
}

SCBundleNode* SCBundleScheduler::SelectFallback(u32 lookaheadLimit, u32 blocked, u32 constantReaders, bool sawAlu) {
  SCBundleNodeList& list = clauseMode_ ? clauseReady_ : aluReady_;
  const bool groupEmpty = model_.IsGroupEmpty() && bundle_.slots.noSlot.empty();
  if (!clauseMode_ && (blocked > 0 || constantReaders > 0) && waiting_.Empty() && groupEmpty) {
    if (sawAlu && !aluReady_.Empty()) return BreakRegisterWeb(lookaheadLimit);
    if (blocked > 0) return SettleIndexSlots();
    if (constantReaders == 0) return nullptr;
    if (!bundleRecords_.empty()) SpillConstantDeclarations(kAccessWindows);
    model_.BreakForwarding();
    return nullptr;
  }
  return list.Empty() ? nullptr : BreakRegisterWeb(lookaheadLimit);
}

bool SCBundleScheduler::RegisterChannelsFree(const SCBundleNode& node) const {
  const SCRegisterWeb* const web = node.web;
  if (!web || web->reg < 0 || !compiler_.Attempt().scheduleAllocatesRegisters) return true;
  const SCInst& inst = *node.inst;
  if (inst.DstType() == RegType::Shared || (inst.DstType() == RegType::SharedIndexed && inst.Has(OpTrait::MoveLike))) {
    return false;
  }
  const u32 reg = u32(web->reg);
  if (reg >= owners_[kX].size()) return true;
  std::array<i32, 4> outstanding{};
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    const SCBundleNode* const owner = owners_[channel][reg];
    outstanding[channel] = owner ? i32(owner->pendingReaders[channel]) : 0;
  }
  // The node's own reads of the register do not keep it busy: they happen as it issues.
  for (const SCBundleEdge* edge : node.predecessors) {
    const SCInst& producer = *edge->from->inst;
    if (edge->kind != SCBundleEdgeKind::Data || !producer.IsFlaggedTypeDst() || !producer.Has(InstFlag::TargetDstReg) ||
        producer.Dst().regNum != web->reg) {
      continue;
    }
    for (u32 channel = 0; channel < kNumChannels; ++channel) outstanding[channel] -= edge->channels[channel];
  }
  for (u32 channel : inst.WrittenChannels()) {
    if (outstanding[channel] >= 1) return false;
  }
  return true;
}

u32 SCBundleScheduler::CountSameCycleProducers(const SCBundleNode& node, i32& channel, u32& source) const {
  u32 count = 0;
  for (const SCBundleEdge* edge : node.predecessors) {
    const SCBundleNode& producer = *edge->from;
    if (edge->kind != SCBundleEdgeKind::Data || producer.scheduledCycle != cycle_ ||
        producer.unitKind != SCUnitKind::Vector) {
      continue;
    }
    if (++count == 1) {
      const ChannelSet written = producer.inst->WrittenChannels();
      channel = producer.inst->Has(InstFlag::TransPlaced) ? i32(kNumChannels)
                : written.Empty()                         ? -1
                                                          : i32(written.First());
      source = edge->source;
    } else {
      break;
    }
  }
  return count;
}

SCBundleNode* SCBundleScheduler::InsertCopy(SCInst& inst, Swizzle swizzle, i32 cycle, const SCBundleNode& model) {
  SCInst* const copy = SCCreateInst(unit_, IrOp::Mov);
  copy->SetOperandReg(0, inst.DstType(), i32(copy->Id()));
  copy->mask = inst.mask;
  copy->SetSrcDef(1, &inst);
  copy->SetSwizzle(1, swizzle);
  copy->numSrcs = 1;
  copy->ClearSwizzlesOfUnwrittenChannels();
  return NewNodeForInst(*copy, model, cycle);
}

// Makes the node's later readers read a copy of its result, so that the node's register may be written again.
void SCBundleScheduler::SplitOffCopy(SCBundleNode& node) {
  SCBundleNode* const copy = InsertCopy(*node.inst, Swizzle(), cycle_ + 1, node);
  RepointReaders(node, *copy, node.inst->WrittenChannels());
  AddDataEdge(node, *copy, 1, 0, node.inst->WrittenChannels());
}

// The readers of `from` that are not placed yet read `to` instead, in the given channels.
void SCBundleScheduler::RepointReaders(SCBundleNode& from, SCBundleNode& to, ChannelSet channels,
                                       const SCBundleNode* stays) {
  for (u32 e = 0; e < from.successors.size();) {
    SCBundleEdge* const edge = from.successors[e];
    SCBundleNode& reader = *edge->to;
    bool moves = edge->kind == SCBundleEdgeKind::Data && &reader != &to && &reader != stays &&
                 reader.scheduledCycle == SCBundleNode::kUnscheduled;
    for (u32 channel = 0; channel < kNumChannels && moves; ++channel) {
      moves = !edge->channels[channel] || channels.Has(channel);
    }
    if (!moves) {
      ++e;
      continue;
    }
    for (u32 j = e + 1; j < from.successors.size(); ++j) from.successors[j - 1] = from.successors[j];
    from.successors.pop_back();
    edge->from = &to;
    to.successors.push_back(edge);
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (!edge->channels[channel]) continue;
      --from.pendingReaders[channel];
      ++to.pendingReaders[channel];
    }
    for (u32 k : reader.inst->Srcs()) {
      if (reader.inst->GetSrcDef(k) == from.inst) reader.inst->SetSrcDef(k, to.inst);
    }
    // The reader waits for the copy now: it is not placed yet, so this keeps its count of open producers right.
    if (to.scheduledCycle == SCBundleNode::kUnscheduled) ++reader.unscheduledPredecessors;
    if (from.scheduledCycle == SCBundleNode::kUnscheduled) --reader.unscheduledPredecessors;
    if (reader.unscheduledPredecessors > 0 && reader.list) reader.list->Remove(reader);
  }
}

// For a node that no group takes even when it is empty: one of its register reads goes through a copy, which can
// issue in a group of its own.
SCBundleNode* SCBundleScheduler::CopyForEmptyBundle(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  const auto copySource = [&](u32 k, bool clauseTemporary) -> SCBundleNode* {
    SCInst* const def = inst.GetSrcDef(k);
    if (!def) return nullptr;
    Swizzle swizzle;
    SCBundleNode* const copy = InsertCopy(*def, swizzle, cycle_, node);
    copy->inst->mask = ChannelMask(inst.GetSwizzle(k).ChannelsRead());
    copy->inst->ClearSwizzlesOfUnwrittenChannels();
    if (clauseTemporary) {
      copy->inst->Dst().regType = RegType::Rt;
      copy->noForwarding = true;
    }
    SCBundleNode* const producer = NodeOf(*def);
    AddDataEdge(producer ? *producer : *GetLiveInNode(*def), *copy, 1, 0, copy->inst->WrittenChannels());
    inst.SetSrcDef(k, copy->inst);
    AddDataEdge(*copy, node, k, 0, inst.GetSwizzle(k).ChannelsRead());
    if (node.list) node.list->Remove(node);
    waiting_.PushBack(node);
    return copy;
  };
  const auto readsGeneral = [&](u32 k) { return inst.GetSrcDef(k) && inst.GetSrcType(k) == RegType::Temp; };
  if (inst.GetNumFixedSrcs() >= 3 && !inst.Is(IrOp::FMadLegacy) && readsGeneral(1) && readsGeneral(2) &&
      readsGeneral(3)) {
    return copySource(1, true);
  }
  // A value not yet given its register counts past every register of the target, so that it never meets a fixed
  // clause temporary, which is numbered after the general registers.
  const u32 registerCount = limits_.RegisterCount();
  const auto registerOf = [&](u32 k) {
    const SCInst& def = *inst.GetSrcDef(k);
    return def.Has(InstFlag::TargetDstReg) ? def.Dst().regNum : def.Dst().regNum + i32(registerCount);
  };
  i32 reference = -1;
  for (u32 k = 1; k <= inst.GetNumFixedSrcs(); ++k) {
    if (!inst.GetSrcDef(k) || inst.GetSrcType(k) != RegType::Rt) continue;
    if (reference < 0) {
      reference = registerOf(k);
      continue;
    }
    if (registerOf(k) == reference) continue;
    // A phi, or a value of a block scheduled under another epoch, cannot keep a clause temporary for this reader:
    // it takes a general register.
    SCInst& def = *inst.GetSrcDef(k);
    const bool otherEpoch = !def.Block() || def.Block()->livenessEpoch != block_->livenessEpoch;
    if ((def.IsPhi() && !def.Has(InstFlag::TargetDstReg)) || otherEpoch) {
      def.Dst().regType = RegType::Temp;
      continue;
    }
    return copySource(k, false);
  }
  return nullptr;
}

// Takes the first node that the group could take but for its register web. A node of a chain that keeps one
// register stays in it, and the values that it would write over there are copied for the readers still to come;
// any other node leaves its web for a register of its own.
SCBundleNode* SCBundleScheduler::BreakRegisterWeb(u32 lookaheadLimit) {
  SCBundleNodeList& list = clauseMode_ ? clauseReady_ : aluReady_;
  SCBundleNode* node = nullptr;
  for (SCBundleNode* candidate = list.Front(); candidate; candidate = candidate->next) {
    if (!clauseMode_ && pressureMode_ && StopsPressureWalk(*candidate, lookaheadLimit)) break;
    i32 channel = -1;
    u32 source = 0;
    if (compiler_.IsOptionEnabled(Option::ForwardingChains) && CountSameCycleProducers(*candidate, channel, source)) {
      continue;
    }
    node = candidate;
    break;
  }
  if (!node) return nullptr;
  if (!model_.CanAddToGroup(*node->inst) && !model_.IsGroupEmpty()) {
    SCBundleNode* const copy = CopyForEmptyBundle(*node);
    if (copy) Take(*copy);
    return copy;
  }
  if (node->sharesChainRegister) {
    if (CopyValuesForLateReaders(*node)) return nullptr;
  } else if (node->web) {
    LeaveWeb(*node);
  }
  Take(*node);
  return node;
}

// The node takes a web of its own. The members placed before it that write its channels keep their register for
// their readers still to come, which read copies of them: the node's new register is chosen apart from theirs. A
// member that lies outside the block, such as the start of a chain in an earlier block or the loop phi that a chain
// extends, was placed before the block began, and its readers here read a copy too.
void SCBundleScheduler::LeaveWeb(SCBundleNode& node) {
  SCRegisterWeb& old = *node.web;
  arena_.New<SCRegisterWeb>(arena_)->Join(node);
  const ChannelSet written = node.inst->WrittenChannels();
  for (SCBundleNode* member : old.members) {
    const bool placed = IsPlacedBlockNode(*member) || IsLiveInNode(*member);
    if (!placed || !member->inst->WrittenChannels().HasAny(written)) continue;
    SCBundleNode* const copy = InsertCopy(*member->inst, Swizzle(), member->scheduledCycle, *member);
    RepointReaders(*member, *copy, member->inst->WrittenChannels(), &node);
    const SCBundleEdge* const edge = AddDataEdge(*member, *copy, 1, 0, member->inst->WrittenChannels());
    copy->earliestCycle = member->scheduledCycle + i32(edge->latency);
    NodeFreed(*copy);
  }
}

namespace {

struct LateRead {
  SCBundleNode* value;
  SCBundleNode* reader;
  u32 source;
};

}  // namespace

// A member of a chain that keeps one register writes its channels over the values of the members placed before it,
// which lie in that register too. `visit`(value, reader, source) sees each read of such a value, by a reader still
// to come, that takes a channel the node writes; the walk stops when it answers true.
template <class Visit>
bool SCBundleScheduler::VisitLateChainReads(const SCBundleNode& node, Visit visit) const {
  if (!node.sharesChainRegister || !node.web || !compiler_.Attempt().scheduleAllocatesRegisters) return false;
  const ChannelSet written = node.inst->WrittenChannels();
  for (SCBundleNode* value : node.web->members) {
    if (value == &node || !IsPlacedBlockNode(*value)) continue;
    const ChannelSet overwritten = HeldChannels(*value->inst) & written;
    if (overwritten.Empty()) continue;
    for (const SCBundleEdge* edge : value->successors) {
      SCBundleNode& reader = *edge->to;
      const SCInst& inst = *reader.inst;
      const u32 k = edge->source;
      if (edge->kind != SCBundleEdgeKind::Data || edge->subSource != 0 || &reader == &node ||
          reader.scheduledCycle != SCBundleNode::kUnscheduled || k == 0 || k > inst.GetNumFixedSrcs() ||
          inst.GetSrcDef(k) != value->inst || !inst.GetSwizzle(k).ChannelsRead().HasAny(overwritten)) {
        continue;
      }
      if (visit(*value, reader, k)) return true;
    }
  }
  return false;
}

bool SCBundleScheduler::OverwritesChannelsStillRead(const SCBundleNode& node) const {
  return VisitLateChainReads(node, [](const SCBundleNode&, const SCBundleNode&, u32) { return true; });
}

// Every value that the node would write over for a reader still to come is copied, in the channels that its late
// readers take, and those readers read the copy; the node waits a cycle for the copies, which read the register
// before it is written. False when there is nothing to copy.
bool SCBundleScheduler::CopyValuesForLateReaders(SCBundleNode& node) {
  SCArenaVector<LateRead> reads(compiler_.PassArena());
  VisitLateChainReads(node, [&](SCBundleNode& value, SCBundleNode& reader, u32 source) {
    reads.push_back({&value, &reader, source});
    return false;
  });
  if (reads.empty()) return false;
  for (u32 first = 0; first < reads.size(); ++first) {
    SCBundleNode& value = *reads[first].value;
    bool copied = false;
    for (u32 earlier = 0; earlier < first && !copied; ++earlier) copied = reads[earlier].value == &value;
    if (copied) continue;
    ChannelSet channels;
    for (const LateRead& read : reads) {
      if (read.value == &value) channels |= read.reader->inst->GetSwizzle(read.source).ChannelsRead();
    }
    SCBundleNode& copy = CopyPlacedValue(value, channels);
    for (const LateRead& read : reads) {
      if (read.value == &value) ReadThroughCopy(*read.reader, read.source, copy);
    }
    AddEdge(copy, node, SCBundleEdgeKind::Order);
    NodeFreed(copy);
  }
  if (node.list) node.list->Remove(node);
  return true;
}

// A copy of the given channels of a value already placed, ready once they can be read.
SCBundleNode& SCBundleScheduler::CopyPlacedValue(SCBundleNode& value, ChannelSet channels) {
  SCBundleNode& copy = *InsertCopy(*value.inst, Swizzle(), value.scheduledCycle, value);
  copy.inst->mask = ChannelMask(channels);
  copy.inst->ClearSwizzlesOfUnwrittenChannels();
  AddSourceEdges(copy, *copy.inst, 1, 0);
  for (const SCBundleEdge* edge : copy.predecessors) {
    copy.earliestCycle = std::max(copy.earliestCycle, edge->from->scheduledCycle + i32(edge->latency));
  }
  return copy;
}

// The reader's source reads the copy in place of the producers it read.
void SCBundleScheduler::ReadThroughCopy(SCBundleNode& reader, u32 source, SCBundleNode& copy) {
  for (u32 e = 0; e < reader.predecessors.size();) {
    SCBundleEdge* const edge = reader.predecessors[e];
    if (edge->kind != SCBundleEdgeKind::Data || edge->source != source || edge->subSource != 0) {
      ++e;
      continue;
    }
    SCBundleNode& producer = *edge->from;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (edge->channels[channel] && producer.pendingReaders[channel] > 0) --producer.pendingReaders[channel];
    }
    if (producer.scheduledCycle == SCBundleNode::kUnscheduled) --reader.unscheduledPredecessors;
    RemoveEdge(edge);
  }
  reader.inst->SetSrcDef(source, copy.inst);
  AddDataEdge(copy, reader, source, 0, copy.inst->WrittenChannels());
  if (reader.list) reader.list->Remove(reader);
}

}  // namespace qor::sc
