// The shaders bound to the stages, the stage configuration that they make, the instances that run them, and the
// tables and rings of the stages with their share of the initial state and the preambles.
#include "driver/hwl/pipeline/pipeline_manager.h"

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/shader/fetch_subroutine.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/hwl/shader/instances.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/hwl/tables/descriptor_reference.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;
using enum PipelineDirty;

TableType LastTableOf(StageCode stage) {
  if (stage == StageCode::Pixel || stage == StageCode::Compute) return TableType::FragmentMasks;
  return stage == StageCode::Vertex ? TableType::VertexBuffers : TableType::Samplers;
}

// What a stage's shader, its tables and its bindings are called in the change bits.
struct StageBits {
  StageCode stage;
  PipelineDirty shader;
  PipelineDirty resourceTable;
};
constexpr StageBits kStageBits[] = {
    {StageCode::Vertex, Vertex, VertexResourceTable}, {StageCode::Hull, Hull, HullResourceTable},
    {StageCode::Domain, Domain, DomainResourceTable}, {StageCode::Geometry, Geometry, GeometryResourceTable},
    {StageCode::Pixel, Pixel, PixelResourceTable},    {StageCode::Compute, Compute, ComputeResourceTable},
};

// The hull key's variant: a hull instance always runs before the tessellator.
constexpr u32 kHullTessellates = 1;
// The pixel shader's inputs need the primitive id; the last stage before the rasteriser must pass it.
constexpr u32 kPixelKeyPrimitiveId = 1 << 0;
// The rasterizer's switches that make lines quads, and antialiased ones.
constexpr BitField kQuadLines{5}, kAntialiasedLines{4};

bool DrawsLines(u32 topology) {
  constexpr u32 kLineList = 2, kLineStrip = 3;
  return topology == kLineList || topology == kLineStrip;
}

}  // namespace

HwlPipelineManager::HwlPipelineManager(HwlDevice& device) : device_(device), cache_(device) {}

HwlPipelineManager::~HwlPipelineManager() = default;

// Until the first commit has written everything, every table, slot and stage counts as changed.
HResult HwlPipelineManager::Init() {
  const SettingsBlock& settings = device_.Settings();
  onChipMode_ = settings.tessellationBufferCount == 0 ? 0 : settings.onChipTessellationLimit != 0 ? 1 : 2;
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
  dirty_ = Flags<PipelineDirty>::FromBits(~0u);
  changedStages_.set();
  for (TableMasks& masks : stageSlots_) masks.fill(~u64{0});
  deviceSlots_.fill(~u64{0});
  return HResult::Ok;
}

void HwlPipelineManager::ForgetInstance(const ShaderInstance& instance) {
  const auto forget = [&](auto*& bound) {
    if (bound == &instance) bound = nullptr;
  };
  forget(vs_), forget(hs_), forget(ds_), forget(gs_), forget(ps_), forget(cs_);
  if (fetch_ && &fetch_->Instance() == &instance) fetch_ = nullptr;
}

void HwlPipelineManager::ForgetShader(const ShaderObject& shader, StageCode stage) {
  ShaderObject*& bound = shaders_[ToUnderlying(stage)];
  if (bound == &shader) bound = nullptr;
  for (InstanceKey* key : {&previousKeys_.vertex, &previousKeys_.hull, &previousKeys_.domain, &previousKeys_.geometry,
                           &previousKeys_.pixel}) {
    if (key->shader == &shader) *key = {};
  }
}

void HwlPipelineManager::ForgetFetchSubroutine(const HwlFetchSubroutine& fetch) {
  if (fetch_ == &fetch) fetch_ = nullptr;
}

// -- The stages of the draw

