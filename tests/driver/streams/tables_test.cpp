// The pools of descriptor tables and the shader rings, as the GPU finds them in memory.
#include "driver/hwl/tables/gpu_mem_pool.h"
#include "driver/hwl/tables/shader_rings.h"
#include "tests/driver/streams/stream_fixture.h"
#include "tests/support/trace_capture.h"

namespace qor::test {
namespace {

struct TableTest : testing::Test, StreamBench {
  TableTest() : TableTest(true) {}
  // A stream in the kernel's own buffers hands the kernel a patch for every reference.
  explicit TableTest(bool chunked) {
    if (!chunked) RefuseChunks();
    Settings().constantRamEnable = false;
    Settings().poolWaitTimeoutMs = 1;
    stream = &Open();
    EXPECT_EQ(Table().Init(), HResult::Ok);
    ring.emplace(device->Memory());
    EXPECT_EQ(ring->Init({.size = 4096,
                          .alignment = 256,
                          .flags = AllocationFlag::CpuVisible,
                          .segments = {MemorySegment::SystemCached}},
                         1, 1),
              HResult::Ok);
  }

  HwlResourceTable& Table() { return device->ResourceTable(); }
  std::array<u32, 4> ReadEntry(const GpuMemPool& pool, u32 slot) {
    std::array<u32, 4> words{};
    const GpuAddress address = Make64(pool.Address()[0], pool.Address()[1]) + slot * sizeof(words);
    EXPECT_TRUE(kernel.ReadGpuMemory(address, std::as_writable_bytes(std::span(words))));
    return words;
  }

