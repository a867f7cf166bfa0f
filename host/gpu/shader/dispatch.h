// Starting the waves of a shader stage, and running a compute dispatch.
#pragma once

#include "host/gpu/shader/wave.h"

namespace qor::gpu {

// The registers that describe a stage.
struct Stage {
  u64 address = 0;
  u32 resourceWord1 = 0;
  u32 resourceWord2 = 0;
  u32 scratchRing = 0;
  std::array<u32, 16> userData = {};

  // A wave with the user data in its first registers; the stage's own inputs follow, and then the scratch offset.
  Wave Start(Program& program, u64 exec) const;
  void PushScratchOffset(Wave& wave, u32 slot) const;
  // Notes in the shader's statistics the scratch memory that each of its waves is given.
  void RecordScratch(Program& program) const;
};

struct Dispatch {
  Stage stage;
  std::array<u32, 3> groupSize = {kWaveSize, 1, 1};
  std::array<u32, 3> firstGroup = {};
  std::array<u32, 3> endGroup = {1, 1, 1};
};

// Shared memory comes in granules, whose size depends on the generation.
u32 SharedMemoryDwords(const Machine& machine, u32 granules);

// What a wave of a group that asks for it finds among its inputs: the group's wave count, and whether it is the first.
u32 GroupWord(u32 waveCount, u32 wave);

// The waves of one group take turns until all have ended; a barrier holds each until all the others reach it.
void RunWaves(std::span<Wave> waves);

// Groups run one after another, x fastest.
void RunDispatch(Machine& machine, const Dispatch& dispatch);

}  // namespace qor::gpu
