// How the driver asks the sibling user-mode driver for a device, the callbacks it offers that library, and the
// entries of the library's function table that it calls. The library serves the video and content-protection
// operations and keeps its own view of the resources they use.
#pragma once

#include <array>

#include "interface/kernel_escape.h"
#include "interface/result.h"

namespace qor {

struct AdapterCapsBlock;
struct AdapterChipBlock;

inline constexpr char kSiblingLibrary[] = "hestrova.dll";
inline constexpr char kSiblingCreateDeviceExport[] = "MmdQltCreateDevice";

// The first argument of every callback but the two memory ones. The driver's bridge to the library.
using SiblingContext = void*;
// What the library calls its device, and its name for a resource.
using SiblingHandle = void*;
using SiblingDataHandle = u64;

// Six u32 {left, top, front, right, bottom, back}; a null one stands for the whole subresource.
struct SiblingBox {
  u32 left, top, front, right, bottom, back;
};

struct SiblingEscapeRequest {
  u64 reserved0;
  void* data;
  u32 size;
  u32 hardwareAccess;
};
static_assert(offsetof(SiblingEscapeRequest, size) == 16);

struct SiblingStateFlags {
  u32 reserved0;
  u32 flags;
};

struct SiblingMemoryRequest {
  u32 reserved0;
  u32 flags;  // bit 0: zero-filled
  u32 bytes;
};

// The request of SiblingCreateAllocation, read as words.
struct SiblingAllocationRequest {
  static constexpr u32 kMaxSegments = 4;

