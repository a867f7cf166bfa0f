// Resources over memory that exists already: shared resources opened from the private data that their creator stored
// with their allocations, aliases of a resource, and re-opened requests.
#include <cstring>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/formats/format_info.h"
#include "driver/formats/format_table.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/private_data.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

constexpr u32 kPrimaryDisplay = 1 << 0;
constexpr u32 kDisplayBit5 = 1 << 5;
constexpr u32 kDisplayBit6 = 1 << 6;
constexpr u32 kDisplayInterlaced = 1 << 13;

struct BitMove {
  u32 from;
  u32 to;
};

// Kernel surface flags to bind flags and to misc flags.
constexpr BitMove kBindOfSurface[] = {{1, 0}, {2, 1}, {12, 2}, {4, 3}, {11, 4}, {0, 5}, {3, 6}, {10, 7}, {13, 8}};
constexpr BitMove kMiscOfSurface[] = {{6, 2}, {17, 3}, {16, 4}, {14, 5}, {15, 6}, {21, 10}};
constexpr BitMove kMiscOfDisplay[] = {{11, 7}, {12, 8}, {14, 11}};

template <size_t N>
u32 MoveBits(u32 word, const BitMove (&moves)[N]) {
  u32 moved = 0;
  for (const BitMove& move : moves) moved |= (word >> move.from & 1) << move.to;
  return moved;
}

// Whether a block of `size` bytes holds the header and `records` subresource records.
bool HoldsRecords(u32 size, u64 records) {
  return size >= sizeof(AllocationPrivateData) &&
         records <= (size - sizeof(AllocationPrivateData)) / sizeof(SubresourceRecord);
}

// The tile index that the creator recorded, or else the one that the tiling names.
i32 OpenedTileIndex(const SurfaceAddressingClient& addressing, const SubresourceRecord& record, u32 tilingWord,
                    u32 tileMode) {
  const u32 word = record.tileIndexWord;
  const u32 index = SubresourceRecord::kTileIndex.Get(word);
  if (SubresourceRecord::kHasTileIndex.Get(word) != 0 && index != SubresourceRecord::kTileIndex.Max())
    return i32(index);
  return addressing.TileIndexOfTileWord(tilingWord, ToAddrTileMode(DriverTileMode(tileMode)));
}

}  // namespace

const AllocationPrivateData* OpenedPrivateData(const OpenRecord& open) {
  if (open.allocationCount == 0 || !open.allocations) return nullptr;
  const OpenedAllocation& first = open.allocations[0];
  if (!first.privateData || first.privateDataSize < sizeof(AllocationPrivateData)) return nullptr;
  const auto* data = reinterpret_cast<const AllocationPrivateData*>(first.privateData);
  // Another process wrote the block: its counts hold only as far as the block reaches.
  if (data->totalSize > first.privateDataSize || !HoldsRecords(first.privateDataSize, data->recordCount))
    return nullptr;
  if (data->recordCount == 0) return nullptr;
  return data;
}

