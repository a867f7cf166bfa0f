// The callbacks through which the sibling library builds its work in the driver's streams and memory.
#include <cstring>

#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/subresource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/ddi_device.h"
#include "driver/services/heap_blocks.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// An escape that carries a command for the engine of the library's protected content: its code, and past the payload
// header the command's offset, a length there and the command's header.
constexpr u32 kEmbeddedCommandMarker = 0x3000000;
constexpr u32 kEmbeddedCommandHeader = 0x400160;
constexpr u32 kEmbeddedCommandMinimumBytes = 152;
constexpr u32 kSmallestEmbeddedCommand = 16;
constexpr u32 kCodeAt = offsetof(EscapePayloadHeader, code);
constexpr u32 kCommandOffsetAt = sizeof(EscapePayloadHeader);
constexpr u32 kCommandLengthAt = kCommandOffsetAt + 4;
constexpr u32 kCommandHeaderAt = kCommandOffsetAt + 8;
constexpr EngineType kProtectedContentEngine = EngineType(7);

CoreDevice* CoreOf(SiblingContext context) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  return bridge ? &bridge->Device() : nullptr;
}

u32 Word(const void* data, u32 offset) {
  u32 word;
  std::memcpy(&word, static_cast<const u8*>(data) + offset, sizeof(word));
  return word;
}

// The embedded command lies `offset` bytes past the payload header; its header, and the length that it gives, must lie
// inside the data.
bool CarriesEmbeddedCommand(const void* data, u32 size) {
  if (size < kEmbeddedCommandMinimumBytes || Word(data, kCodeAt) != kEmbeddedCommandMarker) return false;
  const u64 room = size - sizeof(EscapePayloadHeader);
  const u64 offset = Word(data, kCommandOffsetAt);
  if (room < offset + 8) return false;
  const u64 length = Word(data, u32(kCommandLengthAt + offset));
  return room >= offset + 8 + length && Word(data, kCommandLengthAt) >= kSmallestEmbeddedCommand &&
         Word(data, kCommandHeaderAt) == kEmbeddedCommandHeader;
}

HResult SiblingEscape(SiblingContext context, const SiblingEscapeRequest* request) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request) return HResult::Fail;
  if (!request->data) return HResult::InvalidArg;
  ContextHandle kernelContext = 0;
  if (CarriesEmbeddedCommand(request->data, request->size)) {
    if (const CmdStream* stream = core->Stream(kProtectedContentEngine)) kernelContext = stream->Context().Handle();
  }
  Flags<EscapeFlag> flags;
  flags.Set(EscapeFlag::HardwareAccess, request->hardwareAccess != 0);
  return core->Device().SendEscape(
      {core->Device().RuntimeDevice(), flags, request->data, request->size, kernelContext});
}

HResult SiblingSetStateFlags(SiblingContext context, const SiblingStateFlags* request) {
  CoreDevice* core = CoreOf(context);
  return core && request ? core->SetSiblingStateFlags(request->flags) : HResult::Fail;
}

void SiblingGetStateFlags(SiblingContext context, SiblingStateFlags* record) {
  CoreDevice* core = CoreOf(context);
  if (core && record) record->flags = core->SiblingStateFlags(record->flags);
}

void* SiblingAllocateMemory(const SiblingMemoryRequest* request) {
  if (!request || request->bytes == 0) return nullptr;
  void* memory = DriverAlloc(request->bytes);
  if (memory && (request->flags & 1) != 0) std::memset(memory, 0, request->bytes);
  return memory;
}

void SiblingFreeMemory(void* memory) { DriverFree(memory); }

HResult SiblingCreateAllocation(SiblingContext context, const SiblingAllocationRequest* request,
                                SiblingAllocationOut* out) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request || !out) return HResult::Fail;
  const bool cpuVisible = (request->flags & 2) != 0;
  AllocationDescriptor descriptor{.size = request->bytes, .alignment = request->alignment};
  descriptor.flags.Set(AllocationFlag::CpuVisible, cpuVisible);
  descriptor.flags.Set(AllocationFlag::Flag4, (request->flags & 1) != 0);
  if (cpuVisible) {
    descriptor.flags.Set(AllocationFlag::Renamable, core->Settings().renameInternalBuffers);
    descriptor.usageFlags.Set(UsageFlag::Flag22);
  }
  // The library's count is bounded by the request, and by what a list holds.
  for (u32 i = 0; i < std::min(request->segmentCount, SiblingAllocationRequest::kMaxSegments); ++i) {
    descriptor.segments.Add(MemorySegment(request->segments[i]));
  }
  AllocationPtr allocation = CreateAllocation(core->Memory(), descriptor);
  if (!allocation) return HResult::Fail;
  out->gpuAddress = allocation->GetGpuAddress();
  out->allocation = allocation.release();
  return HResult::Ok;
}

