// What the kernel-mode driver tells about an adapter: a header, then one record for each GPU node.
//
// The size of the driver's buffer selects the answer: the header alone, the header with an AdapterCapsBlock for each
// node, or the header with an AdapterChipBlock for each node. Bytes named `opaque` mean nothing to this driver.
#pragma once

#include <array>

#include "common/flags.h"
#include "common/types.h"

namespace qor {

inline constexpr u32 kMaxGpuNodes = 4;

// The one GPU family that the hardware layer serves.
inline constexpr u32 kServedGpuFamily = 10;

enum class ChipFamily : u32 { F110 = 110, F120 = 120, F125 = 125, F130 = 130, F135 = 135 };

// A chip as the kernel-mode driver names it. The driver carries a chip in this form alone; the numberings of the
// compiler and of the libraries beside the driver are made from it where they are handed over.
struct ChipId {
  ChipFamily family{};
  u32 revision = 0;

  constexpr bool operator==(const ChipId&) const = default;
};

// A 64-bit field that is only four-byte aligned.
class PackedU64 {
 public:
  constexpr PackedU64(u64 value = 0) : low_(u32(value)), high_(u32(value >> 32)) {}
  constexpr operator u64() const { return u64{high_} << 32 | low_; }

 private:
  u32 low_;
  u32 high_;
};

struct AdapterInfoHeader {
  u8 opaque0[8];
  u32 nodeCount;  // 0 counts as 1
  u8 opaque12[2388];
};
static_assert(sizeof(AdapterInfoHeader) == 2400);

enum class MemoryCap : u32 {
  Segment3 = 1 << 7,  // allocations may name memory segment 3
  Bit8 = 1 << 8,
  StagingReadsInSegment3 = 1 << 11,
};
QOR_FLAGS(MemoryCap)

enum class AdapterCap : u32 {
  Fences = 1 << 0,        // without it every fence counts as complete
  KernelEvents = 1 << 1,  // events can be registered and polled through escapes
  Restricted = 1 << 4,
  DisplayEscapes = 1 << 5,  // the capability, output-mode and display-synchronisation escapes
  VirtualAddressing = 1 << 7,
  Bit9 = 1 << 9,
  ClocksInChipBlock = 1 << 10,
  Stereo = 1 << 11,
  InternalFormatCodes = 1 << 17,
  SecondCopyEngine = 1 << 18,
};
QOR_FLAGS(AdapterCap)

struct AdapterCapsBlock {
  u8 opaque0[16];
  Flags<MemoryCap> memoryCaps;
  u8 opaque20[40];
  u32 gpuFamily;
  u8 opaque64[12];
  u32 fallbackMemorySize;  // bytes; stands in when the chip block gives no sizes
  u8 opaque80[12];
  u16 engineClock10kHz;
  u16 memoryClock10kHz;
  u8 opaque96[136];
  char registryPath[268];  // of the adapter's key
  Flags<AdapterCap> caps;
  u8 opaque504[16];
  u32 microcodeVersion;
  u8 opaque524[4];
  u32 word528;
  u8 opaque532[60];
  u32 renderBackendCount;
  u32 pipeCount;
  u32 renderBackendMask;
  u8 opaque604[4];
};
static_assert(sizeof(AdapterCapsBlock) == 608);
static_assert(offsetof(AdapterCapsBlock, memoryCaps) == 16);
static_assert(offsetof(AdapterCapsBlock, gpuFamily) == 60);
static_assert(offsetof(AdapterCapsBlock, fallbackMemorySize) == 76);
static_assert(offsetof(AdapterCapsBlock, engineClock10kHz) == 92);
static_assert(offsetof(AdapterCapsBlock, registryPath) == 232);
static_assert(offsetof(AdapterCapsBlock, caps) == 500);
static_assert(offsetof(AdapterCapsBlock, microcodeVersion) == 520);
static_assert(offsetof(AdapterCapsBlock, word528) == 528);
static_assert(offsetof(AdapterCapsBlock, renderBackendCount) == 592);

// Register values and unit masks of the chip as the kernel-mode driver configured it. A mask's index is
// 2 * engine + array on family 110 and the engine on later families.
struct ChipRegisters {
  u32 memoryBankConfig;  // bits 0-1 the bank-count code, bit 2 the rank-count code
  u32 addressConfig;
  u32 rasterConfig;
  u32 backendDisables;
  std::array<u32, 32> tileModes;
  u8 opaque144[4];
  u32 constantRamSize;  // bytes
  u8 opaque152[16];
  std::array<u32, 4> activeUnitMasks;
  u8 opaque184[4];
  u32 counterMemorySize;  // the on-chip memory for append counters; family 110 only
  u32 counterMemoryBase;
  u8 opaque196[16];
  std::array<u32, 16> macroTileModes;
  u32 rasterConfig1;
  std::array<u32, 4> alwaysOnUnitMasks;
  u32 threadTraceMask;
  u8 opaque300[28];
  u32 engineCount;  // these two give the render backends of a restricted adapter
  u32 backendsPerEngine;
  u8 opaque336[40];
  u32 deviceQueryValue;  // handed unchanged to whoever asks the device
};
static_assert(offsetof(ChipRegisters, constantRamSize) == 148);
static_assert(offsetof(ChipRegisters, activeUnitMasks) == 168);
static_assert(offsetof(ChipRegisters, counterMemorySize) == 188);
static_assert(offsetof(ChipRegisters, macroTileModes) == 212);
static_assert(offsetof(ChipRegisters, alwaysOnUnitMasks) == 280);
static_assert(offsetof(ChipRegisters, engineCount) == 328);
static_assert(offsetof(ChipRegisters, deviceQueryValue) == 376);

// How an engine wants its command chunks aligned, in bytes. Both 0: it takes no chunked submission.
struct ChunkAlignment {
  u32 start;
  u32 length;
};

struct ComputeLibraryInfo {
  u32 mode;  // 0 off, 1 on
  std::array<u32, 4> queueInfo;
  PackedU64 gpuAddressBase;
  std::array<u32, 2> extraParameters;
  u32 addressFlags;  // bit 0: GPU addresses are already in the library's space
  u32 queueMask;
};

enum class PrivateDataCap : u32 { Extended = 1 << 3 };

struct AdapterChipBlock {
  // Indices of engineOrdinals and of ChunkAlignmentOf.
  static constexpr u32 kGraphicsEngine = 0;
  static constexpr u32 kCopyEngine = 4;
  static constexpr u32 kComputeEngine = 5;
  static constexpr u32 kLowestWord500ThatListsPrimaries = 128;

