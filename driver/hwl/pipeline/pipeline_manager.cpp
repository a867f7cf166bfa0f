// Making the pipeline manager's tables and rings, and its share of the initial state and the preambles.
#include "driver/hwl/pipeline/pipeline_manager.h"

#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/tables/descriptor_reference.h"

namespace qor {
namespace {

using namespace pm4;

TableType LastTableOf(StageCode stage) {
  if (stage == StageCode::Pixel || stage == StageCode::Compute) return TableType::Uavs;
  return stage == StageCode::Vertex ? TableType::VertexBuffers : TableType::Samplers;
}

}  // namespace

HResult HwlPipelineManager::Init() {
  const TableServices services{device_.Commands(), device_.ResourceTable(), device_.AllocationRing()};
  rings_.emplace(services.stream, services.table);
  QOR_TRY(cache_.Init());
  for (u32 type = ToUnderlying(TableType::Rings); auto& pool : deviceTables_) {
    pool.emplace(services, TableKind{TableType(type++)});
  }
  for (StageCode stage : kStagesInPipelineOrder) {
    if (!device_.HasStage(stage)) continue;
    stageTables_[ToUnderlying(stage)].emplace(services, stage, ToUnderlying(LastTableOf(stage)) + 1);
  }
  return HResult::Ok;
}

void HwlPipelineManager::ReemitAll() {
  EmitStageRegisters();
  for (auto& pool : deviceTables_) pool->MarkDirty();
  InvalidateStageTables();
  rings_->RewriteAll();
}

// A stage without a program references its tables when it next gets one.
void HwlPipelineManager::InvalidateStageTables() {
  for (auto& tables : stageTables_) {
    if (tables) tables->MarkAllDirty();
  }
}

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

void HwlPipelineManager::AddGraphicsReferences() {
  InvalidateStageTables();
  for (auto& pool : deviceTables_) pool->ReferenceInStream();
  rings_->ReferenceAll();
}

void HwlPipelineManager::AddComputeReferences(CmdStream& stream) {
  if (auto& tables = stageTables_[ToUnderlying(StageCode::Compute)]) tables->MarkAllDirty();
  for (const auto& pool : deviceTables_)
    ReferenceDescriptor(stream, {pool->Block().allocation, pool->Block().offset}, 0);
  if (!rings_->computeScratch) return;
  ReferenceDescriptor(stream, {rings_->computeScratch->Allocation()}, ToUnderlying(RingKind::ComputeScratch));
}

void HwlPipelineManager::ReleaseRings() { rings_->ReleaseAll(); }

}  // namespace qor
