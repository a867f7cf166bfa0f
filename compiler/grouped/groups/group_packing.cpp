// Filling the open group one instruction at a time: whether it fits, into which slot, committing it, and closing the
// group into its clause. Every placement is proved by checking the group's operands with the instruction in place.
#include <algorithm>

#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"

namespace qor::sc {
namespace {

// The channel of TryPlaceInChannel that an instruction writing nothing may take.
constexpr u32 kNoChannel = 0xFFFFFFFF;
// Words of a closed group that the target ends at a boundary.
constexpr i32 kBoundaryWords = 2;
// With this option every group takes its five words, used or not.
constexpr i32 kFullGroupWords = 5;

RegIndexing KindOf(RegType type) { return InfoOf(type).indexing; }

bool IsIndexRegister(RegIndexing kind) { return IsIndexedByRegister(kind) || kind == RegIndexing::AddressRegister; }

// The kind of the register that operand k reads or, for k = 0, writes.
RegIndexing OperandKind(const SCInst& inst, u32 k) { return KindOf(k == 0 ? inst.DstType() : inst.GetSrcType(k)); }

bool IsInterpolation(const SCInst& inst) { return inst.Is(IrOp::InterpXY, IrOp::InterpZW, IrOp::InterpConstant); }

// Operations that must stay in order with their neighbours: the data-share operations, interpolation, and readers of
// the LDS output queue.
bool IsOrderedOp(const SCInst& inst) {
  // Source positions count from 1, so a result of 0 from the queue search means that no source
  // reads the LDS queue.
  return HasGroupTrait(inst.Opcode(), GroupTrait::XSlotOnly) || IsInterpolation(inst) ||
         inst.FindSrcFromLdsQueue() != 0;
}

bool StandsAlone(const SCInst& inst) {
  return HasGroupTrait(inst.Opcode(), GroupTrait::FirstStandalone) ||
         HasGroupTrait(inst.Opcode(), GroupTrait::SecondStandalone);
}

bool IsUnscheduledUser(const SCBundleEdge& edge) { return edge.to->scheduledCycle == SCBundleNode::kUnscheduled; }

}  // namespace

SCTargetClassic& SCTargetModel::Target() const { return compiler_.ClassicTarget(); }

// The slots that the instruction takes once committed, empty for one that needs none. For the
// per-channel class the answer hangs on TransPlaced, so that flag must be settled before
// AddToGroup asks.
SCSlotSet SCTargetModel::SlotsOf(const SCInst& inst) const {
  const ChannelSet written = inst.WrittenChannels();
  switch (GetUnitClass(inst)) {
    case SCUnitClass::WholeGroup: return SCSlotSet::All();
    case SCUnitClass::NoSlot: return {};
    case SCUnitClass::TransOnly:
      if (inst.Is(IrOp::Op189) && settings_.transOutputTakesX)
        return SCSlotSet::Trans() | SCSlotSet::Vector(kChannelsX);
      return SCSlotSet::Trans();
    case SCUnitClass::AllVector: return SCSlotSet::Vector(kAllChannels);
    case SCUnitClass::VectorPair:
      // Half a pair still takes both of its slots: writing y alone takes x and y, writing z alone
      // takes z and w, and writing y and z takes all four.
      if (!written.HasAny(kChannelsXY)) return SCSlotSet::Vector(kChannelsZW);
      if (!written.HasAny(kChannelsZW)) return SCSlotSet::Vector(kChannelsXY);
      return SCSlotSet::Vector(kAllChannels);
    case SCUnitClass::XSlotOnly: return SCSlotSet::Vector(kChannelsX);
    // Without w the operation holds x, y and z even if it writes fewer of them, and w stays open
    // for another instruction.
    case SCUnitClass::VectorXyzw: return SCSlotSet::Vector(written.Has(kW) ? kAllChannels : kChannelsXYZ);
    case SCUnitClass::PerChannel:
      return inst.Has(InstFlag::TransPlaced) ? SCSlotSet::Trans() : SCSlotSet::Vector(written);
  }
  return {};
}

// Tests the state that all instructions of a group share, apart from slots and operand limits. It
// changes nothing; AddToGroup records the state once the instruction is committed.
bool SCTargetModel::CanShareGroupState(const SCInst& inst) const {
  const bool groupIndexed = IsIndexRegister(RegIndexing(indexKind_));
  if (HasGroupTrait(inst.Opcode(), GroupTrait::GroupExclusive)) {
    if (groupIndexed) return false;
    if (!settings_.indexKindsShareGroup && exclusiveSeen_) return false;
  }
  if (IsOrderedOp(inst) && groupIndexed) return false;
  for (u32 k = 0; k <= inst.numSrcs; ++k) {
    const RegIndexing kind = OperandKind(inst, k);
    if (kind == RegIndexing::None) continue;
    // One group holds one indexing kind. The first operand with a kind fixes it, and a later
    // operand of another kind is refused, be it a source or the destination.
    if (indexKind_ != 0 && ToUnderlying(kind) != indexKind_) return false;
    if (!IsIndexRegister(kind)) continue;
    // The mirror of the first test above: an exclusive operation and a use of an index register
    // refuse each other in whichever order they arrive.
    if (exclusiveSeen_) return false;
    if (k == 0) continue;
    if (groupHasOrderedOp_) return false;
    // Two reads of an index register must name the one value that the group's index load loads.
    const SCInst* load = inst.GetSrcDef(k);
    // The loaded value and its swizzle are compared, not the load instructions, so two separate
    // loads of the same value may serve one group. With either load unknown there is nothing to
    // compare and the read passes.
    if (indexSource_ && load &&
        (load->GetSrcDef(1) != indexSource_->GetSrcDef(1) || load->GetSwizzle(1) != indexSource_->GetSwizzle(1)))
      return false;
  }
  return true;
}

bool SCTargetModel::AnyTaken(SCSlotSet slots) const {
  for (const u32 slot : slots) {
    if (slots_[slot]) return true;
  }
  return false;
}

// Puts the instruction into the slots for the length of one operand check and takes it out again.
// The slots are set to null, not to what they held before, so callers must pass empty ones. With
// an empty set only the operands are checked.
bool SCTargetModel::TryInSlots(SCInst& inst, SCSlotSet slots) {
  for (const u32 slot : slots) slots_[slot] = &inst;
  const bool fits = CheckGroupOperands(inst, true);
  for (const u32 slot : slots) slots_[slot] = nullptr;
  return fits;
}

// The flag is set only on success. SlotsOf later reads it to commit a per-channel instruction to
// the trans slot, and CloseGroup reads it when counting words.
bool SCTargetModel::TryTransSlot(SCInst& inst) {
  if (slots_[kTransSlot] || !CanUseTransSlot(inst)) return false;
  if (!TryInSlots(inst, SCSlotSet::Trans())) return false;
  inst.Set(InstFlag::TransPlaced);
  return true;
}

bool SCTargetModel::CanAddToGroup(SCInst& inst) {
  // Such an operation reserves a later group for its queue read, so it is turned away when the
  // clause has no room left, before any slot is looked at.
  if (HasGroupTrait(inst.Opcode(), GroupTrait::XSlotOnly) &&
      !HasGroupTrait(inst.Opcode(), GroupTrait::NoReservedGroup) && !ClauseHasRoom(kGroupWordsNeeded))
    return false;
  const SCUnitClass unitClass = GetUnitClass(inst);
  switch (unitClass) {
    case SCUnitClass::NoSlot: return true;
    case SCUnitClass::WholeGroup: return IsGroupEmpty();
    case SCUnitClass::TransOnly: {
      if (slots_[kTransSlot]) return false;
      // With this option SlotsOf also gives the operation x, so x must be empty too, although the
      // trial below occupies the trans slot alone.
      if (inst.Is(IrOp::Op189) && settings_.transOutputTakesX && slots_[kX]) return false;
      return CanShareGroupState(inst) && TryInSlots(inst, SCSlotSet::Trans());
    }
    case SCUnitClass::PerChannel: {
      if (!CanShareGroupState(inst)) return false;
      const ChannelSet written = inst.WrittenChannels();
      // The instruction's own channels come first. If one is taken, or the operands do not fit
      // with it there, the trans slot is the second choice: a write of y with y occupied can still
      // join through trans.
      if (!AnyTaken(SCSlotSet::Vector(written)) && TryInSlots(inst, SCSlotSet::Vector(written))) {
        // A trans place found for it in an earlier group does not hold in this one.
        inst.Clear(InstFlag::TransPlaced);
        return true;
      }
      return TryTransSlot(inst);
    }
    default: {
      const SCSlotSet slots = SlotsOf(inst);
      if (AnyTaken(slots)) return false;
      return CanShareGroupState(inst) && TryInSlots(inst, slots);
    }
  }
}

// Commits the instruction to its slots and updates the shared state that CanShareGroupState tests.
// Whether it fits must have been settled before, since occupied slots are overwritten here. The
// result says whether the group should end now; an instruction without a slot ends it only if the
// group is still empty.
bool SCTargetModel::AddToGroup(SCInst& inst) {
  const bool wasEmpty = IsGroupEmpty();
  const SCUnitClass unitClass = GetUnitClass(inst);
  if (unitClass == SCUnitClass::NoSlot) return wasEmpty;
  for (const u32 slot : SlotsOf(inst)) slots_[slot] = &inst;

  const IrOp op = inst.Opcode();
  if (HasGroupTrait(op, GroupTrait::GroupExclusive)) exclusiveSeen_ = true;
  if (HasGroupTrait(op, GroupTrait::XSlotOnly)) {
    groupHasOrderedOp_ = true;
    if (!HasGroupTrait(op, GroupTrait::NoReservedGroup)) ++reservedGroups_;
  } else if (inst.FindSrcFromLdsQueue() != 0) {
    // The queue read gives back the group that its data-share operation reserved.
    --reservedGroups_;
    groupHasOrderedOp_ = true;
  } else if (IsInterpolation(inst)) {
    groupHasOrderedOp_ = true;
  }

  for (u32 k = 0; k <= inst.numSrcs; ++k) {
    const RegIndexing kind = OperandKind(inst, k);
    // Operand 0 comes first, so an indexed destination fixes the group's kind before any source
    // does.
    if (indexKind_ == 0 && kind != RegIndexing::None) indexKind_ = ToUnderlying(kind);
    // Only reads count here, since the destination has no load behind it. The first known load
    // stays the one that later reads are compared with.
    if (k > 0 && !indexSource_ && IsIndexRegister(kind)) indexSource_ = inst.GetSrcDef(k);
  }

  if (inst.Has(OpTrait::MemAccess) || EndsClause(inst) || StandsAlone(inst)) {
    // With the group not open, CloseGroup takes its first branch and starts the clause count from
    // zero.
    groupOpen_ = false;
  } else if (inst.Has(OpTrait::AluClass)) {
    // The instruction already stands in its slots here. The answer is dropped, so a misfit would
    // go unnoticed at this point.
    if (unitClass != SCUnitClass::WholeGroup) CheckGroupOperands(inst, false);
    // No words counted and no slot filled before this instruction means that it is the first of
    // its clause.
    if (clauseWords_ == 0 && wasEmpty) inst.Set(InstFlag::GroupStart);
    if (inst.Has(OpTrait::Kill) && inst.DstType() == RegType::Kill) BreakForwarding();
    groupOpen_ = true;
  }

  const SCTargetClassic& target = Target();
  if (target.EndsGroupBefore(inst, hint_)) {
    pendingBoundary_[0] = true;
    return true;
  }
  const bool after = target.EndsGroupAfter(inst);
  // Entry 0 is a boundary asked for in this group, entry 1 one carried over from an earlier group.
  // CloseGroup turns {true, false} into {false, true}; the next instruction that ends its group
  // then makes it {true, false} again, and the cycle repeats.
  if (after && pendingBoundary_[1]) {
    pendingBoundary_[0] = true;
    pendingBoundary_[1] = false;
  }
  return after;
}

// An instruction may hold several slots, so the search goes on after the first match. Only the
// slots are emptied: the index kind, reservations and flags that AddToGroup recorded stay until
// CloseGroup.
void SCTargetModel::RemoveFromGroup(const SCInst& inst) {
  for (SCInst*& slot : slots_) {
    if (slot == &inst) slot = nullptr;
  }
}

// Adds the group's size to the clause, keeps its results for forwarding into the next group, and
// clears what belongs to the group alone.
void SCTargetModel::CloseGroup() {
  if (!groupOpen_) {
    clauseWords_ = 0;
    reservedGroups_ = 0;
    previousGroup_ = {};
  } else {
    CheckConstantLimits();  // Only for the literal words that the known constants may still need.
    const SCTargetClassic& target = Target();
    bool boundary = false;
    if (compiler_.IsOptionEnabled(Option::FillNopWithTrunc0)) {
      clauseWords_ += kFullGroupWords;
    } else {
      for (u32 slot = 0; slot < kTransSlot; ++slot) {
        if (!slots_[slot]) continue;
        // An instruction counts once for each slot it holds, so one that spans all four vector
        // slots costs four words.
        ++clauseWords_;
        boundary |= target.EndsGroupBefore(*slots_[slot], 0);
      }
      if (const SCInst* trans = slots_[kTransSlot]) {
        ++clauseWords_;
        const ChannelSet written = trans->WrittenChannels();
        // An operation moved to trans costs a second word when the vector slot of its first
        // written channel is empty: a write of y in trans counts two words with y empty and one
        // with y filled.
        if (trans->Has(InstFlag::TransPlaced) && !written.Empty() && !slots_[written.First()]) ++clauseWords_;
      }
    }
    const u32 literals = u32(reservedLiterals_) + literalCount_;
    // Two literals share a word: none cost 0, one or two cost 1, three or four cost 2. A group
    // with x and y filled, three literals and a boundary thus adds 2 + 2 + 2 = 6 words.
    clauseWords_ += i32(literals > 0) + i32(literals > 2);
    if (boundary) clauseWords_ += kBoundaryWords;

    // Either cause starts a new clause: the count returns to zero, so the next ALU instruction is
    // marked as a group start, and no result is forwarded across the break.
    if (!ClauseHasRoom(kGroupWordsNeeded) || breakForwarding_) {
      clauseWords_ = 0;
      reservedGroups_ = 0;
      previousGroup_ = {};
    } else if (forwardingEnabled_) {
      const auto forwards = [&](const SCInst* inst) {
        return inst && !HasGroupTrait(inst->Opcode(), GroupTrait::GroupExclusive);
      };
      for (u32 slot = 0; slot < kTransSlot; ++slot) {
        const SCInst* inst = slots_[slot];
        // A composite operation leaves its result in x only, where the cube map operation is the exception.
        const bool composite = inst && TargetInfoOf(inst->Opcode()).selectionClass == SelectionClass::Composite;
        previousGroup_[slot] =
            forwards(inst) && !boundary && (!composite || inst->Is(IrOp::Cube) || slot == kX) ? slots_[slot] : nullptr;
      }
      // The boundary that a vector slot's operation asks for does not hold back the trans slot's result.
      previousGroup_[kTransSlot] = forwards(slots_[kTransSlot]) ? slots_[kTransSlot] : nullptr;
    }
  }

  breakForwarding_ = false;
  // The slots may be cleared only now, after the word count and previousGroup_ have been taken
  // from them.
  slots_ = {};
  constantReadCount_ = 0;
  literalCount_ = 0;
  reservedLiterals_ = 0;
  literals_ = {};
  indexKind_ = 0;
  indexSource_ = nullptr;
  exclusiveSeen_ = false;
  groupHasOrderedOp_ = false;
  if (pendingBoundary_[0]) pendingBoundary_ = {false, true};
}

// Tells which slots are empty and whether every vector operation present could run in trans
// instead, which also holds for an empty group. The result is true only if all constants find
// literal words and trans or x is empty.
bool SCTargetModel::GetGroupVacancies(SCGroupVacancies& vacancies) const {
  vacancies.transEmpty = !slots_[kTransSlot];
  vacancies.allMovable = true;
  for (u32 slot = 0; slot < kTransSlot; ++slot) {
    vacancies.vectorEmpty[slot] = !slots_[slot];
    if (slots_[slot] && !CanUseTransSlot(*slots_[slot])) vacancies.allMovable = false;
  }
  // The known constants of the group must still find literal words beside the ones it has.
  std::array<LiteralWord, kMaxLiterals> words = literals_;
  u32 count = literalCount_;
  for (u32 i = 0; i < constantReadCount_; ++i) {
    const ConstantRead& read = constantReads_[i];
    // A constant whose value is unknown cannot be matched or given a word, so the answer is no.
    if (!read.valueKnown) return false;
    // A placeholder word has no settled value yet and must not count as a match.
    const auto same = [&](const LiteralWord& word) { return !word.placeholder && word.value == read.value; };
    if (std::any_of(words.begin(), words.begin() + count, same)) continue;
    if (count == kMaxLiterals) return false;
    // The word goes into the local copy, so a later read of the same value finds it and takes no
    // second one; the group itself is unchanged.
    words[count++] = {read.value, false};
  }
  return vacancies.transEmpty || vacancies.vectorEmpty[kX];
}

// A run that would reach past w fails on the trans slot: two slots from w on are refused, even if
// w is empty.
bool SCTargetModel::ChannelsFree(u32 first, u32 count, ChannelSet allowed) const {
  for (u32 slot = first; slot < first + count; ++slot) {
    if (slot >= kTransSlot || slots_[slot] || !allowed.Has(slot)) return false;
  }
  return true;
}

// Returns the first channel to use, or -1. The instruction's present channels are preferred, and
// the allowed set matters only for a move. For the trans slot the result is its own first channel,
// and TransPlaced tells the two cases apart.
i32 SCTargetModel::FindChannelFor(SCInst& inst, ChannelSet allowed) {
  const ChannelSet written = inst.WrittenChannels();
  const u32 count = written.Count();
  // An instruction that writes nothing takes no vector slot: only the group's operand limits can refuse it there.
  const u32 first = written.Empty() ? kX : written.First();
  const auto empty = [&](u32 slot) { return slot < kTransSlot && !slots_[slot]; };
  bool inPlace = true;
  for (u32 slot = first; slot < first + count; ++slot) inPlace &= empty(slot);
  std::optional<u32> start;
  if (inPlace) start = first;
  // The step is the size of the run, so a pair is tried at x and z only, a single channel at all
  // four.
  for (u32 candidate = 0; count > 0 && candidate < kTransSlot && !start; candidate += count) {
    if (ChannelsFree(candidate, count, allowed)) start = candidate;
  }
  // For a pair starting at z the mask is 0b11 shifted by 2, which is z and w. Just this one start
  // is checked against the operands; if it fails, trans is next.
  if (start && TryInSlots(inst, SCSlotSet::Vector(ChannelSet::FromBits(LowMask(count) << *start)))) return i32(*start);
  return TryTransSlot(inst) ? i32(first) : -1;
}

std::optional<u32> SCTargetModel::ChooseChannel(SCBundleNode& node, ChannelSet allowed) {
  SCInst& inst = *node.inst;
  const ChannelSet written = inst.WrittenChannels();
  const bool mayMove = !node.web && !inst.flags.HasAny(InstFlag::KeepGeneral | InstFlag::TargetDstReg) &&
                       written.Count() == 1 && CanMoveChannel(node) &&
                       compiler_.IsOptionEnabled(Option::ScheduleLookaheadForLds) &&
                       !compiler_.Attempt().scheduleForRegisters;
  // An instruction that may not move, or whose own channel is free and allowed, goes the simple
  // way. The search below is for a single-channel result whose own channel is taken or barred.
  if (!mayMove || (allowed.Has(written.First()) && !slots_[written.First()])) {
    const i32 channel = FindChannelFor(inst, allowed);
    return channel < 0 ? std::nullopt : std::optional<u32>(u32(channel));
  }
  // How many vector slots each unit class takes from the channel found on.
  static constexpr std::array<u32, 8> kSlotsNeeded{1, 1, 1, 4, 1, 2, 1, 3};
  // The table is indexed by the value of SCUnitClass, so its entries must follow the order of that
  // enumeration.
  const u32 needed = kSlotsNeeded[ToUnderlying(GetUnitClass(inst))];
  for (u32 channel = 0; channel + needed <= kTransSlot; ++channel) {
    if (!ChannelsFree(channel, needed, allowed)) continue;
    // Here a start whose operands do not fit is passed over for the next one, where FindChannelFor
    // would give up on the vector slots.
    if (TryInSlots(inst, SCSlotSet::Vector(ChannelSet::FromBits(LowMask(needed) << channel)))) return channel;
  }
  if (written.Empty() || !TryTransSlot(inst)) return std::nullopt;
  return written.First();
}

// The caller's allowed set is a copy and is only narrowed here. On failure the node keeps its
// channel and null is returned.
SCBundleNode* SCTargetModel::PlaceInFreeChannel(SCBundleNode& node, ChannelSet allowed) {
  ExcludeBusyChannels(node, allowed);
  const std::optional<u32> channel = ChooseChannel(node, allowed);
  if (!channel) return nullptr;
  MoveToChannel(node, *channel);
  return &node;
}

// Tries just the one channel, with no fallback to another or to the trans slot.
bool SCTargetModel::TryPlaceInChannel(SCBundleNode& node, u32 channel) {
  SCInst& inst = *node.inst;
  const ChannelSet written = inst.WrittenChannels();
  if (node.web || !CanMoveChannel(node)) {
    // A node that belongs to a web or cannot move is accepted only for the channel it already
    // writes.
    if (written.Empty() ? channel != kNoChannel : written.First() != channel) return false;
  }
  // This path tests the shared group state itself, which PlaceInFreeChannel does not.
  if (!CanShareGroupState(inst)) return false;
  ChannelSet allowed = kAllChannels;
  ExcludeBusyChannels(node, allowed);
  if (!allowed.Has(channel) || slots_[channel]) return false;
  if (!TryInSlots(inst, SCSlotSet::Vector(ChannelSet::Of(channel)))) return false;
  MoveToChannel(node, channel);
  return true;
}

// A dot product reads each of its products in its own slot; a channel that three sources of the reader select
// leaves no slot for the value moved there.
void SCTargetModel::ExcludeBusyChannels(const SCBundleNode& node, ChannelSet& allowed) const {
  for (const SCBundleEdge* edge : node.successors) {
    const SCInst& user = *edge->to->inst;
    if (!IsUnscheduledUser(*edge) || !user.Is(IrOp::DotPairsLegacy, IrOp::DotPairs)) continue;
    std::array<u32, kNumChannels> selected{};
    for (u32 k = 1; k <= user.GetNumSrcsBeforeExtra(); ++k) {
      if (user.IsSrcConstantKind(k)) continue;
      // Sources come in pairs, one pair to each product: sources 1 and 2 use swizzle component 0,
      // sources 5 and 6 use (5 - 1) / 2 = (6 - 1) / 2 = 2.
      const u32 channel = user.GetSwizzle(k)[(k - 1) / 2];
      if (channel < kNumChannels) ++selected[channel];
    }
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      if (selected[channel] >= 3) allowed.Clear(channel);
    }
  }
}

