// The DXGI entries. They are the only callers that enter the layer chain from the top.
#include "driver/front/dxgi_entries.h"

#include "driver/d3d12/entry_points.h"
#include "driver/device/layer_chain.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/services/ddi_device.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

// The core device's resources behind a list of handles.
class ResourceList {
 public:
  // The handles of a Direct3D 12 device hold objects of another kind, which no layer knows.
  HResult Gather(const DdiDevice& device, const ddi::HResource* handles, size_t count) {
    if (count > local_.size() && !spilled_.Resize(count)) return HResult::OutOfMemory;
    resources_ = {count > local_.size() ? spilled_.data() : local_.data(), count};
    for (size_t i = 0; i < count; ++i) {
      if (handles[i] && device.Level() == InterfaceLevel::D3d12) return HResult::InvalidArg;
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

HResult DxgiGetGammaCaps(DdiLayer& layer, DxgiGammaCapsArgs& args) { return layer.GetGammaCaps(*args.caps); }

HResult DxgiSetDisplayMode(DdiLayer& layer, DxgiDisplayModeArgs& args) {
  const DdiDevice& device = layer.Device();
  if (device.Level() != InterfaceLevel::D3d12) {
    ResourceList primary;
    QOR_TRY(primary.Gather(device, &args.resource, 1));
    return layer.SetDisplayMode(primary.Get()[0], args.subresource);
  }
  const GpuAllocation* allocation = FindResourceAllocation(args.resource, args.subresource);
  if (!allocation) return HResult::InvalidArg;
  const SetDisplayModeArgs mode{allocation->GetKernelHandle(), 0};
  return device.Kernel().setDisplayMode(device.RuntimeDevice(), &mode);
}

HResult DxgiSetResourcePriority(DdiLayer& layer, DxgiPriorityArgs& args) {
  ResourceList resource;
  QOR_TRY(resource.Gather(layer.Device(), &args.resource, 1));
  return layer.SetResourcePriority(resource.Get()[0], args.priority);
}

HResult DxgiQueryResourceResidency(DdiLayer& layer, DxgiResidencyArgs& args) {
  for (u64 done = 0; done < args.count; done += ResourceList::kLocalCount) {
    ResourceList batch;
    QOR_TRY(
        batch.Gather(layer.Device(), args.resources + done, std::min(args.count - done, ResourceList::kLocalCount)));
    QOR_TRY(layer.QueryResourceResidency(batch.Get(), args.statuses + done));
  }
  return HResult::Ok;
}

HResult DxgiRotateResourceIdentities(DdiLayer& layer, DxgiRotateArgs& args) {
  ResourceList resources;
  QOR_TRY(resources.Gather(layer.Device(), args.resources, args.count));
  return layer.RotateResourceIdentities(resources.Get());
}

HResult DxgiResolveSharedResource(DdiLayer& layer, DxgiResolveSharedArgs& args) {
  ResourceList resource;
  QOR_TRY(resource.Gather(layer.Device(), &args.resource, 1));
  return layer.ResolveSharedResource(resource.Get()[0]);
}

HResult DxgiOfferResources(DdiLayer& layer, DxgiOfferArgs& args) {
  ResourceList resources;
  QOR_TRY(resources.Gather(layer.Device(), args.resources, args.count));
  return layer.OfferResources(resources.Get(), args.priority);
}

HResult DxgiReclaimResources(DdiLayer& layer, DxgiReclaimArgs& args) {
  if (args.discarded) std::fill_n(args.discarded, args.count, 1);
  ResourceList resources;
  QOR_TRY(resources.Gather(layer.Device(), args.resources, args.count));
  return layer.ReclaimResources(resources.Get(), args.discarded);
}

HResult DxgiCheckPresentDurationSupport(DdiLayer& layer, DxgiPresentDurationArgs& args) {
  PresentDurations closest{};
  QOR_TRY(layer.CheckPresentDurationSupport(args.source, args.duration, closest));
  args.closest = closest;
  return HResult::Ok;
}

HResult DxgiGetMultiplaneOverlayCaps(DdiLayer& layer, DxgiOverlayCapsArgs& args) {
  u32 maxPlanes = 0;
  QOR_TRY(layer.GetMultiplaneOverlayCaps(args.source, maxPlanes));
  args.maxPlanes = maxPlanes;
  return HResult::Ok;
}

HResult DxgiGetMultiplaneOverlayGroupCaps(DdiLayer& layer, DxgiOverlayGroupCapsArgs& args) {
  OverlayGroupCaps caps{};
  QOR_TRY(layer.GetMultiplaneOverlayGroupCaps(args.source, args.group, caps));
  args.caps = caps;
  return HResult::Ok;
}

template <typename Operation>
struct DxgiRecordOf;
template <typename Args>
struct DxgiRecordOf<HResult (*)(DdiLayer&, Args&)> {
  using Type = Args;
};

// The one thunk of the table: from the record's device to the layer that takes the operation first.
template <LayerOp Op, auto Operation>
HResult DxgiThunk(typename DxgiRecordOf<decltype(Operation)>::Type* args) {
  return Operation(DdiDevice::From(args->device).Chain().Entry(Op), *args);
}

#define QOR_DXGI_ENTRY(index, field, layerOp, operation) \
  static_assert(offsetof(DxgiFuncs, field) == index * sizeof(void*));
#include "driver/front/dxgi_entries.def"

}  // namespace

void FillDxgiFuncs(DxgiFuncs& funcs) {
#define QOR_DXGI_ENTRY(index, field, layerOp, operation) funcs.field = DxgiThunk<LayerOp::layerOp, operation>;
#include "driver/front/dxgi_entries.def"
}

}  // namespace qor
