// Tile pools and the mappings of tiled resources, as the kernel-mode driver learns of them from the escapes alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <latch>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "driver/blit/core/blit_surface.h"
#include "driver/device/blit_client/blit_client.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/resource_operations.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_info.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "host/gpu/tile_tables.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "interface/tile_escapes.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/idle_allocation.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

// Tests of tile pools and of the records that map a tiled resource's tiles into them, run through
// a driver on a simulated kernel. The fixture catches the MapTiles escapes and applies them to a
// page table of its own, so a test can compare three views of one mapping: the record's tile map,
// the pool's counts of mapped tiles, and what the kernel was told. Some tests build a record
// straight from a made-up geometry, others create resources through the layered device and move
// texels through the mapped memory. The last tests that need no chip row end in a random run
// against a plain model of the mapping rules. A pool outlives the request to destroy it while
// tiles map into it, but tests mostly destroy resources first.
constexpr u32 kBytesPerTexel = 4;

// A square 2D texture of 4-byte texels whose tiles are 128 × 128, with its subresources one after another from
// `base`, each on a tile boundary.
TileGeometry SquareTexture(u32 width, u32 mips, u32 arraySize, u64 base) {
  // Lays the mips out first and the addresses after them. For a width of 512 and 10 mips, mip 0
  // takes 16 tiles, mip 1 four and mip 2 one; mip 3 and the smaller ones hold less than a tile,
  // yet each still gets an address on a 64 KiB boundary.
  TileGeometry geometry;
  geometry.mipCount = mips;
  geometry.arraySize = arraySize;
  geometry.layoutTileWidth = geometry.layoutTileHeight = 128;
  EXPECT_TRUE(geometry.mips.Resize(mips));
  EXPECT_TRUE(geometry.subresources.Resize(mips * arraySize));
  for (u32 mip = 0; mip < mips; ++mip) {
    // The shift reaches zero once there are more mips than the width has bits to halve, so the
    // size stops at one texel.
    const u32 size = std::max(width >> mip, 1u);
    geometry.mips[mip] = {size, size, size};
  }
  u64 address = base;
  for (u32 slice = 0; slice < arraySize; ++slice) {
    for (u32 mip = 0; mip < mips; ++mip) {
      // The first factor is widened to 64 bits so that the whole product is computed in 64 bits.
      const u64 bytes = u64{geometry.mips[mip].width} * geometry.mips[mip].width * kBytesPerTexel;
      // Subresources are numbered mip by mip within a slice, then slice by slice: mip 1 of slice 2
      // with 3 mips is number 7. The model at the end of the tests takes coordinates apart by the
      // same rule.
      geometry.subresources[slice * mips + mip] = {address, bytes};
      // Only the address is rounded up; the size stored above stays the true one. A 64 x 64 mip
      // keeps its 16 KiB while the next mip starts 64 KiB further on.
      address += AlignUp(bytes, u64{kTileBytes});
    }
  }
  return geometry;
}

// Where one GPU page points: the kernel handle of the pool chunk, the offset in it and the size.
// Within this namespace the name hides the driver's own Mapping, so code here that maps a
// subresource for the CPU has to write qor::Mapping.
struct Mapping {
  bool operator==(const Mapping&) const = default;
  u32 chunk;
  u32 offset;
  u32 size;
};
using PageTable = std::map<u64, Mapping>;

// One MapTiles escape as it arrived. The entries are a copy, because the payload belongs to the
// caller of the handler and is not kept after the handler returns.
struct SentEscape {
  bool unmap;
  std::vector<TileMappingEscapeEntry> entries;
};

// The fixture: a driver on a simulated kernel, with helpers that make pools, resources and
// records. Tests look at `pageTable` for what the kernel holds now and at `escapes` for the order
// and the batches in which it was told.
struct TileMappings : testing::Test {
  // The handler is set in the constructor's body, when the device member already exists, so
  // escapes sent while the device was being built are not seen here. A test that sets a handler of
  // its own replaces this one, and `pageTable` and `escapes` then stop following.
  explicit TileMappings(const ChipProfile& chip = DefaultChipProfile()) : kernel{chip} {
    kernel.SetEscapeHandler([this](EscapeCode code, std::span<std::byte> payload) {
      // Only the tile mappings are looked at. Other escapes are answered with success, so they
      // never disturb a test.
      if (code == EscapeCode::MapTiles) Receive(payload);
      return HResult::Ok;
    });
  }

  // Takes an escape apart, checks its framing, then replays it on the page table. The payload is a
  // head, `count` entries and a trailing output size, read with memcpy because a span of bytes
  // promises no alignment for the structures in it.
  void Receive(std::span<std::byte> payload) {
    TileMappingEscapeHead head;
    std::memcpy(&head, payload.data(), sizeof(head));
    EXPECT_EQ(payload.size(), TileMappingEscapeSize(head.count));
    // The size grows by 20 for each entry after the first: 64 for one entry, 20524 for a full
    // batch of 1024.
    EXPECT_EQ(head.inputSize, 64 + 20 * (head.count - 1));
    EXPECT_LE(head.count, 1024u);
    SentEscape sent{head.unmap == 1, std::vector<TileMappingEscapeEntry>(head.count)};
    std::memcpy(sent.entries.data(), payload.data() + sizeof(head), head.count * sizeof(TileMappingEscapeEntry));
    u32 outputSize;
    // The output size follows the last entry directly, so its place depends on the count: with one
    // entry it lies one entry past the head.
    std::memcpy(&outputSize, payload.data() + sizeof(head) + head.count * sizeof(TileMappingEscapeEntry), 4);
    EXPECT_EQ(outputSize, 64u);
    for (const TileMappingEscapeEntry& entry : sent.entries) {
      const u64 address = entry.gpuAddress;  // a copy: the packed record does not align it
      if (sent.unmap) {
        // An unmapping is known by its address alone. Erasing an address that is not in the table
        // does nothing, so an unmapping that was not needed does not show in the table, only in
        // `escapes`.
        pageTable.erase(address);
      } else {
        // A mapping of an address that is already in the table replaces the old one, so the table
        // shows the last word on each address, as the order of the escapes and of their entries
        // gives it.
        pageTable[address] = {entry.chunk, entry.chunkOffset, entry.size};
      }
    }
    // Kept after the replay, in the order of arrival; the entries are moved, so the loop above has
    // to come first.
    escapes.push_back(std::move(sent));
  }

  CoreDevice& Core() const { return device.Device().Core(); }

  // Asks for a pool of `bytes`, given as the width of a one-row level. What comes back may be
  // larger, since the pool rounds its chunks. The size lives on the stack and the request only
  // points to it, so both must last until the call returns.
  GpuBlockPool* CreatePool(u32 bytes, Flags<ResourceMiscFlag> misc = {}) {
    const MipSize size{bytes, 1, 1, bytes, 1, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.miscFlags = misc;
    CreateTilePoolArgs args{&request};
    EXPECT_EQ(device.Call<LayerOp::CreateTilePool>({&args}), HResult::Ok);
    return args.pool;
  }
  void DestroyPool(GpuBlockPool* pool) {
    DestroyTilePoolArgs args{pool};
    device.Call<LayerOp::DestroyTilePool>({&args});
  }
  // The result goes back to the caller unchecked, because several tests expect a resize to be
  // refused.
  HResult Resize(GpuBlockPool* pool, u64 size, TilePoolResize mode) {
    ResizeTilePoolArgs args{pool, size, mode};
    return device.Call<LayerOp::ResizeTilePool>({&args});
  }

  // A resource of `mips` levels, each half the one before, through the layered client.
  Resource* CreateLevels(ResourceDimension dimension, u32 width, u32 height, u32 depth, u32 mips, DxgiFormat format,
                         Flags<ResourceMiscFlag> misc, Flags<BindFlag> bind) {
    std::vector<MipSize> sizes;
    for (u32 mip = 0; mip < mips; ++mip) {
      // Every dimension halves on its own and stops at one: 128 x 128 x 32 with six mips ends at 4
      // x 4 x 1.
      const u32 w = std::max(width >> mip, 1u), h = std::max(height >> mip, 1u), d = std::max(depth >> mip, 1u);
      sizes.push_back({w, h, d, w, h, d});
    }
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = dimension;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = bind;
    request.miscFlags = misc;
    request.mipLevels = mips;
    // One slice and one sample. A test that wants more samples has to fill a request itself, as
    // the one on samples does.
    request.arraySize = request.sampleCount = 1;
    request.format = format;
    return device.Call<LayerOp::CreateResource>({&request});
  }

  // A square texture of 4-byte texels.
  Resource* TiledTexture(u32 width, u32 mips, Flags<ResourceMiscFlag> misc = ResourceMiscFlag::Tiled,
                         Flags<BindFlag> bind = BindFlag::ShaderResource,
                         DxgiFormat format = DxgiFormat::R8G8B8A8Unorm) {
    // The check holds both ways: a texture asked for as tiled must have a tile record, and one
    // made without the flag must have none. Passing empty flags therefore gives the plain
    // counterpart of a tiled texture.
    Resource* resource = CreateLevels(ResourceDimension::Texture2D, width, width, 1, mips, format, misc, bind);
    EXPECT_TRUE(resource && (resource->Tiles() != nullptr) == misc.Has(ResourceMiscFlag::Tiled));
    return resource;
  }

  Resource* Volume(u32 width, u32 height, u32 depth, u32 mips, DxgiFormat format,
                   Flags<ResourceMiscFlag> misc = ResourceMiscFlag::Tiled,
                   Flags<BindFlag> bind = BindFlag::ShaderResource) {
    // Unlike the texture and buffer helpers this one checks nothing, so its callers test the
    // pointer themselves.
    return CreateLevels(ResourceDimension::Texture3D, width, height, depth, mips, format, misc, bind);
  }

  Resource* Buffer(u32 bytes, Flags<ResourceMiscFlag> misc = {}, Flags<BindFlag> bind = {}) {
    // A buffer is one level as wide as it has bytes, with no format. Contents() relies on this
    // when it takes the layout's width for the number of bytes.
    Resource* resource = CreateLevels(ResourceDimension::Buffer, bytes, 1, 1, 1, DxgiFormat::Unknown, misc, bind);
    EXPECT_NE(resource, nullptr);
    return resource;
  }

  // Copies a run of tiles, not a box, starting at `firstTile` along x in subresource 0. `offset`
  // is in bytes of the buffer, and `direction` says which of the two is written. Errors are not
  // returned: the device reports them, and tests fetch them with TakeReportedErrors().
  void CopyTiles(Resource* tiled, u32 firstTile, u32 tiles, Resource* buffer, u64 offset,
                 Flags<TileCopyDirection> direction) {
    const TileCoordinate start{firstTile, 0, 0, 0};
    const TileRegionSize size{.tileCount = tiles};
    CopyTilesArgs copy{tiled, &start, &size, buffer, offset, direction};
    device.Call<LayerOp::CopyTiles>({&copy});
  }

  // The bytes of a plain buffer, read through a CPU mapping of its only subresource. If the map
  // fails the result is empty, so a comparison of sizes or contents fails as well instead of
  // reading through a null pointer.
  std::vector<std::byte> Contents(Resource* buffer) {
    qor::Mapping mapping;
    buffer->MapSubresource(0, MapType::Read, 0, mapping);
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return {};
    const auto* bytes = static_cast<const std::byte*>(mapping.data);
    std::vector<std::byte> contents(bytes, bytes + buffer->SubresourceAt(0).Layout().width);
    buffer->UnmapSubresource(0);
    return contents;
  }

  // A record built straight from a geometry, with no resource created through the device, so a
  // test knows its addresses beforehand. The record unmaps its tiles when it is destroyed.
  Owned<TileRecord> Tiled(TileGeometry geometry) {
    Owned<TileRecord> record;
    EXPECT_EQ(TileRecord::Create(Core(), nullptr, false, std::move(geometry), record), HResult::Ok);
    return record;
  }

  // Before the device, which may still send escapes while it is destroyed.
  PageTable pageTable;
  // The escapes in the order of sending. Tests clear this after their setup, so that what they
  // count belongs to the one step under test.
  std::vector<SentEscape> escapes;
  // The order of these four matters: the adapter takes the library and the kernel, and the device
  // takes the adapter, so each has to be built after what it stands on and destroyed before it.
  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel;
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
};

// For 512 texels and 10 mips the tiles are 4 x 4, 2 x 2 and 1, so 21 before the tail. Mip 3 is 64
// texels wide, less than a tile, and so the tail starts there and takes tile 21, which makes 22.
TEST_F(TileMappings, LaysOutUnpackedMipsAndThePackedTail) {
  const u32 before = Core().TiledResources().Count();
  Owned<TileRecord> tiles = Tiled(SquareTexture(512, 10, 1, 0x100000000));
  {
    // A record joins the device's list when it is created and leaves it when it is destroyed: the
    // count is two up inside this block and one up after it.
    Owned<TileRecord> more = Tiled(SquareTexture(512, 1, 1, 0x200000000));
    EXPECT_EQ(Core().TiledResources().Count(), before + 2);
  }
  EXPECT_EQ(Core().TiledResources().Count(), before + 1);
  EXPECT_EQ(tiles->TileWidth(), 128u);
  EXPECT_EQ(tiles->FirstPackedMip(), 3u);
  EXPECT_EQ(tiles->GetMipTileCount(3), 21u);
  EXPECT_EQ(tiles->PackedTilesPerSlice(), 1u);
  EXPECT_EQ(tiles->TileCount(), 22u);
  // Mip 1 starts at tile 16 and is two tiles wide, so column 1 of row 1 is 16 + 1 * 2 + 1 = 19.
  // Column 2 of the same mip does not exist and gives the invalid index instead of running on into
  // the next row.
  EXPECT_EQ(tiles->GetTileIndex({1, 1, 0, 1}), 19u);
  EXPECT_EQ(tiles->GetTileIndex({2, 0, 0, 1}), kInvalidTileIndex);
  // Mip 5 lies in the packed tail, so its coordinate leads to the tail's tile and not to a tile of
  // its own.
  EXPECT_EQ(tiles->GetTileIndex({0, 0, 0, 5}), 21u);
  // Index to coordinate and back must give the same index, for the tail's tile too.
  for (u32 index = 0; index < tiles->TileCount(); ++index) {
    TileCoordinate coordinate;
    ASSERT_TRUE(tiles->TileCoordFromIndex(index, coordinate)) << index;
    EXPECT_EQ(tiles->GetTileIndex(coordinate), index);
  }
  // Tile 19 is the fourth tile of mip 1, whose first is 16, so it lies three tiles past the start
  // of that subresource.
  EXPECT_EQ(tiles->GetTileGpuAddress(19), tiles->Geometry().subresources[1].gpuAddress + 3 * kTileBytes);

  // A resource's record before its memory is planned has no tiles.
  const TileRecord unplanned(Core(), nullptr, false);
  // Even the origin is not a valid coordinate of such a record, and an update of its regions is
  // refused rather than taken as empty.
  EXPECT_FALSE(unplanned.IsValidTileCoord({}));
  EXPECT_EQ(unplanned.ValidateTileRegions({1}), HResult::InvalidArg);
}

// A pool that is not shared starts with one chunk, a power of two no smaller than 32 MiB: asking
// for 1 MiB gives 32 and asking for 40 gives 64. Growing adds chunks of the size that the first
// one has.
TEST_F(TileMappings, SizesPoolsInPowersOfTwoOfBlocks) {
  GpuBlockPool* small = CreatePool(1 << 20);
  EXPECT_EQ(small->ChunkCount(), 1u);
  EXPECT_EQ(small->ChunkSize(), u64{32} << 20);
  GpuBlockPool* large = CreatePool(40 << 20);
  EXPECT_EQ(large->ChunkSize(), u64{64} << 20);

  // The two halves of a resize: the first makes the new chunks and leaves them pending, so the
  // count stays at one until the second half commits them.
  EXPECT_EQ(Resize(small, 80 << 20, TilePoolResize::ResizeOnly), HResult::Ok);
  EXPECT_EQ(small->ChunkCount(), 1u);
  // While one resize is pending, another to a different size is turned away. Asking to commit a
  // size that is not the pending one succeeds but commits nothing, as the unchanged count shows.
  EXPECT_EQ(Resize(small, 96 << 20, TilePoolResize::ResizeOnly), HResult::WasStillDrawing);
  EXPECT_EQ(Resize(small, 96 << 20, TilePoolResize::CommitOnly), HResult::Ok);
  EXPECT_EQ(small->ChunkCount(), 1u);
  // Now the size matches the pending one. 80 MiB in chunks of 32 takes three, so the pool really
  // holds 96 MiB, which is 1536 tiles of 64 KiB.
  EXPECT_EQ(Resize(small, 80 << 20, TilePoolResize::CommitOnly), HResult::Ok);
  EXPECT_EQ(small->ChunkCount(), 3u);
  EXPECT_EQ(small->TileCount(), 1536u);
  // This figure belongs to the class and not to this pool, so the test can only ask for a lower
  // bound.
  EXPECT_GE(GpuBlockPool::LargestChunkCount(), 3u);

  GpuBlockPool* shared = CreatePool(1 << 20, ResourceMiscFlag::Shared);
  // A shared pool does not get the 32 MiB minimum: 1 MiB stays 1 MiB. It cannot be resized either.
  EXPECT_EQ(shared->ChunkSize(), u64{1} << 20);
  EXPECT_EQ(Resize(shared, 2 << 20, TilePoolResize::ResizeAndCommit), HResult::InvalidArg);
  // A shared pool smaller than one block has no block, and so no chunk.
  GpuBlockPool* tiny = CreatePool(32 << 10, ResourceMiscFlag::Shared);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->ChunkCount(), 0u);
  EXPECT_EQ(tiny->TileCount(), 0u);
  EXPECT_EQ(tiny->RequestedTiles(), 0u);
  for (GpuBlockPool* pool : {small, large, shared, tiny}) DestroyPool(pool);
}

