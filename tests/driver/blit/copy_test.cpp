// The library's copy, resolve and video-clear entries, run by the software GPU against a plain texel model.
#include <cstring>

#include "driver/blit/core/aux_surface_cache.h"
#include "driver/blit/core/video_planes.h"
#include "driver/blit/hwl/dither_texture.h"
#include "driver/blit/hwl/draw_targets.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/formats/number_conversion.h"
#include "tests/driver/blit/blit_fixture.h"

namespace qor::test {
namespace {

using enum BlitFormat;
using BlitCopyTest = BlitTest;
QOR_ON_EVERY_CHIP(BlitCopyTest);

// One row of plain memory: a linear layout without tiles.
void MakeMemoryRow(ModelledSurface& surface) {
  surface.surface.tileIndex = kLinearTileIndex;
  surface.surface.alignedHeight = 1;
}

// An index map runs from its start round the four entries. A copy's source map starts half way round when it mirrors in
// x, runs backwards under one mirror alone, and turns with the source's corners only; a clear turned once starts at 1.
TEST(BlitIndexMaps, TurnAndMirrorWithTheRequest) {
  using enum BlitCopyFlag;
  EXPECT_EQ(TurnedIndexMap(1), (BlitIndexMap{3, 0, 1, 2}));
  struct Case {
    Flags<BlitCopyFlag> flags;
    u32 rotation;
    BlitIndexMap map;
  };
  const Case cases[] = {
      {{}, 3, {0, 1, 2, 3}},
      {Rotated, 1, {0, 1, 2, 3}},
      {RotatedSource, 1, {3, 0, 1, 2}},
      {RotatedSource, 6, {2, 3, 0, 1}},
      {MirrorX, 0, {1, 0, 3, 2}},
      {MirrorY, 0, {3, 2, 1, 0}},
      {MirrorX | MirrorY, 0, {2, 3, 0, 1}},
      {MirrorY | RotatedSource, 1, {0, 3, 2, 1}},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(CopySourceIndexMap(each.flags, each.rotation), each.map) << "case " << &each - cases;
  }
}

TEST_P(BlitCopyTest, CopiesImagesByRectangle) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 40, 21, 1),
      target(Core(), Library(), R8G8B8A8Unorm, 40, 21, 2);
  const std::vector<BlitRect> from{{2, 3, 12, 9}, {20, 0, 36, 4}}, to{{10, 10, 20, 16}, {0, 16, 16, 20}};
  BlitCopyRequest request{
      .source = source.surface, .destination = target.surface, .sourceRects = from, .destRects = to};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
  EXPECT_EQ(request.undone, 0u);
  for (size_t i = 0; i < to.size(); ++i) target.CopyFrom(source, from[i], to[i].x0, to[i].y0);
  EXPECT_TRUE(target.buffer.Matches());

  // The offsets move both surfaces by whole rows; without rectangles the whole surface is copied.
  const u32 rowBytes = source.surface.pitch * 4;
  BlitSurface shorter = source.surface;
  shorter.height = 20;
  BlitSurface lower = target.surface;
  lower.height = 20;
  BlitCopyRequest whole{
      .source = shorter, .destination = lower, .sourceOffset = rowBytes, .destinationOffset = rowBytes};
  ASSERT_EQ(Client().RunImageCopy(whole), BlitResult::Ok);
  target.CopyFrom(source, {0, 1, 40, 21}, 0, 1);
  EXPECT_TRUE(target.buffer.Matches());
}

// The GPU reads and writes surfaces that start at multiples of 256 bytes: an offset that moves either surface off
// such a start is refused, so that the caller copies another way, where the draw would have dropped it.
TEST_P(BlitCopyTest, RefusesOffsetsThatMoveASurfaceOffItsAlignment) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 40, 20, 1),
      target(Core(), Library(), R8G8B8A8Unorm, 40, 20, 2);
  BlitSurface shorter = source.surface, lower = target.surface;
  shorter.height = lower.height = 19;
  for (const auto& [sourceOffset, destinationOffset] : {std::pair<u64, u64>{128, 0}, {0, 128}, {0, 64}}) {
    BlitCopyRequest request{
        .source = shorter, .destination = lower, .sourceOffset = sourceOffset, .destinationOffset = destinationOffset};
    EXPECT_EQ(Library().CopyImage(Engine(), request), BlitResult::NotSupported) << sourceOffset << destinationOffset;
    EXPECT_TRUE(target.buffer.Matches());
  }
  // Offsets of whole 256-byte blocks move the copy by whole rows of 256 bytes.
  ASSERT_EQ(source.surface.pitch * 4, 256u);
  shorter.height = lower.height = 18;
  BlitCopyRequest aligned{.source = shorter, .destination = lower, .sourceOffset = 256, .destinationOffset = 512};
  ASSERT_EQ(Library().CopyImage(Engine(), aligned), BlitResult::Ok);
  target.CopyFrom(source, {0, 1, 40, 19}, 0, 2);
  EXPECT_TRUE(target.buffer.Matches());
}

TEST_P(BlitCopyTest, MirrorsACopy) {
  ModelledSurface source(Core(), Library(), R32Uint, 16, 8, 3), target(Core(), Library(), R32Uint, 16, 8, 4);
  BlitCopyRequest request{
      .flags = BlitCopyFlag::MirrorX | BlitCopyFlag::MirrorY, .source = source.surface, .destination = target.surface};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
  for (u32 y = 0; y < 8; ++y) {
    for (u32 x = 0; x < 16; ++x) std::memcpy(target.Element(x, y), source.Element(15 - x, 7 - y), 4);
  }
  EXPECT_TRUE(target.buffer.Matches());
}

// Turning the source's corners draws the image turned a quarter about the rectangle, as turning the destination's
// does. Clip rectangles do not become rectangles of their own where either turns, as each would turn about its own
// corners.
TEST_P(BlitCopyTest, TurnsTheSourceOfACopy) {
  constexpr u32 kSize = 8;
  ModelledSurface source(Core(), Library(), R32Uint, kSize, kSize, 3);
  const BlitRect whole{0, 0, kSize, kSize}, halves[] = {{0, 0, kSize, 4}, {0, 4, kSize, kSize}};
  const auto copied = [&](Flags<BlitCopyFlag> turned, std::span<const BlitRect> clipRects) {
    ModelledSurface target(Core(), Library(), R32Uint, kSize, kSize, 4);
    BlitCopyRequest request{.flags = turned,
                            .source = source.surface,
                            .destination = target.surface,
                            .destRects = {&whole, 1},
                            .clipRects = clipRects,
                            .rotation = 1};
    EXPECT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
    std::vector<u32> texels(kSize * kSize);
    const u8* bytes = static_cast<const u8*>(target.buffer.allocation->Map()) + kSurfaceOffset;
    for (u32 y = 0; y < kSize; ++y) std::memcpy(&texels[y * kSize], bytes + y * target.surface.pitch * 4, kSize * 4);
    target.buffer.allocation->Unmap();
    return texels;
  };
  const std::vector<u32> turned = copied(BlitCopyFlag::RotatedSource, {});
  // The vertex program turns the source's corners, and not the destination's.
  EXPECT_EQ(Engine().draw.Constants(BlitConstantStage::Vertex).vectors[5], (BlitVector{0, FloatBits(1.0f), 0, 0}));
  for (u32 y = 0; y < kSize; ++y) {
    for (u32 x = 0; x < kSize; ++x) {
      u32 texel;
      std::memcpy(&texel, source.Element(kSize - 1 - y, x), sizeof(texel));
      ASSERT_EQ(turned[y * kSize + x], texel) << x << ", " << y;
    }
  }
  EXPECT_EQ(copied(BlitCopyFlag::Rotated, {}), turned);
  for (const Flags<BlitCopyFlag> flags :
       {Flags(BlitCopyFlag::RotatedSource), BlitCopyFlag::Rotated | BlitCopyFlag::RotatedSource}) {
    EXPECT_EQ(copied(flags, halves), copied(flags, {})) << flags.Bits();
  }
}

