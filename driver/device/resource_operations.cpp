// The layer operations on resources: creation and destruction with what the display keeps of primaries, maps, copies
// with their region arithmetic, resolves, updates and the synchronisation of GPU writes before reads.
#include "driver/device/resource_operations.h"

#include <algorithm>

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/draw_helper.h"
#include "driver/device/present.h"
#include "driver/device/resource.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// A copy between a primary and anything else may not be a plain copy when the runtime asks so.
constexpr auto kPrimaryCopiesConvert = CreateDeviceFlag(1u << 28);
constexpr u32 kBlockSize = 4;

// A tiled resource can be copied or updated only once it has a pool behind its tiles.
bool LacksTilePool(const Resource& resource) {
  return resource.IsTiled() && (!resource.Tiles() || !resource.Tiles()->Pool());
}

bool Overlap(u32 aStart, u32 aEnd, u32 bStart, u32 bEnd) { return i32(aStart) < i32(bEnd) && i32(bStart) < i32(aEnd); }

bool BoxesOverlap(const ddi::Box& a, const ddi::Box& b) {
  return Overlap(a.left, a.right, b.left, b.right) && Overlap(a.top, a.bottom, b.top, b.bottom) &&
         Overlap(a.front, a.back, b.front, b.back);
}

// The sibling library serves the resources that it backs, once the bridge to it can be had.
MmdDeviceBridge* SiblingServing(CoreDevice& core, const Resource& resource) {
  return resource.IsSiblingBacked() ? core.GetSiblingDevice() : nullptr;
}

SiblingBox ToSiblingBox(const ddi::Box& box) { return {box.left, box.top, box.front, box.right, box.bottom, box.back}; }

bool OfferCopyToSibling(CoreDevice& core, const CopySubresourceRegionArgs& args) {
  MmdDeviceBridge* sibling = SiblingServing(core, *args.source);
  if (!sibling) sibling = SiblingServing(core, *args.destination);
  if (!sibling) return false;
  const SiblingBox box = args.sourceBox ? ToSiblingBox(*args.sourceBox) : SiblingBox{};
  return sibling->CopySubresourceRegion(*args.destination, args.destinationSubresource, args.x, args.y, args.z,
                                        *args.source, args.sourceSubresource, args.sourceBox ? &box : nullptr);
}

KernelHandle FirstAllocationHandle(const Resource& resource) {
  if (resource.SubresourceCount() == 0) return 0;
  const GpuAllocation* allocation = resource.SubresourceAt(0).Allocation();
  return allocation ? allocation->GetKernelHandle() : 0;
}

}  // namespace

// The destination box of a copy to (x, y, z): a block of a compressed format is four texels of an uncompressed one.
ddi::Box CopyDestinationBox(const ddi::Box& source, u32 x, u32 y, u32 z, bool sourceCompressed,
                            bool destinationCompressed) {
  ddi::Box box{x, y, z, 0, 0, z + (source.back - source.front)};
  if (sourceCompressed && !destinationCompressed) {
    box.right = x + (source.right / kBlockSize) - (source.left / kBlockSize);
    box.bottom = y + (source.bottom / kBlockSize) - (source.top / kBlockSize);
  } else if (!sourceCompressed && destinationCompressed) {
    box.right = x + (source.right - source.left) * kBlockSize;
    box.bottom = y + (source.bottom - source.top) * kBlockSize;
  } else {
    box.right = x + (source.right - source.left);
    box.bottom = y + (source.bottom - source.top);
  }
  return box;
}

// -- Creation and destruction

void CoreDevice::AdjustRequestForDisplay(ResourceCreateRequest& request, PrimaryDesc& primary) {
  const bool profiled = extensions_.profileValue == 1;
  if (request.primary) {
    primary = *request.primary;
    request.primary = &primary;
    if (profiled && Settings().matchPrimaryMode) (void)MatchPrimaryMode(primary);
    if (primaryCount_ == 0) request.createFlags |= CreateFlag::FirstPrimary;
    if (primary.flags.Has(PrimaryFlag::StereoCapable)) request.createFlags |= CreateFlag::FramePacked;
  }
  if (profiled && request.bindFlags.Has(BindFlag::Present)) request.createFlags |= CreateFlag::Stereo;
}

