// The blit library's formats, its preparation of operations, and the packets that frame them.
#include <cmath>
#include <cstdlib>

#include "driver/blit/core/library_heap.h"
#include "driver/blit/core/linear_operations.h"
#include "driver/blit/core/video_layout.h"
#include "driver/blit/hwl/blit_chip.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/paths.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/formats/addressing/tile_registers.h"
#include "driver/formats/format_info.h"
#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

using enum BlitFormat;

TEST(BlitFormatTest, PacksTheChannelsOfTheMask) {
  const BlitFormatTable table(false);
  const struct {
    BlitFormat format;
    BlitColor color;
    // Bit i lets channel i through. Mask 2 on R10G10B10A2Unorm sets just bits 10 to 19, and on
    // D24UnormS8 it writes just the top byte, where a stencil of 300 is held at 255. Unused bits
    // differ by format: X24G8Uint writes its low 24 bits as zero, while X32G8X24Uint leaves its
    // low dword untouched. L16A16Sint takes its second field from the fourth channel, so the two
    // 9s go nowhere.
    u32 mask;
    u64 expected;  // every byte was 0xEE
  } kCases[] = {
      {R8G8B8A8Unorm, {1, 0.5f, NAN, -1}, 15, 0xEEEEEEEE'000080FF},
      {R8G8Snorm, {-1, INFINITY}, 15, 0xEEEEEEEE'EEEE7F81},
      {R8G8Sint, {-200, 3.7f}, 15, 0xEEEEEEEE'EEEE0380},
      {R10G10B10A2Unorm, {0, 1}, 2, 0xEEEEEEEE'EEEFFEEE},
      {A2B10G10R10Unorm, {1, 0, 0, 1}, 15, 0xEEEEEEEE'FFC00003},
      {B5G5R5A1Unorm, {1, 0, 0, 0.0001f}, 15, 0xEEEEEEEE'EEEEFC00},
      {D24UnormS8, {0, 300}, 2, 0xEEEEEEEE'FFEEEEEE},
      {X24G8Uint, {1, 7}, 15, 0xEEEEEEEE'07000000},
      {D32FloatS8X24, {1, 7}, 15, 0x00000007'3F800000},
      {X32G8X24Uint, {1, 7}, 15, 0x00000007'EEEEEEEE},
      {L16A16Sint, {-2, 9, 9, 5}, 15, 0xEEEEEEEE'0005FFFE},
      {A8Unorm, {0, 0, 0, 1}, 15, 0xEEEEEEEE'EEEEEEFF},
  };
  for (const auto& each : kCases) {
    // The fill pattern exposes stray writes: a 16-bit format must leave the upper six bytes at
    // 0xEE, and a masked-out channel must keep its old bits.
    u64 element = 0xEEEEEEEE'EEEEEEEE;
    table.Find(each.format)->Pack(each.color, 0, &element, each.mask);
    EXPECT_EQ(element, each.expected) << ToUnderlying(each.format);
  }
}

TEST(BlitFormatTest, UnpackingUndoesPacking) {
  const BlitFormatTable table(false);
  // The walk ends at the first number without an entry, so a gap in the numbering would silently
  // shorten the test. It starts at 1 because None has an entry as well.
  for (u32 number = 1; const BlitFormatInfo* info = table.Find(BlitFormat(number)); ++number) {
    if (!info->canPack || !info->canUnpack || info->format == D32FloatS8X24) continue;
    std::array<u32, 4> first{}, second{};
    // Packed bits are compared instead of colors because packing rounds: in eight bits 0.75
    // becomes 191, which reads back as about 0.749, yet packs to 191 again. Both arrays start at
    // zero so that the bytes beyond a short element compare equal.
    info->Pack({1, 0.75f, 0.25f, 1}, 0, &first);
    info->Pack(info->Unpack(&first), 0, &second);
    EXPECT_EQ(first, second) << number;
  }
  BlitColor color{};
  // The low byte 0xFE is -2 and is repeated into the first three channels; the high byte 0x80 is
  // -128 and becomes alpha.
  const u16 element = 0x80FE;
  ASSERT_EQ(table.UnpackPixel(L8A8Sint, &element, color, false), BlitResult::Ok);
  EXPECT_EQ(color, (BlitColor{-2, -2, -2, -128}));
  EXPECT_EQ(table.UnpackPixel(B10G10R10A2Uint, &element, color, false), BlitResult::NotSupported);
  // In a table built with true, the second channel, which neither format stores, reads as one for
  // R32Float but as zero for A8Unorm.
  EXPECT_EQ(BlitFormatTable(true).Find(R32Float)->channelSource[1], ChannelSource::One);
  EXPECT_EQ(BlitFormatTable(true).Find(A8Unorm)->channelSource[1], ChannelSource::Zero);
}

// Rows that store a DXGI format's layout read their elements as the driver's own format table does: the most
// negative signed code reads -1 and an unused byte reads as alpha 1. The depth views are read for their stencil.
TEST(BlitFormatTest, UnpacksAsTheDriverFormatTableDoes) {
  const BlitFormatTable table(false);
  constexpr u32 kPatterns[] = {0, 0x80808080, 0x8000'8000, 0x7F7F7F7F, 0xFFFFFFFF, 0x12345678, 0x3C00BC00};
  for (u32 number = 1; number < kDxgiFormatCount; ++number) {
    const DxgiFormat dxgi = DxgiFormat(number);
    const FormatInfo& driverInfo = StaticFormatInfo(dxgi);
    const BlitFormatInfo* info = table.Find(ToBlitFormat(dxgi));
    // The null test has to stay first, since the later operands read through info. Formats that
    // one side cannot unpack have nothing to compare.
    if (!info || !info->canUnpack || !driverInfo.HasConverters() || driverInfo.Has(FormatFlag::Srgb) ||
        info->format == X24G8Uint)
      continue;
    for (u32 pattern : kPatterns) {
      // Four copies of the pattern fill 128 bits, so an element of up to 16 bytes is read entirely
      // from initialized data.
      const std::array<u32, 4> element{pattern, pattern, pattern, pattern};
      Rgba expected{};
      driverInfo.Unpack(element.data(), expected);
      const BlitColor color = info->Unpack(element.data());
      for (u32 channel = 0; channel < 4; ++channel) {
        // NaN compares unequal even to itself, so a pattern that decodes to NaN needs its own
        // check.
        if (std::isnan(expected[channel])) {
          EXPECT_TRUE(std::isnan(color[channel])) << number << ' ' << pattern << ' ' << channel;
        } else {
          EXPECT_EQ(color[channel], expected[channel]) << number << ' ' << std::hex << pattern << ' ' << channel;
        }
      }
    }
  }
}

// Lookups at the edges: None has an entry of zero bits, and numbers past the last format give null
// instead of reading outside the table. A plane number is ignored for R32Float, whereas Nv12
// answers a plane it lacks with a zero-bit entry.
TEST(BlitFormatTest, AnswersForEveryNumberAndPlane) {
  const BlitFormatTable table(false);
  ASSERT_NE(table.Find(None), nullptr);
  EXPECT_EQ(table.Find(None)->bitsPerElement, 0);
  EXPECT_EQ(table.Find(BlitFormat(169)), nullptr);
  EXPECT_EQ(table.Find(BlitFormat(u32(-1))), nullptr);
  EXPECT_EQ(table.Find(R32Float, 2), table.Find(R32Float));
  EXPECT_EQ(table.Find(Nv12, 2)->bitsPerElement, 0);
  EXPECT_EQ(table.Find(PackedVuya, 1)->channelSource,
            (std::array{ChannelSource::C1, ChannelSource::C1, ChannelSource::C0, ChannelSource::C0}));

  // The numbers of the accepted formats are added up, so one comparison covers a whole list: 460
  // for depth and stencil, 410 for alpha. The loop also asks about 169, which has no entry.
  u32 depth = 0, alpha = 0;
  for (u32 number = 0; number < 170; ++number) {
    depth += IsBlitDepthStencilFormat(BlitFormat(number)) ? number : 0;
    alpha += IsBlitAlphaFormat(BlitFormat(number)) ? number : 0;
  }
  EXPECT_EQ(depth, 15u + 16 + 34 + 38 + 39 + 46 + 113 + 159);
  EXPECT_EQ(alpha, 1u + 2 + 3 + 7 + 8 + 9 + 10 + 11 + 18 + 19 + 25 + 26 + 27 + 28 + 55 + 79 + 82);

  constexpr u32 kMasks[4][5] = {// samples, then 1, 2, 4 and 8 fragments
                                {2, 146, 149, 149, 149},
                                {4, 147, 150, 151, 0},
                                {8, 148, 153, 155, 156},
                                {16, 152, 154, 157, 158}};
  // Column i + 1 holds the answer for 1 << i fragments, and the function takes the fragment count
  // before the sample count. A two-sample mask answers 149 for 2, 4 and 8 fragments alike, but
  // four samples with eight fragments give 0.
  for (const auto& row : kMasks) {
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(ToUnderlying(GetFragmentMaskFormat(1u << i, row[0])), row[i + 1]);
  }
  // A fragment count that is not a power of two is still accepted with two samples, but is refused
  // with four.
  EXPECT_EQ(GetFragmentMaskFormat(3, 2), MaskS2F2);
  EXPECT_EQ(GetFragmentMaskFormat(1, 1), None);
  EXPECT_EQ(GetFragmentMaskFormat(3, 4), None);

  // The one-bit format keeps the other pixels of its byte.
  u8 byte = 0x41;
  // Pixel x is bit x, counted from the lowest. From 0x41, packing 0.25 at pixel 5 sets that bit
  // and gives 0x61; packing 0 at pixel 0 then gives 0x60. Bit 6 was not written and still reads as
  // 1.
  table.Find(R1Unorm)->Pack({0.25f}, 5, &byte);
  table.Find(R1Unorm)->Pack({0}, 0, &byte);
  EXPECT_EQ(byte, 0x60);
  EXPECT_EQ(table.Find(R1Unorm)->Unpack(&byte, 6)[0], 1.0f);

  BlitColor color{};
  const u32 halfGrey = 0x80808080;
  ASSERT_EQ(table.UnpackPixel(R8G8B8A8Unorm, &halfGrey, color, true), BlitResult::Ok);
  // The last argument asks for sRGB decoding, which applies to the colors but not to alpha: 128 /
  // 255 is about 0.502 and decodes to about 0.2158, while alpha stays at 0.502.
  EXPECT_NEAR(color[0], 0.2158f, 1e-4f);
  EXPECT_EQ(color[3], 128 / 255.0f);
}

TEST(BlitFormatTest, KnowsTheVideoLayoutsAndTileModes) {
  const VideoLayoutRecord* record = GetVideoLayoutRecord(5);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->largestCode, 4095.0f);
  EXPECT_EQ(record->reciprocal, 1 / 4095.0f);
  // The packing array starts at word kFirstPackingWord, so a word is found by its number less that
  // constant.
  EXPECT_EQ(record->packing[31 - VideoLayoutRecord::kFirstPackingWord], 37u);
  EXPECT_EQ(GetVideoLayoutRecord(9)->keepsColors, 1u);
  EXPECT_EQ(GetVideoLayoutRecord(10), nullptr);

  // The position in this list is the array mode and the value is the expected tile mode. The
  // second argument matters for mode 15, which gives 18 with true and OldMode15 with false. Mode
  // 16 lies past the list and falls back to LinearGeneral.
  constexpr u32 kModes[] = {0, 1, 2, 3, 4, 19, 20, 7, 16, 21, 22, 23, 12, 13, 17, 18};
  for (u32 mode = 0; mode < std::size(kModes); ++mode)
    EXPECT_EQ(ToUnderlying(ArrayModeToBlitTileMode(ArrayMode(mode), true)), kModes[mode]) << mode;
  EXPECT_EQ(ArrayModeToBlitTileMode(ArrayMode(15), false), BlitTileMode::OldMode15);
  EXPECT_EQ(ArrayModeToBlitTileMode(ArrayMode(16), true), BlitTileMode::LinearGeneral);
}

// Run in a process of its own, where no library has been created yet.
TEST(BlitHeapTest, HasNothingToGiveOrTakeBeforeALibraryExists) {
  // The threadsafe style starts the test program afresh for the child instead of continuing from a
  // fork, so a library created by an earlier test in this process cannot leak into it. Exit code 0
  // means that freeing a foreign pointer did no harm and that the allocation gave null; a crash
  // fails the exit check too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        u32 block = 0;
        LibraryFree(&block);
        std::exit(LibraryAllocate(16) == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(BlitChipTest, NamesEachChipByItsFlagsRefusesUnknownRevisionsAndKnowsFragmentMasks) {
  // Revisions are known in ranges with gaps: F130 refuses 45 although 1 and 60 are accepted below,
  // and F135 accepts 96 but not 97.
  EXPECT_FALSE(ClassifyChip(ChipFamily::F130, 45));
  EXPECT_FALSE(ClassifyChip(ChipFamily::F125, 0));
  struct Case {
    ChipFamily family;
    u32 revision, chipFlags2;
  };
  // The revision flag belongs to revision 1 of F130 alone among these cases: F135 and F120 with
  // the same revision get no second flags.
  for (const Case& c :
       {Case{ChipFamily::F130, 1, kChip130Flag | kChip130Revision1Flag}, Case{ChipFamily::F130, 0, kChip130Flag},
        Case{ChipFamily::F130, 60, kChip130Flag}, Case{ChipFamily::F135, 1, 0}, Case{ChipFamily::F120, 1, 0}}) {
    EXPECT_EQ(ClassifyChip(c.family, c.revision)->chipFlags2, c.chipFlags2) << u32(c.family) << " " << c.revision;
  }
  struct Flags {
    ChipFamily family;
    u32 revision, chipFlags;
  };
  for (const Flags& c :
       {Flags{ChipFamily::F110, 65, 0x8}, Flags{ChipFamily::F110, 70, 0x10}, Flags{ChipFamily::F120, 20, 0xA0},
        Flags{ChipFamily::F125, 200, 0x204020}, Flags{ChipFamily::F130, 1, 0xC20}, Flags{ChipFamily::F130, 79, 0x2420},
        Flags{ChipFamily::F135, 40, 0x44428}, Flags{ChipFamily::F135, 96, 0x64420}}) {
    EXPECT_EQ(ClassifyChip(c.family, c.revision)->chipFlags, c.chipFlags) << u32(c.family) << " " << c.revision;
  }
  EXPECT_FALSE(ClassifyChip(ChipFamily::F135, 97));
  // There are four bits for each sample, the lowest for sample 0. With 8 samples and 4 fragments,
  // samples 0 to 3 name their own fragment, and samples 4 to 7 hold 4, one past the last fragment.
  EXPECT_EQ(IdentityFragmentMask({.sampleCount = 8, .fragmentCount = 4}), 0x44443210u);
}

// The searches of the tile-mode table answer the table's size when no entry fits.
TEST(BlitTilingTest, FindsTheFirstLinearAlignedEntryOrAnswersTheCount) {
  // Builds a register word with just the array mode set, leaving the other fields at zero.
  const auto word = [](ArrayMode mode) { return tile_mode_register::kArrayMode(mode); };
  const BlitChip chip{.family = ChipFamily::F120, .isLater = true};
  const u32 withLinear[] = {word(ArrayMode::LinearGeneral), word(ArrayMode::Thin1D), word(ArrayMode::LinearAligned),
                            word(ArrayMode::LinearAligned)};
  const u32 withoutLinear[] = {word(ArrayMode::LinearGeneral), word(ArrayMode::Thin2D)};
  const BlitTiling found({.tileModes = withLinear}, chip), missing({.tileModes = withoutLinear}, chip);
  // Entries 2 and 3 both match, and the first one wins. A caller has to compare the answer with
  // Count() before using it as an index.
  EXPECT_EQ(found.FindLinearTileIndex(), 2);
  EXPECT_EQ(missing.FindLinearTileIndex(), missing.Count());
  // LinearGeneral is answered with the fixed kLinearTileIndex.
  EXPECT_EQ(found.FindTileIndex(BlitTileMode::LinearGeneral), kLinearTileIndex);
}

using BlitLibraryTest = BlitTest;
// TEST_P bodies run once for each parameter of an instantiated suite. The alias gives the tests
// here a suite name of their own on the shared fixture.
QOR_ON_EVERY_CHIP(BlitLibraryTest);

// A long byte fill is prepared as fewer, wider elements: 16 bytes of R8Uint become one
// R32G32B32A32Uint texel, so the row shrinks to 1048676 elements. That is folded into 64 full rows
// of 16384 and a last row of 100.
TEST_P(BlitLibraryTest, WidensAndFoldsRows) {
  constexpr u32 kElements = 16384 * 64 + 100;
  BlitSurface target = BlitSurface::Row({nullptr, 0x1000}, R8Uint, 16 * kElements);
  BlitRect rect = target.Extent();
  BlitOperation op{.engine = Engine(),
                   .kind = BlitKind::Fill,
                   .flags = BlitFlag::PackedColor,
                   .targets = {&target, 1},
                   .destRects = {&rect, 1},
                   .packedColor = {0x1234}};
  // Preparation rewrites the operation and the target surface in place, which is why both are
  // inspected afterwards.
  ASSERT_EQ(PrepareOperation(op), BlitResult::Ok);
  EXPECT_EQ(op.path, BlitPath::Draw);
  EXPECT_EQ(target.format, R32G32B32A32Uint);
  // The fill value is cut to the old one-byte element, 0x34, and repeated through all four dwords,
  // so the wider texels write the same bytes.
  EXPECT_EQ(op.packedColor[3], 0x34343434u);
  EXPECT_EQ(std::vector(op.destRects.begin(), op.destRects.end()),
            (std::vector<BlitRect>{{0, 0, 16384, 64}, {0, 0, 100, 1}}));
  EXPECT_EQ(op.remaining, kElements);
}

// A row copy moves each rectangle's left edge into its surface's address; a source read through the destination
// rectangle moves with it.
TEST_P(BlitLibraryTest, MovesTheLeftEdgeOfARowCopyIntoBothAddresses) {
  constexpr u64 kBase = 0x10000;
  for (const bool withSourceRects : {true, false}) {
    SCOPED_TRACE(withSourceRects ? "with source rectangles" : "through the destination rectangle");
    // The surfaces are made anew for each pass because preparation changes their addresses;
    // reusing them would add the offset twice.
    BlitSurface target = BlitSurface::Row({nullptr, kBase}, R32Uint, 256);
    BlitSurface source = BlitSurface::Row({nullptr, 2 * kBase}, R32Uint, 256);
    BlitRect to{24, 0, 88, 1}, from = to;
    BlitOperation op{.engine = Engine(),
                     .kind = BlitKind::Copy,
                     .sources = {&source, 1},
                     .targets = {&target, 1},
                     .destRects = {&to, 1}};
    if (withSourceRects) op.sourceRects = {&from, 1};
    ASSERT_EQ(PrepareOperation(op), BlitResult::Ok);
    // The edge at 24 times 4 bytes per R32Uint element moves each address by 96 bytes, and the
    // rectangle then starts at 0.
    EXPECT_EQ(target.memory.address, kBase + 24 * 4);
    EXPECT_EQ(source.memory.address, 2 * kBase + 24 * 4);
    ASSERT_FALSE(op.destRects.empty());
    EXPECT_EQ(op.destRects[0].x0, 0);
  }
}

// A two-plane source is read through a surface for each plane, the first as two-channel texels; one surface alone
// does not say where its second plane lies.
TEST_P(BlitLibraryTest, ReadsATwoPlaneSourceOnlyFromBothPlanes) {
  BlitSurface target = BlitSurface::Row({nullptr, 0x10000}, R8G8B8A8Unorm, 64);
  BlitSurface luma = BlitSurface::Row({nullptr, 0x20000}, L8A8Unorm, 64), chroma = luma;
  chroma.memory.address = 0x30000;
  // A Row surface is one line high. Height and aligned height are raised together to make images
  // of eight lines.
  target.height = target.alignedHeight = luma.height = luma.alignedHeight = chroma.height = chroma.alignedHeight = 8;
  BlitRect rect = target.Extent();
  const auto prepare = [&](std::span<BlitSurface> sources) {
    BlitOperation op{.engine = Engine(),
                     .kind = BlitKind::Kind7,
                     .flags = BlitFlag::TwoPlaneSource,
                     .sources = sources,
                     .targets = {&target, 1},
                     .destRects = {&rect, 1}};
    // The braces matter: they evaluate left to right, so the sources are copied after preparation
    // has replaced them. The copy is needed because op, and the span in it, end with the lambda.
    return std::pair{PrepareOperation(op), std::vector(op.sources.begin(), op.sources.end())};
  };
  EXPECT_EQ(prepare({&luma, 1}).first, BlitResult::NotSupported);
  std::array planes{luma, chroma};
  const auto [result, sources] = prepare(planes);
  ASSERT_EQ(result, BlitResult::Ok);
  ASSERT_EQ(sources.size(), 2u);
  // The first plane is retyped while the second keeps the format it came with, and both keep their
  // addresses.
  EXPECT_EQ(sources[0].format, R8G8Unorm);
  EXPECT_EQ(sources[0].memory.address, 0x20000u);
  EXPECT_EQ(sources[1].format, L8A8Unorm);
  EXPECT_EQ(sources[1].memory.address, 0x30000u);
  // The retyping happens on the operation's own surfaces; the caller's array stays as it was.
  EXPECT_EQ(planes[0].format, L8A8Unorm);
}

TEST_P(BlitLibraryTest, TellsWorkOnOneLinearRow) {
  // The variants are copies of one row that differ in tiling or height alone. They have to be
  // changed before the arrays below copy them.
  BlitSurface row = BlitSurface::Row({}, R8Uint, 64), tiled = row, tall = row;
  Library().Tiling().AssignTileIndex(tiled, BlitTileMode::Thin1D, MicroTileClass::Thin);
  tall.height = tall.alignedHeight = 8;
  std::array rows{row, row}, tiledPair{tiled, tiled};
  const std::span<BlitSurface> none, oneRow = std::span(rows).first(1), oneTiled = std::span(tiledPair).first(1),
                                     oneTall = {&tall, 1};
  const struct {
    std::span<BlitSurface> targets, sources;
    Flags<BlitFlag> flags;
    // To count as linear row work, an operation needs exactly one target that is linear and one
    // line high, and no NeedsCompute flag. A source is held to the same shape when there is
    // exactly one. The two linearity answers are looser: they ignore height and flags, accept two
    // surfaces, and are false for an empty list.
    bool linearRow, sourceLinear, targetLinear;
  } kCases[] = {
      {oneRow, tiledPair, {}, true, false, true},  // sources of another count are not looked at
      {oneRow, none, {}, true, false, true},
      {oneRow, oneTiled, {}, false, false, true},
      {oneRow, oneRow, BlitFlag::NeedsCompute, false, true, true},
      {oneRow, oneTall, {}, false, true, true},  // linear, but not one row
      {oneTall, oneRow, {}, false, true, true},
      {oneTiled, oneRow, {}, false, true, false},
      {rows, oneRow, {}, false, true, true},
      {none, oneRow, {}, false, true, false},
  };
  for (u32 i = 0; i < std::size(kCases); ++i) {
    const auto& each = kCases[i];
    const BlitOperation op{.engine = Engine(),
                           .kind = BlitKind::Copy,
                           .flags = each.flags,
                           .sources = each.sources,
                           .targets = each.targets};
    EXPECT_EQ(IsLinearRowOperation(op), each.linearRow) << i;
    EXPECT_EQ(IsSourceLinear(op), each.sourceLinear) << i;
    EXPECT_EQ(IsTargetLinear(op), each.targetLinear) << i;
  }
}

// The clear is made by writing the mask and not the pixels. The buffer keeps a model of its
// expected contents, which the test edits by hand before comparing.
TEST_P(BlitLibraryTest, FastClearFillsTheClearMaskOfItsSlices) {
  ModelledBuffer mask(Core(), 2048, 1);
  BlitSurface target = BlitSurface::Row({}, R8G8B8A8Unorm, 64);
  target.sliceOffset = 1;
  target.clearMetadata = {.memory = mask.Memory(), .lastSliceBlock = 3};
  Library().Tiling().AssignTileIndex(target, BlitTileMode::Thin1D, MicroTileClass::Thin);
  BlitRect rect = target.Extent();
  BlitOperation op{.engine = Engine(),
                   .kind = BlitKind::Fill,
                   .flags = BlitFlag::ClearColor | BlitFlag::FastClear,
                   .targets = {&target, 1},
                   .destRects = {&rect, 1},
                   .endSlice = 2};
  ASSERT_EQ(Library().Execute(op), BlitResult::Ok);
  // Two slices starting at sliceOffset 1 take 512 bytes each, so bytes 512 to 1535 become zero.
  // The 512 bytes on either side must survive, which catches a clear that ignores the offset or
  // runs too far.
  std::memset(&mask.model[512], 0, 1024);
  EXPECT_TRUE(mask.Matches());

  // A clear that leaves a column out cannot be made in the mask, and is refused for the caller to draw.
  BlitRect part = rect;
  part.x1 -= 1;
  op.destRects = {&part, 1};
  // The operation is reused, so its progress is set back to let Execute start from the first
  // rectangle. After the refusal it must still be 0, so that the caller knows nothing was cleared.
  op.rectsDone = 0;
  EXPECT_EQ(Library().Execute(op), BlitResult::NotSupported);
  EXPECT_EQ(op.rectsDone, 0u);
  EXPECT_TRUE(mask.Matches());
}

// The fixture fails the test if the GPU faults.
TEST_P(BlitLibraryTest, TheGpuAcceptsTheFrameOfAnOperation) {
  CmdStream& stream = Core().MainStream();
  const ModeScope noPreambles(stream);
  // Room is reserved before the first packet, since the calls below write into the reserved space.
  ASSERT_EQ(Library().ReserveCommandSpace(stream, 512, 32), BlitResult::Ok);
  const BlitOperation op{Engine(), BlitKind::Fill, BlitFlag::Retyped};
  Engine().BeginGraphicsOperation(op);
  // The inner call runs first and opens the block, and the outer one closes it at once, so the
  // block is empty.
  Engine().EndSkipBlock(Engine().BeginSkipBlock(Library().Fence().allocation));
  // The three values must land on a 16-byte boundary.
  EXPECT_EQ(Engine().EmbedData({1, 2, 3}, 4).value() % 16, 0u);
  Engine().EndOperationSync(op);
  Engine().WriteComputeDefaults();
  Engine().EndComputeOperation(op);
  // The GPU runs behind the CPU, so the fence memory may be read only after this wait has
  // returned.
  ASSERT_EQ(stream.WaitForFence(stream.OpenFenceId()), HResult::Ok);
  u32 fence = 0;
  ASSERT_TRUE(driver.kernel.ReadGpuMemory(Library().Fence().address, std::as_writable_bytes(std::span(&fence, 1))));
  EXPECT_EQ(fence, 0x22222222u);
}

// A packet is written whole or not at all. The first event takes two of the six dwords, the wait
// does not fit in the remaining four and is dropped, and the next event goes directly after the
// first. The last two dwords stay zero, so no partial packet is left behind.
TEST_P(BlitLibraryTest, AWriterWithoutRoomWritesNothing) {
  std::array<u32, 6> window{};
  Library().SetCommandWindow(window);
  Engine().WriteEventWrite(pm4::kStopCountersEvent);
  Engine().WriteWaitFence(Library().Fence());
  Engine().WriteEventWrite(pm4::Event::ComputeIdle);
  EXPECT_EQ(window, (std::array<u32, 6>{0xC0004600, 0x18, 0xC0004600, 0x407, 0, 0}));
}

TEST_P(BlitLibraryTest, KeepsNoMoreOfACustomSamplePatternThanItsSamplesTake) {
  const std::vector<BlitSamplePosition> positions(80, {1, 2});
  BlitLibraryCreateInfo info{.options = BlitOption::PerPixelSamplePatterns};
  // Patterns are stored at the sample count less one: index 15 is for 16 samples and index 1 for
  // 2.
  info.samplePatterns[15] = positions;
  info.samplePatterns[1] = std::span(positions).first(3);
  const BlitSamplePatterns perPixel(info);
  // With per-pixel patterns the limit is four positions per sample: 80 are cut to 16 * 4 = 64. A
  // shorter list is not padded, so the 3 given for two samples stay 3 although 8 would fit.
  EXPECT_EQ(perPixel.Of(16).size(), 64u);
  EXPECT_EQ(perPixel.Of(2).size(), 3u);
  // A count without a custom pattern uses the default table itself, which the equal pointers show.
  // Counts that are not supported, 0 and those past the maximum give an empty span, so callers
  // must check before indexing.
  EXPECT_EQ(perPixel.Of(4).data(), GetDefaultSamplePositions(4, true).data());
  EXPECT_TRUE(perPixel.Of(3).empty());
  EXPECT_TRUE(perPixel.Of(0).empty());
  EXPECT_TRUE(perPixel.Of(kMaxBlitSamples + 1).empty());
  // Without the option the limit falls to one position per sample, so the same lists are cut to 16
  // and 2.
  info.options = {};
  EXPECT_EQ(BlitSamplePatterns(info).Of(16).size(), 16u);
  EXPECT_EQ(BlitSamplePatterns(info).Of(2).size(), 2u);
}

}  // namespace
}  // namespace qor::test