void HwlPipelineManager::CollectStages() {
  const BindingState& bindings = device_.Bindings();
  for (u32 stage = 0; stage < kStageCodeCount; ++stage) shaders_[stage] = bindings.stages[stage].shader;
  ShaderObject*& pixel = shaders_[ToUnderlying(StageCode::Pixel)];
  if (!pixel && shaders_[ToUnderlying(StageCode::Vertex)] && Succeeded(EnsureDefaultPs())) pixel = DefaultPs();

  const auto* vs = shaders_[ToUnderlying(StageCode::Vertex)];
  const auto* gs = static_cast<HwlGeometryShader*>(shaders_[ToUnderlying(StageCode::Geometry)]);
  const bool geometry = vs && gs && (!gs->Program().empty() || !gs->HasStreamOutput());
  const bool tessellation = vs && shaders_[ToUnderlying(StageCode::Hull)] && shaders_[ToUnderlying(StageCode::Domain)];
  mode_ = {};
  mode_.Set(StageMode::Geometry, geometry);
  mode_.Set(StageMode::Tessellation, tessellation);
  mode_.Set(StageMode::StreamOutput, gs && gs->HasStreamOutput());
  if (!geometry && vs && pixel) {
    const PixelInstance* instance = static_cast<HwlPixelShader*>(pixel)->GetDefaultInstance();
    mode_.Set(StageMode::PixelWord639, instance && instance->Output().declaresPrimitiveId);
  }
  if (const RasterizerState* rasterizer = bindings.rasterizerState) {
    const RasterizerRecord& desc = rasterizer->Desc();
    const bool quads = kQuadLines.Get(desc.switches) && !kAntialiasedLines.Get(desc.switches);
    mode_.Set(StageMode::WideLines,
              quads && (desc.fillMode == ddi::FillMode::Wireframe || DrawsLines(bindings.primitiveTopology)));
  }
}

// The keys of the instances that the stages need, and where the vertex shader runs.
void HwlPipelineManager::ComputeStageConfig() {
  const bool geometry = mode_.Has(StageMode::Geometry), tessellation = mode_.Has(StageMode::Tessellation);
  keys_ = {};
  keys_.vertex.shader = shaders_[ToUnderlying(StageCode::Vertex)];
  keys_.pixel.shader = shaders_[ToUnderlying(StageCode::Pixel)];
  if (geometry) keys_.geometry.shader = shaders_[ToUnderlying(StageCode::Geometry)];
  if (tessellation) {
    keys_.hull = {.shader = shaders_[ToUnderlying(StageCode::Hull)],
                  .variant = kHullTessellates,
                  .flags = kHullKeyMode(onChipMode_)};
    keys_.domain = {.shader = shaders_[ToUnderlying(StageCode::Domain)],
                    .variant = ToUnderlying(geometry ? DomainVariant::Export : DomainVariant::Vertex),
                    .flags = kDomainKeyMode(onChipMode_)};
    vertexStage_ = VertexStage::BeforeTessellation;
  } else {
    vertexStage_ = geometry ? VertexStage::BeforeGeometry : VertexStage::Alone;
  }
  keys_.vertex.variant = ToUnderlying(vertexStage_);
  if (mode_.Has(StageMode::PixelWord639)) keys_.pixel.variant |= kPixelKeyPrimitiveId;
  if (mode_.Has(StageMode::WideLines)) keys_.pixel.variant |= kPixelKeyCompanion;

  // The last stage before the rasteriser passes the primitive id and writes the stream output.
  const u32 lastStageFlags = (mode_.Has(StageMode::PixelWord639) ? kKeyPrimitiveId : 0) |
                             (mode_.Has(StageMode::StreamOutput) ? kKeyStreamOutput : 0);
  const HwlStreamOutState* streamOut =
      mode_.Has(StageMode::StreamOutput)
          ? static_cast<const HwlGeometryShader*>(shaders_[ToUnderlying(StageCode::Geometry)])->StreamOut()
          : nullptr;
  if (tessellation && keys_.domain.variant == ToUnderlying(DomainVariant::Vertex)) {
    keys_.domain.flags |= lastStageFlags;
    keys_.domain.streamOut = streamOut;
  } else if (vertexStage_ == VertexStage::Alone) {
    keys_.vertex.flags |= lastStageFlags;
    keys_.vertex.streamOut = streamOut;
  }
  if (geometry) ComputeOnChipGeometry();
  if (tessellation && kHullKeyMode.Get(keys_.hull.flags) == 1 &&
      ComputePatchesPerGroup(TessellationFactsOf(), 1, device_.Settings()) == 0) {
    kHullKeyMode.Set(keys_.hull.flags, 0);
    kDomainKeyMode.Set(keys_.domain.flags, 0);
  }
}

