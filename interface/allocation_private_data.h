// The block that tells the kernel-mode driver what an allocation is for. It is stored with a shared resource, so
// another process can rebuild the resource from it.
#pragma once

#include <span>

#include "common/bits.h"
#include "common/flags.h"
#include "interface/handles.h"

namespace qor {

// Where memory can live. The first two are on the GPU's board, the others in system memory.
enum class MemorySegment : u8 {
  None = 0,
  LocalVisible = 1,
  LocalInvisible = 2,
  SystemCached = 3,
  SystemUncached = 4,
};

enum class KernelAllocationFlag : u32 {
  AllowLocalVisible = 1 << 0,
  AllowLocalInvisible = 1 << 1,
  AllowSystemCached = 1 << 2,
  AllowSystemUncached = 1 << 3,
  Flag8 = 1 << 8,
  Standalone = 1 << 9,
  Flag11 = 1 << 11,
  WrappedB = 1 << 12,
  Flag13 = 1 << 13,
  WrappedA = 1 << 14,
  Flag16 = 1 << 16,
  Flag18 = 1 << 18,
  Flag19 = 1 << 19,
  Flag20 = 1 << 20,
  ApplicationQuirk = 1 << 21,
  Flag23 = 1 << 23,
  SystemMemory = 1 << 26,
  CpuVisible = 1 << 29,
  Shared = 1u << 31,
};
QOR_FLAGS(KernelAllocationFlag)

struct KernelAllocationDescription {
  static constexpr u32 kFormat = 128;
  static constexpr u32 kKindWordFixedBits = 0b101;
  static constexpr BitField kExtraByteCount{3, 4};
  static constexpr BitField kKindCode{7, 8};  // priority class and level, a nibble each
  static constexpr u16 kLateFlag3 = 1 << 3;

  u32 format;
  u32 reserved4;
  Flags<KernelAllocationFlag> flags;
  u32 smallSize;  // the total size where the block's Valid flag is clear; `size` otherwise
  u32 alignment;
  u32 kindWord;
  MemorySegment preferredSegments[4];
  MemorySegment firstSegment;
  u8 reserved29[3];
  u8 extraBytes[56];
  u32 clientWord;
  u16 reserved92;
  u16 lateFlags;
  u64 size;
};
static_assert(offsetof(KernelAllocationDescription, clientWord) == 88 && sizeof(KernelAllocationDescription) == 104);

enum class SubresourceRecordFlag : u32 {
  Primary = 1 << 0,
  Flag4 = 1 << 4,
  ApplicationQuirk = 1 << 10,
  Flag11 = 1 << 11,
  Flag12 = 1 << 12,
  Interlaced = 1 << 13,
  LinearSystemMemory = 1 << 14,
};
QOR_FLAGS(SubresourceRecordFlag)

// The records begin at an offset that is no multiple of 8.
#pragma pack(push, 4)

// The layout of one subresource, as the kernel-mode driver needs it for paging and display.
struct SubresourceRecord {
  static constexpr BitField kTileIndex{0, 8};  // all ones: none
  static constexpr BitField kHasTileIndex{31};
  // `addressWord` carries the extra tile word this far up, ORed into the layout's address word.
  static constexpr u32 kAddressWordExtraShift = 8;

  u32 size;
  Flags<SubresourceRecordFlag> flags;
  u32 tileCode;
  u32 dimensionCode;
  u32 formatCode;
  u32 width;
  u32 height;
  u32 rowPitch;
  u32 alignedHeight;
  u32 depth;
  u32 sliceSize;
  u32 smallOffset;  // where the block's Valid flag is clear; `offset` otherwise
  u32 videoSourceId;
  u32 refreshNumerator;
  u32 refreshDenominator;
  u32 extraTileWord;
  u64 offset;
  u64 addressWord;
  u32 bankPipeWord;
  u32 tileIndexWord;
  u32 secondPlaneOffset;
  u32 reserved92;
};
static_assert(offsetof(SubresourceRecord, offset) == 64 && sizeof(SubresourceRecord) == 96);

enum class PrivateDataFlag : u32 {
  Valid = 1 << 0,
  HasRecords = 1 << 2,
  AdapterRecordFormat = 1 << 3,
};
QOR_FLAGS(PrivateDataFlag)

enum class KernelSurfaceFlag : u32 {
  RenderTarget = 1 << 0,
  VertexBuffer = 1 << 1,
  IndexBuffer = 1 << 2,
  DepthStencil = 1 << 3,
  ShaderResource = 1 << 4,
  Cube = 1 << 5,
  Flag6 = 1 << 6,
  Video = 1 << 7,
  Present = 1 << 10,
  StreamOutput = 1 << 11,
  ConstantBuffer = 1 << 12,
  UnorderedAccess = 1 << 13,
  Flag15 = 1 << 15,
  Flag16 = 1 << 16,
  Flag17 = 1 << 17,
  Dynamic = 1 << 18,
  Staging = 1 << 19,
  SingleAllocation = 1 << 20,
  TilePool = 1 << 21,
};
QOR_FLAGS(KernelSurfaceFlag)

// `recordCount` SubresourceRecords follow, and then the extension if the adapter asks for one.
struct AllocationPrivateData {
  static constexpr u32 kExtensionSize = 276;

  // The caller knows that the block holds them all.
  std::span<SubresourceRecord> Records() { return {reinterpret_cast<SubresourceRecord*>(this + 1), recordCount}; }
  std::span<const SubresourceRecord> Records() const {
    return {reinterpret_cast<const SubresourceRecord*>(this + 1), recordCount};
  }

  u32 totalSize;
  Flags<PrivateDataFlag> flags;
  KernelAllocationDescription description;
  GpuAddress gpuAddress;
  u64 mappedSize;
  u64 linkedValue;
  u32 recordCount;
  u32 reserved140;
  Flags<KernelSurfaceFlag> surfaceFlags;
  u16 sampleCount;
  u16 sampleQuality;
  u32 mipLevels;
  u32 arraySize;
  u32 resourceWord;
  u32 reserved164[3];
  u32 extensionOffset;
  u32 reserved180[4];
};
static_assert(offsetof(AllocationPrivateData, description.size) == 104);
static_assert(offsetof(AllocationPrivateData, gpuAddress) == 112 &&
              offsetof(AllocationPrivateData, mappedSize) == 120 &&
              offsetof(AllocationPrivateData, linkedValue) == 128);
static_assert(offsetof(AllocationPrivateData, extensionOffset) == 176 && sizeof(AllocationPrivateData) == 196);

#pragma pack(pop)

}  // namespace qor