bool SCTargetModel::CanMoveChannel(const SCBundleNode& node) const {
  // A web that writes all four channels leaves none to move to. A smaller web passes here, but
  // ChooseChannel and TryPlaceInChannel have their own tests for it.
  if (node.web && node.web->writtenChannels == std::array<bool, 4>{true, true, true, true}) return false;
  const SCTargetClassic& target = Target();
  for (const SCBundleEdge* edge : node.successors) {
    const SCInst& user = *edge->to->inst;
    // One such reader is enough to pin the channel, whether or not it is already scheduled.
    if (user.Is(IrOp::LoadArray, IrOp::StoreArray, IrOp::RingWrite) ||
        HasGroupTrait(user.Opcode(), GroupTrait::FirstStandalone))
      return false;
    // A stream-out write whose output the client names reads its channels where they are.
    if (EndsClause(user) && !user.Io().noStreamOut && target.IsStreamedOutput(user.Io().index)) return false;
  }
  return CanUseEitherUnit(*node.inst);
}

void SCTargetModel::QueueForSlots(SCBundleNode& node, SCSlotQueues& queues) const {
  SCInst& inst = *node.inst;
  // Inserting at the front reverses the order: nodes queued as a, b, c stand as c, b, a.
  const auto toList = [&] { queues.noSlot.insert(queues.noSlot.begin(), &node); };
  const auto toTrans = [&] {
    // The flag goes with the queue, so that SlotsOf and CloseGroup later treat the instruction as
    // one in trans.
    inst.Set(InstFlag::TransPlaced);
    queues.slots[kTransSlot].push_back(&node);
  };
  if (node.unitKind == SCUnitKind::None) return toList();
  if (inst.Has(OpTrait::MemAccess) || node.unitKind == SCUnitKind::Both) {
    queues.slots[kX].push_back(&node);
    return;
  }
  if (GetUnitClass(inst) == SCUnitClass::TransOnly || inst.Has(InstFlag::TransPlaced)) return toTrans();
  const ChannelSet written = inst.WrittenChannels();
  if (written.Empty()) {
    inst.Set(InstFlag::WritesNothing);
    return toList();
  }
  if (HasGroupTrait(inst.Opcode(), GroupTrait::XSlotOnly)) {
    queues.slots[kX].push_back(&node);
    return;
  }
  ChannelSet used;
  // An instruction is queued only under its first channel, so the channels in use must be gathered
  // from the queued instructions and not from which queues are filled. The trans queue takes no
  // vector channel and is left out.
  for (u32 slot = 0; slot < kTransSlot; ++slot) {
    for (const SCBundleNode* queued : queues.slots[slot]) {
      const SCInst& other = *queued->inst;
      if (TargetInfoOf(other.Opcode()).selectionClass == SelectionClass::Composite) {
        used = kAllChannels;
      } else if (HasGroupTrait(other.Opcode(), GroupTrait::XSlotOnly)) {
        used |= kChannelsX;
      } else {
        used |= other.WrittenChannels();
      }
    }
  }
  // One shared channel is enough for trans: with a write of x and y queued, a write of y goes to
  // trans, while a write of z gets its own queue.
  if (used.HasAny(written)) return toTrans();
  queues.slots[written.First()].push_back(&node);
}

// Takes the first empty queue, trans included, whatever channel the instruction writes. A result
// of kSlots means that no slot was given: the node is then in the noSlot list if it needs no unit,
// and otherwise in no queue, as all were filled.
u32 SCTargetModel::QueueInFirstFreeSlot(SCBundleNode& node, SCSlotQueues& queues) {
  if (node.unitKind == SCUnitKind::None) {
    queues.noSlot.insert(queues.noSlot.begin(), &node);
    return kSlots;
  }
  for (u32 slot = 0; slot < kSlots; ++slot) {
    if (!queues.slots[slot].empty()) continue;
    queues.slots[slot].push_back(&node);
    return slot;
  }
  return kSlots;
}

}  // namespace qor::sc
