// What the sibling library is told of the resources that it serves too, and what it does for them.
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/subresource.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

constexpr u32 kTilingWordBits = 28;

SiblingResourceDescription::Usage UsageCode(u32 usage) {
  using enum SiblingResourceDescription::Usage;
  if ((usage & ToUnderlying(ResourceUsage::Immutable)) != 0) return Immutable;
  if ((usage & ToUnderlying(ResourceUsage::Dynamic)) != 0) return Dynamic;
  if ((usage & ToUnderlying(ResourceUsage::Staging)) != 0) return Staging;
  return Other;
}

SiblingResourceDescription DescribeResourceForSibling(const Resource& resource) {
  const ResourceDesc& desc = resource.Desc();
  const u32 misc = resource.MiscFlags().Bits();
  return {.width = desc.width,
          .height = desc.height,
          .depth = desc.depth,
          .dimension = ToUnderlying(desc.dimension),
          .extraWord = desc.extraWord,
          .usage = UsageCode(desc.usage),
          .bindFlags = ExtractBits(desc.bindFlags.Bits(), 0, 12),
          .cpuAccess = desc.cpuAccess.Bits() != 0 ? 3u : 0u,
          .miscFlags = ExtractBits(misc, 0, 7) | ExtractBits(misc, 7, 1) << 8,
          .mipLevels = desc.mipLevels,
          .arraySize = desc.arraySize,
          .subresourceCount = desc.subresourceCount,
          .format = ToUnderlying(desc.format),
          .extraWord2 = desc.extraWord2,
          .tilingWord = ExtractBits(desc.tilingWord, 0, kTilingWordBits)};
}

}  // namespace

// The sibling library serves these once the core device has a sibling device; without one they fail.
HResult CoreDevice::CreateSiblingData(Resource& resource, AllocationDescriptor& descriptor) {
  MmdDeviceBridge* bridge = GetSiblingDevice();
  if (!bridge) return HResult::Fail;
  const bool notShared = !resource.MiscFlags().Has(ResourceMiscFlag::Shared);
  return bridge->CreateResourceData(resource, reinterpret_cast<RuntimeHandle>(resource.RuntimeHandle()), notShared,
                                    descriptor, resource.siblingData_);
}

// Plane 0 of each subresource is announced before it is laid out; the library may change its feature mask.
HResult CoreDevice::RegisterSiblingSubresource(Resource& resource, SubresourceRequest& request) {
  MmdDeviceBridge* bridge = GetSiblingDevice();
  if (!bridge) return HResult::Fail;
  SiblingOpenArguments record{.words = {request.width, request.height, request.depth, request.mip, request.slice},
                              .featureWord = request.featureMask};
  const u32 index = request.slice * resource.Desc().mipLevels + request.mip;
  QOR_TRY(bridge->OpenResourceData(resource, index, true, record));
  request.featureMask = record.featureWord;
  return HResult::Ok;
}

HResult CoreDevice::BindSiblingSubresource(Resource& resource, Subresource& subresource) {
  MmdDeviceBridge* bridge = GetSiblingDevice();
  if (!bridge) return HResult::Fail;
  return bridge->RegisterSubresource(resource, subresource, subresource.Layout().index);
}

// A resource has data of the library's only once the bridge exists.
void CoreDevice::ReleaseSiblingData(Resource& resource) {
  if (MmdDeviceBridge* bridge = polledSibling_.load()) bridge->ReleaseResourceData(resource);
  resource.siblingData_ = 0;
}

bool MmdDeviceBridge::MirrorsResources() const { return !device_.Settings().siblingMirroringDisable; }

HResult MmdDeviceBridge::CreateResourceData(const Resource& resource, RuntimeHandle runtimeHandle, bool notShared,
                                            AllocationDescriptor& descriptor, SiblingDataHandle& handle) {
  handle = 0;
  auto* create = Entry<SiblingCreateResourceData>(SiblingEntry::CreateResourceData);
  if (!create) return HResult::NoInterface;
  SiblingResourceDescription request = DescribeResourceForSibling(resource);
  request.resource = &resource;
  request.runtimeHandle = runtimeHandle;
  if (notShared) request.miscFlags |= SiblingResourceDescription::kNotShared;
  request.segments.count = descriptor.segments.Count();
  for (u32 i = 0; i < descriptor.segments.Count(); ++i) request.segments.ids[i] = ToUnderlying(descriptor.segments[i]);

  SiblingResourceDataReply reply;
  const HResult result = create(Handle(), &request, &reply);
  LeaveSiblingMode();
  QOR_TRY(result);
  handle = reply.handle;
  if (!notShared) return HResult::Ok;
  // The library's list is held to what a descriptor can name; an empty one would leave the memory nowhere to go.
  if (reply.segmentCount != 0) {
    descriptor.segments = {};
    for (u32 i = 0; i < std::min(reply.segmentCount, SegmentList::kCapacity); ++i) {
      descriptor.segments.Add(MemorySegment(reply.segments[i]));
    }
  }
  if ((reply.flags & 1) != 0) descriptor.flags.Set(AllocationFlag::CpuVisible);
  return HResult::Ok;
}

void MmdDeviceBridge::ReleaseResourceData(const Resource& resource) {
  auto* releaseSubresource = Entry<SiblingReleaseSubresource>(SiblingEntry::ReleaseSubresource);
  auto* release = Entry<SiblingReleaseResourceData>(SiblingEntry::ReleaseResourceData);
  if (!releaseSubresource || !release) return;
  for (u32 index = 0; index < resource.Desc().subresourceCount; ++index) {
    releaseSubresource(Handle(), resource.SiblingData(), index);
    LeaveSiblingMode();
  }
  release(Handle(), resource.SiblingData());
  LeaveSiblingMode();
}

