// The cache operations that a change from one set of uses to another needs, and the tracker that writes them.
#include "driver/hwl/resource/usage_tracker.h"

#include <cassert>

#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/use_bits.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace use_bits;
using pm4::CacheAction;
using Object = SurfaceMetadata::Object;

// ContextOf tests this bit against the subresource's metadata; a slot counts as a metadata slot
// only when the bit is set and the slot number is also under the settings' limit.
constexpr u32 kMetadataForSlots = 1u << 1;  // of the resource's metadata flags

// An invalidation of the shader caches replaces whatever else the word asked.
u32 Invalidating(u32 control, const TrackerConfig& config) {
  // The three invalidations are added to the word, and its waits and flushes survive. Only
  // WriteBackShared is decided afresh, by the configuration: a word that held Depth and
  // WriteBackShared comes out with Depth and the three invalidations, and with WriteBackShared
  // only if config.writeBackShared is set.
  constexpr Flags<CacheAction> kInvalidate = {CacheAction::Vector, CacheAction::Shared, CacheAction::Scalar};
  const Flags<CacheAction> invalidate =
      config.writeBackShared ? kInvalidate | CacheAction::WriteBackShared : kInvalidate;
  return invalidate.Bits() | (control & ~ToUnderlying(CacheAction::WriteBackShared));
}

constexpr u32 Action(CacheAction action) { return ToUnderlying(action); }

// Here p holds the uses the memory has had and m those it must have next. The planner edits p as
// it goes: a cache use is cleared once an operation for it is in the plan, so that a later
// transition does not repeat it. If m asks for that cache again, PlanTransition puts the bit back
// afterwards.
void PlanSurface(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& a = plan.surface;
  // A target's writes are waited for before any other access; what rides behind a colour target is its own.
  constexpr u64 kAfterColorTarget = kExactUses & ~Uses({ColorTarget, ColorMetaBehindTarget, FragmentMaskBehindTarget});
  if (HasUse(p, ColorTarget) && Any(m, kAfterColorTarget)) a = Action(CacheAction::WaitColorWrites);
  // This is ORed in because the word may already hold the colour wait. That line assigns, so it
  // has to stay ahead of everything that adds to the word.
  if (HasUse(p, DepthTarget) && Any(m, kExactUses & ~Mask(DepthTarget))) a |= Action(CacheAction::WaitDepthWrites);

  const bool accessed = Any(m, kMemoryAccesses);
  if (HasUse(p, StreamOutWrite) && accessed) a |= Action(CacheAction::WaitOtherWrites) | Action(CacheAction::Vector);
  // After a write, any later memory access needs the stage idle and the vector cache action. After
  // a mere read there is nothing to make visible, so the other branch asks only for idleness, and
  // only when a stage is about to write over what may still be being read.
  if (HasUse(p, VertexStagesWrite) && accessed) {
    a |= Action(CacheAction::Vector), plan.vertexIdle = true;
  } else if (HasUse(p, VertexStagesRead)) {
    plan.vertexIdle = Any(m, kStageWrites);
  }
  if (HasUse(p, PixelWrite) && accessed) {
    a |= Action(CacheAction::Vector), plan.pixelIdle = true;
  } else if (HasUse(p, PixelRead)) {
    // Which uses wait for pixel reads is configurable: stage writes are included, and colour or
    // depth targets join them through the settings or WaitForPixelReadsAtTargets. The compute
    // branch below has a fixed set that includes the colour target.
    plan.pixelIdle = Any(m, config.shaderReads);
  }
  if (HasUse(p, ComputeWrite) && accessed) {
    a |= Action(CacheAction::Vector), plan.computeIdle = true;
  } else if (HasUse(p, ComputeRead)) {
    plan.computeIdle = Any(m, kStageWrites | Mask(ColorTarget));
  }

  if (HasUse(p, ColorCache) && Any(m, UseRange(DepthCache, ShaderCacheWrite))) {
    // The surface sync can carry the colour cache action when its word already waits for a colour
    // target. Otherwise the plan asks for a separate event, which WritePlan emits ahead of the
    // syncs.
    if (a & Action(CacheAction::WaitColorTarget0)) {
      a |= Action(CacheAction::Color);
    } else {
      plan.event22 = true;
    }
    Clear(p, {ColorCache});
  }
  if (HasUse(p, DepthCache) && Any(m, kGatheredUses & ~Mask(DepthCache))) {
    a |= Action(CacheAction::Depth);
    Clear(p, {DepthCache});
  }
  // A shader cache write that meets a direct path drops both shader cache uses. The other branch
  // covers stale reads: an uncached write after cached reads, or a cached read after a direct
  // path. Only the read use is dropped there.
  if (HasUse(p, ShaderCacheWrite) && Any(m, kDirectPaths)) {
    a = Invalidating(a, config);
    Clear(p, {ShaderCacheRead, ShaderCacheWrite});
  } else if ((HasUse(p, ShaderCacheRead) && HasUse(m, UncachedWrite)) ||
             (HasUse(m, ShaderCacheRead) && Any(p, kDirectPaths))) {
    a = Invalidating(a, config);
    Clear(p, {ShaderCacheRead});
  }
}

