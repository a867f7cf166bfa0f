/*
 * Maps tiles of a heap under a reserved resource and checks which memory each tile then shows. The
 * fixture marks the start of every heap tile, Reserve creates the resource without memory, Map
 * sends one region with its ranges to the queue, and Marks reads the first dword of each tile back
 * through its GPU address. Other tests watch the address operations that reach the kernel, or copy
 * and clear texels through the mapped memory. Reserve has to come before Map and Marks, and the
 * heap has 16 tiles, which bounds what can be mapped without reuse.
 */
#include "driver/d3d12/passes/tiles/tiles.h"
#include "tests/driver/passes/pass_fixture.h"

namespace qor::test {
namespace {

using ddi::TileRangeFlag;
using testing::ElementsAre;

constexpr u32 kTileDwords = kTilePageBytes / 4;

class Tiles : public PassTest {
 protected:
  // Tile i of the heap begins with 100 + i.
  Tiles() {
    std::vector<u32> words(16 * kTileDwords);
    for (u32 tile = 0; tile < 16; ++tile) words[tile * kTileDwords] = 100 + tile;
    // The base fixture owns the buffer behind this heap, so the heap outlives the mappings made
    // here.
    heap = Buffer(BytesOf(words)).Heap();
  }
  // The reserved resource is created through the raw device functions and not held by the base
  // fixture, so it is destroyed here.
  ~Tiles() override { Device().Call(&ddi::DeviceFuncs::destroyHeapAndResource, {}, reserved); }

  void Reserve(ddi::ResourceDesc desc) {
    // D3D12 requires this layout of a reserved texture; a buffer keeps the layout it came with.
    if (desc.dimension != ddi::ResourceDimension::Buffer) desc.layout = ddi::TextureLayout::Tile64KUndefinedSwizzle;
    // A failed assertion leaves only this helper, and the test that called it goes on.
    ASSERT_EQ(Device().Call(&ddi::DeviceFuncs::createHeapAndResource, nullptr, {}, nullptr, &desc, reserved),
              HResult::Ok);
  }

  // One run of tiles. ReuseSingleTile puts all `count` tiles on heapTile, None takes heap tiles in
  // sequence from heapTile, and Skip and Null are passed 0 there.
  struct Range {
    TileRangeFlag flag;
    u32 heapTile, count;
  };

  HResult Map(ddi::TileCoordinate start, ddi::TileRegionSize size, std::initializer_list<Range> ranges) {
    std::vector<TileRangeFlag> flags;
    std::vector<u32> starts, counts;
    // The queue function takes the ranges as parallel arrays, so the three vectors must grow
    // together.
    for (const Range& range : ranges)
      flags.push_back(range.flag), starts.push_back(range.heapTile), counts.push_back(range.count);
    return Device().QueueFuncs().updateTileMappings(queue, reserved, 1, &start, &size, heap, u32(flags.size()),
                                                    flags.data(), starts.data(), counts.data(), {});
  }

  // 0 for a tile without memory.
  std::vector<u32> Marks(u32 count) {
    std::vector<u32> marks(count);
    for (u32 tile = 0; tile < count; ++tile) {
      const GpuAddress address = HwlResourceOf(reserved)->Address() + u64{tile} * kTilePageBytes;
      // A failed read means that no memory is mapped. 0 cannot be mistaken for a mark, since the
      // marks run from 100 to 115.
      if (!Kernel().ReadGpuMemory(address, std::as_writable_bytes(std::span(&marks[tile], 1)))) marks[tile] = 0;
    }
    return marks;
  }

