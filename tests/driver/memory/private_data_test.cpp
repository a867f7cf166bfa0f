// The bytes that the kernel-mode driver receives with an allocation.
#include "driver/memory/private_data.h"

#include <cstring>

#include "tests/driver/memory/memory_fixture.h"

namespace qor::test {
namespace {

class PrivateDataTest : public MemoryTest {
 protected:
  void Allocate(const AllocationDescriptor& request) {
    block = kernel.PrivateDataOf(Create(request)->GetKernelHandle());
  }
  u32 WordAt(size_t offset) const {
    u32 word = 0;
    std::memcpy(&word, &block.at(offset), sizeof(word));
    return word;
  }

  std::vector<std::byte> block;
};

TEST_F(PrivateDataTest, DescribesPlainMemory) {
  AllocationDescriptor request = Request(1000, AllocationFlag::CpuVisible);
  request.priorityClass = PriorityClass::Minimum;
  Allocate(request);
  EXPECT_EQ(block.size(), 196u);
  const std::pair<size_t, u32> kWords[] = {{0, 196},    {4, 1},         {8, 128}, {16, 0x20000005}, {24, 256},
                                           {28, 0x805}, {32, 0x030101}, {36, 1},  {104, 1000},      {136, 0}};
  for (const auto& [offset, word] : kWords) EXPECT_EQ(WordAt(offset), word) << offset;
}

// Memory that may live only in cached system memory may also live in visible local memory, unless the settings keep
// such memory out of it.
TEST_F(PrivateDataTest, CachedSystemMemoryAloneAlsoAllowsVisibleLocalMemory) {
  for (const bool keptOut : {false, true}) {
    Settings().segment3Targets = keptOut;
    Allocate(Request(1000, AllocationFlag::CpuVisible, 0x3));
    EXPECT_EQ(WordAt(16), keptOut ? 0x20000004u : 0x20000005u) << keptOut;
    EXPECT_EQ(WordAt(32), 0x03u) << "the preferences name only what was asked for";
  }
}

TEST_F(PrivateDataTest, DescribesSubresourcesInAllocationOrder) {
  FakeResource resource;
  resource.traits.dimension = ResourceDimension::Texture2D;
  resource.traits.bindFlags = BindFlag::RenderTarget;
  resource.traits.mipLevels = 4;
  resource.traits.arraySize = 3;
  resource.traits.sampleCount = 4;
  resource.traits.sampleQuality = -1;
  resource.traits.singleAllocation = true;
  resource.layout.width = 640;
  AllocationDescriptor request = Request();
  request.owner.resource = &resource;
  request.firstSubresource = 4;
  request.recordCount = 3;
  Allocate(request);

  EXPECT_EQ(block.size(), 484u);
  EXPECT_EQ(resource.recorded, (std::vector<u32>{4, 8, 1}));
  const std::pair<size_t, u32> kWords[] = {
      {4, 5}, {28, 55 << 7 | 5}, {32, 0x0101}, {144, 0x100001}, {148, 0xFFFF0004}, {388, 96}, {396, 9}, {408, 640}};
  for (const auto& [offset, word] : kWords) EXPECT_EQ(WordAt(offset), word) << offset;
}

TEST(PrivateData, Priorities) {
  FakeResource primary;
  primary.traits.primary = true;
  AllocationDescriptor request;
  EXPECT_EQ(ToAllocationPriority(GetAllocationKindCode(request)), 0x78000000u);
  request.owner.resource = &primary;
  EXPECT_EQ(ToAllocationPriority(GetAllocationKindCode(request)), 0xC8000800u);
  request.priorityClass = PriorityClass::Minimum;
  EXPECT_EQ(ToAllocationPriority(GetAllocationKindCode(request)), 0x28000000u);
}

TEST(PrivateData, TileModesSurviveTheRoundTrip) {
  for (u32 mode = 0; mode <= 21; ++mode) EXPECT_EQ(ToTileMode(ToKernelTileMode(mode)) == mode, mode != 6 && mode != 18);
}

static_assert(UnpackSegmentList(0x6103) == SegmentList{MemorySegment::SystemCached, MemorySegment::LocalVisible});

}  // namespace
}  // namespace qor::test
