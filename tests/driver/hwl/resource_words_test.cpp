// The words that the hardware layer adds to a resource's description: the units that may touch it, and whether its
// colour may be kept compressed.
#include "driver/device/core_device.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/settings/settings_block.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor::test {
namespace {

// Checks what the hardware layer derives from a resource's description: access masks, hardware
// flags, subresource layouts, sample patterns and whether shaders may read its metadata. One
// fixture builds a single device with colour compression switched on, and its tests either hand a
// description straight to the layer or create resources and read the results back. The other
// repeats its tests for each chip and holds the resources it creates until teardown. Both fill in
// settings before they create the device; the eligibility test then changes the device's own copy
// between creating a resource and asking it.
class ResourceWordsTest : public HwlDriver, public testing::Test {
 public:
  void SetUp() override {
    Settings().fastColorClearEnable = true;
    Settings().colorCompressionKinds = 3;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }
};

// The table fills this struct by position, so a field added anywhere but at the end shifts the
// values of every row.
struct WordsCase {
  const char* what;
  Flags<BindFlag> binds;
  Flags<ResourceMiscFlag> misc;
  ResourceDimension dimension;
  DxgiFormat format;
  u32 arraySize, mips, samples;
  Flags<CreateFlag> createFlags;
  // The mask without bit 0x40000, which depends on the chip and is added by the loop.
  u32 accessMask;
  u32 secondWord;
  Flags<HwResourceFlag> flags;
};

// Works from descriptions alone and creates no resource, so a wrong word points at
// DescribeHardware itself.
TEST_F(ResourceWordsTest, FollowTheBindingsFlagsAndShape) {
  using enum BindFlag;
  using enum HwResourceFlag;
  constexpr auto k2D = ResourceDimension::Texture2D;
  constexpr auto kRgba = DxgiFormat::R8G8B8A8Unorm;
  constexpr Flags<HwResourceFlag> kNone{};
  // Every mask contains 0x28400000, and the bindings add to it: a render target adds 0x02803FC0,
  // which gives 0x2AC03FC0, and depth adds 0x04804000, which gives 0x2CC04000. The second word is
  // 0 just for the two rows whose mask is 0x28C00000. A target loses ColorCompression through a
  // second array slice, 128-bit texels or unordered access, while a second mip costs it only
  // SampleCountOption.
  const WordsCase cases[] = {
      {"texture", ShaderResource, {}, k2D, kRgba, 1, 1, 1, {}, 0x28400000, 1, kNone},
      {"target", RenderTarget, {}, k2D, kRgba, 1, 1, 1, {}, 0x2AC03FC0, 1, ColorCompression},
      {"target array", RenderTarget, {}, k2D, kRgba, 2, 1, 1, {}, 0x2AC03FC0, 1, kNone},
      {"target of 128-bit texels",
       RenderTarget,
       {},
       k2D,
       DxgiFormat::R32G32B32A32Float,
       1,
       1,
       1,
       {},
       0x2AC03FC0,
       1,
       kNone},
      {"unordered-access target", RenderTarget | UnorderedAccess, {}, k2D, kRgba, 1, 1, 1, {}, 0x2AC03FC0, 1, kNone},
      {"depth", DepthStencil, {}, k2D, DxgiFormat::D32Float, 1, 1, 1, {}, 0x2CC04000, 1, kNone},
      {"unordered-access texture", UnorderedAccess, {}, k2D, kRgba, 1, 1, 1, {}, 0x28400000, 1, kNone},
      {"unordered-access of misc flag 4",
       UnorderedAccess,
       ResourceMiscFlag::Flag4,
       k2D,
       kRgba,
       1,
       1,
       1,
       {},
       0x28C00000,
       0,
       kNone},
      {"index buffer",
       IndexBuffer,
       {},
       ResourceDimension::Buffer,
       DxgiFormat::Unknown,
       1,
       1,
       1,
       {},
       0x28C00000,
       0,
       kNone},
      {"stream output",
       StreamOutput,
       {},
       ResourceDimension::Buffer,
       DxgiFormat::Unknown,
       1,
       1,
       1,
       {},
       0x28680003,
       1,
       kNone},
      {"target with create flags",
       RenderTarget,
       {},
       k2D,
       kRgba,
       1,
       1,
       1,
       CreateFlag::Flag8,
       0x2AC03FC0,
       1,
       ColorCompression | SampleCountOption},
      {"multisampled target with create flags",
       RenderTarget,
       {},
       k2D,
       kRgba,
       1,
       1,
       4,
       CreateFlag::Flag8,
       0x2AC03FC0,
       1,
       ColorCompression | SampleCountOption},
      {"target of mips with create flags",
       RenderTarget,
       {},
       k2D,
       kRgba,
       1,
       2,
       1,
       CreateFlag::Flag8,
       0x2AC03FC0,
       1,
       ColorCompression},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh description for each case, so nothing carries over from the row before; the extents
    // keep their defaults.
    ResourceDesc desc;
    desc.bindFlags = c.binds;
    desc.dimension = c.dimension;
    desc.format = c.format;
    desc.arraySize = c.arraySize;
    desc.mipLevels = c.mips;
    desc.sampleCount = c.samples;
    const HwDescriptionWords words = DescribeHardware(Hwl(), desc, c.misc, c.createFlags);
    // No row has bit 0x40000 set already, so its presence always shows: on such a chip the
    // stream-output mask 0x28680003 becomes 0x286C0003.
    const u32 variantAccess = Core().Settings().variantB ? 0x40000 : 0;
    EXPECT_EQ(words.accessMask, c.accessMask | variantAccess) << std::hex << words.accessMask;
    EXPECT_EQ(words.secondWord, c.secondWord);
    EXPECT_EQ(words.flags, c.flags) << words.flags.Bits();
  }
}

// A stream-output buffer keeps how far it is filled in eight bytes after its own, and depth with stencil is laid out
// as a depth plane and a stencil plane.
TEST_F(ResourceWordsTest, StreamOutputBuffersAndDepthWithStencilGetTheirHardwareShape) {
  TestResources resources(Core());
  const Resource& streamed =
      resources.Create({ResourceDimension::Buffer, DxgiFormat::Unknown, BindFlag::StreamOutput, 100, 1, 1, 1, 1, 1});
  // The 100 bytes asked for and the eight of the fill count make 108; the other four are rounding,
  // which a width that is no multiple of eight brings out.
  EXPECT_EQ(streamed.SubresourceAt(0).Layout().size, 112u);
  EXPECT_EQ(streamed.SubresourceAt(0).Layout().alignment, 256u);
  for (const DxgiFormat format : {DxgiFormat::R24G8Typeless, DxgiFormat::R32G8X24Typeless}) {
    SCOPED_TRACE(ToUnderlying(format));
    const ResourceDesc& desc =
        resources.Create({.format = format, .bind = BindFlag::DepthStencil, .width = 16, .height = 16}).Desc();
    EXPECT_EQ(desc.planeCount, 2u);
    // Both formats get the same planes: even the 24-bit depth of R24G8 is kept as 32-bit float.
    EXPECT_EQ(desc.planeFormats[0], DxgiFormat::D32Float);
    EXPECT_EQ(desc.planeFormats[1], DxgiFormat::R8Uint);
  }
}

// Whatever the resource, the hardware layer's record of a subresource's layout is as large.
TEST_F(ResourceWordsTest, ReportTheSizeOfTheirLayoutRecords) {
  TestResources resources(Core());
  const Resource& buffer =
      resources.Create({ResourceDimension::Buffer, DxgiFormat::Unknown, BindFlag::ShaderResource, 64, 1, 1, 1, 1, 1});
  const Resource& target = resources.Create({.bind = BindFlag::RenderTarget, .width = 16, .height = 16, .mips = 3});
  // The size is that of one subresource's record, so the target's three mips do not multiply it.
  for (const Resource* resource : {&buffer, &target}) EXPECT_EQ(resource->SubresourceExtraSize(), 152u);
}

// A resource of the bindings from presenting on gives the device's image descriptors the settings' filtering; an
// exchange of two resources' identities exchanges their hardware flags.
TEST_F(ResourceWordsTest, PresentableResourcesSetTheFilteringAndAnExchangeSwapsTheHardwareFlags) {
  // Has to be set before the presentable resource is created, because that creation is what passes
  // the value on.
  Settings().tfq = 3;
  TestResources resources(Core());
  Resource& target = resources.Create({.bind = BindFlag::RenderTarget, .width = 16, .height = 16});
  // An ordinary target leaves the filtering alone; this reading shows that the later 3 comes from
  // the presentable resource.
  EXPECT_EQ(Hwl().TextureFilterQuality(), 0u);
  Resource& presented =
      resources.Create({.bind = BindFlag::ShaderResource | BindFlag::Present, .width = 16, .height = 16});
  EXPECT_EQ(Hwl().TextureFilterQuality(), 3u);

  const auto flagsOf = [](const Resource& resource) {
    // The cast is unchecked and relies on this device making its resources as HwlResource.
    return static_cast<const HwlResource&>(resource).HardwareWords().flags;
  };
  const Flags<HwResourceFlag> compressed = flagsOf(target), plain = flagsOf(presented);
  ASSERT_TRUE(compressed.Has(HwResourceFlag::ColorCompression));
  // If both had the same flags, the checks after the exchange would pass even when nothing was
  // exchanged.
  ASSERT_NE(compressed, plain);
  Resource::SwapIdentity(target, presented);
  EXPECT_EQ(flagsOf(target), plain);
  EXPECT_EQ(flagsOf(presented), compressed);
  // Exchanges them back, so that each object ends the test with the identity it was created with.
  Resource::SwapIdentity(target, presented);
}

// Which resources keep metadata that shaders may read: colour fragments of multisampled resources, compressed colour
// of the targets that take the sample-count option, and 32-bit float depth, each as the settings allow.
class MetadataEligibility : public HwlTest {
 public:
  // The defaults describe a single-sampled texture that shaders read, and a case names only what
  // differs. Designated initialisers must follow the order of these fields.
  struct Shape {
    ResourceDimension dimension = ResourceDimension::Texture2D;
    DxgiFormat format = DxgiFormat::R8G8B8A8Unorm;
    Flags<BindFlag> bind = BindFlag::ShaderResource;
    u32 mips = 1, samples = 1;
    Flags<CreateFlag> createFlags;
    // For a colour resource, the number of samples at which coverage is tested: 8 with four
    // samples gives eight tested and four stored. At 0 the coverage follows the sample count.
    i32 quality = 0;
  };

