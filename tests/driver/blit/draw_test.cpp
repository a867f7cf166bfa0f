// The draw and compute paths, run by the software GPU and compared with a plain texel model.
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/linear_operations.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/blit/hwl/dither_texture.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/paths.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/blit/hwl/shaders/shader_selection.h"
#include "driver/device/state_tracker.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "host/gpu/tile_tables.h"
#include "tests/driver/blit/blit_fixture.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/packet_decoder.h"

namespace qor::test {
namespace {

using enum BlitFormat;
using BlitDrawTest = BlitTest;
QOR_ON_EVERY_CHIP(BlitDrawTest);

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

TEST(BlitHardwareFormatTest, EncodesFormatsExportsAndClearColours) {
  const BlitFormatTable table(false);
  const auto& f = [&](BlitFormat format) -> const BlitFormatInfo& { return *table.Find(format); };
  EXPECT_EQ(ToColorFormat(BlitFormat(56)), HwColorFormat::Invalid);
  EXPECT_EQ(ToImageFormat(BlitFormat(56)), HwColorFormat(59));
  EXPECT_EQ(GetBlitComponentSwap(f(B8G8R8A8Unorm)), 1u);
  EXPECT_EQ(ChooseExportFormat(f(R16G16B16A16Unorm), false, true), ExportFormat::Unorm16);
  EXPECT_EQ(ChooseExportFormat(f(R16G16B16A16Unorm), true, true), ExportFormat::Abgr32);
  EXPECT_EQ(ChooseExportFormat(f(R8G8B8A8Unorm), false, true), ExportFormat::Float16);
  EXPECT_EQ(ChooseExportFormat(f(R32Float), false, false), ExportFormat::R32);
  const auto bits = [](float x) { return FloatBits(x); };
  EXPECT_EQ(ClassifyFastClearColor(f(R8G8B8A8Unorm), {bits(1), bits(1), bits(1), bits(1)}), FastClearCode::One);
  EXPECT_EQ(ClassifyFastClearColor(f(R8G8B8A8Unorm), {0, 0, 0, bits(1)}), FastClearCode::AlphaOne);
  EXPECT_EQ(ClassifyFastClearColor(f(R8G8B8A8Unorm), {bits(0.5f), 0, 0, bits(1)}), FastClearCode::Other);
  EXPECT_EQ(ClassifyFastClearColor(f(R8G8B8A8Uint), {255, 255, 255, 0}), FastClearCode::ColorOne);
  EXPECT_EQ(ToHardwareArrayMode(BlitTileMode::PagedThick), 9u);
  EXPECT_EQ(ToHardwareArrayMode(BlitTileMode::OldMode15), 15u);
  // Depth 1.0 of a depth-stencil format: both ends of the range clamp to the largest code.
  EXPECT_EQ(EncodeDepthClearValue(1.0f, true), (16383u << 6) << 12);
  EXPECT_EQ(EncodeDepthClearValue(0.0f, false), (0u | 0u << 14) << 4);
}

TEST(BlitShaderSelectionTest, ChoosesTheSlotsOfTheRoles) {
  EXPECT_EQ(ResolveShaderIndex(0, 4, 2), 32u);
  EXPECT_EQ(ResolveShaderIndex(1, 4, 2), 5u);
  EXPECT_EQ(ResolveShaderIndex(0, 16, 8), 37u);
  EXPECT_EQ(ResolveShaderIndex(0, 2, 1), 5u);
}

TEST_P(BlitDrawTest, ChoosesShadersByOperation) {
  BlitSurface source = BlitSurface::Row({}, R8G8B8A8Unorm, 4), volume = source;
  volume.depth = 4;
  BlitRect rect{0, 0, 4, 1};
  BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
  copy.sources = {&source, 1};
  copy.destRects = {&rect, 1};
  EXPECT_EQ(GetPixelShaderIndex(copy), 2u);
  EXPECT_EQ(GetVertexShaderKind(copy, 1), kOneRectangle);
  copy.rotation = 1;
  EXPECT_EQ(GetVertexShaderKind(copy, 1), kRectanglesWithSources);
  copy.sources = {&volume, 1};
  EXPECT_EQ(GetPixelShaderIndex(copy), 17u);
  // The conversions of video give the packed and two-plane formats their programs, and read every other source as
  // planes.
  BlitSurface packed = BlitSurface::Row({}, PackedYuyv, 4), planes = BlitSurface::Row({}, ThreePlanes, 4);
  for (const auto& [kind, ofPacked, ofPlanes] :
       {std::tuple{BlitKind::ConvertPacked, 28u, 27u}, std::tuple{BlitKind::CopyFromVideo, 26u, 25u}}) {
    BlitOperation conversion = Library().NewOperation(Engine(), kind);
    conversion.sources = {&packed, 1};
    EXPECT_EQ(GetPixelShaderIndex(conversion), ofPacked);
    for (BlitSurface* other : {&planes, &source}) {
      conversion.sources = {other, 1};
      EXPECT_EQ(GetPixelShaderIndex(conversion), ofPlanes);
    }
  }
  // A copy that converts into its target's format or from its source's has a program of its own.
  for (const auto& [flag, shader] : {std::pair{BlitFlag::TargetAsSource, 21u}, {BlitFlag::ConvertsSource, 22u}}) {
    BlitOperation converting = Library().NewOperation(Engine(), BlitKind::Copy);
    converting.sources = {&source, 1};
    converting.flags |= flag;
    EXPECT_EQ(GetPixelShaderIndex(converting), shader);
  }
  // A kind-7 operation takes its program by whether it reads two planes, and then by its option.
  BlitOperation planes7 = Library().NewOperation(Engine(), BlitKind::Kind7);
  planes7.sources = {&source, 1};
  EXPECT_EQ(GetPixelShaderIndex(planes7), 18u);
  planes7.flags |= BlitFlag::TwoPlaneSource;
  EXPECT_EQ(GetPixelShaderIndex(planes7), 19u);
  planes7.flags |= BlitFlag::Kind7Option;
  EXPECT_EQ(GetPixelShaderIndex(planes7), 20u);
  BlitOperation never = Library().NewOperation(Engine(), BlitKind::Kind20);
  EXPECT_EQ(GetVertexShaderKind(never), kNoVertexShader);
  EXPECT_EQ(GetPixelShaderIndex(never), kNoPixelShader);
  const BlitShader* shader = nullptr;
  EXPECT_EQ(Library().Shaders().GetPixelShader(kNoPixelShader, shader), BlitResult::NotSupported);
  EXPECT_EQ(Library().Shaders().GetComputeShader(10, shader), BlitResult::NotSupported);
  EXPECT_EQ(shader, nullptr);
}

// Every slot that has a program compiles on every chip; the others answer "not supported". The slots without one are
// those whose work is left unsaid, or needs a conversion function or a colour model that the system lacks.
TEST_P(BlitDrawTest, CompilesEveryProgram) {
  BlitShaderRegistry& registry = Library().Shaders();
  const struct {
    BlitShaderStage stage;
    u32 slots;
    BlitResult (BlitShaderRegistry::*get)(u32, const BlitShader*&);
    std::set<u32> withPrograms;
  } kStages[] = {{BlitShaderStage::Vertex, kBlitVertexShaders, &BlitShaderRegistry::GetVertexShader, {0, 1, 2, 3}},
                 {BlitShaderStage::Pixel,
                  kBlitPixelShaders,
                  &BlitShaderRegistry::GetPixelShader,
                  {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 23,
                   24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41}},
                 {BlitShaderStage::Compute,
                  kBlitComputeShaders,
                  &BlitShaderRegistry::GetComputeShader,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}}};
  for (const auto& stage : kStages) {
    for (u32 slot = 0; slot < stage.slots; ++slot) {
      const BlitShader* shader = nullptr;
      const bool has = BlitShaderRegistry::ProgramOf(stage.stage, slot).has_value();
      EXPECT_EQ(has, stage.withPrograms.contains(slot)) << ToUnderlying(stage.stage) << " " << slot;
      EXPECT_EQ((registry.*stage.get)(slot, shader), has ? BlitResult::Ok : BlitResult::NotSupported)
          << ToUnderlying(stage.stage) << " " << slot;
      EXPECT_EQ(shader != nullptr, has);
      if (shader) {
        EXPECT_EQ(shader->Memory().address % 256, 0u);
      }
    }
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

// A point-sampled copy of one rectangle makes a level of a mip chain from the level before it, reading a row, a plane
// or a volume as such. Along each dimension a texel covers two source texels of an even size, one of a single texel,
// and three of an odd size 2n + 1, weighed (n - i, n, i + 1) / (2n + 1).
TEST_P(BlitDrawTest, APointSampledCopyMakesTheNextMipLevel) {
  const struct {
    std::array<u32, 3> from, to;
    u32 slice = 0;  // of the target
    bool integerSlice = false;
  } kCases[] = {
      {{7, 1, 1}, {3, 1, 1}}, {{5, 4, 1}, {2, 2, 1}},    {{4, 5, 1}, {2, 2, 1}},
      {{4, 4, 3}, {2, 2, 1}}, {{4, 4, 5}, {2, 2, 2}, 1}, {{4, 4, 5}, {2, 2, 2}, 1, true},
  };
  // The texels of one axis under destination texel i, with their weights.
  const auto footprint = [](u32 size, u32 i) -> std::vector<std::pair<u32, double>> {
    if (size < 2) return {{i, 1.0}};
    if (size % 2 == 0) return {{2 * i, 0.5}, {2 * i + 1, 0.5}};
    const double n = size / 2;
    return {{2 * i, (n - i) / size}, {2 * i + 1, n / size}, {2 * i + 2, (i + 1.0) / size}};
  };
  // Multiples of 4 over 255: the even footprints' means are codes, and the odd ones' never lie halfway between two.
  const auto code = [](u32 x, u32 y, u32 z, u32 channel) { return 4 * ((7 * x + 13 * y + 5 * z + 3 * channel) % 60); };
  for (const auto& [from, to, slice, integerSlice] : kCases) {
    SCOPED_TRACE(::testing::Message() << from[0] << "x" << from[1] << "x" << from[2] << " into slice " << slice);
    ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, from[0], from[1], 3),
        target(Core(), Library(), R8G8B8A8Unorm, to[0], to[1], 4);
    source.surface.depth = from[2];
    if (from[2] > 1) source.surface.alignedHeight = from[1];
    target.surface.depth = to[2];
    target.surface.sliceOffset = slice;
    target.surface.flags.Set(BlitSurfaceFlag::IntegerSlice, integerSlice);
    if (to[2] > 1) target.surface.alignedHeight = to[1];
    for (u32 z = 0; z < from[2]; ++z) {
      for (u32 y = 0; y < from[1]; ++y) {
        for (u32 x = 0; x < from[0]; ++x) {
          u8* texel = source.Element(x, y + z * source.surface.alignedHeight);
          for (u32 channel = 0; channel < 4; ++channel) texel[channel] = u8(code(x, y, z, channel));
        }
      }
    }
    source.Upload();
    for (u32 y = 0; y < to[1]; ++y) {
      for (u32 x = 0; x < to[0]; ++x) {
        BlitColor mean{};
        for (const auto& [sx, wx] : footprint(from[0], x)) {
          for (const auto& [sy, wy] : footprint(from[1], y)) {
            for (const auto& [sz, wz] : footprint(from[2], slice)) {
              for (u32 channel = 0; channel < 4; ++channel)
                mean[channel] += float(wx * wy * wz * code(sx, sy, sz, channel) / 255);
            }
          }
        }
        target.info.Pack(mean, 0, target.Element(x, y + slice * target.surface.alignedHeight));
      }
    }
    const BlitRect whole = source.surface.Extent(), half = target.surface.Extent();
    BlitCopyRequest copy{.flags = BlitCopyFlag::PointSampledOnce,
                         .source = source.surface,
                         .destination = target.surface,
                         .sourceRects = {&whole, 1},
                         .destRects = {&half, 1}};
    ASSERT_EQ(Library().CopyImage(Engine(), copy), BlitResult::Ok);
    EXPECT_TRUE(target.buffer.Matches());
  }
}

// The ordered dither lights its 256 texels in the order of the recursion that places each level's quadrants at +0,
// +2, +3 and +1; a dithered copy adds the texel under each source texel to its colour, repeating every 16 texels, and
// makes the texture once for its engine. A dispatch adds no dither, so it refuses a dithered copy.
TEST_P(BlitDrawTest, ADitheredCopyAddsTheOrderedDither) {
  constexpr u32 kFirstRow[] = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
  std::set<u32> ranks;
  for (u32 y = 0; y < kDitherSide; ++y) {
    for (u32 x = 0; x < kDitherSide; ++x) ranks.insert(DitherRank(x, y));
  }
  EXPECT_EQ(ranks.size(), 256u);
  EXPECT_EQ(*ranks.rbegin(), 255u);
  for (u32 x = 0; x < kDitherSide; ++x) EXPECT_EQ(DitherRank(x, 0), kFirstRow[x]) << x;
  EXPECT_EQ(DitherRank(0, 1), 192u);
  EXPECT_EQ(DitherRank(1, 1), 64u);
  EXPECT_EQ(DitherOffset(0, 0), float(-0.495 * 0.03125));

  constexpr u32 kSide = 32;
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, kSide, kSide, 1),
      target(Core(), Library(), R32G32B32A32Float, kSide, kSide, 2);
  for (u32 y = 0; y < kSide; ++y) {
    for (u32 x = 0; x < kSide; ++x)
      source.info.Pack({float(x) / 64, float(y) / 64, 0.5f, 0.25f}, 0, source.Element(x, y));
  }
  source.Upload();
  BlitRect rect = target.surface.Extent();
  GpuAllocation* texture = nullptr;
  for (u32 run = 0; run < 2; ++run) {
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
    op.flags |= BlitFlag::Dither;
    op.sources = {&source.surface, 1};
    op.targets = {&target.surface, 1};
    op.destRects = {&rect, 1};
    op.sourceRects = {&rect, 1};
    ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
    ASSERT_NE(Engine().ditherSurface.memory.allocation, nullptr);
    if (run == 0) texture = Engine().ditherSurface.memory.allocation;
    EXPECT_EQ(Engine().ditherSurface.memory.allocation, texture);
  }
  for (u32 y = 0; y < kSide; ++y) {
    for (u32 x = 0; x < kSide; ++x) {
      const float dither = DitherOffset(x, y);
      target.info.Pack({float(x) / 64 + dither, float(y) / 64 + dither, 0.5f + dither, 0.25f}, 0, target.Element(x, y));
    }
  }
  EXPECT_TRUE(target.buffer.Matches());

