// The last fixes of a group before its words go out: which known constants the group carries as literals, the reads
// of those constants redirected to their literal slots, and the bank swizzles that let the group's register reads
// share the read cycles.
#include <algorithm>

#include "common/grouped/read_cycles.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/grouped/target/classic_target.h"

namespace qor::sc {
namespace {

using grouped::AluSelector;

struct SourceFields {
  WordField select, relative, channel;
};
constexpr SourceFields kSourceFields[grouped::kSourcesPerWord] = {
    {WordField::AluSrc0Select, WordField::AluSrc0Rel, WordField::AluSrc0Chan},
    {WordField::AluSrc1Select, WordField::AluSrc1Rel, WordField::AluSrc1Chan},
    {WordField::AluSrc2Select, WordField::AluSrc2Rel, WordField::AluSrc2Chan},
};

constexpr bool IsFileRead(u32 selector) { return selector >= u32(AluSelector::ConstantFile); }
constexpr bool IsRegister(u32 selector) { return selector <= u32(AluSelector::LastRegister); }
constexpr bool IsPreviousResult(u32 selector) {
  return selector == u32(AluSelector::PreviousVector) || selector == u32(AluSelector::PreviousFifth);
}

// The data-share queue that a select reads, as the group model names it, or no port.
constexpr i32 QueuePortOf(u32 selector) {
  switch (AluSelector(selector)) {
    case AluSelector::LdsQueueX:
    case AluSelector::LdsQueueXAlternate: return SCReadPorts::kLdsQueueX;
    case AluSelector::LdsQueueOther:
    case AluSelector::LdsQueueOtherAlternate: return SCReadPorts::kLdsQueueOther;
    default: return SCReadPorts::kNoPort;
  }
}

// The read-table key of a relatively addressed register: above every plain register, apart for each index mode.
constexpr i32 kRelativeKeyBase = i32(AluSelector::LastRegister) + 1;
constexpr i32 kIndexModes = 8;  // The values of the word's three-bit index-mode field.

// The registers a group reads: in each channel up to three distinct ones, one per read cycle.
class ReadTable {
 public:
  ReadTable() {
    for (auto& channel : keys_) channel.fill(SCReadPorts::kNoPort);
  }
  // The entry of `key` read in `channel`: the one that already holds it, else the first free one.
  i32 Take(i32 key, u32 channel) {
    for (u32 entry = 0; entry < grouped::kReadCycles; ++entry) {
      i32& held = keys_[channel][entry];
      if (held != key && held != SCReadPorts::kNoPort) continue;
      held = key;
      return i32(channel * grouped::kReadCycles + entry);
    }
    return SCReadPorts::kNoPort;
  }

