// What each use adds to an entry's required state, and what taking it away again leaves.
#include "driver/hwl/resource/usage_tracker.h"
#include "driver/hwl/resource/use_bits.h"

namespace qor {
namespace {

using namespace use_bits;
using Object = SurfaceMetadata::Object;

// The counters of an entry, each behind the use it is named for: the use goes with the last binding that counts.
enum class Counter : u32 {
  // The values index entry_.useCounts, so a new counter needs a place in that array. Reads by the
  // vertex stages have no counter here; readerCount holds them.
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

// Counts never go below 0: a release without its use changes no mask.
bool Release(u8& count) { return count != 0 && --count == 0; }
// True just on the step from 1 to 0: a count of 2 becomes 1 and gives false, 1 becomes 0 and gives
// true, and 0 stays 0 because the test stops before the decrement. A non-const reference binds to
// one integer width, so each width of counter needs its own overload.
bool Release(u16& count) { return count != 0 && --count == 0; }

// Works on one entry for the length of one call. Setting a bit twice looks the same as setting it
// once, so bindings that can overlap also raise a counter, and Remove clears their bits when that
// counter returns to 0. The one thing Remove reads from the context is metadataSlot, which must be
// the same as when the use was added, or other counters are released than were raised.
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
      case GeometryConstants: AddVertexStagesRead(); break;
      case StreamOutput:
        ++Count(Counter::StreamOutWrite);
        m |= Uses({StreamOutWrite, ShaderCacheWrite});
        break;
      case PixelResource: AddPixelResource(); break;
      case ComputeResource: AddComputeResource(); break;
      case PixelConstants: AddPixelReadOfBinding(); break;
      case ComputeConstants: AddComputeRead(); break;
      case DepthStencil:
        m |= Uses({DepthTarget, DepthCache});
        if (Has(Object::HierDepth)) m |= Uses({HierDepthDepthTarget, HierDepthDepthCache});
        break;
      case RenderTarget: AddRenderTarget(); break;
      case ComputeUav: AddComputeUav(); break;
      case OutputUav: AddOutputUav(); break;
      // The bits of these blits need the UseBit qualifier: inside this function the bare name
      // means the Usage, which hides the bit of the same name.
      case Blit21: m |= Uses({UseBit::Blit21, UncachedWrite}); break;
      case Blit22: m |= Uses({UseBit::Blit22, UncachedRead}); break;
      case Blit23: m |= Uses({UseBit::Blit23, UncachedWrite}); break;
      // Sets the fragment mask's bits whatever metadata the resource has, while Blit25 and Blit26
      // test for that surface first.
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
      // No counter stands behind CommandRead, so one removal clears it however often it was added.
      // UncachedRead is left alone, as a transient use that lasts until its transition.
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
        // Output views raise readerCount too. With a vertex buffer and an output view on the same
        // entry it is 2, so removing the buffer leaves 1 and VertexStagesRead stays.
        if (Release(entry_.readerCount)) {
          Clear(m, {VertexStagesRead, ColorMetaVertexStagesRead, HierDepthVertexStagesRead});
        }
        break;
      case StreamOutput:
        if (Release(Count(Counter::StreamOutWrite))) Clear(m, {StreamOutWrite});
        break;
      case PixelResource:
        // The slot is tested first, so that a binding in another slot doesn't lower a count it
        // never raised.
        if (context_.metadataSlot && Release(Count(Counter::FragmentMaskPixelRead))) {
          Clear(m, {FragmentMaskPixelRead, ColorMetaPixelRead});
        }
        // Own memory in a metadata slot raised two counters, FragmentMaskPixelRead and PixelRead,
        // so the ordinary read is released as well.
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
      // The hierarchical depth's bits are cleared without asking whether the surface exists, since
      // clearing an unset bit changes nothing. Both depth caches can go at once because no other
      // use sets them.
      case DepthStencil: Clear(m, {DepthTarget, DepthCache, HierDepthDepthTarget, HierDepthDepthCache}); break;
      case RenderTarget:
        if (Release(Count(Counter::ColorTarget))) {
          Clear(m, {ColorTarget, ColorCache, ColorMetaBehindTarget, ColorMetaBehindTargetCache});
        }
        break;
      case ComputeUav:
        // Reads and writes are released apart because compute resources and constants share the
        // read counter. With one compute resource and one view of the same memory, ComputeRead is
        // 2 and ComputeWrite 1; removing the view clears ComputeWrite but leaves ComputeRead set
        // with a count of 1.
        if (Release(Count(Counter::ComputeRead))) Clear(m, {ComputeRead});
        if (Release(Count(Counter::ComputeWrite))) Clear(m, {ComputeWrite});
        break;
      case OutputUav:
        if (Release(entry_.readerCount)) Clear(m, {VertexStagesRead});
        if (Release(Count(Counter::VertexStagesWrite))) Clear(m, {VertexStagesWrite});
        if (Release(Count(Counter::PixelRead))) Clear(m, {PixelRead});
        if (Release(Count(Counter::PixelWrite))) Clear(m, {PixelWrite});
        break;
      case Blit21: Clear(m, {UseBit::Blit21}); break;
      case Blit22: Clear(m, {UseBit::Blit22}); break;
      case Blit23: Clear(m, {UseBit::Blit23}); break;
      // These blits raised no ColorTarget count, and clearing the bit here would also take it from
      // a render target that is still bound.
      case Blit24:
      case Blit25:
      case Blit26: break;
    }
    // Must follow the clears above, since it decides by the access bits that are left.
    DropUnbacked(m);
  }