  BlitOperation dispatched = Library().NewOperation(Engine(), BlitKind::Copy);
  dispatched.flags |= BlitFlag::Dither;
  dispatched.flags |= BlitFlag::NeedsCompute;
  dispatched.sources = {&source.surface, 1};
  dispatched.targets = {&target.surface, 1};
  dispatched.destRects = {&rect, 1};
  dispatched.sourceRects = {&rect, 1};
  EXPECT_EQ(Library().Execute(dispatched), BlitResult::NotSupported);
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

// An operation of several rectangles of one row goes to a dispatch as it stands: moving the first rectangle's left
// edge into the row's address would move the others with it. The dispatch binds a row through a buffer, which the
// colour clear and the plain copy do not read, so both are refused whole for the caller to make another way, and
// nothing is written.
TEST_P(BlitDrawTest, SeveralRectanglesOfARowAreRefusedWhole) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 64, 1, 7),
      target(Core(), Library(), R8G8B8A8Unorm, 64, 1, 8);
  for (ModelledSurface* row : {&source, &target})
    row->surface = BlitSurface::Row(row->surface.memory, R8G8B8A8Unorm, 64);
  const BlitSurface before = target.surface;
  std::array<BlitRect, 3> to = {{{2, 0, 6, 1}, {10, 0, 13, 1}, {40, 0, 64, 1}}};
  std::array<BlitRect, 3> from = {{{0, 0, 4, 1}, {20, 0, 23, 1}, {30, 0, 54, 1}}};
  BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
  clear.flags |= BlitFlag::ClearColor;
  clear.clearColor = {0.2f, 0.4f, 0.6f, 1};
  clear.targets = {&target.surface, 1};
  clear.destRects = to;
  ASSERT_TRUE(IsLinearRowOperation(clear));
  EXPECT_EQ(Library().Execute(clear), BlitResult::NotSupported);
  EXPECT_EQ(clear.path, BlitPath::Compute);
  EXPECT_EQ(clear.remaining, 6u + 13u + 64u) << "each rectangle's right edge times its bottom";
  BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
  copy.sources = {&source.surface, 1};
  copy.targets = {&target.surface, 1};
  copy.destRects = to;
  copy.sourceRects = from;
  EXPECT_EQ(Library().Execute(copy), BlitResult::NotSupported);
  EXPECT_EQ(target.surface.memory.address, before.memory.address);
  EXPECT_EQ(to[0].x0, 2);
  EXPECT_EQ(from[0].x0, 0);
  EXPECT_TRUE(target.buffer.Matches());
}

// A dispatch's clear writes its rectangle alone, wherever the rectangle starts and whether or not its edges fall on
// whole thread groups.
TEST_P(BlitDrawTest, ClearsAndCopiesByDispatching) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 40, 21, 5),
      target(Core(), Library(), R8G8B8A8Unorm, 40, 21, 6);
  BlitRect whole = target.surface.Extent();
  const struct {
    BlitRect rect;
    BlitColor color;
  } kClears[] = {
      {whole, {0.2f, 0.4f, 0, 1}},
      {{3, 2, 37, 19}, {1, 0, 0.6f, 0.2f}},
      {{33, 14, 40, 21}, {0, 1, 1, 0}},
      {{8, 8, 9, 9}, {1, 1, 1, 1}},
  };
  for (auto [rect, color] : kClears) {
    SCOPED_TRACE(testing::Message() << "(" << rect.x0 << ", " << rect.y0 << ")-(" << rect.x1 << ", " << rect.y1 << ")");
    BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
    clear.flags |= BlitFlag::NeedsCompute;
    clear.flags |= BlitFlag::ClearColor;
    clear.clearColor = color;
    clear.targets = {&target.surface, 1};
    clear.destRects = {&rect, 1};
    ASSERT_EQ(Client().Execute(clear), BlitResult::Ok);
    target.Pack(rect, color);
    EXPECT_TRUE(target.buffer.Matches());
  }

  BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
  copy.flags |= BlitFlag::NeedsCompute;
  copy.sources = {&source.surface, 1};
  copy.targets = {&target.surface, 1};
  copy.destRects = {&whole, 1};
  ASSERT_EQ(Client().Execute(copy), BlitResult::Ok);
  target.CopyFrom(source, whole, 0, 0);
  EXPECT_TRUE(target.buffer.Matches());
}