void CoreDevice::AddDisplayPrimary(Resource& resource, const ResourceCreateRequest& request) {
  if (Device().Ddi12() && HasVirtualAddressing()) Memory().Primaries().Add(FirstAllocationHandle(resource));
  const bool first = primaryCount_ == 0;
  AddPrimary();
  if (first && !IsShared()) Profile().RememberFirstResource(ShapeOf(request));
  if (Device().HasOutputMode()) EnsureOutputScratch(request);
}

void CoreDevice::RemoveDisplayPrimary(Resource& resource) {
  if (Device().Ddi12() && HasVirtualAddressing()) Memory().Primaries().Remove(FirstAllocationHandle(resource));
  const bool last = primaryCount_ == 1;
  RemovePrimary();
  if (!last || IsShared()) return;
  Profile().RememberFirstResource({});
  Device().ForgetOutputMode();
}

// The first frame-packed primary tells later resources the stereo mode; the first other one is kept beside it.
void CoreDevice::NoteStereoResource(Resource& resource) {
  if (!resource.IsFramePackedStereo() || stereoResource_) return;
  if (resource.IsPrimary()) {
    if (!stereoPrimary_) stereoPrimary_ = &resource;
  } else {
    stereoResource_ = &resource;
  }
}

void CoreDevice::ForgetStereoResource(Resource& resource) {
  if (stereoPrimary_ == &resource) {
    stereoPrimary_ = nullptr;
  } else if (stereoResource_ == &resource) {
    stereoResource_ = nullptr;
  }
}

Resource* CoreDevice::CreateResource(const ResourceCreateRequest& original) {
  ResourceCreateRequest request = original;
  PrimaryDesc primary{};
  AdjustRequestForDisplay(request, primary);
  Resource* resource = CreateCoreResource(request);
  if (!resource) return nullptr;
  if (resource->IsPrimary()) AddDisplayPrimary(*resource, request);
  NoteStereoResource(*resource);
  return resource;
}

void CoreDevice::DestroyResource(Resource* resource) {
  if (!resource) return;
  const bool primary = resource->IsPrimary();
  const bool fromPrivateData = resource->StateFlags().Has(ResourceStateFlag::FromPrivateData);
  const bool shared = resource->MiscFlags().Has(ResourceMiscFlag::Shared);
  if (primary && !fromPrivateData) RemoveDisplayPrimary(*resource);
  ForgetStereoResource(*resource);
  if (drawHelper_) drawHelper_->Forget(*resource);
  DestroyCoreResource(resource);
  // What such resources release would otherwise wait in the recycle cache or the release queue.
  if (primary || shared || fromPrivateData) {
    Memory().Recycler().Trim(0);
    Memory().FlushPendingReleases();
  }
}

// -- Maps

namespace {

bool IsValidSubresource(const Resource* resource, u32 subresource) {
  return resource && subresource < resource->SubresourceCount();
}

}  // namespace

void CoreDevice::MapSubresource(Resource* resource, u32 subresource, u32 type, u32 flags, Mapping& mapped) {
  mapped = {};
  if (!IsValidSubresource(resource, subresource)) return Device().SetError(HResult::InvalidArg);
  MmdDeviceBridge* sibling = SiblingServing(*this, *resource);
  if (sibling && sibling->MapResource(*resource, subresource, type, mapped)) return;
  resource->MapSubresource(subresource, MapType(type), flags, mapped);
}

void CoreDevice::UnmapSubresource(Resource* resource, u32 subresource) {
  if (!IsValidSubresource(resource, subresource)) return Device().SetError(HResult::InvalidArg);
  MmdDeviceBridge* sibling = SiblingServing(*this, *resource);
  if (sibling && sibling->UnmapResource(*resource, subresource)) return;
  resource->UnmapSubresource(subresource);
}