  // Turns on fragment masks, fast clears and hierarchical depth together, so that a refused case
  // is down to its shape, tiling or masks and not to a feature that is off.
  void SetUp() override {
    SettingsBlock& settings = Settings();
    settings.readFragmentMasksInShaders = true;
    settings.fastColorClearEnable = true;
    settings.hierDepthEnable = true;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }
  // Runs before the fixture is destroyed, while the core device still exists. It also runs after a
  // failed SetUp, but then the list is empty and the device is not touched.
  void TearDown() override {
    for (Resource* resource : resources_) Core().DestroyResource(resource);
  }

  // Makes a 64 by 64 resource of one slice through the core device. The fixture owns the result,
  // so callers must not destroy it; they get null when creation fails and have to check for that.
  const HwlResource* Create(const Shape& shape) {
    Vector<MipSize> sizes;
    BuildMipSizeList(1, shape.mips, 64, 64, 1, sizes);
    ResourceCreateRequest request{};
    // The request only points into the list, so the list must outlive CreateResource and must not
    // grow after this line.
    request.mipSizes = sizes.begin();
    request.dimension = shape.dimension;
    request.bindFlags = shape.bind;
    request.mipLevels = shape.mips;
    request.arraySize = 1;
    request.format = shape.format;
    request.sampleCount = shape.samples;
    request.sampleQuality = shape.quality;
    request.createFlags = shape.createFlags;
    Resource* resource = Core().CreateResource(request);
    // A failed creation is not recorded, which keeps null out of TearDown.
    if (resource) resources_.push_back(resource);
    return static_cast<const HwlResource*>(resource);
  }