  u32 reserved0;
  u32 flags;  // bit 0: zero-filled memory, bit 1: CPU-visible
  u32 bytes;
  u32 alignment;
  u32 reserved4;
  u32 segmentCount;
  std::array<u32, kMaxSegments> segments;
};

struct SiblingAllocationOut {
  u64 reserved0;
  class GpuAllocation* allocation;
  GpuAddress gpuAddress;
};

struct SiblingAllocationArgs {
  u64 reserved0;
  class GpuAllocation* allocation;
  u32 mapFlags;
};
static_assert(offsetof(SiblingAllocationArgs, mapFlags) == 16);

struct SiblingMappingOut {
  u64 reserved0;
  void* cpuAddress;
  GpuAddress gpuAddress;
};

struct SiblingResourceOut {
  u64 reserved0;
  SiblingDataHandle handle;
};

struct SiblingResourceMapArgs {
  u64 reserved0;
  class Resource* resource;
  u32 subresource;
  u32 flags;  // bit 0 no-overwrite, bit 1 discard, bit 2 do not wait
};

// A stream as the library names it in a wrapper.
struct SiblingStreamWrapper {
  u64 reserved0;
  class CmdStream* stream;
};

struct SiblingStreamInfoOut {
  u64 reserved0;
  void* cpuAddress;
  GpuAddress gpuAddress;
};

struct SiblingReferenceArgs {
  u64 reserved0;
  class CmdStream* stream;
  class GpuAllocation* allocation;
  std::array<u32, 7> words;  // w6 to w12 of the request
  u32 flags;                 // bit 0: the full form, with a second reference
};
static_assert(offsetof(SiblingReferenceArgs, words) == 24 && offsetof(SiblingReferenceArgs, flags) == 52);

struct SiblingCopyArgs {
  u64 reserved0;
  class Resource* source;
  u32 sourceSubresource;
  const SiblingBox* sourceBox;
  class Resource* destination;
  u32 destinationSubresource;
  const SiblingBox* destinationBox;
};
static_assert(offsetof(SiblingCopyArgs, destination) == 32 && offsetof(SiblingCopyArgs, destinationBox) == 48);

struct SiblingClearArgs {
  u64 reserved0;
  class Resource* resource;
  u32 subresource;
  const SiblingBox* rect;
  std::array<u32, 4> color;
  u32 flag;
};
static_assert(offsetof(SiblingClearArgs, color) == 32 && offsetof(SiblingClearArgs, flag) == 48);

struct SiblingAddressingRequest {
  u32 reserved0;
  u32 value;
  u32 tileMode;
};

struct SiblingAddressingAnswer {
  u32 reserved0;
  u32 value;
  u32 result;
};

// The request of SiblingOpenStream, read as words.
struct SiblingOpenStreamRequest {
  u32 reserved0;
  u32 kind;
  u32 commandBytes;  // of sub-stream 0, for a new stream; as are the next two
  u32 allocationEntries;
  u32 patchEntries;
  u32 engineOrdinal;
};

struct SiblingStreamOut {
  u64 reserved0;
  class CmdStream* stream;
};

// Of the two engine-ordering requests; the driver reads none of it.
struct SiblingRange {
  u64 reserved0;
  class Resource* resource;
  u32 firstSubresource;
  u64 subresourceCount;
  u8 reserved32[32];
};
static_assert(sizeof(SiblingRange) == 64);

struct SiblingRangeRequest {
  u64 reserved0;
  u32 kind;
  u32 rangeCount;
  const SiblingRange* ranges;
};

// The mapped-data record of a map.
struct SiblingMapped {
  void* data;
  u32 rowPitch;
  u32 depthPitch;
};

// The callbacks, each at the byte offset of the create record that the library reads it from.
struct SiblingCallbacks {
  HResult (*escape)(SiblingContext, const SiblingEscapeRequest*);                                       // 40
  HResult (*setStateFlags)(SiblingContext, const SiblingStateFlags*);                                   // 48
  void (*getStateFlags)(SiblingContext, SiblingStateFlags*);                                            // 56
  void* (*allocateMemory)(const SiblingMemoryRequest*);                                                 // 64
  void (*freeMemory)(void*);                                                                            // 72
  HResult (*createAllocation)(SiblingContext, const SiblingAllocationRequest*, SiblingAllocationOut*);  // 80
  void (*destroyAllocation)(SiblingContext, const SiblingAllocationArgs*);                              // 88
  HResult (*mapAllocation)(SiblingContext, const SiblingAllocationArgs*, SiblingMappingOut*);           // 96
  void (*unmapAllocation)(SiblingContext, const SiblingAllocationArgs*);                                // 104
  HResult (*createResource)(SiblingContext, const u32* request, SiblingResourceOut*);                   // 112
  void (*destroyResource)(SiblingContext, class Resource*);                                             // 120
  HResult (*mapResource)(SiblingContext, const SiblingResourceMapArgs*, SiblingMapped*);                // 128
  void (*unmapResource)(SiblingContext, const SiblingResourceMapArgs*);                                 // 136
  HResult (*openStream)(SiblingContext, const SiblingOpenStreamRequest*, SiblingStreamOut*);            // 144
  void (*releaseStream)(SiblingContext, const SiblingStreamWrapper*);                                   // 152
  u32 (*flushStream)(SiblingContext, class CmdStream*);                                                 // 160
  u32 (*reserveStream)(SiblingContext, class CmdStream*, u32 dwords, u32 listEntries);                  // 168
  u32* (*getWritePointer)(SiblingContext, class CmdStream*, u32 dwords);                                // 176
  void (*advanceStream)(SiblingContext, class CmdStream*, u32 dwords);                                  // 184
  void (*referenceAllocation)(SiblingContext, const SiblingReferenceArgs*);                             // 192
  std::array<void*, 5> unused200;
  HResult (*copyRegion)(SiblingContext, const SiblingCopyArgs*);                                       // 240
  HResult (*clear)(SiblingContext, const SiblingClearArgs*);                                           // 248
  HResult (*getStreamBufferInfo)(SiblingContext, const SiblingStreamWrapper*, SiblingStreamInfoOut*);  // 256
  u32 (*addressingQuery)(SiblingContext, const SiblingAddressingRequest*, SiblingAddressingAnswer*);   // 264
  u32 (*addressingQuery2)(SiblingContext, const SiblingAddressingRequest*, SiblingAddressingAnswer*);  // 272
  HResult (*waitForEngines)(SiblingContext, const SiblingRangeRequest*);                               // 280
  HResult (*signalEngines)(SiblingContext, const SiblingRangeRequest*);                                // 288
};

struct SiblingCreateRecord {
  static constexpr u32 kInterfaceVersion = 27;
  static constexpr u32 kCallbackBytes = 368;

