// The compiler's results for the stages of one graphics pipeline, and the registers that follow from them.
#pragma once

#include "driver/d3d12/pipeline/graphics/pipeline_request.h"
#include "driver/d3d12/pipeline/graphics/state_flags.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "driver/pm4/packet_writer.h"

namespace qor {

class HwlZuDevice;

struct CompiledStages {
  const sc::SCShaderResult& operator[](PipelineStage stage) const { return shaders[stage]->result; }

  // The program that runs as the hardware's vertex stage: with a geometry shader, its copy shader.
  const sc::SCProgramResult& LastVertexProgram() const;
  const sc::SCVertexResult& LastVertexOutputs() const;

  GfxStateFlags flags;
  ColorExportFormats exportFormats{};
  PerGraphicsStage<Owned<CompiledShader>> shaders;
};

Status CompileStages(HwlZuDevice& device, const GfxPipelineRequest& request, CompiledStages& stages);

// For each input of the pixel shader, in its order, the output of the previous stage that it reads; none where it takes
// its default value.
using PixelInputSources = std::array<const sc::SCOutputEntry*, sc::kMaxStageRegisters>;
PixelInputSources MatchPixelInputs(const sc::SCVertexResult& previous, const sc::SCPixelResult& pixel);

// How the patches of a thread group lie in shared memory. The hull and domain shaders read it as a constant buffer.
struct TessellationConstants {
  u32 inputControlPointBytes;
  u32 outputControlPointBytes;
  u32 patchCount;
  u32 outputControlPointsOffset;
  u32 patchConstantBytes;
  u32 patchConstantsOffset;
  u32 outputPatchBytes;
  float offchipFactorThreshold;
  u32 firstFactorIndex;
  u32 inputPatchBytes;  // as the draw makes the patches, which may hold more control points than the hull shader reads
};

struct TessellationState {
  TessellationConstants constants{};
  u32 sharedMemoryGranules = 0;
  u32 hullConfig = 0;
  u32 parameters = 0;
  float maxFactor = 0, minFactor = 0;
};

// Fails when not even one patch fits.
Status PlanTessellation(const HwlZuDevice& device, const CompiledStages& stages, TessellationState& state);

// The layout of a pipeline's patches when a draw makes them of more control points than its hull shader takes: each
// patch holds its points whole, in no more shared memory, threads or factors than the pipeline's own layout takes.
struct LargerPatches {
  TessellationConstants constants;
  u32 hullConfig;
};
// None when not even one patch fits.
std::optional<LargerPatches> LayOutLargerPatches(const HwlZuSettings& settings, const TessellationConstants& planned,
                                                 u32 hullConfig, u32 controlPoints);

RingRequirements RingRequirementsOf(const HwlZuDevice& device, const CompiledStages& stages);
// How many vertex waves may start before there is room for their outputs.
u32 LateAllocationWaves(const HwlZuDevice& device, const CompiledStages& stages);
void WriteStageRegisters(const HwlZuDevice& device, const CompiledStages& stages, const TessellationState& tessellation,
                         pm4::PacketWriter& out);

}  // namespace qor
