// The surface-addressing library, on the tables of the modelled chips.
#include <gtest/gtest.h>

#include <set>

#include "driver/formats/addressing/tile_registers.h"
#include "host/gpu/tile_tables.h"
#include "interface/adapter_info.h"

namespace qor {
namespace {

constexpr std::pair<u32, u32> kChips[] = {{110, 0}, {120, 20}, {130, 20}};

int liveBlocks = 0;

SurfaceAddressingCreateInput InputFor(u32 family, const gpu::TileTables& tables) {
  return {
      .gpuFamily = kServedGpuFamily,
      .chipFamily = family,
      .callbacks = {[](const SurfaceAddressingAllocRequest* request) {
                      ++liveBlocks;
                      return operator new(request->bytes);
                    },
                    [](const SurfaceAddressingFreeRequest* request) {
                      --liveBlocks;
                      operator delete(request->block);
                    }},
      .flags = AddressingFlag::CheckRecordSizes,
      .config = {.memoryConfig = tables.memoryConfig, .tileModes = tables.tileModes, .macroModes = tables.macroModes}};
}

// Visits one element of every few, so that all positions in a micro tile and all micro tiles get their turn.
void ExpectOneToOne(const ElementAddresser& addresser, const SurfaceInfoResult& surface,
                    const AddressEquation* equation) {
  const u32 bytes = surface.bitsPerElement / 8;
  const u64 count = surface.surfaceSize / bytes;
  for (u64 index = 0; index < count; index += 61) {
    const u64 row = index / surface.pitch, layer = row / surface.height;
    const ElementCoord coord{u32(index % surface.pitch), u32(row % surface.height), u32(layer % surface.slices),
                             u32(layer / surface.slices)};
    const u64 address = addresser.Address(coord);
    ASSERT_LT(address, surface.surfaceSize);
    if (index % 7 == 0) {
      ASSERT_EQ(addresser.Coord(address * 8), coord);
    }
    if (equation && coord.slice < surface.blockSlices) {
      ASSERT_EQ(equation->Evaluate(coord.x * bytes, coord.y, coord.slice), address & LowMask(equation->bitCount));
    }
  }
}

TEST(Addressing, EveryTileIndexIsOneToOneAndAgreesWithItsEquation) {
  for (const auto& [family, revision] : kChips) {
    const gpu::Tiling tiling(family, revision);
    const SurfaceAddressing& library = tiling.Addressing();
    u32 equations = 0;
    for (i32 tileIndex = 0; tileIndex < 30; ++tileIndex) {
      TileModeTableEntry entry;
      ASSERT_EQ(library.CopyTileModeEntry(tileIndex, 0, 0, entry), AddrResult::Ok);
      for (const auto& [bits, samples] : {std::pair{8u, 1u}, {16, 1}, {32, 1}, {64, 1}, {128, 1}, {32, 4}}) {
        SCOPED_TRACE(testing::Message() << family << " index " << tileIndex << ", " << samples << " x " << bits);
        if ((IsThick(entry.mode) && samples > 1) || (entry.microType == MicroTileType::Rotated && bits == 128))
          continue;
        SurfaceInfoRequest request{.bitsPerElement = bits,
                                   .samples = samples,
                                   .width = 130,
                                   .height = 70,
                                   .slices = 2,
                                   .tileIndex = tileIndex};
        SurfaceInfoResult surface;
        ASSERT_EQ(library.ComputeSurfaceInfo(request, surface), AddrResult::Ok);
        if (surface.tileIndex != tileIndex) continue;  // The entry does not suit this element size.

        request.slices = 1;
        request.flags = SurfaceFlag::NeedEquation;
        SurfaceInfoResult flat;
        ASSERT_EQ(library.ComputeSurfaceInfo(request, flat), AddrResult::Ok);
        const AddressEquation* equation = flat.equationIndex >= 0 ? &library.Equations()[flat.equationIndex] : nullptr;
        equations += equation != nullptr;

        const auto addresser = tiling.Addresser(
            {tileIndex, surface.pitch, surface.height, bits, surface.slices, samples, equation ? 0u : 0x2Du});
        ASSERT_TRUE(addresser);
        ASSERT_NO_FATAL_FAILURE(ExpectOneToOne(*addresser, surface, equation));
      }
    }
    EXPECT_GT(equations, 40u);
  }
}

TEST(Addressing, KnownAddressesAndLimits) {
  const gpu::Tiling tiling(120, 20);
  EXPECT_EQ(tiling.Addresser({8, 64, 8, 32, 2})->Address({3, 2, 1}), 2572u);
  EXPECT_EQ(tiling.Addresser({13, 8, 8, 8})->Address({5, 3}), 27u);
  EXPECT_EQ(tiling.Addresser({14, 64, 64, 32})->Address({0, 8}), 0x2100u);  // Pipe 1, bank 8.
  EXPECT_FALSE(tiling.Addresser({32, 64, 64, 32}));

  AddressFromCoordResult result;
  const AddressedSurface surface{.bitsPerElement = 32, .pitch = 64, .height = 8};
  EXPECT_EQ(tiling.Addressing().ComputeAddressFromCoord({.surface = surface, .coord = {63, 7}}, result),
            AddrResult::Ok);
  EXPECT_EQ(tiling.Addressing().ComputeAddressFromCoord({.surface = surface, .coord = {64, 7}}, result),
            AddrResult::InvalidParameter);
  TileModeTableEntry entry;
  EXPECT_EQ(tiling.Addressing().CopyTileModeEntry(14, 16, 32, entry), AddrResult::InvalidParameter);
}

TEST(Addressing, ASliceSwizzleAddressesThatSliceAlone) {
  const gpu::Tiling tiling(130, 20);
  for (i32 tileIndex : {14, 15}) {
    BaseSwizzleResult base;
    const SurfaceTiling indices{.tileIndex = tileIndex, .macroModeIndex = 2};
    ASSERT_EQ(tiling.Addressing().ComputeBaseSwizzle({.surfaceIndex = 3, .tiling = indices}, base), AddrResult::Ok);
    EXPECT_EQ(base.combinedSwizzle, 5u * 4 + (tileIndex == 15 ? 3 : 0));
    u32 swizzle;
    ASSERT_EQ(tiling.Addressing().ComputeSliceSwizzle({indices, base.combinedSwizzle, 5}, swizzle), AddrResult::Ok);
    EXPECT_EQ(tiling.Addresser({tileIndex, 64, 64, 32, 8, 1, base.combinedSwizzle})->Address({21, 42, 5}),
              tiling.Addresser({tileIndex, 64, 64, 32, 1, 1, swizzle})->Address({21, 42}) + 5 * 64 * 64 * 4);
  }
}

TEST(Addressing, SurfacesGetTheModeAndPitchThatSuitThem) {
  using enum TileMode;
  const gpu::Tiling tiling(130, 20);
  const struct {
    SurfaceInfoRequest request;
    TileMode mode;
    u32 pixelPitch;
    i32 tileIndex;
  } cases[] = {
      {{.tileMode = LinearAligned, .bitsPerElement = 32, .width = 100, .height = 3}, LinearAligned, 128, 8},
      {{.tileMode = Thin1D, .format = AddrFormat::BC1, .width = 5, .height = 7}, Thin1D, 32, 9},
      {{.format = AddrFormat::C32_32_32, .width = 10, .height = 1}, LinearGeneral, 10, kLinearTileIndex},
      {{.tileMode = Thin2D, .bitsPerElement = 32, .width = 200, .height = 200}, Thin2D, 256, 10},
      {{.tileMode = Thin2D, .bitsPerElement = 32, .height = 12, .mipLevel = 3, .baseWidth = 100}, Thin1D, 16, 9},
      {{.tileMode = ExtraThick2D, .bitsPerElement = 64, .width = 64, .height = 64, .slices = 8}, Thick2D, 64, 20},
      {{.tileMode = Thick2D, .format = AddrFormat::BC1, .width = 64, .height = 64, .slices = 8}, Thin2D, 256, 14},
      {{.tileMode = Thin2D, .bitsPerElement = 32, .width = 40, .height = 40, .flags = SurfaceFlag::SaveSpace},
       Thin1D,
       40,
       9},
      {{.tileMode = Thin2D, .bitsPerElement = 32, .width = 9, .height = 1, .flags = SurfaceFlag::SaveSpace},
       LinearAligned,
       64,
       8},
  };
  SurfaceInfoResult result;
  for (const auto& [request, mode, pixelPitch, tileIndex] : cases) {
    ASSERT_EQ(tiling.Addressing().ComputeSurfaceInfo(request, result), AddrResult::Ok);
    EXPECT_EQ(std::tuple(result.tileMode, result.pixelPitch, result.tileIndex),
              std::tuple(mode, pixelPitch, tileIndex));
  }
  const SurfaceInfoRequest refused[] = {{.tileMode = TileMode(25), .bitsPerElement = 8},
                                        {.tileMode = Thin2DAspect2, .bitsPerElement = 8},
                                        {.tileMode = Thick1D, .bitsPerElement = 8, .samples = 2},
                                        {.tileMode = Thin2D, .bitsPerElement = 8, .tileInfo = {3, 1, 1, 1, 64, 5}},
                                        {.bitsPerElement = 129},
                                        {}};
  for (const SurfaceInfoRequest& request : refused) {
    EXPECT_EQ(tiling.Addressing().ComputeSurfaceInfo(request, result), AddrResult::InvalidParameter);
  }
}

TEST(Addressing, CreationChecksItsInputAndLeaksNothing) {
  gpu::TileTables tables = gpu::TileTablesFor(120, 0);
  SurfaceAddressing::Handle library;
  ASSERT_EQ(SurfaceAddressing::Create(InputFor(120, tables), library), AddrResult::Ok);
  SurfaceInfoResult result;
  EXPECT_EQ(library->ComputeSurfaceInfo({.size = 4, .bitsPerElement = 8}, result), AddrResult::SizeMismatch);
  EXPECT_EQ(SurfaceAddressing::Create(InputFor(115, tables), library), AddrResult::NotCreated);
  memory_config::kPipeInterleave.Set(tables.memoryConfig, 2);
  EXPECT_EQ(SurfaceAddressing::Create(InputFor(120, tables), library), AddrResult::InvalidConfiguration);
  EXPECT_FALSE(library);
  EXPECT_EQ(liveBlocks, 0);
}

TEST(Metadata, HierDepthIsOneToOneForEveryNumberOfPipes) {
  const gpu::Tiling tiling(130, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  const u32 blocks[][3] = {{1, 256, 256}, {5, 512, 256}, {8, 512, 256}, {13, 512, 512}, {17, 1024, 512}};
  for (const auto& [pipeConfig, blockWidth, blockHeight] : blocks) {
    for (bool fixedBlock : {false, true}) {
      SCOPED_TRACE(testing::Message() << pipeConfig << (fixedBlock ? " fixed" : ""));
      const MetadataParent parent{384, 128, 2, fixedBlock, {.tileInfo = {16, 1, 1, 2, 256, pipeConfig}}};
      MetadataInfoResult info;
      ASSERT_EQ(library.ComputeHierDepthInfo({.parent = parent}, info), AddrResult::Ok);
      if (!fixedBlock) {
        EXPECT_EQ(std::pair(info.pitchAlignment, info.heightAlignment), std::pair(blockWidth, blockHeight));
      }
      for (u32 tile = 0; tile < 48 * 16 * 2; ++tile) {
        const ElementCoord coord{tile % 48 * 8, tile / 48 % 16 * 8, tile / 48 / 16};
        MetadataAddressResult address;
        CoordFromAddressResult back;
        ASSERT_EQ(library.ComputeHierDepthAddress({.parent = parent, .coord = coord}, address), AddrResult::Ok);
        ASSERT_LT(address.address, info.surfaceSize);
        ASSERT_EQ(library.ComputeHierDepthCoord({.parent = parent, .address = address.address}, back), AddrResult::Ok);
        ASSERT_EQ(back.coord, coord);
      }
    }
  }
}

TEST(Metadata, ClearMaskHasANibbleForEachMicroTile) {
  const gpu::Tiling tiling(130, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  const SurfaceTiling indices{.tileIndex = 10, .macroModeIndex = 2};
  MetadataInfoResult info;
  EXPECT_EQ(library.ComputeClearMaskInfo({.parent = {32768, 16384, 1, false, indices}}, info),
            AddrResult::InvalidParameter);
  EXPECT_EQ(library.ComputeClearMaskInfo({.parent = {4096, 4096, 1, false, indices}}, info), AddrResult::Ok);
  EXPECT_EQ(info.blockMax, 1023u);

  for (bool byParentOffset : {false, true}) {
    std::set<u64> nibbles;
    for (u32 tile = 0; tile < 1024; ++tile) {
      const MetadataAddressRequest request{.parent = {256, 256, 1, false, indices},
                                           .coord = {tile % 32 * 8, tile / 32 * 8},
                                           .byParentOffset = byParentOffset,
                                           .parentOffset = tile * 256,
                                           .parentBitsPerElement = 32};
      MetadataAddressResult result;
      ASSERT_EQ(library.ComputeClearMaskAddress(request, result), AddrResult::Ok);
      nibbles.insert(result.address * 8 + result.bitPosition);
    }
    EXPECT_EQ(nibbles.size(), 1024u);
  }
}

}  // namespace
}  // namespace qor