  u32 size = sizeof(SiblingCreateRecord);
  u32 one = 1;
  u32 interfaceVersion = kInterfaceVersion;
  u32 reserved12 = 0;
  SiblingContext context = nullptr;
  class CmdStream* mainStream = nullptr;
  u32 callbackBytes = kCallbackBytes;
  u32 reserved36 = 0;
  SiblingCallbacks callbacks{};
  u8 reserved296[104]{};
  const AdapterCapsBlock* caps = nullptr;  // of all nodes, as is the next; the adapter fills both in
  const AdapterChipBlock* chips = nullptr;
  u8 reserved416[88]{};
};
static_assert(offsetof(SiblingCreateRecord, context) == 16 && offsetof(SiblingCreateRecord, callbacks) == 40);
static_assert(offsetof(SiblingCreateRecord, callbacks) + offsetof(SiblingCallbacks, copyRegion) == 240);
static_assert(offsetof(SiblingCreateRecord, callbacks) + offsetof(SiblingCallbacks, signalEngines) == 288);
static_assert(offsetof(SiblingCreateRecord, caps) == 400 && sizeof(SiblingCreateRecord) == 504);

// The entries of the library's function table, by their byte offset in it.
enum class SiblingEntry : u32 {
  DestroyDevice = 24,
  CreateResourceData = 32,
  ReleaseResourceData = 40,
  OpenResourceData = 48,
  ReleaseSubresource = 56,
  RegisterSubresource = 64,
  CopyResource = 72,
  CopyRegion = 80,
  MapResource = 96,
  UnmapResource = 104,
  ListEvents = 112,
  DeliverEvent = 120,
  NotifySurfaceOperation = 128,
  // The video, crypto-session and authenticated-channel operations lie from here to the end of the table.
  FirstVideoEntry = 200,
  LastEntry = 840,
};

struct SiblingFuncs {
  static constexpr u32 kFirstEntryOffset = 16;
  static constexpr u32 kEntryCount = 104;

  // Null where the library has no such entry.
  void* Entry(SiblingEntry entry) const {
    const u32 index = (ToUnderlying(entry) - kFirstEntryOffset) / sizeof(void*);
    return index < entries.size() ? entries[index] : nullptr;
  }

  u32 size = sizeof(SiblingFuncs);
  u32 reserved4 = 0;
  SiblingHandle device = nullptr;
  std::array<void*, kEntryCount> entries{};
  u8 reserved848[216]{};
};
static_assert(offsetof(SiblingFuncs, entries) == 16 && sizeof(SiblingFuncs) == 1064);

using SiblingCreateDevice = HResult(SiblingCreateRecord*, SiblingFuncs*);

// The records of the library's event entries.
struct SiblingEventListRequest {
  u32 size = sizeof(SiblingEventListRequest);
  u8 reserved4[32]{};
};
static_assert(sizeof(SiblingEventListRequest) == 36);

struct SiblingEventList {
  static constexpr u32 kCapacity = 13;

  u32 size = sizeof(SiblingEventList);
  u32 count = 0;
  std::array<u32, kCapacity> ids{};
};
static_assert(sizeof(SiblingEventList) == 60);

struct SiblingEvent {
  u32 size = sizeof(SiblingEvent);
  u32 id = 0;
  const void* data = nullptr;
  u8 reserved16[32]{};
};
static_assert(sizeof(SiblingEvent) == 48);

using SiblingListEvents = HResult(SiblingHandle, const SiblingEventListRequest*, SiblingEventList*);
using SiblingDeliverEvent = HResult(SiblingHandle, const SiblingEvent*, const SiblingEventListRequest*);
using SiblingDestroyDevice = void(SiblingHandle);

// The kernel events that the library wants relayed, through escapes.
enum class KernelEventCode : u32 {
  Register = 0x1000903,
  Unregister = 0x1000A03,
  Read = 0x1000B03,
  Poll = 0x1000C03,
};

struct KernelEventIdsEscape {
  static constexpr u32 kCapacity = 33;

  explicit KernelEventIdsEscape(KernelEventCode code) : header(EscapeCode(code)) {}

  EscapePayloadHeader header;
  u32 count = 0;
  std::array<u32, kCapacity> ids{};
};
static_assert(offsetof(KernelEventIdsEscape, count) == 128 && sizeof(KernelEventIdsEscape) == 264);

// The kernel-mode driver writes up to 536 bytes of event data at 212, so the packet has room for them all.
struct KernelEventReadEscape {
  static constexpr u32 kDataBytes = 536;

  EscapePayloadHeader header{EscapeCode(KernelEventCode::Read)};
  u32 id = 0;
  u8 reserved132[76]{};
  u32 dataBytes = kDataBytes;
  u8 data[kDataBytes]{};
};
static_assert(offsetof(KernelEventReadEscape, dataBytes) == 208 && offsetof(KernelEventReadEscape, data) == 212);
static_assert(sizeof(KernelEventReadEscape) == 748);

struct KernelEventPollEscape {
  static constexpr u32 kCapacity = 14;

