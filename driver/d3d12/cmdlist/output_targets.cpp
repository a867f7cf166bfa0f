/*
 * Writes the context registers that decide where draws land and how they are clipped, and
 * remembers the bound colour and depth views. Binding a view stores it first and then loads its
 * clear value from the resource's memory. The stored views serve later calls: after a fast clear
 * they show which registers to reload, and at the next depth bind they help decide on a cache
 * flush. Viewports, scissors, blend factor and stencil reference go straight to the command stream
 * and are not remembered.
 */
#include "driver/d3d12/cmdlist/output_targets.h"

#include <limits>

#include "driver/d3d12/device/hwl_device.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kTopLeftCorner = scissor::kIgnoreWindowOffset(1);
constexpr u32 kClearValueDwords = 2;

// Coordinates outside the register's range are clamped, not wrapped: a left edge of -5 becomes 0,
// and a right edge of 20000 becomes 16383.
constexpr u32 CornerOf(i32 x, i32 y) {
  constexpr i32 kLargest = 16383;
  return scissor::kX(std::clamp(x, 0, kLargest)) | scissor::kY(std::clamp(y, 0, kLargest));
}

// Nothing but the rasteriser's own reach bounds the guard band here.
float GuardBandOf(float start, float extent) {
  return GuardBandScale(start, extent, std::numeric_limits<float>::infinity());
}

}  // namespace

// Only the remembered views are dropped; no registers are written. Afterwards no clear value is
// reloaded until something is bound, and the next depth bind has no earlier surface to compare
// with.
void OutputTargets::Reset() {
  colorTargets_.fill({});
  depthTarget_ = {};
}

void OutputTargets::BindRenderTargets(std::span<const RenderTargetView> targets) {
  bool bindsAny = false;
  // Room is reserved for the case in which all eight slots are bound.
  CommandStreams::Packets out = list_.Main(list_.Device().RenderTargetBindDwords() * kColorTargetCount);
  for (u32 slot = 0; slot < kColorTargetCount; ++slot) {
    if (slot < targets.size() && targets[slot].view.resource) {
      BindRenderTarget(out, slot, targets[slot]);
      bindsAny = true;
    } else {
      // Forgetting the view matters as much as clearing the register: otherwise a later clear of
      // the old resource would still load values for this slot.
      colorTargets_[slot] = {};
      out.SetContextReg(ColorTargetReg(slot, ColorField::Info), 0);
    }
  }
  // Each bound target writes this scissor itself, so with none bound it must be opened here, or
  // the last target's size would go on limiting draws.
  if (!bindsAny) out.SetContextRegs(ContextReg::TargetScissor, {0, scissor::kFarthestCorner});
}

void OutputTargets::BindRenderTarget(CommandStreams::Packets& out, u32 slot, const RenderTargetView& target) {
  using enum ColorField;
  const HwlZuResource& resource = *target.view.resource;
  colorTargets_[slot] = target.view;
  out.SetContextRegs(ColorTargetReg(slot, Base),
                     {target.base, target.pitch, target.slice, target.sliceRange, target.info, target.attributes});
  out.SetContextRegs(ContextReg::TargetScissor, {kTopLeftCorner, target.farCorner});
  if (resource.Has(LayoutFlag::Compression)) {
    out.SetContextReg(ColorTargetReg(slot, CompressionControl), target.compressionControl);
    out.SetContextReg(ColorTargetReg(slot, CompressionBase), target.compressionBase);
  }
  if (resource.Has(LayoutFlag::ClearMask)) {
    out.SetContextRegs(ColorTargetReg(slot, ClearMaskBase), {target.clearMaskBase, target.clearMaskSlice});
    out.SetContextRegs(ColorTargetReg(slot, FragmentMaskBase), {target.fragmentMaskBase, target.fragmentMaskSlice});
  }
  LoadColorClearValue(out, slot);
}

// The slot must hold a view with a resource, as the pointer is not tested here. The values come
// from memory when the GPU runs the packet, so they need not be known while recording.
void OutputTargets::LoadColorClearValue(CommandStreams::Packets& out, u32 slot) {
  const TargetView& view = colorTargets_[slot];
  if (!view.resource->HasClearValues()) return;
  out.LoadContextRegs(ColorTargetReg(slot, ColorField::ClearWords), kClearValueDwords,
                      view.resource->ClearValueAddress(view.mip));
}

void OutputTargets::LoadDepthClearValue(CommandStreams::Packets& out) {
  if (!depthTarget_.resource->HasClearValues()) return;
  out.LoadContextRegs(ContextReg::StencilClear, kClearValueDwords,
                      depthTarget_.resource->ClearValueAddress(depthTarget_.mip));
}

void OutputTargets::ReloadClearValues(const HwlZuResource& resource) {
  CommandStreams::Packets out = list_.Main();
  // One resource may be bound in several slots, each showing its own mip, so the search does not
  // stop at the first match.
  for (u32 slot = 0; slot < kColorTargetCount; ++slot) {
    if (colorTargets_[slot].resource == &resource) LoadColorClearValue(out, slot);
  }
  if (depthTarget_.resource == &resource) LoadDepthClearValue(out);
}

// Some chips corrupt their depth cache when it holds both kinds of surface, that which samplers read compressed and
// that which they do not.
bool OutputTargets::NeedsDepthFlush(const TargetView& next) const {
  constexpr u32 kOnChangeOfKind = 1, kAlways = 2;
  const u32 mode = list_.Device().Settings().depthTargetWorkaround;
  // Any mode but these two never flushes. On change of kind, unbinding does not flush, but the
  // bind after it does, because no last surface is left to compare with.
  if (mode != kOnChangeOfKind) return mode == kAlways;
  const TargetView& last = depthTarget_;
  return next.resource &&
         (!last.resource || last.resource->IsReadCompressed(last.mip) != next.resource->IsReadCompressed(next.mip));
}