void SiblingDestroyAllocation(SiblingContext context, const SiblingAllocationArgs* request) {
  if (CoreOf(context) && request) ReleaseAllocation(request->allocation);
}

HResult SiblingMapAllocation(SiblingContext context, const SiblingAllocationArgs* request, SiblingMappingOut* out) {
  if (!CoreOf(context) || !request || !request->allocation || !out) return HResult::Fail;
  void* memory = request->allocation->Map(Flags<MapFlag>::FromBits(request->mapFlags & 3));
  if (!memory) return HResult::Fail;
  out->cpuAddress = memory;
  out->gpuAddress = request->allocation->GetGpuAddress();
  return HResult::Ok;
}

void SiblingUnmapAllocation(SiblingContext context, const SiblingAllocationArgs* request) {
  if (CoreOf(context) && request && request->allocation) request->allocation->Unmap();
}

// Words of the request: 1 format, 2-4 width, height and depth, 5 array size, 6 dimension, 7 usage code, 8 flags,
// 10 and on the segments, 25 the feature-mask limit, 26 an alignment.
struct SiblingResourceRequest {
  enum Word : u32 {
    Format = 1,
    Width = 2,
    Height = 3,
    Depth = 4,
    ArraySize = 5,
    Dimension = 6,
    Usage = 7,
    Flags = 8,
    SegmentCount = 10,
    FirstSegment = 11,
    FeatureMaskLimit = 25,
    Alignment = 26,
  };
  enum Flag : u32 {
    RenderTarget = 1 << 0,
    ShaderResource = 1 << 1,
    UnorderedAccess = 1 << 2,
    OwnAlignment = 1 << 3,
    Flag4 = 1 << 4,
  };
};

HResult SiblingCreateResource(SiblingContext context, const u32* words, SiblingResourceOut* out) {
  using W = SiblingResourceRequest;
  CoreDevice* core = CoreOf(context);
  if (!core || !words || !out) return HResult::Fail;
  const u32 arraySize = std::max(words[W::ArraySize], 1u);
  Vector<MipSize> mipSizes;
  BuildMipSizeList(arraySize, 1, words[W::Width], words[W::Height], words[W::Depth], mipSizes);
  if (mipSizes.size() != arraySize) return HResult::OutOfMemory;

  constexpr ResourceUsage kUsages[] = {ResourceUsage::Default, ResourceUsage::Immutable, ResourceUsage::Dynamic,
                                       ResourceUsage::Staging};
  const u32 flags = words[W::Flags];
  PlacementSegments segments{
      .count = std::min<u32>(words[W::SegmentCount], std::size(segments.ids)), .ids = {}, .setKind = 0};
  std::copy_n(words + W::FirstSegment, segments.count, segments.ids);

  ResourceCreateRequest request{};
  request.mipSizes = mipSizes.data();
  request.dimension = ResourceDimension(words[W::Dimension]);
  const u32 usageCode = words[W::Usage];
  request.usage = usageCode < std::size(kUsages) ? ToUnderlying(kUsages[usageCode]) : 0;
  if (usageCode >= 2 && usageCode < std::size(kUsages)) request.cpuAccess = CpuAccess::Read | CpuAccess::Write;
  request.bindFlags.Set(BindFlag::RenderTarget, (flags & W::RenderTarget) != 0);
  request.bindFlags.Set(BindFlag::ShaderResource, (flags & W::ShaderResource) != 0);
  request.bindFlags.Set(BindFlag::UnorderedAccess, (flags & W::UnorderedAccess) != 0);
  request.createFlags = CreateFlag::SiblingBacked | CreateFlag::PrecomputedPlacement;
  request.createFlags.Set(CreateFlag::Flag12, (flags & W::Flag4) != 0);
  request.mipLevels = 1;
  request.arraySize = arraySize;
  request.format = DxgiFormat(words[W::Format]);
  request.sampleCount = 1;
  request.segments = &segments;
  request.featureMaskLimit = &words[W::FeatureMaskLimit];
  if ((flags & W::OwnAlignment) != 0) request.placementAlignment = words[W::Alignment];

  Resource* resource = core->CreateResourceWithDefaults(request);
  if (!resource) return HResult::Fail;
  out->handle = resource->SiblingData();
  return HResult::Ok;
}

