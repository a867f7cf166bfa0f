// Placing a chosen node into the open group, and emitting the group into its block at the end of the cycle. Index
// registers are loaded through a few index slots, each of which holds one channel of a value that the group reads
// replicated.
#include <algorithm>
#include <utility>

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {}  // namespace

void SCBundleScheduler::ClearBundle() {
  for (auto& queue : bundle_.slots.slots) queue.clear();
  bundle_.slots.noSlot.clear();
  bundle_.windowDeclarations.clear();
}

void SCBundleScheduler::PlaceNode(SCBundleNode& chosen) {
  Take(chosen);
  SCBundleNode& node = FoldForwardedMove(chosen);
  SCInst& inst = *node.inst;
  if (IsConstantDeclaration(inst)) {
    const u32 buffer = inst.ConstantCache().buffer;
    if (buffer >= bufferUses_.size()) bufferUses_.resize(buffer + 1, 0u);
    ++bufferUses_[buffer];
    InsertOrdered(windowDeclarations_, node);
  } else {
    model_.QueueForSlots(node, bundle_.slots);
  }
  node.scheduledCycle = node.earliestCycle = cycle_;
  const bool groupWasEmpty = model_.IsGroupEmpty();
  model_.AddToGroup(inst);
  model_.RemoveCounts(node);
  clauseModel_.NoteNode(node);
  // A new clause locks its own constant-cache windows.
  if (groupWasEmpty && inst.Has(InstFlag::GroupStart)) windowOwners_ = {};
  if (IsQueueOperation(inst)) pendingQueue_.push_back(&node);
  ConsumeSources(node);
  if (inst.Has(InstFlag::GroupStart)) RenewIndexSlots();
  ReleaseSuccessors(node);
  if (SCClauseModel::InClauseClasses(inst)) {
    if (i32(node.fetchDepth) >= switchDepth_) ++placedPastSwitch_;
    const u32 written = inst.WrittenChannels().Count();
    if (HasGroupTrait(inst.Opcode(), GroupTrait::ResourceLoad) && written > 1) extraChannels_ += written - 1;
  }
  placedThisCycle_ = true;
}

// A pop of the queue that one instruction alone reads goes: that instruction reads the queue in the pop's place and
// is placed in its stead.
SCBundleNode& SCBundleScheduler::FoldForwardedMove(SCBundleNode& node) {
  if (!compiler_.IsOptionEnabled(Option::FoldForwardedMoves)) return node;
  SCBundleNode* current = &node;
  while (SCBundleNode* const consumer = SoleForwardingConsumer(*current)) {
    if (!ReadThroughMove(*current, *consumer)) break;
    RetireFoldedMove(*current, *consumer);
    current = consumer;
  }
  return *current;
}

// The one reader of a plain move of the previous group's result that may read that result itself, now.
SCBundleNode* SCBundleScheduler::SoleForwardingConsumer(const SCBundleNode& move) const {
  const SCInst& inst = *move.inst;
  if (!inst.Has(OpTrait::MoveLike) || !inst.IsSourceFromPrevious(1) || !inst.IsSrcUnmodified(1) || inst.HasExtraSrc() ||
      inst.Has(InstFlag::Clamp) || inst.outputScale != 0 || move.web || inst.Has(InstFlag::KeepGeneral) ||
      ReadElsewhere(inst)) {
    return nullptr;
  }
  SCBundleNode* consumer = nullptr;
  for (const SCBundleEdge* edge : move.successors) {
    if (edge->kind != SCBundleEdgeKind::Data) continue;
    if (consumer && edge->to != consumer) return nullptr;
    consumer = edge->to;
  }
  // A reader that would be placed, or retired, the moment the move frees it is not taken in the move's place.
  if (!consumer || consumer->scheduledCycle != SCBundleNode::kUnscheduled || consumer->web ||
      consumer->unitKind == SCUnitKind::Trans || consumer->unitKind == SCUnitKind::None || IsDeadValue(*consumer)) {
    return nullptr;
  }
  const SCInst& user = *consumer->inst;
  if (!user.Has(OpTrait::AluClass) || user.Has(OpTrait::Lds) || user.Has(InstFlag::PinnedDst)) return nullptr;
  for (const SCBundleEdge* edge : consumer->predecessors) {
    if (edge->from == &move) continue;
    const SCBundleNode& producer = *edge->from;
    if (producer.scheduledCycle == SCBundleNode::kUnscheduled ||
        producer.scheduledCycle + i32(edge->latency) > cycle_) {
      return nullptr;
    }
  }
  return consumer;
}

