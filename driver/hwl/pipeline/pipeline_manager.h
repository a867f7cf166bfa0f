// Turns the shaders that are bound to the six stages into hardware programs, with the registers that connect them and
// the tables and rings that they read.
#pragma once

#include <bitset>

#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/pipeline/stage_registers.h"
#include "driver/hwl/pipeline/state_object_cache.h"
#include "driver/hwl/tables/gpu_mem_pool.h"
#include "driver/hwl/tables/shader_rings.h"
#include "driver/pm4/register_fields.h"

namespace qor {

class HwlDevice;

class HwlPipelineManager {
 public:
  static constexpr StreamRoom kPrimitiveStateRoom{{4}};
  // Two for each of the four device-wide tables and the six rings.
  static constexpr u32 kReferenceEntries = 2 * (4 + 6);

  explicit HwlPipelineManager(HwlDevice& device) : device_(device), cache_(device) {}

  HResult Init();
  void ReemitAll();
  void WritePrimitiveState();
  void AddGraphicsReferences();
  void AddComputeReferences(CmdStream& stream);
  void ReleaseRings();

  // The draw-time commit of the stages' programs and registers, then of their bindings.
  void Commit();
  // False when the last commit left the draw without a program to run: the draw is then not written.
  bool CanDraw() const { return canDraw_; }
  // Only the tables and user data, for draws between which nothing else changed.
  void CommitBindings(bool cheap);
  // Of the bound geometry program's stream output to `target`; 0 when it writes none there.
  u32 StreamOutStrideWord(u32 target) const;
  // Whether the program before the rasteriser chooses each primitive's viewport.
  bool WritesViewportIndex() const;
  bool HasTessellation() const { return mode_.Has(StageMode::Tessellation); }
  // Of the bound pixel program: four bits for each colour target that it exports; whether its fragments must finish
  // in order; whether it clips linear attributes.
  u32 PixelExportWord() const;
  bool PixelKeepsOrder() const;
  bool PixelClipsLinearAttributes() const;

  HwlStateObjectCache& Cache() { return cache_; }
  // The tessellation mode that hull and domain instances are made for.
  u32 HullMode() const { return hullMode_; }
  // A stage's pool of one of its tables; null when the device or the stage has no such table.
  GpuMemPool* StagePool(StageCode stage, TableType type);
  const GpuMemPool& DevicePool(TableType type) const { return *deviceTables_[ToUnderlying(type) - kFirstDevicePool]; }
  // An instance has put its literal constants into `slot` of its stage's constant buffers.
  void MarkConstantSlotBound(StageCode stage, u32 slot) { constantSlots_[ToUnderlying(stage)] |= 1u << slot; }

  // stage_registers.cpp: the registers that connect the stages, and what the draws need of them.
  void SetPrimitiveTopology(u32 code);
  const PrimitiveShape& Primitive() const { return primitive_; }
  // A draw's flags: it is driven by stream output, it has two or more instances, and its primitive-reset bit.
  void UpdateVgtConfig(const VgtDrawFlags& flags);
  void WriteVgtConfigIfChanged(bool streamDriven, bool instanced, bool resets);
  // The user-data registers of the vertex stage's base vertex and, in the next, its start instance.
  pm4::ShReg BaseVertexRegister() const { return baseVertexRegister_; }
  u32 PrimitivesPerGroup() const { return pm4::primitive_grouping::kLastPrimitive.Get(registers_.vgtConfig) + 1; }
  bool SwitchesAtEndOfDraw() const { return pm4::primitive_grouping::kSwitchAtEndOfDraw.Get(registers_.vgtConfig); }
  bool SwitchesAtEndOfInstance() const {
    return pm4::primitive_grouping::kSwitchAtEndOfInstance.Get(registers_.vgtConfig);
  }
  const StageRegisterValues& Registers() const { return registers_; }

  // internal_buffers.cpp: what the manager binds into the stages itself.
  HResult EnsureSamplePositions();
  HResult EnsureStageData(StageCode stage);
  // Of the view in `slot` of the stage: its sample count, and where its pattern's block lies in the positions.
  void RecordSampleData(StageCode stage, u32 slot, u32 samples, u32 patternOffset);
  void UploadStageSampleData(StageCode stage);
  void BindStageConstantBuffer(StageCode stage, u32 slot, GpuLocation buffer, u32 size);
  void ReleaseBuffers();

  // The device's binding operations tell which slots of a stage's tables changed; the next commit writes them.
  void MarkSlotChanged(StageCode stage, TableType type, u32 slot);
  void MarkAllSlotsChanged(StageCode stage, TableType type);
  void MarkStreamOutputChanged() {
    deviceSlots_[ToUnderlying(TableType::StreamOutBuffers) - kFirstDevicePool] = ~u64{0};
  }
  const TableMasks& ChangedSlots(StageCode stage) const { return stageSlots_[ToUnderlying(stage)]; }
  bool StageChanged(StageCode stage) const { return changedStages_.test(ToUnderlying(stage)); }
  // The threads of one group of the bound compute program; 0 without one.
  u32 ComputeThreadsPerGroup() const { return computeThreads_; }

 private:
  void EmitStageRegisters();
  void InvalidateStageTables();

  HwlDevice& device_;
  StageRegisterValues registers_;
  Flags<StageMode> mode_, previousMode_;
  VertexStage vertexStage_ = VertexStage::Alone;
  u32 onChipMode_ = 0;
  u32 groupSize_ = 0;
  OnChipGsResult onChipGs_;
  PrimitiveShape primitive_;
  VgtDrawFlags lastDraw_;
  pm4::ShReg baseVertexRegister_ = pm4::UserDataReg(pm4::HwStage::Vertex);
  u32 computeThreads_ = 0;
  static constexpr u32 kSampleDataDirty = 0x8000;
  u32 dirty_ = ~0u;
  struct StageData {
    std::array<std::array<u32, 4>, 129> records{};
    AllocationPtr buffer;
    bool dirty = false;
    bool positionsBound = false;
  };
  std::array<StageData, kStageCodeCount> stageData_;
  AllocationPtr samplePositions_;
  bool canDraw_ = false;
  static constexpr u32 kFirstDevicePool = ToUnderlying(TableType::Rings);
  std::bitset<kStageCodeCount> changedStages_;
  std::array<TableMasks, kStageCodeCount> stageSlots_{};
  std::array<u64, 4> deviceSlots_{};
  std::optional<ShaderRingSet> rings_;
  HwlStateObjectCache cache_;
  std::array<std::optional<GpuMemPool>, 4> deviceTables_;
  std::array<std::optional<GpuMemPoolSet>, kStageCodeCount> stageTables_;  // of the stages that the device has
  std::array<u32, kStageCodeCount> constantSlots_{};
  u32 hullMode_ = 0;
};

}  // namespace qor
