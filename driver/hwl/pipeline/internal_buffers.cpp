// What the pipeline manager binds into the stages itself: the sample positions of every pattern; each stage's sample
// data, which says for each bound view how many samples it has and where their pattern is; the stages' resource
// tables of interfaces; the tessellation constants; the scratch rings; and the pixel shader of draws without one.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/instances.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"

namespace qor {
namespace {

struct SamplePosition {
  i8 x, y;  // in sixteenths of a pixel
};

// Patterns 1 to 4 hold 2, 4, 8 and 16 positions; 5 to 7 are other patterns of 4, 8 and 16.
constexpr SamplePosition kPattern1[] = {{4, 4}, {-4, -4}};
constexpr SamplePosition kPattern2[] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
constexpr SamplePosition kPattern3[] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
constexpr SamplePosition kPattern4[] = {{1, 1},  {-1, -3}, {-3, 2},  {4, -1}, {-5, -2}, {2, 5},  {5, 3}, {3, -5},
                                        {-2, 6}, {0, -7},  {-4, -6}, {-6, 4}, {-8, 0},  {7, -4}, {6, 7}, {-7, -8}};
constexpr SamplePosition kPattern5[] = {{-6, -6}, {6, 6}, {-2, 2}, {2, -2}};
constexpr SamplePosition kPattern6[] = {{7, 6}, {-7, -8}, {-5, 5}, {1, -5}, {3, 7}, {-3, -7}, {-1, 1}, {5, -1}};
constexpr SamplePosition kPattern7[] = {{7, 6}, {-7, -8}, {-5, 5}, {1, -5}, {3, 7}, {-3, -7}, {-1, 1}, {5, -1},
                                        {4, 2}, {-8, -6}, {-2, 3}, {2, -3}, {0, 4}, {-4, -2}, {-6, 0}, {6, -4}};
constexpr std::span<const SamplePosition> kPatterns[] = {kPattern1, kPattern2, kPattern3, kPattern4,
                                                         kPattern5, kPattern6, kPattern7};

constexpr u32 kVectorFloats = 4;
constexpr u32 kPatternVectors = 16;
constexpr u32 kPatternBytes = kPatternVectors * kVectorFloats * sizeof(float);
constexpr u32 kSamplePositionBytes = (std::size(kPatterns) + 1) * kPatternBytes;
static_assert(kSamplePositionBytes == 2048);

// Block 0 stays zero; block p holds pattern p, a vector for each position.
void FillSamplePositions(std::span<float> floats) {
  std::ranges::fill(floats, 0.0f);
  for (u32 pattern = 0; pattern < std::size(kPatterns); ++pattern) {
    float* block = floats.data() + (pattern + 1) * kPatternVectors * kVectorFloats;
    for (u32 i = 0; i < kPatterns[pattern].size(); ++i) {
      block[i * kVectorFloats] = kPatterns[pattern][i].x / 16.0f;
      block[i * kVectorFloats + 1] = kPatterns[pattern][i].y / 16.0f;
    }
  }
}

// ps_4_0: o0.x = v1.x, with v1.x the first component of the position.
constexpr u32 kDefaultPixelShader[] = {0x00000040, 0x0000000E, 0x04000063, 0x00101012, 0x00000000,
                                       0x00000001, 0x03000065, 0x00102012, 0x00000000, 0x05000036,
                                       0x00102012, 0x00000000, 0x0010100A, 0x00000000};

// The shader reads sample positions or sample counts, or evaluates its inputs at samples.
constexpr Flags<ShaderInfoFlag> kReadsSamples{ShaderInfoFlag::SamplePos, ShaderInfoFlag::SampleInfo,
                                              ShaderInfoFlag::EvalSampleIndex};

// Of one call of a stage's interfaces, from its binding word.
constexpr BitField kCallTable{12, 4}, kCallBody{0, 12}, kCallSlot{20, 7}, kCallInstance{16, 4};
constexpr u32 kResourceTableRecordBytes = 5 * sizeof(u32);

// The tessellation constants, in the order that the hull and domain programs read them.
enum class TessConstant : u32 {
  InputControlPointBytes,
  OutputControlPointBytes,
  PatchCount,
  OutputControlPointsOffset,
  PatchConstantBytes,
  PatchConstantsOffset,
  OutputPatchBytes,
  FactorThreshold,
  FirstFactorIndex,
  InputPatchBytes,  // of a patch as the topology makes them, which may hold more control points than the hull reads
};
static_assert(ToUnderlying(TessConstant::InputPatchBytes) + 1 == kTessConstantCount);

}  // namespace

HResult HwlPipelineManager::EnsureDefaultPs() {
  if (defaultPs_) return HResult::Ok;
  DdiDevice& ddi = device_.Device();
  const bool shared = ddi.Has(DeviceFlag::Shared);
  std::optional<LockGuard> guard;
  if (!shared) guard.emplace(device_.ShaderLock());
  if (defaultPs_) return HResult::Ok;
  ShaderCreateDesc desc{.internal = true};
  if (shared) {
    DdiDevice* companion = ddi.Companion();
    HwlPipelineManager* source = companion ? &static_cast<HwlDevice&>(companion->Core()).Pipelines() : nullptr;
    if (!source || Failed(source->EnsureDefaultPs())) return HResult::Fail;
    desc.linked = source->defaultPs_.get();
  } else {
    desc.dxbc = kDefaultPixelShader;
  }
  defaultPs_ = CreateShaderObject(device_, StageCode::Pixel, desc);
  return defaultPs_ ? HResult::Ok : HResult::Fail;
}

HResult HwlPipelineManager::PrepareShader(const ShaderObject& shader, StageCode stage) {
  if (TranslationFound(&shader, kReadsSamples)) {
    QOR_TRY(EnsureSamplePositions());
    QOR_TRY(EnsureStageData(stage));
  }
  if (shader.IsInternal()) return HResult::Ok;
  return EnsureDefaultPs();
}

HResult HwlPipelineManager::EnsureSamplePositions() {
  const LockGuard guard(device_.ShaderLock());
  if (samplePositions_) return HResult::Ok;
  AllocationPtr buffer = device_.AllocateGpuBuffer(kSamplePositionBytes, GpuBufferKind::Static);
  void* mapping = buffer ? buffer->Map() : nullptr;
  if (!mapping) return HResult::OutOfMemory;
  FillSamplePositions({static_cast<float*>(mapping), kSamplePositionBytes / sizeof(float)});
  buffer->Unmap();
  samplePositions_ = std::move(buffer);
  return HResult::Ok;
}

HResult HwlPipelineManager::EnsureStageData(StageCode stage) {
  const LockGuard guard(device_.ShaderLock());
  StageData& data = stageData_[ToUnderlying(stage)];
  if (!data.buffer) data.buffer = device_.AllocateGpuBuffer(sizeof(data.records), GpuBufferKind::Dynamic);
  return data.buffer ? HResult::Ok : HResult::OutOfMemory;
}

void HwlPipelineManager::RecordSampleData(StageCode stage, u32 slot, u32 samples, u32 patternOffset) {
  StageData& data = stageData_[ToUnderlying(stage)];
  if (slot >= data.records.size()) return;
  StageSampleRecord& record = data.records[slot];
  if (record.sampleCount == samples && record.patternOffset == patternOffset) return;
  record.sampleCount = samples;
  record.patternOffset = patternOffset;
  data.dirty = true;
  dirty_.Set(PipelineDirty::SampleData);
}

std::array<u32, 2> HwlPipelineManager::SampleRecord(StageCode stage, u32 slot) const {
  const StageSampleRecord& record = stageData_[ToUnderlying(stage)].records.at(slot);
  return {record.sampleCount, record.patternOffset};
}

void HwlPipelineManager::UploadStageSampleData(StageCode stage) {
  const SettingsBlock& settings = device_.Settings();
  StageData& data = stageData_[ToUnderlying(stage)];
  if (!data.positionsBound && samplePositions_) {
    BindStageConstantBuffer(stage, settings.samplePositionsSlot, {samplePositions_.get()}, kSamplePositionBytes);
    data.positionsBound = true;
  }
  if (!data.dirty || !data.buffer) return;
  void* mapping = data.buffer->Map(MapFlag::Discard);
  if (!mapping) return FailUpload(PipelineDirty::SampleData, WorkOf(stage));
  std::memcpy(mapping, data.records.data(), sizeof(data.records));
  data.buffer->Unmap();
  data.dirty = false;
  BindStageConstantBuffer(stage, settings.sampleDataSlot, {data.buffer.get()}, sizeof(data.records));
}

void HwlPipelineManager::BindStageConstantBuffer(StageCode stage, u32 slot, GpuLocation buffer, u32 size) {
  HwlConstantBufferSet& buffers = device_.ConstantBuffers();
  buffers.SetDescriptor(stage, slot, buffer, size);
  buffers.Commit(stage, slot);
  MarkSlotChanged(stage, TableType::ConstantBuffers, slot);
}

void HwlPipelineManager::ReleaseBuffers() {
  for (StageData& data : stageData_) {
    data.buffer.reset();
    data.resourceTable.reset();
    data.positionsBound = false;
  }
  samplePositions_.reset();
  tessBuffer_.reset();
  tessConstants_ = {};
}

// A buffer that cannot be made or mapped would leave a stage reading what it held before, memory already given back or
// no memory at all: the draws or the dispatches that read it are dropped (and reported) instead, and the upload is
// tried again at the next commit.
void HwlPipelineManager::FailUpload(PipelineDirty retry, Flags<StageWork> work) {
  failedWork_ |= work;
  failedUploads_.Set(retry);
}

void HwlPipelineManager::UploadStageData() {
  using enum PipelineDirty;
  failedWork_ = {};
  if (dirty_.Has(TessellationConstants)) BuildTessConstants();
  if (dirty_.Has(SampleData)) {
    for (StageCode stage : {StageCode::Compute, StageCode::Vertex, StageCode::Geometry, StageCode::Pixel,
                            StageCode::Domain, StageCode::Hull}) {
      if (TranslationFound(shaders_[ToUnderlying(stage)], kReadsSamples)) UploadStageSampleData(stage);
    }
  }
  constexpr std::pair<PipelineDirty, StageCode> kTables[] = {
      {VertexResourceTable, StageCode::Vertex}, {HullResourceTable, StageCode::Hull},
      {DomainResourceTable, StageCode::Domain}, {GeometryResourceTable, StageCode::Geometry},
      {PixelResourceTable, StageCode::Pixel},   {ComputeResourceTable, StageCode::Compute},
  };
  for (const auto& [bit, stage] : kTables) {
    if (dirty_.Has(bit)) WriteStageResourceTable(stage, bit);
  }
}

// Each call of the stage's interfaces: which table and body it takes, at which slot and for which instance, and the
// value that the caller gave it. A buffer that is too small is replaced; one that is larger is kept.
void HwlPipelineManager::WriteStageResourceTable(StageCode stage, PipelineDirty dirtyBit) {
  const ShaderObject* shader = shaders_[ToUnderlying(stage)];
  // Its interfaces' table of calls lies in the stage's resource table.
  if (!TranslationFound(shader, ShaderInfoFlag::Interface)) return;
  const ShaderObject* compiled = shader->Linked() ? shader->Linked() : shader;
  const u32 slots = compiled->Translation() ? compiled->Translation()->info.interfaceSlots : 0;
  const StageBindings& bindings = device_.Bindings().Stage(stage);
  const u32 count = std::min(slots, bindings.interfaceCount);
  const u32 bytes = std::max(slots, 1u) * kResourceTableRecordBytes;
  AllocationPtr& buffer = stageData_[ToUnderlying(stage)].resourceTable;
  if (buffer && buffer->GetSize() < bytes) buffer.reset();
  if (!buffer) buffer = device_.AllocateGpuBuffer(bytes, GpuBufferKind::Dynamic);
  if (!buffer) return FailUpload(dirtyBit, WorkOf(stage));
  auto* words = static_cast<u32*>(buffer->Map(MapFlag::Discard));
  if (!words) return FailUpload(dirtyBit, WorkOf(stage));
  for (u32 i = 0; i < count; ++i) {
    const u32 call = bindings.interfaceIds[i];
    u32* record = words + 4 * i;
    record[0] = kCallTable.Get(call);
    record[1] = kCallBody.Get(call);
    record[2] = kCallSlot.Get(call);
    record[3] = kCallInstance.Get(call);
    words[4 * slots + i] = bindings.interfaceData[i];
  }
  buffer->Unmap();
  BindStageConstantBuffer(stage, device_.Settings().resourceTableSlot, {buffer.get()}, u32(buffer->GetSize()));
}

// Where the hull and domain programs find each patch's control points, outputs and constants in shared memory and
// the off-chip buffers; without tessellation, the geometry shader's view of its input patches.
void HwlPipelineManager::BuildTessConstants() {
  const SettingsBlock& settings = device_.Settings();
  std::array<u32, kTessConstantCount> constants{};
  const auto at = [&](TessConstant constant) -> u32& { return constants[ToUnderlying(constant)]; };
  using enum TessConstant;
  const bool tessellation = HasTessellation();
  if (!tessellation) {
    if (vs_ && HasGeometry() && primitive_.controlPoints != 0) {
      at(InputControlPointBytes) = vs_->Vertex().exportRingStride * u32{sizeof(u32)};
    }
  } else if (vs_ && hs_) {
    const sc::SCHullResult& hull = hs_->Hull();
    const u32 vertexBytes = vs_->Vertex().outputDwords * u32{sizeof(u32)};
    const u32 outputBytes = hull.outputControlPointSize;
    const u32 patches = groupSize_;
    const u32 inputPatchBytes = PatchControlPoints(hull.inputControlPoints) * vertexBytes;
    const u32 inputs = patches * inputPatchBytes;
    at(InputControlPointBytes) = vertexBytes;
    at(InputPatchBytes) = inputPatchBytes;
    at(OutputControlPointBytes) = outputBytes != 0 ? outputBytes : vertexBytes;
    at(PatchCount) = patches;
    at(OutputControlPointsOffset) = outputBytes != 0 ? inputs : 0;
    at(PatchConstantBytes) = hull.patchConstantCount * 16;
    at(PatchConstantsOffset) = outputBytes != 0 ? inputs + patches * hull.outputControlPoints * outputBytes : inputs;
    at(OutputPatchBytes) = outputBytes != 0 ? hull.outputControlPoints * outputBytes : inputPatchBytes;
    constexpr BitField kDomainWaves{10, 4}, kDomain{0, 2};
    constexpr u32 kFactorsOfDomain[] = {2, 4, 6, 0};
    float threshold = -std::numeric_limits<float>::infinity();
    if (kDomainWaves.Get(registers_.tessConfigB) != 0) {
      const u32 factors = kFactorsOfDomain[kDomain.Get(hs_->TessellationWord())];
      threshold = float(factors * patches) * settings.onChipTessellationFactor;
    }
    at(FactorThreshold) = std::bit_cast<u32>(threshold);
    at(FirstFactorIndex) = hull.firstFactorIndex;
  }
  if (constants == tessConstants_ && tessBuffer_) return;
  // Some chips count whole vectors, and would drop the last one, which is not full.
  constexpr u32 size = AlignUp(u32{sizeof(constants)}, 16);
  if (!tessBuffer_) tessBuffer_ = device_.AllocateGpuBuffer(size, GpuBufferKind::Dynamic);
  if (!tessBuffer_) return FailUpload(PipelineDirty::TessellationConstants, StageWork::Draws);
  void* mapping = tessBuffer_->Map(MapFlag::Discard);
  if (!mapping) return FailUpload(PipelineDirty::TessellationConstants, StageWork::Draws);
  std::memcpy(mapping, constants.data(), sizeof(constants));
  tessBuffer_->Unmap();
  tessConstants_ = constants;
  const u32 slot = settings.tessellationConstantsSlot;
  const GpuLocation location{tessBuffer_.get()};
  if (!tessellation) return BindStageConstantBuffer(StageCode::Geometry, slot, location, size);
  BindStageConstantBuffer(StageCode::Hull, slot, location, size);
  BindStageConstantBuffer(StageCode::Domain, slot, location, size);
}

// Scratch memory for the largest need of the bound programs; a ring that grows gets new memory, whose descriptors
// the stages' ring table takes anew.
void HwlPipelineManager::UpdateScratchRings() {
  const auto scratch = [&](StageCode stage) { return scratchDwords_[ToUnderlying(stage)]; };
  const u32 graphics = std::max({scratch(StageCode::Vertex), scratch(StageCode::Geometry), scratch(StageCode::Pixel),
                                 scratch(StageCode::Hull), scratch(StageCode::Domain)});
  const auto size = [](ShaderRing& ring, u32 need) {
    ring.SetRequirement(need);
    if (need > ring.SizeBasis()) ring.Resize(need);
  };
  size(rings_->graphicsScratch, graphics);
  if (rings_->computeScratch) size(*rings_->computeScratch, scratch(StageCode::Compute));
  if (rings_->UpdateAll()) DeviceSlots(TableType::Rings) = ~u64{0};
}

// With state shadowing, what a commit may write is reserved at once, so that no flush falls between its packets.
void HwlPipelineManager::ReserveStreamSpace() {
  constexpr u32 kCommitDwords = 336, kCommitEntries = 68, kConstantEngineDwordsPerStage = 40;
  constexpr u32 kConstantEngineStages = 5;
  if (device_.Settings().stateShadowingMode == 1) {
    HwlCmdBuffer& stream = device_.Commands();
    stream.Reserve(kCommitDwords, kCommitEntries);
    if (stream.HasConstantEngine()) {
      stream.Reserve(kConstantEngineStages * kConstantEngineDwordsPerStage, 0, SubStream::Constant);
    }
  }
  featureWord_ = GetStageFeatureMask();
  computeFeatureWord_ = cs_ ? cs_->FeatureWord() : 0;
}

}  // namespace qor