// Points the consumer's reads of the move at the move's source, through both swizzles; undone when the group cannot
// take the consumer so.
bool SCBundleScheduler::ReadThroughMove(const SCBundleNode& move, SCBundleNode& consumer) {
  SCInst& user = *consumer.inst;
  SCInst& source = *move.inst->GetSrcDef(1);
  const Swizzle inner = move.inst->GetSwizzle(1);
  SCArenaVector<std::pair<u32, Swizzle>> repointed(compiler_.PassArena());
  for (const u32 k : user.FixedSrcs()) {
    if (user.GetSrcDef(k) != move.inst) continue;
    repointed.push_back({k, user.GetSwizzle(k)});
    user.SetSrcDef(k, &source);
    user.SetSwizzle(k, ComposeSwizzle(inner, user.GetSwizzle(k)));
    user.Operand(k).readsPreviousResult = true;
  }
  if (!repointed.empty() && ReadsLegally(user, repointed, source) &&
      (model_.IsGroupEmpty() || model_.CanAddToGroup(user))) {
    return true;
  }
  for (const auto& [k, swizzle] : repointed) {
    user.SetSrcDef(k, move.inst);
    user.SetSwizzle(k, swizzle);
    user.Operand(k).readsPreviousResult = false;
  }
  return false;
}

// Whether the target lets each re-pointed source read `source` with its swizzle and modifiers as they are now.
bool SCBundleScheduler::ReadsLegally(const SCInst& user, std::span<const std::pair<u32, Swizzle>> repointed,
                                     const SCInst& source) const {
  return std::all_of(repointed.begin(), repointed.end(), [&](const std::pair<u32, Swizzle>& read) {
    const u32 k = read.first;
    return SCTargetClassic::IsSwizzleLegal(&user, k, user.GetSwizzle(k)) &&
           SCTargetClassic::IsOperandKindAllowed(&user, k, &source, user.GetSrcAbs(k), user.GetSrcNeg(k));
  });
}

// The move is placed as folded: what it read is consumed, it frees its reader, and it leaves the unit.
void SCBundleScheduler::RetireFoldedMove(SCBundleNode& move, SCBundleNode& consumer) {
  move.scheduledCycle = move.earliestCycle = cycle_;
  model_.RemoveCounts(move);
  ConsumeSources(move);
  move.pendingReaders = {};
  if (queueReaderX_ == &move) queueReaderX_ = &consumer;
  if (queueReaderY_ == &move) queueReaderY_ = &consumer;
  ReleaseSuccessors(move);
  move.inst->Remove();
  Take(consumer);
}

void SCBundleScheduler::ConsumeSources(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  const bool allocates = compiler_.Attempt().scheduleAllocatesRegisters;
  for (u32 e = 0; e < node.predecessors.size(); ++e) {
    const SCBundleEdge& edge = *node.predecessors[e];
    if (edge.kind != SCBundleEdgeKind::Data) continue;
    SCBundleNode& producer = *edge.from;
    const SCInst& def = *producer.inst;
    if (inst.IsLive() && IsConstantDeclaration(def) && producer.list == &windowDeclarations_) {
      AddWindowDeclarations(producer);
    }
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (!edge.channels[channel] || producer.pendingReaders[channel] == 0) continue;
      if (--producer.pendingReaders[channel] == 0 && allocates && def.IsFlaggedTypeDst() &&
          (def.Has(InstFlag::TargetDstReg) || !def.Has(InstFlag::KeepGeneral))) {
        ReleaseRegisterChannel(producer, cycle_);
      }
    }
  }
  const bool mergesPartialWrites = allocates && compiler_.IsOptionEnabled(Option::ScheduleMergesPartialWrites);
  if (mergesPartialWrites) ReadReplacements(node);
  // A previous value that nothing keeps any more is no longer extended.
  while (inst.HasExtraSrc() && inst.GetExtraSrcDef() && !inst.GetExtraSrcDef()->IsLive()) {
    SCInst* const older = inst.GetExtraSrcDef()->GetExtraSrcDef();
    inst.RemoveExtraSrc();
    if (older && older->IsLive()) {
      inst.AddExtraSrc(older);
      inst.SetSwizzle(inst.numSrcs, Swizzle::Unused());
    }
  }
  // A node retired unplaced takes no register: it neither holds the web's channels nor extends its members.
  SCRegisterWeb* const web = node.web;
  if (!allocates || !inst.IsLive() || !web || web->reg < 0 || (IsChainMember(inst) && !node.sharesChainRegister)) {
    return;
  }
  inst.Dst().regNum = web->reg;
  inst.Set(InstFlag::TargetDstReg);
  if (inst.DstType() != RegType::Rt) OwnChannels(node, web->reg);
  web->firstCycle = std::min(web->firstCycle, cycle_);
  if (mergesPartialWrites) LinkToRegisterHolder(node);
  if (web->fixedBy && web->fixedBy->scheduledCycle == cycle_ && web->fixedBy != &node) {
    for (u32 channel : inst.WrittenChannels()) web->assignedChannels[channel] = true;
  } else {
    web->fixedBy = &node;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      web->assignedChannels[channel] = inst.WrittenChannels().Has(channel);
    }
  }
}