// A target that cannot encode sRGB itself gets the colour encoded by the shader. Its power is approximate, so the
// values lie far from where an 8-bit code changes.
// A copy that asks for dithering adds the ordered dither to the colour of each texel, as a dithered operation does.
TEST_P(BlitCopyTest, DithersACopyThatAsksForIt) {
  constexpr u32 kSide = 16;
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, kSide, kSide, 25),
      target(Core(), Library(), R32G32B32A32Float, kSide, kSide, 26);
  for (u32 y = 0; y < kSide; ++y) {
    for (u32 x = 0; x < kSide; ++x) {
      source.info.Pack({float(x) / 32, float(y) / 32, 0.5f, 0.25f}, 0, source.Element(x, y));
      const float dither = DitherOffset(x, y);
      target.info.Pack({float(x) / 32 + dither, float(y) / 32 + dither, 0.5f + dither, 0.25f}, 0, target.Element(x, y));
    }
  }
  source.Upload();
  BlitCopyRequest request{.flags = BlitCopyFlag::Dither, .source = source.surface, .destination = target.surface};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
  EXPECT_TRUE(target.buffer.Matches());
}

TEST_P(BlitCopyTest, EncodesSrgbInTheShader) {
  ModelledSurface source(Core(), Library(), R32G32B32A32Float, 4, 1, 23),
      target(Core(), Library(), R8G8Unorm, 4, 1, 24);
  const std::array<BlitColor, 4> kTexels{{{0, 1, 0, 1}, {0.002f, 0.25f, 0, 1}, {0.45f, 0.7f, 0, 1}, {1, 0.1f, 0, 1}}};
  for (u32 x = 0; x < 4; ++x) {
    source.info.Pack(kTexels[x], 0, source.Element(x, 0));
    target.info.Pack({LinearToSrgb(kTexels[x][0]), LinearToSrgb(kTexels[x][1])}, 0, target.Element(x, 0));
  }
  source.Upload();
  BlitCopyRequest request{.flags = BlitCopyFlag::SrgbWrite, .source = source.surface, .destination = target.surface};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
  EXPECT_TRUE(target.buffer.Matches());
}

// One rectangle with many clip rectangles draws the clip rectangles; one row of plain memory is copied as memory.
TEST_P(BlitCopyTest, CopiesClipRectanglesAndRowsOfMemory) {
  ModelledSurface source(Core(), Library(), R16Uint, 40, 21, 5), target(Core(), Library(), R16Uint, 40, 21, 6);
  const BlitRect rect{0, 0, 40, 21};
  const std::vector<BlitRect> clips{{1, 1, 5, 5}, {30, 10, 39, 20}};
  BlitCopyRequest clipped{.source = source.surface,
                          .destination = target.surface,
                          .sourceRects = {&rect, 1},
                          .destRects = {&rect, 1},
                          .clipRects = clips};
  ASSERT_EQ(Client().RunImageCopy(clipped), BlitResult::Ok);
  EXPECT_EQ(clipped.undone, 0u);
  for (const BlitRect& clip : clips) target.CopyFrom(source, clip, clip.x0, clip.y0);
  EXPECT_TRUE(target.buffer.Matches());

  // Too many clip rectangles to draw as rectangles: the rectangle is drawn through each group of them in turn, and
  // the work is counted in clip rectangles. The software GPU does not clip by clip rectangles, so only the answer is
  // checked here.
  const std::vector<BlitRect> many(1025, BlitRect{2, 2, 8, 8});
  BlitCopyRequest throughMany{.source = source.surface,
                              .destination = target.surface,
                              .sourceRects = {&rect, 1},
                              .destRects = {&rect, 1},
                              .clipRects = many};
  EXPECT_EQ(Client().RunImageCopy(throughMany), BlitResult::Ok);
  EXPECT_EQ(throughMany.undone, 0u);

  ModelledSurface row(Core(), Library(), R8G8B8A8Unorm, 300, 1, 7), into(Core(), Library(), R8G8B8A8Unorm, 300, 1, 8);
  MakeMemoryRow(row);
  MakeMemoryRow(into);
  const BlitRect from{3, 0, 203, 1}, to{50, 0, 250, 1};
  BlitCopyRequest memory{
      .source = row.surface, .destination = into.surface, .sourceRects = {&from, 1}, .destRects = {&to, 1}};
  ASSERT_EQ(Client().RunImageCopy(memory), BlitResult::Ok);
  EXPECT_EQ(memory.undone, 0u);
  into.CopyFrom(row, from, to.x0, 0);
  EXPECT_TRUE(into.buffer.Matches());

  // A clip rectangle keeps a row of memory from being copied as memory: only what lies inside the clip is written.
  const BlitRect clip{100, 0, 140, 1};
  const BlitRect again{0, 0, 300, 1};
  ModelledSurface clippedInto(Core(), Library(), R8G8B8A8Unorm, 300, 1, 9);
  MakeMemoryRow(clippedInto);
  BlitCopyRequest clippedMemory{.source = row.surface,
                                .destination = clippedInto.surface,
                                .sourceRects = {&again, 1},
                                .destRects = {&again, 1},
                                .clipRects = {&clip, 1}};
  ASSERT_EQ(Client().RunImageCopy(clippedMemory), BlitResult::Ok);
  clippedInto.CopyFrom(row, clip, clip.x0, 0);
  EXPECT_TRUE(clippedInto.buffer.Matches());
}