// Two threads that commit one resize: one takes the pending chunks, and the other finds nothing left to commit.
TEST_F(TileMappings, AResizeCommittedOnTwoThreadsAtOnceIsCommittedOnce) {
  // The race shows only when the two threads meet at the right moment, so it is tried many times,
  // with a fresh pool and a fresh pending resize for each round.
  for (u32 round = 0; round < 200; ++round) {
    GpuBlockPool* pool = CreatePool(1 << 20);
    ASSERT_EQ(Resize(pool, 256 << 20, TilePoolResize::ResizeOnly), HResult::Ok);
    // Both threads wait here until the other has arrived, so that neither has finished its commit
    // before the second thread is even running.
    std::latch start(2);
    const auto commit = [&] {
      start.arrive_and_wait();
      // Goes to the pool itself and not through the layered device, so nothing in the device's
      // entry points can put the two commits in order.
      pool->CommitResize(256 << 20);
    };
    std::thread first(commit), second(commit);
    first.join();
    second.join();
    // 256 MiB in chunks of 32 is eight. A commit that took effect twice would show as more than
    // eight, and a lost one as fewer.
    ASSERT_EQ(pool->ChunkCount(), 8u);
    ASSERT_FALSE(pool->HasPendingResize());
    DestroyPool(pool);
  }
}

// One escape carries up to 1024 entries, and a batch that is full is sent before the next entry
// goes in. The pool of 80 MiB is one chunk of 128 MiB here, so chunk 0 counts everything that is
// mapped.
TEST_F(TileMappings, BatchesAtMostATousandTwentyFourEntriesAndSendsNothingForNothing) {
  GpuBlockPool* pool = CreatePool(80 << 20);
  Owned<TileRecord> tiles = Tiled(SquareTexture(4096, 1, 1, 0x100000000));
  ASSERT_EQ(tiles->TileCount(), 1024u);
  Owned<TileRecord> more = Tiled(SquareTexture(4096, 1, 2, 0x200000000));

  // One tile more than a batch holds, so the second escape has to carry a single entry.
  const TileRegionSize all{.tileCount = 1025};
  const TileRegions region{1, nullptr, &all};
  ASSERT_EQ(more->UpdateTileMappings(region, pool, {1}, {}), HResult::Ok);
  ASSERT_EQ(escapes.size(), 2u);
  EXPECT_EQ(escapes[0].entries.size(), 1024u);
  EXPECT_EQ(escapes[1].entries.size(), 1u);

  escapes.clear();
  // None of this record's tiles is mapped yet, so a null range finds nothing to undo and no empty
  // escape goes out.
  const TileRangeFlag null = TileRangeFlag::Null;
  ASSERT_EQ(tiles->UpdateTileMappings({1}, pool, {1, &null}, {}), HResult::Ok);
  EXPECT_TRUE(escapes.empty()) << "unmapping what was never mapped";

  // A reusing range gives its one pool tile to every tile that it covers, where a plain range
  // counts upwards from its start.
  const TileRangeFlag reuse = TileRangeFlag::ReuseSingleTile;
  const u32 start = 7;
  ASSERT_EQ(tiles->UpdateTileMappings({1}, pool, {1, &reuse, &start}, {}), HResult::Ok);
  // The count is of map entries, not of distinct pool tiles: 1024 entries on tile 7 count 1024
  // times. Together with the 1025 before them that is 2049, more than the 2048 tiles that the
  // chunk has.
  EXPECT_EQ(pool->ChunkAt(0).mappedTiles, 1025u + 1024u);
  EXPECT_TRUE(std::ranges::all_of(tiles->TileMap(), [](u32 tile) { return tile == 7; }));

  // The mip is 32 tiles wide, so column 32 is the first one past it.
  const TileCoordinate outside{32, 0, 0, 0};
  const TileRegionSize one{.tileCount = 1};
  EXPECT_EQ(tiles->UpdateTileMappings({1, &outside, &one}, pool, {1, &null}, {}), HResult::InvalidArg);
  // A box that reaches past its mip's rows and past the resource, though its tile count fits.
  const TileCoordinate corner{30, 30, 0, 0};
  // From column 30 a box four wide would end at column 34 of 32. The tile count of one would pass
  // a check that looked only at the count, so the box's own sides have to be checked.
  const TileRegionSize box{.tileCount = 1, .useBox = true, .width = 4, .height = 4, .depth = 1};
  EXPECT_EQ(tiles->UpdateTileMappings({1, &corner, &box}, pool, {1, &null}, {}), HResult::InvalidArg);
  // Both refused updates were null ranges, so a partial one would have lowered this count. It is
  // as it was before them.
  EXPECT_EQ(pool->ChunkAt(0).mappedTiles, 2049u);
  // Both records still map into the pool, so its end comes later, when they go out of scope and
  // unmap their tiles.
  DestroyPool(pool);
}

// When an escape fails on the way, each chunk still counts exactly the map entries that point into it: the tile whose
// entry could not be added is not counted.
TEST_F(TileMappings, AFailedEscapeLeavesEveryChunkCountingItsMappedTiles) {
  // The pool is one chunk of 2048 tiles, enough for the 1025 that the update asks for, so the
  // failing escape is the only thing that can stop it.
  GpuBlockPool* pool = CreatePool(80 << 20);
  Owned<TileRecord> tiles = Tiled(SquareTexture(4096, 1, 2, 0x200000000));
  // Takes the place of the fixture's handler, so the page table sees nothing of this test.
  kernel.SetEscapeHandler(
      [](EscapeCode code, std::span<std::byte>) { return code == EscapeCode::MapTiles ? HResult::Fail : HResult::Ok; });
  const TileRegionSize all{.tileCount = 1025};
  // The first 1024 tiles fill a batch. The tile after them needs room, the batch is sent and
  // fails, and the update stops there: 1024 entries stay in the map and that last tile is left
  // out.
  EXPECT_EQ(tiles->UpdateTileMappings({1, nullptr, &all}, pool, {1}, {}), HResult::Fail);
  const auto mapped = std::ranges::count_if(tiles->TileMap(), [](u32 tile) { return tile != kUnmappedTile; });
  EXPECT_EQ(mapped, 1024);
  // Added up over the pool's chunks and compared with the map itself. A chunk that counted too
  // many would never look unused, and one that counted too few would look unused too soon.
  u32 counted = 0;
  for (u32 chunk = 0; chunk < pool->ChunkCount(); ++chunk) counted += pool->ChunkAt(chunk).mappedTiles;
  EXPECT_EQ(counted, u32(mapped));
  // The failing handler goes before the record does, since destroying the record sends its
  // unmappings.
  kernel.SetEscapeHandler(nullptr);
  tiles.reset();
  DestroyPool(pool);
}

// A copy of mappings sends what it replaces, then its new mappings, then its unmappings.
TEST_F(TileMappings, ACopySendsItsMappingsBeforeItsUnmappings) {
  // Sets up the three kinds of change: the source has its first tile mapped and its second not,
  // and the destination has only its second mapped. The copy therefore maps one tile and unmaps
  // the other.
  GpuBlockPool* pool = CreatePool(80 << 20);
  Owned<TileRecord> source = Tiled(SquareTexture(512, 1, 1, 0x100000000));
  Owned<TileRecord> destination = Tiled(SquareTexture(512, 1, 1, 0x200000000));
  const TileRegionSize one{.tileCount = 1};
  const TileRegionSize two{.tileCount = 2};
  const TileCoordinate first{0, 0, 0, 0};
  const TileCoordinate second{1, 0, 0, 0};
  ASSERT_EQ(source->UpdateTileMappings({1, &first, &one}, pool, {1}, {}), HResult::Ok);
  ASSERT_EQ(destination->UpdateTileMappings({1, &second, &one}, pool, {1}, {}), HResult::Ok);

  // Leaves out the two escapes of the setup, so that the indices below count only what the copy
  // sends.
  escapes.clear();
  ASSERT_EQ(TileRecord::CopyTileMappings(*destination, &first, *source, &first, &two, {}), HResult::Ok);
  ASSERT_EQ(escapes.size(), 2u);
  EXPECT_FALSE(escapes[0].unmap) << "the source's first tile";
  // The second tile of the destination was mapped and its source is not, so the copy has to take
  // the old mapping away. Leaving it would show the destination memory that the source does not
  // have.
  EXPECT_TRUE(escapes[1].unmap) << "the source's second tile, which is unmapped";
  EXPECT_EQ(destination->TileMap()[0], source->TileMap()[0]);
  EXPECT_EQ(destination->TileMap()[1], kUnmappedTile);
  DestroyPool(pool);
}

