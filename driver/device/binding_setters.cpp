// The layer operations that bind objects to the pipeline. They change the binding state, tell the state tracker which
// resource enters or leaves which binding, and announce each change through the marking operations; the hardware
// layer writes the state into a stream when it next commits it.
#include <algorithm>
#include <cstring>

#include "driver/device/core_device.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// Bounds what SetRenderTargets takes and clears. The output slots have their own array size, which
// the setter of output UAVs uses instead.
constexpr u32 kRenderTargetSlots = 8;
constexpr u32 kAppendOffset = 0xFFFFFFFF;  // stream output goes on where it stopped
// Handed on when a view is bound again over itself: as in D3D11, all ones means that the hidden
// counter goes on from its present value.
constexpr u32 kUnchangedInitialCount = 0xFFFFFFFF;

// The stage's place among the usages of the tracker, which count in pipeline order.
u32 PipelineIndex(StageCode stage) {
  // Indexed by the stage's code, so it must change together with the StageCode enumeration: code 0
  // gives 5 and code 1 gives 0.
  constexpr u32 kIndices[kStageCodeCount] = {5, 0, 3, 4, 1, 2};
  return kIndices[ToUnderlying(stage)];
}

// Relies on the usages of the six stages standing side by side from the vertex stage's on, in the
// order of PipelineIndex: index 3 is the third value after VertexResource.
Usage ResourceUsageOf(StageCode stage) { return Usage(ToUnderlying(Usage::VertexResource) + PipelineIndex(stage)); }
Usage ConstantUsageOf(StageCode stage) { return Usage(ToUnderlying(Usage::VertexConstants) + PipelineIndex(stage)); }

// Render targets and UAVs share the output slots, so the usage has to come from each view and not
// from the slot. A release must ask the outgoing view, which may be of the other sort.
Usage OutputUsageOf(const ViewObject& view) {
  return view.IsUnorderedAccess() ? Usage::OutputUav : Usage::RenderTarget;
}

// How many of `count` slots from `first` lie within `slots`.
u32 SlotsWithin(u32 first, size_t count, u32 slots) {
  // The test comes first because `slots - first` would wrap for a start beyond the end. Of 4 views
  // from slot 126 of 128, 2 are taken; from slot 130, none.
  return first >= slots ? 0 : u32(std::min<size_t>(count, slots - first));
}

// The count is one past the highest slot that was filled. Emptying a slot does not lower it in
// these setters, so a loop up to the count must expect null entries.
template <typename Slots>
void RaiseCount(Slots& slots, u32 slot) {
  slots.count = std::max(slots.count, slot + 1);
}

bool IsViewOf(const ViewObject* view, const Resource& resource) { return view && &view->GetResource() == &resource; }

bool AlwaysRebinds(const ViewObject* view) { return view && view->ViewFlags().Has(ViewFlag::AlwaysRebind); }

void AddOutputBinding(Resource& resource) { ++resource.OutputBindings(); }

// A UAV binding that ends leaves GPU writes behind that nothing has synchronised yet.
void EndOutputBinding(Resource& resource) {
  u32& count = resource.OutputBindings();
  // An end without a matching start leaves the count at zero, where a plain decrement would wrap
  // to the largest value.
  if (count > 0) --count;
  resource.SetStateFlag(ResourceStateFlag::WrittenSinceSync, true);
}

// The order in which a rebind announces the stages.
constexpr StageCode kRebindOrder[] = {StageCode::Vertex,  StageCode::Hull,     StageCode::Domain,
                                      StageCode::Compute, StageCode::Geometry, StageCode::Pixel};

}  // namespace

// -- What a read needs before it is bound

void CoreDevice::PrepareBufferForRead(Resource& buffer) {
  // Placeholders without subresources have nothing to mark or to synchronise, and SubresourceAt(0)
  // would not be valid for them.
  if (buffer.SubresourceCount() == 0) return;
  buffer.SubresourceAt(0).MarkUsed();
  // With a state tracker the transitions take care of this. Without one, only resources whose
  // tracking failed need the walk over their subresources.
  if (StateTracker() || !buffer.StateFlags().Has(ResourceStateFlag::TrackingFailed)) return;
  for (u32 index = 0; index < buffer.SubresourceCount(); ++index) {
    Subresource& subresource = buffer.SubresourceAt(index);
    if (subresource.StateFlags().Has(SubresourceFlag::NeedsSync)) subresource.SynchroniseBeforeRead();
  }
}