  void* object = nullptr;
  // The handle carries the address of `object`, so it exists before Reserve creates anything and
  // serves again after a destroy.
  const ddi::HResource reserved{&object};
  ddi::HHeap heap;
  host::Queue queue{Device()};
};
QOR_ON_EACH_CHIP(Tiles);

TEST_P(Tiles, RangesMapReuseSkipAndUnmap) {
  using enum TileRangeFlag;
  Reserve(host::BufferDesc(2100 * kTilePageBytes));
  EXPECT_EQ(Map({1}, {6}, {{None, 4, 6}}), HResult::Ok);
  // The first call gave tiles 1 to 6 the heap tiles 4 to 9. This one puts tiles 0 and 1 on heap
  // tile 1, leaves 2 and 3 at 105 and 106, unmaps 4 and puts 5 on heap tile 15. Tile 6 keeps 109,
  // and tile 7 was never mapped.
  EXPECT_EQ(Map({0}, {6}, {{ReuseSingleTile, 1, 2}, {Skip, 0, 2}, {Null, 0, 1}, {None, 15, 1}}), HResult::Ok);
  EXPECT_THAT(Marks(8), ElementsAre(101, 101, 105, 106, 0, 115, 109, 0));

  // Ranges that cover 2 tiles do not fill a region of 3, and the next region runs one tile past
  // the end of the resource: both are refused.
  EXPECT_EQ(Map({0}, {3}, {{None, 0, 2}}), HResult::InvalidArg);
  EXPECT_EQ(Map({2099}, {2}, {{None, 0, 2}}), HResult::InvalidArg);
  EXPECT_EQ(Map({0}, {2100}, {{ReuseSingleTile, 2, 2100}}), HResult::Ok);
  EXPECT_THAT(Marks(2100), testing::Each(102));
  Device().CheckReportedErrors("mapping");
}

// The levels of a tiled texture below a tile's size are packed together into the tail; one that is not tiled answers
// nothing.
TEST_P(Tiles, TheSmallLevelsOfATiledTexturePackIntoItsTail) {
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 512, 512);
  desc.mipLevels = 10;
  const host::Resource committed(Device(), desc);
  // 77 is neither of the expected answers, so finding it again after the first call shows that the
  // outputs were not touched.
  u32 packedMips = 77, packedTiles = 77;
  Device().Call(&ddi::DeviceFuncs::getMipPacking, ddi::HResource(committed), &packedMips, &packedTiles);
  EXPECT_EQ(std::pair(packedMips, packedTiles), std::pair(77u, 77u));
  Reserve(desc);
  Device().Call(&ddi::DeviceFuncs::getMipPacking, reserved, &packedMips, &packedTiles);
  // A 64 KiB tile holds 128 x 128 of these texels: the levels of 512, 256 and 128 are whole tiles.
  EXPECT_EQ(packedMips, 7u);
  EXPECT_GE(packedTiles, 1u);
}

// Neighbouring tiles become one operation; a request carries at most 1,024.
TEST_P(Tiles, MappingsMergeAndGoInRequestsOfAtMost1024) {
  using enum TileRangeFlag;
  std::vector<std::vector<GpuAddressOperation>> requests;
  // One call of the observer is one request. It is set before Reserve and the list is not cleared
  // before the first count, so that count also requires that reserving sends no request.
  Kernel().SetAddressUpdateObserver([&](std::span<const GpuAddressOperation> operations) {
    requests.emplace_back(operations.begin(), operations.end());
  });
  Reserve(host::BufferDesc(2100 * kTilePageBytes));
  const GpuAddress base = HwlResourceOf(reserved)->Address();

  ASSERT_EQ(Map({0}, {16}, {{None, 0, 16}}), HResult::Ok);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 1u);
  EXPECT_EQ(requests[0][0].type, GpuAddressOperation::Type::Map);
  EXPECT_EQ(requests[0][0].address, base);
  EXPECT_EQ(requests[0][0].size, 16 * kTilePageBytes);
  EXPECT_EQ(requests[0][0].allocationOffset, 0u);

