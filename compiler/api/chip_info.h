// What the client tells the compiler about the chip and about the pipeline that a shader will run in.
#pragma once

#include <array>

#include "common/flags.h"
#include "common/types.h"

namespace qor::sc {

inline constexpr u32 kMaxColorTargets = 8;
inline constexpr u32 kMaxStreams = 4;
inline constexpr u32 kMaxStreamOutBuffers = 4;
inline constexpr u32 kMaxStreamOutDeclarations = 512;

// The hardware stage that runs a shader. A vertex or domain shader's depends on the stages behind it.
enum class SCHardwareStage : u32 {
  Local = 0,  // A vertex shader that feeds a hull shader through shared memory.
  Hull = 1,
  Export = 2,  // A vertex or domain shader that feeds a geometry shader through the ring.
  Geometry = 3,
  Vertex = 4,  // The last stage before the rasterizer.
  Pixel = 5,
  Compute = 6,
};

// How descriptors reach the shader.
enum class SCLayoutFlag : u32 {
  DescriptorsInRegisters = 1 << 0,
  TablesInRegisters = 1 << 1,
  DescriptorsInSpillTable = 1 << 2,
  TablesInSpillTable = 1 << 3,
  TwoLevelResourceTable = 1 << 4,
  TwoLevelExtendedResourceTable = 1 << 5,
  TwoLevelUavTable = 1 << 6,
  ClientLayout = 1 << 7,  // The client has placed everything, one entry for each descriptor.
  SevenDwordDescriptors = 1 << 8,
  ClientRangeLayout = 1 << 10,  // The client has placed everything, one entry for each range of descriptors.
};
QOR_FLAGS(SCLayoutFlag)

enum class SCChipFlag : u32 {
  PrimitiveIdUsed = 1 << 0,  // This stage or the next one reads the primitive id.
  DynamicOffchipTessellation = 1 << 1,
  Flag2 = 1 << 2,
  StreamOutput = 1 << 3,
  Flag4 = 1 << 4,  // Asked for with a geometry program whose parameters go to memory.
  Flag5 = 1 << 5,
  CompactBufferDescriptors = 1 << 6,
  DebugInfo = 1 << 7,
  Debuggable = 1 << 8,  // Keep every memory write and mark each change of source line.
  GeometryRingInLds = 1 << 9,
  ParametersInMemory = 1 << 10,  // Vertex parameters are stored to memory, not exported.
  InterpolateHalfFromVertex0 = 1 << 11,
  OffchipTessellation = 1 << 12,
};
QOR_FLAGS(SCChipFlag)

// The form in which a pixel shader exports one colour target.
enum class SCExportFormat : u32 {
  None = 0,
  R32 = 1,
  RG32 = 2,
  RA32 = 3,
  Float16 = 4,
  Unorm16 = 5,
  Snorm16 = 6,
  Uint16 = 7,
  Sint16 = 8,
  RGBA32 = 9,
};
inline constexpr u32 kNumExportFormats = 10;

enum class SCUserDataType : u32 {
  Resource = 0,
  Sampler = 1,
  ConstantBuffer = 2,
  VertexBuffer = 3,
  Uav = 4,
  Constants = 5,
  GdsCounterRange = 7,  // Where the stage's append counters lie in the on-chip memory.
  GdsMemoryRange = 8,
  GwsBase = 9,
  Type16 = 16,
  ResourceTable = 17,
  ExtendedResourceTable = 18,
  SamplerTable = 19,
  ConstantBufferTable = 20,
  VertexBufferTable = 21,
  StreamOutTable = 22,
  UavTable = 23,
  RingTable = 24,
  Table = 25,  // A descriptor table or the spill table: other entries name it as their owner.
  TwoLevelResourceTable = 26,
  TwoLevelExtendedResourceTable = 27,
  TwoLevelUavTable = 28,
  GeometryLdsSize = 30,
  DrawValue = 32,  // Number 0 is the base vertex, 1 the start instance.
  DescriptorBlock = 33,
  StaticSampler = 34,
  Type35 = 35,
  // In bytes from the start of table `number`, the last descriptor of the heap that holds the table: an index into a
  // range without an end stays at or below it.
  TableBound = 36,
};

// Where one value lies: in the user-data registers, or in a table in memory. Pipeline blobs store these.
struct SCUserRegEntry {
  static constexpr u32 kUnboundedSize = 0xFFFFFF;

  SCUserDataType type;
  u32 number : 24;               // The shader's register, or a table's id.
  u32 descriptorSizeMinus1 : 7;  // In dwords.
  u32 isMarked : 1;
  u32 offset;          // In dwords: the first scalar register, or the place in the owning table.
  u32 size : 24;       // In dwords.
  u32 ownerTable : 8;  // 0 for the user-data registers.
  u32 slot;            // What the shader's tokens call the range.

  // An entry of constants uses the bits of `number` and of the two fields after it in another way.
  constexpr u32 FirstComponent() const { return number & 3; }
  constexpr u32 FirstVector() const { return number >> 2 & 0x3FFFF; }
  constexpr u32 ConstantBuffer() const {
    return u32(number) >> 20 | u32(descriptorSizeMinus1) << 4 | u32(isMarked) << 11;
  }
  constexpr void SetConstants(u32 constantBuffer, u32 firstVector) {
    number = (constantBuffer << 20 | (firstVector & 0x3FFFF) << 2) & 0xFFFFFF;
    descriptorSizeMinus1 = constantBuffer >> 4 & 0x7F;
    isMarked = constantBuffer >> 11 & 1;
  }

