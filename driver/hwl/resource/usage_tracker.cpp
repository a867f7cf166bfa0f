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

// Uses whose writes must end before each later use, whatever it is.
constexpr u64 kUnorderedWrites = 0x1604;
// Uses whose coherence the current state records one by one, and those that it only gathers.
constexpr u64 kExactUses = 0x1B8E0F981FFF;
constexpr u64 kGatheredUses = 0x471F067E000;
// Uses that last only until their transition.
constexpr u64 kTransientUses = 0x40018000;

constexpr u32 kMetadataForSlots = 1u << 1;  // of the resource's metadata flags

bool Any(u64 mask, u64 bits) { return (mask & bits) != 0; }
bool Bit(u64 mask, u32 bit) { return Any(mask, u64{1} << bit); }
void Clear(u64& mask, std::initializer_list<u32> bits) {
  for (u32 bit : bits) mask &= ~(u64{1} << bit);
}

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
      case Blit20: m |= 0x8040; break;
      case VertexBuffer:
      case VertexResource:
      case HullResource:
      case DomainResource:
      case GeometryResource:
      case VertexConstants:
      case HullConstants:
      case DomainConstants:
      case GeometryConstants:
        m |= 0x20800;
        ++entry_.readerCount;
        m |= InLayout(0x84000000000, 0x50000000000);
        break;
      case StreamOutput:
        ++Count(7);
        m |= 0x40400;
        break;
      case PixelResource:
        if (Is(Object::FragmentMask) || (IsOwn() && context_.metadataSlot)) {
          ++Count(6);
          m |= 0x88000000 | (context_.metadata.inLayout ? 0x48000000000 : 0);
          CommonTail();
        } else if (IsOwn()) {
          RenderTail();
        } else {
          MetadataReadTail();
        }
        break;
      case ComputeResource:
        if (context_.metadataSlot) {
          ++Count(4);
          m |= 0x81000000 | (context_.metadata.inLayout ? 0x60000000000 : 0);
        }
        DepthUse();
        break;
      case PixelConstants: CommonTail(); break;
      case ComputeConstants: DepthUse(); break;
      case DepthStencil: m |= 0x4008 | (Has(Object::HierDepth) ? 0x2400000000 : 0); break;
      case RenderTarget:
        if (IsOwn()) {
          ++Count(8);
          m |= 0x2001 | (HasColorMetadata() ? 0x500000 : 0) | (Has(Object::FragmentMask) ? 0x24000000 : 0);
        } else if (Is(Object::ClearMask) || Is(Object::CompressedColor)) {
          m |= 0x280000;
        } else if (Is(Object::FragmentMask)) {
          m |= 0x10800000;
        } else if (Is(Object::HierDepth)) {
          m |= 0x1200000000;
        }
        break;
      case ComputeUav:
        if (IsOwn()) {
          ++Count(1), ++Count(2);
          m |= 0x60006;
        } else if (Is(Object::FragmentMask)) {
          m |= 0x183000000;
        }
        break;
      case OutputUav:
        ++entry_.readerCount;
        ++Count(0), ++Count(3), ++Count(5);
        m |= 0x61B00;
        break;
      case Blit21: m |= 0x10080; break;
      case Blit22: m |= 0x8010; break;
      case Blit23: m |= 0x10020; break;
      case Blit24: m |= 0x64502001; break;
      case Blit25:
        m |= 0xA001 | (Has(Object::ClearMask) ? 0x500000 : 0) | (Has(Object::FragmentMask) ? 0x24000000 : 0);
        break;
      case Blit26: m |= 0x50A001 | (Has(Object::FragmentMask) ? 0x64000000 : 0); break;
    }
  }

  void Remove(Usage usage) {
    using enum Usage;
    u64& m = entry_.required;
    switch (usage) {
      case IndexBuffer:
      case IndirectArguments:
      case Blit20: m &= ~u64{0x40}; break;
      case VertexBuffer:
      case VertexResource:
      case HullResource:
      case DomainResource:
      case GeometryResource:
      case VertexConstants:
      case HullConstants:
      case DomainConstants:
      case GeometryConstants:
        if (Release(entry_.readerCount)) m &= ~u64{0x90000000800};
        break;
      case StreamOutput:
        if (Release(Count(7))) m &= ~u64{0x400};
        break;
      case PixelResource:
        if (context_.metadataSlot && Release(Count(6))) m &= ~u64{0x8008000000};
        RenderRelease();
        break;
      case ComputeResource:
        if (context_.metadataSlot && Release(Count(4))) m &= ~u64{0x1000000};
        DepthRelease();
        break;
      case PixelConstants: RenderRelease(); break;
      case ComputeConstants: DepthRelease(); break;
      case DepthStencil: m &= ~u64{0x2400004008}; break;
      case RenderTarget:
        if (Release(Count(8))) m &= ~u64{0x502001};
        break;
      case ComputeUav:
        if (Release(Count(1))) m &= ~u64{0x2};
        if (Release(Count(2))) m &= ~u64{0x4};
        break;
      case OutputUav:
        if (Release(entry_.readerCount)) m &= ~u64{0x800};
        if (Release(Count(0))) m &= ~u64{0x1000};
        if (Release(Count(3))) m &= ~u64{0x100};
        if (Release(Count(5))) m &= ~u64{0x200};
        break;
      case Blit21: m &= ~u64{0x80}; break;
      case Blit22: m &= ~u64{0x10}; break;
      case Blit23: m &= ~u64{0x20}; break;
      case Blit24:
      case Blit25:
      case Blit26: break;
    }
    DropUnbacked(m);
  }

 private:
  // A bit that only stands for others goes when none of them is left.
  static void DropUnbacked(u64& m) {
    if (!Any(m, 0x902)) m &= ~u64{0x20000};
    if (!Any(m, kUnorderedWrites)) m &= ~u64{0x40000};
    if (!Any(m, 0x9000000)) m &= ~u64{0x80000000};
    if (!Bit(m, 25)) Clear(m, {32});
    if (!Any(m, 0x38000000000)) Clear(m, {42});
    if (!Any(m, 0x180800000000)) Clear(m, {38});
  }

  // The entry's counters have no meaning of their own: each stands behind some bits of the required state.
  u8& Count(u32 counter) { return entry_.useCounts[counter]; }
  // What a use adds when the layout places metadata: by the hierarchical depth, else by the compressed colour.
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

  void DepthUse() {
    u64& m = entry_.required;
    m |= 0x20002;
    ++Count(1);
    m |= InLayout(0x104000000000, 0x60000000000);
  }
  void RenderTail() {
    u64& m = entry_.required;
    m |= 0x20100;
    ++Count(3);
    m |= InLayout(0x4800000000, 0x48000000000);
  }
  void MetadataReadTail() {
    if (Is(Object::HierDepth)) entry_.required |= 0x4800000000;
    if (Is(Object::ClearMask) || Is(Object::CompressedColor)) entry_.required |= 0x48000000000;
  }
  void CommonTail() { IsOwn() ? RenderTail() : MetadataReadTail(); }

  void RenderRelease() {
    if (Release(Count(3))) entry_.required &= ~u64{0x800000100};
  }
  void DepthRelease() {
    if (Release(Count(1))) entry_.required &= ~u64{0x120000000002};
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
  if (Bit(p, 0) && Any(m, 0x1B8E0B881FFE)) a = Action(CacheAction::WaitColorWrites);
  if (Bit(p, 3) && Any(m, 0x1B8E0F981FF7)) a |= Action(CacheAction::WaitDepthWrites);

  const bool shaderUse = Any(m, 0x1FFF);
  if (Bit(p, 10) && shaderUse) a |= Action(CacheAction::WaitOtherWrites) | Action(CacheAction::Vector);
  if (Bit(p, 12) && shaderUse) {
    a |= Action(CacheAction::Vector), plan.vertexIdle = true;
  } else if (Bit(p, 11)) {
    plan.vertexIdle = Any(m, 0x16A4);
  }
  if (Bit(p, 9) && shaderUse) {
    a |= Action(CacheAction::Vector), plan.pixelIdle = true;
  } else if (Bit(p, 8)) {
    plan.pixelIdle = Any(m, config.shaderReads);
  }
  if (Bit(p, 2) && shaderUse) {
    a |= Action(CacheAction::Vector), plan.computeIdle = true;
  } else if (Bit(p, 1)) {
    plan.computeIdle = Any(m, 0x16A5);
  }

  if (Bit(p, 13) && Any(m, 0x7C000)) {
    if (a & Action(CacheAction::WaitColorTarget0)) {
      a |= Action(CacheAction::Color);
    } else {
      plan.event22 = true;
    }
    Clear(p, {13});
  }
  if (Bit(p, 14) && Any(m, 0x471F067A000)) {
    a |= Action(CacheAction::Depth);
    Clear(p, {14});
  }
  if (Bit(p, 18) && Any(m, 0x1E000)) {
    a = Invalidating(a, config);
    Clear(p, {17, 18});
  } else if ((Bit(p, 17) && Bit(m, 16)) || (Bit(m, 17) && Any(p, 0x1E000))) {
    a = Invalidating(a, config);
    Clear(p, {17});
  }
}

