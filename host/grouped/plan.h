// An image decoded and checked: what the executor runs. Internal to the executor.
#pragma once

#include <sstream>
#include <string_view>
#include <vector>

#include "host/grouped/codes.h"
#include "host/grouped/executor.h"

namespace qor::grouped::exec {

inline constexpr u32 kNumSlots = kGroupSlots;
inline constexpr u32 kFifthSlot = 4;
inline constexpr u32 kMaxLiterals = kMaxGroupLiterals;
// A constant fetch names constant buffer b as buffer id 128 + b.
inline constexpr u32 kFirstConstantBufferId = 128;

struct SlotInst {
  AluWord word;
  MeaningInfo meaning;
  u32 slot = 0;
};

struct AluGroup {
  std::vector<SlotInst> insts;
  std::array<u32, kMaxLiterals> literals{};
};

struct AluClause {
  std::vector<AluGroup> groups;
  std::array<ConstantWindow, kNumWindows> windows;
};

struct FetchInst {
  FetchWord word;
  FetchOp op = FetchOp::ConstantFetch;
};

// One control-flow word with what it starts.
struct FlowStep {
  ControlWord word;
  std::optional<FlowOp> op;             // for flow and export words
  std::optional<AluClauseOp> clauseOp;  // for ALU-clause words
  u32 clause = 0;                       // index into the plan's ALU or fetch clauses
};

struct Plan {
  Encoding encoding = Encoding::Gen1To4;
  std::vector<FlowStep> steps;
  std::vector<AluClause> aluClauses;
  std::vector<std::vector<FetchInst>> fetchClauses;
};

struct Checked {
  Plan plan;
  std::optional<Refusal> refusal;
};

Checked CheckImage(const ProgramImage& image);

// A message with each "{}" of the pattern replaced by the next argument, "{:#x}" in hexadecimal.
template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  std::ostringstream out;
  const auto put = [&](const auto& arg) {
    const size_t open = pattern.find('{');
    const size_t close = pattern.find('}', open);
    out << pattern.substr(0, open);
    if (pattern.substr(open, close - open + 1) == "{:#x}") {
      out << std::hex << std::showbase << arg << std::dec << std::noshowbase;
    } else {
      out << arg;
    }
    pattern.remove_prefix(close + 1);
  };
  (put(args), ...);
  out << pattern;
  return out.str();
}

}  // namespace qor::grouped::exec
