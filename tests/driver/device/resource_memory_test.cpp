// Where a resource's memory may live.
#include <gtest/gtest.h>

#include <vector>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/memory/allocation/renamable_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"
#include "tests/support/resource_requests.h"
#include "tests/support/settings_access.h"

namespace qor::test {
namespace {

struct SegmentCase {
  const char* name;
  ResourceDimension dimension;
  Flags<BindFlag> bind;
  ResourceUsage usage;
  Flags<CpuAccess> cpu;
  u32 createBits = 0;
  u32 localDynamicBuffers = 1;
  bool segment3Targets = true;
  u32 segments = 0;  // packed, the preferred one lowest
};

// The resource keeps the segment list, a nibble for each segment, that its memory was asked for in.
TEST(ResourceMemory, ChoosesSegmentsByUsageBindingAndSettings) {
  using enum BindFlag;
  constexpr auto kBuffer = ResourceDimension::Buffer, kTexture = ResourceDimension::Texture2D;
  constexpr auto kDefault = ResourceUsage::Default, kDynamic = ResourceUsage::Dynamic;
  const SegmentCase cases[] = {
      {"a target that is also read", kTexture, RenderTarget | ShaderResource, kDefault, {}, 0, 1, true, 0x4312},
      {"a target, segment 3 kept from targets",
       kTexture,
       RenderTarget | ShaderResource,
       kDefault,
       {},
       0,
       1,
       false,
       0x412},
      {"a dynamic constant buffer", kBuffer, ConstantBuffer, kDynamic, CpuAccess::Write, 0, 1, true, 0x43},
      {"a dynamic vertex buffer, local allowed", kBuffer, VertexBuffer, kDynamic, CpuAccess::Write, 0, 1, true, 0x431},
      {"a dynamic vertex buffer, local refused", kBuffer, VertexBuffer, kDynamic, CpuAccess::Write, 0, 0, true, 0x43},
      {"a dynamic vertex buffer, always local", kBuffer, VertexBuffer, kDynamic, CpuAccess::Write, 0, 2, true, 0x431},
      {"a dynamic index buffer that the CPU reads", kBuffer, IndexBuffer, kDynamic, CpuAccess::Read | CpuAccess::Write,
       0, 2, true, 0x43},
      {"segments from the setting", kTexture, ShaderResource, kDefault, {}, 1u << 15, 1, true, 0x12},
      {"a resource in local memory only", kTexture, ShaderResource, kDefault, {}, 1u << 6, 1, true, 0x1},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    CoreDriver driver;
    driver.Settings().localDynamicBuffers = c.localDynamicBuffers;
    driver.Settings().segment3Targets = c.segment3Targets;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    const bool buffer = c.dimension == kBuffer;
    const std::vector<MipSize> sizes(1, buffer ? MipSize{256, 1, 1, 256, 1, 1} : MipSize{64, 64, 1, 64, 64, 1});
    ResourceCreateRequest request = test::OneLevelRequest(
        sizes[0], c.dimension, c.bind, buffer ? DxgiFormat::Unknown : DxgiFormat::R8G8B8A8Unorm, c.usage);
    request.cpuAccess = c.cpu;
    request.createFlags = Flags<CreateFlag>::FromBits(c.createBits);
    Resource* resource = driver.Core().CreateResource(request);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->SegmentWord(), c.segments);
    driver.Core().DestroyResource(resource);
  }
}

// Where their setting is 1, dynamic buffers may be local when the settings object or the creation asks for it.
TEST(ResourceMemory, ADynamicBufferIsLocalWhereTheSettingsObjectOrTheCreationAsks) {
  constexpr u32 kLocalDynamic = 1u << 13;
  for (const bool objectAsks : {true, false}) {
    for (const u32 createBits : {0u, kLocalDynamic}) {
      SCOPED_TRACE(testing::Message() << "object " << objectAsks << ", creation " << createBits);
      CoreDriver driver;
      driver.Settings().localDynamicBuffers = 1;
      HwlSettings& object = driver.Adapter().Parent().SettingsObject();
      SettingsObjectAccess::Set(object,
                                objectAsks ? SettingsObjectFlag::LocalDynamicBuffers : Flags<SettingsObjectFlag>{});
      ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
      const MipSize size{256, 1, 1, 256, 1, 1};
      ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::VertexBuffer,
                                                            DxgiFormat::Unknown, ResourceUsage::Dynamic);
      request.cpuAccess = CpuAccess::Write;
      request.createFlags = Flags<CreateFlag>::FromBits(createBits);
      Resource* resource = driver.Core().CreateResource(request);
      ASSERT_NE(resource, nullptr);
      EXPECT_EQ(resource->SegmentWord(), objectAsks || createBits != 0 ? 0x431u : 0x43u);
      driver.Core().DestroyResource(resource);
      SettingsObjectAccess::Set(object, SettingsObjectFlag::LocalDynamicBuffers);
    }
  }
}