// A copy of mappings within one resource whose ranges overlap gives each destination tile the pool tile that its
// source tile had before the copy, whichever way the ranges or the boxes overlap.
TEST_F(TileMappings, ACopyWithinOneResourceReadsEachSourceTileBeforeItIsOverwritten) {
  GpuBlockPool* pool = CreatePool(80 << 20);
  // Makes a fresh record for each case, since a copy changes the map that the next case would
  // start from.
  const auto mapped = [&] {
    Owned<TileRecord> record = Tiled(SquareTexture(512, 1, 1, 0x100000000));  // 4 × 4 tiles
    std::vector<u32> starts(16), ones(16, 1);
    // Pool tile 100 + n under tile n: all are different, and none equals its own tile's index, so
    // a copy that mixed up tiles and pool tiles could not pass by chance.
    for (u32 tile = 0; tile < 16; ++tile) starts[tile] = 100 + tile;
    const TileRegionSize all{.tileCount = 16};
    const TileCoordinate origin{};
    EXPECT_EQ(record->UpdateTileMappings({1, &origin, &all}, pool,
                                         {.count = 16, .poolStarts = starts.data(), .tileCounts = ones.data()}, {}),
              HResult::Ok);
    return record;
  };
  const struct {
    const char* name;
    TileCoordinate from, to;
    TileRegionSize size;
    std::array<u32, 16> expected;  // pool tile - 100 of each tile
  } kCases[] = {
      {"a run whose destination starts inside it",
       {0, 0, 0, 0},
       {2, 0, 0, 0},
       {.tileCount = 4},
       {0, 1, 0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"a run whose destination ends inside it",
       {2, 0, 0, 0},
       {0, 0, 0, 0},
       {.tileCount = 4},
       {2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"a box moved right and down",
       {0, 0, 0, 0},
       {1, 1, 0, 0},
       {.tileCount = 4, .useBox = true, .width = 2, .height = 2, .depth = 1},
       {0, 1, 2, 3, 4, 0, 1, 7, 8, 4, 5, 11, 12, 13, 14, 15}},
      {"a box moved left and up",
       {1, 1, 0, 0},
       {0, 0, 0, 0},
       {.tileCount = 4, .useBox = true, .width = 2, .height = 2, .depth = 1},
       {5, 6, 2, 3, 9, 10, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  // In the first case tiles 0 to 3 go to 2 to 5. A plain forward walk would write tile 2 before
  // reading it and leave 0, 1, 0, 1, 0, 1 in the first six tiles, where 0, 1, 0, 1, 2, 3 is right.
  // The second case would break a plain backward walk in the same way.
  for (const auto& c : kCases) {
    Owned<TileRecord> record = mapped();
    ASSERT_EQ(TileRecord::CopyTileMappings(*record, &c.to, *record, &c.from, &c.size, {}), HResult::Ok) << c.name;
    for (u32 tile = 0; tile < 16; ++tile) EXPECT_EQ(record->TileMap()[tile], 100 + c.expected[tile]) << c.name << tile;
  }
  DestroyPool(pool);
}

// A copy within one resource walks backwards along each axis on which the destination lies ahead of the source, so
// the kernel learns of those tiles furthest ahead first. Both corners of both boxes must be tiles of their resources,
// and an empty box must start at one.
TEST_F(TileMappings, ACopyWalksItsBoxesTheWayThatReadsEachTileFirst) {
  GpuBlockPool* pool = CreatePool(80 << 20);
  // With the plain range below, tile n lies on pool tile n, which lets the test read a source
  // tile's index from the map.
  Owned<TileRecord> record = Tiled(SquareTexture(512, 1, 1, 0x100000000));  // 4 × 4 tiles
  const TileRegionSize all{.tileCount = 16};
  const TileCoordinate origin{};
  ASSERT_EQ(record->UpdateTileMappings({1, &origin, &all}, pool, {1}, {}), HResult::Ok);
  // Turns an entry's address back into a tile index by the base address that the record was given.
  // The address is copied out first because the packed entry does not align it.
  const auto tileOf = [](const TileMappingEscapeEntry& entry) {
    const u64 address = entry.gpuAddress;
    return u32((address - 0x100000000) / kTileBytes);
  };

  escapes.clear();
  const TileCoordinate from{0, 1, 0, 0};
  const TileCoordinate to{1, 0, 0, 0};  // right and up: x backwards, y forwards
  const TileRegionSize box{.tileCount = 4, .useBox = true, .width = 2, .height = 2, .depth = 1};
  ASSERT_EQ(TileRecord::CopyTileMappings(*record, &to, *record, &from, &box, {}), HResult::Ok);
  ASSERT_EQ(escapes.size(), 2u) << "what the copy replaces, then its mappings";
  std::vector<u32> mapped;
  for (const TileMappingEscapeEntry& entry : escapes[1].entries) mapped.push_back(tileOf(entry));
  // The destination tiles are 1, 2, 5 and 6. Within a row x runs backwards, so 2 comes before 1,
  // while the upper row comes before the lower: 2, 1, 6, 5.
  EXPECT_EQ(mapped, (std::vector<u32>{2, 1, 6, 5}));
  // The source lies one row down and one column left, 4 - 1 = 3 tiles further on, so tile 1 now
  // has what tile 4 had, and so for the other three.
  for (const u32 tile : {1u, 2u, 5u, 6u}) EXPECT_EQ(record->TileMap()[tile], tile + 3) << tile;

  const TileCoordinate outside{4, 0, 0, 0};
  // A box without width names no tile, but its start is checked all the same: column 4 of 4 is
  // refused on either side, and the last column is accepted.
  const TileRegionSize empty{.useBox = true, .width = 0, .height = 1, .depth = 1};
  // Starts inside the mip and ends outside it: from column 3 the second tile would be column 4.
  // This catches a check of the first corner alone.
  const TileRegionSize past{.tileCount = 2, .useBox = true, .width = 2, .height = 1, .depth = 1};
  const TileCoordinate lastColumn{3, 0, 0, 0};
  escapes.clear();
  EXPECT_EQ(TileRecord::CopyTileMappings(*record, &outside, *record, &origin, &empty, {}), HResult::InvalidArg);
  EXPECT_EQ(TileRecord::CopyTileMappings(*record, &origin, *record, &outside, &empty, {}), HResult::InvalidArg);
  EXPECT_EQ(TileRecord::CopyTileMappings(*record, &lastColumn, *record, &origin, &past, {}), HResult::InvalidArg);
  EXPECT_EQ(TileRecord::CopyTileMappings(*record, &origin, *record, &lastColumn, &empty, {}), HResult::Ok);
  // Neither the refused copies nor the empty one told the kernel anything.
  EXPECT_TRUE(escapes.empty());
  DestroyPool(pool);
}

// The reserved addresses of a large resource, which count the commits of their pages.
class CountedReservation final : public test::IdleAllocation {
 public:
  u64 GetSize() const override { return 0; }
  GpuAddress GetGpuAddress() const override { return 0; }
  KernelHandle GetKernelHandle() const override { return 0; }
  void* Map(Flags<MapFlag>) override { return nullptr; }
  // Notes the range before it answers, so a commit that is refused is counted too. The tests rely
  // on that to see where an update stopped.
  HResult CommitRange(u64 offset, u64 size) override {
    commits.push_back({offset, size});
    return answer;
  }

  std::vector<std::pair<u64, u64>> commits;
  // What later commits return. A test changes it between updates to play a kernel that runs out of
  // memory or refuses.
  HResult answer = HResult::Ok;
};

// An update commits the pages of a large resource under the tiles that its ranges map, each page once, before it
// maps them. One flag has it commit alone, another map alone; both together map alone. Only a commit that runs out
// of memory fails the update, and then nothing is mapped.
TEST_F(TileMappings, CommitsThePagesUnderTheMappedTilesOfALargeResource) {
  constexpr u64 kBase = 0x100000000;
  GpuBlockPool* pool = CreatePool(80 << 20);
  CountedReservation reservation;
  // 1024 texels are 8 x 8 tiles, more than the eight that the region below takes, so the region's
  // end and not the resource's decides what is committed.
  TileGeometry geometry = SquareTexture(1024, 1, 1, kBase);
  // The reservation is only pointed to, so it has to outlive the record. The commits are counted
  // from the base address given here, which is also where the first tile lies: tile 2 is committed
  // at offset 2 * 64 KiB.
  geometry.reservedRange = &reservation;
  geometry.baseGpuAddress = kBase;
  Owned<TileRecord> record;
  ASSERT_EQ(TileRecord::Create(Core(), nullptr, true, std::move(geometry), record), HResult::Ok);

  // Tiles 0 to 3 map, 4 and 5 are skipped, 6 and 7 unmapped.
  const TileRegionSize eight{.tileCount = 8};
  const TileRegions region{1, nullptr, &eight};
  const TileRangeFlag flags[] = {{}, TileRangeFlag::Skip, TileRangeFlag::Null};
  const u32 counts[] = {4, 2, 2};
  // Without pool starts. The three counts add up to the region's eight tiles, in order.
  const TileRanges ranges{3, flags, nullptr, counts};
  const std::vector<std::pair<u64, u64>> firstFourPages = {
      {0, kTileBytes}, {kTileBytes, kTileBytes}, {2 * kTileBytes, kTileBytes}, {3 * kTileBytes, kTileBytes}};
  const auto mapped = [&record] {
    return u32(std::ranges::count_if(record->TileMap(), [](u32 tile) { return tile != kUnmappedTile; }));
  };

  reservation.answer = HResult::OutOfMemory;
  EXPECT_EQ(record->UpdateTileMappings(region, pool, ranges, {}), HResult::OutOfMemory);
  // The first refused page ends the update, so the pages after it are not even asked for.
  EXPECT_EQ(reservation.commits.size(), 1u);
  EXPECT_EQ(mapped(), 0u);
  reservation.answer = HResult::Fail;  // what the kernel may refuse it keeps to itself
  reservation.commits.clear();
  EXPECT_EQ(record->UpdateTileMappings(region, pool, ranges, TileMappingMode::CommitOnly), HResult::Ok);
  EXPECT_EQ(reservation.commits, firstFourPages);
  // Committing alone leaves both sides of the mapping untouched: no escape goes out and the
  // record's map stays empty.
  EXPECT_TRUE(escapes.empty());
  EXPECT_EQ(mapped(), 0u);

  // With both flags set the map flag wins, so the two modes must behave the same. The second round
  // maps tiles that are mapped already, and it still sends escapes and still ends at four mapped
  // tiles.
  for (const Flags<TileMappingMode> mode :
       {Flags(TileMappingMode::MapOnly), TileMappingMode::MapOnly | TileMappingMode::CommitOnly}) {
    reservation.commits.clear();
    escapes.clear();
    EXPECT_EQ(record->UpdateTileMappings(region, pool, ranges, mode), HResult::Ok);
    EXPECT_TRUE(reservation.commits.empty());
    EXPECT_FALSE(escapes.empty());
    EXPECT_EQ(mapped(), 4u);
  }
  reservation.commits.clear();
  // Without a flag the update does both. The reservation still answers with a failure other than
  // out of memory, and the four tiles are mapped nevertheless.
  EXPECT_EQ(record->UpdateTileMappings(region, pool, ranges, {}), HResult::Ok);
  EXPECT_EQ(reservation.commits, firstFourPages);
  EXPECT_EQ(mapped(), 4u);
  // Destroyed by hand before the pool, so that its unmappings are done when the pool goes.
  record.reset();
  DestroyPool(pool);
}

// The memory of a tiled resource is the pool's under its tiles: binding any view of it references the pool's chunks
// in the buffer, so that they count as busy while it is unfinished.
TEST_F(TileMappings, AViewOfATiledResourceReferencesThePoolUnderItWhenBound) {
  enum class Kind { Depth, Color, TextureRead, TextureAccess, BufferRead, BufferAccess };
  struct Case {
    Kind kind;
    const char* name;
  };
  const Case cases[] = {{Kind::Depth, "depth"},         {Kind::Color, "colour"},
                        {Kind::TextureRead, "texture"}, {Kind::TextureAccess, "texture access"},
                        {Kind::BufferRead, "buffer"},   {Kind::BufferAccess, "buffer access"}};
  // One pool serves the cases in turn; each destroys its resource before the next one maps its
  // own.
  GpuBlockPool* pool = CreatePool(1 << 20);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const bool buffer = test.kind == Kind::BufferRead || test.kind == Kind::BufferAccess;
    const bool access = test.kind == Kind::TextureAccess || test.kind == Kind::BufferAccess;
    const DxgiFormat format = test.kind == Kind::Depth ? DxgiFormat::D32Float
                              : buffer                 ? DxgiFormat::R32Uint
                                                       : DxgiFormat::R8G8B8A8Unorm;
    const Flags<BindFlag> bind = test.kind == Kind::Depth   ? Flags<BindFlag>{BindFlag::DepthStencil}
                                 : test.kind == Kind::Color ? Flags<BindFlag>{BindFlag::RenderTarget}
                                 : access ? Flags<BindFlag>{BindFlag::ShaderResource, BindFlag::UnorderedAccess}
                                          : Flags<BindFlag>{BindFlag::ShaderResource};
    Resource* resource = buffer ? Buffer(kTileBytes, ResourceMiscFlag::Tiled, bind)
                                : TiledTexture(256, 1, ResourceMiscFlag::Tiled, bind, format);
    ASSERT_NE(resource, nullptr);
    UpdateTileMappingsArgs update{resource, {1}, pool, {1}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&update}), HResult::Ok);
    // Mapping the tiles is what gives the resource its list of pool allocations. Without it,
    // binding a view would have nothing of the pool to reference.
    ASSERT_EQ(resource->TilePoolAllocationCount(), pool->ChunkCount());
    ViewRequest request{.resource = resource,
                        .format = format,
                        .dimension = buffer ? ViewDimension::Buffer : ViewDimension::Texture2D,
                        .mipCount = 1,
                        .count = 1};
    // Only a buffer view is measured in elements. 16 elements of four bytes lie well within the
    // one tile of the buffer.
    if (buffer) request.elementCount = 16;
    if (access) request.flags = ToUnderlying(kUnorderedAccessFlag);
    // Access views are made and destroyed as render-target views are.
    const bool target = test.kind == Kind::Color || access;
    // All three argument blocks are filled and one is used; the call writes the new view into its
    // own block, and the choice further down has to follow the same tests as the call did.
    CreateDepthStencilViewArgs depthArgs{{&request, 0, nullptr}};
    CreateRenderTargetViewArgs targetArgs{{&request, 0, nullptr}};
    CreateShaderResourceViewArgs readArgs{{&request, 0, nullptr}};
    if (test.kind == Kind::Depth) {
      ASSERT_EQ(device.Call<LayerOp::CreateDepthStencilView>({&depthArgs}), HResult::Ok);
    } else if (target) {
      ASSERT_EQ(device.Call<LayerOp::CreateRenderTargetView>({&targetArgs}), HResult::Ok);
    } else {
      ASSERT_EQ(device.Call<LayerOp::CreateShaderResourceView>({&readArgs}), HResult::Ok);
    }
    ViewObject* const view = test.kind == Kind::Depth ? depthArgs.view : target ? targetArgs.view : readArgs.view;
    CmdStream& stream = Core().MainStream();
    // Mapping tiles or making the view may have referenced the chunk in the open buffer. Closing
    // that buffer makes any such reference an older one, so that the stamp checked after the bind
    // can only come from the bind.
    stream.Flush(FlushReason::CpuWaits);
    GpuAllocation& chunk = *pool->ChunkAt(0).allocation;
    // The starting point has to be that the chunk is not yet marked for the open buffer, or the
    // check after the bind would prove nothing.
    ASSERT_NE(chunk.GetStreamStamp(stream.Desc().Index()), stream.OpenFenceId());
    float bias = 0;
    // The cast has to fit the kind of view that was created above, since nothing checks it at run
    // time.
    if (test.kind == Kind::Depth) {
      (void)static_cast<HwlDepthStencilView*>(view)->Bind(bias);
    } else if (test.kind == Kind::Color) {
      (void)static_cast<HwlColorTargetView*>(view)->Bind(0, bias);
    } else {
      static_cast<HwlShaderView*>(view)->Bind(StageCode::Pixel, 0);
    }
    // The chunk now carries the fence of the buffer being recorded, so the pool's memory counts as
    // in use until that fence has passed.
    EXPECT_EQ(chunk.GetStreamStamp(stream.Desc().Index()), stream.OpenFenceId());
    // Destroyed by the same path by which it was made: access views go the way of the
    // render-target views.
    if (test.kind == Kind::Depth) {
      device.Call<LayerOp::DestroyDepthStencilView>({view});
    } else if (target) {
      device.Call<LayerOp::DestroyRenderTargetView>({view});
    } else {
      device.Call<LayerOp::DestroyShaderResourceView>({view});
    }
    device.Call<LayerOp::DestroyResource>({resource});
  }
  DestroyPool(pool);
}

// The same shape as the hand-made geometry of the first test, now with the layouts that the driver
// planned itself: the tile size, the first packed mip and the 21 tiles before it must agree.
TEST_F(TileMappings, GivesATiledResourceItsRecordFromItsPlannedLayouts) {
  Resource* resource = TiledTexture(512, 10);
  ASSERT_NE(resource, nullptr);
  const TileRecord* tiles = resource->Tiles();
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->TileWidth(), 128u);
  EXPECT_EQ(tiles->TileHeight(), 128u);
  EXPECT_EQ(tiles->FirstPackedMip(), 3u);
  EXPECT_EQ(tiles->GetMipTileCount(3), 21u);
  GetMipPackingArgs packing{resource};
  EXPECT_EQ(device.Call<LayerOp::GetMipPacking>({&packing}), HResult::Ok);
  // Mips 3 to 9 of the ten are packed, which makes seven.
  EXPECT_EQ(packing.packedMips, 7u);
  EXPECT_EQ(packing.packedTiles, tiles->PackedTilesPerSlice());

  // The GPU sees memory under a tile once the kernel-mode driver has been told of its mapping.
  const u64 tile = resource->SubresourceAt(1).GpuAddress() + kTileBytes;
  std::array<std::byte, 16> probe;
  // Reading an address without a mapping fails, but the kernel does not count it as an error: the
  // list of errors is still empty at the end.
  EXPECT_FALSE(kernel.ReadGpuMemory(tile, probe));
  GpuBlockPool* pool = CreatePool(1 << 20);
  UpdateTileMappingsArgs update{resource, {1}, pool, {1}};
  EXPECT_EQ(device.Call<LayerOp::UpdateTileMappings>({&update}), HResult::Ok);
  // One entry for each tile, those of the packed tail among them.
  EXPECT_EQ(pageTable.size(), tiles->TileCount());
  EXPECT_EQ(pageTable.count(tile), 1u);
  EXPECT_TRUE(kernel.ReadGpuMemory(tile, probe));
  device.Call<LayerOp::DestroyResource>({resource});
  EXPECT_TRUE(pageTable.empty()) << "destruction unmaps every tile";
  EXPECT_FALSE(kernel.ReadGpuMemory(tile, probe));
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  DestroyPool(pool);
}

// A tiled volume's tiles are the 64 KB pages of its thick tiling, each a box of texels several slices deep. Its tiles
// are counted row by row, then layer by layer, and a box of tiles reaches through the layers.
TEST_F(TileMappings, GivesATiledVolumeTilesSeveralSlicesDeep) {
  Resource* volume = Volume(128, 128, 32, 6, DxgiFormat::R8G8B8A8Unorm);
  ASSERT_TRUE(volume && volume->Tiles());
  const TileRecord& tiles = *volume->Tiles();
  // What sets a volume's tiles apart from those of a texture: the 64 KiB are spread over width,
  // height and depth, so the product of the three and the texel size is what has to come out
  // right.
  EXPECT_GT(tiles.TileDepth(), 1u);
  EXPECT_EQ(tiles.TileWidth() * tiles.TileHeight() * tiles.TileDepth() * kBytesPerTexel, kTileBytes);
  const u32 across = tiles.TilesAcross(0), down = tiles.TilesDown(0), deep = tiles.TilesDeep(0);
  EXPECT_EQ(across * tiles.TileWidth(), 128u);
  EXPECT_EQ(deep * tiles.TileDepth(), 32u);
  EXPECT_GE(tiles.FirstPackedMip(), 1u);
  // GetMipTileCount() gives the tiles of the mips before the one named, so asked for the first
  // packed mip it gives the tiles outside the tail.
  EXPECT_EQ(tiles.TileCount(), tiles.GetMipTileCount(tiles.FirstPackedMip()) + tiles.PackedTilesPerSlice());

  const TileCoordinate last{across - 1, down - 1, deep - 1, 0};
  // The far corner has the last index of the mip only if rows are counted before layers and no
  // layer is left out.
  EXPECT_EQ(tiles.GetTileIndex(last), across * down * deep - 1);
  TileCoordinate back;
  EXPECT_TRUE(tiles.TileCoordFromIndex(across * down * deep - 1, back));
  EXPECT_EQ(back.x, last.x);
  EXPECT_EQ(back.y, last.y);
  EXPECT_EQ(back.z, last.z);
  // The layer after the last is refused, although its index would still fall within the resource,
  // on tiles of the next mip or of the tail.
  EXPECT_EQ(tiles.GetTileIndex({0, 0, deep, 0}), kInvalidTileIndex) << "a layer past the volume's";

  // A box one tile wide and high, two layers deep, maps the tile behind the first.
  GpuBlockPool* pool = CreatePool(1 << 20);
  const TileCoordinate start{};
  // Both tiles have the same column and row. A box that ignored its depth would map one tile, and
  // one that ran along the row would map the neighbour instead of the tile behind.
  const TileRegionSize box{.tileCount = 2, .useBox = true, .width = 1, .height = 1, .depth = 2};
  UpdateTileMappingsArgs update{volume, {1, &start, &box}, pool, {1}};
  ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&update}), HResult::Ok);
  EXPECT_EQ(pageTable.size(), 2u);
  EXPECT_EQ(pageTable.count(tiles.GetTileGpuAddress(0)), 1u);
  EXPECT_EQ(pageTable.count(tiles.GetTileGpuAddress(tiles.GetTileIndex({0, 0, 1, 0}))), 1u);
  device.Call<LayerOp::DestroyResource>({volume});
  DestroyPool(pool);
}