// A source whose value a later member of its web has extended in the register reads that member, which holds the
// same channels there: only as far as no member on the way writes a channel that the source reads, and only members
// of earlier groups, which the block's order puts before the reader.
void SCBundleScheduler::ReadReplacements(SCBundleNode& node) {
  SCInst& inst = *node.inst;
  for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
    const SCInst* const def = inst.GetSrcDef(k);
    SCBundleNode* const producer = def ? NodeOf(*def) : nullptr;
    if (!producer) continue;
    const ChannelSet read = inst.GetSwizzle(k).ChannelsRead();
    SCBundleNode* holder = producer;
    for (SCBundleNode* next = holder->replacedBy; next && next->scheduledCycle < cycle_; next = next->replacedBy) {
      if (!(next->inst->WrittenChannels() & read).Empty()) break;
      holder = next;
    }
    if (holder != producer) inst.SetSrcDef(k, holder->inst);
  }
}

// The member that holds the web's register is extended by this one. The value that this member extends is that
// member already; were it an earlier one, taking it as the previous value would drop the channels of the members
// between them, so the two are not linked.
void SCBundleScheduler::LinkToRegisterHolder(SCBundleNode& node) {
  SCBundleNode* const holder = node.web->fixedBy;
  if (!holder || holder == &node || !node.sharesChainRegister) return;
  if (node.inst->GetExtraSrcDef() == holder->inst) holder->replacedBy = &node;
}

// The node holds the channels of `reg` that it writes until its last reader is placed.
void SCBundleScheduler::OwnChannels(SCBundleNode& node, i32 reg) {
  if (reg < 0 || u32(reg) >= owners_[kX].size()) return;
  for (u32 channel : node.inst->WrittenChannels()) {
    owners_[channel][u32(reg)] = &node;
    freeCycles_[channel][u32(reg)] = kHeldChannel;
  }
}

void SCBundleScheduler::AppendEmitted(SCInst& inst) {
  block_->AppendInst(&inst);
  inst.Set(InstFlag::JoinNext);
  lastEmitted_ = &inst;
}

bool SCBundleScheduler::InOpenGroup(const SCInst& inst) const {
  const SCBundleNode* const node = NodeOf(inst);
  if (!node || inst.IsLinked() || IsConstantDeclaration(inst) || IsWindowDeclaration(inst)) return false;
  for (const auto& queue : bundle_.slots.slots) {
    if (std::find(queue.begin(), queue.end(), node) != queue.end()) return true;
  }
  return std::find(bundle_.slots.noSlot.begin(), bundle_.slots.noSlot.end(), node) != bundle_.slots.noSlot.end();
}