 private:
  static constexpr u64 kColorTargetBlit =
      Uses({ColorTarget, ColorCache, ColorMetaBehindTarget, ColorMetaBehindTargetCache});
  static constexpr u64 kFragmentMaskBlit =
      Uses({FragmentMaskBehindTarget, FragmentMaskBehindTargetCache, FragmentMaskBlit});

  // A cache goes when no access through it is left.
  static void DropUnbacked(u64& m) {
    // The stages share each shader cache bit, so it can't go with a single counter. If a compute
    // read ends while PixelRead is still set, ShaderCacheRead stays. The colour and depth caches
    // are not handled here; they are cleared together with their targets.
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
    // A result of 0 leaves the caller's mask as it was. Where both surfaces exist, the
    // hierarchical depth wins and the colour bits are not added.
    if (!context_.metadata.inLayout) return 0;
    if (Has(Object::HierDepth)) return withHierDepth;
    return Has(Object::CompressedColor) ? withCompressedColor : 0;
  }
  bool Has(Object object) const { return context_.metadata.Has(object); }
  // Either surface is enough, because one group of bits stands for both.
  bool HasColorMetadata() const { return Has(Object::ClearMask) || Has(Object::CompressedColor); }
  bool IsOwn() const { return context_.referenced == context_.own; }
  // Without the null test, a binding with no memory would match a surface whose pointer is null
  // too.
  bool Is(Object object) const {
    return context_.referenced && context_.referenced == context_.metadata.objects[object];
  }

  void AddVertexStagesRead() {
    u64& m = entry_.required;
    m |= Uses({VertexStagesRead, ShaderCacheRead});
    ++entry_.readerCount;
    m |= InLayout(Uses({HierDepthVertexStagesRead, HierDepthShaderCacheRead}),
                  Uses({ColorMetaVertexStagesRead, ColorMetaShaderCacheRead}));
  }
  // A pixel shader that reads the fragment mask, or a slot whose metadata the resource keeps, reads the metadata too.
  void AddPixelResource() {
    u64& m = entry_.required;
    // For the fragment mask, the closing AddPixelReadOfBinding adds nothing more; for own memory
    // it also counts a PixelRead.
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
  }
  void AddComputeResource() {
    u64& m = entry_.required;
    // The slot alone decides here, not which memory is referenced. The ordinary compute read is
    // counted in either case, and Remove releases the two in the same order.
    if (context_.metadataSlot) {
      ++Count(Counter::FragmentMaskComputeRead);
      m |= Uses({FragmentMaskComputeRead, FragmentMaskShaderCacheRead});
      if (context_.metadata.inLayout) m |= Uses({ColorMetaComputeRead, ColorMetaShaderCacheRead});
    }
    AddComputeRead();
  }
  // The target's own memory brings the surfaces behind it; a metadata surface bound alone is a target of its own.
  void AddRenderTarget() {
    u64& m = entry_.required;
    if (IsOwn()) {
      // Two views of the same target bring the count to 2, so the first removal leaves the
      // target's bits in place.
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
  }
  void AddComputeUav() {
    u64& m = entry_.required;
    if (IsOwn()) {
      // A view may both read and write, so it holds one count of each. A view of a metadata
      // surface other than the fragment mask adds nothing.
      ++Count(Counter::ComputeRead), ++Count(Counter::ComputeWrite);
      m |= Uses({ComputeRead, ComputeWrite, ShaderCacheRead, ShaderCacheWrite});
    } else if (Is(Object::FragmentMask)) {
      m |= Uses({FragmentMaskComputeRead, FragmentMaskComputeWrite, FragmentMaskShaderCacheRead,
                 FragmentMaskShaderCacheWrite});
    }
  }
  // A view of the graphics stages can be read and written by each of them.
  void AddOutputUav() {
    u64& m = entry_.required;
    // One view raises four counters, and Remove releases the same four one by one. Each bit can
    // therefore outlive the view if another binding still needs it.
    ++entry_.readerCount;
    ++Count(Counter::VertexStagesWrite), ++Count(Counter::PixelRead), ++Count(Counter::PixelWrite);
    m |= Uses({PixelRead, PixelWrite, VertexStagesRead, VertexStagesWrite, ShaderCacheRead, ShaderCacheWrite});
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
  // Sets bits without counting, and adds nothing when the binding references none of these three
  // surfaces.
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
  // The metadata reads came with the compute reads, so they stay until the last of those is gone.
  void ReleaseComputeRead() {
    if (Release(Count(Counter::ComputeRead))) {
      Clear(entry_.required, {ComputeRead, ColorMetaComputeRead, HierDepthComputeRead});
    }
  }

  StateEntry& entry_;
  // Held by reference, so the context must outlive the object. AddUse and RemoveUse ensure this by
  // using a temporary that ends with their one statement.
  const UseContext& context_;
};

}  // namespace

void AddUse(StateEntry& entry, Usage usage, const UseContext& context) { UseMasks(entry, context).Add(usage); }

void RemoveUse(StateEntry& entry, Usage usage, const UseContext& context) { UseMasks(entry, context).Remove(usage); }

}  // namespace qor
