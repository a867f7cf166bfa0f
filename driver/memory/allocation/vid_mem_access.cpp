// Sharing a kernel allocation between the CPU, the command streams and the kernel: maps, fences and offers.
#include <cstring>

#include "driver/memory/allocation/vid_mem_allocation.h"
#include "driver/memory/vid_mem_manager.h"

namespace qor {

// Stream use is kept as one stamp per stream in stamps_, written as streams reference the
// allocation. The busy test, the wait and the flush pass these stamps to the stream set. Map
// synchronises through them before it locks the memory, and an offer uses them to find a stream
// that is still open and can carry the new priority itself.
bool VidMemAllocation::IsBusy() { return !manager_.Streams().AreFencesComplete(stamps_); }

// The paging fence comes from MakeResident, so the stamps alone do not cover it and it needs a
// wait of its own.
void VidMemAllocation::WaitUntilIdle() {
  manager_.Streams().WaitForFences(stamps_);
  manager_.Paging().WaitOnCpu(Node(), pagingFence_);
}

bool VidMemAllocation::IsReferencedByOpenStream() const { return manager_.Streams().OpenStreams(stamps_) != 0; }

void VidMemAllocation::FlushReferencingStreams() { manager_.Streams().FlushOpenStreams(stamps_); }

bool VidMemAllocation::TrackStreamReference(u32 stream, u32 stamp, u32& listIndex) {
  // An equal stamp means that the stream's current list already holds the allocation, and the
  // caller gets the index stored then. Otherwise listIndex is an input: a call with index 5 and a
  // new stamp stores 5 and returns false, and the next call with that stamp hands back 5 and
  // returns true.
  if (stamps_[stream] == stamp) {
    listIndex = listIndices_[stream];
    return true;
  }
  stamps_[stream] = stamp;
  listIndices_[stream] = listIndex;
  return false;
}

// One allocation of the kernel's has no fresh memory to give a discard: the caller gets the memory that it has, mapped
// and waited for as any other map of it, so that what the GPU still reads is not written over.
void* VidMemAllocation::Map(Flags<MapFlag> flags) {
  flags.Clear(MapFlag::Discard);
  if (!flags.Has(MapFlag::NoOverwrite)) EndPersistentMapping();
  if (cpuAddress_) return cpuAddress_;

  // One segment outside local memory is enough to skip synchronising. An empty segment list, as an
  // opened allocation has, counts as all local, so its maps still synchronise.
  const bool unsynchronised = flags.Has(MapFlag::NoOverwrite) && !std::ranges::all_of(descriptor_.segments, IsLocal);
  if (!unsynchronised && !SynchroniseForMap(flags)) return nullptr;

  LockArgs args{handle_, 0, nullptr};
  if (Failed(manager_.Kernel().Call(&KernelCallbacks::lock, args))) return nullptr;
  // A persistent mapping makes Unmap return early, and later NoOverwrite maps get the same pointer
  // without a kernel call. A map without NoOverwrite ends it first and so synchronises again.
  persistent_ =
      (unsynchronised || descriptor_.linkedValue) && !flags.HasAny(MapFlag::Transient | MapFlag::NeverPersistent);
  return cpuAddress_ = args.data;
}

bool VidMemAllocation::SynchroniseForMap(Flags<MapFlag> flags) {
  if (flags.Has(MapFlag::Synchronised)) return true;
  if (flags.Has(MapFlag::DoNotWait)) return flags.Has(MapFlag::IgnoreOpenStreams) || !IsReferencedByOpenStream();
  if (flags.Has(MapFlag::FlushOnly)) {
    FlushReferencingStreams();
  } else {
    WaitUntilIdle();
  }
  return true;
}

void VidMemAllocation::Unmap() {
  if (!cpuAddress_ || persistent_ || descriptor_.systemMemory) return;
  const UnlockArgs args{handle_};
  (void)manager_.Kernel().Call(&KernelCallbacks::unlock, args);
  cpuAddress_ = nullptr;
}

void VidMemAllocation::EndPersistentMapping() {
  // The flag has to be cleared before the call, because Unmap leaves a persistent mapping alone.
  if (std::exchange(persistent_, false)) Unmap();
}

bool VidMemAllocation::CopyFromMapped(std::span<u32> dwords, u32 dwordOffset) const {
  // The end of the read may touch the end of the allocation: with 64 bytes, 4 dwords from offset
  // 12 end at byte 64 and are copied, while 5 would end at 68 and are refused.
  if (!cpuAddress_ || (dwordOffset + dwords.size()) * sizeof(u32) > allocatedSize_) return false;
  std::memcpy(dwords.data(), static_cast<const u32*>(cpuAddress_) + dwordOffset, dwords.size_bytes());
  return true;
}

bool VidMemAllocation::MarkOfferInStreams(OfferPriority priority) {
  EndPersistentMapping();
  const bool wholeResource = descriptor_.flags.Has(AllocationFlag::RuntimeResource);
  if (std::exchange(offered_, true) && !wholeResource) return false;

  const u32 open = manager_.Streams().OpenStreams(stamps_);
  // With exactly one open stream, the priority can be set on the allocation's entry in that
  // stream's list. False then tells the caller that no kernel call is needed.
  if (std::has_single_bit(open) && !wholeResource) {
    const u32 stream = Log2(open);
    if (manager_.Streams().Get(stream)->SetOfferPriority(listIndices_[stream], priority)) return false;
  }
  FlushReferencingStreams();
  return true;
}

bool VidMemAllocation::UnmarkOfferInStreams() {
  // The exchange clears offered_ on either path. An allocation released as a whole resource goes
  // on even if it was not marked.
  if (!std::exchange(offered_, false) && !descriptor_.flags.Has(AllocationFlag::RuntimeResource)) return false;
  const u32 open = manager_.Streams().OpenStreams(stamps_);
  const u32 stream = Log2(open);
  return open == 0 || !manager_.Streams().Get(stream)->SetOfferPriority(listIndices_[stream], OfferPriority::None);
}

void VidMemAllocation::Offer(OfferPriority priority) {
  if (!MarkOfferInStreams(priority)) return;
  const OfferAllocationsArgs args{nullptr, &handle_, 1, priority};
  (void)manager_.Kernel().Call(&KernelCallbacks::offerAllocations, args);
}

bool VidMemAllocation::Reclaim() {
  if (!UnmarkOfferInStreams()) return false;
  u32 discarded = 0;
  ReclaimAllocationsArgs args{nullptr, &handle_, &discarded, 1, 0};
  (void)manager_.Kernel().Call(&KernelCallbacks::reclaimAllocations, args);
  // True means that the kernel threw the content away and the owner must fill the memory again.
  return discarded != 0;
}

}  // namespace qor
