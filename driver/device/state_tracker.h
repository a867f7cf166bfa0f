// Keeps, for every subresource, the state that its memory is in and the states that its uses require, and queues what
// needs a transition before the next draw. The hardware layer's class gives the states their meaning.
#pragma once

#include <array>
#include <span>

#include "driver/services/containers/ptr_list.h"
#include "interface/result.h"

namespace qor {

class GpuAllocation;
class TrackedResource;

// The surfaces that the hardware layer keeps beside a subresource's memory for its compressed data.
struct SurfaceMetadata {
  enum Object : u32 { HierDepth, ClearMask, FragmentMask, CompressedColor, kObjectCount };

  bool Has(Object object) const { return objects[object] != nullptr; }

  std::array<GpuAllocation*, kObjectCount> objects{};
  std::array<u64, kObjectCount> sizes{};
  bool inLayout = false;  // the subresource's layout places metadata
  u32 resourceFlags = 0;  // the resource's metadata flags
};

struct StateEntry {
  u64 current = 0;
  u64 required = 0;
  bool queued = false;
  // The hardware layer counts here the bindings that stand behind the required states.
  u16 readerCount = 0;
  std::array<u8, 9> useCounts{};
};

// What a subresource is to the tracker.
class TrackedSubresource {
 public:
  virtual TrackedResource& Parent() const = 0;
  virtual GpuAllocation* Allocation() const = 0;
  virtual SurfaceMetadata Metadata() const { return {}; }
  // The bytes of the allocation that a transition makes coherent: all of them unless the subresource knows better.
  virtual u64 CoherentRangeStart() const { return 0; }
  virtual u64 CoherentRangeEnd() const;

  StateEntry state;

 protected:
  ~TrackedSubresource() = default;
};

// A resource's own entry holds the uses of all its subresources at once.
class TrackedResource {
 public:
  virtual u32 MipCount() const = 0;
  virtual u32 SubresourceCount() const = 0;
  virtual TrackedSubresource& SubresourceAt(u32 index) const = 0;

  StateEntry state;

 protected:
  ~TrackedResource() = default;
};

struct TrackedView {
  TrackedResource& resource;
  bool coversResource = false;
  u32 firstMip = 0;
  u32 mipCount = 0;
  u32 firstSlice = 0;
  u32 sliceCount = 0;
};

enum class Usage : u32 {
  IndexBuffer,
  VertexBuffer,
  StreamOutput,
  VertexResource,
  HullResource,
  DomainResource,
  GeometryResource,
  PixelResource,
  ComputeResource,
  VertexConstants,
  HullConstants,
  DomainConstants,
  GeometryConstants,
  PixelConstants,
  ComputeConstants,
  DepthStencil,
  RenderTarget,
  ComputeUav,
  OutputUav,
  IndirectArguments,
  Blit20,
  Blit21,
  Blit22,
  Blit23,
  Blit24,
  Blit25,
  Blit26,
};

struct BlitOperand {
  TrackedSubresource* subresource = nullptr;
  GpuAllocation* allocation = nullptr;  // its own, or that of its metadata
  u32 kind = 0;                         // in the blit library's numbering
  u32 slot = 0;
};

// It takes no lock. What cannot be queued for lack of memory has its transition at its next use.
class SubresourceStateTracker {
 public:
  virtual ~SubresourceStateTracker() = default;
  virtual HResult Init() = 0;

  void Transition(TrackedSubresource& subresource, Usage usage, u32 slot);
  void TransitionView(const TrackedView& view, Usage usage, u32 slot);
  void ReleaseView(const TrackedView& view, Usage usage, u32 slot);
  // Before every draw and dispatch.
  void ApplyPending();
  // Makes the transitions at once, one for each subresource however often it is named.
  void TransitionForBlit(std::span<const BlitOperand> operands);

  // Before the entry's owner is destroyed.
  void ReleaseEntry(TrackedSubresource& subresource);
  void ReleaseEntry(TrackedResource& resource);

  // A binding ends. There is no subresource for the entry of a resource that has none.
  virtual void ReleaseUsage(TrackedSubresource* subresource, StateEntry& entry, Usage usage, u32 slot) = 0;
  // For resources that have exchanged their memory, and for one that has come to share another's.
  virtual void SwapEntries(TrackedResource& a, TrackedResource& b) = 0;
  virtual void PropagatePending(TrackedResource& from, TrackedResource& to) = 0;

 protected:
  // An entry whose current state has a bit of `alwaysMask` needs a transition before each use.
  explicit SubresourceStateTracker(u64 alwaysMask) : alwaysMask_(alwaysMask) {}

  // Adds what the usage requires to the entry.
  virtual void RecordUsage(TrackedSubresource& subresource, StateEntry& entry, Usage usage, u32 slot,
                           GpuAllocation* allocation) = 0;
  // Updates the entry's current state. True when nothing is left to do before later draws.
  virtual bool ApplyTransition(TrackedSubresource& subresource, StateEntry& entry) = 0;

  // They do nothing for what is queued. A resource queued first has its transition before those queued earlier.
  void Queue(TrackedSubresource& subresource);
  void Queue(TrackedResource& resource);
  void QueueFirst(TrackedResource& resource);

 private:
  bool NeedsTransition(const StateEntry& entry, u64 alsoRequired = 0) const;
  bool ApplyRequired(TrackedSubresource& subresource);
  bool ApplyRequired(TrackedResource& resource);

  const u64 alwaysMask_;
  PtrList<TrackedResource> queuedResources_;
  PtrList<TrackedSubresource> queuedSubresources_;
};

}  // namespace qor
