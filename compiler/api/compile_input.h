// The request for one compile.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/flags.h"
#include "common/types.h"

namespace qor::sc {

struct SCChipInfo;

// The bits of SCCompileInput::optionFlags.
enum SCOptionFlag : u32 {
#define QOR_OPTION_FLAG(name, bit) name = bit,
#include "compiler/api/option_flags.def"
#undef QOR_OPTION_FLAG
};

using SCOptionWords = std::array<u32, 6>;

enum class SCOptimizationLevel : u32 { O0 = 0, O1 = 1, O2 = 2 };

// The level travels in the first five flags, all in the first word: SCOption_C0 alone asks for level 0 and
// SCOption_C1 alone for level 1. The compiler reads any other pattern as level 2, which clients write as all five.
inline constexpr u32 kSCLevelFlags = (1u << (SCOption_C4 + 1)) - 1;

constexpr u32 SCLevelPattern(SCOptimizationLevel level) {
  switch (level) {
    case SCOptimizationLevel::O0: return 1u << SCOption_C0;
    case SCOptimizationLevel::O1: return 1u << SCOption_C1;
    case SCOptimizationLevel::O2: break;
  }
  return kSCLevelFlags;
}

constexpr void SCSetOptimizationLevel(SCOptionWords& words, SCOptimizationLevel level) {
  words[0] = (words[0] & ~kSCLevelFlags) | SCLevelPattern(level);
}

constexpr SCOptimizationLevel SCOptimizationLevelOf(std::span<const u32> words) {
  const u32 pattern = words[0] & kSCLevelFlags;
  if (pattern == SCLevelPattern(SCOptimizationLevel::O0)) return SCOptimizationLevel::O0;
  if (pattern == SCLevelPattern(SCOptimizationLevel::O1)) return SCOptimizationLevel::O1;
  return SCOptimizationLevel::O2;
}

// One component of a constant buffer whose value is known when the pipeline is made.
struct SCConstantValue {
  u32 slot : 8;
  u32 vector : 14;
  u32 component : 2;
  u32 value;
};

// The values that the client gives to constant registers. Booleans and integers are numbered by their position.
struct SCClientConstants {
  struct Float {
    u32 number;
    std::array<u32, 4> bits;
  };

  std::span<const u32> booleans;
  std::span<const std::array<u32, 4>> integers;
  std::span<const Float> floats;
};

enum class SCDumpForm : u32 {
  MiddleIr = 1 << 0,
  MachineIr = 1 << 1,
};
QOR_FLAGS(SCDumpForm)

// A developer's view into a compile. The driver passes none.
struct SCDiagnostics {
  // Each of these forms is printed after every pass that works on it.
  Flags<SCDumpForm> dumps;
  void (*dump)(void* context, std::string_view pass, std::string_view text) = nullptr;
  void* context = nullptr;

  // Numbers from SCFindOption. They override the flags and the optimisation level.
  std::span<const u32> enabledOptions;
  std::span<const u32> disabledOptions;
};

struct SCCompileInput {
  std::span<const u32> program;          // QORIL tokens.
  const SCChipInfo* chipInfo = nullptr;  // Required by the generations from 13 on.
  SCOptionWords optionFlags{};
  std::span<const SCConstantValue> constantValues;
  SCClientConstants constants;

  // A bit for each resource that nothing is bound to: sampling it gives zero.
  std::array<u32, 8> unboundResources{};

  // A bit for each slot that the client leaves free for the compiler's float, integer and boolean literals.
  std::array<std::array<u32, 8>, 3> freeLiteralSlots{};

  const SCDiagnostics* diagnostics = nullptr;

  // The earlier generations take their chip and stage from this block (compiler/api/client_state.h) in place of
  // `chipInfo`, which they leave unread.
  std::span<const u32> clientState;
};

}  // namespace qor::sc