// A copy into a depth target is drawn; the row of a surface is, but a row of memory, which the draw cannot read, is
// refused and left to another path: its bytes copied as they lie would miss the depth tiling.
TEST_P(BlitCopyTest, DrawsARowIntoADepthTargetAndNeverCopiesItAsMemory) {
  constexpr u32 kWidth = 16;
  for (const bool memoryRow : {false, true}) {
    SCOPED_TRACE(memoryRow);
    ModelledSurface row(Core(), Library(), R32Float, kWidth, 1, 21), depth(Core(), Library(), D32Float, kWidth, 1, 22);
    if (memoryRow) MakeMemoryRow(row);
    ASSERT_TRUE(Library().Tiling().HasEntry(
        Library().Tiling().AssignTileIndex(depth.surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
    ASSERT_TRUE(UsesMicroTileMode2(Library(), depth.surface));
    std::vector<u8> drawn = depth.buffer.model;
    for (u32 x = 0; x < kWidth; ++x) {
      const float value = float(x + 1) / 32;
      row.Pack({i32(x), 0, i32(x + 1), 1}, {value, 0, 0, 0});
      const std::optional<u64> at = Library().Tiling().ElementOffset(depth.surface, 32, {.x = x, .y = 0});
      ASSERT_TRUE(at.has_value());
      depth.info.Pack({value, 0, 0, 0}, 0, &drawn[kSurfaceOffset + *at]);
    }
    row.Upload();
    const BlitRect whole{0, 0, kWidth, 1};
    BlitCopyRequest copy{
        .source = row.surface, .destination = depth.surface, .sourceRects = {&whole, 1}, .destRects = {&whole, 1}};
    EXPECT_EQ(Client().RunImageCopy(copy), memoryRow ? BlitResult::NotSupported : BlitResult::Ok);
    if (!memoryRow) depth.buffer.model = drawn;
    EXPECT_TRUE(depth.buffer.Matches());
  }
}

// A rectangle that reaches past either end of a row copies only what lies in both rows, as memory and as a draw or a
// dispatch; one that lies wholly outside copies nothing.
TEST_P(BlitCopyTest, CopiesOnlyWhatLiesInBothRows) {
  const struct {
    BlitRect from, to;
    std::optional<BlitRect> clippedFrom;
    i32 clippedX;
  } kCases[] = {
      {{0, 0, 10, 1}, {60, 0, 70, 1}, BlitRect{0, 0, 4, 1}, 60},
      {{10, 0, 18, 1}, {-4, 0, 4, 1}, BlitRect{14, 0, 18, 1}, 0},
      {{60, 0, 70, 1}, {10, 0, 20, 1}, BlitRect{60, 0, 64, 1}, 10},
      {{0, 0, 10, 1}, {70, 0, 80, 1}, std::nullopt, 0},
  };
  for (const Flags<BlitCopyFlag> flags : {Flags<BlitCopyFlag>(), Flags<BlitCopyFlag>(BlitCopyFlag::SkipsEndSync)}) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
      SCOPED_TRACE(testing::Message() << flags.Bits() << " " << i);
      const auto& each = kCases[i];
      ModelledSurface row(Core(), Library(), R8G8B8A8Unorm, 64, 1, 29),
          into(Core(), Library(), R8G8B8A8Unorm, 64, 1, 30);
      MakeMemoryRow(row);
      MakeMemoryRow(into);
      BlitCopyRequest request{.flags = flags,
                              .source = row.surface,
                              .destination = into.surface,
                              .sourceRects = {&each.from, 1},
                              .destRects = {&each.to, 1}};
      ASSERT_EQ(Library().CopyImage(Engine(), request), BlitResult::Ok);
      EXPECT_EQ(request.undone, 0u);
      if (each.clippedFrom) into.CopyFrom(row, *each.clippedFrom, each.clippedX, 0);
      EXPECT_TRUE(into.buffer.Matches());
    }
  }
}

TEST_P(BlitCopyTest, RefusesCopiesItCannotDoAndWritesNothing) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 16, 8, 9),
      target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 10);
  ModelledSurface other(Core(), Library(), R16Uint, 16, 8, 11);
  const std::vector<BlitRect> two{{0, 0, 2, 2}, {4, 4, 6, 6}};
  BlitSurface plain = target.surface;
  plain.tileIndex = kLinearTileIndex;
  const BlitRect whole = source.surface.Extent(), regions[7]{};
  BlitSurface tiledSource = source.surface, tiledTarget = target.surface;
  tiledSource.tileIndex = tiledTarget.tileIndex =
      Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  const struct {
    const char* what;
    std::function<BlitResult()> run;
    BlitResult expected;
  } kCases[] = {
      {"point-sampled, two rectangles",
       [&] {
         BlitCopyRequest r{.flags = BlitCopyFlag::PointSampledOnce,
                           .source = source.surface,
                           .destination = target.surface,
                           .sourceRects = two,
                           .destRects = two};
         return Library().CopyImage(Engine(), r);
       },
       BlitResult::NotSupported},
      // The conversions' constants are not known, so a copy that asks for one is refused before it draws.
      {"converting from the source's format",
       [&] {
         BlitCopyRequest r{
             .flags = BlitCopyFlag::ConvertsSource, .source = source.surface, .destination = target.surface};
         return Library().CopyImage(Engine(), r);
       },
       BlitResult::NotSupported},
      {"converting through the destination",
       [&] {
         BlitCopyRequest r{
             .flags = BlitCopyFlag::TargetAsSource, .source = source.surface, .destination = target.surface};
         return Library().CopyImage(Engine(), r);
       },
       BlitResult::NotSupported},
      {"into plain memory of several rows",
       [&] {
         BlitCopyRequest r{.source = source.surface, .destination = plain};
         return Library().CopyImage(Engine(), r);
       },
       BlitResult::NotSupported},
      {"surface copy between formats",
       [&] { return Library().CopySurface(Engine(), {.source = source.surface, .destination = other.surface}); },
       BlitResult::NotSupported},
      {"surface copy on the memory mover",
       [&] {
         return Library().CopySurface(
             Engine(), {.path = BlitPath::MemoryMover, .source = source.surface, .destination = target.surface});
       },
       BlitResult::NotSupported},
      {"regions of a draw",
       [&] {
         return Library().CopySurface(Engine(), {.source = source.surface,
                                                 .destination = target.surface,
                                                 .sourceRegions = {&whole, 1},
                                                 .destRegions = {&whole, 1}});
       },
       BlitResult::NotSupported},
      {"seven regions",
       [&] {
         return Library().CopySurface(Engine(BlitPath::CopyEngine), {.path = BlitPath::CopyEngine,
                                                                     .source = source.surface,
                                                                     .destination = target.surface,
                                                                     .sourceRegions = regions,
                                                                     .destRegions = regions});
       },
       BlitResult::Invalid},
      // The copy engine reads a source region for each destination region.
      {"regions of two lengths",
       [&] {
         return Library().CopySurface(Engine(BlitPath::CopyEngine), {.path = BlitPath::CopyEngine,
                                                                     .source = tiledSource,
                                                                     .destination = tiledTarget,
                                                                     .sourceRegions = {&whole, 1},
                                                                     .destRegions = std::span(regions).first(2)});
       },
       BlitResult::Invalid},
      {"rows beyond the destination",
       [&] {
         return Library().CopyRows(
             Engine(), {.source = source.surface, .destination = target.surface, .firstRow = 4, .rowCount = 5});
       },
       BlitResult::Invalid},
      {"rows between formats",
       [&] {
         return Library().CopyRows(Engine(), {.source = source.surface, .destination = other.surface, .rowCount = 1});
       },
       BlitResult::NotSupported},
  };
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  for (const auto& each : kCases) EXPECT_EQ(each.run(), each.expected) << each.what;
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(target.buffer.Matches());
}

