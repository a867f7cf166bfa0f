// Turns the shaders that are bound to the six stages into hardware programs, with the registers that connect them and
// the tables and rings that they read.
#pragma once

#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/pipeline/state_object_cache.h"
#include "driver/hwl/tables/gpu_mem_pool.h"
#include "driver/hwl/tables/shader_rings.h"

namespace qor {

class HwlDevice;

class HwlPipelineManager {
 public:
  static constexpr StreamRoom kPrimitiveStateRoom{{4}};
  // Two for each of the four device-wide tables and the six rings.
  static constexpr u32 kReferenceEntries = 2 * (4 + 6);

  explicit HwlPipelineManager(HwlDevice& device) : device_(device) {}

  HResult Init();
  void ReemitAll();
  void WritePrimitiveState();
  void AddGraphicsReferences();
  void AddComputeReferences(CmdStream& stream);
  void ReleaseRings();

 private:
  struct StageRegisters {
    u32 stageEnables = 0;
    u32 stageConfig = 0;
    u32 primitiveType = 0;
    u32 primitiveGrouping = 0;
    u32 hullConfig = 0;
    u32 lateAllocation = 0;
  };

  void EmitStageRegisters();
  void InvalidateStageTables();

  HwlDevice& device_;
  StageRegisters registers_;
  std::optional<ShaderRingSet> rings_;
  HwlStateObjectCache cache_;
  std::array<std::optional<GpuMemPool>, 4> deviceTables_;
  std::array<std::optional<GpuMemPoolSet>, kStageCodeCount> stageTables_;  // of the stages that the device has
};

}  // namespace qor