// Only discard and no-overwrite maps of resources that the CPU reaches directly stay mapped. A discard leaves the new
// slice in `rename` for ApplySubresourceRename, or takes it at once when the caller keeps none.
void CoreDevice::MapDynamic(Resource* resource, u32 subresource, u32 type, u32 /*flags*/, Mapping& mapped,
                            RenameRecord* rename) {
  mapped = {};
  if (!IsValidSubresource(resource, subresource)) return;
  const MapType mapType = MapType(type);
  if (mapType != MapType::WriteDiscard && mapType != MapType::WriteNoOverwrite) return;
  if (resource->StateFlags().Has(ResourceStateFlag::StagedCpuAccess)) return;
  mapped = resource->SubresourceAt(subresource).MapPersistent(mapType, rename);
}

void CoreDevice::UnmapDynamic(Resource* resource, u32 subresource) {
  if (!IsValidSubresource(resource, subresource)) return Device().SetError(HResult::InvalidArg);
  resource->UnmapSubresource(subresource);
}

// Only memory that was renamed takes a renamed slice: a subresource without memory of its own has none.
void CoreDevice::ApplySubresourceRename(ApplySubresourceRenameArgs& args) {
  if (!args.record || !IsValidSubresource(args.resource, args.subresource))
    return Device().SetError(HResult::InvalidArg);
  if (!args.record->buffer) return;
  Subresource& subresource = args.resource->SubresourceAt(args.subresource);
  if (!subresource.Allocation()) return Device().SetError(HResult::InvalidArg);
  subresource.ApplyRename(*args.record);
}

bool CoreDevice::ResourceIsStagingBusy(Resource* resource) { return resource && resource->IsBusy(); }

void CoreDevice::SetSubresourceMode(Resource* resource, bool enable) {
  if (resource) resource->SetSubresourceMode(enable);
}

// -- Synchronising GPU writes before reads, for devices without a state tracker

void CoreDevice::ResourceReadAfterWriteHazard(Resource* resource) {
  if (!resource || StateTracker()) return;
  for (u32 index = 0; index < resource->SubresourceCount(); ++index)
    resource->SubresourceAt(index).SynchroniseBeforeRead();
  resource->SetStateFlag(ResourceStateFlag::WrittenSinceSync, false);
}

void CoreDevice::ShaderResourceViewReadAfterWriteHazard(ViewObject* view, Resource* /*resource*/) {
  if (view && !StateTracker()) view->SynchroniseWrites();
}

// -- Copies

Flags<BlitRecordFlag> CoreDevice::CopyFlags(const Resource& destination, const Resource& source) const {
  Flags<BlitRecordFlag> flags = BlitRecordFlag::Predicated;
  const bool involvesPrimary = destination.IsPrimary() || source.IsPrimary();
  flags.Set(BlitRecordFlag::Copy, !(Device().CreateFlags().Has(kPrimaryCopiesConvert) && involvesPrimary));
  return flags;
}

