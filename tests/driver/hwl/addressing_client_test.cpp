// The tile words through which the sibling library names the entries of the chip's tile-mode table, and the tile
// modes and library requests that the hardware layer lays its resources out with.
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor::test {
namespace {

using AddressingClientTest = HwlTest;
// Creates a device on each chip and questions its addressing client: whether tile words and table
// entries lead back to each other, which tile mode a resource gets, and how large surfaces, planes
// and metadata turn out. The device must exist first, because the client is reached through its
// core. Metadata is computed from a finished subresource layout, so those tests ask for that
// layout first and copy its pitch, tile mode and indices into the next call. Where the chips
// differ, the expectations follow oldPacketSet or the family.
QOR_ON_EACH_CHIP(AddressingClientTest);

TEST_P(AddressingClientTest, ATileWordFindsAnEntryOfTheSameShape) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const SurfaceAddressingClient& client = Core().Addressing();
  // Sets bits 31 and 29 and leaves 30 and 28 clear, so the check notices whether ComputeTileWord
  // sets or clears any of the four bits that belong to the caller.
  constexpr u32 kCallersBits = 0xA0000000;
  u32 shaped = 0;
  for (i32 index = 0; index < 32; ++index) {
    SCOPED_TRACE(index);
    u32 word = kCallersBits;
    // The call returns the entry's mode and writes its shape into the low 28 bits of word.
    const DriverTileMode mode = client.ComputeTileWord(index, kNoMacroMode, word);
    EXPECT_EQ(word & 0xF0000000, kCallersBits);
    // Linear entries are not looked up again; the round trip below is for tiled ones.
    if (ToUnderlying(mode) <= ToUnderlying(DriverTileMode::LinearAligned)) continue;
    ++shaped;
    // The index found may differ from the one the loop is at, since entries can share a shape. For
    // that reason mode and word are compared below, and not the indices.
    const i32 found = client.TileIndexOfTileWord(word, ToAddrTileMode(mode));
    ASSERT_NE(found, kNoTileIndex);
    // Begins with the same caller's bits, so that the two words can be compared whole.
    u32 again = kCallersBits;
    EXPECT_EQ(client.ComputeTileWord(found, kNoMacroMode, again), mode);
    EXPECT_EQ(again, word);
  }
  // Guards against a table whose entries were all skipped as linear, with which the loop would
  // have checked no round trip.
  EXPECT_GT(shaped, 0u);
}

TEST_P(AddressingClientTest, PackingAndUnpackingATileWordKeepsItsShape) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  if (Core().Settings().oldPacketSet) GTEST_SKIP() << "the first family's compact word keeps two bits of micro type";
  const SurfaceAddressingClient& client = Core().Addressing();
  // The first word sets all 28 bits of the shape, so a bit lost in packing shows up. The other two
  // are mixed patterns, in which a field that lands in the wrong place would show. The top four
  // bits are masked out of the comparison.
  for (u32 word : {0x0FFFFFFFu, 0x0ABCDEF1u, 0x01234567u}) {
    EXPECT_EQ(client.UnpackTileWord(client.PackTileWord(word)) & 0x0FFFFFFF, word) << std::hex << word;
  }
}

using enum TilePreference;
// kMacro without kMicro matters for small surfaces: the 64 x 64 target becomes Thin1D when both
// are given, but linear when micro tiles are not allowed.
constexpr Flags<TilePreference> kMicro = MicroTiled, kMacro = MacroTiled;

struct TileModeCase {
  const char* what;
  TestShape shape;
  Flags<TilePreference> preference;
  TileMode mode;                                   // on the chips with paged modes
  // LinearGeneral doubles as the mark for no difference, so a case cannot use this field to expect
  // LinearGeneral on the first family.
  TileMode oldChipMode = TileMode::LinearGeneral;  // where it differs on the first family
};

