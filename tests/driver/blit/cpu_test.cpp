// The library's CPU entries, which write through mapped memory, against a plain texel model.
#include <cstring>

#include "driver/formats/number_conversion.h"
#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

using enum BlitFormat;
using BlitCpuTest = BlitTest;
QOR_ON_EVERY_CHIP(BlitCpuTest);

TEST_P(BlitCpuTest, ClearsColourDepthAndStencil) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 40, 21, 1);
  const std::vector<BlitRect> rects{{0, 0, 10, 10}, {20, 5, 40, 8}};
  const BlitColor color{0.5f, 0.25f, 1, 0.75f};
  BlitClearRequest srgb{.flags = BlitClearFlag::Color | BlitClearFlag::SrgbWrite | BlitClearFlag::OnCpu,
                        .rects = rects,
                        .colorTarget = target.surface,
                        .color = color,
                        .writeMask = kAllChannels};
  ASSERT_EQ(Client().Clear(srgb), BlitResult::Ok);
  for (const BlitRect& rect : rects)
    target.Pack(rect, {LinearToSrgb(color[0]), LinearToSrgb(color[1]), LinearToSrgb(color[2]), color[3]});
  EXPECT_TRUE(target.buffer.Matches());

  // Only the channels of the mask: red and alpha.
  const BlitRect one{5, 12, 9, 20};
  BlitClearRequest masked{.flags = BlitClearFlag::Color | BlitClearFlag::OnCpu,
                          .rects = {&one, 1},
                          .colorTarget = target.surface,
                          .color = {1, 1, 1, 0},
                          .writeMask = 0b1001};
  ASSERT_EQ(Client().Clear(masked), BlitResult::Ok);
  for (i32 y = one.y0; y < one.y1; ++y) {
    for (i32 x = one.x0; x < one.x1; ++x) target.info.Pack({1, 1, 1, 0}, 0, target.Element(x, y), 0b1001);
  }
  EXPECT_TRUE(target.buffer.Matches());

  for (BlitFormat format : {D32Float, D24UnormS8}) {
    SCOPED_TRACE(ToUnderlying(format));
    ModelledSurface depth(Core(), Library(), format, 16, 8, 2);
    BlitClearRequest request{.flags = BlitClearFlag::Depth | BlitClearFlag::Stencil,
                             .depthTarget = depth.surface,
                             .depth = 0.375f,
                             .stencil = 9,
                             .writeMask = kAllChannels};
    ASSERT_EQ(Library().CpuClear(Engine(), request), BlitResult::Ok);
    depth.Pack(depth.surface.Extent(), {0.375f, 9, 0, 0});
    EXPECT_TRUE(depth.buffer.Matches());
  }
}

// A rectangle beyond the surface writes only the surface, and one beyond the source reads only the source.
TEST_P(BlitCpuTest, StaysWithinItsSurfaces) {
  ModelledSurface target(Core(), Library(), R32Uint, 40, 21, 11), source(Core(), Library(), R32Uint, 8, 4, 12);
  const BlitRect beyond{-5, -3, 50, 30};
  BlitClearRequest clear{.flags = BlitClearFlag::Color,
                         .rects = {&beyond, 1},
                         .colorTarget = target.surface,
                         .color = {3},
                         .writeMask = kAllChannels};
  ASSERT_EQ(Library().CpuClear(Engine(), clear), BlitResult::Ok);
  target.Pack(target.surface.Extent(), {3});
  EXPECT_TRUE(target.buffer.Matches());

  const BlitRect from{4, 2, 12, 6}, to{0, 0, 8, 4};
  BlitCopyRequest copy{.source = source.surface,
                       .destination = target.surface,
                       .sourceRects = {&from, 1},
                       .destRects = {&to, 1},
                       .writeMask = kAllChannels};
  ASSERT_EQ(Library().CpuCopyImage(Engine(), copy), BlitResult::Ok);
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 8; ++x)
      std::memcpy(target.Element(x, y), source.Element(std::min(4 + x, 7u), std::min(2 + y, 3u)), 4);
  }
  EXPECT_TRUE(target.buffer.Matches());
}