void OutputTargets::BindDepthStencil(const DepthStencilView& target) {
  using enum ContextReg;
  // This has to be asked before the next line replaces the view it compares against.
  const bool flushes = NeedsDepthFlush(target.view);
  depthTarget_ = target.view;
  CommandStreams::Packets out = list_.Main(list_.Device().DepthStencilBindDwords());
  if (target.view.resource) {
    out.SetContextRegs(DepthTiling,
                       {target.tiling, target.depthInfo, target.stencilInfo, target.depthBase, target.stencilBase,
                        target.depthBase, target.stencilBase, target.size, target.slice});
    out.SetContextReg(DepthView, target.sliceRange);
    out.SetContextReg(DepthRenderOverride2, target.renderOverride2);
    out.SetContextReg(DepthRenderControl, target.renderControl);
    // The clamp that follows this register is the pipeline's: a view has none, and writing one here would undo the
    // pipeline's until it is bound again.
    out.SetContextReg(DepthBiasFormat, target.biasFormat);
    out.SetContextRegs(ScreenScissor, {0, target.farCorner});
    out.SetContextReg(HierDepthBase, target.hierDepthBase);
    out.SetContextReg(HierDepthSurface, target.hierDepthSurface);
    out.SetContextReg(HierDepthPreload, target.hierDepthPreload);
    out.SetContextRegs(HierStencilCompare, target.hierStencilCompare);
    LoadDepthClearValue(out);
  } else {
    out.SetContextRegs(DepthInfo, {0, 0});
    // The previous target's extent must not go on clipping draws that have no depth target.
    out.SetContextRegs(ScreenScissor, {0, scissor::kFarthestCorner});
  }
  if (flushes) out.SurfaceSync(CacheAction::Depth | CacheAction::WaitDepthWrites);
}

// At least one viewport is required, and with the disabled ones there may be at most 16. Each
// takes six dwords of transform and two of depth range, written as two separate runs.
void OutputTargets::SetViewports(std::span<const ddi::Viewport> viewports, u32 disabledCount) {
  constexpr u32 kTransformDwords = 6, kRangeDwords = 2;
  const u32 count = u32(viewports.size()) + disabledCount;
  assert(!viewports.empty() && count <= kViewportCount);
  CommandStreams::Packets out = list_.Main(CommandStreams::kShortRun + count * (kTransformDwords + kRangeDwords));

  out.OpenContextRegs(ContextReg::ViewportTransforms, count * kTransformDwords);
  for (const auto& [x, y, width, height, minDepth, maxDepth] : viewports) {
    // Scale and offset for each axis. A viewport at 0, 0 of 1920 by 1080 gives 960, 960, -540,
    // 540; the negative scale puts clip-space y = 1 at row 0, the top.
    out.Append({FloatBits(width / 2), FloatBits(x + width / 2), FloatBits(-height / 2), FloatBits(y + height / 2),
                FloatBits(maxDepth - minDepth), FloatBits(minDepth)});
  }
  out.Fill(disabledCount * kTransformDwords, 0);

  out.OpenContextRegs(ContextReg::ViewportDepthRanges, count * kRangeDwords);
  for (const ddi::Viewport& viewport : viewports)
    out.Append({FloatBits(viewport.minDepth), FloatBits(viewport.maxDepth)});
  for (u32 i = 0; i < disabledCount; ++i) out.Append({FloatBits(0), FloatBits(1)});

  // There is one guard band for all viewports, and it is derived from the first. The vertical
  // scale precedes the horizontal one.
  const ddi::Viewport& first = viewports.front();
  out.SetContextRegs(ContextReg::GuardBand, {FloatBits(GuardBandOf(first.y, first.height)), FloatBits(1),
                                             FloatBits(GuardBandOf(first.x, first.width)), FloatBits(1)});
}

void OutputTargets::SetScissorRects(std::span<const ddi::Rect> rects, u32 disabledCount) {
  const u32 dwords = 2 * (u32(rects.size()) + disabledCount);
  // Unlike viewports, an empty call is allowed and leaves the scissors as they are.
  if (dwords == 0) return;
  CommandStreams::Packets out = list_.Main(SetRegsDwords(dwords));
  out.OpenContextRegs(ContextReg::ViewportScissors, dwords);
  for (const ddi::Rect& rect : rects) {
    out.Append({kTopLeftCorner | CornerOf(rect.left, rect.top), CornerOf(rect.right, rect.bottom)});
  }
  for (u32 i = 0; i < disabledCount; ++i) out.Append({kTopLeftCorner, scissor::kFarthestCorner});
}

void OutputTargets::SetBlendFactor(std::span<const float, 4> factor) {
  list_.Main().SetContextRegs(ContextReg::BlendFactor,
                              {FloatBits(factor[0]), FloatBits(factor[1]), FloatBits(factor[2]), FloatBits(factor[3])});
}

void OutputTargets::SetStencilRef(std::optional<u8> reference, u8 readMask, u8 writeMask) {
  using namespace stencil_reference;
  // Without a reference the 0 is only a filler, which the masked update below keeps out of the
  // register.
  const u32 word = kReference(reference.value_or(0)) | kReadMask(readMask) | kWriteMask(writeMask) | kStep(1);
  CommandStreams::Packets out = list_.Main();
  if (reference) return out.SetContextRegs(ContextReg::StencilReferences, {word, word});
  // The mask covers every bit but the reference, so both faces keep the one they have.
  for (u32 face : {0, 1}) out.UpdateContextReg(ContextReg::StencilReferences + face, ~kReference.Mask(), word);
}

}  // namespace qor
