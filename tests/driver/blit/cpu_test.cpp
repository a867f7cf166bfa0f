// The library's CPU entries, which write through mapped memory, against a plain texel model.
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "driver/formats/number_conversion.h"
#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

using enum BlitFormat;
using BlitCpuTest = BlitTest;
// The alias gives these cases a suite name of their own while they run on the shared BlitTest
// fixture unchanged.
QOR_ON_EVERY_CHIP(BlitCpuTest);

// Each clear is mirrored in the surface's model by Pack, and Matches then compares the two. The
// model accumulates, so a later check also covers what the earlier clears left behind.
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
  // SrgbWrite encodes only red, green and blue, so the model converts those three and packs alpha
  // as given: 0.75 * 255 = 191.25, stored as 191.
  for (const BlitRect& rect : rects)
    target.Pack(rect, {LinearToSrgb(color[0]), LinearToSrgb(color[1]), LinearToSrgb(color[2]), color[3]});
  EXPECT_TRUE(target.buffer.Matches());

  // Only the channels of the mask: red and alpha.
  const BlitRect one{5, 12, 9, 20};
  // Bit 0 of the mask is red and bit 3 is alpha. This request has no SrgbWrite, so red becomes 255
  // and alpha 0 with no curve applied.
  BlitClearRequest masked{.flags = BlitClearFlag::Color | BlitClearFlag::OnCpu,
                          .rects = {&one, 1},
                          .colorTarget = target.surface,
                          .color = {1, 1, 1, 0},
                          .writeMask = 0b1001};
  ASSERT_EQ(Client().Clear(masked), BlitResult::Ok);
  for (i32 y = one.y0; y < one.y1; ++y) {
    // Packing under the same mask leaves green and blue as the model already held them, so a clear
    // that rewrote whole elements would not match.
    for (i32 x = one.x0; x < one.x1; ++x) target.info.Pack({1, 1, 1, 0}, 0, target.Element(x, y), 0b1001);
  }
  EXPECT_TRUE(target.buffer.Matches());

  // One request with both aspects serves a format without stencil and one with it. It names no
  // rectangles, so the whole extent is expected to change.
  for (BlitFormat format : {D32Float, D24UnormS8}) {
    SCOPED_TRACE(ToUnderlying(format));
    ModelledSurface depth(Core(), Library(), format, 16, 8, 2);
    BlitClearRequest request{.flags = BlitClearFlag::Depth | BlitClearFlag::Stencil,
                             .depthTarget = depth.surface,
                             .depth = 0.375f,
                             .stencil = 9,
                             .writeMask = kAllChannels};
    ASSERT_EQ(Library().CpuClear(Engine(), request), BlitResult::Ok);
    // For depth formats the second packed value is the stencil.
    depth.Pack(depth.surface.Extent(), {0.375f, 9, 0, 0});
    EXPECT_TRUE(depth.buffer.Matches());
  }
}

