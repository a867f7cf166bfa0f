// The steps of the encoding pass, and what it tells the result.
#include "compiler/machine/encode/encode_program.h"

#include "compiler/core/debug/elf_image.h"
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/encode/final_rewrites.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

// The order matters: `drainsVm` goes through the memory ordering and the range check step before
// InsertWaits takes it. The range checks themselves are inserted later by the encode visitor,
// block by block, under the same option.
void PrepareInstructions(SCCompiler& compiler) {
  SCCfg& cfg = compiler.Cfg();
  EndBlocksAtTakenAddresses(cfg);
  if (compiler.Stage() == SCStage::Vertex && compiler.Builder().vertex.callsFetchShader) InsertVertexEntryCall(cfg);
  if (compiler.Stage() == SCStage::Pixel) ApplyExportExecMask(cfg);
  SCMachineInstSet drainsVm(compiler.PassArena());
  LowerMemoryOrdering(cfg, drainsVm);
  if (compiler.IsOptionEnabled(Option::VectorMemoryRangeCheck)) DrainBeforeRangeChecks(cfg, drainsVm);
  InsertWaits(cfg, drainsVm);
}

// The hardware loads a ring offset for each vertex of the primitive, around the primitive id in v2, and the instance
// id behind them, whether the code reads them or not.
u32 GeometryInputVgprs(const SCGeometryStageInfo& geometry) {
  // These are counts: 8 covers v0 to v7, 7 the six ring offsets and v2, 5 the four offsets and v2.
  // Instancing is tested first because its id lies behind all the offsets.
  if (geometry.instanceCount > 0) return 8;
  if (geometry.inputPrimitive == il::InputPrimitive::TriangleAdj) return 7;
  return geometry.inputPrimitive == il::InputPrimitive::LineAdj ? 5 : 0;
}

void ReportRegisters(SCCompiler& compiler, const SCEncodeVisitor& visitor) {
  const SCOperandEncoder& operands = visitor.Operands();
  SCShaderResultBuilder& builder = compiler.Builder();
  const SCChipInfo& chip = compiler.Chip();
  // Valid only after EncodeBlocks, when the operand encoder has seen the registers in use. Code
  // that uses 5 VGPRs in an instanced geometry shader reports 8. The totals below add the reserved
  // registers and never lower what the builder already holds.
  builder.codeVgprCount = std::max(operands.VgprCount(), GeometryInputVgprs(builder.geometry));
  builder.codeSgprCount = operands.SgprCount();
  builder.vgprCount = std::max(builder.vgprCount, builder.codeVgprCount + chip.reservedVgprCount);
  builder.sgprCount =
      std::max(builder.sgprCount, builder.codeSgprCount + compiler.Isa().GetExtraSgprs() + chip.reservedSgprCount);
  // A pixel shader keeps the value that the builder already has.
  if (compiler.Stage() != SCStage::Pixel) builder.usesPrimitiveId = visitor.UsesPrimitiveId();
}

void ReportCounts(const EncodedInstCounts& counts, SCStatistics& statistics) {
  statistics.instructions = counts.total;
  statistics.vectorAluInstructions = counts.vectorAlu;
  statistics.vectorMemoryInstructions = counts.vectorMemory;
  statistics.dataShareInstructions = counts.dataShare;
  statistics.exportInstructions = counts.exports;
  statistics.scalarInstructions = counts.scalar;
}

}  // namespace

void EncodeProgram(SCCompiler& compiler) {
  PrepareInstructions(compiler);
  SCEncodeVisitor visitor = compiler.Isa().CreateEncodeVisitor(compiler.Cfg());
  const std::span<const u32> words = visitor.EncodeBlocks();

  // `words` points into the visitor's layout, which is in the pass arena, so the result gets a
  // copy of its own. The buffer is sized in bytes, the span in words.
  auto* const code =
      static_cast<u32*>(compiler.AllocOutputBuffer(u32(words.size_bytes()), compiler.Result().codeBuffer));
  std::ranges::copy(words, code);
  compiler.Builder().code = {code, words.size()};
  ReportRegisters(compiler, visitor);
  ReportCounts(visitor.Counts(), compiler.Result().statistics);
  if (SCDwarfBuilder* const dwarf = compiler.shader.dwarf) {
    // The rows need final addresses, which exist once EncodeBlocks has finished the layout.
    visitor.AddLineRows(*dwarf);
    FinishDebugElf(*dwarf);
  }
}

}  // namespace qor::sc
