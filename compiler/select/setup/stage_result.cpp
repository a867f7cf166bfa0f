// The parts of the result that come straight from the declarations of the shader.
#include "compiler/select/setup/setup.h"

#include "compiler/select/hardware_inputs.h"

namespace qor::sc {
namespace {

// With an odd stride, the lanes of a wave reach different banks of LDS.
u32 PadRingStride(const SCSelector& s, u32 dwords) {
  return s.target.GeometryRingsInLds() && s.Has(Option::AvoidGsBankConflicts) ? dwords | 1 : dwords;
}

// The declarations of a vertex shader raise the target's count of outputs only where it is the export stage; a local
// stage's vertex holds every register up to its highest output, the stride at which it is written to LDS.
u32 CountOutputRegisters(const SCSelector& s) {
  return std::max(u32(s.unit.outputs.highestRegister + 1), s.target.GetNumOutputs());
}

void AddOutputDeclarations(SCSelector& s) {
  for (const SCIoDeclaration& output : s.target.state.outputs) s.builder.AddIoSlot(output);
}

void SetUpHullResult(SCSelector& s) {
  const TessellationState& declared = s.unit.tessellation;
  const RegisterRange outerFactors = declared.outerFactors.registers;
  s.builder.hull = {.inputControlPoints = declared.inputControlPoints,
                    .outputControlPoints = declared.outputControlPoints,
                    .outputControlPointSize = declared.controlPointStride,
                    .patchConstantCount = declared.patchConstRegisters,
                    .threadsPerPatch = declared.threadsPerPatch,
                    .domain = SCTessDomain(declared.domain),
                    .partitioning = ToUnderlying(declared.partitioning),
                    .outputTopology = ToUnderlying(declared.outputPrimitive),
                    .maxTessFactor = declared.maxTessFactor,
                    .firstFactorIndex = outerFactors.Empty() ? 0 : u32(outerFactors.low)};
}

void SetUpVertexResult(SCSelector& s) {
  const SCStageState& state = s.target.state;
  SCVertexStageInfo& vertex = s.builder.vertex;
  vertex.outputs.renderTargetIndex = state.exportsRenderTargetIndex;
  vertex.outputs.viewportIndex = state.exportsViewportIndex;
  vertex.outputs.miscVector = state.exportsMiscVector;
  if (const SCInst* miscVector = s.unit.outputs.pointSize) {
    vertex.outputs.pointSize = miscVector->mask.Computed().Has(kX);
    vertex.outputs.edgeFlag = miscVector->mask.Computed().Has(kY);
  }
  vertex.readsPrimitiveId = state.readsPrimitiveId;
  s.builder.selectedStream = state.activeStream;

  if (s.target.RunsAsLocalStage()) {
    AddOutputDeclarations(s);
    vertex.localOutputCount = CountOutputRegisters(s);
  }
  if (s.target.RunsAsExportStage()) {
    vertex.exportRingStride = PadRingStride(s, kNumChannels * u32(s.unit.outputs.highestRegister + 1));
  }
}

void SetUpStream(SCSelector& s, u32 index) {
  const SCStreamState& declared = s.target.state.streams[index];
  const il::OutputTopology topology = s.unit.geometry.outputTopology[index];
  SCGeometryStreamInfo& stream = s.builder.geometry.streams[index];
  stream.outputPrimitive = topology == il::OutputTopology::Undefined ? 0 : ToUnderlying(topology);
  stream.registers = Low32(declared.registers);
  if (stream.registers != 0) stream.highestRegister = i32(Log2(stream.registers));
  if (s.builder.geometry.usesStreams && declared.isDeclared) {
    s.builder.geometry.activeStreams |= 1u << index;
    stream.outputs = declared.declarations;
  }
}

void SetUpGeometryResult(SCSelector& s) {
  AddOutputDeclarations(s);
  SCGeometryStageInfo& geometry = s.builder.geometry;
  geometry.maxOutputVertices = s.unit.geometry.maxOutputVertices;
  geometry.instanceCount = s.unit.geometry.instanceCount;
  geometry.inputPrimitive = s.unit.geometry.inputPrimitive;
  geometry.usesStreams = s.unit.Has(UnitFlag::UsesStreams);
  geometry.hasMatchingExportChain = s.unit.Has(UnitFlag::ExportChainMatches);
  s.builder.selectedStream = s.target.state.activeStream;

  // Every stream that is emitted to takes room, also one that a program without stream declarations names: its
  // vertices are as wide as those of the first stream, where they would otherwise be written past the ring.
  u32 ringDwords = 0;
  for (u32 stream = 0; stream < kMaxStreams; ++stream) {
    SetUpStream(s, stream);
    s.streamRingOffsets[stream] = 4 * ringDwords;
    if (!s.target.state.streams[stream].isDeclared) continue;
    ringDwords += 4 * s.target.GetStreamRegisterBound(stream) * geometry.maxOutputVertices;
  }
  geometry.ringSize = PadRingStride(s, ringDwords);
}

void SetUpComputeResult(SCSelector& s) {
  const ComputeState& declared = s.unit.compute;
  s.builder.sharedMemoryBytes = declared.ldsBytes;
  s.builder.compute.ldsDwordsPerThread = declared.ldsDwordsPerThread;
  // A size given as one count has no height or depth in the result.
  const Size3& size = declared.groupSize;
  s.builder.compute.groupSize =
      size.x == 0 ? std::array<u32, 3>{declared.singleGroupSize, 0, 0} : std::array<u32, 3>{size.x, size.y, size.z};
  s.cfg.groupThreadCount = CountGroupThreads(s);
  s.cfg.groupSizeAtDispatch = s.builder.compute.groupSize[kX] == 0;
}

void SetUpPixelResult(SCSelector& s) {
  const SCStageState& state = s.target.state;
  for (const SCIoDeclaration& input : state.inputs) s.builder.AddIoSlot(input);

  SCPixelStageInfo& pixel = s.builder.pixel;
  for (u32 target = 0; target < kMaxColorTargets; ++target) {
    if (state.colorWrites[target] && state.colorWrites[target]->IsLive()) pixel.colorTargets |= 1u << target;
  }
  const StageOutputs& outputs = s.unit.outputs;
  pixel.exportMode =
      2 * u32(std::bit_width(pixel.colorTargets)) + (outputs.depth || outputs.sampleMask || outputs.stencil);
  pixel.control.forcesEarlyDepth = state.forcesEarlyDepth;
  pixel.control.depthOnlyDecreases = state.depthBound == DepthBound::LessEqual;
  pixel.control.depthOnlyIncreases = state.depthBound == DepthBound::GreaterEqual;
  pixel.hasOrderedAccess = s.unit.Has(UnitFlag::HasOrderedAccess);
  s.builder.sharedMemoryBytes = s.unit.compute.ldsBytes;
}

}  // namespace

void SetUpStageResult(SCSelector& s) {
  s.builder.inputs = {};
  s.builder.outputs = {};
  for (const ArrayInfo& array : s.unit.arrays) s.builder.AddScratchSegment(array.size, kNumChannels);
  s.builder.restrictsRewrites = s.unit.Has(UnitFlag::RefactoringEnabled);
  s.builder.readsPrimitiveId = s.target.state.readsPrimitiveId;
  switch (s.Stage()) {
    case SCStage::Vertex:
    case SCStage::Domain: return SetUpVertexResult(s);
    case SCStage::Hull: return SetUpHullResult(s);
    case SCStage::Geometry: return SetUpGeometryResult(s);
    case SCStage::Compute: return SetUpComputeResult(s);
    case SCStage::Pixel: return SetUpPixelResult(s);
    default: s.compiler.Fail(SCError::InvalidShader, "unknown stage");
  }
}

}  // namespace qor::sc