// A group may hold a value and the partial write that keeps its other channels. The group reads every source before
// any member writes, so both orders run alike; the block puts the kept value first, where its definition must be. An
// export collector, which takes no slot, goes in front of the export of the group that names it in the same way.
// Answers the first instruction appended, or null when `inst` is in the block already.
SCInst* SCBundleScheduler::AppendGroupMember(SCInst& inst) {
  if (inst.IsLinked()) return nullptr;
  SCInst* first = nullptr;
  const auto appendFirst = [&](SCInst* def) {
    if (!def || !InOpenGroup(*def)) return;
    SCInst* const appended = AppendGroupMember(*def);
    if (!first) first = appended;
  };
  appendFirst(inst.HasExtraSrc() ? inst.GetExtraSrcDef() : nullptr);
  for (u32 k : inst.Srcs()) {
    SCInst* const def = inst.GetSrcDef(k);
    if (def && def->Has(OpTrait::ExportCollector)) appendFirst(def);
  }
  AppendEmitted(inst);
  return first ? first : &inst;
}

SCInst* SCBundleScheduler::EmitBundle() {
  AssignBundleRegisters();
  SCInst* const before = lastEmitted_;
  SCInst* first = nullptr;
  for (const auto& queue : bundle_.slots.slots) {
    for (SCBundleNode* node : queue) {
      SCInst* const appended = AppendGroupMember(*node->inst);
      if (!first) first = appended;
    }
  }
  // Window declarations and constant reads go in front of the group's first instruction, in their order.
  SCInst* front = first;
  const auto inFront = [&](SCInst& inst) {
    if (!first) {
      AppendEmitted(inst);
      first = front = &inst;
      return;
    }
    block_->InsertBefore(first, &inst);
    if (inst.position.line == SourcePosition::kUnknownLine) inst.position = first->position;
    inst.Set(InstFlag::JoinNext);
    if (front == first) front = &inst;
  };
  for (SCBundleNode* node : bundle_.windowDeclarations) inFront(*node->inst);
  const auto& others = bundle_.slots.noSlot;  // The newest first.
  for (u32 i = others.size(); i-- > 0;) {
    SCInst& inst = *others[i]->inst;
    if (IsConstantDeclaration(inst) || IsWindowDeclaration(inst)) {
      inFront(inst);
    } else {
      SCInst* const appended = AppendGroupMember(inst);
      if (!first) first = front = appended;
    }
  }
  ClearBundle();
  if (lastEmitted_ == before) return nullptr;
  lastEmitted_->Clear(InstFlag::JoinNext);
  if (clauseBreakPending_) {
    front->Set(InstFlag::GroupStart);
    clauseBreakPending_ = false;
  }
  return lastEmitted_;
}

// Past a queue operation the readers of its result wait for the queue to fill; they are placed as soon as it has.
void SCBundleScheduler::FlushQueueReads() {
  for (u32 i = 0; i < pendingQueue_.size();) {
    SCBundleNode& operation = *pendingQueue_[i];
    if (operation.inst->Has(OpTrait::LdsWrite)) {
      pendingQueue_.erase(pendingQueue_.begin() + i);
      continue;
    }
    ++i;
    // The group open now belongs to the present cycle: a reader placed in a later one must not join it, or it reads
    // the results of that group's members before they are written.
    const i32 filled = operation.scheduledCycle + i32(kQueueLatency);
    if (filled > cycle_ && !model_.IsGroupEmpty()) {
      EmitBundle();
      model_.CloseGroup();
    }
    cycle_ = std::max(cycle_, filled);
    for (u32 e = 0; e < operation.successors.size(); ++e) {
      SCBundleNode& reader = *operation.successors[e]->to;
      if (reader.scheduledCycle != SCBundleNode::kUnscheduled || reader.inst->FindSrcFromLdsQueue() == 0 ||
          reader.unscheduledPredecessors != 0) {
        continue;
      }
      if (!RegisterChannelsFree(reader)) SplitOffCopy(reader);
      if (!model_.IsGroupEmpty() && !model_.CanAddToGroup(*reader.inst)) {
        EmitBundle();
        model_.CloseGroup();
      }
      SCBundleNode* const placed = model_.PlaceInFreeChannel(reader, ChannelSet::Of(kX));
      if (queueReaderX_ == &reader) queueReaderX_ = nullptr;
      if (queueReaderY_ == &reader) queueReaderY_ = nullptr;
      PlaceNode(placed ? *placed : reader);
    }
  }
  if (model_.IsGroupEmpty()) return;
  EmitBundle();
  model_.CloseGroup();
}