// A dispatch covers the first destination rectangle in whole groups of its program's threads, eight by eight for
// these. A copy between two rows of plain memory takes the program between buffers, and the rectangle's right edge
// times its bottom counts as done of what remains.
TEST_P(BlitDrawTest, ADispatchCoversItsRectangleInWholeGroups) {
  constexpr u32 kDispatchDirect = 0x15, kBetweenBuffers = 4, kRemaining = 500;
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 100, 37, 5),
      target(Core(), Library(), R8G8B8A8Unorm, 100, 37, 6), from(Core(), Library(), R8G8B8A8Unorm, 300, 1, 7),
      to(Core(), Library(), R8G8B8A8Unorm, 300, 1, 8);
  for (ModelledSurface* row : {&from, &to}) row->surface = BlitSurface::Row(row->surface.memory, R8G8B8A8Unorm, 300);
  const struct {
    const char* what;
    BlitKind kind;
    ModelledSurface &source, &target;
    BlitRect rect;
    std::array<u32, 3> groups;
    u32 remaining;
  } kCases[] = {
      {"a clear of 100 x 37", BlitKind::Fill, source, target, {0, 0, 100, 37}, {13, 5, 1}, kRemaining},
      {"a clear off the corner", BlitKind::Fill, source, target, {3, 2, 37, 19}, {5, 3, 1}, kRemaining},
      {"a copy of whole groups", BlitKind::Copy, source, target, {0, 0, 16, 8}, {2, 1, 1}, kRemaining},
      {"a copy of 100 x 37", BlitKind::Copy, source, target, {0, 0, 100, 37}, {13, 5, 1}, kRemaining},
      {"a copy between rows", BlitKind::Copy, from, to, {20, 0, 120, 1}, {13, 1, 1}, kRemaining - 120},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.what);
    BlitRect rect = each.rect;
    BlitOperation op = Library().NewOperation(Engine(), each.kind);
    op.targets = {&each.target.surface, 1};
    op.destRects = {&rect, 1};
    op.remaining = kRemaining;
    const bool rows = &each.target == &to;
    if (!rows) op.flags |= BlitFlag::NeedsCompute;
    if (each.kind == BlitKind::Fill) {
      op.flags |= BlitFlag::ClearColor;
      op.clearColor = {0.2f, 0.4f, 0.6f, 1};
    } else {
      op.sources = {&each.source.surface, 1};
      op.sourceRects = {&rect, 1};
      op.drawOptions.Set(BlitDrawOption::BufferImageCopy, rows);
    }
    const u32* start = Core().Stream(EngineType::Main)->WritePointer();
    ASSERT_EQ(ExecuteComputeOperation(op), BlitResult::Ok);
    const std::span<const u32> written{start, Core().Stream(EngineType::Main)->WritePointer()};
    std::vector<std::array<u32, 3>> dispatches;
    for (const Packet& packet : DecodePackets(written)) {
      if (packet.opcode == kDispatchDirect) dispatches.push_back({packet.body[0], packet.body[1], packet.body[2]});
    }
    EXPECT_EQ(dispatches, std::vector{each.groups});
    EXPECT_EQ(op.rectsDone, 1u);
    EXPECT_EQ(op.remaining, each.remaining);
    if (rows) {
      EXPECT_EQ(GetComputeShaderIndex(op), kBetweenBuffers);
    }
    if (each.kind == BlitKind::Fill) {
      each.target.Pack(rect, op.clearColor);
    } else {
      each.target.CopyFrom(each.source, rect, rect.x0, rect.y0);
    }
    EXPECT_TRUE(each.target.buffer.Matches());
  }
}

// Plain memory of several rows has no tile-mode entry, so no image descriptor names it, and only the buffer-image copy
// binds it through a buffer: the clear and the plain copy of a dispatch refuse it, on either side, and write nothing.
TEST_P(BlitDrawTest, ADispatchRefusesPlainMemoryOfSeveralRowsAsAnImage) {
  ModelledSurface image(Core(), Library(), R8G8B8A8Unorm, 40, 21, 5),
      plain(Core(), Library(), R8G8B8A8Unorm, 40, 21, 6);
  plain.surface.tileIndex = kLinearTileIndex;
  BlitRect rect{3, 2, 37, 19};
  BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
  clear.flags |= BlitFlag::NeedsCompute;
  clear.flags |= BlitFlag::ClearColor;
  clear.clearColor = {1, 0, 0.6f, 0.2f};
  clear.targets = {&plain.surface, 1};
  clear.destRects = {&rect, 1};
  EXPECT_EQ(Client().Execute(clear), BlitResult::NotSupported);
  for (auto [source, target] : {std::pair(&image, &plain), std::pair(&plain, &image)}) {
    BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
    copy.flags |= BlitFlag::NeedsCompute;
    copy.sources = {&source->surface, 1};
    copy.targets = {&target->surface, 1};
    copy.destRects = {&rect, 1};
    copy.sourceRects = {&rect, 1};
    EXPECT_EQ(Client().Execute(copy), BlitResult::NotSupported);
  }
  EXPECT_TRUE(plain.buffer.Matches());
  EXPECT_TRUE(image.buffer.Matches());
}

// A dispatch refused before it starts still ends with the compute-idle event and the cache flush that the work after
// it waits on, unless the operation asks to end without them.
TEST_P(BlitDrawTest, ARefusedDispatchStillEndsWithItsSyncUnlessSkipped) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 8, 8, 1);
  BlitRect rect = target.surface.Extent();
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
    clear.flags |= BlitFlag::NeedsCompute;
    clear.flags |= BlitFlag::ClearColor;
    clear.flags.Set(BlitFlag::SkipEndSync, skip);
    clear.targets = {&target.surface, 1};
    clear.destRects = {&rect, 1};
    std::array<u32, 16> window{};
    Library().SetCommandWindow(window);
    const BlitResult result = ExecuteComputeOperation(clear);
    Library().SetCommandWindow(std::nullopt);
    EXPECT_EQ(result, BlitResult::WindowTooSmall);
    if (skip) {
      EXPECT_EQ(window, decltype(window){});
    } else {
      EXPECT_EQ(window[0], 0xC0004600u);  // the event, compute idle
      EXPECT_EQ(window[1], 0x407u);
      // The texture caches over all memory; a chip with write-back caches writes the second level back as well.
      constexpr u32 kInExecutor = 1u << 31, kTextureCaches = 0xC00000, kWriteBack = 0x40000;
      EXPECT_NE(window[2], 0u);
      EXPECT_EQ(window[3], kInExecutor | kTextureCaches | (Library().Chip().isNewest ? kWriteBack : 0));
      EXPECT_EQ(window[4], 0xFFFFFFFFu);
    }
    EXPECT_EQ(clear.rectsDone, 0u);
  }
}

// Without rectangles a dispatch has nothing to cover: it answers at once, before its checks, and writes nothing.
TEST_P(BlitDrawTest, ADispatchWithoutRectanglesWritesNothing) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 8, 8, 1);
  BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
  clear.flags |= BlitFlag::NeedsCompute;
  clear.flags |= BlitFlag::ClearColor;
  clear.targets = {&target.surface, 1};
  const u32* start = Core().Stream(EngineType::Main)->WritePointer();
  EXPECT_EQ(ExecuteComputeOperation(clear), BlitResult::Ok);
  EXPECT_EQ(Core().Stream(EngineType::Main)->WritePointer(), start);
  EXPECT_EQ(clear.rectsDone, 0u);
  EXPECT_TRUE(target.buffer.Matches());
}

// Source plus target, by blending with factors of one.
TEST_P(BlitDrawTest, BlendsACopyIntoItsTarget) {
  constexpr u32 kOne = 1;
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, 16, 8, 1),
      target(Core(), Library(), R32G32B32A32Float, 16, 8, 2);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 16; ++x) {
      source.info.Pack({float(x), 1, 0.5f, 2}, 0, source.Element(x, y));
      target.info.Pack({float(y), 2, 0.25f, 1}, 0, target.Element(x, y));
    }
  }
  source.Upload();
  target.Upload();
  BlitRect whole = source.surface.Extent();
  BlitOperation op = Library().NewOperation(Engine(), BlitKind::CopyBlended);
  op.blendFactors = {kOne, kOne};
  op.sources = {&source.surface, 1};
  op.targets = {&target.surface, 1};
  op.destRects = {&whole, 1};
  op.sourceRects = {&whole, 1};
  ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 16; ++x) target.info.Pack({float(x + y), 3, 0.75f, 3}, 0, target.Element(x, y));
  }
  EXPECT_TRUE(target.buffer.Matches());
}

// Between an image and memory of a pitch of its own, by dispatching.
TEST_P(BlitDrawTest, CopiesBetweenImagesAndBuffersByDispatching) {
  ModelledSurface image(Core(), Library(), R8G8B8A8Unorm, 40, 21, 1), row(Core(), Library(), R8G8B8A8Unorm, 40, 21, 2),
      back(Core(), Library(), R8G8B8A8Unorm, 40, 21, 3);
  row.surface.tileIndex = back.surface.tileIndex = kLinearTileIndex;  // plain memory of the same pitch
  BlitRect from{3, 2, 30, 17};
  for (auto [source, target] : {std::pair(&image, &row), std::pair(&row, &back)}) {
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
    op.flags |= BlitFlag::NeedsCompute;
    op.drawOptions |= BlitDrawOption::BufferImageCopy;
    op.sources = {&source->surface, 1};
    op.targets = {&target->surface, 1};
    op.destRects = {&from, 1};
    op.sourceRects = {&from, 1};
    ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
  }
  row.CopyFrom(image, from, from.x0, from.y0);
  back.CopyFrom(image, from, from.x0, from.y0);
  EXPECT_TRUE(row.buffer.Matches());
  EXPECT_TRUE(back.buffer.Matches());
}

// On the newest chips a packed texel comes out of an image into plain memory bit for bit, packed again into one
// integer by its channels' masks and offsets. The earlier chips have no buffer view of these formats, and refuse;
// no chip reads the 3-3-2 layouts as an image.
TEST_P(BlitDrawTest, CopiesPackedFormatsIntoPlainMemoryBitForBit) {
  for (BlitFormat format : {B5G6R5Unorm, A1R5G5B5Unorm, A1B5G5R5Uint, R4G4B4A4Uint, A4B4G4R4Unorm, B5G5R5A1Unorm,
                            R5G6B5Uint, B2G3R3Unorm, B2G3R3Uint, R4A4Unorm, R4A4Uint}) {
    SCOPED_TRACE(ToUnderlying(format));
    ModelledSurface image(Core(), Library(), format, 40, 21, 1), row(Core(), Library(), format, 40, 21, 2);
    row.surface.tileIndex = kLinearTileIndex;
    BlitRect from{3, 2, 30, 17};
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
    op.flags |= BlitFlag::NeedsCompute;
    op.drawOptions |= BlitDrawOption::BufferImageCopy;
    op.sources = {&image.surface, 1};
    op.targets = {&row.surface, 1};
    op.destRects = {&from, 1};
    op.sourceRects = {&from, 1};
    if (!Library().Chip().isNewest || IsOneOf(format, B2G3R3Unorm, B2G3R3Uint)) {
      EXPECT_EQ(Client().Execute(op), BlitResult::NotSupported);
    } else {
      ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
      row.CopyFrom(image, from, from.x0, from.y0);
    }
    EXPECT_TRUE(row.buffer.Matches());
  }
}