  EscapePayloadHeader header{EscapeCode(KernelEventCode::Poll)};
  u8 reserved128[76]{};
  u32 count = 0;  // out: of the ids with news
  std::array<u32, kCapacity> ids{};
};
static_assert(offsetof(KernelEventPollEscape, count) == 204 && sizeof(KernelEventPollEscape) == 264);

// A resource as the library is told of it; with the fields from 8, 16 and 80 also the request for its data.
struct SiblingResourceDescription {
  enum class Usage : u32 { Other = 0, Immutable = 1, Dynamic = 2, Staging = 3 };
  static constexpr u32 kNotShared = 1 << 7;  // of miscFlags, in a request for data

  u32 size = sizeof(SiblingResourceDescription);
  u32 reserved4 = 0;
  const void* resource = nullptr;  // in a request: the driver's resource and the runtime's handle of it
  RuntimeHandle runtimeHandle = nullptr;
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 dimension = 0;
  u32 extraWord = 0;
  Usage usage = Usage::Other;
  u32 bindFlags = 0;  // bits 0 to 11
  u32 cpuAccess = 0;  // bits 0 and 1 for any access
  u32 miscFlags = 0;  // bits 0 to 6 as the resource's, bit 8 its bit 7
  u32 mipLevels = 0;
  u32 arraySize = 0;
  u32 subresourceCount = 0;
  u32 format = 0;
  u32 extraWord2 = 0;
  struct SegmentBlock {
    static constexpr u32 kCapacity = 14;

    u32 size = sizeof(SegmentBlock);
    u32 count = 0;
    std::array<u32, kCapacity> ids{};
  } segments;
  u32 tilingWord = 0;  // bits 0 to 27
  u8 reserved148[44]{};
};
static_assert(offsetof(SiblingResourceDescription, width) == 24 && offsetof(SiblingResourceDescription, usage) == 44);
static_assert(offsetof(SiblingResourceDescription, extraWord2) == 76);
static_assert(offsetof(SiblingResourceDescription, segments) == 80 &&
              sizeof(SiblingResourceDescription::SegmentBlock) == 64);
static_assert(offsetof(SiblingResourceDescription, tilingWord) == 144 && sizeof(SiblingResourceDescription) == 192);

struct SiblingResourceDataReply {
  static constexpr u32 kMaxSegments = 14;

  u32 size = sizeof(SiblingResourceDataReply);
  u32 reserved4 = 0;
  SiblingDataHandle handle = 0;
  u32 reserved16 = 0;
  u32 segmentCount = 0;
  std::array<u32, kMaxSegments> segments{};
  u32 flags = 0;  // bit 0 goes into the allocation's first flag
  u8 reserved84[68]{};
};
static_assert(offsetof(SiblingResourceDataReply, segmentCount) == 20 &&
              offsetof(SiblingResourceDataReply, flags) == 80);
static_assert(sizeof(SiblingResourceDataReply) == 152);

// What the opening and placing code asks the library about a resource's data: five words of its own record and its
// feature word, which the library may rewrite.
struct SiblingOpenArguments {
  std::array<u32, 5> words{};
  u32 featureWord = 0;
};

struct SiblingOpenRequest {
  u32 size = sizeof(SiblingOpenRequest);
  u32 reserved4 = 0;
  SiblingDataHandle handle = 0;
  u32 argument = 0;
  std::array<u32, 5> words{};
  u32 reserved40 = 0;
  u32 featureWord = 0;
  u32 mayRewrite = 0;
  u8 reserved52[84]{};
};
static_assert(offsetof(SiblingOpenRequest, words) == 20 && offsetof(SiblingOpenRequest, featureWord) == 44);
static_assert(offsetof(SiblingOpenRequest, mayRewrite) == 48 && sizeof(SiblingOpenRequest) == 136);

struct SiblingOpenReply {
  u32 size = sizeof(SiblingOpenReply);
  u32 featureWord = 0;
  u8 reserved8[24]{};
};
static_assert(sizeof(SiblingOpenReply) == 32);

struct SiblingMapRequest {
  static constexpr u32 kDiscard = 1 << 0;
  static constexpr u32 kNoOverwrite = 1 << 1;

