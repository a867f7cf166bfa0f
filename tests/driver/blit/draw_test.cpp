// The draw and compute paths, run by the software GPU and compared with a plain texel model.
#include <cstring>

#include "driver/blit/hwl/paths.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

using enum BlitFormat;
using BlitDrawTest = BlitTest;
QOR_ON_EVERY_CHIP(BlitDrawTest);

constexpr u32 kSurfaceOffset = 0x1000;  // guard bytes before the surface

// A linear surface in noise, and a model of its bytes.
struct ModelledSurface {
  ModelledSurface(CoreDevice& core, const BlitDevice& library, BlitFormat format, u32 width, u32 height, u32 seed)
      : buffer(core, kSurfaceOffset * 2 + 64 * 64 * 16, seed), info(*library.Formats().Find(format)) {
    constexpr u32 kPitchAlignment = 64;
    surface = {.memory = buffer.Memory() + kSurfaceOffset,
               .width = width,
               .height = height,
               .pitch = (width + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment,
               .alignedHeight = (height + 7) / 8 * 8,
               .sampleCount = 1,
               .format = format,
               .tileIndex = library.Tiling().FindLinearTileIndex()};
  }

  u8* Element(u32 x, u32 y) {
    return &buffer.model[kSurfaceOffset + (u64{y} * surface.pitch + x) * info.ElementBytes()];
  }
  // Of the model's bytes.
  void CopyFrom(ModelledSurface& source, const BlitRect& from, i32 x, i32 y) {
    for (i32 row = 0; row < i32(from.Height()); ++row)
      std::memcpy(Element(x, y + row), source.Element(from.x0, from.y0 + row), from.Width() * info.ElementBytes());
  }
  void Upload() {
    std::memcpy(buffer.allocation->Map(), buffer.model.data(), buffer.model.size());
    buffer.allocation->Unmap();
  }
  void Pack(const BlitRect& rect, const BlitColor& color) {
    for (i32 y = rect.y0; y < rect.y1; ++y) {
      for (i32 x = rect.x0; x < rect.x1; ++x) info.Pack(color, 0, Element(x, y));
    }
  }

  ModelledBuffer buffer;
  const BlitFormatInfo& info;
  BlitSurface surface;
};

TEST_P(BlitDrawTest, ClearsColourTargetsByDrawing) {
  const struct {
    BlitFormat format;
    BlitColor color;
  } kCases[] = {
      {R8G8B8A8Unorm, {0.2f, 1, 0, 0.6f}},
      {R32G32B32A32Float, {1.5f, -2, 0.25f, 8}},
      {R16G16Float, {0.5f, -3}},
      {R8G8B8A8Uint, {7, 200, 0, 255}},
      {R32Float, {-6.5f}},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(ToUnderlying(each.format));
    ModelledSurface target(Core(), Library(), each.format, 40, 21, 3);
    BlitRect rect{3, 2, 37, 19};
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Fill);
    op.flags |= BlitFlag::ClearColor;
    op.clearColor = each.color;
    op.targets = {&target.surface, 1};
    op.destRects = {&rect, 1};
    ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
    target.Pack(rect, each.color);
    EXPECT_TRUE(target.buffer.Matches());
  }
}

// Point-sampled copies move the bits of every format that a shader can read as it is stored.
TEST_P(BlitDrawTest, CopiesRectanglesTexelForTexel) {
  const std::vector<BlitRect> kOne{{5, 1, 25, 11}}, kOneFrom{{10, 3, 30, 13}};
  const std::vector<BlitRect> kTwo{{0, 0, 8, 8}, {20, 12, 36, 20}}, kTwoFrom{{30, 10, 38, 18}, {2, 2, 18, 10}};
  for (BlitFormat format : {R8G8B8A8Unorm, R16G16B16A16Float, R32G32B32A32Uint, R8G8Uint, R16Uint, R32Uint}) {
    for (const auto& [to, from] : {std::pair(kOne, kOneFrom), std::pair(kTwo, kTwoFrom)}) {
      SCOPED_TRACE(::testing::Message() << ToUnderlying(format) << " " << to.size());
      ModelledSurface source(Core(), Library(), format, 40, 21, 5), target(Core(), Library(), format, 40, 21, 6);
      if (format == R16G16B16A16Float) {
        // Noise holds NaNs, whose bits a float path need not keep.
        for (u32 i = 0; i < source.buffer.model.size(); i += 2) source.buffer.model[i + 1] &= 0x3B;
        source.Upload();
      }
      std::vector<BlitRect> destRects = to, sourceRects = from;
      BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
      op.sources = {&source.surface, 1};
      op.targets = {&target.surface, 1};
      op.destRects = destRects;
      op.sourceRects = sourceRects;
      ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
      for (size_t i = 0; i < to.size(); ++i) target.CopyFrom(source, from[i], to[i].x0, to[i].y0);
      EXPECT_TRUE(target.buffer.Matches());
      EXPECT_EQ(op.rectsDone, to.size());
    }
  }
}

