// A group checker written out from the hardware's rules, independent of the group model: a vector slot writes its own
// channel, a group reads at most four constant-file values (on generation 6 in two pairs) and four literal words, and
// its register reads must fit the three read cycles of each channel's bank under some choice of bank swizzles.
#pragma once

#include <array>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"

namespace qor::sc::group_check {

constexpr u32 kVectorCycle[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
constexpr u32 kTransCycle[4][3] = {{2, 1, 0}, {1, 2, 2}, {2, 1, 2}, {2, 2, 1}};
constexpr u32 kTransSlot = 4;

inline bool IsInline(u32 value) {
  return value == 0 || value == 0x3F800000 || value == 0x3F000000 || value == 0xBF000000 || value == 0xBF800000;
}

// One register read of a slot: which register, in which channel of its bank.
struct Read {
  const SCInst* def;
  u32 channel;
  bool forwarded = false;  // The previous group's result, which needs no bank read.
  bool operator<(const Read& other) const {
    return def != other.def ? def->Id() < other.def->Id() : channel < other.channel;
  }
  bool operator==(const Read& other) const { return def == other.def && channel == other.channel; }
};

// Only generation 6 reads the constant file in pairs of channels, xy or zw, two pairs per group.
constexpr bool PairsConstantReads(u32 generation) { return generation == 6; }

// Whether the instructions in `slots` (x, y, z, w, trans) can issue as one group on `generation` after the group
// `previous` of the same clause, by trying every choice of bank swizzles. A result of the previous group is read as it
// leaves its slot.
inline bool GroupFits(u32 generation, const std::array<const SCInst*, 5>& slots,
                      const std::array<const SCInst*, 5>& previous) {
  std::set<std::pair<i32, u32>> constantFile;
  std::set<u32> literalWords;
  std::set<i32> pairs;
  std::array<std::vector<Read>, 5> reads;
  u32 transConstants = 0;
  for (u32 slot = 0; slot < 5; ++slot) {
    const SCInst* inst = slots[slot];
    if (!inst) continue;
    if (slot < kTransSlot && !inst->WrittenChannels().Has(slot)) return false;  // A vector slot writes its own channel.
    // A dot product of pairs multiplies sources 2k + 1 and 2k + 2 in slot k; any other operation reads all its
    // sources in its own slot.
    const bool dotOfPairs = inst->Is(IrOp::DotPairsLegacy, IrOp::DotPairs);
    if (dotOfPairs && slot == kTransSlot) return false;
    const u32 first = dotOfPairs ? 2 * slot + 1 : 1, last = dotOfPairs ? 2 * slot + 2 : inst->GetNumFixedSrcs();
    for (u32 k = first; k <= last; ++k) {
      // A selector that names no channel reads x, as the word's channel field does.
      const u32 selector = inst->GetSwizzle(k)[slot < kTransSlot ? slot : inst->WrittenChannels().First()];
      const u32 channel = selector < kNumChannels ? selector : kX;
      const SCInst* def = inst->GetSrcDef(k);
      if (def && def->Is(IrOp::Literal)) {
        const u32 value = def->Literal().components[channel].value;
        if (!IsInline(value)) literalWords.insert(value);
        transConstants += slot == kTransSlot;
        reads[slot].push_back({nullptr, 0});
      } else if (!def) {
        constantFile.insert({inst->Operand(k).regNum, channel});
        pairs.insert(2 * inst->Operand(k).regNum + channel / 2);
        transConstants += slot == kTransSlot;
        reads[slot].push_back({nullptr, 0});
      } else {
        const bool forwarded =
            (def == previous[kTransSlot] || def == previous[channel]) && def->WrittenChannels().Has(channel);
        const Read read{def, channel, forwarded};
        // The second operand of a slot reads the first one's register without a read of its own.
        reads[slot].push_back(k == 2 && reads[slot][0] == read ? Read{nullptr, 0} : read);
      }
    }
  }
  if (PairsConstantReads(generation) && pairs.size() > 2) return false;
  if (constantFile.size() > 4 || literalWords.size() > 4) return false;
  for (u32 choice = 0; choice < 4 * 6 * 6 * 6 * 6; ++choice) {
    std::map<std::pair<u32, u32>, std::set<const SCInst*>> cells;  // (channel, cycle) -> registers
    bool ok = true;
    for (u32 slot = 0, rest = choice; slot < 5 && ok; ++slot) {
      const u32 swizzle = slot < kTransSlot ? rest % 6 : rest;
      rest /= 6;
      for (u32 j = 0; j < reads[slot].size(); ++j) {
        if (!reads[slot][j].def) continue;
        const u32 cycle = slot < kTransSlot ? kVectorCycle[swizzle][j] : kTransCycle[swizzle][j];
        if (slot == kTransSlot && cycle < transConstants) ok = false;
        if (reads[slot][j].forwarded) continue;
        cells[{reads[slot][j].channel, cycle}].insert(reads[slot][j].def);
      }
    }
    for (const auto& [cell, registers] : cells) ok &= registers.size() <= 1;
    if (ok) return true;
  }
  return false;
}

// The members of a group read their sources before any of them writes: a member that reads another member's result
// would read what its register held before the group. The value that a partial write extends is no read: the
// channels that it keeps stay in the register.
inline const SCInst* MemberReadingItsGroup(const std::array<const SCInst*, 5>& slots) {
  for (const SCInst* const inst : slots) {
    if (!inst) continue;
    for (u32 k = 1; k <= inst->GetNumSrcsBeforeExtra(); ++k) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && def != inst && std::find(slots.begin(), slots.end(), def) != slots.end()) return inst;
    }
  }
  return nullptr;
}

// The groups of a scheduled block, in order: each ALU instruction in the slot that it took. Declarations, fetches and
// exports go along with a group without a slot.
inline std::vector<std::array<const SCInst*, 5>> GroupsOf(const SCBlock& block) {
  std::vector<std::array<const SCInst*, 5>> groups(1);
  for (const SCInst* inst : block.Insts()) {
    std::array<const SCInst*, 5>& group = groups.back();
    if (inst->Has(InstFlag::TransPlaced)) {
      EXPECT_EQ(group[kTransSlot], nullptr) << "two instructions in one trans slot";
      group[kTransSlot] = inst;
    } else if (inst->Has(OpTrait::AluClass)) {
      for (u32 channel : inst->WrittenChannels()) {
        EXPECT_EQ(group[channel], nullptr) << "two instructions in one slot";
        group[channel] = inst;
      }
    }
    if (!inst->Has(InstFlag::JoinNext)) groups.emplace_back();
  }
  groups.pop_back();
  return groups;
}

}  // namespace qor::sc::group_check
