// Making the pipeline manager's tables and rings, and its share of the initial state and the preambles.
#include "driver/hwl/pipeline/pipeline_manager.h"

#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"

namespace qor {

using namespace pm4;

HResult HwlPipelineManager::Init() { return cache_.Init(); }

void HwlPipelineManager::ReemitAll() { EmitStageRegisters(); }

void HwlPipelineManager::EmitStageRegisters() {
  HwlCmdBuffer& stream = device_.Commands();
  stream.SetContextReg(ContextReg::StageEnables, registers_.stageEnables);
  stream.SetContextReg(ContextReg::StageConfig, registers_.stageConfig);
  if (device_.Settings().oldPacketSet) {
    stream.SetContextReg(ContextReg::PrimitiveGrouping, registers_.primitiveGrouping);
    stream.SetContextReg(ContextReg::HullConfig, registers_.hullConfig);
  } else {
    stream.SetShReg(ShReg::VertexLateAllocation, registers_.lateAllocation);
  }
  WritePrimitiveState();
}

void HwlPipelineManager::WritePrimitiveState() {
  HwlCmdBuffer& stream = device_.Commands();
  if (device_.Settings().oldPacketSet) return stream.SetConfigReg(config::kPrimitiveType, registers_.primitiveType);
  stream.WritePrimitiveState(registers_.primitiveType, registers_.primitiveGrouping, registers_.hullConfig);
}

void HwlPipelineManager::AddGraphicsReferences(CmdStream&) {}
void HwlPipelineManager::AddComputeReferences(CmdStream&) {}
void HwlPipelineManager::ReleaseRings() {}

}  // namespace qor
