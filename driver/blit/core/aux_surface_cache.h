// Surfaces that resolves, decompressions and depth reductions make for themselves, kept between operations.
//
// Each engine keeps one cache. Entries are keyed by the padded size (pitch and aligned height) of the surface they
// were made for, so repeated work on surfaces of one size builds them once. How a kind builds its surface is the
// business of the derived class; this base class keeps the entries, recycles the least recently used one, and
// refuses every creation.
#pragma once

#include <array>

#include "driver/blit/core/blit_surface.h"

namespace qor {

class BlitDevice;

enum class AuxKind : u32 {
  MetadataView = 1,  // the surface's first metadata
  FragmentMask = 2,
  Kind3 = 3,
  Kind4 = 4,
  DepthView = 5,  // the surface as depth, with its first metadata in library memory
  Kind6 = 6,
  Kind7 = 7,
  Kind8 = 8,
  Kind9 = 9,
  Kind10 = 10,
  Kind11 = 11,
  Kind12 = 12,  // one array per index
  Kind13 = 13,  // looked up by its surface's size
  Pair = 14,    // made for two surfaces
};
inline constexpr u32 kAuxKinds = 14;
inline constexpr u32 kAuxKind12Indices = 5;

// What an entry was made for. Both sizes 0: the entry is empty.
struct AuxKey {
  u32 pitch = 0;
  u32 alignedHeight = 0;
  // Of a pair: the second surface's size, and bit 0 of the first metadata flags of the first and the second.
  u32 secondPitch = 0;
  u32 secondAlignedHeight = 0;
  u32 firstLinear = 0;
  u32 secondLinear = 0;
};

// The key under which an entry made for the surface, or for the pair, is found again.
AuxKey AuxKeyOf(const BlitSurface& surface, const BlitSurface* second = nullptr);

struct AuxEntry {
  BlitSurface surface;
  AuxKey key;
  u32 lastUse = 0;
};

// Library memory that a kind shares between its entries, grown by the derived class when a surface needs more.
struct AuxMemory {
  BlitMemory memory;
  u64 size = 0;
};

enum class AuxMatch : u32 {
  BySurfaceSize,  // the entry's own surface's width and height
  ByKey,          // the key's pitch and aligned height
};

class BlitAuxSurfaceCache {
 public:
  static constexpr u32 kMaxEntries = 16;

  explicit BlitAuxSurfaceCache(const BlitDevice& device) : device_(device) {}
  // Releases the memory records. A derived class whose entries own memory releases them in its own destructor.
  virtual ~BlitAuxSurfaceCache();
  BlitAuxSurfaceCache(const BlitAuxSurfaceCache&) = delete;
  BlitAuxSurfaceCache& operator=(const BlitAuxSurfaceCache&) = delete;

  // Each writes the entry's surface and key. `second` is that of a pair, `index` that of kind 12.
  virtual BlitResult CreateEntry(AuxKind kind, const BlitSurface& surface, const BlitSurface* second, u32 index,
                                 AuxEntry& entry);
  virtual void ReleaseEntry(AuxKind kind, AuxEntry& entry);

  // Ok with `out` set; OutOfMemory when no entry can be had; otherwise the creation's result.
  BlitResult GetMetadataView(const BlitSurface& surface, AuxEntry*& out);
  BlitResult GetFragmentMaskSurface(const BlitSurface& surface, AuxEntry*& out);
  BlitResult GetKind3(const BlitSurface& surface, AuxEntry*& out) { return GetPlain(AuxKind::Kind3, surface, out); }
  BlitResult GetKind4(const BlitSurface& surface, AuxEntry*& out);
  // Fails with OutOfMemory for any failure of its own.
  BlitResult GetDepthAuxSurface(const BlitSurface& surface, AuxEntry*& out);
  BlitResult GetKind6(const BlitSurface& surface, AuxEntry*& out) { return GetInMemory(AuxKind::Kind6, surface, out); }
  BlitResult GetKind7(const BlitSurface& surface, AuxEntry*& out) { return GetInMemory(AuxKind::Kind7, surface, out); }
  BlitResult GetKind8(const BlitSurface& surface, AuxEntry*& out) { return GetInMemory(AuxKind::Kind8, surface, out); }
  BlitResult GetKind9(const BlitSurface& surface, AuxEntry*& out) { return GetInMemory(AuxKind::Kind9, surface, out); }
  BlitResult GetKind10(const BlitSurface& surface, AuxEntry*& out);
  BlitResult GetKind11(const BlitSurface& surface, AuxEntry*& out) {
    return GetInMemory(AuxKind::Kind11, surface, out);
  }
  BlitResult GetKind12(const BlitSurface& surface, u32 index, AuxEntry*& out);
  BlitResult GetPair(const BlitSurface& surface, const BlitSurface& second, AuxEntry*& out);
  // For each texel of `depth`, the dword of the surface's hierarchical depth that covers it.
  BlitResult GetHierDepthAddressMap(const BlitSurface& surface, const BlitSurface& depth, AuxEntry*& out);

  // A matching or empty entry of the array, else a new one, else the least recently used; null only when the array
  // is empty and cannot be allocated. Kind 13 is looked up with it directly.
  AuxEntry* FindEntry(AuxKind kind, u32 index, const BlitSurface& surface, const BlitSurface* second, AuxMatch match);

  // Releases every entry and every memory record; while a pin lives, when the last pin ends.
  void ReleaseEntries();

  // The memory records, for the derived class.
  AuxMemory& Memory(AuxKind kind, u32 index = 0);
  const BlitDevice& Device() const { return device_; }
  u32 Stamp() const { return stamp_; }
  void SetStamp(u32 stamp) { stamp_ = stamp; }

 private:
  struct EntryArray {
    AuxEntry* entries = nullptr;
    u32 count = 0;
  };

  EntryArray& Array(AuxKind kind, u32 index);
  bool Grow(EntryArray& array);
  void ReleaseArray(AuxKind kind, EntryArray& array);
  // Finds the entry and, when its key is not the surface's, rebuilds it.
  BlitResult Take(AuxKind kind, u32 index, const BlitSurface& surface, const BlitSurface* second, AuxEntry*& entry);
  BlitResult GetPlain(AuxKind kind, const BlitSurface& surface, AuxEntry*& out);
  BlitResult GetInMemory(AuxKind kind, const BlitSurface& surface, AuxEntry*& out);

  const BlitDevice& device_;
  std::array<EntryArray, kAuxKinds> arrays_{};  // by kind less one; kind 12's index 0
  std::array<EntryArray, kAuxKind12Indices - 1> kind12Arrays_{};
  std::array<AuxMemory, kAuxKinds> memory_{};  // by kind less one; kinds 4 and 5 share that of 4
  std::array<AuxMemory, kAuxKind12Indices> kind12Memory_{};
  u32 stamp_ = 0;
  // Sequences that hold entries across further lookups, and whether a release waits for them to end.
  u32 pins_ = 0;
  bool releasePending_ = false;

  friend class AuxPin;
};

// Keeps every entry of the cache where it is while it lives. A sequence that holds entries across further lookups
// takes one: a stamp that wraps meanwhile stays at its last value (the entries taken since are the newest, so none
// of them is recycled first), and the release that the wrap asks for waits for the last pin to end.
class AuxPin {
 public:
  explicit AuxPin(BlitAuxSurfaceCache& cache) : cache_(cache) { ++cache_.pins_; }
  ~AuxPin();
  AuxPin(const AuxPin&) = delete;
  AuxPin& operator=(const AuxPin&) = delete;

 private:
  BlitAuxSurfaceCache& cache_;
};

}  // namespace qor
