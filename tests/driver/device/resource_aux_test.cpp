// The sibling library's name for each tile mode, and the rotation of resources' identities.
#include <gtest/gtest.h>

#include <optional>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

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