// Into a tiled surface and out again, on the draw path and on the copy engine, whole and by regions.
TEST_P(BlitCopyTest, CopiesSurfacesOnTheirPath) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 64, 24, 12),
      tiled(Core(), Library(), R8G8B8A8Unorm, 64, 24, 13);
  tiled.surface.tileIndex = Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  ASSERT_TRUE(Library().Tiling().HasEntry(tiled.surface.tileIndex));
  BlitCopyRequest in{.source = source.surface, .destination = tiled.surface};
  ASSERT_EQ(Client().RunImageCopy(in), BlitResult::Ok);
  for (BlitPath path : {BlitPath::Draw, BlitPath::CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(path));
    ModelledSurface back(Core(), Library(), R8G8B8A8Unorm, 64, 24, 14);
    ASSERT_EQ(
        Client().RunSurfaceCopy({.path = path, .source = tiled.surface, .destination = back.surface}, SlotFor(path)),
        BlitResult::Ok);
    back.CopyFrom(source, source.surface.Extent(), 0, 0);
    EXPECT_TRUE(back.buffer.Matches());
  }
  ModelledSurface part(Core(), Library(), R8G8B8A8Unorm, 64, 24, 15);
  const std::vector<BlitRect> from{{0, 0, 8, 4}, {16, 8, 40, 20}}, to{{4, 2, 12, 6}, {32, 0, 56, 12}};
  ASSERT_EQ(Client().RunSurfaceCopy({.path = BlitPath::CopyEngine,
                                     .source = tiled.surface,
                                     .destination = part.surface,
                                     .sourceRegions = from,
                                     .destRegions = to},
                                    BlitEngineSlot::ExtraCopy),
            BlitResult::Ok);
  for (size_t i = 0; i < to.size(); ++i) part.CopyFrom(source, from[i], to[i].x0, to[i].y0);
  EXPECT_TRUE(part.buffer.Matches());
}

// A destination kept in planes is written once for each plane that the mask names; the stream shows the passes.
TEST_P(BlitCopyTest, WritesADestinationKeptInPlanesOnceForEachPlane) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 64, 24, 16),
      tiled(Core(), Library(), R8G8B8A8Unorm, 64, 24, 17), target(Core(), Library(), R8G8B8A8Unorm, 64, 24, 18);
  // The surface copy reads only a tiled source.
  tiled.surface.tileIndex = Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  ASSERT_TRUE(Library().Tiling().HasEntry(tiled.surface.tileIndex));
  BlitCopyRequest in{.source = source.surface, .destination = tiled.surface};
  ASSERT_EQ(Library().CopyImage(Engine(), in), BlitResult::Ok);
  target.surface.flags |= BlitSurfaceFlag::Secondary;
  const auto dwordsOf = [&](BlitPath path, u32 planeMask, const std::function<BlitResult()>& copy,
                            BlitResult expected) {
    CmdStream& stream = path == BlitPath::CopyEngine ? *Engine(path).DmaStream() : *Engine(path).Stream();
    const u32 before = Library().Callbacks().getRemainingDwords(stream);
    EXPECT_EQ(copy(), expected) << "planes " << planeMask;
    return before - Library().Callbacks().getRemainingDwords(stream);
  };
  const auto image = [&](u32 planeMask, BlitResult expected = BlitResult::Ok) {
    return dwordsOf(
        BlitPath::Draw, planeMask,
        [&] {
          BlitCopyRequest request{.source = source.surface, .destination = target.surface, .planeMask = planeMask};
          const BlitResult result = Library().CopyImage(Engine(), request);
          EXPECT_EQ(request.undone, planeMask == 0 ? 1u : 0u);
          return result;
        },
        expected);
  };
  const auto surface = [&](BlitPath path, u32 planeMask) {
    return dwordsOf(
        path, planeMask,
        [&] {
          return Library().CopySurface(
              Engine(path),
              {.path = path, .source = tiled.surface, .destination = target.surface, .planeMask = planeMask});
        },
        BlitResult::Ok);
  };
  const u32 onePass = image(0b0100);
  EXPECT_GT(onePass, 0u);
  EXPECT_EQ(image(0b1011), 3 * onePass);
  // No plane: nothing is written, and the rectangle is left.
  EXPECT_EQ(image(0, BlitResult::Failed), 0u);
  for (BlitPath path : {BlitPath::Draw, BlitPath::CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(path));
    const u32 one = surface(path, 0b0001);
    EXPECT_GT(one, 0u);
    EXPECT_EQ(surface(path, 0b1111), 4 * one);
    EXPECT_EQ(surface(path, 0), 0u);
  }
  target.CopyFrom(source, source.surface.Extent(), 0, 0);
  EXPECT_TRUE(target.buffer.Matches());
}

TEST_P(BlitCopyTest, CopiesRangesOfRows) {
  for (BlitPath path : {BlitPath::Draw, BlitPath::CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(path));
    ModelledSurface source(Core(), Library(), R32Uint, 40, 21, 16), target(Core(), Library(), R32Uint, 40, 21, 17);
    ASSERT_EQ(Client().RunRowCopy(
                  {.path = path, .source = source.surface, .destination = target.surface, .firstRow = 7, .rowCount = 6},
                  SlotFor(path)),
              BlitResult::Ok);
    // The copy engine moves whole rows of the pitch.
    target.CopyFrom(source, {0, 0, path == BlitPath::CopyEngine ? i32(source.surface.pitch) : 40, 6}, 0, 7);
    EXPECT_TRUE(target.buffer.Matches());
  }
}

// A 4-sample surface of one colour resolves to that colour through the colour hardware and through a shader.
TEST_P(BlitCopyTest, ResolvesThroughTheResolveEntry) {
  ModelledSurface samples(Core(), Library(), R8G8B8A8Unorm, 64, 16, 3);
  ASSERT_NO_FATAL_FAILURE(ClearFourSamples(samples));
  BlitRect whole = samples.surface.Extent();
  const BlitTiling& tiling = Library().Tiling();

  // The colour hardware resolves only into a tiled surface of the same micro tiling.
  ModelledSurface tiled(Core(), Library(), R8G8B8A8Unorm, 64, 16, 6);
  tiled.surface.tileIndex = tiling.FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  // The colour hardware takes the variant that rebuilds coverage samples as it stands: it resolves all the same.
  const struct {
    BlitResolveMode mode;
    BlitResolveVariant variant;
  } kResolves[] = {{BlitResolveMode::Hardware, BlitResolveVariant::Average},
                   {BlitResolveMode::Hardware, BlitResolveVariant::Reconstruct},
                   {BlitResolveMode::Shader, BlitResolveVariant::Average}};
  for (const auto [mode, variant] : kResolves) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(mode) << " " << ToUnderlying(variant));
    ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 64, 16, 4);
    const BlitSurface& into = mode == BlitResolveMode::Hardware ? tiled.surface : target.surface;
    ASSERT_EQ(Client().RunResolve({.mode = mode, .variant = variant, .source = samples.surface, .destination = into}),
              BlitResult::Ok);
    if (mode == BlitResolveMode::Hardware) {
      BlitCopyRequest out{.source = tiled.surface, .destination = target.surface};
      ASSERT_EQ(Client().RunImageCopy(out), BlitResult::Ok);
    }
    target.Pack(whole, kSampleColor);
    EXPECT_TRUE(target.buffer.Matches());
  }

  ModelledSurface untouched(Core(), Library(), R8G8B8A8Unorm, 64, 16, 5);
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  const struct {
    BlitResolveRequest request;
    BlitResult expected;
    u32 samples = 4, fragments = 2;
    bool reachesPasses = false;  // takes the temporaries of the reconstruction's passes, whose programs are absent
  } kCases[] = {
      {{.mode = BlitResolveMode::None}, BlitResult::Ok},
      {{.mode = BlitResolveMode::Shader, .channelMask = 3}, BlitResult::NotSupported},
      {{.mode = BlitResolveMode::TwoStep}, BlitResult::NotSupported},
      // A resolve through the fragment mask of a surface that has none.
      {{.mode = BlitResolveMode::FragmentMask}, BlitResult::Invalid},
      // Reconstruction of 4 samples needs 4 fragments.
      {{.mode = BlitResolveMode::Shader, .variant = BlitResolveVariant::Reconstruct, .sampleCount = 4},
       BlitResult::NotSupported},
      // Of 16 samples, only the fragment mask's reconstruction, and only from 8 fragments.
      {{.mode = BlitResolveMode::Shader, .variant = BlitResolveVariant::Reconstruct}, BlitResult::NotSupported, 16, 8},
      {{.mode = BlitResolveMode::FragmentMask, .variant = BlitResolveVariant::Reconstruct},
       BlitResult::NotSupported,
       16,
       4},
      {{.mode = BlitResolveMode::FragmentMask, .variant = BlitResolveVariant::Reconstruct},
       BlitResult::NotSupported,
       16,
       8,
       true},
  };
  const AuxMemory& sorted = Engine().AuxCache()->Memory(AuxKind::Kind7);
  for (auto each : kCases) {
    each.request.source = samples.surface;
    each.request.source.sampleCount = each.samples;
    each.request.source.fragmentCount = each.fragments;
    each.request.destination = untouched.surface;
    EXPECT_EQ(Library().Resolve(Engine(), each.request), each.expected) << ToUnderlying(each.request.mode);
    EXPECT_EQ(sorted.memory.allocation != nullptr, each.reachesPasses) << ToUnderlying(each.request.mode);
  }
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(untouched.buffer.Matches());
}

