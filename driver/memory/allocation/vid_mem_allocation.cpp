// Creating, recycling and destroying a kernel allocation.
#include "driver/memory/allocation/vid_mem_allocation.h"

#include <algorithm>

#include "driver/memory/backed_resource.h"
#include "driver/memory/private_data.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/trace/trace.h"
#include "interface/kernel_escape.h"

namespace qor {
namespace {

// The descriptor as an allocation keeps it: with defaults filled in, and without what lives only during the call.
AllocationDescriptor Retained(AllocationDescriptor descriptor) {
  // Both refer to the caller's memory, which need not outlive the call, so the kept copy must not
  // hold on to them.
  descriptor.layout = nullptr;
  descriptor.extraBytes = {};
  if (descriptor.linkedValue) descriptor.usageFlags.Set(UsageFlag::Extended);
  // Usage flags beyond the first two tell of memory that is the driver's own.
  constexpr u32 kLastUnclassedUsage = 2;
  // A kind that the caller gave is left alone. With none given, ConstantBuffer, which is bit 21,
  // makes the memory Internal.
  if (descriptor.usageKind == UsageKind::Unspecified && descriptor.usageFlags.Bits() > kLastUnclassedUsage) {
    descriptor.usageKind = UsageKind::Internal;
  }
  // Node() counts the trailing zeros of the creation mask, so at least one bit must be set: a mask
  // of 0 would give node 32.
  descriptor.creationNodeMask = std::max(descriptor.creationNodeMask, 1u);
  descriptor.visibleNodeMask = std::max(descriptor.visibleNodeMask, 1u);
  return descriptor;
}

}  // namespace

bool IsOfferable(const AllocationOwner& owner) { return owner.resource && owner.resource->Traits().offerable; }

// Memory that others can see, that belongs to a runtime resource or that wraps CPU memory must not
// pass to another owner. Of the rest, the driver's own memory qualifies, and a resource's memory
// does by its kind: a 2D texture that is only a shader resource does, a 3D one needs staging usage
// or a render target or unordered access binding.
bool IsRecyclable(const AllocationDescriptor& descriptor) {
  using enum AllocationFlag;
  if (descriptor.flags.HasAny(Primary | Shared | RuntimeResource | NoRecycling) || descriptor.systemMemory)
    return false;
  if (!descriptor.owner.resource) return true;

  const ResourceTraits traits = descriptor.owner.resource->Traits();
  const bool isFlatTexture =
      traits.dimension == ResourceDimension::Texture1D || traits.dimension == ResourceDimension::Texture2D;
  return traits.dimension == ResourceDimension::Buffer || traits.usage.Has(ResourceUsage::Staging) ||
         traits.bindFlags.HasAny(BindFlag::RenderTarget | BindFlag::UnorderedAccess) ||
         (isFlatTexture && traits.bindFlags.Has(BindFlag::ShaderResource));
}

HResult VidMemAllocation::Init(const AllocationDescriptor& descriptor) {
  descriptor_ = Retained(descriptor);
  // For wrapped memory the CPU address is known from the start, so Map returns it without locking
  // and Unmap leaves it in place.
  cpuAddress_ = descriptor.systemMemory;

  Vector<std::byte> block;
  // The private data is built from the caller's descriptor, as the retained copy has lost the
  // layout and the extra bytes.
  if (!block.Resize(AllocationPrivateDataSize(manager_, descriptor))) return HResult::OutOfMemory;
  if (!BuildAllocationPrivateData(manager_, descriptor, block)) return HResult::Fail;
  auto& privateData = *reinterpret_cast<AllocationPrivateData*>(block.data());
  allocatedSize_ = privateData.description.size;
  priority_ = ToAllocationPriority(GetAllocationKindCode(descriptor));

  QOR_TRY(AllocateInKernel(privateData));
  QOR_TRY(MapGpuAddress());
  RecordGpuMapping(descriptor, gpuAddress_, allocatedSize_, privateData);
  // The result of the escape is held back until the trace record is written, so an allocation
  // whose announcement fails still has its creation traced before the destructor traces its end.
  HResult announced = HResult::Ok;
  if (descriptor.flags.Has(AllocationFlag::Announce)) {
    AnnounceAllocationEscape escape{.allocation = handle_, .address = gpuAddress_, .mappedSize = allocatedSize_};
    announced = manager_.Device().SendEscape(&escape);
  }
  RegisterTraceRecord();
  QOR_TRY(announced);
  QOR_TRY(MakeResident(descriptor.flags.Has(AllocationFlag::Trimmable)));

  // These are set only once nothing can fail any more. After a failed creation both flags are
  // still false, so Release neither offers the memory nor hands it to the recycle cache.
  recyclable_ = IsRecyclable(descriptor);
  offerable_ = IsOfferable(descriptor.owner);
  layoutKey_ = LayoutKey::Of(descriptor);
  manager_.Handles().Add(*this);
  return HResult::Ok;
}

HResult VidMemAllocation::Init(const OpenedAllocationInfo& info) {
  descriptor_.size = allocatedSize_ = info.size;
  descriptor_.alignment = info.alignment;
  descriptor_.flags = AllocationFlag::Shared | AllocationFlag::RuntimeResource;
  descriptor_.owner = {nullptr, info.resourceHandle, info.ownerTag};
  // The node is checked before it becomes a shift count. Node 2 gives the mask 4, from which
  // Node() gets 2 back.
  if (info.node >= manager_.Paging().NodeCount()) return HResult::InvalidArg;
  descriptor_.creationNodeMask = descriptor_.visibleNodeMask = 1u << info.node;
  priority_ = info.priority;
  handle_ = info.kernelHandle;

  HResult result = info.mapGpuAddress ? MapGpuAddress() : HResult::Ok;
  if (Succeeded(result)) RegisterTraceRecord();
  if (Succeeded(result)) result = MakeResident(info.trimmable);
  // With a zero handle, Release lets the object go at once and the destructor makes no kernel
  // release, so the handle is not given back by an allocation that failed to open.
  if (Failed(result)) handle_ = 0;
  if (Succeeded(result)) manager_.Handles().Add(*this);
  return result;
}

HResult VidMemAllocation::AllocateInKernel(AllocationPrivateData& privateData) {
  AllocationInfo info{};
  info.systemMemory = descriptor_.systemMemory;
  info.privateData = &privateData;
  info.privateDataSize = privateData.totalSize;
  if (descriptor_.owner.resource) {
    const ResourceTraits traits = descriptor_.owner.resource->Traits();
    info.videoSourceId = traits.videoSourceId;
    info.flags.Set(AllocationInfoFlag::Primary, traits.primary);
    info.flags.Set(AllocationInfoFlag::Stereo, traits.stereo);
  }
  const auto allocate = [&] {
    const ResourcePrivateData resourceData{Node(), {}};
    AllocateArgs args{&resourceData, sizeof(resourceData), WholeResource(), 0, 1, &info};
    return manager_.Kernel().Call(&KernelCallbacks::allocate, args);
  };

  manager_.MaintenanceCheck();
  // Releases are queued, so memory that is no longer wanted may still be held. Carrying them out
  // can make room, and the request is then tried once more.
  if (Failed(allocate())) {
    manager_.FlushPendingReleases();
    QOR_TRY(allocate());
  }
  handle_ = info.allocation;
  return HResult::Ok;
}

// Memory that other nodes see needs one address on all of them, so that is reserved first.
HResult VidMemAllocation::MapGpuAddress() {
  GpuPaging& paging = manager_.Paging();
  if (!paging.IsEnabled()) return HResult::Ok;
  // A creation mask of 1 with a visible mask of 3 takes this path: the range is reserved once,
  // then nodes 0 and 1 both map the memory at its address.
  if (descriptor_.creationNodeMask != descriptor_.visibleNodeMask) {
    QOR_TRY(paging.ReserveRange(allocatedSize_, ownedRange_));
    gpuAddress_ = ownedRange_.address;
  }
  // Bits of nodes that the adapter lacks are dropped: a visible mask of 15 with two nodes maps
  // nodes 0 and 1.
  for (u32 node : SetBits(descriptor_.visibleNodeMask & LowMask(paging.NodeCount()))) {
    QOR_TRY(paging.Map(node, handle_, allocatedSize_, gpuAddress_));
  }
  // A tile pool's addresses are noted for the destructor to free. A range reserved above is
  // already noted and must not be replaced.
  if (descriptor_.tilePoolBytes != 0 && ownedRange_.address == 0) ownedRange_ = {gpuAddress_, allocatedSize_};
  return HResult::Ok;
}

void VidMemAllocation::RegisterTraceRecord() {
  traceRecord_ = manager_.AddTraceRecord(*this);
  if (traceRecord_) WriteTraceRecord(AllocationEventKind::Created);
}

void VidMemAllocation::WriteTraceRecord(AllocationEventKind kind) const {
  TraceAllocationEvent({.adapterKey = manager_.AdapterKey(),
                        .kind = kind,
                        .ownerTag = descriptor_.owner.tag,
                        .kernelHandle = handle_,
                        .allocatedSize = allocatedSize_,
                        .usageFlags = descriptor_.usageFlags.Bits(),
                        .usageKind = ToUnderlying(descriptor_.usageKind)});
}

HResult VidMemAllocation::MakeResident(bool trimmable) {
  // The application makes such memory resident itself, so pagingFence_ keeps its 0.
  if (trimmable && manager_.ApplicationManagesResidency()) return HResult::Ok;
  return manager_.Paging().MakeResident(Node(), handle_, descriptor_.flags.Has(AllocationFlag::Trimmable),
                                        pagingFence_);
}

// True tells the caller to destroy the object now. False means that the recycle cache or the list
// of busy allocations has taken it, and the caller must not touch it again.
bool VidMemAllocation::Release() {
  // Nothing of the kernel's to keep: an allocation whose creation failed goes at once.
  if (handle_ == 0) return true;
  // The owner may be gone before this object is; the handle of a whole resource is still needed to release it.
  // A cached allocation belongs to nobody; one that the cache refuses keeps its tag for its last trace record.
  const u64 tag = std::exchange(descriptor_.owner.tag, 0);
  descriptor_.owner.resource = nullptr;
  // Clearing the whole owner loses no handle that the release needs, because memory released under
  // a runtime resource is never recyclable.
  if (recyclable_) descriptor_.owner = {};
  // Memory that is kept is offered while it waits, before the cache or the busy list takes it: from then on another
  // thread may give it a new owner or release it.
  const bool offers = offerable_ && !WholeResource();
  if (recyclable_ && manager_.Recycler().IsEnabled()) {
    if (offers) Offer(OfferPriority::Normal);
    if (manager_.Recycler().Add(*this)) return false;
  }
  descriptor_.owner.tag = tag;
  const bool mustGoNow = descriptor_.systemMemory || IsPrimary();
  return !manager_.Deferred().DeferIfBusy(*this, mustGoNow, offers);
}

VidMemAllocation::~VidMemAllocation() {
  if (handle_ != 0) {
    manager_.Handles().Remove(*this);
    // The persistent flag has to go first, or the Unmap below would return early and leave the
    // memory locked.
    EndPersistentMapping();
    Unmap();
    // Streams still being recorded may list the handle, so they are submitted before the kernel is
    // told to release it.
    FlushReferencingStreams();
    // The kernel keeps its own memory for the work in flight, but wrapped memory goes back to its owner.
    if (descriptor_.systemMemory) WaitUntilIdle();
    Deallocate();
    // The addresses go back after the release of the memory that was mapped there has been queued.
    if (ownedRange_.address != 0) manager_.Paging().FreeRange(ownedRange_);
  }
  if (traceRecord_) {
    WriteTraceRecord(AllocationEventKind::Destroyed);
    manager_.RemoveTraceRecord(traceRecord_, *this);
  }
}

void VidMemAllocation::Deallocate() {
  // Memory can linger in the release queue, so it is offered meanwhile. If Release has offered it
  // already, offered_ turns this into a no-op.
  if (offerable_ && manager_.Releases().IsEnabled()) Offer(OfferPriority::Normal);
  // The kernel takes either the runtime's resource, which stands for its allocations, or a list of
  // handles, here of one.
  const RuntimeHandle resource = WholeResource();
  (void)manager_.QueueRelease(resource ? DeallocateArgs{resource, 0, nullptr} : DeallocateArgs{nullptr, 1, &handle_});

  const SettingsBlock& settings = manager_.Settings();
  // These releases do not stay queued: high priority memory if the setting asks for it, wrapped
  // memory, whose owner is waiting to have it back, and allocations that reach the size limit.
  if ((settings.releaseHighPriorityAtOnce && priority_ >= kPriorityHigh) || descriptor_.systemMemory ||
      allocatedSize_ >= settings.releaseAtOnceMinSize) {
    manager_.FlushPendingReleases();
  }
}

RuntimeHandle VidMemAllocation::WholeResource() const {
  return descriptor_.flags.Has(AllocationFlag::RuntimeResource) ? descriptor_.owner.resourceHandle : nullptr;
}

VidMemAllocation::LayoutKey VidMemAllocation::LayoutKey::Of(const AllocationDescriptor& descriptor) {
  const BackedResource* resource = descriptor.owner.resource;
  // Without a resource there is no tiling to compare, and the key stays all zero.
  if (!resource) return {};
  const SubresourceTraits first = resource->TraitsOf(descriptor.firstSubresource);
  return {resource->Traits().tilingWord, first.tileMode, first.extraTileWord};
}

bool VidMemAllocation::MatchesDescriptor(const AllocationDescriptor& descriptor) {
  const auto placement = [](const AllocationDescriptor& d) {
    // The linked value counts only as present or absent, since TakeOver replaces the pointer
    // itself.
    return std::tuple(d.flags, d.priorityClass, d.alignment, d.clientWord, d.firstSubresource, d.recordCount,
                      d.linkedValue != nullptr, d.creationNodeMask, d.visibleNodeMask);
  };
  // The kind of the segment set is kept with the list but places nothing: the segments themselves must match.
  const AllocationDescriptor request = Retained(descriptor);
  // The request went through Retained as the kept descriptor did, so a node mask of 0 matches a
  // kept 1.
  const BackedResource* resource = descriptor.owner.resource;
  const bool isBuffer = resource && resource->Traits().dimension == ResourceDimension::Buffer;
  // A buffer may sit in a larger allocation: 65536 allocated bytes serve a request for 40000. A
  // texture needs the size that was first asked for.
  const bool fits = descriptor_.size == descriptor.size || (isBuffer && allocatedSize_ >= descriptor.size);
  // Segments must agree in order too, as the first is the preferred one. The busy test comes last
  // and runs only for a candidate that fits otherwise.
  return fits && placement(descriptor_) == placement(request) &&
         std::ranges::equal(descriptor_.segments, request.segments) &&
         (!resource || layoutKey_ == LayoutKey::Of(descriptor)) && !IsBusy();
}

void VidMemAllocation::TakeOver(const AllocationDescriptor& descriptor) {
  descriptor_.owner = descriptor.owner;
  descriptor_.linkedValue = descriptor.linkedValue;
  // The new resource may differ from the old one in whether the application can offer it.
  offerable_ = IsOfferable(descriptor.owner);
  // Release may have offered the memory before it entered the cache, and it has to be reclaimed
  // before the new owner uses it.
  if (offered_) Reclaim();
}

u32 VidMemAllocation::GetPrivateDataSize() const { return AllocationPrivateDataSize(manager_, descriptor_); }

bool VidMemAllocation::BuildPrivateData(std::span<std::byte> block, KernelHandle& handle) const {
  handle = handle_;
  // This starts from the retained descriptor, so the layout and extra bytes of the creation call
  // take no part.
  return BuildAllocationPrivateData(manager_, descriptor_, block);
}

}  // namespace qor