// A compressed texture's layout counts blocks of 4 x 4 texels and its tiles count texels: a BC1 tile is 512 x 256
// texels, so of a 1024 x 1024 texture mips 0 and 1 take 2 x 4 and 1 x 2 tiles and the packed tail starts at mip 2.
TEST_F(TileMappings, MeasuresTheTilesOfACompressedTextureInTexels) {
  Resource* texture = TiledTexture(1024, 11, ResourceMiscFlag::Tiled, BindFlag::ShaderResource, DxgiFormat::BC1Unorm);
  ASSERT_NE(texture, nullptr);
  const TileRecord& tiles = *texture->Tiles();
  // 512 x 256 texels are 128 x 64 blocks of eight bytes, which is 64 KiB. Measured in blocks by
  // mistake, the tile would come out four times too small on each side.
  EXPECT_EQ(tiles.TileWidth(), 512u);
  EXPECT_EQ(tiles.TileHeight(), 256u);
  EXPECT_EQ(tiles.FirstPackedMip(), 2u);
  EXPECT_EQ(tiles.TilesAcross(0), 2u);
  EXPECT_EQ(tiles.TilesDown(0), 4u);
  // Eight tiles of mip 0 and two of mip 1. Mip 2 is 256 texels wide, less than a tile, and belongs
  // to the tail.
  EXPECT_EQ(tiles.GetMipTileCount(2), 8u + 2u);
  // Mip 1 is one tile wide, so its second row is its second tile, right after the eight of mip 0.
  EXPECT_EQ(tiles.GetTileIndex({0, 1, 0, 1}), 8u + 1u);
  device.Call<LayerOp::DestroyResource>({texture});
}

// A new pool puts other memory under every tile, so the views of the resource are bound again; a pool that stays
// bound changes nothing that they see.
TEST_F(TileMappings, BindingAPoolBindsTheResourcesViewsAgain) {
  Resource* texture = TiledTexture(256, 1);
  GpuBlockPool* first = CreatePool(1 << 20);
  GpuBlockPool* second = CreatePool(1 << 20);
  ASSERT_TRUE(texture && first && second);
  const ViewRequest request{.resource = texture,
                            .format = DxgiFormat::R8G8B8A8Unorm,
                            .dimension = ViewDimension::Texture2D,
                            .mipCount = 1,
                            .count = 1};
  CreateShaderResourceViewArgs view{{&request, 0, nullptr}};
  ASSERT_EQ(device.Call<LayerOp::CreateShaderResourceView>({&view}), HResult::Ok);
  // The view goes into slot 1 and slot 0 stays empty, so a search for the resource's views has to
  // look past an empty slot.
  ViewObject* const views[] = {nullptr, view.view};
  device.Call<LayerOp::SetPixelShaderResources>({0, views});
  // Takes the dirty state and leaves it empty, so that each step sees only what it set itself. The
  // first call throws away what creating and binding the view left.
  const auto takeDirty = [&] { return std::exchange(Core().Bindings().dirty, {}); };
  takeDirty();
  struct Step {
    GpuBlockPool* pool;
    bool rebinds;
  };
  // The first pool is new to the texture, then it stays, then another takes its place: only the
  // first and the last change the memory under the view.
  for (const Step step : {Step{first, true}, Step{first, false}, Step{second, true}}) {
    UpdateTileMappingsArgs update{texture, {1}, step.pool, {1}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&update}), HResult::Ok);
    EXPECT_EQ(takeDirty().Has(StageDirtyState(StageCode::Pixel, StageState::Resources)), step.rebinds)
        << (step.pool == first ? "first pool" : "second pool");
  }
  // Both slots are emptied before the view is destroyed, so that the bindings do not keep a
  // pointer to it.
  ViewObject* const none[] = {nullptr, nullptr};
  device.Call<LayerOp::SetPixelShaderResources>({0, none});
  device.Call<LayerOp::DestroyShaderResourceView>({view.view});
  device.Call<LayerOp::DestroyResource>({texture});
  for (GpuBlockPool* pool : {first, second}) DestroyPool(pool);
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
}

// Only an update that covers the whole packed tail may reach into it.
TEST_F(TileMappings, UpdatesTilesButNeverPartOfThePackedTail) {
  Resource* resource = TiledTexture(512, 10);
  ASSERT_NE(resource, nullptr);
  std::vector<std::byte> data(2 * kTileBytes, std::byte{7});
  // The last tile of mip 0, number 15. A run of two from there goes on into tile 16, the first of
  // mip 1, and that is allowed: a run may cross from one mip to the next as long as it stays out
  // of the tail.
  const TileCoordinate corner{3, 3, 0, 0};
  const TileRegionSize two{.tileCount = 2};
  UpdateTilesArgs update{resource, &corner, &two, data.data()};
  device.Call<LayerOp::UpdateTiles>({&update});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());

  // Mip 4 lies in the tail, which starts at mip 3. The update is refused and the device reports
  // it, since this call returns nothing.
  const TileCoordinate tail{0, 0, 0, 4};
  update.start = &tail;
  device.Call<LayerOp::UpdateTiles>({&update});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
  device.Call<LayerOp::DestroyResource>({resource});
}

// What the copy reads or writes of the buffer must lie in it.
// The hardware's part of a pool is made once its size is known and before any chunk; its failure is the pool's.
TEST_F(TileMappings, APoolWhoseHardwarePartFailsMakesNoChunk) {
  // A pool whose hardware step fails and which keeps the mask that it was given, to show what was
  // known when the step ran.
  struct RefusingPool final : GpuBlockPool {
    using GpuBlockPool::GpuBlockPool;
    HResult InitHardware(u32 blockMask) override {
      seenMask = blockMask;
      return HResult::Fail;
    }
    u32 seenMask = 0;
  };
  // Built on the stack and initialized by hand: creating a pool through the device would make the
  // driver's own kind of pool.
  RefusingPool pool(Core());
  const MipSize size{1 << 20, 1, 1, 1 << 20, 1, 1};
  ResourceCreateRequest request{};
  request.mipSizes = &size;
  EXPECT_EQ(pool.Init(request), HResult::Fail);
  // A 1 MiB pool gets a chunk of 32 MiB, which is 512 tiles, and 511 masks a tile's number within
  // its chunk. The step therefore ran after the chunk size was settled, while no chunk existed
  // yet.
  EXPECT_EQ(pool.seenMask, 511u);
  EXPECT_EQ(pool.ChunkCount(), 0u);
  EXPECT_EQ(pool.TileCount(), 0u);
}

TEST_F(TileMappings, CopiesTilesOnlyWithinTheBuffer) {
  Resource* texture = TiledTexture(512, 1);
  Resource* buffer = Buffer(3 * kTileBytes);
  ASSERT_TRUE(texture && buffer);

  const TileCoordinate second{1, 0, 0, 0};
  // Two tiles from the second one on, out of a buffer that holds three: at offset one tile the
  // copy ends exactly at the buffer's end, at two it reaches a tile past it, and at four it starts
  // outside.
  const TileRegionSize two{.tileCount = 2};
  struct Case {
    u64 offset;
    Flags<TileCopyDirection> direction;
    std::vector<HResult> reported;
  };
  // Each call waits for the GPU to go idle, a copy refused or not.
  u32 submissions = 0;
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  const Case cases[] = {
      {kTileBytes, TileCopyDirection::BufferToTiles, {}},
      {0, TileCopyDirection::TilesToBuffer, {}},
      {2 * kTileBytes, TileCopyDirection::TilesToBuffer, {HResult::InvalidArg}},
      {4 * kTileBytes, TileCopyDirection::BufferToTiles, {HResult::InvalidArg}},
  };
  for (const Case& c : cases) {
    CopyTilesArgs copy{texture, &second, &two, buffer, c.offset, c.direction};
    device.Call<LayerOp::CopyTiles>({&copy});
    EXPECT_EQ(device.TakeReportedErrors(), c.reported) << c.offset;
    // Reads the count and sets it back to zero, so each case has to cause a submission of its own,
    // the refused ones too.
    EXPECT_GE(std::exchange(submissions, 0), 1u) << c.offset;
  }
  // The observer holds a reference to the local counter, so it has to go before the test returns.
  kernel.SetSubmissionObserver({});
  // The plain buffer stands on both sides here. It has no tiles, so the copy is refused whatever
  // its ranges are.
  CopyTilesArgs untiled{buffer, &second, &two, buffer, 0, TileCopyDirection::BufferToTiles};
  device.Call<LayerOp::CopyTiles>({&untiled});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
  for (Resource* resource : {texture, buffer}) device.Call<LayerOp::DestroyResource>({resource});
}

// The tiles of a tiled buffer lie in the pool's memory, which only the GPU reaches: uploads and tile copies move there
// on the GPU, and two buffers whose tiles map onto one pool tile show the same bytes.
TEST_F(TileMappings, MovesTheTilesOfABufferOnTheGpuThroughThePool) {
  GpuBlockPool* pool = CreatePool(1 << 20);
  Resource* tiled = Buffer(3 * kTileBytes, ResourceMiscFlag::Tiled);
  Resource* alias = Buffer(kTileBytes, ResourceMiscFlag::Tiled);
  Resource* plain = Buffer(3 * kTileBytes);
  ASSERT_TRUE(tiled && alias && plain);
  UpdateTileMappingsArgs everyTile{tiled, {1}, pool, {1}};
  ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
  const u32 secondPoolTile = 1;
  // The range starts at pool tile 1, where the larger buffer has its second tile: the larger one
  // is mapped from pool tile 0 in order. From here on the two share that page.
  UpdateTileMappingsArgs onSecond{alias, {1}, pool, {.count = 1, .poolStarts = &secondPoolTile}};
  ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&onSecond}), HResult::Ok);

  std::vector<std::byte> data(3 * kTileBytes);
  std::mt19937 random(3);
  for (std::byte& b : data) b = std::byte(random());
  const auto tile = [&](u32 index) { return std::span(data).subspan(index * kTileBytes, kTileBytes); };
  // Takes, for each place in the plain buffer, the number of the data tile that should be there:
  // {1, 1, 2} says that the first place holds tile 1. An assertion that fails in here leaves only
  // this function, not the test.
  const auto expect = [&](std::initializer_list<u32> tiles, const char* step) {
    const std::vector<std::byte> contents = Contents(plain);
    ASSERT_EQ(contents.size(), data.size()) << step;
    u32 position = 0;
    for (u32 index : tiles) {
      EXPECT_TRUE(std::ranges::equal(std::span(contents).subspan(position++ * kTileBytes, kTileBytes), tile(index)))
          << step << ": tile " << position - 1 << " holds tile " << index;
    }
  };
  const TileCoordinate origin{};
  const TileRegionSize three{.tileCount = 3};
  UpdateTilesArgs update{tiled, &origin, &three, data.data()};
  device.Call<LayerOp::UpdateTiles>({&update});
  CopyTiles(tiled, 0, 3, plain, 0, TileCopyDirection::TilesToBuffer);
  expect({0, 1, 2}, "uploaded");
  // Puts the alias's one tile, pool tile 1, over the first place of the plain buffer. What appears
  // there is the second tile that was uploaded through the other buffer.
  CopyTiles(alias, 0, 1, plain, 0, TileCopyDirection::TilesToBuffer);
  expect({1, 1, 2}, "read through the alias");
  // The way back: the plain buffer's third place, tile 2, is written through the alias. Reading
  // the larger buffer again then shows tile 2 in its second place as well.
  CopyTiles(alias, 0, 1, plain, 2 * kTileBytes, TileCopyDirection::BufferToTiles);
  CopyTiles(tiled, 0, 3, plain, 0, TileCopyDirection::TilesToBuffer);
  expect({0, 2, 2}, "written through the alias");
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  for (Resource* resource : {tiled, alias, plain}) device.Call<LayerOp::DestroyResource>({resource});
  DestroyPool(pool);
}

