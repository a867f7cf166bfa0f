// Views: what range of a resource they cover, in which format and plane, and the boxes of their clears.
#include "driver/device/view_object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/resource.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

// Checks the description a view ends up with after Init on a live core device: its slices, format,
// plane and whole-resource flag, or the refusal of a range or dimension that does not fit. Each
// test makes a resource through the fixture, builds a request with Request, changes single fields
// where needed and passes it to Init. Views are locals of the tests, so they end before TearDown
// destroys the resources they look at. The clearing boxes are tested apart, with no device.
struct Views : testing::Test {
  void SetUp() override {
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    resources = std::make_unique<TestResources>(driver.Core());
  }
  // Runs while driver still stands, since destroying the resources goes through its core.
  void TearDown() override { resources.reset(); }

  Resource& Texture(u32 mips, u32 slices, DxgiFormat format = DxgiFormat::R8G8B8A8Unorm) {
    TestShape shape;
    shape.format = format;
    shape.mips = mips;
    shape.slices = slices;
    // A side of 64 has room for the five mips asked for below: 64, 32, 16, 8 and 4.
    shape.width = shape.height = 64;
    return resources->Create(shape);
  }

  HResult Init(ViewObject& view, const ViewRequest& request) { return view.Init(request, 0); }

  CoreDriver driver;
  std::unique_ptr<TestResources> resources;
};

ViewRequest Request(Resource& resource, ViewDimension dimension, u32 mip, u32 mipCount, u32 first, u32 count) {
  // Starts from the resource's own format; a test of another format overwrites request.format
  // before Init.
  return {&resource, resource.Desc().format, dimension, mip, mipCount, first, count, 0, 0, 0, 0, 0, 0};
}

TEST_F(Views, AViewOfEveryMipAndSliceCoversTheWholeResource) {
  Resource& texture = Texture(5, 6);
  struct Case {
    u32 firstMip, mipCount;
    bool whole;
  };
  // Mips 0 to 4 are all there are. Mips 1 to 4 leave out the largest, so the flag must stay clear
  // although every slice is covered.
  for (const Case& c : {Case{0, 5, true}, Case{1, 4, false}}) {
    ViewObject view(driver.Core(), ViewKind::ShaderResource);
    ASSERT_EQ(Init(view, Request(texture, ViewDimension::Texture2D, c.firstMip, c.mipCount, 0, 6)), HResult::Ok);
    EXPECT_EQ(view.Desc().flags.Has(ViewDescFlag::WholeResource), c.whole) << c.firstMip;
  }
}

TEST_F(Views, ACubeViewCoversSixSlicesACube) {
  Resource& texture = Texture(1, 24);
  ViewObject view(driver.Core(), ViewKind::ShaderResource);
  // The first slice counts in slices but the count is in cubes: 6 + 2 * 6 = 18 is the end.
  ASSERT_EQ(Init(view, Request(texture, ViewDimension::TextureCube, 0, 1, 6, 2)), HResult::Ok);
  EXPECT_EQ(view.Desc().firstSlice, 6u);
  EXPECT_EQ(view.EndSlice(), 18u);
}