// The presentation blit checks the sizes against the video layout before anything runs; what passes reaches the
// draw, which has no program for it and writes nothing.
TEST_P(BlitDrawTest, ARotatedBlitChecksItsSizesAgainstTheVideoLayout) {
  constexpr u32 kPlain = 9, kTripleWidth = 6;  // layouts of width multiplier 1 and 3
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface same(Core(), Library(), R8G8B8A8Unorm, 16, 8, 2), turned(Core(), Library(), R8G8B8A8Unorm, 8, 16, 3);
  ModelledSurface tripled(Core(), Library(), R8G8B8A8Unorm, 48, 8, 4);
  using enum RotatedBlitFlag;
  const struct {
    Flags<RotatedBlitFlag> flags;
    const ModelledSurface& destination;
    u32 layout, rotation;
    BlitResult expected;
  } kCases[] = {
      {{}, same, 99, 0, BlitResult::Invalid},            // no such layout
      {{}, same, 0, 4, BlitResult::Invalid},             // no such rotation
      {{}, turned, 0, 0, BlitResult::Invalid},           // the width must match unturned
      {{}, same, 0, 1, BlitResult::Invalid},             // and the height turned
      {SameSize, turned, 0, 1, BlitResult::Invalid},     // the same size as the source
      {Flag3 | Flag5, same, 0, 0, BlitResult::Invalid},  // two options that exclude each other
      {{}, same, kTripleWidth, 0, BlitResult::Invalid},  // the layout's multiplier counts
      {{}, tripled, kTripleWidth, 0, BlitResult::NotSupported},
      {{}, turned, kPlain, 3, BlitResult::NotSupported},
      {SameSize | Flag3, same, kPlain, 2, BlitResult::NotSupported},
  };
  for (const auto& each : kCases) {
    const BlitRotatedBlitRequest request{.flags = each.flags,
                                         .source = source.surface,
                                         .destination = each.destination.surface,
                                         .videoLayout = each.layout,
                                         .rotation = each.rotation};
    EXPECT_EQ(Library().RotatedBlit(Engine(), request), each.expected) << each.layout << " " << each.rotation;
  }
  EXPECT_TRUE(same.buffer.Matches() && turned.buffer.Matches() && tripled.buffer.Matches());
}

TEST(BlitMirroredCoords, GiveOffsetsThenScalesWithEachAxisMirroredAlone) {
  const BlitRect rect{4, 2, 12, 8};  // of a 16 x 8 image: u 0.25 to 0.75, v 0.25 to 1
  EXPECT_EQ(ComputeMirroredCoords(rect, 16, 8, false, false), (std::array{-0.75f, -1.0f, -0.5f, -0.75f}));
  EXPECT_EQ(ComputeMirroredCoords(rect, 16, 8, true, false), (std::array{1.75f, -1.0f, 1.5f, -0.75f}));
  EXPECT_EQ(ComputeMirroredCoords(rect, 16, 8, false, true), (std::array{-0.75f, 2.0f, -0.5f, 1.75f}));
}

TEST_P(BlitDrawTest, RefusesWhatNoShaderDrawsAndWritesNothing) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 9);
  BlitRect rect = target.surface.Extent();
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  for (BlitKind kind : {BlitKind::Kind20, BlitKind::Present}) {
    BlitOperation op = Library().NewOperation(Engine(), kind);
    op.sources = {&target.surface, 1};
    op.targets = {&target.surface, 1};
    op.destRects = {&rect, 1};
    EXPECT_EQ(Library().Execute(op), BlitResult::NotSupported) << ToUnderlying(kind);
  }
  // Nor is a copy that converts formats drawn: the library has no conversion words for its constants.
  for (BlitFlag flag : {BlitFlag::TargetAsSource, BlitFlag::ConvertsSource}) {
    BlitSurface source = target.surface;
    BlitOperation copy = Library().NewOperation(Engine(), BlitKind::Copy);
    copy.sources = {&source, 1};
    copy.targets = {&target.surface, 1};
    copy.destRects = {&rect, 1};
    copy.flags |= flag;
    EXPECT_EQ(Library().Execute(copy), BlitResult::NotSupported);
  }
  // A draw reads no condition.
  BlitOperation conditional = Library().NewOperation(Engine(), BlitKind::Copy);
  conditional.flags |= BlitFlag::Conditional;
  conditional.sources = {&target.surface, 1};
  conditional.targets = {&target.surface, 1};
  conditional.destRects = {&rect, 1};
  EXPECT_EQ(Library().Execute(conditional), BlitResult::NotSupported);
  // A compressed depth target over the metadata of the multisampled colour target it copies is refused.
  BlitSurface color = target.surface, depth = target.surface;
  color.sampleCount = 4;
  color.flags = BlitSurfaceFlag::FragmentsCompressed;
  color.clearMetadata.memory = color.compressionMetadata.memory = target.surface.memory;
  Library().Tiling().AssignTileIndex(color, BlitTileMode::Thin2D);
  depth.format = D32Float;
  depth.flags = BlitSurfaceFlag::DepthCompressed;
  depth.clearMetadata.memory = color.clearMetadata.memory;
  BlitOperation aspects = Library().NewOperation(Engine(), BlitKind::CopyAspects);
  aspects.sampleCount = 4;
  aspects.targets = {&color, 1};
  aspects.depthTarget = &depth;
  aspects.destRects = {&rect, 1};
  EXPECT_EQ(Library().Execute(aspects), BlitResult::Invalid);
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(target.buffer.Matches());
}

// A plane copy into a depth-tiled target draws each plane as a colour surface. The stencil of a later chip's
// two-dimensional tiling is not drawn: asked for alone, the copy is the caller's to make another way, and nothing is
// counted as done. A target without a tile index takes the colour tiling of its own array mode.
TEST_P(BlitDrawTest, APlaneCopyDrawsOnlyThePlanesItCan) {
  if (!Library().Chip().isLater) GTEST_SKIP() << "the earlier chips draw both planes";
  ModelledSurface depth(Core(), Library(), D32FloatS8, 16, 8, 2);
  BlitSurface target = depth.surface;
  target.tileIndex = kNoTileIndex;
  target.tileMode = BlitTileMode::Thin2D;
  target.microClass = MicroTileClass::Thin;
  target.stencil = depth.surface.memory;
  BlitRect rect = target.Extent();
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  BlitOperation stencil = Library().NewOperation(Engine(), BlitKind::CopyAspects);
  stencil.targets = {&target, 1};
  stencil.destRects = {&rect, 1};
  stencil.clearMask = kStencilAspect;
  EXPECT_EQ(Library().Execute(stencil), BlitResult::NotSupported);
  EXPECT_EQ(stencil.rectsDone, 0u);
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);

  for (BlitTileMode mode : {BlitTileMode::Thin1D, BlitTileMode::Thin2D}) {
    BlitSurface plane = target;
    plane.tileMode = mode;
    const i32 colourTiling = Library().Tiling().FindThinTileIndex(Library().Tiling().EntryOf(plane).arrayMode);
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::CopyAspects);
    op.targets = {&plane, 1};
    op.destRects = {&rect, 1};
    op.clearMask = kDepthAspect;
    ASSERT_EQ(PrepareOperation(op), BlitResult::Ok);
    EXPECT_EQ(op.Target().tileIndex, colourTiling) << ToUnderlying(mode);
    EXPECT_EQ(op.Target().format, D32Float);
  }
}

