// The records of the kernel callbacks that create GPU contexts and submit commands to them.
#pragma once

#include "common/bits.h"
#include "common/flags.h"
#include "interface/handles.h"

namespace qor {

// The node ordinal of an engine that the adapter does not have.
inline constexpr u32 kNoNodeOrdinal = 0xFFFFFF;

enum class ContextPrivateFlag : u32 {
  Direct3D = 0x2,
  // Bits 2 and 3 say how much of a context that renders nothing is left out.
  NullRenderingLow = 0x4,
  NullRenderingHigh = 0x8,
  Flag4 = 0x10,
  ShaderDebug = 0x40,
  VirtualAddressing = 0x2000,
};
QOR_FLAGS(ContextPrivateFlag)

struct ContextPrivateData {
  u32 size = sizeof(ContextPrivateData);
  Flags<ContextPrivateFlag> flags = ContextPrivateFlag::Direct3D;
  // The sizes wanted for a context without virtual addressing.
  u32 commandBufferBytes = 0;
  u32 allocationListEntries = 0;
  u32 patchListEntries = 0;
  u32 computeEngineOrdinal = 0;
  u32 reserved[10] = {};
};
static_assert(sizeof(ContextPrivateData) == 64);

enum class CreateContextFlag : u32 { NullRendering = 1 << 0 };

// A context that takes submitCommand.
struct CreateVirtualContextArgs {
  u32 nodeOrdinal;  // the engine, from the adapter information's table of ordinals
  u32 nodeMask;
  Flags<CreateContextFlag> flags;
  const ContextPrivateData* privateData;
  u32 privateDataSize;
  ContextHandle context;  // out
};
static_assert(offsetof(CreateVirtualContextArgs, context) == 32 && sizeof(CreateVirtualContextArgs) == 40);

struct AllocationListEntry {
  static constexpr BitField kWritten{0};
  static constexpr BitField kOfferPriority{2, 3};

  KernelHandle allocation;
  u32 flags;
};

struct PatchLocation {
  static constexpr BitField kSubIndex{0, 10};
  static constexpr BitField kReferenceKind{10, 8};

  u32 allocationIndex;
  u32 slotId;
  u32 driverId;
  u32 allocationOffset;
  u32 patchOffset;
  u32 splitOffset;
};
static_assert(sizeof(PatchLocation) == 24);

// A context that takes `render`. The kernel owns its command buffer and lists.
struct CreateContextArgs {
  u32 nodeOrdinal;
  u32 nodeMask;
  Flags<CreateContextFlag> flags;
  const ContextPrivateData* privateData;
  u32 privateDataSize;
  // out
  ContextHandle context;
  u32* commandBuffer;
  u32 commandBufferBytes;
  AllocationListEntry* allocationList;
  u32 allocationListEntries;
  PatchLocation* patchList;
  u32 patchListEntries;
  u64 reserved;
};
static_assert(offsetof(CreateContextArgs, patchListEntries) == 80 && sizeof(CreateContextArgs) == 96);

struct DestroyContextArgs {
  ContextHandle context;
};

enum class RenderFlag : u32 {
  ResizeCommandBuffer = 1 << 0,
  ResizeAllocationList = 1 << 1,
  ResizePatchList = 1 << 2,
};
QOR_FLAGS(RenderFlag)

// Submits a context's command buffer and receives the next one. A size is also an input when its flag is set.
struct RenderArgs {
  u32 commandBytes;
  u32 commandOffset;
  u32 allocationCount;
  u32 patchCount;
  u32* newCommandBuffer;
  u32 newCommandBufferBytes;
  AllocationListEntry* newAllocationList;
  u32 newAllocationListEntries;
  PatchLocation* newPatchList;
  u32 newPatchListEntries;
  Flags<RenderFlag> flags;
  ContextHandle context;
  u64 reserved[76];
};
static_assert(offsetof(RenderArgs, context) == 64 && sizeof(RenderArgs) == 680);

enum class ChunkType : u32 { Commands = 0, Fence = 1 };

enum class ChunkFlag : u32 {
  ConstantEngine = 1 << 0,
  Preamble = 1 << 1,
};
QOR_FLAGS(ChunkFlag)

// One of the command streams that run together in a submission.
struct ChunkDescriptor {
  ChunkType type = ChunkType::Commands;
  u32 size = sizeof(ChunkDescriptor);
  u32 commandBytes = 0;
  Flags<ChunkFlag> flags;
  u64 reserved16 = 0;
  GpuAddress address = 0;
  u64 reserved32[4] = {};
};
static_assert(offsetof(ChunkDescriptor, address) == 24 && sizeof(ChunkDescriptor) == 64);

// The private data of a submission. Only the first Size() bytes are handed over; the main stream's chunk comes after
// those of the constant engine.
struct SubmissionTable {
  static constexpr u32 kVersion = 2;
  static constexpr u32 kHeaderBytes = 8;
  static constexpr u32 kMaxChunks = 4;

  constexpr u32 Size() const { return kHeaderBytes + chunkCount * u32{sizeof(ChunkDescriptor)}; }

  u32 version = kVersion;
  u32 chunkCount = 0;
  ChunkDescriptor chunks[kMaxChunks];
};
static_assert(offsetof(SubmissionTable, chunks) == SubmissionTable::kHeaderBytes);

// The timestamp buffers that a submission's markers write.
struct SubmitMarkers {
  u32 present;
  u32 submissionNumber;
  u32 reserved8;
  u32 entryCount;
  u64 reserved16[2];
  const u32* entryIndices;
  u32 reserved40[7];
  u32 bufferCount;
  const KernelHandle* buffers;
};

struct SubmitCommandArgs {
  static constexpr u32 kMaxWrittenPrimaries = 16;

  GpuAddress commands;
  u32 commandBytes;
  u32 flags;
  u32 contextCount;
  ContextHandle contexts[64];
  const SubmissionTable* privateData;
  u32 privateDataSize;
  u32 writtenPrimaryCount;
  KernelHandle writtenPrimaries[kMaxWrittenPrimaries];
  SubmitMarkers markers;
};
static_assert(offsetof(SubmitCommandArgs, privateData) == 536 && offsetof(SubmitCommandArgs, markers) == 616);
static_assert(offsetof(SubmitCommandArgs, markers.entryIndices) == 648);
static_assert(offsetof(SubmitCommandArgs, markers.bufferCount) == 684 && sizeof(SubmitCommandArgs) == 696);

}  // namespace qor
