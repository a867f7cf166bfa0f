// The control-flow, export, fetch and ALU words of the earlier generations, as value types with named fields.
#pragma once

#include <array>

#include "common/bits.h"
#include "common/types.h"

namespace qor::sc {

// A field of a word of 32-bit dwords: dword `dword`, `count` bits from bit `first`.
struct SCWordField {
  u32 dword;
  u32 first;
  u32 count = 1;

  constexpr u32 Get(const u32* dwords) const { return ExtractBits(dwords[dword], first, count); }
  constexpr void Set(u32* dwords, u32 value) const {
    dwords[dword] = InsertBits(dwords[dword], first, count, value & LowMask(count));
  }
};

// A fetch word: four dwords, the last always the filler.
struct SCFetchWord {
  static constexpr u32 kFiller = 0x0DEADFEC;

  std::array<u32, 4> dwords{0, 0, 0, kFiller};

  u32 Get(SCWordField field) const { return field.Get(dwords.data()); }
  void Set(SCWordField field, u32 value) { field.Set(dwords.data(), value); }
  bool operator==(const SCFetchWord&) const = default;
};

// Control-flow, export and ALU words: two dwords, the first in the low half.
class SCWord64 {
 public:
  constexpr SCWord64() = default;
  explicit constexpr SCWord64(u64 bits) : dwords_{Low32(bits), High32(bits)} {}

  constexpr u64 Bits() const { return Make64(dwords_[0], dwords_[1]); }
  constexpr u32 Get(SCWordField field) const { return field.Get(dwords_.data()); }
  constexpr SCWord64& Set(SCWordField field, u32 value) {
    field.Set(dwords_.data(), value);
    return *this;
  }

 private:
  std::array<u32, 2> dwords_{};
};

// Reads and writes a field of a word kept in a list, in place.
inline u32 GetField(u64 word, SCWordField field) { return SCWord64(word).Get(field); }
inline void SetField(u64& word, SCWordField field, u32 value) { word = SCWord64(word).Set(field, value).Bits(); }

namespace cf {
// Plain control-flow words.
inline constexpr SCWordField kAddress{0, 0, 32};        // A word index: where a jump goes.
inline constexpr SCWordField kClauseAddress{0, 0, 22};  // In 8-byte units: where the clause begins.
inline constexpr SCWordField kPopCount{1, 0, 3};
inline constexpr SCWordField kConditionConstant{1, 3, 5};
inline constexpr SCWordField kCondition{1, 8, 2};
inline constexpr SCWordField kFetchCount{1, 10, 3};  // Fetch words of the clause, less one.
inline constexpr SCWordField kAluCount{1, 18, 7};    // ALU words of the clause, less one.
inline constexpr SCWordField kEndOfProgram{1, 21};
inline constexpr SCWordField kValidPixelMode{1, 22};
inline constexpr SCWordField kOpcode{1, 23, 7};
inline constexpr SCWordField kAluOpcode{1, 26, 4};
inline constexpr SCWordField kWordClass{1, 28, 2};
inline constexpr SCWordField kBarrier{1, 31};

enum class WordClass : u32 { Plain = 0, Export = 1, AluClause = 2, AluClauseHigh = 3 };

// Opcodes of plain and export words.
enum class Op : u32 {
  Nop = 0,
  TextureClause = 1,
  VertexClause = 2,
  LoopStart = 4,
  LoopEnd = 5,
  LoopStartIndexed = 6,  // Counted by the compiler's loop constant.
  LoopStartMode = 7,     // Without the 32-level limit.
  LoopContinue = 8,
  LoopBreak = 9,
  Jump = 10,
  Push = 11,
  Else = 13,
  Pop = 14,
  Call = 18,
  Return = 20,
  MemoryWrite = 38,
  Export = 39,
  FinalExport = 40,
};

// Opcodes of ALU-clause words: what the word does to the stack around its clause.
enum class AluOp : u32 {
  Alu = 8,
  PushBefore = 9,
  PopAfter = 10,
  PopTwoAfter = 11,
  Reserved12 = 12,  // Its clause address is not an ALU word index.
  ContinueAfter = 13,
  BreakAfter = 14,
  ElseAfter = 15,
};
inline constexpr u32 kFirstAluOp = 8;

// The condition field: when a jump is taken.
enum class Condition : u32 { Always = 0, Active = 1, BoolTrue = 2, BoolFalse = 3 };
}  // namespace cf

namespace expw {
// Export and memory-write words.
inline constexpr SCWordField kArrayBase{0, 0, 13};
inline constexpr SCWordField kType{0, 13, 2};
inline constexpr SCWordField kSourceRegister{0, 15, 7};
inline constexpr SCWordField kElementSize{0, 30, 2};
inline constexpr std::array<SCWordField, 4> kSelect{{{1, 0, 3}, {1, 3, 3}, {1, 6, 3}, {1, 9, 3}}};
inline constexpr SCWordField kComponentMask{1, 12, 4};
inline constexpr SCWordField kBurstCount{1, 17, 4};  // Consecutive registers, less one.

enum class Type : u32 { MemoryWrite = 0, Position = 1, Parameter = 2 };

// Fixed selects of an export: the default position's, and that of a component not exported.
inline constexpr u32 kSelectDefault = 4;
inline constexpr u32 kSelectMasked = 7;

// Array bases of the exports that are not parameters.
inline constexpr u32 kPositionBase = 60;
inline constexpr u32 kMiscVectorBase = 61;
}  // namespace expw

namespace fetch {
inline constexpr SCWordField kOpcode{0, 0, 5};
inline constexpr SCWordField kFetchType{0, 5, 2};
inline constexpr SCWordField kBufferId{0, 8, 8};
inline constexpr SCWordField kSourceRegister{0, 16, 7};
inline constexpr SCWordField kBurstCount{0, 26, 6};
inline constexpr SCWordField kDestRegister{1, 0, 7};
inline constexpr std::array<SCWordField, 4> kDestSelect{{{1, 9, 3}, {1, 12, 3}, {1, 15, 3}, {1, 18, 3}}};
inline constexpr SCWordField kMegaFetch{1, 21};
inline constexpr SCWordField kOffset{2, 0, 32};
inline constexpr SCWordField kBurstFlag{2, 19};
}  // namespace fetch

namespace alu {
inline constexpr SCWordField kLastInGroup{0, 31};
// Generations 5 and 6 have one more bit of opcode.
constexpr SCWordField OpcodeField(u32 generation) {
  return generation <= 4 ? SCWordField{1, 8, 10} : SCWordField{1, 7, 11};
}
}  // namespace alu

}  // namespace qor::sc