  u32 size = sizeof(SiblingMapRequest);
  u32 reserved4 = 0;
  SiblingDataHandle handle = 0;
  u32 subresource = 0;
  u32 mapKind = 0;
  u8 reserved24[16]{};
};
static_assert(offsetof(SiblingMapRequest, mapKind) == 20 && sizeof(SiblingMapRequest) == 40);

struct SiblingCopyResourceRequest {
  u32 size = sizeof(SiblingCopyResourceRequest);
  u32 reserved4 = 0;
  SiblingDataHandle destination = 0;
  SiblingDataHandle source = 0;
  u8 reserved24[48]{};
};
static_assert(sizeof(SiblingCopyResourceRequest) == 72);

struct SiblingCopyRegionRequest {
  u32 size = sizeof(SiblingCopyRegionRequest);
  u32 reserved4 = 0;
  SiblingDataHandle destination = 0;
  u32 destinationSubresource = 0;
  u32 x = 0, y = 0, z = 0;
  SiblingDataHandle source = 0;
  u32 sourceSubresource = 0;
  const SiblingBox* sourceBox = nullptr;
  u8 reserved56[16]{};
};
static_assert(offsetof(SiblingCopyRegionRequest, source) == 32 && offsetof(SiblingCopyRegionRequest, sourceBox) == 48);
static_assert(sizeof(SiblingCopyRegionRequest) == 72);

struct SiblingSurfaceNotification {
  static constexpr u32 kBefore = 1 << 0;
  static constexpr u32 kAfter = 1 << 1;

  u32 size = sizeof(SiblingSurfaceNotification);
  u32 reserved4 = 0;
  SiblingDataHandle handle = 0;
  u32 flags = 0;
  u8 reserved20[60]{};
};
static_assert(sizeof(SiblingSurfaceNotification) == 80);

using SiblingCreateResourceData = HResult(SiblingHandle, const SiblingResourceDescription*, SiblingResourceDataReply*);
using SiblingReleaseResourceData = void(SiblingHandle, SiblingDataHandle);
using SiblingReleaseSubresource = void(SiblingHandle, SiblingDataHandle, u32 subresource);
using SiblingOpenResourceData = HResult(SiblingHandle, const SiblingOpenRequest*, SiblingOpenReply*);
using SiblingMapResourceEntry = HResult(SiblingHandle, const SiblingMapRequest*, u32 mapType, SiblingMapped* out);
using SiblingUnmapResourceEntry = HResult(SiblingHandle, const SiblingMapRequest*);
using SiblingCopyResourceEntry = HResult(SiblingHandle, const SiblingCopyResourceRequest*);
using SiblingCopyRegionEntry = HResult(SiblingHandle, const SiblingCopyRegionRequest*);
using SiblingNotifyEntry = void(SiblingHandle, const SiblingSurfaceNotification*, const SiblingEventListRequest*);

// One subresource as the library is told of it when its memory is bound.
struct SiblingSubresourceRecord {
  u32 size = sizeof(SiblingSubresourceRecord);
  u32 reserved4 = 0;
  SiblingDataHandle handle = 0;
  u32 subresource = 0;
  u32 reserved20 = 0;
  const class GpuAllocation* allocation = nullptr;
  GpuAddress gpuAddress = 0;
  u64 offset = 0;     // in the allocation
  u32 rowPitch = 0;   // bytes
  u32 sliceSize = 0;  // low 32 bits
  u32 pitch = 0;      // elements
  u32 alignedHeight = 0;
  u32 depth = 0;
  u32 tileMode = 0;
  u32 usageState = 0;
  u32 positionX = 0;  // of plane 0
  u8 reserved80[48]{};
};
static_assert(offsetof(SiblingSubresourceRecord, allocation) == 24 &&
              offsetof(SiblingSubresourceRecord, rowPitch) == 48);
static_assert(offsetof(SiblingSubresourceRecord, positionX) == 76 && sizeof(SiblingSubresourceRecord) == 128);

using SiblingRegisterSubresource = HResult(SiblingHandle, const SiblingSubresourceRecord*);

// What the library makes a video view from: the viewed resource and the runtime's seven words of view arguments.
struct SiblingVideoViewRecord {
  SiblingDataHandle resource = 0;
  std::array<u32, 7> viewWords{};
};
static_assert(offsetof(SiblingVideoViewRecord, viewWords) == 8 && sizeof(SiblingVideoViewRecord) == 40);

}  // namespace qor