void CoreDevice::PrepareViewForRead(const ViewObject& view) {
  view.MarkUsed();
  Resource& resource = view.GetResource();
  if (StateTracker() || !resource.StateFlags().Has(ResourceStateFlag::TrackingFailed)) return;
  const ViewDesc& desc = view.Desc();
  // EndSlice is exclusive. Only the subresources that the view covers are synchronised, unlike
  // PrepareBufferForRead, which visits them all.
  for (u32 slice = desc.firstSlice; slice < view.EndSlice(); ++slice) {
    for (u32 mip = 0; mip < desc.mipCount; ++mip) {
      // Subresources are numbered mip by mip within a slice: with 4 mips, mip 1 of slice 2 is 4 *
      // 2 + 1 = 9.
      const u32 index = resource.MipCount() * slice + desc.firstMip + mip;
      if (index >= resource.SubresourceCount()) continue;
      Subresource& subresource = resource.SubresourceAt(index);
      if (subresource.StateFlags().Has(SubresourceFlag::NeedsSync)) subresource.SynchroniseBeforeRead();
    }
  }
}

// -- The tracker's view of buffers: their first subresource stands for them

void CoreDevice::TrackBufferBinding(Resource* old, Resource* buffer, Usage usage, u32 slot) {
  SubresourceStateTracker* tracker = StateTracker();
  // A change of offset, stride or range on the same buffer moves no usage, so the tracker hears
  // nothing of it. Callers must pass the old buffer before they overwrite the stored binding.
  if (!tracker || old == buffer) return;
  if (old && old->SubresourceCount() != 0) {
    Subresource& first = old->SubresourceAt(0);
    tracker->ReleaseUsage(&first, first.state, usage, slot);
  }
  if (buffer && buffer->SubresourceCount() != 0) tracker->Transition(buffer->SubresourceAt(0), usage, slot);
}

void CoreDevice::ReleaseViewBinding(ViewObject* view, Usage usage, u32 slot) {
  if (!view) return;
  // Asks the tracker of the device that the view belongs to, not that of this object.
  if (SubresourceStateTracker* tracker = view->Device().StateTracker())
    tracker->ReleaseView(view->Tracked(), usage, slot);
}

void CoreDevice::TrackViewBinding(ViewObject* view, Usage usage, u32 slot) {
  if (!view) return;
  if (SubresourceStateTracker* tracker = view->Device().StateTracker())
    tracker->TransitionView(view->Tracked(), usage, slot);
}

// -- Stage bindings

void CoreDevice::SetShader(StageCode stage, ShaderObject* shader) {
  StageBindings& bindings = bindings_.Stage(stage);
  // Newer runtimes rely on a shader set again being announced again.
  const bool announcesRepeats =
      ToUnderlying(Device().Level()) >= ToUnderlying(InterfaceLevel::D3d11) && Device().Kind() >= RuntimeKind::Tier3;
  if (bindings.shader == shader && filterRedundantSets_ && !announcesRepeats) return;
  // A shader set without interfaces uses none, so those of an earlier SetShaderWithInterfaces are
  // dropped. Only the count is reset; the arrays keep their memory for the next use.
  bindings.interfaceCount = 0;
  bindings.shader = shader;
  MarkShaderDirty(stage);
}

void CoreDevice::StoreInterfaces(StageBindings& bindings, Words ids, Words data) {
  // Ids and data go in pairs, so the surplus of the longer list is ignored: 3 ids with 2 data
  // words give 2 interfaces.
  const u32 count = u32(std::min(ids.size(), data.size()));
  if (count == 0) {
    bindings.interfaceCount = 0;
    return;
  }
  // The arrays only grow, and both have the same size, so the size of one answers for both. Arrays
  // sized for 4 serve a later set of 3 as they are.
  if (count > bindings.interfaceIds.size()) {
    bindings.interfaceIds = {};
    bindings.interfaceData = {};
    if (!bindings.interfaceIds.Resize(count) || !bindings.interfaceData.Resize(count)) {
      // When either array cannot be had, both are emptied, which keeps their sizes equal and makes
      // the next call try again. The shader is then bound without interfaces.
      bindings.interfaceIds = {};
      bindings.interfaceData = {};
      bindings.interfaceCount = 0;
      return;
    }
  }
  std::copy_n(ids.begin(), count, bindings.interfaceIds.begin());
  std::copy_n(data.begin(), count, bindings.interfaceData.begin());
  bindings.interfaceCount = count;
}