// The preference is a wish that the resource can overrule in either direction. Dynamic usage, one
// dimension or 96-bit texels make the result linear although macro tiles were asked for, while
// compressed, depth and multisampled textures are tiled without any preference. For volumes the
// depth decides how thick the tiles get: 8 slices reach ExtraThick2D, 4 slices fall back to
// Thick2D, and the format of pixel pairs stays thin even with 8.
const TileModeCase kTileModeCases[] = {
    {"buffer",
     {.dimension = ResourceDimension::Buffer, .format = DxgiFormat::Unknown, .width = 4096, .height = 1},
     kMacro,
     TileMode::LinearGeneral},
    {"buffer that the CPU writes in place",
     {.dimension = ResourceDimension::Buffer,
      .format = DxgiFormat::Unknown,
      .width = 4096,
      .height = 1,
      .usage = ResourceUsage::Dynamic},
     kMacro,
     TileMode::LinearAligned},
    {"target that the CPU writes in place",
     {.bind = BindFlag::RenderTarget, .width = 1024, .height = 1024, .usage = ResourceUsage::Dynamic},
     kMacro,
     TileMode::LinearAligned},
    {"texture without a preference", {.width = 1024, .height = 1024}, {}, TileMode::LinearAligned},
    {"large target", {.bind = BindFlag::RenderTarget, .width = 1024, .height = 1024}, kMacro, TileMode::Thin2D},
    {"small target", {.bind = BindFlag::RenderTarget, .width = 64, .height = 64}, kMacro | kMicro, TileMode::Thin1D},
    {"small target, macro tiles only",
     {.bind = BindFlag::RenderTarget, .width = 64, .height = 64},
     kMacro,
     TileMode::LinearAligned},
    {"one-dimensional",
     {.dimension = ResourceDimension::Texture1D, .width = 4096, .height = 1},
     kMacro | kMicro,
     TileMode::LinearAligned},
    {"96-bit texels",
     {.format = DxgiFormat::R32G32B32Float, .width = 1024, .height = 1024},
     kMacro,
     TileMode::LinearAligned},
    {"compressed", {.format = DxgiFormat::BC1Unorm, .width = 1024, .height = 1024}, {}, TileMode::Thin1D},
    {"depth",
     {.format = DxgiFormat::D32Float, .bind = BindFlag::DepthStencil, .width = 1024, .height = 1024},
     {},
     TileMode::Thin1D},
    {"multisampled", {.bind = BindFlag::RenderTarget, .width = 64, .height = 64, .samples = 4}, {}, TileMode::Thin2D},
    {"deep volume",
     {.dimension = ResourceDimension::Texture3D, .width = 64, .height = 64, .depth = 8},
     ExtraThickMacroTiled,
     TileMode::ExtraThick2D},
    {"shallow volume",
     {.dimension = ResourceDimension::Texture3D, .width = 64, .height = 64, .depth = 4},
     ExtraThickMacroTiled | ThickMacroTiled,
     TileMode::Thick2D},
    {"volume of pixel pairs",
     {.dimension = ResourceDimension::Texture3D,
      .format = DxgiFormat::R8G8B8G8Unorm,
      .width = 64,
      .height = 64,
      .depth = 8},
     ExtraThickMacroTiled | ThickMacroTiled | kMacro,
     TileMode::Thin2D},
    {"tiled",
     {.width = 512, .height = 512, .misc = ResourceMiscFlag::Tiled},
     {},
     TileMode::PagedThin,
     TileMode::Thin2D},
};

TEST_P(AddressingClientTest, ChoosesTheTileModeThatAResourceOfEachKindIsLaidOutIn) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Core().Addressing());
  TestResources resources(Core());
  const bool oldChip = Core().Settings().oldPacketSet;
  for (const TileModeCase& c : kTileModeCases) {
    SCOPED_TRACE(c.what);
    const Resource& resource = resources.Create(c.shape);
    // The first family takes oldChipMode only where a case sets it. The tiled resource is the one
    // that does: Thin2D there, PagedThin elsewhere.
    const TileMode expected = oldChip && c.oldChipMode != TileMode::LinearGeneral ? c.oldChipMode : c.mode;
    EXPECT_EQ(client.ChooseTileMode(resource, c.preference), expected);
  }
}

// A macro-tiled surface smaller than one macro tile is micro-tiled when its preference allows it.
TEST_P(AddressingClientTest, DemotesAMacroTiledSurfaceSmallerThanAMacroTile) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Core().Addressing());
  TestResources resources(Core());
  // The width has room for many tiles and just the height of 8 is too small, so one short side
  // must be enough to demote the surface.
  const Resource& wide = resources.Create({.bind = BindFlag::RenderTarget, .width = 1024, .height = 8});
  for (const Flags<TilePreference> preference : {kMacro | kMicro, kMacro}) {
    SCOPED_TRACE(preference.Bits());
    // The preference travels to the layout call as plain bits in featureMask, not as a separate
    // argument.
    const SubresourceRequest request{.width = 1024, .height = 8, .featureMask = preference.Bits()};
    SurfaceLayoutInfo layout;
    ASSERT_EQ(client.ComputeSubresourceLayout(wide, &request, layout), HResult::Ok);
    // Without MicroTiled there is no smaller tile to fall back to, and the surface keeps Thin2D in
    // spite of its height.
    EXPECT_EQ(layout.tileMode, preference.Has(MicroTiled) ? DriverTileMode::Thin1D : DriverTileMode::Thin2D);
  }
}

