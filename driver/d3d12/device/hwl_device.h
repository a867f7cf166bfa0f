// What the Direct3D 12 objects of one GPU share: its description, its settings and its own blocks of memory.
#pragma once

#include "driver/d3d12/device/border_color_palette.h"
#include "driver/d3d12/device/gpu_memory_callbacks.h"
#include "driver/d3d12/device/gpu_settings.h"
#include "driver/formats/chip_config.h"
#include "driver/formats/gpu_info.h"
#include "driver/pm4/dword_writer.h"
#include "driver/services/heap.h"

namespace qor {

class HwlZuCompileClient;
struct SharedListBlocks;

// Operations of the device that answer what they are given, or the address of the dword after the one given.
constexpr u64 PassThroughA(u64 value) { return value; }
constexpr u64 PassThroughB(u64 value) { return value; }
constexpr GpuAddress AddressPlusFour(GpuAddress address) { return address + sizeof(u32); }

// Frees `words` and gives `count` zeros in their place, or null for none (or when memory runs out).
[[nodiscard]] u32* ReallocateWords(u32* words, u32 count);

// The packet forms of a GPU: the copy engine's newer ones only where the chip has the newer packet set.
pm4::PacketFormat PacketFormatOf(const HwlZuGpuInfo& gpu, const ChipConfig& chip);

// Where the device's own blocks that the CPU writes are placed.
inline constexpr u32 kOwnBlockSegments =
    PackSegmentList({MemorySegment::SystemCached, MemorySegment::LocalVisible, MemorySegment::LocalInvisible});

// Nothing but the palette changes after Init. The device's own blocks come through the callbacks, which are set
// before Init.
class HwlZuDevice {
 public:
  HwlZuDevice(const HwlZuGpuInfo& gpu, const ChipConfig& chip, VidMemManager& memoryManager);
  ~HwlZuDevice();

  Status Init();

  const HwlZuGpuInfo& GpuInfo() const { return gpu_; }
  const ChipConfig& Chip() const { return chip_; }
  bool Has(ChipTrait trait) const { return chip_.Has(trait); }
  const HwlZuSettings& Settings() const { return settings_; }
  const pm4::PacketFormat& Packets() const { return packets_; }
  // How tessellation work is spread over the shader engines.
  u32 EngineMode() const;
  // The room in a list that binding one colour target takes, and binding the depth target, with the flush that some
  // chips need after it.
  static constexpr u32 RenderTargetBindDwords() { return 33; }
  u32 DepthStencilBindDwords() const { return settings_.depthTargetWorkaround != 0 ? 50 : 45; }

  void SetCallbacks(const GpuMemoryCallbacks& callbacks) { callbacks_ = callbacks; }
  const GpuMemoryCallbacks& Callbacks() const { return callbacks_; }
  // One of the device's own blocks, on this GPU.
  Status AllocateOwnBlock(OwnedGpuBlock& block, HwlMemoryRequest request) const;

  VidMemManager& MemoryManager() const { return memoryManager_; }
  // Allocates on this GPU, whatever node masks the request has.
  Status Allocate(GpuMemory& memory, GpuMemoryRequest request) const;

  HwlZuCompileClient& CompileClient() { return *compileClient_; }
  BorderColorPalette& Palette() { return palette_; }
  // Until Init has made them, no graphics or compute list can begin.
  bool HasListBlocks() const { return listBlocks_ != nullptr; }
  const SharedListBlocks& ListBlocks() const { return *listBlocks_; }

 private:
  const HwlZuGpuInfo& gpu_;
  const ChipConfig& chip_;
  VidMemManager& memoryManager_;
  const HwlZuSettings settings_;
  const pm4::PacketFormat packets_;
  GpuMemoryCallbacks callbacks_;
  Owned<HwlZuCompileClient> compileClient_;
  OwnedGpuBlock paletteBlock_;
  BorderColorPalette palette_{paletteBlock_};
  Owned<SharedListBlocks> listBlocks_;
};

}  // namespace qor
