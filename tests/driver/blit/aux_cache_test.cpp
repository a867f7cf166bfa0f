/*
 * Checks how auxiliary blit surfaces are cached, in two suites that run on the same fixture. The
 * first suite drives the lookups through a subclass that only counts creations and releases, so it
 * can pin down which entry a lookup returns, when an entry is rebuilt, and what happens when the
 * use stamp wraps. The second suite takes the cache of a real engine and compares the surfaces it
 * builds with what the addressing library computes for the same layout. That cache outlives a
 * single lookup, so tests copy what they need from an entry before the next lookup and often end
 * with a release of all entries.
 */
#include "driver/blit/core/aux_surface_cache.h"
#include "driver/formats/addressing/surface_addressing.h"

#include <set>

#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

// Builds an entry of each kind as a copy of its surface, and can be told to fail once it has written the key.
class RecordingCache : public BlitAuxSurfaceCache {
 public:
  using BlitAuxSurfaceCache::BlitAuxSurfaceCache;

  // The kind is ignored, so every kind gets the same treatment. The key is written before the
  // result is chosen: a failing call therefore leaves an entry whose key already matches the
  // request, which is the state the failed-creation test needs.
  BlitResult CreateEntry(AuxKind, const BlitSurface& surface, const BlitSurface* second, u32,
                         AuxEntry& entry) override {
    // Counted before the outcome is known, so a creation that fails adds to the total as well.
    ++created;
    entry.surface = surface;
    entry.key = {.pitch = surface.pitch, .alignedHeight = surface.alignedHeight};
    // Without a second surface the second half of the key keeps the values that the assignment
    // above gave it by default.
    if (second) {
      entry.key.secondPitch = second->pitch;
      entry.key.secondAlignedHeight = second->alignedHeight;
    }
    return failNext ? BlitResult::OutOfMemory : BlitResult::Ok;
  }
  // Only counts, and leaves the entry as it is. The base class's version is not called, so the
  // totals in the tests show how often the cache asked for a release, whether or not the entry
  // held anything.
  void ReleaseEntry(AuxKind, AuxEntry&) override { ++released; }

  // Stays in force until it is set back; it does not clear itself after one failure.
  bool failNext = false;
  u32 created = 0;
  u32 released = 0;
};

// Describes a surface by the numbers that the lookups compare. The height equals the padded
// height, and only the width can differ from the pitch: Sized(60, 64, 64) has 60 visible texels in
// rows of 64. No memory, format or tiling is set.
BlitSurface Sized(u32 width, u32 pitch, u32 alignedHeight, u32 samples = 1) {
  return {
      .width = width, .height = alignedHeight, .pitch = pitch, .alignedHeight = alignedHeight, .sampleCount = samples};
}

// A single-sampled surface of `width` x `height` texels without padding, in the tiling that `mode` gives it.
BlitSurface TiledSurface(BlitDevice& library, u32 width, u32 height, BlitFormat format, BlitTileMode mode) {
  // Size, sample count and format are filled in before the tile index is assigned, because the
  // assignment receives the surface itself and can only go by what is already in it.
  BlitSurface surface{
      .width = width, .height = height, .pitch = width, .alignedHeight = height, .sampleCount = 1, .format = format};
  library.Tiling().AssignTileIndex(surface, mode);
  return surface;
}

using BlitAuxCacheTest = BlitTest;

TEST_P(BlitAuxCacheTest, KeepsEntriesByPaddedSizeAndRecyclesTheLeastRecentlyUsed) {
  RecordingCache cache(Library());
  AuxEntry* first = nullptr;
  ASSERT_EQ(cache.GetKind7(Sized(60, 64, 64), first), BlitResult::Ok);
  AuxEntry* same = nullptr;
  // The width differs from the first lookup, 50 against 60, but pitch and padded height are both
  // 64, so this has to be a hit.
  ASSERT_EQ(cache.GetKind7(Sized(50, 64, 64), same), BlitResult::Ok);
  EXPECT_EQ(same, first);
  EXPECT_EQ(cache.created, 1u);

  // Fifteen more sizes fill the array; the first size, used last, survives the seventeenth.
  std::vector<AuxEntry*> entries;
  // Pitches run from 128 for i = 1 up to 64 * kMaxEntries, all different from the first entry's
  // 64, so each lookup creates an entry. entries[0] is the one with pitch 128.
  for (u32 i = 1; i < BlitAuxSurfaceCache::kMaxEntries; ++i) {
    AuxEntry* entry = nullptr;
    ASSERT_EQ(cache.GetKind7(Sized(64, 64 * (i + 1), 64), entry), BlitResult::Ok);
    entries.push_back(entry);
  }
  // This hit renews the first entry's use. Without it the oldest entry would be the first one, and
  // the next creation would recycle that instead of entries[0].
  ASSERT_EQ(cache.GetKind7(Sized(64, 64, 64), same), BlitResult::Ok);
  EXPECT_EQ(same, first);
  AuxEntry* recycled = nullptr;
  // Pitch 4096 matches none of the earlier keys and the array is full, so an entry must give way.
  // The oldest use is now that of pitch 128.
  ASSERT_EQ(cache.GetKind7(Sized(64, 4096, 64), recycled), BlitResult::Ok);
  EXPECT_EQ(recycled, entries[0]);
  EXPECT_EQ(recycled->key.pitch, 4096u);
  // One creation for the first size, fifteen in the loop and one for pitch 4096; the two repeated
  // lookups add nothing.
  EXPECT_EQ(cache.created, 17u);
  EXPECT_EQ(cache.released, 17u);  // each creation releases what the entry held

  // The kinds keep arrays of their own.
  AuxEntry* other = nullptr;
  ASSERT_EQ(cache.GetKind8(Sized(64, 64, 64), other), BlitResult::Ok);
  EXPECT_NE(other, first);
}

