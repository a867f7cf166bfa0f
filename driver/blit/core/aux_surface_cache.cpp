/*
 * Keeps the helper surfaces of blit operations in small arrays, one per kind and one per index for
 * kind 12, and hands out pointers into them. The Get methods go through Take, which asks FindEntry
 * for a slot and calls the virtual CreateEntry when the slot's key is not the surface's; several
 * then write in memory that may have changed since the entry was built. Lookups advance a use
 * stamp that orders entries by age. When it wraps, everything is released and earlier pointers
 * dangle, so a caller that holds entries across lookups needs an AuxPin.
 */
#include "driver/blit/core/aux_surface_cache.h"

#include <algorithm>
#include <new>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/library_heap.h"
#include "interface/result.h"

namespace qor {
namespace {

// Kinds count from 1, so MetadataView lands in slot 0 and Pair in slot 13, the last one.
constexpr u32 Slot(AuxKind kind) { return u32(kind) - 1; }

// The order in which everything is released.
constexpr std::array kReleaseOrder{AuxKind::MetadataView, AuxKind::FragmentMask, AuxKind::Kind3,  AuxKind::Kind4,
                                   AuxKind::DepthView,    AuxKind::Kind7,        AuxKind::Kind8,  AuxKind::Kind9,
                                   AuxKind::Kind6,        AuxKind::Kind11,       AuxKind::Kind12, AuxKind::Kind13,
                                   AuxKind::Pair,         AuxKind::Kind10};
// The kinds whose memory is a record in memory_. DepthView is left out because Memory sends it to
// the record of Kind4, and Kind12 because its records are released in a loop of their own.
constexpr std::array kMemoryKinds{AuxKind::Kind4, AuxKind::Kind7,  AuxKind::Kind8, AuxKind::Kind9,
                                  AuxKind::Kind6, AuxKind::Kind10, AuxKind::Kind11};

// The depth states that a view made from a depth surface's view takes over.
constexpr Flags<BlitSurfaceFlag> kDepthStateFlags = BlitSurfaceFlag::DepthCompressed |
                                                    BlitSurfaceFlag::StencilCompressed | BlitSurfaceFlag::HierDepth |
                                                    BlitSurfaceFlag::HierStencil;

u32 LinearBit(const BlitSurface& surface) { return surface.clearMetadata.flags.Has(BlitMetadataFlag::Linear); }

// Emptiness is judged by the same fields that the match compares. By key, a new entry and one
// whose creation failed both count as empty, since both have a zeroed key.
bool IsEmpty(const AuxEntry& entry, AuxMatch match) {
  if (match == AuxMatch::ByKey) return entry.key.pitch == 0 && entry.key.alignedHeight == 0;
  return entry.surface.width == 0 && entry.surface.height == 0;
}

// Two pairs of equal sizes that differ in one of the linear bits do not match, so they get
// separate entries.
bool SecondMatches(const AuxEntry& entry, const BlitSurface& surface, const BlitSurface& second) {
  return entry.key.secondPitch == second.pitch && entry.key.secondAlignedHeight == second.alignedHeight &&
         entry.key.secondLinear == LinearBit(second) && entry.key.firstLinear == LinearBit(surface);
}

bool Matches(AuxKind kind, const AuxEntry& entry, const BlitSurface& surface, const BlitSurface* second,
             AuxMatch match) {
  const bool size = match == AuxMatch::ByKey
                        ? entry.key.pitch == surface.pitch && entry.key.alignedHeight == surface.alignedHeight
                        : entry.surface.width == surface.width && entry.surface.height == surface.height;
  if (!size) return false;
  if (kind == AuxKind::FragmentMask && entry.surface.sampleCount != surface.sampleCount) return false;
  return !second || SecondMatches(entry, surface, *second);
}

}  // namespace

// Without a second surface the four pair fields stay 0, firstLinear included; SecondMatches is
// what reads them.
AuxKey AuxKeyOf(const BlitSurface& surface, const BlitSurface* second) {
  AuxKey key{.pitch = surface.pitch, .alignedHeight = surface.alignedHeight};
  if (second) {
    key.secondPitch = second->pitch;
    key.secondAlignedHeight = second->alignedHeight;
    key.firstLinear = LinearBit(surface);
    key.secondLinear = LinearBit(*second);
  }
  return key;
}

// The derived part is already gone here, so the virtual ReleaseEntry resolves to the empty one of
// this class. What remains is to free the arrays and the memory records.
BlitAuxSurfaceCache::~BlitAuxSurfaceCache() { ReleaseEntries(); }

BlitResult BlitAuxSurfaceCache::CreateEntry(AuxKind, const BlitSurface&, const BlitSurface*, u32, AuxEntry&) {
  return BlitResult::Failed;
}

void BlitAuxSurfaceCache::ReleaseEntry(AuxKind, AuxEntry&) {}

// Index 0 of Kind12 lives with the other kinds and indices 1 to 4 in kind12Arrays_, so index 3 is
// kind12Arrays_[2]. The index must be below kAuxKind12Indices, which GetKind12 checks first.
BlitAuxSurfaceCache::EntryArray& BlitAuxSurfaceCache::Array(AuxKind kind, u32 index) {
  if (kind == AuxKind::Kind12 && index > 0) return kind12Arrays_[index - 1];
  return arrays_[Slot(kind)];
}

AuxMemory& BlitAuxSurfaceCache::Memory(AuxKind kind, u32 index) {
  if (kind == AuxKind::Kind12) return kind12Memory_[index];
  if (kind == AuxKind::DepthView) kind = AuxKind::Kind4;
  return memory_[Slot(kind)];
}

// An empty array gets all 16 entries at once. For a full one min(32, 16) is no more than it has,
// so the answer is false and FindEntry recycles instead. Success frees the old block and with it
// any pointer into it.
bool BlitAuxSurfaceCache::Grow(EntryArray& array) {
  const u32 count = array.count == 0 ? kMaxEntries : std::min(array.count * 2, kMaxEntries);
  if (count <= array.count) return false;
  void* block = LibraryAllocate(sizeof(AuxEntry) * count);
  if (!block) return false;
  auto* entries = static_cast<AuxEntry*>(block);
  // The block is raw memory, so the entries are constructed before the old ones are assigned over
  // them.
  for (u32 i = 0; i < count; ++i) ::new (&entries[i]) AuxEntry{};
  std::copy_n(array.entries, array.count, entries);
  LibraryFree(array.entries);
  array = {entries, count};
  return true;
}

AuxEntry* BlitAuxSurfaceCache::FindEntry(AuxKind kind, u32 index, const BlitSurface& surface, const BlitSurface* second,
                                         AuxMatch match) {
  // After a wrap, old stamps would look newer than new ones, so the wrap releases everything. A
  // living pin holds the stamp at its maximum instead and leaves the release to AuxPin's
  // destructor.
  if (stamp_ == ~0u && pins_ != 0) {
    releasePending_ = true;
  } else if (++stamp_ == 0) {
    ReleaseEntries();
  }
  // Fetched after the stamp step, because a release there frees the array and resets its count.
  EntryArray& array = Array(kind, index);
  const auto first = array.entries;
  const auto last = array.entries + array.count;
  AuxEntry* entry = std::find_if(first, last, [&](const AuxEntry& candidate) {
    return Matches(kind, candidate, surface, second, match) || IsEmpty(candidate, match);
  });
  if (entry == last) {
    const u32 oldCount = array.count;
    // Growing moves the entries, so the first new one is counted from the new base with the old
    // count.
    entry = Grow(array) ? array.entries + oldCount : nullptr;
  }
  if (!entry && array.count != 0) {
    // The recycled entry still carries its old key and surface; Take releases it before building
    // the new one.
    entry = std::min_element(array.entries, array.entries + array.count,
                             [](const AuxEntry& a, const AuxEntry& b) { return a.lastUse < b.lastUse; });
  }
  if (entry) entry->lastUse = stamp_;
  return entry;
}

BlitResult BlitAuxSurfaceCache::Take(AuxKind kind, u32 index, const BlitSurface& surface, const BlitSurface* second,
                                     AuxEntry*& entry) {
  entry = FindEntry(kind, index, surface, second, AuxMatch::ByKey);
  if (!entry) return BlitResult::OutOfMemory;
  // FindEntry may return a match, an empty entry or one to recycle, and this second comparison
  // tells the match apart.
  if (Matches(kind, *entry, surface, second, AuxMatch::ByKey)) return BlitResult::Ok;
  // Must precede the creation, which overwrites the surface that records an entry's own
  // allocation.
  ReleaseEntry(kind, *entry);
  const BlitResult result = CreateEntry(kind, surface, second, index, *entry);
  // A half-built entry must not be found again as if it were whole.
  if (result != BlitResult::Ok) entry->key = {};
  return result;
}

BlitResult BlitAuxSurfaceCache::GetPlain(AuxKind kind, const BlitSurface& surface, AuxEntry*& out) {
  AuxEntry* entry = nullptr;
  QOR_TRY(Take(kind, 0, surface, nullptr, entry));
  out = entry;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetInMemory(AuxKind kind, const BlitSurface& surface, AuxEntry*& out) {
  QOR_TRY(GetPlain(kind, surface, out));
  // Written at every lookup, not just at creation: a larger surface of the same kind may have
  // replaced the shared memory since this entry was built.
  out->surface.memory = Memory(kind).memory;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetMetadataView(const BlitSurface& surface, AuxEntry*& out) {
  QOR_TRY(GetPlain(AuxKind::MetadataView, surface, out));
  out->surface.memory = surface.clearMetadata.memory;
  out->surface.subresource = surface.subresource;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetFragmentMaskSurface(const BlitSurface& surface, AuxEntry*& out) {
  QOR_TRY(GetPlain(AuxKind::FragmentMask, surface, out));
  out->surface.memory = surface.compressionMetadata.memory;
  out->surface.subresource = surface.subresource;
  out->surface.sliceOffset = surface.sliceOffset;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetKind4(const BlitSurface& surface, AuxEntry*& out) {
  return GetInMemory(AuxKind::Kind4, surface, out);
}

BlitResult BlitAuxSurfaceCache::GetDepthAuxSurface(const BlitSurface& surface, AuxEntry*& out) {
  if (GetPlain(AuxKind::DepthView, surface, out) != BlitResult::Ok) return BlitResult::OutOfMemory;
  // The entry was found by padded size, so the real size and the addresses are taken from the
  // surface on each call.
  BlitSurface& view = out->surface;
  view.memory = surface.memory;
  view.width = surface.width;
  view.height = surface.height;
  view.stencil = surface.memory;
  view.clearMetadata.memory = Memory(AuxKind::DepthView).memory;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetKind10(const BlitSurface& surface, AuxEntry*& out) {
  AuxEntry* entry = nullptr;
  QOR_TRY(Take(AuxKind::Kind10, 0, surface, nullptr, entry));
  AuxEntry* depth = nullptr;
  QOR_TRY(GetDepthAuxSurface(surface, depth));
  // A lookup that wraps the stamp releases every entry, the one taken above too.
  if (stamp_ == 0) QOR_TRY(Take(AuxKind::Kind10, 0, surface, nullptr, entry));
  BlitSurface& view = entry->surface;
  view.clearMetadata = depth->surface.clearMetadata;
  // The depth states are replaced, not added, so bits left by an earlier use do not survive.
  view.flags = view.flags.Without(kDepthStateFlags) | (depth->surface.flags & kDepthStateFlags);
  const BlitMemory memory = Memory(AuxKind::Kind10).memory;
  view.memory = memory;
  view.stencil = memory;
  out = entry;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetKind12(const BlitSurface& surface, u32 index, AuxEntry*& out) {
  if (index >= kAuxKind12Indices) return BlitResult::Failed;
  AuxEntry* entry = nullptr;
  QOR_TRY(Take(AuxKind::Kind12, index, surface, nullptr, entry));
  entry->surface.memory = Memory(AuxKind::Kind12, index).memory;
  out = entry;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetPair(const BlitSurface& surface, const BlitSurface& second, AuxEntry*& out) {
  AuxEntry* entry = nullptr;
  QOR_TRY(Take(AuxKind::Pair, 0, surface, &second, entry));
  out = entry;
  return BlitResult::Ok;
}

BlitResult BlitAuxSurfaceCache::GetHierDepthAddressMap(const BlitSurface& surface, const BlitSurface& depth,
                                                       AuxEntry*& out) {
  AuxEntry* entry = nullptr;
  QOR_TRY(Take(AuxKind::Kind13, 0, surface, &depth, entry));
  out = entry;
  return BlitResult::Ok;
}

void BlitAuxSurfaceCache::ReleaseArray(AuxKind kind, EntryArray& array) {
  if (!array.entries) return;
  for (AuxEntry& entry : std::span(array.entries, array.count)) ReleaseEntry(kind, entry);
  LibraryFree(array.entries);
  array = {};
}

void BlitAuxSurfaceCache::ReleaseEntries() {
  if (pins_ != 0) {
    releasePending_ = true;
    return;
  }
  releasePending_ = false;
  for (AuxKind kind : kReleaseOrder) {
    const u32 indices = kind == AuxKind::Kind12 ? kAuxKind12Indices : 1;
    for (u32 index = 0; index < indices; ++index) ReleaseArray(kind, Array(kind, index));
  }
  auto release = [this](AuxMemory& record) {
    if (!record.memory.allocation) return;
    // Without leave to free GPU memory it is left to the client; the record forgets it all the same.
    (void)device_.ReleaseGpuMemory(record.memory);
    // Clearing the record also zeroes its size, so the next creation allocates afresh.
    record = {};
  };
  for (AuxKind kind : kMemoryKinds) release(Memory(kind));
  for (AuxMemory& record : kind12Memory_) release(record);
}

AuxPin::~AuxPin() {
  // The count must reach 0 before the call below, or ReleaseEntries would put itself off again.
  if (--cache_.pins_ != 0 || !cache_.releasePending_) return;
  cache_.ReleaseEntries();
  // No older entries remain to compare with, so counting restarts; at its maximum the stamp would
  // wrap again on the next lookup.
  cache_.stamp_ = 0;
}

}  // namespace qor
