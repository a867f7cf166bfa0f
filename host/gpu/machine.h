// What all engines and shader waves of one GPU share.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "host/gpu/command/performance_counters.h"
#include "host/gpu/generation.h"
#include "host/gpu/memory.h"
#include "host/gpu/shader/timeline.h"
#include "host/gpu/statistics.h"

namespace qor::gpu {

class Tiling;

// What registers and shared memory hold before anything is written to them: as an address it is unmapped, as a float
// it is huge.
inline constexpr u32 kJunk = 0xFEEDBAD5;

struct Machine {
  Machine(u32 family, u32 revision);
  ~Machine();

  // Replays the waves of the dispatch or draw that has just run, and adds its time to the statistics.
  void FinishWork();

  Generation generation;
  u32 computeUnits = 1;
  u32 renderBackends = 1;
  Memory memory;
  std::unique_ptr<const Tiling> tiling;
  std::array<u32, 32> tileModes;
  std::vector<u32> globalDataShare;
  u64 borderColorTable = 0;
  u64 clock = 0;
  PerformanceCounters counters;
  u64 stepLimit = 4'000'000;  // Instructions of one wave, and packets of one submission.
  // Instructions of all the waves of one submission: as a watchdog ends a GPU's work that runs too long, this ends a
  // dispatch or draw of far more waves than any job needs (the largest takes 162,316), which could run for hours.
  // Only the waves of the code in [countedCodeStart, countedCodeEnd) count: a host names its own shaders there, so
  // that the driver's copies of its data, which grow with the data, do not count against it.
  u64 workLimit = u64{1} << 22;
  u64 countedCodeStart = 0;
  u64 countedCodeEnd = ~u64{0};
  u64 work = 0;  // of the submission that runs
  Statistics statistics;
  Timeline timeline;  // Of the dispatch or draw that is running.
};

}  // namespace qor::gpu
