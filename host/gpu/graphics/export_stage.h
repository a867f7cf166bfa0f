// The export stage: the vertex shader of a pipeline with a geometry shader, which writes its outputs into the export
// ring for the geometry waves to read.
#pragma once

#include "host/gpu/graphics/vertex_stage.h"

namespace qor::gpu {

class ExportStage {
 public:
  ExportStage(Machine& machine, const Registers& registers);

  // One wave, a lane for each entry of `inputs`, whose outputs go to the ring at `ringOffset` bytes. A domain shader
  // reads the shared memory of its patches' group.
  void Shade(std::span<const VertexStage::LaneInputs> inputs, u32 ringOffset, const PatchMemory& patches = {});

 private:
  Stage stage_;
  Program program_;
};

}  // namespace qor::gpu
