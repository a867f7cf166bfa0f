// The use masks of this GPU family, and the cache operations that a change from one set of uses to another needs.
#include "driver/hwl/resource/usage_tracker.h"

#include <cassert>

#include "driver/front/ddi_device.h"
#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_device.h"

namespace qor {
namespace {

using pm4::CacheAction;
using Object = SurfaceMetadata::Object;

// The bits of a use mask. The low ones are uses of the subresource's own memory: a stage that reads or writes it, and
// the cache or path that the access goes through. The others are the same for its metadata surfaces: the clear-mask
// and compressed-colour surfaces (one word covers both), the fragment mask and the hierarchical depth. A surface
// "behind the target" is kept up by the target's own writes, not bound itself. Bits that only the blit library's uses
// set are named after those uses.
enum class Use : u32 {
  ColorTarget = 0,
  ComputeRead = 1,
  ComputeWrite = 2,
  DepthTarget = 3,
  Blit22 = 4,
  Blit23 = 5,
  CommandRead = 6,  // indices and indirect arguments, which the prefetcher reads
  Blit21 = 7,
  PixelRead = 8,
  PixelWrite = 9,
  StreamOutWrite = 10,
  VertexStagesRead = 11,  // the stages before the rasterizer
  VertexStagesWrite = 12,
  ColorCache = 13,
  DepthCache = 14,
  UncachedRead = 15,
  UncachedWrite = 16,
  ShaderCacheRead = 17,
  ShaderCacheWrite = 18,

  ColorMetaTarget = 19,
  ColorMetaBehindTarget = 20,
  ColorMetaColorCache = 21,
  ColorMetaBehindTargetCache = 22,

  FragmentMaskTarget = 23,
  FragmentMaskComputeRead = 24,
  FragmentMaskComputeWrite = 25,
  FragmentMaskBehindTarget = 26,
  FragmentMaskPixelRead = 27,
  FragmentMaskColorCache = 28,
  FragmentMaskBehindTargetCache = 29,
  FragmentMaskBlit = 30,  // by Blit24 and Blit26
  FragmentMaskShaderCacheRead = 31,
  FragmentMaskShaderCacheWrite = 32,

  HierDepthColorTarget = 33,
  HierDepthDepthTarget = 34,
  HierDepthPixelRead = 35,
  HierDepthColorCache = 36,
  HierDepthDepthCache = 37,
  HierDepthShaderCacheRead = 38,

