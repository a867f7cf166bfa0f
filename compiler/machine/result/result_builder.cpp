// The recording operations of the result builder.
#include "compiler/machine/result/result_builder.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

// Keeps the running record of a shader's inputs, outputs, scratch layout and float mode, and
// answers questions about its stage and thread group. The constructor sets the float mode from the
// compiler options; with both denormal options on it starts as 0x30 | 0xC0 = 0xF0. Declarations
// and scratch segments are then appended one at a time, each segment placed by the one before it.
u32 InitialFloatMode(const SCCompiler& compiler) {
  constexpr u32 kKeepSingleDenormals = 0x30, kKeepDoubleDenormals = 0xC0;
  return (compiler.IsOptionEnabled(Option::KeepDenormals32) ? kKeepSingleDenormals : 0) |
         (compiler.IsOptionEnabled(Option::KeepDenormals64) ? kKeepDoubleDenormals : 0);
}

}  // namespace

SCShaderResultBuilder::SCShaderResultBuilder(SCCompiler& compiler)
    : compiler_(compiler),
      floatMode(InitialFloatMode(compiler)),
      scratchSegments(compiler.AttemptArena()),
      mappingEntries(compiler.AttemptArena()),
      registerAccesses(compiler.AttemptArena()),
      debugInfo(compiler.AttemptArena(), compiler.WantsDebugInfo()) {
  compiler.Result().statistics = {};
}

void SCShaderResultBuilder::AddIoSlot(const SCIoDeclaration& declaration) {
  if (compiler_.Stage() == SCStage::Compute) return;
  if (compiler_.Stage() == SCStage::Pixel) {
    if (inputs.count == kMaxStageRegisters) compiler_.Fail(SCError::InvalidShader, "too many inputs");
    inputs.Append(declaration);
    return;
  }
  if (outputs.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many outputs");
  outputs.Append(declaration);
  // A maximum, so declarations may come in any order. It is also 0 when there are no outputs.
  highestOutputRegister = std::max(highestOutputRegister, declaration.reg);
}

u32 SCShaderResultBuilder::AddScratchSegment(u32 size, u32 count) {
  // Segments lie end to end: 10 elements of 4 dwords take offset 0, the next segment starts at 40,
  // and with 3 elements of 2 dwords the end is 46.
  scratchSegments.push_back({size, count, ScratchEnd()});
  return scratchSegments.size() - 1;
}

u32 SCShaderResultBuilder::ScratchEnd() const {
  if (scratchSegments.empty()) return 0;
  const SCScratchSegment& last = scratchSegments.back();
  return last.offset + last.count * last.size;
}

bool SCShaderResultBuilder::RequiresExactFloat(const SCMachineInst* inst) const {
  // Once rewrites are restricted, only vector instructions marked precise can still need exact
  // results. The NonIeeeMath option overrides even those.
  if (restrictsRewrites && !(inst->IsValu() && inst->AsValu()->precise)) return false;
  return !compiler_.IsOptionEnabled(Option::NonIeeeMath);
}

bool SCShaderResultBuilder::IsVertexLike() const {
  return compiler_.Stage() == SCStage::Vertex || compiler_.Stage() == SCStage::Domain;
}

u32 SCShaderResultBuilder::ThreadsPerGroup() const {
  const auto [x, y, z] = compute.groupSize;
  switch (compiler_.Stage()) {
    case SCStage::Compute: return x * std::max(y, 1u) * std::max(z, 1u);
    case SCStage::Hull:
    case SCStage::Domain: return 0;
    default: return compiler_.Isa().GetWaveSize();
  }
}

bool SCShaderResultBuilder::GroupFitsOneWave() const {
  const u32 threads = ThreadsPerGroup();
  // A count of 0 means unknown and must not pass as a small group. A group size of 8, 8, 0 counts
  // 64 threads, which fits a wave of 64 but not one of 32.
  return threads != 0 && threads <= compiler_.Isa().GetWaveSize();
}

}  // namespace qor::sc