TEST_P(BlitAuxCacheTest, AFragmentMaskOfAnotherSampleCountIsRebuilt) {
  RecordingCache cache(Library());
  AuxEntry* four = nullptr;
  AuxEntry* eight = nullptr;
  ASSERT_EQ(cache.GetFragmentMaskSurface(Sized(64, 64, 64, 4), four), BlitResult::Ok);
  // Pitch and padded height equal those of the lookup before, and the key that RecordingCache
  // writes holds nothing else. A lookup that went by these two alone would return the four-sample
  // entry and leave the count at 1.
  ASSERT_EQ(cache.GetFragmentMaskSurface(Sized(64, 64, 64, 8), eight), BlitResult::Ok);
  EXPECT_EQ(cache.created, 2u);
  EXPECT_EQ(eight->surface.sampleCount, 8u);
}

TEST_P(BlitAuxCacheTest, AFailedCreationLeavesNoEntryToReuse) {
  RecordingCache cache(Library());
  AuxEntry* entry = nullptr;
  cache.failNext = true;
  // The creation writes a matching key and then fails. The caller's pointer has to stay null, so
  // that a half-built entry is never handed out.
  EXPECT_EQ(cache.GetKind9(Sized(64, 64, 64), entry), BlitResult::OutOfMemory);
  EXPECT_EQ(entry, nullptr);
  cache.failNext = false;
  // The same request again. If the key of the failed attempt had been kept, this would count as a
  // hit and created would stay at 1.
  ASSERT_EQ(cache.GetKind9(Sized(64, 64, 64), entry), BlitResult::Ok);
  EXPECT_EQ(cache.created, 2u);
}

TEST_P(BlitAuxCacheTest, AWrappedStampReleasesEverything) {
  RecordingCache cache(Library());
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetKind4(Sized(64, 64, 64), entry), BlitResult::Ok);
  ASSERT_EQ(cache.GetKind12(Sized(64, 64, 64), 3, entry), BlitResult::Ok);
  // With the stamp at its largest value the next lookup takes it to 0. The release that goes with
  // the wrap comes before the search, which is why the following lookup of a known key has to
  // create its entry anew.
  cache.SetStamp(~0u);
  ASSERT_EQ(cache.GetKind4(Sized(64, 64, 64), entry), BlitResult::Ok);
  // Each creation releases the empty entry it takes; the wrap released every entry of both arrays.
  EXPECT_EQ(cache.released, 3u + 2 * BlitAuxSurfaceCache::kMaxEntries);
  EXPECT_EQ(cache.created, 3u);
  EXPECT_EQ(cache.Stamp(), 0u);
}

// The depth copy takes two entries; a stamp that wraps on the second lookup releases the first.
TEST_P(BlitAuxCacheTest, AStampThatWrapsWithinADepthCopysLookupsLeavesItsEntryInTheCache) {
  RecordingCache cache(Library());
  // Two steps below zero: the first lookup inside GetKind10 brings the stamp to ~0u, and the
  // second one wraps it.
  cache.SetStamp(~0u - 1);
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetKind10(Sized(64, 64, 64), entry), BlitResult::Ok);
  // Taken after the first call, whose number of creations does not matter here. What counts is
  // that the second call adds none, for either of the two entries it looks up.
  const u32 created = cache.created;
  AuxEntry* again = nullptr;
  ASSERT_EQ(cache.GetKind10(Sized(64, 64, 64), again), BlitResult::Ok);
  EXPECT_EQ(again, entry);
  EXPECT_EQ(cache.created, created);
}

