// The commit before every draw and dispatch: the registers that depend on several bindings at once, the shaders with
// their user data, and a cheap path for draws between which only tables changed.
#include <cmath>

#include "driver/device/layer_chain.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/hwl/resource/usage_tracker.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/pm4/raster_op.h"
#include "driver/pm4/register_fields.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

// Changes that need no more than the stages' tables and user data written again: the views and constant buffers of
// every stage, the vertex buffers, and whether the samples that pass are counted.
constexpr Flags<DirtyState> CheapChanges() {
  Flags<DirtyState> changes = {DirtyState::InputBuffers, DirtyState::OcclusionCounting};
  for (u32 stage = 0; stage < kStageCodeCount; ++stage) {
    changes |= StageDirtyState(StageCode(stage), StageState::Resources) |
               StageDirtyState(StageCode(stage), StageState::ConstantBuffers);
  }
  return changes;
}

// Denormal coordinates count as zero, as the rasteriser takes them.
float Flushed(float value) { return std::fpclassify(value) == FP_SUBNORMAL ? std::copysign(0.0f, value) : value; }

// A coordinate that is not a number clips to the origin.
i32 Truncated(float value) {
  constexpr float kLimit = 1 << 30;
  if (std::isnan(value)) return 0;
  return i32(std::trunc(std::clamp(Flushed(value), -kLimit, kLimit)));
}

using enum DirtyState;

constexpr DirtyState kPixelShader = StageDirtyState(StageCode::Pixel, StageState::Shader);
constexpr DirtyState kVertexShader = StageDirtyState(StageCode::Vertex, StageState::Shader);
constexpr DirtyState kGeometryShader = StageDirtyState(StageCode::Geometry, StageState::Shader);

// The per-target codes that a colour target's information word carries: which destination reads may be skipped,
// and when a pixel may be dropped.
constexpr BitField kSkipReadCode{20, 3}, kDiscardCode{23, 3};
constexpr u32 kFixedTargetCodes = 0x900000, kTargetCodeBits = 0x3600000;
// Of the first target's information word, what the second source of a dual-source blend takes.
constexpr u32 kDualSourceInfoBits = 0x77C;
constexpr u32 kSampleMaskBits = 16;
constexpr u32 kColorTargets = 8;
constexpr BitField kOutOfOrder{27};
enum class OutOfOrderMode : u32 { Never, WithoutOcclusion, WithRejects, Always };

// Without a state tracker nothing orders stream output before other writes to the same buffer: a buffer that stream
// output may have written is made coherent when it becomes an output of the output merger.
void SynchroniseStreamOutTargets(const BindingState& bindings) {
  for (const ViewObject* view : bindings.renderTargets.Used()) {
    if (view && view->GetResource().HasBind(BindFlag::StreamOutput)) view->SynchroniseWrites();
  }
}

}  // namespace

// The expansions are passes of the blit library, which leave the registers to be written again: they run before
// this draw's state is.
void HwlDevice::CommitState() {
  BindingState& bindings = bindings_;
  if (pendingExpansions_ != 0) ResolveUavCompression();
  if (bindings.dirty.Without(CheapChanges()).Empty()) {
    pipelines_.CommitBindings(true);
    WriteOcclusionCountIfChanged();
  } else {
    CommitFullState();
  }
  bindings.dirty = {};
}

void HwlDevice::ExpandBoundViewsBeforeUse() {
  pendingExpansions_ = ~0u;
  MarkDirty(DirtyState::OcclusionCounting);
}

// The views whose resources may keep their samples compressed in the shaders have only their fragment masks resolved;
// every other view has what it reads expanded.
void HwlDevice::ResolveUavCompression() {
  using enum StageCode;
  for (const StageCode stage : {Pixel, Vertex, Hull, Domain, Geometry, Compute}) {
    if ((pendingExpansions_ & 1u << ToUnderlying(stage)) == 0) continue;
    const std::span<ViewObject* const> views = Bindings().Stage(stage).resourceViews.Used();
    for (u32 slot = 0; slot < views.size(); ++slot) {
      auto* view = static_cast<HwlShaderView*>(views[slot]);
      if (!view) continue;
      const auto& resource = static_cast<const HwlResource&>(view->GetResource());
      const bool keepsSamples = (stage == Pixel || stage == Compute) && slot < Settings().msaaLoadResourceLimit &&
                                resource.HardwareWords().flags.Has(HwResourceFlag::SampleCountOption);
      if (keepsSamples) {
        view->ResolveSliceMetadata();
      } else {
        view->ExpandSubresources();
      }
    }
  }
  pendingExpansions_ = 0;
}

