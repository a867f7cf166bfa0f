// Lets a stream of the copy engine write to linear system-memory surfaces, in step with the main stream.
#pragma once

#include "driver/services/lock.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;
class Resource;
struct SyncObject;

// Its semaphores are destroyed with the DDI device, unless their owners do that earlier.
class SyncObjectMode {
 public:
  explicit SyncObjectMode(CoreDevice& device) : device_(device) {}

  // After a failure the mode is still off, and the next call tries again.
  void Enable();
  bool IsOn() const { return semaphore_ != nullptr; }

  // Whether a copy to `destination` can use the mode. It then makes the source subresource's semaphore if need be.
  bool EnsureResourceSyncObject(const Resource& destination, SyncObject*& sourceSemaphore);
  // The copy stream goes on only after all that the main stream holds.
  HResult SyncCopyAfterMain();
  // Signals the end of a resource's copy. The main stream waits for the one before, so that it stays one copy ahead.
  void SignalCopied(SyncObject& semaphore);
  bool HasSignalled() const { return lastSignalled_ != nullptr; }
  // Before a subresource's semaphore is destroyed.
  void Forget(const SyncObject& semaphore) {
    if (lastSignalled_ == &semaphore) lastSignalled_ = nullptr;
  }

 private:
  SyncObject* CreateSemaphore();

  CoreDevice& device_;
  Lock lock_;
  SyncObject* semaphore_ = nullptr;
  SyncObject* lastSignalled_ = nullptr;
};

}  // namespace qor