// A sequence holds the entries of its earlier lookups across its later ones (the metadata combine holds three); a
// stamp that wraps among them, or a release asked for meanwhile, waits for the sequence to end.
TEST_P(BlitAuxCacheTest, AStampThatWrapsWithinASequenceReleasesNothingUntilItEnds) {
  RecordingCache cache(Library());
  const BlitSurface surface = Sized(64, 64, 64);
  AuxEntry *view = nullptr, *table = nullptr, *scratch = nullptr;
  {
    // The pin works by scope: while it lives, releases are put off, and its destructor carries out
    // what was asked for meanwhile. The block around it exists to end that scope before the final
    // checks.
    const AuxPin pin(cache);
    // The first lookup below reaches ~0u, and the second would wrap. Under the pin the stamp stays
    // at ~0u instead.
    cache.SetStamp(~0u - 1);
    ASSERT_EQ(cache.GetMetadataView(surface, view), BlitResult::Ok);
    ASSERT_EQ(cache.GetKind3(surface, table), BlitResult::Ok);
    {
      // Pins nest. The end of this one must not trigger the release that is already waiting,
      // because the outer one still protects the view and the table.
      const AuxPin inner(cache);
      ASSERT_EQ(cache.GetKind4(surface, scratch), BlitResult::Ok);
    }
    // An explicit request is put off in the same way as the one from the wrap.
    cache.ReleaseEntries();
    // Each creation released the empty entry it took, and no more.
    EXPECT_EQ(cache.released, 3u);
    EXPECT_EQ(cache.Stamp(), ~0u);
    // Each entry is still where it was taken, and found again without being built anew.
    AuxEntry *viewAgain = nullptr, *tableAgain = nullptr, *scratchAgain = nullptr;
    // All three lookups happen with the stamp held at its limit, so hits have to work there
    // without the stamp moving on.
    ASSERT_EQ(cache.GetMetadataView(surface, viewAgain), BlitResult::Ok);
    ASSERT_EQ(cache.GetKind3(surface, tableAgain), BlitResult::Ok);
    ASSERT_EQ(cache.GetKind4(surface, scratchAgain), BlitResult::Ok);
    EXPECT_EQ(viewAgain, view);
    EXPECT_EQ(tableAgain, table);
    EXPECT_EQ(scratchAgain, scratch);
    EXPECT_EQ(cache.created, 3u);
  }
  // Both the wrap and the explicit call asked for a release, yet the entries are released once:
  // three arrays were in use, so the total grows by three times kMaxEntries and not by six.
  EXPECT_EQ(cache.released, 3u + 3 * BlitAuxSurfaceCache::kMaxEntries);
  EXPECT_EQ(cache.Stamp(), 0u);
  AuxEntry* fresh = nullptr;
  // The release emptied the array, so a key that was found a moment ago is built again, and the
  // stamp counts on from 0 to 1.
  ASSERT_EQ(cache.GetKind3(surface, fresh), BlitResult::Ok);
  EXPECT_EQ(cache.created, 4u);
  EXPECT_EQ(cache.Stamp(), 1u);
}

// Every piece of memory gets an address of its own, so that each expectation shows which one a
// view was pointed at. The addresses have no allocation behind them; RecordingCache copies the
// surface and touches no memory.
TEST_P(BlitAuxCacheTest, ViewsTakeTheSurfacesMemory) {
  RecordingCache cache(Library());
  BlitSurface depth = Sized(60, 64, 64);
  depth.memory = {nullptr, 0x10000};
  depth.clearMetadata = {.flags = BlitMetadataFlag::Linear, .memory = {nullptr, 0x20000}, .size = 4096};
  depth.compressionMetadata.memory = {nullptr, 0x30000};
  depth.flags = BlitSurfaceFlag::DepthCompressed | BlitSurfaceFlag::HierDepth | BlitSurfaceFlag::FastClearPending;
  // Stands in for the scratch memory that a creation would otherwise provide, since RecordingCache
  // allocates none.
  cache.Memory(AuxKind::Kind4).memory = {nullptr, 0x40000};
  cache.Memory(AuxKind::Kind10).memory = {nullptr, 0x50000};

  AuxEntry* entry = nullptr;
  // The view's memory is the surface's clear metadata at 0x20000, not its texels at 0x10000.
  ASSERT_EQ(cache.GetMetadataView(depth, entry), BlitResult::Ok);
  EXPECT_EQ(entry->surface.memory.address, 0x20000u);
  ASSERT_EQ(cache.GetFragmentMaskSurface(depth, entry), BlitResult::Ok);
  EXPECT_EQ(entry->surface.memory.address, 0x30000u);
  // This entry mixes two sources: the stencil address is that of the surface itself, while the
  // clear metadata lies in the scratch memory of Kind4.
  ASSERT_EQ(cache.GetDepthAuxSurface(depth, entry), BlitResult::Ok);
  EXPECT_EQ(entry->surface.stencil.address, 0x10000u);
  EXPECT_EQ(entry->surface.clearMetadata.memory.address, 0x40000u);

  AuxEntry* view = nullptr;
  BlitSurface plain = depth;
  // Here depth and stencil both move to the memory of Kind10, with clear metadata in that of
  // Kind4. The size of the metadata, 4096, and the two compression flags still come from the
  // source surface.
  ASSERT_EQ(cache.GetKind10(plain, view), BlitResult::Ok);
  EXPECT_EQ(view->surface.memory.address, 0x50000u);
  EXPECT_EQ(view->surface.stencil.address, 0x50000u);
  EXPECT_EQ(view->surface.clearMetadata.memory.address, 0x40000u);
  EXPECT_EQ(view->surface.clearMetadata.size, 4096u);
  EXPECT_TRUE(view->surface.flags.HasAll(BlitSurfaceFlag::DepthCompressed | BlitSurfaceFlag::HierDepth));

  // Takes the made-up addresses out of the cache before it is destroyed at the end of the scope.
  cache.Memory(AuxKind::Kind4).memory = {};
  cache.Memory(AuxKind::Kind10).memory = {};
}

TEST_P(BlitAuxCacheTest, TheBaseCacheBuildsNothing) {
  BlitAuxSurfaceCache cache(Library());
  AuxEntry* entry = nullptr;
  // The base class can be used directly, and what a caller gets from it is an error code that
  // depends on the lookup. All three calls share one pointer, so the null check at the end covers
  // each of them.
  EXPECT_EQ(cache.GetPair(Sized(64, 64, 64), Sized(64, 64, 64), entry), BlitResult::Failed);
  EXPECT_EQ(cache.GetDepthAuxSurface(Sized(64, 64, 64), entry), BlitResult::OutOfMemory);
  EXPECT_EQ(cache.GetKind12(Sized(64, 64, 64), 5, entry), BlitResult::Failed);
  EXPECT_EQ(entry, nullptr);
}

