// The words of a program image of the earlier generations, decoded into what the executor needs of them. Every field
// is read through the project's one table of these words; nothing here numbers a bit.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "common/grouped/word_fields.h"
#include "common/types.h"

namespace qor::grouped::exec {

enum class WordClass : u8 { Flow, Export, AluClause };

struct ConstantWindow {
  u32 mode = 0;  // 0 unused, 1 one line of 16 constants, 2 two lines, 3 a window only an identical one shares
  u32 bank = 0;
  u32 start = 0;  // in constants
};

inline constexpr u32 kNumChannels = 4;
inline constexpr u32 kNumWindows = kConstantWindowCount;

// The constant window whose selects hold `select`, if any.
constexpr std::optional<u32> WindowOfSelect(u32 select) {
  for (u32 window = 0; window < kNumWindows; ++window) {
    const u32 base = kWindowSelectorBase[window];
    if (select >= base && select < base + kWindowSelectorSpan) return window;
  }
  return std::nullopt;
}

struct ControlWord {
  WordClass wordClass = WordClass::Flow;
  u32 opcode = 0;  // a flow or export code, or the ALU-clause code for an ALU clause
  u32 address = 0;
  u32 count = 0;  // words of an ALU clause, fetches of a fetch clause, each less one
  u32 popCount = 0;
  u32 conditionConstant = 0;
  u32 condition = 0;
  bool endOfProgram = false;
  std::array<ConstantWindow, 2> windows;  // of an ALU clause; an extended word holds windows 2 and 3

  // Of an export or memory word.
  u32 arrayBase = 0;
  u32 exportType = 0;
  bool acknowledged = false;  // a write whose type would make it a read of its code
  u32 sourceRegister = 0;
  u32 indexRegister = 0;
  u32 burstCount = 0;   // registers less one
  u32 elementSize = 0;  // of a memory word: dwords of an element less one
  u32 arraySize = 0;    // of a memory word: the last index that a write at an address in a register may take
  std::array<ChannelSelect, kNumChannels> selects{};
  u32 componentMask = 0;
};

struct AluSource {
  u32 select = 0;
  u32 channel = 0;
  bool relative = false;
  bool negate = false;
  bool absolute = false;
};

struct AluWord {
  bool isThreeSource = false;
  u32 opcode = 0;
  std::array<AluSource, 3> sources;
  u32 predicateSelect = 0;
  bool last = false;
  bool write = true;  // the three-source form always writes
  u32 outputModifier = 0;
  bool clamp = false;
  u32 bankSwizzle = 0;
  u32 destination = 0;
  u32 destinationChannel = 0;
  bool destinationRelative = false;
  u32 indexMode = 0;  // of the relatively addressed destination and sources
  bool updatesExecMask = false;
  bool updatesPredicate = false;

  // Whether the relatively addressed operands name the registers that the waves share.
  bool IndexesSharedRegisters() const {
    return AluIndexMode(indexMode) == AluIndexMode::SharedRegister ||
           AluIndexMode(indexMode) == AluIndexMode::SharedIndexed;
  }
};

struct FetchWord {
  u32 opcode = 0;
  u32 type = 0;
  u32 bufferId = 0;
  u32 sourceRegister = 0;
  u32 sourceChannel = 0;
  bool sourceRelative = false;
  u32 destination = 0;
  std::array<ChannelSelect, kNumChannels> selects{};
  u32 offset = 0;  // bytes
  u32 filler = 0;
  // Of a constant fetch: whether, and by the value of which index register, the buffer lies past the one it names.
  u32 bufferIndexMode = 0;
  // Of a buffer read: the bytes that it reads, less one; whether a typed read takes its element's format from the
  // view's descriptor, and else the data format that the word names.
  u32 burstCount = 0;
  bool formatFromDescriptor = false;
  u32 dataFormat = 0;

  // Of a memory read.
  u32 memoryKind = 0;
  bool isIndexed = false;
  u32 arrayBase = 0;

  // Of a texture fetch, whose resource id is the buffer id's field: the source register's channels that give each
  // coordinate, the coordinates that are normalised, and the offsets of x, y and z in half texels.
  std::array<ChannelSelect, kNumChannels> sourceSelects{};
  std::array<bool, kNumChannels> normalised{};
  std::array<i32, 3> offsets{};
  u32 samplerId = 0;
};

ControlWord DecodeControlWord(Encoding encoding, std::span<const u32, kCfWordDwords> dwords);
AluWord DecodeAluWord(Encoding encoding, std::span<const u32, kAluWordDwords> dwords);
FetchWord DecodeFetchWord(Encoding encoding, std::span<const u32, kFetchWordDwords> dwords);

}  // namespace qor::grouped::exec