// ---- Index slots
//
// A slot's holder is the index load placed for it; the declarations that read a register through the loaded index
// hang on the holder's chain. Relatively addressed ALU operands reach their register through index register 0 alone,
// which every index load writes, so one slot is loaded at a time whatever the block's slot count.

namespace {

constexpr u32 kAluIndexRegisters = 1;

bool IsUnread(const SCBundleNode& node) {
  return std::all_of(node.pendingReaders.begin(), node.pendingReaders.end(), [](u32 readers) { return readers == 0; });
}

}  // namespace

bool SCBundleScheduler::HasPendingIndexReaders(const SCBundleNode& holder) {
  for (const SCBundleNode* declaration = holder.nextInIndexChain; declaration;
       declaration = declaration->nextInIndexChain) {
    if (!IsUnread(*declaration)) return true;
  }
  return false;
}

// The last cycle at which a declaration of the holder's chain was read.
i32 SCBundleScheduler::LastIndexRead(const SCBundleNode& holder) {
  i32 last = holder.scheduledCycle;
  for (const SCBundleNode* declaration = holder.nextInIndexChain; declaration;
       declaration = declaration->nextInIndexChain) {
    for (u32 channel = 0; channel < kNumChannels; ++channel)
      last = std::max(last, LastReadCycle(*declaration, channel));
  }
  return last;
}

// The inputs that an index reaches stay in their registers for as long as the program reads through the index: none
// of the input list's registers is free to the block's values.
void SCBundleScheduler::HoldIndexedInputs(const SCInst& list) {
  ForEachListedInput(list, [&](const SCInst& input) {
    if (!input.Has(InstFlag::TargetDstReg) || input.Dst().regNum < 0) return;
    if (u32(input.Dst().regNum) < freeRegisters_.size()) freeRegisters_.Clear(u32(input.Dst().regNum));
  });
}

// A clause starts with its index slots empty: the declarations whose registers are still read there are made again
// from the index value, and load their index afresh.
void SCBundleScheduler::RenewIndexSlots() {
  for (SCBundleNode*& holder : indexSlots_) {
    if (!holder || holder->scheduledCycle >= cycle_) continue;
    SCBundleNode* const expired = std::exchange(holder, nullptr);
    SCInst* const value = expired->inst->GetSrcDef(1);
    const Swizzle selector = expired->inst->GetSwizzle(1);
    for (SCBundleNode* declaration = expired->nextInIndexChain; declaration;
         declaration = declaration->nextInIndexChain) {
      if (IsUnread(*declaration)) continue;
      SCInst* const clone = declaration->inst->Clone();
      clone->SetSrcDef(1, value);
      clone->SetSwizzle(1, selector);
      SCBundleNode* const renewed = NewNodeForInst(*clone, *declaration, cycle_);
      SCBundleNode* const producer = NodeOf(*value);
      AddDataEdge(producer ? *producer : *GetLiveInNode(*value), *renewed, 1, 0, selector.ChannelsRead());
      RepointReaders(*declaration, *renewed, kAllChannels);
      NodeFreed(*renewed);
    }
  }
}

