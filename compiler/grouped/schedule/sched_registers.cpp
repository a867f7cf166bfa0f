// Registers given out while a block is scheduled. A register channel is busy while the value that owns it still has
// readers to place, or is read by a later block. A value receives its register when its group is emitted, or, failing
// that, when its last reader is placed: then among the registers that have been free since it was defined.
#include "common/grouped/hardware_codes.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/clause_model.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

bool SCBundleScheduler::ReadElsewhere(const SCInst& inst) const {
  return inst.Id() < readElsewhere_.size() && readElsewhere_.Test(inst.Id());
}

bool SCBundleScheduler::IsChainMember(const SCInst& inst) const {
  return inst.HasExtraSrc() || (inst.Id() < extendedValues_.size() && extendedValues_.Test(inst.Id()));
}

bool SCBundleScheduler::OwnerBusy(const SCBundleNode* owner, u32 channel) const {
  return owner && (owner->pendingReaders[channel] > 0 || ReadElsewhere(*owner->inst));
}

i32 SCBundleScheduler::FindRegister(RegType type, ChannelSet channels) {
  const bool clauseTemporary = type == RegType::Rt;
  const u32 count = clauseTemporary ? limits_.clauseTemporaries : limits_.generalRegisters + limits_.extraRegisters;
  i32& highest = clauseTemporary ? highestClauseTemporary_ : highestGeneral_;
  const auto channelFree = [&](u32 reg, u32 channel) {
    if (clauseTemporary) return clauseFreeCycles_[channel][reg] <= cycle_;
    return !OwnerBusy(owners_[channel][reg], channel) && freeCycles_[channel][reg] != kHeldChannel;
  };
  i32 best = -1;
  u32 bestLeftover = kNumChannels + 1;
  for (u32 reg = 0; reg < count; ++reg) {
    if (!clauseTemporary && !freeRegisters_.Test(reg)) continue;
    bool fits = true;
    u32 leftover = 0;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      const bool free = channelFree(reg, channel);
      if (channels.Has(channel)) {
        fits = fits && free;
      } else {
        leftover += free;
      }
    }
    if (fits && leftover < bestLeftover) {
      best = i32(reg);
      bestLeftover = leftover;
    }
  }
  highest = std::max(highest, best >= 0 ? best : i32(count) - 1);
  return best;
}

i32 SCBundleScheduler::PickRegisterByFreeCycle(ChannelSet channels, i32 definitionCycle, bool clauseTemporary) const {
  const u32 count = clauseTemporary ? limits_.clauseTemporaries : limits_.generalRegisters + limits_.extraRegisters;
  const auto& cycles = clauseTemporary ? clauseFreeCycles_ : freeCycles_;
  i32 best = -1, bestGap = 0x7FFFFFFF;
  for (u32 reg = 0; reg < count; ++reg) {
    if (!clauseTemporary && !freeRegisters_.Test(reg)) continue;
    i32 gap = 0x7FFFFFFF;
    for (u32 channel : channels) {
      const bool busy = !clauseTemporary && OwnerBusy(owners_[channel][reg], channel);
      gap = std::min(gap, busy ? -1 : definitionCycle - cycles[channel][reg]);
    }
    if (gap >= 0 && gap < bestGap) {
      best = i32(reg);
      bestGap = gap;
    }
  }
  return best;
}

i32 SCBundleScheduler::LastReadCycle(const SCBundleNode& node, u32 channel) {
  i32 last = node.scheduledCycle;
  for (const SCBundleEdge* edge : node.successors) {
    if (edge->kind == SCBundleEdgeKind::Data && edge->channels[channel])
      last = std::max(last, edge->to->scheduledCycle);
  }
  return last;
}

void SCBundleScheduler::ReportNoRegister(const SCBundleNode& node) {
  compiler_.Fail(SCError::OutOfRegisters, node.inst->Id());
}

// Gives the value and the partial writes that it extends one register.
void SCBundleScheduler::AssignChainRegister(SCBundleNode& first, i32 reg, RegType type) {
  for (SCInst* member = first.inst; member;) {
    member->Dst().regType = type;
    member->Dst().regNum = reg;
    member->Set(InstFlag::TargetDstReg);
    SCInst* const previous = member->GetExtraSrcDef();
    if (!previous || previous->Has(InstFlag::TargetDstReg) || !previous->IsFlaggedTypeDst()) break;
    member = previous;
  }
}

