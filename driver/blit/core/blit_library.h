// The way into the blit library, and the callbacks through which alone it reaches the driver.
#pragma once

#include <span>

#include "driver/blit/core/blit_types.h"
#include "interface/adapter_info.h"

namespace qor {

class BlitDevice;
class BlitClient;
class Lock;
class SurfaceAddressing;
enum class ReferenceKind : u32;
namespace sc {
struct SCShaderResult;
struct SCUserRegEntry;
}  // namespace sc

enum class BlitOption : u32 {
  SeparateHighPatch = 1 << 0,  // the high half of an address has a patch location of its own
  GpuMemoryAllowed = 1 << 2,   // without it the library, whose fence lives in GPU memory, cannot be made
  ClearStateDefaults = 1 << 7,
  // A colour target's mark (BlitSurfaceFlag::Marked) decides whether a draw takes the masked raster configuration,
  // and a draw pass asks for one patch entry less.
  MarkedRasterOverride = 1 << 8,
  KeepCounters = 1 << 10,
  KeepStatistics = 1 << 11,
  PerPixelSamplePatterns = 1 << 12,
  DeferredShaderUpload = 1 << 14,
  Locking = 1 << 15,
  TrackStates = 1 << 16,  // the client is told of each use of a subresource, and does the synchronising
  // The library records for compute engines: its cache actions take their acquire form, and it draws nothing.
  ComputeEngines = 1 << 17,
  // The exports of a pixel shader patched in place are written from the library's copy of their variants, on every
  // bind, in place of the command processor's copy when the code carries other formats.
  CpuExportPatches = 1 << 18,
  CountDraws = 1 << 19,  // the client is told how many draws each pass wrote
  // The library builds a colour target's compression control word itself, instead of taking the surface's.
  BuildsCompressionControl = 1 << 20,
  HierDepthBufferClears = 1 << 21,
};
QOR_FLAGS(BlitOption)

struct BlitMemoryRequest {
  u32 size;
  u32 alignment;
  Flags<BlitMemoryFlag> flags{};
};

// An address in the packet that is about to be committed.
struct BlitReference {
  GpuAllocation* allocation;
  u64 value;  // as the packet holds it
  ReferenceKind kind;
  u32 dword;  // the header is 0
  u32 flags = 0;
  u32 access = 0;  // the low bits of the patch entry's slot: which source, say, the location serves
};

// The same, with both halves of the address.
struct BlitWideReference {
  BlitMemory memory;
  ReferenceKind lowKind;
  u32 lowDword;
  ReferenceKind highKind;
  u32 highDword;
  u32 flags = 0;
};

enum class BlitUsageKind : u32 {
  ColorTarget = 0,
  DepthTarget = 1,
  Texture = 2,
  ComputeSource = 3,
  ComputeDestination = 4,
  PrefetcherRead = 5,
  PrefetcherWrite = 6,
  MoverRead = 7,
  MoverWrite = 8,
  CopyEngineRead = 9,
  CopyEngineWrite = 10,
  ExpandedTarget = 11,
  ResolvedTarget = 12,
  DecompressedTarget = 13,
};

struct BlitUsage {
  TrackedSubresource* subresource;
  GpuAllocation* allocation;  // the surface's, or its metadata's
  BlitUsageKind kind;
  u32 index = 0;  // of the target or source
};
// The most that one operation lists.
inline constexpr u32 kMaxBlitUsages = 32;

// One of the library's programs, compiled for the GPU by the client. The library provides the records; the client
// allocates the code as the library's allocate callback does, and the library frees it.
struct BlitCompiledProgram {
  static constexpr u32 kUserDataCapacity = 16;