// TEST_P only describes tests; they run once the suite is instantiated with parameters. The suite
// name is an alias of the fixture, so both suites keep separate names while sharing one class.
QOR_ON_EVERY_CHIP(BlitAuxCacheTest);

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

using BlitAuxViewsTest = BlitTest;
QOR_ON_EVERY_CHIP(BlitAuxViewsTest);

// Each engine has the library's own cache. Its scratch kinds share memory that grows only when a key needs more.
TEST_P(BlitAuxViewsTest, SharesScratchMemoryThatGrowsWithItsKeys) {
  BlitAuxSurfaceCache* cache = Engine().AuxCache();
  ASSERT_NE(cache, nullptr);
  const auto key = [&](u32 width, u32 height) {
    return TiledSurface(Library(), width, height, BlitFormat::R8G8B8A8Unorm, BlitTileMode::Thin2D);
  };
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache->GetKind6(key(128, 64), entry), BlitResult::Ok);
  // Copied by value, because the next lookup overwrites the pointer and may change the entry
  // behind it.
  const BlitMemory large = entry->surface.memory;
  const u64 size = cache->Memory(AuxKind::Kind6).size;
  EXPECT_NE(large.allocation, nullptr);
  EXPECT_EQ(entry->surface.format, BlitFormat::R8Uint);
  EXPECT_EQ(entry->surface.width, 128u);
  // A smaller key must neither shrink nor replace the memory: allocation and size both stay as the
  // 128 x 64 key left them.
  ASSERT_EQ(cache->GetKind6(key(64, 32), entry), BlitResult::Ok);
  EXPECT_EQ(entry->surface.memory.allocation, large.allocation);
  EXPECT_EQ(cache->Memory(AuxKind::Kind6).size, size);
  // 512 x 256 is sixteen times the area of the first key, more than the existing memory was made
  // for.
  ASSERT_EQ(cache->GetKind6(key(512, 256), entry), BlitResult::Ok);
  EXPECT_GT(cache->Memory(AuxKind::Kind6).size, size);

  // The hierarchical-depth scratch and the depth view of one key lie in one memory.
  AuxEntry *table = nullptr, *depth = nullptr;
  ASSERT_EQ(cache->GetKind4(key(256, 128), table), BlitResult::Ok);
  ASSERT_EQ(cache->GetDepthAuxSurface(key(256, 128), depth), BlitResult::Ok);
  EXPECT_EQ(table->surface.memory.allocation, depth->surface.clearMetadata.memory.allocation);
  EXPECT_EQ(table->surface.width, 512u);
  EXPECT_EQ(depth->surface.format, BlitFormat::D24UnormS8);

  for (u32 index = 0; index < kAuxKind12Indices; ++index) {
    ASSERT_EQ(cache->GetKind12(key(64, 32), index, entry), BlitResult::Ok);
    // Only the last index yields the two-channel 8-bit format; all those before it yield 32-bit
    // texels.
    EXPECT_EQ(entry->surface.format, index + 1 == kAuxKind12Indices ? BlitFormat::R8G8Uint : BlitFormat::R32Uint);
  }
  // A single-sampled surface has no fragment mask.
  EXPECT_EQ(cache->GetFragmentMaskSurface(key(64, 32), entry), BlitResult::Failed);
  EXPECT_EQ(cache->GetPair(key(64, 32), key(64, 32), entry), BlitResult::Failed);
  // Releasing the entries also gives up the memory shared by a kind, so its recorded size goes
  // back to zero.
  cache->ReleaseEntries();
  EXPECT_EQ(cache->Memory(AuxKind::Kind6).size, 0u);
}

