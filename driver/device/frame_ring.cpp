// Pacing of presents by the fences of the frames before.
#include "driver/device/core_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

void CoreDevice::WaitForFrame(u32 ringEntry) {
  StreamStamps fenceIds{};
  fenceIds[ToUnderlying(EngineType::Main)] = frameRing_[ringEntry];
  WaitForFencesTimed(fenceIds, true);
}

// Waiting for the entry k back from the next one to write; k = 0 and k = 3 name the oldest, about to be overwritten.
void CoreDevice::WaitForRecentFrame(u32 framesBack) {
  WaitForFrame((frameRingIndex_ + kFrameRingSize - std::min(framesBack, kFrameRingSize)) % kFrameRingSize);
}

void CoreDevice::WaitFrameForSync() {
  if (displaySync_.TakeSuspension()) return;
  WaitForFrame(frameRingIndex_);
}

void CoreDevice::AdvanceFrameRing() {
  if (displaySync_.IsOn()) {
    WaitFrameForSync();
  } else if (Settings().frameLatency != 0) {
    WaitForRecentFrame(Settings().frameLatency);
  }
  frameRing_[frameRingIndex_] = MainStream().OpenFenceId() - 1;
  frameRingIndex_ = (frameRingIndex_ + 1) % kFrameRingSize;
}

}  // namespace qor