// A geometry shader keeps its rings on chip when the settings allow it and a group of its primitives fits.
void HwlPipelineManager::ComputeOnChipGeometry() {
  const SettingsBlock& settings = device_.Settings();
  const bool tessellation = mode_.Has(StageMode::Tessellation);
  const bool onChip = !settings.offChipGeometryOnly;
  keys_.geometry.variant = onChip ? 1 : 0;
  if (onChip) {
    if (tessellation) {
      kHullKeyMode.Set(keys_.hull.flags, 1);
      kDomainKeyMode.Set(keys_.domain.flags, 1);
      keys_.domain.flags |= kDomainKeyFlag;
    } else {
      keys_.vertex.flags |= kVertexKeyFlag;
    }
  }
  const auto* geometry = static_cast<const GeometryInstance*>(cache_.Lookup(keys_.geometry));
  const auto* last =
      tessellation ? static_cast<const ShaderInstance*>(cache_.Lookup(keys_.domain)) : cache_.Lookup(keys_.vertex);
  OnChipGsInputs inputs{.onChip = onChip};
  if (geometry && last) {
    const sc::SCGeometryResult& result = geometry->Geometry();
    inputs.vertexBytes = last->Output().vertex.exportRingStride * sizeof(u32);
    for (u32 stream = 0; stream < inputs.streamBytes.size(); ++stream) {
      inputs.streamBytes[stream] = result.streamVertexSizes[stream] * sizeof(u32);
    }
    inputs.maxOutputVertices = result.maxOutputVertices;
    inputs.instances = geometry_instances::kCount.Get(result.instanceCountWord);
  }
  const bool restricted = device_.Device().GetAdapter().Has(AdapterCap::Restricted);
  const GeometryInput input = GeometryInputOf(primitive_, tessellation, restricted);
  inputs.verticesPerPrimitive = input.verticesPerPrimitive;
  inputs.countsEveryVertex = input.countsEveryVertex;
  inputs.adjacency = primitive_.adjacency;
  inputs.budget = device_.AdjustGsLdsSize(settings.onChipGeometryBudget);
  onChipGs_ = ComputeOnChipGs(inputs, settings);
  if (onChipGs_.onChip || !onChip) return;
  keys_.geometry.variant = 0;
  keys_.vertex.flags &= ~kVertexKeyFlag;
  keys_.domain.flags &= ~(kDomainKeyFlag | kDomainKeyMode.Mask());
  kHullKeyMode.Set(keys_.hull.flags, onChipMode_);
  kDomainKeyMode.Set(keys_.domain.flags, onChipMode_);
}

TessellationFacts HwlPipelineManager::TessellationFactsOf() const {
  const auto* vertex = static_cast<const ShaderInstance*>(vs_);
  const auto* hull = static_cast<const ShaderInstance*>(hs_);
  if (!vertex || vertex->Key() != keys_.vertex) vertex = const_cast<HwlStateObjectCache&>(cache_).Lookup(keys_.vertex);
  if (!hull || hull->Key() != keys_.hull) hull = const_cast<HwlStateObjectCache&>(cache_).Lookup(keys_.hull);
  if (!vertex || !hull) return {};
  const sc::SCHullResult& result = hull->Output().hull;
  return {.vertexOutputBytes = vertex->Output().vertex.outputDwords * u32{sizeof(u32)},
          .inputControlPoints = PatchControlPoints(result.inputControlPoints),
          .outputControlPoints = result.outputControlPoints,
          .outputBytesPerControlPoint = result.outputControlPointSize,
          .patchConstants = result.patchConstantCount};
}