void PlanColorMetadata(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& b = plan.colorMetadata;
  if (Bit(p, 19) && Any(m, 0x8000000001)) b = Action(CacheAction::WaitColorTarget0);
  if (Bit(p, 21) && Bit(m, 22)) b |= Action(CacheAction::Color), Clear(p, {21});
  if (Bit(p, 22) && Bit(m, 21)) Clear(p, {22}), plan.event22 = true;
  if (Bit(m, 42) && Any(p, 0x600000)) b = Invalidating(b, config), Clear(p, {42});
  if (Bit(p, 22) && Any(m, 0x40000200000)) Clear(p, {22}), plan.waitsForPipe = true;
}

void PlanFragmentMask(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& t = plan.fragmentMask;
  if (Bit(p, 23) && Any(m, 0xF000000)) t = Action(CacheAction::WaitColorTarget0);
  if (Bit(p, 25) && Any(m, 0xF800000)) plan.computeIdle = true;
  if (Bit(p, 28) && Any(m, 0xF800000)) t |= Action(CacheAction::Color), Clear(p, {28});
  if (Bit(p, 32) && Any(m, 0x70000000)) {
    t = Invalidating(t, config), Clear(p, {31, 32});
  } else if (Bit(m, 31) && Any(p, 0x70000000)) {
    t = Invalidating(t, config), Clear(p, {31});
  }
  if (Bit(p, 29) && Any(m, 0x1D0000000)) Clear(p, {29}), plan.waitsForPipe = true;
}

