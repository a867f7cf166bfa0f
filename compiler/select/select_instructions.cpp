// The order of the steps of instruction selection.
#include "compiler/select/select_instructions.h"

#include "compiler/select/block_selector.h"
#include "compiler/select/finish.h"
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/setup/setup.h"
#include "compiler/select/user_data/layout.h"

namespace qor::sc {
namespace {

void InitSelection(SCSelector& s) {
  if (s.Has(Option::PackedMath)) MarkPairedPhis(s.unit);
  SetUpStageResult(s);
  // The inner call runs first: its pre-pass finds whether derivatives are taken and which pixel
  // inputs are enabled. The outer call and LayOutPixelInputs read those findings, so neither may
  // come before it.
  LeaveWholeQuadsWhereNeeded(s, MakeMachineBlocks(s, PrepareBlockForSelection));
  if (s.Stage() == SCStage::Pixel) LayOutPixelInputs(s);
  if (NeedsFlatThreadIndex(s)) RecordGroupSizeUse(s);

  s.curBlock = s.cfg.MainEntry();
  LayoutUserData(s);
  // Edges wait until each block has its machine block, since a loop's back edge names a
  // predecessor later in the layout.
  LinkMachineBlocks(s);
}

}  // namespace

void SelectInstructions(SCCompiler& compiler) {
  // What is made here outlives the selector, whose own tables use the pass arena.
  SCArena& arena = compiler.AttemptArena();
  compiler.shader.cfg = arena.New<SCCfg>(compiler);
  // The machine instructions and virtual registers of the new graph are numbered from 0.
  compiler.counters.machineInst = 0;
  compiler.counters.machineRegister = {};
  compiler.shader.isa = arena.New<SCIsaGeneration>(compiler, compiler.Generation());
  compiler.shader.builder = arena.New<SCShaderResultBuilder>(compiler);

  SCSelector s(compiler);
  InitSelection(s);
  BlockSelector blocks(s);
  for (SCBlock* const block : s.unit.Blocks()) blocks.Select(block);
  FinishSelection(s);
}

}  // namespace qor::sc
