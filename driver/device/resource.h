// A texture, buffer or display surface of the core device. The hardware layer derives its own class, which lays out
// the subresources and says what the memory manager needs to know of them.
#pragma once

#include <span>

#include "driver/device/resource_desc.h"
#include "driver/device/subresource.h"
#include "driver/device/tiles/tile_record.h"
#include "driver/memory/allocation_descriptor.h"
#include "interface/kernel_memory.h"

namespace qor {

class GpuAllocation;
class ViewObject;
struct OpenRecord;

enum class ResourceStateFlag : u32 {
  FromPrivateData = 1 << 0,
  TrackingFailed = 1 << 1,
  DeferredUsage2 = 1 << 2,
  DeferredUsage3 = 1 << 3,
  WrittenSinceSync = 1 << 4,
  SiblingBacked = 1 << 5,
  StagedCpuAccess = 1 << 6,
  SharesSourceDesc = 1 << 7,  // the description is the source's, and there is no own feature mask
  WatchedShape = 1 << 8,
};
QOR_FLAGS(ResourceStateFlag)

struct PlacementState;
struct TileGeometry;

// One kernel allocation of a shared resource as the runtime hands it over. The first one carries the private data
// that its creator stored with it.
struct OpenedAllocation {
  KernelHandle handle = 0;
  const std::byte* privateData = nullptr;
  u32 privateDataSize = 0;
};

struct OpenRecord {
  u32 allocationCount = 0;
  const OpenedAllocation* allocations = nullptr;
  KernelHandle kernelResource = 0;
  const void* resourcePrivateData = nullptr;
};

// What the creator's private data says of the resource, as a request. The buffers hold what the request points to.
struct OpenedRequest {
  ResourceCreateRequest request{};
  std::array<MipSize, 2> mipSizes{};
  u32 tilingWord = 0;
  PrimaryDesc primary{};
};

HResult ConvertPrivateDataToCreateRequest(const CoreDevice& device, u64 driverHandle, u64 runtimeHandle,
                                          const OpenRecord& open, OpenedRequest& out);

struct OpenResourceArgs {
  OpenRecord open;
  u64 driverHandle = 0;
  u64 runtimeHandle = 0;
  u32 flags = 0;
  Resource* resource = nullptr;  // out
};

struct CreateResourceAliasArgs {
  Resource* source = nullptr;
  u64 driverHandle = 0;
  Resource* resource = nullptr;  // out
};

// One record per subresource, array slice by array slice, each mip level half the size of the one before.
void BuildMipSizeList(u32 arraySize, u32 mipLevels, u32 width, u32 height, u32 depth, Vector<MipSize>& sizes);

// The sibling library's name for a tile mode; 0 for one that it lacks.
u32 TileModeToSiblingFlag(u32 tileMode);

// The layout records of a resource's subresources by subresource index, a fixed stride apart in their block.
class LayoutRecords {
 public:
  LayoutRecords() = default;
  LayoutRecords(std::byte* first, size_t stride) : first_(first), stride_(stride) {}
  SubresourceLayout& operator[](u32 index) const {
    return *std::launder(reinterpret_cast<SubresourceLayout*>(first_ + index * stride_));
  }
  bool operator==(const LayoutRecords&) const = default;

 private:
  std::byte* first_ = nullptr;
  size_t stride_ = 0;
};

// What the Direct3D 12 objects may keep beside a resource of the core device, which goes with the resource.
class ResourceSideBlock {
 public:
  virtual ~ResourceSideBlock() = default;
  // Releases the objects and buffers that the block holds; the resource frees the block afterwards.
  virtual void Destroy() = 0;
};

class Resource : public BackedResource, public TrackedResource {
 public:
  // Frees `desc` on destruction when it `ownsDesc`. A resource that the memory manager alone sees has no device.
  Resource(CoreDevice* device, ResourceDesc& desc, bool ownsDesc)
      : device_(device), desc_(&desc), ownsDesc_(ownsDesc) {}
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource();

  // A debugger's name for the resource; no class keeps it.
  virtual void SetDebugName(std::span<const std::byte> /*name*/) {}

