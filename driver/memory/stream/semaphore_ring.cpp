/*
 * Gives each submission a slot, its fence id modulo the ring size, whose semaphore other engines
 * can wait for. BeforeSubmit drains what the slot's last user left over, AfterSubmit signals it
 * anew, and TakeSignal hands those signals out one by one.
 */
#include "driver/memory/stream/semaphore_ring.h"

#include "driver/memory/stream_set.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

std::array<SyncObject*, kStreamCount> Repeated(SyncObject* semaphore) {
  std::array<SyncObject*, kStreamCount> list;
  list.fill(semaphore);
  return list;
}

}  // namespace

SemaphoreRing::~SemaphoreRing() { Destroy(); }

HResult SemaphoreRing::Create() {
  if (Exists()) return HResult::Ok;
  if (!slots_.Resize(desc_.semaphoreRingSize)) return HResult::OutOfMemory;
  for (Slot& slot : slots_) {
    slot.semaphore = device_.CreateSyncObject(desc_.waiterCount);
    if (slot.semaphore && device_.SyncObjects().PushBack(slot.semaphore)) continue;
    // Cleared as it is destroyed, so that the Destroy below does not do it twice.
    device_.DestroySyncObject(std::exchange(slot.semaphore, nullptr));
    Destroy();
    return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

void SemaphoreRing::Destroy() {
  for (const Slot& slot : slots_) device_.DestroySyncObject(slot.semaphore);
  slots_.Clear();
}

void SemaphoreRing::BeforeSubmit(const KernelContext& context, u32 fenceId) {
  if (!Exists()) return;
  Slot& slot = SlotOf(fenceId);
  const u32 left = std::exchange(slot.signals, 0);
  // With 3 signals given and 1 taken, this waits twice. The temporary array lives until the call
  // returns.
  if (left != 0) (void)context.Wait({Repeated(slot.semaphore).data(), left});
}

void SemaphoreRing::AfterSubmit(const KernelContext& context, u32 fenceId) {
  if (!Exists() || SignalsOnDemand()) return;
  Slot& slot = SlotOf(fenceId);
  // A failed signal leaves the older fence in place, from which TakeSignal sees that this buffer
  // signalled nothing.
  if (Succeeded(context.Signal({Repeated(slot.semaphore).data(), desc_.waiterCount}))) {
    slot.signals = desc_.waiterCount;
    slot.signalledFence = fenceId;
  }
}

// A later buffer's signal serves as well: it follows the one asked for on the same engine.
SyncObject* SemaphoreRing::TakeSignal(const KernelContext& context, u32 fenceId, bool& unsignalled) {
  Slot& slot = SlotOf(fenceId);
  if (SignalsOnDemand()) return Succeeded(context.Signal({&slot.semaphore, 1})) ? slot.semaphore : nullptr;
  // The signed difference survives wrap-around: fence 2 still counts as later than 0xFFFFFFFE, by
  // 4.
  unsignalled = !slot.signalledFence || i32(fenceId - *slot.signalledFence) > 0;
  if (unsignalled || slot.signals == 0) return nullptr;
  --slot.signals;
  return slot.semaphore;
}

}  // namespace qor