HResult ConvertPrivateDataToCreateRequest(const CoreDevice& device, u64 driverHandle, u64 runtimeHandle,
                                          const OpenRecord& open, OpenedRequest& out) {
  const AllocationPrivateData* data = OpenedPrivateData(open);
  if (!data) return HResult::InvalidArg;
  const SubresourceRecord& first = data->Records()[0];
  ResourceCreateRequest& request = out.request;
  request = {};
  out.mipSizes[0] = out.mipSizes[1] = {first.width, first.height, first.depth, first.width, first.height, first.depth};
  request.mipSizes = out.mipSizes.data();
  out.tilingWord = device.Addressing().UnpackTileWord(first.bankPipeWord);
  request.tilingWord = &out.tilingWord;
  request.driverHandle = driverHandle;
  request.runtimeHandle = runtimeHandle;
  request.format = FourCcToFormat(first.formatCode);
  const u32 display = first.flags.Bits();
  if ((display & kPrimaryDisplay) != 0) {
    out.primary = {{},
                   first.videoSourceId,
                   first.width,
                   first.height,
                   request.format,
                   first.refreshNumerator,
                   first.refreshDenominator,
                   (display & kDisplayInterlaced) != 0 ? 2u : 1u,
                   kIdentityRotation,
                   0};
    request.primary = &out.primary;
  }
  const u32 surface = data->surfaceFlags.Bits();
  if (data->flags.Has(PrivateDataFlag::HasRecords)) {
    switch (first.dimensionCode) {
      case 1:
        request.dimension =
            request.format == DxgiFormat::Unknown ? ResourceDimension::Buffer : ResourceDimension::Texture1D;
        break;
      case 2:
        request.dimension = data->surfaceFlags.Has(KernelSurfaceFlag::Cube) ? ResourceDimension::TextureCube
                                                                            : ResourceDimension::Texture2D;
        break;
      default: request.dimension = ResourceDimension::Texture3D; break;
    }
    request.bindFlags = Flags<BindFlag>::FromBits(MoveBits(surface, kBindOfSurface));
    request.miscFlags = Flags<ResourceMiscFlag>::FromBits(MoveBits(surface, kMiscOfSurface)) | ResourceMiscFlag::Shared;
    if (data->description.flags.Has(KernelAllocationFlag::CpuVisible))
      request.cpuAccess = CpuAccess::Read | CpuAccess::Write;
    request.usage = data->surfaceFlags.Has(KernelSurfaceFlag::Staging)   ? ToUnderlying(ResourceUsage::Staging)
                    : data->surfaceFlags.Has(KernelSurfaceFlag::Dynamic) ? ToUnderlying(ResourceUsage::Dynamic)
                                                                         : ToUnderlying(ResourceUsage::Default);
    request.mipLevels = data->mipLevels;
    request.arraySize = data->arraySize;
    request.sampleCount = std::max<u32>(data->sampleCount, 1);
    request.sampleQuality = data->sampleQuality == 0xFFFE   ? -2
                            : data->sampleQuality == 0xFFFF ? -1
                                                            : data->sampleQuality;
    request.extraWord2 = data->resourceWord;
    if (data->description.flags.Has(KernelAllocationFlag::Flag23)) {
      if (request.arraySize == 1) request.createFlags |= CreateFlag::Stereo;
      if (request.arraySize == 2) request.createFlags |= CreateFlag::FramePacked;
    }
  } else {
    request.bindFlags = BindFlag::ShaderResource | BindFlag::RenderTarget;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.miscFlags = ResourceMiscFlag::Shared;
    request.dimension = ResourceDimension::Texture2D;
    request.arraySize = request.sampleCount = 1;
    request.mipLevels = data->recordCount * open.allocationCount;
  }
  request.miscFlags |= Flags<ResourceMiscFlag>::FromBits(MoveBits(display, kMiscOfDisplay));
  if ((display & (kDisplayBit5 | kDisplayBit6)) == (kDisplayBit5 | kDisplayBit6))
    request.createFlags |= CreateFlag::Flag14;
  if (request.mipLevels == 0 || request.arraySize == 0) return HResult::InvalidArg;
  return HResult::Ok;
}

HResult CoreDevice::OpenResource(OpenResourceArgs& args) {
  args.resource = OpenSharedResource(args.open, args.driverHandle, args.runtimeHandle);
  return args.resource ? HResult::Ok : HResult::Fail;
}

Resource* CoreDevice::OpenSharedResource(const OpenRecord& open, u64 driverHandle, u64 runtimeHandle) {
  OpenedRequest opened;
  HResult result = ConvertPrivateDataToCreateRequest(*this, driverHandle, runtimeHandle, open, opened);
  if (Failed(result)) {
    Device().SetError(result);
    return nullptr;
  }
  if (opened.request.miscFlags.Has(ResourceMiscFlag::LinearSystemMemory)) SyncMode().Enable();
  // Every subresource is described by the private data; the mip-size list names only the first two.
  Vector<MipSize> sizes;
  if (!sizes.Resize(opened.request.SubresourceCount())) {
    Device().SetError(HResult::OutOfMemory);
    return nullptr;
  }
  for (MipSize& size : sizes) size = opened.mipSizes[0];
  opened.request.mipSizes = sizes.begin();
  Resource* resource = NewResource(opened.request, result);
  if (resource) result = resource->CreateSubresourcesFromPrivateData(opened.request, open);
  if (Failed(result)) {
    DestroyCoreResource(resource);
    Device().SetError(result);
    return nullptr;
  }
  return resource;
}

