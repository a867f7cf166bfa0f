// The sibling library's name for each tile mode, and the rotation of resources' identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/memory/stream/cmd_stream.h"
#include "host/gpu/gpu.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor::test {
namespace {

TEST(SiblingTileFlags, NameEachTileModeByItsBit) {
  const std::pair<u32, u32> rows[] = {
      {2, 0x1},      {3, 0x2},      {4, 0x4},      {5, 0x8},      {6, 0x10},    {7, 0x20},    {8, 0x80},  {9, 0x100},
      {10, 0x200},   {11, 0x400},   {12, 0x800},   {13, 0x1000},  {14, 0x4000}, {15, 0x8000}, {16, 0x40}, {17, 0x2000},
      {18, 0x10000}, {19, 0x20000}, {20, 0x40000}, {21, 0x80000}, {0, 0},       {1, 0},       {22, 0},
  };
  for (const auto& [mode, flag] : rows) EXPECT_EQ(TileModeToSiblingFlag(mode), flag) << mode;
}

struct AuxiliaryResources : testing::Test {
  void SetUp() override {
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    resources.emplace(driver.Core());
  }
  void TearDown() override { resources.reset(); }

  CoreDriver driver;
  std::optional<TestResources> resources;
};

// An upload of initial data ends with a flush of the caches, which it submits and waits for, also when the CPU wrote
// all of it.
TEST_F(AuxiliaryResources, AnUploadOfInitialDataFlushesTheCachesAndWaits) {
  std::vector<gpu::Submission> submitted;
  driver.kernel.SetSubmissionObserver([&](const gpu::Submission& submission) { submitted.push_back(submission); });
  // The full flushes of the last buffer: an idle event followed by a cache sync.
  const auto cacheFlushes = [&] {
    const gpu::CommandBuffer& commands = submitted.back().commands;
    std::vector<u32> words(commands.sizeInBytes / 4);
    EXPECT_TRUE(driver.kernel.ReadGpuMemory(commands.address, std::as_writable_bytes(std::span(words))));
    constexpr u32 kEventWrite = 0xC0004600, kComputeIdle = 0x407, kSurfaceSync = 0xC0034300;
    size_t count = 0;
    for (size_t i = 0; i + 2 < words.size(); ++i) {
      count += words[i] == kEventWrite && words[i + 1] == kComputeIdle && (words[i + 2] & ~3u) == kSurfaceSync;
    }
    return count;
  };
  const std::array<u32, 64> contents{1, 2, 3};
  const InitialData data{.data = contents.data(), .rowPitch = sizeof(contents), .slicePitch = sizeof(contents)};
  MipSize size{sizeof(contents), 1, 1, sizeof(contents), 1, 1};
  ResourceCreateRequest request = OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ShaderResource);
  Resource* plain = driver.Core().CreateResource(request);
  ASSERT_NE(plain, nullptr);
  (void)driver.Core().MainStream().FlushAlways(FlushReason::Application);
  const size_t before = cacheFlushes();

  request.initialData = &data;
  submitted.clear();
  Resource* filled = driver.Core().CreateResource(request);
  ASSERT_NE(filled, nullptr);
  ASSERT_FALSE(submitted.empty());
  EXPECT_EQ(cacheFlushes(), before + 1);
  EXPECT_FALSE(filled->IsBusy());
  driver.kernel.SetSubmissionObserver({});
  for (Resource* resource : {plain, filled}) driver.Core().DestroyResource(resource);
}

// Each resource of a rotation takes the memory of the next one; the last takes the first's.
TEST_F(AuxiliaryResources, ARotationHandsEachResourceTheMemoryOfTheNext) {
  std::vector<Resource*> rotated;
  std::vector<GpuAllocation*> memory;
  for (int i = 0; i < 3; ++i) {
    Resource& resource = resources->Create({.bind = BindFlag::ShaderResource | BindFlag::RenderTarget});
    rotated.push_back(&resource);
    memory.push_back(resource.SubresourceAt(0).Allocation());
    ASSERT_NE(memory.back(), nullptr);
  }
  ASSERT_EQ(driver.Core().RotateResourceIdentities(rotated), HResult::Ok);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rotated[i]->SubresourceAt(0).Allocation(), memory[(i + 1) % 3]) << i;
    EXPECT_EQ(&rotated[i]->SubresourceAt(0).Owner(), rotated[i]) << i;
  }
}

