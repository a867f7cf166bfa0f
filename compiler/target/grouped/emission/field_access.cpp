/*
 * Reads and writes single fields of ALU and fetch words, with encoding_ passed along so that one
 * field name serves each chip encoding. Callers start from a zeroed or preset word and set fields
 * one at a time.
 */
#include "compiler/target/grouped/emission/field_access.h"

#include <bit>

namespace qor::sc {

// Get splits a word by shifting while Set writes through Dwords, and the two must agree on which
// half is dword 0.
static_assert(std::endian::native == std::endian::little, "dword 0 of a word is its low half");

void SCIsaFieldAccess::Set(SCWord& word, WordField field, u32 value) const {
  grouped::WriteField(Dwords(word), field, encoding_, value);
}

void SCIsaFieldAccess::Set(SCFetchWord& word, WordField field, u32 value) const {
  grouped::WriteField(word, field, encoding_, value);
}

u32 SCIsaFieldAccess::Get(SCWord word, WordField field) const {
  const std::array<u32, 2> dwords = {u32(word), u32(word >> 32)};
  return grouped::ReadField(dwords, field, encoding_);
}

u32 SCIsaFieldAccess::Get(const SCFetchWord& word, WordField field) const {
  return grouped::ReadField(word, field, encoding_);
}

// Only the low byte counts: 0x100 stores 0 and answers false.
bool SCIsaFieldAccess::SetFlag(SCWord& word, WordField field, u32 value) const {
  const bool on = (value & 0xFF) != 0;
  Set(word, field, on);
  return on;
}

SCWord SCIsaFieldAccess::PresetAluWord(u32 index) const {
  // Words 0-3 move index value i through every place that holds it; word 4 is the group's no-op.
  constexpr SCWord kEarlier[] = {0x00001A00001FC0FE, 0x20001A00009FC4FE, 0x40001A00011FC8FE, 0x60001A00019FCCFE,
                                 0x00001A00001FE0FF};
  constexpr SCWord kLater[] = {0x00000D00001FC0FE, 0x20000D00009FC4FE, 0x40000D00011FC8FE, 0x60000D00019FCCFE,
                               0x00000D00001FE0FF};
  return IsLaterEncoding() ? kLater[index] : kEarlier[index];
}

// Each test looks at the incoming opcode, so remaps do not chain. With flag 0x2, opcode 21 becomes
// 17. For 102, flag 0x20 wins over 0x10; for 105, 0x80 wins over 0x40.
u32 SCIsaFieldAccess::RemapOpcode(u32 flags, u32 opcode) {
  u32 result = (flags & 0x1) && opcode == 2 ? 1 : opcode;
  if ((flags & 0x2) && opcode >= 20 && opcode <= 23) result = opcode - 4;
  if ((flags & 0x4) && opcode == 81) result = 80;
  if ((flags & 0x8) && opcode == 99) return 98;
  if (opcode == 102) return (flags & 0x20) ? 100 : (flags & 0x10) ? 101 : result;
  if (opcode == 105) return (flags & 0x80) ? 103 : (flags & 0x40) ? 104 : result;
  return result;
}

}  // namespace qor::sc
