// The initial values of the fixed-function registers, and writing them.
#include "driver/hwl/state/fixed_function_state.h"

#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/pm4/pipeline_fields.h"
#include "driver/pm4/register_fields.h"

namespace qor {

using namespace pm4;

void HwlInputAssembly::Emit() {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(kEmitRoom.dwords[0], kEmitRoom.entries);
  WriteIndexType();
  stream.SetIndexBase(indices_);
  stream.SetIndexBufferSize(indexCount_);
  if (std::exchange(restartIndexChanged_, false)) {
    stream.SetContextReg(ContextReg::RestartIndex, indexType_ == IndexType::Uint16 ? UINT16_MAX : UINT32_MAX);
  }
}

void HwlInputAssembly::WriteIndexType() { device_.Commands().SetIndexType(indexType_); }

void HwlInputAssembly::ResetAll() {
  device_.ResourceTable().WriteEntries(kVertexBufferTable, 0, vertexBufferDescriptors_);
  restartIndexChanged_ = true;
  Emit();
}

HwlViewportState::HwlViewportState() {
  for (u32 i = 0; i < kViewportSlots; ++i) depthRanges_[2 * i + 1] = FloatBits(1);
  guardBand_.fill(FloatBits(1));
}

void HwlViewportState::WriteAll(HwlCmdBuffer& stream) const {
  stream.SetContextRegs(ContextReg::ViewportTransforms, transforms_);
  stream.SetContextRegs(ContextReg::ViewportDepthRanges, depthRanges_);
  stream.SetContextRegs(ContextReg::GuardBand, guardBand_);
}

HwlScissorState::HwlScissorState() {
  for (u32 i = 0; i < kViewportSlots; ++i) {
    corners_[2 * i] = scissor::kIgnoreWindowOffset(1);
    corners_[2 * i + 1] = scissor::kFarthestCorner;
  }
}

void HwlScissorState::WriteAll(HwlCmdBuffer& stream) const {
  stream.SetContextRegs(ContextReg::ViewportScissors, corners_);
}

void HwlRasterState::Init(const SettingsBlock& settings) {
  using namespace depth_render_override;
  colorControl = color_control::kMode(ColorMode::Normal) | color_control::kRasterOp(color_control::kCopySource);
  if (!settings.oldPacketSet) countControl = count_control::kCountPassingSamples;
  if (!settings.hierStencilEnable) depthRenderOverride |= kHierStencil0(kForceOff) | kHierStencil1(kForceOff);
  if (!settings.hierDepthTestEnable) depthRenderOverride |= kHierDepth(kForceOff);
  coverageControl = coverage_control::kQualityOptions;

  using namespace shading_control;
  shadingControl = kWalkOrder | kWideWalk(settings.pipeCount >= 4) |
                   kOutOfOrderWatermark(std::min(settings.outOfOrderWatermark, kOutOfOrderWatermark.Max()));
}

void HwlRasterState::WriteAll(HwlCmdBuffer& stream) const {
  stream.SetContextReg(ContextReg::RestartEnable, restartEnable);
  WriteSampleState(stream);
  stream.SetContextReg(ContextReg::ColorControl, colorControl);
  stream.SetContextReg(ContextReg::DepthRenderOverride, depthRenderOverride);
  stream.SetContextReg(ContextReg::ShadingControl, shadingControl);
}

void HwlRasterState::WriteSampleState(HwlCmdBuffer& stream) const {
  stream.SetContextReg(ContextReg::CoverageControl, coverageControl);
  stream.SetContextReg(ContextReg::MultisampleControl, multisampleControl);
  stream.SetContextRegs(ContextReg::CentroidPriority, centroidPriority);
  stream.SetContextRegs(ContextReg::SampleLocations, sampleLocations);
  stream.SetContextReg(ContextReg::CountControl, countControl);
}

void WriteNullTargets(HwlCmdBuffer& stream) {
  constexpr u32 kColorTargets = 8;
  WriteNullDepth(stream);
  // The target scissor opens once, with the last.
  for (u32 target = 0; target < kColorTargets; ++target) UnbindColorTarget(stream, target, target + 1 < kColorTargets);
}

}  // namespace qor