// A stereo resource whose eyes are two surfaces keeps its description through a rotation with one that is not; two
// resources alike in that exchange theirs.
TEST_F(AuxiliaryResources, ARotationKeepsTheDescriptionOfAStereoResourceBesideAPlainOne) {
  const TestShape shape{.bind = BindFlag::ShaderResource | BindFlag::RenderTarget};
  TestShape stereo = shape;
  stereo.createFlags = CreateFlag::Stereo;
  TestShape wide = shape;
  wide.width = 16;
  for (const bool withStereo : {false, true}) {
    SCOPED_TRACE(withStereo);
    Resource& first = resources->Create(withStereo ? stereo : shape);
    Resource& second = resources->Create(wide);
    ASSERT_EQ(first.Desc().Has(ResourceDescFlag::Stereo), withStereo);
    ASSERT_FALSE(first.IsPrimary());
    std::vector<Resource*> rotated{&first, &second};
    ASSERT_EQ(driver.Core().RotateResourceIdentities(rotated), HResult::Ok);
    EXPECT_EQ(first.Desc().width, withStereo ? 8u : 16u);
    EXPECT_EQ(first.Desc().Has(ResourceDescFlag::Stereo), withStereo);
    EXPECT_EQ(second.Desc().width, withStereo ? 16u : 8u);
    resources->Clear();
  }
}

// Resources of different subresource counts: every subresource, and its memory, names the resource that holds it
// after the rotation, so that destroying either leaves nothing naming it.
TEST_F(AuxiliaryResources, ARotationOfUnequalResourcesLeavesEachSubresourceWithItsHolder) {
  Resource& one = resources->Create({.bind = BindFlag::ShaderResource | BindFlag::RenderTarget});
  Resource& three = resources->Create({.bind = BindFlag::ShaderResource | BindFlag::RenderTarget, .mips = 3});
  ASSERT_EQ(one.SubresourceCount(), 1u);
  ASSERT_EQ(three.SubresourceCount(), 3u);
  std::vector<Resource*> rotated{&one, &three};
  ASSERT_EQ(driver.Core().RotateResourceIdentities(rotated), HResult::Ok);
  ASSERT_EQ(one.SubresourceCount(), 3u);
  for (Resource* resource : rotated) {
    for (u32 i = 0; i < resource->SubresourceCount(); ++i) {
      const Subresource& subresource = resource->SubresourceAt(i);
      EXPECT_EQ(&subresource.Owner(), resource) << i;
      if (const AllocationOwner* owner = subresource.Allocation() ? subresource.Allocation()->Owner() : nullptr) {
        EXPECT_EQ(owner->resource, resource) << i;
      }
    }
  }
}

// The first record of a texture's private data carries the resource's tile word in the kernel-mode driver's form.
TEST_F(AuxiliaryResources, ThePrivateDataCarriesTheTileWordInTheKernelsForm) {
  Resource& texture =
      resources->Create({.bind = BindFlag::ShaderResource | BindFlag::RenderTarget, .width = 256, .height = 256});
  const std::vector<std::byte> data =
      driver.kernel.PrivateDataOf(texture.SubresourceAt(0).Allocation()->GetKernelHandle());
  constexpr size_t kFirstRecord = 196, kTileWord = 80;
  ASSERT_GE(data.size(), kFirstRecord + 96);
  u32 word = 0;
  std::memcpy(&word, &data[kFirstRecord + kTileWord], sizeof(word));
  const u32 expected = driver.Core().Addressing().PackTileWord(texture.Desc().tilingWord);
  EXPECT_NE(expected, 0u);
  EXPECT_EQ(word, expected);
}

}  // namespace
}  // namespace qor::test
