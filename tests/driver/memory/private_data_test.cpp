// The bytes that the kernel-mode driver receives with an allocation.
#include "driver/memory/private_data.h"

#include <cstring>

#include "tests/driver/memory/memory_fixture.h"

namespace qor::test {
namespace {

class PrivateDataTest : public MemoryTest {
 protected:
  using MemoryTest::MemoryTest;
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

// Each flag that the kernel-mode driver reads has its own bit in the description; the sizes and the late word follow
// flags of their own.
TEST_F(PrivateDataTest, PassesOnTheFlagsThatTheKernelReads) {
  using enum AllocationFlag;
  Allocate(Request(1000));
  const u32 plain = WordAt(16);
  const std::pair<AllocationFlag, u32> kBits[] = {{Flag33, 8},    {Standalone, 9},  {Flag24, 11},
                                                  {WrappedB, 12}, {Flag11, 13},     {WrappedA, 14},
                                                  {Flag2, 23},    {CpuVisible, 29}, {Shared, 31}};
  for (const auto& [flag, bit] : kBits) {
    Allocate(Request(1000, flag));
    EXPECT_EQ(plain & (1u << bit), 0u) << bit;
    EXPECT_EQ(WordAt(16), plain | (1u << bit)) << bit;
    EXPECT_EQ(WordAt(100) >> 16, 0u) << bit;
  }
  Allocate(Request(1000, Flag34));
  EXPECT_EQ(WordAt(100) >> 16, 1u << 3);
  Allocate(Request(1000, RenameInChunks));
  EXPECT_EQ(WordAt(104), Settings().renameChunkSize);
}

// A negative depth-compression setting makes every allocation stand alone; the CPU copy settings make memory visible
// to the CPU unless the allocation asks otherwise.
TEST_F(PrivateDataTest, SettingsAddFlagsOfTheirOwn) {
  Settings().depthCompressionKinds = 0x80000000;
  Settings().cpuCopies = true;
  Allocate(Request(1000));
  constexpr u32 kStandalone = 1u << 9, kCpuVisible = 1u << 29;
  EXPECT_EQ(WordAt(16) & (kStandalone | kCpuVisible), kStandalone | kCpuVisible);
  for (const AllocationFlag keptAway : {AllocationFlag::Flag14, AllocationFlag::Flag15}) {
    Allocate(Request(1000, keptAway));
    EXPECT_EQ(WordAt(16) & kCpuVisible, 0u);
  }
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

// The extra bytes follow the segments, and the kind word counts them in four bits: more than those hold makes no
// allocation, as their count would spill into the kind code.
TEST_F(PrivateDataTest, ExtraBytesFitTheirCountOrMakeNoAllocation) {
  const u8 bytes[16] = {0xA1, 0xB2, 0xC3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  AllocationDescriptor request = Request();
  request.extraBytes = std::span(bytes, 3);
  Allocate(request);
  EXPECT_EQ(WordAt(28) >> 3 & 0xF, 3u);
  EXPECT_EQ(WordAt(40), 0xC3B2A1u);
  request.extraBytes = std::span(bytes, 15);
  Allocate(request);
  EXPECT_EQ(WordAt(28) >> 3 & 0xF, 15u);
  request.extraBytes = std::span(bytes, 16);
  EXPECT_EQ(Create(request), nullptr);
}

// The address word of a record carries the extra tile word above its low byte, as the opening side expects to find
// it; the first record carries the resource's tile word as the resource gives it.
TEST_F(PrivateDataTest, TheAddressWordCarriesTheExtraTileWord) {
  FakeResource resource;
  resource.traits.dimension = ResourceDimension::Texture2D;
  resource.traits.bankPipeWord = 0x1234;
  resource.layout.addressWord = 0x10000000;
  resource.layout.extraTileWord = 0x5A;
  AllocationDescriptor request = Request();
  request.owner.resource = &resource;
  request.recordCount = 1;
  Allocate(request);
  ASSERT_EQ(block.size(), 292u);
  constexpr size_t kRecord = 196;
  EXPECT_EQ(WordAt(kRecord + 60), 0x5Au);
  EXPECT_EQ(WordAt(kRecord + 72), 0x10005A00u);
  EXPECT_EQ(WordAt(kRecord + 76), 0u);
  EXPECT_EQ(WordAt(kRecord + 80), 0x1234u);
}

// Where the kernel-mode driver asks for it, the extension follows the records, and the header names where it starts.
class ExtendedPrivateDataTest : public PrivateDataTest {
 protected:
  static host::ChipProfile Extended() {
    host::ChipProfile chip = host::DefaultChipProfile();
    chip.extendedPrivateData = true;
    return chip;
  }
  ExtendedPrivateDataTest() : PrivateDataTest(Extended()) {}
};

TEST_F(ExtendedPrivateDataTest, AppendsTheExtensionAfterTheRecords) {
  FakeResource resource;
  resource.traits.dimension = ResourceDimension::Texture2D;
  resource.traits.mipLevels = 4;
  resource.traits.arraySize = 1;
  const struct { u32 records, base; } kCases[] = {{0, 196}, {1, 292}, {3, 484}};
  for (const auto& [records, base] : kCases) {
    SCOPED_TRACE(records);
    AllocationDescriptor request = Request();
    if (records != 0) {
      request.owner.resource = &resource;
      request.recordCount = records;
    }
    Allocate(request);
    EXPECT_EQ(block.size(), base + 276u);
    EXPECT_EQ(WordAt(0), base + 276u);
    EXPECT_EQ(WordAt(176), base);
    EXPECT_EQ(WordAt(base), 276u);
  }
}

// Once mapped, the block's tail holds the address, the size and the linked value, and four flags reach the description.
TEST(PrivateData, TheMappingCompletesTheTailAndTheDescription) {
  using enum AllocationFlag;
  const u64 linked = 0x1234'5678'9ABC'DEF0;
  AllocationDescriptor descriptor{.size = 8192};
  descriptor.linkedValue = &linked;
  AllocationPrivateData data{};
  RecordGpuMapping(descriptor, 0x10'0000'0000, 8192, data);
  EXPECT_EQ(data.gpuAddress, 0x10'0000'0000u);
  EXPECT_EQ(data.mappedSize, 8192u);
  EXPECT_EQ(data.linkedValue, linked);
  EXPECT_EQ(data.description.flags.Bits(), 0u);

  const std::pair<AllocationFlag, u32> kBits[] = {{Flag12, 18}, {Flag13, 16}, {Flag14, 19}, {Flag15, 20}};
  for (const auto& [flag, bit] : kBits) {
    descriptor.flags = flag;
    descriptor.linkedValue = nullptr;
    data.description.flags = KernelAllocationFlag::CpuVisible;
    RecordGpuMapping(descriptor, 0, 4096, data);
    EXPECT_EQ(data.description.flags.Bits(), 1u << bit | 1u << 29) << bit;
    EXPECT_EQ(data.linkedValue, 0u);
  }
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