// Not filtered: the same shader may come with different interfaces, so each call stores and
// announces.
void CoreDevice::SetShaderWithInterfaces(StageCode stage, ShaderObject* shader, Words ids, Words data) {
  StageBindings& bindings = bindings_.Stage(stage);
  StoreInterfaces(bindings, ids, data);
  bindings.shader = shader;
  MarkShaderDirty(stage);
}

void CoreDevice::SetShaderResources(StageCode stage, u32 first, Views views) {
  auto& slots = bindings_.Stage(stage).resourceViews;
  const Usage usage = ResourceUsageOf(stage);
  const u32 count = SlotsWithin(first, views.size(), slots.slots.size());
  for (u32 i = 0; i < count; ++i) {
    const u32 slot = first + i;
    ViewObject* view = views[i];
    ViewObject*& stored = slots.slots[slot];
    if (view == stored && filterRedundantSets_) continue;
    // `stored` refers to the slot itself, so the old view must be released before the next line
    // overwrites it. A view set again with the filter off is released and then taken anew.
    if (StateTracker()) ReleaseViewBinding(stored, usage, slot);
    stored = view;
    // A null view empties the slot and is still announced below, but there is nothing to prepare
    // or to track, and the count stays.
    if (view) {
      RaiseCount(slots, slot);
      PrepareViewForRead(*view);
      if (StateTracker()) TrackViewBinding(view, usage, slot);
    }
    MarkShaderResourceDirty(stage, slot);
  }
}

void CoreDevice::SetConstantBuffers(StageCode stage, u32 first, ConstantBuffers buffers) {
  auto& slots = bindings_.Stage(stage).constantBuffers;
  const u32 count = SlotsWithin(first, buffers.size(), slots.slots.size());
  for (u32 i = 0; i < count; ++i) {
    const u32 slot = first + i;
    ConstantBufferBinding& stored = slots.slots[slot];
    // The whole binding is compared, so the same buffer with another range passes and is
    // announced.
    if (buffers[i] == stored && filterRedundantSets_) continue;
    // Must come before the assignment, which would lose the old buffer that the tracker has to
    // release.
    TrackBufferBinding(stored.buffer, buffers[i].buffer, ConstantUsageOf(stage), slot);
    stored = buffers[i];
    if (stored.buffer) {
      RaiseCount(slots, slot);
      PrepareBufferForRead(*stored.buffer);
    }
    MarkConstantBufferDirty(stage, slot);
  }
}

// The pixel stage binds the sampler that the anisotropy setting made in place of the caller's.
void CoreDevice::SetSamplers(StageCode stage, u32 first, Samplers samplers) {
  auto& slots = bindings_.Stage(stage).samplers;
  const u32 count = SlotsWithin(first, samplers.size(), slots.slots.size());
  for (u32 i = 0; i < count; ++i) {
    const u32 slot = first + i;
    SamplerState* sampler = samplers[i];
    SamplerState* bound = stage == StageCode::Pixel && sampler && sampler->Override() ? sampler->Override() : sampler;
    // Compares what would be bound with what is bound. Comparing the caller's sampler would never
    // find a repeat where an override took its place.
    if (bound == slots.slots[slot] && filterRedundantSets_) continue;
    slots.slots[slot] = bound;
    // A null sampler empties the slot without an announcement. Setting the former sampler again
    // then differs from the stored null and is announced.
    if (!bound) continue;
    RaiseCount(slots, slot);
    // Announces the caller's sampler, while the slot holds the one that was bound in its place.
    MarkSamplerDirty(stage, slot, sampler);
  }
}

// Defines the five setters of one stage, each forwarding to the shared one with the stage fixed.
// The argument serves both as part of the method names and as the StageCode enumerator, so the two
// must be spelled alike.
#define QOR_STAGE_SETTERS(Stage)                                                                     \
  void CoreDevice::Set##Stage##Shader(ShaderObject* shader) { SetShader(StageCode::Stage, shader); } \
  void CoreDevice::Set##Stage##ShaderWithInterfaces(ShaderObject* shader, Words ids, Words data) {   \
    SetShaderWithInterfaces(StageCode::Stage, shader, ids, data);                                    \
  }                                                                                                  \
  void CoreDevice::Set##Stage##ShaderResources(u32 first, Views views) {                             \
    SetShaderResources(StageCode::Stage, first, views);                                              \
  }                                                                                                  \
  void CoreDevice::Set##Stage##ConstantBuffers(u32 first, ConstantBuffers buffers) {                 \
    SetConstantBuffers(StageCode::Stage, first, buffers);                                            \
  }                                                                                                  \
  void CoreDevice::Set##Stage##Samplers(u32 first, Samplers samplers) {                              \
    SetSamplers(StageCode::Stage, first, samplers);                                                  \
  }