// A depth target whose hierarchical depth keeps its zones needs both of its block-size words; other flags and sizes
// leave the target alone.
TEST_P(BlitDrawTest, ADepthTargetWhoseZonesAreKeptNeedsBothBlockSizes) {
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2), hierDepth(Core(), Library(), R32Uint, 16, 8, 3);
  ASSERT_TRUE(Library().Tiling().HasEntry(
      Library().Tiling().AssignTileIndex(depth.surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
  depth.surface.clearMetadata.memory = hierDepth.surface.memory;
  BlitRect whole = depth.surface.Extent();
  const struct {
    Flags<BlitMetadataFlag> flags;
    std::array<u32, 2> blockSize;
    u32 size;
    BlitResult result;
  } kCases[] = {
      {BlitMetadataFlag::ZonesKept, {8, 0}, 4096, BlitResult::Invalid},
      {BlitMetadataFlag::ZonesKept, {0, 8}, 4096, BlitResult::Invalid},
      {BlitMetadataFlag::ZonesKept, {8, 8}, 4096, BlitResult::Ok},
      {{}, {0, 0}, 4096, BlitResult::Ok},
      {BlitMetadataFlag::NoBufferClear, {8, 8}, 0, BlitResult::Ok},
  };
  for (const auto& each : kCases) {
    depth.surface.clearMetadata.flags = each.flags | BlitMetadataFlag::Present;
    depth.surface.clearMetadata.blockSize = each.blockSize;
    depth.surface.clearMetadata.size = each.size;
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Fill);
    op.flags |= BlitFlag::FastDepthClear;
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    EXPECT_EQ(Client().Execute(op), each.result) << each.flags.Bits() << " " << each.blockSize[0] << each.blockSize[1];
  }
}

// The clear entry on a few rectangles; refusals write nothing. (The software GPU does not clip to clip rectangles.)
// Ties, values below the smallest code, denormals, signed zeros, NaNs and overflows: a clear stores the bytes of the
// processor's pack whether it draws, dispatches or runs on the processor.
TEST_P(BlitDrawTest, EveryPathClearsToTheBytesOfThePack) {
  const BlitFormat kFormats[] = {R8G8B8A8Unorm,     R8Unorm,           A8Unorm,       B8G8R8A8Unorm, R8G8B8A8Snorm,
                                 R8Snorm,           R16G16B16A16Unorm, R16Unorm,      R16G16Unorm,   R16Snorm,
                                 R16G16B16A16Snorm, R16G16B16A16Float, R16G16Float,   R16Float,      R11G11B10Float,
                                 R10G10B10A2Unorm,  B5G6R5Unorm,       B5G5R5A1Unorm, R32Float};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float kValues[] = {0.5f / 255,  1.5f / 255, 2.5f / 255,      126.5f / 255, 0.5f / 127, 0.5f / 65535,
                           0.5f / 1023, 0.5f / 31,  1.5f * 0x1p-24f, 0x1.8p-25f,   1e-6f,      -1e-6f,
                           3e-5f,       0x1.006p0f, 1 + 1.f / 127,   0.999f,       0x1p-130f,  -0x1p-130f,
                           -0.f,        nan,        65520.f,         70000.f};
  constexpr i32 kColumns = std::size(kValues);
  for (BlitFormat format : kFormats) {
    for (std::optional<BlitPath> path :
         {std::optional(BlitPath::Draw), std::optional(BlitPath::Compute), std::optional<BlitPath>()}) {
      SCOPED_TRACE(testing::Message() << "format " << ToUnderlying(format) << " path "
                                      << (path ? int(ToUnderlying(*path)) : -1));
      ModelledSurface target(Core(), Library(), format, kColumns, 2, 7);
      for (i32 column = 0; column < kColumns; ++column) {
        const float v = kValues[column];
        const BlitColor color{v, v, v, v};
        BlitRect rect{column, 0, column + 1, 2};
        if (!path) {
          BlitClearRequest request{.flags = BlitClearFlag::Color,
                                   .rects = {&rect, 1},
                                   .colorTarget = target.surface,
                                   .color = color,
                                   .writeMask = kAllChannels};
          ASSERT_EQ(Library().CpuClear(Engine(), request), BlitResult::Ok);
        } else {
          BlitOperation op = Library().NewOperation(Engine(), BlitKind::Fill);
          op.flags.Set(BlitFlag::NeedsCompute, *path == BlitPath::Compute);
          op.flags |= BlitFlag::ClearColor;
          op.clearColor = color;
          op.targets = {&target.surface, 1};
          op.destRects = {&rect, 1};
          ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
        }
        target.Pack(rect, color);
      }
      EXPECT_TRUE(target.buffer.Matches());
    }
  }
}

TEST_P(BlitDrawTest, ClearsThroughTheClearEntry) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Uint, 40, 21, 11);
  const std::vector<BlitRect> rects{{0, 0, 10, 10}, {20, 5, 40, 8}, {6, 14, 9, 21}};
  BlitClearRequest request{
      .flags = BlitClearFlag::Color, .rects = rects, .colorTarget = target.surface, .color = {1, 2, 3, 250}};
  ASSERT_EQ(Library().Clear(Engine(), request), BlitResult::Ok);
  EXPECT_EQ(request.undone, 0u);
  for (const BlitRect& rect : rects) target.Pack(rect, request.color);
  EXPECT_TRUE(target.buffer.Matches());

  const BlitRect inverted{5, 5, 2, 9};
  BlitClearRequest bad{.flags = BlitClearFlag::Color, .rects = {&inverted, 1}, .colorTarget = target.surface};
  EXPECT_EQ(Library().Clear(Engine(), bad), BlitResult::Invalid);
  BlitClearRequest slices{.flags = BlitClearFlag::Depth, .depthTarget = target.surface, .endSlice = 2};
  EXPECT_EQ(Library().Clear(Engine(), slices), BlitResult::Invalid);
  // Where several checks fail, the last of them answers: the rectangles, the sample counts, the passes.
  BlitSurface twoSamples = target.surface, fourSamples = target.surface;
  twoSamples.sampleCount = 2;
  fourSamples.sampleCount = 4;
  BlitClearRequest both{.flags = BlitClearFlag::Color | BlitClearFlag::Depth,
                        .rects = {&inverted, 1},
                        .colorTarget = twoSamples,
                        .depthTarget = fourSamples};
  EXPECT_EQ(Library().Clear(Engine(), both), BlitResult::NotSupported);
  both.passMode = kRepeatedClearPasses;
  both.passCount = 1;
  EXPECT_EQ(Library().Clear(Engine(), both), BlitResult::Invalid);
  EXPECT_TRUE(target.buffer.Matches());
}

// A packed colour is written as the words it holds; the processor, which converts, takes only zero.
TEST_P(BlitDrawTest, ClearsWithThePackedWordsItIsGiven) {
  const BlitRect rect{3, 2, 30, 9};
  for (BlitFormat format : {R8G8B8A8Uint, R32Uint}) {
    SCOPED_TRACE(ToUnderlying(format));
    ModelledSurface target(Core(), Library(), format, 40, 12, 14);
    const std::array<u32, 4> words{7, 200, 3, 250};
    BlitClearRequest request{.flags = BlitClearFlag::Color | BlitClearFlag::PackedColor,
                             .rects = {&rect, 1},
                             .colorTarget = target.surface,
                             .color = std::bit_cast<BlitColor>(words),
                             .writeMask = kAllChannels};
    ASSERT_EQ(Library().Clear(Engine(), request), BlitResult::Ok);
    target.Pack(rect, {7, 200, 3, 250});
    EXPECT_TRUE(target.buffer.Matches());

    EXPECT_EQ(Library().CpuClear(Engine(), request), BlitResult::NotSupported);
    request.color = {};
    ASSERT_EQ(Library().CpuClear(Engine(), request), BlitResult::Ok);
    target.Pack(rect, {});
    EXPECT_TRUE(target.buffer.Matches());
  }
}

// In the repeated pass mode a clear draws its rectangles once for each pass; fewer than one pass is refused unwritten.
TEST_P(BlitDrawTest, ClearsInRepeatedPasses) {
  CoreDriver counting{GetParam()};
  counting.Settings().blitCountsDraws = true;
  ASSERT_EQ(counting.CreateDevice(), HResult::Ok);
  CoreDevice& core = counting.Core();
  BlitDevice& library = *core.Blits()->Library();
  BlitEngineContext& engine = *core.Blits()->Context(BlitEngineSlot::Main);
  ModelledSurface target(core, library, R32Uint, 24, 8, 16);
  const BlitRect rect{2, 1, 20, 7};
  const auto clear = [&](u32 passMode, u32 passCount, Flags<BlitClearFlag> flags = {}) {
    BlitClearRequest request{.flags = BlitClearFlag::Color | flags,
                             .rects = {&rect, 1},
                             .colorTarget = target.surface,
                             .color = {float(passCount + 40)},
                             .passCount = passCount,
                             .passMode = passMode};
    const u32 before = core.DrawCount();
    const BlitResult result = library.Clear(engine, request);
    if (result == BlitResult::Ok) target.Pack(rect, request.color);
    EXPECT_TRUE(target.buffer.Matches());
    EXPECT_EQ(request.undone, result == BlitResult::Ok ? 0u : 1u);
    return std::pair(result, core.DrawCount() - before);
  };
  EXPECT_EQ(clear(0, 0), std::pair(BlitResult::Ok, 1u));
  EXPECT_EQ(clear(kRepeatedClearPasses, 2), std::pair(BlitResult::Ok, 1u));
  EXPECT_EQ(clear(kRepeatedClearPasses, 4), std::pair(BlitResult::Ok, 3u));
  EXPECT_EQ(clear(kRepeatedClearPasses, 4, BlitClearFlag::NumbersPasses), std::pair(BlitResult::Ok, 3u));
  for (u32 passCount : {0u, 1u}) EXPECT_EQ(clear(kRepeatedClearPasses, passCount), std::pair(BlitResult::Invalid, 0u));

  BlitClearRequest onCpu{.flags = BlitClearFlag::Color,
                         .rects = {&rect, 1},
                         .colorTarget = target.surface,
                         .passCount = 2,
                         .passMode = kRepeatedClearPasses};
  EXPECT_EQ(library.CpuClear(engine, onCpu), BlitResult::NotSupported);
}

// Without rectangles a clear takes its whole target, a depth target too.
TEST_P(BlitDrawTest, ClearsAWholeDepthTargetWithoutRectangles) {
  ModelledSurface depth(Core(), Library(), D32Float, 32, 16, 15);
  ASSERT_TRUE(Library().Tiling().HasEntry(
      Library().Tiling().AssignTileIndex(depth.surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
  BlitClearRequest request{
      .flags = BlitClearFlag::Depth, .depthTarget = depth.surface, .depth = 0.625f, .writeMask = kAllChannels};
  ASSERT_EQ(Library().Clear(Engine(), request), BlitResult::Ok);
  EXPECT_EQ(request.undone, 0u);
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 32; ++x) {
      const std::optional<u64> at = Library().Tiling().ElementOffset(depth.surface, 32, {.x = x, .y = y});
      ASSERT_TRUE(at.has_value());
      depth.info.Pack({0.625f, 0, 0, 0}, 0, &depth.buffer.model[kSurfaceOffset + *at]);
    }
  }
  EXPECT_TRUE(depth.buffer.Matches());
}

// The depth hardware reads and writes only tiled depth: a linear depth target is refused, and nothing is written.
TEST_P(BlitDrawTest, RefusesALinearDepthTarget) {
  ModelledSurface depth(Core(), Library(), D32Float, 32, 16, 15);
  for (const i32 linear : {depth.surface.tileIndex, kLinearTileIndex}) {
    depth.surface.tileIndex = linear;
    BlitClearRequest request{
        .flags = BlitClearFlag::Depth, .depthTarget = depth.surface, .depth = 0.625f, .writeMask = kAllChannels};
    EXPECT_EQ(Library().Clear(Engine(), request), BlitResult::NotSupported) << linear;
  }
  EXPECT_TRUE(depth.buffer.Matches());
}

// A multisampled surface, cleared by drawing, then resolved by the colour hardware and by averaging in a shader.
TEST_P(BlitDrawTest, ResolvesMultisampledSurfaces) {
  ModelledSurface samples(Core(), Library(), R8G8B8A8Unorm, 64, 16, 3);
  ASSERT_NO_FATAL_FAILURE(ClearFourSamples(samples));
  BlitRect whole = samples.surface.Extent();

  for (u32 subMode : {1u, 0u}) {
    SCOPED_TRACE(subMode);
    ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 64, 16, 4);
    BlitOperation resolve = Library().NewOperation(Engine(), BlitKind::Resolve);
    resolve.subMode = subMode;
    resolve.sampleCount = resolve.resolveSamples = 4;
    resolve.sources = {&samples.surface, 1};
    resolve.targets = {&target.surface, 1};
    resolve.destRects = {&whole, 1};
    resolve.sourceRects = {&whole, 1};
    ASSERT_EQ(Client().Execute(resolve), BlitResult::Ok);
    target.Pack(whole, kSampleColor);
    EXPECT_TRUE(target.buffer.Matches());
  }

  // The reconstruction's passes have no programs: it stops at the first, and the target keeps what it held.
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 64, 16, 4);
  const BlitResolveRequest rebuild{.mode = BlitResolveMode::Shader,
                                   .variant = BlitResolveVariant::Reconstruct,
                                   .source = samples.surface,
                                   .destination = target.surface};
  EXPECT_EQ(Library().Resolve(Engine(), rebuild), BlitResult::NotSupported);
  EXPECT_TRUE(target.buffer.Matches());
}

