// The state of one context: the registers that the software GPU acts on, by the hardware's numbers
// (common/registers.h). Others can be written and do nothing.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "common/bits.h"
#include "common/register_fields.h"
#include "common/registers.h"
#include "common/types.h"

namespace qor::gpu {

using reg::kConfigSpace;
using reg::kContextSpace;
using reg::kShaderSpace;
using reg::kSpaceSize;
using reg::kUserConfigSpace;

using reg::ConfigReg;
using reg::ContextReg;
using reg::ShReg;
namespace config = reg::config;

using reg::ExportStageInput;
using reg::VertexStageInput;
namespace stage_enables = reg::stage_enables;

struct Registers {
  Registers();

  // By dword address.
  u32& At(u32 address);

  // A configuration register, in the space of the packet set that the generation speaks.
  u32 operator()(ConfigReg reg, bool oldSet) const;
  u32 operator()(ShReg reg, u32 index = 0) const { return shader[u32(reg) + index]; }
  u32 operator()(ContextReg reg, u32 index = 0) const { return context[u32(reg) + index]; }
  void ResetContext();

  std::array<u32, kSpaceSize> shader = {};
  std::array<u32, kSpaceSize> context;
  std::unordered_map<u32, u32> others;
};

// In the order in which an event writes them.
struct PipelineStatistics {
  u64 pixelInvocations, clippedPrimitives, clipperInvocations, vertexInvocations, geometryInvocations,
      geometryPrimitives, inputPrimitives, inputVertices, hullInvocations, domainInvocations, computeInvocations;
};

// Of one stream, in primitives: in the order in which an event writes them.
struct StreamOutStatistics {
  u64 needed, written;
};

struct Counters {
  PipelineStatistics pipeline = {};
  u64 samplesPassed = 0;
  std::array<StreamOutStatistics, 4> streamOut = {};
};

struct Context {
  Registers registers;
  Counters counters;
  bool countsStatistics = true;

  std::vector<u32> constantRam;
  u32 constantEngineCounter = 0;
  u32 drawEngineCounter = 0;

  u64 indirectBase = 0;
  u64 indexBase = 0;
  u32 indexBufferSize = 0;
  u32 indexBytes = 2;
  u32 instances = 1;
  bool predicateMet = false;  // by any segment of the predicate so far: samples passed, or a stream overflowed
  bool predicateFails = false;
  std::array<u32, 4> streamOutOffsets = {};
};

}  // namespace qor::gpu