  ColorMetaPixelRead = 39,
  ColorMetaVertexStagesRead = 40,
  ColorMetaComputeRead = 41,
  ColorMetaShaderCacheRead = 42,
  HierDepthVertexStagesRead = 43,
  HierDepthComputeRead = 44,
};

constexpr u64 Mask(Use use) { return u64{1} << ToUnderlying(use); }
constexpr u64 Uses(std::initializer_list<Use> uses) {
  u64 mask = 0;
  for (Use use : uses) mask |= Mask(use);
  return mask;
}
// The uses from `first` to `last`, in the order of the enumeration.
constexpr u64 UseRange(Use first, Use last) { return (Mask(last) << 1) - Mask(first); }

using enum Use;

// Uses whose writes must end before each later use, whatever it is.
constexpr u64 kUnorderedWrites = Uses({ComputeWrite, PixelWrite, StreamOutWrite, VertexStagesWrite});
// The writes that the idle event of a stage that read the memory waits for.
constexpr u64 kStageWrites = kUnorderedWrites | Uses({Blit21, Blit23});

// Of each surface, the accesses and the caches that they go through.
constexpr u64 kMemoryAccesses = UseRange(ColorTarget, VertexStagesWrite);
constexpr u64 kMemoryCaches = UseRange(ColorCache, ShaderCacheWrite);
constexpr u64 kDirectPaths = UseRange(ColorCache, UncachedWrite);  // all but the shader caches
constexpr u64 kColorMetaReads = Uses({ColorMetaPixelRead, ColorMetaVertexStagesRead, ColorMetaComputeRead});
constexpr u64 kColorMetaAccesses = Uses({ColorMetaTarget, ColorMetaBehindTarget}) | kColorMetaReads;
constexpr u64 kColorMetaCaches = Uses({ColorMetaColorCache, ColorMetaBehindTargetCache, ColorMetaShaderCacheRead});
constexpr u64 kFragmentMaskAccesses = UseRange(FragmentMaskTarget, FragmentMaskPixelRead);
constexpr u64 kFragmentMaskPaths = UseRange(FragmentMaskColorCache, FragmentMaskBlit);
constexpr u64 kFragmentMaskCaches = UseRange(FragmentMaskColorCache, FragmentMaskShaderCacheWrite);
constexpr u64 kHierDepthReads = Uses({HierDepthPixelRead, HierDepthVertexStagesRead, HierDepthComputeRead});
constexpr u64 kHierDepthAccesses = Uses({HierDepthColorTarget, HierDepthDepthTarget}) | kHierDepthReads;
constexpr u64 kHierDepthCaches = UseRange(HierDepthColorCache, HierDepthShaderCacheRead);

// The current state records the accesses one by one, and only gathers the caches that they went through.
constexpr u64 kExactUses = kMemoryAccesses | kColorMetaAccesses | kFragmentMaskAccesses | kHierDepthAccesses;
constexpr u64 kGatheredUses = kMemoryCaches | kColorMetaCaches | kFragmentMaskCaches | kHierDepthCaches;
// Uses that last only until their transition.
constexpr u64 kTransientUses = Uses({UncachedRead, UncachedWrite, FragmentMaskBlit});

// The counters of an entry, each behind the use it is named for: the use goes with the last binding that counts.
enum class Counter : u32 {
  VertexStagesWrite,
  ComputeRead,
  ComputeWrite,
  PixelRead,
  FragmentMaskComputeRead,
  PixelWrite,
  FragmentMaskPixelRead,
  StreamOutWrite,
  ColorTarget,
};

constexpr u32 kMetadataForSlots = 1u << 1;  // of the resource's metadata flags

bool Any(u64 mask, u64 bits) { return (mask & bits) != 0; }
bool HasUse(u64 mask, Use use) { return Any(mask, Mask(use)); }
void Clear(u64& mask, std::initializer_list<Use> uses) { mask &= ~Uses(uses); }

// Counts never go below 0: a release without its use changes no mask.
bool Release(u8& count) { return count != 0 && --count == 0; }
bool Release(u16& count) { return count != 0 && --count == 0; }

class UseMasks {
 public:
  UseMasks(StateEntry& entry, const UseContext& context) : entry_(entry), context_(context) {}