void HwlPipelineManager::ComputeDirty() {
  const Flags<DirtyState> device = device_.Bindings().dirty;
  const auto shaderChanged = [&](StageCode stage) { return device.Has(StageDirtyState(stage, StageState::Shader)); };
  Flags<PipelineDirty> dirty = dirty_;
  // A stage whose instance could not be had asks again at every draw.
  dirty.Set(Vertex,
            keys_.vertex != previousKeys_.vertex || shaderChanged(StageCode::Vertex) || (keys_.vertex.shader && !vs_));
  dirty.Set(FetchSubroutine, dirty.HasAny({Vertex, FetchSubroutine}) || device.Has(DirtyState::InputLayout));
  dirty.Set(Hull, keys_.hull != previousKeys_.hull || shaderChanged(StageCode::Hull) || (keys_.hull.shader && !hs_));
  dirty.Set(Domain,
            keys_.domain != previousKeys_.domain || shaderChanged(StageCode::Domain) || (keys_.domain.shader && !ds_));
  dirty.Set(Geometry, keys_.geometry != previousKeys_.geometry || shaderChanged(StageCode::Geometry) ||
                          (keys_.geometry.shader && !gs_));
  const bool pixelKey = keys_.pixel != previousKeys_.pixel || shaderChanged(StageCode::Pixel);
  dirty.Set(Pixel,
            pixelKey || device.HasAny({DirtyState::RenderTargets, DirtyState::Blend}) || (keys_.pixel.shader && !ps_));
  dirty.Set(Compute, dirty.Has(Compute) || shaderChanged(StageCode::Compute) ||
                         (shaders_[ToUnderlying(StageCode::Compute)] && !cs_));

  const Flags<StageMode> stageBits{StageMode::Geometry, StageMode::Tessellation};
  const bool stagesChanged = (mode_ & stageBits) != (previousMode_ & stageBits);
  const PipelineDirty lastVertexStage = mode_.Has(StageMode::Geometry)       ? Geometry
                                        : mode_.Has(StageMode::Tessellation) ? Domain
                                                                             : Vertex;
  dirty.Set(PixelInputs, pixelKey || stagesChanged || dirty.HasAny({lastVertexStage, PixelInputs}));
  if (mode_.Has(StageMode::Tessellation)) {
    // The topology says how many control points a patch holds.
    dirty.Set(TessellationConstants, dirty.HasAny({Vertex, Hull, TessellationConstants}) ||
                                         device.Has(DirtyState::Topology) ||
                                         (stagesChanged && (keys_.domain.flags & kDomainKeyFlag)));
  } else if (mode_.Has(StageMode::Geometry) && primitive_.controlPoints > 0 && dirty.Has(Vertex)) {
    dirty.Set(TessellationConstants);
  }
  bool anyShader = false;
  for (const StageBits& bits : kStageBits) {
    const bool changed = shaderChanged(bits.stage);
    anyShader |= changed;
    // The shader's per-stage resource table carries what its interfaces call.
    if (changed && TranslationFound(shaders_[ToUnderlying(bits.stage)], ShaderInfoFlag::Interface))
      dirty.Set(bits.resourceTable);
  }
  if (anyShader) dirty.Set(SampleData);
  if (device.Has(DirtyState::Topology)) dirty.Set(Topology);

  if (dirty.HasAny({FetchSubroutine, Vertex})) changedStages_.set(ToUnderlying(StageCode::Vertex));
  for (const StageBits& bits : kStageBits) {
    if (dirty.Has(bits.shader)) changedStages_.set(ToUnderlying(bits.stage));
  }
  if (device_.Settings().allStagesAlwaysDirty) {
    dirty = Flags<PipelineDirty>::FromBits(~0u);
    changedStages_.set();
  }
  dirty_ = dirty;
}