// Tiles uploaded into a tiled texture come back tile by tile, each its rows one after the other, also when the stream
// is flushed many times between the rows.
void ExpectTilesComeBack(TileMappings& test) {
  // Written once for two fixtures, which differ only in the size of their command buffers. A
  // texture of 256 x 256 texels has four tiles, just what the buffer holds.
  GpuBlockPool* pool = test.CreatePool(1 << 20);
  Resource* texture = test.TiledTexture(256, 1);
  Resource* plain = test.Buffer(4 * kTileBytes);
  ASSERT_TRUE(texture && plain);
  UpdateTileMappingsArgs everyTile{texture, {1}, pool, {1}};
  ASSERT_EQ(test.device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
  std::vector<std::byte> data(4 * kTileBytes);
  // A fixed seed, so a failure can be repeated. Random bytes make it unlikely that a misplaced row
  // matches by accident.
  std::mt19937 random(11);
  for (std::byte& b : data) b = std::byte(random());
  const TileCoordinate origin{};
  const TileRegionSize four{.tileCount = 4};
  UpdateTilesArgs update{texture, &origin, &four, data.data()};
  test.device.Call<LayerOp::UpdateTiles>({&update});
  test.CopyTiles(texture, 0, 4, plain, 0, TileCopyDirection::TilesToBuffer);
  // Compares the tiles in the order in which they were uploaded, so this checks the round trip of
  // the upload and the copy, not where the texels lie within a tile. A later test on each chip
  // looks at that.
  EXPECT_TRUE(test.Contents(plain) == data);
  EXPECT_EQ(test.device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(test.kernel.TakeErrors(), std::vector<std::string>());
  for (Resource* resource : {texture, plain}) test.device.Call<LayerOp::DestroyResource>({resource});
  test.DestroyPool(pool);
}

TEST_F(TileMappings, UploadedTilesComeBack) { ExpectTilesComeBack(*this); }

// Command buffers of a page, which the rows of four tiles fill many times over.
struct SmallCommandBuffers {
  // Both the least and the greatest size are set, so that the driver cannot choose a larger
  // buffer.
  SmallCommandBuffers() {
    SetSetting(&SettingsBlock::graphicsMinCommandBytes0, "4096");
    SetSetting(&SettingsBlock::graphicsMaxCommandBytes0, "4096");
  }
  // The registry outlives the test, so the settings have to be taken back or they would reach the
  // next one.
  ~SmallCommandBuffers() { platform::testing::ClearRegistry(); }
};
// The order of the bases matters: the settings have to be written before the device of the second
// base is created, and they are cleared only after that device is gone.
struct TileMappingsOnSmallCommandBuffers : SmallCommandBuffers, TileMappings {
  u32 submissions = 0;
};

TEST_F(TileMappingsOnSmallCommandBuffers, UploadedTilesComeBack) {
  kernel.SetSubmissionObserver([this](const gpu::Submission&) { ++submissions; });
  ExpectTilesComeBack(*this);
  // Shows that the small buffers really split the work. Without this check the test would pass
  // even if the settings had no effect, and would then repeat the one before it.
  EXPECT_GT(submissions, 8u);
}

// A clear of a tiled target writes every texel of the pool tiles under it on the GPU, whatever bytes its value packs
// into.
TEST_F(TileMappings, ClearsATiledTargetOnTheGpu) {
  struct Case {
    DxgiFormat format;
    Rgba colour;
  };
  const Case cases[] = {
      {DxgiFormat::R8G8B8A8Unorm, {1.0f, 0.0f, 0.5f, 1.0f}},
      {DxgiFormat::R8G8B8A8Unorm, {1.0f, 1.0f, 1.0f, 1.0f}},
      {DxgiFormat::R8Unorm, {0.5f, 0.0f, 0.0f, 0.0f}},
      {DxgiFormat::R16Unorm, {0.5f, 0.0f, 0.0f, 0.0f}},
      {DxgiFormat::R32G32Float, {2.0f, 2.0f, 0.0f, 0.0f}},
      {DxgiFormat::R32G32Float, {1.0f, 2.0f, 0.0f, 0.0f}},
      {DxgiFormat::R32G32B32A32Float, {1.0f, 2.0f, 3.0f, 4.0f}},
      {DxgiFormat::R16G16B16A16Float, {0.25f, 0.5f, 0.75f, 1.0f}},
      {DxgiFormat::R32G32B32A32Float, {1.0f, -2.0f, 0.25f, 8.0f}},
  };
  GpuBlockPool* pool = CreatePool(1 << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.format));
    Resource* target = TiledTexture(256, 1, ResourceMiscFlag::Tiled, BindFlag::RenderTarget, c.format);
    ASSERT_NE(target, nullptr);
    // The number of tiles depends on the texel size: 256 x 256 texels of 16 bytes are 1 MiB and so
    // at least 16 tiles, while texels of one byte need a single tile's worth.
    const u32 tiles = target->Tiles()->TileCount();
    Resource* plain = Buffer(tiles * kTileBytes);
    ASSERT_NE(plain, nullptr);
    UpdateTileMappingsArgs everyTile{target, {1}, pool, {1}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
    const ViewRequest request{
        .resource = target, .format = c.format, .dimension = ViewDimension::Texture2D, .mipCount = 1, .count = 1};
    CreateRenderTargetViewArgs view{{&request, 0, nullptr}};
    ASSERT_EQ(device.Call<LayerOp::CreateRenderTargetView>({&view}), HResult::Ok);

    device.Call<LayerOp::ClearRenderTargetView>({view.view, c.colour.data()});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
    CopyTiles(target, 0, tiles, plain, 0, TileCopyDirection::TilesToBuffer);
    const std::vector<std::byte> contents = Contents(plain);
    const FormatInfo& format = StaticFormatInfo(c.format);
    // The expected bytes come from the format's own packing and are as long as one texel, from one
    // byte to sixteen.
    std::vector<std::byte> texel(format.bitsPerElement / 8);
    format.Pack(c.colour, texel.data());
    // Looks at the whole buffer texel by texel. Since the texels should all be alike, the order in
    // which the tile copy returns them does not matter.
    for (size_t offset = 0; offset < contents.size(); offset += texel.size()) {
      ASSERT_TRUE(std::equal(texel.begin(), texel.end(), &contents[offset])) << "at byte " << offset;
    }
    device.Call<LayerOp::DestroyRenderTargetView>({view.view});
    for (Resource* resource : {target, plain}) device.Call<LayerOp::DestroyResource>({resource});
  }
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  DestroyPool(pool);
}

// Texels of four bytes, a row after the other, as the CPU sees a plain texture of the tiled one's size.
using Texels = std::vector<u32>;

// A tiled texture mapped over all its tiles, a plain one of the same size for reading it back, and
// random texels as the starting contents.
struct TiledTextureContents : TileMappings {
  static constexpr u32 kSide = 256;

  TiledTextureContents() {
    pool = CreatePool(1 << 20);
    texture = TiledTexture(kSide, 1);
    // Empty flags, so this one is not tiled and the CPU can map it.
    plain = TiledTexture(kSide, 1, {});
    UpdateTileMappingsArgs everyTile{texture, {1}, pool, {1}};
    EXPECT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
    std::mt19937 random(5);
    original.resize(kSide * kSide);
    for (u32& texel : original) texel = u32(random());
  }
  // Runs before the base's members go, while the device is still there to destroy the resources
  // and the pool.
  ~TiledTextureContents() override {
    for (Resource* resource : {texture, plain}) device.Call<LayerOp::DestroyResource>({resource});
    DestroyPool(pool);
  }

  void Upload(const Texels& texels) {
    // No box, so the whole subresource is written, from rows of 1024 bytes without gaps.
    UpdateSubresourceArgs upload{texture, 0, nullptr, texels.data(), kSide * 4, kSide * kSide * 4, 0};
    device.Call<LayerOp::UpdateSubresource>({&upload});
  }
  // Through a copy into a plain texture, which the CPU maps.
  Texels Read() {
    // The destination comes first. Each read therefore overwrites the plain texture.
    device.Call<LayerOp::CopyResource>({plain, texture});
    qor::Mapping mapping;
    plain->MapSubresource(0, MapType::Read, 0, mapping);
    Texels texels(kSide * kSide);
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return texels;
    // Row by row, because the mapped rows may be further apart than the 1024 bytes that a row
    // holds.
    for (u32 y = 0; y < kSide; ++y) {
      std::memcpy(&texels[y * kSide], static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch, kSide * 4);
    }
    plain->UnmapSubresource(0);
    return texels;
  }

  GpuBlockPool* pool = nullptr;
  Resource* texture = nullptr;
  Resource* plain = nullptr;
  // The contents before a copy. Tests upload them and compute their expectation from them, and
  // must not change them.
  Texels original;
};

// A copy within one tiled texture whose boxes overlap reads every texel before it is written over, as a memory move
// does: rows overlapping themselves, rows overlapping the rows beside them, and both.
TEST_F(TiledTextureContents, CopiesOverlappingBoxesWithinOneSubresourceAsAMove) {
  // `x` and `y` are where the box's upper left corner goes, in the same texture.
  struct Case {
    ddi::Box box;
    u32 x, y;
  };
  const Case cases[] = {
      {{0, 0, 0, 200, 10, 1}, 1, 0},   {{3, 0, 0, 256, 10, 1}, 0, 0},  {{16, 4, 0, 200, 40, 1}, 20, 4},
      {{0, 0, 0, 100, 50, 1}, 0, 3},   {{0, 3, 0, 100, 50, 1}, 0, 0},  {{10, 10, 0, 60, 60, 1}, 15, 7},
      {{10, 10, 0, 60, 60, 1}, 5, 12}, {{0, 0, 0, 256, 256, 1}, 0, 0},
  };
  ASSERT_TRUE(texture && plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box from (" << c.box.left << ", " << c.box.top << ") to (" << c.x << ", " << c.y
                                    << ")");
    // Starts each case from the same texels, so that one case's result does not reach the next.
    Upload(original);
    CopySubresourceRegionArgs copy{texture, 0, c.x, c.y, 0, texture, 0, &c.box};
    device.Call<LayerOp::CopySubresourceRegion>({&copy});
    Texels expected = original;
    for (u32 row = 0; row < c.box.bottom - c.box.top; ++row) {
      for (u32 column = 0; column < c.box.right - c.box.left; ++column) {
        // Reads from the untouched original and writes to the copy of it, which is what a move has
        // to give whichever way the boxes overlap. Reading from `expected` would already see
        // texels that were moved.
        expected[(c.y + row) * kSide + c.x + column] = original[(c.box.top + row) * kSide + c.box.left + column];
      }
    }
    EXPECT_TRUE(Read() == expected);
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  }
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
}

// The upload engines' helper copies its staging chunks into tiled memory on the upload stream, which the main stream
// then waits for.
struct SecondaryStreams {
  // Turns the secondary streams on. As with the small command buffers, this base has to come
  // before the one that creates the device.
  SecondaryStreams() { SetSetting(&SettingsBlock::secondaryStreamsEnable, "1"); }
  ~SecondaryStreams() { platform::testing::ClearRegistry(); }
};
// The setting first, then the device, pool and textures that depend on it.
struct TiledTextureUploads : SecondaryStreams, TiledTextureContents {};

TEST_F(TiledTextureUploads, ComeFromTheUploadEnginesStagingChunks) {
  ASSERT_TRUE(texture && plain);
  EngineCopyHelper* helper = Core().UploadHelper();
  // There is a helper to test only when the setting took effect, so this fails first if it did
  // not.
  ASSERT_NE(helper, nullptr);
  const UploadRecord record{&texture->SubresourceAt(0), {0, 0, 0, kSide, kSide, 1}, 0, original.data(), kSide * 4,
                            kSide * kSide * 4};
  // Called directly and not through an update of the subresource, so that the upload is sure to
  // take this path. Its result comes back here instead of being reported by the device.
  EXPECT_EQ(helper->StagedUpload(record, EngineType::Upload), HResult::Ok);
  EXPECT_TRUE(Read() == original);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
}

// Tiled textures on each chip row.
struct TiledTexturesOnEachChip : TileMappings, testing::WithParamInterface<ChipProfile> {
  TiledTexturesOnEachChip() : TileMappings(GetParam()) {}
};

// Volumes and 12-byte texels are uploaded, copied whole and by region, and cleared in tiled memory as a plain
// texture of the same description keeps them, in rows or, for a wide volume, slice by slice in macro tiles, thin or,
// where the chip gives a deep volume one, thick.
TEST_P(TiledTexturesOnEachChip, UploadsCopiesAndClearsTiledVolumesAndTwelveByteTexels) {
  struct Case {
    ResourceDimension dimension;
    DxgiFormat format;
    u32 width, height, depth;
  };
  const Case cases[] = {
      {ResourceDimension::Texture3D, DxgiFormat::R8G8B8A8Unorm, 64, 48, 5},
      {ResourceDimension::Texture3D, DxgiFormat::R8G8B8A8Unorm, 640, 64, 3},  // the plain one in thin macro tiles
      {ResourceDimension::Texture3D, DxgiFormat::R8G8B8A8Unorm, 640, 64, 5},  // in thick ones on most chips
      {ResourceDimension::Texture2D, DxgiFormat::R32G32B32Float, 96, 80, 1},
      {ResourceDimension::Texture3D, DxgiFormat::R32G32B32Float, 40, 24, 3},
  };
  // One pool for the cases in turn; a case destroys its resources before the next one maps the
  // pool's tiles again.
  GpuBlockPool* pool = CreatePool(4 << 20);
  ASSERT_NE(pool, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << ToUnderlying(c.format) << ", depth " << c.depth);
    const u32 bytes = StaticFormatInfo(c.format).bitsPerElement / 8;
    // The two resources differ in the tiled flag alone, so whatever one keeps the other must keep
    // too.
    const auto create = [&](Flags<ResourceMiscFlag> misc) {
      const MipSize size{c.width, c.height, c.depth, c.width, c.height, c.depth};
      ResourceCreateRequest request =
          test::OneLevelRequest(size, c.dimension, BindFlag::ShaderResource | BindFlag::RenderTarget, c.format);
      request.miscFlags = misc;
      return device.Call<LayerOp::CreateResource>({&request});
    };
    Resource* tiled = create(ResourceMiscFlag::Tiled);
    Resource* plain = create({});
    ASSERT_TRUE(tiled && plain && tiled->Tiles());
    UpdateTileMappingsArgs everyTile{tiled, {1}, pool, {1}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);

    const u32 rowBytes = c.width * bytes, sliceBytes = rowBytes * c.height;
    // What the texture should hold, in rows and slices without gaps. Each operation on the texture
    // below is also done on this model, and the two are compared.
    std::vector<std::byte> model(u64{sliceBytes} * c.depth);
    std::mt19937 random(c.width + c.depth);
    for (std::byte& b : model) b = std::byte(random());
    UpdateSubresourceArgs upload{tiled, 0, nullptr, model.data(), rowBytes, sliceBytes, 0};
    device.Call<LayerOp::UpdateSubresource>({&upload});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "upload";

    // Half of the width and height less a margin, and for a volume all slices but the first. Odd
    // edges keep the box off any block boundary.
    const ddi::Box box{3, 2, c.depth > 1 ? 1u : 0u, c.width / 2, c.height / 2, c.depth};
    // The destination starts one texel to the right of where the box ends, so the two never
    // overlap: for a width of 64 the box covers columns 3 to 31 and the copy lands on 33 to 61.
    const u32 toX = c.width / 2 + 1, toY = 5, toZ = 0;
    // The box of every copy by region, moved in the model as the copy moves it.
    const auto copyRegion = [&](Resource* to, Resource* from) {
      CopySubresourceRegionArgs region{to, 0, toX, toY, toZ, from, 0, &box};
      device.Call<LayerOp::CopySubresourceRegion>({&region});
      // The model stands for the source as well as the destination, so this is right only while
      // both resources hold what the model holds. The calls below keep to that.
      const std::vector<std::byte> before = model;
      for (u32 z = 0; z < box.back - box.front; ++z) {
        for (u32 y = 0; y < box.bottom - box.top; ++y) {
          std::memcpy(&model[(toZ + z) * sliceBytes + (toY + y) * rowBytes + toX * bytes],
                      &before[(box.front + z) * sliceBytes + (box.top + y) * rowBytes + box.left * bytes],
                      (box.right - box.left) * bytes);
        }
      }
    };
    // From the tiled resource into itself, before anything was read back, so the upload and this
    // copy are checked together by the first comparison.
    copyRegion(tiled, tiled);
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "region copy";

    // Copies the tiled resource into the plain one and reads that. Afterwards both hold the same
    // texels, which the last copy by region needs. If the map fails, zeros come back and the
    // comparison fails too.
    const auto read = [&] {
      device.Call<LayerOp::CopyResource>({plain, tiled});
      qor::Mapping mapping;
      plain->MapSubresource(0, MapType::Read, 0, mapping);
      std::vector<std::byte> texels(model.size());
      EXPECT_NE(mapping.data, nullptr);
      if (!mapping.data) return texels;
      for (u32 z = 0; z < c.depth; ++z) {
        for (u32 y = 0; y < c.height; ++y) {
          std::memcpy(&texels[z * sliceBytes + y * rowBytes],
                      static_cast<const std::byte*>(mapping.data) + z * mapping.depthPitch + y * mapping.rowPitch,
                      rowBytes);
        }
      }
      plain->UnmapSubresource(0);
      return texels;
    };
    EXPECT_TRUE(read() == model) << "uploaded and copied";
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "whole copy";

    // The view covers all slices of a volume, so that the clear leaves no old slice behind.
    const ViewRequest request{
        .resource = tiled,
        .format = c.format,
        .dimension = c.dimension == ResourceDimension::Texture3D ? ViewDimension::Texture3D : ViewDimension::Texture2D,
        .mipCount = 1,
        .count = c.depth};
    CreateRenderTargetViewArgs view{{&request, 0, nullptr}};
    ASSERT_EQ(device.Call<LayerOp::CreateRenderTargetView>({&view}), HResult::Ok);
    const Rgba colour{0.25f, 1.0f, 0.5f, 1.0f};
    device.Call<LayerOp::ClearRenderTargetView>({view.view, colour.data()});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "clear";
    std::vector<std::byte> texel(bytes);
    StaticFormatInfo(c.format).Pack(colour, texel.data());
    // Overwrites the model texel by texel. The step is the texel's size, 12 bytes for the
    // three-channel format, which is not a power of two.
    for (size_t offset = 0; offset < model.size(); offset += bytes) std::ranges::copy(texel, &model[offset]);
    EXPECT_TRUE(read() == model) << "cleared";

    // Back from the plain texture into tiled memory, which the copy into the plain one then reads again.
    for (std::byte& b : model) b = std::byte(random());
    // New texels go into the plain resource first, so that the copy into tiled memory has
    // something to carry that the clear did not leave there.
    UpdateSubresourceArgs plainUpload{plain, 0, nullptr, model.data(), rowBytes, sliceBytes, 0};
    device.Call<LayerOp::UpdateSubresource>({&plainUpload});
    device.Call<LayerOp::CopyResource>({tiled, plain});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "copy into tiled memory";
    EXPECT_TRUE(read() == model) << "copied back";
    // The comparison just before has copied the tiled resource into the plain one, so the two and
    // the model agree, and the box can come from the plain one.
    copyRegion(tiled, plain);
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "region copy into tiled memory";
    EXPECT_TRUE(read() == model) << "copied back by region";
    device.Call<LayerOp::DestroyRenderTargetView>({view.view});
    for (Resource* resource : {tiled, plain}) device.Call<LayerOp::DestroyResource>({resource});
  }
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  DestroyPool(pool);
}

