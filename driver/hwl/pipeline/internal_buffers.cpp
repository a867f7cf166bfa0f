// The constant buffers that the pipeline manager binds into the stages itself: the sample positions of every pattern,
// and each stage's sample data, which says for each bound view how many samples it has and where their pattern is.
#include <algorithm>
#include <cstring>

#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"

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

}  // namespace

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
  auto& record = data.records[slot];
  if (record[2] == samples && record[3] == patternOffset) return;
  record[2] = samples;
  record[3] = patternOffset;
  data.dirty = true;
  dirty_ |= kSampleDataDirty;
}

// A buffer that cannot be mapped keeps what it held; the stage reads that.
void HwlPipelineManager::UploadStageSampleData(StageCode stage) {
  const SettingsBlock& settings = device_.Settings();
  StageData& data = stageData_[ToUnderlying(stage)];
  if (!data.positionsBound && samplePositions_) {
    BindStageConstantBuffer(stage, settings.samplePositionsSlot, {samplePositions_.get()}, kSamplePositionBytes);
    data.positionsBound = true;
  }
  if (!data.dirty || !data.buffer) return;
  void* mapping = data.buffer->Map(MapFlag::Discard);
  if (!mapping) return;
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
    data.positionsBound = false;
  }
  samplePositions_.reset();
}

}  // namespace qor