// What these entries cannot do here, they refuse before writing a packet: the work of the shaders that the library
// lacks, and of the metadata that its surfaces do not carry.
TEST_P(BlitCopyTest, RefusesSurfaceWorkItCannotDo) {
  ModelledSurface surface(Core(), Library(), R8G8B8A8Unorm, 16, 8, 21), half(Core(), Library(), R16Uint, 8, 4, 22);
  const BlitSurface& plain = surface.surface;
  BlitSurface pending = plain;
  pending.flags |= BlitSurfaceFlag::FastClearPending;
  using enum BlitDecompressMode;
  const struct {
    const char* what;
    std::function<BlitResult()> run;
    BlitResult expected;
  } kCases[] = {
      {"nothing to decompress",
       [&] { return Library().DecompressSurface(Engine(), {.flags = BlitDecompressFlag::InPlace, .surface = plain}); },
       BlitResult::Ok},
      {"not in place", [&] { return Library().DecompressSurface(Engine(), {.surface = plain}); },
       BlitResult::NotSupported},
      {"a mode outside the list",
       [&] {
         return Library().DecompressSurface(
             Engine(), {.flags = BlitDecompressFlag::InPlace, .mode = BlitDecompressMode(99), .surface = plain});
       },
       BlitResult::Invalid},
      {"one plane of a colour surface",
       [&] {
         return Library().DecompressSurface(Engine(),
                                            {.flags = BlitDecompressFlag::InPlace, .surface = plain, .planeMask = 1});
       },
       BlitResult::NotSupported},
      {"a pending clear without its metadata",
       [&] {
         return Library().DecompressSurface(
             Engine(), {.flags = BlitDecompressFlag::InPlace, .mode = EliminateFastClear, .surface = pending});
       },
       BlitResult::NotSupported},
      {"decompression without its metadata",
       [&] {
         return Library().DecompressSurface(
             Engine(), {.flags = BlitDecompressFlag::InPlace, .mode = Decompress, .surface = plain});
       },
       BlitResult::NotSupported},
      {"depth samples without metadata",
       [&] {
         return Library().CopySamples(Engine(),
                                      {.mode = BlitSampleCopyMode::DepthSamples, .first = plain, .second = plain});
       },
       BlitResult::Invalid},
      {"a pyramid of 32-bit texels", [&] { return Library().ReduceDepth(Engine(), {.depth = plain, .target = plain}); },
       BlitResult::Failed},
      {"a pyramid level without its shader",
       [&] { return Library().ReduceDepthMip(Engine(), {.depth = half.surface, .target = half.surface}); },
       BlitResult::NotSupported},
      {"stages between sizes",
       [&] { return Library().StagedOperation(Engine(), {.source = plain, .destination = half.surface}); },
       BlitResult::Invalid},
  };
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  for (const auto& each : kCases) EXPECT_EQ(each.run(), each.expected) << each.what;
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(surface.buffer.Matches());
  EXPECT_TRUE(half.buffer.Matches());
}

// The staged operation takes its temporaries from the engine's cache, one of bytes and four of words, or one of byte
// pairs for a source whose depth is compressed, and then stops at its first stage, whose program the library lacks,
// before it writes a packet.
TEST_P(BlitCopyTest, StagesThroughTheCachesTemporariesUpToAStageWithoutItsProgram) {
  ModelledSurface surface(Core(), Library(), R8G8B8A8Unorm, 16, 8, 21);
  const BlitShader* shader = nullptr;
  EXPECT_EQ(Library().Shaders().GetPixelShader(42, shader), BlitResult::NotSupported);
  BlitAuxSurfaceCache& cache = *Engine().AuxCache();
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  BlitSurface compressed = surface.surface;
  compressed.flags |= BlitSurfaceFlag::DepthCompressed;
  EXPECT_EQ(Library().StagedOperation(Engine(), {.source = compressed, .destination = compressed}),
            BlitResult::NotSupported);
  EXPECT_NE(cache.Memory(AuxKind::Kind11).memory.allocation, nullptr);
  for (u32 index = 0; index < kAuxKind12Indices; ++index)
    EXPECT_EQ(cache.Memory(AuxKind::Kind12, index).memory.allocation != nullptr, index == 4) << index;
  EXPECT_EQ(Library().StagedOperation(Engine(), {.source = surface.surface, .destination = surface.surface}),
            BlitResult::NotSupported);
  for (u32 index = 0; index < kAuxKind12Indices; ++index)
    EXPECT_NE(cache.Memory(AuxKind::Kind12, index).memory.allocation, nullptr) << index;
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(surface.buffer.Matches());
}

