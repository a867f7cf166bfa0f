// First-fit allocation over a sorted array of free ranges.
#include "driver/memory/suballocator/range_heap.h"

#include "common/bits.h"
#include "interface/result.h"

namespace qor {

// Works once: a heap that already has a range refuses another. The push comes first, so that its
// failure leaves the heap uninitialised.
RangeStatus RangeHeap::Init(AddressRange range, u32 granularity) {
  if (range.size == 0 || !std::has_single_bit(granularity) || range_.size != 0) return RangeStatus::Invalid;
  if (!free_.PushBack(range)) return RangeStatus::Failed;
  range_ = range;
  granularity_ = granularity;
  freeBytes_ = range.size;
  return RangeStatus::Ok;
}

// Aligning can push a candidate past the end of its free range. In 0x1800 to 0x3000 with alignment
// 0x1000, a size of 0x1000 fits at 0x2000, but 0x1800 does not, and the search goes on. The size
// isn't widened here, so the caller passes whole granules, as Free will widen them.
RangeStatus RangeHeap::AllocateFirstFit(u64 size, u64 alignment, AddressRange& result) {
  if (size == 0 || !std::has_single_bit(alignment)) return RangeStatus::Invalid;
  for (size_t i = 0; i < free_.size(); ++i) {
    const AddressRange candidate{AlignUp(free_[i].base, alignment), size};
    if (!free_[i].Contains(candidate)) continue;
    QOR_TRY(Carve(i, candidate));
    result = candidate;
    return RangeStatus::Ok;
  }
  return RangeStatus::NoRoom;
}

RangeStatus RangeHeap::AllocateAt(AddressRange wanted, AddressRange& result) {
  if (wanted.size == 0 || wanted.End() < wanted.base) return RangeStatus::Invalid;
  if (free_.empty()) return RangeStatus::NoRoom;
  // With a granularity of 0x1000, 0x900 bytes wanted at 0x1800 take 0x1000 to 0x3000, and the
  // result is 0x1800 bytes at 0x1800. Free widens that back to the same granules.
  const AddressRange taken = Widen(wanted);
  const size_t next = FirstAbove(taken.base);
  // Free ranges are sorted and disjoint, so just the last one that begins at or below the address
  // can hold it.
  if (next == 0 || !free_[next - 1].Contains(taken)) return RangeStatus::NotFree;
  QOR_TRY(Carve(next - 1, taken));
  result = {wanted.base, taken.End() - wanted.base};
  return RangeStatus::Ok;
}

RangeStatus RangeHeap::Free(AddressRange range) {
  if (range.size == 0 || !range_.Contains(range)) return RangeStatus::Invalid;
  const AddressRange freed = Widen(range);
  const size_t index = FirstAbove(freed.base);
  AddressRange* before = index > 0 ? &free_[index - 1] : nullptr;
  AddressRange* after = index < free_.size() ? &free_[index] : nullptr;
  // An overlap with a free neighbour means that some of the range is already free.
  if ((before && before->End() > freed.base) || (after && after->base < freed.End())) return RangeStatus::Invalid;

  // Merging keeps free ranges from touching. Between free ranges 0 to 0x1000 and 0x2000 to 0x3000,
  // freeing the gap leaves a single one, 0 to 0x3000.
  const bool joinsAfter = after && after->base == freed.End();
  if (before && before->End() == freed.base) {
    before->size += freed.size + (joinsAfter ? after->size : 0);
    if (joinsAfter) free_.Erase(index);
  } else if (joinsAfter) {
    *after = {freed.base, freed.size + after->size};
  } else if (!free_.Insert(index, freed)) {
    return RangeStatus::Failed;
  }
  freeBytes_ += freed.size;
  // An allocation can be freed in parts, so frees may outnumber allocations; the count stops at 0
  // instead of wrapping.
  if (allocationCount_ > 0) --allocationCount_;
  return RangeStatus::Ok;
}

AddressRange RangeHeap::Widen(AddressRange range) const {
  const u64 base = AlignDown(range.base, granularity_);
  return {base, AlignUp(range.End(), granularity_) - base};
}

size_t RangeHeap::FirstAbove(u64 address) const {
  return size_t(std::ranges::upper_bound(free_, address, {}, &AddressRange::base) - free_.begin());
}

RangeStatus RangeHeap::Carve(size_t index, AddressRange taken) {
  const AddressRange before{free_[index].base, taken.base - free_[index].base};
  const AddressRange after{taken.End(), free_[index].End() - taken.End()};
  // Only a cut from the middle needs a new entry. It is inserted before anything else changes, so
  // a failure leaves the heap as it was.
  if (before.size != 0 && after.size != 0 && !free_.Insert(index + 1, after)) return RangeStatus::NoRoom;
  free_[index] = before.size != 0 ? before : after;
  if (free_[index].size == 0) free_.Erase(index);
  freeBytes_ -= taken.size;
  ++allocationCount_;
  return RangeStatus::Ok;
}

}  // namespace qor