// The clear mask and the compressed colour keys share these uses and this one control word;
// WritePlan applies the word to whichever of the two has an allocation.
void PlanColorMetadata(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& b = plan.colorMetadata;
  if (HasUse(p, ColorMetaTarget) && Any(m, Uses({ColorTarget, ColorMetaPixelRead}))) {
    b = Action(CacheAction::WaitColorTarget0);
  }
  if (HasUse(p, ColorMetaColorCache) && HasUse(m, ColorMetaBehindTargetCache)) {
    b |= Action(CacheAction::Color), Clear(p, {ColorMetaColorCache});
  }
  if (HasUse(p, ColorMetaBehindTargetCache) && HasUse(m, ColorMetaColorCache)) {
    Clear(p, {ColorMetaBehindTargetCache}), plan.event22 = true;
  }
  // This test has to precede the pipe wait below, which clears the behind-target cache use that is
  // looked for here.
  if (HasUse(m, ColorMetaShaderCacheRead) && Any(p, Uses({ColorMetaColorCache, ColorMetaBehindTargetCache}))) {
    b = Invalidating(b, config), Clear(p, {ColorMetaShaderCacheRead});
  }
  if (HasUse(p, ColorMetaBehindTargetCache) && Any(m, Uses({ColorMetaColorCache, ColorMetaShaderCacheRead}))) {
    Clear(p, {ColorMetaBehindTargetCache}), plan.waitsForPipe = true;
  }
}

void PlanFragmentMask(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& t = plan.fragmentMask;
  constexpr u64 kOtherAccesses = kFragmentMaskAccesses & ~Mask(FragmentMaskTarget);
  if (HasUse(p, FragmentMaskTarget) && Any(m, kOtherAccesses)) t = Action(CacheAction::WaitColorTarget0);
  // A compute write to the mask is waited for by idling the stage, so it adds nothing to the
  // control word.
  if (HasUse(p, FragmentMaskComputeWrite) && Any(m, kFragmentMaskAccesses)) plan.computeIdle = true;
  if (HasUse(p, FragmentMaskColorCache) && Any(m, kFragmentMaskAccesses)) {
    t |= Action(CacheAction::Color), Clear(p, {FragmentMaskColorCache});
  }
  if (HasUse(p, FragmentMaskShaderCacheWrite) && Any(m, kFragmentMaskPaths)) {
    t = Invalidating(t, config), Clear(p, {FragmentMaskShaderCacheRead, FragmentMaskShaderCacheWrite});
  } else if (HasUse(m, FragmentMaskShaderCacheRead) && Any(p, kFragmentMaskPaths)) {
    t = Invalidating(t, config), Clear(p, {FragmentMaskShaderCacheRead});
  }
  constexpr u64 kAfterBehindTarget = kFragmentMaskCaches & ~Mask(FragmentMaskBehindTargetCache);
  // Leaving the behind-target cache adds no action to the control word. It asks for the
  // end-of-pipe flush and wait, which WritePlan places ahead of the syncs.
  if (HasUse(p, FragmentMaskBehindTargetCache) && Any(m, kAfterBehindTarget)) {
    Clear(p, {FragmentMaskBehindTargetCache}), plan.waitsForPipe = true;
  }
}

// Colour and depth blocks can both have written this metadata, so each has its own wait and its
// own cache flush. The accesses are tested for the waits and the caches for the flushes, and each
// test masks out its own use, so that staying in the same use costs nothing.
void PlanHierDepth(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& f = plan.hierDepth;
  if (HasUse(p, HierDepthColorTarget) && Any(m, kHierDepthAccesses & ~Mask(HierDepthColorTarget))) {
    f = Action(CacheAction::WaitColorTarget0);
  }
  if (HasUse(p, HierDepthDepthTarget) && Any(m, kHierDepthAccesses & ~Mask(HierDepthDepthTarget))) {
    f |= Action(CacheAction::WaitDepthWrites);
  }
  if (HasUse(p, HierDepthColorCache) && Any(m, kHierDepthCaches & ~Mask(HierDepthColorCache))) {
    f |= Action(CacheAction::Color), Clear(p, {HierDepthColorCache});
  }
  if (HasUse(p, HierDepthDepthCache) && Any(m, kHierDepthCaches & ~Mask(HierDepthDepthCache))) {
    f |= Action(CacheAction::Depth), Clear(p, {HierDepthDepthCache});
  }
  if (HasUse(m, HierDepthShaderCacheRead) && Any(p, Uses({HierDepthColorCache, HierDepthDepthCache}))) {
    f = Invalidating(f, config), Clear(p, {HierDepthShaderCacheRead});
  }
}