// Video surfaces are cleared and copied plane by plane, as bytes.
TEST_P(BlitCopyTest, ClearsAndCopiesVideoPlanes) {
  constexpr u32 kWidth = 64, kHeight = 16;
  const BlitColor color{0.2f, 0.4f, 0.8f, 1};
  const auto byteOf = [](float value) { return u8(value * 255 + 0.5f); };
  for (BlitFormat format : {Nv12, TwoPlanesVu, ThreePlanes}) {
    SCOPED_TRACE(ToUnderlying(format));
    // The planes lie in one buffer of 1.5 times the rows.
    ModelledSurface video(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 18);
    video.surface.format = format;
    video.surface.height = video.surface.alignedHeight = kHeight;
    BlitClearRequest clear{.flags = BlitClearFlag::Color, .colorTarget = video.surface, .color = color};
    ASSERT_EQ(Client().Clear(clear), BlitResult::Ok);
    const u32 pitch = video.surface.pitch;
    for (u32 y = 0; y < kHeight; ++y) std::memset(video.Element(0, y), byteOf(color[0]), kWidth);
    u8* chroma = video.Element(0, kHeight);
    for (u32 y = 0; y < kHeight / 2; ++y) {
      for (u32 x = 0; x < kWidth / 2; ++x) {
        if (format == ThreePlanes) {
          // V, then U, each a quarter of the luma plane with half its pitch.
          chroma[y * pitch / 2 + x] = byteOf(color[2]);
          chroma[pitch * kHeight / 4 + y * pitch / 2 + x] = byteOf(color[1]);
        } else {
          chroma[y * pitch + 2 * x] = byteOf(format == TwoPlanesVu ? color[2] : color[1]);
          chroma[y * pitch + 2 * x + 1] = byteOf(format == TwoPlanesVu ? color[1] : color[2]);
        }
      }
    }
    EXPECT_TRUE(video.buffer.Matches());

    ModelledSurface copy(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 19);
    copy.surface.format = format;
    copy.surface.height = copy.surface.alignedHeight = kHeight;
    BlitCopyRequest request{.source = video.surface, .destination = copy.surface};
    ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
    std::memcpy(&copy.buffer.model[kSurfaceOffset], &video.buffer.model[kSurfaceOffset], pitch * kHeight * 3 / 2);
    EXPECT_TRUE(copy.buffer.Matches());
  }

  // A packed 4:2:2 surface holds one 32-bit element for each two pixels.
  ModelledSurface packed(Core(), Library(), R8G8B8A8Unorm, kWidth / 2, kHeight, 20);
  packed.surface.format = PackedYuyv;
  packed.surface.width = kWidth;
  packed.surface.pitch *= 2;
  const BlitRect rect{4, 2, 20, 9};
  BlitClearRequest clear{
      .flags = BlitClearFlag::Color, .rects = {&rect, 1}, .colorTarget = packed.surface, .color = color};
  ASSERT_EQ(Client().Clear(clear), BlitResult::Ok);
  packed.surface.pitch /= 2;
  packed.Pack({2, 2, 10, 9}, {color[0], color[1], color[0], color[2]});
  EXPECT_TRUE(packed.buffer.Matches());

  // One pixel to the element, V, U, Y and alpha, in the order in which its planes read them.
  ModelledSurface wide(Core(), Library(), R8G8B8A8Unorm, kWidth / 2, kHeight, 21);
  wide.surface.format = PackedVuya;
  clear.colorTarget = wide.surface;
  ASSERT_EQ(Client().Clear(clear), BlitResult::Ok);
  wide.Pack({4, 2, 20, 9}, {color[2], color[1], color[0], color[3]});
  EXPECT_TRUE(wide.buffer.Matches());
}

// The planes of one layout are no copy of another's: their chroma lies in another order or another number of planes.
TEST_P(BlitCopyTest, RefusesACopyBetweenPlanarLayoutsThatDiffer) {
  constexpr u32 kWidth = 64, kHeight = 16;
  const auto videoSurface = [&](BlitFormat format, u32 seed) {
    ModelledSurface video(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, seed);
    video.surface.format = format;
    video.surface.height = video.surface.alignedHeight = kHeight;
    return video;
  };
  for (auto [from, to] : {std::pair(Nv12, ThreePlanes), std::pair(Nv12, TwoPlanesVu), std::pair(ThreePlanes, Nv12)}) {
    SCOPED_TRACE(ToUnderlying(to));
    const ModelledSurface source = videoSurface(from, 30);
    ModelledSurface target = videoSurface(to, 31);
    BlitCopyRequest request{.source = source.surface, .destination = target.surface};
    EXPECT_EQ(Client().RunImageCopy(request), BlitResult::NotSupported);
    EXPECT_TRUE(target.buffer.Matches());
  }
}

// A planar copy of part of three-plane surfaces met at offsets into their memory finds each chroma plane at the plane
// size past its surface's start, moved by half the offset: the luma plane moves by the whole offset.
TEST_P(BlitCopyTest, CopiesThreePlanesAtOffsetsPlaneByPlane) {
  constexpr u32 kWidth = 64, kHeight = 16, kPlaneBytes = kWidth * kHeight;
  // Planes begin on multiples of 256 bytes.
  constexpr u64 kSourceOffset = 1024, kTargetOffset = 512;
  const auto videoSurface = [&](u32 seed) {
    ModelledSurface video(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, seed);
    video.surface.format = ThreePlanes;
    video.surface.height = video.surface.alignedHeight = kHeight;
    return video;
  };
  const ModelledSurface source = videoSurface(40);
  ModelledSurface target = videoSurface(41);
  const BlitRect rect{0, 0, kWidth / 2, kHeight / 2};
  BlitCopyRequest request{.source = source.surface,
                          .destination = target.surface,
                          .sourceRects = {&rect, 1},
                          .destRects = {&rect, 1},
                          .sourceOffset = kSourceOffset,
                          .destinationOffset = kTargetOffset};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);

  const auto copyPlane = [&](u64 from, u64 to, u32 pitch, u32 width, u32 rows) {
    for (u32 y = 0; y < rows; ++y) {
      std::memcpy(&target.buffer.model[kSurfaceOffset + to + y * pitch],
                  &source.buffer.model[kSurfaceOffset + from + y * pitch], width);
    }
  };
  copyPlane(kSourceOffset, kTargetOffset, kWidth, kWidth / 2, kHeight / 2);
  // V, then U a quarter of the plane size after it, each with half the pitch.
  for (const u64 u : {u64{0}, u64{kPlaneBytes / 4}}) {
    copyPlane(kSourceOffset / 2 + kPlaneBytes + u, kTargetOffset / 2 + kPlaneBytes + u, kWidth / 2, kWidth / 4,
              kHeight / 4);
  }
  EXPECT_TRUE(target.buffer.Matches());
}

// A copy from video converts each pixel's Y, U and V to RGB by the device's matrix: two planes with their chroma of
// half the size in both directions, three planes with U after V, and the packed 4:2:2 layout whose element holds two
// pixels and their one pair of chroma codes. Three planes whose U plane does not begin on a multiple of 256 bytes
// cannot be read, and are refused.
// The pixels of the video copies' source: luma by pixel, and chroma by each pair of columns (and of rows, where a plane
// holds it), so that every sample is told from its neighbours.
u8 yOf(u32 x, u32 y) { return u8(16 + 8 * x + 3 * y); }
u8 uOf(u32 cx, u32 cy) { return u8(64 + 10 * cx + 5 * cy); }
u8 vOf(u32 cx, u32 cy) { return u8(200 - 12 * cx - 7 * cy); }

