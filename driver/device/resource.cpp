// Creating and destroying the core device's resources.
#include "driver/device/resource.h"

#include "driver/device/core_device.h"
#include "driver/front/ddi_device.h"
#include "driver/front/settings/settings_block.h"

namespace qor {
namespace {

constexpr HResult kDisplayCannotServe = HResult(0x887B0002);

constexpr Flags<BindFlag> kVideoBinds = BindFlag::Video0 | BindFlag::Video1 | BindFlag::Video2;

// Two shapes that some applications rewrite every frame.
bool IsWatchedShape(const ResourceCreateRequest& request) {
  if (request.usage != ToUnderlying(ResourceUsage::Dynamic) || request.cpuAccess != CpuAccess::Write) return false;
  if (!request.mipSizes) return false;
  const MipSize& size = request.mipSizes[0];
  const bool texture = request.bindFlags == BindFlag::ShaderResource && size.width == 512 && size.height == 512;
  const bool vertices = request.bindFlags == BindFlag::VertexBuffer && size.width == 0x80000 && size.height == 1;
  return texture || vertices;
}

}  // namespace

Resource::~Resource() {
  if (ownsDesc_) Delete(desc_);
}

HResult Resource::CheckPrimary(const ResourceCreateRequest& request) const {
  const PrimaryDesc& primary = *request.primary;
  if (!primary.flags.Has(PrimaryFlag::Optional)) {
    const bool rotated = primary.rotation != kIdentityRotation && !primary.flags.Has(PrimaryFlag::NonPreferredRotation);
    if (request.sampleCount > 1 || rotated) return kDisplayCannotServe;
  }
  const bool stereo = request.createFlags.HasAny(CreateFlag::Stereo | CreateFlag::FramePacked);
  if (stereo && !request.createFlags.Has(CreateFlag::MonoStereo)) {
    if (desc_->stereoMode == 0) return kDisplayCannotServe;
    if (desc_->stereoMode == 1 && primary.flags.Has(PrimaryFlag::StereoCapable)) return kDisplayCannotServe;
  }
  return HResult::Ok;
}

void Resource::ApplyRequestFlags(const ResourceCreateRequest& request) {
  miscFlags_ = request.miscFlags;
  openFlags_ = request.openFlags;
  // Video formats are sibling-backed too once the core device keeps a sibling device.
  const bool sibling = request.createFlags.Has(CreateFlag::SiblingBacked) || request.bindFlags.HasAny(kVideoBinds);
  stateFlags_.Set(ResourceStateFlag::SiblingBacked, sibling);
  if (device_->Device().Has(DeviceFlag::Flag9))
    stateFlags_.Set(ResourceStateFlag::WatchedShape, IsWatchedShape(request));
  openFlags_.Set(OpenFlag::Internal, !request.IsReopen() && request.runtimeHandle == 0);
  if (request.IsReopen()) {
    source_ = request.source;
    runtimeHandle_ = source_->RuntimeHandle();
  }
}

HResult Resource::Init(const ResourceCreateRequest& request) {
  driverHandle_ = request.driverHandle;
  runtimeHandle_ = request.runtimeHandle;
  if (request.primary) QOR_TRY(CheckPrimary(request));
  ApplyRequestFlags(request);
  // The feature mask, the tiling word and the subresources come with the planning of the resource's memory.
  return NotImplemented<HResult>(device_->Device());
}

Resource* CoreDevice::NewResource(const ResourceCreateRequest& request, HResult& result) {
  result = HResult::Fail;
  const bool sharedDesc = request.IsReopen() && request.source && Settings().shareReopenedDescriptions;
  ResourceDesc* desc = sharedDesc ? &request.source->Desc() : New<ResourceDesc>();
  if (!desc) return nullptr;
  if (!sharedDesc) {
    result = desc->Init(*this, request);
    if (Failed(result)) {
      Delete(desc);
      return nullptr;
    }
  }
  Resource* resource = nullptr;
  result = ConstructResource(*desc, !sharedDesc, resource);
  if (!resource) {
    if (!sharedDesc) Delete(desc);
    if (Succeeded(result)) result = HResult::OutOfMemory;
    return nullptr;
  }
  resource->stateFlags_.Set(ResourceStateFlag::SharesSourceDesc, sharedDesc);
  result = resource->Init(request);
  if (Failed(result)) {
    DestroyResource(resource);
    return nullptr;
  }
  return resource;
}

Resource* CoreDevice::CreateResource(const ResourceCreateRequest& request) {
  if (request.IsReopen() && !request.source) return ReportCreateFailure(request, HResult::InvalidArg);
  HResult result = HResult::Ok;
  Resource* resource = NewResource(request, result);
  if (!resource) return ReportCreateFailure(request, result);
  // Allocations and the upload of the initial data follow the planning of the memory, which is not here yet.
  DestroyResource(resource);
  return ReportCreateFailure(request, NotImplemented<HResult>(Device()));
}

Resource* CoreDevice::CreateResourceWithDefaults(ResourceCreateRequest& request) {
  ApplyCreateDefaults(request);
  return CreateResource(request);
}

Resource* CoreDevice::ReportCreateFailure(const ResourceCreateRequest& request, HResult result) {
  const bool visible = request.runtimeHandle != 0 || request.IsReopen();
  if (visible && !request.miscFlags.Has(ResourceMiscFlag::Tiled)) Device().SetError(result);
  return nullptr;
}

void CoreDevice::DestroyResource(Resource* resource) {
  if (!resource) return;
  resource->desc_->flags.Clear(ResourceDescFlag::ReadOnlyPlacement);
  for (Resource** copy :
       {&resource->scratchCopy_, &resource->resolveCopy_, &resource->stagingCopy_, &resource->presentCopy_}) {
    DestroyResource(std::exchange(*copy, nullptr));
  }
  DestroyResource(std::exchange(resource->companion_, nullptr));
  Delete(resource);
}

}  // namespace qor
