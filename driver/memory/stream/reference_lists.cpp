/*
 * Builds the two lists that go with a command buffer: the allocations it uses and the places that
 * refer to them. Begin takes over the arrays and resets the counts. Add then finds or makes the
 * allocation's entry, marks it as written where the kind says so, and appends patch locations that
 * carry the entry's index. Running out of room in either list sets overflowed_, which stays set
 * until the next Begin and makes Add return false.
 */
#include "driver/memory/stream/reference_lists.h"

#include <algorithm>

#include "driver/memory/gpu_allocation.h"

namespace qor {
namespace {

// Kinds from here on count as writes.
constexpr u32 kKnownKindCount = 190;

// A lookup table built at compile time. As the sets are constexpr, listing a kind of 190 or more
// fails to compile instead of writing past the array.
class KindSet {
 public:
  constexpr KindSet(std::initializer_list<u32> kinds) {
    for (u32 kind : kinds) members_[kind] = true;
  }
  constexpr bool Has(ReferenceKind kind) const {
    return ToUnderlying(kind) < kKnownKindCount && members_[ToUnderlying(kind)];
  }

 private:
  bool members_[kKnownKindCount] = {};
};

constexpr KindSet kAddresslessKinds{29, 78, 93, 143, 148, 150, 152, 171, 186, 188, 189};
constexpr KindSet kWritingKinds{
    1,   2,   3,   12,  14,  16,  20,  22,  23,  24,  26,  27,  38,  39,  40,  41,  45,  46,  47,  49,  50,  51,
    53,  54,  55,  57,  59,  60,  61,  62,  63,  64,  65,  67,  68,  69,  78,  82,  83,  85,  87,  88,  93,  100,
    101, 102, 103, 104, 105, 107, 108, 109, 111, 113, 114, 116, 117, 118, 119, 120, 121, 122, 123, 127, 128, 133,
    136, 137, 139, 140, 144, 145, 146, 147, 148, 151, 152, 153, 166, 167, 172, 173, 174, 175, 184, 185, 186};
// These reach a wrapped allocation through its second foreign address.
constexpr KindSet kSecondAddressKinds{20, 111, 120, 121};

// Of a location's driver flags: a second location follows.
constexpr u32 kHasSecondLocation = 0x800;

constexpr u32 SlotId(ReferenceKind kind, u32 subIndex) {
  return PatchLocation::kReferenceKind(kind) | PatchLocation::kSubIndex(subIndex);
}

}  // namespace

bool IsAddresslessReferenceKind(ReferenceKind kind) { return kAddresslessKinds.Has(kind); }

bool IsWritingReferenceKind(ReferenceKind kind) {
  // StreamingRing, 190, thus counts as a write without being in the table.
  return ToUnderlying(kind) >= kKnownKindCount || kWritingKinds.Has(kind);
}

void ReferenceLists::Begin(std::span<AllocationListEntry> allocations, std::span<PatchLocation> patches, u32 fenceId) {
  allocations_ = allocations;
  patches_ = patches;
  fenceId_ = fenceId;
  allocationCount_ = patchCount_ = 0;
  // Without room for entry 0 the lists are unusable from the start. Otherwise the first real
  // allocation gets index 1.
  overflowed_ = allocations.empty();
  if (!overflowed_) allocations_[allocationCount_++] = {};
}

bool ReferenceLists::Add(GpuAllocation* allocation, const AllocationReference& reference, u32 position) {
  u32 index = 0;
  const bool isNew = allocation && AddAllocationListEntry(*allocation, index);
  // Has to precede the access below, because after an overflow the index may lie past the end of
  // the array.
  if (overflowed_) return false;
  // Or-ed in, so a later read does not clear an earlier write. It also comes before the early
  // return for chunks, so that a repeated use that writes is still marked.
  allocations_[index].flags |= AllocationListEntry::kWritten(IsWritingReferenceKind(reference.kind));

  // Chunks are not patched, so one location for each allocation is enough.
  const bool chunked = desc_.chunkSubmit;
  if (chunked && allocation && !isNew && !IsAddresslessReferenceKind(reference.kind)) return false;
  const auto addLocation = [&](ReferenceKind kind, u32 driverFlags, u32 offset, u32 dword) {
    AddAddressEntries(allocation, index, kind);
    // In bytes from the start of the command area: position 100 and dword 2 give 408.
    const u32 patchOffset = chunked ? 0 : (position + dword) * u32{sizeof(u32)};
    Append({index, SlotId(kind, reference.subIndex), driverFlags, offset, patchOffset, 0});
  };
  const bool hasSecond = reference.secondKind != ReferenceKind::None && desc_.accessOverride;
  addLocation(reference.kind, reference.driverFlags | (hasSecond ? kHasSecondLocation : 0), Low32(reference.address),
              reference.dwordOffset);
  if (hasSecond && (!chunked || IsAddresslessReferenceKind(reference.secondKind))) {
    addLocation(reference.secondKind, reference.driverFlags & ~kHasSecondLocation, High32(reference.address),
                reference.secondDwordOffset);
  }
  return isNew;
}

bool ReferenceLists::AddAllocationListEntry(GpuAllocation& allocation, u32& index) {
  index = allocationCount_;
  // Offers the next free index. A true answer means that the allocation already has an entry in
  // this buffer, so no second one is made.
  if (allocation.TrackStreamReference(desc_.Index(), fenceId_, index)) return false;
  overflowed_ |= FreeAllocations() == 0;
  if (!overflowed_) allocations_[allocationCount_++] = {allocation.GetKernelHandle(), 0};
  return true;
}

void ReferenceLists::AddAddressEntries(GpuAllocation* allocation, u32 index, ReferenceKind kind) {
  if (!allocation || !allocation->IsPairASet()) return;
  // The truth value picks the array element: MoveDestination, 20, takes pairA[1] and MoveSource,
  // 19, takes pairA[0].
  const u64 address = allocation->Wrap()->pairA[kSecondAddressKinds.Has(kind)];
  // The halves travel as sub-indices 0 and 1, ahead of the location itself, so each location of
  // such an allocation costs three patch entries.
  Append({index, SlotId(ReferenceKind::ForeignAddress, 0), 0, Low32(address), 0, 0});
  Append({index, SlotId(ReferenceKind::ForeignAddress, 1), 0, High32(address), 0, 0});
}

void ReferenceLists::Append(const PatchLocation& patch) {
  overflowed_ |= FreePatches() == 0;
  if (!overflowed_) patches_[patchCount_++] = patch;
}

}  // namespace qor