void CoreDevice::CopySubresourceRegion(CopySubresourceRegionArgs& args) {
  Resource* destination = args.destination;
  Resource* source = args.source;
  if (!IsValidSubresource(destination, args.destinationSubresource) ||
      !IsValidSubresource(source, args.sourceSubresource))
    return Device().SetError(HResult::InvalidArg);
  if (LacksTilePool(*source) || LacksTilePool(*destination)) return;
  if (OfferCopyToSibling(*this, args)) return;

  Subresource& from = source->SubresourceAt(args.sourceSubresource);
  Subresource& to = destination->SubresourceAt(args.destinationSubresource);
  const FormatTable& formats = Device().Formats();
  BlitRecord record;
  record.source = &from;
  record.destination = &to;
  record.flags = CopyFlags(*destination, *source);
  record.sourceBox = args.sourceBox ? *args.sourceBox : from.Layout().WholeBox();
  record.destinationBox = CopyDestinationBox(record.sourceBox, args.x, args.y, args.z,
                                             formats[source->Desc().format].Has(FormatFlag::BlockCompressed),
                                             formats[destination->Desc().format].Has(FormatFlag::BlockCompressed));
  if (&from == &to && BoxesOverlap(record.sourceBox, record.destinationBox))
    record.flags |= BlitRecordFlag::OverlapInPlace;
  BlitResource(record);

  // A frame-packed primary holds the right eye below the left one: it is copied as well.
  if (extensions_.profileValue != 1 || !source->IsFramePackedStereo() || !destination->IsFramePackedStereo() ||
      !destination->IsPrimary())
    return;
  const SubresourceLayout& fromLayout = from.Layout();
  const SubresourceLayout& toLayout = to.Layout();
  record.sourceBox = {0,
                      fromLayout.rightEyeRow,
                      record.sourceBox.front,
                      fromLayout.width,
                      fromLayout.rightEyeRow + fromLayout.height,
                      record.sourceBox.back};
  record.destinationBox = {0,
                           toLayout.rightEyeRow,
                           record.destinationBox.front,
                           toLayout.width,
                           toLayout.rightEyeRow + toLayout.height,
                           record.destinationBox.back};
  BlitResource(record);
}

void CoreDevice::CopyResource(Resource* destination, Resource* source) {
  if (!destination || !source) return Device().SetError(HResult::InvalidArg);
  if (LacksTilePool(*source) || LacksTilePool(*destination)) return;
  MmdDeviceBridge* sibling = SiblingServing(*this, *source);
  if (!sibling) sibling = SiblingServing(*this, *destination);
  if (sibling && sibling->CopyResource(*destination, *source)) return;
  const u32 count = std::min(source->SubresourceCount(), destination->SubresourceCount());
  for (u32 index = 0; index < count; ++index) {
    BlitRecord record;
    record.source = &source->SubresourceAt(index);
    record.destination = &destination->SubresourceAt(index);
    record.flags = CopyFlags(*destination, *source);
    record.sourceBox = record.source->Layout().WholeBox();
    record.destinationBox = record.destination->Layout().WholeBox();
    BlitResource(record);
    record.destination->CopyClearState(*record.source);
  }
}

void CoreDevice::ResolveSubresource(ResolveSubresourceArgs& args) {
  if (!IsValidSubresource(args.destination, args.destinationSubresource) ||
      !IsValidSubresource(args.source, args.sourceSubresource))
    return Device().SetError(HResult::InvalidArg);
  Subresource& destination = args.destination->SubresourceAt(args.destinationSubresource);
  const SurfaceResolve record{.flags = IsPredicated() ? kResolvePredicated : 0,
                              .destination = &destination,
                              .source = &args.source->SubresourceAt(args.sourceSubresource),
                              .format = args.format};
  MarkBoundOutputsWritten();
  if (const HResult result = ResolveSurface(record); Failed(result)) return Device().SetError(result);
  destination.SetUsageState(UsageState::Used);
}

void CoreDevice::UpdateSubresource(UpdateSubresourceArgs& args) {
  if (args.resource && LacksTilePool(*args.resource)) return;
  Upload(args);
}

void CoreDevice::UpdateConstantBuffer(UpdateConstantBufferArgs& args) { Upload(args); }

void CoreDevice::Upload(const UpdateSubresourceArgs& args) {
  if (!IsValidSubresource(args.resource, args.subresource) || !args.data) return Device().SetError(HResult::InvalidArg);
  Subresource& subresource = args.resource->SubresourceAt(args.subresource);
  const ddi::Box box = args.box ? *args.box : subresource.Layout().WholeBox();
  subresource.Upload(box, args.data, args.rowPitch, args.depthPitch, true, args.flags);
}

void CoreDevice::GenerateMips(ViewObject* view) {
  if (!view) return Device().SetError(HResult::InvalidArg);
  if (!Blits()->GenerateMips(*view)) Device().SetError(HResult::Fail);
}

}  // namespace qor
