// The argument records of the core device's extension operations. Those that the core device only hands on carry
// nothing that it reads: the hardware layer gives them their fields.
#pragma once

#include <array>
#include <span>

#include "driver/device/device_objects.h"

namespace qor {

struct AddressAnswer;
struct AllocationBatchRecord;
struct AllocationCopyRecord;
template <typename T>
class PtrQueue;

#define QOR_HANDED_ON(op, internal, answer) \
  struct op##Args {};
#define QOR_HANDED_ON_RECORD(op, internal, answer)
#include "driver/device/extension_operations.def"

// Allocations of memory that another device made, to be announced and given their addresses.
// Each record goes with the next resource of the queue.
struct BatchAllocationEscapesArgs {
  std::span<const AllocationBatchRecord> records;
  PtrQueue<Resource>* resources = nullptr;
};
// Resources to be shared with another device, if the memory that it can address holds them all.
struct CopyAllocationsWithEscapeArgs {
  std::span<const AllocationCopyRecord> records;
  PtrQueue<Resource>* resources = nullptr;
};
// The system memory of the resources made after it with the create flag that asks for it.
struct SetEscapeContextArgs {
  u64 value;
};

// Between the resource's first subresource and its companion's: bit 0 of the flags makes the companion the source.
struct CopyRegionBetweenResourcesArgs {
  Resource* resource = nullptr;
  const u32* flags = nullptr;
};

// A caller that works on the GPU beside the device's own work takes it over for a while: the device then runs only
// dispatches, on its compute stream unless `selector` is 1, which keeps them on the main stream.
struct BeginCaptureRegionArgs {
  u32 value;
  u32 selector;
};

// The allocations that the caller's work uses, handed over with a submission of the device's work.
struct SubmitCaptureRegionArgs {
  static constexpr u32 kAllocations = 6;
  std::array<u64, kAllocations> first;
  std::array<u64, kAllocations> second;
};

// The debug image of the bound shader, in a block of the driver's heap that FreeShaderDebugImage gives back.
struct ShaderDebugImageRequest {
  u32 kind;  // 0 is the only kind
};
struct ShaderDebugImage {
  void* image;
  u64 size;
};
struct WriteShaderDebugImageArgs {
  const ShaderDebugImageRequest* request;
  ShaderDebugImage* out;
};
struct FreeShaderDebugImageArgs {
  void* image;
};

// Tells the kernel-mode driver where the subresources of `resources` lie: a buffer at the address that the caller
// gives, any other subresource at the element that the coordinates name.
struct ResourceInfoEntry {
  u64 address;  // of a buffer's subresource
  u32 x, y, slice, sample;
  u32 reserved[3];
  u32 subresource;
  u32 value;
  u32 kind;  // 0 to 3
};
static_assert(sizeof(ResourceInfoEntry) == 48);

struct SendCaptureEscapeArgs {
  const ResourceInfoEntry* entries;
  u32 count;
  Resource* const* resources;  // `count` of them; null ones are left out
};

// The display configuration that the caller's work runs under.
struct GetCaptureCapabilityArgs {
  u32 first;   // 1 to 5
  u32 second;  // 0 to 2
  std::array<u32, 5> fields;
};

// Bits 0 and 1 ask the kernel-mode driver to flush; bits 0 to 3 otherwise name caches that the device flushes itself.
struct SendDeviceEscapeArgs {
  u32 flags;
};

// A value of the caller's frame, and the fence value that its interop submissions wait for.
struct SynchronizeCaptureArgs {
  u64 frame;
  u64 fence;
};

// What the hardware layer reports of the display state; the core device leaves it zero.
struct GetDisplayStateInfoArgs {
  std::array<u32, 40> words;
};
static_assert(sizeof(GetDisplayStateInfoArgs) == 160);

inline constexpr u32 kDisplayStateBlockWords = 32;

// What the extension operations keep for the hardware layer to commit with the pipeline state.
struct ExtensionState {
  bool displayStateInfoRequested = false;
  u32 displayStateMode = 0;
  float displayStateValueA = 0;
  float displayStateValueB = 0;
  std::array<u32, kDisplayStateBlockWords> displayStateBlock{};
  u32 displayStateFlags = 0;
  u32 profileValue = 0;  // resource creation, copies and the primary mode query read it
  bool captureMode = false;
  bool depthBoundsEnable = false;
  float depthBoundsMin = 0;
  float depthBoundsMax = 0;
};

// The three words that the hardware layer asks of the device when it is asked to run an extra engine or the compute
// library.
struct EngineRequest {
  u64 first;
  u64 second;
  u64 third;
};
struct EnableExtraEngineArgs {
  EngineRequest request;
};
struct EnableComputeLibraryArgs {
  EngineRequest request;
};

struct QueryAllocationAddressArgs {
  AddressAnswer* record;  // holds the value to look up, and gets the answers
  Resource* resource;
};
struct CreateResourceQueryArgs {
  Resource* resource;
  u64 argument;
};
struct FillResourceArgs {
  Resource* resource;
  u64 first;
  u64 second;
};

struct InvokeObjectCallbackRecord;

// An object of the caller's that an extension calls back.
class ExtensionCallbackObject {
 public:
  virtual HResult Invoke(u64 argument, InvokeObjectCallbackRecord& record) = 0;

 protected:
  ~ExtensionCallbackObject() = default;
};

struct InvokeObjectCallbackRecord {
  u64 word;
  ExtensionCallbackObject* object;  // null: nothing to call
};
struct InvokeObjectCallbackArgs {
  u64 argument;
  InvokeObjectCallbackRecord* record;
};

struct GetProfilerObjectArgs {
  void* object;  // out
};

// One GPU's entry of the device-information block. The core device fills the words that it knows; the hardware layer
// fills the rest.
struct ChipInfoEntry {
  u32 deviceId;
  u32 revision;
  u64 timestampFrequency;  // hertz
  u64 engineClock;         // hertz
  u64 memoryClock;         // hertz
  u64 memorySize;
  u64 reserved0;
  u64 reserved1;
  u32 renderBackendCount;
  u32 microcodeVersion;
  u32 word528;
  u32 hasBit9;
  // The hardware layer's: its codes for the chip's generation and revision.
  u32 familyCode;
  u32 revisionCode;
  std::array<u8, 2048> chipSpecific;
};
static_assert(sizeof(ChipInfoEntry) == 2128 && offsetof(ChipInfoEntry, renderBackendCount) == 56);

struct DeviceInfoBlock {
  static constexpr u32 kEntryCount = 8;
  // The count of filled entries lies in the tail of the last one.
  static constexpr u32 kFilledCountOffset = 17032;

  u32 interfaceLevel;  // written with the first entry: 1 to 4, else 0
  u32 reserved[3];
  std::array<ChipInfoEntry, kEntryCount> entries;
};
static_assert(offsetof(DeviceInfoBlock, entries) == 16 && sizeof(DeviceInfoBlock) == 17040);

struct GetDeviceInfoArgs {
  u32 reserved;
  u32 index;
  DeviceInfoBlock* block;
};

}  // namespace qor