// The low two bits of a selection make a later colour or depth target wait for the pixel shaders that read the memory.
u64 TargetsAfterPixelReads(u32 selection) {
  // Selection 1 gives the colour target, 2 the depth target, 3 both and 0 neither; higher bits are
  // ignored.
  return ((selection & 1) ? Mask(ColorTarget) : 0) | ((selection & 2) ? Mask(DepthTarget) : 0);
}

}  // namespace

// Plans the operations and moves the entry on to its new state in one call, so the plan must be
// written out or the synchronisation is lost. All four planners compare the old uses with the new,
// and so must run before the current uses are rewritten.
bool PlanTransition(StateEntry& entry, const TrackerConfig& config, TransitionPlan& plan) {
  u64& p = entry.current;
  u64& m = entry.required;
  PlanSurface(p, m, config, plan);
  PlanColorMetadata(p, m, config, plan);
  PlanFragmentMask(p, m, config, plan);
  PlanHierDepth(p, m, config, plan);
  // The prefetcher reads indices and indirect arguments, so their memory must be coherent before it reads on.
  plan.stage = Any(m, Uses({CommandRead, Blit21})) ? pm4::Stage::Prefetcher : pm4::Stage::Executor;

  // Transient uses have shaped the plan and the stage by now; they are dropped so that they reach
  // neither the current uses nor the result.
  m &= ~kTransientUses;
  // Exact uses replace one another, while gathered uses pile up until a planner clears them. With
  // exact bits 0011 and gathered bits 1100, current 0101 and required 1010 give 1110. When no
  // exact use is required, the old one stays, and later transitions still wait for it.
  if (Any(m, kExactUses)) p = (p & ~kExactUses) | (m & kExactUses);
  p |= m & kGatheredUses;
  // False means that an unordered write is still required. Such an entry is not finished, because
  // successive writes can need synchronising even though its use does not change.
  return !Any(m, kUnorderedWrites);
}

HwlResourceUsageTracker::HwlResourceUsageTracker(HwlDevice& device)
    : SubresourceStateTracker(kUnorderedWrites), device_(device) {
  const SettingsBlock& settings = device.Settings();
  config_ = {.shaderReads = kStageWrites | TargetsAfterPixelReads(settings.setting399),
             .writeBackShared = settings.variantB};
}

void HwlResourceUsageTracker::WaitForPixelReadsAtTargets(u32 selection) {
  // Selections accumulate; a call can add a target to wait at but cannot remove one.
  config_.shaderReads |= TargetsAfterPixelReads(selection);
}

// Must succeed before a transition that waits for the pipe, since WaitForPipe needs the fence
// word.
HResult HwlResourceUsageTracker::Init() { return device_.CreateFenceWord(fence_); }

UseContext HwlResourceUsageTracker::ContextOf(const TrackedSubresource* subresource, u32 slot,
                                              const GpuAllocation* referenced) const {
  if (!subresource) return {};
  UseContext context{.own = subresource->Allocation(), .referenced = referenced, .metadata = subresource->Metadata()};
  context.metadataSlot =
      slot < device_.Settings().msaaLoadResourceLimit && (context.metadata.resourceFlags & kMetadataForSlots);
  return context;
}

void HwlResourceUsageTracker::RecordUsage(TrackedSubresource& subresource, StateEntry& entry, Usage usage, u32 slot,
                                          GpuAllocation* allocation) {
  AddUse(entry, usage, ContextOf(&subresource, slot, allocation));
}

void HwlResourceUsageTracker::ReleaseUsage(TrackedSubresource* subresource, StateEntry& entry, Usage usage, u32 slot) {
  // The allocation is looked up behind a null check because arguments are evaluated before
  // ContextOf can test the subresource; a null one yields an empty context.
  RemoveUse(entry, usage, ContextOf(subresource, slot, subresource ? subresource->Allocation() : nullptr));
}

bool HwlResourceUsageTracker::ApplyTransition(TrackedSubresource& subresource, StateEntry& entry) {
  TransitionPlan plan;
  const bool done = PlanTransition(entry, config_, plan);
  WritePlan(subresource, plan);
  return done;
}

