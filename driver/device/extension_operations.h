// The argument records of the core device's extension operations. Those that the core device only hands on carry
// nothing that it reads: the hardware layer gives them their fields.
#pragma once

#include <array>

#include "driver/device/device_objects.h"

namespace qor {

#define QOR_HANDED_ON(op, internal, answer) \
  struct op##Args {};
#include "driver/device/extension_operations.def"

struct SynchronizeCaptureArgs {};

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
  u64 argument;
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
  std::array<u8, 2056> chipSpecific;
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