bool HwlPipelineManager::LookupInstances() {
  if (dirty_.Has(Vertex)) vs_ = static_cast<VertexInstance*>(cache_.Lookup(keys_.vertex));
  if (dirty_.Has(Hull)) hs_ = static_cast<HullInstance*>(cache_.Lookup(keys_.hull));
  if (dirty_.Has(Domain)) ds_ = static_cast<DomainInstance*>(cache_.Lookup(keys_.domain));
  if (dirty_.Has(Geometry)) gs_ = static_cast<GeometryInstance*>(cache_.Lookup(keys_.geometry));
  if (dirty_.Has(Pixel)) ps_ = static_cast<PixelInstance*>(cache_.Lookup(keys_.pixel));
  drawTimePrograms_ = HResult::Ok;
  if (dirty_.Has(FetchSubroutine)) {
    const ElementLayout* layout = device_.Bindings().inputLayout;
    // Without its subroutine the program would jump to nowhere.
    fetch_ = vs_ && layout && vs_->FetchSubroutineRegister()
                 ? cache_.FindOrCreateFetchSubroutine(*layout, *vs_, &drawTimePrograms_)
                 : nullptr;
  }
  // Only the hardware layer's own shader objects have programs to run.
  auto* compute = dynamic_cast<HwlComputeShader*>(shaders_[ToUnderlying(StageCode::Compute)]);
  cs_ = compute ? compute->GetDefaultInstance() : nullptr;

  // Without a vertex shader nothing is drawn, and the other stages' keys name what the draw would have run.
  lacksGraphicsProgram_ = keys_.vertex.shader && (!vs_ || (keys_.pixel.shader && !ps_) || (keys_.hull.shader && !hs_) ||
                                                  (keys_.domain.shader && !ds_) || (keys_.geometry.shader && !gs_));
  readsPastThePatches_ =
      mode_.Has(StageMode::Tessellation) && hs_ && primitive_.controlPoints < hs_->Hull().inputControlPoints;
  if (!vs_ || !ps_) return false;
  if (vs_->FetchSubroutineRegister() && !fetch_) return false;
  if (mode_.Has(StageMode::Tessellation) && (!hs_ || !ds_ || readsPastThePatches_)) return false;
  return !mode_.Has(StageMode::Geometry) || gs_;
}

// -- The commit

void HwlPipelineManager::Commit() {
  CollectStages();
  ComputeStageConfig();
  ComputeDirty();
  canDraw_ = LookupInstances();
  if (!dirty_.Empty()) {
    if (dirty_.Has(FetchSubroutine) && vs_ && !dirty_.Has(Vertex)) {
      if (fetch_) fetch_->WriteRegisters(*vs_->FetchSubroutineRegister());
      vs_->WriteProgramWord(fetch_);
    }
    if (dirty_.Has(Vertex)) CommitVertex();
    if (dirty_.Has(Hull)) CommitHull();
    if (dirty_.Has(Domain)) {
      if (ds_) ds_->Bind();
      scratchDwords_[ToUnderlying(StageCode::Domain)] = ds_ ? ds_->Output().scratchDwords : 0;
    }
    if (dirty_.Has(Geometry)) CommitGeometry();
    if (dirty_.HasAny({Vertex, Domain, Geometry, Topology})) WriteGeometryRings();
    if (dirty_.Has(Pixel)) CommitPixel();
    if (dirty_.Has(Compute)) CommitCompute();
    if (dirty_.Has(PixelInputs)) BuildPixelInputs();
    UpdateStageEnable();
    EmitStageRegisters();
    UpdateScratchRings();
  }
  if (!dirty_.Empty() || changedStages_.any()) CommitBindings(false);
  previousMode_ = mode_;
  previousKeys_ = keys_;
  // Data that could not be uploaded is tried again at the next commit. A program that could not be made at draw time
  // is asked for again when the dropped draw marks its stage changed.
  dirty_ = std::exchange(failedUploads_, {});
}

void HwlPipelineManager::CommitVertex() {
  scratchDwords_[ToUnderlying(StageCode::Vertex)] = vs_ ? vs_->Output().scratchDwords : 0;
  constexpr HwStage kStageOf[] = {HwStage::Vertex, HwStage::Export, HwStage::Local};
  baseVertexRegister_ = UserDataReg(kStageOf[ToUnderlying(vertexStage_)]);
  if (!vs_) return;
  if (fetch_) fetch_->WriteRegisters(*vs_->FetchSubroutineRegister());
  vs_->BindWith(fetch_);
}

// The hull stage's rings: the tessellation factors and, in an on-chip mode, the buffers of the patches' outputs.
void HwlPipelineManager::CommitHull() {
  scratchDwords_[ToUnderlying(StageCode::Hull)] = hs_ ? hs_->Output().scratchDwords : 0;
  if (!hs_ || !mode_.Has(StageMode::Tessellation)) return;
  const SettingsBlock& settings = device_.Settings();
  hs_->Bind();
  if (rings_->factors && rings_->factors->SizeBasis() < settings.hullRingDwords) {
    rings_->factors->Resize(settings.hullRingDwords);
  }
  const u32 buffers = kHullKeyMode.Get(keys_.hull.flags) != 0 ? settings.tessellationBufferCount
                      : (keys_.domain.flags & kDomainKeyFlag) ? settings.tessellationBufferCap
                                                              : 0;
  if (rings_->hullBuffers && buffers > rings_->hullBuffers->Requirement()) {
    rings_->hullBuffers->SetRequirement(buffers);
    rings_->hullBuffers->Resize(buffers);
  }
}

