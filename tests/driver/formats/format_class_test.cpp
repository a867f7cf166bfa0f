// The format classes of resources, and the codes by which the addressing library and the kernel-mode driver know them.
#include <gtest/gtest.h>

#include <tuple>

#include "driver/formats/format_info.h"
#include "driver/formats/layout/format_class.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "driver/formats/layout/subresource_records.h"
#include "interface/allocation_private_data.h"

namespace qor {
namespace {

// Formats by class; a number type of its own for each, and the depth and stencil aspects where they have them.
struct ClassRow {
  u32 formatClass;
  std::vector<std::pair<u32, u32>> formats;  // {format, number type}
  u32 aspects = 0;                           // bit 0 depth, bit 1 stencil, for the formats named here
  std::vector<u32> withAspects{};
};

TEST(FormatClasses, EveryFormatHasItsClassAndNumberType) {
  const ClassRow rows[] = {
      {0,
       {{100, 0},
        {101, 0},
        {102, 0},
        {104, 0},
        {105, 0},
        {106, 0},
        {107, 0},
        {108, 0},
        {109, 0},
        {110, 0},
        {111, 0},
        {112, 0},
        {113, 0},
        {114, 0}}},
      {4, {{85, 1}}},
      {5, {{86, 1}}},
      {6, {{22, 3}, {47, 3}, {60, 0}, {61, 1}, {62, 3}, {63, 2}, {64, 4}, {103, 3}}},
      {7, {{48, 0}, {49, 1}, {50, 3}, {51, 2}, {52, 4}}},
      {8, {{27, 3}, {28, 1}, {29, 6}, {30, 3}, {31, 2}, {32, 4}}},
      {9, {{87, 1}, {90, 0}, {91, 6}}},
      {11, {{26, 5}}},
      {12, {{23, 3}, {24, 1}, {25, 3}, {89, 1}}},
      {13, {{53, 0}, {54, 5}, {55, 1}, {56, 1}, {57, 3}, {58, 2}, {59, 4}}, 1, {55}},
      {14, {{33, 3}, {34, 5}, {35, 1}, {36, 3}, {37, 2}, {38, 4}}},
      {15, {{9, 3}, {10, 5}, {11, 1}, {12, 3}, {13, 2}, {14, 4}}},
      {16, {{21, 5}, {39, 3}, {40, 5}, {41, 5}, {42, 3}, {43, 4}, {46, 5}}, 1, {40}},
      {17, {{15, 3}, {16, 5}, {17, 3}, {18, 4}}},
      {18, {{5, 3}, {6, 5}, {7, 3}, {8, 4}}},
      {19, {{1, 3}, {2, 5}, {3, 3}, {4, 4}}},
      {21, {{44, 0}, {45, 1}}, 3, {44, 45}},
      {22, {{19, 5}, {20, 5}}, 3, {19, 20}},
      {23, {{67, 5}}},
      {24, {{70, 0}, {71, 1}, {72, 6}}},
      {25, {{73, 0}, {74, 1}, {75, 6}}},
      {26, {{76, 0}, {77, 1}, {78, 6}}},
      {27, {{79, 0}, {80, 1}, {81, 2}}},
      {28, {{82, 0}, {83, 1}, {84, 2}}},
      {29, {{94, 0}, {95, 1}}},
      {30, {{96, 2}}},
      {31, {{97, 0}, {98, 1}, {99, 6}}},
      {32, {{0, 7}}},
      {33, {{66, 1}}},
      {34, {{68, 1}}},
      {35, {{69, 1}}},
      {36, {{115, 1}}},
      {37, {{65, 1}}},
      {38, {{88, 1}, {92, 0}, {93, 6}}},
  };
  u32 seen = 0;
  for (const ClassRow& row : rows) {
    for (const auto& [format, numberType] : row.formats) {
      const FormatClassification classification = ClassifyFormat(DxgiFormat(format));
      const bool hasAspects = std::ranges::find(row.withAspects, format) != row.withAspects.end();
      EXPECT_EQ(ToUnderlying(classification.formatClass), row.formatClass) << "format " << format;
      EXPECT_EQ(ToUnderlying(classification.numberType), numberType) << "format " << format;
      EXPECT_EQ(classification.hasDepth, hasAspects && (row.aspects & 1)) << "format " << format;
      EXPECT_EQ(classification.hasStencil, hasAspects && (row.aspects & 2)) << "format " << format;
      ++seen;
    }
  }
  EXPECT_EQ(seen, kDxgiFormatCount);
}

TEST(FormatClasses, SurfaceCodesOfEveryClass) {
  // {bits per element, library format, its float form, depth format, has stencil}
  constexpr std::array<std::array<u32, 5>, kFormatClassCount> kRows{{
      {8, 1, 0, 0, 0},    {8, 2, 0, 0, 0},     {16, 11, 0, 0, 0},  {16, 8, 0, 0, 0},   {16, 8, 0, 0, 0},
      {16, 10, 0, 0, 0},  {8, 1, 0, 0, 0},     {16, 7, 0, 0, 0},   {32, 26, 0, 0, 0},  {32, 26, 0, 0, 0},
      {32, 23, 24, 0, 0}, {32, 21, 22, 0, 0},  {32, 25, 0, 0, 0},  {16, 5, 6, 5, 0},   {32, 15, 16, 0, 0},
      {64, 31, 32, 0, 0}, {32, 13, 14, 14, 0}, {64, 29, 30, 0, 0}, {96, 47, 48, 0, 0}, {128, 34, 35, 0, 0},
      {0, 0, 0, 0, 0},    {64, 29, 0, 14, 1},  {64, 0, 28, 14, 1}, {32, 0, 43, 0, 0},  {64, 49, 0, 0, 0},
      {128, 50, 0, 0, 0}, {128, 51, 0, 0, 0},  {64, 52, 0, 0, 0},  {128, 53, 0, 0, 0}, {128, 54, 0, 0, 0},
      {128, 54, 0, 0, 0}, {128, 55, 0, 0, 0},  {8, 1, 0, 0, 0},    {0, 37, 0, 0, 0},   {16, 39, 0, 0, 0},
      {16, 40, 0, 0, 0},  {16, 11, 0, 0, 0},   {8, 1, 0, 0, 0},    {32, 26, 0, 0, 0},  {32, 17, 18, 17, 1},
      {32, 19, 20, 0, 0}, {64, 0, 28, 14, 0},
  }};
  for (u32 index = 0; index < kFormatClassCount; ++index) {
    const SurfaceClassInfo& info = SurfaceClassOf(FormatClass(index));
    const std::array<u32, 5> row{info.bitsPerElement, ToUnderlying(info.format), ToUnderlying(info.floatFormat),
                                 ToUnderlying(info.depthFormat), u32{info.hasStencil}};
    EXPECT_EQ(row, kRows[index]) << "class " << index;
  }
}

TEST(FormatClasses, KernelFormatCodeOfEveryClassAndNumberType) {
  // {class, number type, code}; every other cell is 0.
  const std::array<u32, 3> cells[] = {
      {4, 1, 23},
      {5, 1, 25},
      {6, 0, 397},
      {6, 1, 398},
      {6, 2, 400},
      {6, 3, 399},
      {6, 4, 401},
      {7, 0, 387},
      {7, 1, 388},
      {7, 2, 390},
      {7, 3, 389},
      {7, 4, 391},
      {8, 1, 32},
      {8, 2, 374},
      {8, 3, 373},
      {8, 4, 375},
      {8, 6, 372},
      {9, 0, 419},
      {9, 1, 21},
      {9, 6, 420},
      {11, 5, 370},
      {12, 1, 31},
      {12, 3, 369},
      {13, 0, 392},
      {13, 1, 393},
      {13, 2, 395},
      {13, 3, 394},
      {13, 4, 396},
      {13, 5, 111},
      {14, 1, 34},
      {14, 2, 378},
      {14, 3, 377},
      {14, 4, 379},
      {14, 5, 112},
      {15, 1, 36},
      {15, 2, 359},
      {15, 3, 358},
      {15, 4, 360},
      {15, 5, 113},
      {16, 3, 382},
      {16, 4, 383},
      {16, 5, 114},
      {17, 3, 362},
      {17, 4, 363},
      {17, 5, 115},
      {18, 3, 355},
      {18, 4, 356},
      {18, 5, 354},
      {19, 3, 351},
      {19, 4, 352},
      {19, 5, 116},
      {21, 0, 384},
      {21, 1, 74},
      {22, 5, 364},
      {23, 5, 403},
      {24, 0, 404},
      {24, 1, 405},
      {24, 6, 406},
      {25, 0, 407},
      {25, 1, 408},
      {25, 6, 409},
      {26, 0, 410},
      {26, 1, 411},
      {26, 6, 412},
      {27, 0, 413},
      {27, 1, 414},
      {27, 2, 415},
      {28, 0, 416},
      {28, 1, 417},
      {28, 2, 418},
      {29, 0, 423},
      {29, 1, 424},
      {30, 2, 425},
      {31, 0, 426},
      {31, 1, 427},
      {31, 6, 428},
      {33, 1, 402},
      {34, 1, FourCc("RGBG")},
      {35, 1, FourCc("GRGB")},
      {36, 1, 26},
      {37, 1, 28},
      {38, 0, 421},
      {38, 1, 22},
      {38, 6, 422},
  };
  std::array<std::array<u32, 8>, 39> expected{};
  for (const auto& [formatClass, numberType, code] : cells) expected[formatClass][numberType] = code;
  for (u32 formatClass = 0; formatClass < expected.size(); ++formatClass) {
    for (u32 numberType = 0; numberType < 8; ++numberType) {
      EXPECT_EQ(KernelFormatCode(FormatClass(formatClass), NumberType(numberType)), expected[formatClass][numberType])
          << "class " << formatClass << ", number type " << numberType;
    }
  }
}

TEST(FormatClasses, TileCodesOfTheKernel) {
  const std::pair<u32, u32> written[] = {{0, 9},   {1, 1},   {2, 3},   {3, 10},  {4, 11},  {5, 12},  {6, 13},
                                         {7, 14},  {8, 4},   {9, 15},  {10, 16}, {11, 17}, {12, 18}, {13, 19},
                                         {14, 20}, {15, 21}, {16, 22}, {17, 23}, {18, 1},  {19, 24}, {20, 1},
                                         {21, 1},  {22, 26}, {23, 1},  {24, 1}};
  for (const auto& [mode, code] : written) EXPECT_EQ(ToKernelTileCode(TileMode(mode)), code) << "mode " << mode;
  for (u32 code = 0; code < 40; ++code) {
    u32 mode = 0;
    if (code == 1) mode = 1;
    if (code == 3) mode = 2;
    if (code == 4) mode = 8;
    if (code >= 10 && code <= 14) mode = code - 7;
    if (code >= 15 && code <= 23) mode = code - 6;
    if (code == 24) mode = 19;
    EXPECT_EQ(FromKernelTileCode(code), TileMode(mode)) << "code " << code;
  }
}

TEST(FormatClasses, OnlyADepthStencilResourceGetsAStencilPlane) {
  for (const DxgiFormat format : {DxgiFormat::D24UnormS8Uint, DxgiFormat::D32FloatS8X24Uint}) {
    LayoutDesc depth{.flags = LayoutDescFlag::DepthStencil | LayoutDescFlag::SinglePlane};
    depth.SetFormat(format);
    EXPECT_TRUE(depth.Has(LayoutDescFlag::StencilPlane));
    EXPECT_FALSE(depth.Has(LayoutDescFlag::SinglePlane));
    LayoutDesc color{.flags = LayoutDescFlag::RenderTarget | LayoutDescFlag::SinglePlane};
    color.SetFormat(format);
    EXPECT_EQ(color.flags, LayoutDescFlag::RenderTarget | LayoutDescFlag::SinglePlane);
  }
}

TEST(FormatClasses, PrivateDataWithTooManyLevelsIsRefusedBeforeAnyLayout) {
  constexpr u32 kLevels = 16;
  std::vector<u32> block((sizeof(AllocationPrivateData) + kLevels * sizeof(SubresourceRecord)) / sizeof(u32));
  auto& data = *new (block.data()) AllocationPrivateData{};
  data.flags = PrivateDataFlag::HasRecords;
  data.recordCount = kLevels;
  data.mipLevels = kLevels;
  data.arraySize = 1;
  for (SubresourceRecord& record : data.Records()) record = {.width = 1u << 15, .height = 1, .depth = 1};
  ResourceLayout layout;
  EXPECT_EQ(BuildLayoutFromPrivateData(GpuAddressingContext{}, data, block.size() * sizeof(u32), layout),
            Status::InvalidArgument);
  EXPECT_EQ(layout.desc.mipCount, 0u) << "the refused count is not kept: the layout has room for 15 levels";
  EXPECT_TRUE(layout.Mips().empty());
}

// An opened resource takes its tiling and its levels from the records. Here the description that they give, four
// levels of a 4 x 4 texture, is refused before any layout, so what the records said is what the layout holds.
TEST(FormatClasses, AnOpenedLayoutTakesTheTilingAndLevelsOfItsRecords) {
  constexpr u32 kLevels = 4;
  const BankPipeCodes codes{
      {.banks = 3, .bankWidth = 1, .bankHeight = 2, .macroAspect = 1, .tileSplit = 5, .pipeConfig = 12},
      MicroTileType::Thin,
      6};
  for (const SurfaceCap wordLayout : {SurfaceCap::Generation5, SurfaceCap::Generation6}) {
    SCOPED_TRACE(u32(wordLayout));
    GpuAddressingContext context;
    context.caps.flags = wordLayout;
    ResourceLayout written;
    written.desc = {.width = 4, .height = 4, .mipCount = kLevels, .dimension = LayoutDimension::Texture2D};
    written.desc.SetFormat(DxgiFormat::R8G8B8A8Unorm);
    written.context = &context;
    written.subresourceCount = kLevels;
    written.codes = codes;
    for (u32 level = 0; level < kLevels; ++level) {
      written.mips[level] = {.offset = 4096u * level,
                             .secondPlaneOffset = 512u * level,
                             .width = 4u >> level,
                             .height = 4u >> level,
                             .depth = 1,
                             .sliceSize2D = 256u >> level,
                             .rowPitch = 64u >> level,
                             .tileIndex = level == kLevels - 1 ? kNoTileIndex : i32(10 + level),
                             .extraTileWord = 0x100 + level,
                             .tileMode = level == 0 ? TileMode::Thin2D : TileMode::Thin1D};
    }
    std::vector<u32> block((sizeof(AllocationPrivateData) + kLevels * sizeof(SubresourceRecord)) / sizeof(u32));
    auto& data = *new (block.data()) AllocationPrivateData{};
    data.flags = PrivateDataFlag::HasRecords;
    data.recordCount = kLevels;
    data.mipLevels = kLevels;
    data.arraySize = 1;
    ASSERT_EQ(WriteSubresourceRecords(written, data.Records()), Status::Ok);

    ResourceLayout opened;
    EXPECT_EQ(BuildLayoutFromPrivateData(context, data, block.size() * sizeof(u32), opened), Status::InvalidArgument);
    EXPECT_EQ(opened.baseTileMode, TileMode::Thin2D);
    EXPECT_EQ(opened.desc.tiling, TilingKind::DriversChoice);
    EXPECT_EQ(opened.codes, codes);
    EXPECT_EQ(opened.subresourceCount, kLevels);
    for (u32 level = 0; level < kLevels; ++level) {
      const MipLayout& mip = opened.mips[level];
      const MipLayout& expected = written.mips[level];
      EXPECT_EQ(std::tuple(mip.offset, mip.secondPlaneOffset, mip.width, mip.height, mip.depth, mip.sliceSize2D,
                           mip.rowPitch, mip.tileIndex, mip.extraTileWord, mip.tileMode),
                std::tuple(expected.offset, expected.secondPlaneOffset, expected.width, expected.height, expected.depth,
                           expected.sliceSize2D, expected.rowPitch, expected.tileIndex, expected.extraTileWord,
                           expected.tileMode))
          << "level " << level;
    }

    // A GPU with neither layout of the word leaves the codes as they were.
    ResourceLayout untouched;
    UnpackBankPipeWord(GpuAddressingContext{}, data.Records()[0].bankPipeWord, untouched);
    EXPECT_EQ(untouched.codes, BankPipeCodes{});
  }
}

}  // namespace
}  // namespace qor