// A level of a mip chain: each texel the mean of four, by bilinear filtering at their common corner.
TEST_P(BlitDrawTest, HalvesASurfaceWithBilinearFiltering) {
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, 16, 8, 7),
      target(Core(), Library(), R32G32B32A32Float, 8, 4, 8);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 16; ++x) source.info.Pack({float(x), float(y), float(x * y), 1}, 0, source.Element(x, y));
  }
  source.Upload();
  BlitRect to = target.surface.Extent(), from = source.surface.Extent();
  BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
  op.drawOptions |= BlitDrawOption::Bilinear;
  op.sources = {&source.surface, 1};
  op.targets = {&target.surface, 1};
  op.destRects = {&to, 1};
  op.sourceRects = {&from, 1};
  ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 8; ++x) {
      const float mx = 2 * x + 0.5f, my = 2 * y + 0.5f;
      const float xy = (float(2 * x) * float(2 * y) + float(2 * x + 1) * float(2 * y) +
                        float(2 * x) * float(2 * y + 1) + float(2 * x + 1) * float(2 * y + 1)) /
                       4;
      target.info.Pack({mx, my, xy, 1}, 0, target.Element(x, y));
    }
  }
  EXPECT_TRUE(target.buffer.Matches());
}

// Plain memory goes through the draw path as rows of wide elements, folded into rectangles when it is long; a copy that
// cannot be folded is dispatched between two buffers.
TEST_P(BlitDrawTest, FillsAndCopiesMemoryByDrawing) {
  ModelledBuffer from(Core(), 0x30000, 1), to(Core(), 0x30000, 2);
  u32 value = 0x5A5A0000;
  for (u32 bytes : {4u, 12u, 256u, 0x1000u, 0x20004u}) {
    SCOPED_TRACE(bytes);
    ++value;
    BlitFillRequest fill{.flags = FillFlag::Dwords,
                         .path = BlitPath::Draw,
                         .destination = {to.Memory() + 0x100},
                         .count = bytes / 4,
                         .value = value};
    ASSERT_EQ(Library().FillMemory(Engine(), fill), BlitResult::Ok);
    for (u32 i = 0; i < bytes; i += 4) std::memcpy(&to.model[0x100 + i], &value, 4);
    EXPECT_TRUE(to.Matches());
    BlitMemoryCopyRequest copy{.path = BlitPath::Draw,
                               .destination = {to.Memory() + 0x8000},
                               .source = {from.Memory() + 0x40},
                               .byteCount = bytes};
    ASSERT_EQ(Library().CopyMemory(Engine(), copy), BlitResult::Ok);
    std::memcpy(&to.model[0x8000], &from.model[0x40], bytes);
    EXPECT_TRUE(to.Matches());
  }
}

TEST_P(BlitDrawTest, ClearsAndCopiesByDispatching) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 40, 21, 5),
      target(Core(), Library(), R8G8B8A8Unorm, 40, 21, 6);
  BlitRect whole = target.surface.Extent();
  BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
  clear.path = BlitPath::Compute;
  clear.flags |= BlitFlag::ClearColor;
  clear.clearColor = {0.2f, 0.4f, 0, 1};
  clear.targets = {&target.surface, 1};
  clear.destRects = {&whole, 1};
  ASSERT_EQ(Client().Execute(clear), BlitResult::Ok);
  target.Pack(whole, clear.clearColor);
  EXPECT_TRUE(target.buffer.Matches());

  BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
  copy.path = BlitPath::Compute;
  copy.sources = {&source.surface, 1};
  copy.targets = {&target.surface, 1};
  copy.destRects = {&whole, 1};
  ASSERT_EQ(Client().Execute(copy), BlitResult::Ok);
  target.CopyFrom(source, whole, 0, 0);
  EXPECT_TRUE(target.buffer.Matches());
}

TEST_P(BlitDrawTest, RefusesWhatNoShaderDrawsAndWritesNothing) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 9);
  BlitRect rect = target.surface.Extent();
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  for (BlitKind kind : {BlitKind::Kind20, BlitKind::ConvertPacked, BlitKind::Present}) {
    BlitOperation op = Library().NewOperation(Engine(), kind);
    op.sources = {&target.surface, 1};
    op.targets = {&target.surface, 1};
    op.destRects = {&rect, 1};
    EXPECT_EQ(Library().Execute(op), BlitResult::NotSupported) << ToUnderlying(kind);
  }
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(target.buffer.Matches());
}

}  // namespace
}  // namespace qor::test