  CoreDevice& Device() const { return *device_; }
  const ResourceDesc& Desc() const { return *desc_; }
  ResourceDesc& Desc() { return *desc_; }
  Resource* Source() const { return source_; }
  Resource* Companion() const { return companion_; }
  Resource* ResolveCopy() const { return resolveCopy_; }
  Resource* StagingCopy() const { return stagingCopy_; }
  Flags<ResourceMiscFlag> MiscFlags() const { return miscFlags_; }
  Flags<OpenFlag> OpenFlags() const { return openFlags_; }
  Flags<ResourceStateFlag> StateFlags() const { return stateFlags_; }
  void SetStateFlag(ResourceStateFlag flag, bool on) { stateFlags_.Set(flag, on); }
  u64 RuntimeHandle() const { return runtimeHandle_; }
  u64 DriverHandle() const { return driverHandle_; }
  u32 SegmentWord() const { return segmentWord_; }
  // The sibling library's name for the resource; 0 while it has none.
  u64 SiblingData() const { return siblingData_; }
  bool IsReopened() const { return openFlags_.Has(OpenFlag::Reopened); }
  bool IsTiled() const { return miscFlags_.Has(ResourceMiscFlag::Tiled); }
  bool IsLargeTiled() const;
  // tiles/tiled_resource.cpp
  // Once the memory is planned: the record learns the layouts.
  HResult InitTileRecord();
  bool IsPrimary() const { return desc_->Has(ResourceDescFlag::Primary); }
  // Both eyes in one surface, the right one below the left.
  bool IsFramePackedStereo() const {
    return desc_->Has(ResourceDescFlag::Stereo) && !desc_->Has(ResourceDescFlag::FramePacked);
  }
  // Either stereo flag: both eyes in one surface, or the eyes as two slices.
  bool IsStereoPrimary() const {
    return IsPrimary() && desc_->flags.HasAny(ResourceDescFlag::Stereo | ResourceDescFlag::FramePacked);
  }
  bool IsSiblingBacked() const { return stateFlags_.Has(ResourceStateFlag::SiblingBacked); }
  bool HasBind(Flags<BindFlag> any) const { return desc_->bindFlags.HasAny(any); }
  bool HasUsage(ResourceUsage usage) const { return (desc_->usage & ToUnderlying(usage)) != 0; }
  // Primaries and what the GPU writes as an output.
  bool IsOutputKind() const;
  // What the GPU may read as an input.
  bool IsReadable() const;
  // Null until the Direct3D 12 objects attach one.
  ResourceSideBlock* SideBlock() const { return sideBlock_.get(); }
  void AttachSideBlock(Owned<ResourceSideBlock> block) { sideBlock_ = std::move(block); }
  // Null unless the resource is tiled.
  const TileRecord* Tiles() const { return tiles_.get(); }
  TileRecord* Tiles() { return tiles_.get(); }
  u32 SubresourceCount() const override { return u32(subresources_.size()); }
  Subresource& SubresourceAt(u32 index) const override { return *subresources_[index]; }
  u32 MipCount() const override { return desc_->mipLevels; }
  std::span<ViewObject* const> Views() const { return {views_.begin(), views_.size()}; }
  u32& OutputBindings() { return outputBindings_; }
  // The most detailed mip that shaders may read.
  float MinLod() const { return minLod_; }
  void SetMinLod(float minLod) { minLod_ = minLod; }

  HResult Init(const ResourceCreateRequest& request);
  HResult CreateSubresources();

  // resource_memory.cpp
  HResult CreateAllocations(const ResourceCreateRequest& request);
  HResult FillAllocationDescriptor(const ResourceCreateRequest& request, AllocationDescriptor& descriptor);
  SegmentList ChooseSegments(const Flags<CreateFlag>* createFlags) const;
  bool NeedsOwnAllocation() const;
  u32 ComputeFeatureMask(const ResourceCreateRequest& request) const;
  HResult BindAllocation(u32 first, u32 last, GpuAllocation* allocation);

  // resource_open.cpp
  HResult CreateSubresourcesFromPrivateData(const ResourceCreateRequest& request, const OpenRecord& open);
  HResult BindSourceAllocations();
  GpuAllocation* GetSharedAllocation(u32 subresource) const;

  // resource_aux.cpp
  Resource* CreateCompanion();
  Resource* CreateResolveCopy(const ResourceCreateRequest& request);
  Resource* AcquirePresentCopy();
  // Null until AcquirePresentCopy made it.
  Resource* PresentCopy() const { return presentCopy_; }
  Resource* AcquireScratchResource(const ddi::Box& box);
  void MapSubresource(u32 subresource, MapType type, u32 mapFlags, Mapping& mapped);
  void UnmapSubresource(u32 subresource);
  void UploadInitialData(const ResourceCreateRequest& request);
  bool IsBusy() const;
  u32 GetAllocationCount() const;
  // Empty for none or without memory.
  Vector<KernelHandle> GetAllocationHandles(u32 count) const;
  // The kernel handles of the first `handles.size()` allocations; 0 for a subresource without one.
  void FillAllocationHandles(std::span<KernelHandle> handles) const;
  void SetAllocationPriorities(u32 count, u32 priority);
  HResult SetPriority(u32 priority);
  // The kernel handles of the allocations that may be offered now, from the front of `handles`; how many.
  u32 CollectOfferHandles(std::span<KernelHandle> handles, OfferPriority priority);
  void AddView(ViewObject& view);
  void RemoveView(ViewObject& view);
  static void SwapIdentity(Resource& a, Resource& b);
  void RebindViews();
  void SetSubresourceMode(bool on);
  HResult EnsureSiblingMirror();

