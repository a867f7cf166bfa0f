// The loop that runs passes, dumps what they leave and verifies it.
#include "compiler/core/pipeline/pipeline.h"

#include <string>

#include "compiler/ir/printer.h"
#include "compiler/ir/verifier.h"
#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/verifier.h"

namespace qor::sc {
namespace {

// Tells RunPass whether there is IR to dump and verify. Tokens and Code never count, and the other
// forms count only while their unit or graph is set.
bool Exists(const SCCompiler& compiler, ShaderForm form) {
  if (form == ShaderForm::MiddleIr) return compiler.shader.unit != nullptr;
  return form != ShaderForm::Tokens && form != ShaderForm::Code && compiler.shader.cfg != nullptr;
}

void Dump(const SCCompiler& compiler, const SCPass& pass, ShaderForm form) {
  const SCDiagnostics* const diagnostics = compiler.Input().diagnostics;
  const bool isMiddle = form == ShaderForm::MiddleIr;
  // Tested before the text is made, so a compile without dumps doesn't pay for printing.
  if (!diagnostics || !diagnostics->dumps.Has(isMiddle ? SCDumpForm::MiddleIr : SCDumpForm::MachineIr)) return;
  const std::string text = isMiddle ? PrintUnit(compiler.Unit()) : PrintMachineIr(compiler.Cfg());
  diagnostics->dump(diagnostics->context, pass.name, text);
}

// An empty string means that no fault was found. The three machine forms share one graph but are
// held to different rules.
std::string FindFault(const SCCompiler& compiler, ShaderForm form) {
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
  if (!Exists(compiler, form)) return;
  // The dump comes before the check, so IR that fails verification has already been handed to the
  // client.
  Dump(compiler, pass, form);
  if constexpr (kCheckedBuild) Verify(compiler, pass, form);
}

SCStage StageOfProgram(SCCompiler& compiler) {
  const std::span<const u32> program = compiler.Input().program;
  // The read of program[1] relies on this check, and on Fail not returning.
  if (program.size() < il::kHeaderTokens) compiler.Fail(SCError::InvalidShader, "no version token");
  const SCStage stage = il::ShaderTypeOf(program[1]);
  if (stage >= SCStage::Unknown) compiler.Fail(SCError::InvalidShader, "unknown shader type");
  return stage;
}

}  // namespace

bool RunPhases(SCCompiler& compiler, std::span<const SCPhase> phases, std::string_view lastPass) {
  for (const SCPhase& phase : phases) {
    for (const SCPass& pass : phase.passes) {
      // Both gates are asked again before each pass, so a pass can change whether later ones run,
      // even within its own phase.
      if (phase.gate(compiler) && pass.gate(compiler)) RunPass(compiler, pass, phase.form);
      // Stands outside the gate test, so the run also stops at a named pass that was skipped. A
      // name that matches no pass lets all phases go by and gives false.
      if (pass.name == lastPass) return true;
    }
  }
  return false;
}

void RunPipeline(SCCompiler& compiler, std::string_view lastPass) {
  SCShaderResult& result = compiler.Result();
  compiler.SetStage(StageOfProgram(compiler));
  result.stage = compiler.Stage();
  result.generationCode = compiler.Client().generationCode;
  // Cleared so that the tests below see only code from this run.
  result.code = nullptr;

  if (!compiler.UsesScalarVectorBackend()) {
    // A run stopped at lastPass may rightly have no code yet, so it returns before the test for
    // code.
    if (RunPhases(compiler, EarlierGenerationPhases(), lastPass)) return;
    if (!result.code) compiler.Fail(SCError::Internal, "no code was produced");
    return;
  }
  if (RunPhases(compiler, Phases(), lastPass)) return;
  if (!result.code) compiler.Fail(SCError::Internal, "no code was produced");
}

}  // namespace qor::sc
