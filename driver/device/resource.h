// A texture, buffer or display surface of the core device. The hardware layer derives its own class, which lays out
// the subresources and says what the memory manager needs to know of them.
#pragma once

#include "driver/device/resource_desc.h"
#include "driver/device/tiles/tile_record.h"

namespace qor {

class Subresource;
class ViewObject;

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

class Resource : public BackedResource {
 public:
  // Frees `desc` on destruction when it `ownsDesc`. A resource that the memory manager alone sees has no device.
  Resource(CoreDevice* device, ResourceDesc& desc, bool ownsDesc)
      : device_(device), desc_(&desc), ownsDesc_(ownsDesc) {}
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource();

  CoreDevice& Device() const { return *device_; }
  const ResourceDesc& Desc() const { return *desc_; }
  ResourceDesc& Desc() { return *desc_; }
  Resource* Source() const { return source_; }
  Flags<ResourceMiscFlag> MiscFlags() const { return miscFlags_; }
  Flags<OpenFlag> OpenFlags() const { return openFlags_; }
  Flags<ResourceStateFlag> StateFlags() const { return stateFlags_; }
  u64 RuntimeHandle() const { return runtimeHandle_; }
  u64 DriverHandle() const { return driverHandle_; }
  bool IsReopened() const { return openFlags_.Has(OpenFlag::Reopened); }
  bool IsTiled() const { return miscFlags_.Has(ResourceMiscFlag::Tiled); }
  // Null unless the resource is tiled.
  const TileRecord* Tiles() const { return tiles_.get(); }
  TileRecord* Tiles() { return tiles_.get(); }

  HResult Init(const ResourceCreateRequest& request);

  // Runs once the description and the flags are final.
  virtual HResult InitHardware() { return HResult::Ok; }

 private:
  friend class CoreDevice;

  void ApplyRequestFlags(const ResourceCreateRequest& request);
  HResult CheckPrimary(const ResourceCreateRequest& request) const;
  HResult ComputeTilingWord(const ResourceCreateRequest& request);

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
  Vector<Subresource*> subresources_;
  Vector<ViewObject*> views_;
  u32 outputBindings_ = 0;
  Resource* resolveCopy_ = nullptr;
  Resource* stagingCopy_ = nullptr;
  Resource* presentCopy_ = nullptr;
  Resource* scratchCopy_ = nullptr;
  u32 segmentWord_ = 0;
  u32 siblingWord_ = 0;
  Owned<TileRecord> tiles_;
};

}  // namespace qor