// Depth with stencil is two planes: the depth as 24 bits of its own code, and the stencil as bytes.
TEST_P(AddressingClientTest, DescribesTheTwoPlanesOfDepthWithStencil) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Core().Addressing());
  TestResources resources(Core());
  const Resource& depth = resources.Create(
      {.format = DxgiFormat::R24G8Typeless, .bind = BindFlag::DepthStencil, .width = 256, .height = 256});
  // One request serves both planes in turn, so the second call has to replace what the first one
  // left: 24 bits become 8, and C24_8 becomes C8.
  SurfaceInfoRequest surface;
  const SubresourceRequest first{.width = 256, .height = 256, .plane = 0};
  client.BuildSurfaceRequest(depth, &first, surface);
  EXPECT_EQ(surface.bitsPerElement, 24u);
  EXPECT_EQ(surface.format, AddrFormat::C24_8);
  EXPECT_TRUE(surface.flags.Has(SurfaceFlag::Depth));
  EXPECT_EQ(surface.microType, MicroTileType::Depth);
  const SubresourceRequest second{.width = 256, .height = 256, .plane = 1};
  client.BuildSurfaceRequest(depth, &second, surface);
  EXPECT_EQ(surface.bitsPerElement, 8u);
  EXPECT_EQ(surface.format, AddrFormat::C8);
  EXPECT_TRUE(surface.flags.Has(SurfaceFlag::Stencil));
  u32 tileWord = 0;
  // The layout call takes a resource it may change, while Create's result is held as const here,
  // hence the cast. The test asks only that the whole two-plane resource can be laid out, and does
  // not look at tileWord.
  EXPECT_EQ(client.ComputeResourceLayout(const_cast<Resource&>(depth), kMacro.Bits(), tileWord), HResult::Ok);
}

// The chroma plane of a planar video surface has half the rows and columns of its luma plane, or a quarter of the
// columns for the format that subsamples only across.
TEST_P(AddressingClientTest, LaysOutTheChromaPlaneOfAVideoSurfaceAtItsOwnSize) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Core().Addressing());
  TestResources resources(Core());
  struct Case {
    DxgiFormat format;
    u32 width, height;
  };
  for (const Case c : {Case{DxgiFormat::NV12, 64, 32}, Case{DxgiFormat::NV11, 32, 64}}) {
    SCOPED_TRACE(ToUnderlying(c.format));
    const Resource& video = resources.Create({.format = c.format, .width = 128, .height = 64});
    SurfaceInfoRequest surface;
    // The luma plane comes first to show that plane 0 keeps the requested size unscaled.
    const SubresourceRequest luma{.width = 128, .height = 64, .plane = 0};
    client.BuildSurfaceRequest(video, &luma, surface);
    EXPECT_EQ(surface.width, 128u);
    EXPECT_EQ(surface.height, 64u);
    // The request carries the luma size for the chroma plane as well, because the client does the
    // scaling. NV12 gives 128 / 2 by 64 / 2, which is 64 x 32; NV11 gives 128 / 4 by 64, which is
    // 32 x 64.
    const SubresourceRequest chroma{.width = 128, .height = 64, .plane = 1};
    client.BuildSurfaceRequest(video, &chroma, surface);
    EXPECT_EQ(surface.width, c.width);
    EXPECT_EQ(surface.height, c.height);
  }
}

