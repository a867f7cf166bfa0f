// The words that the hardware layer adds to a resource's description: the units that may touch it, and whether its
// colour may be kept compressed.
#include "driver/hwl/resource/hwl_resource.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor::test {
namespace {

class ResourceWordsTest : public HwlDriver, public testing::Test {
 public:
  void SetUp() override {
    Settings().fastColorClearEnable = true;
    Settings().colorCompressionKinds = 3;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }
};

struct WordsCase {
  const char* what;
  Flags<BindFlag> binds;
  Flags<ResourceMiscFlag> misc;
  ResourceDimension dimension;
  DxgiFormat format;
  u32 arraySize, mips, samples;
  Flags<CreateFlag> createFlags;
  u32 accessMask;
  u32 secondWord;
  Flags<HwResourceFlag> flags;
};

TEST_F(ResourceWordsTest, FollowTheBindingsFlagsAndShape) {
  using enum BindFlag;
  using enum HwResourceFlag;
  constexpr auto k2D = ResourceDimension::Texture2D;
  constexpr auto kRgba = DxgiFormat::R8G8B8A8Unorm;
  constexpr Flags<HwResourceFlag> kNone{};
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
    ResourceDesc desc;
    desc.bindFlags = c.binds;
    desc.dimension = c.dimension;
    desc.format = c.format;
    desc.arraySize = c.arraySize;
    desc.mipLevels = c.mips;
    desc.sampleCount = c.samples;
    const HwDescriptionWords words = DescribeHardware(Hwl(), desc, c.misc, c.createFlags);
    const u32 variantAccess = Core().Settings().variantB ? 0x40000 : 0;
    EXPECT_EQ(words.accessMask, c.accessMask | variantAccess) << std::hex << words.accessMask;
    EXPECT_EQ(words.secondWord, c.secondWord);
    EXPECT_EQ(words.flags, c.flags) << words.flags.Bits();
  }
}

}  // namespace
}  // namespace qor::test