void SiblingDestroyResource(SiblingContext context, Resource* resource) {
  if (CoreDevice* core = CoreOf(context)) core->DestroyResource(resource);
}

// The library's flags: bit 0 no-overwrite, bit 1 discard (which wins), bit 2 do not wait.
HResult SiblingMapResource(SiblingContext context, const SiblingResourceMapArgs* request, SiblingMapped* out) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request || !request->resource || !out) return HResult::Fail;
  Resource& resource = *request->resource;
  if (request->subresource >= resource.SubresourceCount()) return HResult::InvalidArg;
  const MapType type = (request->flags & 2) != 0   ? MapType::WriteDiscard
                       : (request->flags & 1) != 0 ? MapType::WriteNoOverwrite
                                                   : MapType::Write;
  Mapping mapping;
  resource.MapSubresource(request->subresource, type, (request->flags & 4) != 0 ? kMapDoNotWait : 0, mapping);
  *out = {mapping.data, mapping.rowPitch, mapping.depthPitch};
  return mapping.data ? HResult::Ok : HResult::Fail;
}

void SiblingUnmapResource(SiblingContext context, const SiblingResourceMapArgs* request) {
  if (!CoreOf(context) || !request || !request->resource) return;
  if (request->subresource < request->resource->SubresourceCount()) {
    request->resource->UnmapSubresource(request->subresource);
  }
}

// Beyond the resource's count there is no subresource.
Subresource* SubresourceOf(const Resource& resource, u32 index) {
  return index < resource.SubresourceCount() ? &resource.SubresourceAt(index) : nullptr;
}

ddi::Box BoxOrWhole(const SiblingBox* box, const Subresource& subresource) {
  if (box) return {box->left, box->top, box->front, box->right, box->bottom, box->back};
  const SubresourceLayout& layout = subresource.Layout();
  return {0, 0, 0, layout.width, layout.height, layout.depth};
}

// Nothing is copied where either subresource does not exist.
HResult SiblingCopyRegion(SiblingContext context, const SiblingCopyArgs* request) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request || !request->source || !request->destination) return HResult::InvalidArg;
  Subresource* source = SubresourceOf(*request->source, request->sourceSubresource);
  Subresource* destination = SubresourceOf(*request->destination, request->destinationSubresource);
  if (!source || !destination) return HResult::Ok;
  BlitRecord record{.destination = destination,
                    .destinationBox = BoxOrWhole(request->destinationBox, *destination),
                    .source = source,
                    .sourceBox = BoxOrWhole(request->sourceBox, *source),
                    .flags = BlitRecordFlag::Dxgi};
  core->BlitResource(record);
  return HResult::Ok;
}

HResult SiblingClear(SiblingContext context, const SiblingClearArgs* request) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request || !request->resource) return HResult::InvalidArg;
  Subresource* subresource = SubresourceOf(*request->resource, request->subresource);
  if (!subresource) return HResult::Ok;
  const ddi::Box box = BoxOrWhole(request->rect, *subresource);
  ClearRecord record{
      .values = request->color, .boxes = &box, .format = request->resource->Desc().format, .boxCount = 1};
  record.flags.Set(ClearFlag::CallerFlag, (request->flag & 1) != 0);
  subresource->Clear(record);
  return HResult::Ok;
}

u32 SiblingFlushStream(SiblingContext context, CmdStream* stream) {
  if (!CoreOf(context) || !stream) return 0;
  return stream->Flush(FlushReason::Sibling);
}

// The library's status bits: the dwords, the allocation list, the patch list.
u32 SiblingReserveStream(SiblingContext context, CmdStream* stream, u32 dwords, u32 listEntries) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  if (!bridge || !stream) return 0;
  bridge->EnterSiblingModeFor(stream);
  const Flags<Shortage> shortage = stream->Reserve(dwords, listEntries);
  return u32{shortage.Has(Shortage::Dwords)} | u32{shortage.Has(Shortage::AllocationEntries)} << 1 |
         u32{shortage.Has(Shortage::PatchEntries)} << 2;
}

u32* SiblingGetWritePointer(SiblingContext context, CmdStream* stream, u32 dwords) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  if (!bridge || !stream) return nullptr;
  bridge->EnterSiblingModeFor(stream);
  const std::span<u32> space = stream->GetSpace(dwords);
  return space.empty() ? nullptr : space.data();
}

