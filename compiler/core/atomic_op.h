// The operations of atomic memory instructions, in both forms of the IR.
#pragma once

#include "common/types.h"

namespace qor::sc {

enum class AtomicOp : u8 {
  None = 0,  // The opcode itself names the operation.
  Max = 1,
  Min = 2,
  Add = 3,
  Decrement = 4,
  Increment = 5,
  ReverseSubtract = 6,
  Subtract = 7,
  Exchange = 8,
  And = 9,
  Or = 10,
  Xor = 11,
};

}  // namespace qor::sc
