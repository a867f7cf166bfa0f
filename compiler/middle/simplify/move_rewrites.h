// Rewrites around moves and output scales, for the grouped registers of the earlier generations: a reader is made to
// read what a move reads, a move's modifiers and swizzle are pushed into the instruction that defines its source, and
// an output scale is pushed down a tree of adds and multiplies. Each checks everything before its first change, so a
// refusal leaves the IR as it was.
#pragma once

#include "compiler/core/channels.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// An ALU instruction that computes each channel of its result from the same channel of its sources alone.
bool IsChannelWise(const SCInst* inst);

// ---- Copy propagation

// Makes operand k of `user` read what the move `move`, which operand k reads, reads itself, and deletes the move when
// nothing else uses it. `changed` is set when it returns true.
bool PropagateMoveIntoUser(SCInst* user, u32 k, SCInst* move, SCShaderUnit& unit, bool& changed);
// Operand k reads the move's source through `swizzle`, composed with its own, if the target lets it.
bool ForwardMoveIntoSrc(SCInst* user, u32 k, SCInst* move, Swizzle swizzle, SCShaderUnit& unit);

// ---- Move simplification

// Pushes the move's output modifiers, source modifiers and swizzle into its source's definition, and re-makes a
// single-use definition in the move's place. True when the move was taken over by another instruction.
bool SimplifyMoveInst(SCInst* move, SCShaderUnit& unit, bool& changed);
void SinkOutputModifiers(SCInst* move, SCShaderUnit& unit);
bool FoldSrcModifiersIntoDef(SCInst* move, SCShaderUnit& unit);
void PushBroadcastSwizzleIntoDef(SCInst* move, SCShaderUnit& unit);
bool PushSwizzleIntoResultSwizzle(SCInst* inst, u32 k, SCShaderUnit& unit);
bool FoldMoveIntoDef(SCInst* move, SCShaderUnit& unit, bool& changed);

// ---- Output scales

// Whether the value that a reader sees in `read` can be multiplied by 2^scale by raising exponents in x's
// previous-value chain; single-use identity moves are looked through.
bool CanTakeOutputScale(SCInst* x, i32 scale, ChannelSet read, const SCShaderUnit& unit);
// Does so, after CanTakeOutputScale agreed.
void ApplyOutputScale(SCInst* x, i32 scale, ChannelSet read, const SCShaderUnit& unit);
// Moves the scale of the move that defines source k of `inst`, a product, onto the definition of source j.
void MoveScaleAcrossProduct(SCInst* inst, u32 k, u32 j, const SCShaderUnit& unit);
// Pushes the output scales of a tree of adds, multiplies and multiply-adds down to its leaves. True when `root`, an
// add, gave its scale away.
bool DistributeOutputScale(SCInst* root, SCShaderUnit& unit);

}  // namespace qor::sc
