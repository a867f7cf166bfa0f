// What is known about a value without knowing the value: its sign, and whether it lies within [-1, 1].
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCSimplifyContext;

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
// play no part.
ValueClasses ComputeResultClasses(const SCSimplifyContext& context, u32 channel, bool* clampChanged = nullptr);

// Of what the numbered instruction writes in the channel: a folded constant's or the channel's value's, through the
// destination's clamp. A channel that it does not write has none.
ValueClasses ComputeDstClasses(const SCSimplifyContext& context, u32 channel);

}  // namespace qor::sc
