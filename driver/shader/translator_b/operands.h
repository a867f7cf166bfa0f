// Translates DXBC operands. What no QORIL operand can express is computed by instructions that are written at once, so
// operands are translated before their instruction is written.
#pragma once

#include "driver/shader/translator_b/context.h"

namespace qor::translator {

RegType RegisterTypeOf(OperandType type);

// For instructions that work on 32 bits: a 16-bit float is widened before, or narrowed after.
IlSrcOperand TranslateSrcOperand(DxbcConversionContext& context, const DxbcOperand& operand);
IlDstOperand TranslateDstOperand(DxbcConversionContext& context, const DxbcOperand& operand);

// The register itself, however wide.
IlSrcOperand TranslateRawSrc(DxbcConversionContext& context, const DxbcOperand& operand);
IlDstOperand TranslateRawDst(DxbcConversionContext& context, const DxbcOperand& operand);
// The same for a register that need not be writable, as the declaration of an input names it.
IlDstOperand TranslateMaskedRegister(DxbcConversionContext& context, const DxbcOperand& operand);

// The id under which QORIL knows a binding: the slot of its root-signature range in the extended shader model, else,
// and for a static sampler, its register.
u32 GetBindingId(DxbcConversionContext& context, const DxbcOperand& operand);

// Which index of a binding's operand holds its register within the register space.
u32 ElementIndexPosition(const DxbcConversionContext& context);

// A source whose x channel is the value of an index: a literal, or a temporary that a relative index is computed into.
IlSrcOperand MaterializeIndex(DxbcConversionContext& context, const DxbcIndex& index);
// The element index of a binding's register; a computed one is kept inside the binding's declared range.
IlSrcOperand MakeElementIndexOperand(DxbcConversionContext& context, const DxbcOperand& operand);
IlSrcOperand ClampIntoRange(DxbcConversionContext& context, const IlSrcOperand& index, u32 first, u32 last);

}  // namespace qor::translator
