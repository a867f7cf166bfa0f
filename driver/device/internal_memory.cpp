// The memory that the core device takes for its own purposes, and giving it back.
#include <ranges>

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/draw_helper.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/compiler_pool.h"

namespace qor {

AllocationPtr CoreDevice::AllocateGpuBuffer(u32 size, GpuBufferKind kind) {
  const SettingsBlock& settings = Settings();
  AllocationDescriptor descriptor{
      .size = AlignUp(u64{size}, 16),
      .alignment = 256,
      .flags = AllocationFlag::CpuVisible,
      .segments = UnpackSegmentList(settings.constantSegments).Without(MemorySegment::LocalInvisible),
      .usageFlags = UsageFlag::ConstantBuffer,
      .usageKind = UsageKind::Internal};
  if (kind != GpuBufferKind::Static && settings.renameInternalBuffers) {
    descriptor.flags.Set(AllocationFlag::Renamable);
    descriptor.flags.Set(AllocationFlag::RenameInChunks, descriptor.size <= settings.renameChunkSize / 2);
    descriptor.segments = descriptor.segments.Without(MemorySegment::LocalVisible);
  }
  return CreateAllocation(*memory_, descriptor);
}

std::span<ddi::Box> CoreDevice::GetScratchEntries(u32 count) {
  if (count > workBuffer_.size() && !workBuffer_.Resize(count)) return {};
  return {workBuffer_.data(), count};
}

void CoreDevice::ReleaseStaging() {
  copyHelper_->ReleaseStaging();
  if (uploadHelper_) uploadHelper_->ReleaseStaging();
}

void CoreDevice::Trim() {
  workBuffer_ = {};
  drawHelper_.reset();
  ReleaseStaging();
  // Only streams whose commands live in chunks of GPU memory have chunks to give back, the last slot first.
  for (const Owned<CmdStream>& stream : std::views::reverse(ownStreams_)) {
    const LockGuard guard(streams_.StreamLock());
    if (stream && stream->Desc().chunkSubmit) stream->Chunks().ReleaseChunks();
  }
  if (BlitClient* blits = Blits()) blits->Trim();
  compilePool_->Trim();
  memory_->ReleaseAll();
  TrimHardwareCaches();
  MarkDirty(DirtyState::Everything);
}

}  // namespace qor
