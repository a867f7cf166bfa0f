#include "driver/blit/core/blit_library.h"

#include <atomic>

#include "driver/blit/core/blit_device.h"

namespace qor {
namespace {

constinit std::atomic<decltype(BlitCallbacks::allocate)> allocateCallback;
constinit std::atomic<decltype(BlitCallbacks::free)> freeCallback;

bool HasRequiredCallbacks(const BlitCallbacks& c) {
  return c.allocate && c.free && c.createGpuMemory && c.releaseGpuMemory && c.map && c.unmap && c.reserveSpace &&
         c.referenceAllocation && c.commitDwords && c.getRemainingDwords && c.getBufferBase;
}

}  // namespace

void* LibraryAllocate(size_t size) { return allocateCallback.load()(size); }
void LibraryFree(void* block) { freeCallback.load()(block); }

BlitResult CreateBlitLibrary(const BlitLibraryCreateInfo& info, BlitDevice*& device) {
  device = nullptr;
  if (!info.client || !HasRequiredCallbacks(info.callbacks)) return BlitResult::Failed;
  allocateCallback = info.callbacks.allocate;
  freeCallback = info.callbacks.free;
  device = BlitDevice::Create(info);
  return device ? BlitResult::Ok : BlitResult::Failed;
}

}  // namespace qor