TEST_F(Views, NoneReachesPastTheEndOfTheArray) {
  Resource& texture = Texture(1, 12);
  struct Case {
    ViewKind kind;
    ViewDimension dimension;
    u32 first, count;
    HResult result;
  };
  using enum ViewDimension;
  // The array has 12 slices: 4 + 8 just fits and 4 + 9 does not. Two cases are there for wrapping:
  // 1 + UINT32_MAX is 0 in 32 bits, and 0x2AAAAAAB cubes of six slices come to 2, so a check on
  // wrapped sums would accept both.
  const Case cases[] = {
      {ViewKind::ShaderResource, Texture2D, 4, 8, HResult::Ok},
      {ViewKind::ShaderResource, Texture2D, 4, 9, HResult::InvalidArg},
      {ViewKind::ShaderResource, Texture2D, 12, 1, HResult::InvalidArg},
      {ViewKind::ShaderResource, Texture2D, 1, UINT32_MAX, HResult::InvalidArg},
      {ViewKind::ShaderResource, TextureCube, 6, 1, HResult::Ok},
      {ViewKind::ShaderResource, TextureCube, 6, 2, HResult::InvalidArg},
      {ViewKind::ShaderResource, TextureCube, 0, 0x2AAAAAAB, HResult::InvalidArg},
      {ViewKind::RenderTarget, Texture2D, 11, 1, HResult::Ok},
      {ViewKind::RenderTarget, Texture2D, 11, 2, HResult::InvalidArg},
      {ViewKind::DepthStencil, Texture2D, 0, 13, HResult::InvalidArg},
  };
  for (const Case& c : cases) {
    ViewObject view(driver.Core(), c.kind);
    EXPECT_EQ(Init(view, Request(texture, c.dimension, 0, 1, c.first, c.count)), c.result)
        << ToUnderlying(c.kind) << " " << c.first << " " << c.count;
  }
}

TEST_F(Views, EachKindRefusesTheDimensionsItCannotView) {
  Resource& texture = Texture(1, 1);
  struct Case {
    ViewKind kind;
    u32 dimension;
    HResult result;
  };
  // Mip 0 and slice 0 exist in the texture, so the kind and the dimension alone decide. The same
  // number may suit one kind and not another: 4 is accepted for a render target and refused for a
  // depth stencil.
  const Case cases[] = {
      {ViewKind::ShaderResource, 0, HResult::InvalidArg}, {ViewKind::ShaderResource, 6, HResult::InvalidArg},
      {ViewKind::RenderTarget, 0, HResult::InvalidArg},   {ViewKind::RenderTarget, 4, HResult::Ok},
      {ViewKind::DepthStencil, 1, HResult::InvalidArg},   {ViewKind::DepthStencil, 4, HResult::InvalidArg},
      {ViewKind::DepthStencil, 5, HResult::Ok},
  };
  for (const Case& c : cases) {
    ViewObject view(driver.Core(), c.kind);
    EXPECT_EQ(Init(view, Request(texture, ViewDimension(c.dimension), 0, 1, 0, 1)), c.result)
        << ToUnderlying(c.kind) << " " << c.dimension;
  }
}

TEST_F(Views, ATypedResourceKeepsItsFormatInAViewOfAnotherFamily) {
  Resource& texture = Texture(1, 1, DxgiFormat::R8G8B8A8Unorm);
  ViewObject other(driver.Core(), ViewKind::ShaderResource);
  ViewRequest request = Request(texture, ViewDimension::Texture2D, 0, 1, 0, 1);
  // R32Float has the same 32 bits per texel but belongs to another family. Init still succeeds, so
  // a caller learns of the replaced format from the description, not from the result.
  request.format = DxgiFormat::R32Float;
  ASSERT_EQ(Init(other, request), HResult::Ok);
  EXPECT_EQ(other.Desc().format, DxgiFormat::R8G8B8A8Unorm);

  ViewObject srgb(driver.Core(), ViewKind::ShaderResource);
  // The sRGB format shares the texture's family, so this time the view takes the format asked for.
  request.format = DxgiFormat::R8G8B8A8UnormSrgb;
  ASSERT_EQ(Init(srgb, request), HResult::Ok);
  EXPECT_EQ(srgb.Desc().format, DxgiFormat::R8G8B8A8UnormSrgb);
}

TEST_F(Views, TheSecondPlaneOfNv12IsHalfAsWideAndHigh) {
  Resource& texture = Texture(1, 1, DxgiFormat::NV12);
  ViewObject view(driver.Core(), ViewKind::ShaderResource);
  ViewRequest request = Request(texture, ViewDimension::Texture2D, 0, 1, 0, 1);
  // The format picks the plane: two 8-bit channels match the interleaved chroma of NV12, which is
  // plane 1.
  request.format = DxgiFormat::R8G8Unorm;
  ASSERT_EQ(Init(view, request), HResult::Ok);
  EXPECT_EQ(view.Desc().plane, 1u);
  const PlaneExtent extent = view.GetPlaneExtent(DxgiFormat::R8G8Unorm, {64, 32, 64, 32});
  EXPECT_EQ(extent.width, 32u);
  EXPECT_EQ(extent.height, 16u);
  EXPECT_EQ(extent.surfaceHeight, 16u);
}

