// What is known about a value without knowing the value: its sign, and whether it lies within [-1, 1].
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCSimplifyContext;

// Negative for a constant, positive for a computed value.
using ValueNumber = i32;

enum class SignClass : u8 {
  Unknown = 0,
  Negative = 1,
  NonPositive = 2,
  Zero = 3,  // Of a float: of either sign.
  NonZero = 4,
  NonNegative = 5,
  Positive = 6,
  NotAllOnes = 8,
};

enum class RangeClass : u8 { Unknown, One, Zero, MinusOne, Unit, NegativeUnit };  // Unit is [0, 1].

// Unknown is the kind of a join of values, which may be of either kind; only a zero is given classes then.
enum class NumberKind : u8 { Integer, Float, Unknown };

// Where floats must be exact, a float with an ordered class is no NaN.
struct ValueClasses {
  SignClass sign = SignClass::Unknown;
  RangeClass range = RangeClass::Unknown;
  NumberKind kind = NumberKind::Float;  // The classes say nothing about the bits read as the other kind.
};

// How the instruction itself reads source k; k = 0 stands for what it writes.
NumberKind GetDirectSourceNumberKind(const SCInst* inst, u32 k);
// How channel `position` of source k is read (k = 0: written): a copy reads its value as the instruction that made it
// does.
NumberKind GetSourceNumberKind(const SCInst* inst, u32 k, u32 position);

ValueClasses ClassifyConstant(u32 bits, NumberKind kind);

// Of a float.
ValueClasses ApplyModifiers(ValueClasses classes, bool abs, bool neg, bool isExact);

// Of a float result, through its destination's scale (a power of two) and clamp. `clampChanged`, where given, tells
// whether the clamp changed the range class.
ValueClasses ApplyResultModifiers(ValueClasses classes, i32 outputScale, bool clamp, bool* clampChanged = nullptr);

// Of one channel of the context's instruction, from its sources. They hold wherever the value is computed, so facts
// play no part. `clampChanged` is also set where the classes of a result that is no plain float are not known.
ValueClasses ComputeResultClasses(const SCSimplifyContext& context, u32 channel, bool* clampChanged = nullptr);

// Whether the instruction's result is a float of 32 bits, made in the usual way but perhaps for its rounding and its
// denormals; only such a result has classes, and only on such a result is the clamp one to [0, 1].
bool HasPlainFloatResult(const SCSimplifyContext& context);

// Of what the instruction writes in the channel, which numbering gave this value: a folded constant's or the value's,
// through the clamp of a float result. A channel that it does not write has none.
ValueClasses ComputeDstClasses(const SCSimplifyContext& context, u32 channel, ValueNumber value);

}  // namespace qor::sc
