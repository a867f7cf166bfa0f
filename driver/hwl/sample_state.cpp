// The multisample state of the bound targets: how many samples are covered and stored, where they lie, and in which
// order the centroid is chosen.
#include "driver/device/blit_client/blit_client.h"
#include "driver/device/blit_record.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/formats/sample_pattern.h"
#include "driver/formats/sample_positions.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/sample_tables.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kLocationWords = 16;  // four groups of four, one group for each pixel of a quad
constexpr u32 kLocationsPerWord = 4;
constexpr u32 kLocationsPerGroup = 16;

}  // namespace

std::span<const u8> CentroidOrder(u32 samples, bool forcedSamples) {
  static constexpr u8 kInOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static constexpr u8 kSixteen[] = {7, 13, 12, 6, 2, 15, 9, 11, 0, 4, 10, 14, 3, 1, 5, 8};
  if (samples < 2 || samples > kLocationsPerGroup) return {};
  if (samples == kLocationsPerGroup && !forcedSamples) return kSixteen;
  return std::span(kInOrder).first(samples);
}

u32 MaxSampleDistance(u32 samples) {
  switch (samples) {
    case 2: return 4;
    case 4: return 6;
    case 8:
    case 16: return 8;
    default: return 0;
  }
}

u32 SampleLocationRow(u32 sampleCount, u32 quality) {
  return SamplePatternRow(sampleCount, quality < kCenterPatternQuality ? quality : 0);
}

std::span<const SamplePosition> SelectSampleLocationTable(u32 sampleCount, u32 quality) {
  if (sampleCount != 2 && sampleCount != 4 && sampleCount != 8 && sampleCount != kLocationsPerGroup) return {};
  return SamplePositionsOfRow(SampleLocationRow(sampleCount, quality));
}

void HwlDevice::PackSampleLocations(std::span<const SamplePosition> table, u32 count) {
  std::array<u32, kLocationWords>& words = rasterState_.sampleLocations;
  words.fill(0);
  if (count <= 1 || table.empty()) return;
  for (u32 word = 0; word < kLocationsPerWord; ++word) {
    u32 value = 0;
    for (u32 byte = 0; byte < 4; ++byte) {
      const SamplePosition& position = table[(kLocationsPerWord * word + byte) % count % table.size()];
      value |= u32((position.x & 0xF) | (position.y & 0xF) << 4) << 8 * byte;
    }
    for (u32 group = 0; group < kLocationWords / kLocationsPerWord; ++group)
      words[kLocationsPerWord * group + word] = value;
  }
}

void HwlDevice::PackCentroidOrder(std::span<const u8> order, u32 count) {
  std::array<u32, 2>& words = rasterState_.centroidPriority;
  words = {0, 0};
  if (count <= 1 || order.empty()) return;
  for (u32 i = 0; i < 8; ++i) {
    words[0] |= u32(order[i % count]) << 4 * i;
    words[1] |= u32(order[(8 + i) % count]) << 4 * i;
  }
}

void HwlDevice::UpdateSampleState() {
  const BindingState& bindings = Bindings();
  u32 samples = std::max(bindings.targetSampleCount, 1u);
  u32 quality = bindings.targetSampleQuality;
  const u32 forced = bindings.rasterizerState ? bindings.rasterizerState->Desc().forcedSampleCount : 0;
  if (forced > 1) {
    samples = forced;
    quality = 0;
  }
  const SamplePattern pattern = SamplePatternOf(samples, quality);
  const u32 covered = 1u << pattern.log2CoverageSamples;

  u32& msaa = rasterState_.multisampleControl;
  msaa = multisample_control::kLog2CoverageSamples(pattern.log2CoverageSamples) |
         multisample_control::kLog2ExposedSamples(pattern.log2Fragments) |
         multisample_control::kMaxSampleDistance(MaxSampleDistance(covered));
  u32 locations = covered;
  if (quality == kCenterPatternQuality) {
    locations = 1;
    multisample_control::kMaxSampleDistance.Set(msaa, 0);
  }
  if (forced == 1) multisample_control::kLog2ExposedSamples.Set(msaa, 0);
  PackSampleLocations(SelectSampleLocationTable(covered, quality), locations);
  PackCentroidOrder(CentroidOrder(covered, forced != 0), locations);

  using namespace coverage_control;
  u32& coverage = rasterState_.coverageControl;
  const u32 shaded = std::min<u32>(pattern.log2Fragments, Settings().clampMaxSupersamples);
  coverage = (coverage & ~(kLog2DepthSamples.Mask() | kLog2ShadedSamples.Mask() | kLog2MaskSamples.Mask() |
                           kLog2AlphaSamples.Mask() | kLog2Overrasterization.Mask())) |
             kLog2DepthSamples(pattern.log2DepthSamples) | kLog2ShadedSamples(shaded) |
             kLog2MaskSamples(pattern.log2Fragments) | kLog2AlphaSamples(pattern.log2CoverageSamples) |
             kLog2Overrasterization(forced >= 2 ? Log2(forced) : 0);
  count_control::kLog2Samples.Set(rasterState_.countControl, pattern.log2Fragments);
  OnSampleCountSet(forced);
  // What the pixel shader's queries of the rasterizer's samples read.
  const u32 targetSamples = forced > 1 ? forced : bindings.targetSampleCount;
  RecordStageBinding(HwlPipelineManager::kRasterizerSampleSlot, targetSamples, quality, StageCode::Pixel);
}

