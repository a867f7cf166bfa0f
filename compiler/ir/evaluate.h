// What the middle-IR opcodes compute, for constant folding. An empty result leaves the value to run time.
#pragma once

#include <optional>

#include "compiler/ir/literal.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

// The result of a float operation on a NaN.
inline constexpr u32 kFoldedNaN = 0xFFFFFFFF;

// What sine and cosine take their argument in: the hardware measures angles in turns, except on the earliest
// generations, which take radians.
enum class AngleUnit : u8 { Turns, Radians };

// One 32-bit channel from sources 1 to 3.
std::optional<u32> Evaluate(IrOp op, u32 a, u32 b = 0, u32 c = 0, AngleUnit angles = AngleUnit::Turns);

// Only the two-channel dot products read `c`, their addend.
std::optional<u32> EvaluateDot(IrOp op, const ConstantVector& a, const ConstantVector& b, const ConstantVector& c = {});

// Unless the option to keep them is on, a denormal of either sign folds as +0.0.
double FlushDoubleDenormal(double x, bool keepDenormals);

// A source is the pair of channels x (low) and y. A 32-bit source or result is in the low half.
std::optional<u64> EvaluateDouble(IrOp op, u64 a, u64 b, bool keepDenormals);

// How a compare opcode writes true or false; nothing for an opcode that is no compare.
std::optional<u32> MakeCompareResult(IrOp op, bool outcome);

}  // namespace qor::sc