bool SCBundleScheduler::IsPlacedBlockNode(const SCBundleNode& node) const {
  return node.scheduledCycle != SCBundleNode::kUnscheduled && node.index < nodes_.size() && nodes_[node.index] == &node;
}

bool SCBundleScheduler::IsLiveInNode(const SCBundleNode& node) const {
  return node.index < liveIns_.size() && liveIns_[node.index] == &node;
}

bool SCBundleScheduler::WebPlacedBefore(const SCRegisterWeb& web, i32 cycle) const {
  for (const SCBundleNode* member : web.members) {
    if (IsPlacedBlockNode(*member) && member->scheduledCycle < cycle) return true;
  }
  return false;
}

bool SCBundleScheduler::WebFullyPlaced(const SCRegisterWeb& web) const {
  for (const SCBundleNode* member : web.members) {
    if (member->scheduledCycle == SCBundleNode::kUnscheduled) return false;
  }
  return true;
}

i32 SCBundleScheduler::WebFirstPlacement(const SCRegisterWeb& web) const {
  i32 first = 0x7FFFFFFF;
  for (const SCBundleNode* member : web.members) {
    if (IsPlacedBlockNode(*member)) first = std::min(first, member->scheduledCycle);
  }
  return first;
}

// The channels of a chain's register stay taken until its last member is placed: a member still to come writes into
// the register that holds the rest of its value.
void SCBundleScheduler::HoldWebChannels(const SCRegisterWeb& web) {
  if (web.reg < 0 || u32(web.reg) >= freeCycles_[kX].size()) return;
  for (u32 channel = 0; channel < kNumChannels; ++channel) {
    if (web.writtenChannels[channel]) freeCycles_[channel][u32(web.reg)] = kHeldChannel;
  }
}

// Every member of a chain's web that is already placed takes the register; those still to come take it as they are
// placed. A channel belongs to the latest placed writer that still has readers.
void SCBundleScheduler::GiveWebRegister(SCRegisterWeb& web, i32 reg) {
  web.reg = reg;
  HoldWebChannels(web);
  for (SCBundleNode* member : web.members) {
    if (!IsPlacedBlockNode(*member)) continue;
    SCInst& inst = *member->inst;
    inst.Dst().regType = RegType::Temp;
    inst.Dst().regNum = reg;
    inst.Set(InstFlag::TargetDstReg);
    for (u32 channel : inst.WrittenChannels()) {
      if (member->pendingReaders[channel] > 0 || ReadElsewhere(inst)) owners_[channel][u32(reg)] = member;
    }
  }
}

// The word of a two-source operation does not write a clause temporary: the result reaches the group after it alone,
// through the previous results.
bool SCBundleScheduler::ReachesOnlyTheNextGroup(const SCInst& inst) {
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(inst.Opcode())));
  return !row || row->unit != grouped::CodeUnit::AluThreeSource;
}

// A fetch or memory word, in a clause of its own, reads no clause temporary.
bool SCBundleScheduler::ReadOutsideAluClauses(const SCBundleNode& node) {
  for (const SCBundleEdge* edge : node.successors) {
    if (edge->kind == SCBundleEdgeKind::Data && SCClauseModel::InClauseClasses(*edge->to->inst)) return true;
  }
  return false;
}

bool SCBundleScheduler::ClauseTemporaryMissesReaders(const SCBundleNode& node, i32 defined, i32 cycle) {
  return (cycle > defined + 1 && ReachesOnlyTheNextGroup(*node.inst)) || ReadOutsideAluClauses(node);
}

