// The exact words of packets whose forms differ between chips.
#include <gmock/gmock.h>

#include "driver/pm4/copy_writer.h"
#include "driver/pm4/packet_writer.h"

namespace qor::pm4 {
namespace {

using Words = std::vector<u32>;

constexpr PacketFormat kOld{.oldPacketSet = true, .lacksNewPacketSet = true}, kNew{},
    kWriteBack{.writeBackCache = true};
constexpr GpuAddress kA = 0x12'0000'1000, kB = 0x34'0000'2000;

template <typename Writer>
Words Written(const PacketFormat& format, void (*write)(Writer&)) {
  std::array<u32, 32> space;
  Writer out(format, space);
  write(out);
  return {out.Written().begin(), out.Written().end()};
}

template <typename Writer>
struct Case {
  void (*write)(Writer&);
  Words old, later, writeBack;  // empty: as the one before
};

template <typename Writer>
void ExpectWords(std::initializer_list<Case<Writer>> cases) {
  for (const auto& [write, old, later, writeBack] : cases) {
    const Words& expected = later.empty() ? old : later;
    EXPECT_EQ(Written(kOld, write), old);
    EXPECT_EQ(Written(kNew, write), expected);
    EXPECT_EQ(Written(kWriteBack, write), writeBack.empty() ? expected : writeBack);
  }
}

TEST(Packets, EachChipGetsItsForm) {
  using W = PacketWriter;
  ExpectWords<W>({
      {[](W& out) { out.Nop(1); }, {0x80000000}, {0xFFFF1000}},
      // A write to memory carries the whole address; one to a register or a counter only its low half.
      {[](W& out) { out.WriteData(kA, {7}); }, {0xC0033700, 0x100500, 0x1000, 0x12, 7}},
      {[](W& out) { out.WriteDataTo(DataDestination::SynchronousMemory, kA, {7}, Stage::Prefetcher); },
       {0xC0033700, 0x40100100, 0x1000, 0x12, 7}},
      {[](W& out) { out.WriteDataTo(DataDestination::Register, kA, {7}); }, {0xC0033700, 0x100000, 0x1000, 0, 7}},
      {[](W& out) { out.WriteDataTo(DataDestination::Counter, kA, {7}); }, {0xC0033700, 0x100400, 0x1000, 0, 7}},
      {[](W& out) {
         out.SetShRegs(ShReg::ComputeUserData + 2, {7, 8});
       },
       {0xC0027602, 0x242, 7, 8}},
      {[](W& out) { out.SetConfigReg(config::kPrimitiveType, 4, 1); },
       {0xC0016800, 0x256, 4},
       {0xC0017900, 0x10000242, 4}},
      {[](W& out) { out.IndirectBuffer(kA, 8, W::Transfer::Jump); },
       {0xC0023F00, 0x1000, 0x12, 0x100008},
       {0xC0023F00, 0x1000, 0x12, 0x900008}},
      {[](W& out) {
         out.WriteAtEndOfPipe({kA, DataSelect::Value64, 5}, true);
       },
       {0xC0044700, 0x528, 0x1000, 0x40000012, 5, 0},
       {0xC0054900, 0x528, 0x40000000, 0x1000, 0x12, 5, 0}},
      {[](W& out) {
         out.SyncCaches(true, CacheAction::Shared, {kA + 255, 2});
       },
       {0xC0034300, 0x80800000, 2, 0x12000010, 0},
       {0xC0055802, 0x800000, 2, 0, 0x12000010, 0, 0},
       {0xC0055802, 0x840000, 2, 0, 0x12000010, 0, 0}},
      {[](W& out) {
         out.MoveData({kA, kB, 48, Stage::Prefetcher});
       },
       {0xC0044100, 0x2000, 0x88000034, 0x1000, 0x12, 48},
       {0xC0055000, 0x80000001, 0x2000, 0x34, 0x1000, 0x12, 48}},
      {[](W& out) { out.SetIndexType(IndexType::Uint32); }, {0xC0002A00, 1}, {}, {0xC0002A00, 0x1801}},
      {[](W& out) { out.DrawIndexed(kA, 9, 6, PacketFlag::Predicated); }, {0xC0042701, 9, 0x1000, 0x12, 6, 0}},
  });
}

TEST(CopyPackets, EachChipGetsItsForm) {
  using W = CopyWriter;
  static constexpr CopySurface kLinear{kA, 64, 16, 4, 1, 2};
  static constexpr CopySurface kTiled{
      kB, 64, 16, 4, 8, 8, 1, ArrayMode::Thin2D, MicroTileType::Thin, {3, 1, 2, 1, 4, 5}};
  static constexpr CopySurface kOtherLinear{kB, 32, 8, 4, 5, 6};
  static constexpr CopySurface kTiledRows = [] {
    CopySurface rows = kTiled;
    rows.x = 0;
    return rows;
  }();
  ExpectWords<W>({
      {[](W& out) { out.CopyBytes(kA, kB, 100); },
       {0x34000064, 0x1000, 0x2000, 0x12, 0x34},
       {1, 100, 0, 0x2000, 0x34, 0x1000, 0x12}},
      {[](W& out) { out.WriteFence64(0x1000, 0x500000007); },
       {0x60000000, 0x1001, 0, 7, 0x60000000, 0x1005, 0, 5},
       {5, 0x1000, 0, 7, 5, 0x1004, 0, 5}},
      {[](W& out) { out.ConditionalExecute(kA, 7); },
       {0xC0000007, 0x1000, 0x12},
       {9, 0x1000, 0x12, 7},
       {9, 0x1000, 0x12, 1, 7}},
      {[](W& out) { out.CopyTiledWindow(kTiled, kLinear, CopyDirection::FromTiled, 3, 2); },
       {0x34900000, 0x34000020, 0xA2450000, 0xF0007, 0x1400000F, 0x40008, 0xE800008, 0x1204, 0x200012, 4096, 0x20003,
        1},
       {0x80000501, 0x2000, 0x34, 0x80008, 0x70001, 15, 0x1568A122, 0x1000, 0x12, 0x20001, 0x3F0000, 1023, 0x20003, 1},
       {0x80000501, 0x2000, 0x34, 0x80008, 0x70001, 15, 0x1568A122, 0x1000, 0x12, 0x20001, 0x3F0000, 1023, 0x10002, 0}},
      {[](W& out) { out.CopyDwords(kA, kB, 100, true); },
       {0x38000019, 0x1000, 0x2000, 0x12, 0x34},
       {0x40000001, 100, 0, 0x2000, 0x34, 0x1000, 0x12}},
      {[](W& out) { out.CopyLinearWindow(kOtherLinear, kLinear, 3, 2); },
       {0x34100000, 0x1204, 0x200012, 4096, 0x2314, 0x100034, 1024, 0x20003, 0x40000001},
       {0x40000401, 0x1000, 0x12, 0x20001, 0x3F0000, 1023, 0x2000, 0x34, 0x60005, 0x1F0000, 255, 0x20003, 1},
       {0x40000401, 0x1000, 0x12, 0x20001, 0x3F0000, 1023, 0x2000, 0x34, 0x60005, 0x1F0000, 255, 0x10002, 0}},
      {[](W& out) { out.CopyRows(kTiledRows, kLinear, CopyDirection::FromTiled, 32); },
       {0x30800020, 0x34000020, 0xA2450000, 0xF0007, 0x1400000F, 0x40000, 0xE800008, 0x1000, 0x12},
       {0x80000101, 0x2000, 0x34, 0xF0007, 15, 0x1568A122, 0x80000, 1, 0x1000, 0x12, 255, 32}},
      // The destination's tile word leaves out the element size and the micro-tile type, which the source gives.
      {[](W& out) { out.CopyBetweenTiled(kTiled, kTiled, 16, 8); },
       {0x34D00000, 0x34000020, 0xF0007, 0x1400000F, 0x34000020, 0xF0007, 0x1400000F, 0x224503A0, 0x80008, 0x80008,
        0x10001, 0x80010, 1},
       {0x601, 0x2000, 0x34, 0x80008, 0x70001, 15, 0x1568A122, 0x2000, 0x34, 0x80008, 0x70001, 15, 0x1568A020, 0x80010,
        1},
       {0x601, 0x2000, 0x34, 0x80008, 0x70001, 15, 0x1568A122, 0x2000, 0x34, 0x80008, 0x70001, 15, 0x1568A020, 8, 0}},
      {[](W& out) {
         out.WriteStateA({1, 2, 3, 4, 5});
       },
       {0x18000000, 1, 2, 3, 4},
       {0x203, 2, 3, 4, 5}},
      {[](W& out) {
         out.WriteStateB({1, 2, 3, 4}, {5, 6, 7, 8});
       },
       {0x0C000000, 1, 2, 3, 4, 5, 6, 7, 8},
       {0x40000103, 1, 2, 3, 4, 5, 6, 7, 8}},
  });
}

// An element of 12 bytes has the size code 0, not the floor of its log2; the older format's copy between tiled
// surfaces keeps 11 bits of each slice.
TEST(CopyPackets, FieldsKeepTheirWidths) {
  static constexpr CopySurface kTwelve{kA, 64, 16, 12, 1, 2};
  EXPECT_EQ(Written<CopyWriter>(kNew, [](CopyWriter& out) { out.CopyLinearWindow(kTwelve, kTwelve, 3, 2); })[0],
            0x401u);
  EXPECT_EQ(Written<CopyWriter>(kOld, [](CopyWriter& out) { out.CopyLinearWindow(kTwelve, kTwelve, 3, 2); })[8], 1u);
  static constexpr CopySurface kTiledTwelve{
      kB, 64, 16, 12, 8, 8, 1, ArrayMode::Thin2D, MicroTileType::Thin, {3, 1, 2, 1, 4, 5}};
  EXPECT_EQ(
      Written<CopyWriter>(kNew, [](CopyWriter& out) { out.CopyBetweenTiled(kTiledTwelve, kTiledTwelve, 16, 8); })[6],
      0x1568A120u);
  static constexpr CopySurface kFrom{kB, 64, 16, 4, 16, 24, 0x801, ArrayMode::Thin2D, MicroTileType::Thin, {}};
  static constexpr CopySurface kTo{kA, 64, 16, 4, 32, 8, 0x7FF, ArrayMode::Thin2D, MicroTileType::Thin, {}};
  const Words old = Written<CopyWriter>(kOld, [](CopyWriter& out) { out.CopyBetweenTiled(kTo, kFrom, 16, 8); });
  EXPECT_THAT(std::span(old).subspan(8), testing::ElementsAre(0x100020, 0x180008, 0x107FF, 0x80010, 1));
}

// A window between tiled surfaces is placed by whole micro tiles on the older format, and sized in them, less one, on
// chips with a write-back cache; the bits below a micro tile are dropped there and kept by the other chips.
TEST(CopyPackets, AWindowBetweenTiledSurfacesCountsMicroTilesWhereItsFieldsDo) {
  static constexpr CopySurface kFrom{kB, 64, 16, 4, 17, 26, 0, ArrayMode::Thin2D, MicroTileType::Thin, {}};
  static constexpr CopySurface kTo{kA, 64, 16, 4, 35, 9, 0, ArrayMode::Thin2D, MicroTileType::Thin, {}};
  const auto write = [](CopyWriter& out) { out.CopyBetweenTiled(kTo, kFrom, 21, 13); };
  const Words old = Written<CopyWriter>(kOld, write), later = Written<CopyWriter>(kNew, write),
              writeBack = Written<CopyWriter>(kWriteBack, write);
  EXPECT_THAT(std::span(old).subspan(8), testing::ElementsAre(0x100020, 0x180008, 0, 0x80010, 1));
  EXPECT_THAT(std::span(later).subspan(13), testing::ElementsAre(0xD0015, 1));
  EXPECT_THAT(std::span(writeBack).subspan(13), testing::ElementsAre(0x8, 0));
  const auto large = [](CopyWriter& out) { out.CopyBetweenTiled(kTo, kFrom, 0x4000, 0x2000); };
  EXPECT_EQ(Written<CopyWriter>(kWriteBack, large)[13], 0x1FF83FF8u);
}

// The older format counts a copy of dwords in dwords; a window's size is counted less one, and its depth as 0, only on
// chips with a write-back cache.
TEST(CopyPackets, CountsTakeTheUnitsOfTheirFormat) {
  EXPECT_EQ(Written<CopyWriter>(kOld, [](CopyWriter& out) { out.CopyDwords(kA, kB, 4096); })[0], 0x30000400u);
  static constexpr CopySurface kWide{kA, 64, 32, 4};
  const auto window = [](CopyWriter& out) { out.CopyLinearWindow(kWide, kWide, 64, 32); };
  const Words later = Written<CopyWriter>(kNew, window), writeBack = Written<CopyWriter>(kWriteBack, window);
  EXPECT_THAT(std::span(later).subspan(11), testing::ElementsAre(64 | 32 << 16, 1));
  EXPECT_THAT(std::span(writeBack).subspan(11), testing::ElementsAre(63 | 31 << 16, 0));
}

// Every array mode of the tiling field reaches the packets, the paged ones too.
TEST(CopyPackets, TheTilingWordCarriesEveryArrayMode) {
  for (u32 mode = 0; mode < 16; ++mode) {
    SCOPED_TRACE(mode);
    CopySurface tiled{kB, 64, 16, 4, 0, 0, 0, ArrayMode(mode), MicroTileType::Display, {}};
    std::array<u32, 32> space;
    CopyWriter later(kNew, space);
    later.CopyTiledWindow(tiled, {kA, 64, 16, 4}, CopyDirection::FromTiled, 8, 8);
    EXPECT_EQ((BitField{3, 4}.Get(space[6])), mode);
    CopyWriter old(kOld, space);
    old.CopyTiledWindow(tiled, {kA, 64, 16, 4}, CopyDirection::FromTiled, 8, 8);
    EXPECT_EQ((BitField{27, 4}.Get(space[2])), mode);
  }
}

// The tiling fields of a tiled side land where the engine takes them from a resource's packed tile word T: banks in
// bits 0-2, bank width 3-5, bank height 6-8, macro aspect 9-11, tile split 12-15, the micro-tile type 20-22 and the
// pipe configuration 23-27. The engine's words are written here as shuffles of T.
TEST(CopyPackets, TilingWordsAreTheEnginesShufflesOfThePackedTileWord) {
  const auto shuffle = [](u32 t) {
    return ((((((t & 3) << 6) | (t & 0x600)) << 3 | (t & 0xD8)) << 9 | (t & 0xF800000)) << 3) |
           ((((t >> 11) & 0xE00) | (t & 0x7000)) >> 1);
  };
  const auto info = [&](u32 t, u32 m, u32 e) { return (shuffle(t) & ~0x7Fu) | (m & 15) << 3 | (e & 7); };
  const auto destinationInfo = [](u32 t, u32 m) {
    return ((((((t & 3) << 6) | (t & 0x600)) << 3 | (t & 0xD8)) << 9 | (t & 0xF800000) | (m & 15)) << 3) |
           ((t & 0x7000) >> 1);
  };
  const auto oldTiling = [](u32 t, u32 m, u32 e, u32 d) {
    return (((((e & 7) << 9 | (t & 0xD8)) << 8 | (t & 0x600)) << 7) | (((m & 15) | (d << 4)) << 27));
  };
  const auto oldSlice = [](u32 t, u32 lastTile) { return (lastTile & 0x3FFFFF) | ((t & 0xF800000) << 3); };
  const auto oldRow = [](u32 t, u32 y) {
    return (((((t & 3) << 16 | (t & 0x7000)) * 4 | (t & 0x300000)) << 7) | (y & 0x3FFF));
  };
  const auto oldShared = [](u32 t, u32 m, u32 e) {
    return ((((e & 7) << 9 | (t & 0xD8)) << 8 | (t & 0x603)) << 7) | ((((t >> 2) & 0xC0000) | (t & 0x7000)) >> 9) |
           ((m & 15) << 27);
  };

  u32 seed = 12345;
  const auto next = [&](u32 limit) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % limit;
  };
  for (u32 trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const TileInfoCodes codes{.banks = next(8),
                              .bankWidth = next(8),
                              .bankHeight = next(8),
                              .macroAspect = next(8),
                              .tileSplit = next(8),
                              .pipeConfig = next(32)};
    const u32 micro = next(5), mode = next(16), e = next(5), y = 8 * next(64);
    const u32 t = codes.banks | codes.bankWidth << 3 | codes.bankHeight << 6 | codes.macroAspect << 9 |
                  codes.tileSplit << 12 | codes.tileSplit << 16 | micro << 20 | codes.pipeConfig << 23;
    const CopySurface tiled{kB, 256, 128, 1u << e, 0, y, 3, ArrayMode(mode), MicroTileType(micro), codes};
    const CopySurface linear{kA, 256, 128, 1u << e};
    const u32 lastTile = 256 * 128 / 64 - 1;
    std::array<u32, 32> space;
    const auto write = [&](const PacketFormat& format, auto&& emit) {
      space.fill(0);
      CopyWriter out(format, space);
      emit(out);
      return space;
    };

    auto words = write(kNew, [&](CopyWriter& out) { out.CopyRows(tiled, linear, CopyDirection::ToTiled, 16); });
    EXPECT_EQ(words[5], info(t, mode, e));
    words = write(kNew, [&](CopyWriter& out) { out.CopyTiledWindow(tiled, linear, CopyDirection::ToTiled, 8, 8); });
    EXPECT_EQ(words[6], info(t, mode, e));
    words = write(kNew, [&](CopyWriter& out) { out.CopyBetweenTiled(tiled, tiled, 8, 8); });
    EXPECT_EQ(words[6], info(t, mode, e));
    EXPECT_EQ(words[12], destinationInfo(t, mode));

    for (const CopyDirection direction : {CopyDirection::ToTiled, CopyDirection::FromTiled}) {
      const u32 d = ToUnderlying(direction);
      words = write(kOld, [&](CopyWriter& out) { out.CopyTiledWindow(tiled, linear, direction, 8, 8); });
      EXPECT_EQ(words[2], oldTiling(t, mode, e, d));
      EXPECT_EQ(words[4], oldSlice(t, lastTile));
      EXPECT_EQ(words[6], oldRow(t, y));
      words = write(kOld, [&](CopyWriter& out) { out.CopyRows(tiled, linear, direction, 16); });
      EXPECT_EQ(words[2], oldTiling(t, mode, e, d));
      EXPECT_EQ(words[6], oldRow(t, y));
    }
    words = write(kOld, [&](CopyWriter& out) { out.CopyBetweenTiled(tiled, tiled, 8, 8); });
    EXPECT_EQ(words[3], oldSlice(t, lastTile));
    EXPECT_EQ(words[7], oldShared(t, mode, e));
  }
}

// The older format sizes a window between a tiled and a linear surface as it is, with a depth of 1.
TEST(CopyPackets, TheOlderFormatSizesATiledWindowAsItIs) {
  static constexpr PacketFormat kOldWithWriteBack{
      .oldPacketSet = true, .lacksNewPacketSet = true, .writeBackCache = true};
  static constexpr CopySurface kTiled{kB, 64, 16, 4, 8, 8, 0, ArrayMode::Thin2D, MicroTileType::Thin, {}};
  const Words words = Written<CopyWriter>(kOldWithWriteBack, [](CopyWriter& out) {
    out.CopyTiledWindow(kTiled, {kA, 64, 16, 4}, CopyDirection::FromTiled, 3, 2);
  });
  EXPECT_THAT(std::span(words).subspan(10), testing::ElementsAre(0x20003, 1));
}

// Only the newer copy between linear windows has fields for their slices. The linear side of a window with a tiled
// surface, and every linear window of the older format, is placed by its address alone.
TEST(CopyPackets, OnlyTheNewerLinearWindowsCarryASlice) {
  static constexpr CopySurface kTiled{kB, 64, 16, 4, 8, 8, 0, ArrayMode::Thin2D, MicroTileType::Thin, {}};
  static constexpr CopySurface kLinear{kA, 64, 16, 4, 1, 2, 3};
  const auto tiledWindow = [](CopyWriter& out) {
    out.CopyTiledWindow(kTiled, kLinear, CopyDirection::FromTiled, 4, 2);
  };
  const auto linearWindow = [](CopyWriter& out) { out.CopyLinearWindow(kLinear, kLinear, 4, 2); };
  for (const PacketFormat& format : {kNew, kWriteBack}) {
    EXPECT_EQ(Written<CopyWriter>(format, tiledWindow)[10], 63u << 16);
    const Words linear = Written<CopyWriter>(format, linearWindow);
    EXPECT_EQ(linear[4], 63u << 16 | 3);
    EXPECT_EQ(linear[9], 63u << 16 | 3);
  }
  constexpr u32 kCorner = 0x1000 + (2 * 64 + 1) * 4;
  EXPECT_EQ(Written<CopyWriter>(kOld, tiledWindow)[7], kCorner);
  const Words old = Written<CopyWriter>(kOld, linearWindow);
  EXPECT_EQ(old[1], kCorner);
  EXPECT_EQ(old[4], kCorner);
}

// A fill's count keeps the width of its field, and a fill of dwords whole dwords.
TEST(CopyPackets, AFillCountKeepsItsField) {
  EXPECT_EQ(Written<CopyWriter>(kOld, [](CopyWriter& out) { out.FillDwords(kA, 7, 0x400004); })[0], 0xD0000001u);
  EXPECT_EQ(Written<CopyWriter>(kNew, [](CopyWriter& out) { out.FillDwords(kA, 7, 0x1002); })[4], 0x1000u);
  EXPECT_EQ(Written<CopyWriter>(kNew, [](CopyWriter& out) { out.FillDwords(kA, 7, 4096); }),
            (Words{0x8000000B, 0x1000, 0x12, 7, 4096}));
}

TEST(CopyPackets, OnlyTheNewerFormatWritesTimestamps) {
  EXPECT_EQ(Written<CopyWriter>(kNew, [](CopyWriter& out) { out.WriteTimestamp(kA); }), (Words{0x20D, 0x1000, 0x12}));
}

// The hardware's tiling field names the modes that it lays out itself; the paged mode of thin tiles has a field of its
// own, which the blit library reads back as that mode, and every other mode is read as aligned rows.
TEST(TilingField, NamesTheModesThatTheHardwareLaysOut) {
  using enum TileMode;
  const std::pair<TileMode, u32> kCases[] = {
      {LinearGeneral, 0}, {LinearAligned, 1}, {Thin1D, 2},      {Thick1D, 3},           {Thin2D, 4},
      {Thick2D, 7},       {Thin3D, 12},       {Thick3D, 13},    {ExtraThick2D, 8},      {ExtraThick3D, 14},
      {PagedThin, 5},     {Thin2DAspect2, 1}, {PagedThin3D, 1}, {BankSwappedThin2D, 1}, {PagedThick3D, 1}};
  for (const auto& [mode, field] : kCases) EXPECT_EQ(ToHwTileMode(mode), field) << ToUnderlying(mode);
}

TEST(Packets, AWriterWithoutSpaceDropsThem) {
  PacketWriter out(kNew, {});
  out.Dispatch(1, 1, 1);
  EXPECT_EQ(out.Size(), 0u);
}

}  // namespace
}  // namespace qor::pm4