// Writes the pattern in the layout of FORMAT: a luma plane of PITCH bytes to the row and its chroma after it (one
// plane of pairs, U first or V first, or V then U in planes of their own), or packed Y0 U Y1 V elements, whose pitch
// counts pixels.
void WriteVideoPattern(u8* bytes, BlitFormat format, u32 pitch, u32 width, u32 height) {
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      if (format == PackedYuyv) {
        u8* element = bytes + y * pitch * 2 + x / 2 * 4;
        element[x % 2 * 2] = yOf(x, y);
        element[1] = uOf(x / 2, y);
        element[3] = vOf(x / 2, y);
        continue;
      }
      bytes[y * pitch + x] = yOf(x, y);
      if (x % 2 != 0 || y % 2 != 0) continue;
      u8* chroma = bytes + pitch * height;
      const u32 cx = x / 2, cy = y / 2;
      if (format == ThreePlanes) {
        chroma[cy * pitch / 2 + cx] = vOf(cx, cy);
        chroma[pitch * height / 4 + cy * pitch / 2 + cx] = uOf(cx, cy);
      } else {
        chroma[cy * pitch + 2 * cx] = format == TwoPlanesVu ? vOf(cx, cy) : uOf(cx, cy);
        chroma[cy * pitch + 2 * cx + 1] = format == TwoPlanesVu ? uOf(cx, cy) : vOf(cx, cy);
      }
    }
  }
}

// A caller that asks for a conversion of its own gives its matrix; others take the device's.
TEST_P(BlitCopyTest, CopiesVideoIntoRgbByTheDevicesMatrixOrTheCallers) {
  constexpr u32 kWidth = 16, kHeight = 16;
  const YuvToRgb kOwn{.offsets = {-0.0625f, -0.5f, -0.25f, 0},
                      .rows = {{{0.5f, 0.25f, 0.125f, 0}, {1.0f, -0.5f, 0.75f, 0}, {0.25f, 2.0f, -1.0f, 0}}}};
  {
    ModelledSurface video(Core(), Library(), R8Unorm, kWidth, 12, 20), rgb(Core(), Library(), R8G8B8A8Unorm, 16, 8, 21);
    video.surface.format = ThreePlanes;
    video.surface.height = video.surface.alignedHeight = 8;
    BlitCopyRequest request{.source = video.surface, .destination = rgb.surface};
    EXPECT_EQ(Client().RunImageCopy(request), BlitResult::NotSupported);
    EXPECT_TRUE(rgb.buffer.Matches());
  }
  for (const auto& [format, own] : {std::pair<BlitFormat, const YuvToRgb*>{Nv12, nullptr},
                                    {TwoPlanesVu, nullptr},
                                    {ThreePlanes, nullptr},
                                    {PackedYuyv, nullptr},
                                    {Nv12, &kOwn},
                                    {ThreePlanes, &kOwn},
                                    {PackedYuyv, &kOwn}}) {
    SCOPED_TRACE(ToUnderlying(format));
    const YuvToRgb& matrix = own ? *own : kYuvToRgb;
    const bool packed = format == PackedYuyv;
    ModelledSurface video(Core(), Library(), packed ? R8G8B8A8Unorm : R8Unorm, packed ? kWidth / 2 : kWidth,
                          packed ? kHeight : kHeight * 3 / 2, 21);
    video.surface.format = format;
    const u32 pitch = packed ? video.surface.pitch * 2 : video.surface.pitch;
    video.surface.width = kWidth;
    video.surface.pitch = pitch;
    video.surface.height = video.surface.alignedHeight = kHeight;
    WriteVideoPattern(&video.buffer.model[kSurfaceOffset], format, pitch, kWidth, kHeight);
    video.Upload();

    ModelledSurface rgb(Core(), Library(), R32G32B32A32Float, kWidth, kHeight, 22);
    BlitCopyRequest request{.source = video.surface, .destination = rgb.surface, .colorMatrix = own};
    request.flags.Set(BlitCopyFlag::OwnColorMatrix, own != nullptr);
    ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
    const auto* texels = static_cast<const std::byte*>(rgb.buffer.allocation->Map()) + kSurfaceOffset;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u32 cy = packed ? y : y / 2;
        const std::array<double, 3> yuv{yOf(x, y) / 255.0 + matrix.offsets[0],
                                        uOf(x / 2, cy) / 255.0 + matrix.offsets[1],
                                        vOf(x / 2, cy) / 255.0 + matrix.offsets[2]};
        std::array<float, 4> found;
        std::memcpy(found.data(), texels + (u64{y} * rgb.surface.pitch + x) * 16, sizeof(found));
        for (u32 k = 0; k < 3; ++k) {
          const BlitColor& row = matrix.rows[k];
          // The order of the shader's float operations is the compiler's.
          EXPECT_NEAR(found[k], row[0] * yuv[0] + row[1] * yuv[1] + row[2] * yuv[2], 1e-5) << x << "," << y << " " << k;
        }
        EXPECT_EQ(found[3], 1.0f);
      }
    }
    rgb.buffer.allocation->Unmap();
  }
}

// A clear or copy of more rectangles than one pass of the planes takes runs them a batch at a time.
TEST_P(BlitCopyTest, ClearsAndCopiesVideoPlanesInManyRectangles) {
  constexpr u32 kWidth = 64, kHeight = 16, kRects = 10;
  const BlitColor color{0.2f, 0.4f, 0.8f, 1};
  const auto byteOf = [](float value) { return u8(value * 255 + 0.5f); };
  std::array<BlitRect, kRects> rects{};
  for (u32 i = 0; i < kRects; ++i) rects[i] = {i32(6 * i), 2, i32(6 * i + 4), 6};
  ModelledSurface video(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 27);
  video.surface.format = Nv12;
  video.surface.height = video.surface.alignedHeight = kHeight;
  BlitClearRequest clear{.flags = BlitClearFlag::Color, .rects = rects, .colorTarget = video.surface, .color = color};
  ASSERT_EQ(Client().Clear(clear), BlitResult::Ok);
  EXPECT_EQ(clear.undone, 0u);
  const u32 pitch = video.surface.pitch;
  for (const BlitRect& rect : rects) {
    for (u32 y = u32(rect.y0); y < u32(rect.y1); ++y)
      std::memset(video.Element(u32(rect.x0), y), byteOf(color[0]), rect.Width());
    for (u32 y = u32(rect.y0) / 2; y < u32(rect.y1) / 2; ++y) {
      for (u32 x = u32(rect.x0) / 2; x < u32(rect.x1) / 2; ++x) {
        u8* uv = video.Element(0, kHeight) + y * pitch + 2 * x;
        uv[0] = byteOf(color[1]);
        uv[1] = byteOf(color[2]);
      }
    }
  }
  EXPECT_TRUE(video.buffer.Matches());

  ModelledSurface copy(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 28);
  copy.surface.format = Nv12;
  copy.surface.height = copy.surface.alignedHeight = kHeight;
  BlitCopyRequest request{
      .source = video.surface, .destination = copy.surface, .sourceRects = rects, .destRects = rects};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
  EXPECT_EQ(request.undone, 0u);
  for (const BlitRect& rect : rects) {
    for (u32 y = u32(rect.y0); y < u32(rect.y1); ++y)
      std::memcpy(copy.Element(u32(rect.x0), y), video.Element(u32(rect.x0), y), rect.Width());
    for (u32 y = u32(rect.y0) / 2; y < u32(rect.y1) / 2; ++y) {
      const u32 offset = (kHeight + y) * pitch + u32(rect.x0);
      std::memcpy(copy.Element(0, 0) + offset, video.Element(0, 0) + offset, rect.Width());
    }
  }
  EXPECT_TRUE(copy.buffer.Matches());
}

