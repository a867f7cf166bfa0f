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

class HwlStreamOutState;

class ComputeInstance;
class DomainInstance;
class GeometryInstance;
class HullInstance;
class HwlDevice;
class HwlFetchSubroutine;
class PixelInstance;
class ShaderObject;
class VertexInstance;

// The work that the data of the last commit was written for. What a draw reads and what a dispatch reads fail apart.
enum class StageWork : u32 { Draws = 1u << 0, Dispatches = 1u << 1 };
QOR_FLAGS(StageWork)

constexpr StageWork WorkOf(StageCode stage) {
  return stage == StageCode::Compute ? StageWork::Dispatches : StageWork::Draws;
}

// What the next commit must write again.
enum class PipelineDirty : u32 {
  FetchSubroutine = 1 << 0,
  Vertex = 1 << 1,
  Hull = 1 << 2,
  Domain = 1 << 3,
  Geometry = 1 << 4,
  Pixel = 1 << 5,
  Compute = 1 << 6,
  PixelInputs = 1 << 7,
  TessellationConstants = 1 << 8,
  VertexResourceTable = 1 << 9,
  HullResourceTable = 1 << 10,
  DomainResourceTable = 1 << 11,
  GeometryResourceTable = 1 << 12,
  PixelResourceTable = 1 << 13,
  ComputeResourceTable = 1 << 14,
  SampleData = 1 << 15,
  Topology = 1 << 16,
};
QOR_FLAGS(PipelineDirty)

// The dwords of the layout of a group's patches, which the hull and domain programs read.
inline constexpr u32 kTessConstantCount = 10;

// The instance that each stage asks the cache for: the configuration that its shader is compiled for.
struct StageKeys {
  bool operator==(const StageKeys&) const = default;

  InstanceKey vertex, hull, domain, geometry, pixel;
};

class HwlPipelineManager {
 public:
  static constexpr StreamRoom kPrimitiveStateRoom{{4}};
  // Two for each of the four device-wide tables and the six rings.
  static constexpr u32 kReferenceEntries = 2 * (4 + 6);
  // The stage's sample data holds a record for each view slot, then one for the rasterizer's samples.
  static constexpr u32 kRasterizerSampleSlot = 128;

  explicit HwlPipelineManager(HwlDevice& device);
  ~HwlPipelineManager();

  HResult Init();
  void ReemitAll();
  void WritePrimitiveState();
  void AddGraphicsReferences();
  void AddComputeReferences(CmdStream& stream);
  void ReleaseRings();
  ShaderRingSet& Rings() { return *rings_; }

  // The draw-time commit of the stages' programs and registers, then of their bindings.
  void Commit();
  // False when the last commit left the draw without a program to run, or without the data that its stages read:
  // the draw is then not written.
  bool CanDraw() const { return canDraw_ && !UploadFailed(StageWork::Draws); }
  // False while the bound compute shader has no program to run, or the data that it reads could not be written.
  bool CanDispatch() const { return cs_ != nullptr && !UploadFailed(StageWork::Dispatches); }
  // Whether the last commit could not write some data that this work reads: a buffer that could not be made or mapped,
  // a ring or a table without memory.
  bool UploadFailed(StageWork work) const { return failedWork_.Has(work); }
  // Whether a shader is bound whose instance has no program: it was never compiled, or its compile failed. A stage
  // with no shader bound lacks nothing.
  bool LacksGraphicsProgram() const { return lacksGraphicsProgram_; }
  bool LacksComputeProgram() const { return shaders_[ToUnderlying(StageCode::Compute)] && !cs_; }
  // The compute program of the last commit; null before one.
  ComputeInstance* BoundComputeProgram() const { return cs_; }
  // Whether the hull program would read beyond the patches that the topology makes: they hold fewer control points
  // than it takes, or the topology makes none.
  bool ReadsPastThePatches() const { return readsPastThePatches_; }
  // Of the programs that the last commit made for the draw from the bound ones, the pixel program's export variant and
  // the vertex fetch subroutine: Ok, or why one of them could not be made.
  HResult DrawTimeProgramsResult() const { return drawTimePrograms_; }
  // Only the tables and user data, for draws between which nothing else changed.
  void CommitBindings(bool cheap);
  // Of the bound geometry program's stream output to `target`; 0 when it writes none there.
  u32 StreamOutStrideWord(u32 target) const;
  // The stream-output state of the bound geometry shader; null without one.
  const HwlStreamOutState* BoundStreamOut() const;
  // Whether the program before the rasteriser chooses each primitive's viewport.
  bool WritesViewportIndex() const;
  bool HasTessellation() const { return mode_.Has(StageMode::Tessellation); }
  bool HasGeometry() const { return mode_.Has(StageMode::Geometry); }
  // Of the bound pixel program: four bits for each colour target that it exports; whether its fragments must finish
  // in order; whether it clips linear attributes.
  u32 PixelExportWord() const;
  bool PixelKeepsOrder() const;
  bool PixelClipsLinearAttributes() const;
  // The OR of the feature words of the bound graphics instances.
  u64 GetStageFeatureMask() const;
  // The compute-UAV slots that the bound compute program writes.
  u64 GetComputeUavMask() const;