// The GPU counts the samples that pass only while an occlusion query is active.
void HwlDevice::WriteOcclusionCountIfChanged() {
  const bool counts = ActiveOcclusionQueries() > 0;
  if (count_control::kExactCounts.Get(rasterState_.countControl) != u32(counts)) WriteOcclusionCountBit();
}

void HwlDevice::UpdateRenderTargetInfo() {
  const BindingState& bindings = Bindings();
  auto* blend = static_cast<HwlBlendState*>(bindings.blendState);
  HwlCmdBuffer& stream = Commands();
  if (blend) {
    // A draw into access views alone at a forced sample count covers every sample, whatever the mask says.
    const ViewObject* first = bindings.renderTargets.count != 0 ? bindings.renderTargets.slots[0] : nullptr;
    const bool forced = bindings.rasterizerState && bindings.rasterizerState->Desc().forcedSampleCount != 0;
    const u32 chosen = first && first->IsUnorderedAccess() && forced ? ~0u : bindings.sampleMask;
    u32 n = std::max(bindings.targetSampleCount, 1u);
    u32 mask = chosen & LowMask(std::min(n, 32u));
    for (; n < kSampleMaskBits; n *= 2) mask |= mask << n;
    mask &= LowMask(kSampleMaskBits);
    blend->SetSampleMask(mask | mask << kSampleMaskBits);
    stream.Reserve(HwlBlendState::kWriteRoom.dwords[0]);
    blend->WriteRegisters(stream);
  }
  const bool fixedCodes = Settings().setting398;
  for (u32 slot = 0; slot < bindings.renderTargets.count && slot < kColorTargets; ++slot) {
    const ViewObject* view = bindings.renderTargets.slots[slot];
    if (!view || view->IsUnorderedAccess()) continue;
    u32 info = static_cast<const HwlColorTargetView*>(view)->Info();
    if (fixedCodes) {
      info = (info & ~kTargetCodeBits) | kFixedTargetCodes;
    } else {
      kSkipReadCode.Set(info, blend ? blend->SkipReadCode(slot) & 7 : 0);
      kDiscardCode.Set(info, blend ? blend->DiscardCode(slot) & 7 : 0);
    }
    stream.SetContextReg(ColorTargetReg(slot, ColorField::Info), info);
  }
}

// Fragments may finish out of order when no bound target, test or query can tell.
void HwlDevice::ChooseOutOfOrderBit() {
  const BindingState& bindings = Bindings();
  const auto mode = OutOfOrderMode(Settings().outOfOrderMode);
  u32& control = rasterState_.shadingControl;
  const auto choose = [&](bool outOfOrder) { kOutOfOrder.Set(control, outOfOrder); };
  if (mode == OutOfOrderMode::Always) return choose(true);
  if (mode != OutOfOrderMode::WithoutOcclusion && mode != OutOfOrderMode::WithRejects) return choose(false);
  if (pipelines_.PixelKeepsOrder()) return choose(false);
  const DepthStencilState* state = bindings.depthStencilState;
  const Flags<DepthStencilFlag> depth = state ? state->DerivedFlags() : Flags<DepthStencilFlag>();
  const bool hasDepth = bindings.depthStencilView != nullptr;
  const bool writesDepth =
      hasDepth && (depth.Has(DepthStencilFlag::WritesDepth) || depth.Has(DepthStencilFlag::WritesStencil));
  if (mode == OutOfOrderMode::WithoutOcclusion && ActiveOcclusionQueries() > 0 && writesDepth) return choose(false);
  if (hasDepth && !(depth.Has(DepthStencilFlag::OrderedDepth) && depth.Has(DepthStencilFlag::NotBothWritten))) {
    return choose(false);
  }
  const bool rejects = mode == OutOfOrderMode::WithRejects && hasDepth && depth.Has(DepthStencilFlag::DepthRejects);
  const auto* blend = static_cast<const HwlBlendState*>(bindings.blendState);
  for (u32 slot = 0; slot < bindings.renderTargets.count && slot < kColorTargets; ++slot) {
    if (!bindings.renderTargets.slots[slot]) continue;
    const bool blends = blend && blend->IsEnabled(slot);
    const bool ordered = !blend || !(blend->OrderIndependentMask() >> slot & 1);
    if ((blends || !rejects) && (ordered || writesDepth)) return choose(false);
  }
  choose(true);
}

