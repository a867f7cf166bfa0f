// The life of a reserved range of GPU addresses.
#include "driver/memory/allocation/reserved_allocation.h"

#include "driver/memory/backed_resource.h"
#include "driver/memory/vid_mem_manager.h"

namespace qor {

HResult ReservedGpuAllocation::Init(const AllocationDescriptor& descriptor) {
  resource_ = descriptor.owner.resource;
  requestedSize_ = descriptor.size;
  largeTiledRange_ = descriptor.flags.Has(AllocationFlag::LargeTiledRange);
  return manager_.Paging().ReserveRange(descriptor.size, range_);
}

ReservedGpuAllocation::~ReservedGpuAllocation() {
  if (range_.address == 0) return;
  WaitUntilIdle();
  manager_.Paging().FreeRange(range_);
}

// Pages may still be mapped into the range for work that was submitted, so it is given back only once that is done.
bool ReservedGpuAllocation::Release() {
  if (manager_.Deferred().DeferIfBusy(*this, false)) return false;
  WaitUntilIdle();
  return true;
}

bool ReservedGpuAllocation::IsBusy() { return !manager_.Streams().AreFencesComplete(stamps_); }

void ReservedGpuAllocation::WaitUntilIdle() { manager_.Streams().WaitForFences(stamps_); }

bool ReservedGpuAllocation::IsReferencedByOpenStream() const { return manager_.Streams().OpenStreams(stamps_) != 0; }

void ReservedGpuAllocation::FlushReferencingStreams() { manager_.Streams().FlushOpenStreams(stamps_); }

// The range has no kernel handle to list, so it claims the empty first entry of every allocation list.
bool ReservedGpuAllocation::TrackStreamReference(u32 stream, u32 stamp, u32& listIndex) {
  stamps_[stream] = stamp;
  listIndex = 0;
  return true;
}

void ReservedGpuAllocation::ReferenceBackingAllocations(SubmissionStream& stream, u32 kind, u32 flags) {
  if (resource_) resource_->ReferenceTilePool(stream, kind, flags);
}

}  // namespace qor
