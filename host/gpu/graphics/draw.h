// A draw, from its indices to its targets.
#pragma once

#include <optional>

#include "host/gpu/command/registers.h"
#include "host/gpu/machine.h"

namespace qor::gpu {

enum class PrimitiveType : u32 {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 6,
  PatchList = 9,
  LineListAdjacency = 10,
  LineStripAdjacency = 11,
  TriangleListAdjacency = 12,
  TriangleStripAdjacency = 13,
  RectangleList = 17
};

struct IndexBuffer {
  u64 address;
  u32 indexBytes;
  u32 size;  // Indices beyond this many are 0.
};

struct Draw {
  PrimitiveType type;
  u32 count;
  u32 instances;
  std::optional<IndexBuffer> indices;
};

// Moves the context's counters and stream-out offsets on.
void RunDraw(Machine& machine, Context& context, const Draw& draw);

}  // namespace qor::gpu
