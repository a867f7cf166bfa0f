// The one way the earlier generations' code generator writes and reads its instruction words: every field by role,
// in the encoding of the compile's generation (1-4 or 5-6), from the shared table of word fields.
#pragma once

#include <array>
#include <span>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"
#include "common/types.h"

namespace qor::sc {

using grouped::WordField;

// A control-flow or ALU word: dword 0 in the low half.
using SCWord = u64;
// A fetch word: four dwords, the fourth the filler.
using SCFetchWord = std::array<u32, grouped::kFetchWordDwords>;

class SCIsaFieldAccess {
 public:
  explicit SCIsaFieldAccess(u32 generation) : encoding_(grouped::EncodingOfGeneration(generation)) {}

  grouped::Encoding GetEncoding() const { return encoding_; }
  bool IsLaterEncoding() const { return encoding_ == grouped::Encoding::Gen5To6; }

  // Clears the field, then stores the value cut to its width; a field the encoding lacks stays untouched.
  void Set(SCWord& word, WordField field, u32 value) const;
  void Set(SCFetchWord& word, WordField field, u32 value) const;
  // Whether the field holds the value whole; a field the encoding lacks holds anything.
  bool Fits(WordField field, u32 value) const;
  u32 Get(SCWord word, WordField field) const;
  u32 Get(const SCFetchWord& word, WordField field) const;
  // One-bit fields set from a truth value that only the low byte carries.
  bool SetFlag(SCWord& word, WordField field, u32 value) const;

  // The ready-made no-op ALU words that fill an empty slot of a group: 0 to 3 for slots x to w, 4 for the fifth.
  SCWord PresetAluWord(u32 index) const;

  // The revision-flag rewrite of a hardware code: flags bit 0 turns code 2 into 1; bit 1 codes 20-23 into 16-19;
  // bit 2 code 81 into 80; bit 3 code 99 into 98; bits 5 and 4 code 102 into 100 or 101; bits 7 and 6 code 105 into
  // 103 or 104.
  static u32 RemapOpcode(u32 flags, u32 opcode);

  static constexpr u32 SizeCode(u32 size) { return size == 16 ? 1 : 2; }
  static constexpr u32 ChannelCode(u32 channel) { return channel < 4 ? 32 + channel : 32; }

 private:
  static std::span<u32, 2> Dwords(SCWord& word) { return std::span<u32, 2>(reinterpret_cast<u32*>(&word), 2); }

  grouped::Encoding encoding_;
};

}  // namespace qor::sc