// A level that cannot be laid out ends the plan with its own error. The allocation that it would have closed is made
// all the same for the levels laid out before it, and goes with the failed resource.
TEST(ResourceMemory, ALevelThatCannotBeLaidOutClosesItsAllocationAndFailsTheResource) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  // The second level's rows would not fit the 32 bits of a row pitch.
  const MipSize sizes[] = {{64, 64, 1, 64, 64, 1}, {1u << 31, 1, 1, 1u << 31, 1, 1}};
  ResourceCreateRequest request = test::OneLevelRequest(sizes[0], ResourceDimension::Texture2D,
                                                        BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm);
  request.mipLevels = 2;
  const size_t objects = driver.kernel.LiveObjects().size();
  const GpuAddress before = driver.kernel.NextGpuAddress();
  EXPECT_EQ(driver.Core().CreateResource(request), nullptr);
  EXPECT_GT(driver.kernel.NextGpuAddress(), before) << "the first level's allocation was made";
  (void)driver.Core().MainStream().Flush(FlushReason::Application);
  driver.Core().Memory().ReleaseAll();
  EXPECT_EQ(driver.kernel.LiveObjects().size(), objects);
}

// Dynamic constant buffers, and those the setting lets the driver rename, get memory that a discard renames.
TEST(ResourceMemory, ADynamicConstantBufferIsRenamedUnlessTheSettingSaysOtherwise) {
  for (const bool renames : {true, false}) {
    SCOPED_TRACE(renames);
    CoreDriver driver;
    driver.Settings().renameInternalBuffers = renames;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    const std::vector<MipSize> sizes(1, MipSize{256, 1, 1, 256, 1, 1});
    ResourceCreateRequest request = test::OneLevelRequest(sizes[0], ResourceDimension::Buffer, BindFlag::ConstantBuffer,
                                                          DxgiFormat::Unknown, ResourceUsage::Dynamic);
    request.cpuAccess = CpuAccess::Write;
    Resource* resource = driver.Core().CreateResource(request);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(dynamic_cast<RenamableGpuAllocation*>(resource->SubresourceAt(0).Allocation()) != nullptr, renames);
    driver.Core().DestroyResource(resource);
  }
}

// A discard map of a buffer that the GPU still reads takes a fresh one, and when the kernel will not let the CPU see
// that one the map fails at once: it does not ask again and again.
TEST(ResourceMemory, ADiscardMapThatTheKernelRefusesFailsOnce) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const MipSize size{256, 1, 1, 256, 1, 1};
  ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ConstantBuffer,
                                                        DxgiFormat::Unknown, ResourceUsage::Dynamic);
  request.cpuAccess = CpuAccess::Write;
  Resource* resource = driver.Core().CreateResource(request);
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(dynamic_cast<RenamableGpuAllocation*>(resource->SubresourceAt(0).Allocation()), nullptr);
  driver.kernel.HoldCompletion(true);
  ASSERT_TRUE(driver.Core().MainStream().FlushWithReference(*resource->SubresourceAt(0).Allocation()));
  driver.kernel.RefuseLocks(true);
  Mapping mapping;
  resource->MapSubresource(0, MapType::WriteDiscard, 0, mapping);
  EXPECT_EQ(mapping.data, nullptr);
  // The allocation's own discard map, which may wait, tries once as well.
  GpuAllocation& allocation = *resource->SubresourceAt(0).Allocation();
  RenameRecord renamed;
  EXPECT_EQ(MapAllocation(allocation, {}, &renamed), nullptr);
  allocation.ApplyRename(renamed);
  driver.kernel.RefuseLocks(false);
  driver.kernel.HoldCompletion(false);
  resource->MapSubresource(0, MapType::WriteDiscard, 0, mapping);
  EXPECT_NE(mapping.data, nullptr);
  resource->UnmapSubresource(0);
  driver.Core().DestroyResource(resource);
}

