/*
 * Turns resource barriers into waits and cache flushes, and expands compressed metadata before a
 * client that cannot read it comes next. ResourceBarriers hands each transition to Transition,
 * which on the graphics engine first runs the depth or colour expansion and then writes the flush
 * that the barrier mode asks for. The expansions write their own synchronization around their
 * passes, whatever that mode is. TransitionTarget takes the flush alone.
 */
#include "driver/d3d12/passes/transitions.h"

#include "driver/d3d12/cmdlist/barriers.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/passes/metadata.h"
#include "driver/d3d12/passes/pass_scope.h"
#include "driver/d3d12/resource/resource.h"

namespace qor {
namespace {

using ddi::DepthStencilPlane;
using enum ddi::ResourceState;
using States = Flags<ddi::ResourceState>;

constexpr States kSampled = NonPixelShaderResource | PixelShaderResource;
constexpr States kCopied = CopyDest | CopySource;

struct StateChange {
  // Whether a client that knows nothing of metadata comes next. The common state stands for any.
  bool Exposes(States compressing, bool samplersDecompress) const {
    const States raw = kCopied | UnorderedAccess;
    // Where samplers read compressed data, a sampled resource may still be compressed, so the step
    // from sampled to raw counts and the step to sampled does not. RenderTarget to
    // PixelShaderResource exposes only without such samplers; PixelShaderResource to CopySource
    // exposes only with them.
    return samplersDecompress ? before.HasAny(compressing | kSampled) && (after.Empty() || after.HasAny(raw))
                              : before.HasAny(compressing) && (after.Empty() || after.HasAny(raw | kSampled));
  }