// The library keeps data of its own for a resource that it serves too. Its refusal is the answer only where nothing
// else fails.
HResult Resource::CreateSubresourcesFromPrivateData(const ResourceCreateRequest& request, const OpenRecord& open) {
  HResult siblingResult = HResult::Ok;
  if (IsSiblingBacked()) {
    AllocationDescriptor descriptor;
    siblingResult = device_->CreateSiblingData(*this, descriptor);
  }
  const AllocationPrivateData& data = *OpenedPrivateData(open);
  const u32 perAllocation = data.recordCount;
  const u32 count = desc_->subresourceCount;
  // Every allocation carries the records of its own subresources, and the first one's block must describe them all.
  if (u64(perAllocation) * open.allocationCount < count) return HResult::InvalidArg;
  const FormatInfo& format = device_->Device().Formats()[desc_->format];
  const u32 elementBytes = std::max(desc_->bitsPerElement / 8, 1u);
  const u32 featureMask = ComputeFeatureMask(request);
  const bool largeSize = data.flags.Has(PrivateDataFlag::Valid);
  const u64 totalSize = largeSize ? data.description.size : data.description.smallSize;
  stateFlags_.Set(ResourceStateFlag::FromPrivateData);
  u32 groupStart = 0;
  for (u32 position = 0; position < count; ++position) {
    const u32 index = desc_->SubresourceAt(position);
    const SubresourceRecord& record = data.Records()[position % perAllocation];
    SubresourceRequest asked{
        record.width, record.height, record.depth, index % desc_->mipLevels, index / desc_->mipLevels, 0, featureMask};
    if (IsSiblingBacked()) QOR_TRY(device_->RegisterSiblingSubresource(*this, asked));
    SurfaceLayout layout;
    layout.rowPitch = record.rowPitch;
    layout.pitch = record.rowPitch / elementBytes;
    layout.alignedHeight = record.alignedHeight;
    if (format.Has(FormatFlag::BlockCompressed)) {
      layout.pitch *= 4;
      layout.alignedHeight *= 4;
    }
    layout.depth = record.depth;
    layout.sliceSize = record.sliceSize;
    layout.alignment = data.description.alignment;
    layout.allocationWord = data.description.clientWord;
    // An allocation of one subresource is that subresource. Where it holds several, the total would reach over the
    // neighbours, and copies of the size would overwrite them.
    layout.size = perAllocation == 1 ? totalSize : u64(record.sliceSize) * std::max(record.depth, 1u);
    layout.tileMode = ToTileMode(record.tileCode);
    layout.tileIndex =
        OpenedTileIndex(device_->Addressing(), record, request.tilingWord ? *request.tilingWord : 0, layout.tileMode);
    layout.planeWord = record.extraTileWord;
    if (data.description.flags.Has(KernelAllocationFlag::Flag23) && layout.rowPitch != 0) {
      layout.rightEyeOffset =
          record.addressWord & ~(u64(record.extraTileWord) << SubresourceRecord::kAddressWordExtraShift);
      layout.rightEyeRow = u32(layout.rightEyeOffset / layout.rowPitch);
    }
    const u64 offset = largeSize ? record.offset : record.smallOffset;
    SubresourceLayout& target = layouts_[index];
    target.Fill(*this, asked, layout, index, 0, offset);
    FillHardwareDescriptor(target, asked, layout, index, offset);
    if (IsSiblingBacked() && desc_->planeCount > 1) {
      SubresourceRequest second = asked;
      second.plane = 1;
      SurfaceLayout secondLayout;
      QOR_TRY(ComputeSubresourceLayout(second, index, secondLayout));
      target.Fill(*this, second, secondLayout, index, 1, offset + layout.size);
    }
    QOR_TRY(SubresourceAt(index).InitFromLayout());

    const bool closes = (position + 1 - groupStart) == perAllocation || position + 1 == count;
    if (!closes) continue;
    const u32 group = position / perAllocation;
    // Group k lies in the k-th allocation that the runtime handed over.
    const OpenedAllocation& handed = open.allocations[group];
    OpenedAllocationInfo info;
    info.size = totalSize;
    info.ownerTag = driverHandle_;
    info.alignment = data.description.alignment;
    info.kernelHandle = handed.handle;
    info.resourceHandle = reinterpret_cast<::qor::RuntimeHandle>(runtimeHandle_);
    info.priority = ToAllocationPriority(Bits<7, 8>(data.description.kindWord));
    AllocationPtr allocation = CreateAllocationFromInfo(device_->Memory(), info);
    if (!allocation) return HResult::OutOfMemory;
    QOR_TRY(BindAllocation(groupStart, position, allocation.release()));
    groupStart = position + 1;
  }
  return siblingResult;
}

