// The staging buffers through which uploads reach the GPU: how reservations are carved from a mapping, how a full
// buffer gets fresh memory, and giving the memory back.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"
#include "tests/support/packet_decoder.h"
#include "tests/support/resource_requests.h"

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

// The first chunk of an upload takes what it needs, or the rest, or a fresh buffer; the columns after the first take
// the whole rest, however little the rows still need, unless the rest is below both.
TEST_F(StagingBuffers, ChunksTakeTheRestOrAFreshBuffer) {
  CreateDevice(false);
  StagingBuffer& buffer = Buffer(EngineType::Main);
  SourceMemory chunk;
  ASSERT_GT(buffer.MinimumTail(), 0u);
  ASSERT_EQ(buffer.Reserve(EngineType::Main, 100, 256, chunk), HResult::Ok);
  const u32 rest = buffer.Size() - 256;
  EXPECT_EQ(buffer.ChunkSpace(256, 1000), 1000u);
  EXPECT_EQ(buffer.NextColumnSpace(256, 1000), rest);
  EXPECT_EQ(buffer.ChunkSpace(256, rest + 1), rest);
  EXPECT_EQ(buffer.NextColumnSpace(256, rest + 1), rest);
  // A rest below the least worth filling.
  ASSERT_EQ(buffer.Reserve(EngineType::Main, rest - buffer.MinimumTail() + 1, 256, chunk), HResult::Ok);
  const u32 tail = buffer.FreeBytes(4);
  ASSERT_LT(tail, buffer.MinimumTail());
  EXPECT_EQ(buffer.ChunkSpace(4, tail + 1), tail + 1);
  EXPECT_EQ(buffer.NextColumnSpace(4, tail + 1), buffer.Size());
  EXPECT_EQ(buffer.NextColumnSpace(4, tail), tail);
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

host::ChipProfile WithSecondCopyEngine() {
  host::ChipProfile chip = host::DefaultChipProfile();
  chip.secondCopyEngine = true;
  return chip;
}

// The initial data of a resource goes to the copy engine's stream; where it refuses a subresource (it copies no depth
// or tiled surface), that one and the rest go to the other upload stream. A stream that took it all is submitted once.
TEST(InitialDataUploads, GoToTheCopyEngineAndAfterItsFirstRefusalToTheOtherUploadStream) {
  struct Case {
    const char* name;
    ResourceDimension dimension;
    DxgiFormat format;
    Flags<BindFlag> bind;
    u32 width, height, mips;
    bool onCopyEngine;
  };
  const Case cases[] = {
      {"a buffer", ResourceDimension::Buffer, DxgiFormat::Unknown, BindFlag::ShaderResource, 4096, 1, 1, true},
      {"a texture", ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource, 64, 64, 2, true},
      {"a depth target", ResourceDimension::Texture2D, DxgiFormat::D32Float, BindFlag::DepthStencil, 64, 64, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CoreDriver driver(WithSecondCopyEngine());
    SettingsBlock& settings = driver.Settings();
    settings.threadSafeEnable = settings.secondaryStreamsEnable = settings.streamKind2Enable = true;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    CoreDevice& core = driver.Core();
    EngineCopyHelper* helper = core.UploadHelper();
    ASSERT_NE(helper, nullptr);
    ASSERT_NE(core.Stream(EngineType::UploadCopy), nullptr);

    std::vector<MipSize> sizes;
    for (u32 mip = 0; mip < c.mips; ++mip) {
      const u32 width = std::max(c.width >> mip, 1u), height = std::max(c.height >> mip, 1u);
      sizes.push_back({width, height, 1, width, height, 1});
    }
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = c.dimension;
    request.format = c.format;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = c.bind;
    request.mipLevels = c.mips;
    request.arraySize = request.sampleCount = 1;
    Resource* resource = core.CreateCoreResource(request);
    ASSERT_NE(resource, nullptr);

    const u32 elementBytes = c.format == DxgiFormat::Unknown ? 1 : 4;
    std::vector<std::vector<std::byte>> contents;
    std::vector<InitialData> data;
    for (u32 mip = 0; mip < c.mips; ++mip) {
      const u32 rowBytes = sizes[mip].width * elementBytes;
      std::vector<std::byte>& bytes = contents.emplace_back(u64(rowBytes) * sizes[mip].height);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte((i * 7 + mip * 13) & 0xFF);
      data.push_back({bytes.data(), rowBytes, u32(bytes.size())});
    }
    const u32 copyFence = core.Stream(EngineType::UploadCopy)->OpenFenceId();
    const u32 uploadFence = core.Stream(EngineType::Upload)->OpenFenceId();
    helper->UploadInitialData(*resource, data.data());
    // Where the other stream's copy falls back on the processor it records nothing to submit; what arrives shows it.
    if (c.onCopyEngine) {
      EXPECT_EQ(core.Stream(EngineType::UploadCopy)->OpenFenceId(), copyFence + 1);
      EXPECT_EQ(core.Stream(EngineType::Upload)->OpenFenceId(), uploadFence) << "not used";
    }

    for (u32 mip = 0; mip < c.mips; ++mip) {
      Mapping mapping;
      resource->MapSubresource(mip, MapType::Read, 0, mapping);
      ASSERT_NE(mapping.data, nullptr) << mip;
      for (u32 y = 0; y < sizes[mip].height; ++y) {
        EXPECT_EQ(std::memcmp(static_cast<const std::byte*>(mapping.data) + u64(y) * mapping.rowPitch,
                              contents[mip].data() + u64(y) * data[mip].rowPitch, data[mip].rowPitch),
                  0)
            << "mip " << mip << " row " << y;
      }
      resource->UnmapSubresource(mip);
    }
    core.DestroyCoreResource(resource);
    EXPECT_TRUE(driver.reportedErrors.empty());
  }
}

// Texels that share a byte are not cut into staged chunks: the CPU copies them, and they arrive.
TEST(InitialDataUploads, OfTexelsThatShareABytePassTheStagingBuffersBy) {
  test::CoreDriver driver(WithSecondCopyEngine());
  SettingsBlock& settings = driver.Settings();
  settings.threadSafeEnable = settings.secondaryStreamsEnable = settings.streamKind2Enable = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  ASSERT_NE(core.UploadHelper(), nullptr);
  constexpr u32 kWidth = 64, kHeight = 4, kRowBytes = kWidth / 8;
  const MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
  ResourceCreateRequest request =
      test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R1Unorm);
  Resource* resource = core.CreateCoreResource(request);
  ASSERT_NE(resource, nullptr);
  std::array<std::byte, kRowBytes * kHeight> contents;
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = std::byte(i * 37 + 5);
  const InitialData data{contents.data(), kRowBytes, u32(contents.size())};
  const u32 used = core.UploadHelper()->Buffer(EngineType::UploadCopy)->Used();
  core.UploadHelper()->UploadInitialData(*resource, &data);
  EXPECT_EQ(core.UploadHelper()->Buffer(EngineType::UploadCopy)->Used(), used);
  Mapping mapping;
  resource->MapSubresource(0, MapType::Read, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  for (u32 y = 0; y < kHeight; ++y) {
    EXPECT_EQ(std::memcmp(static_cast<const std::byte*>(mapping.data) + u64(y) * mapping.rowPitch,
                          &contents[y * kRowBytes], kRowBytes),
              0)
        << "row " << y;
  }
  resource->UnmapSubresource(0);
  core.DestroyCoreResource(resource);
  EXPECT_TRUE(driver.reportedErrors.empty());
}

// After an initial upload the stream is submitted, or its staging buffer mapped again from the front (a map that waits
// for the copies, so it submits them too), or neither, as the settings say; with processor uploads the staging buffer
// is not used at all. The data arrives each way.
TEST(InitialDataUploads, EndAsTheSettingsSay) {
  struct Case {
    const char* name;
    bool flush, remap, cpu;
    bool submits, stagingUsed;
  };
  const Case cases[] = {
      {"submitted", true, false, false, true, true},
      {"remapped", true, true, false, true, false},
      {"left open", false, false, false, false, true},
      {"by the processor", true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CoreDriver driver;
    SettingsBlock& settings = driver.Settings();
    settings.threadSafeEnable = settings.secondaryStreamsEnable = true;
    settings.flushAfterUpload = c.flush;
    settings.remapAfterUpload = c.remap;
    settings.cpuUploads = c.cpu;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    CoreDevice& core = driver.Core();
    EngineCopyHelper* helper = core.UploadHelper();
    ASSERT_NE(helper, nullptr);
    CmdStream& stream = *core.Stream(EngineType::Upload);
    const MipSize size{4096, 1, 1, 4096, 1, 1};
    ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ShaderResource);
    Resource* buffer = core.CreateCoreResource(request);
    ASSERT_NE(buffer, nullptr);
    std::vector<std::byte> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(i * 5 + 1);
    const InitialData data{bytes.data(), 4096, 4096};
    const u32 fence = stream.OpenFenceId();
    helper->UploadInitialData(*buffer, &data);
    EXPECT_EQ(stream.OpenFenceId() != fence, c.submits);
    StagingBuffer& staging = *helper->Buffer(EngineType::Upload);
    EXPECT_EQ(staging.Used() != 0, c.stagingUsed);
    (void)stream.Flush(FlushReason::Application);
    Mapping mapping;
    buffer->MapSubresource(0, MapType::Read, 0, mapping);
    ASSERT_NE(mapping.data, nullptr);
    EXPECT_EQ(std::memcmp(mapping.data, bytes.data(), bytes.size()), 0);
    buffer->UnmapSubresource(0);
    core.DestroyCoreResource(buffer);
    EXPECT_TRUE(driver.reportedErrors.empty());
  }
}

// Rows of texels under four bytes are widened for the copy engine to whole words. The caller's rows stop where its
// texels do: its buffer may end with the last texel, before a page the process cannot read.
TEST(InitialDataUploads, WidenedRowsReadNothingPastTheCallersLastRow) {
  test::CoreDriver driver(WithSecondCopyEngine());
  SettingsBlock& settings = driver.Settings();
  settings.threadSafeEnable = settings.secondaryStreamsEnable = settings.streamKind2Enable = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  ASSERT_NE(core.UploadHelper(), nullptr);
  constexpr u32 kWidth = 5, kHeight = 3, kBytes = kWidth * kHeight;
  const MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
  Resource* resource = core.CreateCoreResource(
      test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R8Unorm));
  ASSERT_NE(resource, nullptr);

  const long page = sysconf(_SC_PAGESIZE);
  void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<std::byte*>(pages) + page, page, PROT_NONE), 0);
  std::byte* contents = static_cast<std::byte*>(pages) + page - kBytes;
  for (u32 i = 0; i < kBytes; ++i) contents[i] = std::byte(i * 11 + 3);
  const InitialData data{contents, kWidth, kBytes};
  core.UploadHelper()->UploadInitialData(*resource, &data);

  Mapping mapping;
  resource->MapSubresource(0, MapType::Read, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  for (u32 y = 0; y < kHeight; ++y) {
    EXPECT_EQ(std::memcmp(static_cast<const std::byte*>(mapping.data) + u64(y) * mapping.rowPitch,
                          contents + y * kWidth, kWidth),
              0)
        << "row " << y;
  }
  resource->UnmapSubresource(0);
  munmap(pages, 2 * page);
  core.DestroyCoreResource(resource);
  EXPECT_TRUE(driver.reportedErrors.empty());
}

