// The request from which a GPU allocation is made.
#pragma once

#include <array>
#include <span>

#include "interface/allocation_private_data.h"

namespace qor {

class BackedResource;
struct ResourceLayout;

// Up to four memory segments, the preferred one first, and the kind of the set, a word that a precomputed placement
// carries with them.
class SegmentList {
 public:
  static constexpr u32 kCapacity = 4;

  constexpr SegmentList() = default;
  constexpr SegmentList(std::initializer_list<MemorySegment> segments) {
    for (MemorySegment segment : segments) Add(segment);
  }

  constexpr u32 Count() const { return count_; }
  constexpr u32 Kind() const { return kind_; }
  constexpr void SetKind(u32 kind) { kind_ = kind; }
  constexpr const MemorySegment* begin() const { return segments_.data(); }
  constexpr const MemorySegment* end() const { return begin() + count_; }
  constexpr MemorySegment operator[](u32 index) const { return segments_[index]; }
  constexpr bool operator==(const SegmentList&) const = default;

  constexpr void Add(MemorySegment segment) { segments_[count_++] = segment; }
  constexpr SegmentList Without(MemorySegment unwanted) const {
    SegmentList rest;
    rest.kind_ = kind_;
    for (MemorySegment segment : *this) {
      if (segment != unwanted) rest.Add(segment);
    }
    return rest;
  }

 private:
  std::array<MemorySegment, kCapacity> segments_{};
  u32 count_ = 0;
  u32 kind_ = 0;
};

constexpr bool IsLocal(MemorySegment segment) {
  return segment == MemorySegment::LocalVisible || segment == MemorySegment::LocalInvisible;
}

// Settings name segments a nibble each, the preferred one lowest. Nibbles that name none are skipped.
constexpr SegmentList UnpackSegmentList(u32 word) {
  SegmentList list;
  for (u32 i = 0; i < SegmentList::kCapacity; ++i) {
    const auto segment = MemorySegment(ExtractBits(word, 4 * i, 4));
    if (segment != MemorySegment::None && segment <= MemorySegment::SystemUncached) list.Add(segment);
  }
  return list;
}

constexpr u32 PackSegmentList(const SegmentList& list) {
  u32 word = 0;
  for (u32 i = 0; i < list.Count(); ++i) word |= u32(ToUnderlying(list[i])) << (4 * i);
  return word;
}

// The numbered flags mean nothing to the memory manager, which passes them on to the kernel-mode driver.
enum class AllocationFlag : u64 {
  CpuVisible = 1 << 0,
  Primary = 1 << 1,
  Flag2 = 1 << 2,
  Shared = 1 << 3,
  Flag4 = 1 << 4,
  Renamable = 1 << 5,
  RenameInChunks = 1 << 6,  // several slices share a buffer of the rename chunk size
  Flag7 = 1 << 7,
  RuntimeResource = 1 << 8,  // allocated and released under `resourceHandle`
  NoRecycling = 1 << 9,
  ReservedRange = 1 << 10,  // addresses without memory
  Flag11 = 1 << 11,
  Flag12 = 1 << 12,
  Flag13 = 1 << 13,
  Flag14 = 1 << 14,
  Flag15 = 1 << 15,
  WrappedA = 1 << 16,
  WrappedB = 1 << 17,
  WrapFlagA = 1 << 19,
  WrapFlagB = 1 << 20,
  LargeTiledRange = 1 << 21,
  NoSubAllocation = 1 << 22,
  SubAllocationOnly = 1 << 23,
  Flag24 = 1 << 24,
  LargeRenameBudget = 1 << 25,
  Flag26 = 1 << 26,
  Standalone = 1 << 27,
  Announce = u64{1} << 31,   // tell the kernel-mode driver the address through an escape
  Trimmable = u64{1} << 32,  // the application may be left to make it resident
  Flag33 = u64{1} << 33,
  Flag34 = u64{1} << 34,
  Flag48 = u64{1} << 48,
  Flag49 = u64{1} << 49,  // the hardware layer's shader code
  Flag54 = u64{1} << 54,  // of the hardware layer's allocation ring
};
QOR_FLAGS(AllocationFlag)

// What the allocation's trace records tell of its use. Bits 27-30 are its usage class.
enum class UsageFlag : u32 {
  Extended = 1 << 0,           // memory that carries a linked value
  LaterRenameBuffer = 1 << 1,  // a buffer that a renamable allocation adds after its first
  Flag18 = 1 << 18,            // fence words
  Flag19 = 1 << 19,            // the hardware layer's shader rings
  ConstantBuffer = 1 << 21,
  Flag22 = 1 << 22,  // command chunks and the compute library's memory
};
QOR_FLAGS(UsageFlag)

inline constexpr u32 kUsageClassShift = 27;
// A usage class, by which the kernel-mode driver weighs the memory. Its numbers have no names of their own.
constexpr Flags<UsageFlag> UsageClass(u32 usageClass) {
  return Flags<UsageFlag>::FromBits(usageClass << kUsageClassShift);
}

enum class UsageKind : u32 {
  Unspecified = 0,
  Kind1 = 1,             // command chunks and the compute library's memory
  StagingWriteOnly = 2,  // a staging buffer that the CPU only writes
  Internal = 5,          // the driver's own memory
};

// Without one, the priority of a resource's memory follows from how the resource is bound.
enum class PriorityClass : u8 { Unspecified = 0, Minimum = 1, Low = 2, Normal = 3, High = 4, Maximum = 5 };

// The object that an allocation serves, which changes when the allocation is recycled or swapped.
struct AllocationOwner {
  BackedResource* resource = nullptr;  // null for the driver's own memory and that of Direct3D 12 objects
  RuntimeHandle resourceHandle = nullptr;
  u64 tag = 0;  // the caller's, which the allocation's trace records carry
};

struct AllocationDescriptor {
  u64 size = 0;
  u32 alignment = 0;
  Flags<AllocationFlag> flags;
  SegmentList segments;
  PriorityClass priorityClass = PriorityClass::Unspecified;
  AllocationOwner owner;
  void* systemMemory = nullptr;  // CPU memory to wrap in place of new memory
  u32 creationNodeMask = 1;      // 0 counts as 1
  u32 visibleNodeMask = 1;

  // The subresource records of the private data come from the first of these that is given. The layout and the extra
  // bytes are read only during creation.
  u32 tilePoolBytes = 0;
  const ResourceLayout* layout = nullptr;
  u16 firstSubresource = 0;  // of `owner.resource`
  u16 recordCount = 0;

  u32 clientWord = 0;
  Flags<UsageFlag> usageFlags;
  UsageKind usageKind = UsageKind::Unspecified;
  std::span<const u8> extraBytes;
  const u64* linkedValue = nullptr;  // makes an extended allocation, which stays mapped once it was
};

}  // namespace qor