// The processor writes a tiled surface where the GPU reads it.
TEST_P(BlitCpuTest, ClearsTiledSurfacesWhereTheGpuReadsThem) {
  ModelledSurface tiled(Core(), Library(), R32Uint, 64, 24, 3), back(Core(), Library(), R32Uint, 64, 24, 4);
  tiled.surface.tileIndex = Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  BlitRect whole = tiled.surface.Extent(), part{9, 3, 50, 17};
  // Unlike the GPU, the processor takes a write mask of 0 as it stands.
  BlitClearRequest none{.flags = BlitClearFlag::Color, .colorTarget = tiled.surface, .color = {9}};
  ASSERT_EQ(Library().CpuClear(Engine(), none), BlitResult::Ok);
  BlitClearRequest first{
      .flags = BlitClearFlag::Color, .colorTarget = tiled.surface, .color = {5}, .writeMask = kAllChannels};
  ASSERT_EQ(Library().CpuClear(Engine(), first), BlitResult::Ok);
  BlitClearRequest second{.flags = BlitClearFlag::Color,
                          .rects = {&part, 1},
                          .colorTarget = tiled.surface,
                          .color = {77},
                          .writeMask = kAllChannels};
  ASSERT_EQ(Library().CpuClear(Engine(), second), BlitResult::Ok);
  BlitCopyRequest out{.source = tiled.surface, .destination = back.surface};
  ASSERT_EQ(Client().RunImageCopy(out), BlitResult::Ok);
  back.Pack(whole, {5});
  back.Pack(part, {77});
  EXPECT_TRUE(back.buffer.Matches());
}

TEST_P(BlitCpuTest, CopiesImagesSurfacesAndRows) {
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, 16, 8, 5),
      half(Core(), Library(), R32G32B32A32Float, 8, 4, 6);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 16; ++x) source.info.Pack({float(x), float(y), float(x * y), 1}, 0, source.Element(x, y));
  }
  source.Upload();
  BlitCopyRequest filtered{
      .flags = BlitCopyFlag::Bilinear | BlitCopyFlag::OnCpu, .source = source.surface, .destination = half.surface};
  filtered.writeMask = kAllChannels;
  ASSERT_EQ(Client().RunImageCopy(filtered), BlitResult::Ok);
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 8; ++x) {
      const float x0 = float(2 * x), y0 = float(2 * y);
      const float xy = (x0 * y0 + (x0 + 1) * y0 + x0 * (y0 + 1) + (x0 + 1) * (y0 + 1)) / 4;
      half.info.Pack({x0 + 0.5f, y0 + 0.5f, xy, 1}, 0, half.Element(x, y));
    }
  }
  EXPECT_TRUE(half.buffer.Matches());

  ModelledSurface bytes(Core(), Library(), R8G8Uint, 40, 21, 7), into(Core(), Library(), R8G8Uint, 40, 21, 8);
  ASSERT_EQ(Client().RunSurfaceCopy(
                {.flags = BlitSurfaceCopyFlag::OnCpu, .source = bytes.surface, .destination = into.surface}),
            BlitResult::Ok);
  into.CopyFrom(bytes, bytes.surface.Extent(), 0, 0);
  EXPECT_TRUE(into.buffer.Matches());
  ModelledSurface rows(Core(), Library(), R8G8Uint, 40, 21, 9);
  ASSERT_EQ(Client().RunRowCopy(
                {.onCpu = true, .source = bytes.surface, .destination = rows.surface, .firstRow = 15, .rowCount = 6}),
            BlitResult::Ok);
  rows.CopyFrom(bytes, {0, 0, 40, 6}, 0, 15);
  EXPECT_TRUE(rows.buffer.Matches());
}

// A surface without memory is refused before a texel is walked; so is what the processor cannot do.
TEST_P(BlitCpuTest, RefusesWhatItCannotWrite) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 10);
  BlitSurface nowhere = target.surface;
  nowhere.memory = {};
  BlitClearRequest unmapped{.flags = BlitClearFlag::Color, .colorTarget = nowhere, .color = {1, 1, 1, 1}};
  EXPECT_EQ(Library().CpuClear(Engine(), unmapped), BlitResult::Invalid);
  BlitClearRequest predicated{
      .flags = BlitClearFlag::Color | BlitClearFlag::Predicated, .colorTarget = target.surface, .color = {1}};
  EXPECT_EQ(Library().CpuClear(Engine(), predicated), BlitResult::NotSupported);
  BlitCopyRequest mirrored{.flags = BlitCopyFlag::MirrorX, .source = target.surface, .destination = target.surface};
  EXPECT_EQ(Library().CpuCopyImage(Engine(), mirrored), BlitResult::NotSupported);
  BlitRowCopyRequest tooMany{.source = target.surface, .destination = target.surface, .firstRow = 4, .rowCount = 5};
  EXPECT_EQ(Library().CpuCopyRows(Engine(), tooMany), BlitResult::NotSupported);
  EXPECT_TRUE(target.buffer.Matches());
}

}  // namespace
}  // namespace qor::test
