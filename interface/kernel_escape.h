// Escapes: private requests to the kernel-mode driver, which the runtime passes on unread.
#pragma once

#include "common/flags.h"
#include "interface/handles.h"

namespace qor {

enum class EscapeFlag : u32 { HardwareAccess = 1 << 0 };

struct EscapeArgs {
  RuntimeHandle device;
  Flags<EscapeFlag> flags;
  void* data;
  u32 size;
  ContextHandle context;
};
static_assert(offsetof(EscapeArgs, size) == 24 && sizeof(EscapeArgs) == 40);

// What the kernel-mode driver finds in front of every payload.
struct EscapePacketHeader {
  u32 version = 2;
  u32 client = 0x10002;
  u32 reserved[16] = {};
  u32 payloadSize = 0;
};
static_assert(sizeof(EscapePacketHeader) == 76);

enum class EscapeCode : u32 {
  AnnouncePrimary = 0x01000503,
  QueryPrimaryMode = 0x01001003,
  SetDisplayState = 0x01001403,
  MapTiles = 0x01002503,
  AnnounceAllocation = 0x01001F03,
  QueryCounterMemory = 0x01002803,
  DisplayCommand = 0x02000000,
  QueryRegistryBlob = 0x03002903,
  ReadRegistryBlob = 0x03002A03,
  QueryModeTable = 0x03002E03,
  QueryCapability = 0x03003A03,
  QueryAddress = 0x03003B03,
  AnnounceForeign = 0x03003C03,
  QueryOutputMode = 0x03003F03,
  FrameValue = 0x01002B03,
  DisplayConfig = 0x01002C03,
  CacheFlush = 0x01003103,
  ResourceInfo = 0x01003403,
};

// Every payload begins with this.
struct EscapePayloadHeader {
  constexpr explicit EscapePayloadHeader(EscapeCode request) : code(request) {}

  u32 size = sizeof(EscapePayloadHeader);
  u32 version = 0x10000;
  EscapeCode code;
  u32 reserved[29] = {};
};
static_assert(sizeof(EscapePayloadHeader) == 128);

// Tells the kernel-mode driver where a new allocation is mapped.
struct AnnounceAllocationEscape {
  EscapePayloadHeader header{EscapeCode::AnnounceAllocation};
  u32 inputSize = 64;
  u32 padding = 0;
  u32 inputBlockSize = 64;
  KernelHandle allocation = 0;
  GpuAddress address = 0;
  u64 mappedSize = 0;
  u32 inputReserved[10] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 64;
  u32 outputReserved[16] = {};
};
static_assert(offsetof(AnnounceAllocationEscape, outputSize) == 200 && sizeof(AnnounceAllocationEscape) == 272);

// Asks how much of the on-chip memory for append counters a device may use.
struct CounterMemoryEscape {
  EscapePayloadHeader header{EscapeCode::QueryCounterMemory};
  u32 inputSize = 128;
  u32 inputBlockSize = 128;
  u32 padding = 0;
  u32 flags = 1;
  u32 inputReserved[29] = {};
  u32 outputSize = 128;
  u32 outputBlockSize = 128;
  u32 bytes = 0;  // out
  u32 outputReserved[30] = {};
};
static_assert(offsetof(CounterMemoryEscape, bytes) == 268 && sizeof(CounterMemoryEscape) == 392);

// The modes of a device that the kernel-mode driver is kept informed of.
enum class DisplayStateFlag : u32 {
  Flag0 = 1 << 0,
  Flag1 = 1 << 1,
  Stereo = 1 << 2,
  DisplaySync = 1 << 5,
};
QOR_FLAGS(DisplayStateFlag)

struct DisplayStateEscape {
  EscapePayloadHeader header{EscapeCode::SetDisplayState};
  Flags<DisplayStateFlag> state;
  u32 reserved[14] = {};
};
static_assert(sizeof(DisplayStateEscape) == 188);

// Tells the kernel-mode driver that the device has display primaries, or no longer has.
struct AnnouncePrimaryEscape {
  EscapePayloadHeader header{EscapeCode::AnnouncePrimary};
  u32 reserved = 0;
  u32 value = 0;
  u32 moreReserved = 0;
};
static_assert(offsetof(AnnouncePrimaryEscape, value) == 132 && sizeof(AnnouncePrimaryEscape) == 140);

// Asks for the frame durations that a display supports on either side of a wanted one.
struct PresentDurationEscape {
  EscapePayloadHeader header{EscapeCode::DisplayCommand};
  u32 inputSize = 48;
  u32 inputBlockSize = 48;
  u32 command = 0x160001;
  u32 commandReserved[2] = {};
  u32 argumentSize = 32;
  u32 source = 0;
  u32 duration = 0;
  u32 inputReserved[5] = {};
  u32 outputSize = 32;
  u32 outputBlockSize = 32;
  u32 closestSmaller = 0;
  u32 closestLarger = 0;
  u32 outputReserved[5] = {};
};
static_assert(offsetof(PresentDurationEscape, outputSize) == 180 && sizeof(PresentDurationEscape) == 216);

// Asks which mode a display primary of this shape would be shown in, and which surface features it may use.
struct PrimaryModeEscape {
  static constexpr u32 kAlways = 1 << 1;
  static constexpr u32 kInterlaced = 1 << 2;
  static constexpr u32 kProfiled = 1 << 0;

