// What the vector opcodes compute in one lane. Nothing here knows of registers or encodings.
#pragma once

#include "host/gpu/isa/instruction.h"
#include "host/gpu/small_float.h"

namespace qor::gpu {

// What is the same for all lanes of an instruction.
struct AluSettings {
  const OpInfo& info;
  Generation generation;
  u32 mode;  // The wave's mode register.
  bool clamp = false;
  OutputModifier outputModifier = OutputModifier::None;
};

struct LaneOperands {
  u64 a, b, c;  // With their modifiers applied.
  u32 lane;
  bool maskIn;
  bool maskOut = false;
};

// Whether an opcode has a floating-point source or result.
constexpr bool IsFloatOperation(const OpInfo& info) { return IsFloat(info.result) || IsFloat(info.sources[0]); }

// The host's rounding mode must be RoundingOf(settings).
u64 EvaluateFloat(const AluSettings& settings, LaneOperands& operands);
u64 EvaluateInteger(const AluSettings& settings, LaneOperands& operands);

Rounding RoundingOf(const AluSettings& settings);

// Applies the output modifier and the clamp, and rounds to the type.
u64 FinishFloat(const AluSettings& settings, Type type, double value);

// The sum of the absolute differences of the bytes; `masked` leaves out those whose reference is 0.
u32 SumOfByteDifferences(u32 value, u32 reference, bool masked);

}  // namespace qor::gpu