// A rectangle beyond the surface writes only the surface, and one beyond the source reads only the source.
// The processor's conversions at their edges, each channel given the same value: normalised codes scale in float and
// round half away from zero, integers truncate, small floats truncate and stop at the largest finite value, NaN gives 0
// or, for small floats, all ones.
TEST_P(BlitCpuTest, ClearsToTheCodesOfThePackRules) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInfinity = std::numeric_limits<float>::infinity();
  // The value goes into all four channels, and the element holds the expected raw bits of the
  // whole texel, in its low bytes.
  struct Case {
    float value;
    u64 element;
  };
  // Some cases sit on rounding boundaries. 0.7f * 255 is just below 178.5, but the float product
  // is 178.5 and rounds to 179; -0.5 * 127 = -63.5 gives -64, which is 0xC0. For R16Float, 65520
  // and 65536 stop at 0x7BFF and only infinity gives 0x7C00, while 0x1.006p0 is 1.5 steps above
  // one and truncates to 0x3C01. The single alpha bit of B5G5R5A1 is set by even 0.0001, whose
  // colour channels become 0.
  const struct {
    BlitFormat format;
    std::vector<Case> cases;
  } kFormats[] = {
      {R8Unorm, {{0.7f, 179}, {0.5f, 128}, {kNaN, 0}, {-0.f, 0}, {1e-40f, 0}, {kInfinity, 255}, {-1, 0}}},
      {R8Snorm, {{-1, 0x81}, {-0.f, 0}, {kNaN, 0}, {0.5f, 0x40}, {-0.5f, 0xC0}, {-kInfinity, 0x81}}},
      {R16Unorm, {{0.5f, 0x8000}, {1e-40f, 0}, {kNaN, 0}}},
      {R16Float,
       {{1.5f * 0x1p-24f, 0x0001},
        {65520, 0x7BFF},
        {65536, 0x7BFF},
        {kInfinity, 0x7C00},
        {-kInfinity, 0xFC00},
        {kNaN, 0x7FFF},
        {-0.f, 0x8000},
        {0x1.006p0f, 0x3C01},
        {1e-40f, 0},
        {-1e-40f, 0x8000}}},
      {R11G11B10Float, {{-1, 0}, {kNaN, 0xFFFFFFFF}, {70000, 0x7BF | 0x7BF << 11 | u64{0x3DF} << 22}, {-0.f, 0}}},
      {R32Float, {{-0.f, 0x80000000}, {1e-40f, std::bit_cast<u32>(1e-40f)}}},
      {B5G6R5Unorm, {{0.5f, 16 | 32 << 5 | 16 << 11}}},
      {B5G5R5A1Unorm, {{0.0001f, 0x8000}, {kNaN, 0}, {-0.f, 0}}},
      {R8G8B8A8Uint, {{3.7f, 0x03030303}, {-200, 0}, {kNaN, 0}, {300, 0xFFFFFFFF}}},
      {R8G8B8A8Sint, {{-200, 0x80808080}, {-3.7f, 0xFDFDFDFD}, {kNaN, 0}}},
  };
  for (const auto& [format, cases] : kFormats) {
    SCOPED_TRACE(ToUnderlying(format));
    // One row with a texel for each case: every clear touches only its own column, so a single
    // comparison at the end checks them all.
    ModelledSurface target(Core(), Library(), format, u32(cases.size()), 1, 21);
    for (u32 column = 0; column < cases.size(); ++column) {
      const float v = cases[column].value;
      const BlitRect rect{i32(column), 0, i32(column) + 1, 1};
      BlitClearRequest request{.flags = BlitClearFlag::Color | BlitClearFlag::OnCpu,
                               .rects = {&rect, 1},
                               .colorTarget = target.surface,
                               .color = {v, v, v, v},
                               .writeMask = kAllChannels};
      ASSERT_EQ(Client().Clear(request), BlitResult::Ok);
      // The expected bits are copied in directly instead of through Pack, so the codes in the
      // table are the reference. Only the element's own size is taken, which on a little-endian
      // machine is the low end of the 64-bit value.
      std::memcpy(target.Element(column, 0), &cases[column].element, target.info.ElementBytes());
    }
    EXPECT_TRUE(target.buffer.Matches());
  }
}

TEST_P(BlitCpuTest, StaysWithinItsSurfaces) {
  ModelledSurface target(Core(), Library(), R32Uint, 40, 21, 11), source(Core(), Library(), R32Uint, 8, 4, 12);
  // Passes all four edges of the 40 x 21 surface, with a negative origin, so both ends of each
  // axis have to be clipped.
  const BlitRect beyond{-5, -3, 50, 30};
  BlitClearRequest clear{.flags = BlitClearFlag::Color,
                         .rects = {&beyond, 1},
                         .colorTarget = target.surface,
                         .color = {3},
                         .writeMask = kAllChannels};
  ASSERT_EQ(Library().CpuClear(Engine(), clear), BlitResult::Ok);
  target.Pack(target.surface.Extent(), {3});
  EXPECT_TRUE(target.buffer.Matches());

  // Both rectangles are 8 x 4, so nothing is scaled, but the source is itself only 8 x 4 and the
  // rectangle leaves it after four columns and two rows.
  const BlitRect from{4, 2, 12, 6}, to{0, 0, 8, 4};
  BlitCopyRequest copy{.source = source.surface,
                       .destination = target.surface,
                       .sourceRects = {&from, 1},
                       .destRects = {&to, 1},
                       .writeMask = kAllChannels};
  ASSERT_EQ(Library().CpuCopyImage(Engine(), copy), BlitResult::Ok);
  // Texels past the source repeat its last column or row instead of being skipped: destination (5,
  // 3) asks for (9, 5) and gets (7, 3). The target outside the rectangle must still hold the 3 of
  // the clear.
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 8; ++x)
      std::memcpy(target.Element(x, y), source.Element(std::min(4 + x, 7u), std::min(2 + y, 3u)), 4);
  }
  EXPECT_TRUE(target.buffer.Matches());
}

// The processor writes a tiled surface where the GPU reads it.
TEST_P(BlitCpuTest, ClearsTiledSurfacesWhereTheGpuReadsThem) {
  ModelledSurface tiled(Core(), Library(), R32Uint, 64, 24, 3), back(Core(), Library(), R32Uint, 64, 24, 4);
  // The same memory is now addressed as tiled, while the model stays linear. The result is
  // therefore judged through a copy into a linear surface.
  tiled.surface.tileIndex = Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  // No edge of the part falls on a multiple of 8, so the clear has to write some of the 8 x 8
  // micro tiles only partly.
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
  // Same order as the clears: the part overwrites the whole.
  back.Pack(whole, {5});
  back.Pack(part, {77});
  EXPECT_TRUE(back.buffer.Matches());
}