  void Add(Usage usage) {
    using enum Usage;
    u64& m = entry_.required;
    switch (usage) {
      case IndexBuffer:
      case IndirectArguments:
      case Blit20: m |= Uses({CommandRead, UncachedRead}); break;
      case VertexBuffer:
      case VertexResource:
      case HullResource:
      case DomainResource:
      case GeometryResource:
      case VertexConstants:
      case HullConstants:
      case DomainConstants:
      case GeometryConstants:
        m |= Uses({VertexStagesRead, ShaderCacheRead});
        ++entry_.readerCount;
        m |= InLayout(Uses({HierDepthVertexStagesRead, HierDepthShaderCacheRead}),
                      Uses({ColorMetaVertexStagesRead, ColorMetaShaderCacheRead}));
        break;
      case StreamOutput:
        ++Count(Counter::StreamOutWrite);
        m |= Uses({StreamOutWrite, ShaderCacheWrite});
        break;
      case PixelResource:
        if (Is(Object::FragmentMask) || (IsOwn() && context_.metadataSlot)) {
          ++Count(Counter::FragmentMaskPixelRead);
          m |= Uses({FragmentMaskPixelRead, FragmentMaskShaderCacheRead});
          if (context_.metadata.inLayout) m |= Uses({ColorMetaPixelRead, ColorMetaShaderCacheRead});
          AddPixelReadOfBinding();
        } else if (IsOwn()) {
          AddPixelRead();
        } else {
          AddMetadataPixelRead();
        }
        break;
      case ComputeResource:
        if (context_.metadataSlot) {
          ++Count(Counter::FragmentMaskComputeRead);
          m |= Uses({FragmentMaskComputeRead, FragmentMaskShaderCacheRead});
          if (context_.metadata.inLayout) m |= Uses({ColorMetaComputeRead, ColorMetaShaderCacheRead});
        }
        AddComputeRead();
        break;
      case PixelConstants: AddPixelReadOfBinding(); break;
      case ComputeConstants: AddComputeRead(); break;
      case DepthStencil:
        m |= Uses({DepthTarget, DepthCache});
        if (Has(Object::HierDepth)) m |= Uses({HierDepthDepthTarget, HierDepthDepthCache});
        break;
      case RenderTarget:
        if (IsOwn()) {
          ++Count(Counter::ColorTarget);
          m |= Uses({ColorTarget, ColorCache});
          if (HasColorMetadata()) m |= Uses({ColorMetaBehindTarget, ColorMetaBehindTargetCache});
          if (Has(Object::FragmentMask)) m |= Uses({FragmentMaskBehindTarget, FragmentMaskBehindTargetCache});
        } else if (Is(Object::ClearMask) || Is(Object::CompressedColor)) {
          m |= Uses({ColorMetaTarget, ColorMetaColorCache});
        } else if (Is(Object::FragmentMask)) {
          m |= Uses({FragmentMaskTarget, FragmentMaskColorCache});
        } else if (Is(Object::HierDepth)) {
          m |= Uses({HierDepthColorTarget, HierDepthColorCache});
        }
        break;
      case ComputeUav:
        if (IsOwn()) {
          ++Count(Counter::ComputeRead), ++Count(Counter::ComputeWrite);
          m |= Uses({ComputeRead, ComputeWrite, ShaderCacheRead, ShaderCacheWrite});
        } else if (Is(Object::FragmentMask)) {
          m |= Uses({FragmentMaskComputeRead, FragmentMaskComputeWrite, FragmentMaskShaderCacheRead,
                     FragmentMaskShaderCacheWrite});
        }
        break;
      case OutputUav:
        ++entry_.readerCount;
        ++Count(Counter::VertexStagesWrite), ++Count(Counter::PixelRead), ++Count(Counter::PixelWrite);
        m |= Uses({PixelRead, PixelWrite, VertexStagesRead, VertexStagesWrite, ShaderCacheRead, ShaderCacheWrite});
        break;
      case Blit21: m |= Uses({Use::Blit21, UncachedWrite}); break;
      case Blit22: m |= Uses({Use::Blit22, UncachedRead}); break;
      case Blit23: m |= Uses({Use::Blit23, UncachedWrite}); break;
      case Blit24: m |= kColorTargetBlit | kFragmentMaskBlit; break;
      case Blit25:
        m |= Uses({ColorTarget, ColorCache, UncachedRead});
        if (Has(Object::ClearMask)) m |= Uses({ColorMetaBehindTarget, ColorMetaBehindTargetCache});
        if (Has(Object::FragmentMask)) m |= Uses({FragmentMaskBehindTarget, FragmentMaskBehindTargetCache});
        break;
      case Blit26:
        m |= kColorTargetBlit | Mask(UncachedRead);
        if (Has(Object::FragmentMask)) m |= kFragmentMaskBlit;
        break;
    }
  }

