// The control-flow, export, fetch and ALU words of an earlier-generation program, as the word lists hold them, with
// their fields and codes from the one table of the generations' words.
#pragma once

#include <array>
#include <span>

#include "common/bits.h"
#include "common/grouped/hardware_codes.h"
#include "common/grouped/word_fields.h"
#include "common/types.h"
#include "compiler/grouped/emission/field_access.h"

namespace qor::sc {

using grouped::AluClauseCode;
using grouped::CfCode;
using grouped::CfWordClass;
using grouped::Encoding;
using grouped::WordField;

constexpr SCFetchWord kEmptyFetchWord{0, 0, 0, grouped::kFetchFiller};

// A field of a two-dword word kept in a list, read and written in place.
inline u32 GetField(u64 word, WordField field, Encoding encoding) {
  const std::array<u32, 2> dwords{Low32(word), High32(word)};
  return grouped::ReadField(dwords, field, encoding);
}
inline void SetField(u64& word, WordField field, Encoding encoding, u32 value) {
  std::array<u32, 2> dwords{Low32(word), High32(word)};
  grouped::WriteField(dwords, field, encoding, value);
  word = Make64(dwords[0], dwords[1]);
}

// The fields of control-flow and export words lie alike in both encodings, but for the fetch count.
inline u32 GetCf(u64 word, WordField field) { return GetField(word, field, Encoding::Gen1To4); }
inline void SetCf(u64& word, WordField field, u32 value) { SetField(word, field, Encoding::Gen1To4, value); }

inline CfWordClass ClassOf(u64 word) { return CfWordClass(GetCf(word, WordField::CfWordClass)); }
inline bool IsAluClause(u64 word) { return ClassOf(word) >= CfWordClass::Alu; }
inline bool IsPlain(u64 word) { return ClassOf(word) == CfWordClass::Plain; }
// The code of a plain word; of other words the code field reads their class with it.
inline CfCode CodeOf(u64 word) { return CfCode(GetCf(word, WordField::CfCode)); }
inline bool IsPlain(u64 word, CfCode code) { return IsPlain(word) && CodeOf(word) == code; }
inline AluClauseCode AluCodeOf(u64 word) { return AluClauseCode(GetCf(word, WordField::CfAluCode)); }
// The word that carries constant windows 2 and 3 of the ALU-clause word right after it.
inline bool IsExtendedWord(u64 word) { return IsAluClause(word) && AluCodeOf(word) == AluClauseCode::Extended; }

// A plain word: the code with the barrier, as every word of the control flow has it.
inline u64 PlainWord(CfCode code) {
  u64 word = 0;
  SetCf(word, WordField::CfCode, u32(code));
  SetCf(word, WordField::CfBarrier, 1);
  return word;
}

// When a jump is taken.
enum class SCCfCondition : u32 { Always = 0, Active = 1, BoolTrue = 2, BoolFalse = 3 };

// What an export word writes.
enum class SCExportType : u32 { MemoryWrite = 0, Position = 1, Parameter = 2 };
inline constexpr std::array<WordField, 4> kExportSelects{WordField::ExportSelX, WordField::ExportSelY,
                                                         WordField::ExportSelZ, WordField::ExportSelW};
// Array bases of the exports that are not parameters.
inline constexpr u32 kPositionBase = 60;
inline constexpr u32 kMiscVectorBase = 61;

}  // namespace qor::sc