  HwlStateObjectCache& Cache() { return cache_; }
  // The compute program is bound again at the next commit, as after a change of the compute shader.
  void MarkComputeChanged() { dirty_.Set(PipelineDirty::Compute); }
  // An instance or a fetch subroutine that goes is no longer bound.
  void ForgetInstance(const ShaderInstance& instance);
  // Nor is a shader that goes, nor what the last commit made of it: the next commit looks its stage up afresh.
  void ForgetShader(const ShaderObject& shader, StageCode stage);
  void ForgetFetchSubroutine(const HwlFetchSubroutine& fetch);
  // The tessellation mode that hull and domain instances are made for.
  u32 HullMode() const { return onChipMode_; }
  // A stage's pool of one of its tables; null when the device or the stage has no such table.
  GpuMemPool* StagePool(StageCode stage, TableType type);
  const GpuMemPool& DevicePool(TableType type) const { return *deviceTables_[ToUnderlying(type) - kFirstDevicePool]; }
  // An instance has put its literal constants into `slot` of its stage's constant buffers.
  void MarkConstantSlotBound(StageCode stage, u32 slot) { MarkSlotChanged(stage, TableType::ConstantBuffers, slot); }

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
  u8 GetPsOutputMask() const { return PsOutputMask(PixelExportWord()); }

  // internal_buffers.cpp: what the manager binds into the stages itself.
  // The pixel shader of draws that bind none.
  HResult EnsureDefaultPs();
  // Null until a shader of the application has been made, or when making it failed.
  ShaderObject* DefaultPs() const { return defaultPs_.get(); }
  // What a shader needs of the manager before it can be drawn with.
  HResult PrepareShader(const ShaderObject& shader, StageCode stage);
  HResult EnsureSamplePositions();
  HResult EnsureStageData(StageCode stage);
  // Of the view in `slot` of the stage: its sample count, and where its pattern's block lies in the positions.
  void RecordSampleData(StageCode stage, u32 slot, u32 samples, u32 patternOffset);
  // {samples, pattern offset} as the stage's shaders read them for `slot`.
  std::array<u32, 2> SampleRecord(StageCode stage, u32 slot) const;
  void UploadStageSampleData(StageCode stage);
  void BindStageConstantBuffer(StageCode stage, u32 slot, GpuLocation buffer, u32 size);
  void ReleaseBuffers();

  // The device's binding operations tell which slots of a stage's tables changed; the next commit writes them.
  void MarkSlotChanged(StageCode stage, TableType type, u32 slot);
  void MarkAllSlotsChanged(StageCode stage, TableType type);
  // A view whose samples the stage's shaders read through its fragment mask is bound at `slot`: the mask table's pair
  // of slots is written at the next commit.
  void MarkFragmentMaskSlotChanged(StageCode stage, u32 slot);
  void MarkStreamOutputChanged() { DeviceSlots(TableType::StreamOutBuffers) = ~u64{0}; }
  const TableMasks& ChangedSlots(StageCode stage) const { return stageSlots_[ToUnderlying(stage)]; }
  bool StageChanged(StageCode stage) const { return changedStages_.test(ToUnderlying(stage)); }
  // The threads of one group of the bound compute program; 0 without one.
  u32 ComputeThreadsPerGroup() const;