  SubresourceRange range;
  Flags<DepthStencilPlane> planes;
  States before, after;
};

// Every level of the range must be readable for the samplers to do without a pass.
bool SamplersDecompress(const HwlZuResource& resource, SubresourceRange range) {
  // For a range of several subresources the last level answers for all, which relies on no earlier
  // level being unreadable when the last is readable.
  return resource.IsReadCompressed(range.first == range.last ? resource.Split(range.first).mip
                                                             : resource.Desc().mipCount - 1);
}

// The second test covers mixed resources, where samplers can read level 0 compressed but not the
// last level. Level 0 may have been sampled while still compressed after a transition of its own,
// so a later change of the whole resource from sampled to a copy state must still expand it,
// though the first test says no.
bool Exposes(const HwlZuResource& resource, const StateChange& change, States compressing) {
  return change.Exposes(compressing, SamplersDecompress(resource, change.range)) ||
         (resource.IsReadCompressed(0) && change.Exposes(compressing, true));
}

void ExpandDepthMetadata(DdiCommandList& list, const HwlZuResource& resource, const StateChange& change) {
  constexpr States kDepthStates = DepthWrite | DepthRead;
  Flags<DepthStencilPlane> planes;
  if (Exposes(resource, change, kDepthStates)) {
    // Depth may stay compressed for the samplers here, but stencil without shared tile information
    // may not. If the change names only the depth plane, the mask comes out empty and no pass
    // runs.
    planes = change.planes;
  } else if (resource.HasStencilPlane() && !resource.Has(LayoutFlag::PlanesShareTileInfo) &&
             change.before.HasAny(kDepthStates) && change.after.HasAny(kSampled)) {
    planes = change.planes & DepthStencilPlane::Stencil;
  }
  if (planes.Empty()) return;
  PassScope passes(list, BindPoint::Graphics);
  DecompressDepth(passes, resource, change.range, planes);
  // The pass has just written the resource as a depth target, so its writes are synchronized with
  // the next state here. FlushForTransition cannot be relied on for this, as it writes nothing
  // under BarrierMode::None.
  WriteTransition(list.Hwl(), resource, ddi::kAllSubresources, DepthWrite, change.after);
}

void ExpandColorMetadata(DdiCommandList& list, const HwlZuResource& resource, const StateChange& change) {
  using namespace internal_state;
  const bool hasFragments = resource.Has(LayoutFlag::FragmentMask),
             isCompressed = resource.Has(LayoutFlag::Compression);
  // The colour unit reads the source of a resolve, which so keeps its metadata.
  if (!Exposes(resource, change, RenderTarget | ResolveSource | ResolveDest)) return;
  const auto synchronize = [&](States before, States after) {
    WriteTransition(list.Hwl(), resource, ddi::kAllSubresources, before, after);
  };
  // One pass at most runs, chosen by the first that applies: compression, then the fragment mask,
  // then fast clears. Only the decompression of colour is enclosed in barriers of its own.
  if (isCompressed || hasFragments || resource.HasClearValues()) {
    PassScope passes(list, BindPoint::Graphics);
    if (isCompressed) synchronize(kColorDecompress, kColorDecompress);
    EliminateColorMetadata(passes, resource,
                           isCompressed   ? GraphicsPass::DecompressColor
                           : hasFragments ? GraphicsPass::DecompressFragments
                                          : GraphicsPass::EliminateFastClear,
                           change.range);
    if (isCompressed) synchronize(kColorDecompress, kColorDecompress);
  }
  // The fragment mask is expanded by compute after the graphics scope has closed. The first
  // barrier makes the colour writes visible to the dispatch, the second makes its results visible
  // to the next state.
  if (hasFragments) {
    PassScope passes(list, BindPoint::Compute);
    synchronize(RenderTarget, kFragmentExpand);
    ExpandFragmentMask(passes, resource, change.range);
    synchronize(kFragmentExpand, change.after);
  }
}

void FlushForTransition(DdiCommandList& list, const HwlZuResource& resource, u32 subresource, States before,
                        States after) {
  switch (BarrierModeOf(list)) {
    case BarrierMode::None: return;
    case BarrierMode::FullFlush: return WriteFullFlush(list.Hwl());
    case BarrierMode::PerResource: return WriteTransition(list.Hwl(), resource, subresource, before, after);
  }
}

// The barrier's resource plays no part: even in PerResource mode the wait covers all graphics and
// compute work.
void FlushUnorderedAccess(DdiCommandList& list) {
  using enum FlushKind;
  switch (BarrierModeOf(list)) {
    case BarrierMode::None: return;
    case BarrierMode::FullFlush: return WriteFullFlush(list.Hwl());
    case BarrierMode::PerResource: return WriteFlushKind(list.Hwl(), {WaitGraphics, WaitCompute, VectorCaches});
  }
}

}  // namespace

BarrierMode BarrierModeOf(const DdiCommandList& list) {
  // The clamp relies on PerResource being the last enumerator: a setting of 7 becomes 2.
  return std::min(BarrierMode(list.Device().Settings().uavBarrierMode), BarrierMode::PerResource);
}

void Transition(DdiCommandList& list, const HwlZuResource& resource, u32 subresource, States before, States after) {
  if (list.Hwl().IsCopy()) return;
  // With flushAfterCopyBarriers off, CopyDest to PixelShaderResource takes this branch, but
  // CopyDest to the common state does not, since `after` is then empty.
  if (BarrierModeOf(list) == BarrierMode::FullFlush ||
      (!list.Device().Settings().flushAfterCopyBarriers && before.HasAny(kCopied) && !after.Empty())) {
    list.SkipNextFlush();
  }

  const u32 perPlane = resource.Layout().subresourceCount;
  StateChange change{{0, perPlane - 1}, DepthStencilPlane::Depth | DepthStencilPlane::Stencil, before, after};
  // The stencil plane's subresources are numbered after all those of depth: with 10 in a plane, 13
  // is subresource 3 of stencil. The colour path ignores the planes.
  if (subresource != ddi::kAllSubresources) {
    change.range = {subresource % perPlane, subresource % perPlane};
    change.planes = subresource < perPlane ? DepthStencilPlane::Depth : DepthStencilPlane::Stencil;
  }
  // Only the graphics engine has the units that understand metadata.
  if (list.Hwl().IsGraphics() && resource.Layout().metadataSize != 0) {
    (resource.Has(LayoutFlag::HierDepth) ? ExpandDepthMetadata : ExpandColorMetadata)(list, resource, change);
  }
  // This comes after the expansion and takes the subresource as the caller numbered it, plane
  // included.
  FlushForTransition(list, resource, subresource, before, after);
}

// A transition covers its resource up to the subresource that it names, so the view's last is enough.
void TransitionTarget(DdiCommandList& list, const TargetView& view, ddi::ResourceState before,
                      ddi::ResourceState after) {
  const LayoutDesc& desc = view.resource->Desc();
  // A count of zero is taken as one slice, and the end is cut to the array: slices 2 to 4 of an
  // array of 4 end at slice 3. With 5 levels and a view of level 1, that names subresource 3 * 5 +
  // 1 = 16.
  const u32 lastSlice = std::min(view.firstSlice + std::max(view.sliceCount, 1u), desc.arraySize) - 1;
  FlushForTransition(list, *view.resource,
                     view.resource->HasStencilPlane() ? ddi::kAllSubresources : lastSlice * desc.mipCount + view.mip,
                     before, after);
}

void ResourceBarriers(DdiCommandList& list, u32 count, const ddi::ResourceBarrier* barriers) {
  for (const ddi::ResourceBarrier& barrier : std::span(barriers, count)) {
    // A split barrier does all its work at its beginning, so its end has nothing left to do.
    if (barrier.split == ddi::BarrierSplit::EndOnly) continue;
    switch (barrier.type) {
      case ddi::BarrierType::Transition: {
        const auto [resource, subresource, before, after] = barrier.transition;
        Transition(list, *HwlResourceOf(resource), subresource, before, after);
        break;
      }
      case ddi::BarrierType::Aliasing: WriteResourceFlush(list.Hwl(), HwlResourceOf(barrier.aliasing.after)); break;
      case ddi::BarrierType::UnorderedAccess: FlushUnorderedAccess(list); break;
    }
  }
}

}  // namespace qor
