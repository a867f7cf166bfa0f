// What no valid program holds, refused by name before it is translated: declarations outside what Direct3D allows,
// and registers, constant indices and constant offsets outside what the declarations say. What only the run can know
// (a computed index or offset) is for the compiled code to keep inside its resource.
#pragma once

#include "driver/shader/translator_b/context.h"

namespace qor::translator {

// Of the version and length tokens, before any instruction is read. Refuses through the context.
void CheckProgramHeader(DxbcConversionContext& context, std::span<const u32> program);
// Of each declaration, in the first walk, which records what the others are checked against.
void CheckDeclaration(DxbcConversionContext& context, const DxbcInst& inst);
// Of what the declarations together must give, after the first walk.
void CheckDeclarations(DxbcConversionContext& context);
// Of every other instruction's operands, in the second walk.
void CheckOperands(DxbcConversionContext& context, const DxbcInst& inst);

}  // namespace qor::translator
