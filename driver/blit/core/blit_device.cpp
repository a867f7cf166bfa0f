// The life of the blit library's device, and its use of the client's callbacks.
#include "driver/blit/core/blit_device.h"

#include <utility>

#include "driver/blit/core/aux_surface_views.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "interface/result.h"

namespace qor {
namespace {

// Of a reference's flags: the next one is for the high half of its address.
constexpr u32 kHighPartFollows = 1 << 11;
constexpr u32 kPollInterval = 10;

Flags<BlitOption> UsableOptions(const BlitLibraryCreateInfo& info) {
  const BlitCallbacks& c = info.callbacks;
  const bool canLock =
      info.options.Has(BlitOption::GpuMemoryAllowed) && c.createLock && c.destroyLock && c.enterLock && c.leaveLock;
  return canLock ? info.options : info.options.Without(BlitOption::Locking);
}

}  // namespace

const YuvToRgb kYuvToRgb{{FloatFromBits(0xBD808081), FloatFromBits(0xBF008080), FloatFromBits(0xBF008080), 0},
                         {{{FloatFromBits(0x3F950A85), 0, FloatFromBits(0x3FCC4A9E), 0},
                           {FloatFromBits(0x3F950A85), FloatFromBits(0xBEC894FA), FloatFromBits(0xBF501EAD), 0},
                           {FloatFromBits(0x3F950A85), FloatFromBits(0x40011A50), 0, 0}}}};

BlitDevice* BlitDevice::Create(const BlitLibraryCreateInfo& info) {
  const std::optional<BlitChip> chip = ClassifyChip(info.gpus[0].family, info.gpus[0].revision);
  if (info.gpuFamily != kServedGpuFamily || !chip) return nullptr;
  BlitDevice* device = LibraryNew<BlitDevice>(info, *chip);
  if (!device) return nullptr;
  if (device->InitHardwareLayer() != BlitResult::Ok) {
    device->Release();
    return nullptr;
  }
  return device;
}

BlitDevice::BlitDevice(const BlitLibraryCreateInfo& info, const BlitChip& chip)
    : client_(*info.client),
      callbacks_(info.callbacks),
      options_(UsableOptions(info)),
      gpuCount_(std::max(info.gpuCount, 1u)),
      gpus_(info.gpus),
      shadowMask_(info.shadowMask),
      chip_(chip),
      packets_{.oldPacketSet = !chip.isLater,
               .lacksNewPacketSet = !chip.isLater,
               .writeBackCache = chip.isNewest,
               .pollInterval = kPollInterval},
      formats_(info.missingChannelsAreOne),
      tiling_(info, chip),
      samplePatterns_(info),
      gpuMemoryAllowed_(options_.Has(BlitOption::GpuMemoryAllowed)) {}

BlitResult BlitDevice::InitHardwareLayer() {
  constexpr u32 kFenceAlignment = 256;
  // Data embedded in a stream is addressed from the stream's base.
  if (tiling_.Count() == 0 || !callbacks_.getBufferBase) return BlitResult::Failed;
  // Only a client that uploads the shaders itself can put them on each of several linked GPUs.
  if (gpuCount_ > 1 && !Has(BlitOption::DeferredShaderUpload)) return BlitResult::NotSupported;
  hardwareReady_ = true;
  shaders_ = LibraryNew<BlitShaderRegistry>(*this);
  if (!shaders_) return BlitResult::OutOfMemory;
  // Without the lock that it was asked for, two engines could place one shader at once.
  if (Has(BlitOption::Locking) && !shaders_->IsLocked()) return BlitResult::OutOfMemory;
  // A client that uploads through an engine places the shaders itself, once it has a stream.
  if (!Has(BlitOption::DeferredShaderUpload)) QOR_TRY(shaders_->UploadAll());
  constexpr Flags<BlitMemoryFlag> kFenceFlags{BlitMemoryFlag::LinkedGpus, BlitMemoryFlag::Bit2, BlitMemoryFlag::Bit3};
  return CreateGpuMemory({sizeof(u32), kFenceAlignment, kFenceFlags}, fence_);
}

BlitResult BlitDevice::UploadShaders(BlitEngineContext& engine) const {
  if (!Has(BlitOption::DeferredShaderUpload)) return BlitResult::Failed;
  return shaders_->UploadAllThroughEngine(engine);
}

void BlitDevice::Release() {
  gpuMemoryAllowed_ = true;
  (void)ReleaseFence();
  LibraryDelete(std::exchange(shaders_, nullptr));
  LibraryDelete(this);
}

BlitResult BlitDevice::ReleaseFence() {
  if (!fence_.allocation) return BlitResult::Ok;
  if (!callbacks_.releaseGpuMemory) return BlitResult::Failed;
  return ReleaseGpuMemory(fence_);
}

// The shaders, the fence and the command window serve every operation while the device lives, and the hardware layer
// keeps no cache besides: there is nothing to release. The engines' auxiliary surfaces are their client's to release.
BlitResult BlitDevice::Trim() { return BlitResult::Ok; }

BlitEngineContext* BlitDevice::CreateEngineContext(CmdStream* stream, CmdStream* dmaStream) {
  return LibraryNew<BlitEngineContext>(*this, stream, dmaStream);
}

BlitAuxSurfaceCache* BlitDevice::CreateAuxSurfaceCache() const { return LibraryNew<BlitAuxSurfaceViews>(*this); }

BlitOperation BlitDevice::NewOperation(BlitEngineContext& engine, BlitKind kind) const {
  BlitOperation op{engine, kind};
  op.flags.Set(BlitFlag::SkipStartSync | BlitFlag::SkipEndSync, Has(BlitOption::TrackStates));
  return op;
}

BlitResult BlitDevice::CreateGpuMemory(const BlitMemoryRequest& request, BlitMemory& memory) const {
  if (!gpuMemoryAllowed_) return BlitResult::GpuMemoryNotAllowed;
  QOR_TRY(callbacks_.createGpuMemory(client_, request, memory));
  if (request.alignment == 0 || memory.address % request.alignment == 0) return BlitResult::Ok;
  QOR_TRY(ReleaseGpuMemory(memory));
  return BlitResult::Failed;
}

BlitResult BlitDevice::ReleaseGpuMemory(BlitMemory& memory) const {
  if (!memory.allocation) return BlitResult::Ok;
  if (!gpuMemoryAllowed_) return BlitResult::GpuMemoryNotAllowed;
  // The handle is the client's from here on, whatever it answers.
  const BlitResult result = callbacks_.releaseGpuMemory(client_, *memory.allocation);
  memory = {};
  return result;
}

void BlitDevice::NotifyUsages(CmdStream& stream, const BlitUsageList& usages) const {
  if (TracksStates() && !usages.Usages().empty()) callbacks_.stateTransition(client_, stream, usages.Usages());
}

void BlitDevice::NotifyResources(const BlitOperation& op, CmdStream& stream, BlitUsageKind read,
                                 BlitUsageKind write) const {
  if (!TracksStates()) return;
  BlitUsageList usages;
  if (!op.sources.empty()) usages.Add(op.Source(), op.Source().memory.allocation, read);
  usages.Add(op.Target(), op.Target().memory.allocation, write);
  NotifyUsages(stream, usages);
}

void BlitDevice::ReferenceAllocation(CmdStream& stream, const BlitWideReference& reference) const {
  const auto [allocation, address] = reference.memory;
  const u32 flags = reference.flags & ~kHighPartFollows;
  if (!Has(BlitOption::SeparateHighPatch)) {
    callbacks_.referenceAllocation(stream, {allocation, address, reference.lowKind, reference.lowDword, flags});
  } else if (callbacks_.referenceWide) {
    BlitWideReference wide = reference;
    wide.flags = flags;
    callbacks_.referenceWide(stream, wide);
  } else {
    callbacks_.referenceAllocation(
        stream, {allocation, address, reference.lowKind, reference.lowDword, flags | kHighPartFollows});
    callbacks_.referenceAllocation(stream,
                                   {allocation, High32(address), reference.highKind, reference.highDword, flags});
  }
}

BlitResult BlitDevice::ReserveCommandSpace(CmdStream& stream, u32 dwords, u32 patchEntries) const {
  if (window_) return BlitResult::WindowTooSmall;
  QOR_TRY(callbacks_.reserveSpace(stream, dwords, patchEntries));
  return callbacks_.getRemainingDwords(stream) >= dwords ? BlitResult::Ok : BlitResult::Failed;
}

std::span<u32> BlitDevice::AllocateCommandSpace(CmdStream& stream, u32 dwords) {
  if (!window_) return callbacks_.commitDwords(stream, dwords);
  if (dwords > window_->size()) return {};
  const std::span<u32> space = window_->first(dwords);
  window_ = window_->subspan(dwords);
  return space;
}

}  // namespace qor