// A staging resource that the CPU reads lives in the segment that it reads well, and also in the other where the
// adapter says that staging reads may use it.
TEST(ResourceMemory, AStagingResourceThatTheCpuReadsLivesInReadableMemory) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const std::vector<MipSize> sizes(1, MipSize{64, 64, 1, 64, 64, 1});
  ResourceCreateRequest request = test::OneLevelRequest(sizes[0], ResourceDimension::Texture2D, {},
                                                        DxgiFormat::R8G8B8A8Unorm, ResourceUsage::Staging);
  request.cpuAccess = CpuAccess::Read;
  Resource* resource = driver.Core().CreateResource(request);
  ASSERT_NE(resource, nullptr);
  const bool alsoSegment3 = driver.Device().GetAdapter().Caps().memoryCaps.Has(MemoryCap::StagingReadsInSegment3);
  EXPECT_EQ(resource->SegmentWord(), alsoSegment3 ? 0x34u : 0x4u);
  driver.Core().DestroyResource(resource);
}

// The memory of a resource that the runtime does not know is the driver's own, and that of a constant buffer says so;
// a runtime's staging buffer that the CPU only writes has a kind of its own. Its driver handle tags its memory.
TEST(ResourceMemory, TellsWhoseMemoryItIsAndWhatItServes) {
  struct Case {
    const char* name;
    u64 runtimeHandle;
    ResourceUsage usage;
    Flags<BindFlag> bind;
    Flags<CpuAccess> cpu;
    Flags<UsageFlag> usageFlags;
    UsageKind usageKind;
  };
  using enum UsageKind;
  const Case cases[] = {
      {"an internal constant buffer", 0, ResourceUsage::Dynamic, BindFlag::ConstantBuffer, CpuAccess::Write,
       UsageFlag::ConstantBuffer, Internal},
      {"an internal vertex buffer", 0, ResourceUsage::Default, BindFlag::VertexBuffer, {}, {}, Internal},
      {"a staging buffer the CPU writes", 0x1234, ResourceUsage::Staging, {}, CpuAccess::Write, {}, StagingWriteOnly},
      {"a staging buffer the CPU reads too",
       0x1234,
       ResourceUsage::Staging,
       {},
       CpuAccess::Read | CpuAccess::Write,
       {},
       Unspecified},
      {"a runtime's constant buffer", 0x1234, ResourceUsage::Default, BindFlag::ConstantBuffer, {}, {}, Unspecified},
  };
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MipSize> sizes(1, MipSize{256, 1, 1, 256, 1, 1});
    ResourceCreateRequest request =
        test::OneLevelRequest(sizes[0], ResourceDimension::Buffer, c.bind, DxgiFormat::Unknown, c.usage);
    request.cpuAccess = c.cpu;
    request.runtimeHandle = c.runtimeHandle;
    request.driverHandle = 0x77;
    Resource* resource = driver.Core().CreateResource(request);
    ASSERT_NE(resource, nullptr);
    AllocationDescriptor descriptor;
    EXPECT_EQ(resource->FillAllocationDescriptor(request, descriptor), HResult::Ok);
    EXPECT_EQ(descriptor.owner.tag, 0x77u) << "the tag of its allocations' trace records";
    EXPECT_EQ(descriptor.usageFlags, c.usageFlags);
    EXPECT_EQ(descriptor.usageKind, c.usageKind);
    driver.Core().DestroyResource(resource);
  }
}

// What the targets' memory counts in local memory comes back when they go, for a shared target as for any other.
TEST(ResourceMemory, TargetsGiveBackWhatTheyCountInLocalMemory) {
  CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  const u64 before = driver.Core().LocalMemoryKb();
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "not shared");
    const std::vector<MipSize> sizes(1, MipSize{64, 64, 1, 64, 64, 1});
    ResourceCreateRequest request = test::OneLevelRequest(sizes[0], ResourceDimension::Texture2D,
                                                          BindFlag::RenderTarget, DxgiFormat::R8G8B8A8Unorm);
    if (shared) request.miscFlags = ResourceMiscFlag::Shared;
    Resource* resource = driver.Core().CreateResource(request);
    ASSERT_NE(resource, nullptr);
    EXPECT_GT(driver.Core().LocalMemoryKb(), before);
    driver.Core().DestroyResource(resource);
    EXPECT_EQ(driver.Core().LocalMemoryKb(), before);
  }
}

}  // namespace
}  // namespace qor::test