  HwlCmdBuffer* stream;
  std::optional<HwlAllocationRing> ring;
};

TEST_F(TableTest, AChangedTableMovesAndAnExhaustedRingIsReported) {
  constexpr TableKind kKind = TableKind::Of(StageCode::Pixel, TableType::Samplers);
  constexpr std::array<u32, 4> kEntry{1, 2, 3, 4};
  GpuMemPool pool({*stream, Table(), *ring}, kKind);
  Table().WriteEntries(kKind, 5, kEntry);
  u64 pending = 1 << 5 | 1 << 9;
  pool.Prepare(1 << 5, pending);
  EXPECT_EQ(pending, 1u << 9);
  EXPECT_EQ(ReadEntry(pool, 5), kEntry);

  const u32 first = pool.Address()[0];
  pool.Prepare(1 << 5, pending);
  EXPECT_EQ(pool.Address()[0], first);
  ASSERT_TRUE(pool.Acquire(1));
  EXPECT_EQ(pool.Address()[0], first + 128);
  EXPECT_EQ(ReadEntry(pool, 5), kEntry);

  // A starved pool submits what the stream holds before it gives up.
  GpuMemPool starved({*stream, Table(), *ring}, kKind);
  const size_t submitted = submissions.size();
  EXPECT_FALSE(starved.Acquire(1));
  EXPECT_EQ(reportedErrors.size(), 1u);
  EXPECT_EQ(submissions.size(), submitted + 1);
}

// A block into which the table could not be copied is the pool's all the same; the slots that it was to hold stay
// pending, and the next program that reads the table has another block made for it.
TEST_F(TableTest, APoolKeepsABlockThatItCouldNotFillAndFillsAnotherNextTime) {
  constexpr TableKind kKind = TableKind::Of(StageCode::Pixel, TableType::Samplers);
  constexpr std::array<u32, 4> kEntry{5, 6, 7, 8};
  Table().WriteEntries(kKind, 0, kEntry);
  GpuMemPool pool({*stream, Table(), *ring}, kKind);
  u64 pending = 1;
  kernel.RefuseLocks(true);
  EXPECT_FALSE(pool.Prepare(1, pending));
  kernel.RefuseLocks(false);
  EXPECT_EQ(reportedErrors, std::vector{HResult::OutOfMemory});
  reportedErrors.clear();
  EXPECT_EQ(pending, 1u);
  ASSERT_NE(pool.Block().allocation, nullptr);
  const u32 unfilled = pool.Block().offset;

  ASSERT_TRUE(pool.Prepare(1, pending));
  EXPECT_EQ(pending, 0u);
  EXPECT_NE(pool.Block().offset, unfilled);
  EXPECT_EQ(ReadEntry(pool, 0), kEntry);
}

// A pool takes a block only for a program that reads it: a changed slot that is not read stays pending, and with
// nothing read nothing is taken, dirty or not.
// A pool that finds no block asks again as long as the settings say, also when none of the ring's memory waits for the
// GPU: other memory may come free meanwhile.
TEST_F(TableTest, AStarvedPoolAsksAgainForTheSettingsTimeBeforeItGivesUp) {
  constexpr TableKind kKind = TableKind::Of(StageCode::Pixel, TableType::Samplers);
  GpuMemPool holder({*stream, Table(), *ring}, kKind);
  ASSERT_TRUE(holder.Acquire(1));
  const_cast<SettingsBlock&>(device->Settings()).poolWaitTimeoutMs = 300;
  GpuMemPool starved({*stream, Table(), *ring}, kKind);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(starved.Acquire(1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(reportedErrors, std::vector{HResult::OutOfMemory});
  reportedErrors.clear();
}

TEST_F(TableTest, APoolTakesABlockOnlyForTheSlotsThatAreRead) {
  constexpr TableKind kKind = TableKind::Of(StageCode::Pixel, TableType::Samplers);
  GpuMemPool pool({*stream, Table(), *ring}, kKind);
  u64 pending = 1 << 0 | 1 << 2 | 1 << 3;
  ASSERT_TRUE(pool.Prepare(0, pending));
  EXPECT_EQ(pool.Block().allocation, nullptr);
  EXPECT_EQ(pending, 1u << 0 | 1u << 2 | 1u << 3);

  ASSERT_TRUE(pool.Prepare(1 << 3, pending));
  ASSERT_NE(pool.Block().allocation, nullptr);
  EXPECT_EQ(pending, 1u << 0 | 1u << 2) << "only the slot that was read is copied";
  const u32 offset = pool.Block().offset;
  ASSERT_TRUE(pool.Prepare(1 << 3 | 1 << 1, pending));
  EXPECT_EQ(pool.Block().offset, offset) << "no slot that is read changed, and the block holds them";
  ASSERT_TRUE(pool.Prepare(1 << 2, pending));
  EXPECT_EQ(pending, 1u << 0) << "slot 0 changed but is not read";
  EXPECT_NE(pool.Block().offset, offset);

  pool.MarkDirty();
  ASSERT_TRUE(pool.Prepare(0, pending));
  EXPECT_TRUE(pool.IsDirty()) << "a dirty pool that nothing reads is not referenced";
  ASSERT_TRUE(pool.Prepare(1 << 1, pending));
  EXPECT_FALSE(pool.IsDirty());
}

// A block in the allocation of the one before is referenced no more in the same buffer; a block of another allocation,
// or of a pool marked dirty, is referenced again.
struct PatchedTableTest : TableTest {
  PatchedTableTest() : TableTest(false) {}
};

TEST_F(PatchedTableTest, APoolReferencesItsBlockWhenItsAllocationChangesOrItIsDirty) {
  constexpr TableKind kKind = TableKind::Of(StageCode::Pixel, TableType::Samplers);
  size_t patches = 0;
  kernel.SetRenderObserver([&](const host::RenderedLists& lists) { patches = lists.patches.size(); });
  GpuMemPool pool({*stream, Table(), *ring}, kKind);
  const auto patchesOfBuffer = [&](auto&& record) {
    stream->FlushAlways(FlushReason::Application);
    record();
    stream->FlushAlways(FlushReason::Application);
    return patches;
  };
  const size_t none = patchesOfBuffer([] {});
  const size_t once = patchesOfBuffer([&] {
    pool.MarkDirty();
    ASSERT_TRUE(pool.Acquire(1));
  });
  ASSERT_GT(once, none);
  const size_t twice = patchesOfBuffer([&] {
    pool.MarkDirty();
    ASSERT_TRUE(pool.Acquire(1));
    const GpuAllocation* allocation = pool.Block().allocation;
    ASSERT_TRUE(pool.Acquire(1));
    ASSERT_EQ(pool.Block().allocation, allocation);
  });
  EXPECT_EQ(twice, once) << "the second block lies in the allocation that the buffer references";
  kernel.SetRenderObserver({});
}

// A block holds the entries up to the highest slot asked for (a pair of slots to a mask bit for views), never fewer
// than the block before, and has its last entry padded to the power of two of bytes that shaders load; without the
// trimming setting it holds the whole table.
TEST_F(TableTest, ABlockHoldsTheEntriesUpToTheHighestSlotAskedFor) {
  struct Case {
    TableType type;
    bool shortImages, trimmed;
    std::vector<u64> masks;
    std::vector<u32> bytes;  // of each block, as the 64-byte alignment of the next one shows them
  };
  const Case cases[] = {
      {TableType::Samplers, false, true, {1, 1 << 5, 1}, {64, 128, 128}},
      {TableType::Views, false, true, {1, 1 << 5}, {64, 384}},
      {TableType::Views, true, true, {1 << 7, 1}, {512, 512}},  // 15 x 28 + 32 bytes
      {TableType::Samplers, false, false, {1}, {256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.type));
    Settings().shortImageDescriptors = c.shortImages;
    Settings().trimTablesToUsedSlots = c.trimmed;
    HwlResourceTable table(*device);
    ASSERT_EQ(table.Init(), HResult::Ok);
    HwlAllocationRing blocks(device->Memory());
    ASSERT_EQ(blocks.Init(
                  {.size = 4096, .flags = AllocationFlag::CpuVisible, .segments = {MemorySegment::SystemCached}}, 1, 1),
              HResult::Ok);
    GpuMemPool pool({*stream, table, blocks}, TableKind::Of(StageCode::Pixel, c.type));
    std::vector<u32> offsets;
    for (u64 mask : c.masks) {
      ASSERT_TRUE(pool.Acquire(mask));
      offsets.push_back(pool.Block().offset);
    }
    ASSERT_TRUE(pool.Acquire(1));
    offsets.push_back(pool.Block().offset);
    std::vector<u32> bytes;
    for (size_t i = 1; i < offsets.size(); ++i) bytes.push_back(offsets[i] - offsets[i - 1]);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(TableTest, RingsDescribeTheirMemory) {
  ShaderRingSet rings(*stream, Table());
  rings.computeScratch->SetRequirement(4);
  rings.computeScratch->Resize(4);
  rings.geometryRing.SetLayout({3, {4, 8}});
  rings.geometryRing.Resize(36);
  rings.hullBuffers->SetRequirement(64);
  EXPECT_TRUE(rings.computeScratch->Update() && rings.geometryRing.Update() && rings.hullBuffers->Update());
  EXPECT_FALSE(rings.computeScratch->Update());
  rings.RewriteAll();

  GpuMemPool pool({*stream, Table(), *ring}, kRingTable);
  ASSERT_TRUE(pool.Acquire(1 << ToUnderlying(RingKind::Hull)));
  const GpuAllocation& scratch = *rings.computeScratch->Allocation();
  using Entry = std::array<u32, 4>;
  EXPECT_EQ(ReadEntry(pool, 1), (Entry{Low32(scratch.GetGpuAddress()), High32(scratch.GetGpuAddress()) | 1u << 31,
                                       u32(scratch.GetSize()), 0xE87FAC | 4 << 15}));
  const GpuAddress second = rings.geometryRing.Allocation()->GetGpuAddress() + 12 * 256;
  EXPECT_EQ(ReadEntry(pool, 5), (Entry{Low32(second), High32(second) | 96 << 16 | 1u << 31, 64, 0xA87FAC | 4 << 15}));
  EXPECT_EQ(ReadEntry(pool, 10)[2], 64u << 15);
}

// A ring's memory follows its size rule up to the cap: the hull ring's buffers halve with each step of the setting,
// and the scratch rings are clipped. A geometry ring without a stream layout describes no memory: its descriptors keep
// only their swizzle bit and format words.
TEST_F(TableTest, RingsAreSizedByTheirRuleUpToTheCap) {
  using Entry = std::array<u32, 4>;
  Settings().tessellationBufferShift = 2;
  Settings().ringSizeCap = 64 << 13;
  ShaderRingSet rings(*stream, Table());
  rings.hullBuffers->SetRequirement(64);
  rings.computeScratch->SetRequirement(4096);
  rings.computeScratch->Resize(4096);  // a MiB for each wave
  rings.geometryRing.Resize(36);
  EXPECT_TRUE(rings.hullBuffers->Update() && rings.computeScratch->Update() && rings.geometryRing.Update());
  EXPECT_EQ(rings.hullBuffers->Allocation()->GetSize(), 64u << 13);
  EXPECT_EQ(rings.computeScratch->Allocation()->GetSize(), 64u << 13);

  GpuMemPool pool({*stream, Table(), *ring}, kRingTable);
  ASSERT_TRUE(pool.Acquire(1 << ToUnderlying(RingKind::Hull)));
  const u32 swizzled = Settings().setting438 == 0 ? 1u << 31 : 0;
  for (u32 slot = ToUnderlying(RingKind::Geometry); slot < ToUnderlying(RingKind::Geometry) + 4; ++slot) {
    EXPECT_EQ(ReadEntry(pool, slot), (Entry{0, swizzled, 0, 0xA87FAC})) << slot;
  }
  EXPECT_EQ(ReadEntry(pool, ToUnderlying(RingKind::Geometry) + 4), (Entry{0, 0, 0, 0x7FAC}));
}

// Released, a ring keeps its size basis and takes memory of that size at the next update; memory of a ring that is
// made CPU-visible says so to the kernel.
TEST_F(TableTest, AReleasedRingTakesItsMemoryAgainAsItWas) {
  ShaderRingSet rings(*stream, Table());
  WaveRing& scratch = *rings.computeScratch;
  const auto cpuVisible = [](const GpuAllocation& allocation) {
    std::vector<std::byte> block(allocation.GetPrivateDataSize());
    KernelHandle handle = 0;
    EXPECT_TRUE(allocation.BuildPrivateData(block, handle));
    AllocationPrivateData data;
    std::memcpy(&data, block.data(), sizeof(data));
    return data.description.flags.Has(KernelAllocationFlag::CpuVisible);
  };
  scratch.SetRequirement(4);
  scratch.Resize(4);
  ASSERT_TRUE(scratch.Update());
  const u64 size = scratch.Allocation()->GetSize();
  EXPECT_FALSE(cpuVisible(*scratch.Allocation()));

  rings.ReleaseAll();
  EXPECT_EQ(scratch.Allocation(), nullptr);
  EXPECT_EQ(scratch.Requirement(), 0u);
  EXPECT_EQ(scratch.SizeBasis(), 4u);
  scratch.MakeCpuVisible(true);
  ASSERT_TRUE(scratch.Update());
  ASSERT_NE(scratch.Allocation(), nullptr);
  EXPECT_EQ(scratch.Allocation()->GetSize(), size);
  EXPECT_TRUE(cpuVisible(*scratch.Allocation()));

  // Memory that the ring already has is replaced, so that the CPU can map what the ring holds; the mapping covers it.
  scratch.MakeCpuVisible(false);
  ASSERT_TRUE(scratch.Update());
  EXPECT_FALSE(cpuVisible(*scratch.Allocation()));
  scratch.MakeCpuVisible(true);
  scratch.MakeCpuVisible(true);
  ASSERT_TRUE(scratch.Update());
  EXPECT_TRUE(cpuVisible(*scratch.Allocation()));
  EXPECT_FALSE(scratch.Update()) << "once";
  std::span<std::byte> memory;
  ASSERT_EQ(rings.MapWaveRing(memory), HResult::Ok);
  EXPECT_EQ(memory.size(), size);
  EXPECT_EQ(rings.UnmapWaveRing(), HResult::Ok);
  rings.ReleaseAll();
  EXPECT_EQ(rings.MapWaveRing(memory), HResult::Ok);
  EXPECT_TRUE(memory.empty()) << "no memory";
  EXPECT_EQ(rings.UnmapWaveRing(), HResult::Fail);
}

// A ring that finds no memory keeps from its stages alone: the compute scratch ring from dispatches, every other one
// from draws.
TEST_F(TableTest, ARingWithoutMemoryKeepsOnlyItsOwnStagesFromRunning) {
  struct Case {
    bool compute;
    bool graphicsLacks, computeLacks;
  };
  for (const Case& c : {Case{true, false, true}, Case{false, true, false}}) {
    SCOPED_TRACE(c.compute);
    ShaderRingSet rings(*stream, Table());
    ShaderRing& starved = c.compute ? static_cast<ShaderRing&>(*rings.computeScratch) : rings.graphicsScratch;
    starved.SetRequirement(4);
    starved.Resize(4);
    kernel.FailAllocation(1);
    (void)starved.Update();
    kernel.FailAllocation(0);
    EXPECT_TRUE(rings.LacksMemory());
    EXPECT_EQ(rings.GraphicsLacksMemory(), c.graphicsLacks);
    EXPECT_EQ(rings.ComputeLacksMemory(), c.computeLacks);
    EXPECT_TRUE(starved.Update()) << "once there is memory again";
    EXPECT_FALSE(rings.LacksMemory());
    rings.ReleaseAll();
  }
}

// A ring's memory tells the allocation's trace records that it is a ring's, and so counts as the driver's own.
TEST_F(TableTest, ARingsMemoryIsMarkedAsARings) {
  const TraceCapture capture;
  const u64 adapter = device->Memory().AdapterKey();
  ASSERT_EQ(TraceProviderAddAdapter(adapter, true, false), HResult::Ok);
  ShaderRingSet rings(*stream, Table());
  rings.computeScratch->SetRequirement(4);
  rings.computeScratch->Resize(4);
  ASSERT_TRUE(rings.computeScratch->Update());
  const GpuAllocation& scratch = *rings.computeScratch->Allocation();
  TraceProviderReleaseAdapter(adapter);

  struct {
    u64 ownerTag, handle, zero, size;
    u32 usageFlags, usageKind;
  } record;
  std::vector<std::pair<u32, u32>> usage;
  for (const auto& [id, fields] : capture.Take()) {
    if (id != 1 || fields.size() != sizeof(record)) continue;
    std::memcpy(&record, fields.data(), sizeof(record));
    if (record.handle == scratch.GetKernelHandle()) usage.emplace_back(record.usageFlags, record.usageKind);
  }
  EXPECT_EQ(usage, (std::vector<std::pair<u32, u32>>{{1u << 19, ToUnderlying(UsageKind::Internal)}}));
}

}  // namespace
}  // namespace qor::test
