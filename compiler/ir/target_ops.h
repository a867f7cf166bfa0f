// What the hardware makes of each middle-IR opcode. All generations share the table.
#pragma once

#include <array>

#include "common/flags.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

enum class MachineOp : u16;

enum class TargetOpFlag : u32 {
  Commutative = 0x1,   // Sources 1 and 2 may be exchanged.
  Pure = 0x2,          // Equal sources give an equal value.
  ScalarLayout = 0x4,  // Computes one value; see ScalarSrcPosition.
  Alu = 0x8,
  Flag10 = 0x10,                  // Given to the shifts of the earlier generations 2 to 4 alone; nothing asks for it.
  Reduction = 0x80,               // A dot product or the like.
  Replicated = 0x100,             // All channels get the same value.
  Flag200 = 0x200,                // No opcode of the table has it.
  Integer = 0x4000,               // Reads its sources as integers.
  IntegerResult = 0x8000,         // Gives an integer from float sources: a conversion or a compare.
  Flag80000 = 0x80000,            // No opcode of the table has it.
  PrefersAlternative = 0x100000,  // The alternative machine opcode is the better one, where the generation has it.
  HasPackedForm = 0x200000,       // The alternative machine opcode works on two or four channels at once.
};
QOR_FLAGS(TargetOpFlag)

enum class SelectionClass : u8 {
  Plain = 0,
  Composite = 3,
  Transcendental = 5,
  Message = 7,
  Wide = 9,
  Double = 10,
  DoubleTranscendental = 11,
};

struct TargetOpInfo {
  Flags<TargetOpFlag> flags;
  SelectionClass selectionClass;
  MachineOp machineOp;  // MachineOp::None if there is none, or only a packed form.
  MachineOp alternativeOp;

  constexpr bool Has(TargetOpFlag flag) const { return flags.Has(flag); }
  constexpr bool Is64Bit() const { return selectionClass >= SelectionClass::Double; }
};

extern const std::array<TargetOpInfo, kNumIrOps> kTargetOpInfos;

// Of an opcode beyond the table: no machine opcode, selection class 0.
extern const TargetOpInfo kNoTargetOp;

inline const TargetOpInfo& TargetInfoOf(IrOp op) {
  return ToUnderlying(op) < kNumIrOps ? kTargetOpInfos[ToUnderlying(op)] : kNoTargetOp;
}

}  // namespace qor::sc