QOR_STAGE_SETTERS(Vertex)
QOR_STAGE_SETTERS(Hull)
QOR_STAGE_SETTERS(Domain)
QOR_STAGE_SETTERS(Geometry)
QOR_STAGE_SETTERS(Pixel)
QOR_STAGE_SETTERS(Compute)
#undef QOR_STAGE_SETTERS

// -- The input assembler

void CoreDevice::SetPrimitiveTopology(u32 topology) {
  // The pattern of the plain setters: an equal value ends the call only while filterRedundantSets_
  // is on. With it off, a repeated set is announced again, which RebindResource depends on.
  if (bindings_.primitiveTopology == topology && filterRedundantSets_) return;
  bindings_.primitiveTopology = topology;
  MarkTopologyDirty();
}

void CoreDevice::SetInputLayout(ElementLayout* layout) {
  if (bindings_.inputLayout == layout && filterRedundantSets_) return;
  bindings_.inputLayout = layout;
  MarkInputLayoutDirty();
}

void CoreDevice::SetVertexBuffers(u32 first, Resources buffers, const u32* strides, const u32* offsets) {
  auto& slots = bindings_.vertexBuffers;
  const u32 count = SlotsWithin(first, buffers.size(), slots.slots.size());
  for (u32 i = 0; i < count; ++i) {
    const u32 slot = first + i;
    // A missing array of offsets or strides stands for zeros. The binding is built first so that
    // buffer, offset and stride are compared together.
    const BufferBinding binding{buffers[i], offsets ? offsets[i] : 0, strides ? strides[i] : 0};
    BufferBinding& stored = slots.slots[slot];
    if (binding == stored && filterRedundantSets_) continue;
    TrackBufferBinding(stored.buffer, binding.buffer, Usage::VertexBuffer, slot);
    stored = binding;
    if (binding.buffer) {
      RaiseCount(slots, slot);
      PrepareBufferForRead(*binding.buffer);
    }
    MarkVertexBufferDirty(slot);
  }
}

void CoreDevice::SetIndexBuffer(Resource* buffer, DxgiFormat format, u32 offset) {
  BufferBinding& stored = bindings_.indexBuffer;
  if (stored.buffer == buffer && bindings_.indexFormat == format && stored.offset == offset && filterRedundantSets_)
    return;
  TrackBufferBinding(stored.buffer, buffer, Usage::IndexBuffer, 0);
  stored = {buffer, offset, 0};
  bindings_.indexFormat = format;
  if (buffer) {
    // Only zero is raised to one; any other value stays, and unbinding the buffer does not reset
    // it here.
    if (bindings_.indexBufferBound == 0) bindings_.indexBufferBound = 1;
    PrepareBufferForRead(*buffer);
  }
  MarkIndexBufferDirty();
}

// -- Fixed-function states

void CoreDevice::SetRasterizerState(RasterizerState* state) {
  if (bindings_.rasterizerState == state && filterRedundantSets_) return;
  bindings_.rasterizerState = state;
  // A null state is stored but not announced. The store still matters: the state that was bound
  // before then counts as new when it returns. The depth-stencil and blend setters do the same.
  if (state) MarkRasterizerStateDirty();
}

void CoreDevice::SetDepthStencilState(DepthStencilState* state, u32 stencilReference) {
  if (bindings_.depthStencilState == state && bindings_.stencilRef == stencilReference && filterRedundantSets_) return;
  bindings_.depthStencilState = state;
  bindings_.stencilRef = stencilReference;
  if (state) MarkDepthStencilStateDirty();
}

// Without a factor the runtime means one for every channel. A NaN factor never equals the one stored.
void CoreDevice::SetBlendState(BlendState* state, const float* factor, u32 sampleMask) {
  std::array<float, 4> factors{1, 1, 1, 1};
  // A factor that is given must point to four floats.
  if (factor) std::copy_n(factor, factors.size(), factors.begin());
  const bool sameFactor = std::equal(factors.begin(), factors.end(), bindings_.blendFactor.begin());
  if (bindings_.blendState == state && sameFactor && bindings_.sampleMask == sampleMask && filterRedundantSets_) return;
  bindings_.blendState = state;
  bindings_.blendFactor = factors;
  bindings_.sampleMask = sampleMask;
  if (state) MarkBlendStateDirty();
}

