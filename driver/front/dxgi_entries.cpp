// The DXGI entries. They are the only callers that enter the layer chain from the top.
#include "driver/front/dxgi_entries.h"

#include "driver/d3d12/entry_points.h"
#include "driver/device/layer_chain.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/services/ddi_device.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

// The residency query goes down in batches of this many; the identities rotated are as many as a list of this length
// holds without the heap.
constexpr size_t kResidencyBatch = 32;
constexpr size_t kRotatedInPlace = 32;
// Offers and reclaims of more resources than this take their list from the heap.
constexpr size_t kOfferedInPlace = 16;

// The core device's resources behind a list of handles: up to kLocalCount of them without the heap.
template <size_t kLocalCount>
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

 private:
  std::array<Resource*, kLocalCount> local_;
  Vector<Resource*> spilled_;
  std::span<Resource*> resources_;
};

using OneResource = ResourceList<1>;

HResult DxgiGetGammaCaps(DdiLayer& layer, DxgiGammaCapsArgs& args) { return layer.GetGammaCaps(*args.caps); }

HResult DxgiSetDisplayMode(DdiLayer& layer, DxgiDisplayModeArgs& args) {
  const DdiDevice& device = layer.Device();
  if (device.Level() != InterfaceLevel::D3d12) {
    OneResource primary;
    QOR_TRY(primary.Gather(device, &args.resource, 1));
    return layer.SetDisplayMode(primary.Get()[0], args.subresource);
  }
  const GpuAllocation* allocation = FindResourceAllocation(args.resource, args.subresource);
  if (!allocation) return HResult::InvalidArg;
  // The calling device's own handle and callbacks: the device that the adapter made last may be gone.
  const SetDisplayModeArgs mode{allocation->GetKernelHandle(), 0};
  return device.Kernel().setDisplayMode(device.RuntimeDevice(), &mode);
}

HResult DxgiSetResourcePriority(DdiLayer& layer, DxgiPriorityArgs& args) {
  OneResource resource;
  QOR_TRY(resource.Gather(layer.Device(), &args.resource, 1));
  return layer.SetResourcePriority(resource.Get()[0], args.priority);
}

HResult DxgiQueryResourceResidency(DdiLayer& layer, DxgiResidencyArgs& args) {
  for (u64 done = 0; done < args.count; done += kResidencyBatch) {
    ResourceList<kResidencyBatch> batch;
    QOR_TRY(batch.Gather(layer.Device(), args.resources + done, std::min<u64>(args.count - done, kResidencyBatch)));
    QOR_TRY(layer.QueryResourceResidency(batch.Get(), args.statuses + done));
  }
  return HResult::Ok;
}

// Any number of identities is rotated: a longer list that did nothing would tell the runtime of a rotation that did
// not happen.
HResult DxgiRotateResourceIdentities(DdiLayer& layer, DxgiRotateArgs& args) {
  ResourceList<kRotatedInPlace> resources;
  QOR_TRY(resources.Gather(layer.Device(), args.resources, args.count));
  return layer.RotateResourceIdentities(resources.Get());
}

HResult DxgiResolveSharedResource(DdiLayer& layer, DxgiResolveSharedArgs& args) {
  OneResource resource;
  QOR_TRY(resource.Gather(layer.Device(), &args.resource, 1));
  return layer.ResolveSharedResource(resource.Get()[0]);
}

HResult DxgiOfferResources(DdiLayer& layer, DxgiOfferArgs& args) {
  ResourceList<kOfferedInPlace> resources;
  QOR_TRY(resources.Gather(layer.Device(), args.resources, args.count));
  return layer.OfferResources(resources.Get(), args.priority);
}

HResult DxgiReclaimResources(DdiLayer& layer, DxgiReclaimArgs& args) {
  if (args.discarded) std::fill_n(args.discarded, args.count, 1);
  ResourceList<kOfferedInPlace> resources;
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

// The one thunk of the table: from the record's device to the layer that takes the operation first. A record or
// device that is not there names nothing to act on; the check of present durations fails without its record, as the
// operation itself does.
template <LayerOp Op, auto Operation>
HResult DxgiThunk(typename DxgiRecordOf<decltype(Operation)>::Type* args) {
  if (!args) return Op == LayerOp::CheckPresentDurationSupport ? HResult::Fail : HResult::InvalidArg;
  if (!args->device.memory) return HResult::InvalidArg;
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
