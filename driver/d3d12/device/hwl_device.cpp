/*
 * Gathers what the objects of one GPU share and puts that GPU's node mask on the memory they
 * allocate through it. The constructor derives the settings and packet forms; Init then makes the
 * compile client, the palette block and the list blocks, in that order. The GPU description, chip
 * configuration and memory manager are held by reference, so they must outlive the device.
 */
#include "driver/d3d12/device/hwl_device.h"

#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"

namespace qor {

HwlZuDevice::HwlZuDevice(const HwlZuGpuInfo& gpu, const ChipConfig& chip, VidMemManager& memoryManager)
    : gpu_(gpu),
      chip_(chip),
      memoryManager_(memoryManager),
      settings_(HwlZuSettings::Read(gpu, chip)),
      packets_(PacketFormatOf(gpu, chip)) {}

HwlZuDevice::~HwlZuDevice() = default;

Status HwlZuDevice::Init() {
  const sc::SCOptimizationLevel level =
      gpu_.registry ? CompilerConfig::DeveloperLevel(*gpu_.registry) : sc::SCOptimizationLevel::O2;
  CompilerConfig config = CompilerConfig::For(gpu_.chip, settings_, level);
  if (gpu_.registry) QOR_TRY(config.ReadDeveloperSettings(*gpu_.registry));
  compileClient_ = MakeOwned<HwlZuCompileClient>(config);
  if (!compileClient_) return Status::OutOfMemory;
  QOR_TRY(compileClient_->Init());

  QOR_TRY(AllocateOwnBlock(paletteBlock_, {.size = BorderColorPalette::kByteSize,
                                           .alignment = 256,
                                           .segments = kOwnBlockSegments,
                                           .cpuVisible = true,
                                           .priorityClass = PriorityClass::Maximum}));
  // Made last: its Init receives this device with the compile client and the palette block already
  // in place.
  listBlocks_ = MakeOwned<SharedListBlocks>();
  return listBlocks_ ? listBlocks_->Init(*this) : Status::OutOfMemory;
}

Status HwlZuDevice::AllocateOwnBlock(OwnedGpuBlock& block, HwlMemoryRequest request) const {
  request.nodeMask = gpu_.NodeMask();
  // The block keeps the address of callbacks_, so the callbacks must not be replaced while blocks
  // live. The device's own blocks are declared after that member and so are destroyed before it.
  return block.Allocate(callbacks_, request);
}

pm4::PacketFormat PacketFormatOf(const HwlZuGpuInfo& gpu, const ChipConfig& chip) {
  return {.oldPacketSet = chip.Has(ChipTrait::OldPacketSet),
          .lacksNewPacketSet = !chip.Has(ChipTrait::NewPacketSet),
          .writeBackCache = chip.Has(ChipTrait::WriteBackCache),
          .microcodeVersion = gpu.microcodeVersion,
          .maxCoherencySize = gpu.maxGpuAddress};
}

// The old words are freed before the new request, so their contents are gone even when it fails.
u32* ReallocateWords(u32* words, u32 count) {
  DriverFree(words);
  return count != 0 ? static_cast<u32*>(DriverAlloc(size_t{count} * sizeof(u32))) : nullptr;
}

u32 HwlZuDevice::EngineMode() const {
  constexpr u32 kBestForChip = ~0u;
  constexpr u32 kFinest = 3;
  if (!Has(ChipTrait::WriteBackCache) || chip_.engineCount < 2 || settings_.Tessellation() != TessellationMode::Offchip)
    return 0;
  const bool hasFinest = gpu_.chip.family == ChipFamily::F130 && gpu_.chip.revision >= 60 && gpu_.chip.revision <= 79;
  // The ~0 setting gives 3 on revisions 60 to 79 of F130 and 0 elsewhere. A setting of 3 is
  // lowered to 2 on other chips; the remaining values pass unchanged.
  if (settings_.engineMode == kBestForChip) return hasFinest ? kFinest : 0;
  return settings_.engineMode == kFinest && !hasFinest ? kFinest - 1 : settings_.engineMode;
}

Status HwlZuDevice::Allocate(GpuMemory& memory, GpuMemoryRequest request) const {
  request.creationNodeMask = request.visibleNodeMask = gpu_.NodeMask();
  return AllocateGpuMemory(memoryManager_, request, memory);
}

}  // namespace qor