// A clause temporary read further on than the group after its writer holds nothing there, nor does it reach a fetch:
// the value moves to a general register that has been free since it was defined, and its writer writes that one.
void SCBundleScheduler::KeepClauseTemporaryForLaterReads(SCBundleNode& node, i32 cycle) {
  SCInst& inst = *node.inst;
  if (inst.DstType() != RegType::Rt || !inst.Has(InstFlag::TargetDstReg) ||
      !ClauseTemporaryMissesReaders(node, node.scheduledCycle, cycle)) {
    return;
  }
  const u32 general = limits_.generalRegisters + limits_.extraRegisters;
  const u32 index = u32(inst.Dst().regNum) - general;
  const ChannelSet channels = inst.WrittenChannels();
  const i32 reg = PickRegisterByFreeCycle(channels, node.scheduledCycle, false);
  if (reg < 0) ReportNoRegister(node);
  if (index < clauseFreeCycles_[kX].size()) {
    for (u32 channel : channels) clauseFreeCycles_[channel][index] = cycle;
  }
  AssignChainRegister(node, reg, RegType::Temp);
  if (node.web) node.web->reg = reg;
  OwnChannels(node, reg);
  highestGeneral_ = std::max(highestGeneral_, reg);
}

void SCBundleScheduler::ReleaseRegisterChannel(SCBundleNode& node, i32 cycle) {
  SCInst& inst = *node.inst;
  // A later block still reads the value where it is.
  if (ReadElsewhere(inst)) return;
  KeepClauseTemporaryForLaterReads(node, cycle);
  const u32 general = limits_.generalRegisters + limits_.extraRegisters;
  SCRegisterWeb* const web = node.web;
  const bool chainToCome = web && web->holdsChain && !WebFullyPlaced(*web);
  if (web && web->reg >= 0 && u32(web->reg) < general && !chainToCome) {
    bool allRead = true;
    for (u32 channel = 0; channel < kNumChannels; ++channel) {
      const SCBundleNode* const owner = owners_[channel][u32(web->reg)];
      allRead = allRead && (!owner || owner->web != web || !OwnerBusy(owner, channel));
    }
    if (allRead) {
      for (u32 channel = 0; channel < kNumChannels; ++channel) {
        if (web->writtenChannels[channel]) freeCycles_[channel][u32(web->reg)] = cycle;
      }
    }
  }
  if (web && web->holdsChain && web->reg < 0 && node.sharesChainRegister) {
    ChannelSet channels;
    for (u32 channel = 0; channel < kNumChannels; ++channel) channels.Set(channel, web->writtenChannels[channel]);
    const i32 reg = PickRegisterByFreeCycle(channels, WebFirstPlacement(*web), false);
    if (reg < 0) ReportNoRegister(node);
    GiveWebRegister(*web, reg);
    highestGeneral_ = std::max(highestGeneral_, reg);
  }
  if (!inst.Has(InstFlag::TargetDstReg) && (!web || web->reg < 0)) {
    SCBundleNode& first = web && web->fixedBy ? *web->fixedBy : node;
    const i32 defined = web ? std::min(web->firstCycle, node.scheduledCycle) : node.scheduledCycle;
    ChannelSet channels = inst.WrittenChannels();
    if (web) {
      for (u32 channel = 0; channel < kNumChannels; ++channel) channels.Set(channel, web->writtenChannels[channel]);
    }
    i32 reg = -1;
    const bool readsPastNextGroup = ClauseTemporaryMissesReaders(node, defined, cycle);
    if (!clauseMode_ && limits_.clauseTemporaries > 0 && inst.DstType() == RegType::Rt && !readsPastNextGroup) {
      reg = PickRegisterByFreeCycle(channels, defined, true);
      if (reg >= 0) {
        AssignChainRegister(first, reg + i32(general), RegType::Rt);
        highestClauseTemporary_ = std::max(highestClauseTemporary_, reg);
        if (web) web->reg = reg + i32(general);
      }
    }
    if (reg < 0) {
      reg = PickRegisterByFreeCycle(channels, defined, false);
      if (reg < 0) ReportNoRegister(node);
      AssignChainRegister(first, reg, RegType::Temp);
      highestGeneral_ = std::max(highestGeneral_, reg);
      if (web) web->reg = reg;
    }
  }
  const i32 reg = inst.Dst().regNum;
  if (!inst.Has(InstFlag::TargetDstReg) || reg < 0) return;
  const bool clauseTemporary = inst.DstType() == RegType::Rt;
  const u32 index = clauseTemporary ? u32(reg) - general : u32(reg);
  auto& cycles = clauseTemporary ? clauseFreeCycles_ : freeCycles_;
  if (index >= cycles[kX].size() || chainToCome) return;
  for (u32 channel : inst.WrittenChannels()) {
    if (node.pendingReaders[channel] > 0) continue;
    cycles[channel][index] = cycle;
    if (!clauseTemporary && owners_[channel][index] == &node) owners_[channel][index] = nullptr;
  }
}