  u8 opaque0[1544];
  u32 linkedGpuCount;
  u8 opaque1548[452];
  // Submissions of Direct3D 12 command lists name the allocations that can be displayed only when this is above
  // kLowestWord500ThatListsPrimaries. What else it says is the kernel-mode driver's.
  u32 word500;
  u8 opaque2004[52];
  std::array<u32, 32> engineOrdinals;
  u32 minPitchAlignment;  // elements; 0 counts as 1
  u8 opaque2188[372];
  u32 deviceId;
  ChipFamily family;
  u32 revision;
  u8 opaque2572[8];
  PackedU64 visibleMemorySize;
  PackedU64 invisibleMemorySize;
  u32 timestampFrequency;  // hertz; 0 when unknown
  u16 engineClockMHz;
  u16 memoryClockMHz;
  u8 opaque2604[468];
  ChipRegisters registers;
  u8 opaque3452[7300];
  u32 residencyModel;  // 1: the driver makes allocations resident and maps their addresses itself
  u32 pagingLevel;     // at least 1: the node has a paging queue
  u8 opaque10760[8];
  u64 maxGpuAddress;
  u8 opaque10776[532];
  std::array<ChunkAlignment, 9> lowChunkAlignments;
  u8 opaque11380[4];
  std::array<ChunkAlignment, 8> highChunkAlignments;
  u64 computeLibraryAperture;
  u8 opaque11456[320];
  Flags<PrivateDataCap> privateDataCaps;
  u8 opaque11780[36];
  ComputeLibraryInfo computeLibrary;
  u8 opaque11860[1628];
  u32 profilerFlags;  // bit 0: counters are sampled without the clock override
  u8 opaque13492[1356];

  constexpr ChipId Id() const { return {family, revision}; }

  // Zeros for an engine that the record has no entry for.
  constexpr ChunkAlignment ChunkAlignmentOf(u32 engine) const {
    if (engine < lowChunkAlignments.size()) return lowChunkAlignments[engine];
    const size_t high = engine - lowChunkAlignments.size();
    return high < highChunkAlignments.size() ? highChunkAlignments[high] : ChunkAlignment{};
  }
};
static_assert(sizeof(AdapterChipBlock) == 14848);
static_assert(offsetof(AdapterChipBlock, linkedGpuCount) == 1544);
static_assert(offsetof(AdapterChipBlock, word500) == 2000);
static_assert(offsetof(AdapterChipBlock, engineOrdinals) == 2056);
static_assert(offsetof(AdapterChipBlock, deviceId) == 2560);
static_assert(offsetof(AdapterChipBlock, visibleMemorySize) == 2580);
static_assert(offsetof(AdapterChipBlock, registers) == 3072);
static_assert(offsetof(AdapterChipBlock, residencyModel) == 10752);
static_assert(offsetof(AdapterChipBlock, maxGpuAddress) == 10768);
static_assert(offsetof(AdapterChipBlock, lowChunkAlignments) == 11308);
static_assert(offsetof(AdapterChipBlock, computeLibraryAperture) == 11448);
static_assert(offsetof(AdapterChipBlock, privateDataCaps) == 11776);
static_assert(offsetof(AdapterChipBlock, computeLibrary) == 11816);
static_assert(offsetof(AdapterChipBlock, profilerFlags) == 13488);

// The bytes of memory on the node's board.
constexpr u64 LocalMemorySize(const AdapterCapsBlock& caps, const AdapterChipBlock& chip) {
  const u64 size = chip.visibleMemorySize + chip.invisibleMemorySize;
  return size != 0 ? size : caps.fallbackMemorySize;
}

}  // namespace qor
