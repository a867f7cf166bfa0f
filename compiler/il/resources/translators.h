// The translation of declarations and of everything that reaches memory or a resource. Each function translates the
// context's current instruction, or one of its operands.
#pragma once

#include "compiler/il/translate/operands.h"

namespace qor::sc {

// What the declarations tell the instructions that follow them.
struct SCIlResourceState {
  explicit SCIlResourceState(SCArena&) {}
};

// ---- Instructions

void TranslateDeclaration(SCIlTranslationContext& context);
// Category::Resource.
void TranslateUavAccess(SCIlTranslationContext& context);
// CounterAlloc, CounterConsume.
void TranslateCounterInst(SCIlTranslationContext& context);
// The expansions of ControlForm::Texture.
void TranslateSampleInst(SCIlTranslationContext& context);
// Loads, stores and atomics on group-shared memory.
void TranslateSharedAccess(SCIlTranslationContext& context);
// RawLoad, StructuredLoad.
void TranslateBufferLoad(SCIlTranslationContext& context);
// ResInfo, BufInfo, SampleInfo.
void TranslateResourceQuery(SCIlTranslationContext& context);
// Emits and cuts.
void TranslateStreamInst(SCIlTranslationContext& context);
void TranslateSync(SCIlTranslationContext& context);
// Sleep, Trap, Wakeup.
void TranslateBarrierInst(SCIlTranslationContext& context);
// InitInput, AccessStatus, LoadFetchBase, MovLiteral, Op470 to Op472, Op641 to Op643.
void TranslateSpecialInst(SCIlTranslationContext& context);
// Op66, SamplePos, RepeatStep and the three evaluations of an input.
void TranslateMemoryInst(SCIlTranslationContext& context);

// ---- Operands. The reads give a temporary with the whole register; the caller applies the operand's modifier.

SCIlSymbol* LoadFloatConstant(SCIlTranslationContext& context, const il::Operand& operand);
// An element of an array or a constant buffer. `loopIndex` is the index of a loop-relative operand, or null.
SCIlSymbol* DecodeIndexedSource(SCIlTranslationContext& context, const il::Operand& operand, SCIlSymbol* loopIndex);

// For an Output or PatchConstant destination of a geometry or hull shader, or an indexed one of a vertex or domain
// shader: queues the stores with EmitAfter, and gives the temporary from which they take the `written` channels.
SCIlSymbol* LowerStageOutput(SCIlTranslationContext& context, const il::Operand& operand, ChannelSet written);

}  // namespace qor::sc