// Loads the index that a declaration reads its register through, in the open group, and makes the declaration read
// the load. A slot whose load reads the same value is shared; otherwise a free slot, or the one read last longest ago
// of those whose registers nobody reads any more, takes the new load. A slot still read is not taken over: its readers
// would reach registers through the new index.
bool SCBundleScheduler::LoadIndexRegister(SCBundleNode& node, bool now) {
  SCInst& declaration = *node.inst;
  SCInst* const value = declaration.GetSrcDef(1);
  const ChannelSet written = declaration.WrittenChannels();
  if (!value || written.Empty()) compiler_.Fail(SCError::Internal, "an index declaration without its index");
  const u32 channel = declaration.GetSwizzle(1)[written.First()];
  if (channel >= kNumChannels) compiler_.Fail(SCError::Internal, "an index declaration that reads no channel");
  const SecondaryResultPayload form = declaration.SecondaryResult();
  SCInst* const load = model_.MakeFlagInst(pendingIndexLoad_, form.roundsIndex, form.isIntegerIndex,
                                           declaration.DstType() == RegType::InputIndexed);
  pendingIndexLoad_ = load;
  const u32 slots = std::min<u32>({indexSlotCount_, kAluIndexRegisters, u32(indexSlots_.size())});
  SCBundleNode** chosen = nullptr;
  for (u32 slot = 0; slot < slots; ++slot) {
    SCBundleNode* const holder = indexSlots_[slot];
    if (holder && holder->inst->GetSrcDef(1) == value && holder->inst->GetSwizzle(1)[kX] == channel &&
        holder->inst->Opcode() == load->Opcode()) {
      ReadIndexLoad(node, *holder);
      if (now) PlaceNode(node);
      return true;
    }
    if (holder && HasPendingIndexReaders(*holder)) continue;
    if (!chosen || !*chosen || (holder && LastIndexRead(*holder) < LastIndexRead(**chosen)))
      chosen = &indexSlots_[slot];
  }
  if (!chosen) return false;
  load->SetOperandReg(0, RegType::A, 0);
  load->mask = ChannelMask(ChannelSet::Of(kX));
  load->SetSrcDef(1, value);
  load->SetSwizzle(1, Swizzle::Replicate(channel));
  load->numSrcs = 1;
  load->position = declaration.position;
  if (!model_.IsGroupEmpty() && !model_.CanAddToGroup(*load)) return false;
  pendingIndexLoad_ = nullptr;
  SCBundleNode* const loadNode = NewNodeForInst(*load, node, cycle_);
  SCBundleNode* const producer = NodeOf(*value);
  AddDataEdge(producer ? *producer : *GetLiveInNode(*value), *loadNode, 1, 0, ChannelSet::Of(channel));
  *chosen = loadNode;
  PlaceNode(*loadNode);
  ReadIndexLoad(node, *loadNode);
  if (now) PlaceNode(node);
  return true;
}

// The declaration reads its register through the holder's load from now on.
void SCBundleScheduler::ReadIndexLoad(SCBundleNode& declaration, SCBundleNode& holder) {
  declaration.inst->SetSrcDef(1, holder.inst);
  declaration.inst->SetSwizzle(1, Swizzle::Replicate(kX));
  AddDataEdge(holder, declaration, 1, 0, ChannelSet::Of(kX));
  declaration.nextInIndexChain = holder.nextInIndexChain;
  holder.nextInIndexChain = &declaration;
}

// The registers that the slots' declarations reach and that are still read are copied, so that a new clause may load
// its slots afresh. A copy reads its register once the declaration's readers may.
void SCBundleScheduler::CopyIndexSlotValues() {
  for (SCBundleNode* const holder : indexSlots_) {
    if (!holder) continue;
    for (SCBundleNode* declaration = holder->nextInIndexChain; declaration;
         declaration = declaration->nextInIndexChain) {
      if (declaration->scheduledCycle == SCBundleNode::kUnscheduled) continue;
      ChannelSet read;
      for (u32 channel = 0; channel < kNumChannels; ++channel) {
        if (declaration->pendingReaders[channel] > 0) read.Set(channel);
      }
      if (read.Empty()) continue;
      NodeFreed(*CopyDeclarationValue(*declaration, read));
    }
  }
}

// Settles the slots and takes the first ready ALU node for the open group, when it fits there.
SCBundleNode* SCBundleScheduler::SettleIndexSlots() {
  CopyIndexSlotValues();
  if (aluReady_.Empty()) return nullptr;
  SCBundleNode* const first = aluReady_.Front();
  if (!model_.CanAddToGroup(*first->inst) || !clauseModel_.CanAdd(*first)) return nullptr;
  Take(*first);
  return first;
}

SCBundleNode* SCBundleScheduler::CopyDeclarationValue(SCBundleNode& node, ChannelSet channels) {
  SCBundleNode* const copy = InsertCopy(*node.inst, Swizzle(), cycle_, node);
  copy->inst->mask = ChannelMask(channels);
  copy->inst->ClearSwizzlesOfUnwrittenChannels();
  if (node.scheduledCycle != SCBundleNode::kUnscheduled) {
    const i32 readable = node.scheduledCycle + i32(EdgeLatency(*node.inst, *copy->inst, SCBundleEdgeKind::Data));
    copy->earliestCycle = std::max(copy->earliestCycle, readable);
  }
  RepointReaders(node, *copy, channels);
  AddDataEdge(node, *copy, 1, 0, channels);
  return copy;
}

}  // namespace qor::sc
