// The surface-addressing library, on the tables of the modelled chips.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "driver/formats/addressing/address_equation.h"
#include "driver/formats/addressing/tile_registers.h"
#include "host/gpu/tile_tables.h"
#include "interface/adapter_info.h"

namespace qor {
namespace {

// Tests where elements of tiled surfaces lie in memory, for several chips given as family and
// revision. The round-trip tests ask ComputeSurfaceInfo for a layout, build an ElementAddresser
// from the pitch, height and tiling it reports, and require every visited coordinate to land
// inside the surface and be found again from its address. Other tests hold the library to worked
// numbers for equations, swizzles, chosen modes and metadata. The creation tests share two
// counters with the allocation callbacks, so each must drop its handles and lift the allocation
// limit before it ends.
constexpr std::pair<u32, u32> kChips[] = {{110, 0}, {120, 20}, {130, 20}};

// Raised by the allocation callback and lowered by the free callback, so it is 0 again once every
// library made from InputFor is gone.
int liveBlocks = 0;
// Counts down with each block granted. Set to 1, it lets one block through and makes the next
// request return null.
int allocationsLeft = -1;  // below zero: no limit

// The memory configuration is copied but the two tables are passed by place and count, so tables
// must outlive the call of Create. A test that edits the tables calls this again to pick up the
// change.
SurfaceAddressingCreateInput InputFor(u32 family, const gpu::TileTables& tables) {
  return {
      .gpuFamily = kServedGpuFamily,
      .chipFamily = family,
      .callbacks = {[](const SurfaceAddressingAllocRequest* request) -> void* {
                      // The refusal comes before both counters change, so a failed request does
                      // not show up as a live block.
                      if (allocationsLeft == 0) return nullptr;
                      if (allocationsLeft > 0) --allocationsLeft;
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
  // The step of 61 shares no factor with the powers of two that tiles are built from, so the walk
  // does not keep hitting the same column of a tile.
  for (u64 index = 0; index < count; index += 61) {
    // The index runs over x first, then y, slice and sample. With a pitch of 160, a height of 80
    // and two slices, index 13000 is row 81 and layer 1, which gives x 40, y 1, slice 1, sample 0.
    const u64 row = index / surface.pitch, layer = row / surface.height;
    const ElementCoord coord{u32(index % surface.pitch), u32(row % surface.height), u32(layer % surface.slices),
                             u32(layer / surface.slices)};
    const u64 address = addresser.Address(coord);
    ASSERT_LT(address, surface.surfaceSize);
    // Coord takes an address in bits, hence the factor of 8. As 61 and 7 share no factor, this
    // picks each seventh visited element.
    if (index % 7 == 0) {
      ASSERT_EQ(addresser.Coord(address * 8), coord);
    }
    // The equation takes x in bytes and describes one tile block in depth, giving the low bitCount
    // bits of the address. Slices beyond the block and the higher address bits are therefore left
    // out of the comparison.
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
      // The entry is read for its mode and micro tile type, which decide below what combinations
      // to skip.
      ASSERT_EQ(library.CopyTileModeEntry(tileIndex, 0, 0, entry), AddrResult::Ok);
      for (const auto& [bits, samples] : {std::pair{8u, 1u}, {16, 1}, {32, 1}, {64, 1}, {128, 1}, {32, 4}}) {
        SCOPED_TRACE(testing::Message() << family << " index " << tileIndex << ", " << samples << " x " << bits);
        // A thick mode takes one sample; ComputeSurfaceInfo refuses more, which would fail the
        // assertion below.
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

        // Asks a second time, with one slice, just to learn the equation. The walk still uses the
        // surface of two slices from the first call.
        request.slices = 1;
        request.flags = SurfaceFlag::NeedEquation;
        SurfaceInfoResult flat;
        ASSERT_EQ(library.ComputeSurfaceInfo(request, flat), AddrResult::Ok);
        // A negative index means that the layout has no equation, and the walk then checks the
        // round trip alone.
        const AddressEquation* equation = flat.equationIndex >= 0 ? &library.Equations()[flat.equationIndex] : nullptr;
        equations += equation != nullptr;

        // Where there is no equation to compare with, the surface gets the swizzle 0x2D, so that
        // swizzled addresses are walked too. With an equation it must be 0, because a swizzle
        // changes bank and pipe bits that the equation may cover.
        const auto addresser = tiling.Addresser(
            {tileIndex, surface.pitch, surface.height, bits, surface.slices, samples, equation ? 0u : 0x2Du});
        ASSERT_TRUE(addresser);
        // An ASSERT inside the helper returns from the helper alone; this wrapper makes the test
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(ExpectOneToOne(*addresser, surface, equation));
      }
    }
    // Guards against a test that passes because the comparison with equations hardly ever ran: of
    // at most 180 combinations for a chip, more than 40 must have one.
    EXPECT_GT(equations, 40u);
  }
}

// A layout as the library reports it, and a way to reach every element of it.
struct LaidOut {
  SurfaceInfoResult surface;
  AddressedSurface addressed;
};

// Families with several revisions each, since gpu::Tiling takes both numbers to find its tables.
constexpr std::pair<u32, u32> kEveryChip[] = {{110, 0},  {110, 40}, {120, 0},  {120, 20}, {120, 40}, {125, 1},
                                              {125, 70}, {130, 0},  {130, 20}, {130, 60}, {135, 1}};

// Macro tiles of every shape, over the pipe configurations whose pipe bits take in every x bit below the pipe count's
// (8 and 15 skip x bit 4, and 9 has a pipe bit of no terms).
TileInfo RandomTileInfo(std::mt19937& random) {
  constexpr u32 kPipeConfigs[] = {1, 5, 6, 7, 10, 11, 12, 13, 14, 17, 18};
  // The standard fixes the sequence of mt19937, and a plain remainder keeps the picks the same
  // with any library, which the standard distributions do not promise. The braces below evaluate
  // their picks from left to right, so the order is fixed too.
  const auto pick = [&](std::initializer_list<u32> values) { return values.begin()[random() % values.size()]; };
  TileInfo info{.banks = pick({2, 4, 8, 16}),
                .bankWidth = pick({1, 2, 4, 8}),
                .bankHeight = pick({1, 2, 4, 8}),
                .macroAspect = pick({1, 2, 4, 8}),
                .tileSplit = pick({64, 128, 256, 512, 1024, 2048, 4096}),
                .pipeConfig = kPipeConfigs[random() % std::size(kPipeConfigs)]};
  // An aspect above the bank count is refused, so it is lowered: an aspect of 8 with 2 banks
  // becomes 2.
  info.macroAspect = std::min(info.macroAspect, info.banks);
  return info;
}

// A request for one mip level of a surface of random size, samples, slices and flags, in the given mode and format.
SurfaceInfoRequest RandomRequest(std::mt19937& random, TileMode mode, std::pair<AddrFormat, u32> element) {
  const auto below = [&](u32 limit) { return u32(random() % limit); };
  SurfaceInfoRequest request{.tileMode = mode, .format = element.first, .bitsPerElement = element.second};
  // A quarter of the requests measure at most 8 x 8, where a surface is smaller than one macro
  // tile and may get a simpler mode.
  const bool small = below(4) == 0;
  const u32 width = 1 + below(small ? 8 : IsThick(mode) ? 90 : 260);
  const u32 height = 1 + below(small ? 8 : IsThick(mode) ? 40 : 130);
  request.mipLevel = below(3) == 0 ? below(5) : 0;
  // The base width goes with mip levels below the first: a width of 200 at level 2 becomes 50,
  // with a base width of 200. At level 0 it stays 0.
  request.baseWidth = request.mipLevel ? width : 0;
  // Shifting may give nothing, as 5 >> 4 does, but no mip level is narrower than one texel.
  request.width = std::max(1u, width >> request.mipLevel);
  request.height = std::max(1u, height >> request.mipLevel);
  // Thick modes keep one sample, as more are refused. Half of the others do too, and the rest draw
  // from 1, 2, 4 and 8.
  request.samples = IsThick(mode) || below(2) ? 1 : 1u << below(4);
  request.slices = below(3) == 0 ? 1 + below(IsThick(mode) ? 12 : 4) : 1;
  const SurfaceFlag flags[] = {SurfaceFlag::SaveSpace, SurfaceFlag::Paged, SurfaceFlag::NeedEquation,
                               SurfaceFlag::Display, SurfaceFlag::PowerOfTwo};
  // Each flag is drawn by itself with a chance of one in five, so combinations occur as well.
  for (SurfaceFlag flag : flags) request.flags.Set(flag, below(5) == 0);
  // Depth is asked for just with plain elements of 16 or 32 bits.
  if (element.first == AddrFormat::None && IsOneOf(element.second, 16u, 32u) && below(4) == 0) {
    request.flags |= SurfaceFlag::Depth;
  }
  // A cube has six faces, so the slice count becomes 6. Requests that already drew several slices
  // are left as they are.
  if (below(8) == 0 && request.slices == 1) request.flags |= SurfaceFlag::Cube, request.slices = 6;
  // Without tile info of its own, a macro-tiled request leaves the choice to the library's tables,
  // which is the case for two thirds of them.
  if (IsMacroTiled(mode) && below(3) == 0) request.tileInfo = RandomTileInfo(random);
  return request;
}

// Every element of every slice and sample has bytes of its own, inside the surface, and is found again from its
// address; the entries agree with the addresser, and within one tile block with the surface's equation.
void ExpectEveryElementApart(const SurfaceAddressing& library, const LaidOut& layout) {
  const SurfaceInfoResult& surface = layout.surface;
  const u32 bytes = surface.bitsPerElement / 8;
  ElementAddresser addresser;
  ASSERT_EQ(library.CreateAddresser(layout.addressed, addresser), AddrResult::Ok);
  // Equations are those of tile indices, and leave the swizzle out.
  const AddressEquation* equation =
      surface.equationIndex >= 0 && layout.addressed.tileIndex >= 0 && layout.addressed.combinedSwizzle == 0
          ? &library.Equations()[surface.equationIndex]
          : nullptr;
  // One mark for each element-sized place in the surface. A second coordinate that lands on a
  // marked place fails the test.
  std::vector<bool> used(surface.surfaceSize / bytes);  // Elements lie at multiples of their size.
  u64 visited = 0;
  for (u32 sample = 0; sample < surface.samples; ++sample) {
    for (u32 slice = 0; slice < surface.slices; ++slice) {
      for (u32 y = 0; y < surface.height; ++y) {
        for (u32 x = 0; x < surface.pitch; ++x, ++visited) {
          const ElementCoord coord{x, y, slice, sample};
          const u64 address = addresser.Address(coord);
          // The order of the conditions matters: the address is held against the surface size
          // before it is used as an index into the marks.
          ASSERT_TRUE(address % bytes == 0 && address + bytes <= surface.surfaceSize && !used[address / bytes])
              << x << ", " << y << ", " << slice << ", " << sample << " at " << address;
          used[address / bytes] = true;
          // The comparison is limited to the first sample and the first tile block in depth, which
          // is what the equation describes.
          if (equation && sample == 0 && slice < surface.blockSlices) {
            ASSERT_EQ(equation->Evaluate(x * bytes, y, slice), address & LowMask(equation->bitCount));
          }
          // Each seventh element is looked up from its address. Those whose number also divides by
          // 29, one in 203, go through the request records of the library as well. Number 0 passes
          // both tests, so each surface gets at least one of either kind.
          if (visited % 7 != 0) continue;
          ASSERT_EQ(addresser.Coord(address * 8), coord) << "from " << address;
          if (visited % 29 == 0) {
            AddressFromCoordResult place;
            CoordFromAddressResult back;
            ASSERT_EQ(library.ComputeAddressFromCoord({.surface = layout.addressed, .coord = coord}, place),
                      AddrResult::Ok);
            ASSERT_EQ(library.ComputeCoordFromAddress({.surface = layout.addressed, .address = address}, back),
                      AddrResult::Ok);
            // The addresser and the request records must agree in both directions.
            ASSERT_EQ(std::pair(place.address, back.coord), std::pair(address, coord));
          }
        }
      }
    }
  }
}

// Every tile mode that is asked for, on every chip, with formats, sample counts, sizes, slices, mip levels, flags and
// macro tiles of every kind: the library lays the surface out, or refuses a mode that has no layout.
TEST(Addressing, EveryTileModeIsOneToOneAndInsideTheSurface) {
  using enum AddrFormat;
  // With None the bit count gives the element size; the named formats come with 0 bits and the
  // library derives the size, which is then read from surface.bitsPerElement.
  constexpr std::pair<AddrFormat, u32> kElements[] = {{None, 8},   {None, 16}, {None, 32}, {None, 64},
                                                      {None, 128}, {BC1, 0},   {BC3, 0},   {C32_32_32, 0},
                                                      {C8_8_8, 0}, {C1, 0},    {C5_6_5, 0}};
  constexpr u32 kRounds = 2;
  // Larger layouts, above 32768 elements, are not walked.
  constexpr u64 kMostElements = 1u << 15;
  std::map<u32, std::set<TileMode>> modesLaidOut, modesRefused;  // By generation.
  u64 surfaces = 0, elements = 0;
  for (const auto& [family, revision] : kEveryChip) {
    const gpu::Tiling tiling(family, revision);
    const SurfaceAddressing& library = tiling.Addressing();
    // Labels family 110 as 5 and the families from 120 on as 6. The two groups end in different
    // paged modes, so their results are collected apart.
    const u32 generation = family == 110 ? 5 : 6;
    // The seed comes from the chip, 120020 for family 120 revision 20, so a failure returns with
    // the same requests on each run.
    std::mt19937 random(family * 1000 + revision);
    for (u32 mode = 0; mode <= ToUnderlying(TileMode::PagedThick3D); ++mode) {
      for (const auto& element : kElements) {
        for (u32 round = 0; round < kRounds; ++round) {
          SurfaceInfoRequest request = RandomRequest(random, TileMode(mode), element);
          // From family 120 on, a tile index and its equations name the macro mode of 64 KiB tiles only for the
          // modes that have them.
          if (generation == 6 && !IsPaged(request.tileMode)) request.flags.Clear(SurfaceFlag::Paged);
          SCOPED_TRACE(testing::Message()
                       << family << "." << revision << " mode " << mode << ", format " << ToUnderlying(element.first)
                       << ", bits " << request.bitsPerElement << ", " << request.width << " x " << request.height
                       << " x " << request.slices << ", samples " << request.samples << ", mip " << request.mipLevel
                       << ", flags " << request.flags.Bits() << ", banks " << request.tileInfo.banks << ", pipes "
                       << request.tileInfo.pipeConfig);
          LaidOut layout;
          const AddrResult result = library.ComputeSurfaceInfo(request, layout.surface);
          if (result != AddrResult::Ok) {
            // InvalidParameter is the one refusal accepted here; any other code fails the test.
            ASSERT_EQ(result, AddrResult::InvalidParameter);
            // Family 110 has no tiles of 64 KiB for multisampled elements of 128 bits.
            const bool noPagedEntry = generation == 5 && request.flags.Has(SurfaceFlag::Paged) && request.samples > 1;
            // Such a refusal is caused by the samples, not by the mode. Recording it would put a
            // mode that has a layout into the set that must equal withoutLayout.
            if (!noPagedEntry) modesRefused[generation].insert(TileMode(mode));
            continue;
          }
          const SurfaceInfoResult& surface = layout.surface;
          // The first factor is widened so that the whole product is taken in 64 bits. The skip
          // comes before the mode is recorded, so modesLaidOut names just the modes whose elements
          // were walked.
          if (u64{surface.pitch} * surface.height * surface.slices * surface.samples > kMostElements) continue;
          // Records the mode the library settled on, which may differ from the one asked for.
          modesLaidOut[generation].insert(surface.tileMode);

          // A request with its own tile info must be addressed by that info, since the tile index
          // would bring in the values of the tables. The index is used just where the library
          // chose the tiling itself.
          const bool byIndex = request.tileInfo.IsEmpty() && surface.tileIndex >= 0;
          layout.addressed = {.bitsPerElement = surface.bitsPerElement,
                              .pitch = surface.pitch,
                              .height = surface.height,
                              .slices = surface.slices,
                              .samples = surface.samples,
                              .tileMode = surface.tileMode,
                              .microType = surface.microType,
                              .tileInfo = surface.tileInfo,
                              .tileIndex = byIndex ? surface.tileIndex : kNoTileIndex};
          // The second round adds a swizzle to macro-tiled surfaces. A nonzero one turns off the
          // comparison with the equation, which the first round still makes.
          if (IsMacroTiled(surface.tileMode) && round == 1) {
            BaseSwizzleResult swizzle;
            // Both indices are marked as absent, so the swizzle follows the mode and tile info of
            // this layout, random ones included.
            const SurfaceTiling tiles{surface.tileMode, surface.tileInfo, kNoTileIndex, kNoMacroMode};
            ASSERT_EQ(library.ComputeBaseSwizzle({.surfaceIndex = 5, .tiling = tiles}, swizzle), AddrResult::Ok);
            layout.addressed.combinedSwizzle = swizzle.combinedSwizzle;
          }
          SCOPED_TRACE(testing::Message()
                       << "laid out " << ToUnderlying(surface.tileMode) << " type " << ToUnderlying(surface.microType)
                       << " index " << surface.tileIndex << ", " << surface.pitch << " x " << surface.height << " x "
                       << surface.slices << ", tile " << surface.tileInfo.banks << " " << surface.tileInfo.bankWidth
                       << " " << surface.tileInfo.bankHeight << " " << surface.tileInfo.macroAspect << " "
                       << surface.tileInfo.tileSplit << " " << surface.tileInfo.pipeConfig);
          ASSERT_NO_FATAL_FAILURE(ExpectEveryElementApart(library, layout));
          ++surfaces;
          elements += u64{surface.pitch} * surface.height * surface.slices * surface.samples;
        }
      }
    }
  }
  using enum TileMode;
  const std::set<TileMode> layouts{LinearGeneral, LinearAligned, Thin1D,  Thick1D,      Thin2D,
                                   Thick2D,       Thin3D,        Thick3D, ExtraThick2D, ExtraThick3D};
  std::set<TileMode> gen5 = layouts, gen6 = layouts;
  gen5.insert({PagedThin2D, PagedThin3D});  // The others become the modes that family 110 has.
  gen6.insert({PagedThin, PagedThick});     // The others become these.
  // The sets must match exactly, so the test fails both for a mode that turned up unexpectedly and
  // for one that was never reached.
  EXPECT_EQ(modesLaidOut[5], gen5);
  EXPECT_EQ(modesLaidOut[6], gen6);
  const std::set<TileMode> withoutLayout{Thin2DAspect2,
                                         Thin2DAspect4,
                                         BankSwappedThin2D,
                                         BankSwappedThin2DAspect2,
                                         BankSwappedThin2DAspect4,
                                         BankSwappedThick2D,
                                         BankSwappedThin3D,
                                         BankSwappedThick3D,
                                         Mode18};
  EXPECT_EQ(modesRefused[5], withoutLayout);
  EXPECT_EQ(modesRefused[6], withoutLayout);
  // Lower limits on the work done, so that too many skipped or refused requests cannot pass as
  // success.
  EXPECT_GT(surfaces, 2000u);
  EXPECT_GT(elements, 20'000'000u);
}

TEST(Addressing, KnownAddressesAndLimits) {
  const gpu::Tiling tiling(120, 20);
  // A linear surface: slice 1 skips 64 * 8 elements, row 2 another 128, and x adds 3, so 643
  // elements of 4 bytes make 2572.
  EXPECT_EQ(tiling.Addresser({8, 64, 8, 32, 2})->Address({3, 2, 1}), 2572u);
  // In binary x is 101 and y is 011. Taking the bits in turn, from x bit 0 and y bit 0 upwards,
  // gives 011011, which is 27.
  EXPECT_EQ(tiling.Addresser({13, 8, 8, 8})->Address({5, 3}), 27u);
  // Pipe 1 adds 0x100 and bank 8 adds 8 * 0x400 = 0x2000.
  EXPECT_EQ(tiling.Addresser({14, 64, 64, 32})->Address({0, 8}), 0x2100u);  // Pipe 1, bank 8.
  EXPECT_FALSE(tiling.Addresser({32, 64, 64, 32}));

  AddressFromCoordResult result;
  const AddressedSurface surface{.bitsPerElement = 32, .pitch = 64, .height = 8};
  // A coordinate may name the pitch or the height itself; one beyond them is refused.
  for (const auto& [coord, code] : {std::pair{ElementCoord{64, 8}, AddrResult::Ok},
                                    {ElementCoord{65, 7}, AddrResult::InvalidParameter},
                                    {ElementCoord{63, 9}, AddrResult::InvalidParameter}}) {
    EXPECT_EQ(tiling.Addressing().ComputeAddressFromCoord({.surface = surface, .coord = coord}, result), code)
        << coord.x << ", " << coord.y;
  }
  // The two refused calls leave the result of the first case in place: 576 elements of 4 bytes are
  // 2304.
  EXPECT_EQ(result.address, (8 * 64 + 64) * 4u);
  // The size values of the interface's records, whose tile info is a pointer.
  EXPECT_EQ(AddressFromCoordRequest{}.size, 96u);
  EXPECT_EQ(CoordFromAddressRequest{}.size, 96u);
  EXPECT_EQ(BaseSwizzleRequest{}.size, 32u);

  TileModeTableEntry entry;
  // Tile index 14 exists, so the refusal is due to the macro mode index of 16.
  EXPECT_EQ(tiling.Addressing().CopyTileModeEntry(14, 16, 32, entry), AddrResult::InvalidParameter);
}

// The slices of a micro-tiled surface lie the size of their elements apart, though the height ends within a row of
// micro tiles.
TEST(Addressing, SlicesOfAMicroTiledSurfaceFollowItsWholeSize) {
  const gpu::Tiling tiling(120, 20);
  const AddressedSurface microTiled{
      .bitsPerElement = 32, .pitch = 64, .height = 12, .slices = 2, .tileMode = TileMode::Thin1D};
  ElementAddresser addresser;
  ASSERT_EQ(tiling.Addressing().CreateAddresser(microTiled, addresser), AddrResult::Ok);
  // Twelve rows are one and a half rows of micro tiles. The second slice begins at 3072 bytes, not
  // at the 4096 that a height of 16 would give.
  EXPECT_EQ(addresser.Address({0, 0, 1}), 64u * 12 * 4);
  // The byte offset of the second slice times 8, as Coord counts in bits.
  EXPECT_EQ(addresser.Coord(64 * 12 * 4 * 8), (ElementCoord{0, 0, 1}));
  EXPECT_EQ(addresser.Coord(addresser.BitAddress({5, 9, 1})), (ElementCoord{5, 9, 1}));
}

// Pipe configuration 9 leaves its third pipe bit without terms, so that half its pipes hold no element: an address in
// one of them is refused, and every other address gives an element that lies there.
TEST(Addressing, AnAddressWhereNoElementLiesIsRefused) {
  const gpu::Tiling tiling(120, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  const AddressedSurface surface{
      .bitsPerElement = 32, .pitch = 64, .height = 16, .tileMode = TileMode::Thin2D, .tileInfo = {2, 1, 1, 1, 4096, 9}};
  ElementAddresser addresser;
  ASSERT_EQ(library.CreateAddresser(surface, addresser), AddrResult::Ok);
  u32 refused = 0;
  // Eight pipes, two banks and 256 bytes in each come to 4096 bytes, the size of 64 x 16 elements
  // of 4 bytes. Steps of 4 try each element's place once.
  for (u64 address = 0; address < 8 * 2 * 256; address += 4) {
    CoordFromAddressResult coord;
    const AddrResult code = library.ComputeCoordFromAddress({.surface = surface, .address = address}, coord);
    if (code == AddrResult::InvalidParameter) {
      ++refused;
      continue;
    }
    ASSERT_EQ(code, AddrResult::Ok);
    // The way back must give the same address, so an accepted address cannot stand for an element
    // that lies elsewhere.
    ASSERT_EQ(addresser.Address(coord.coord), address) << coord.coord.x << ", " << coord.coord.y;
  }
  // Of the 1024 places tried, half lie in pipes that hold nothing, so 512 are refused.
  EXPECT_EQ(refused, 8u * 2 * 256 / 4 / 2);
}

// A mode without a layout addresses every element at 0, and is not refused.
TEST(Addressing, AModeBeyondTheListedOnesAddressesEverythingAtZero) {
  const gpu::Tiling tiling(120, 20);
  // Past the modes, and macro-tiled modes without a layout here, whose tile info is then not read.
  for (const TileMode mode : {TileMode(25), TileMode::Thin2DAspect2, TileMode::BankSwappedThick3D, TileMode::Mode18}) {
    SCOPED_TRACE(ToUnderlying(mode));
    const AddressedSurface surface{.bitsPerElement = 32, .pitch = 64, .height = 64, .tileMode = mode};
    AddressFromCoordResult address;
    ASSERT_EQ(tiling.Addressing().ComputeAddressFromCoord({.surface = surface, .coord = {5, 3}}, address),
              AddrResult::Ok);
    EXPECT_EQ(address.address, 0u);
    CoordFromAddressResult coord;
    // Address 0x100 belongs to no element here, yet the call succeeds and answers with the origin.
    ASSERT_EQ(tiling.Addressing().ComputeCoordFromAddress({.surface = surface, .address = 0x100}, coord),
              AddrResult::Ok);
    EXPECT_EQ(coord.coord, ElementCoord{});
  }
}

// A component narrows the element only where both its offset and its bits name a part of it; a component at offset 0
// addresses the element as a whole.
TEST(Addressing, AComponentAtOffsetZeroLeavesTheElementWhole) {
  const gpu::Tiling tiling(120, 20);
  const AddressedSurface surface{
      .bitsPerElement = 32, .pitch = 64, .height = 64, .tileMode = TileMode::Thin1D, .microType = MicroTileType::Depth};
  const ElementCoord element{5, 3};
  AddressFromCoordResult address;
  ASSERT_EQ(tiling.Addressing().ComputeAddressFromCoord({.surface = surface, .coord = element}, address),
            AddrResult::Ok);
  // The first two begin at offset 0. The third begins at bit 32, past the end of a 32-bit element,
  // so it names no part of it either.
  for (const ElementComponent component : {ElementComponent{0, 8}, ElementComponent{0, 24}, ElementComponent{32, 8}}) {
    SCOPED_TRACE(component.bits);
    CoordFromAddressResult coord;
    ASSERT_EQ(tiling.Addressing().ComputeCoordFromAddress(
                  {.surface = surface, .address = address.address, .component = component}, coord),
              AddrResult::Ok);
    EXPECT_EQ(coord.coord, element);
  }
}

TEST(Addressing, ASliceSwizzleAddressesThatSliceAlone) {
  const gpu::Tiling tiling(130, 20);
  // The same macro mode is used with two tile indices, whose base swizzles differ: 20 for index 14
  // and 23 for index 15.
  for (i32 tileIndex : {14, 15}) {
    BaseSwizzleResult base;
    const SurfaceTiling indices{.tileIndex = tileIndex, .macroModeIndex = 2};
    ASSERT_EQ(tiling.Addressing().ComputeBaseSwizzle({.surfaceIndex = 3, .tiling = indices}, base), AddrResult::Ok);
    EXPECT_EQ(base.combinedSwizzle, 5u * 4 + (tileIndex == 15 ? 3 : 0));
    u32 swizzle;
    // Folds the base swizzle and slice 5 into one value, with which the slice can be addressed as
    // a surface of its own.
    ASSERT_EQ(tiling.Addressing().ComputeSliceSwizzle({indices, base.combinedSwizzle, 5}, swizzle), AddrResult::Ok);
    // Both sides name the same element. The left addresses slice 5 of a surface of eight; the
    // right addresses a surface of one slice and moves on by five slices of 64 * 64 * 4 = 16384
    // bytes, 81920 in all.
    EXPECT_EQ(tiling.Addresser({tileIndex, 64, 64, 32, 8, 1, base.combinedSwizzle})->Address({21, 42, 5}),
              tiling.Addresser({tileIndex, 64, 64, 32, 1, 1, swizzle})->Address({21, 42}) + 5 * 64 * 64 * 4);
  }
}

TEST(Addressing, BaseSwizzlesSpreadSurfacesOverBanksAndPipes) {
  const gpu::Tiling tiling(130, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  constexpr TileInfo kEightBanks{8, 1, 1, 1, 256, 5};
  const auto swizzleOf = [&](BaseSwizzleRequest request) {
    BaseSwizzleResult result;
    // ASSERT_EQ cannot stand in a lambda that returns a value, so a failure is recorded here and
    // the lambda goes on.
    EXPECT_EQ(library.ComputeBaseSwizzle(request, result), AddrResult::Ok);
    return library.SplitSwizzle(result.combinedSwizzle, request.tiling.tileInfo);
  };
  const SurfaceTiling thin{.tileMode = TileMode::Thin2D, .tileInfo = kEightBanks};
  EXPECT_EQ(swizzleOf({.surfaceIndex = 3, .tiling = thin}), (BankPipeSwizzle{1, 0}));
  // For surface 3 the sequential order gives bank 3, where the default order above gives bank 1.
  EXPECT_EQ(swizzleOf({.surfaceIndex = 3, .tiling = thin, .sequentialBanks = true}), (BankPipeSwizzle{3, 0}));
  EXPECT_EQ(swizzleOf({.surfaceIndex = 3, .tiling = thin, .halfTheBanks = true}), (BankPipeSwizzle{3, 0}));
  // A 3D mode spreads surfaces over pipes as well as banks, so here the pipe is not 0.
  EXPECT_EQ(swizzleOf({.surfaceIndex = 5, .tiling = {.tileMode = TileMode::Thin3D, .tileInfo = kEightBanks}}),
            (BankPipeSwizzle{7, 1}));
  // Micro tiles are not spread over banks by a swizzle, so the tile info makes no difference and
  // both parts are 0.
  EXPECT_EQ(swizzleOf({.surfaceIndex = 5, .tiling = {.tileMode = TileMode::Thin1D, .tileInfo = kEightBanks}}),
            (BankPipeSwizzle{0, 0}));
  EXPECT_EQ(library.SplitSwizzle(0, kEightBanks), (BankPipeSwizzle{0, 0}));
}

TEST(Addressing, SurfacesGetTheModeAndPitchThatSuitThem) {
  using enum TileMode;
  const gpu::Tiling tiling(130, 20);
  // The pitch is in pixels for block formats too: a BC1 surface 5 wide is 2 blocks, padded to a
  // micro tile of 8 blocks, or 32 pixels. The mode may be lowered on the way. With SaveSpace, 40 x
  // 40 in Thin2D becomes Thin1D with a pitch of 40, and 9 x 1 becomes linear with a pitch of 64.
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
  // In order: a number past the modes, a mode without a layout, two samples in a thick mode, a
  // bank count of 3, an aspect of 16, an aspect above the bank count, an element of 129 bits, and
  // a request that gives no element size at all.
  const SurfaceInfoRequest refused[] = {{.tileMode = TileMode(25), .bitsPerElement = 8},
                                        {.tileMode = Thin2DAspect2, .bitsPerElement = 8},
                                        {.tileMode = Thick1D, .bitsPerElement = 8, .samples = 2},
                                        {.tileMode = Thin2D, .bitsPerElement = 8, .tileInfo = {3, 1, 1, 1, 64, 5}},
                                        {.tileMode = Thin2D, .bitsPerElement = 8, .tileInfo = {16, 1, 1, 16, 64, 5}},
                                        {.tileMode = Thin2D, .bitsPerElement = 8, .tileInfo = {4, 1, 1, 8, 64, 5}},
                                        {.bitsPerElement = 129},
                                        {}};
  for (const SurfaceInfoRequest& request : refused) {
    EXPECT_EQ(tiling.Addressing().ComputeSurfaceInfo(request, result), AddrResult::InvalidParameter);
  }
}

TEST(Addressing, ClassesDemoteAndIndexAsTheirChipsNeed) {
  using enum TileMode;
  const gpu::Tiling gen5(110, 0), gen6(120, 0);
  const Flags<SurfaceFlag> pagedDepth = SurfaceFlag::Depth | SurfaceFlag::Paged;
  // Family 110 turns PagedThick into Thick2D at index 20, while family 120 turns PagedThick2D into
  // PagedThick at index 22. For paged depth on family 110 the mode stays Thin2D, but two samples
  // move the index from 3 to 5. The rows hold references, so gen5 and gen6 must outlive the table.
  const struct {
    const gpu::Tiling& tiling;
    SurfaceInfoRequest request;
    TileMode mode;
    i32 tileIndex;
  } cases[] = {
      {gen5, {.tileMode = PagedThick, .bitsPerElement = 32, .width = 256, .height = 256, .slices = 8}, Thick2D, 20},
      {gen6,
       {.tileMode = PagedThick2D, .bitsPerElement = 32, .width = 256, .height = 256, .slices = 8},
       PagedThick,
       22},
      {gen5, {.tileMode = Thin2D, .bitsPerElement = 16, .width = 256, .height = 256, .flags = pagedDepth}, Thin2D, 3},
      {gen5,
       {.tileMode = Thin2D, .bitsPerElement = 16, .samples = 2, .width = 256, .height = 256, .flags = pagedDepth},
       Thin2D,
       5},
      {gen6,
       {.tileMode = Thin2D, .bitsPerElement = 32, .width = 8, .height = 8, .mipLevel = 5, .baseWidth = 256},
       Thin1D,
       9},
      {gen6,
       {.tileMode = Thin2D,
        .bitsPerElement = 32,
        .width = 256,
        .height = 256,
        .flags = SurfaceFlag::SkipTileIndexLookup},
       Thin2D,
       10},
      {gen6,
       {.tileMode = Thin3D,
        .bitsPerElement = 32,
        .width = 256,
        .height = 256,
        .slices = 2,
        .flags = SurfaceFlag::NeedEquation},
       PagedThin,
       11},
  };
  for (const auto& [tiling, request, mode, tileIndex] : cases) {
    SurfaceInfoResult result;
    ASSERT_EQ(tiling.Addressing().ComputeSurfaceInfo(request, result), AddrResult::Ok);
    EXPECT_EQ(std::pair(result.tileMode, result.tileIndex), std::pair(mode, tileIndex))
        << ToUnderlying(request.tileMode);
  }

  // Elements of three 32-bit parts keep a pixel pitch of a third at the first level only; the last slice owns the
  // padding slices.
  SurfaceInfoResult result;
  const SurfaceInfoRequest wide{.tileMode = LinearAligned, .format = AddrFormat::C32_32_32, .width = 10, .height = 1};
  ASSERT_EQ(gen6.Addressing().ComputeSurfaceInfo(wide, result), AddrResult::Ok);
  // Ten pixels are 30 elements of 32 bits, padded to 64. A third of that, rounded down, is the
  // pixel pitch of 21.
  EXPECT_EQ(std::tuple(result.bitsPerElement, result.pitch, result.pixelPitch), std::tuple(32u, 64u, 21u));
  ASSERT_EQ(gen6.Addressing().ComputeSurfaceInfo(
                {.tileMode = LinearAligned, .format = AddrFormat::C32_32_32, .width = 10, .height = 1, .mipLevel = 1},
                result),
            AddrResult::Ok);
  EXPECT_EQ(result.pixelPitch, result.pitch);
  // Six slices are padded to 8, as a thick micro tile is four deep, and each takes 16 * 16 * 4 =
  // 1024 bytes. Slice 5 is the last one asked for, so it also answers for slices 6 and 7 and
  // reports three times that size.
  for (const auto& [slice, sliceSize] : {std::pair{5u, 3u * 1024}, {1u, 1024u}}) {
    const SurfaceInfoRequest volume{
        .tileMode = Thick1D, .bitsPerElement = 32, .width = 16, .height = 16, .slices = 6, .slice = slice};
    ASSERT_EQ(gen6.Addressing().ComputeSurfaceInfo(volume, result), AddrResult::Ok);
    EXPECT_EQ(std::pair(result.slices, result.sliceSize), std::pair(8u, u64{sliceSize}));
  }
}

// The codes of each address bit's first term, lowest bit first.
std::vector<u8> FirstTerms(const AddressEquation& equation) {
  std::vector<u8> codes;
  // Bits of macro-tiled equations have further terms, kept in terms[1] and beyond; those are left
  // out here and compared singly where they matter.
  for (u32 bit = 0; bit < equation.bitCount; ++bit) codes.push_back(equation.terms[0][bit].Code());
  return codes;
}

TEST(AddressEquations, BitsOfTheKnownShapes) {
  const auto x = [](u32 bit) { return CoordBit(Axis::X, bit).Code(); };
  const auto y = [](u32 bit) { return CoordBit(Axis::Y, bit).Code(); };
  const auto z = [](u32 bit) { return CoordBit(Axis::Z, bit).Code(); };
  constexpr u32 kInterleave = 256;
  using enum TileMode;
  using enum MicroTileType;

  const auto thin = BuildAddressEquation({Thin1D, Thin}, 2, 1, kInterleave);
  ASSERT_TRUE(thin);
  // The second argument is the base-2 logarithm of the element's bytes, and x counts bytes. With 4
  // bytes, x(0) and x(1) lie inside the element and x(2) is the lowest column bit. Eight bits
  // cover a micro tile of 8 * 8 * 4 = 256 bytes.
  EXPECT_EQ(FirstTerms(*thin), (std::vector<u8>{x(0), x(1), x(2), y(0), x(3), y(1), x(4), y(2)}));
  const auto thick = BuildAddressEquation({Thick1D, Thick}, 2, 1, kInterleave);
  ASSERT_TRUE(thick);
  // Two z bits join in for the four slices of a thick micro tile, so 10 bits cover its 1024 bytes.
  EXPECT_EQ(FirstTerms(*thick), (std::vector<u8>{x(0), x(1), x(2), y(0), x(3), z(0), y(1), z(1), x(4), y(2)}));
  const auto rotated = BuildAddressEquation({Thin1D, Rotated}, 0, 1, kInterleave);
  ASSERT_TRUE(rotated);
  // Elements of one byte have no bits inside the element, so the six bits are all column and row
  // bits, starting with y.
  EXPECT_EQ(FirstTerms(*rotated), (std::vector<u8>{y(0), y(1), y(2), x(1), x(0), x(2)}));
  // Rotated elements of 16 bytes, and depth elements of 8 bytes below, have no equation.
  EXPECT_FALSE(BuildAddressEquation({Thin1D, Rotated}, 4, 1, kInterleave));
  EXPECT_FALSE(BuildAddressEquation({Thin1D, Depth}, 3, 1, kInterleave));
  // Valid tile info is passed along, so it is the mode that rules the equation out.
  for (const TileMode mode : {LinearAligned, Thick2D, Thin3D, Thick3D, ExtraThick2D, ExtraThick3D}) {
    EXPECT_FALSE(BuildAddressEquation({mode, Thin, {2, 1, 1, 1, 2048, 5}}, 2, 4, kInterleave)) << u32(mode);
  }

  // Four pipes: x bits 3 and 4 of the element address lie at byte bits 5 and 6.
  const auto macro = BuildAddressEquation({Thin2D, Thin, {2, 1, 1, 1, 2048, 5}}, 2, 4, kInterleave);
  ASSERT_TRUE(macro);
  // Bits 8 and 9 are read next, so the equation must reach at least that far.
  ASSERT_GE(macro->bitCount, 10u);
  // An interleave of 256 bytes fills bits 0 to 7, so the two bits that choose among four pipes are
  // 8 and 9. Each combines an x term with a y term.
  EXPECT_EQ(macro->terms[0][8].Code(), x(6));
  EXPECT_EQ(macro->terms[1][8].Code(), y(3));
  EXPECT_EQ(macro->terms[0][9].Code(), x(5));
  EXPECT_EQ(macro->terms[1][9].Code(), y(4));
  // An aspect above the bank count gives no layout, but the bits are those of any other aspect.
  const auto tall = BuildAddressEquation({Thin2D, Thin, {2, 1, 1, 4, 2048, 5}}, 2, 4, kInterleave);
  ASSERT_TRUE(tall);
  EXPECT_EQ(FirstTerms(*tall), FirstTerms(*macro));
  // A micro tile larger than the split has no equation, nor has a bank of width 1 that bank adjustment moves.
  EXPECT_FALSE(BuildAddressEquation({Thin2D, Thin, {2, 1, 1, 1, 128, 5}}, 2, 4, kInterleave));
  EXPECT_FALSE(BuildAddressEquation({Thin2D, Thin, {2, 1, 1, 1, 2048, 8}}, 2, 4, kInterleave));
}

TEST(Addressing, TileInfoRegisterCodesAndTheLargestAlignment) {
  TileInfoCodes codes;
  // A code is the value's place in its set: 16 is the fourth of 2, 4, 8 and 16, so 3, and 4096 is
  // the seventh split from 64 up, so 6. The pipe configuration is stored one lower, 18 as 17.
  EXPECT_TRUE(ToRegisterCodes({16, 8, 4, 2, 4096, 18}, codes));
  EXPECT_EQ(codes, (TileInfoCodes{3, 3, 2, 1, 6, 17}));
  TileInfo info;
  EXPECT_TRUE(FromRegisterCodes(codes, info));
  EXPECT_EQ(info, (TileInfo{16, 8, 4, 2, 4096, 18}));
  // A value outside its set becomes the set's first member, and the answer says so.
  EXPECT_FALSE(ToRegisterCodes({3, 1, 1, 1, 64, 1}, codes));
  EXPECT_EQ(codes.banks, 0u);
  EXPECT_FALSE(ToRegisterCodes({2, 1, 1, 1, 64, 0}, codes));
  // The split codes end at 6 for 4096, so code 7 has no value and the split falls back to 64, the
  // first of its set.
  EXPECT_FALSE(FromRegisterCodes({0, 0, 0, 0, 7, 0}, info));
  EXPECT_EQ(info.tileSplit, 64u);

  for (const auto& [family, revision] : kChips) {
    const gpu::Tiling tiling(family, revision);
    const SurfaceAddressing& library = tiling.Addressing();
    // Starts at the page size, so the reported maximum must reach that even if no layout below
    // needs it.
    u64 largest = kTilePageBytes;
    for (i32 tileIndex = 0; tileIndex < 30; ++tileIndex) {
      for (const u32 bits : {8u, 32u, 128u}) {
        SurfaceInfoRequest request{.bitsPerElement = bits, .width = 1024, .height = 1024, .tileIndex = tileIndex};
        SurfaceInfoResult result;
        // Combinations that the library refuses say nothing about alignment and are passed over.
        if (library.ComputeSurfaceInfo(request, result) == AddrResult::Ok) {
          largest = std::max<u64>(largest, result.baseAlignment);
        }
      }
    }
    // The library's figure is an upper bound and may exceed what these sizes reach, so equality is
    // not asked for.
    EXPECT_GE(library.MaxBaseAlignment(), largest) << family;
  }
}

TEST(Addressing, CreationChecksItsInputAndLeaksNothing) {
  gpu::TileTables tables = gpu::TileTablesFor(120, 0);
  SurfaceAddressing::Handle library;
  ASSERT_EQ(SurfaceAddressing::Create(InputFor(120, tables), library), AddrResult::Ok);
  SurfaceInfoResult result;
  // The request itself can be served, so its wrong size of 4 is what gets reported.
  EXPECT_EQ(library->ComputeSurfaceInfo({.size = 4, .bitsPerElement = 8}, result), AddrResult::SizeMismatch);
  // The host's record differs in size from the one the interface names. That makes sizeof a wrong
  // value for the next check; were the two equal, the check would have to succeed.
  static_assert(sizeof(CoordFromAddressRequest) != CoordFromAddressRequest::kSize);
  CoordFromAddressResult coord;
  EXPECT_EQ(library->ComputeCoordFromAddress({.size = sizeof(CoordFromAddressRequest)}, coord),
            AddrResult::SizeMismatch);
  // A request the computation cannot serve says so before its size field is looked at.
  EXPECT_EQ(library->ComputeSurfaceInfo({.size = 4, .tileMode = TileMode::Thick1D, .bitsPerElement = 8, .samples = 2},
                                        result),
            AddrResult::InvalidParameter);
  EXPECT_EQ(library->ComputeSurfaceInfo({.size = 4, .bitsPerElement = 129}, result), AddrResult::InvalidParameter);
  TileModeTableEntry entry;
  ASSERT_EQ(library->CopyTileModeEntry(kLinearTileIndex, kNoMacroMode, 32, entry), AddrResult::Ok);
  // The linear index gets the first member of each set: 2 banks, ones for the shape, a split of 64
  // and pipe configuration 1.
  EXPECT_EQ(entry.info, (TileInfo{2, 1, 1, 1, 64, 1}));
  EXPECT_EQ(library->CopyTileModeEntry(i32(tables.tileModes.size()), kNoMacroMode, 32, entry),
            AddrResult::InvalidParameter);

  // Without the check, a record's size field is not read.
  SurfaceAddressingCreateInput unchecked = InputFor(120, tables);
  unchecked.flags = {};
  unchecked.size = 16;
  SurfaceAddressing::Handle lenient;
  ASSERT_EQ(SurfaceAddressing::Create(unchecked, lenient), AddrResult::Ok);
  EXPECT_EQ(lenient->ComputeSurfaceInfo({.size = 4, .bitsPerElement = 8, .width = 8, .height = 8}, result),
            AddrResult::Ok);
  // The size of 16 is still set from above, and with the flag back it now counts.
  unchecked.flags = AddressingFlag::CheckRecordSizes;
  // The handle still holds the first library. A failed Create must let go of that and leave the
  // handle empty, which the next line and the final block count rely on.
  EXPECT_EQ(SurfaceAddressing::Create(unchecked, library), AddrResult::SizeMismatch);
  EXPECT_FALSE(library);

  EXPECT_EQ(SurfaceAddressing::Create(InputFor(115, tables), library), AddrResult::NotCreated);
  SurfaceAddressingCreateInput refused = InputFor(120, tables);
  refused.gpuFamily = kServedGpuFamily - 1;
  EXPECT_EQ(SurfaceAddressing::Create(refused, library), AddrResult::NotCreated);
  refused = InputFor(120, tables);
  refused.callbacks.free = nullptr;
  // Without a way to give blocks back, nothing is created.
  EXPECT_EQ(SurfaceAddressing::Create(refused, library), AddrResult::NotCreated);
  EXPECT_FALSE(library);
  // Has to go before the block count at the end, which expects no library to be left.
  lenient.reset();
  // Changes the tables themselves, so it comes after the checks that need the configuration as it
  // was.
  memory_config::kPipeInterleave.Set(tables.memoryConfig, 2);
  EXPECT_EQ(SurfaceAddressing::Create(InputFor(120, tables), library), AddrResult::InvalidConfiguration);
  EXPECT_FALSE(library);
  EXPECT_EQ(liveBlocks, 0);
}

// The library stands only with its converter of element sizes, which it makes last and lets go of first; tables
// given by their place alone hold every entry.
TEST(Addressing, CreationMakesAConverterAndReportsTheEquations) {
  for (const auto& [family, revision] : kChips) {
    SCOPED_TRACE(family);
    const gpu::TileTables tables = gpu::TileTablesFor(family, revision);
    SurfaceAddressing::Handle library;
    SurfaceAddressingCreateOutput output;
    ASSERT_EQ(SurfaceAddressing::Create(InputFor(family, tables), library, &output), AddrResult::Ok);
    ASSERT_NE(library->Converter(), nullptr);
    EXPECT_EQ(library->Converter()->GenerationValues(), (std::pair<u32, u32>{1, 2}));
    EXPECT_EQ(library->Converter()->GetFlags(), AddressingFlag::CheckRecordSizes);
    EXPECT_EQ(&library->Converter()->Library(), library.get());
    // The output points at the library's own equations and not at a copy, so they can be read just
    // as long as the library lives.
    EXPECT_EQ(output.equations.data(), library->Equations().data());
    EXPECT_EQ(output.equations.size(), library->Equations().size());
    // One block for the library and one for its converter.
    EXPECT_EQ(liveBlocks, 2);

    SurfaceAddressingCreateInput uncounted = InputFor(family, tables);
    // A valid place with a count of 0 stands for a table of full size. The results are compared
    // with those of a library that was given the counts.
    uncounted.config.tileModes = {tables.tileModes.data(), 0};
    uncounted.config.macroModes = {tables.macroModes.data(), 0};
    SurfaceAddressing::Handle whole;
    ASSERT_EQ(SurfaceAddressing::Create(uncounted, whole), AddrResult::Ok);
    TileModeTableEntry last{}, lastOfWhole{};
    const i32 lastIndex = kTileModeTableSize - 1;
    EXPECT_EQ(whole->CopyTileModeEntry(lastIndex, kNoMacroMode, 32, lastOfWhole),
              library->CopyTileModeEntry(lastIndex, kNoMacroMode, 32, last));
    EXPECT_EQ(lastOfWhole.mode, last.mode);
    EXPECT_EQ(lastOfWhole.info, last.info);
    // The full size is still a limit: the index after the last entry is refused even though no
    // count was given.
    EXPECT_EQ(whole->CopyTileModeEntry(lastIndex + 1, kNoMacroMode, 32, lastOfWhole), AddrResult::InvalidParameter);
    EXPECT_EQ(whole->Equations().size(), library->Equations().size());
    // Both libraries go here, so that the handle starts empty and the block count below speaks for
    // the failed creations alone.
    whole.reset();
    library.reset();

    output.size = 16;
    EXPECT_EQ(SurfaceAddressing::Create(InputFor(family, tables), library, &output), AddrResult::SizeMismatch);
    // The library's own block is granted and the converter's is not. Create must then give back
    // the first block and report NotCreated, or liveBlocks would stay at 1.
    allocationsLeft = 1;
    EXPECT_EQ(SurfaceAddressing::Create(InputFor(family, tables), library), AddrResult::NotCreated);
    // The limit is shared by every creation in this file, so it is lifted at once. The check
    // before it is an EXPECT, so this line is reached even when that fails.
    allocationsLeft = -1;
    EXPECT_FALSE(library);
    EXPECT_EQ(liveBlocks, 0);
  }
}

TEST(Metadata, HierDepthIsOneToOneForEveryNumberOfPipes) {
  const gpu::Tiling tiling(130, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  // Pipe configuration, then the width and height that pitch and height must be aligned to. From
  // the first to the last the block grows from 256 x 256 to 1024 x 512.
  const u32 blocks[][3] = {{1, 256, 256}, {5, 512, 256}, {8, 512, 256}, {13, 512, 512}, {17, 1024, 512}};
  for (const auto& [pipeConfig, blockWidth, blockHeight] : blocks) {
    for (bool fixedBlock : {false, true}) {
      SCOPED_TRACE(testing::Message() << pipeConfig << (fixedBlock ? " fixed" : ""));
      const MetadataParent parent{384, 128, 2, fixedBlock, {.tileInfo = {16, 1, 1, 2, 256, pipeConfig}}};
      MetadataInfoResult info;
      ASSERT_EQ(library.ComputeHierDepthInfo({.parent = parent}, info), AddrResult::Ok);
      // The listed sizes hold for the block that follows the pipes, not for the fixed one.
      if (!fixedBlock) {
        EXPECT_EQ(std::pair(info.pitchAlignment, info.heightAlignment), std::pair(blockWidth, blockHeight));
      }
      for (u32 tile = 0; tile < 48 * 16 * 2; ++tile) {
        // A parent of 384 x 128 has 48 x 16 micro tiles in each slice. Tile 800 is 32 past the 768
        // of the first slice, so it gives x 256, y 0, slice 1.
        const ElementCoord coord{tile % 48 * 8, tile / 48 % 16 * 8, tile / 48 / 16};
        MetadataAddressResult address;
        CoordFromAddressResult back;
        ASSERT_EQ(library.ComputeHierDepthAddress({.parent = parent, .coord = coord}, address), AddrResult::Ok);
        ASSERT_LT(address.address, info.surfaceSize);
        ASSERT_EQ(library.ComputeHierDepthCoord({.parent = parent, .address = address.address}, back), AddrResult::Ok);
        // Getting each coordinate back also proves the addresses distinct, since one address
        // cannot lead back to two tiles.
        ASSERT_EQ(back.coord, coord);
      }
    }
  }
}

// Each slice starts on a whole granule of every pipe, in the info's sizes and in the addresses alike.
TEST(Metadata, HierDepthSlicesAlignedOneByOneStayInsideTheSurface) {
  const gpu::TileTables tables = gpu::TileTablesFor(130, 20);
  SurfaceAddressingCreateInput input = InputFor(130, tables);
  input.flags |= AddressingFlag::AlignHierDepthSlices;
  SurfaceAddressing::Handle library;
  ASSERT_EQ(SurfaceAddressing::Create(input, library), AddrResult::Ok);
  for (bool fixedBlock : {false, true}) {
    const MetadataParent parent{64, 64, 3, fixedBlock, {.tileInfo = {16, 1, 1, 2, 256, 13}}};
    MetadataInfoResult info;
    ASSERT_EQ(library->ComputeHierDepthInfo({.parent = parent}, info), AddrResult::Ok);
    // Eight pipes of 2048 bytes make a granule of 16384 bytes.
    EXPECT_EQ(info.sliceSize % (8 * 2048), 0u);
    std::set<u64> addresses;
    for (u32 tile = 0; tile < 8 * 8 * 3; ++tile) {
      const ElementCoord coord{tile % 8 * 8, tile / 8 % 8 * 8, tile / 64};
      MetadataAddressResult address;
      ASSERT_EQ(library->ComputeHierDepthAddress({.parent = parent, .coord = coord}, address), AddrResult::Ok);
      ASSERT_LT(address.address, info.surfaceSize) << fixedBlock;
      addresses.insert(address.address);
    }
    // A parent of 64 x 64 has 8 x 8 micro tiles in each of 3 slices, so 192 different addresses
    // are expected.
    EXPECT_EQ(addresses.size(), 8u * 8 * 3);
    // Each slice's metadata begins one slice size on from the last, where a subresource of the slice finds it: with
    // the fixed block too, a slice is rounded up to 2048 bytes for each pipe, not 2048 bits.
    MetadataAddressResult second;
    ASSERT_EQ(library->ComputeHierDepthAddress({.parent = parent, .coord = {0, 0, 1}}, second), AddrResult::Ok);
    EXPECT_EQ(second.address, info.sliceSize) << fixedBlock;
  }
}

TEST(Metadata, ClearMaskHasANibbleForEachMicroTile) {
  const gpu::Tiling tiling(130, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  const SurfaceTiling indices{.tileIndex = 10, .macroModeIndex = 2};
  MetadataInfoResult info;
  // The counts below fit blocks of 128 x 128 pixels. This parent would need 256 * 128 = 32768 of
  // them and is refused, while 16384 x 16384 with half as many is accepted.
  EXPECT_EQ(library.ComputeClearMaskInfo({.parent = {32768, 16384, 1, false, indices}}, info),
            AddrResult::InvalidParameter);
  EXPECT_EQ(library.ComputeClearMaskInfo({.parent = {4096, 4096, 1, false, indices}}, info), AddrResult::Ok);
  // The highest block number, not the count: 32 * 32 = 1024 blocks end at 1023.
  EXPECT_EQ(info.blockMax, 1023u);
  EXPECT_EQ(library.ComputeClearMaskInfo({.parent = {16384, 16384, 1, false, indices}}, info), AddrResult::Ok);
  EXPECT_EQ(info.blockMax, 16383u);

  // Names each micro tile first by its coordinate and then by its offset in the parent, where a
  // tile of 8 x 8 elements of 32 bits takes 256 bytes.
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
      // Two micro tiles share a byte, so the bit position is needed to tell their nibbles apart.
      nibbles.insert(result.address * 8 + result.bitPosition);
    }
    EXPECT_EQ(nibbles.size(), 1024u);
  }
}

TEST(Metadata, FragmentMasksHoldTheBitsOfTheirSamples) {
  const gpu::Tiling tiling(130, 20);
  const SurfaceAddressing& library = tiling.Addressing();
  const FragmentMaskInfoRequest base{.tileMode = TileMode::Thin2D, .width = 256, .height = 256, .slices = 1};
  // With one element per pixel, the bits of all samples are gathered into it: 4 samples of 2 bits
  // become one element of 8, and 8 samples with 2 fragments become 8 * 2 = 16. Masks of 1 bit are
  // laid out with 8 samples even where the surface has 2.
  const struct {
    u32 samples, fragments;
    bool oneElementPerPixel;
    u32 bits, maskSamples;
  } cases[] = {{4, 4, false, 2, 4}, {4, 4, true, 8, 1},  {2, 2, false, 1, 8}, {8, 8, true, 32, 1},
               {8, 1, false, 1, 8}, {8, 2, true, 16, 1}, {8, 4, false, 4, 8}, {8, 2, false, 2, 8}};
  for (const auto& [samples, fragments, oneElementPerPixel, bits, maskSamples] : cases) {
    FragmentMaskInfoRequest request = base;
    request.samples = samples;
    request.fragments = fragments;
    request.oneElementPerPixel = oneElementPerPixel;
    FragmentMaskInfoResult result;
    ASSERT_EQ(library.ComputeFragmentMaskInfo(request, result), AddrResult::Ok) << samples << "/" << fragments;
    EXPECT_EQ(std::pair(result.bitsPerElement, result.samples), std::pair(bits, maskSamples))
        << samples << "/" << fragments << (oneElementPerPixel ? " one element" : "");
  }
  // Starts with a pitch of 7 to show that a refused call clears the result instead of leaving old
  // values in it.
  FragmentMaskInfoResult result{.pitch = 7};
  FragmentMaskInfoRequest single = base;
  single.samples = 1;
  EXPECT_EQ(library.ComputeFragmentMaskInfo(single, result), AddrResult::InvalidParameter);
  EXPECT_EQ(result.pitch, 0u);
  FragmentMaskInfoRequest thick = base;
  // The record size is wrong as well, yet the answer names the parameter, as the thick mode is
  // refused first.
  thick.size = 4;
  thick.tileMode = TileMode::Thick2D;
  thick.samples = 4;
  EXPECT_EQ(library.ComputeFragmentMaskInfo(thick, result), AddrResult::InvalidParameter);
}

TEST(Metadata, CompressedColorHasAByteForEach256) {
  constexpr TileInfo kEightPipes{16, 1, 1, 1, 256, 13};
  const auto infoOf = [](const gpu::Tiling& tiling, u32 samples, u64 surfaceSize, CompressedColorInfoResult& result) {
    return tiling.Addressing().ComputeCompressedColorInfo(
        {.bitsPerElement = 32,
         .samples = samples,
         .surfaceSize = surfaceSize,
         .tiling = {.tileMode = TileMode::Thin2D, .tileInfo = kEightPipes}},
        result);
  };
  CompressedColorInfoResult result;
  // Family 120 has no compressed colour, so the request is refused whatever its sizes are.
  EXPECT_EQ(infoOf(gpu::Tiling(120, 20), 1, 1 << 20, result), AddrResult::NotSupported);

  const gpu::Tiling tiling(130, 20);
  ASSERT_EQ(infoOf(tiling, 1, 1 << 20, result), AddrResult::Ok);
  // One byte for each 256 turns 1 MiB into 4096 bytes.
  EXPECT_EQ(result.surfaceSize, 4096u);
  EXPECT_EQ(result.fastClearSize, 4096u);
  // Eight pipes, an interleave of 256 bytes and 16 banks give 32768. The 4096 bytes above are no
  // multiple of that, hence the unaligned size.
  EXPECT_EQ(result.baseAlignment, 8u * 256 * 16);
  EXPECT_FALSE(result.sizeIsAligned);
  // A tile split of one sample: only the first of the eight pieces is cleared, and only whole interleaves of it.
  ASSERT_EQ(infoOf(tiling, 8, 1 << 20, result), AddrResult::Ok);
  // The size is 4096 again, and an eighth of it is 512 bytes. That is less than one interleave on
  // each of the eight pipes, 2048 bytes, so nothing is left to clear fast.
  EXPECT_EQ(result.fastClearSize, 0u);
  ASSERT_EQ(infoOf(tiling, 8, 8 << 20, result), AddrResult::Ok);
  EXPECT_TRUE(result.sizeIsAligned);
  // At 8 MiB the size is 32768, exactly one alignment unit, and its eighth of 4096 bytes holds two
  // whole rounds of the pipes.
  EXPECT_EQ(std::pair(result.surfaceSize, result.fastClearSize), std::pair(u64{32768}, u64{4096}));
}

}  // namespace
}  // namespace qor