void HwlDevice::WriteSampleState() {
  HwlCmdBuffer& stream = Commands();
  stream.Reserve(4 * SetRegsDwords(1) + 4 * SetRegsDwords(kLocationsPerWord));
  stream.SetContextReg(ContextReg::CoverageControl, rasterState_.coverageControl);
  stream.SetContextReg(ContextReg::MultisampleControl, rasterState_.multisampleControl);
  stream.SetContextReg(ContextReg::CentroidPriority, rasterState_.centroidPriority[0]);
  stream.SetContextReg(ContextReg::CentroidPriority + 1, rasterState_.centroidPriority[1]);
  const std::span<const u32> words = rasterState_.sampleLocations;
  for (u32 group = 0; group < kLocationWords / kLocationsPerWord; ++group) {
    stream.SetContextRegs(ContextReg::SampleLocations + kLocationsPerWord * group,
                          words.subspan(kLocationsPerWord * group, kLocationsPerWord));
  }
  WriteOcclusionCountBit();
}

void HwlDevice::WriteOcclusionCountBit() {
  count_control::kExactCounts.Set(rasterState_.countControl, activeOcclusionQueries_ > 0);
  Commands().SetContextReg(ContextReg::CountControl, rasterState_.countControl);
}

// The samples of a subresource are copied as they lie, both planes, and its hierarchical depth with them; the
// destination then reads as compressed as the source did. Where the destination's samplers read it compressed and the
// source's could not, the source is expanded first: its metadata may say what the sampler cannot take.
bool HwlDevice::CopyMultisampled(const BlitRecord& record) {
  if (!record.destination || !record.source || !Blits()) return false;
  auto& destination = static_cast<HwlSubresource&>(*record.destination);
  auto& source = static_cast<HwlSubresource&>(*record.source);
  if (!destination.Allocation() || !source.Allocation()) return false;
  const u64 bytes = destination.CoherentRangeEnd() - destination.Layout().offset;
  if (bytes > UINT32_MAX || bytes > source.CoherentRangeEnd() - source.Layout().offset) return false;
  // The bytes are the samples only where both lie alike. The destination keeps its own swizzle: descriptors already
  // written for it address its tiles by that one.
  const SubresourceLayout& to = destination.Layout();
  const SubresourceLayout& from = source.Layout();
  if (to.tileMode != from.tileMode || to.tileIndex != from.tileIndex || to.pitch != from.pitch ||
      to.alignedHeight != from.alignedHeight || to.swizzles != from.swizzles)
    return false;
  destination.PlaneWords() = source.PlaneWords();
  // The source's texels must stand alone where the destination reads them past metadata that the source does not
  // keep: samplers that read through it, compression keys, or a fast clear that no object of the destination takes.
  const bool keysLeftBehind = source.CompressedColor() && !destination.CompressedColor();
  const bool clearLeftBehind = source.ColorMeta() && source.ClearPending() && !destination.ColorMeta();
  if ((destination.ShaderReadable() && !source.ShaderReadable()) || keysLeftBehind || clearLeftBehind) {
    if (!source.ExpandedWhole()) source.ExpandWhole();
  }
  const bool predicated = record.flags.Has(BlitRecordFlag::Predicated);
  const BlitPath path = MemoryMovePath(predicated);
  Flags<MemoryCopyFlag> flags;
  flags.Set(MemoryCopyFlag::Predicated, predicated);
  if (!Blits()->CopyMemory(*destination.Allocation(), destination.Layout().offset, *source.Allocation(),
                           source.Layout().offset, u32(bytes), flags, path, BlitEngineSlot::Main, &destination,
                           &source)) {
    return false;
  }
  const auto copyMetadata = [&](const HwlSubresourceMeta* to, const HwlSubresourceMeta* from) {
    return !to || !from || !to->Allocation() || !from->Allocation() ||
           Blits()->CopyMemory(*to->Allocation(), to->GpuAddress() - to->Allocation()->GetGpuAddress(),
                               *from->Allocation(), from->GpuAddress() - from->Allocation()->GetGpuAddress(),
                               u32(std::min(to->Size(), from->Size())), flags, path);
  };
  if (!copyMetadata(destination.ClearMask(), source.ClearMask()) ||
      !copyMetadata(destination.FragmentMask(), source.FragmentMask()) ||
      !copyMetadata(destination.HierDepth(), source.HierDepth()) ||
      !copyMetadata(destination.CompressedColor(), source.CompressedColor())) {
    return false;
  }
  // Keys that the source never had would misread the samples just copied.
  if (destination.CompressedColor() && !source.CompressedColor() &&
      Failed(destination.CompressedColor()->MarkExpanded())) {
    return false;
  }
  destination.TakeExpandState(source);
  destination.CopyClearState(source);
  if (destination.Owner().HasBind(BindFlag::ShaderResource) && !source.ExpandedWhole()) ExpandBoundViewsBeforeUse();
  return true;
}

}  // namespace qor
