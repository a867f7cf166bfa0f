// The emitters, one for each kind of DXBC instruction, and the steps that several of them share.
#pragma once

#include "driver/shader/translator_b/operands.h"

namespace qor::translator {

// Records what a declaration tells. All declarations are seen before anything is written.
void Declare(DxbcConversionContext& context, const DxbcInst& inst);

void EmitDeclaration(DxbcConversionContext& context, const DxbcInst& inst);
void EmitCustomData(DxbcConversionContext& context, const DxbcInst& inst);
void EmitAlu(DxbcConversionContext& context, const DxbcInst& inst);
void EmitDouble(DxbcConversionContext& context, const DxbcInst& inst);
void EmitConditional(DxbcConversionContext& context, const DxbcInst& inst);
void EmitSpecial(DxbcConversionContext& context, const DxbcInst& inst);
void EmitSync(DxbcConversionContext& context, const DxbcInst& inst);
void EmitTextureAccess(DxbcConversionContext& context, const DxbcInst& inst);
void EmitQuery(DxbcConversionContext& context, const DxbcInst& inst);
void EmitMemoryAccess(DxbcConversionContext& context, const DxbcInst& inst);
void EmitAtomic(DxbcConversionContext& context, const DxbcInst& inst);

// Fetches the residency status of the access just written, unless the operand is null.
void EmitAccessStatus(DxbcConversionContext& context, const DxbcInst& inst, const DxbcOperand& status);

// A computed address kept inside its memory: of raw shared memory for `dwords` from it, of a shared structure, an
// offset into one for `dwords`, and the index (x) of a structured view's packed address, which an offset (y) past its
// stride sends past its records.
IlSrcOperand BoundSharedAddress(DxbcConversionContext& context, const DxbcOperand& memory, const IlSrcOperand& address,
                                u32 dwords);
IlSrcOperand BoundSharedStructure(DxbcConversionContext& context, const DxbcOperand& memory, const IlSrcOperand& index);
IlSrcOperand BoundSharedOffset(DxbcConversionContext& context, const DxbcOperand& memory, const IlSrcOperand& offset,
                               u32 dwords);
void BoundStructuredIndex(DxbcConversionContext& context, const DxbcOperand& memory, const IlRegister& packed);

// The shape word of an access to a typed view.
u32 TypedViewShape(const Binding& view);

}  // namespace qor::translator
