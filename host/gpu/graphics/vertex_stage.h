// The hardware vertex stage: the program that exports positions and parameters for the rasterizer, which is the vertex
// shader, or the copy shader of a geometry shader. It may also write the stream-out buffers.
#pragma once

#include <optional>

#include "host/gpu/graphics/rasterizer.h"
#include "host/gpu/shader/dispatch.h"

namespace qor::gpu {

// The scalar inputs of a wave that may stream out.
struct StreamOutInputs {
  u32 configuration = 0;  // the vertices that the buffers have room for, and the stream
  u32 writeIndex = 0;
  std::array<u32, 4> offsets = {};  // of each buffer, in dwords
};

// What such a domain shader finds among its scalar inputs.
struct OffchipPatches {
  static constexpr u32 kInRing = 1 << 23;  // in `location`: the hull shader left the patches there, not on chip

  u32 location = 0;
  u32 offset = 0;  // of the group's patches in the buffer, in bytes
};

// Where a domain shader finds its patches: the shared memory of their group, or the off-chip buffer.
struct PatchMemory {
  std::span<u32> sharedMemory;
  std::optional<OffchipPatches> offchip;
};

// Reads the block of registers of a graphics stage.
Stage GraphicsStage(const Registers& registers, ShReg program);

class VertexStage {
 public:
  // The vector inputs of one lane.
  using LaneInputs = std::array<u32, 4>;

  VertexStage(Machine& machine, const Registers& registers);

  // One wave, a lane for each entry of `inputs`. A domain shader reads the shared memory of its patches' group.
  std::vector<Vertex> Shade(std::span<const LaneInputs> inputs, const StreamOutInputs& streamOut,
                            std::span<u32> sharedMemory = {}, const std::optional<OffchipPatches>& patches = {});

 private:
  void CheckExports(const Wave& wave) const;
  Vertex VertexOf(const Wave& wave, u32 lane) const;

  u32 outputs_;
  Stage stage_;
  Program program_;
};

}  // namespace qor::gpu
