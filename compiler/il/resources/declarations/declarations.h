// The families of declarations. Each function translates the context's current instruction.
#pragma once

#include "compiler/il/resources/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {

// ---- Constants

// DclLiteral.
void DeclareLiteral(SCIlTranslationContext& context);
// DefConst, DefBool.
void DeclareConstRegister(SCIlTranslationContext& context);

// ---- Inputs and outputs

void DeclareInput(SCIlTranslationContext& context);
void DeclareOutput(SCIlTranslationContext& context);
void DeclareIndexRange(SCIlTranslationContext& context);
// A stream of a geometry shader, or a section of a pixel shader.
void DeclareSection(SCIlTranslationContext& context);
// DclPixelValue, Op24.
void DeclarePixelValue(SCIlTranslationContext& context);
void DeclarePixelUsage(SCIlTranslationContext& context);
void DeclareVertexInput(SCIlTranslationContext& context);
void DeclareVertexUsage(SCIlTranslationContext& context);
// DclUninterpolatedInput.
void DeclareUninterpolatedInput(SCIlTranslationContext& context);
// DclBaryLinearCentroid to DclBaryPullModel.
void DeclareBarycentrics(SCIlTranslationContext& context);

// Defines the destination, in `block`, as the vertex id, the instance id or else an input that is fetched.
void DeclareInputRegister(SCIlTranslationContext& context, SCBlock* block, il::Usage usage);

// The number of an input or output register. Fails the compile for one that no stage has.
i32 IoRegisterOf(SCIlTranslationContext& context, const il::Operand& operand);
// The usage that the current instruction declares.
ChannelUsage DeclaredUsage(SCIlTranslationContext& context);

// For DclPixelUsage and DclVertexUsage: the flags word, which by default declares every channel, and the bookkeeping.
u32 UsageFlagsOf(const il::Instruction& inst);
void NoteParamByUsage(SCIlTranslationContext& context, i32 number);

}  // namespace qor::sc
