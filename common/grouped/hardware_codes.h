// The hardware codes of the earlier generations (1 to 6) and the middle-IR opcodes they stand for. The code generator
// takes its codes from here; the test decoder and the executor read words back through the same rows.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "common/types.h"

namespace qor::grouped {

// Where a code is written: which word, and which of its code fields.
enum class CodeUnit : u8 {
  Control,         // control-flow, export and memory words: CfCode
  AluClause,       // ALU control words: CfAluCode
  Alu,             // two-source ALU words: AluOpcode
  AluThreeSource,  // three-source ALU words: AluThreeSourceOpcode
  Fetch,           // fetch words: FetchInst
};

enum class CodeOrigin : u8 {
  Given,   // the hardware's number
  Chosen,  // chosen by this project for a middle-IR opcode that needed one
};

// What sets a code apart from the plain two-source or three-source code of any slot.
enum class CodeTrait : u8 {
  Plain,
  FifthSlotOnly,  // only the fifth slot of a group runs it
  PredicateForm,  // shares the code of the plain row of its unit, told apart by the update-predicate bit
  Unscaled,       // a three-source code that no output modifier scales: it takes one value of the opcode field
};

inline constexpr u16 kNoMiddleOpcode = 0xFFFF;

// One enumeration of codes for each unit, from the rows.
#define QOR_GROUPED_CODE(unit, name, code, middle, origin, ...) QOR_GROUPED_CODE_##unit(name, code)
#define QOR_GROUPED_CODE_Control(name, code)
#define QOR_GROUPED_CODE_AluClause(name, code)
#define QOR_GROUPED_CODE_Alu(name, code)
#define QOR_GROUPED_CODE_AluThreeSource(name, code)
#define QOR_GROUPED_CODE_Fetch(name, code)

#undef QOR_GROUPED_CODE_Control
#define QOR_GROUPED_CODE_Control(name, code) name = code,
enum class CfCode : u8 {
#include "common/grouped/hardware_codes.def"
};
#undef QOR_GROUPED_CODE_Control
#define QOR_GROUPED_CODE_Control(name, code)

#undef QOR_GROUPED_CODE_AluClause
#define QOR_GROUPED_CODE_AluClause(name, code) name = code,
enum class AluClauseCode : u8 {
#include "common/grouped/hardware_codes.def"
};
#undef QOR_GROUPED_CODE_AluClause
#define QOR_GROUPED_CODE_AluClause(name, code)

#undef QOR_GROUPED_CODE_Alu
#define QOR_GROUPED_CODE_Alu(name, code) name = code,
enum class AluCode : u16 {
#include "common/grouped/hardware_codes.def"
};
#undef QOR_GROUPED_CODE_Alu
#define QOR_GROUPED_CODE_Alu(name, code)

#undef QOR_GROUPED_CODE_AluThreeSource
#define QOR_GROUPED_CODE_AluThreeSource(name, code) name = code,
enum class AluThreeSourceCode : u8 {
#include "common/grouped/hardware_codes.def"
};
#undef QOR_GROUPED_CODE_AluThreeSource
#define QOR_GROUPED_CODE_AluThreeSource(name, code)

#undef QOR_GROUPED_CODE_Fetch
#define QOR_GROUPED_CODE_Fetch(name, code) name = code,
enum class FetchCode : u8 {
#include "common/grouped/hardware_codes.def"
};

#undef QOR_GROUPED_CODE_Control
#undef QOR_GROUPED_CODE_AluClause
#undef QOR_GROUPED_CODE_Alu
#undef QOR_GROUPED_CODE_AluThreeSource
#undef QOR_GROUPED_CODE_Fetch
#undef QOR_GROUPED_CODE

struct CodeRow {
  CodeUnit unit;
  std::string_view name;
  u16 code;
  u16 middleOpcode;  // kNoMiddleOpcode for a code of the word's own role
  CodeOrigin origin;
  CodeTrait trait = CodeTrait::Plain;

  constexpr bool HasMiddleOpcode() const { return middleOpcode != kNoMiddleOpcode; }
  constexpr bool IsFifthSlotOnly() const { return trait == CodeTrait::FifthSlotOnly; }
  constexpr bool IsPredicateForm() const { return trait == CodeTrait::PredicateForm; }
  constexpr bool IsUnscaled() const { return trait == CodeTrait::Unscaled; }
};

std::span<const CodeRow> CodeRows();

// The row whose code stands for the middle-IR opcode; none when the opcode has no encoding on these generations.
const CodeRow* FindCodeForMiddleOpcode(u16 middleOpcode);

// The row that a decoded code field names; none for a code that no row gives. A two-source word that updates the
// predicate names the predicate form of its code where the code has one.
const CodeRow* FindCodeRow(CodeUnit unit, u16 code, bool updatesPredicate = false);

// A three-source opcode field holds the code plus the output modifier (-1 to 2), so that a scaled three-source code is
// 4k + 1 and owns four field values; an unscaled code owns its one value, and its word has no output modifier.
struct ThreeSourceOpcode {
  u16 code;
  i32 outputModifier;
};
constexpr u32 EncodeThreeSourceOpcode(u16 code, i32 outputModifier) { return u32(i32(code) + outputModifier); }
ThreeSourceOpcode DecodeThreeSourceOpcode(u32 field);

}  // namespace qor::grouped