void CoreDevice::SetPredication(QueryObject* query, bool value) {
  QueryObject* old = bindings_.predicateQuery;
  if (old == query && bindings_.predicateValue == value && filterRedundantSets_) return;
  // The outgoing query is told only when another one, or none, replaces it; a change of the value
  // alone does not concern it.
  if (old && old != query) old->OnStillInUse(query, value);
  bindings_.predicateQuery = query;
  bindings_.predicateValue = value;
  MarkPredicationDirty();
}

void CoreDevice::SetResourceMinLod(Resource* resource, float minLod) {
  if (!resource || !resource->Desc().bindFlags.Has(BindFlag::ShaderResource)) return;
  // The clamp is kept in the resource, not in the binding state, and only resources created with
  // the clamp flag take one; for others the call does nothing.
  if (!resource->MiscFlags().Has(ResourceMiscFlag::MinLodClamp)) return;
  if (resource->MinLod() == minLod && filterRedundantSets_) return;
  resource->SetMinLod(minLod);
  MarkResourceMinLodDirty(resource, minLod);
}

// Only a leading run of unchanged viewports, and of viewports already clear, is left out of what is announced.
void CoreDevice::SetViewports(Viewports viewports, u32 clearCount) {
  auto& stored = bindings_.viewports;
  const u32 count = u32(std::min(viewports.size(), stored.size()));
  // Clears are limited to the slots behind the new viewports: with 16 slots and 3 viewports, at
  // most 13.
  const u32 clears = std::min<u32>(clearCount, u32(stored.size()) - count);
  bindings_.viewportCount = count;

  bool comparing = filterRedundantSets_;
  u32 unchanged = 0;
  for (u32 i = 0; i < count; ++i) {
    // Compares bytes, so a NaN equals itself while 0 and -0 differ. After the first difference the
    // rest is stored without comparing: if only the third of five viewports changed, two are left
    // out and MarkViewportsDirty(2, 3) follows.
    if (comparing && std::memcmp(&viewports[i], &stored[i], sizeof(Viewport)) == 0) {
      ++unchanged;
    } else {
      stored[i] = viewports[i];
      comparing = false;
    }
  }
  // The cleared slots are a run of their own and are compared afresh, even when a viewport before
  // them changed. With 2 viewports and 4 clears, the first slot clear already, ClearViewports(3,
  // 3) is called.
  comparing = filterRedundantSets_;
  u32 alreadyClear = 0;
  for (u32 i = count; i < count + clears; ++i) {
    constexpr Viewport kCleared{};
    if (comparing && std::memcmp(&stored[i], &kCleared, sizeof(Viewport)) == 0) {
      ++alreadyClear;
    } else {
      stored[i] = kCleared;
      comparing = false;
    }
  }
  if (count > unchanged) MarkViewportsDirty(unchanged, count - unchanged);
  if (clears > alreadyClear) ClearViewports(count + alreadyClear, clears - alreadyClear);
}

// Every rectangle is announced; the count only grows, until the periodic trim.
void CoreDevice::SetScissorRects(Rects rects, u32 /*clearCount*/) {
  const u32 count = u32(std::min(rects.size(), bindings_.scissorRects.size()));
  for (u32 i = 0; i < count; ++i) {
    bindings_.scissorRects[i] = rects[i];
    MarkScissorRectDirty(i);
  }
  // Setting 2 rectangles after 5 leaves the count at 5, with the last three as they were.
  bindings_.scissorRectCount = std::max(bindings_.scissorRectCount, count);
}

// -- Stream output

void CoreDevice::SetStreamOutputTarget(Resource* buffer, u32 offset, u32 index) {
  // Has to come before the slot changes, since it marks the outputs that are bound at that moment.
  // `index` is not checked here; SetStreamOutputTargets stays within the array.
  MarkBoundOutputsWritten();
  BufferBinding& stored = bindings_.streamOutputTargets[index];
  TrackBufferBinding(stored.buffer, buffer, Usage::StreamOutput, index);
  stored = {buffer, offset, 0};
  MarkStreamOutputTargetDirty(index);
}

