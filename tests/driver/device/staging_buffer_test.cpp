// The staging buffers through which uploads reach the GPU: how reservations are carved from a mapping, how a full
// buffer gets fresh memory, and giving the memory back.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/front/settings/settings_block.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "tests/support/core_fixture.h"

namespace qor {
namespace {

struct StagingBuffers : testing::Test {
  void CreateDevice(bool uploadStreams) {
    driver.Settings().threadSafeEnable = driver.Settings().secondaryStreamsEnable = uploadStreams;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  }
  StagingBuffer& Buffer(EngineType engine) {
    const TextureCopyHelper* helper = engine == EngineType::Main
                                          ? static_cast<TextureCopyHelper*>(&driver.Core().CopyHelper())
                                          : driver.Core().UploadHelper();
    return *helper->Buffer(engine);
  }

  // A command of `engine`'s open buffer that reads what the buffer's memory is now.
  void ReadInStream(EngineType engine) {
    CmdStream& stream = *driver.Core().Stream(engine);
    GpuAllocation& allocation = *Buffer(engine).GetResource()->SubresourceAt(0).Allocation();
    const std::span<u32> space = stream.GetSpace(1, 1);
    ASSERT_FALSE(space.empty());
    stream.WritePadding(space);
    stream.Advance(1);
    stream.AddAllocationReference(&allocation,
                                  {.kind = ReferenceKind::Presented, .address = allocation.GetBaseGpuAddress()});
  }

  test::CoreDriver driver;
};

TEST_F(StagingBuffers, CarveReservationsFromOneMappingInOrder) {
  CreateDevice(false);
  StagingBuffer& buffer = Buffer(EngineType::Main);
  SourceMemory first, second, third;
  ASSERT_EQ(buffer.Reserve(EngineType::Main, 100, 256, first), HResult::Ok);
  ASSERT_EQ(buffer.Reserve(EngineType::Main, 100, 256, second), HResult::Ok);
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(second.offset, 256u);
  EXPECT_EQ(second.cpuAddress, first.cpuAddress + 256);
  EXPECT_EQ(buffer.Used(), 356u);

  // What does not fit in the rest starts a fresh mapping.
  const u32 large = buffer.Size() - 256;
  ASSERT_EQ(buffer.Reserve(EngineType::Main, large, 256, third), HResult::Ok);
  EXPECT_EQ(third.offset, 0u);
  EXPECT_EQ(buffer.Used(), large);
  EXPECT_EQ(buffer.Reserve(EngineType::Main, buffer.Size() + 1, 4, third), HResult::Fail);
}

// The upload streams' buffers take fresh memory when they are full, without waiting. Only when there is none is the
// stream submitted, and the buffer then waits for the GPU and takes the memory it had.
TEST_F(StagingBuffers, AFullRenamingBufferWaitsOnlyWhenItGetsNoFreshMemory) {
  // Room for two buffers' memory.
  driver.Settings().renameBudget = 2 * driver.Settings().copyStagingBytes;
  CreateDevice(true);
  StagingBuffer& buffer = Buffer(EngineType::Upload);
  const CmdStream& stream = *driver.Core().Stream(EngineType::Upload);
  SourceMemory whole, fresh, waited;
  ASSERT_EQ(buffer.Reserve(EngineType::Upload, buffer.Size(), 4, whole), HResult::Ok);
  ReadInStream(EngineType::Upload);
  const u32 openFence = stream.OpenFenceId();
  ASSERT_EQ(buffer.Reserve(EngineType::Upload, 64, 4, fresh), HResult::Ok);
  EXPECT_EQ(fresh.offset, 0u);
  EXPECT_NE(fresh.cpuAddress, whole.cpuAddress);
  EXPECT_EQ(stream.OpenFenceId(), openFence) << "nothing was submitted";

  // The first memory is still read by the open buffer, and no more may be made.
  ASSERT_EQ(buffer.Reserve(EngineType::Upload, buffer.Size(), 4, waited), HResult::Ok);
  EXPECT_EQ(waited.offset, 0u);
  EXPECT_EQ(waited.cpuAddress, fresh.cpuAddress);
  EXPECT_EQ(buffer.Used(), buffer.Size());
  EXPECT_EQ(stream.OpenFenceId(), openFence + 1);
}

TEST_F(StagingBuffers, GiveTheirMemoryBackAndMakeItAgainWhenNextAsked) {
  CreateDevice(true);
  for (EngineType engine : {EngineType::Main, EngineType::Upload}) {
    StagingBuffer& buffer = Buffer(engine);
    SourceMemory chunk;
    ASSERT_EQ(buffer.Reserve(engine, 100, 4, chunk), HResult::Ok);
    std::memset(reinterpret_cast<void*>(chunk.cpuAddress), 0x5A, 100);
  }
  const size_t liveBefore = driver.kernel.LiveObjects().size();
  driver.Core().ReleaseStaging();
  driver.Core().Memory().ReleaseAll();
  EXPECT_LT(driver.kernel.LiveObjects().size(), liveBefore);
  for (EngineType engine : {EngineType::Main, EngineType::Upload}) {
    StagingBuffer& buffer = Buffer(engine);
    EXPECT_FALSE(buffer.IsMapped());
    EXPECT_EQ(buffer.Used(), 0u);
    SourceMemory chunk;
    EXPECT_EQ(buffer.Reserve(engine, 100, 4, chunk), HResult::Ok);
    EXPECT_EQ(chunk.offset, 0u);
  }
  EXPECT_TRUE(driver.reportedErrors.empty());
}

// A plain remap starts the reservations again at the front of the memory the buffer has.
TEST_F(StagingBuffers, RemapOnlyWhatExists) {
  CreateDevice(false);
  StagingBuffer& buffer = Buffer(EngineType::Main);
  EXPECT_EQ(buffer.Remap(), HResult::Fail) << "no resource yet";
  SourceMemory chunk;
  ASSERT_EQ(buffer.Reserve(EngineType::Main, 1000, 4, chunk), HResult::Ok);
  EXPECT_EQ(buffer.Remap(), HResult::Ok);
  EXPECT_EQ(buffer.Used(), 0u);
  EXPECT_TRUE(buffer.IsMapped());
}

}  // namespace
}  // namespace qor
