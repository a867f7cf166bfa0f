// Which middle-IR opcodes stand for each sampling instruction of QORIL, and what its sources are.
#pragma once

#include "common/il/opcodes.h"
#include "compiler/ir/opcode_info.h"

namespace qor::sc {

// The sources after the coordinates, in their order in QORIL.
enum class SampleSource : u8 {
  None = 0,
  Reference = 1 << 0,
  Lod = 1 << 1,        // A level or a bias.
  Gradients = 1 << 2,  // Two sources.
  Offset = 1 << 3,
};
QOR_FLAGS(SampleSource)

struct SCSampleOp {
  il::Opcode opcode;
  IrOp plain;
  IrOp indexed;
  IrOp withLayer;  // Takes one more coordinate, and has all else packed into the first source. May be None.
  Flags<SampleSource> sources;
};

// Null for an opcode that does not sample.
const SCSampleOp* FindSampleOp(il::Opcode opcode);

}  // namespace qor::sc
