#include "driver/blit/core/blit_library.h"

#include <atomic>

#include "driver/blit/core/blit_device.h"

namespace qor {
namespace {

constinit std::atomic<decltype(BlitCallbacks::allocate)> allocateCallback;
constinit std::atomic<decltype(BlitCallbacks::free)> freeCallback;

// The others may be missing; what needs one of them fails without it.
bool HasRequiredCallbacks(const BlitCallbacks& c) {
  return c.allocate && c.free && c.createGpuMemory && c.releaseGpuMemory && c.map && c.unmap && c.reserveSpace &&
         c.referenceAllocation && c.commitDwords && c.getRemainingDwords;
}

}  // namespace

// Before the first library is created there is nowhere to take memory from, and nothing to give back.
void* LibraryAllocate(size_t size) {
  const auto allocate = allocateCallback.load();
  return allocate ? allocate(size) : nullptr;
}

void LibraryFree(void* block) {
  if (const auto free = freeCallback.load()) free(block);
}

BlitResult CreateBlitLibrary(const BlitLibraryCreateInfo& info, BlitLibraryCreateOutput& output) {
  output = {};
  if (!info.client || !HasRequiredCallbacks(info.callbacks)) return BlitResult::Failed;
  allocateCallback = info.callbacks.allocate;
  freeCallback = info.callbacks.free;
  BlitDevice* const device = BlitDevice::Create(info);
  if (!device) return BlitResult::Failed;
  output = {device, device->ReportedWords()};
  return BlitResult::Ok;
}

}  // namespace qor