// A resolve through the fragment mask averages, for each pixel, the fragments that its samples name; a sample named
// to no fragment is not counted, and a pixel whose samples all are takes fragment 0.
TEST_P(BlitDrawTest, ResolvesThroughTheFragmentMask) {
  constexpr u32 kWidth = 16, kHeight = 8;
  const struct {
    u32 samples, fragments, bits;
  } kCases[] = {{2, 2, 1}, {4, 2, 2}, {4, 4, 2}, {8, 4, 4}, {8, 8, 4}, {16, 2, 2}, {16, 8, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.fragments << " fragments");
    ModelledSurface colour(Core(), Library(), R8G8B8A8Unorm, kWidth, kHeight, 30);
    BlitSurface& samples = colour.surface;
    samples.sampleCount = c.samples;
    samples.fragmentCount = c.fragments;
    ModelledBuffer mask(Core(), 0x10000, 31);
    samples.compressionMetadata.memory = mask.Memory();
    AuxEntry* view = nullptr;
    ASSERT_EQ(Engine().AuxCache()->GetFragmentMaskSurface(samples, view), BlitResult::Ok);
    const u32 maskBytes = Library().Formats().ElementBytes(view->surface.format);

    // Fragment k of every pixel at its own plane; numbers past the fragments where the bits can hold them.
    const u32 plane = samples.pitch * samples.alignedHeight;
    const u32 numbers = std::min(c.fragments + 1, 1u << c.bits);
    u32 seed = 7;
    const auto next = [&seed](u32 range) { return ((seed = seed * 1664525 + 1013904223) >> 8 & 0xFFFF) % range; };
    std::vector<std::array<u32, 16>> named(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        u64 word = 0;
        for (u32 sample = 0; sample < c.samples; ++sample) {
          named[y * kWidth + x][sample] = next(numbers);
          word |= u64{named[y * kWidth + x][sample]} << (sample * c.bits);
        }
        std::memcpy(&mask.model[(u64{y} * view->surface.pitch + x) * maskBytes], &word, maskBytes);
      }
    }
    std::memcpy(mask.allocation->Map(), mask.model.data(), mask.model.size());
    mask.allocation->Unmap();
    colour.Upload();

    ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, kWidth, kHeight, 32);
    ASSERT_EQ(Library().Resolve(
                  Engine(), {.mode = BlitResolveMode::FragmentMask, .source = samples, .destination = target.surface}),
              BlitResult::Ok);
    const u8* resolved = static_cast<const u8*>(target.buffer.allocation->Map()) + kSurfaceOffset;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u8* fragment0 = colour.Element(x, y);
        for (u32 channel = 0; channel < 4; ++channel) {
          double sum = 0;
          u32 known = 0;
          for (u32 sample = 0; sample < c.samples; ++sample) {
            const u32 fragment = named[y * kWidth + x][sample];
            if (fragment >= c.fragments) continue;
            sum += fragment0[u64{fragment} * plane * 4 + channel];
            ++known;
          }
          const double mean = (known != 0 ? sum / known : fragment0[channel]) / 255;
          // The colour is exported to an 8-bit target as a half float, rounded toward zero.
          const double expected = std::bit_cast<float>(std::bit_cast<u32>(float(mean)) & ~0x1FFFu) * 255;
          const u8 got = resolved[(u64{y} * target.surface.pitch + x) * 4 + channel];
          ASSERT_LE(std::abs(got - expected), 0.501) << x << ", " << y << " channel " << channel;
        }
      }
    }
    target.buffer.allocation->Unmap();
  }
  // A surface without its fragment mask is refused.
  ModelledSurface plain(Core(), Library(), R8G8B8A8Unorm, kWidth, kHeight, 33);
  plain.surface.sampleCount = 4;
  plain.surface.fragmentCount = 2;
  EXPECT_EQ(
      Library().Resolve(Engine(),
                        {.mode = BlitResolveMode::FragmentMask, .source = plain.surface, .destination = plain.surface}),
      BlitResult::Invalid);
}

// Expanding a fragment mask gives each of a pixel's stored samples the fragment that the mask names for it, and then
// each sample its own fragment again: by a dispatch where it can, and by drawing on an engine that only draws.
TEST_P(BlitDrawTest, ExpandsAFragmentMask) {
  constexpr u32 kSide = 64;
  const SurfaceAddressing& addressing = *Library().Tiling().Addressing();
  const gpu::Tiling tiling(GetParam().family, GetParam().revision);
  const struct {
    u32 samples, fragments, bits;
  } kCases[] = {{2, 2, 1}, {4, 2, 2}, {4, 4, 2}, {8, 4, 4}, {8, 8, 4}, {16, 8, 4}};
  for (const auto& c : kCases)
    for (const bool drawn : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.fragments << " fragments"
                                      << (drawn ? ", drawn" : ", dispatched"));
      ModelledSurface colour(Core(), Library(), R8G8B8A8Unorm, kSide, kSide, 40);
      BlitSurface& surface = colour.surface;
      surface.sampleCount = c.samples;
      surface.fragmentCount = c.fragments;
      SurfaceInfoResult layout;
      ASSERT_EQ(addressing.ComputeSurfaceInfo({.tileMode = TileMode::Thin2D,
                                               .bitsPerElement = 32,
                                               .samples = c.fragments,
                                               .width = kSide,
                                               .height = kSide,
                                               .slices = 1,
                                               .microType = MicroTileType::Thin},
                                              layout),
                AddrResult::Ok);
      // A tiled surface starts at a multiple of its alignment: the low bits of its address would be read as a swizzle.
      ASSERT_LE(layout.surfaceSize, kSurfaceBytes);
      ASSERT_EQ(colour.buffer.Memory().address % layout.baseAlignment, 0u);
      surface.memory = colour.buffer.Memory();
      surface.pitch = layout.pitch;
      surface.alignedHeight = layout.height;
      surface.tileIndex = layout.tileIndex;
      FragmentMaskInfoResult info;
      ASSERT_EQ(addressing.ComputeFragmentMaskInfo({.tileMode = TileMode::Thin2D,
                                                    .width = surface.pitch,
                                                    .height = surface.alignedHeight,
                                                    .slices = 1,
                                                    .samples = c.samples,
                                                    .fragments = c.fragments,
                                                    .tileIndex = kNoTileIndex},
                                                   info),
                AddrResult::Ok);
      surface.fragmentMaskTileIndex = info.tileIndex;
      ModelledBuffer mask(Core(), 0x40000, 41);
      surface.compressionMetadata.memory = mask.Memory();
      AuxEntry* view = nullptr;
      ASSERT_EQ(Engine().AuxCache()->GetFragmentMaskSurface(surface, view), BlitResult::Ok);
      const BlitSurface maskView = view->surface;
      const u32 maskBytes = Library().Formats().ElementBytes(maskView.format);
      const std::optional<ElementAddresser> samples = tiling.Addresser({.tileIndex = surface.tileIndex,
                                                                        .pitch = surface.pitch,
                                                                        .height = surface.alignedHeight,
                                                                        .bitsPerElement = 32,
                                                                        .samples = c.fragments});
      const std::optional<ElementAddresser> numbers = tiling.Addresser({.tileIndex = maskView.tileIndex,
                                                                        .pitch = maskView.pitch,
                                                                        .height = maskView.alignedHeight,
                                                                        .bitsPerElement = maskBytes * 8});
      ASSERT_TRUE(samples && numbers);
      const auto sampleAt = [&](u32 x, u32 y, u32 sample) { return samples->Address({x, y, 0, sample}); };
      const auto numbersAt = [&](u32 x, u32 y) { return numbers->Address({x, y}); };

      u32 seed = 9;
      const auto next = [&seed](u32 range) { return ((seed = seed * 1664525 + 1013904223) >> 8 & 0xFFFF) % range; };
      const u32 named = std::min(c.fragments + 1, 1u << c.bits);
      std::vector<u8> expanded = colour.buffer.model;
      for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
          // A draw reads the samples that it writes: there a sample names only fragments whose own samples keep them.
          const u32 kept = drawn ? 1 | next(1u << c.fragments) : ~0u;
          u64 word = 0;
          for (u32 sample = 0; sample < c.samples; ++sample) {
            u32 fragment = next(named);
            if (sample < c.fragments && !(kept >> sample & 1)) {
              if (fragment < c.fragments && !(kept >> fragment & 1)) fragment = 0;
            } else if (sample < c.fragments && drawn) {
              fragment = sample;
            }
            word |= u64{fragment} << (sample * c.bits);
            if (sample < c.fragments && fragment < c.fragments)
              std::memcpy(&expanded[sampleAt(x, y, sample)], &colour.buffer.model[sampleAt(x, y, fragment)], 4);
          }
          std::memcpy(&mask.model[numbersAt(x, y)], &word, maskBytes);
        }
      }
      std::memcpy(mask.allocation->Map(), mask.model.data(), mask.model.size());
      mask.allocation->Unmap();
      colour.Upload();

      BlitRect whole = surface.Extent();
      // One that names a source is refused once the mask's metadata is expanded, which leaves the mask as it is.
      {
        CmdStream& stream = Core().MainStream();
        const u32 before = Library().Callbacks().getRemainingDwords(stream);
        BlitOperation refused = Library().NewOperation(Engine(), BlitKind::ExpandFragmentMask);
        refused.targets = {&surface, 1};
        refused.sources = {&surface, 1};
        refused.destRects = {&whole, 1};
        refused.TakeSamplesOf(surface, false);
        EXPECT_EQ(Library().Execute(refused), BlitResult::Failed);
        EXPECT_LT(Library().Callbacks().getRemainingDwords(stream), before);
      }
      BlitOperation expand = Library().NewOperation(Engine(), BlitKind::ExpandFragmentMask);
      expand.targets = {&surface, 1};
      expand.destRects = {&whole, 1};
      expand.TakeSamplesOf(surface, false);
      if (drawn) expand.engineChoice = BlitEngineChoice::GraphicsOnly;
      ASSERT_EQ(Library().Execute(expand), BlitResult::Ok);
      colour.buffer.model = expanded;
      EXPECT_TRUE(colour.buffer.Matches());
      const u64 identity = IdentityFragmentMask(surface);
      for (u32 y = 0; y < maskView.height; ++y) {
        for (u32 x = 0; x < maskView.width; ++x) std::memcpy(&mask.model[numbersAt(x, y)], &identity, maskBytes);
      }
      EXPECT_TRUE(mask.Matches());
    }
}