void HwlDevice::EmitRasterControls() {
  const Flags<DirtyState> dirty = Bindings().dirty;
  HwlCmdBuffer& stream = Commands();
  if (!dirty.HasAny({kPixelShader, RenderTargets, Blend})) {
    if (dirty.HasAny({DepthStencilView, DepthStencil})) {
      stream.SetContextReg(ContextReg::ShadingControl, rasterState_.shadingControl);
    }
    return;
  }
  const BindingState& bindings = Bindings();
  const auto* blend = static_cast<const HwlBlendState*>(bindings.blendState);
  u32 boundSlots = 0;
  for (u32 slot = 0; slot < bindings.renderTargets.count && slot < kColorTargets; ++slot) {
    if (bindings.renderTargets.slots[slot]) boundSlots |= 1u << slot;
  }
  u32& color = rasterState_.colorControl;
  const bool exports = bindings.Stage(StageCode::Pixel).shader && boundSlots != 0 && blend && blend->WriteMask() != 0;
  if (exports && pipelines_.PixelExportWord() != 0) {
    color_control::kMode.Set(color, ColorMode::Normal);
    const BlendTargetRecord& first = blend->Desc().targets[0];
    color_control::kRasterOp.Set(color,
                                 first.logicOpEnable == 1 ? LogicOpToRop3(first.logicOp) : color_control::kCopySource);
  } else {
    color_control::kMode.Set(color, ColorMode::Disabled);
  }
  if (blend && blend->IsDualSource()) {
    // An empty or unordered-access first slot has the null target's info, which is 0.
    const ViewObject* first = bindings.renderTargets.slots[0];
    const u32 info = first && !first->IsUnorderedAccess() ? static_cast<const HwlColorTargetView*>(first)->Info() : 0;
    stream.SetContextReg(ColorTargetReg(1, ColorField::Info), info & kDualSourceInfoBits);
    if (PsOutputMask(pipelines_.PixelExportWord()) < 3) color_control::kMode.Set(color, ColorMode::Disabled);
  } else if (!bindings.renderTargets.slots[1]) {
    UnbindColorTarget(stream, 1, bindings.renderTargetViewCount != 0);
  }
  stream.SetContextReg(ContextReg::ColorControl, color);
  stream.SetContextReg(ContextReg::DepthRenderOverride, rasterState_.depthRenderOverride);
  stream.SetContextReg(ContextReg::ShadingControl, rasterState_.shadingControl);
}

// What the bound programs decide of the clip control stands until a change of them decides it again.
u32 HwlDevice::ClipControlOf(const RasterizerState* rasterizer) const {
  if (!rasterizer) return clipControl_;
  u32 control = static_cast<const HwlRasterizerState*>(rasterizer)->ClipControl();
  for (const BitField decided :
       {clip_control::kDiscardPrimitives, clip_control::kLinearAttributeClip, clip_control::kViewportIndexClip}) {
    decided.Set(control, decided.Get(clipControl_));
  }
  return control;
}

// The rasterizer's clip control, with what the bound programs decide of it. The viewport index clips only where no
// geometry stage runs; the register is written when the value changes, since binding a rasterizer writes it whole.
void HwlDevice::UpdateDepthControl() {
  u32 control = ClipControlOf(Bindings().rasterizerState);
  const Flags<DirtyState> dirty = Bindings().dirty;
  clip_control::kDiscardPrimitives.Set(control, !IsRasterizationNeeded());
  if (dirty.HasAny({kPixelShader, Rasterizer}) && Bindings().Stage(StageCode::Pixel).shader) {
    clip_control::kLinearAttributeClip.Set(control, pipelines_.PixelClipsLinearAttributes());
  }
  if (dirty.HasAny({kVertexShader, kGeometryShader})) {
    clip_control::kViewportIndexClip.Set(control, WritesViewportIndex() && !pipelines_.HasGeometry());
  }
  if (std::exchange(clipControl_, control) != control) Commands().SetContextReg(ContextReg::ClipControl, control);
}

void HwlDevice::WriteDepthStencilState() {
  auto* state = static_cast<HwlDepthStencilState*>(Bindings().depthStencilState);
  if (!state) return;
  const ExtensionState& extensions = Extensions();
  HwlCmdBuffer& stream = Commands();
  stream.Reserve(HwlDepthStencilState::kBindRoom.dwords[0]);
  state->Bind(stream, Bindings().stencilRef,
              {extensions.depthBoundsEnable, extensions.depthBoundsMin, extensions.depthBoundsMax});
}