HResult CoreDevice::CreateResourceAlias(CreateResourceAliasArgs& args) {
  args.resource = args.source ? NewResourceAlias(*args.source, args.driverHandle) : nullptr;
  if (args.resource) return HResult::Ok;
  Device().SetError(HResult::Fail);
  return HResult::Fail;
}

Resource* CoreDevice::NewResourceAlias(Resource& source, u64 driverHandle) {
  Resource* alias = nullptr;
  (void)ConstructResource(source.Desc(), false, alias);
  if (!alias) return nullptr;
  alias->driverHandle_ = driverHandle;
  alias->runtimeHandle_ = source.RuntimeHandle();
  alias->source_ = &source;
  alias->miscFlags_ = source.MiscFlags();
  alias->siblingWord_ = source.siblingWord_;
  alias->openFlags_ = OpenFlag::Reopened;
  alias->stateFlags_ =
      source.StateFlags().Without(ResourceStateFlag::TrackingFailed) | ResourceStateFlag::SharesSourceDesc;
  HResult result = alias->InitHardware();
  if (Succeeded(result)) result = alias->CreateSubresources();
  if (Succeeded(result)) result = alias->BindSourceAllocations();
  if (Failed(result)) {
    DestroyCoreResource(alias);
    return nullptr;
  }
  return alias;
}

HResult Resource::BindSourceAllocations() {
  if (!source_) return HResult::InvalidArg;
  const GpuAllocation* previous = nullptr;
  GpuAllocation* current = nullptr;
  for (u32 position = 0; position < desc_->subresourceCount; ++position) {
    const u32 index = desc_->SubresourceAt(position);
    Subresource& subresource = SubresourceAt(index);
    const Subresource& theirs = source_->SubresourceAt(index);
    // The subresources lie where the source's do.
    if (layouts_ != source_->layouts_) layouts_[index] = source_->layouts_[index];
    subresource.lastClearFormat_ = subresource.Layout().format;
    subresource.usage_ = UsageState::Untouched;
    subresource.planeWords_ = theirs.planeWords_;
    if (theirs.Allocation() != previous || position == 0) {
      previous = theirs.Allocation();
      current = GetSharedAllocation(index);
    }
    subresource.allocation_ = current;
    subresource.gpuAddress_ = current ? current->GetGpuAddress() + subresource.Layout().offset : 0;
    QOR_TRY(subresource.BindGpuAddress(subresource.gpuAddress_));
    if (IsSiblingBacked()) QOR_TRY(device_->BindSiblingSubresource(*this, subresource));
  }
  return HResult::Ok;
}

GpuAllocation* Resource::GetSharedAllocation(u32 subresource) const {
  if (!IsReopened() || !source_ || !desc_->Has(ResourceDescFlag::SharesSourceAllocation)) return nullptr;
  return source_->SubresourceAt(subresource).Allocation();
}

}  // namespace qor