void SCBundleScheduler::AssignBundleRegisters() {
  if (!compiler_.Attempt().scheduleAllocatesRegisters) return;
  const u32 general = limits_.generalRegisters + limits_.extraRegisters;
  SCArenaVector<SCBundleNode*> members(compiler_.PassArena());
  for (const auto& queue : bundle_.slots.slots) {
    for (SCBundleNode* node : queue) members.push_back(node);
  }
  for (SCBundleNode* node : bundle_.slots.noSlot) members.push_back(node);

  const auto& slots = bundle_.slots.slots;
  if (slots[kX].empty() != slots[kY].empty()) {
    SCBundleNode& lone = *(slots[kX].empty() ? slots[kY] : slots[kX]).front();
    if (!lone.noForwarding && !lone.web && lone.inst->DstType() == RegType::Rt)
      lone.inst->Dst().regType = RegType::Temp;
  }
  for (SCBundleNode* node : members) {
    const SCInst& inst = *node->inst;
    if (inst.IsFlaggedTypeDst() && inst.Has(InstFlag::TargetDstReg) && inst.DstType() != RegType::Rt &&
        inst.Dst().regNum >= 0 && u32(inst.Dst().regNum) < general) {
      OwnChannels(*node, inst.Dst().regNum);
    }
  }
  for (SCBundleNode* node : members) {
    SCInst& inst = *node->inst;
    if (!inst.IsFlaggedTypeDst() || inst.flags.HasAny(InstFlag::TargetDstReg | InstFlag::KeepGeneral)) continue;
    const bool sharesChain = node->sharesChainRegister;
    // A result that this block does not read is left to the register allocator of the whole program.
    if (!sharesChain && node->successors.empty() && inst.Has(OpTrait::AluClass)) {
      inst.Set(InstFlag::KeepGeneral);
      inst.Dst().regNum = compiler_.TakeValueRegister();
      continue;
    }
    // A partial-write chain that cannot keep one register is left to the register allocator of the whole program.
    if (!sharesChain && IsChainMember(inst)) {
      inst.Set(InstFlag::KeepGeneral);
      inst.Dst().regNum = compiler_.TakeValueRegister();
      continue;
    }
    if (node->web && node->web->reg >= 0) {
      if (sharesChain) {
        inst.Dst().regNum = node->web->reg;
        inst.Set(InstFlag::TargetDstReg);
      }
      if (inst.DstType() != RegType::Rt) OwnChannels(*node, node->web->reg);
      continue;
    }
    // Members placed before without a register take one with the chain once their readers are placed.
    if (sharesChain && WebPlacedBefore(*node->web, cycle_)) continue;
    ChannelSet channels = kAllChannels;
    if (node->web) {
      for (u32 channel = 0; channel < kNumChannels; ++channel)
        channels.Set(channel, node->web->writtenChannels[channel]);
    }
    const bool clauseTemporary = inst.DstType() == RegType::Rt;
    const i32 reg = FindRegister(inst.DstType(), channels);
    if (reg < 0) continue;
    const i32 number = clauseTemporary ? reg + i32(general) : reg;
    inst.Dst().regNum = number;
    inst.Set(InstFlag::TargetDstReg);
    if (clauseTemporary) {
      for (u32 channel : inst.WrittenChannels()) clauseFreeCycles_[channel][u32(reg)] = kHeldChannel;
    } else {
      OwnChannels(*node, reg);
    }
    if (node->web) {
      node->web->reg = number;
      node->web->fixedBy = node;
      if (sharesChain) HoldWebChannels(*node->web);
    }
  }
}

}  // namespace qor::sc
