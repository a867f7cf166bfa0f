// The translation of what only the tessellation and geometry stages have: patches, phases and arrays of vertices.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/core/register_accesses.h"
#include "compiler/il/translate/operands.h"

namespace qor::sc {

enum class HullPhase : u8 { None, ControlPoint, Fork, Join };

struct SCIlStageState {
  explicit SCIlStageState(SCArena& arena) : patchConstOffsetUsers(arena), innerPatchConstUsers(arena) {}

  HullPhase phase = HullPhase::None;  // The open one, or the last.
  bool inPhase = false;
  bool hasMergedPhases = false;  // One phase writes both control points and patch constants.
  u32 phaseInstanceCount = 0;
  u32 threadsPerRound = 1;  // So many instances of the phase run side by side.

  // The addresses of the patch, in x, once they are needed.
  SCIlSymbol* inputPatchAddress = nullptr;
  SCIlSymbol* patchConstStride = nullptr;
  // Moves whose literals become the strides that only the last declaration settles.
  SCInst* controlPointStrideInst = nullptr;
  SCInst* patchStrideInst = nullptr;
  SCInst* patchConstStrideInst = nullptr;

  // What the writes of a hull shader's outputs work with. The values are in x; addresses are bytes of LDS.
  SCIlSymbol* controlPointStride = nullptr;
  SCIlSymbol* controlPointsAddress = nullptr;  // Of this patch; null while control points are passed through.
  SCIlSymbol* patchConstantsAddress = nullptr;
  SCIlSymbol* tessFactorAddress = nullptr;  // In the buffer of the factors.
  // Both start at 0 in the first phase; only TessRingMode::Dynamic sums the factors, and only NullWaveWorkaround
  // keeps a bit for each register that culls the patch.
  SCIlSymbol* tessFactorSum = nullptr;
  SCIlSymbol* culledFactors = nullptr;
  bool sumsFactors = false;
  bool marksCulledPatches = false;
  i32 highestOutputRegister = -1;  // The most there is, after an indexed write.
  // Moves whose literal becomes the offset, among the patch constants, of what would be factor 0.
  SCArenaVector<SCInst*> patchConstOffsetUsers;
  SCArenaVector<SCInst*> innerPatchConstUsers;

  // The channel of an input register that is declared as the instance id, outside vertex and pixel shaders.
  i32 specialInputRegister = -1;
  u32 specialInputChannel = kX;
};

// ---- Sources. Each gives a temporary with the whole register; the caller applies the operand's modifier.

// An InputControlPoint or OutputControlPoint, or an Input of the control-point phase.
SCIlSymbol* ReadPatchInput(SCIlTranslationContext& context, const il::Operand& operand);
SCIlSymbol* ReadPatchConstantInput(SCIlTranslationContext& context, const il::Operand& operand);
// An Input with two dimensions: of a patch, or of any other primitive.
SCIlSymbol* ReadVertexArrayInput(SCIlTranslationContext& context, const il::Operand& operand);
SCIlSymbol* ReadVertexInput(SCIlTranslationContext& context, const il::Operand& operand);
// An Input with one dimension and an index register.
SCIlSymbol* ReadRelativeInput(SCIlTranslationContext& context, const il::Operand& operand);
// Notes the channels of the operand's register that the instruction reads, for the stage's result.
void RecordInputAccess(const SCInst* read, SCAccessType type, const il::Operand& operand, ChannelSet channels);

// ---- Hull shaders

// Before each write of an output. The first call makes the strides and the addresses of the patch.
void SetupHullOutputAddresses(SCIlTranslationContext& context);
// As each fork or join phase begins. The first call makes the values that these phases need.
void SetupPatchConstantPhase(SCIlTranslationContext& context);
// A barrier among the threads of the patches, in a block of its own.
void InsertBarrierBlock(SCIlTranslationContext& context);
// After the last phase. The caller then links the current block to the exit.
void BuildHullShaderTail(SCIlTranslationContext& context);

}  // namespace qor::sc
