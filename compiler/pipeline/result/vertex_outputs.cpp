// The output table and the export counts of the stage before the rasterizer.
#include "compiler/pipeline/result/vertex_outputs.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {

// Turns clip, cull and stream selections and the output declarations into the counts, masks and
// table of a result. Both stream functions read the builder's selectedStream, and one uses the
// other for its shift. WriteOutputTable resets the caller's table before filling it, so earlier
// entries do not survive.
u32 CountPositionExports(const VsOutputs& outputs) {
  const u32 distances = outputs.clipMask | outputs.cullMask;
  // Clip and cull distances share vectors of four: clipMask 0x03 with cullMask 0x10 touches both
  // halves and adds two.
  return 1 + outputs.miscVector + (Bits<0, 4>(distances) != 0) + (Bits<4, 4>(distances) != 0);
}

u32 RasterizedStreams(const SCCompiler& compiler) {
  const SCShaderResultBuilder& builder = compiler.Builder();
  if (builder.selectedStream < 0) return 0;
  const bool isMask = compiler.Chip().streamOut.rasterizedStreamMode == SCRasterizedStreamMode::Mask;
  // In mask mode the selection already holds one bit per stream. Otherwise stream 2 gives 1 << 2 =
  // 4.
  return (isMask ? u32(builder.selectedStream) : 1u << RasterizedStreamField(builder)) & LowMask(kMaxStreams);
}

u32 RasterizedStreamField(const SCShaderResultBuilder& builder) {
  // The cast turns a negative selection into a huge number, which the minimum brings down to
  // kMaxStreams.
  return std::min(u32(builder.selectedStream), kMaxStreams);
}

void WriteOutputTable(SCCompiler& compiler, const SCOutputDeclarations& outputs, bool inMemory,
                      SCVertexResult& result) {
  u32 lastSlot = 0;
  result.outputs.count = 0;
  for (const SCIoDeclaration& output : outputs) {
    if (result.outputs.IsFull()) compiler.Fail(SCError::InvalidShader, "too many outputs");
    result.outputs.Append({.semantic = ToUnderlying(output.semantic),
                           .semanticIndex = u8(output.semanticIndex),
                           .registerIndex = u8(output.reg),
                           .is16Bit = output.isHalf,
                           .isPacked = output.isPaired,
                           .highSemanticIndex = HighSemanticIndex(output),
                           .extra = u8(inMemory ? output.extra : 0)});
    lastSlot = std::max(lastSlot, output.extra);
  }
  // Slots in memory may have gaps, so the highest one decides: slots 0, 1 and 5 give 6, not 3.
  result.outputSlotCount = inMemory ? lastSlot + 1 : outputs.count;
}

}  // namespace qor::sc