  requests.clear();
  // The addresses are neighbours but the heap offset stays the same, so the three tiles cannot
  // merge.
  ASSERT_EQ(Map({0}, {3}, {{ReuseSingleTile, 5, 3}}), HResult::Ok);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].size(), 3u);
  for (const GpuAddressOperation& operation : requests[0]) {
    EXPECT_EQ(operation.size, kTilePageBytes);
    EXPECT_EQ(operation.allocationOffset, 5 * kTilePageBytes);
  }

  requests.clear();
  // Reusing one tile again prevents merging, which leaves 2,000 operations: 1,024 in the first
  // request and 976 in the second.
  ASSERT_EQ(Map({0}, {2000}, {{ReuseSingleTile, 1, 2000}}), HResult::Ok);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].size(), 1024u);
  EXPECT_EQ(requests[1].size(), 976u);
  // The observer refers to the local vector, so it is removed before that vector goes away.
  Kernel().SetAddressUpdateObserver({});
}

TEST_P(Tiles, OverlappingMappingsAreCopiedBeforeTheyAreOverwritten) {
  Reserve(host::BufferDesc(8 * kTilePageBytes));
  ASSERT_EQ(Map({0}, {5}, {{TileRangeFlag::None, 0, 5}}), HResult::Ok);
  // Tiles 0 to 4 go to 2 to 6. Copying one at a time in rising order would read tile 2 after it
  // had become 100 and leave 100 in tile 4, where 102 is expected.
  const ddi::TileCoordinate from{0}, to{2};
  const ddi::TileRegionSize size{5};
  EXPECT_EQ(Device().QueueFuncs().copyTileMappings(queue, reserved, &to, reserved, &from, &size, {}), HResult::Ok);
  EXPECT_THAT(Marks(8), ElementsAre(100, 101, 100, 101, 102, 103, 104, 0));
}

TEST_P(Tiles, NumbersAndCoordinatesAgree) {
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::R32Uint, 512, 256);
  desc.mipLevels = 6;
  desc.depthOrArraySize = 2;
  Reserve(desc);
  const HwlZuResource& texture = *HwlResourceOf(reserved);
  const u32 total = texture.Layout().tiling.totalTiles;
  // Goes from number to coordinate and back for every tile of both slices, the packed ones
  // included. One past the last number must give no coordinate.
  for (u32 index = 0; index < total; ++index) EXPECT_EQ(TileIndex(texture, TileAt(texture, index).value()), index);
  EXPECT_FALSE(TileAt(texture, total));
}

TEST_P(Tiles, ABoxOfTilesIsCopiedThroughItsMappings) {
  if (GetParam().family == 110) GTEST_SKIP() << "this family has no tiles of 64 KiB";
  Reserve(host::Texture2DDesc(DxgiFormat::R32Uint, 384, 256));
  // Tiles of 128 x 128 texels make this texture 3 across and 2 down. The box of 2 x 2 from (1, 0)
  // covers tiles 1, 2, 4 and 5, which take heap tiles 3 to 6 row by row; (2, 1) is its last tile.
  const ddi::TileCoordinate start{1, 0}, lowerRight{2, 1};
  const ddi::TileRegionSize box{4, true, 2, 2, 1}, one{1};
  ASSERT_EQ(Map(start, box, {{TileRangeFlag::None, 3, 4}}), HResult::Ok);
  // Read before the copy below, which overwrites the marks in the heap.
  EXPECT_THAT(Marks(6), ElementsAre(0, 103, 104, 0, 105, 106));

  const Bytes tiles = Noise(4 * kTilePageBytes);
  host::Resource& back = Buffer(Bytes(kTilePageBytes));
  Run(QueueType::Copy, [&](host::CommandList& list) {
    list.Call(&Funcs::copyTiles, reserved, &start, &box, {Buffer(tiles), 0}, ddi::TileCopyFlag::BufferToTiles);
    list.Call(&Funcs::copyTiles, reserved, &lowerRight, &one, {back, 0}, ddi::TileCopyFlag::TilesToBuffer);
  });
  // The lower right tile is the fourth of the box, so it must hold the last tile's worth of the
  // source buffer.
  EXPECT_TRUE(Same(back.Read(), {tiles.end() - kTilePageBytes, tiles.end()}));
}

