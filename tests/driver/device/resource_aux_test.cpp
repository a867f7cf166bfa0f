// The sibling library's name for each tile mode, and the rotation of resources' identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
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

}  // namespace
}  // namespace qor::test
