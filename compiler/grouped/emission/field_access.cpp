#include "compiler/grouped/emission/field_access.h"

#include <bit>
#include <cassert>

namespace qor::sc {

static_assert(std::endian::native == std::endian::little, "dword 0 of a word is its low half");

void SCIsaFieldAccess::Set(SCWord& word, WordField field, u32 value) const {
  grouped::WriteField(Dwords(word), field, encoding_, value);
}

void SCIsaFieldAccess::Set(SCFetchWord& word, WordField field, u32 value) const {
  grouped::WriteField(word, field, encoding_, value);
}

bool SCIsaFieldAccess::Fits(WordField field, u32 value) const {
  const grouped::FieldPlace& place = grouped::RowOf(field).In(encoding_);
  return !place.IsPresent() || place.Width() >= 32 || value < (1u << place.Width());
}

u32 SCIsaFieldAccess::Get(SCWord word, WordField field) const {
  const std::array<u32, 2> dwords = {u32(word), u32(word >> 32)};
  return grouped::ReadField(dwords, field, encoding_);
}

u32 SCIsaFieldAccess::Get(const SCFetchWord& word, WordField field) const {
  return grouped::ReadField(word, field, encoding_);
}

bool SCIsaFieldAccess::SetFlag(SCWord& word, WordField field, u32 value) const {
  const bool on = (value & 0xFF) != 0;
  Set(word, field, on);
  return on;
}

SCWord SCIsaFieldAccess::PresetAluWord(u32 index) const {
  // Word i < 4 names channel i and reads it from the previous group's vector results; word 4 reads the fifth's.
  constexpr SCWord kEarlier[] = {0x00001A00001FC0FE, 0x20001A00009FC4FE, 0x40001A00011FC8FE, 0x60001A00019FCCFE,
                                 0x00001A00001FE0FF};
  constexpr SCWord kLater[] = {0x00000D00001FC0FE, 0x20000D00009FC4FE, 0x40000D00011FC8FE, 0x60000D00019FCCFE,
                               0x00000D00001FE0FF};
  assert(index < std::size(kEarlier));
  return IsLaterEncoding() ? kLater[index] : kEarlier[index];
}

namespace {

// The bits of the revision-flags word, each named for the renaming it asks for.
enum RevisionFlag : u32 {
  kRenameCode2 = 1u << 0,
  kRenameCodes20To23 = 1u << 1,
  kRenameCode81 = 1u << 2,
  kRenameCode99 = 1u << 3,
  kRenameCode102To101 = 1u << 4,
  kRenameCode102To100 = 1u << 5,
  kRenameCode105To104 = 1u << 6,
  kRenameCode105To103 = 1u << 7,
};

// Codes first to last become target onwards where the flag is set; the first row that matches wins, so of two
// renamings of one code the earlier row takes precedence.
struct OpcodeRemap {
  RevisionFlag flag;
  u32 first, last, target;
};

constexpr OpcodeRemap kOpcodeRemaps[] = {
    {kRenameCode2, 2, 2, 1},
    {kRenameCodes20To23, 20, 23, 16},
    {kRenameCode81, 81, 81, 80},
    {kRenameCode99, 99, 99, 98},
    {kRenameCode102To100, 102, 102, 100},
    {kRenameCode102To101, 102, 102, 101},
    {kRenameCode105To103, 105, 105, 103},
    {kRenameCode105To104, 105, 105, 104},
};

}  // namespace

u32 SCIsaFieldAccess::RemapOpcode(u32 flags, u32 opcode) {
  for (const OpcodeRemap& remap : kOpcodeRemaps) {
    if ((flags & remap.flag) && opcode >= remap.first && opcode <= remap.last)
      return remap.target + (opcode - remap.first);
  }
  return opcode;
}

}  // namespace qor::sc