 private:
  std::vector<Resource*> resources_;
};

TEST_P(MetadataEligibility, FollowsTheResourceAndTheSettings) {
  using enum BindFlag;
  // Bits of the readable mask: 7 allows all three kinds, 5 leaves out fragments and 3 leaves out
  // compressed colour.
  constexpr u32 kDepth = 1, kFragments = 2, kCompressedColour = 4;
  constexpr Flags<BindFlag> kTarget = RenderTarget | ShaderResource;
  const struct {
    const char* what;
    Shape shape;
    // In compressionKinds, 3 covers single-sampled and multisampled resources, and 1 leaves only
    // the single-sampled ones. A multisampled target of the sample-count option is refused when
    // either its fragments are unreadable or its compression kind is gone, even if the other
    // condition holds.
    u32 readable, compressionKinds;  // as the resource is asked; it is made with both kinds compressed
    // Passed with the question and not part of the creation, so one shape can be asked about
    // several tilings. Among the modes tried, Thin2D and 17 are accepted, while linear, micro and
    // 18 are refused.
    TileMode mode;
    // The answer on a chip that keeps such metadata; the loop expects false on the others whatever
    // stands here.
    bool eligible;
  } kCases[] = {
      {"a texture", {}, 7, 3, TileMode::Thin2D, false},
      {"a multisampled target", {.bind = kTarget, .samples = 4}, 7, 3, TileMode::Thin2D, true},
      {"its fragments unreadable", {.bind = kTarget, .samples = 4}, 5, 3, TileMode::Thin2D, false},
      {"in a linear tiling", {.bind = kTarget, .samples = 4}, 7, 3, TileMode::LinearAligned, false},
      {"in a micro tiling", {.bind = kTarget, .samples = 4}, 7, 3, TileMode::Thin1D, false},
      {"in the last macro tiling", {.bind = kTarget, .samples = 4}, 7, 3, TileMode(17), true},
      {"past the macro tilings", {.bind = kTarget, .samples = 4}, 7, 3, TileMode(18), false},
      {"unsampled", {.bind = RenderTarget, .samples = 4}, 7, 3, TileMode::Thin2D, false},
      {"of mips", {.bind = kTarget, .mips = 2, .samples = 4}, 7, 3, TileMode::Thin2D, false},
      {"a buffer",
       {.dimension = ResourceDimension::Buffer, .format = DxgiFormat::Unknown},
       7,
       3,
       TileMode::Thin2D,
       false},
      {"a target of the sample-count option",
       {.bind = kTarget, .createFlags = CreateFlag::Flag8},
       7,
       3,
       TileMode::Thin2D,
       true},
      {"its compressed colour unreadable",
       {.bind = kTarget, .createFlags = CreateFlag::Flag8},
       3,
       3,
       TileMode::Thin2D,
       false},
      {"multisampled, of the option",
       {.bind = kTarget, .samples = 4, .createFlags = CreateFlag::Flag8},
       7,
       3,
       TileMode::Thin2D,
       true},
      {"multisampled, of the option, fragments unreadable",
       {.bind = kTarget, .samples = 4, .createFlags = CreateFlag::Flag8},
       kCompressedColour | kDepth,
       3,
       TileMode::Thin2D,
       false},
      {"multisampled, of the option, which multisampled resources no longer take",
       {.bind = kTarget, .samples = 2, .createFlags = CreateFlag::Flag8},
       7,
       1,
       TileMode::Thin2D,
       false},
      {"single-sampled, of the option, which multisampled resources no longer take",
       {.bind = kTarget, .createFlags = CreateFlag::Flag8},
       7,
       1,
       TileMode::Thin2D,
       true},
      {"float depth",
       {.format = DxgiFormat::R32Typeless, .bind = DepthStencil | ShaderResource},
       7,
       3,
       TileMode::Thin2D,
       true},
      {"float depth unreadable",
       {.format = DxgiFormat::R32Typeless, .bind = DepthStencil | ShaderResource},
       kFragments | kCompressedColour,
       3,
       TileMode::Thin2D,
       false},
      {"depth with stencil",
       {.format = DxgiFormat::R32G8X24Typeless, .bind = DepthStencil | ShaderResource},
       7,
       3,
       TileMode::Thin2D,
       false},
      {"16-bit depth",
       {.format = DxgiFormat::R16Typeless, .bind = DepthStencil | ShaderResource},
       7,
       3,
       TileMode::Thin2D,
       false},
  };
  // The tests see the device's settings as const; the cast lets each case change them without
  // making a new device.
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The case before may have left 1 here, and this resource would then be created without
    // compression for multisampled colour.
    settings.colorCompressionKinds = 3;
    const HwlResource* resource = Create(c.shape);
    ASSERT_NE(resource, nullptr);
    // Changed only after the creation: the resource keeps the flags it was made with, and the
    // check shows that eligibility also follows the settings in force when it is asked.
    settings.readableMetadataKinds = c.readable;
    settings.colorCompressionKinds = c.compressionKinds;
    // Only chips of the second generation keep metadata that shaders read.
    EXPECT_EQ(resource->IsMetadataEligible(c.mode), c.eligible && settings.variantB);
  }
}

