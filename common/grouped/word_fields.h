// The fields of the earlier generations' instruction words, by role, in both encodings: generations 1-4 and 5-6
// place a few fields differently or lack them. Control-flow and ALU words are two dwords, fetch words four.
#pragma once

#include <span>
#include <string_view>

#include "common/types.h"

namespace qor::grouped {

enum class Encoding : u8 {
  Gen1To4,
  Gen5To6,
};

// Generations 1 to 6 of the compiler's numbering.
constexpr Encoding EncodingOfGeneration(u32 generation) {
  return generation >= 5 ? Encoding::Gen5To6 : Encoding::Gen1To4;
}

// Where a field lies in one encoding. A field of width 0 is absent: writing it does nothing, reading it gives 0.
// Where `hasHighBit`, the value's bit `count` is kept apart, at bit `highBit` of dword `highDword`.
struct FieldPlace {
  u8 dword = 0;
  u8 first = 0;
  u8 count = 0;
  bool hasHighBit = false;
  u8 highDword = 0;
  u8 highBit = 0;

  constexpr bool IsPresent() const { return count != 0; }
  constexpr u32 Width() const { return count + (hasHighBit ? 1 : 0); }
};

enum class WordField : u16 {
#define QOR_GROUPED_FIELD(name, gen1to4, gen5to6) name,
#include "common/grouped/word_fields.def"
#undef QOR_GROUPED_FIELD
};

struct WordFieldRow {
  std::string_view name;
  FieldPlace gen1To4;
  FieldPlace gen5To6;

  constexpr const FieldPlace& In(Encoding encoding) const { return encoding == Encoding::Gen1To4 ? gen1To4 : gen5To6; }
};

const WordFieldRow& RowOf(WordField field);
std::span<const WordFieldRow> WordFieldRows();

// The field's value, and the word with the field replaced by the value cut to the field's width. The span must hold
// the field's dwords.
u32 ReadField(std::span<const u32> word, WordField field, Encoding encoding);
void WriteField(std::span<u32> word, WordField field, Encoding encoding, u32 value);

// The word classes that CfWordClass reads.
enum class CfWordClass : u8 {
  Plain = 0,
  Export = 1,  // export and memory words
  Alu = 2,     // 2 and 3: ALU control words
  AluExtended = 3,
};

// The constant windows of an ALU clause, and the modes that CfWindow0Mode and its kin hold.
inline constexpr u32 kConstantWindowCount = 4;
inline constexpr u32 kWindowSelectorBase[kConstantWindowCount] = {128, 160, 256, 288};
inline constexpr u32 kWindowSelectorSpan = 32;
enum class WindowMode : u8 {
  Unused = 0,
  OneLine = 1,    // 16 constants
  TwoLines = 2,   // 32 constants
  Exclusive = 3,  // shared only with an identical window
};

// ALU source selectors: 0-127 registers, then the windows and these.
enum class AluSelector : u16 {
  LastRegister = 127,
  LdsQueueX = 219,  // the data-share queue's head, read in channel x; the alternate forms read its second queue
  LdsQueueOther = 220,
  LdsQueueXAlternate = 221,
  LdsQueueOtherAlternate = 222,
  TimerHigh = 227,
  TimerLow = 228,
  ActiveMaskHigh = 229,
  ActiveMaskLow = 230,
  WaveId = 231,
  SimdId = 232,
  SeId = 233,
  LdsParamBase = 240,
  NewPrimMaskQuad = 241,
  NewPrimMaskPixelHigh = 242,
  NewPrimMaskPixelLow = 243,
  Zero = 248,  // 0.0
  One = 249,   // 1.0
  IntOne = 250,
  IntMinusOne = 251,
  Half = 252,            // 0.5
  Literal = 253,         // the channel picks one of the group's literals
  PreviousVector = 254,  // the channel picks the slot of the previous group
  PreviousFifth = 255,
  ConstantFile = 256,  // 256 + n: constant n
};

// How a relatively addressed ALU operand finds its register: through an index register, the loop index, or the
// shared registers.
enum class AluIndexMode : u8 {
  IndexRegister0 = 0,
  IndexRegister1 = 1,
  LoopIndex = 4,
  SharedRegister = 5,
  SharedIndexed = 6,
};

// Destination and source selects of fetch and export words.
enum class ChannelSelect : u8 {
  X = 0,
  Y = 1,
  Z = 2,
  W = 3,
  Zero = 4,
  One = 5,
  Masked = 7,
};

// Data formats that a fetch word names for reads of whole dwords.
enum class FetchDataFormat : u8 { None = 0, Dword = 14, Dword2 = 30, Dword3 = 48, Dword4 = 35 };

inline constexpr u32 kFetchFiller = 0x0DEADFEC;  // the fourth dword of every fetch word

// A constant fetch's FetchBufferIndexMode: which index register, if any, adds to the buffer that the word names.
inline constexpr u32 kBufferIndexRegisters = 2;
inline constexpr u32 kNoBufferIndex = 0;
constexpr u32 BufferIndexModeOf(u32 indexRegister) { return indexRegister + 1; }
constexpr u32 IndexRegisterOfBufferIndexMode(u32 mode) { return mode - 1; }
inline constexpr u32 kCfWordDwords = 2;
inline constexpr u32 kAluWordDwords = 2;
inline constexpr u32 kFetchWordDwords = 4;
inline constexpr u32 kMaxAluClauseWords = 128;  // literal words included
inline constexpr u32 kGroupSlots = 5;           // x, y, z, w and the fifth slot
inline constexpr u32 kMaxGroupLiterals = 4;

// Addresses in control-flow words count 8-byte units from the start of the program image.
inline constexpr u32 kAddressUnitBytes = 8;

}  // namespace qor::grouped
