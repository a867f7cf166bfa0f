/*
 * Checks how requests for GPU memory are translated and served, from the plain conversion
 * functions up to the pool. The first tests convert a request to an allocation descriptor and a
 * mapping mode, with no device. The device tests then drive the callback table: allocate, lock,
 * unlock, collect the handle and free, first directly and then through a counting host set between
 * a device object and the real host. That host must outlive the device object using it, since the
 * object's frees go through it too. The last tests cover the buddy pool and a host made without a
 * core device.
 */
#include <gmock/gmock.h>

#include "driver/d3d12/device/buddy_pool.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/handles.h"
#include "driver/formats/chip_config.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/idle_allocation.h"

namespace qor {
namespace {

using enum MemorySegment;

TEST(GpuMemoryRequests, EachFlagBecomesItsDescriptorFlag) {
  const struct {
    u32 bit;
    Flags<AllocationFlag> flags;
  } kRows[] = {
      {0, AllocationFlag::CpuVisible},
      {1, AllocationFlag::Trimmable},
      {2, AllocationFlag::Shared},
      {3, AllocationFlag::ReservedRange},
      {4, AllocationFlag::LargeTiledRange},
      {5, AllocationFlag::RuntimeResource},
      {6, AllocationFlag::Flag12},
      {7, AllocationFlag::Flag13},
      {8, AllocationFlag::Flag33},
      {9, AllocationFlag::Flag34},
      {10, {}},
      {11, AllocationFlag::Primary},
  };
  // Gathers the union of the rows, so that the last check can convert all twelve bits at once and
  // show that no flag hides or alters another.
  Flags<AllocationFlag> all;
  for (const auto& row : kRows) {
    const GpuMemoryRequest request{.flags = Flags<GpuMemoryFlag>::FromBits(1u << row.bit)};
    EXPECT_EQ(ToAllocationDescriptor(request).flags, row.flags) << "request flag bit " << row.bit;
    // Bit 10 is the one request flag with no descriptor flag: it leaves the descriptor empty and
    // changes the mapping mode instead.
    EXPECT_EQ(MappingOf(request), row.bit == 10 ? GpuMemory::Mapping::EndsWithUnmap : GpuMemory::Mapping::MayPersist);
    all |= row.flags;
  }
  EXPECT_EQ(ToAllocationDescriptor({.flags = Flags<GpuMemoryFlag>::FromBits(0xFFF)}).flags, all);
}

TEST(GpuMemoryRequests, SegmentNibblesKeepTheirOrderAndSkipWhatNamesNone) {
  const struct {
    u32 word;
    SegmentList segments;
  } kRows[] = {
      {0x341, {LocalVisible, SystemUncached, SystemCached}},
      {0x21, {LocalVisible, LocalInvisible}},
      {0x61, {LocalVisible}},
      {0x4F03, {SystemCached, SystemUncached}},
      {0, {}},
  };
  // Nibbles are read from the lowest up: 0x341 gives 1, 4, 3, hence LocalVisible, SystemUncached,
  // SystemCached. Nibbles 0, 6 and F name no segment, and reading goes on past them: 0x4F03 gives
  // 3, skips 0 and F, then gives 4. The order matters because the list is compared element by
  // element.
  for (const auto& row : kRows) {
    EXPECT_EQ(ToAllocationDescriptor({.segments = row.word}).segments, row.segments) << std::hex << row.word;
  }
}

TEST(GpuMemoryRequests, TheOtherFieldsPassThrough) {
  // A made-up address with no object behind it. The conversion may copy the pointer but not read
  // through it.
  const ResourceLayout* owner = reinterpret_cast<const ResourceLayout*>(alignof(std::max_align_t));
  const RuntimeHandle ownerHandle = reinterpret_cast<RuntimeHandle>(0x4560);
  const GpuMemoryRequest request{.size = 0x12345,
                                 .owner = owner,
                                 .ownerHandle = ownerHandle,
                                 .alignment = 4096,
                                 .accessMode = UsageKind::Kind1,
                                 .priorityWord = UsageClass(9) | UsageFlag::Flag22 | UsageFlag::Flag18,
                                 .priorityClass = PriorityClass::High,
                                 .creationNodeMask = 2,
                                 .visibleNodeMask = 3};
  const AllocationDescriptor descriptor = ToAllocationDescriptor(request);
  // Two fields change their names on the way: the request's owner becomes the descriptor's layout,
  // and its ownerHandle becomes owner.resourceHandle.
  EXPECT_EQ(std::tuple(descriptor.size, descriptor.layout, descriptor.owner.resourceHandle, descriptor.alignment,
                       descriptor.usageKind, descriptor.usageFlags, descriptor.priorityClass,
                       descriptor.creationNodeMask, descriptor.visibleNodeMask),
            std::tuple(request.size, owner, ownerHandle, 4096u, UsageKind::Kind1, request.priorityWord,
                       PriorityClass::High, 2u, 3u));
}

// Records the flags of each map.
class MapRecorder final : public test::IdleAllocation {
 public:
  // Keeps a reference to the caller's vector, so the records outlast the recorder, which dies with
  // the GpuMemory that owns it. The vector must be declared before that memory.
  explicit MapRecorder(std::vector<u32>& maps) : maps_(maps) {}
  u64 GetSize() const override { return sizeof bytes_; }
  GpuAddress GetGpuAddress() const override { return 0x10000; }
  KernelHandle GetKernelHandle() const override { return 7; }
  void* Map(Flags<MapFlag> flags) override {
    maps_.push_back(flags.Bits());
    return bytes_.data();
  }

