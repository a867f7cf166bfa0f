// How the runtime loads the library, opens an adapter, asks for its capabilities and creates devices on it.
#pragma once

#include <array>

#include "common/flags.h"
#include "interface/d3d12/handles.h"
#include "interface/handles.h"
#include "interface/result.h"

namespace qor {

struct CoreLayerCallbacks;
struct DxgiCallbacks;
struct KernelCallbacks;

// The buffer's size selects the answer: see adapter_info.h.
struct QueryAdapterInfoArgs {
  void* buffer;
  u32 size;
};

struct AdapterCallbacks {
  HResult (*queryAdapterInfo)(RuntimeHandle adapter, const QueryAdapterInfoArgs*);
};

// Interface numbers have the major version in their high half.
inline constexpr u32 kD3d12Interface = 0xC0002;
inline constexpr u32 kD3d12InterfaceVersion = 0x80000;

enum class CreateDeviceFlag : u32 {
  SingleThreaded = 1 << 4,
  CompilerFlag0 = 1 << 21,
  CompilerFlag1 = 1 << 22,
  Flag31 = 1u << 31,
};
QOR_FLAGS(CreateDeviceFlag)

struct CreateDeviceArgs {
  RuntimeHandle runtimeDevice;
  u32 interfaceNumber;
  u32 interfaceVersion;
  const KernelCallbacks* kernelCallbacks;
  ddi::HDevice device;
  const CoreLayerCallbacks* coreLayerCallbacks;
  Flags<CreateDeviceFlag> flags;  // before Direct3D 12, bits 1-3 and 6-7 hold the feature level
  // Optional: how the runtime sends its own copy of the pipeline state again.
  const struct StateReplayCallbacks* stateReplayCallbacks = nullptr;
  // What a present hands to the runtime; a device without them presents nothing.
  const DxgiCallbacks* dxgiCallbacks = nullptr;
};
static_assert(offsetof(CreateDeviceArgs, device) == 24 && offsetof(CreateDeviceArgs, flags) == 40);
static_assert(offsetof(CreateDeviceArgs, stateReplayCallbacks) == 48 &&
              offsetof(CreateDeviceArgs, dxgiCallbacks) == 56);

enum class CapsType : u32 {
  TextureLayout = 1000,   // no input: TextureLayoutCaps; a u32 layout word: LayoutPatternIndices
  SwizzlePattern = 1001,  // a u32 pattern index: SwizzlePatternCaps
  Memory = 1002,          // MemoryCaps
  RowMajorLayout = 1003,  // a RowMajorLayoutQuery: RowMajorLayoutCaps
  Shader = 1004,          // ShaderCaps
  Architecture = 1005,    // a u32
  Options = 1006,         // OptionCaps
  FeatureLevel = 1007,    // a u32
  Type1008 = 1008,
  AddressBits = 1009,  // a u32
};

struct GetCapsArgs {
  CapsType type;
  const void* input;
  void* answer;
  u32 answerSize;
};
static_assert(offsetof(GetCapsArgs, answerSize) == 24);

struct TextureLayoutCaps {
  u32 layoutCount;
  u32 patternCount;
  u64 reserved;
};

struct LayoutPatternIndices {
  u32 first;
  u32 second;
};

// For each address bit, the coordinate bits whose exclusive-or gives it.
struct SwizzlePatternCaps {
  std::array<std::array<u8, 32>, 3> terms;
  u64 reserved;
};
static_assert(sizeof(SwizzlePatternCaps) == 104);

struct MemoryCaps {
  ddi::Bool unifiedMemory;
  ddi::Bool ioCoherent;
  ddi::Bool cacheCoherent;
};

struct RowMajorLayoutQuery {
  u32 reserved;
  u32 unit;  // must be 0
};

struct RowMajorLayoutCaps {
  struct Rule {
    u16 maxElementSize;
    u16 baseAlignment;
    u16 pitchAlignment;
    u16 depthPitchAlignment;
  };
  std::array<Rule, 2> rules;
  u32 flags;
};
static_assert(sizeof(RowMajorLayoutCaps) == 20);

struct ShaderCaps {
  u32 minPrecision;
  std::array<ddi::Bool, 4> features;
};

struct OptionCaps {
  u32 resourceBindingTier;
  u32 option1;
  u32 tiledResourceTier;
  std::array<u32, 4> otherOptions;
};

enum class DdiTableType : u32 { Device, CommandList, CommandQueue, Dxgi };

// The driver's own object: unlike the other handles, it is not memory that the runtime provides.
using HAdapter = ddi::Handle<struct AdapterTag>;

struct AdapterFuncs {
  size_t (*calcPrivateDeviceSize)(HAdapter, const CreateDeviceArgs*);
  HResult (*createDevice)(HAdapter, const CreateDeviceArgs*);
  HResult (*closeAdapter)(HAdapter);
  // Answers the count when `versions` is null, else the versions: the interface number above its version.
  HResult (*getSupportedVersions)(HAdapter, u32* count, u64* versions);
  HResult (*getCaps)(HAdapter, const GetCapsArgs*);
  HResult (*getOptionalTables)(HAdapter);
  // The last two are read for command-list tables only.
  HResult (*fillDdiTable)(HAdapter, DdiTableType, void* table, size_t size, u32 listType, RuntimeHandle runtimeTable);
  void (*destroyDevice)(ddi::HDevice);
};
static_assert(sizeof(AdapterFuncs) == 8 * sizeof(void*));

struct OpenAdapterArgs {
  RuntimeHandle runtimeAdapter;
  HAdapter adapter;  // out
  const AdapterCallbacks* callbacks;
  AdapterFuncs* funcs;  // filled by the driver
};
static_assert(sizeof(OpenAdapterArgs) == 32);

enum class AttachReason : u32 { ProcessDetach, ProcessAttach, ThreadAttach, ThreadDetach };

// The library's exports. The loader attaches the library before anything else is called; on a detach, `reserved` is
// null when the library is being unloaded and not null when the process is ending. DllMain answers 0 on failure.
extern "C" {
[[gnu::visibility("default")]] i32 DllMain(void* module, AttachReason reason, void* reserved);
[[gnu::visibility("default")]] HResult OpenAdapter12(OpenAdapterArgs* args);
}

}  // namespace qor