// Hierarchical depth keeps 32 bits for each 8 x 8 pixels, a clear mask 4 bits, in blocks of 128 x 128 for the latter.
TEST_P(AddressingClientTest, LaysOutTheMetadataOfAMacroTiledSubresource) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Core().Addressing());
  TestResources resources(Core());
  constexpr u32 kSide = 1024;
  // Lays the resource out with macro tiles and carries the answer over into the type that the
  // metadata calls take. The bits per element are not part of that copy: they are set to 32 by
  // hand for both surfaces.
  const auto macroTiled = [&](const Resource& resource) {
    const SubresourceRequest request{.width = kSide, .height = kSide, .featureMask = kMacro.Bits()};
    SurfaceLayoutInfo info;
    EXPECT_EQ(client.ComputeSubresourceLayout(resource, &request, info), HResult::Ok);
    SubresourceLayout layout;
    layout.pitch = info.pitch;
    layout.alignedHeight = info.height;
    layout.tileMode = ToUnderlying(info.tileMode);
    layout.tileIndex = info.tileIndex;
    layout.macroModeIndex = info.macroModeIndex;
    layout.bitsPerElement = 32;
    layout.sliceSize = info.sliceSize;
    return layout;
  };
  const Resource& depth = resources.Create(
      {.format = DxgiFormat::D32Float, .bind = BindFlag::DepthStencil, .width = kSide, .height = kSide});
  const MetadataSurfaceLayout hierDepth = client.ComputeHierDepthLayout(depth, macroTiled(depth), false);
  // 1024 x 1024 pixels hold 16384 blocks of 8 x 8, and at 4 bytes each that makes 65536 bytes.
  EXPECT_EQ(hierDepth.sliceSize, kSide * kSide / 64 * 4);
  // The resource has a single slice, so the total equals the size of one.
  EXPECT_EQ(hierDepth.size, hierDepth.sliceSize);
  EXPECT_NE(hierDepth.alignment, 0u);

  const Resource& target = resources.Create({.bind = BindFlag::RenderTarget, .width = kSide, .height = kSide});
  const SubresourceLayout targetLayout = macroTiled(target);
  const MetadataSurfaceLayout clearMask = client.ComputeClearMaskLayout(target, targetLayout);
  // The same 16384 blocks at 4 bits each take 8192 bytes.
  EXPECT_EQ(clearMask.sliceSize, kSide * kSide / 64 * 4 / 8);
  // 1048576 pixels in blocks of 16384 make 64 blocks. blockMax is the number of the last one, 63,
  // and not the count.
  EXPECT_EQ(clearMask.blockMax, kSide * kSide / (128 * 128) - 1);

  // Only the last two families compress colour: a byte of metadata for 256 bytes of surface.
  const CompressedColorLayout compression = client.ComputeCompressedColorLayout(target, targetLayout);
  if (GetParam().family >= 130) {
    // The size is rounded up to the alignment that the same result reports. A slice of 4 MiB, for
    // example, needs 16384 bytes before rounding.
    EXPECT_EQ(compression.size, AlignUp<u64>(targetLayout.sliceSize / 256, compression.alignment));
  } else {
    // A size of 0 is how the client says that the chip has no compressed colour for this surface.
    EXPECT_EQ(compression.size, 0u);
  }
}

// Compressed colour is laid out in the shape of the subresource's tile-mode entry: where the table has no such
// entry there is no shape to lay it out in, and the layout is empty.
TEST_P(AddressingClientTest, CompressedColourOfAnEntryTheTableLacksIsEmpty) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  auto& client = static_cast<HwlSurfaceAddressingClient&>(Core().Addressing());
  TestResources resources(Core());
  const Resource& target = resources.Create({.bind = BindFlag::RenderTarget, .width = 1024, .height = 1024});
  const SubresourceRequest request{.width = 1024, .height = 1024, .featureMask = kMacro.Bits()};
  SurfaceLayoutInfo info;
  // A genuine layout is computed first and then altered in one place, the tile index, so an empty
  // result can be put down to that index. On families below 130 the size is 0 in any case, so the
  // later ones are where this test tells something.
  ASSERT_EQ(client.ComputeSubresourceLayout(target, &request, info), HResult::Ok);
  SubresourceLayout layout;
  layout.pitch = info.pitch;
  layout.alignedHeight = info.height;
  layout.tileMode = ToUnderlying(info.tileMode);
  layout.tileIndex = 40;  // past the 32 entries of every table
  layout.macroModeIndex = info.macroModeIndex;
  layout.bitsPerElement = 32;
  layout.sliceSize = info.sliceSize;
  const CompressedColorLayout compression = client.ComputeCompressedColorLayout(target, layout);
  EXPECT_EQ(compression.size, 0u);
  // The alignment is 0 as well, so a caller has to look at the size before rounding anything to
  // it.
  EXPECT_EQ(compression.alignment, 0u);
}

}  // namespace
}  // namespace qor::test