 private:
  // pipeline_manager.cpp: the stages of the draw and the instances that run them.
  void CollectStages();
  void ComputeStageConfig();
  void ComputeOnChipGeometry();
  void ComputeDirty();
  // False when a stage that the draw needs has no program.
  bool LookupInstances();
  void CommitVertex();
  void CommitHull();
  void CommitPixel();
  void CommitCompute();
  // False when a table that the stage reads could not be placed.
  bool UpdateStage(StageCode stage, const ShaderInstance& instance);
  void UpdateDevicePools();
  void RebindAll();
  u64& DeviceSlots(TableType type) { return deviceSlots_[ToUnderlying(type) - kFirstDevicePool]; }
  // The last stage whose outputs the rasteriser or the geometry shader reads.
  const ShaderInstance* LastVertexStage() const;
  TessellationFacts TessellationFactsOf() const;
  // The control points that each patch holds in shared memory: as many as the topology makes, or, where it makes
  // fewer than the hull program takes and the draws are dropped, as many as that.
  u32 PatchControlPoints(u32 hullPoints) const { return std::max(primitive_.controlPoints, hullPoints); }

  // stage_registers.cpp
  void UpdateStageEnable();
  void ComputeVgtConfig();
  void ComputeTessellationConfig();
  void ComputeVertexWaveLimit();
  void CommitGeometry();
  void WriteGeometryRings();
  void BuildPixelInputs();
  void EmitStageRegisters();
  void InvalidateStageTables();

  // internal_buffers.cpp
  void UploadStageData();
  void BuildTessConstants();
  void WriteStageResourceTable(StageCode stage, PipelineDirty dirtyBit);
  void FailUpload(PipelineDirty retry, Flags<StageWork> work);
  void UpdateScratchRings();
  void ReserveStreamSpace();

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
  Flags<PipelineDirty> dirty_ = Flags<PipelineDirty>::FromBits(~0u);

  // The bound shaders of the draw, with the default pixel shader in place of none, and their instances.
  std::array<ShaderObject*, kStageCodeCount> shaders_{};
  StageKeys keys_, previousKeys_;
  VertexInstance* vs_ = nullptr;
  HullInstance* hs_ = nullptr;
  DomainInstance* ds_ = nullptr;
  GeometryInstance* gs_ = nullptr;
  PixelInstance* ps_ = nullptr;
  ComputeInstance* cs_ = nullptr;
  HwlFetchSubroutine* fetch_ = nullptr;
  std::array<u32, kStageCodeCount> scratchDwords_{};
  u64 featureWord_ = 0;
  u64 computeFeatureWord_ = 0;
  bool canDraw_ = false;
  bool lacksGraphicsProgram_ = false;
  bool readsPastThePatches_ = false;
  Flags<StageWork> failedWork_;  // whose data the last commit could not write
  HResult drawTimePrograms_ = HResult::Ok;
  Flags<PipelineDirty> failedUploads_;  // written again at the next commit

  // One vector of the stage's sample data, which the compiler's sample queries read from x and y.
  struct StageSampleRecord {
    u32 sampleCount;
    u32 patternOffset;  // in positions, from the start of the sample-position table
    std::array<u32, 2> unread;
  };
  static_assert(sizeof(StageSampleRecord) == 16);
  struct StageData {
    std::array<StageSampleRecord, kRasterizerSampleSlot + 1> records{};
    AllocationPtr buffer;
    AllocationPtr resourceTable;
    bool dirty = false;
    bool positionsBound = false;
  };
  std::array<StageData, kStageCodeCount> stageData_;
  AllocationPtr samplePositions_;
  AllocationPtr tessBuffer_;
  std::array<u32, kTessConstantCount> tessConstants_{};

  static constexpr u32 kFirstDevicePool = ToUnderlying(TableType::Rings);
  // Which stages' tables changed, and which of their slots; the device's tables' slots.
  std::bitset<kStageCodeCount> changedStages_;
  std::array<TableMasks, kStageCodeCount> stageSlots_{};
  std::array<u64, 4> deviceSlots_{};
  std::optional<ShaderRingSet> rings_;
  HwlStateObjectCache cache_;
  std::array<std::optional<GpuMemPool>, 4> deviceTables_;
  std::array<std::optional<GpuMemPoolSet>, kStageCodeCount> stageTables_;  // of the stages that the device has
  // Goes before the cache, whose instances it has.
  Owned<ShaderObject> defaultPs_;
};

}  // namespace qor
