// The routines among which SelectInst chooses. Each appends the machine instructions of one middle-IR instruction to
// the current block, and records where the result is.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

// ---- Arithmetic
void SelectAluInst(SCSelector& s, SCInst* inst);
void SelectPhi(SCSelector& s, SCInst* inst);
void SelectWideInst(SCSelector& s, SCInst* inst);  // 64-bit operations, LDS and GDS.
void SelectComposite(SCSelector& s, SCInst* inst);
void SelectF16SinCos(SCSelector& s, SCInst* inst);
void SelectWith16BitMode(SCSelector& s, SCInst* inst);
void SelectTwoDwordMove(SCSelector& s, SCInst* inst);
void SelectCubeInst(SCSelector& s, SCInst* inst);
void SelectBitCountInst(SCSelector& s, SCInst* inst);
void SelectCarryOutInst(SCSelector& s, SCInst* inst);
void SelectCompareSelectInst(SCSelector& s, SCInst* inst);
void SelectSecondaryResult(SCSelector& s, SCInst* inst);
void SelectLastDwordMove(SCSelector& s, SCInst* inst);

// ---- Across the lanes of a wave
void SelectNonZeroMask(SCSelector& s, SCInst* inst);
void SelectMaskCountInst(SCSelector& s, SCInst* inst);
void SelectReceiveLaneInst(SCSelector& s, SCInst* inst);
void SelectReadFirstLane(SCSelector& s, SCInst* inst);
void SelectScalarMove(SCSelector& s, SCInst* inst);
void SelectScalarLoad(SCSelector& s, SCInst* inst);

// ---- The state of the wave
void SelectKillInst(SCSelector& s, SCInst* inst);
void SelectMessageInst(SCSelector& s, SCInst* inst);
void SelectTimeRead(SCSelector& s, SCInst* inst);
void SelectHwIdRead(SCSelector& s, SCInst* inst);
void SelectInputBitField(SCSelector& s, SCInst* inst);
void SelectInputSgprCopy(SCSelector& s, SCInst* inst);
void SelectNop(SCSelector& s, SCInst* inst);

// ---- Declarations
void SelectSymbolDef(SCSelector& s, SCInst* inst);
void SelectDeclaration(SCSelector& s, SCInst* inst);
void SelectConstantBufferDecl(SCSelector& s, SCInst* inst);
void SelectConstantData(SCSelector& s, SCInst* inst);
void SelectPixelSystemValue(SCSelector& s, SCInst* inst);
void SelectInputRecordDecl(SCSelector& s, SCInst* inst);
void SelectStageInputDecl(SCSelector& s, SCInst* inst);
void SelectUndefinedDecl(SCSelector& s, SCInst* inst);

// ---- Inputs and outputs
void SelectInterpInst(SCSelector& s, SCInst* inst);
void SelectInterpMovInst(SCSelector& s, SCInst* inst);
void SelectExport(SCSelector& s, SCInst* inst);
void SelectRingWrite(SCSelector& s, SCInst* inst);
void SelectGeometryInputRead(SCSelector& s, SCInst* inst);
void SelectTessFactorWrite(SCSelector& s, SCInst* inst);

// ---- Indexed registers
void SelectInputList(SCSelector& s, SCInst* inst);
void SelectIndexedInputRead(SCSelector& s, SCInst* inst);
void SelectLoopIndexedMove(SCSelector& s, SCInst* inst);
void SelectIndexedWrite(SCSelector& s, SCInst* inst);
void SelectLoopIndexedWrite(SCSelector& s, SCInst* inst);

// ---- Memory
void SelectImageInst(SCSelector& s, SCInst* inst);  // Derivatives, too.
void SelectBufferInst(SCSelector& s, SCInst* inst);
void SelectDescriptorFetch(SCSelector& s, SCInst* inst);
void SelectLoadConstant(SCSelector& s, SCInst* inst);
void SelectLoadIndexedConstant(SCSelector& s, SCInst* inst);  // From the immediate constant buffer.
void SelectArrayLoad(SCSelector& s, SCInst* inst);
void SelectRingLoad(SCSelector& s, SCInst* inst);
void SelectArrayStore(SCSelector& s, SCInst* inst);  // Stores to the tessellation ring, too.
void SelectUavLoad(SCSelector& s, SCInst* inst);
void SelectUavWrite(SCSelector& s, SCInst* inst);
void SelectGwsInst(SCSelector& s, SCInst* inst);
void SelectFence(SCSelector& s, SCInst* inst);

// ---- Control flow
void SelectCallResult(SCSelector& s, SCInst* inst);
void SelectTableJump(SCSelector& s, SCInst* inst);

}  // namespace qor::sc