  void Remove(Usage usage) {
    using enum Usage;
    u64& m = entry_.required;
    switch (usage) {
      case IndexBuffer:
      case IndirectArguments:
      case Blit20: Clear(m, {CommandRead}); break;
      case VertexBuffer:
      case VertexResource:
      case HullResource:
      case DomainResource:
      case GeometryResource:
      case VertexConstants:
      case HullConstants:
      case DomainConstants:
      case GeometryConstants:
        if (Release(entry_.readerCount)) {
          Clear(m, {VertexStagesRead, ColorMetaVertexStagesRead, HierDepthVertexStagesRead});
        }
        break;
      case StreamOutput:
        if (Release(Count(Counter::StreamOutWrite))) Clear(m, {StreamOutWrite});
        break;
      case PixelResource:
        if (context_.metadataSlot && Release(Count(Counter::FragmentMaskPixelRead))) {
          Clear(m, {FragmentMaskPixelRead, ColorMetaPixelRead});
        }
        ReleasePixelRead();
        break;
      case ComputeResource:
        if (context_.metadataSlot && Release(Count(Counter::FragmentMaskComputeRead))) {
          Clear(m, {FragmentMaskComputeRead});
        }
        ReleaseComputeRead();
        break;
      case PixelConstants: ReleasePixelRead(); break;
      case ComputeConstants: ReleaseComputeRead(); break;
      case DepthStencil: Clear(m, {DepthTarget, DepthCache, HierDepthDepthTarget, HierDepthDepthCache}); break;
      case RenderTarget:
        if (Release(Count(Counter::ColorTarget))) {
          Clear(m, {ColorTarget, ColorCache, ColorMetaBehindTarget, ColorMetaBehindTargetCache});
        }
        break;
      case ComputeUav:
        if (Release(Count(Counter::ComputeRead))) Clear(m, {ComputeRead});
        if (Release(Count(Counter::ComputeWrite))) Clear(m, {ComputeWrite});
        break;
      case OutputUav:
        if (Release(entry_.readerCount)) Clear(m, {VertexStagesRead});
        if (Release(Count(Counter::VertexStagesWrite))) Clear(m, {VertexStagesWrite});
        if (Release(Count(Counter::PixelRead))) Clear(m, {PixelRead});
        if (Release(Count(Counter::PixelWrite))) Clear(m, {PixelWrite});
        break;
      case Blit21: Clear(m, {Use::Blit21}); break;
      case Blit22: Clear(m, {Use::Blit22}); break;
      case Blit23: Clear(m, {Use::Blit23}); break;
      case Blit24:
      case Blit25:
      case Blit26: break;
    }
    DropUnbacked(m);
  }

 private:
  static constexpr u64 kColorTargetBlit =
      Uses({ColorTarget, ColorCache, ColorMetaBehindTarget, ColorMetaBehindTargetCache});
  static constexpr u64 kFragmentMaskBlit =
      Uses({FragmentMaskBehindTarget, FragmentMaskBehindTargetCache, FragmentMaskBlit});

  // A cache goes when no access through it is left.
  static void DropUnbacked(u64& m) {
    if (!Any(m, Uses({ComputeRead, PixelRead, VertexStagesRead}))) Clear(m, {ShaderCacheRead});
    if (!Any(m, kUnorderedWrites)) Clear(m, {ShaderCacheWrite});
    if (!Any(m, Uses({FragmentMaskComputeRead, FragmentMaskPixelRead}))) Clear(m, {FragmentMaskShaderCacheRead});
    if (!HasUse(m, FragmentMaskComputeWrite)) Clear(m, {FragmentMaskShaderCacheWrite});
    if (!Any(m, kColorMetaReads)) Clear(m, {ColorMetaShaderCacheRead});
    if (!Any(m, kHierDepthReads)) Clear(m, {HierDepthShaderCacheRead});
  }

  u8& Count(Counter counter) { return entry_.useCounts[ToUnderlying(counter)]; }
  // What a read adds when the layout places metadata: by the hierarchical depth, else by the compressed colour.
  u64 InLayout(u64 withHierDepth, u64 withCompressedColor) const {
    if (!context_.metadata.inLayout) return 0;
    if (Has(Object::HierDepth)) return withHierDepth;
    return Has(Object::CompressedColor) ? withCompressedColor : 0;
  }
  bool Has(Object object) const { return context_.metadata.Has(object); }
  bool HasColorMetadata() const { return Has(Object::ClearMask) || Has(Object::CompressedColor); }
  bool IsOwn() const { return context_.referenced == context_.own; }
  bool Is(Object object) const {
    return context_.referenced && context_.referenced == context_.metadata.objects[object];
  }

