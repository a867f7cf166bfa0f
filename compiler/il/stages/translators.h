// The translation of what only the tessellation and geometry stages have: patches, phases and arrays of vertices.
#pragma once

#include "compiler/il/translate/operands.h"

namespace qor::sc {

enum class HullPhase : u8 { None, ControlPoint, Fork, Join };

struct SCIlStageState {
  explicit SCIlStageState(SCArena&) {}

  HullPhase phase = HullPhase::None;  // The open one, or the last.
  bool inPhase = false;
  bool hasMergedPhases = false;  // One phase writes both control points and patch constants.
  u32 phaseInstanceCount = 0;
  u32 threadsPerRound = 1;  // So many instances of the phase run side by side.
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

// ---- Hull shaders

// As each fork or join phase begins. The first call makes the values that these phases need.
void SetupPatchConstantPhase(SCIlTranslationContext& context);
// A barrier among the threads of the patches, in a block of its own.
void InsertBarrierBlock(SCIlTranslationContext& context);
// After the last phase. The caller then links the current block to the exit.
void BuildHullShaderTail(SCIlTranslationContext& context);

}  // namespace qor::sc
