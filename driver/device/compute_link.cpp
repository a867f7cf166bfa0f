#include "driver/device/compute_link.h"

#include <bit>

#include "driver/device/core_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

constexpr u32 kManyQueues = 0xFFFFFF;
constexpr u32 kComputeMemoryBytes = 4096;
constexpr Flags<MapFlag> kComputeMapFlags = MapFlag::NoOverwrite | MapFlag::FlushOnly;

HsaInterface& LinkOf(void* context) { return *static_cast<HsaInterface*>(context); }

}  // namespace

HsaInterface* CoreDevice::GetComputeLink(HResult& result) {
  result = HResult::Ok;
  if (HsaInterface* link = publishedComputeLink_.load(std::memory_order_acquire)) return link;
  const LockGuard guard(computeLinkLock_);
  if (!computeLink_) {
    computeLink_ = HsaInterface::Create(*this, result);
    if (!computeLink_) return nullptr;
    const ComputeLibraryInfo& library = Device().GetAdapter().Chip().computeLibrary;
    computeParameters_ = {
        .queueInfo = library.queueInfo, .addressBase = library.gpuAddressBase, .extra = library.extraParameters};
    publishedComputeLink_.store(computeLink_.get(), std::memory_order_release);
  }
  return computeLink_.get();
}

u32 ComputeQueueIndex(u32 queueMask) {
  if (queueMask == 0) return 0;
  return std::has_single_bit(queueMask) ? u32(std::countr_zero(queueMask)) : kManyQueues;
}

// The library may still run work of its own after its interface is gone, so it is never unloaded.
HsaInterface::~HsaInterface() {
  if (library_.handle && library_.destroy) library_.destroy(library_.handle);
  while (Batch* batch = pending_.Pop()) Delete(batch);
  module_.Keep();
}

Owned<HsaInterface> HsaInterface::Create(CoreDevice& device, HResult& result) {
  Owned<HsaInterface> link = MakeOwned<HsaInterface>(device);
  result = link ? link->Load() : HResult::OutOfMemory;
  if (Failed(result)) link.reset();
  return link;
}

HResult HsaInterface::Load() {
  if (!module_.Load(kComputeLibrary)) return HResult::Fail;
  auto* create = module_.Find<ComputeCreateInterface>(kComputeCreateInterfaceExport);
  if (!create) return HResult::NoInterface;

  const DdiDevice& ddi = device_.Device();
  const KernelCallbacks& kernel = ddi.Kernel();
  const ComputeCreateRecord record{.context = this,
                                   .device = ddi.RuntimeDevice(),
                                   .adapter = ddi.GetAdapter().RuntimeAdapter(),
                                   .createContext = kernel.createContext,
                                   .destroyContext = kernel.destroyContext,
                                   .render = kernel.render,
                                   .escape = kernel.escape,
                                   .selectQueue = SelectQueue,
                                   .allocate = Allocate,
                                   .free = Free};
  ComputeInterface library{};
  if (create(&record, &library) != 0) return HResult::NoInterface;
  library_ = library;
  return HResult::Ok;
}

HResult HsaInterface::Submit(std::span<const KernelHandle> allocations) {
  const LockGuard guard(lock_);
  Batch* batch = New<Batch>();
  if (!batch) return HResult::Fail;
  if (!batch->second.Resize(allocations.size()) || !pending_.Push(batch)) {
    Delete(batch);
    return HResult::Fail;
  }
  std::ranges::copy(allocations, batch->second.data());

  if (CmdStream* stream = device_.Stream(EngineType::Main)) stream->Flush(FlushReason::ComputeLibrary);
  const ComputeSubmitRecord record{.handle = 0,
                                   .firstCount = u32(batch->first.size()),
                                   .first = batch->first.data(),
                                   .secondCount = u32(batch->second.size()),
                                   .second = batch->second.data()};
  if (library_.submit(library_.handle, &record) == 0) return HResult::Ok;
  Unqueue(batch);
  Delete(batch);
  return HResult::Fail;
}

// The batch came last, so the others go round once and end up as they were. Each push has the room its pop made.
void HsaInterface::Unqueue(Batch* batch) {
  for (Batch* head = pending_.Pop(); head && head != batch; head = pending_.Pop()) (void)pending_.Push(head);
}

HResult HsaInterface::Wait() {
  const LockGuard guard(lock_);
  const u32 answer = library_.wait(library_.handle);
  while (Batch* batch = pending_.Pop()) Delete(batch);
  return answer == 0 ? HResult::Ok : HResult::Fail;
}

u32 HsaInterface::SelectQueue(void* context, ComputeQueueSelection* out) {
  HsaInterface& link = LinkOf(context);
  const u32 mask = link.device_.Device().GetAdapter().Chip().computeLibrary.queueMask;
  *out = {.queueIndex = ComputeQueueIndex(mask),
          .queueCount = 1,
          .reserved8 = 0,
          .scratch = link.queueScratch_.data(),
          .scratchSize = u32(link.queueScratch_.size()),
          .reserved28 = 0};
  return 0;
}

// The argument is not a size the library can rely on: every piece of memory has the same size.
u32 HsaInterface::Allocate(void* context, u64 /*argument*/, ComputeAllocation* out) {
  HsaInterface& link = LinkOf(context);
  ComputeMemory* memory = link.AllocateMemory();
  if (!memory) return 1;
  const u64 aperture = link.device_.Device().GetAdapter().Chip().computeLibraryAperture;
  *out = {.kernelHandle = memory->allocation->GetKernelHandle(), .apertureHigh = u32(aperture >> 32), .memory = memory};
  return 0;
}

ComputeMemory* HsaInterface::AllocateMemory() {
  ComputeMemory* memory = New<ComputeMemory>();
  if (!memory) return nullptr;
  const AllocationDescriptor descriptor{.size = kComputeMemoryBytes,
                                        .alignment = kComputeMemoryBytes,
                                        .flags = AllocationFlag::CpuVisible | AllocationFlag::Flag12,
                                        .segments = {MemorySegment::SystemCached, MemorySegment::LocalVisible},
                                        .usageFlags = UsageFlag::Flag22,
                                        .usageKind = UsageKind::Kind1};
  AllocationPtr allocation = CreateAllocation(device_.Memory(), descriptor);
  if (!allocation) {
    Delete(memory);
    return nullptr;
  }
  memory->size = allocation->GetSize();
  memory->cpuAddress = allocation->Map(kComputeMapFlags);
  memory->allocation = allocation.release();
  return memory;
}

u32 HsaInterface::Free(void* /*context*/, ComputeAllocation* allocation) {
  ComputeMemory* memory = allocation->memory;
  memory->allocation->Unmap();
  ReleaseAllocation(memory->allocation);
  Delete(memory);
  return 0;
}

}  // namespace qor
