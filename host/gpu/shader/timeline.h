// The time that the waves of one dispatch or draw take together. Waves run functionally one after another, and each
// leaves a trace of what it issued; the timeline then replays the traces on the chip's compute units: a group starts
// once one unit has the wave slots, registers and shared memory for all its waves, each SIMD issues from one ready
// wave at a time, and a wave that waits lets another issue.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/gpu/generation.h"
#include "host/gpu/isa/instruction.h"
#include "host/gpu/statistics.h"

namespace qor::gpu {

// The decoded instructions of a program, by address. Traces keep them alive.
using DecodedCode = std::unordered_map<u64, Instruction>;

// The order of the hardware stages in a pipeline: a wave starts only once every wave of an earlier stage that started
// before it has ended, as it may read what they wrote.
enum class PipelineStage : u8 { Compute, Local, Hull, Export, Geometry, Vertex, Pixel };

struct TraceStep {
  const Instruction* inst;
  bool taken;  // The instruction sent the wave elsewhere than to the next one.
};

struct WaveTrace {
  std::shared_ptr<const DecodedCode> code;
  u64 program = 0;
  PipelineStage stage = PipelineStage::Compute;
  u32 vgprs = 0;  // What the program's resource word allocates.
  u32 sgprs = 0;
  u32 sharedMemoryBytes = 0;  // Of the group.
  u32 group = 0;              // Waves of one group start together on one compute unit and meet at its barriers.
  std::vector<TraceStep> steps;
};

class Timeline {
 public:
  // A wave of its own group.
  WaveTrace& Add(std::shared_ptr<const DecodedCode> code, u64 program, u32 resourceWord1, PipelineStage stage);
  void Join(WaveTrace& wave, const WaveTrace& groupFirst) { wave.group = groupFirst.group; }

  bool IsEmpty() const { return traces_.empty(); }
  // Whether any wave recorded what it issued: those of code that the work limit does not count record nothing.
  bool HasSteps() const {
    return std::ranges::any_of(traces_, [](const WaveTrace& trace) { return !trace.steps.empty(); });
  }
  // Replays the traces on `computeUnits` units of the generation's SIMDs.
  WorkTiming Run(Generation generation, u32 computeUnits) const;
  void Clear();

 private:
  std::deque<WaveTrace> traces_;
  u32 nextGroup_ = 0;
};

}  // namespace qor::gpu