 private:
  std::vector<u32>& maps_;
  std::array<std::byte, 16> bytes_{};
};

TEST(GpuMemoryRequests, MemoryThatEndsWithUnmapLocksWithItsOwnWord) {
  std::vector<u32> maps;
  for (const Flags<GpuMemoryFlag> flags :
       {Flags<GpuMemoryFlag>{}, Flags<GpuMemoryFlag>(GpuMemoryFlag::EndsWithUnmap)}) {
    const GpuMemory memory(AllocationPtr(New<MapRecorder>(maps)), MappingOf({.flags = flags}));
    ASSERT_NE(memory.Map(), nullptr);
  }
  // Each of the two memories is mapped once. The words differ in bit 0x100 alone, which the ending
  // with an unmap adds to 0x29.
  EXPECT_THAT(maps, testing::ElementsAre(0x29u, 0x129u));
}

class GpuMemoryCallbackTest : public test::DriverTest {
 protected:
  Ddi12Device& Device() { return DeviceOf(device.Handle()); }
};
QOR_ON_EACH_CHIP(GpuMemoryCallbackTest);

TEST_P(GpuMemoryCallbackTest, ABlockIsAllocatedLockedCollectedAndFreed) {
  const GpuMemoryCallbacks callbacks = GpuMemoryCallbacksOf(Device().MemoryHost());
  ASSERT_EQ(callbacks.host, &Device().MemoryHost());
  EXPECT_EQ(callbacks.collectHandle, callbacks.collectHandle2);
  GpuMemoryHost& host = *callbacks.host;

  GpuMemoryBlock* block = callbacks.allocate(host, {.size = 300,
                                                    .alignment = 256,
                                                    .segments = 0x213,
                                                    .cpuVisible = true,
                                                    .priorityClass = PriorityClass::Maximum,
                                                    .nodeMask = 1});
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block->Address(), 0u);
  EXPECT_EQ(block->Address() % 256, 0u);
  EXPECT_EQ(block->memory.Allocation().GetUsageClass(), 5u) << "the class is also the usage class";

  std::byte* data = callbacks.lock(host, *block);
  ASSERT_NE(data, nullptr);
  // Byte 299 is the last of the 300 requested, so the write also shows that the mapping reaches
  // the end of the block.
  data[299] = std::byte{0x5A};
  callbacks.unlock(host, *block);
  std::array<std::byte, 1> seen{};
  // Reading back by GPU address, not through the pointer, proves that the locked bytes and the
  // address name the same memory. The read comes after the unlock.
  ASSERT_TRUE(kernel.ReadGpuMemory(block->Address() + 299, seen));
  EXPECT_EQ(seen[0], std::byte{0x5A});