// Each texel of the map names the dword of the key's hierarchical depth that covers the same point of the key: one
// dword for each 8 x 8 block, each block its own. A map of half the size samples every second texel.
TEST_P(BlitAuxViewsTest, MapsTexelsToTheirHierarchicalDepth) {
  constexpr u32 kSize = 256, kBlock = 8;
  BlitSurface key{.width = kSize,
                  .height = kSize,
                  .pitch = kSize,
                  .alignedHeight = kSize,
                  .sampleCount = 1,
                  .format = BlitFormat::D32Float};
  // Laid out as the depth surface it stands for.
  SurfaceInfoResult depth;
  // The key has to carry the pitch, padded height and tile index of a compressed depth surface,
  // since the addresses of hierarchical depth follow from that layout. They are taken from the
  // addressing library here and copied into the key below.
  ASSERT_EQ(
      Library().Tiling().Addressing()->ComputeSurfaceInfo({.tileMode = TileMode::Thin2D,
                                                           .format = AddrFormat::C24_8,
                                                           .bitsPerElement = 32,
                                                           .width = kSize,
                                                           .height = kSize,
                                                           .slices = 1,
                                                           .flags = SurfaceFlag::Depth | SurfaceFlag::CompressedDepth},
                                                          depth),
      AddrResult::Ok);
  key.pitch = depth.pitch;
  key.alignedHeight = depth.height;
  key.tileIndex = depth.tileIndex;
  const auto colour = [&](u32 size) {
    return TiledSurface(Library(), size, size, BlitFormat::R32Uint, BlitTileMode::Thin1D);
  };
  BlitAuxSurfaceCache& cache = *Engine().AuxCache();
  const auto read = [&](const BlitSurface& map) {
    // Map gives the start of the whole allocation, while the surface may begin further in. The
    // difference between the two GPU addresses is that distance in bytes.
    const auto* base = static_cast<const u8*>(map.memory.allocation->Map()) +
                       (map.memory.address - map.memory.allocation->GetGpuAddress());
    std::vector<u32> texels(map.width * map.height);
    for (u32 y = 0; y < map.height; ++y) {
      for (u32 x = 0; x < map.width; ++x) {
        // The map is tiled, so a texel's place is not y * pitch + x. The tiling code gives its
        // byte offset, and the result is stored row by row, which lets the checks below index it
        // plainly.
        const std::optional<u64> at = Library().Tiling().ElementOffset(map, 32, {.x = x, .y = y});
        EXPECT_TRUE(at.has_value());
        // If no offset was found the expectation above has already failed; reading at 0 then keeps
        // the copy inside the memory.
        std::memcpy(&texels[y * map.width + x], base + at.value_or(0), sizeof(u32));
      }
    }
    return texels;
  };
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetHierDepthAddressMap(key, colour(kSize), entry), BlitResult::Ok);
  ASSERT_NE(entry->surface.memory.allocation, nullptr);
  EXPECT_EQ(entry->surface.format, BlitFormat::R32Uint);
  const std::vector<u32> full = read(entry->surface);
  std::set<u32> blocks;
  for (u32 y = 0; y < kSize; ++y) {
    for (u32 x = 0; x < kSize; ++x) {
      // Clearing the low three bits gives the top left texel of the block: (13, 21) is compared
      // with (8, 16).
      EXPECT_EQ(full[y * kSize + x], full[(y & ~(kBlock - 1)) * kSize + (x & ~(kBlock - 1))]) << x << "," << y;
      blocks.insert(full[y * kSize + x]);
    }
  }
  // 256 / 8 = 32 blocks in each direction, so 1024 different values. Together with the check in
  // the loop this means one value for each block and none shared between blocks.
  EXPECT_EQ(blocks.size(), (kSize / kBlock) * (kSize / kBlock));

  ASSERT_EQ(cache.GetHierDepthAddressMap(key, colour(kSize / 2), entry), BlitResult::Ok);
  const std::vector<u32> half = read(entry->surface);
  for (u32 y = 0; y < kSize / 2; ++y) {
    // Texel (5, 3) of the half-size map must hold the same value as texel (10, 6) of the full one,
    // as both stand for the same point of the key.
    for (u32 x = 0; x < kSize / 2; ++x) EXPECT_EQ(half[y * (kSize / 2) + x], full[2 * y * kSize + 2 * x]);
  }
  // Each map owns its memory, which goes with it.
  cache.ReleaseEntries();
  // An empty target gives no size or format to build a map for, and is answered with Invalid
  // rather than Failed.
  EXPECT_EQ(cache.GetHierDepthAddressMap(key, {}, entry), BlitResult::Invalid);
}

// The fragment-mask view takes one element for all fragment numbers of a pixel, as wide as they need, and the key's
// own fragment-mask entry.
TEST_P(BlitAuxViewsTest, ViewsTheFragmentMaskWithAnElementForEachPixel) {
  struct Case {
    u32 samples, fragments;
    AddrFormat element;
  };
  const SurfaceAddressing& addressing = *Library().Tiling().Addressing();
  // The width does not follow from the sample count alone: eight samples take 16 bits with two
  // fragments, but 32 bits with four or eight. No entries are released between the cases, so each
  // lookup meets those of the cases before it, all with the same padded size of 256 x 128.
  for (const Case& c : {Case{2, 2, AddrFormat::C8}, Case{4, 4, AddrFormat::C8}, Case{4, 2, AddrFormat::C8},
                        Case{8, 4, AddrFormat::C32}, Case{8, 8, AddrFormat::C32}, Case{8, 2, AddrFormat::C16}}) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.fragments << " fragments");
    BlitSurface key{.memory = {nullptr, 0x10000},
                    .width = 200,
                    .height = 100,
                    .pitch = 256,
                    .alignedHeight = 128,
                    .sampleCount = c.samples,
                    .fragmentCount = c.fragments,
                    .format = BlitFormat::R8G8B8A8Unorm,
                    .compressionMetadata = {.memory = {nullptr, 0x80000}}};
    Library().Tiling().AssignTileIndex(key, BlitTileMode::Thin2D);
    FragmentMaskInfoResult mask;
    // No tile index is given, which leaves the choice to the addressing library. The index it
    // answers is stored in the key before the lookup, because the view is expected to name the
    // same one.
    ASSERT_EQ(addressing.ComputeFragmentMaskInfo({.tileMode = TileMode::Thin2D,
                                                  .width = key.pitch,
                                                  .height = key.alignedHeight,
                                                  .slices = 1,
                                                  .samples = c.samples,
                                                  .fragments = c.fragments,
                                                  .tileIndex = kNoTileIndex},
                                                 mask),
              AddrResult::Ok);
    // As the surface's layout chose it.
    key.fragmentMaskTileIndex = mask.tileIndex;
    // The expected size comes from a second request, which lays out a plain surface of one element
    // per pixel over the mask's pitch and height. It may be padded further, hence the check below
    // that the view is at least as wide as the mask.
    SurfaceInfoResult layout;
    ASSERT_EQ(addressing.ComputeSurfaceInfo({.tileMode = TileMode::Thin2D,
                                             .format = c.element,
                                             .width = mask.pitch,
                                             .height = mask.height,
                                             .slices = 1},
                                            layout),
              AddrResult::Ok);

    AuxEntry* entry = nullptr;
    ASSERT_EQ(Engine().AuxCache()->GetFragmentMaskSurface(key, entry), BlitResult::Ok);
    const BlitSurface& view = entry->surface;
    EXPECT_EQ(view.format, GetFragmentMaskFormat(c.fragments, c.samples));
    EXPECT_EQ(view.sampleCount, 1u);
    EXPECT_EQ(view.tileIndex, key.fragmentMaskTileIndex);
    EXPECT_EQ(view.width, layout.pitch);
    EXPECT_EQ(view.alignedHeight, layout.height);
    EXPECT_GE(view.width, mask.pitch);
    EXPECT_EQ(view.memory.address, 0x80000u);  // the key's fragment mask
  }
}

