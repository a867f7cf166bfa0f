// The DXGI entries. They are the only callers that enter the layer chain from the top.
#include "driver/device/dxgi_entries.h"

#include "driver/d3d12/entry_points.h"
#include "driver/device/layer_chain.h"
#include "driver/front/ddi_device.h"
#include "driver/memory/gpu_allocation.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

DdiLayer& Entry(ddi::HDevice device, LayerOp op) { return DdiDevice::From(device).Chain().Entry(op); }

// The core device's resources behind a list of handles.
class ResourceList {
 public:
  // The handles of a Direct3D 12 device hold objects of another kind, which no layer knows.
  HResult Gather(ddi::HDevice device, const ddi::HResource* handles, size_t count) {
    if (count > local_.size() && !spilled_.Resize(count)) return HResult::OutOfMemory;
    resources_ = {count > local_.size() ? spilled_.data() : local_.data(), count};
    for (size_t i = 0; i < count; ++i) {
      if (handles[i] && DdiDevice::From(device).Level() == InterfaceLevel::D3d12) return HResult::InvalidArg;
      resources_[i] = handles[i] ? *static_cast<Resource**>(handles[i].memory) : nullptr;
    }
    return HResult::Ok;
  }

  DdiLayer::Resources Get() const { return resources_; }

  static constexpr size_t kLocalCount = 32;

 private:
  std::array<Resource*, kLocalCount> local_;
  Vector<Resource*> spilled_;
  std::span<Resource*> resources_;
};

HResult DxgiGetGammaCaps(DxgiGammaCapsArgs* args) {
  return Entry(args->device, LayerOp::GetGammaCaps).GetGammaCaps(*args->caps);
}

HResult DxgiSetDisplayMode(DxgiDisplayModeArgs* args) {
  const DdiDevice& device = DdiDevice::From(args->device);
  if (device.Level() != InterfaceLevel::D3d12) {
    ResourceList primary;
    QOR_TRY(primary.Gather(args->device, &args->resource, 1));
    return Entry(args->device, LayerOp::SetDisplayMode).SetDisplayMode(primary.Get()[0], args->subresource);
  }
  const GpuAllocation* allocation = FindResourceAllocation(args->resource, args->subresource);
  if (!allocation) return HResult::InvalidArg;
  const SetDisplayModeArgs mode{allocation->GetKernelHandle(), 0};
  return device.Kernel().setDisplayMode(device.RuntimeDevice(), &mode);
}

HResult DxgiSetResourcePriority(DxgiPriorityArgs* args) {
  ResourceList resource;
  QOR_TRY(resource.Gather(args->device, &args->resource, 1));
  return Entry(args->device, LayerOp::SetResourcePriority).SetResourcePriority(resource.Get()[0], args->priority);
}

HResult DxgiQueryResourceResidency(DxgiResidencyArgs* args) {
  for (u64 done = 0; done < args->count; done += ResourceList::kLocalCount) {
    ResourceList batch;
    QOR_TRY(
        batch.Gather(args->device, args->resources + done, std::min(args->count - done, ResourceList::kLocalCount)));
    DdiLayer& layer = Entry(args->device, LayerOp::QueryResourceResidency);
    QOR_TRY(layer.QueryResourceResidency(batch.Get(), args->statuses + done));
  }
  return HResult::Ok;
}

HResult DxgiRotateResourceIdentities(DxgiRotateArgs* args) {
  ResourceList resources;
  QOR_TRY(resources.Gather(args->device, args->resources, args->count));
  return Entry(args->device, LayerOp::RotateResourceIdentities).RotateResourceIdentities(resources.Get());
}

HResult DxgiResolveSharedResource(DxgiResolveSharedArgs* args) {
  ResourceList resource;
  QOR_TRY(resource.Gather(args->device, &args->resource, 1));
  return Entry(args->device, LayerOp::ResolveSharedResource).ResolveSharedResource(resource.Get()[0]);
}

HResult DxgiOfferResources(DxgiOfferArgs* args) {
  ResourceList resources;
  QOR_TRY(resources.Gather(args->device, args->resources, args->count));
  return Entry(args->device, LayerOp::OfferResources).OfferResources(resources.Get(), args->priority);
}

HResult DxgiReclaimResources(DxgiReclaimArgs* args) {
  if (args->discarded) std::fill_n(args->discarded, args->count, 1);
  ResourceList resources;
  QOR_TRY(resources.Gather(args->device, args->resources, args->count));
  return Entry(args->device, LayerOp::ReclaimResources).ReclaimResources(resources.Get(), args->discarded);
}

HResult DxgiCheckPresentDurationSupport(DxgiPresentDurationArgs* args) {
  PresentDurations closest{};
  DdiLayer& layer = Entry(args->device, LayerOp::CheckPresentDurationSupport);
  QOR_TRY(layer.CheckPresentDurationSupport(args->source, args->duration, closest));
  args->closest = closest;
  return HResult::Ok;
}

HResult DxgiGetMultiplaneOverlayCaps(DxgiOverlayCapsArgs* args) {
  u32 maxPlanes = 0;
  QOR_TRY(Entry(args->device, LayerOp::GetMultiplaneOverlayCaps).GetMultiplaneOverlayCaps(args->source, maxPlanes));
  args->maxPlanes = maxPlanes;
  return HResult::Ok;
}

HResult DxgiGetMultiplaneOverlayGroupCaps(DxgiOverlayGroupCapsArgs* args) {
  OverlayGroupCaps caps{};
  DdiLayer& layer = Entry(args->device, LayerOp::GetMultiplaneOverlayGroupCaps);
  QOR_TRY(layer.GetMultiplaneOverlayGroupCaps(args->source, args->group, caps));
  args->caps = caps;
  return HResult::Ok;
}

}  // namespace

void FillDxgiFuncs(DxgiFuncs& funcs) {
  funcs.getGammaCaps = DxgiGetGammaCaps;
  funcs.setDisplayMode = DxgiSetDisplayMode;
  funcs.setResourcePriority = DxgiSetResourcePriority;
  funcs.queryResourceResidency = DxgiQueryResourceResidency;
  funcs.rotateResourceIdentities = DxgiRotateResourceIdentities;
  funcs.resolveSharedResource = DxgiResolveSharedResource;
  funcs.offerResources = DxgiOfferResources;
  funcs.reclaimResources = DxgiReclaimResources;
  funcs.getMultiplaneOverlayCaps = DxgiGetMultiplaneOverlayCaps;
  funcs.getMultiplaneOverlayGroupCaps = DxgiGetMultiplaneOverlayGroupCaps;
  funcs.checkPresentDurationSupport = DxgiCheckPresentDurationSupport;
}

}  // namespace qor
