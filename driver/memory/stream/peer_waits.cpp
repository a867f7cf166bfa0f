// Making a stream's buffer wait, on the GPU, for the other engines that last used its allocations.
#include "driver/memory/stream/cmd_stream.h"

namespace qor {

// The main stream gets its semaphores only when a stream appears that waits for it, which may happen on any thread.
// The streams that submit meanwhile look at them under the stream lock.
HResult CmdStream::CreateSyncObjects() {
  if (desc_.engine == EngineType::Main) return HResult::Ok;
  QOR_TRY(semaphores_.Create());
  if (!Bit<ToUnderlying(EngineType::Main)>(desc_.peerMask)) return HResult::Ok;
  const LockGuard sync(device_.SyncLock());
  const LockGuard streams(device_.Streams().StreamLock());
  return device_.Stream(EngineType::Main)->semaphores_.Create();
}

void CmdStream::NotePeerFences(const GpuAllocation& allocation) {
  for (u32 peer : SetBits(desc_.peerMask)) {
    const u32 stamp = allocation.GetStreamStamp(peer);
    if (desc_.fenceIds.IsLater(stamp, peerFences_[peer])) peerFences_[peer] = stamp;
  }
}

void CmdStream::WaitForPeers() {
  for (u32 index : SetBits(desc_.peerMask)) {
    const u32 fenceId = std::exchange(peerFences_[index], 0);
    CmdStream* peer = device_.Stream(EngineType(index));
    if (!peer || peer->IsFenceComplete(fenceId)) continue;
    bool unsignalled = false;
    if (SyncObject* semaphore = peer->GetSyncObjectForFence(fenceId, unsignalled)) {
      (void)Context().Wait({&semaphore, 1});
    } else if (unsignalled) {
      // Nothing on the GPU tells when that buffer is done, so the CPU waits before this one is submitted.
      (void)peer->WaitForFence(fenceId);
    }
  }
}

// A stream that is submitting is itself waiting for the one that asks, and must not be waited for in turn.
SyncObject* CmdStream::GetSyncObjectForFence(u32 fenceId, bool& unsignalled) {
  if (!semaphores_.Exists() || busyCount_.load() != 0) return nullptr;
  if (fenceId == OpenFenceId()) {
    FlushAlways(FlushReason::PeerWaits);
  } else if (semaphores_.SignalsOnDemand()) {
    Flush(FlushReason::PeerWaits);
  }
  return semaphores_.TakeSignal(Context(), fenceId, unsignalled);
}

}  // namespace qor