void HwlPipelineManager::CommitPixel() {
  scratchDwords_[ToUnderlying(StageCode::Pixel)] = ps_ ? ps_->Output().scratchDwords : 0;
  if (!ps_) return;
  const BindingState& bindings = device_.Bindings();
  std::array<HwlColorTargetView*, sc::kMaxColorTargets> targets{};
  for (u32 slot = 0; slot < targets.size() && slot < bindings.renderTargets.count; ++slot) {
    ViewObject* view = bindings.renderTargets.slots[slot];
    if (view && !view->IsUnorderedAccess()) targets[slot] = static_cast<HwlColorTargetView*>(view);
  }
  ps_->SelectExportVariant(ps_->ChooseExportKey(static_cast<const HwlBlendState*>(bindings.blendState), targets));
  if (!ps_->CanDraw()) {
    canDraw_ = false;
    drawTimePrograms_ = HResult::OutOfMemory;
    return;
  }
  ps_->Bind();
}

void HwlPipelineManager::CommitCompute() {
  scratchDwords_[ToUnderlying(StageCode::Compute)] = cs_ ? cs_->Output().scratchDwords : 0;
  if (cs_) cs_->Bind();
}

const ShaderInstance* HwlPipelineManager::LastVertexStage() const {
  if (mode_.Has(StageMode::Geometry)) return gs_;
  if (mode_.Has(StageMode::Tessellation)) return ds_;
  return vs_;
}

u64 HwlPipelineManager::GetStageFeatureMask() const {
  u64 mask = 0;
  for (const ShaderInstance* instance :
       {static_cast<const ShaderInstance*>(vs_), static_cast<const ShaderInstance*>(hs_),
        static_cast<const ShaderInstance*>(ds_), static_cast<const ShaderInstance*>(gs_),
        static_cast<const ShaderInstance*>(ps_)}) {
    if (instance) mask |= instance->FeatureWord();
  }
  return mask;
}

u64 HwlPipelineManager::GetComputeUavMask() const { return cs_ ? cs_->FeatureWord() : 0; }

u32 HwlPipelineManager::ComputeThreadsPerGroup() const {
  if (!cs_) return 0;
  const std::array<u32, 3>& size = cs_->GroupSize();
  return size[0] * size[1] * size[2];
}

// -- Bindings

void HwlPipelineManager::CommitBindings(bool cheap) {
  if (device_.Settings().allBindingsAlwaysDirty) {
    for (TableMasks& masks : stageSlots_) masks.fill(~u64{0});
    deviceSlots_.fill(~u64{0});
    changedStages_.set();
  }
  // A ring that found no memory is asked for again at every commit, before the rings' table is copied.
  const bool ringsLackedMemory = rings_->LacksMemory();
  if (ringsLackedMemory && rings_->UpdateAll()) DeviceSlots(TableType::Rings) = ~u64{0};
  // After a failure everything is tried again.
  if (cheap && failedWork_.Empty() && !ringsLackedMemory) {
    if (dirty_.Has(SampleData)) UploadStageData();
    ReserveStreamSpace();
  } else {
    UploadStageData();
    ReserveStreamSpace();
    UpdateDevicePools();
  }
  if (cheap) {
    dirty_.Clear(SampleData);
    dirty_ |= std::exchange(failedUploads_, {});
  }
  // A stage given a ring without memory would run past its end.
  if (rings_->GraphicsLacksMemory()) failedWork_ |= StageWork::Draws;
  if (rings_->ComputeLacksMemory()) failedWork_ |= StageWork::Dispatches;
  const bool tessellation = mode_.Has(StageMode::Tessellation);
  std::bitset<kStageCodeCount> unplaced;
  const auto update = [&](StageCode stage, const ShaderInstance* instance, bool active) {
    if (instance && active && changedStages_.test(ToUnderlying(stage)) && !UpdateStage(stage, *instance)) {
      unplaced.set(ToUnderlying(stage));
    }
  };
  update(StageCode::Vertex, vs_, true);
  update(StageCode::Hull, hs_, tessellation);
  update(StageCode::Domain, ds_, tessellation);
  update(StageCode::Geometry, gs_, mode_.Has(StageMode::Geometry));
  update(StageCode::Pixel, ps_, true);
  update(StageCode::Compute, cs_, true);
  // A stage whose tables found no memory is not run, and is updated again at the next commit.
  changedStages_ = unplaced;
  for (u32 stage = 0; stage < kStageCodeCount; ++stage) {
    if (unplaced.test(stage)) failedWork_ |= WorkOf(StageCode(stage));
  }
}

