// Making the pipeline manager's tables and rings, and its share of the initial state and the preambles.
#include "driver/hwl/pipeline/pipeline_manager.h"

#include "driver/front/ddi_device.h"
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

// The hardware programs of the bound shaders are the shader instances' to give; until a stage has them, a draw that
// needs one is not written.
void HwlPipelineManager::Commit() {
  const BindingState& bindings = device_.Bindings();
  // Without a vertex program the GPU would run whatever lies at address 0.
  canDraw_ = bindings.Stage(StageCode::Vertex).shader != nullptr;
  for (StageCode stage : kStagesInPipelineOrder) {
    if (stage == StageCode::Compute || !bindings.Stage(stage).shader) continue;
    canDraw_ = false;
    return ReportNotImplemented(device_.Device());
  }
  EmitStageRegisters();
  CommitBindings(false);
}

void HwlPipelineManager::CommitBindings(bool /*cheap*/) {
  changedStages_.reset();
  stageSlots_ = {};
  deviceSlots_ = {};
}

u32 HwlPipelineManager::StreamOutStrideWord(u32 /*target*/) const { return 0; }

bool HwlPipelineManager::WritesViewportIndex() const { return false; }

u32 HwlPipelineManager::PixelExportWord() const { return 0; }

bool HwlPipelineManager::PixelKeepsOrder() const { return false; }

bool HwlPipelineManager::PixelClipsLinearAttributes() const { return false; }

// A bit of a view mask covers two slots.
void HwlPipelineManager::MarkSlotChanged(StageCode stage, TableType type, u32 slot) {
  changedStages_.set(ToUnderlying(stage));
  const u32 bit = type == TableType::Views ? slot / 2 : slot;
  stageSlots_[ToUnderlying(stage)][ToUnderlying(type)] |= u64{1} << (bit % 64);
}

void HwlPipelineManager::MarkAllSlotsChanged(StageCode stage, TableType type) {
  changedStages_.set(ToUnderlying(stage));
  stageSlots_[ToUnderlying(stage)][ToUnderlying(type)] = ~u64{0};
}

GpuMemPool* HwlPipelineManager::StagePool(StageCode stage, TableType type) {
  std::optional<GpuMemPoolSet>& tables = stageTables_[ToUnderlying(stage)];
  return tables ? tables->Find(type) : nullptr;
}

}  // namespace qor
