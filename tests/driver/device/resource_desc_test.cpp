// What a resource's description keeps of its create request.
#include "driver/device/resource_desc.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor::test {
namespace {

// Deriving from CoreDriver lets the tests call Core() directly, and the one device lasts for the
// whole test.
struct ResourceDescTest : testing::Test, CoreDriver {
  void SetUp() override { ASSERT_EQ(CreateDevice(), HResult::Ok); }

  // The request points into the sizes member instead of owning its sizes. A further call refills
  // that vector, so use one request before building the next. There is one entry per subresource,
  // 12 for 4 mips and 3 slices, and every entry is 64 by 64 whatever its mip.
  ResourceCreateRequest Texture2D(u32 mips, u32 slices, Flags<BindFlag> bind) {
    sizes.assign(mips * slices, MipSize{64, 64, 1, 64, 64, 1});
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = bind;
    request.mipLevels = mips;
    request.arraySize = slices;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    request.sampleCount = 1;
    return request;
  }

  // Copies the table into a vector so that it compares with a literal list; a description without
  // a table gives an empty one.
  std::vector<u32> Order(const ResourceDesc& desc) {
    return {desc.subresourceOrder.begin(), desc.subresourceOrder.end()};
  }

  std::vector<MipSize> sizes;
};

TEST_F(ResourceDescTest, OrdersSubresourcesOfOneAllocationBySliceFirst) {
  ResourceDesc desc;
  ASSERT_EQ(desc.Init(Core(), Texture2D(4, 3, BindFlag::ShaderResource)), HResult::Ok);
  EXPECT_TRUE(desc.Has(ResourceDescFlag::SingleAllocation));
  // A subresource's index is mip + slice * 4 here. The table puts all slices of mip 0 first, which
  // are 0, 4 and 8, then those of mip 1, which are 1, 5 and 9. Position 1 therefore holds
  // subresource 4, as SubresourceAt(1) confirms.
  EXPECT_EQ(Order(desc), (std::vector<u32>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
  EXPECT_EQ(desc.SubresourceAt(1), 4u);
  EXPECT_EQ(desc.subresourceCount, 12u);
  EXPECT_EQ(desc.bitsPerElement, 32u);
  EXPECT_EQ(desc.width, 64u);
}

// Which requests keep all their subresources in one allocation, and which of those need an order table.
TEST_F(ResourceDescTest, ChoosesOneAllocationOnlyWhereItMayBeShared) {
  struct Case {
    const char* name;
    u32 mips, slices;
    Flags<BindFlag> bind;
    ResourceUsage usage;
    bool shared;
    bool single;
    bool table;
  };
  // A video binding alone keeps the slices apart, and adding a shader binding joins them. Staging
  // is joined only when shared, and a lone subresource is not marked as joined. In these rows a
  // table goes with a joined allocation of more than one slice: the chain of 5 mips in one slice
  // has none, while 6 slices of one mip have one.
  const Case cases[] = {
      {"video-only array", 1, 6, BindFlag::Video0, ResourceUsage::Default, false, false, false},
      {"readable video array", 1, 6, BindFlag::Video0 | BindFlag::ShaderResource, ResourceUsage::Default, false, true,
       true},
      {"mip chain", 5, 1, BindFlag::ShaderResource, ResourceUsage::Default, false, true, false},
      {"one subresource", 1, 1, BindFlag::ShaderResource, ResourceUsage::Default, false, false, false},
      {"staging", 3, 2, {}, ResourceUsage::Staging, false, false, false},
      {"shared staging", 3, 2, {}, ResourceUsage::Staging, true, true, true},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request = Texture2D(c.mips, c.slices, c.bind);
    request.usage = ToUnderlying(c.usage);
    if (c.shared) request.miscFlags = ResourceMiscFlag::Shared;
    ResourceDesc desc;
    ASSERT_EQ(desc.Init(Core(), request), HResult::Ok) << c.name;
    EXPECT_EQ(desc.Has(ResourceDescFlag::SingleAllocation), c.single) << c.name;
    EXPECT_EQ(!desc.subresourceOrder.empty(), c.table) << c.name;
  }
}

TEST(ResourceDesc, KeepsBuffersOffTheirSourceAllocationAsTheSettingSays) {
  struct Case {
    // The usage is a plain number and not the enum because one row adds kUsageSharesSource to it.
    u32 setting;
    Flags<BindFlag> bind;
    u32 usage;
    bool shares;
  };
  const u32 dynamic = ToUnderlying(ResourceUsage::Dynamic);
  const u32 forced = dynamic | kUsageSharesSource;
  // Setting 1 keeps the vertex buffer off its source but not the constant buffer, and setting 2
  // keeps the constant buffer off. A dynamic buffer does not share even with setting 0, but the
  // forcing bit wins over both dynamic usage and setting 3.
  const Case cases[] = {
      {0, BindFlag::VertexBuffer, 1, true},        {1, BindFlag::VertexBuffer, 1, false},
      {1, BindFlag::ConstantBuffer, 1, true},      {2, BindFlag::ConstantBuffer, 1, false},
      {0, BindFlag::VertexBuffer, dynamic, false}, {3, BindFlag::VertexBuffer, forced, true},
  };
  for (const Case& c : cases) {
    // Every row gets its own driver, because the setting has to be in place before the device is
    // created.
    CoreDriver driver;
    driver.Settings().setting193 = c.setting;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    const MipSize size{256, 1, 1, 256, 1, 1};
    ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, c.bind);
    request.usage = c.usage;  // with the bit that asks to share the source allocation
    ResourceDesc desc;
    ASSERT_EQ(desc.Init(driver.Core(), request), HResult::Ok);
    EXPECT_EQ(desc.Has(ResourceDescFlag::SharesSourceAllocation), c.shares) << c.setting << " " << c.usage;
  }
}

TEST_F(ResourceDescTest, MarksSharedResourcesThatTheRuntimeSees) {
  ResourceCreateRequest request = Texture2D(1, 1, BindFlag::ShaderResource);
  request.miscFlags = ResourceMiscFlag::Shared;
  ResourceDesc internal;
  ASSERT_EQ(internal.Init(Core(), request), HResult::Ok);
  EXPECT_FALSE(internal.Has(ResourceDescFlag::VisibleShared));
  // Only the runtime handle changes between the two descriptions. Shared by itself is not enough
  // for the flag; the request must also carry a handle.
  request.runtimeHandle = 7;
  ResourceDesc visible;
  ASSERT_EQ(visible.Init(Core(), request), HResult::Ok);
  EXPECT_TRUE(visible.Has(ResourceDescFlag::VisibleShared));
}

TEST(ApplyCreateDefaults, FillsWhatTheSiblingLibraryLeavesOut) {
  const MipSize flat{8, 8, 1, 8, 8, 1};
  const MipSize deep{8, 8, 4, 8, 8, 4};
  const InitialData data{};
  struct Case {
    DxgiFormat format;
    const MipSize* size;
    Flags<BindFlag> bind;
    ResourceDimension dimension;
    u32 usage;
  };
  // The expected usage for the row with no bind flags: the staging bit is added to the default
  // usage and does not replace it.
  const u32 staging = ToUnderlying(ResourceUsage::Default) | ToUnderlying(ResourceUsage::Staging);
  // The row with an unknown format becomes a buffer, the one with a format and depth 1 a 2D
  // texture, and the one with depth 4 a 3D texture.
  const Case cases[] = {
      {DxgiFormat::Unknown, &flat, BindFlag::VertexBuffer, ResourceDimension::Buffer, 1},
      {DxgiFormat::NV12, &flat, BindFlag::ShaderResource, ResourceDimension::Texture2D, 1},
      {DxgiFormat::R8G8B8A8Unorm, &deep, {}, ResourceDimension::Texture3D, staging},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request{};
    request.mipSizes = c.size;
    request.format = c.format;
    request.bindFlags = c.bind;
    request.usage = ToUnderlying(ResourceUsage::Default);
    // No row expects a cube, so a dimension that was left alone fails the check. The handles,
    // initial data and shared flag are likewise set beforehand to show that they get cleared.
    request.dimension = ResourceDimension::TextureCube;
    request.runtimeHandle = request.driverHandle = 9;
    request.initialData = &data;
    request.miscFlags = ResourceMiscFlag::Shared;
    ApplyCreateDefaults(request);
    EXPECT_EQ(request.dimension, c.dimension);
    EXPECT_EQ(request.usage, c.usage);
    // One product covers three fields. They start at 0 in the empty request, so a single one left
    // unfilled makes the product 0.
    EXPECT_EQ(request.mipLevels * request.arraySize * request.sampleCount, 1u);
    EXPECT_EQ(request.runtimeHandle + request.driverHandle, 0u);
    EXPECT_EQ(request.initialData, nullptr);
    EXPECT_TRUE(request.miscFlags.Empty());
  }
}

TEST(CopyBindFlags, KeepsTheBitsOfEachInterface) {
  const auto all = Flags<BindFlag>::FromBits(0xFFFF);
  // Of the 16 bits set, this copy keeps the low ten and the other keeps the low twelve, so bits 10
  // and 11 pass only through CopyBindFlags12 and bits 12 to 15 through neither.
  EXPECT_EQ(CopyBindFlags(all).Bits(), 0x3FFu);
  EXPECT_EQ(CopyBindFlags12(all).Bits(), 0xFFFu);
}

}  // namespace
}  // namespace qor::test
