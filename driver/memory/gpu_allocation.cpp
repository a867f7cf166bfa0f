// Choosing the kind of allocation that serves a request, and the operations that all kinds share.
#include "driver/memory/gpu_allocation.h"

#include "driver/memory/allocation/renamable_allocation.h"
#include "driver/memory/allocation/reserved_allocation.h"
#include "driver/memory/allocation/vid_mem_allocation.h"
#include "driver/memory/allocation/wrapped_allocation.h"
#include "driver/memory/vid_mem_manager.h"

namespace qor {
namespace {

// A failed Init leaves the object with its Owned pointer, which destroys it without calling
// Release. Only a finished allocation passes to AllocationPtr, whose deleter calls Release first.
template <typename Kind, typename Request>
AllocationPtr Make(VidMemManager& manager, const Request& request) {
  Owned<Kind> allocation = MakeOwned<Kind>(manager);
  if (!allocation || Failed(allocation->Init(request))) return nullptr;
  return AllocationPtr(allocation.release());
}

AllocationPtr MakeRenamable(VidMemManager& manager, const AllocationDescriptor& descriptor) {
  Owned<RenamableGpuAllocation> allocation = MakeOwned<RenamableGpuAllocation>(manager);
  if (!allocation || Failed(allocation->Init(descriptor))) return nullptr;
  allocation->OfferWhileQueued(IsOfferable(descriptor.owner));
  return AllocationPtr(allocation.release());
}

AllocationPtr MakeStandalone(VidMemManager& manager, const AllocationDescriptor& descriptor) {
  if (IsRecyclable(descriptor)) {
    // Take has already applied the new descriptor through TakeOver, so a recycled allocation skips
    // Init.
    if (VidMemAllocation* recycled = manager.Recycler().Take(descriptor)) return AllocationPtr(recycled);
  }
  return Make<VidMemAllocation>(manager, descriptor);
}

}  // namespace

void GpuAllocation::SwapWith(GpuAllocation& other) {
  // Nothing is exchanged when either side is of a kind without an owner.
  if (Owner() && other.Owner()) std::swap(*Owner(), *other.Owner());
}

bool ReleaseAllocation(GpuAllocation* allocation) {
  // After a false Release the memory manager holds the object and another thread may already be
  // releasing it, so it is not touched again here.
  if (!allocation || !allocation->Release()) return false;
  Delete(allocation);
  return true;
}

AllocationPtr CreateAllocation(VidMemManager& manager, const AllocationDescriptor& descriptor) {
  using enum AllocationFlag;
  // The order of the tests matters when several flags are set: a wrapped request gets a standalone
  // inner allocation even if it also carries Renamable or ReservedRange.
  if (descriptor.flags.HasAny(WrappedA | WrappedB)) {
    AllocationPtr inner = MakeStandalone(manager, descriptor);
    return AllocationPtr(inner ? New<WrappedGpuAllocation>(std::move(inner), descriptor.flags) : nullptr);
  }
  if (descriptor.flags.Has(ReservedRange)) return Make<ReservedGpuAllocation>(manager, descriptor);
  if (descriptor.flags.Has(Renamable)) return MakeRenamable(manager, descriptor);
  // The kernel gives every allocation its own addresses: there is nothing to sub-allocate from.
  if (descriptor.flags.Has(SubAllocationOnly)) return nullptr;
  return MakeStandalone(manager, descriptor);
}

AllocationPtr CreateAllocationFromInfo(VidMemManager& manager, const OpenedAllocationInfo& info) {
  return Make<VidMemAllocation>(manager, info);
}

void* MapAllocation(GpuAllocation& allocation, Flags<MapFlag> flags, RenameRecord* record) {
  using enum MapFlag;
  // Discard alone renames with OnlyIfBusy and MayWait, then maps with NoOverwrite and
  // Synchronised. Discard with DoNotWait renames with AvoidOpenBuffers and no waiting, then maps
  // with FlushOnly and DoNotWait as well.
  const bool wait = !flags.HasAny(FlushOnly | DoNotWait);
  Flags<RenameFlag> renameFlags = flags.Has(DoNotWait) ? RenameFlag::AvoidOpenBuffers : RenameFlag::OnlyIfBusy;
  renameFlags.Set(RenameFlag::MayWait, wait);
  // A kind that does not override Rename answers false, so the discard map fails for it.
  if (!allocation.Rename(record, renameFlags)) return nullptr;

  // The rename has already chosen the slice, so Map must not be asked for another.
  flags.Clear(Discard);
  flags.Set(Synchronised);
  flags.Set(NoOverwrite, !flags.Has(Transient));
  flags.Set(FlushOnly, !wait);
  return allocation.Map(flags);
}

}  // namespace qor