// Each level the mean of four texels of the one before, slice by slice; the chain's first level is left alone.
TEST_P(BlitDrawTest, GeneratesMipLevels) {
  constexpr u32 kLevels = 3, kSlices = 2;
  std::vector<std::unique_ptr<ModelledSurface>> levels;
  std::vector<BlitSurface> surfaces;
  for (u32 slice = 0; slice < kSlices; ++slice) {
    for (u32 level = 0; level < kLevels; ++level) {
      levels.push_back(std::make_unique<ModelledSurface>(Core(), Library(), R32G32B32A32Float, 16 >> level, 8 >> level,
                                                         10 + level + slice));
    }
  }
  for (u32 slice = 0; slice < kSlices; ++slice) {
    ModelledSurface& first = *levels[kLevels * slice];
    for (u32 y = 0; y < 8; ++y) {
      for (u32 x = 0; x < 16; ++x)
        first.info.Pack({float(x + slice), float(y), float(x * y), 1}, 0, first.Element(x, y));
    }
    first.Upload();
    for (u32 level = 1; level < kLevels; ++level) {
      ModelledSurface& above = *levels[kLevels * slice + level - 1];
      ModelledSurface& here = *levels[kLevels * slice + level];
      for (u32 y = 0; y < here.surface.height; ++y) {
        for (u32 x = 0; x < here.surface.width; ++x) {
          BlitColor sum{};
          for (u32 dy : {0u, 1u}) {
            for (u32 dx : {0u, 1u}) {
              const BlitColor texel = above.info.Unpack(above.Element(2 * x + dx, 2 * y + dy));
              for (u32 c = 0; c < 4; ++c) sum[c] += texel[c] / 4;
            }
          }
          here.info.Pack(sum, 0, here.Element(x, y));
        }
      }
    }
  }
  for (const auto& level : levels) surfaces.push_back(level->surface);
  const BlitMipRequest request{
      .flags = BlitMipFlag::Bilinear, .slicesPerLevel = kSlices, .levelCount = kLevels, .surfaces = surfaces};
  // A single level has no level to filter into.
  BlitMipRequest single = request;
  single.levelCount = 1;
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  EXPECT_EQ(Library().GenerateMips(Engine(), single), BlitResult::Ok);
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  ASSERT_EQ(Client().RunGenerateMips(request), BlitResult::Ok);
  for (const auto& level : levels) EXPECT_TRUE(level->buffer.Matches());
}

// A volume's level is one surface, and slice s of the next level is filtered from its slices 2s and 2s + 1. A texel
// of the first level takes its value from its slice's quarter, so that the two slices blended hold equal values and
// slices taken from the wrong pair show.
TEST_P(BlitDrawTest, GeneratesEverySliceOfAVolumesLevels) {
  constexpr u32 kLevels = 3, kSize = 8;
  std::vector<std::unique_ptr<ModelledSurface>> levels;
  for (u32 level = 0; level < kLevels; ++level) {
    const u32 size = kSize >> level;
    levels.push_back(std::make_unique<ModelledSurface>(Core(), Library(), R32G32B32A32Float, size, size, 30 + level));
    // An image's slices lie one height apart.
    levels.back()->surface.depth = levels.back()->surface.alignedHeight = size;
  }
  const auto texel = [](ModelledSurface& volume, u32 x, u32 y, u32 z) {
    return volume.Element(x, y + z * volume.surface.alignedHeight);
  };
  ModelledSurface& first = *levels[0];
  for (u32 z = 0; z < kSize; ++z) {
    for (u32 y = 0; y < kSize; ++y) {
      for (u32 x = 0; x < kSize; ++x)
        first.info.Pack({float(x), float(y), float(z / 4 + 1), 1}, 0, texel(first, x, y, z));
    }
  }
  first.Upload();
  for (u32 level = 1; level < kLevels; ++level) {
    ModelledSurface &above = *levels[level - 1], &here = *levels[level];
    const u32 size = here.surface.width;
    for (u32 z = 0; z < size; ++z) {
      for (u32 y = 0; y < size; ++y) {
        for (u32 x = 0; x < size; ++x) {
          BlitColor sum{};
          for (u32 dy : {0u, 1u}) {
            for (u32 dx : {0u, 1u}) {
              const BlitColor value = above.info.Unpack(texel(above, 2 * x + dx, 2 * y + dy, 2 * z));
              for (u32 c = 0; c < 4; ++c) sum[c] += value[c] / 4;
            }
          }
          here.info.Pack(sum, 0, texel(here, x, y, z));
        }
      }
    }
  }
  std::vector<BlitSurface> surfaces;
  for (const auto& level : levels) surfaces.push_back(level->surface);
  const BlitMipRequest request{.flags = BlitMipFlag::Bilinear, .levelCount = kLevels, .surfaces = surfaces};
  ASSERT_EQ(Client().RunGenerateMips(request), BlitResult::Ok);
  for (const auto& level : levels) EXPECT_TRUE(level->buffer.Matches()) << "level of " << level->surface.width;
}

// The volume program's exports follow the formats of the targets that it draws to, one after another: on the newest
// chips they are patched in place when the formats change and left when they do not.
TEST_P(BlitDrawTest, TheExportsOfAVolumeCopyFollowTheTargetsFormats) {
  constexpr u32 kVolumeCopy = 17;
  const BlitShader* shader = nullptr;
  ASSERT_EQ(Library().Shaders().GetPixelShader(kVolumeCopy, shader), BlitResult::Ok);
  EXPECT_EQ(shader->PatchedInPlace(), Library().Chip().isNewest);
  if (shader->PatchedInPlace()) {
    // Before its first bind the code carries the format that it was compiled for, half floats to its one target, and
    // the word that a bind compares with says so: a bind for targets of another format word, 0 among them, patches.
    const BlitMemory memory = shader->Memory();
    const auto* image = static_cast<const std::byte*>(memory.allocation->Map());
    u32 selector = 0;
    std::memcpy(&selector, image + (memory.address - memory.allocation->GetGpuAddress()) + shader->SelectorOffset(),
                sizeof(selector));
    memory.allocation->Unmap();
    EXPECT_EQ(selector, ToUnderlying(sc::SCExportFormat::Float16));
  }
  u32 seed = 40;
  for (const BlitFormat format : {R32G32B32A32Float, R32Float, R16G16B16A16Float, R32Float, R32G32B32A32Float}) {
    SCOPED_TRACE(ToUnderlying(format));
    HalveAVolume(Library(), Engine(), format, seed);
    seed += 2;
  }
}

