// The colour metadata of a multisampled target: the fragment mask's patterns and formats, the memory that each object
// keeps, and the registers through which its view points the colour block at them.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "common/descriptor_fields.h"
#include "common/register_fields.h"
#include "common/registers.h"
#include "driver/device/resource.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/hwl/tables/resource_table.h"
#include "driver/services/settings/settings_block.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;
using reg::ColorField;
using reg::ColorTargetReg;

// Each sample in the fragment of its own number, as few bits to a sample as the fragments need; the shaders read
// masks of each sample and fragment count through an image format of their own.
TEST(FragmentMaskPatterns, GiveEachSampleItsOwnFragment) {
  struct Case {
    u32 samples, fragments;
    u32 bitsPerSample;
    u64 identity;
    u32 format;
  };
  const Case cases[] = {
      {2, 1, 1, 0b00, 44},        {2, 2, 1, 0b10, 47},        {4, 2, 2, 0b01'00'01'00, 48},        {4, 4, 2, 0xE4, 49},
      {8, 4, 4, 0x3210'3210, 53}, {8, 8, 4, 0x7654'3210, 54}, {16, 8, 4, 0x76543210'76543210, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.fragments << " fragments");
    EXPECT_EQ(HwlFragmentMaskMeta::BitsPerSample(c.samples, c.fragments), c.bitsPerSample);
    EXPECT_EQ(HwlFragmentMaskMeta::IdentityPattern(c.samples, c.fragments), c.identity);
    EXPECT_EQ(HwlFragmentMaskMeta::DescriptorFormat(c.samples, c.fragments), c.format);
  }
}

class ColorMetadataTest : public HwlTest {
 public:
  void SetUp() override {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    resources_.emplace(Core());
  }
  void TearDown() override {
    for (ViewObject* view : views_) Core().DestroyRenderTargetView(view);
    resources_.reset();
  }

  HwlSubresource& Target(u32 samples) {
    Resource& resource = resources_->Create(
        {.bind = BindFlag::RenderTarget | BindFlag::ShaderResource, .width = 64, .height = 64, .samples = samples});
    return static_cast<HwlSubresource&>(resource.SubresourceAt(0));
  }

  HwlColorTargetView& View(HwlSubresource& subresource) {
    const ViewRequest request{
        &subresource.Owner(), DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    ViewObject* view = Core().NewView(ViewKind::RenderTarget, request, 0);
    EXPECT_NE(view, nullptr);
    views_.push_back(view);
    return *static_cast<HwlColorTargetView*>(view);
  }

 private:
  std::optional<TestResources> resources_;
  std::vector<ViewObject*> views_;
};

// A multisampled target keeps a clear mask that reads as no block cleared and a fragment mask with every sample in
// the first fragment; its view names both, and the slice word of each.
TEST_P(ColorMetadataTest, AMultisampledTargetsViewBindsItsClearAndFragmentMasks) {
  if (!Core().Settings().fragmentMaskEnable) GTEST_SKIP() << "the chip keeps no colour metadata";
  for (const u32 samples : {2u, 4u, 8u}) {
    SCOPED_TRACE(samples);
    HwlSubresource& target = Target(samples);
    const HwlClearMaskMeta* clearMask = target.ClearMask();
    const HwlFragmentMaskMeta* fragmentMask = target.FragmentMask();
    ASSERT_TRUE(clearMask && fragmentMask);
    EXPECT_EQ(target.CompressedColor(), nullptr) << "no sample-count option";
    const auto words = [&](const HwlSubresourceMeta& meta) {
      return Read(meta.GpuAddress(), u32(meta.Size() / sizeof(u32)));
    };
    const std::vector<u32> clearWords = words(*clearMask), fragmentWords = words(*fragmentMask);
    EXPECT_EQ(std::ranges::count(clearWords, 0xCCCCCCCCu), std::ssize(clearWords));
    EXPECT_EQ(std::ranges::count(fragmentWords, 0u), std::ssize(fragmentWords));
    EXPECT_TRUE(fragmentMask->Resolved()) << "nothing was drawn";

    HwlColorTargetView& view = View(target);
    float bias = 0;
    view.Bind(0, bias);
    const DecodedBuffer buffer = Submit();
    const auto value = [&](ColorField field) {
      return buffer.registers.at(reg::kContextSpace + ToUnderlying(ColorTargetReg(0, field)));
    };
    EXPECT_EQ(value(ColorField::ClearMaskBase), u32(clearMask->GpuAddress() >> 8) | clearMask->AddressBits());
    EXPECT_EQ(value(ColorField::ClearMaskSlice), clearMask->SliceWord());
    EXPECT_EQ(value(ColorField::FragmentMaskBase), u32(fragmentMask->GpuAddress() >> 8) | fragmentMask->AddressBits());
    EXPECT_EQ(value(ColorField::FragmentMaskSlice), fragmentMask->SliceWord());
    EXPECT_EQ(reg::color_attributes::kFragmentMaskTileIndex.Get(value(ColorField::Attributes)),
              u32(fragmentMask->Layout().tileIndex));
    EXPECT_EQ(reg::color_info::kFragmentCompression.Get(value(ColorField::Info)), 1u);
    // Binding it as a target leaves what the colour block writes to be resolved through the mask.
    EXPECT_FALSE(fragmentMask->Resolved());
  }
}

// A base register carries the target's swizzle in the low bits of the metadata's address, so the metadata is aligned
// as its target is: those bits of its address are clear, for targets of every swizzle.
TEST_P(ColorMetadataTest, MetadataIsAlignedSoThatTheTargetsSwizzleFitsBesideItsAddress) {
  if (!Core().Settings().fragmentMaskEnable) GTEST_SKIP() << "the chip keeps no colour metadata";
  u32 swizzled = 0;
  for (u32 target = 0; target < 12; ++target) {
    HwlSubresource& subresource = Target(4);
    for (const HwlSubresourceMeta* meta : {static_cast<const HwlSubresourceMeta*>(subresource.ClearMask()),
                                           static_cast<const HwlSubresourceMeta*>(subresource.FragmentMask())}) {
      if (!meta) continue;
      swizzled += meta->AddressBits() != 0;
      EXPECT_EQ(u32(meta->GpuAddress() >> 8) & meta->AddressBits(), 0u) << target;
      EXPECT_EQ(meta->GpuAddress() % subresource.Layout().alignment, 0u) << target;
    }
  }
  EXPECT_GT(swizzled, 0u);
}

// A fragment mask bound for a shader fills its own slot: the next slot keeps the mask bound there, unless an entry is
// too short for the clear mask's address, which then takes the next entry.
TEST_P(ColorMetadataTest, AFragmentMaskBoundForAShaderFillsItsOwnSlot) {
  if (!Core().Settings().fragmentMaskEnable) GTEST_SKIP() << "the chip keeps no colour metadata";
  HwlResourceTable& table = Hwl().ResourceTable();
  const TableKind kind = TableKind::Of(StageCode::Pixel, TableType::FragmentMasks);
  if (table.EntryCount(kind) < 2) GTEST_SKIP() << "the chip has room for one fragment mask";
  HwlFragmentMaskMeta* mask = Target(4).FragmentMask();
  ASSERT_NE(mask, nullptr);
  mask->Bind(1, StageCode::Pixel);
  mask->Bind(0, StageCode::Pixel);
  const u32 entryDwords = table.EntrySize(kind) / sizeof(u32);
  const std::array<u32, 8>& descriptor = mask->Descriptor();
  const bool withClearMask = image_word6::kMetadataEnable.Get(descriptor[6]) != 0;
  const bool spills = withClearMask && entryDwords < descriptor.size();
  std::array<u32, 2 * 8> expected{};
  std::ranges::copy(descriptor, expected.begin());
  const auto entry = [&](u32 slot) {
    std::array<u32, HwlResourceTable::kMaxQueriedDwords + 1> out{};
    EXPECT_EQ(table.ReadEntry({StageCode::Pixel, HwlResourceTable::QueryTable::FragmentMasks, slot}, out), HResult::Ok);
    return std::vector<u32>(out.begin() + 1, out.begin() + 1 + entryDwords);
  };
  const auto part = [&](u32 first) {
    return std::vector<u32>(expected.begin() + first, expected.begin() + first + entryDwords);
  };
  EXPECT_EQ(entry(0), part(0));
  EXPECT_EQ(entry(1), spills ? part(entryDwords) : part(0)) << entryDwords << " dwords to an entry";
}

QOR_ON_EACH_CHIP(ColorMetadataTest);

}  // namespace
}  // namespace qor