  void AddComputeRead() {
    u64& m = entry_.required;
    m |= Uses({ComputeRead, ShaderCacheRead});
    ++Count(Counter::ComputeRead);
    m |= InLayout(Uses({HierDepthComputeRead, HierDepthShaderCacheRead}),
                  Uses({ColorMetaComputeRead, ColorMetaShaderCacheRead}));
  }
  void AddPixelRead() {
    u64& m = entry_.required;
    m |= Uses({PixelRead, ShaderCacheRead});
    ++Count(Counter::PixelRead);
    m |= InLayout(Uses({HierDepthPixelRead, HierDepthShaderCacheRead}),
                  Uses({ColorMetaPixelRead, ColorMetaShaderCacheRead}));
  }
  void AddMetadataPixelRead() {
    if (Is(Object::HierDepth)) entry_.required |= Uses({HierDepthPixelRead, HierDepthShaderCacheRead});
    if (Is(Object::ClearMask) || Is(Object::CompressedColor)) {
      entry_.required |= Uses({ColorMetaPixelRead, ColorMetaShaderCacheRead});
    }
  }
  void AddPixelReadOfBinding() { IsOwn() ? AddPixelRead() : AddMetadataPixelRead(); }

  void ReleasePixelRead() {
    if (Release(Count(Counter::PixelRead))) Clear(entry_.required, {PixelRead, HierDepthPixelRead});
  }
  void ReleaseComputeRead() {
    if (Release(Count(Counter::ComputeRead))) {
      Clear(entry_.required, {ComputeRead, ColorMetaComputeRead, HierDepthComputeRead});
    }
  }

  StateEntry& entry_;
  const UseContext& context_;
};

// An invalidation of the shader caches replaces whatever else the word asked.
u32 Invalidating(u32 control, const TrackerConfig& config) {
  constexpr Flags<CacheAction> kInvalidate = {CacheAction::Vector, CacheAction::Shared, CacheAction::Scalar};
  const Flags<CacheAction> invalidate =
      config.writeBackShared ? kInvalidate | CacheAction::WriteBackShared : kInvalidate;
  return invalidate.Bits() | (control & ~ToUnderlying(CacheAction::WriteBackShared));
}

constexpr u32 Action(CacheAction action) { return ToUnderlying(action); }

void PlanSurface(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& a = plan.surface;
  // A target's writes are waited for before any other access; what rides behind a colour target is its own.
  constexpr u64 kAfterColorTarget = kExactUses & ~Uses({ColorTarget, ColorMetaBehindTarget, FragmentMaskBehindTarget});
  if (HasUse(p, ColorTarget) && Any(m, kAfterColorTarget)) a = Action(CacheAction::WaitColorWrites);
  if (HasUse(p, DepthTarget) && Any(m, kExactUses & ~Mask(DepthTarget))) a |= Action(CacheAction::WaitDepthWrites);

  const bool accessed = Any(m, kMemoryAccesses);
  if (HasUse(p, StreamOutWrite) && accessed) a |= Action(CacheAction::WaitOtherWrites) | Action(CacheAction::Vector);
  if (HasUse(p, VertexStagesWrite) && accessed) {
    a |= Action(CacheAction::Vector), plan.vertexIdle = true;
  } else if (HasUse(p, VertexStagesRead)) {
    plan.vertexIdle = Any(m, kStageWrites);
  }
  if (HasUse(p, PixelWrite) && accessed) {
    a |= Action(CacheAction::Vector), plan.pixelIdle = true;
  } else if (HasUse(p, PixelRead)) {
    plan.pixelIdle = Any(m, config.shaderReads);
  }
  if (HasUse(p, ComputeWrite) && accessed) {
    a |= Action(CacheAction::Vector), plan.computeIdle = true;
  } else if (HasUse(p, ComputeRead)) {
    plan.computeIdle = Any(m, kStageWrites | Mask(ColorTarget));
  }

  if (HasUse(p, ColorCache) && Any(m, UseRange(DepthCache, ShaderCacheWrite))) {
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
  if (HasUse(p, ShaderCacheWrite) && Any(m, kDirectPaths)) {
    a = Invalidating(a, config);
    Clear(p, {ShaderCacheRead, ShaderCacheWrite});
  } else if ((HasUse(p, ShaderCacheRead) && HasUse(m, UncachedWrite)) ||
             (HasUse(m, ShaderCacheRead) && Any(p, kDirectPaths))) {
    a = Invalidating(a, config);
    Clear(p, {ShaderCacheRead});
  }
}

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
  if (HasUse(p, FragmentMaskBehindTargetCache) && Any(m, kAfterBehindTarget)) {
    Clear(p, {FragmentMaskBehindTargetCache}), plan.waitsForPipe = true;
  }
}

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

}  // namespace

void AddUse(StateEntry& entry, Usage usage, const UseContext& context) { UseMasks(entry, context).Add(usage); }

void RemoveUse(StateEntry& entry, Usage usage, const UseContext& context) { UseMasks(entry, context).Remove(usage); }

bool PlanTransition(StateEntry& entry, const TrackerConfig& config, TransitionPlan& plan) {
  u64& p = entry.current;
  u64& m = entry.required;
  PlanSurface(p, m, config, plan);
  PlanColorMetadata(p, m, config, plan);
  PlanFragmentMask(p, m, config, plan);
  PlanHierDepth(p, m, config, plan);
  // The prefetcher reads indices and indirect arguments, so their memory must be coherent before it reads on.
  plan.stage = Any(m, Uses({CommandRead, Blit21})) ? pm4::Stage::Prefetcher : pm4::Stage::Executor;

  m &= ~kTransientUses;
  if (Any(m, kExactUses)) p = (p & ~kExactUses) | (m & kExactUses);
  p |= m & kGatheredUses;
  return !Any(m, kUnorderedWrites);
}

HwlResourceUsageTracker::HwlResourceUsageTracker(HwlDevice& device)
    : SubresourceStateTracker(kUnorderedWrites), device_(device) {
  const SettingsBlock& settings = device.Settings();
  // The setting's low two bits make a later colour or depth target wait for the pixel shaders that read the memory.
  const u64 extraReads =
      ((settings.setting399 & 1) ? Mask(ColorTarget) : 0) | ((settings.setting399 & 2) ? Mask(DepthTarget) : 0);
  config_ = {.shaderReads = kStageWrites | extraReads, .writeBackShared = settings.variantB};
}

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
  for (const auto& [wanted, event] : events) {
    if (wanted) stream.WriteEventWrite(event);
  }
  if (plan.waitsForPipe) WaitForPipe(stream, plan.stage);