 private:
  std::array<std::array<i32, grouped::kReadCycles>, kNumChannels> keys_;
};

}  // namespace

u32 SCCodeGeneratorClassic::SourceCount(SCWord word) const {
  return fields_.Get(word, WordField::AluThreeSourceField) != 0 ? 3 : 2;
}

// The constant file serves a group a few reads, in pairs of channels where the target pairs them; known values that
// find no room there are carried as literals of the group, in the order of their addresses.
void SCCodeGeneratorClassic::AssignConstantReads() {
  constexpr u32 kMaxPairs = 2;
  std::array<u32, kMaxPairs> pairs{};
  u32 pairCount = 0;
  const bool paired = target_.PairsConstantReads();
  const auto usePair = [&](const ConstantRead& read) {
    const u32 pair = 2 * read.selector + read.channel / 2;
    if (!paired || std::find(pairs.begin(), pairs.begin() + pairCount, pair) != pairs.begin() + pairCount) return true;
    if (pairCount == kMaxPairs) return false;
    pairs[pairCount++] = pair;
    return true;
  };

  u32 fileReads = 0;
  std::array<ConstantRead*, std::tuple_size_v<decltype(constReads_)>> known{};
  u32 knownCount = 0;
  for (u32 i = 0; i < constReadCount_; ++i) {
    ConstantRead& read = constReads_[i];
    if (!read.inFile) continue;
    if (read.value) {
      known[knownCount++] = &read;
      continue;
    }
    ++fileReads;
    usePair(read);
  }
  const auto byAddress = [](const ConstantRead* a, const ConstantRead* b) {
    return a->selector != b->selector ? a->selector < b->selector : a->channel < b->channel;
  };
  std::stable_sort(known.begin(), known.begin() + knownCount, byAddress);
  for (u32 i = 0; i < knownCount; ++i) {
    ConstantRead& read = *known[i];
    const bool carried = std::any_of(literals_.begin(), literals_.begin() + literalCount_,
                                     [&](const GroupLiteral& l) { return !l.relocatable && l.value == *read.value; });
    if (!carried && fileReads < SCTargetModel::kMaxConstantFileReads && usePair(read)) {
      ++fileReads;
      continue;
    }
    TakeLiteralSlot(*read.value, false);
    read.becameLiteral = true;
  }
}

void SCCodeGeneratorClassic::RedirectLiteralConstantReads() {
  for (u32 slot = 0; slot < grouped::kGroupSlots; ++slot) {
    if (!(slotMask_ & (1u << slot))) continue;
    SCWord& word = slotWords_[slot];
    for (u32 s = 0; s < SourceCount(word); ++s) {
      const SourceFields& f = kSourceFields[s];
      const u32 selector = fields_.Get(word, f.select);
      if (!IsFileRead(selector) || fields_.Get(word, f.relative) != 0) continue;
      const u32 channel = fields_.Get(word, f.channel);
      const ConstantRead* const begin = constReads_.data();
      const ConstantRead* const read = std::find_if(begin, begin + constReadCount_, [&](const ConstantRead& r) {
        return r.selector == selector && r.channel == channel;
      });
      if (read == begin + constReadCount_ || !read->becameLiteral) continue;
      for (u32 k = 0; k < literalCount_; ++k) {
        if (literals_[k].relocatable || literals_[k].value != *read->value) continue;
        fields_.Set(word, f.select, u32(AluSelector::Literal));
        fields_.Set(word, f.channel, k);
        break;
      }
    }
  }
}

const char* SCCodeGeneratorClassic::AssignReadSwizzles() {
  ReadTable table;
  SCReadPorts ports;
  for (u32 slot = 0; slot < grouped::kGroupSlots; ++slot) {
    if (!(slotMask_ & (1u << slot))) continue;
    const SCWord word = slotWords_[slot];
    const bool fifth = slot == kFifthSlot;
    std::array<i32, SCReadPorts::kSources>& entries = fifth ? ports.trans : ports.vector[slot];
    for (u32 s = 0; s < SourceCount(word); ++s) {
      const SourceFields& f = kSourceFields[s];
      const u32 selector = fields_.Get(word, f.select);
      const u32 channel = fields_.Get(word, f.channel);
      if (fifth && IsPreviousResult(selector)) ports.transForwarded[s] = true;
      if (!IsRegister(selector)) {
        // The data-share queue is read outside the banks, in a cycle of its own, by any slot, as the scheduler
        // placed it; it is none of the fifth slot's constants.
        if (const i32 queue = QueuePortOf(selector); queue != SCReadPorts::kNoPort) {
          entries[s] = queue;
        } else if (fifth && !IsPreviousResult(selector)) {
          ++ports.transConstants;
        }
        continue;
      }
      // A vector word reads a register named by both its first sources once; a register read relative to an index
      // is another read than the register itself.
      const bool relative = fields_.Get(word, f.relative) != 0;
      if (!fifth && s == 1 && selector == fields_.Get(word, WordField::AluSrc0Select) &&
          channel == fields_.Get(word, WordField::AluSrc0Chan) &&
          relative == (fields_.Get(word, WordField::AluSrc0Rel) != 0)) {
        continue;
      }
      const i32 key =
          relative ? kRelativeKeyBase + i32(selector) * kIndexModes + i32(fields_.Get(word, WordField::AluIndexMode))
                   : i32(selector);
      entries[s] = table.Take(key, channel);
      // A fourth register in one channel has no read cycle left: no swizzle could read the group as it stands.
      if (entries[s] == SCReadPorts::kNoPort) return "a group that reads four registers in one channel";
    }
  }
  const std::optional<SCBankSwizzles> swizzles = SCTargetModel::FindBankSwizzles(ports);
  if (!swizzles) return "a group whose register reads no bank swizzle can schedule";
  for (u32 slot = 0; slot < grouped::kGroupSlots; ++slot) {
    if (!(slotMask_ & (1u << slot))) continue;
    fields_.Set(slotWords_[slot], WordField::AluBankSwizzle,
                slot == kFifthSlot ? swizzles->trans : swizzles->vector[slot]);
  }
  return nullptr;
}

}  // namespace qor::sc
