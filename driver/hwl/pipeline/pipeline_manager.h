// Turns the shaders that are bound to the six stages into hardware programs, with the registers that connect them and
// the tables and rings that they read.
#pragma once

#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/pipeline/state_object_cache.h"

namespace qor {

class HwlDevice;

class HwlPipelineManager {
 public:
  static constexpr StreamRoom kPrimitiveStateRoom{{4}};
  // Two for each table and ring that there can be.
  static constexpr u32 kReferenceEntries = 2 * (6 * 5 + 4 + 6);

  explicit HwlPipelineManager(HwlDevice& device) : device_(device) {}

  HResult Init();
  void ReemitAll();
  void WritePrimitiveState();
  void AddGraphicsReferences(CmdStream& stream);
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

  HwlDevice& device_;
  StageRegisters registers_;
  HwlStateObjectCache cache_;
};

}  // namespace qor