void PlanHierDepth(u64& p, u64 m, const TrackerConfig& config, TransitionPlan& plan) {
  u32& f = plan.hierDepth;
  if (Bit(p, 33) && Any(m, 0x180C00000000)) f = Action(CacheAction::WaitColorTarget0);
  if (Bit(p, 34) && Any(m, 0x180A00000000)) f |= Action(CacheAction::WaitDepthWrites);
  if (Bit(p, 36) && Any(m, 0x6000000000)) f |= Action(CacheAction::Color), Clear(p, {36});
  if (Bit(p, 37) && Any(m, 0x5000000000)) f |= Action(CacheAction::Depth), Clear(p, {37});
  if (Bit(m, 38) && Any(p, 0x3000000000)) f = Invalidating(f, config), Clear(p, {38});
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
  plan.stage = Any(m, 0xC0) ? pm4::Stage::Prefetcher : pm4::Stage::Executor;

  m &= ~kTransientUses;
  if (Any(m, kExactUses)) p = (p & ~kExactUses) | (m & kExactUses);
  p |= m & kGatheredUses;
  return !Any(m, kUnorderedWrites);
}

HwlResourceUsageTracker::HwlResourceUsageTracker(HwlDevice& device)
    : SubresourceStateTracker(kUnorderedWrites), device_(device) {
  const SettingsBlock& settings = device.Settings();
  const u64 extraReads = ((settings.setting399 & 2) << 2) | (settings.setting399 & 1);
  config_ = {.shaderReads = 0x16A4 | extraReads, .writeBackShared = settings.variantB};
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