  // The subresource is made coherent over its whole allocation, which holds its range.
  const auto sync = [&](u32 control, GpuAllocation* allocation, u64 size) {
    if (control == 0 || !allocation) return;
    stream.SurfaceSync(Flags<CacheAction>::FromBits(control), plan.stage, {allocation}, size);
  };
  if (GpuAllocation* own = subresource.Allocation()) sync(plan.surface, own, own->GetSize());
  const SurfaceMetadata metadata = subresource.Metadata();
  const auto syncObject = [&](u32 control, Object object) {
    sync(control, metadata.objects[object], metadata.sizes[object]);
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
  ++fenceCount_;
  stream.WriteEopEvent(pm4::Event::FlushCachesAtEndOfPipe, pm4::DataSelect::Value32, 0, fenceCount_, {fence_.get()});
  stream.WaitForMemory({fence_.get()}, fenceCount_, ~0u, stage);
}

void HwlResourceUsageTracker::QueueIfNeeded(TrackedSubresource& subresource) {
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
  const u32 count = std::min(a.SubresourceCount(), b.SubresourceCount());
  for (u32 i = 0; i < count; ++i) {
    StateEntry& first = a.SubresourceAt(i).state;
    StateEntry& second = b.SubresourceAt(i).state;
    std::swap(first.required, second.required);
    std::swap(first.readerCount, second.readerCount);
    std::swap(first.useCounts, second.useCounts);
    QueueIfNeeded(a.SubresourceAt(i));
    QueueIfNeeded(b.SubresourceAt(i));
  }
}

// What is still coherent only for `from` must be made so for `to` as well.
void HwlResourceUsageTracker::PropagatePending(TrackedResource& from, TrackedResource& to) {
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