void HwlResourceUsageTracker::WritePlan(const TrackedSubresource& subresource, const TransitionPlan& plan) {
  using pm4::Event;
  HwlCmdBuffer& stream = device_.Commands();
  const std::pair<bool, Event> events[] = {{plan.vertexIdle, Event::VertexIdle},
                                           {plan.pixelIdle, Event::PixelIdle},
                                           {plan.computeIdle, Event::ComputeIdle},
                                           {plan.event22, Event::Event22}};
  // Stages are brought to idle before any cache is synchronised; otherwise a shader still running
  // could touch the memory after its cache had been dealt with.
  for (const auto& [wanted, event] : events) {
    if (wanted) stream.WriteEventWrite(event);
  }
  if (plan.waitsForPipe) WaitForPipe(stream, plan.stage);

  const auto sync = [&](u32 control, GpuAllocation* allocation, u64 offset, u64 size) {
    // A planner sets a word without knowing which metadata objects exist, so an object with no
    // allocation is skipped here.
    if (control == 0 || !allocation) return;
    stream.SurfaceSync(Flags<CacheAction>::FromBits(control), plan.stage, {allocation, offset}, size);
  };
  const u64 start = subresource.CoherentRangeStart();
  // Only the coherent range is synchronised: a range from 256 to 1024 gives offset 256 and size
  // 768. Metadata objects are instead covered from offset 0.
  sync(plan.surface, subresource.Allocation(), start, subresource.CoherentRangeEnd() - start);
  const SurfaceMetadata metadata = subresource.Metadata();
  const auto syncObject = [&](u32 control, Object object) {
    sync(control, metadata.objects[object], 0, metadata.sizes[object]);
  };
  syncObject(plan.colorMetadata, Object::ClearMask);
  syncObject(plan.colorMetadata, Object::CompressedColor);
  syncObject(plan.fragmentMask, Object::FragmentMask);
  syncObject(plan.hierDepth, Object::HierDepth);
}

// An end-of-pipe write of a count that rises with each wait, and a wait until memory holds it.
void HwlResourceUsageTracker::WaitForPipe(HwlCmdBuffer& stream, pm4::Stage stage) {
  assert(fence_);
  stream.Reserve(pm4::kEndOfPipeDwords + pm4::kWaitDwords, 2 * HwlCmdBuffer::kReferenceEntries);
  // The count rises before it is written, so the value left by an earlier wait cannot satisfy this
  // one: after 7, the pipe writes 8 and the wait is for 8.
  ++fenceCount_;
  stream.WriteEopEvent(pm4::Event::FlushCachesAtEndOfPipe, pm4::DataSelect::Value32, 0, fenceCount_, {fence_.get()});
  stream.WaitForMemory({fence_.get()}, fenceCount_, ~0u, stage);
}

void HwlResourceUsageTracker::QueueIfNeeded(TrackedSubresource& subresource) {
  // Queues only when a required use is absent from the current ones: current 0101 with required
  // 0110 leaves 0010 and queues, while required 0100 leaves nothing.
  if ((subresource.state.required & ~subresource.state.current) != 0) Queue(subresource);
}

void HwlResourceUsageTracker::QueueIfNeeded(TrackedResource& resource) {
  if ((resource.state.required & ~resource.state.current) != 0) QueueFirst(resource);
}

// The uses move with the memory; what each entry has made coherent stays where it was.
void HwlResourceUsageTracker::SwapEntries(TrackedResource& a, TrackedResource& b) {
  std::swap(a.state.current, b.state.current);
  QueueIfNeeded(a);
  QueueIfNeeded(b);
  // Where the counts differ, the surplus subresources of the larger resource keep their entries
  // unchanged.
  const u32 count = std::min(a.SubresourceCount(), b.SubresourceCount());
  for (u32 i = 0; i < count; ++i) {
    StateEntry& first = a.SubresourceAt(i).state;
    StateEntry& second = b.SubresourceAt(i).state;
    std::swap(first.required, second.required);
    // The reader and use counts travel with the required bits they belong to, so that each entry
    // stays consistent when uses are later removed.
    std::swap(first.readerCount, second.readerCount);
    std::swap(first.useCounts, second.useCounts);
    QueueIfNeeded(a.SubresourceAt(i));
    QueueIfNeeded(b.SubresourceAt(i));
  }
}

// What is still coherent only for `from` must be made so for `to` as well.
void HwlResourceUsageTracker::PropagatePending(TrackedResource& from, TrackedResource& to) {
  // The union covers the resource's own entry and all of its subresources, so no matching of
  // subresources is needed and the two resources may differ in count. It is ORed into the target's
  // entries, which keep their own outstanding uses.
  u64 pending = from.state.current;
  for (u32 i = 0; i < from.SubresourceCount(); ++i) pending |= from.SubresourceAt(i).state.current;
  to.state.current |= pending;
  QueueIfNeeded(to);
  for (u32 i = 0; i < to.SubresourceCount(); ++i) {
    to.SubresourceAt(i).state.current |= pending;
    QueueIfNeeded(to.SubresourceAt(i));
  }
}

}  // namespace qor