// A clear of rectangles of a tiled texture is a dispatch for each, which writes the texels of its rectangle and leaves
// every other texel as it was: rectangles inside one tile, across tiles, at the far corner and of one texel.
TEST_P(TiledTexturesOnEachChip, ClearTheTexelsOfTheirRectanglesAlone) {
  constexpr u32 kSide = 256, kRowBytes = kSide * kBytesPerTexel;
  GpuBlockPool* pool = CreatePool(1 << 20);
  Resource* tiled = TiledTexture(kSide, 1, ResourceMiscFlag::Tiled, BindFlag::ShaderResource | BindFlag::RenderTarget);
  Resource* plain = TiledTexture(kSide, 1, {});
  ASSERT_TRUE(pool && tiled && plain);
  UpdateTileMappingsArgs everyTile{tiled, {1}, pool, {1}};
  ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
  std::vector<std::byte> model(kRowBytes * kSide);
  // A seed for each chip row, so the rows do not all try the same bytes.
  std::mt19937 random(GetParam().family + GetParam().revision);
  for (std::byte& b : model) b = std::byte(random());
  UpdateSubresourceArgs upload{tiled, 0, nullptr, model.data(), kRowBytes, kRowBytes * kSide, 0};
  device.Call<LayerOp::UpdateSubresource>({&upload});

  const ViewRequest request{.resource = tiled,
                            .format = DxgiFormat::R8G8B8A8Unorm,
                            .dimension = ViewDimension::Texture2D,
                            .mipCount = 1,
                            .count = 1};
  CreateRenderTargetViewArgs view{{&request, 0, nullptr}};
  ASSERT_EQ(device.Call<LayerOp::CreateRenderTargetView>({&view}), HResult::Ok);
  const Rgba colour{1.0f, 0.0f, 0.5f, 1.0f};
  // Left, top, right and bottom, the last two excluded: the fourth rectangle is the single texel
  // at column 7, row 130. The second one crosses the edges of 128-texel tiles in both directions.
  const std::array<ddi::Rect, 4> rects{
      {{5, 3, 61, 40}, {100, 90, 170, 200}, {250, 251, kSide, kSide}, {7, 130, 8, 131}}};
  device.Call<LayerOp::ClearView>({view.view, colour.data(), rects});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  std::array<std::byte, kBytesPerTexel> texel;
  StaticFormatInfo(DxgiFormat::R8G8B8A8Unorm).Pack(colour, texel.data());
  // The model gets the same rectangles. What lies outside them keeps its random bytes, so a clear
  // that wrote too much shows as well as one that wrote too little.
  for (const ddi::Rect& rect : rects) {
    for (i32 y = rect.top; y < rect.bottom; ++y) {
      for (i32 x = rect.left; x < rect.right; ++x) std::ranges::copy(texel, &model[y * kRowBytes + x * kBytesPerTexel]);
    }
  }

  device.Call<LayerOp::CopyResource>({plain, tiled});
  qor::Mapping mapping;
  plain->MapSubresource(0, MapType::Read, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  // Counted instead of stopping at the first, so a failure says how far off the clear was, without
  // a line for every texel.
  u32 wrong = 0;
  for (u32 y = 0; y < kSide; ++y) {
    const auto* row = static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch;
    for (u32 x = 0; x < kSide; ++x) {
      wrong += !std::equal(row + x * kBytesPerTexel, row + (x + 1) * kBytesPerTexel,
                           &model[y * kRowBytes + x * kBytesPerTexel]);
    }
  }
  plain->UnmapSubresource(0);
  EXPECT_EQ(wrong, 0u) << "texels that are not what the clear leaves";
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  device.Call<LayerOp::DestroyRenderTargetView>({view.view});
  for (Resource* resource : {tiled, plain}) device.Call<LayerOp::DestroyResource>({resource});
  DestroyPool(pool);
}

// A tiled texture is laid out so that each of its tiles is one 64 KiB macro tile: the tile's texels lie in the page
// that the tile is mapped to, where the chip's own element addresses put them, and nowhere else.
TEST_P(TiledTexturesOnEachChip, KeepEachTilesTexelsInTheTileItIsMappedTo) {
  constexpr u32 kWidth = 256;
  GpuBlockPool* pool = CreatePool(1 << 20);
  Resource* texture = TiledTexture(kWidth, 1);
  ASSERT_TRUE(pool && texture);
  const SubresourceLayout& layout = texture->SubresourceAt(0).Layout();
  const TileRecord& tiles = *texture->Tiles();
  ASSERT_TRUE(layout.IsTiled()) << "tile mode " << layout.tileMode;
  ASSERT_EQ(tiles.TileWidth() * tiles.TileHeight() * kBytesPerTexel, kTileBytes);
  const u32 across = tiles.TilesAcross(0), count = tiles.TileCount();
  // No tile is left for a packed tail, so the arithmetic by rows and columns below covers the
  // whole resource.
  ASSERT_EQ(count, across * tiles.TilesDown(0));
  Resource* plain = Buffer(count * kTileBytes);
  ASSERT_NE(plain, nullptr);

  // Tile t on pool tile count - 1 - t, so that no tile lies where a linear layout would have put it.
  std::vector<u32> poolTiles(count);
  // With four tiles, tile 0 goes to pool tile 3 and tile 3 to pool tile 0.
  for (u32 tile = 0; tile < count; ++tile) poolTiles[tile] = count - 1 - tile;
  const std::vector<u32> ones(count, 1);
  const TileRegionSize each{.tileCount = 1};
  std::vector<TileCoordinate> starts(count);
  std::vector<TileRegionSize> sizes(count, each);
  for (u32 tile = 0; tile < count; ++tile) starts[tile] = {tile % across, tile / across, 0, 0};
  // One region and one range for each tile, paired in order, since a single plain range could only
  // count upwards.
  UpdateTileMappingsArgs mapping{texture,
                                 {count, starts.data(), sizes.data()},
                                 pool,
                                 {.count = count, .poolStarts = poolTiles.data(), .tileCounts = ones.data()}};
  ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&mapping}), HResult::Ok);

  // The model: tile after tile, each its texels row by row.
  std::vector<std::byte> data(count * kTileBytes);
  std::mt19937 random(GetParam().family + GetParam().revision);
  for (std::byte& b : data) b = std::byte(random());
  // Finds a texel in data that is ordered by tiles. With tiles of 128 x 128, column 130 of row 5
  // is in tile 1, at texel 5 * 128 + 2 = 642 of it, so at byte 65536 + 2568.
  const auto texelAt = [&](u32 x, u32 y) {
    const u32 tile = y / tiles.TileHeight() * across + x / tiles.TileWidth();
    const u32 inTile = (y % tiles.TileHeight()) * tiles.TileWidth() + x % tiles.TileWidth();
    return std::span(data).subspan(tile * kTileBytes + inTile * kBytesPerTexel, kBytesPerTexel);
  };
  const TileCoordinate origin{};
  const TileRegionSize all{.tileCount = count};
  UpdateTilesArgs update{texture, &origin, &all, data.data()};
  device.Call<LayerOp::UpdateTiles>({&update});

  CopyTiles(texture, 0, count, plain, 0, TileCopyDirection::TilesToBuffer);
  EXPECT_TRUE(Contents(plain) == data) << "read back through a tile copy";

  // A second source for the addresses: the GPU's tiling for this chip works out where an element
  // lies without asking the record.
  const gpu::Tiling tiling(GetParam().family, GetParam().revision);
  const std::optional<ElementAddresser> addresser = tiling.Addresser(
      {.tileIndex = layout.tileIndex, .pitch = layout.pitch, .height = layout.alignedHeight, .bitsPerElement = 32});
  ASSERT_TRUE(addresser.has_value());
  const u64 base = texture->SubresourceAt(0).GpuAddress();
  u32 misplaced = 0, wrong = 0;
  for (u32 y = 0; y < kWidth; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const u64 offset = addresser->Address({x, y, 0, 0});
      // The offset divided by the tile's size gives the page, which must be the number of the tile
      // that the texel's column and row lead to. This looks at the layout alone, whatever was
      // written.
      misplaced += offset / kTileBytes != y / tiles.TileHeight() * across + x / tiles.TileWidth();
      std::array<std::byte, kBytesPerTexel> texel;
      // Reads at the GPU address, so through the mapping that the escapes set up. A tile on the
      // wrong pool page or a texel at the wrong place in its page both end up in `wrong`.
      ASSERT_TRUE(kernel.ReadGpuMemory(base + offset, texel));
      wrong += !std::ranges::equal(texel, texelAt(x, y));
    }
  }
  EXPECT_EQ(misplaced, 0u) << "texels outside their tile's page";
  EXPECT_EQ(wrong, 0u) << "texels read through the mapping";
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  for (Resource* resource : {texture, plain}) device.Call<LayerOp::DestroyResource>({resource});
  DestroyPool(pool);
}

// A clear of a tiled depth texture draws through the memory mapped under its tiles, in whatever depth format: a copy
// into a plain target reads every texel back as the clear left it.
TEST_P(TiledTexturesOnEachChip, ClearTheirDepthThroughTheirTiles) {
  struct Case {
    DxgiFormat format;
    float depth;
    u8 stencil;
    u32 expected;  // the bits of a texel as a map shows it
  };
  const Case cases[] = {
      {DxgiFormat::D32Float, 0.25f, 0, std::bit_cast<u32>(0.25f)},
      {DxgiFormat::D16Unorm, 1.0f, 0, 0xFFFF},
      {DxgiFormat::D16Unorm, 0.5f, 0, 0x8000},
      {DxgiFormat::D24UnormS8Uint, 1.0f, 0x5A, 0x5AFFFFFF},  // the stencil from its plane of its own
  };
  constexpr u32 kSide = 256;
  GpuBlockPool* pool = CreatePool(1 << 20);
  ASSERT_NE(pool, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << ToUnderlying(c.format) << ", depth " << c.depth);
    Resource* depth = TiledTexture(kSide, 1, ResourceMiscFlag::Tiled, BindFlag::DepthStencil, c.format);
    Resource* plain = TiledTexture(kSide, 1, {}, BindFlag::DepthStencil, c.format);
    ASSERT_TRUE(depth && plain);
    UpdateTileMappingsArgs everyTile{depth, {1}, pool, {1}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
    const ViewRequest request{
        .resource = depth, .format = c.format, .dimension = ViewDimension::Texture2D, .mipCount = 1, .count = 1};
    CreateDepthStencilViewArgs view{{&request, 0, nullptr}};
    ASSERT_EQ(device.Call<LayerOp::CreateDepthStencilView>({&view}), HResult::Ok);
    // Stencil is cleared only where the format has one.
    const Flags<DepthStencilAspect> aspects = StaticFormatInfo(c.format).Has(FormatFlag::Stencil)
                                                  ? DepthStencilAspect::Depth | DepthStencilAspect::Stencil
                                                  : Flags<DepthStencilAspect>(DepthStencilAspect::Depth);
    device.Call<LayerOp::ClearDepthStencilView>({view.view, aspects.Bits(), c.depth, c.stencil});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "clear";

    device.Call<LayerOp::CopyResource>({plain, depth});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>()) << "copy";
    qor::Mapping mapping;
    plain->MapSubresource(0, MapType::Read, 0, mapping);
    ASSERT_NE(mapping.data, nullptr);
    const u32 bytes = StaticFormatInfo(c.format).bitsPerElement / 8;
    u32 wrong = 0;
    for (u32 y = 0; y < kSide; ++y) {
      const auto* row = static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch;
      for (u32 x = 0; x < kSide; ++x) {
        // Starts at zero because a 16-bit texel fills only the two low bytes. 0x8000 is what half
        // comes to in 16 bits: 0.5 * 65535 = 32767.5, rounded up.
        u32 stored = 0;
        std::memcpy(&stored, row + x * bytes, bytes);
        wrong += stored != c.expected;
      }
    }
    plain->UnmapSubresource(0);
    EXPECT_EQ(wrong, 0u) << "texels that are not what the clear leaves";
    device.Call<LayerOp::DestroyDepthStencilView>({view.view});
    for (Resource* resource : {depth, plain}) device.Call<LayerOp::DestroyResource>({resource});
  }
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  DestroyPool(pool);
}

// A tile written after a fast clear keeps what was written: the walk over the tiles first writes the clear that the
// subresource's metadata still holds into its texels, so that nothing lays that clear over the tile later. A clear
// after the walk leaves the subresource compressed again, and the next walk expands it again.
TEST_P(TiledTexturesOnEachChip, KeepWhatIsWrittenThroughTheirTilesAfterAFastClear) {
  constexpr u32 kSide = 256;
  // Both values are exact in a float, so the test may compare the texels with them for equality.
  constexpr float kCleared = 0.25f, kWritten = 0.75f;
  GpuBlockPool* pool = CreatePool(1 << 20);
  ASSERT_NE(pool, nullptr);
  Resource* depth = TiledTexture(kSide, 1, ResourceMiscFlag::Tiled, BindFlag::DepthStencil, DxgiFormat::D32Float);
  Resource* plain = TiledTexture(kSide, 1, {}, BindFlag::DepthStencil, DxgiFormat::D32Float);
  ASSERT_TRUE(depth && plain);
  UpdateTileMappingsArgs everyTile{depth, {1}, pool, {1}};
  ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
  const TileRecord& tiles = *depth->Tiles();
  if (tiles.FirstPackedMip() == 0) {
    // Skipping returns from the test at once, so the resources and the pool have to be destroyed
    // here.
    for (Resource* resource : {depth, plain}) device.Call<LayerOp::DestroyResource>({resource});
    DestroyPool(pool);
    GTEST_SKIP() << "the chip's depth tiling spreads a page over more than one box of texels: every tile lies in the "
                    "packed tail, which no walk over tiles reaches";
  }
  const ViewRequest request{.resource = depth,
                            .format = DxgiFormat::D32Float,
                            .dimension = ViewDimension::Texture2D,
                            .mipCount = 1,
                            .count = 1};
  CreateDepthStencilViewArgs view{{&request, 0, nullptr}};
  ASSERT_EQ(device.Call<LayerOp::CreateDepthStencilView>({&view}), HResult::Ok);
  const u32 tileTexels = tiles.TileWidth() * tiles.TileHeight();
  // One tile's worth of the value, as many floats as the tile has texels.
  const std::vector<float> written(tileTexels, kWritten);
  const TileCoordinate corner{0, 0, 0, 0};
  const TileRegionSize one{.tileCount = 1};
  // The second round starts from a subresource that the first one expanded. It fails if the clear
  // does not mark the subresource as compressed again, or if the walk takes it for expanded still.
  for (u32 round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    device.Call<LayerOp::ClearDepthStencilView>({view.view, Flags(DepthStencilAspect::Depth).Bits(), kCleared, 0});
    auto& subresource = static_cast<HwlSubresource&>(depth->SubresourceAt(0));
    // Without a fast clear there would be nothing pending in the metadata, and the rest of the
    // round would prove nothing.
    ASSERT_TRUE(subresource.FastCleared());
    UpdateTilesArgs update{depth, &corner, &one, written.data()};
    device.Call<LayerOp::UpdateTiles>({&update});
    EXPECT_TRUE(subresource.ExpandedWhole());
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());

    device.Call<LayerOp::CopyResource>({plain, depth});
    qor::Mapping mapping;
    plain->MapSubresource(0, MapType::Read, 0, mapping);
    ASSERT_NE(mapping.data, nullptr);
    u32 wrong = 0;
    for (u32 y = 0; y < kSide; ++y) {
      const auto* row =
          reinterpret_cast<const float*>(static_cast<const std::byte*>(mapping.data) + y * mapping.rowPitch);
      for (u32 x = 0; x < kSide; ++x) {
        // Only the first tile was written, so the texels outside it must show the clear. A clear
        // laid over the tile later would show inside it, and an expansion that did not happen
        // outside it.
        const bool inTile = x < tiles.TileWidth() && y < tiles.TileHeight();
        wrong += row[x] != (inTile ? kWritten : kCleared);
      }
    }
    plain->UnmapSubresource(0);
    EXPECT_EQ(wrong, 0u);
  }
  device.Call<LayerOp::DestroyDepthStencilView>({view.view});
  for (Resource* resource : {depth, plain}) device.Call<LayerOp::DestroyResource>({resource});
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  DestroyPool(pool);
}