// Fragment numbers of a count that takes no bits per sample are viewed with the narrowest element: what the addressing
// library answers for the key's fragment mask decides.
TEST_P(BlitAuxViewsTest, ViewsAFragmentMaskOfNoBitsWithTheNarrowestElement) {
  const SurfaceAddressing& addressing = *Library().Tiling().Addressing();
  BlitSurface key{.memory = {nullptr, 0x10000},
                  .width = 64,
                  .height = 64,
                  .pitch = 64,
                  .alignedHeight = 64,
                  .sampleCount = 16,
                  .fragmentCount = 16,
                  .format = BlitFormat::R8G8B8A8Unorm,
                  .compressionMetadata = {.memory = {nullptr, 0x80000}}};
  Library().Tiling().AssignTileIndex(key, BlitTileMode::Thin2D);
  // States the precondition of the test: if this count did take bits, the narrowest element would
  // not be the special case tested here.
  ASSERT_EQ(FragmentMaskBitsPerSample(key), 0u);
  FragmentMaskInfoResult mask;
  // Asked with the key's own tile index, left at its default, so that the question matches the
  // surface that the cache is given.
  const AddrResult asked = addressing.ComputeFragmentMaskInfo({.tileMode = TileMode::Thin2D,
                                                               .width = key.pitch,
                                                               .height = key.alignedHeight,
                                                               .slices = 1,
                                                               .samples = key.sampleCount,
                                                               .fragments = key.Fragments(),
                                                               .tileIndex = key.fragmentMaskTileIndex},
                                                              mask);
  AuxEntry* entry = nullptr;
  const BlitResult result = Engine().AuxCache()->GetFragmentMaskSurface(key, entry);
  // Both outcomes are valid. When the library rejects the mask, the lookup has to report a
  // failure; otherwise the view must have the size of an 8-bit element layout.
  if (asked != AddrResult::Ok) {
    EXPECT_EQ(result, BlitResult::Failed);
    return;
  }
  SurfaceInfoResult layout;
  ASSERT_EQ(addressing.ComputeSurfaceInfo({.tileMode = TileMode::Thin2D,
                                           .format = AddrFormat::C8,
                                           .width = mask.pitch,
                                           .height = mask.height,
                                           .slices = 1},
                                          layout),
            AddrResult::Ok);
  ASSERT_EQ(result, BlitResult::Ok);
  EXPECT_EQ(entry->surface.width, layout.pitch);
  EXPECT_EQ(entry->surface.alignedHeight, layout.height);
}

