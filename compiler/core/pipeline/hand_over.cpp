// Making and releasing the forms of a shader.
#include "compiler/core/pipeline/hand_over.h"

#include "compiler/cfg/machine/cfg.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

// Nothing reads the offset until the allocator spills, so a pseudo instruction at the end of the entry block does.
void PinLdsSpillBase(SCCfg& cfg) {
  using enum MachineOp;
  SCMachineInst* const byteOffset = MachineBuilder::After(cfg.threadIndexInst).Emit(VLshlB32, cfg.threadIndexInst, 2);
  if (cfg.ldsSpillBase) cfg.ldsSpillBase->SetKept(false);
  cfg.ldsSpillBase = MachineBuilder::BeforeBranch(cfg.MainEntry()).EmitTo(kPlaceholderReg, TermOpnd, byteOffset);
  cfg.ldsSpillBase->SetKept();
}

}  // namespace

void CreateDirectGraph(SCCompiler& compiler) {
  SCCfg& cfg = *(compiler.shader.cfg = compiler.AttemptArena().New<SCCfg>(compiler));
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

void ReleaseMiddleIr(SCCompiler& compiler) {
  if (!compiler.shader.cfg) compiler.Fail(SCError::Internal, "no instructions were selected");
  compiler.shader.unit = nullptr;
  compiler.MiddleArena().Reset();
}

void StartBackEnd(SCCompiler& compiler) {
  SCCfg& cfg = compiler.Cfg();
  if (cfg.threadIndexInst) PinLdsSpillBase(cfg);
  cfg.backEndStarted = true;
}

}  // namespace qor::sc
