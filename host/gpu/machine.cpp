// The state of a GPU that has just been powered on.
#include "host/gpu/machine.h"

#include <algorithm>

#include "driver/formats/chip_config.h"
#include "host/gpu/tile_tables.h"

namespace qor::gpu {

constexpr u32 kGlobalDataShareDwords = 0x4000;

Machine::Machine(u32 family, u32 revision)
    : generation(GenerationOf(family, revision)),
      tiling(std::make_unique<Tiling>(family, revision)),
      tileModes(TileTablesFor(family, revision).tileModes),
      globalDataShare(kGlobalDataShareDwords, kJunk),
      counters(generation) {
  if (const ChipConfig* config = FindChipConfig({ChipFamily(family), revision})) {
    counters.SetShape(config->engineCount, config->arraysPerEngine);
    computeUnits = std::max(1u, config->engineCount * config->arraysPerEngine * config->unitsPerArray);
  }
}

Machine::~Machine() = default;

void Machine::FinishWork() {
  // The driver's own work, whose waves the work limit does not count, is not timed either: its copies of a job's
  // data take as many waves as the data is long.
  if (timeline.HasSteps()) statistics.work.push_back(timeline.Run(generation, computeUnits));
  timeline.Clear();
}

}  // namespace qor::gpu