// A resource keeps its sample pattern from its creation: a colour resource tests coverage at as many samples as its
// quality asks and stores its fragments; a depth-stencil resource stores every sample it tests. A multisampled colour
// resource has metadata that shaders read through its fragment mask.
TEST_P(MetadataEligibility, KeepTheSamplePatternOfTheirCreation) {
  using enum BindFlag;
  const struct {
    const char* what;
    Shape shape;
    // Logarithms of the counts: 3 and 2 stand for eight samples tested and four stored.
    u32 log2Coverage, log2Fragments;
    bool multisampleMetadata;
  } kCases[] = {
      {"single-sampled", {.bind = RenderTarget | ShaderResource}, 0, 0, false},
      {"four samples", {.bind = RenderTarget | ShaderResource, .samples = 4}, 2, 2, true},
      {"four fragments tested at eight",
       {.bind = RenderTarget | ShaderResource, .samples = 4, .quality = 8},
       3,
       2,
       true},
      {"depth of four samples",
       {.format = DxgiFormat::D32Float, .bind = DepthStencil, .samples = 4, .quality = 8},
       3,
       2,
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const HwlResource* resource = Create(c.shape);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->Log2CoverageSamples(), c.log2Coverage);
    EXPECT_EQ(resource->Log2Fragments(), c.log2Fragments);
    // Expected alike on each chip, unlike eligibility, which also depends on the chip's
    // generation.
    EXPECT_EQ(resource->HasMultisampleMetadata(), c.multisampleMetadata);
  }
}

// Instantiates both parameterised tests of the suite; without it they would have no chips to run
// on.
QOR_ON_EACH_CHIP(MetadataEligibility);

}  // namespace
}  // namespace qor::test