// The paged depth surfaces of the later families take macro tiles of 256 x 256 elements, four times a page for 32-bit
// depth, and each page holds scattered pieces of one: no tile could hold its texels, so every level of a reserved depth
// texture is packed, and mapping the tail maps all its memory. The first family's depth tiles are a page each.
TEST_P(Tiles, AReservedDepthTextureWhoseMacroTilesExceedAPagePacksEveryLevel) {
  Reserve(host::Texture2DDesc(DxgiFormat::D32Float, 200, 150, ddi::ResourceFlag::DepthStencil));
  const HwlZuResource& texture = *HwlResourceOf(reserved);
  const ReservedTiling& tiling = texture.Layout().tiling;
  ASSERT_EQ(tiling.standardMips, GetParam().family == 110 ? 1u : 0u);
  // Where the depth tiles are a page each, the level is not packed and the rest does not apply.
  if (tiling.standardMips != 0) return;
  // With a single level and slice, this size covers the whole texture.
  const u64 bytes = texture.Mip(0).sliceSize;
  ASSERT_EQ(tiling.totalTiles, DivRoundUp(bytes, u64{kTilePageBytes}));
  ASSERT_EQ(Map({}, {tiling.totalTiles}, {{TileRangeFlag::None, 0, tiling.totalTiles}}), HResult::Ok);
  u32 unmapped = 0;
  for (u64 offset = 0; offset < bytes; offset += kTilePageBytes) {
    std::array<std::byte, 4> probe;
    // Adds one for each page whose first bytes cannot be read.
    unmapped += !Kernel().ReadGpuMemory(texture.Address() + offset, probe);
  }
  EXPECT_EQ(unmapped, 0u) << "pages of the texture that the tail leaves without memory";
}

// A reserved depth texture, in tiles or as a whole packed tail, is drawn into through the memory mapped under it: a
// clear of its depth is read back texel by texel.
TEST_P(Tiles, AReservedDepthTextureIsClearedThroughItsMappedMemory) {
  constexpr u32 kWidth = 200, kHeight = 150;
  constexpr float kDepth = 0.25f;
  Reserve(host::Texture2DDesc(DxgiFormat::D32Float, kWidth, kHeight, ddi::ResourceFlag::DepthStencil));
  const u32 tiles = HwlResourceOf(reserved)->Layout().tiling.totalTiles;
  // The heap has only 16 tiles to map one to one.
  ASSERT_LE(tiles, 16u);
  ASSERT_EQ(Map({}, {tiles}, {{TileRangeFlag::None, 0, tiles}}), HResult::Ok);
  // The view is written into this local array, which has to live until the clear has been
  // recorded.
  std::array<u64, 18> descriptor{};
  const ddi::CpuDescriptor view{descriptor.data()};
  const ddi::DepthStencilViewDesc desc{.resource = reserved,
                                       .format = DxgiFormat::D32Float,
                                       .dimension = ddi::ResourceDimension::Texture2D,
                                       .texture = {0, 1, 0, 1}};
  Device().Call(&ddi::DeviceFuncs::createDepthStencilView, &desc, view);
  Run(QueueType::Direct, [&](host::CommandList& list) {
    list.Call(&Funcs::clearDepthStencilView, view, ddi::DepthStencilPlane::Depth, kDepth, u8(0), 0u, nullptr);
    // Has to follow the clear and come before the copy that Holds runs, which reads the texture as
    // a copy source.
    list.Transition(reserved, ddi::ResourceState::DepthWrite, ddi::ResourceState::CopySource);
  });
  // The copy sees depth as R32Float, whose 4 bytes per texel have the same form as D32Float.
  Texels depth{DxgiFormat::R32Float, 4, kWidth, kHeight};
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) std::memcpy(depth.At(x, y), &kDepth, sizeof(kDepth));
  }
  EXPECT_TRUE(Holds(QueueType::Copy, InTexture(reserved), depth));
}

