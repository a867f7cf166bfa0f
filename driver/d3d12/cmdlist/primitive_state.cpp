#include "driver/d3d12/cmdlist/primitive_state.h"

#include <algorithm>

#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"

namespace qor {
namespace {

using namespace pm4;
using namespace primitive_grouping;

// The indices under which the command processor notes these registers.
constexpr u32 kTypeIndex = 1, kGroupingIndex = 1, kHullConfigIndex = 2;

constexpr u32 kControlPointsPerGroup = 256;

// The types that the primitive-type register draws. Any other leaves its field 0.
constexpr u32 TypeField(PrimitiveType type) {
  using enum PrimitiveType;
  constexpr PrimitiveType kDrawn[] = {
      PointList,    LineList,          LineStrip,          TriangleList,          TriangleStrip,
      PatchList,    LineListAdjacency, LineStripAdjacency, TriangleListAdjacency, TriangleStripAdjacency,
      RectangleList};
  return std::ranges::find(kDrawn, type) != std::end(kDrawn) ? ToUnderlying(type) : 0;
}

template <typename Record>
pm4::Dwords WordsOf(const Record& record) {
  static_assert(sizeof(Record) % sizeof(u32) == 0);
  return {reinterpret_cast<const u32*>(&record), sizeof(Record) / sizeof(u32)};
}

}  // namespace

void PrimitiveState::SetTopology(const HwlZuGfxPso& pipeline, PrimitiveType type, u32 controlPoints) {
  u32 grouping = GroupingWithSwitch(pipeline.Topology().primitiveGrouping, pipeline.RestartsStrips());
  u32 hullConfig = pipeline.Topology().hullConfig;
  const bool tessellates = pipeline.Has(PipelineStage::Domain);
  if (type == PrimitiveType::PatchList && !tessellates) {
    kLastPrimitive.Set(grouping, kControlPointsPerGroup / controlPoints - 1);
    hull_config::kInputControlPoints.Set(hullConfig, controlPoints);
  }
  // The list drops a draw of patches that do not fit before it gets here.
  const std::optional<LargerPatches> larger =
      type == PrimitiveType::PatchList && tessellates && controlPoints > pipeline.VerticesPerPrimitive()
          ? pipeline.LayOutLargerPatches(controlPoints)
          : std::nullopt;
  if (larger) {
    hullConfig = larger->hullConfig;
    kLastPrimitive.Set(grouping, larger->constants.patchCount - 1);
    ReadPatchLayout(pipeline, &larger->constants);
  } else if (state_.readsListLayout) {
    ReadPatchLayout(pipeline, nullptr);
  }
  u32 typeWord = pipeline.Topology().primitiveType;
  primitive_type::kType.Set(typeWord, TypeField(type));
  if (std::exchange(state_.type, typeWord) != typeWord) {
    list_.Main().SetConfigReg(config::kPrimitiveType, typeWord, kTypeIndex);
  }
  SetGrouping(grouping);
  if (std::exchange(state_.hullConfig, hullConfig) != hullConfig) {
    list_.Main().SetContextReg(ContextReg::HullConfig, hullConfig, kHullConfigIndex);
  }
}

// The hull and domain stages find the layout of the patches through their descriptor blocks. For patches that the
// pipeline did not lay out they get copies of their blocks in the list's memory, which name the list's layout.
void PrimitiveState::ReadPatchLayout(const HwlZuGfxPso& pipeline, const TessellationConstants* layout) {
  constexpr PipelineStage kReaders[] = {PipelineStage::Hull, PipelineStage::Domain};
  const HwlZuShaderStates& states = pipeline.ShaderStates();
  std::array<GpuAddress, std::size(kReaders)> blocks{};
  const GpuAddress constants = layout ? list_.EmbedCopy(WordsOf(*layout)) : 0;
  for (u32 i = 0; i < std::size(kReaders); ++i) {
    blocks[i] = layout ? list_.EmbedCopy(WordsOf(states.DescriptorBlockReading(kReaders[i], constants)))
                       : states.DescriptorBlockAddress(kReaders[i]);
  }
  // Without memory the list has failed, and draws nothing more.
  if (std::ranges::find(blocks, GpuAddress{0}) != blocks.end() || (layout && constants == 0)) return;
  CommandStreams::Packets out = list_.Main();
  for (u32 i = 0; i < std::size(kReaders); ++i) states.WriteDescriptorBlockAddress(out, kReaders[i], blocks[i]);
  state_.readsListLayout = layout != nullptr;
}

// With more than two shader engines the distributor may also change engines at the end of an instance.
u32 PrimitiveState::GroupingWithSwitch(u32 grouping, bool atEndOfDraw) {
  state_.switchesAtEndOfDraw = atEndOfDraw;
  const bool manyEngines = list_.Device().Chip().engineCount > 2;
  const bool atEndOfInstance = manyEngines && !atEndOfDraw && !kSwitchAtEndOfDraw.Get(grouping);
  kDistributorSwitchesAtEndOfDraw.Set(grouping, !atEndOfInstance);
  if (manyEngines) {
    kPartialExportWaves.Set(grouping, atEndOfInstance);
    kSwitchAtEndOfInstance.Set(grouping, atEndOfInstance);
  }
  kPartialVertexWaves.Set(grouping, kSwitchAtEndOfInstance.Get(grouping));
  return grouping;
}

void PrimitiveState::ChooseSwitch(bool atEndOfDraw) {
  if (!list_.Device().Settings().switchOnEndOfPacket || atEndOfDraw == state_.switchesAtEndOfDraw) return;
  if (state_.grouping) SetGrouping(GroupingWithSwitch(*state_.grouping, atEndOfDraw));
}

void PrimitiveState::FlushIfInstancesSwitch(const HwlZuGfxPso& pipeline) {
  if (list_.Device().Settings().flushBetweenDraws && pipeline.Has(PipelineStage::Geometry) &&
      kSwitchAtEndOfInstance.Get(state_.grouping.value_or(~0u))) {
    list_.Main().EventWrite(Event::FlushGeometry);
  }
}

void PrimitiveState::PrepareDraw(const HwlZuGfxPso& pipeline, u32 vertexCount, u32 instanceCount,
                                 InstanceCountOrder order) {
  state_.vertexSum += vertexCount;
  ++state_.drawCount;
  if (order == InstanceCountOrder::BeforeSwitch) SetInstanceCount(instanceCount);
  if (instanceCount > 1 && vertexCount <= pipeline.VerticesPerPrimitive()) FlushIfInstancesSwitch(pipeline);
  ChooseSwitch(vertexCount <= kLastPrimitive.Get(state_.grouping.value_or(~0u)) || instanceCount > 1 ||
               pipeline.RestartsStrips());
  if (order == InstanceCountOrder::AfterSwitch) SetInstanceCount(instanceCount);
}

void PrimitiveState::PrepareInternalDraw(const HwlZuGfxPso& pipeline, u32 vertexCount) {
  SetInstanceCount(1);
  ChooseSwitch(vertexCount <= kLastPrimitive.Get(state_.grouping.value_or(~0u)) || pipeline.RestartsStrips());
}

// The draw leaves an instance count of its own behind. No other draw asks for 0.
void PrimitiveState::PrepareIndirectDraw(const HwlZuGfxPso& pipeline) {
  FlushIfInstancesSwitch(pipeline);
  ChooseSwitch(true);
  SetInstanceCount(0);
}

void PrimitiveState::SetInstanceCount(u32 count) {
  if (std::exchange(state_.instanceCount, count) != count) list_.Main().SetInstanceCount(count);
}

void PrimitiveState::SetGrouping(u32 grouping) {
  if (state_.grouping == grouping) return;
  SettleGroupSize();
  state_.grouping = grouping;
  CommandStreams::Packets out = list_.Main();
  out.SetContextReg(ContextReg::PrimitiveGrouping, grouping, kGroupingIndex);
  const bool mayPatch = list_.Device().Settings().patchPrimitiveGroups && out.Size() != 0 &&
                        state_.type != primitive_type::kType(PrimitiveType::PatchList);
  state_.groupingWord = mayPatch ? &out.Written().back() : nullptr;
}

// Draws that average less than a group of triangles would leave all shader engines but one idle.
void PrimitiveState::SettleGroupSize() {
  constexpr u32 kTriangleVertices = 3;
  const u32 groupSize = list_.Device().Settings().primitiveGroupSize;
  if (state_.groupingWord && state_.vertexSum < state_.drawCount * kTriangleVertices * groupSize) {
    u32 grouping = *state_.grouping;
    kLastPrimitive.Set(grouping, std::max(groupSize >> Log2(list_.Device().Chip().engineCount), 1u) - 1);
    *state_.groupingWord = grouping;
  }
  state_.groupingWord = nullptr;
  state_.vertexSum = state_.drawCount = 0;
}

void PrimitiveState::FollowBundle(const PrimitiveState& bundle) {
  SettleGroupSize();
  state_.instanceCount.reset();
  if (bundle.state_.grouping) state_ = bundle.state_;
}

}  // namespace qor