// A tiled volume's tile is the 64 KiB page of its thick tiling that holds the tile's box of texels. Each tile mapped to
// a pool tile that no order of the tiles would give it, the texels uploaded through the tiles come back through a tile
// copy, lie in the page that their tile is mapped to, where the chip's own element addresses put them, and are read
// by a copy into a plain volume. The mips too small for tiles of their own, or every mip where the chip's tiling
// spreads a page over more than one box of texels, lie in the packed tail, which is mapped page by page and read back
// too.
TEST_P(TiledTexturesOnEachChip, KeepEachTileOfAVolumeInThePageItIsMappedTo) {
  struct Case {
    DxgiFormat format;
    u32 width, height, depth, mips;
    bool tiledOnEveryChip;
  };
  const Case cases[] = {
      {DxgiFormat::R8Unorm, 128, 128, 32, 1, true},          // eight slices deep on most chips
      {DxgiFormat::R8G8B8A8Unorm, 256, 256, 16, 4, true},    // two mips of tiles, and a packed tail
      {DxgiFormat::R8G8B8A8Unorm, 128, 64, 16, 3, true},     // a tail whose first mip is less than a page high
      {DxgiFormat::R16G16B16A16Float, 96, 64, 8, 2, false},  // its right tiles cut to the volume
  };
  GpuBlockPool* pool = CreatePool(4 << 20);
  ASSERT_NE(pool, nullptr);
  const gpu::Tiling tiling(GetParam().family, GetParam().revision);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << ToUnderlying(c.format));
    const u32 bytes = StaticFormatInfo(c.format).bitsPerElement / 8;
    Resource* volume = Volume(c.width, c.height, c.depth, c.mips, c.format);
    Resource* plain = Volume(c.width, c.height, c.depth, c.mips, c.format, {});
    ASSERT_TRUE(volume && plain && volume->Tiles());
    const TileRecord& tiles = *volume->Tiles();
    // `tiled` counts the tiles before the tail and `count` the tail's as well. Where the whole
    // volume is packed `tiled` is zero, and the parts below that need tiles are left out.
    const u32 count = tiles.TileCount(), tiled = tiles.GetMipTileCount(tiles.FirstPackedMip());
    const u32 packed = tiles.PackedTilesPerSlice();
    EXPECT_TRUE(tiled != 0 || !c.tiledOnEveryChip) << "no tiles of a page's box";
    if (tiled != 0) {
      ASSERT_EQ(tiles.TileWidth() * tiles.TileHeight() * tiles.TileDepth() * bytes, kTileBytes);
    }

    // Tile t on pool tile count - 1 - t, and the packed tail on the pool tiles that are left, from 0.
    std::vector<TileCoordinate> starts(count);
    for (u32 tile = 0; tile < count; ++tile) ASSERT_TRUE(tiles.TileCoordFromIndex(tile, starts[tile]));
    std::vector<TileRegionSize> sizes(tiled, TileRegionSize{.tileCount = 1});
    // The tail is one region of `packed` tiles, and its start is entry `tiled` of the starts, the
    // first index after the ordinary tiles.
    sizes.push_back({.tileCount = packed});
    std::vector<u32> poolStarts(tiled), tileCounts(tiled, 1);
    // With eight ordinary tiles and two packed ones the ordinary tiles take pool tiles 9 down to
    // 2, and the tail takes 0 and 1, so the two never meet.
    for (u32 tile = 0; tile < tiled; ++tile) poolStarts[tile] = count - 1 - tile;
    poolStarts.push_back(0);
    tileCounts.push_back(packed);
    // Without a tail the last entry of each list is left unused, since a region with no tiles has
    // no valid start.
    const u32 regions = packed != 0 ? tiled + 1 : tiled;
    UpdateTileMappingsArgs mapping{
        volume,
        {regions, starts.data(), sizes.data()},
        pool,
        {.count = regions, .poolStarts = poolStarts.data(), .tileCounts = tileCounts.data()}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&mapping}), HResult::Ok);
    EXPECT_EQ(pageTable.size(), count);

    // The model of the tiles: tile after tile, each its texels slice by slice and row by row.
    std::vector<std::byte> data(u64{tiled} * kTileBytes);
    std::mt19937 random(GetParam().family + c.width + c.depth);
    for (std::byte& b : data) b = std::byte(random());
    // A null buffer stands for a volume without ordinary tiles; the cleanup at the end has to
    // check for it.
    Resource* buffer = tiled != 0 ? Buffer(tiled * kTileBytes) : nullptr;
    std::vector<std::byte> copiedTiles;
    if (tiled != 0) {
      const TileCoordinate origin{};
      const TileRegionSize all{.tileCount = tiled};
      UpdateTilesArgs update{volume, &origin, &all, data.data()};
      device.Call<LayerOp::UpdateTiles>({&update});
      CopyTiles(volume, 0, tiled, buffer, 0, TileCopyDirection::TilesToBuffer);
      copiedTiles = Contents(buffer);
    }
    // The packed mips through their rows, as any upload writes them.
    std::vector<std::vector<std::byte>> packedMips(c.mips);
    for (u32 mip = tiles.FirstPackedMip(); mip < c.mips; ++mip) {
      const SubresourceLayout& layout = volume->SubresourceAt(mip).Layout();
      // Rows and slices without gaps, in the size of this mip.
      const u32 rowBytes = layout.width * bytes, sliceBytes = rowBytes * layout.height;
      packedMips[mip].resize(u64{sliceBytes} * layout.depth);
      for (std::byte& b : packedMips[mip]) b = std::byte(random());
      UpdateSubresourceArgs upload{volume, mip, nullptr, packedMips[mip].data(), rowBytes, sliceBytes, 0};
      device.Call<LayerOp::UpdateSubresource>({&upload});
    }

    device.Call<LayerOp::CopyResource>({plain, volume});
    for (u32 mip = 0; mip < c.mips; ++mip) {
      SCOPED_TRACE(testing::Message() << "mip " << mip);
      const Subresource& subresource = volume->SubresourceAt(mip);
      const SubresourceLayout& layout = subresource.Layout();
      const bool isPacked = mip >= tiles.FirstPackedMip();
      const std::optional<ElementAddresser> addresser = tiling.Addresser({.tileIndex = layout.tileIndex,
                                                                          .pitch = layout.pitch,
                                                                          .height = layout.alignedHeight,
                                                                          .bitsPerElement = bytes * 8,
                                                                          .slices = layout.alignedDepth});
      // A packed mip is not checked against the addresses, so the tiling may have no answer for
      // it.
      ASSERT_TRUE(isPacked || addresser.has_value());
      qor::Mapping read;
      plain->MapSubresource(mip, MapType::Read, 0, read);
      ASSERT_NE(read.data, nullptr);
      u32 misplaced = 0, wrong = 0, tileCopyWrong = 0, copiedWrong = 0;
      for (u32 z = 0; z < layout.depth; ++z) {
        for (u32 y = 0; y < layout.height; ++y) {
          for (u32 x = 0; x < layout.width; ++x) {
            std::span<const std::byte> texel;
            if (isPacked) {
              // The texel's place in the mip's own rows: slices before rows before columns,
              // widened to 64 bits from the first factor.
              texel = std::span(packedMips[mip])
                          .subspan((u64{z} * layout.height + y) * layout.width * bytes + x * bytes, bytes);
            } else {
              const u32 tile =
                  tiles.GetTileIndex({x / tiles.TileWidth(), y / tiles.TileHeight(), z / tiles.TileDepth(), mip});
              // Within a tile the texels run along a row, then down the rows, then back through
              // the slices, the same order in which the tile copies read and write them.
              const u32 inTile =
                  ((z % tiles.TileDepth()) * tiles.TileHeight() + y % tiles.TileHeight()) * tiles.TileWidth() +
                  x % tiles.TileWidth();
              const u64 at = u64{tile} * kTileBytes + inTile * bytes;
              texel = std::span(data).subspan(at, bytes);
              tileCopyWrong += !std::equal(texel.begin(), texel.end(), copiedTiles.begin() + at);
              const u64 offset = addresser->Address({x, y, z, 0});
              // Rounds the texel's address down to its page and compares that with the page of its
              // tile, so this catches a layout whose macro tiles are not the record's tiles.
              misplaced += subresource.GpuAddress() + offset / kTileBytes * kTileBytes != tiles.GetTileGpuAddress(tile);
              // Room for the largest texel, of which only the first `bytes` are read and compared.
              std::array<std::byte, 16> stored;
              ASSERT_TRUE(kernel.ReadGpuMemory(subresource.GpuAddress() + offset, std::span(stored).first(bytes)));
              wrong += !std::ranges::equal(std::span(stored).first(bytes), texel);
            }
            // The plain volume has its own distances between rows and slices, which the map
            // returned. This path checks ordinary and packed mips alike.
            const auto* copied =
                static_cast<const std::byte*>(read.data) + z * read.depthPitch + y * read.rowPitch + x * bytes;
            copiedWrong += !std::equal(copied, copied + bytes, texel.begin());
          }
        }
      }
      plain->UnmapSubresource(mip);
      EXPECT_EQ(misplaced, 0u) << "texels outside their tile's page";
      EXPECT_EQ(wrong, 0u) << "texels read through the mapping";
      EXPECT_EQ(tileCopyWrong, 0u) << "texels read back through a tile copy";
      EXPECT_EQ(copiedWrong, 0u) << "texels copied into the plain volume";
    }
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
    for (Resource* resource : {volume, plain, buffer}) {
      if (resource) device.Call<LayerOp::DestroyResource>({resource});
    }
  }
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  DestroyPool(pool);
}
// A tiled texture's tile is a page that holds the tile's box of texels, each with all its samples, where the chip's
// tiling keeps such pages. Where a macro tile of depth is larger than a page, each page holds scattered blocks of it,
// and where a multisampled tiling splits the samples of its micro tiles apart, no page holds whole texels: no tile
// could be a page, and the whole texture is its packed tail, mapped page by page as its bytes come. Either way the
// tiles cover the texture and every sample lies in the page of its tile, or of the tail.
TEST_P(TiledTexturesOnEachChip, KeepEachTilesSamplesInItsPageOrPackTheTexture) {
  constexpr u32 kSide = 256;
  const struct {
    DxgiFormat format;
    Flags<BindFlag> bind;
    u32 samples;
  } cases[] = {
      {DxgiFormat::D32Float, BindFlag::DepthStencil, 1},
      {DxgiFormat::D16Unorm, BindFlag::DepthStencil, 1},
      {DxgiFormat::R8G8B8A8Unorm, BindFlag::RenderTarget | BindFlag::ShaderResource, 2},
      {DxgiFormat::R8G8B8A8Unorm, BindFlag::RenderTarget | BindFlag::ShaderResource, 4},
      {DxgiFormat::R8G8B8A8Unorm, BindFlag::RenderTarget | BindFlag::ShaderResource, 8},
  };
  const gpu::Tiling tiling(GetParam().family, GetParam().revision);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << ToUnderlying(c.format) << ", " << c.samples << " samples");
    const MipSize size{kSide, kSide, 1, kSide, kSide, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = c.bind;
    request.miscFlags = ResourceMiscFlag::Tiled;
    request.mipLevels = request.arraySize = 1;
    // Filled by hand because the fixture's helper makes resources of one sample only. Nothing is
    // mapped or drawn here: the test compares addresses alone.
    request.sampleCount = c.samples;
    request.format = c.format;
    Resource* texture = device.Call<LayerOp::CreateResource>({&request});
    ASSERT_TRUE(texture && texture->Tiles());
    const TileRecord& tiles = *texture->Tiles();
    Subresource& subresource = texture->SubresourceAt(0);
    const SubresourceLayout& layout = subresource.Layout();
    // When the first mip is already packed, the texture has no tile with a box of texels, and the
    // check below changes to the tail's bounds.
    const bool tiled = tiles.FirstPackedMip() > 0;
    const bool depth = c.bind.Has(BindFlag::DepthStencil);
    if (depth && GetParam().family == 110) {
      EXPECT_TRUE(tiled) << "the depth tiles of this family are pages";
    }
    EXPECT_GE(u64{tiles.TileCount()} * kTileBytes, layout.size) << "tiles that do not cover the texture";
    const std::optional<ElementAddresser> addresser =
        tiling.Addresser({.tileIndex = layout.tileIndex,
                          .pitch = layout.pitch,
                          .height = layout.alignedHeight,
                          .bitsPerElement = StaticFormatInfo(c.format).bitsPerElement,
                          .samples = c.samples});
    ASSERT_TRUE(addresser.has_value());
    // The end of the tail's pages, counted from its first tile. Only a texture that is packed
    // whole is compared with it.
    const u64 tailEnd =
        tiles.GetTileGpuAddress(tiles.GetMipTileCount(1)) + u64{tiles.PackedTilesPerSlice()} * kTileBytes;
    u32 misplaced = 0;
    for (u32 sample = 0; sample < c.samples; ++sample) {
      for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
          // The address of one sample, rounded down to its page. A tiling that splits samples
          // apart would send sample 1 of a texel to another page than sample 0.
          const u64 page = subresource.GpuAddress() + addresser->Address({x, y, 0, sample}) / kTileBytes * kTileBytes;
          if (tiled) {
            const u32 tile = tiles.GetTileIndex({x / tiles.TileWidth(), y / tiles.TileHeight(), 0, 0});
            misplaced += page != tiles.GetTileGpuAddress(tile);
          } else {
            misplaced += page >= tailEnd;
          }
        }
      }
    }
    EXPECT_EQ(misplaced, 0u) << "samples outside their tile's page";
    device.Call<LayerOp::DestroyResource>({texture});
  }
}
QOR_ON_EACH_CHIP(TiledTexturesOnEachChip);

// A shared pool is opened from the private data of its one allocation.
TEST_F(TileMappings, OpensASharedPoolFromItsPrivateData) {
  // 3 MiB are rounded up to 4, which is the 64 tiles that the opened pool must show as well.
  GpuBlockPool* shared = CreatePool(3 << 20, ResourceMiscFlag::Shared);
  ASSERT_NE(shared, nullptr);
  const KernelHandle handle = shared->ChunkAt(0).allocation->GetKernelHandle();
  // Must live as long as the open call, since the allocation's record below only points into it.
  const std::vector<std::byte> privateData = kernel.PrivateDataOf(handle);
  const OpenedAllocation allocation{kernel.OpenAllocation(handle, nullptr), privateData.data(),
                                    u32(privateData.size())};
  const OpenRecord open{1, &allocation};
  OpenTilePoolArgs args{&open, 5, 0};
  ASSERT_EQ(device.Call<LayerOp::OpenTilePool>({&args}), HResult::Ok);
  ASSERT_NE(args.pool, nullptr);
  EXPECT_TRUE(args.pool->IsOpened());
  EXPECT_EQ(args.pool->ChunkSize(), shared->ChunkSize());
  EXPECT_EQ(args.pool->TileCount(), 64u);
  // Opening does not give the right to resize: the pool stays shared, and the call is refused like
  // that of its creator.
  ResizeTilePoolArgs resize{args.pool, 8 << 20};
  EXPECT_EQ(device.Call<LayerOp::ResizeTilePool>({&resize}), HResult::InvalidArg);

  // A record with no allocation has nothing to open. The call returns the failure, and of the two
  // refusals in this test one was also reported to the device.
  const OpenRecord empty{};
  OpenTilePoolArgs refused{&empty};
  EXPECT_EQ(device.Call<LayerOp::OpenTilePool>({&refused}), HResult::InvalidArg);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
  // The opened pool goes before the one whose memory it shares.
  DestroyPool(args.pool);
  DestroyPool(shared);
}

