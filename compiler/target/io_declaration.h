// The inputs and outputs of a stage, as the target collects them for the stage's result.
#pragma once

#include "common/il/controls.h"
#include "compiler/api/shader_result.h"
#include "compiler/core/arena_vector.h"
#include "compiler/ir/payloads.h"
#include "compiler/machine/result/stage_io.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

struct SCStreamState {
  SCOutputDeclarations declarations{};
  u64 registers = 0;  // A bit for each output register of the stream.
  i32 highestRegister = -1;
  bool isDeclared = false;
};

// The semantic under which stages are linked.
il::Usage SemanticOf(ChannelUsage usage);

// ---- The registers of a pixel shader's input declarations, on the targets of both families

// The input declarations of the entry block in the order in which they get their registers: fog, the primitive
// coordinate and type, the AP value and the line stipple come last, in that order. Barycentrics go to `barycentrics`.
SCArenaVector<SCInst*> PixelInputsInRegisterOrder(SCShaderUnit& unit, SCArenaVector<SCInst*>& barycentrics);
// The first register below `limit` that is both free and available becomes the input's.
void GiveFreeRegister(SCShaderUnit& unit, SCInst* input, u32 limit);
// The unit's summary of the registers that its inputs take.
void NoteInputRegister(SCShaderUnit& unit, const SCInst* input);

// The channels of a declared register that share a usage and an index (only a usage, for a pair of halves).
struct InputSemantic {
  ChannelSet channels;
  ChannelSemantic first;
  u32 index;  // Under which the stage before writes them.
};
using InputSemantics = SCFixedTable<InputSemantic, kNumChannels>;
InputSemantics InputSemanticsOf(const SCInst* input);

}  // namespace qor::sc