// The stage's user data: the addresses of its tables, with the tables it reads copied anew when their slots changed.
bool HwlPipelineManager::UpdateStage(StageCode stage, const ShaderInstance& instance) {
  std::optional<GpuMemPoolSet>& tables = stageTables_[ToUnderlying(stage)];
  if (!tables) return true;
  UserDataUsage usage = instance.UserData();
  if (stage == StageCode::Vertex && fetch_) {
    usage.vertexBuffers = fetch_->UsedBuffers();
    usage.required[ToUnderlying(TableType::VertexBuffers)] = fetch_->UsedBuffers();
  }
  if (!tables->WriteUserData(stageSlots_[ToUnderlying(stage)], usage)) return false;
  // The geometry shader's copy program reads the stage's tables from the vertex stage's registers.
  return stage != StageCode::Geometry ||
         tables->WriteUserData(stageSlots_[ToUnderlying(stage)],
                               static_cast<const GeometryInstance&>(instance).CopyUserData());
}

// The device's tables that changed are copied anew for the stages that read them.
void HwlPipelineManager::UpdateDevicePools() {
  for (u32 i = 0; i < deviceTables_.size(); ++i) {
    if (deviceSlots_[i] == 0) continue;
    // Without a new block the stages would read descriptors that no longer hold, or no table at all.
    if (deviceTables_[i]->Acquire(~u64{0})) {
      deviceSlots_[i] = 0;
    } else {
      // The pool has reported what it could not get: the work that follows is dropped with that report.
      failedWork_ |= StageWork::Draws | StageWork::Dispatches;
    }
    for (u32 stage = 0; stage < kStageCodeCount; ++stage) changedStages_.set(stage);
  }
}

// A bit of a view mask covers two slots. The UAVs of every stage are in one of the device's two tables.
void HwlPipelineManager::MarkSlotChanged(StageCode stage, TableType type, u32 slot) {
  changedStages_.set(ToUnderlying(stage));
  const u32 bit = type == TableType::Views ? slot / 2 : slot;
  stageSlots_[ToUnderlying(stage)][ToUnderlying(type)] |= u64{1} << (bit % 64);
  if (type == TableType::FragmentMasks) {
    DeviceSlots(stage == StageCode::Compute ? TableType::ComputeUavs : TableType::GraphicsUavs) |= u64{1}
                                                                                                   << (slot % 64);
  }
}

// Like a view mask, a bit of the fragment-mask table's mask covers two slots.
void HwlPipelineManager::MarkFragmentMaskSlotChanged(StageCode stage, u32 slot) {
  changedStages_.set(ToUnderlying(stage));
  stageSlots_[ToUnderlying(stage)][ToUnderlying(TableType::FragmentMasks)] |= u64{1} << (slot / 2 % 64);
}

void HwlPipelineManager::MarkAllSlotsChanged(StageCode stage, TableType type) {
  changedStages_.set(ToUnderlying(stage));
  stageSlots_[ToUnderlying(stage)][ToUnderlying(type)] = ~u64{0};
  if (type == TableType::FragmentMasks) {
    DeviceSlots(stage == StageCode::Compute ? TableType::ComputeUavs : TableType::GraphicsUavs) = ~u64{0};
  }
}

GpuMemPool* HwlPipelineManager::StagePool(StageCode stage, TableType type) {
  std::optional<GpuMemPoolSet>& tables = stageTables_[ToUnderlying(stage)];
  return tables ? tables->Find(type) : nullptr;
}

// -- Preambles and the initial state

