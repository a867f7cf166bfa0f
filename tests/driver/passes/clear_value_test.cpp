#include "driver/d3d12/passes/clear/fast_clear.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using enum DxgiFormat;

TEST(ClearValues, ColoursArePackedAsTheirFormatStoresThem) {
  const struct {
    DxgiFormat format;
    ClearColor color;
    PackedElement packed;
  } cases[] = {
      {R8G8B8A8Unorm, {1, 0.5, 0, 1}, {0xFF0080FF}},
      {R8G8B8A8Unorm, {NAN, 2, -1, 0}, {0x0000FF00}},
      {R8G8B8A8UnormSrgb, {0.5, 0, 1, 0.5}, {0x80FF00BC}},
      {B8G8R8A8Unorm, {1, 0, 0, 1}, {0xFFFF0000}},
      {B5G6R5Unorm, {1, 0, 0, 1}, {0xF800}},
      {A8Unorm, {0, 0, 0, 1}, {0xFF}},
      {R8Snorm, {-1}, {0x81}},
      {R16G16Sint, {-3, 1e9}, {0x7FFFFFFD}},
      {R10G10B10A2Uint, {1, 2000, 0, 3}, {0xC00FFC01}},
      {R11G11B10Float, {1, 0, 1}, {0x780003C0}},
      {R16G16B16A16Float, {1, 0, 0, -2}, {0x3C00, 0xC0000000}},
      {R32G32B32A32Float, {1, 0, 0, 2}, {0x3F800000, 0, 0, 0x40000000}},
      {R32Uint, {7, 8}, {7}},
      // Blocks are cleared as raw words, value i into word i; a class without components packs nothing.
      {BC1Unorm, {1, 0, 1, 0}, {0x0000FFFF, 0x0000FFFF}},
      {BC4Unorm, {1, 1, 0, 0}, {0xFFFFFFFF}},
      {BC7Unorm, {1, 0, 0, 1}, {0xFFFFFFFF, 0, 0, 0xFFFFFFFF}},
      {R8G8B8G8Unorm, {1, 0, 1, 1}, {0xFFFF00FF}},
      {R1Unorm, {1}, {0xFF}},
  };
  for (const auto& [format, color, packed] : cases) {
    EXPECT_EQ(PackClearColor(color, ViewFormatOf(format)), packed) << "format " << u32(format);
  }
  EXPECT_EQ(PackClearIntegers({0x1FF, 2, 3, 4}, FormatClass::R8G8), PackedElement{0x02FF});
  // 10:11:11 takes bits 0-9, 10-20 and 21-31.
  EXPECT_EQ(PackClearIntegers({0x7FF, 0xFFF, 1, 9}, FormatClass::R10G11B11), PackedElement{0x001FFFFF | 1u << 21});
  EXPECT_EQ(PackClearColor({1, 1, 1, 1}, {FormatClass::Unclassified, ViewNumberType::Unorm}), PackedElement{});
  // A depth class clears its depth alone.
  EXPECT_EQ(PackClearIntegers({0x12345, 7, 0, 0}, FormatClass::D16S8), PackedElement{0x2345});
  EXPECT_EQ(PackClearIntegers({0x12345, 7, 0, 0}, FormatClass::D32S8), PackedElement{0x12345});
  EXPECT_EQ(PackClearIntegers({1, 2, 3, 4}, FormatClass::D32S8X24), (PackedElement{1, 0x302}));
}