// A sample copy writes the red channel of a colour surface into a tiled depth target, texel for texel.
TEST_P(BlitDrawTest, CopiesSamplesOfAColourSurfaceIntoADepthTarget) {
  ModelledSurface source(Core(), Library(), R32Float, 32, 16, 12), depth(Core(), Library(), D32Float, 32, 16, 13);
  ASSERT_TRUE(Library().Tiling().HasEntry(
      Library().Tiling().AssignTileIndex(depth.surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 32; ++x) {
      const float value = float(x + 32 * y) / 1024;
      source.info.Pack({value, 0, 0, 1}, 0, source.Element(x, y));
      const std::optional<u64> at = Library().Tiling().ElementOffset(depth.surface, 32, {.x = x, .y = y});
      ASSERT_TRUE(at.has_value());
      depth.info.Pack({value, 0, 0, 1}, 0, &depth.buffer.model[kSurfaceOffset + *at]);
    }
  }
  source.Upload();
  ASSERT_EQ(Client().RunSampleCopy({.first = source.surface, .second = depth.surface}), BlitResult::Ok);
  EXPECT_TRUE(depth.buffer.Matches());
  EXPECT_TRUE(source.buffer.Matches());
}

// A copy or a resolve from a depth-stencil surface into a depth target reads the source's two planes apart and writes
// each plane of the target from its own: a copy sample for sample, a resolve from sample 0. The entry that copies
// samples into a depth surface makes the same copy.
TEST_P(BlitDrawTest, CopiesAndResolvesBothPlanesOfADepthStencilSurface) {
  constexpr u32 kWidth = 32, kHeight = 16;
  const BlitTiling& tiling = Library().Tiling();
  const struct {
    BlitKind kind;
    u32 sourceSamples, targetSamples;
    bool bySampleCopy = false;  // through the entry that copies samples into a depth surface
  } kCases[] = {{BlitKind::CopyToDepth, 1, 1},
                {BlitKind::CopyToDepth, 4, 4},
                {BlitKind::Resolve, 4, 1},
                {BlitKind::CopyToDepth, 1, 1, true},
                {BlitKind::CopyToDepth, 4, 4, true}};
  for (u32 seed = 14; const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << ToUnderlying(c.kind) << " " << c.sourceSamples);
    ModelledSurface source(Core(), Library(), D24UnormS8, kWidth, kHeight, seed++),
        sourceStencil(Core(), Library(), R8Uint, kWidth, kHeight, seed++),
        depth(Core(), Library(), D24UnormS8, kWidth, kHeight, seed++),
        depthStencil(Core(), Library(), R8Uint, kWidth, kHeight, seed++);
    const std::pair<ModelledSurface*, ModelledSurface*> kSurfaces[] = {{&source, &sourceStencil},
                                                                       {&depth, &depthStencil}};
    for (auto [surface, stencil] : kSurfaces) {
      const u32 samples = surface == &source ? c.sourceSamples : c.targetSamples;
      for (ModelledSurface* plane : {surface, stencil}) {
        plane->surface.sampleCount = samples;
        ASSERT_TRUE(
            tiling.HasEntry(tiling.AssignTileIndex(plane->surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
      }
      surface->surface.stencil = stencil->surface.memory;
      surface->surface.stencilTileIndex = stencil->surface.tileIndex;
    }
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        for (u32 sample = 0; sample < c.sourceSamples; ++sample) {
          const u32 value = ((x + kWidth * y) * 4 + sample) * 0x13579 & 0xFFFFFF;
          const u8 stencil = u8(x * 7 + y * 3 + sample * 101);
          for (auto [surface, stencilPlane] : kSurfaces) {
            if (sample >= surface->surface.sampleCount) continue;
            const ElementCoord at{.x = x, .y = y, .sample = sample};
            const std::optional<u64> depthAt = tiling.ElementOffset(surface->surface, 32, at);
            const std::optional<u64> stencilAt = tiling.ElementOffset(stencilPlane->surface, 8, at);
            ASSERT_TRUE(depthAt && stencilAt);
            std::memcpy(&surface->buffer.model[kSurfaceOffset + *depthAt], &value, sizeof(value));
            stencilPlane->buffer.model[kSurfaceOffset + *stencilAt] = stencil;
          }
        }
      }
    }
    source.Upload();
    sourceStencil.Upload();
    BlitRect whole = source.surface.Extent();
    BlitOperation op = Library().NewOperation(Engine(), c.kind);
    op.sources = {&source.surface, 1};
    op.depthTarget = &depth.surface;
    op.sourceRects = op.destRects = {&whole, 1};
    op.sampleCount = c.targetSamples;
    op.resolveSamples = c.sourceSamples;
    if (c.bySampleCopy) {
      ASSERT_EQ(Library().CopySamples(Engine(), {.first = source.surface, .second = depth.surface}), BlitResult::Ok);
    } else {
      ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
    }
    EXPECT_TRUE(depth.buffer.Matches());
    EXPECT_TRUE(depthStencil.buffer.Matches());
    EXPECT_TRUE(source.buffer.Matches());
    EXPECT_TRUE(sourceStencil.buffer.Matches());
  }
}

// Into a tiled surface and back: what comes back is what went in, and the guard bytes are untouched.
TEST_P(BlitDrawTest, CopiesThroughTiledSurfaces) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 64, 24, 5),
      tiled(Core(), Library(), R8G8B8A8Unorm, 64, 24, 6), back(Core(), Library(), R8G8B8A8Unorm, 64, 24, 7);
  const i32 index = Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  ASSERT_TRUE(Library().Tiling().HasEntry(index));
  tiled.surface.tileIndex = index;
  BlitRect whole = source.surface.Extent();
  for (auto [from, to] : {std::pair(&source, &tiled), std::pair(&tiled, &back)}) {
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
    op.sources = {&from->surface, 1};
    op.targets = {&to->surface, 1};
    op.destRects = {&whole, 1};
    op.sourceRects = {&whole, 1};
    ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
  }
  back.CopyFrom(source, whole, 0, 0);
  EXPECT_TRUE(back.buffer.Matches());
}

// Every slice draws every rectangle, also when they take several passes: more than one draw takes.
TEST_P(BlitDrawTest, DrawsEveryRectangleOnEverySlice) {
  constexpr u32 kSlices = 2, kRects = 5000, kWidth = 128, kHeight = 40;
  ModelledSurface target(Core(), Library(), R32Uint, kWidth, kHeight * kSlices, 4);
  BlitSurface view = target.surface;
  view.height = view.alignedHeight = kHeight;
  std::vector<BlitRect> rects;
  for (i32 i = 0; i < i32(kRects); ++i) {
    const i32 x = i % kWidth, y = i / kWidth;
    rects.push_back({x, y, x + 1, y + 1});
  }
  BlitOperation op = Library().NewOperation(Engine(), BlitKind::Fill);
  op.flags |= BlitFlag::ClearColor;
  op.clearColor = {77};
  op.targets = {&view, 1};
  op.destRects = rects;
  op.firstSlice = 0;
  op.endSlice = kSlices;
  ASSERT_EQ(Client().Execute(op), BlitResult::Ok);
  for (u32 slice = 0; slice < kSlices; ++slice) {
    const i32 top = i32(kHeight * slice);
    for (const BlitRect& rect : rects) target.Pack({rect.x0, rect.y0 + top, rect.x1, rect.y1 + top}, op.clearColor);
  }
  EXPECT_TRUE(target.buffer.Matches());
  EXPECT_EQ(op.rectsDone, rects.size());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// With the setting on, the core device counts the draws of each pass as its own, for its flush threshold.
TEST_P(BlitDrawTest, TellsTheClientHowManyDrawsEachPassWrote) {
  constexpr u32 kSlices = 3;
  const auto drawsOfAClear = [&](CoreDevice& core) {
    BlitClient& blits = *core.Blits();
    ModelledSurface target(core, *blits.Library(), BlitFormat::R32Uint, 16, 8 * kSlices, 9);
    BlitSurface view = target.surface;
    view.height = view.alignedHeight = 8;
    BlitRect rect{0, 0, 16, 8};
    BlitOperation op = blits.Library()->NewOperation(*blits.Context(BlitEngineSlot::Main), BlitKind::Fill);
    op.flags |= BlitFlag::ClearColor;
    op.clearColor = {5};
    op.targets = {&view, 1};
    op.destRects = {&rect, 1};
    op.endSlice = kSlices;
    const u32 before = core.DrawCount();
    EXPECT_EQ(blits.Execute(op), BlitResult::Ok);
    return core.DrawCount() - before;
  };
  EXPECT_EQ(drawsOfAClear(Core()), 0u);
  // Made after the first device's shaders, which live as long as it does.
  CoreDriver counting{GetParam()};
  counting.Settings().blitCountsDraws = true;
  ASSERT_EQ(counting.CreateDevice(), HResult::Ok);
  EXPECT_EQ(drawsOfAClear(counting.Core()), kSlices);
}

// An operation that asks for the alternate reservation fails, and writes nothing, when the client has none.
TEST_P(BlitDrawTest, TheAlternateReservationNeedsItsCallback) {
  ModelledSurface target(Core(), Library(), BlitFormat::R32Uint, 16, 8, 9);
  BlitRect rect{0, 0, 16, 8};
  BlitOperation op = Library().NewOperation(Engine(), BlitKind::Fill);
  op.flags |= BlitFlag::ClearColor | BlitFlag::AlternateReserve;
  op.clearColor = {5};
  op.targets = {&target.surface, 1};
  op.destRects = {&rect, 1};
  EXPECT_EQ(Client().Execute(op), BlitResult::Failed);
  EXPECT_TRUE(target.buffer.Matches());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// With state tracking on, a draw into a subresource moves it to the state of a colour target, as the tracker's own
// transition for the library's colour-target use does.
TEST_P(BlitDrawTest, TheTrackerLearnsWhatADrawTouches) {
  CoreDriver tracking{GetParam()};
  tracking.Settings().stateTrackingEnable = true;
  ASSERT_EQ(tracking.CreateDevice(), HResult::Ok);
  CoreDevice& core = tracking.Core();
  ASSERT_NE(core.StateTracker(), nullptr);
  TestResources resources(core);
  TestShape shape;
  shape.bind = BindFlag::RenderTarget;
  shape.format = DxgiFormat::R8G8B8A8Unorm;
  Subresource& drawn = resources.Create(shape).SubresourceAt(0);
  Subresource& told = resources.Create(shape).SubresourceAt(0);
  const StateEntry before = drawn.state;

  BlitClient& blits = *core.Blits();
  BlitSurface target = blits.DescribeSubresource(drawn);
  BlitRect rect = target.Extent();
  BlitOperation op = blits.Library()->NewOperation(*blits.Context(BlitEngineSlot::Main), BlitKind::Fill);
  op.flags |= BlitFlag::ClearColor;
  op.targets = {&target, 1};
  op.destRects = {&rect, 1};
  ASSERT_EQ(blits.Execute(op), BlitResult::Ok);
  const BlitOperand colorTarget{&told, told.Allocation(), ToUnderlying(BlitUsageKind::ColorTarget), 0};
  core.StateTracker()->TransitionForBlit({&colorTarget, 1});
  EXPECT_NE(drawn.state.current, before.current);
  EXPECT_EQ(drawn.state.current, told.state.current);
}

}  // namespace
}  // namespace qor::test
