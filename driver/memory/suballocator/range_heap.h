// Hands out parts of one range of addresses.
#pragma once

#include "driver/services/containers/vector.h"

namespace qor {

enum class [[nodiscard]] RangeStatus : u32{
    Ok = 0,
    Failed = 1,  // also: no memory for the bookkeeping
    Invalid = 2, NotFree = 3, GranularFailed = 4, Misaligned = 5, NoRoom = 8, CommitFailed = 9,
};

struct AddressRange {
  constexpr u64 End() const { return base + size; }
  constexpr bool Contains(AddressRange other) const {
    return other.base >= base && other.size <= size && other.base - base <= size - other.size;
  }
  constexpr bool operator==(const AddressRange&) const = default;

  u64 base = 0;
  u64 size = 0;
};

// An operation that fails changes nothing.
class RangeHeap {
 public:
  // The granularity is a power of two. Fixed and freed ranges are widened to it.
  RangeStatus Init(AddressRange range, u32 granularity);

  // At the lowest address that fits.
  RangeStatus AllocateFirstFit(u64 size, u64 alignment, AddressRange& result);
  // The result begins at the wanted address and ends where its last granule does.
  RangeStatus AllocateAt(AddressRange wanted, AddressRange& result);
  RangeStatus Free(AddressRange range);

  u64 FreeBytes() const { return freeBytes_; }
  u32 AllocationCount() const { return allocationCount_; }
  // In ascending order; they never touch.
  std::span<const AddressRange> FreeRanges() const { return free_; }

 private:
  AddressRange Widen(AddressRange range) const;
  // The index of the first free range that begins above the address.
  size_t FirstAbove(u64 address) const;
  RangeStatus Carve(size_t index, AddressRange taken);

  AddressRange range_;
  u32 granularity_ = 1;
  u64 freeBytes_ = 0;
  u32 allocationCount_ = 0;
  Vector<AddressRange> free_;
};

}  // namespace qor