  bool operator==(const SCUserRegEntry&) const = default;
};
static_assert(sizeof(SCUserRegEntry) == 20);

// The client's arrays of entries. Under a client layout the compiler only reads them. Otherwise the counts are
// capacities, and the compiler writes its own layout there.
struct SCUserDataLayout {
  u32 registerEntryCount;
  SCUserRegEntry* registerEntries;
  u32 tableEntryCount;
  u32 tableBytes;  // Room in the spill table, when the compiler makes the layout.
  SCUserRegEntry* tableEntries;
};

// A table whose group size is neither 0 nor its entry count holds the addresses of groups of descriptors.
struct SCDescriptorTableShape {
  u32 entryCount;
  u32 groupSize;
};

struct SCStreamOutDeclaration {
  static constexpr u32 kGap = UINT32_MAX;

  u32 outputRegister;  // Or kGap, for components that are skipped.
  u32 bufferOffset;    // In dwords from the start of the vertex.
  u32 buffer;
  u32 componentMask;
  u32 stream;
  bool storesHalves;  // The buffer takes 16-bit floats.
};

enum class SCRasterizedStreamMode : u32 {
  None = 0,
  One = 1,
  Mask = 2,  // `rasterizedStream` has a bit for each stream.
};

struct SCStreamOutInfo {
  u32 declarationCount;
  std::array<SCStreamOutDeclaration, kMaxStreamOutDeclarations> declarations;
  std::array<u32, kMaxStreamOutBuffers> strides;  // In dwords.
  SCRasterizedStreamMode rasterizedStreamMode;
  u32 rasterizedStream;
};

// Two 16-bit outputs that may share one parameter.
struct SCOutputPair {
  u8 lowRegister;
  u8 highRegister;
  bool isPacked;
};

enum class SCCachePolicy : u8 { Default = 0, Coherent = 1, Cached = 2 };

struct SCCachePolicies {
  SCCachePolicy uavLoads;
  SCCachePolicy scratchLoads;
  SCCachePolicy bufferLoads;
  SCCachePolicy imageLoads;
  SCCachePolicy uavStores;
  SCCachePolicy scratchStores;
  SCCachePolicy exportRing;
  SCCachePolicy geometryRing;
};

enum class SCSchedulerMode : u32 { Default = 0, Cluster = 2, TopDown = 3 };

enum class SCWaitMode : u32 { Default = 0, DrainAll = 2 };

// What the register allocator gives up to remove copies. Other values ask for the default.
// Mode 5 means nothing to the register allocator, which treats it as the default; the description of the
// instruction set still allocates it registers in the default's granule.
enum class SCAllocatorMode : i32 { Default = 0, FewestRegisters = 2, FewestCopies = 3, Mode5 = 5 };

// Zero leaves each choice to the compiler.
struct SCTuning {
  u32 schedulerVgprLimit;
  u32 schedulerSgprLimit;
  SCSchedulerMode schedulerMode;
  u32 vectorMemoryBurst;
  u32 scalarMemoryBurst;
  u32 ldsBurst;
  u32 vectorMemoryLimit;
  u32 scalarMemoryLimit;
  u32 ldsLimit;
  SCAllocatorMode allocatorMode;
  u32 ldsSpillDwords;  // Shared memory that a compute shader may spill registers to.
  u32 selectChainLimit;
  SCWaitMode waitMode;
  u32 inlineDepth;  // Subroutines called deeper than this stay calls, unless they are short.
};

// The client starts from a zeroed record: SCChipInfo chip{}.
struct SCChipInfo {
  u32 waveSize;
  u32 shaderEngineCount;
  u32 vgprLimit;
  u32 reservedVgprCount;  // Kept by the client, and added to the counts that the result reports.
  u32 sgprLimit;
  u32 reservedSgprCount;
  u32 userDataLimit;
  u32 firstUserDataRegister;

  SCDescriptorTableShape resourceTable;
  SCDescriptorTableShape extendedResourceTable;  // The resources past the first table's count.
  SCDescriptorTableShape samplerTable;
  SCDescriptorTableShape constantBufferTable;
  SCDescriptorTableShape uavTable;

  Flags<SCLayoutFlag> layoutFlags;
  SCHardwareStage hardwareStage;
  Flags<SCChipFlag> flags;

  // The constant buffers through which the driver passes data of its own.
  u32 userConstantsBuffer;
  u32 loopConstantsBuffer;
  u32 constantDataBuffer;
  u32 tessellationBuffer;
  u32 sampleInfoBuffer;
  u32 samplePositionBuffer;
  u32 groupCountBuffer;
  u32 integerAndBooleanBuffer;  // Holds both kinds of constant, at the two offsets (in bytes) below.
  u32 integerConstantsOffset;
  u32 booleanConstantsOffset;

  // The high halves of the addresses of tables whose pointer takes one register.
  u32 tableAddressHigh;
  u32 imageTableAddressHigh;

  SCUserDataLayout userData;
  SCUserDataLayout copyShaderUserData;
  u32 staticSamplerCount;
  const std::array<u32, 4>* staticSamplers;  // The descriptors that entries of the type StaticSampler number.

  std::array<SCExportFormat, kMaxColorTargets> exportFormats;
  SCStreamOutInfo streamOut;

  u32 outputPairCount;
  const SCOutputPair* outputPairs;
  u32 colorInterpolationSelector;

  SCCachePolicies cachePolicies;
  SCTuning tuning;

  // The client has placed every descriptor itself, one by one or by ranges.
  bool HasClientLayout() const {
    return layoutFlags.HasAny(SCLayoutFlag::ClientLayout | SCLayoutFlag::ClientRangeLayout);
  }
};

}  // namespace qor::sc
