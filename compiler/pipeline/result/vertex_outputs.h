// What vertex, domain and copy shaders have in common in how they report their outputs.
#pragma once

#include "compiler/machine/isa/stage_words.h"
#include "compiler/target/io_declaration.h"

namespace qor::sc {

class SCCompiler;
class SCShaderResultBuilder;

// The position, the vector of point size and indices, and each vector of clip and cull distances.
u32 CountPositionExports(const VsOutputs& outputs);

// A bit for each stream of a geometry shader that reaches the rasterizer.
u32 RasterizedStreams(const SCCompiler& compiler);

// The number of the rasterized stream, or a number past the last if there is none.
u32 RasterizedStreamField(const SCShaderResultBuilder& builder);

// The index of the second value of a pair.
inline u8 HighSemanticIndex(const SCIoDeclaration& declaration) {
  return declaration.isPaired ? u8(declaration.semanticIndex >> 16) : 0;
}

// In the order of the declarations. With `inMemory` the entries also give their slots there.
void WriteOutputTable(SCCompiler& compiler, const SCOutputDeclarations& outputs, bool inMemory, SCVertexResult& result);

}  // namespace qor::sc
