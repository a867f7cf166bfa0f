// The geometry stage: the export waves that put a group's vertices into the export ring, a geometry wave for each
// group of primitives that writes the vertices it emits into the geometry ring, and the copy shader that reads those
// back as the vertex stage, stream by stream.
#pragma once

#include <functional>

#include "host/gpu/graphics/draw.h"
#include "host/gpu/graphics/export_stage.h"
#include "host/gpu/graphics/stream_out.h"

namespace qor::gpu {

class GeometryStage {
 public:
  // What the rasterizer gets: a point, a line or a triangle of the rasterized stream.
  using Sink = std::function<void(PrimitiveType, const Primitive&)>;

  GeometryStage(Machine& machine, const Registers& registers, StreamOut& streamOut, PipelineStatistics& statistics);

  // Primitives of one instance, `size` vertex ids for each, from the draw's primitive `firstPrimitive` on.
  void Run(std::span<const u32> ids, u32 size, u32 firstPrimitive, u32 instance, const Sink& sink);
  // Of `size` vertices each, as many as a group takes; 0 when a group cannot hold one.
  u32 PrimitivesPerWave(u32 size) const;
  // The primitives that the domain shader makes of a group's patches: `size` export lanes and an id for each.
  void RunPatches(std::span<const VertexStage::LaneInputs> vertices, std::span<const u32> primitiveIds, u32 size,
                  const PatchMemory& patches, const Sink& sink);

 private:
  // The vertices that a lane emitted to each stream: their numbers in the order of emission, in strips.
  using Strips = std::vector<std::vector<u32>>;
  using Emitted = std::array<Strips, kStreams>;

  void RunPrimitives(std::span<const VertexStage::LaneInputs> vertices, std::span<const u32> primitiveIds, u32 size,
                     const PatchMemory& patches, const Sink& sink);
  void ShadeExports(std::span<const VertexStage::LaneInputs> vertices, const PatchMemory& patches);
  std::vector<Emitted> ShadeGeometry(std::span<const u32> primitiveIds, u32 size);
  std::vector<Emitted> CollectEmits(const Wave& wave, u32 lanes) const;
  void PutGeometryInputs(Wave& wave, std::span<const u32> primitiveIds, u32 size) const;
  void Copy(const std::vector<Emitted>& emitted, u32 stream, const Sink& sink);
  u32 RingVertex(u32 stream, u32 lane, u32 vertex) const;

  Machine& machine_;
  const Registers& registers_;
  StreamOut& streamOut_;
  PipelineStatistics& statistics_;
  ExportStage exportStage_;
  VertexStage copyStage_;
  Stage stage_;
  Program program_;

  u32 instances_;  // of the geometry shader, for each primitive
  u32 maxVertices_;
  u32 exportItemDwords_, itemDwords_;
  std::array<u32, kStreams> outputTypes_, vertexDwords_, streamOffsets_;
  u32 waveId_ = 0;
};

}  // namespace qor::gpu