  std::array<KernelHandle, 3> handles{};
  // The count starts at 0. Each collect appends the handle and returns it; the same handle given
  // twice takes two slots, since duplicates are not merged.
  KernelHandleArray array{handles};
  EXPECT_EQ(callbacks.collectHandle(host, *block, array), block->memory.GetKernelHandle());
  EXPECT_EQ(callbacks.collectHandle2(host, *block, array), block->memory.GetKernelHandle());
  EXPECT_EQ(array.count, 2u);
  EXPECT_THAT(handles, testing::ElementsAre(block->memory.GetKernelHandle(), block->memory.GetKernelHandle(), 0u));
  // The span covers two slots and the count is already 2, while the backing array has a third.
  // That slot must stay 0, which shows that nothing is written past the span.
  KernelHandleArray full{std::span(handles).first(2), 2};
  EXPECT_EQ(callbacks.collectHandle(host, *block, full), 0u) << "a full array takes no more";
  EXPECT_EQ(full.count, 2u);
  EXPECT_EQ(handles[2], 0u);

  // Freeing null is allowed and does nothing that the next free would notice.
  callbacks.free(host, nullptr);
  callbacks.free(host, block);
  // A petabyte from a single segment cannot be had; the failure comes back as null.
  EXPECT_EQ(callbacks.allocate(host, {.size = u64{1} << 50, .segments = 0x1}), nullptr);
}

// Counts what passes through the callbacks, and can refuse an allocation.
class CountingHost final : public GpuMemoryHost {
 public:
  explicit CountingHost(GpuMemoryHost& inner) : GpuMemoryHost(inner.MemoryManager()), inner_(inner) {}

  GpuMemoryCallbacks Callbacks() {
    GpuMemoryCallbacks callbacks = GpuMemoryCallbacksOf(*this);
    // The lambdas capture nothing, as they must to become plain function pointers. They find their
    // state by casting the host argument, which is this object because the table was made from it.
    // Only allocate and free are replaced; lock, unlock and the collect calls keep the usual
    // functions.
    callbacks.allocate = [](GpuMemoryHost& host, const HwlMemoryRequest& request) -> GpuMemoryBlock* {
      CountingHost& self = static_cast<CountingHost&>(host);
      // The test comes before the record, so a refused request is not counted. The size then stays
      // at refuseAt, and later requests are refused as well.
      if (self.allocations.size() == self.refuseAt) return nullptr;
      self.allocations.push_back(request);
      return GpuMemoryCallbacksOf(self.inner_).allocate(self.inner_, request);
    };
    callbacks.free = [](GpuMemoryHost& host, GpuMemoryBlock* block) {
      CountingHost& self = static_cast<CountingHost&>(host);
      // A free of null is passed on but not counted, so frees can be compared with the number of
      // blocks made.
      self.frees += block != nullptr;
      GpuMemoryCallbacksOf(self.inner_).free(self.inner_, block);
    };
    return callbacks;
  }

  std::vector<HwlMemoryRequest> allocations;
  u32 frees = 0;
  size_t refuseAt = ~size_t{0};

