// Allocation, tracking and commitment in the address-range sub-allocator.
#include "driver/memory/suballocator/gpu_sub_allocator.h"

#include "common/bits.h"
#include "driver/services/heap.h"
#include "interface/result.h"

namespace qor {
namespace {

// A range that straddles two blocks lies in neither, and gives null like one outside the
// reservation.
AddressReservation::Block* BlockHolding(AddressReservation& reservation, AddressRange range) {
  if (!reservation.range.Contains(range)) return nullptr;
  auto* block = std::ranges::find_if(reservation.blocks, [&](const auto& each) { return each.range.Contains(range); });
  return block != reservation.blocks.end() ? block : nullptr;
}

}  // namespace

// Finds a place, commits the pages under it, then attaches the tracking bits, all under the lock.
// If a page can't be committed the range goes back to its heap, and the result stays empty.
RangeStatus GpuSubAllocator::Allocate(const SubAllocationRequest& request, SubAllocation& result) {
  result = {};
  if (request.size == 0) return RangeStatus::Invalid;
  const LockGuard guard(lock_);
  RangeHeap& heap = request.heap ? *request.heap : defaultHeap_;
  AddressRange range;
  RangeStatus status = Place(request, heap, range);
  if (status == RangeStatus::Ok) {
    status = CommitPages(range);
    if (status != RangeStatus::Ok) (void)heap.Free(range);
  }
  if (status != RangeStatus::Ok) {
    // A granular request reports its failures as GranularFailed, even for lack of room; just a
    // misaligned address keeps its own status.
    return request.granular && status != RangeStatus::Misaligned ? RangeStatus::GranularFailed : status;
  }
  const u32 bits = TrackingBitsFor(request.trackingBits);
  result = {range, &heap, bits != 0 ? New<RangeTracking>(bits) : nullptr};
  return RangeStatus::Ok;
}

// A fixed address of 0 means that any place will do, and then the alignment must be a power of
// two. With a granularity of 0x10000, a granular request for 0x12000 bytes takes 0x20000, aligned
// to at least 0x10000.
RangeStatus GpuSubAllocator::Place(const SubAllocationRequest& request, RangeHeap& heap, AddressRange& range) const {
  const u64 unit = request.granular ? config_.granularity : kGpuPageSize;
  if (request.fixedAddress == 0) {
    if (!std::has_single_bit(request.alignment)) return RangeStatus::Invalid;
    return heap.AllocateFirstFit(AlignUp(request.size, unit), std::max<u64>(request.alignment, unit), range);
  }
  // Passed on unrounded, because the heap widens fixed ranges to its own granularity.
  if (!request.granular) return heap.AllocateAt({request.fixedAddress, request.size}, range);
  if (request.fixedAddress % unit != 0) return RangeStatus::Misaligned;
  return heap.AllocateAt({request.fixedAddress, AlignUp(request.size, unit)}, range);
}

// Backs each page that the range touches. With pages of 0x1000 and the table at 0x100000, the
// range of 0x1000 bytes at 0x101800 covers pages 1 and 2. Taking 1 from the end keeps a range that
// stops on a page boundary out of the next page.
RangeStatus GpuSubAllocator::CommitPages(AddressRange range) {
  const u64 first = (range.base - config_.pageTableBase) / config_.pageSize;
  const u64 last = (range.End() - 1 - config_.pageTableBase) / config_.pageSize;
  // A range below the table's base has wrapped in the subtractions above, so this must come before
  // either index is used.
  if (range.base < config_.pageTableBase || last >= config_.maxPages) return RangeStatus::CommitFailed;
  if (last >= pageTable_.size() && !pageTable_.Resize(last + 1)) return RangeStatus::Failed;
  for (u64 page = first; page <= last; ++page) {
    // An entry of 0 means not committed. Entries are not cleared when ranges are freed, so a later
    // range on the same page reuses its commitment. If a page fails, those before it keep their
    // entries.
    if (pageTable_[page] == 0) pageTable_[page] = client_.CommitPage(config_.pageTableBase + page * config_.pageSize);
    if (pageTable_[page] == 0) return RangeStatus::CommitFailed;
  }
  return RangeStatus::Ok;
}

// In mode 3, a request that names no bits gets the lowest three, 0b111.
u32 GpuSubAllocator::TrackingBitsFor(u32 requested) const {
  if (config_.trackingMode == 1) return 0;
  return requested != 0 ? requested : LowMask(config_.trackingMode);
}

// With shared tracking, the caller lets go of its own bits, and the range is freed with the last
// of them. From 0b011, freeing 0b001 leaves 0b010 and the range in use; freeing 0b010 then gives
// it back. The caller's copies still hold the tracking pointer after that, and must not be freed
// again.
RangeStatus GpuSubAllocator::Free(const SubAllocation& allocation, u32 trackingBits) {
  const bool shared = config_.trackingMode >= 2;
  if (config_.tracksBlocks || !allocation.heap) return RangeStatus::Invalid;
  if (shared && (trackingBits == 0 || trackingBits > LowMask(config_.trackingMode))) return RangeStatus::Invalid;

  const LockGuard guard(lock_);
  RangeTracking* tracking = allocation.tracking;
  if (shared && tracking && (tracking->bits & ~trackingBits) != 0) {
    tracking->bits &= ~trackingBits;
    return RangeStatus::Ok;
  }
  // The heap comes first: if it refuses the range, the tracking and its remaining bits survive.
  QOR_TRY(allocation.heap->Free(allocation.range));
  Delete(tracking);
  return RangeStatus::Ok;
}

RangeStatus GpuSubAllocator::FreeList(Vector<SubAllocation>& allocations) {
  if (!config_.tracksBlocks || config_.trackingMode >= 2) return RangeStatus::Invalid;
  const LockGuard guard(lock_);
  RangeStatus status = RangeStatus::Ok;
  for (const SubAllocation& allocation : allocations) {
    // The tracking is deleted even when the heap refuses the range, since the list that refers to
    // it is about to be emptied.
    if (!allocation.heap || allocation.heap->Free(allocation.range) != RangeStatus::Ok) status = RangeStatus::Invalid;
    Delete(allocation.tracking);
  }
  allocations.Clear();
  return status;
}

RangeStatus GpuSubAllocator::FindBlock(const AddressReservation& reservation, KernelHandle handle, u32& value) {
  const LockGuard guard(lock_);
  const auto* block = std::ranges::find(reservation.blocks, handle, &AddressReservation::Block::handle);
  if (block == reservation.blocks.end()) return RangeStatus::Invalid;
  value = block->value;
  return RangeStatus::Ok;
}

// Records the range and has the client commit the block once the ranges fill it. For a block of
// 0x10000 bytes, the first commit of 0x8000 is just noted, and the second one reaches the client.
RangeStatus GpuSubAllocator::CommitRange(AddressReservation& reservation, AddressRange range) {
  const LockGuard guard(lock_);
  AddressReservation::Block* block = BlockHolding(reservation, range);
  if (!block) return RangeStatus::Invalid;
  const auto overlaps = [&](AddressRange commit) { return commit.base < range.End() && range.base < commit.End(); };
  // Overlaps are refused so that each byte is counted once; otherwise the sum could reach the
  // block's size with gaps left. Ranges that merely touch pass.
  if (std::ranges::any_of(block->commits, overlaps) || !block->commits.PushBack(range)) return RangeStatus::Failed;

  block->committedBytes += range.size;
  if (block->committedBytes < block->range.size || block->committed) return RangeStatus::Ok;
  block->committed = client_.CommitBlock(block->handle);
  return block->committed ? RangeStatus::Ok : RangeStatus::Failed;
}

// The range must equal a recorded one; part of a commit is not accepted.
RangeStatus GpuSubAllocator::DecommitRange(AddressReservation& reservation, AddressRange range) {
  const LockGuard guard(lock_);
  AddressReservation::Block* block = BlockHolding(reservation, range);
  const AddressRange* commit = block ? std::ranges::find(block->commits, range) : nullptr;
  if (!block || commit == block->commits.end()) return RangeStatus::Invalid;

  block->commits.Erase(size_t(commit - block->commits.begin()));
  block->committedBytes -= range.size;
  // The first range to leave a committed block decommits the whole of it, and CommitRange commits
  // it again when it is full. If the client refuses, the block stays marked as committed, and the
  // next decommit tries again.
  if (block->committed) block->committed = !client_.DecommitBlock(block->handle);
  return block->committed ? RangeStatus::Failed : RangeStatus::Ok;
}

}  // namespace qor