// Each dword of the table answers, for the dword of the key's hierarchical depth at the same place, which texel and
// nibble of the clear-mask view hold the same tile's clear state. Checked tile by tile through the forward addresses.
TEST_P(BlitAuxViewsTest, MapsHierarchicalDepthToTheClearMask) {
  constexpr u32 kSize = 512, kTile = 8;
  const SurfaceAddressing& addressing = *Library().Tiling().Addressing();
  SurfaceInfoResult depth;
  ASSERT_EQ(addressing.ComputeSurfaceInfo({.tileMode = TileMode::Thin2D,
                                           .format = AddrFormat::C24_8,
                                           .bitsPerElement = 32,
                                           .width = kSize,
                                           .height = kSize,
                                           .slices = 1,
                                           .flags = SurfaceFlag::Depth | SurfaceFlag::CompressedDepth},
                                          depth),
            AddrResult::Ok);
  const BlitSurface key{.width = kSize,
                        .height = kSize,
                        .pitch = depth.pitch,
                        .alignedHeight = depth.height,
                        .sampleCount = 1,
                        .format = BlitFormat::D32Float,
                        .tileIndex = depth.tileIndex};
  BlitAuxSurfaceCache& cache = *Engine().AuxCache();
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetMetadataView(key, entry), BlitResult::Ok);
  // A copy, since the next lookup reuses the pointer. The table is kept as a reference further
  // down, where no other lookup follows.
  const BlitSurface clearMask = entry->surface;
  ASSERT_EQ(cache.GetKind3(key, entry), BlitResult::Ok);
  const BlitSurface& table = entry->surface;
  ASSERT_NE(table.memory.allocation, nullptr);
  EXPECT_EQ(table.format, BlitFormat::R16G16Uint);
  EXPECT_EQ(table.width, 512u);
  // The table is read as a flat run of dwords from its first byte. The key has 64 x 64 = 4096
  // tiles, which at a width of 512 fill eight rows.
  const auto* words = reinterpret_cast<const u32*>(static_cast<const u8*>(table.memory.allocation->Map()) +
                                                   (table.memory.address - table.memory.allocation->GetGpuAddress()));

  const MetadataParent hierDepth{.pitch = depth.pitch,
                                 .height = depth.height,
                                 .slices = 1,
                                 .tiling = {.tileIndex = depth.tileIndex, .macroModeIndex = depth.macroModeIndex}};
  // Describes the key for the clear-mask address. A BlitSurface built here carries no macro mode
  // index, so that one is taken from the depth layout.
  const MetadataParent keyParent{.pitch = key.pitch,
                                 .height = key.alignedHeight,
                                 .slices = 1,
                                 .tiling = {.tileIndex = key.tileIndex, .macroModeIndex = depth.macroModeIndex}};
  for (u32 y = 0; y < kSize; y += kTile) {
    for (u32 x = 0; x < kSize; x += kTile) {
      MetadataAddressResult hier, nibble;
      ASSERT_EQ(addressing.ComputeHierDepthAddress({.parent = hierDepth, .coord = {.x = x, .y = y}}, hier),
                AddrResult::Ok);
      ASSERT_EQ(addressing.ComputeClearMaskAddress({.parent = keyParent, .coord = {.x = x, .y = y}}, nibble),
                AddrResult::Ok);
      // Turns a byte address and a bit position into a running nibble number: address 5 with bit
      // position 4 gives 2 * 5 + 1 = 11.
      const u64 n = 2 * nibble.address + ((nibble.bitPosition >> 2) & 1);
      // The address is in bytes and the table has one dword for each dword of hierarchical depth,
      // so dividing by 4 gives the index.
      const u32 word = words[hier.address / 4];
      // The low half of the word is the texel's x. The high half packs y and the nibble within the
      // texel, as y * 4 + nibble.
      const u32 u = word & 0xFFFF, v = (word >> 16) / 4;
      EXPECT_EQ((word >> 16) % 4, n % 4) << x << "," << y;
      // A 16-bit texel holds four nibbles. Nibble 11 lies in texel 2, at byte 4, and is number 3
      // within it; the tiled position (u, v) must lead to that same byte.
      EXPECT_EQ(Library().Tiling().ElementOffset(clearMask, 16, {.x = u, .y = v}), n / 4 * 2) << x << "," << y;
    }
  }
  // Comes after the loop because every read through the mapped pointer has to be over by then.
  table.memory.allocation->Unmap();
}

// Each view and scratch surface names its own tile mode and micro-tile kind, and the depth scratch the tiling of its
// entry as the addressing library completes it, which the copy engine's later packets read from the surface.
TEST_P(BlitAuxViewsTest, ViewsNameTheirTiling) {
  const SurfaceAddressing& addressing = *Library().Tiling().Addressing();
  BlitAuxSurfaceCache& cache = *Engine().AuxCache();
  SurfaceInfoResult layout;
  const SurfaceInfoRequest depthRequest{.tileMode = TileMode::Thin2D,
                                        .format = AddrFormat::C24_8,
                                        .bitsPerElement = 32,
                                        .width = 256,
                                        .height = 128,
                                        .slices = 1,
                                        .flags = SurfaceFlag::Depth | SurfaceFlag::CompressedDepth};
  ASSERT_EQ(addressing.ComputeSurfaceInfo(depthRequest, layout), AddrResult::Ok);
  const BlitSurface key{.width = 256,
                        .height = 128,
                        .pitch = layout.pitch,
                        .alignedHeight = layout.height,
                        .sampleCount = 1,
                        .format = BlitFormat::D24UnormS8,
                        .tileIndex = layout.tileIndex};
  struct Case {
    // A member pointer lets one loop cover all lookups that take a single surface. The address map
    // needs a target as well and is checked on its own below.
    BlitResult (BlitAuxSurfaceCache::*get)(const BlitSurface&, AuxEntry*&);
    BlitTileMode mode;
    MicroTileClass microClass;
  };
  using C = BlitAuxSurfaceCache;
  for (const auto& [get, mode, microClass] :
       {Case{&C::GetMetadataView, BlitTileMode::Thin1D, MicroTileClass::Display},
        Case{&C::GetDepthAuxSurface, Library().Tiling().GetTileMode(key), MicroTileClass::Thin},
        Case{&C::GetKind6, BlitTileMode::Thin2D, MicroTileClass::Display},
        Case{&C::GetKind9, BlitTileMode::LinearAligned, MicroTileClass::Display},
        Case{&C::GetKind10, BlitTileMode::Thin2D, MicroTileClass::Thin}}) {
    AuxEntry* entry = nullptr;
    ASSERT_EQ((cache.*get)(key, entry), BlitResult::Ok);
    EXPECT_EQ(entry->surface.tileMode, mode);
    EXPECT_EQ(entry->surface.microClass, microClass);
  }
  AuxEntry* depth = nullptr;
  ASSERT_EQ(cache.GetDepthAuxSurface(key, depth), BlitResult::Ok);
  EXPECT_EQ(depth->surface.clearMetadata.blockSize, (std::array<u32, 2>{8, 8}));

  AuxEntry* scratch = nullptr;
  ASSERT_EQ(cache.GetKind10(key, scratch), BlitResult::Ok);
  TileInfoCodes codes;
  // The layout describes its tiling in plain values and the surface stores register codes, so the
  // expected side is converted before the comparison.
  ASSERT_TRUE(ToRegisterCodes(layout.tileInfo, codes));
  EXPECT_EQ(scratch->surface.tiling, codes);
  EXPECT_EQ(scratch->surface.tileIndex, layout.tileIndex);

  const BlitSurface target = TiledSurface(Library(), 64, 64, BlitFormat::R32Uint, BlitTileMode::Thin1D);
  AuxEntry* map = nullptr;
  // The map takes its tile mode from the target, Thin1D, and not from the key, which was laid out
  // as Thin2D.
  ASSERT_EQ(cache.GetHierDepthAddressMap(key, target, map), BlitResult::Ok);
  EXPECT_EQ(map->surface.tileMode, BlitTileMode::Thin1D);
  EXPECT_EQ(map->surface.microClass, MicroTileClass::Display);
  cache.ReleaseEntries();
}

