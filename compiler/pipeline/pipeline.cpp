// The loop that runs passes, dumps what they leave and verifies it.
#include "compiler/pipeline/pipeline.h"

#include <string>

#include "common/il/printer.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/verifier.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/verifier.h"

namespace qor::sc {
namespace {

// Takes one shader from its tokens to a finished result by running lists of passes in order.
// RunPipeline reads the stage from the program, picks the lists for the back end in use and hands
// them to RunPhases, which asks the gates before each pass; RunPass then runs it, dumps the IR
// and, in checked builds, verifies it. A pass is handed nothing but the compiler object, so it
// works on what earlier passes left there. The phase's form says which IR to expect, and Exists is
// false for tokens, for finished code and for IR that has not been made.
bool Exists(const SCCompiler& compiler, ShaderForm form) {
  if (form == ShaderForm::MiddleIr) return compiler.shader.unit != nullptr;
  return form != ShaderForm::Tokens && form != ShaderForm::Code && compiler.shader.cfg != nullptr;
}

void Dump(const SCCompiler& compiler, const SCPass& pass, ShaderForm form) {
  const SCDiagnostics* const diagnostics = compiler.Input().diagnostics;
  // RunPass turns Tokens and Code away through Exists before it calls this, so what is not middle
  // IR here is machine IR.
  const bool isMiddle = form == ShaderForm::MiddleIr;
  if (!diagnostics || !diagnostics->dumps.Has(isMiddle ? SCDumpForm::MiddleIr : SCDumpForm::MachineIr)) return;
  const std::string text = isMiddle ? PrintUnit(compiler.Unit()) : PrintMachineIr(compiler.Cfg());
  diagnostics->dump(diagnostics->context, pass.name, text);
}

std::string FindFault(const SCCompiler& compiler, ShaderForm form) {
  // An empty string means that no fault was found. One verifier serves the three machine forms and
  // is told which applies, so a phase listed with the wrong form would be checked against the
  // wrong rules.
  switch (form) {
    case ShaderForm::MiddleIr: return VerifyUnit(compiler.Unit());
    case ShaderForm::MachineSsa: return VerifyMachineIr(compiler.Cfg(), MachineIrForm::Ssa);
    case ShaderForm::MachineLowered: return VerifyMachineIr(compiler.Cfg(), MachineIrForm::Lowered);
    case ShaderForm::MachineAllocated: return VerifyMachineIr(compiler.Cfg(), MachineIrForm::Allocated);
    case ShaderForm::Tokens:
    case ShaderForm::Code: break;
  }
  return {};
}

void Verify(SCCompiler& compiler, const SCPass& pass, ShaderForm form) {
  const std::string fault = FindFault(compiler, form);
  if (!fault.empty()) compiler.Fail(SCError::Internal, "after " + std::string(pass.name) + ": " + fault);
}

// The IR is looked at only after the scratch memory has gone, so a pointer into that is found at once.
void RunPass(SCCompiler& compiler, const SCPass& pass, ShaderForm form) {
  pass.run(compiler);
  if (pass.passArena == PassArenaUse::Reset) compiler.PassArena().Reset();
  // The steps below read Unit() or Cfg(), so they are reached only once the IR of this form
  // exists.
  if (!Exists(compiler, form)) return;
  Dump(compiler, pass, form);
  if constexpr (kCheckedBuild) Verify(compiler, pass, form);
}

SCStage StageOfProgram(SCCompiler& compiler) {
  const std::span<const u32> program = compiler.Input().program;
  // The type is read from the second token, so the length is checked first.
  if (program.size() < il::kHeaderTokens) compiler.Fail(SCError::InvalidShader, "no version token");
  const SCStage stage = il::ShaderTypeOf(program[1]);
  if (stage >= SCStage::Unknown) compiler.Fail(SCError::InvalidShader, "unknown shader type");
  return stage;
}

// Vertex programs run on the three stages before the rasterizer, hull and geometry ones, and domain programs on the
// two that may feed the geometry stage or the rasterizer. A vertex program also becomes a subroutine of a dispatch.
bool RunsOn(const SCCompiler& compiler, SCStage stage, SCHardwareStage hardware) {
  using enum SCHardwareStage;
  switch (stage) {
    case SCStage::Vertex:
      return hardware == Local || hardware == Export || hardware == Vertex ||
             (hardware == Compute && compiler.IsOptionEnabled(Option::DispatchDraw));
    case SCStage::Domain: return hardware == Export || hardware == Vertex;
    case SCStage::Hull: return hardware == Hull;
    case SCStage::Geometry: return hardware == Geometry;
    case SCStage::Pixel: return hardware == Pixel;
    case SCStage::Compute: return hardware == Compute;
    case SCStage::Unknown: break;
  }
  return false;
}

std::string_view HardwareStageName(SCHardwareStage hardware) {
  // Indexed by the enumerator's value, so the order must follow SCHardwareStage. A value past the
  // end gives "unknown".
  constexpr std::string_view kNames[] = {"local", "hull", "export", "geometry", "vertex", "pixel", "compute"};
  return ToUnderlying(hardware) < std::size(kNames) ? kNames[ToUnderlying(hardware)] : "unknown";
}

// A program of another stage would reach selectors that read inputs the hardware stage does not have.
void CheckHardwareStage(SCCompiler& compiler) {
  const SCHardwareStage hardware = compiler.Chip().hardwareStage;
  if (RunsOn(compiler, compiler.Stage(), hardware)) return;
  compiler.Fail(SCError::InvalidShader, "a " + std::string(il::ShaderTypeName(compiler.Stage())) +
                                            " shader cannot run on the " + std::string(HardwareStageName(hardware)) +
                                            " stage");
}

}  // namespace

bool RunPhases(SCCompiler& compiler, std::span<const SCPhase> phases, std::string_view lastPass) {
  for (const SCPhase& phase : phases) {
    for (const SCPass& pass : phase.passes) {
      // Gates are asked right before their pass, not all at the start, so an earlier pass can
      // decide a later one: HasUnrolledLoops reads a flag of the unit, and comes after
      // UnrollLoops.
      if (phase.gate(compiler) && pass.gate(compiler)) RunPass(compiler, pass, phase.form);
      // Compared even if the gate was closed, so a run also stops at a pass that was skipped.
      // Where a list names a pass twice, as the earlier middle end does with EliminateDeadInsts,
      // the first one ends the run.
      if (pass.name == lastPass) return true;
    }
  }
  return false;
}

void RunPipeline(SCCompiler& compiler, std::string_view lastPass) {
  SCShaderResult& result = compiler.Result();
  // Set before any gate is asked, since InStage reads it.
  compiler.SetStage(StageOfProgram(compiler));
  result.stage = compiler.Stage();
  result.generationCode = compiler.Client().generationCode;
  // Cleared so that the check at the end counts only code that this run produced.
  result.code = nullptr;

  if (!compiler.UsesScalarVectorBackend()) {
    if (RunPhases(compiler, EarlierGenerationPhases(), lastPass)) return;
    if (!result.code) compiler.Fail(SCError::Internal, "no code was produced");
    return;
  }
  CheckHardwareStage(compiler);
  // A run that stopped at `lastPass` may not have reached the encoder, so it skips the check for
  // code.
  if (RunPhases(compiler, Phases(), lastPass)) return;
  if (!result.code) compiler.Fail(SCError::Internal, "no code was produced");
}

}  // namespace qor::sc
