// Hands each instruction of the program to its translator.
#include "common/il/controls.h"
#include "common/one_of.h"
#include "compiler/il/build_unit.h"
#include "compiler/il/reader/reader.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/il/translate/translators.h"

namespace qor::sc {
namespace {

using enum il::Opcode;
using Context = SCIlTranslationContext;

constexpr u32 kExitColumn = 4;

// Where every float operation is exact anyway, the prefix means nothing.
void NotePrecisePrefix(Context& context) {
  if (!context.compiler.shader.allowsRefactoring) return;
  context.preciseChannels = ChannelSet::FromBits(context.inst.token.Get(il::precise::kMask));
}

// The compound instructions that end a precise prefix: those that change the flow of control, open or call a
// subroutine, or query a resource.
bool EndsPrecisePrefix(il::Opcode opcode) {
  return IsOneOf(opcode, Call, EndMain, Label, EndSubroutine, EndFunction, Ret, SwitchBreak, DclFunctionBody,
                 DclFunctionTable, DclInterface, InterfaceCall, ResInfo, SampleInfo, BufInfo, SamplePos);
}

// The declarations that declare nothing of the program's registers: an opcode of no meaning, the constant data, and
// a range of the registers of patches, which have no range to fix.
bool DeclaresNothing(const il::Instruction& inst) {
  using enum il::RegType;
  switch (inst.Op()) {
    case Op79: return true;
    case DclConstantBuffer: return inst.sourceCount == 0;
    case DclIndexRange: return IsOneOf(inst.sources[0].Type(), InputControlPoint, OutputControlPoint, PatchConstant);
    default: return false;
  }
}

// Declarations, and the compound instructions that load, synchronise or set up inputs, may come between the prefix
// and the instruction that it is meant for. The earlier generations' table makes two more instructions compound.
bool KeepsPrecisePrefix(const Context& context) {
  const il::Opcode opcode = context.inst.Op();
  switch (il::GetInfo(opcode).category) {
    case il::Category::Declaration: return !DeclaresNothing(context.inst);
    case il::Category::Compound: return !EndsPrecisePrefix(opcode);
    case il::Category::Stream: return true;  // Handed on by the reader, they mean nothing here.
    default: return context.compiler.UsesClassicTarget() && (opcode == Op217 || opcode == SharedStore);
  }
}

void TranslateCompoundInst(Context& context) {
  // clang-format off
  switch (context.inst.Op()) {
    case Precise:
      return NotePrecisePrefix(context);
    case HsControlPointPhase:
      return BeginHullPhase(context);
    case Cut: case Emit: case EmitThenCut: case CutStream: case EmitStream: case EmitThenCutStream:
      return TranslateStreamInst(context);
    case Sync:
      return TranslateSync(context);
    case Sleep: case Trap: case Wakeup:
      return TranslateBarrierInst(context);
    case SemaphoreInit: case SemaphoreSignal: case SemaphoreWait:
      return TranslateSemaphoreInst(context);
    case ResInfo: case BufInfo: case SampleInfo: case SamplePos:
      return TranslateResourceQuery(context);
    case RawLoad: case StructuredLoad:
      // A load from a buffer that was not declared is not the instruction that the prefix is meant for.
      if (!TranslateBufferLoad(context)) context.preciseChannels = {};
      return;
    case EvalSnapped: case EvalSampleIndex: case EvalCentroid: case InputAtVertex0: case InputAtVertex1: case InputAtVertex2:
      return TranslateInputEvaluation(context);
    case InitInput: case AccessStatus: case LoadFetchBase: case MovLiteral: case MemoryExport: case RepeatStep:
      return TranslateSpecialInst(context);
    // A compound instruction that has no translation emits nothing; the reader has taken what it needs of the
    // declaration of a function body.
    default:
      return;
  }
  // clang-format on
}

void TranslateExpansion(Context& context) {
  const il::Opcode opcode = context.inst.Op();
  if (il::GetInfo(opcode).form == il::ControlForm::Texture) return TranslateSampleInst(context);
  if (opcode >= SampleOld && opcode <= Op97) return TranslateSampleInst(context);
  if (opcode >= SharedAtomicIAdd && opcode <= SharedImmAtomicCmpExch) return TranslateSharedAccess(context);
  switch (opcode) {
    case SharedLoad:
    case SharedStore:
    case Op217: return TranslateSharedAccess(context);
    case CounterAlloc:
    case CounterConsume: return TranslateCounterInst(context);
    case HsForkPhase:
    case HsJoinPhase: return BeginHullPhase(context);
    case EndPhase: return EndHullPhase(context);
    case DclGsInstances: context.unit.geometry.instanceCount = context.inst.token.Control(); return;
    default: return TranslateAluExpansion(context);
  }
}

void TranslateInst(Context& context) {
  context.compiler.StageTarget().CheckIlOpcodeSupported(context.inst.Op());
  if (TranslateControlFlow(context)) return;
  switch (TranslationCategoryOf(context)) {
    case il::Category::Declaration: return TranslateDeclaration(context);
    case il::Category::Compound: return TranslateCompoundInst(context);
    case il::Category::Alu:
    case il::Category::ChannelAlu: return TranslateAluInst(context);
    case il::Category::Expansion: return TranslateExpansion(context);
    case il::Category::Resource:
      return context.compiler.UsesClassicTarget() ? TranslateEarliestResourceOp(context) : TranslateUavAccess(context);
    case il::Category::Ignored:
    case il::Category::Stream:
    case il::Category::Escape: return;
  }
}

void FinishUnit(Context& context) {
  constexpr u32 kLdsAlignment = 16;
  SCShaderUnit& unit = context.unit;
  unit.Exit()->BeginMarker()->position = {++unit.currentPosition.line, kExitColumn};
  unit.compute.ldsBytes = AlignUp(unit.compute.ldsBytes, kLdsAlignment);
  unit.flags.Set(UnitFlag::Translated);
  if (context.Has(Option::EnableRefactoring)) {
    unit.flags.Set(UnitFlag::RefactoringEnabled);
    context.compiler.shader.allowsRefactoring = true;
  }
}

}  // namespace

void TranslateProgram(SCCompiler& compiler) {
  SCIlReader reader(compiler, compiler.Input().program);
  SCIlResourceState resources(compiler.PassArena());
  SCIlStageState stage(compiler.PassArena());
  Context context(compiler, reader, resources, stage);

  AddClientConstantsToReader(context);
  const auto translateCurrent = [&] {
    context.unit.currentPosition = {i32(reader.Line()), reader.TokenOffset()};
    if (context.inst.Op() == Op82) context.unit.flags.Set(UnitFlag::UsesOp82);
    TranslateInst(context);
    context.FlushPendingInsts();
    if (!KeepsPrecisePrefix(context)) context.preciseChannels = {};
  };
  while (reader.NextInstruction()) translateCurrent();
  if (reader.HeldBackEndOfMain()) translateCurrent();
  ApplyClientConstants(context);
  RequireExitBarrier(context);
  FinishUnit(context);
}

}  // namespace qor::sc