 private:
  GpuMemoryHost& inner_;
};

TEST_P(GpuMemoryCallbackTest, TheGpusOwnBlocksComeAndGoThroughItsCallbacks) {
  const HwlZuDevice& gpu = Device().Gpu(0);
  CountingHost host(Device().MemoryHost());
  const GpuMemoryCallbacks callbacks = host.Callbacks();
  {
    // The inner scope destroys this device before the counts are read, because its blocks are
    // freed on destruction.
    HwlZuDevice own(gpu.GpuInfo(), gpu.Chip(), Device().MemoryManager());
    own.SetCallbacks(callbacks);
    ASSERT_EQ(own.Init(), Status::Ok);
    EXPECT_EQ(own.Palette().Address() % 256, 0u);
    EXPECT_NE(own.Palette().Address(), 0u);
  }
  // The palette, the predicate counters, the user-data save area and the table memory.
  ASSERT_EQ(host.allocations.size(), 4u);
  EXPECT_EQ(host.frees, 4u);
  for (const HwlMemoryRequest& request : host.allocations) EXPECT_EQ(request.nodeMask, gpu.GpuInfo().NodeMask());
  // Requests are recorded in the order in which Init makes them, so the indexes below follow that
  // order. Segment word 0x213 reads as SystemCached, LocalVisible, LocalInvisible.
  const HwlMemoryRequest& palette = host.allocations[0];
  EXPECT_EQ(std::tuple(palette.size, palette.alignment, palette.segments, palette.cpuVisible, palette.priorityClass),
            std::tuple(u64{BorderColorPalette::kByteSize}, 256u, 0x213u, true, PriorityClass::Maximum));
  EXPECT_EQ(std::tuple(host.allocations[2].alignment, host.allocations[2].segments, host.allocations[2].priorityClass),
            std::tuple(4u, 0x21u, PriorityClass::Maximum));
  EXPECT_EQ(std::tuple(host.allocations[3].alignment, host.allocations[3].segments, host.allocations[3].priorityClass),
            std::tuple(64u, 0x341u, PriorityClass::Maximum));

  HwlZuDevice without(gpu.GpuInfo(), gpu.Chip(), Device().MemoryManager());
  EXPECT_EQ(without.Init(), Status::Failed) << "no callbacks were set";

  // Refuses each of the four allocations in turn. With refused = 2, two blocks are made, the third
  // request gets null, Init reports OutOfMemory, and two frees must have been counted once the
  // device is gone.
  for (size_t refused = 0; refused < 4; ++refused) {
    CountingHost refusing(Device().MemoryHost());
    refusing.refuseAt = refused;
    const GpuMemoryCallbacks refusingCallbacks = refusing.Callbacks();
    {
      HwlZuDevice own(gpu.GpuInfo(), gpu.Chip(), Device().MemoryManager());
      own.SetCallbacks(refusingCallbacks);
      EXPECT_EQ(own.Init(), Status::OutOfMemory) << "refusing allocation " << refused;
    }
    EXPECT_EQ(refusing.frees, refused) << "what was made before is freed";
  }
}

// A block takes the power of two that holds it, and two free halves become their whole again.
TEST_P(GpuMemoryCallbackTest, PoolBlocksAreSplitAndJoinedByHalves) {
  GpuBuddyPool pool(Device().MemoryManager(), GpuBuddyPool::Granularity::Fine);
  const GpuMemoryRequest request{
      .size = 300, .flags = GpuMemoryFlag::CpuVisible, .segments = PackSegmentList({SystemCached})};
  GpuBuddyPool::Block low, high, whole;
  ASSERT_EQ(pool.Allocate(request, low), Status::Ok);
  ASSERT_EQ(pool.Allocate(request, high), Status::Ok);
  EXPECT_EQ(std::tuple(low.size, high.size), std::tuple(512u, 512u));
  EXPECT_EQ(high.gpuAddress, low.gpuAddress + 512);
  // An address on a 1024-byte boundary with the other block 512 above it shows that both are
  // halves of one 1024-byte block.
  EXPECT_EQ(low.gpuAddress % 1024, 0u);
  pool.Free(low);
  pool.Free(high);
  // Unless the halves had been joined, no free block of 1024 bytes would begin at that address.
  // The comparison reads low after its Free, so Free must leave the address in place. This request
  // lacks the CPU-visible flag and still gets the same memory.
  ASSERT_EQ(pool.Allocate({.size = 1024, .segments = PackSegmentList({SystemCached})}, whole), Status::Ok);
  EXPECT_EQ(whole.gpuAddress, low.gpuAddress);
}

TEST(GpuMemoryHosts, NeedACoreDevice) {
  Owned<GpuMemoryHost> host;
  EXPECT_EQ(CreateGpuMemoryHost(nullptr, host), HResult::InvalidArg);
  EXPECT_EQ(host, nullptr);
}

}  // namespace
}  // namespace qor
