// Making and releasing the forms of a shader.
#include "compiler/pipeline/hand_over.h"

#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

// Exclusive limits: a pixel shader of 4 selected instructions is small, one of 5 is not.
constexpr u32 kSmallPixelShader = 5;
constexpr u32 kSmallVertexShader = 20;

bool HasControlFlow(const SCShaderUnit& unit) {
  return std::ranges::any_of(unit.Blocks(),
                             [](SCBlock* block) { return block->IsIfHeader() || block->IsLoopHeader(); });
}

// Nothing reads the offset until the allocator spills, so a pseudo instruction at the end of the entry block does.
void PinLdsSpillBase(SCCfg& cfg) {
  using enum MachineOp;
  // Shifting by 2 multiplies by four, so thread index 3 gives byte offset 12. The shift stands
  // right after the index it reads.
  SCMachineInst* const byteOffset = MachineBuilder::After(cfg.threadIndexInst).Emit(VLshlB32, cfg.threadIndexInst, 2);
  // A base pinned earlier loses its mark, so that only the newest one is held.
  if (cfg.ldsSpillBase) cfg.ldsSpillBase->SetKept(false);
  cfg.ldsSpillBase = MachineBuilder::BeforeBranch(cfg.MainEntry()).EmitTo(kPlaceholderReg, TermOpnd, byteOffset);
  cfg.ldsSpillBase->SetKept();
}

}  // namespace

void CreateShaderUnit(SCCompiler& compiler) {
  // The unit lives in the middle arena, so its pointer is valid only until ReleaseMiddleIr clears
  // it.
  compiler.shader.unit = compiler.MiddleArena().New<SCShaderUnit>(compiler);
  compiler.shader.allowsRefactoring = false;  // Until the new shader's declarations say otherwise.
  if (compiler.HasTarget()) compiler.StageTarget().ResetForCompile();
}

void CreateDirectGraph(SCCompiler& compiler) {
  compiler.shader.isa = compiler.AttemptArena().New<SCIsaGeneration>(compiler, compiler.Generation());
  compiler.shader.hooks = CreateCompileHooks(compiler.AttemptArena(), compiler);
  SCCfg& cfg = *(compiler.shader.cfg = compiler.AttemptArena().New<SCCfg>(compiler));
  compiler.shader.builder = compiler.AttemptArena().New<SCShaderResultBuilder>(compiler);
  // The blocks run in a straight line, entry to body to exit, and the main function's region spans
  // them from entry to exit.
  SCMachineBlock* const entry = cfg.AppendBlock();
  SCMachineBlock* const body = cfg.AppendBlock();
  SCMachineBlock* const exit = cfg.AppendBlock();
  entry->AddEdge(body);
  body->AddEdge(exit);
  auto* const function = cfg.NewRegion<SCFunctionRegion>(entry, exit);
  function->isMain = true;
  body->region = function;
  cfg.functions.push_back(function);
}

void SkipPeepholeIfSmall(SCCompiler& compiler) {
  // Needs the count that instruction selection leaves and a unit that still exists, so it must run
  // before ReleaseMiddleIr. The blocks are searched only when the size test has passed.
  const u32 size = compiler.counters.selectedInsts;
  const bool isSmall = (compiler.Stage() == SCStage::Pixel && size < kSmallPixelShader) ||
                       (compiler.Stage() == SCStage::Vertex && size < kSmallVertexShader);
  if (isSmall && !HasControlFlow(compiler.Unit())) compiler.Options().Clear(Option::Peephole);
}

void HandOverToMachineIr(SCCompiler& compiler) {
  // Whatever passes left in their arena is gone after this, so no pointer into it may be carried
  // over to the machine IR.
  compiler.PassArena().Reset();
  compiler.RenewAttemptArena();
}

void ReleaseMiddleIr(SCCompiler& compiler) {
  if (!compiler.shader.cfg) compiler.Fail(SCError::Internal, "no instructions were selected");
  // Cleared along with the arenas that hold the unit; ChangesOf, which may run later in the
  // attempt, tests this pointer for null.
  compiler.shader.unit = nullptr;
  compiler.ReleaseMiddleArenas();
}

void StartBackEnd(SCCompiler& compiler) {
  SCCfg& cfg = compiler.Cfg();
  // Without a thread index there is no offset to hold, and the graph is only marked.
  if (cfg.threadIndexInst) PinLdsSpillBase(cfg);
  cfg.backEndStarted = true;
}

}  // namespace qor::sc