// A trim frees the client's rectangles and the memory of every engine that the GPU is done with.
TEST_P(BlitAuxViewsTest, TrimReleasesWhatIdleEnginesKeep) {
  BlitRect* rects = Client().GetScratchArray(16);
  ASSERT_NE(rects, nullptr);
  // A request that fits returns the existing array, for fewer rectangles as well as for the same
  // number.
  EXPECT_EQ(Client().GetScratchArray(8), rects);
  EXPECT_EQ(Client().GetScratchArray(16), rects);
  // The pointer is assigned again because growing may move the array; the old one must not be used
  // after this call.
  rects = Client().GetScratchArray(1024);
  ASSERT_NE(rects, nullptr);
  rects[1023] = BlitRect::OfSize(4, 4);  // all of it is there

  const BlitSurface key = TiledSurface(Library(), 128, 64, BlitFormat::R8G8B8A8Unorm, BlitTileMode::Thin2D);
  BlitAuxSurfaceCache& cache = *Engine().AuxCache();
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetKind6(key, entry), BlitResult::Ok);
  ASSERT_NE(cache.Memory(AuxKind::Kind6).size, 0u);
  (void)Core().Stream(EngineType::Main)->Flush(FlushReason::CpuWaits);
  // The flush and this wait leave the engine with nothing pending. That is required here, since a
  // trim passes over the memory of a busy engine.
  ASSERT_EQ(Core().Stream(EngineType::Main)->WaitUntilIdle(), HResult::Ok);
  ASSERT_FALSE(Engine().IsBusy());

  Client().Trim();
  EXPECT_EQ(cache.Memory(AuxKind::Kind6).size, 0u);
  // The array was freed: the next one is made anew, of the size asked for.
  EXPECT_NE(Client().GetScratchArray(4), nullptr);

  // A context whose cache could not be made is trimmed all the same.
  BlitAuxSurfaceCache* own = Engine().AuxCache();
  // Taken away only for this one call. The cache is put back afterwards, so that the engine ends
  // the test with the one it began with.
  Engine().SetAuxCache(nullptr);
  Client().Trim();
  Engine().SetAuxCache(own);
}

// Work that the engine has written into the buffer still being recorded may use its surfaces, though nothing that
// it submitted is pending: a trim keeps them until that buffer is done.
TEST_P(BlitAuxViewsTest, TrimKeepsWhatTheBufferBeingRecordedUses) {
  const BlitSurface key = TiledSurface(Library(), 128, 64, BlitFormat::R8G8B8A8Unorm, BlitTileMode::Thin2D);
  BlitAuxSurfaceCache& cache = *Engine().AuxCache();
  CmdStream& stream = *Core().Stream(EngineType::Main);
  (void)stream.Flush(FlushReason::CpuWaits);
  // Starts from an idle engine with an empty buffer, so that the busy state seen below can only
  // come from the register write.
  ASSERT_EQ(stream.WaitUntilIdle(), HResult::Ok);
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetKind6(key, entry), BlitResult::Ok);
  // Puts something into the buffer without submitting it. The lookup before it does not count as
  // work of the engine by itself.
  Engine().WriteSetContextReg(pm4::ContextReg::ColorControl, 0);

  EXPECT_TRUE(Engine().IsBusy());
  Client().Trim();
  // Checked through the size of the shared memory, which drops to zero when it is released.
  EXPECT_NE(cache.Memory(AuxKind::Kind6).size, 0u);

  (void)stream.Flush(FlushReason::CpuWaits);
  ASSERT_EQ(stream.WaitUntilIdle(), HResult::Ok);
  EXPECT_FALSE(Engine().IsBusy());
  // The same call as before, with the buffer now submitted and finished, releases the memory it
  // kept the first time.
  Client().Trim();
  EXPECT_EQ(cache.Memory(AuxKind::Kind6).size, 0u);
}

}  // namespace
}  // namespace qor::test