// A pool whose destruction was asked for lives on while a tiled resource maps into it.
TEST_F(TileMappings, KeepsADestroyedPoolWhileItIsMapped) {
  GpuBlockPool* pool = CreatePool(1 << 20);
  Owned<TileRecord> tiles = Tiled(SquareTexture(512, 1, 1, 0x100000000));
  ASSERT_EQ(tiles->UpdateTileMappings({1}, pool, {1}, {}), HResult::Ok);
  DestroyPool(pool);
  // The pool may still be used here only because the record's 16 tiles hold it. After the record
  // is gone the test no longer touches it.
  EXPECT_EQ(pool->ChunkAt(0).mappedTiles, 16u);
  escapes.clear();
  // Destroying the record unmaps its 16 tiles in one escape, and with the last of them goes what
  // kept the pool.
  tiles.reset();
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_TRUE(escapes[0].unmap);
  EXPECT_EQ(escapes[0].entries.size(), 16u);
  EXPECT_TRUE(pageTable.empty());
}

// A barrier carries what the uses of one resource have left to make coherent into the resources that may show the
// same memory: with one side given, those that map into its pool; with none, every tiled resource.
TEST_F(TileMappings, BarriersCarryStatesBetweenResourcesOfOnePool) {
  ASSERT_NE(Core().StateTracker(), nullptr);
  GpuBlockPool* shared = CreatePool(1 << 20);
  GpuBlockPool* other = CreatePool(1 << 20);
  Resource* a = TiledTexture(256, 1);
  Resource* b = TiledTexture(256, 1);
  Resource* c = TiledTexture(256, 1);
  Resource* plain = TiledTexture(256, 1, {});
  ASSERT_TRUE(a && b && c && plain);
  for (const auto& [resource, pool] : {std::pair{a, shared}, std::pair{b, shared}, std::pair{c, other}}) {
    UpdateTileMappingsArgs update{resource, {1}, pool, {1}};
    ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&update}), HResult::Ok);
  }
  // One bit for each resource, so a state that was carried over shows where it came from.
  constexpr u64 kA = 1 << 1, kB = 1 << 2, kC = 1 << 3;
  const auto reset = [&] {
    for (const auto& [resource, bit] : {std::pair{a, kA}, std::pair{b, kB}, std::pair{c, kC}}) {
      // Each resource starts with only its own bit, and its subresource with none. Barriers add
      // bits, so without this reset one case would leak into the next.
      resource->state.current = bit;
      resource->SubresourceAt(0).state.current = 0;
    }
  };
  const auto barrier = [&](Resource* before, Resource* after) {
    TiledResourceBarrierArgs args{.before = before, .after = after};
    device.Call<LayerOp::TiledResourceBarrier>({&args});
    EXPECT_TRUE(device.TakeReportedErrors().empty());
  };
  struct Case {
    Resource* before;
    Resource* after;
    u64 a, b, c;  // the resource states afterwards
  };
  // With only `a` given as the later one, it gathers the states of its pool, so `b`'s bit but not
  // `c`'s. Naming `c` and `a` carries the bit although their pools differ. `c` is alone in its
  // pool and gains nothing, and the plain texture maps into no pool.
  const Case cases[] = {
      {nullptr, a, kA | kB, kB, kC},
      {b, nullptr, kA | kB, kB, kC},
      {c, a, kA | kC, kB, kC},
      {nullptr, c, kA, kB, kC},
      {nullptr, nullptr, kA | kB | kC, kA | kB | kC, kA | kB | kC},
      {plain, nullptr, kA, kB, kC},
  };
  for (const Case& test : cases) {
    reset();
    barrier(test.before, test.after);
    EXPECT_EQ(a->state.current, test.a);
    EXPECT_EQ(b->state.current, test.b);
    EXPECT_EQ(c->state.current, test.c);
    // The resource's own bit is left out on both sides, since the subresource started without it
    // and only what came from the others is of interest.
    EXPECT_EQ(a->SubresourceAt(0).state.current & ~kA, test.a & ~kA) << "each subresource of the later one";
  }
  for (Resource* resource : {a, b, c, plain}) device.Call<LayerOp::DestroyResource>({resource});
  DestroyPool(shared);
  DestroyPool(other);
}

// The model: for each resource, the pool tile of each of its tiles, changed as the update's rules say, tile by tile.
class MappingModel {
 public:
  // Starts with every tile unmapped. The record is held by reference, so it has to live as long as
  // the model is used.
  explicit MappingModel(const TileRecord& record) : record_(record), map_(record.TileCount(), kUnmappedTile) {}

  std::vector<u32>& Map() { return map_; }
  const std::vector<u32>& Map() const { return map_; }

  // The region's tiles by the arithmetic of a square texture of one or more 128 × 128 tiles a mip.
  std::vector<u32> RegionTiles(const TileCoordinate& start, const TileRegionSize& size) const {
    // A coordinate's subresource counts mips within slices. The sum then skips the earlier slices
    // and the earlier mips, but stops at the first packed mip, because packed mips share the tail
    // and add no tiles of their own.
    const u32 mip = start.subresource % record_.MipCount();
    const u32 slice = start.subresource / record_.MipCount();
    u32 first = slice * record_.TilesPerSlice();
    for (u32 m = 0; m < std::min(mip, record_.FirstPackedMip()); ++m) first += Across(m) * Across(m);
    const bool packed = mip >= record_.FirstPackedMip();
    // The tail is a plain row of tiles, so y counts for nothing there.
    first += start.x + (packed ? 0 : start.y * Across(mip));
    std::vector<u32> tiles;
    if (!size.useBox) {
      // A run goes on by index, over the ends of rows and mips, with no regard to where it
      // started.
      for (u32 i = 0; i < size.tileCount; ++i) tiles.push_back(first + i);
      return tiles;
    }
    for (u32 z = 0; z < size.depth; ++z) {
      for (u32 y = 0; y < size.height; ++y) {
        for (u32 x = 0; x < size.width; ++x) {
          tiles.push_back(first + z * record_.TilesPerSlice() + y * (packed ? 0 : Across(mip)) + x);
        }
      }
    }
    return tiles;
  }

  // Deals the region's tiles out to the ranges in turn. `next` runs on from one range to the next,
  // and the update ends when either the tiles or the ranges are used up.
  void Update(const std::vector<u32>& tiles, const std::vector<TileRangeFlag>& flags, const std::vector<u32>& starts,
              const std::vector<u32>& counts, u32 poolTiles) {
    size_t next = 0;
    for (size_t range = 0; range < flags.size(); ++range) {
      for (u32 i = 0; i < counts[range] && next < tiles.size(); ++i, ++next) {
        const u32 tile = tiles[next];
        // A skipped tile keeps its mapping but still uses up a place in the range and in the
        // region.
        if (flags[range] == TileRangeFlag::Skip) continue;
        const u32 poolTile = flags[range] == TileRangeFlag::ReuseSingleTile ? starts[range] : starts[range] + i;
        // A pool tile past the pool's end unmaps. With 1536 pool tiles, a range of four from 1534
        // maps two tiles and unmaps the other two.
        map_[tile] = flags[range] == TileRangeFlag::Null || poolTile >= poolTiles ? kUnmappedTile : poolTile;
      }
    }
  }

  // What the kernel should hold for the resource's tiles.
  void AddExpected(const GpuBlockPool& pool, PageTable& table) const {
    // Adds one entry for each mapped tile under its GPU address. Both textures add to the same
    // table, as the kernel has one for both.
    for (u32 tile = 0; tile < map_.size(); ++tile) {
      if (map_[tile] == kUnmappedTile) continue;
      const u32 chunk = pool.ChunkAt(pool.ChunkOf(map_[tile])).allocation->GetKernelHandle();
      table[record_.GetTileGpuAddress(tile)] = {chunk, u32(pool.ChunkOffsetOf(map_[tile])), kTileBytes};
    }
  }

 private:
  // A mip narrower than a tile still counts as one tile across. Rows use the same number because
  // the textures are square.
  u32 Across(u32 mip) const { return std::max(record_.Geometry().mips[mip].width / 128, 1u); }

  const TileRecord& record_;
  std::vector<u32> map_;
};

TileCoordinate RandomStart(std::mt19937& random, const TileRecord& record) {
  for (;;) {
    // Tries coordinates until the record accepts one. Four tiles is the widest that the larger
    // texture gets, and the origin is valid in the ordinary mips, so the loop comes to an end.
    TileCoordinate start{u32(random() % 4), u32(random() % 4), 0,
                         u32(random() % (record.MipCount() * record.ArraySize()))};
    if (record.IsValidTileCoord(start)) return start;
  }
}

TEST_F(TileMappings, PageTableFromTheEscapesEqualsABruteForceModel) {
  GpuBlockPool* pool = CreatePool(1 << 20);
  // Grows the pool to three chunks of 32 MiB, so that mappings fall into different chunks and the
  // count of each can go wrong on its own.
  ASSERT_EQ(Resize(pool, 80 << 20, TilePoolResize::ResizeAndCommit), HResult::Ok);
  const u32 poolTiles = pool->TileCount();
  Resource* firstTexture = TiledTexture(512, 10);
  Resource* secondTexture = TiledTexture(256, 4);
  ASSERT_TRUE(firstTexture && secondTexture);
  TileRecord* first = firstTexture->Tiles();
  TileRecord* second = secondTexture->Tiles();
  MappingModel firstModel(*first), secondModel(*second);
  // A fixed seed makes the run the same each time, so the step number in a failure is enough to
  // find it again.
  std::mt19937 random(22);

  for (int step = 0; step < 400; ++step) {
    const bool onFirst = random() % 2 == 0;
    TileRecord& record = onFirst ? *first : *second;
    Resource* resource = onFirst ? firstTexture : secondTexture;
    MappingModel& model = onFirst ? firstModel : secondModel;

    // About one step in five copies mappings from the other texture; the rest update the chosen
    // one.
    if (random() % 5 == 0) {
      TileRecord& source = onFirst ? *second : *first;
      Resource* sourceResource = onFirst ? secondTexture : firstTexture;
      MappingModel& sourceModel = onFirst ? secondModel : firstModel;
      const TileCoordinate to = RandomStart(random, record);
      const TileCoordinate from = RandomStart(random, source);
      // The run has to fit between its start and the end of both resources, so the smaller
      // remainder is the limit, and at least one tile is copied.
      const u32 room =
          std::min(record.TileCount() - record.GetTileIndex(to), source.TileCount() - source.GetTileIndex(from));
      const TileRegionSize size{.tileCount = u32(random() % room) + 1};
      CopyTileMappingsArgs copy{resource, &to, sourceResource, &from, &size};
      // A texture that no update has reached yet has no pool to copy from. The copy is refused and
      // must change nothing, so the model stays as it is.
      if (!source.Pool()) {
        ASSERT_EQ(device.Call<LayerOp::CopyTileMappings>({&copy}), HResult::InvalidArg);
        continue;
      }
      ASSERT_EQ(device.Call<LayerOp::CopyTileMappings>({&copy}), HResult::Ok);
      const std::vector<u32> targets = model.RegionTiles(to, size);
      const std::vector<u32> sources = sourceModel.RegionTiles(from, size);
      // Source and destination are different resources, so the order of this loop does not matter
      // as it would for a copy within one.
      for (size_t i = 0; i < targets.size(); ++i) model.Map()[targets[i]] = sourceModel.Map()[sources[i]];
    } else {
      std::vector<TileCoordinate> starts;
      std::vector<TileRegionSize> sizes;
      std::vector<u32> tiles;
      for (u32 region = 0, regions = random() % 3 + 1; region < regions; ++region) {
        const TileCoordinate start = RandomStart(random, record);
        const u32 mip = start.subresource % record.MipCount();
        // A run of at least one tile that ends within the resource. It may cross into later mips
        // and into the tail.
        TileRegionSize size{.tileCount = u32(random() % (record.TileCount() - record.GetTileIndex(start))) + 1};
        // Boxes are tried only in ordinary mips, where rows and columns exist, and are kept within
        // the mip from the start that was drawn.
        if (mip < record.FirstPackedMip() && random() % 2 == 0) {
          const u32 across = record.TilesAcross(mip);
          size = {.useBox = true,
                  .width = u32(random() % (across - start.x)) + 1,
                  .height = u16(random() % (record.TilesDown(mip) - start.y) + 1),
                  .depth = 1};
          size.tileCount = size.width * size.height;
        }
        starts.push_back(start);
        sizes.push_back(size);
        // The regions are joined into one list in their order, repeats included, because the
        // ranges are dealt out over all of them together. A tile named twice ends with what it was
        // given last.
        for (u32 tile : model.RegionTiles(start, size)) tiles.push_back(tile);
      }
      std::vector<TileRangeFlag> flags;
      std::vector<u32> poolStarts, counts;
      for (u32 range = 0, ranges = random() % 4 + 1; range < ranges; ++range) {
        // Plain ranges are listed twice and so are drawn in two cases out of five, which keeps
        // enough tiles mapped for the other kinds to act on.
        constexpr TileRangeFlag kKinds[] = {TileRangeFlag::None, TileRangeFlag::None, TileRangeFlag::Null,
                                            TileRangeFlag::Skip, TileRangeFlag::ReuseSingleTile};
        flags.push_back(kKinds[random() % std::size(kKinds)]);
        // Up to seven past the pool's last tile, so now and then a range starts outside it and has
        // to unmap.
        poolStarts.push_back(u32(random() % (poolTiles + 8)));
        // From zero to one more than there are tiles, so ranges can be empty, leave tiles over or
        // ask for more than the regions have.
        counts.push_back(u32(random() % (tiles.size() + 2)));
      }
      const TileRegions regions{u32(starts.size()), starts.data(), sizes.data()};
      const TileRanges ranges{u32(flags.size()), flags.data(), poolStarts.data(), counts.data()};
      UpdateTileMappingsArgs update{resource, regions, pool, ranges};
      ASSERT_EQ(device.Call<LayerOp::UpdateTileMappings>({&update}), HResult::Ok) << step;
      model.Update(tiles, flags, poolStarts, counts, poolTiles);
    }

    // Compared after each step, so a failure names the step that caused it and not a later one
    // that tripped over it.
    ASSERT_EQ(std::vector(record.TileMap().begin(), record.TileMap().end()), model.Map()) << step;
    // Built anew from both models. A mapping that the kernel still holds but should not fails the
    // comparison just as a missing one does.
    PageTable expected;
    firstModel.AddExpected(*pool, expected);
    secondModel.AddExpected(*pool, expected);
    ASSERT_EQ(pageTable, expected) << step;
    // The pool's own counts, against a count of both models' entries for each chunk. Several tiles
    // on one pool tile count once each.
    for (u32 chunk = 0; chunk < pool->ChunkCount(); ++chunk) {
      u32 mapped = 0;
      for (const MappingModel* each : {&firstModel, &secondModel}) {
        for (u32 tile : each->Map()) mapped += tile != kUnmappedTile && pool->ChunkOf(tile) == chunk;
      }
      ASSERT_EQ(pool->ChunkAt(chunk).mappedTiles, mapped) << step;
    }
  }
  // Makes sure that there is something left to unmap; otherwise the check after the destruction
  // would pass without proving anything.
  EXPECT_FALSE(pageTable.empty());
  device.Call<LayerOp::DestroyResource>({firstTexture});
  device.Call<LayerOp::DestroyResource>({secondTexture});
  EXPECT_TRUE(pageTable.empty());
  DestroyPool(pool);
}

}  // namespace
}  // namespace qor::host