TEST(ClearRects, NarrowTheBoxOrEmptyIt) {
  struct Case {
    ddi::Rect rect;
    ddi::Box expected;
    bool empty;
  };
  // Each rectangle meets a box of 16 x 16 x 1. For the one outside, left becomes 20 and right,
  // which would be 16, is raised to 20, so the box is empty but not inverted. A rectangle that is
  // empty itself gives zero bounds instead.
  const Case cases[] = {
      {{2, 3, 10, 12}, {2, 3, 0, 10, 12, 1}, false},
      {{-5, -5, 100, 100}, {0, 0, 0, 16, 16, 1}, false},
      {{20, 20, 30, 30}, {20, 20, 0, 20, 20, 1}, true},  // outside
      {{4, 4, 4, 8}, {0, 0, 0, 0, 0, 1}, true},          // left = right
  };
  for (const Case& c : cases) {
    ddi::Box box{0, 0, 0, 16, 16, 1};
    EXPECT_EQ(IntersectBoxWithRect(box, c.rect), c.empty);
    // Compares front and back as well, which must stay 0 and 1.
    EXPECT_EQ(std::memcmp(&box, &c.expected, sizeof(box)), 0) << c.rect.left << " " << c.rect.right;
  }
  // A buffer view's rectangle counts from its first element, which may lie past 2^31: the shifted bounds must not wrap.
  constexpr u32 kFirst = 0x80000000u;
  ddi::Box elements{kFirst, 0, 0, kFirst + 16, 1, 1};
  // The rectangle 0 to 8 moves to 0x80000000 to 0x80000008. As signed 32-bit numbers both bounds
  // would be negative.
  EXPECT_FALSE(IntersectBoxWithRect(elements, {0, 0, 8, 1}, kFirst));
  EXPECT_EQ(elements.left, kFirst);
  EXPECT_EQ(elements.right, kFirst + 8);
}

// A rotation of presentable resources trades their memory; the views of each are built again over what it now has.
TEST_F(Views, ARotationBuildsTheViewsOfEachResourceAgain) {
  // Counts the hardware builds and replaces them: the override returns Ok without calling the
  // base.
  struct CountingView final : ViewObject {
    using ViewObject::ViewObject;
    HResult InitHardware() override {
      ++builds;
      return HResult::Ok;
    }
    u32 builds = 0;
  };
  TestShape shape;
  shape.bind = BindFlag::ShaderResource | BindFlag::Present;
  Resource& first = resources->Create(shape);
  Resource& second = resources->Create(shape);
  CountingView firstView(driver.Core(), ViewKind::ShaderResource), secondView(driver.Core(), ViewKind::ShaderResource);
  ASSERT_EQ(Init(firstView, Request(first, ViewDimension::Texture2D, 0, 1, 0, 1)), HResult::Ok);
  ASSERT_EQ(Init(secondView, Request(second, ViewDimension::Texture2D, 0, 1, 0, 1)), HResult::Ok);
  // Read before the rotation, to be compared with what the second resource holds afterwards.
  const GpuAllocation* firstMemory = first.SubresourceAt(0).Allocation();
  Resource* const rotated[] = {&first, &second};
  ASSERT_EQ(driver.Core().RotateResourceIdentities(rotated), HResult::Ok);
  EXPECT_EQ(second.SubresourceAt(0).Allocation(), firstMemory);
  // Init makes the first build and the rotation the second.
  EXPECT_EQ(firstView.builds, 2u);
  EXPECT_EQ(secondView.builds, 2u);
  // The view stays with its resource object; the memory beneath is what changes hands.
  EXPECT_EQ(&firstView.GetResource(), &first);
  EXPECT_TRUE(driver.reportedErrors.empty());
}

}  // namespace
}  // namespace qor::test