void CoreDevice::SetStreamOutputTargets(Resources buffers, const u32* offsets, u32 clearCount) {
  auto& targets = bindings_.streamOutputTargets;
  const u32 count = u32(std::min(buffers.size(), targets.size()));
  const u32 clears = std::min<u32>(clearCount, u32(targets.size()) - count);
  for (u32 i = 0; i < count; ++i) {
    const u32 offset = offsets ? offsets[i] : 0;
    // Appending to the buffer already bound changes nothing. The same buffer with an offset such
    // as 0 is a real change, because writing starts over there.
    const bool appendsToItself = buffers[i] == targets[i].buffer && offset == kAppendOffset;
    if (appendsToItself && filterRedundantSets_ && Settings().skipRepeatedStreamOutTargets) continue;
    SetStreamOutputTarget(buffers[i], offset, i);
  }
  for (u32 i = count; i < count + clears; ++i) {
    if (!targets[i].buffer && filterRedundantSets_) continue;
    MarkBoundOutputsWritten();
    TrackBufferBinding(targets[i].buffer, nullptr, Usage::StreamOutput, i);
    targets[i] = {};
    MarkStreamOutputTargetDirty(i);
  }
}

// -- Output merger

void CoreDevice::AnnounceOutputSlot(ViewObject* old, ViewObject* view, u32 slot, u32 initialCount) {
  // Called while the slot still holds the old view. The old usage is then released before the new
  // one is taken, which also holds when both are the same view, as in a rebind.
  OnOutputViewBound(view, slot);
  if (old) ReleaseViewBinding(old, OutputUsageOf(*old), slot);
  bindings_.renderTargets.slots[slot] = view;
  if (view) {
    RaiseCount(bindings_.renderTargets, slot);
    if (StateTracker()) TrackViewBinding(view, OutputUsageOf(*view), slot);
  }
  MarkOutputSlotDirty(old, slot, initialCount);
}

void CoreDevice::SetRenderTargetSlot(ViewObject* view, u32 slot, u32 initialCount) {
  MarkBoundOutputsWritten();
  ViewObject* old = bindings_.renderTargets.slots[slot];
  // Without a tracker, the count of output bindings stands in for it, and only UAVs take part. The
  // new binding is added before the old one ends, so two views of one resource take its count from
  // 1 to 2 and back, never through 0.
  if (!StateTracker() && old != view) {
    if (view && view->IsUnorderedAccess()) AddOutputBinding(view->GetResource());
    if (old && old->IsUnorderedAccess()) EndOutputBinding(old->GetResource());
  }
  // Views flagged AlwaysRebind are announced even when the slot holds them already.
  if (old == view && filterRedundantSets_ && !AlwaysRebinds(view)) return;
  AnnounceOutputSlot(old, view, slot, initialCount);
}

void CoreDevice::ClearRenderTargetSlot(u32 slot) {
  MarkBoundOutputsWritten();
  ViewObject* old = bindings_.renderTargets.slots[slot];
  if (!StateTracker() && old && old->IsUnorderedAccess()) EndOutputBinding(old->GetResource());
  if (!old && filterRedundantSets_) return;
  OnOutputViewBound(nullptr, slot);
  if (old) ReleaseViewBinding(old, OutputUsageOf(*old), slot);
  bindings_.renderTargets.slots[slot] = nullptr;
  MarkOutputSlotDirty(old, slot, 0);
}

void CoreDevice::ClearRenderTargetSlots(u32 first, u32 end) {
  // An end beyond the array is cut off, and a `first` at or past `end` clears nothing, so callers
  // need not test for an empty range.
  for (u32 slot = first; slot < std::min<u32>(end, bindings_.renderTargets.slots.size()); ++slot) {
    ClearRenderTargetSlot(slot);
  }
}

void CoreDevice::SetDepthStencilView(ViewObject* view) {
  MarkBoundOutputsWritten();
  ViewObject*& stored = bindings_.depthStencilView;
  if (stored == view && filterRedundantSets_) return;
  // Release and transition come before the store, because `stored` refers to the slot. Both accept
  // null, so binding the first view and unbinding the last need no special case.
  ReleaseViewBinding(stored, Usage::DepthStencil, 0);
  TrackViewBinding(view, Usage::DepthStencil, 0);
  stored = view;
  MarkDepthStencilViewDirty();
}