// Tiles at the right and bottom edges are cut to the texture, and block-compressed tiles count in blocks of 4 x 4
// texels. In the buffer each tile's rows follow one another.
TEST_P(Tiles, TilesAtTheEdgeAreCutAndCompressedTilesCountInBlocks) {
  if (GetParam().family == 110) GTEST_SKIP() << "this family has no tiles of 64 KiB";
  // In each case a tile is 65,536 bytes: 128 x 64 x 8, 64 x 64 x 16 and 256 x 256 x 1.
  const struct {
    DxgiFormat format;
    u32 elementBytes, block, width, height;  // of the texture in texels
    u32 tileWidth, tileHeight;               // in elements
  } cases[] = {
      {DxgiFormat::BC1Unorm, 8, 4, 600, 300, 128, 64},
      {DxgiFormat::BC3Unorm, 16, 4, 300, 260, 64, 64},
      {DxgiFormat::R8Uint, 1, 1, 300, 260, 256, 256},
  };
  for (const auto& c : cases) {
    // All cases share one handle, so the resource of the case before must go before the next is
    // created.
    Device().Call(&ddi::DeviceFuncs::destroyHeapAndResource, {}, reserved);
    Reserve(host::Texture2DDesc(c.format, c.width, c.height));
    Texels texels{c.format, c.elementBytes, c.width / c.block, c.height / c.block, 1, c.block};
    // The first case has 150 x 75 blocks in tiles of 128 x 64, so 2 across and 2 down.
    const u32 across = DivRoundUp(texels.width, c.tileWidth), down = DivRoundUp(texels.height, c.tileHeight);
    const ddi::TileCoordinate first{};
    const ddi::TileRegionSize all{across * down};
    ASSERT_EQ(Map(first, all, {{TileRangeFlag::None, 0, across * down}}), HResult::Ok) << u32(c.format);

    // Cut tiles carry no padding, so together they take exactly the bytes of the texture.
    const Bytes tiles = Noise(texels.bytes.size());
    const u8* packed = tiles.data();
    for (u32 y = 0; y < texels.height; y += c.tileHeight) {
      for (u32 x = 0; x < texels.width; x += c.tileWidth) {
        // In the first case a row of the left tile is 128 * 8 = 1,024 bytes and one of the right
        // tile only 22 * 8 = 176.
        const u32 rowBytes = std::min(c.tileWidth, texels.width - x) * c.elementBytes;
        for (u32 row = y; row < std::min(y + c.tileHeight, texels.height); ++row, packed += rowBytes)
          std::copy_n(packed, rowBytes, texels.At(x, row));
      }
    }
    Run(QueueType::Direct, [&](host::CommandList& list) {
      list.Call(&Funcs::copyTiles, reserved, &first, &all, {Buffer(tiles), 0}, ddi::TileCopyFlag::BufferToTiles);
    });
    // Reading back by an ordinary texture copy checks the placement on its own; two tile copies
    // that made the same mistake would otherwise agree with each other.
    EXPECT_TRUE(Holds(QueueType::Direct, InTexture(reserved), texels)) << u32(c.format);

    // The extra 4,096 bytes of noise must survive, which shows that the copy stops at the end of
    // the cut tiles.
    const Bytes noise = Noise(tiles.size() + 4096);
    host::Resource& back = Buffer(noise);
    Run(QueueType::Copy, [&](host::CommandList& list) {
      list.Call(&Funcs::copyTiles, reserved, &first, &all, {back, 0}, ddi::TileCopyFlag::TilesToBuffer);
    });
    Bytes expected = tiles;
    expected.insert(expected.end(), noise.begin() + tiles.size(), noise.end());
    EXPECT_TRUE(Same(back.Read(), expected)) << u32(c.format);
  }
}

}  // namespace
}  // namespace qor::test
