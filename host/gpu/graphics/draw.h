// A draw, from its indices to its targets.
#pragma once

#include <optional>

#include "common/register_fields.h"
#include "host/gpu/command/registers.h"
#include "host/gpu/machine.h"

namespace qor::gpu {

using reg::PrimitiveType;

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