// An update that neither the CPU's copy nor the staging buffer can carry is reported to the runtime.
TEST(SubresourceUploads, ThatFindNoMemoryToStageInAreReported) {
  test::CoreDriver driver;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  const MipSize size{16, 16, 1, 16, 16, 1};
  Resource* resource = core.CreateCoreResource(
      test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm));
  ASSERT_NE(resource, nullptr);
  const std::vector<std::byte> contents(16 * 16 * 4, std::byte{7});
  driver.kernel.RefuseLocks(true);
  resource->SubresourceAt(0).Upload({0, 0, 0, 16, 16, 1}, contents.data(), 64, 1024, false, 0);
  driver.kernel.RefuseLocks(false);
  EXPECT_EQ(driver.reportedErrors, std::vector<HResult>{HResult::OutOfMemory});
  core.DestroyCoreResource(resource);
}

// With its setting, an initial upload ends by growing the upload stream's buffers where they overflowed more often
// than the setting says.
TEST(InitialDataUploads, GrowTheUploadStreamsBuffersThatOverflowedTooOften) {
  for (const u32 overflows : {1u, 2u}) {
    SCOPED_TRACE(overflows);
    test::CoreDriver driver;
    SettingsBlock& settings = driver.Settings();
    settings.threadSafeEnable = settings.secondaryStreamsEnable = true;
    settings.copyChunkAdaptScale = 1;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    CoreDevice& core = driver.Core();
    CmdStream& stream = *core.Stream(EngineType::Upload);
    ASSERT_TRUE(stream.Desc().adaptiveSizes);
    const u32 commandBytes = stream.Chunks().Sizes().commandBytes[0];
    ASSERT_LT(commandBytes, stream.Desc().largestSizes.commandBytes[0]);
    for (u32 i = 0; i < overflows; ++i) (void)stream.Reserve(stream.FreeDwords() + 1);
    const MipSize size{256, 1, 1, 256, 1, 1};
    Resource* buffer =
        core.CreateCoreResource(test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ShaderResource));
    ASSERT_NE(buffer, nullptr);
    const std::vector<std::byte> contents(256, std::byte{3});
    const InitialData data{contents.data(), 256, 256};
    core.UploadHelper()->UploadInitialData(*buffer, &data);
    EXPECT_EQ(stream.Chunks().Sizes().commandBytes[0] > commandBytes, overflows > 1);
    core.DestroyCoreResource(buffer);
  }
}