  EscapePayloadHeader header{EscapeCode::QueryPrimaryMode};
  u32 inputSize = 64;
  u32 videoSourceId = 0;
  u32 width = 0;
  u32 height = 0;
  u32 bitsPerElement = 0;
  u32 formatCode = 0;
  u32 refreshNumerator = 0;
  u32 refreshDenominator = 0;
  u32 flags = 0;
  u32 inputReserved[7] = {};
  u32 outputSize = 64;
  u32 featureWord = 0;
  u32 outputReserved[3] = {};
  u32 modeWord = 0;
  u32 stereoGap = 0;
  u32 outputTail[9] = {};
};
static_assert(offsetof(PrimaryModeEscape, flags) == 160 && offsetof(PrimaryModeEscape, outputSize) == 192);
static_assert(offsetof(PrimaryModeEscape, featureWord) == 196 && offsetof(PrimaryModeEscape, modeWord) == 212);
static_assert(sizeof(PrimaryModeEscape) == 256);

// Where the resources that work beside the device's own reads lie. The payload has room for `count` records.
struct ResourceInfoRecord {
  u64 allocation;  // the kernel handle
  u64 address;
  u32 value;
  u32 kind;
  u32 reserved[10] = {};
};
static_assert(sizeof(ResourceInfoRecord) == 64);

struct ResourceInfoEscape {
  static constexpr u32 SizeFor(u32 count) { return 296 + 64 * (count - 1); }
  // The most records whose payload size a u32 still holds.
  static constexpr u32 kMaxCount = (UINT32_MAX - 296) / 64 + 1;

  EscapePayloadHeader header{EscapeCode::ResourceInfo};
  u32 recordsSize = 0;  // 96 + 64 for each record past the first
  u32 recordsSizeAgain = 0;
  u32 count = 0;
  u32 reserved[6] = {};
  // `count` records follow, then the rest of the payload.
};
static_assert(sizeof(ResourceInfoEscape) == 164);

struct DisplayConfigEscape {
  EscapePayloadHeader header{EscapeCode::DisplayConfig};
  u32 reserved0 = 0;
  u32 configSize = 124;
  u32 first = 0;
  u32 second = 0;
  u32 reserved1 = 0;
  u32 packed = 0;  // bits 14-27
  u32 reserved2[58] = {};
};
static_assert(offsetof(DisplayConfigEscape, packed) == 148 && sizeof(DisplayConfigEscape) == 384);

struct CacheFlushEscape {
  EscapePayloadHeader header{EscapeCode::CacheFlush};
  u32 reserved0 = 0;
  u32 inputSize = 64;
  u32 mode = 0;
  u32 reserved1[15] = {};
  u32 outputSize = 64;
  u32 reserved2[15] = {};
};
static_assert(offsetof(CacheFlushEscape, outputSize) == 200 && sizeof(CacheFlushEscape) == 264);

#pragma pack(push, 4)
struct FrameValueEscape {
  EscapePayloadHeader header{EscapeCode::FrameValue};
  u32 inputSize = 64;
  u64 device = 0;
  u64 value = 0;
  u32 blockSize = 64;
  u32 reserved0[11] = {};
  u32 outputSize = 64;
  u32 outputBlockSize = 64;
  u32 reserved1[15] = {};
};
#pragma pack(pop)
static_assert(offsetof(FrameValueEscape, value) == 140 && offsetof(FrameValueEscape, blockSize) == 148 &&
              offsetof(FrameValueEscape, outputSize) == 196 && sizeof(FrameValueEscape) == 264);

}  // namespace qor