  // BackedResource: what the private data of the resource's allocations says of it.
  ResourceTraits Traits() const override;
  SubresourceTraits TraitsOf(u32 subresource) const override;
  void SetRecordIndex(u32 subresource, u32 record) override;
  void ReferenceTilePool(SubmissionStream& stream, u32 kind, u32 flags) override;
  // The allocations that ReferenceTilePool adds: none unless tiles are mapped.
  u32 TilePoolAllocationCount() const;

  // The hardware layer's. Runs once the description and the flags are final.
  virtual HResult InitHardware() { return HResult::Ok; }
  // The hardware layer's words of the description, before anything is laid out.
  virtual void DescribeHardware(const ResourceCreateRequest& /*request*/) {}
  // The layout of one plane of one subresource.
  virtual HResult ComputeLayout(const SubresourceRequest& request, SurfaceLayout& layout) = 0;
  // After a rotation has swapped the identities of this resource and `other`.
  virtual void SwapHook(Resource& /*other*/) {}
  // The bytes of the hardware layer's record of each subresource's layout, as the interface reports them.
  virtual u32 SubresourceExtraSize() const { return 0; }
  virtual void FillHardwareDescriptor(SubresourceLayout& /*record*/, const SubresourceRequest& /*request*/,
                                      const SurfaceLayout& /*layout*/, u32 /*index*/, u64 /*offset*/) {}
  // The bytes of the hardware layer's class of subresource, and one constructed in that many bytes at `memory`, over
  // `layout`.
  virtual size_t SubresourceObjectSize() const = 0;
  virtual Subresource* ConstructSubresource(void* memory, SubresourceLayout& layout, u32 position) = 0;

 private:
  friend class CoreDevice;

  void ApplyRequestFlags(const ResourceCreateRequest& request);
  HResult CheckPrimary(const ResourceCreateRequest& request) const;
  HResult ComputeTilingWord(const ResourceCreateRequest& request);
  void DestroySubresources();

  // resource_memory.cpp
  HResult PlaceSubresource(const ResourceCreateRequest& request, u32 position, u32 plane, PlacementState& state);
  // Adds a plane that was laid out to the allocation that the state gathers.
  HResult AddToGroup(const SubresourceRequest& asked, u32 position, u32 index, const SurfaceLayout& layout,
                     PlacementState& state);
  // tiles/tiled_resource.cpp
  void LocateTiles(TileGeometry& geometry);
  HResult ComputeSubresourceLayout(const SubresourceRequest& request, u32 index, SurfaceLayout& layout);
  GpuAllocation* CreateAllocationForGroup(AllocationDescriptor& descriptor);
  void PlaceRightEye(u32 slice, const SubresourceLayout& record);

  // resource_aux.cpp
  void MapThroughStaging(u32 subresource, MapType type, Mapping& mapped);
  void UnmapThroughStaging(u32 subresource);
  // After a rotation: the subresources and the memory that came from `previous` name this resource.
  void AdoptSubresources(const Resource& previous);

  CoreDevice* device_;
  ResourceDesc* desc_;
  bool ownsDesc_;
  Resource* source_ = nullptr;
  Resource* companion_ = nullptr;
  u64 driverHandle_ = 0;
  u64 runtimeHandle_ = 0;
  Flags<ResourceMiscFlag> miscFlags_;
  Flags<OpenFlag> openFlags_;
  u64 siblingData_ = 0;
  Flags<ResourceStateFlag> stateFlags_;
  // One block holds the subresources' pointers by index, their layout records and the objects. Re-opened resources may
  // lay their subresources over the source's layout records.
  Vector<std::byte> subresourceBlock_;
  LayoutRecords layouts_;
  std::span<Subresource*> subresources_;
  Vector<u32> recordIndices_;
  Vector<ViewObject*> views_;
  u32 outputBindings_ = 0;
  float minLod_ = 0;
  Resource* resolveCopy_ = nullptr;
  Resource* stagingCopy_ = nullptr;
  Resource* presentCopy_ = nullptr;
  Resource* scratchCopy_ = nullptr;
  u32 segmentWord_ = 0;
  u32 siblingWord_ = 0;
  Owned<TileRecord> tiles_;
  Owned<ResourceSideBlock> sideBlock_;
};

}  // namespace qor