// A predicated upload stays predicated on the upload stream: a predicated copy into a buffer is a dispatch, which
// reads the predicate, where the memory mover, which does not, copies the rest.
TEST(UploadEngineCopies, KeepTheUploadsPredication) {
  constexpr u32 kDispatchDirect = 0x15, kBytes = 256;
  test::CoreDriver driver;
  driver.Settings().threadSafeEnable = driver.Settings().secondaryStreamsEnable = true;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  CoreDevice& core = driver.Core();
  EngineCopyHelper* helper = core.UploadHelper();
  ASSERT_NE(helper, nullptr);
  const QueryDesc desc{QueryType::OcclusionPredicate, 0};
  CreateQueryArgs query{&desc, 0, nullptr};
  ASSERT_EQ(core.CreateQuery(query), HResult::Ok);
  const MipSize size{kBytes, 1, 1, kBytes, 1, 1};
  Resource* buffer =
      core.CreateCoreResource(test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ShaderResource));
  ASSERT_NE(buffer, nullptr);
  const std::vector<std::byte> contents(kBytes, std::byte{9});
  core.SetPredication(query.query, false);
  for (const bool predicated : {false, true}) {
    SCOPED_TRACE(predicated);
    CmdStream& stream = *core.Stream(EngineType::Upload);
    const u32* start = stream.WritePointer();
    const UploadRecord record{&buffer->SubresourceAt(0),
                              {0, 0, 0, kBytes, 1, 1},
                              predicated ? kUploadPredicated : 0,
                              contents.data(),
                              kBytes,
                              kBytes};
    ASSERT_EQ(helper->StagedUpload(record, EngineType::Upload), HResult::Ok);
    const std::vector<test::Packet> packets = test::DecodePackets({start, stream.WritePointer()});
    EXPECT_EQ(std::ranges::count(packets, kDispatchDirect, &test::Packet::opcode), predicated ? 1 : 0);
  }
  core.SetPredication(nullptr, false);
  core.DestroyCoreResource(buffer);
  core.DestroyQuery(query.query);
}

}  // namespace
}  // namespace qor