// All targets must have one sample count; the depth-stencil view decides it unless its resource leaves that open. A
// target that disagrees unbinds them all.
void CoreDevice::SetRenderTargets(Views views, u32 clearCount, ViewObject* depthStencil) {
  u32 count = u32(std::min<size_t>(views.size(), kRenderTargetSlots));
  u32 clears = clearCount;
  bool decided = false;
  auto decide = [&](const Resource& resource) {
    bindings_.targetSampleCount = resource.Desc().sampleCount;
    bindings_.targetSampleQuality = u32(resource.Desc().sampleQuality);
    decided = true;
  };
  // One sample of quality 0 holds when no view decides otherwise.
  bindings_.targetSampleCount = 1;
  bindings_.targetSampleQuality = 0;
  // The depth-stencil view is asked first; if it leaves the matter open, the first target that is
  // not null decides in the loop below.
  if (depthStencil && !depthStencil->GetResource().Desc().Has(ResourceDescFlag::DepthFlag16))
    decide(depthStencil->GetResource());

  bindings_.renderTargetViewCount = 0;
  for (u32 i = 0; i < count; ++i) {
    ViewObject* view = views[i];
    if (view) {
      ++bindings_.renderTargetViewCount;
      const Resource& resource = view->GetResource();
      if (!decided) decide(resource);
      if (resource.Desc().sampleCount != bindings_.targetSampleCount) {
        // Earlier targets may be in their slots by now, so the clear has to start at 0. With
        // sample counts 4, 4, 1 the third target stops the loop after slots 0 and 1 were set, and
        // all eight are then cleared along with the depth-stencil view.
        count = 0;
        clears = kRenderTargetSlots;
        depthStencil = nullptr;
        bindings_.targetSampleCount = 1;
        bindings_.targetSampleQuality = 0;
        break;
      }
    }
    SetRenderTargetSlot(view, i, 0);
  }
  ClearRenderTargetSlots(count, count + clears);
  SetDepthStencilView(depthStencil);
}

void CoreDevice::SetOutputUnorderedAccessViews(u32 first, Views views, const u32* initialCounts, u32 firstUpdated,
                                               u32 updatedCount) {
  const u32 slots = u32(bindings_.renderTargets.slots.size());
  // Slots of the updated range that get no view are cleared, before the views here and after them
  // below. With first 2, one view, firstUpdated 1 and updatedCount 5, slot 1 is cleared, slot 2
  // set, and slots 3 to 5 cleared.
  if (firstUpdated < first) ClearRenderTargetSlots(firstUpdated, first);
  const u32 count = SlotsWithin(first, views.size(), slots);
  for (u32 i = 0; i < count; ++i) SetRenderTargetSlot(views[i], first + i, initialCounts ? initialCounts[i] : 0);
  ClearRenderTargetSlots(first + count, firstUpdated + updatedCount);
}

// The count of output bindings moves before the comparison: a view set again over itself still leaves its writes
// unsynchronised.
void CoreDevice::SetComputeUnorderedAccessViews(u32 first, Views views, const u32* initialCounts) {
  auto& slots = bindings_.computeUavs;
  const u32 count = SlotsWithin(first, views.size(), slots.slots.size());
  for (u32 i = 0; i < count; ++i) {
    const u32 slot = first + i;
    ViewObject* view = views[i];
    ViewObject* old = slots.slots[slot];
    const u32 initialCount = initialCounts ? initialCounts[i] : 0;
    MarkBoundOutputsWritten();
    if (!StateTracker()) {
      // For a view set over itself the count rises and falls again, and what remains is the mark
      // that its writes are not yet synchronised.
      if (view) AddOutputBinding(view->GetResource());
      if (old) EndOutputBinding(old->GetResource());
    }
    if (view == old && filterRedundantSets_ && !AlwaysRebinds(view)) continue;
    // The calls down to the store run while the slot still holds the old view; the counter call is
    // also made for null. The dirty mark comes last and is given both views.
    OnComputeUavBound(view, slot);
    ReleaseViewBinding(old, Usage::ComputeUav, slot);
    if (view) {
      RaiseCount(slots, slot);
      TrackViewBinding(view, Usage::ComputeUav, slot);
    }
    OnComputeUavCounterSet(view);
    slots.slots[slot] = view;
    MarkComputeUavDirty(old, view, slot, initialCount);
  }
}