TEST_P(BlitCpuTest, CopiesImagesSurfacesAndRows) {
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, 16, 8, 5),
      half(Core(), Library(), R32G32B32A32Float, 8, 4, 6);
  for (u32 y = 0; y < 8; ++y) {
    // Blue holds the product x * y, which tells a mean of four texels from a mean of two diagonal
    // ones; red and green alone would be equal in both.
    for (u32 x = 0; x < 16; ++x) source.info.Pack({float(x), float(y), float(x * y), 1}, 0, source.Element(x, y));
  }
  source.Upload();
  BlitCopyRequest filtered{
      .flags = BlitCopyFlag::Bilinear | BlitCopyFlag::OnCpu, .source = source.surface, .destination = half.surface};
  // The processor takes the mask literally, so this copy must name its channels, whereas the GPU
  // copy of the tiled case leaves the mask out.
  filtered.writeMask = kAllChannels;
  ASSERT_EQ(Client().RunImageCopy(filtered), BlitResult::Ok);
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 8; ++x) {
      const float x0 = float(2 * x), y0 = float(2 * y);
      // At half size each sample falls on the corner shared by four texels and weighs them
      // equally. For (1, 1) these are x 2 to 3 and y 2 to 3: red and green are 2.5 and blue is (4
      // + 6 + 6 + 9) / 4 = 6.25, all exact in float.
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
  // Rows 15 to 20 end exactly at the height of 21, the last range that fits.
  ASSERT_EQ(Client().RunRowCopy(
                {.onCpu = true, .source = bytes.surface, .destination = rows.surface, .firstRow = 15, .rowCount = 6}),
            BlitResult::Ok);
  // The copied rows land at the top of the destination: its row 0 comes from source row 15. Rows
  // from 6 on must keep their contents.
  rows.CopyFrom(bytes, {0, 0, 40, 6}, 0, 15);
  EXPECT_TRUE(rows.buffer.Matches());
}

// A surface without memory is refused before a texel is walked; so is what the processor cannot do.
TEST_P(BlitCpuTest, RefusesWhatItCannotWrite) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 10);
  // Only this copy of the description loses its memory; the later requests still use the real
  // surface.
  BlitSurface nowhere = target.surface;
  nowhere.memory = {};
  BlitClearRequest unmapped{.flags = BlitClearFlag::Color, .colorTarget = nowhere, .color = {1, 1, 1, 1}};
  EXPECT_EQ(Library().CpuClear(Engine(), unmapped), BlitResult::Invalid);
  BlitClearRequest predicated{
      .flags = BlitClearFlag::Color | BlitClearFlag::Predicated, .colorTarget = target.surface, .color = {1}};
  EXPECT_EQ(Library().CpuClear(Engine(), predicated), BlitResult::NotSupported);
  BlitCopyRequest mirrored{.flags = BlitCopyFlag::MirrorX, .source = target.surface, .destination = target.surface};
  EXPECT_EQ(Library().CpuCopyImage(Engine(), mirrored), BlitResult::NotSupported);
  // Each flag is tried alone, so that each must cause the refusal by itself.
  for (BlitCopyFlag flag : {BlitCopyFlag::Dither, BlitCopyFlag::ConvertsSource, BlitCopyFlag::TargetAsSource,
                            BlitCopyFlag::RotatesClipRects, BlitCopyFlag::Option13, BlitCopyFlag::Option14,
                            BlitCopyFlag::ConstantAlpha, BlitCopyFlag::MirrorY, BlitCopyFlag::Blended}) {
    BlitCopyRequest converted{.flags = flag, .source = target.surface, .destination = target.surface};
    EXPECT_EQ(Library().CpuCopyImage(Engine(), converted), BlitResult::NotSupported) << ToUnderlying(flag);
  }
  BlitCopyRequest turned{
      .flags = BlitCopyFlag::RotatedSource, .source = target.surface, .destination = target.surface, .rotation = 1};
  EXPECT_EQ(Library().CpuCopyImage(Engine(), turned), BlitResult::NotSupported);
  // Rows 4 to 8 of a surface with 8 rows: one too many.
  BlitRowCopyRequest tooMany{.source = target.surface, .destination = target.surface, .firstRow = 4, .rowCount = 5};
  EXPECT_EQ(Library().CpuCopyRows(Engine(), tooMany), BlitResult::NotSupported);
  // The model was never changed, so this holds only if none of the refused requests wrote a texel.
  EXPECT_TRUE(target.buffer.Matches());
}

}  // namespace
}  // namespace qor::test