void SiblingAdvanceStream(SiblingContext context, CmdStream* stream, u32 dwords) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  if (!bridge || !stream) return;
  bridge->EnterSiblingModeFor(stream);
  // The library writes no further than it reserved.
  stream->Advance(std::min(dwords, stream->FreeDwords()));
}

void SiblingReferenceAllocation(SiblingContext context, const SiblingReferenceArgs* request) {
  MmdDeviceBridge* bridge = MmdDeviceBridge::FromContext(context);
  if (!bridge || !request || !request->stream) return;
  bridge->EnterSiblingModeFor(request->stream);
  const auto& w = request->words;  // w6 to w12
  AllocationReference reference{.kind = ReferenceKind(w[2]), .address = w[1], .dwordOffset = w[3], .subIndex = w[0]};
  if ((request->flags & 1) != 0) {
    reference.address |= u64{w[4]} << 32;
    reference.secondKind = ReferenceKind(w[5]);
    reference.secondDwordOffset = w[6];
  }
  request->stream->AddAllocationReference(request->allocation, reference);
}

HResult SiblingGetStreamBufferInfo(SiblingContext context, const SiblingStreamWrapper* wrapper,
                                   SiblingStreamInfoOut* out) {
  if (!CoreOf(context) || !wrapper || !wrapper->stream || !out) return HResult::Fail;
  CmdStream& stream = *wrapper->stream;
  out->cpuAddress = stream.Chunks().Area(SubStream::Main).base;
  out->gpuAddress = stream.Desc().chunkSubmit ? stream.Chunks().CurrentChunkAddress(SubStream::Main) : 0;
  return HResult::Ok;
}

u32 SiblingAddressingQuery(SiblingContext context, const SiblingAddressingRequest* request,
                           SiblingAddressingAnswer* out) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request || !out) return 0;
  const u32 tileWord = request->value & 0xFFFFFFF;
  out->value = u32(core->Addressing().TileIndexOfTileWord(tileWord, ToAddrTileMode(DriverTileMode(request->tileMode))));
  return 1;
}

u32 SiblingAddressingQuery2(SiblingContext context, const SiblingAddressingRequest* request,
                            SiblingAddressingAnswer* out) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request || !out) return 0;
  u32 tileWord = 0;
  const DriverTileMode mode = core->Addressing().ComputeTileWord(i32(request->value), kNoMacroMode, tileWord);
  out->value = tileWord & 0xFFFFFFF;
  out->result = ToUnderlying(mode);
  return 1;
}

// The engines of the library are not ordered by the driver; only the answer says whether it would have.
HResult SiblingOrderEngines(SiblingContext context, const SiblingRangeRequest* request) {
  CoreDevice* core = CoreOf(context);
  if (!core || !request) return HResult::Fail;
  return core->Settings().siblingMirroringDisable ? HResult::Fail : HResult::Ok;
}

}  // namespace

HResult SiblingOpenStream(SiblingContext context, const SiblingOpenStreamRequest* request, SiblingStreamOut* out);
void SiblingReleaseStream(SiblingContext context, const SiblingStreamWrapper* wrapper);

const SiblingCallbacks kSiblingCallbacks{
    .escape = SiblingEscape,
    .setStateFlags = SiblingSetStateFlags,
    .getStateFlags = SiblingGetStateFlags,
    .allocateMemory = SiblingAllocateMemory,
    .freeMemory = SiblingFreeMemory,
    .createAllocation = SiblingCreateAllocation,
    .destroyAllocation = SiblingDestroyAllocation,
    .mapAllocation = SiblingMapAllocation,
    .unmapAllocation = SiblingUnmapAllocation,
    .createResource = SiblingCreateResource,
    .destroyResource = SiblingDestroyResource,
    .mapResource = SiblingMapResource,
    .unmapResource = SiblingUnmapResource,
    .openStream = SiblingOpenStream,
    .releaseStream = SiblingReleaseStream,
    .flushStream = SiblingFlushStream,
    .reserveStream = SiblingReserveStream,
    .getWritePointer = SiblingGetWritePointer,
    .advanceStream = SiblingAdvanceStream,
    .referenceAllocation = SiblingReferenceAllocation,
    .unused200 = {},
    .copyRegion = SiblingCopyRegion,
    .clear = SiblingClear,
    .getStreamBufferInfo = SiblingGetStreamBufferInfo,
    .addressingQuery = SiblingAddressingQuery,
    .addressingQuery2 = SiblingAddressingQuery2,
    .waitForEngines = SiblingOrderEngines,
    .signalEngines = SiblingOrderEngines,
};

}  // namespace qor