void HwlDevice::CommitFullState() {
  const Flags<DirtyState> dirty = Bindings().dirty;
  if (dirty.Has(DirtyState::StreamOutput)) {
    for (u32 target = 0; target < HwlStreamOutput::kTargets; ++target) {
      const u32 strideWord = pipelines_.StreamOutStrideWord(target);
      GpuAllocation* buffer = streamOutput_.Buffer(target);
      if (buffer && strideWord != 0) {
        streamOutput_.SetDescriptor(target, strideWord, buffer);
        streamOutput_.Write(target);
      } else {
        streamOutput_.WriteNull(target);
      }
    }
  }
  if (!StateTracker() && dirty.Has(RenderTargets)) SynchroniseStreamOutTargets(Bindings());
  if (dirty.HasAny({RenderTargets, DepthStencilView}) && TakeReplayPending()) {
    ReplayState(Device().Chain().PositionOf(*this), StageDirtyState(StageCode::Pixel, StageState::Samplers));
  }
  if (dirty.HasAny({DepthStencil, DepthStencilView})) UpdateHierStencil();
  if (dirty.Has(DepthStencil)) WriteDepthStencilState();
  if (dirty.HasAny({RenderTargets, DepthStencilView, Blend})) UpdateRenderTargetInfo();
  if (dirty.HasAny({RenderTargets, DepthStencilView, Rasterizer, ForcedSamples})) {
    UpdateSampleState();
    ApplyForcedSamples();
    WriteSampleState();
  } else {
    WriteOcclusionCountIfChanged();
  }
  pipelines_.Commit();
  if (dirty.HasAny({kPixelShader, RenderTargets, DepthStencilView, Blend, DepthStencil})) ChooseOutOfOrderBit();
  EmitRasterControls();
  if (dirty.HasAny({kVertexShader, kGeometryShader}) && Settings().guardBandEnable) {
    const bool written = WritesViewportIndex();
    if (written != viewports_.ViewportIndexWritten()) {
      viewports_.SetViewportIndexWritten(written);
      viewports_.WriteGuardBand();
    }
  }
  if (dirty.Has(DirtyState::Scissors)) EmitScissors();
  UpdateDepthControl();
  borderColors_.WritePending();
}

// The device's forced sample value stands in for a rasterizer that forces no count: it is one above the code of the
// forced samples' field, so that 0 forces nothing. Once a rasterizer has forced a count, later colour or depth targets
// also wait for the pixel shaders that read their memory, as the setting selects.
void HwlDevice::ApplyForcedSamples() {
  const RasterizerState* rasterizer = Bindings().rasterizerState;
  const u32 rasterizerForced = rasterizer ? rasterizer->Desc().forcedSampleCount : 0;
  if (rasterizerForced == 0 && forcedSampleValue_ != 0) {
    coverage_control::kLog2Overrasterization.Set(rasterState_.coverageControl, forcedSampleValue_ - 1);
  }
  if (rasterizerForced > 0 && StateTracker()) {
    static_cast<HwlResourceUsageTracker*>(StateTracker())->WaitForPixelReadsAtTargets(Settings().setting400);
  }
}

// The configuration that forces rasterisation off has every primitive discarded before the rasterizer, whatever the
// bound state says.
void HwlDevice::WriteChipSpecificRegister() {
  constexpr u32 kRasterizationOff = 12;
  if (Settings().rasterizationOffMode != kRasterizationOff) return;
  u32 control = ClipControlOf(Bindings().rasterizerState);
  clip_control::kDiscardPrimitives.Set(control, true);
  Commands().SetContextReg(ContextReg::ClipControl, control);
}

bool HwlDevice::WritesViewportIndex() const { return pipelines_.WritesViewportIndex(); }

// Each scissor is its viewport's rectangle, cut by the application's scissor when the rasterizer asks for it.
void HwlDevice::EmitScissors() {
  const BindingState& bindings = Bindings();
  u32 count = 1;
  if (WritesViewportIndex()) count = std::max(bindings.viewportCount, bindings.scissorRectCount);
  count = std::min(count, kViewportSlots);
  HwlCmdBuffer& stream = Commands();
  for (u32 i = 0; i < count; ++i) {
    const Viewport& v = bindings.viewports[i];
    const HwlScissorState::Rect viewport{Truncated(v.x), Truncated(v.y), Truncated(Flushed(v.x) + Flushed(v.width)),
                                         Truncated(Flushed(v.y) + Flushed(v.height))};
    scissors_.SetViewportPair(i, viewport);
    const ddi::Rect& rect = bindings.scissorRects[i];
    scissors_.SetScissoredPair(i, {std::max(viewport.left, rect.left), std::max(viewport.top, rect.top),
                                   std::min(viewport.right, rect.right), std::min(viewport.bottom, rect.bottom)});
    scissors_.WritePair(stream, i);
  }
}

void HwlDevice::UpdateHierStencil() {
  const auto* view = static_cast<const HwlDepthStencilView*>(Bindings().depthStencilView);
  const auto* subresource = view ? static_cast<const HwlSubresource*>(view->Viewed()) : nullptr;
  if (HwlHierDepthMeta* hierDepth = subresource ? subresource->HierDepth() : nullptr) {
    Commands().Reserve(pm4::SetRegsDwords(2));
    hierDepth->UpdateStencilState();
  }
}

}  // namespace qor