HResult MmdDeviceBridge::OpenResourceData(const Resource& resource, u32 argument, bool mayRewrite,
                                          SiblingOpenArguments& record) {
  auto* open = Entry<SiblingOpenResourceData>(SiblingEntry::OpenResourceData);
  if (!open) return HResult::NoInterface;
  const SiblingOpenRequest request{.handle = resource.SiblingData(),
                                   .argument = argument,
                                   .words = record.words,
                                   .featureWord = record.featureWord,
                                   .mayRewrite = mayRewrite ? 1u : 0u};
  SiblingOpenReply reply;
  const HResult result = open(Handle(), &request, &reply);
  LeaveSiblingMode();
  if (mayRewrite && Succeeded(result)) record.featureWord = reply.featureWord;
  return result;
}

HResult MmdDeviceBridge::RegisterSubresource(const Resource& resource, const Subresource& subresource, u32 index) {
  auto* registration = Entry<SiblingRegisterSubresource>(SiblingEntry::RegisterSubresource);
  if (!registration) return HResult::NoInterface;
  const SubresourceLayout& layout = subresource.Layout();
  const SiblingSubresourceRecord record{.handle = resource.SiblingData(),
                                        .subresource = index,
                                        .allocation = subresource.Allocation(),
                                        .gpuAddress = subresource.GpuAddress(),
                                        .offset = layout.offset,
                                        .rowPitch = layout.rowPitch,
                                        .sliceSize = u32(layout.sliceSize),
                                        .pitch = layout.pitch,
                                        .alignedHeight = layout.alignedHeight,
                                        .depth = layout.depth,
                                        .tileMode = layout.tileMode,
                                        .usageState = ToUnderlying(subresource.Usage()),
                                        .positionX = layout.positionX[0]};
  const HResult result = registration(Handle(), &record);
  LeaveSiblingMode();
  return result;
}

void MmdDeviceBridge::RegisterAllSubresources(const Resource& resource) {
  for (u32 index = 0; index < resource.SubresourceCount(); ++index) {
    (void)RegisterSubresource(resource, resource.SubresourceAt(index), index);
  }
}

bool MmdDeviceBridge::MapResource(const Resource& resource, u32 subresource, u32 mapType, Mapping& mapped) {
  auto* map = Entry<SiblingMapResourceEntry>(SiblingEntry::MapResource);
  if (!map) return false;
  SiblingMapRequest request{.handle = resource.SiblingData(), .subresource = subresource};
  if (MapType(mapType) == MapType::WriteDiscard) request.mapKind |= SiblingMapRequest::kDiscard;
  if (MapType(mapType) == MapType::WriteNoOverwrite) request.mapKind |= SiblingMapRequest::kNoOverwrite;
  SiblingMapped out{};
  const HResult result = map(Handle(), &request, mapType, &out);
  LeaveSiblingMode();
  if (Failed(result)) return false;
  mapped = {out.data, out.rowPitch, out.depthPitch};
  return true;
}

bool MmdDeviceBridge::UnmapResource(const Resource& resource, u32 subresource) {
  auto* unmap = Entry<SiblingUnmapResourceEntry>(SiblingEntry::UnmapResource);
  if (!unmap) return false;
  const SiblingMapRequest request{.handle = resource.SiblingData(), .subresource = subresource};
  const HResult result = unmap(Handle(), &request);
  LeaveSiblingMode();
  return result == HResult::Ok;
}

bool MmdDeviceBridge::CopyResource(const Resource& destination, const Resource& source) {
  auto* copy = Entry<SiblingCopyResourceEntry>(SiblingEntry::CopyResource);
  if (!MirrorsResources() || !copy || destination.SiblingData() == 0 || source.SiblingData() == 0) return false;
  const SiblingCopyResourceRequest request{.destination = destination.SiblingData(), .source = source.SiblingData()};
  const HResult result = copy(Handle(), &request);
  LeaveSiblingMode();
  return Succeeded(result);
}

bool MmdDeviceBridge::CopySubresourceRegion(const Resource& destination, u32 destinationSubresource, u32 x, u32 y,
                                            u32 z, const Resource& source, u32 sourceSubresource,
                                            const SiblingBox* box) {
  auto* copy = Entry<SiblingCopyRegionEntry>(SiblingEntry::CopyRegion);
  if (!MirrorsResources() || !copy || destination.SiblingData() == 0 || source.SiblingData() == 0) return false;
  const SiblingCopyRegionRequest request{.destination = destination.SiblingData(),
                                         .destinationSubresource = destinationSubresource,
                                         .x = x,
                                         .y = y,
                                         .z = z,
                                         .source = source.SiblingData(),
                                         .sourceSubresource = sourceSubresource,
                                         .sourceBox = box};
  const HResult result = copy(Handle(), &request);
  LeaveSiblingMode();
  return Succeeded(result);
}

void MmdDeviceBridge::NotifySurfaceOperation(const Resource& resource, u32 flags) {
  auto* notify = Entry<SiblingNotifyEntry>(SiblingEntry::NotifySurfaceOperation);
  if (!MirrorsResources() || !notify) return;
  const SiblingSurfaceNotification notification{.handle = resource.SiblingData(), .flags = flags};
  const SiblingEventListRequest second;
  notify(Handle(), &notification, &second);
  LeaveSiblingMode();
}

}  // namespace qor