  sc::SCShaderResult* result = nullptr;
  sc::SCUserRegEntry* userData = nullptr;  // kUserDataCapacity entries, for the compiler's layout of the user data
  u32* code = nullptr;
  u32 codeBytes = 0;
  // Of a pixel program, the export format that the code's export to each colour target carries, 4 bits each.
  u32 exportFormats = 0;
};

struct BlitCallbacks {
  // Without any of these there is no library.
  void* (*allocate)(size_t size) = nullptr;
  void (*free)(void* block) = nullptr;
  BlitResult (*createGpuMemory)(BlitClient&, const BlitMemoryRequest&, BlitMemory& memory) = nullptr;
  BlitResult (*releaseGpuMemory)(BlitClient&, GpuAllocation&) = nullptr;
  void* (*map)(BlitClient&, BlitMemory) = nullptr;
  void (*unmap)(BlitClient&, GpuAllocation&) = nullptr;
  BlitResult (*reserveSpace)(CmdStream&, u32 dwords, u32 patchEntries) = nullptr;
  void (*referenceAllocation)(CmdStream&, const BlitReference&) = nullptr;
  std::span<u32> (*commitDwords)(CmdStream&, u32 dwords) = nullptr;  // empty when there is no room
  u32 (*getRemainingDwords)(CmdStream&) = nullptr;
  const u32* (*getBufferBase)(CmdStream&) = nullptr;

  void (*referenceWide)(CmdStream&, const BlitWideReference&) = nullptr;
  void (*beginCompute)(CmdStream&, bool compute) = nullptr;
  void (*stateTransition)(BlitClient&, CmdStream&, std::span<const BlitUsage>) = nullptr;
  Lock* (*createLock)() = nullptr;
  void (*destroyLock)(Lock*) = nullptr;
  void (*enterLock)(Lock&) = nullptr;
  void (*leaveLock)(Lock&) = nullptr;
  // The draws of the pass just written, for the client's own count.
  void (*countDraws)(BlitClient&, u32 draws) = nullptr;
  // Reserves as reserveSpace does for operations that ask for it; bit 0 of `answer` says that the operation need not
  // ask again.
  BlitResult (*reserveSpaceAlternate)(CmdStream&, u32 dwords, u32 patchEntries, u32& answer) = nullptr;
  // Of a QORIL program. Without it the library has no shaders, and the draw and compute paths refuse their work.
  BlitResult (*compileProgram)(BlitClient&, std::span<const u32> il, BlitCompiledProgram& out) = nullptr;
};

struct BlitGpuConfig {
  ChipFamily family{};
  u32 revision = 0;
  // The hierarchical depth of a surface of more than 0x80000 units of this many pixels is loaded ahead only in part;
  // 0: none is loaded ahead.
  u32 preloadUnitSize = 0;
  // The client's choices for compressed depth that the samplers read: bit 0 gives four samples the sample code of
  // eight, bit 1 loads none of its hierarchical depth ahead.
  u32 depthCompression = 0;
  u32 pipeCount = 0;
  u32 addressConfig = 0;
  std::array<u32, 4> activeUnitMasks{};
  std::array<u32, 2> rasterConfig{};  // the second only on chips with a macro-mode table
};

inline constexpr u32 kMaxBlitSamples = 32;

// The library copies what it keeps of it, but for the addressing library.
struct BlitLibraryCreateInfo {
  BlitClient* client = nullptr;
  BlitCallbacks callbacks;
  Flags<BlitOption> options;
  u32 gpuFamily = 0;
  u32 gpuCount = 0;  // 0 counts as 1
  std::array<BlitGpuConfig, kMaxGpuNodes> gpus{};
  bool missingChannelsAreOne = false;
  u32 shadowMask = 0;  // the registers that a dispatch has shadowed; 0: it loads them, as a draw does
  std::span<const u32> tileModes;
  std::span<const u32> macroTileModes;  // empty on chips without them
  const SurfaceAddressing* addressing = nullptr;
  // By sample count, less one. An empty one leaves the built-in pattern.
  std::array<std::span<const BlitSamplePosition>, kMaxBlitSamples> samplePatterns{};
};

struct BlitLibraryCreateOutput {
  BlitDevice* device = nullptr;  // BlitDevice::Release ends it
  BlitReportedWords reported{};
};

// The output is cleared first; its device is null on failure.
BlitResult CreateBlitLibrary(const BlitLibraryCreateInfo& info, BlitLibraryCreateOutput& output);

}  // namespace qor
