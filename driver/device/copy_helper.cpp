/*
 * Gives each engine stream its staging buffer and sizes it from the settings. The main stream's
 * buffer does not rename, so when full it waits for the GPU; those of the upload streams take
 * fresh memory instead.
 */
#include "driver/device/copy_helper.h"

#include "driver/device/core_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

void TextureCopyHelper::AddStaging(EngineType engine, u32 size, u32 minimumTail, bool renames) {
  // Stored first, because the buffer is built from this entry. A setting of 0x4000 bytes is raised
  // to 0x10000.
  staging_[ToUnderlying(engine)] = {std::max(size, StagingDesc::kSmallestSize), minimumTail, renames};
  buffers_[ToUnderlying(engine)] = MakeOwned<StagingBuffer>(device_, *staging_[ToUnderlying(engine)]);
}

void TextureCopyHelper::ReleaseStaging() {
  for (const Owned<StagingBuffer>& buffer : buffers_) {
    // Streams that were given no staging have a null entry.
    if (buffer) buffer->Release();
  }
}

StreamCopyHelper::StreamCopyHelper(CoreDevice& device) : TextureCopyHelper(device) {
  AddStaging(EngineType::Main, device.Settings().graphicsStagingBytes, device.Settings().graphicsStagingMinTail, false);
}

EngineCopyHelper::EngineCopyHelper(CoreDevice& device) : TextureCopyHelper(device) {
  const SettingsBlock& settings = device.Settings();
  for (EngineType engine : {EngineType::Upload, EngineType::UploadCopy}) {
    // Looks the stream up now, so a stream created later gets no buffer here.
    if (device.Stream(engine)) AddStaging(engine, settings.copyStagingBytes, settings.copyStagingMinTail, true);
  }
}

HResult EngineCopyHelper::Init() { return device_.Blits()->CreateSecondEngineContext(); }

// Covers four bytes either way: one dword, or four single bytes without the Dwords flag.
bool EngineCopyHelper::FillFirstWord(GpuAllocation& allocation, Flags<FillFlag> flags) {
  const LockGuard guard(device_.Streams().StreamLock());
  // The count is in the fill's own unit.
  const u32 count = flags.Has(FillFlag::Dwords) ? 1 : sizeof(u32);
  return device_.Blits()->FillMemory(allocation, 0, 0, count, flags, BlitPath::MemoryMover, BlitEngineSlot::Upload);
}

}  // namespace qor