TEST(ClearValues, OnlyBlackAndWhiteHaveCompressionKeys) {
  const ViewFormat rgba = ViewFormatOf(R8G8B8A8Unorm);
  EXPECT_EQ(CompressionKeyOf({1, 1, 1, 1}, rgba), 0xC0C0C0C0);
  EXPECT_EQ(CompressionKeyOf({0, 0, 0, 1}, rgba), 0x40404040u);
  EXPECT_EQ(CompressionKeyOf({1, 1, 1, 0}, rgba), 0x80808080);
  EXPECT_EQ(CompressionKeyOf({1, 1, 5, 0}, ViewFormatOf(R16G16Float)), 0xC0C0C0C0);
  EXPECT_EQ(CompressionKeyOf({0.5, 0.5, 0.5, 1}, rgba), kKeyOfClearRegisters);
  EXPECT_EQ(CompressionKeyOf({1, 0, 0, 1}, rgba), kKeyOfClearRegisters);
  // An integer format's one is the integer 1, as its clear converts it.
  EXPECT_EQ(CompressionKeyOf({1, 1, 1, 1}, ViewFormatOf(R8G8B8A8Uint)), 0xC0C0C0C0);
  EXPECT_EQ(CompressionKeyOf({0, 0, 0, 1}, ViewFormatOf(R8G8B8A8Sint)), 0x40404040u);
  EXPECT_EQ(CompressionKeyOf({2, 2, 2, 1}, ViewFormatOf(R8G8B8A8Uint)), kKeyOfClearRegisters);
}

// Only the macro-tiled levels of a compressed resource use their keys, and only those that samplers read through them
// have keys of their own; any other level is given the key that refers to the clear registers, whatever the colour.
TEST(ClearValues, ALevelWithoutKeysInUseHasTheKeyOfTheRegisters) {
  const struct {
    bool compressed;
    bool readable;
    TileMode mode;
    u32 key;
  } kCases[] = {{true, true, TileMode::Thin2D, 0xC0C0C0C0},
                {true, true, TileMode::PagedThin, 0xC0C0C0C0},
                {true, false, TileMode::Thin2D, kKeyOfClearRegisters},
                {true, true, TileMode::Thin1D, kKeyOfClearRegisters},
                {true, true, TileMode::LinearAligned, kKeyOfClearRegisters},
                {false, true, TileMode::Thin2D, kKeyOfClearRegisters}};
  for (const auto& c : kCases) {
    ResourceLayout layout;
    layout.desc.mipCount = 2;
    layout.flags.Set(LayoutFlag::Compression, c.compressed);
    layout.flags.Set(LayoutFlag::TextureCompatible, c.readable);
    layout.mips[0].tileMode = TileMode::Thin2D;
    layout.mips[1].tileMode = c.mode;
    const HwlZuResource resource(layout, R8G8B8A8Unorm, 0, 0);
    const TargetView view{.resource = &resource, .format = ViewFormatOf(R8G8B8A8Unorm), .mip = 1};
    EXPECT_EQ(CompressionKeyOf(view, {1, 1, 1, 1}), c.key) << u32(c.mode) << " " << c.compressed << c.readable;
  }
}

// A fast clear leaves its value in memory for a target of compression keys or hierarchical depth, and for one of a
// clear mask alone only when it has several levels; never for elements wider than the two dwords of the value.
TEST(ClearValues, OnlySomeResourcesKeepTheirClearValuesInMemory) {
  const struct {
    Flags<LayoutFlag> metadata;
    u32 mipCount;
    FormatClass formatClass;
    bool kept;
  } kCases[] = {{LayoutFlag::Compression, 1, FormatClass::R8G8B8A8, true},
                {LayoutFlag::Compression, 1, FormatClass::R32G32B32A32, false},
                {LayoutFlag::ClearMask, 2, FormatClass::R16G16B16A16, true},
                {LayoutFlag::ClearMask, 1, FormatClass::R8G8B8A8, false},
                {LayoutFlag::ClearMask | LayoutFlag::Compression, 1, FormatClass::R8G8B8A8, true},
                {LayoutFlag::ClearMask, 2, FormatClass::R32G32B32A32, false},
                {LayoutFlag::HierDepth, 1, FormatClass::D32S8X24, true},
                {{}, 2, FormatClass::R8G8B8A8, false}};
  for (const auto& c : kCases) {
    ResourceLayout layout;
    layout.desc.mipCount = c.mipCount;
    layout.desc.formatClass = c.formatClass;
    layout.flags = c.metadata;
    EXPECT_EQ(HwlZuResource(layout, DxgiFormat::Unknown, 0, 0).HasClearValues(), c.kept)
        << c.metadata.Bits() << " " << c.mipCount << " " << u32(c.formatClass);
  }
}

}  // namespace
}  // namespace qor
