// The selection drive of the earlier generations: Begin, Init, every block in list order, then the finishing steps
// and the image. A guarded break or continue is offered to the generator as one construct first; the first block of
// an else arm opens the else before it is selected.
#include "compiler/grouped/emission/code_gen_driver.h"

#include "compiler/api/classic_result.h"
#include "compiler/api/shader_result.h"
#include "compiler/core/compiler.h"
#include "compiler/core/retry_strategy.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

SCCodeGenDriver::SCCodeGenDriver(SCCompiler& compiler, SCShaderUnit& unit)
    : compiler_(compiler), unit_(unit), generator_(compiler.ClassicTarget().CreateCodeGenerator(unit)) {
  generator_.Begin();
}

SCIfHeaderBlock* SCCodeGenDriver::ElseLinkOf(const SCBlock& block) {
  SCBlock* const first = block.GetPred(0);
  auto* const header = first ? first->As<SCIfHeaderBlock>() : nullptr;
  return header && header->elseBlock == &block ? header : nullptr;
}

SCBlock* SCCodeGenDriver::TryConditionalExit(SCIfHeaderBlock& header) {
  const SCBlock* const exit = header.GetGuardedJump();
  if (!exit || !generator_.EmitConditionalBreak(header, exit->IsContinue())) return nullptr;
  // The arms and the exit are the construct's; what the footer holds still runs after it.
  SCBlock* footer = &header;
  while (footer && footer != header.footer) footer = footer->Next();
  if (!footer) compiler_.Fail(SCError::Internal, "a guarded exit whose footer is not after it");
  generator_.EmitInstList(*footer, footer->flags.Has(BlockFlag::ClauseFull));
  return footer->Next();
}

void SCCodeGenDriver::Run() {
  SCShaderResult& result = compiler_.Result();
  // The client's record is written in place: its input slots are what the fill reads on entry.
  SCClassicStageResult& image =
      result.classicStage ? *result.classicStage : *compiler_.PassArena().New<SCClassicStageResult>();
  image.common.codeBuffer = result.codeBuffer;
  image.geometry.secondCodeBuffer = result.geometry.copyProgram.codeBuffer;
  image.common.embeddedData = result.dataBuffer;
  generator_.SetStageResult(image);
  generator_.Init();
  for (SCBlock* block = unit_.Blocks().First(); block;) {
    if (auto* const header = block->As<SCIfHeaderBlock>(); header && !header->IsStructuredIf()) {
      if (SCBlock* const after = TryConditionalExit(*header)) {
        block = after;
        continue;
      }
    }
    if (SCIfHeaderBlock* const header = ElseLinkOf(*block)) generator_.BeginElse(*header);
    generator_.SelectBlock(*block);
    block = block->Next();
  }
  generator_.FinishProgram();
  AddFlowCounts();
  // The stage descriptor weighs the waits on memory by how full the groups are.
  unit_.classic.fetchCounts = generator_.groupSizeHistogram;
  ReconsiderAttempt();
  RecordRegisterCounts();
  HandOverImage(image);
  // The program is finished, so the counts and words that the descriptor reads are final.
  compiler_.ClassicTarget().FillStageDescriptor(image);
}

void SCCodeGenDriver::AddFlowCounts() {
  SCClassicFlowCounts& counts = unit_.classic.flowCounts;
  counts.aluGroups += generator_.aluGroupCount;
  counts.foldedFlowWords += generator_.foldedFlowCount;
  counts.mergedPops += generator_.mergedPopCount;
}

// A program that compiled may still be worth another attempt where its waves are wider than one thread: the strategy
// weighs what it measured, and a further attempt starts the compile again with the settings it chose.
void SCCodeGenDriver::ReconsiderAttempt() {
  if (compiler_.ClassicTarget().GetWaveSize() == 1) return;
  if (compiler_.Retry().ReconsiderSuccess(generator_.MeasureAttempt(), compiler_.Result().statistics,
                                          generator_.OccupancyFacts())) {
    compiler_.Fail(SCError::Restart, "the retry strategy asks for another attempt at the finished program");
  }
}

// The generator counts the ordinary and the clause-local registers of the program; the descriptor keeps a count for
// each register class. The geometry stage's copy program reads the ring into ordinary registers only, and counts them
// as it builds them.
void SCCodeGenDriver::RecordRegisterCounts() {
  SCClassicStageState& state = compiler_.ClassicTarget().state;
  const auto& [ordinary, clauseLocal] = generator_.stats.registers;
  state.regCountsA = {};
  state.regCountsA[u32(ClassicRegisterClass::Ordinary)] = i32(ordinary);
  state.regCountsA[u32(ClassicRegisterClass::ClauseLocal)] = i32(clauseLocal);
  state.regCountsB = {};
  state.regCountsB[u32(ClassicRegisterClass::Ordinary)] = i32(generator_.copyState.registerCount);
}

void SCCodeGenDriver::HandOverImage(SCClassicStageResult& image) {
  SCShaderResult& result = compiler_.Result();
  const u32 dwords = generator_.EmitProgramImage(image);

  result.code = result.codeBuffer->address;
  result.codeSize = 4 * dwords;
  result.codeVgprCount = result.vgprCount = generator_.stats.registers[0];
  result.statistics.vgprs = generator_.stats.registers[0];
  result.statistics.instructions = generator_.stats.instructions;
}

void SelectClassicInstructions(SCCompiler& compiler) { SCCodeGenDriver(compiler, compiler.Unit()).Run(); }

}  // namespace qor::sc