void HwlPipelineManager::ReemitAll() {
  const bool tessellation = mode_.Has(StageMode::Tessellation), geometry = mode_.Has(StageMode::Geometry);
  if (vs_) {
    if (fetch_) fetch_->WriteRegisters(*vs_->FetchSubroutineRegister());
    vs_->BindWith(fetch_);
  }
  if (hs_ && tessellation) hs_->Bind();
  if (ds_ && tessellation) ds_->Bind();
  if (gs_ && geometry) gs_->Bind();
  if (ps_ && ps_->CanDraw()) ps_->Bind();
  if (cs_) cs_->Bind();
  EmitStageRegisters();
  RebindAll();
  rings_->RewriteAll();
}

// A new command buffer has none of the tables' blocks referenced: every stage writes its user data again.
void HwlPipelineManager::RebindAll() {
  for (auto& pool : deviceTables_) pool->MarkDirty();
  InvalidateStageTables();
  changedStages_.set();
}

void HwlPipelineManager::InvalidateStageTables() {
  for (auto& tables : stageTables_) {
    if (tables) tables->MarkAllDirty();
  }
}

void HwlPipelineManager::AddGraphicsReferences() {
  if (fetch_) fetch_->AddCodeReference();
  const bool tessellation = mode_.Has(StageMode::Tessellation);
  if (vs_) vs_->AddCodeReferences();
  if (hs_ && tessellation) hs_->AddCodeReferences();
  if (ds_ && tessellation) ds_->AddCodeReferences();
  if (gs_ && mode_.Has(StageMode::Geometry)) gs_->AddCodeReferences();
  if (ps_ && ps_->CanDraw()) ps_->AddCodeReferences();
  if (cs_) cs_->AddCodeReferences();
  InvalidateStageTables();
  changedStages_.set();
  for (auto& pool : deviceTables_) pool->ReferenceInStream();
  rings_->ReferenceAll();
}

void HwlPipelineManager::AddComputeReferences(CmdStream& stream) {
  if (cs_) cs_->AddCodeReferences();
  if (auto& tables = stageTables_[ToUnderlying(StageCode::Compute)]) tables->MarkAllDirty();
  changedStages_.set(ToUnderlying(StageCode::Compute));
  for (const auto& pool : deviceTables_)
    ReferenceDescriptor(stream, {pool->Block().allocation, pool->Block().offset}, 0);
  if (!rings_->computeScratch) return;
  ReferenceDescriptor(stream, {rings_->computeScratch->Allocation()}, ToUnderlying(RingKind::ComputeScratch));
}

void HwlPipelineManager::ReleaseRings() { rings_->ReleaseAll(); }

// -- What the other parts of the commit ask of the bound programs

const HwlStreamOutState* HwlPipelineManager::BoundStreamOut() const {
  const auto* gs = static_cast<const HwlGeometryShader*>(device_.Bindings().Stage(StageCode::Geometry).shader);
  return gs ? gs->StreamOut() : nullptr;
}

// The bound geometry shader's, which its compiled stream output was given; 0 without stream output.
u32 HwlPipelineManager::StreamOutStrideWord(u32 target) const {
  const HwlStreamOutState* state = BoundStreamOut();
  return state ? state->Strides()[target] : 0;
}

bool HwlPipelineManager::WritesViewportIndex() const {
  if (mode_.Has(StageMode::Geometry)) {
    return gs_ && vertex_outputs::kViewportIndex.Get(gs_->Geometry().copyShader.outputControlWord);
  }
  const ShaderInstance* last = LastVertexStage();
  return last && vertex_outputs::kViewportIndex.Get(last->Output().vertex.outputControlWord);
}

u32 HwlPipelineManager::PixelExportWord() const { return ps_ ? ps_->ExportMask() : 0; }

// A pixel program that declares a UAV may write it from overlapping fragments, whose order others can see.
bool HwlPipelineManager::PixelKeepsOrder() const {
  return TranslationFound(device_.Bindings().Stage(StageCode::Pixel).shader, ShaderInfoFlag::Uav);
}

// The clip of linear attributes follows the pixel program's negative inputs.
bool HwlPipelineManager::PixelClipsLinearAttributes() const { return ps_ && ps_->HasNegativeInput(); }

}  // namespace qor