void CoreDevice::MarkBoundOutputsWritten() {
  // Taking the flag down makes repeated calls cheap: a setter that fills several slots walks the
  // bindings at most once until the flag is raised again. The call must precede a change of slot,
  // or the outgoing view would miss its mark.
  if (!std::exchange(outputsWritten_, false)) return;
  for (ViewObject* view : bindings_.renderTargets.Used()) {
    if (view) view->MarkSubresourcesUsed();
  }
  for (ViewObject* view : bindings_.computeUavs.Used()) {
    if (view) view->MarkSubresourcesUsed();
  }
  if (bindings_.depthStencilView) bindings_.depthStencilView->MarkSubresourcesUsed();
  for (const BufferBinding& target : bindings_.streamOutputTargets) {
    // As for the tracker, a buffer is represented by its first subresource.
    if (target.buffer && target.buffer->SubresourceCount() != 0)
      target.buffer->SubresourceAt(0).SetUsageState(UsageState::Used);
  }
}

// -- Rebinding a resource whose memory moved

void CoreDevice::RebindConstantBuffers(const Resource& resource) {
  // The binding itself is unchanged, since it names the resource and not its address; announcing
  // the slot is enough to have the new address written.
  for (StageCode stage : kRebindOrder) {
    const auto& buffers = bindings_.Stage(stage).constantBuffers;
    for (u32 slot = 0; slot < buffers.count; ++slot) {
      if (buffers.slots[slot].buffer == &resource) MarkConstantBufferDirty(stage, slot);
    }
  }
}

void CoreDevice::RebindShaderResources(const Resource& resource) {
  for (StageCode stage : kRebindOrder) {
    const auto& views = bindings_.Stage(stage).resourceViews;
    for (u32 slot = 0; slot < views.count; ++slot) {
      if (IsViewOf(views.slots[slot], resource)) MarkShaderResourceDirty(stage, slot);
    }
  }
}

void CoreDevice::RebindStreamOutputTargets(const Resource& resource) {
  for (u32 index = 0; index < bindings_.streamOutputTargets.size(); ++index) {
    if (bindings_.streamOutputTargets[index].buffer != &resource) continue;
    // What was written so far belongs to the bindings as they stand, so it is marked before the
    // target is announced.
    MarkBoundOutputsWritten();
    MarkStreamOutputTargetDirty(index);
  }
}

void CoreDevice::RebindRenderTargets(const Resource& resource) {
  for (u32 slot = 0; slot < bindings_.renderTargets.count; ++slot) {
    ViewObject* view = bindings_.renderTargets.slots[slot];
    if (!IsViewOf(view, resource)) continue;
    MarkBoundOutputsWritten();
    // Passing the view as both old and new skips the comparison in SetRenderTargetSlot, which
    // would drop it as a repeat.
    AnnounceOutputSlot(view, view, slot, kUnchangedInitialCount);
  }
}

void CoreDevice::RebindResource(Resource& resource) {
  const Flags<BindFlag> binds = resource.Desc().bindFlags;
  if (bindings_.indexBuffer.buffer == &resource) MarkIndexBufferDirty();
  // The bind flags spare the walk over slots where the resource cannot be bound.
  if (binds.Has(BindFlag::VertexBuffer)) {
    for (u32 slot = 0; slot < bindings_.vertexBuffers.count; ++slot) {
      if (bindings_.vertexBuffers.slots[slot].buffer == &resource) MarkVertexBufferDirty(slot);
    }
  }
  if (binds.Has(BindFlag::ConstantBuffer)) RebindConstantBuffers(resource);
  if (binds.Has(BindFlag::ShaderResource)) RebindShaderResources(resource);

  constexpr Flags<BindFlag> kOutputs = BindFlag::StreamOutput | BindFlag::RenderTarget | BindFlag::DepthStencil;
  const bool sibling = resource.StateFlags().Has(ResourceStateFlag::SiblingBacked);
  if (!sibling && !binds.HasAny(kOutputs)) return;
  // SetDepthStencilView is called below with the view it already holds and would return early with
  // the filter on. The former value is put back at the end, so no return may be added in between.
  const bool filter = std::exchange(filterRedundantSets_, false);
  // The library keeps its own record of where each subresource lies.
  if (sibling) {
    if (MmdDeviceBridge* bridge = GetSiblingDevice()) bridge->RegisterAllSubresources(resource);
  }
  if (binds.Has(BindFlag::StreamOutput)) RebindStreamOutputTargets(resource);
  if (binds.Has(BindFlag::RenderTarget)) RebindRenderTargets(resource);
  // Compares the binding itself and not the bind flag, so a sibling-backed resource that gets this
  // far is covered as well.
  if (IsViewOf(bindings_.depthStencilView, resource)) SetDepthStencilView(bindings_.depthStencilView);
  filterRedundantSets_ = filter;
}

}  // namespace qor
