// The generation's answers, and the vertex shader that becomes a subroutine returning its position.
#include "compiler/backend/calls/compile_hooks.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kPositionComponents = 4;
constexpr u32 kScreenComponents = 2;

// Emits a RetValues at the function's end that reads the four components of the export, and ties
// each to a fixed register: component i goes to VGPR kFirst + i.
void ReturnPosition(SCCfg& cfg, const SCMachineInst* position, const SCCompileHooks& hooks) {
  constexpr u32 kFirst = SCIsaGeneration::kFirstReturnVgpr;
  SCFunctionRegion& function = *cfg.MainFunction();
  // The main function may have no interface yet, and the return locations need one to live in.
  if (!function.interface) function.interface = cfg.NewAnalysisRecord();

  SCMachineInst* const results = MachineBuilder::AtEnd(function.exit).EmitTo(kPlaceholderReg, RetValues);
  // Nothing in this program reads the results, so the mark keeps them, and the code that computes
  // the position, from being dropped as dead.
  results->SetKept();
  for (u32 i = 0; i < kPositionComponents; ++i) {
    results->CopySrcFrom(i, i, position);
    const SCArgLocation location{1, ArgLocationKind::Vector, kFirst + i, results->GetSrcSlot(i).size};
    function.interface->returnValues.push_back(cfg.Arena().New<SCArgLocation>(location));
  }
  // Both ranges start at the same VGPR: the two-component one is the front of the four-component
  // one.
  cfg.Compiler().Builder().vertex.dispatchDraw.returned = {
      {{kFirst, u16(hooks.ReturnCountA())}, {kFirst, u16(hooks.ReturnCountB())}}};
}

// The address goes in before the header's own code, which could otherwise take its registers while they are free.
void ReturnToCaller(SCCfg& cfg) {
  SCShaderResultBuilder& builder = cfg.Compiler().Builder();
  // Read before the count grows: with 14 user registers the address takes SGPRs 14 and 15, the
  // user count becomes 16, and the SGPR total is raised to at least 16.
  const u32 reg = builder.userRegisterCount;
  builder.vertex.dispatchDraw.returnAddressSgpr = u16(reg);
  builder.userRegisterCount += 2;
  builder.sgprCount = std::max(builder.sgprCount, builder.userRegisterCount);

  SCMachineInst* const address =
      MachineBuilder::AfterEntryPseudos(cfg.MainEntry()).EmitTo(MachineReg::Sgpr(i32(reg), 8), InitOpnd);
  MachineBuilder::AtEnd(cfg.MainExit()).Emit(SSetpcB64, address)->SetKept();
}

}  // namespace

bool UsesVertexSubroutineForm(const SCCompiler& compiler) {
  return compiler.IsDispatchDrawVertexShader() && (compiler.Generation() == 14 || compiler.Generation() == 15);
}

// Chosen by generation alone. The subroutine variant also serves other shaders of these
// generations, so it checks the kind of shader itself and then gives the base's answers.
SCCompileHooks* CreateCompileHooks(SCArena& arena, SCCompiler& compiler) {
  const u32 generation = compiler.Generation();
  if (generation == 14 || generation == 15) return arena.New<SCCompileHooksVsSubroutine>(compiler);
  return arena.New<SCCompileHooks>(compiler);
}

bool SCCompileHooksVsSubroutine::AppliesSubroutineForm() const { return compiler_.IsDispatchDrawVertexShader(); }

u32 SCCompileHooksVsSubroutine::ReturnCountA() const { return AppliesSubroutineForm() ? kScreenComponents : 0; }

u32 SCCompileHooksVsSubroutine::ReturnCountB() const { return AppliesSubroutineForm() ? kPositionComponents : 0; }

// Position and parameter exports lose their kept mark but are not erased here. Only position
// export 0 becomes the return value.
bool SCCompileHooksVsSubroutine::ConvertToSubroutine(SCCfg& cfg) {
  if (!AppliesSubroutineForm()) return false;
  bool changed = false;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      // Other instructions count as None and fall out at the next test, as do exports to any other
      // target.
      const OperandKind target = inst->IsExport() ? inst->GetDstKind() : OperandKind::None;
      if (target != OperandKind::PositionExport && target != OperandKind::ParamExport) continue;
      // The later position exports hold clip distances and the like: returning them too would give the caller
      // those in place of the position.
      if (target == OperandKind::PositionExport && inst->GetDstRegister() == 0) ReturnPosition(cfg, inst, *this);
      inst->SetKept(false);
      changed = true;
    }
  }
  // Comes after the loop, so that the results are emitted at the function's end before the jump
  // that leaves it.
  ReturnToCaller(cfg);
  return changed;
}

}  // namespace qor::sc