// A copy into the packed 4:2:2 layout takes each pair of pixels' luma and the chroma at the pair: from two planes and
// from three, with chroma of half the rows, and from the packed layout itself, which comes out as it was.
TEST_P(BlitCopyTest, ConvertsVideoIntoThePacked422Layout) {
  constexpr u32 kWidth = 16, kHeight = 16;
  // A packed surface holds one 32-bit element for each two pixels; its pitch counts pixels.
  const auto packedSurface = [&](u32 seed) {
    ModelledSurface surface(Core(), Library(), R8G8B8A8Unorm, kWidth / 2, kHeight, seed);
    surface.surface.format = PackedYuyv;
    surface.surface.width = kWidth;
    surface.surface.pitch *= 2;
    return surface;
  };
  for (BlitFormat format : {Nv12, ThreePlanes, PackedYuyv}) {
    SCOPED_TRACE(ToUnderlying(format));
    const bool packed = format == PackedYuyv;
    ModelledSurface video =
        packed ? packedSurface(23) : ModelledSurface(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 23);
    const u32 pitch = video.surface.pitch;
    video.surface.format = format;
    video.surface.height = video.surface.alignedHeight = kHeight;
    WriteVideoPattern(&video.buffer.model[kSurfaceOffset], format, pitch, kWidth, kHeight);
    video.Upload();

    ModelledSurface target = packedSurface(24);
    BlitCopyRequest request{.source = video.surface, .destination = target.surface};
    ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 i = 0; i < kWidth / 2; ++i) {
        const u32 cy = packed ? y : y / 2;
        const std::array<u8, 4> element{yOf(2 * i, y), uOf(i, cy), yOf(2 * i + 1, y), vOf(i, cy)};
        std::memcpy(&target.buffer.model[kSurfaceOffset + y * target.surface.pitch * 2 + i * 4], element.data(),
                    element.size());
      }
    }
    EXPECT_TRUE(target.buffer.Matches());
  }

  // From the packed layout into the packed layouts of other orders, and into the layout of one pixel to the element
  // (V, U, Y and an opaque alpha); planes go into none of those.
  ModelledSurface source = packedSurface(25);
  WriteVideoPattern(&source.buffer.model[kSurfaceOffset], PackedYuyv, source.surface.pitch, kWidth, kHeight);
  source.Upload();
  const struct {
    BlitFormat format;
    std::array<u32, 4> order;  // of Y0, U, Y1 and V, by byte of the element
  } kOrders[] = {{PackedUyvy, {1, 0, 3, 2}}, {PackedYvyu, {0, 3, 2, 1}}, {PackedVyuy, {3, 0, 1, 2}}};
  for (const auto& [format, order] : kOrders) {
    SCOPED_TRACE(ToUnderlying(format));
    ModelledSurface target = packedSurface(26);
    target.surface.format = format;
    BlitCopyRequest request{.source = source.surface, .destination = target.surface};
    ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 i = 0; i < kWidth / 2; ++i) {
        const std::array<u8, 4> values{yOf(2 * i, y), uOf(i, y), yOf(2 * i + 1, y), vOf(i, y)};
        for (u32 byte = 0; byte < 4; ++byte)
          target.buffer.model[kSurfaceOffset + y * target.surface.pitch * 2 + i * 4 + byte] = values[order[byte]];
      }
    }
    EXPECT_TRUE(target.buffer.Matches());
  }
  ModelledSurface wide(Core(), Library(), R8G8B8A8Unorm, kWidth, kHeight, 27);
  wide.surface.format = PackedVuya;
  BlitCopyRequest request{.source = source.surface, .destination = wide.surface};
  ASSERT_EQ(Client().RunImageCopy(request), BlitResult::Ok);
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const std::array<u8, 4> element{vOf(x / 2, y), uOf(x / 2, y), yOf(x, y), 255};
      std::memcpy(&wide.buffer.model[kSurfaceOffset + y * wide.surface.pitch * 4 + x * 4], element.data(), 4);
    }
  }
  EXPECT_TRUE(wide.buffer.Matches());

  ModelledSurface planes(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 28), other = packedSurface(29);
  planes.surface.format = Nv12;
  planes.surface.height = planes.surface.alignedHeight = kHeight;
  other.surface.format = PackedUyvy;
  BlitCopyRequest fromPlanes{.source = planes.surface, .destination = other.surface};
  EXPECT_EQ(Client().RunImageCopy(fromPlanes), BlitResult::NotSupported);
  EXPECT_TRUE(other.buffer.Matches());
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

TEST(BlitClientMapTest, ChoosesCopyFormatsResolveModesAndVideoClearColours) {
  const struct {
    DxgiFormat format;
    BlitFormat copy;
  } kCopies[] = {{DxgiFormat::R8G8B8A8UnormSrgb, BlitFormat::R8G8B8A8Unorm},
                 {DxgiFormat::R16Float, BlitFormat::R16Uint},
                 {DxgiFormat::R32G32Float, BlitFormat::R32G32Uint},
                 {DxgiFormat::BC1Unorm, BlitFormat::R32G32Uint},
                 {DxgiFormat::R32G32B32Float, BlitFormat::R32G32B32Uint},
                 {DxgiFormat::A8Unorm, BlitFormat::R8Uint},
                 {DxgiFormat::R1Unorm, BlitFormat::R1Unorm},
                 {DxgiFormat::NV12, BlitFormat::Nv12}};
  for (const auto& each : kCopies)
    EXPECT_EQ(GetCopyFormat(StaticFormatInfo(each.format)), each.copy) << ToUnderlying(each.format);

  EXPECT_EQ(ToBlitResolveMode(DriverResolveMode::Shader5), BlitResolveMode::Shader);
  EXPECT_EQ(ToBlitResolveMode(DriverResolveMode::DepthStencil), BlitResolveMode::DepthStencil);
  EXPECT_EQ(ToBlitResolveMode(DriverResolveMode(7)), BlitResolveMode::None);

  const struct {
    u32 driver;
    BlitTileMode library;
  } kTileModes[] = {{0, BlitTileMode::LinearGeneral}, {1, BlitTileMode::LinearAligned}, {4, BlitTileMode::Thin2D},
                    {17, BlitTileMode::ExtraThick3D}, {18, BlitTileMode::Carried18},    {20, BlitTileMode::Carried20},
                    {21, BlitTileMode::PagedThin},    {22, BlitTileMode::LinearGeneral}};
  for (const auto& each : kTileModes) EXPECT_EQ(ToBlitTileMode(each.driver), each.library) << each.driver;

  // 0.3 of 255 is code 77 (76.5 rounds away from zero); alpha has no channel and stays.
  const BlitColor color{0.3f, 1, 0, 0.6f};
  EXPECT_EQ(QuantizeClearColor(StaticFormatInfo(DxgiFormat::NV12), color, false), (BlitColor{77.0f / 255, 1, 0, 0.6f}));
  EXPECT_EQ(QuantizeClearColor(StaticFormatInfo(DxgiFormat::NV12), {16, 128, 255, 7}, true),
            (BlitColor{16.0f / 255, 128.0f / 255, 1, 7}));
  EXPECT_EQ(QuantizeClearColor(StaticFormatInfo(DxgiFormat::R8G8B8A8Unorm), color, false), color);
}

}  // namespace
}  // namespace qor::test
