// The initial state, and the preambles that carry state from one command buffer to the next.
#include "driver/device/extension_operations.h"
#include "driver/device/view_object.h"
#include "interface/adapter_info.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kStateControl = 0x28, kEvent = 0x46, kLoadContext = 0x61, kIndexBase = 0x26;
const Packet kStartStatistics{kEvent, {0x19}}, kStopStatistics{kEvent, {0x1A}};

using BringUpTest = HwlTest;
QOR_ON_EACH_CHIP(BringUpTest);

TEST_P(BringUpTest, WritesTheInitialState) {
  Settings().pixelWaveLimit = 100;
  Settings().exportWaveLimit = 5;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const DecodedBuffer buffer = Submit();

  std::map<u32, u32> expected = {{0xA00D, 0x40004000}, {0xA081, 0x80000000}, {0xA08C, 0xAA99AAAA}, {0xA0B3, 0x40004000},
                                 {0xA0D3, 0x3F800000}, {0xA103, 0xFFFF},     {0xA201, 0x170000},   {0xA202, 0xCC0010},
                                 {0xA206, 0x43F},      {0xA2A5, 1},          {0xA2F6, 0xFEDCBA98}, {0xA2FC, 0x3F800000},
                                 {0xA07F, 0},          {0xA385, 0},          {0x2E17, 0xFFFFFFFF}};
  const u32 family = GetParam().family;
  if (family == 110) {
    expected.insert({{0xA1C1, 63 | 5 << 18}, {0x243A, 0xFE}, {0x200B, 0xE0000000}, {0x24E2, 0}, {0xA001, 0}});
  } else {
    expected.insert({{0x2C07, 0x3FFFFF}, {0x2CC7, 0x5FFFF}, {0x2E19, 0xFFFFFFFF}, {0xA001, 0x11000100}});
  }
  if (family >= 130) expected.insert({{0xA109, 18}, {0xA2D4, 0x08080808}, {0xA316, 30}, {0xA317, 32}});
  expected.insert({{0xA316, 14}, {0xA317, 16}});
  for (const auto& [reg, value] : expected) {
    ASSERT_TRUE(buffer.registers.contains(reg)) << std::hex << reg;
    EXPECT_EQ(buffer.registers.at(reg), value) << std::hex << reg;
  }
  EXPECT_EQ(buffer.registers.contains(0xA1C1), family == 110);
  EXPECT_TRUE(buffer.Has({kIndexBase, {family == 110 ? 2u : 0u, 0}}));
  EXPECT_TRUE(buffer.Has({kStateControl, std::vector(2, family == 110 ? 0x81010003 : 0x81018002)}));
}

// Every viewport starts at depths 0 to 1 with an empty scissor, the guard band at factor 1 and the centroid order
// sample by sample; the depth override and the shading control follow the settings that the device ends up with.
TEST_P(BringUpTest, StartsEveryViewportAndTheSettingsDrivenRegistersAtTheirValues) {
  constexpr u32 kOne = 0x3F800000, kIgnoreWindowOffset = 0x80000000, kFarthestCorner = 0x40004000;
  struct Case {
    bool hierStencil, hierDepth;
    u32 watermark;
  };
  for (const Case& c : {Case{true, true, 7}, {false, true, 3}, {true, false, 9}, {false, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.hierStencil << c.hierDepth << " watermark " << c.watermark);
    Settings().hierStencilEnable = c.hierStencil;
    Settings().hierDepthTestEnable = c.hierDepth;
    Settings().outOfOrderWatermark = c.watermark;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    const DecodedBuffer buffer = Submit();
    const SettingsBlock& settings = Core().Settings();

    std::map<u32, u32> expected = {{0xA2F5, 0x76543210}, {0xA2F6, 0xFEDCBA98}, {0xA2F8, 0}};
    for (u32 slot = 0; slot < 16; ++slot) {
      expected.insert({{0xA094 + 2 * slot, kIgnoreWindowOffset}, {0xA095 + 2 * slot, kFarthestCorner}});
      expected.insert({{0xA0B4 + 2 * slot, 0}, {0xA0B5 + 2 * slot, kOne}});
    }
    for (u32 factor = 0; factor < 4; ++factor) expected.insert({0xA2FA + factor, kOne});
    u32 depthOverride = c.hierStencil ? 0 : 0x28;
    if (!c.hierDepth) depthOverride = (depthOverride & ~1u) | 2;
    expected.insert({0xA003, depthOverride});
    expected.insert({0xA293, (settings.pipeCount < 4 ? 0x060201ACu : 0x060201BCu) |
                                 std::min(settings.outOfOrderWatermark, 7u) << 28});
    for (const auto& [reg, value] : expected) {
      ASSERT_TRUE(buffer.registers.contains(reg)) << std::hex << reg;
      EXPECT_EQ(buffer.registers.at(reg), value) << std::hex << reg;
    }
    DestroyDevice();
  }
}

// On the chips of the first device variant the main stream can wait for the ring to drain: until bit 0 of the ring's
// status register reads 0. The others have nothing to wait for.
TEST_P(BringUpTest, WaitsForTheRingWhereTheVariantHasOne) {
  constexpr u32 kWaitRegMem = 0x3C, kRingStatus = 0x46C;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  Submit();
  Hwl().WaitForRing();
  const DecodedBuffer buffer = Submit();
  const auto wait = std::ranges::find_if(buffer.packets, [](const Packet& packet) {
    return packet.opcode == kWaitRegMem && packet.body.size() >= 5 && packet.body[1] == kRingStatus;
  });
  ASSERT_EQ(wait != buffer.packets.end(), Settings().variantA);
  if (!Settings().variantA) return;
  EXPECT_EQ(wait->body[3], 0u);  // the reference
  EXPECT_EQ(wait->body[4], 1u);  // the mask
}

// However little room is left when a preamble begins, it and its closing lie whole in one buffer.
TEST_P(BringUpTest, NoPreambleIsSplit) {
  using Change = void (*)(SettingsBlock&);
  constexpr Change kChanges[] = {
      [](SettingsBlock&) {},
      [](SettingsBlock& s) { s.stateShadowingMode = 1; },
      [](SettingsBlock& s) { s.constantRamEnable = false; },
      [](SettingsBlock& s) { s.constantEnginePreambleEnable = false; },
      [](SettingsBlock& s) { s.perArrayRegisters = 1, s.setting497 = s.setting501 = true; },
      [](SettingsBlock& s) { s.preambleReserveMode = 0; },
  };
  const SettingsBlock defaults = Settings();
  for (const Change& change : kChanges) {
    SCOPED_TRACE(&change - kChanges);
    change(Settings() = defaults);
    Settings().chunkBytes0 = 8192;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    HwlCmdBuffer& stream = Hwl().Commands();
    for (u32 left = 8; left < 1500; left += left < 400 ? 3 : 50) {
      stream.Flush(FlushReason::Application);
      {
        const ModeScope noMode(stream);
        const u32 padding = stream.FreeDwords() - left;
        stream.WritePadding(stream.GetSpace(padding));
        stream.Advance(padding);
      }
      stream.SetContextReg(pm4::ContextReg::IndexOffset, left);
    }
    DestroyDevice();
    for (const DecodedBuffer& buffer : std::exchange(buffers, {})) {
      const bool opened = buffer.Count(kStateControl) != 0;
      ASSERT_EQ(buffer.Has(kStartStatistics), opened);
      ASSERT_EQ(buffer.Has(kStopStatistics), opened);
      ASSERT_EQ(buffer.registers.contains(0xA102), opened);
      ASSERT_EQ(buffer.Count(kLoadContext), opened && Settings().stateShadowingMode == 0);
    }
  }
}

// Where the state is rewritten in each command buffer rather than shadowed, a buffer after a submission begins with the
// bound colour target, not the null one.
TEST_P(BringUpTest, ARewrittenStateKeepsTheBoundTargets) {
  constexpr u32 kTargetInfo = 0xA31C;
  Settings().stateShadowingMode = 1;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  {
    TestResources resources(Core());
    Resource& texture = resources.Create({.bind = BindFlag::RenderTarget, .width = 64, .height = 64});
    const ViewRequest request{&texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                              0};
    ViewObject* target = Core().NewView(ViewKind::RenderTarget, request, 0);
    ASSERT_NE(target, nullptr);
    ViewObject* const targets[] = {target};
    Core().SetRenderTargets(targets, 0, nullptr);
    Hwl().CommitState();
    const DecodedBuffer bound = Submit();
    ASSERT_TRUE(bound.registers.contains(kTargetInfo));
    const u32 info = bound.registers.at(kTargetInfo);
    ASSERT_NE(info, 0u);
    Hwl().CommitState();
    Hwl().Commands().SetContextReg(pm4::ContextReg::IndexOffset, 0);
    const DecodedBuffer next = Submit();
    ASSERT_TRUE(next.registers.contains(kTargetInfo));
    EXPECT_EQ(next.registers.at(kTargetInfo), info);
    Core().SetRenderTargets({}, 1, nullptr);
    Core().DestroyRenderTargetView(target);
  }
}

TEST_P(BringUpTest, DescriptorsOutliveTheirCommandBuffer) {
  for (bool constantRam : {true, false}) {
    Settings().constantRamEnable = constantRam;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    {
      const AllocationPtr constants = Allocate(256), copy = Allocate(256);
      Hwl().ConstantBuffers().SetDescriptor(StageCode::Compute, 19, {constants.get(), 32}, 64);
      Hwl().ConstantBuffers().Commit(StageCode::Compute, 19);
      Submit();
      const TableKind kind = TableKind::Of(StageCode::Compute, TableType::ConstantBuffers);
      ASSERT_TRUE(Hwl().ResourceTable().ReadEntries(kind, 18, 2, *copy, 16));
      Hwl().Commands().Reserve(0);
      EXPECT_TRUE(constants->IsReferencedByOpenStream());
      Submit();
      const GpuAddress address = constants->GetGpuAddress() + 32;
      const u32 records = GetParam().family >= 130 ? 64 : 4;
      EXPECT_EQ(Read(copy->GetGpuAddress() + 16, 8), (std::vector<u32>{0, 0x100000, 0, 0x4000, Low32(address),
                                                                       High32(address) | 0x100000, records, 0x74FAC}));
      Hwl().ConstantBuffers().SetDescriptor(StageCode::Compute, 19, {}, 0);
    }
    DestroyDevice();
  }
}

TEST_P(BringUpTest, StreamOutputResumesAfterASubmission) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const AllocationPtr buffer = Allocate(4096);
  const GpuAddress filledSize = buffer->GetGpuAddress() + buffer->GetSize() - 8;
  Hwl().StreamOutput().SetTarget(
      2, {.start = {buffer.get()}, .size = 1024, .filledSize = {buffer.get(), buffer->GetSize() - 8}}, 40);
  Submit();
  EXPECT_EQ(Read(filledSize, 1)[0], 10u);
  Hwl().StreamOutput().ClearTarget(2);
  EXPECT_TRUE(Submit().Has({0x34, {2 << 8 | 4, 0, 0, Low32(filledSize), High32(filledSize)}}));
}

TEST_P(BringUpTest, TheComputeStreamKeepsToItsUnits) {
  Settings().reservedUnitMode = 2;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  ASSERT_TRUE(Hwl().InitialState().ComputeReservedUnitMasks());
  ASSERT_EQ(Core().CreateStream(EngineType::Compute, StreamKind::Compute), HResult::Ok);
  HwlCmdBuffer& stream = HwlCmdBuffer::From(*Core().Stream(EngineType::Compute));
  stream.WriteEventWrite(pm4::Event::ComputeIdle);
  stream.Flush(FlushReason::Application);
  EXPECT_EQ(buffers.back().registers.at(0x2E16), GetParam().family == 110 ? 0x40004u : 4u);
  EXPECT_TRUE(buffers.back().Has(kStopStatistics));
}

// Compute work keeps to units of its own only when the setting asks and every array has a unit to spare.
TEST(BringUp, ReservesComputeUnitsOnlyWhereArraysHaveUnitsToSpare) {
  const struct {
    u32 mode, unitsPerArray;
    bool reserved;
  } kCases[] = {{0, 8, false}, {1, 8, true}, {2, 8, true}, {1, 1, false}};
  for (const auto& [mode, unitsPerArray, reserved] : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << unitsPerArray << " units");
    host::ChipProfile chip = host::DefaultChipProfile();
    chip.unitsPerArray = unitsPerArray;
    HwlDriver driver(chip);
    driver.Settings().reservedUnitMode = mode;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    EXPECT_EQ(driver.Hwl().InitialState().ComputeReservedUnitMasks(), reserved);
  }
}

TEST(BringUp, RefusesTooLittleCounterMemory) {
  HwlDriver driver;
  driver.kernel.SetEscapeHandler([](EscapeCode code, std::span<std::byte> payload) {
    if (code == EscapeCode::QueryCounterMemory) payload[269] = std::byte{1};
    return HResult::Ok;
  });
  EXPECT_TRUE(Failed(driver.CreateDevice()));
}

// Counters of unordered-access views, and so their memory, came with the third interface level.
TEST(BringUp, AsksForCounterMemoryFromTheThirdLevelOn) {
  constexpr struct {
    u32 interfaceNumber;
    bool hasCounters;
  } kCases[] = {{0xA0001, false}, {0xA0002, false}, {0xB0009, true}, {0xB0010, true}};
  for (const auto& [interfaceNumber, hasCounters] : kCases) {
    HwlDriver driver;
    u32 queries = 0;
    driver.kernel.SetEscapeHandler([&queries](EscapeCode code, std::span<std::byte>) {
      queries += code == EscapeCode::QueryCounterMemory;
      return HResult::Ok;
    });
    ASSERT_EQ(driver.CreateDevice(interfaceNumber), HResult::Ok) << std::hex << interfaceNumber;
    EXPECT_EQ(queries, hasCounters ? 1u : 0u) << std::hex << interfaceNumber;
    driver.Submit();
  }
}

// On the older packet set the counters lie in the range that the adapter gives; the kernel-mode driver grants its
// memory from the start.
TEST(BringUp, PlacesTheCountersWhereTheirMemoryBegins) {
  constexpr u32 kBase = 512, kStageBytes = HwlUavCounterMemory::kSlotsPerStage * sizeof(u32);
  bool sawOldPacketSet = false;
  for (const host::ChipProfile& chip : host::ChipProfiles()) {
    SCOPED_TRACE(chip.Name());
    HwlDriver driver(chip);
    driver.Chip().registers.counterMemoryBase = kBase;
    driver.Chip().registers.counterMemorySize = 2 * kStageBytes;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    const u32 base = driver.Settings().oldPacketSet ? kBase : 0;
    sawOldPacketSet |= driver.Settings().oldPacketSet;
    EXPECT_EQ(driver.Hwl().UavCounters().AreaOf(StageCode::Compute), base);
    EXPECT_EQ(driver.Hwl().UavCounters().AreaOf(StageCode::Pixel), base + kStageBytes);
  }
  EXPECT_TRUE(sawOldPacketSet);
}

// The device hands out the adapter's value for its query as the kernel-mode driver gave it.
TEST(BringUp, AnswersItsQueryWithTheAdaptersValue) {
  constexpr u32 kValue = 0x1234567;
  HwlDriver driver;
  driver.Chip().registers.deviceQueryValue = kValue;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  EXPECT_EQ(driver.Hwl().HardwareQueryA(), kValue);
}

// A device on its companion's contexts gets no command stream of its own, so none reaches the hardware layer's
// start-up: this one makes its streams first and shares from then on. It is a device like the first one otherwise.
struct SharingDevice : HwlDevice {
  explicit SharingDevice(DdiDevice& device) : HwlDevice(device) {
    DeviceFlagsAccess::Set(device, DeviceFlag::Shared, false);
  }
  ~SharingDevice() override {
    DeviceFlagsAccess::Set(Device(), DeviceFlag::Shared, false);
    FinishStreams();
  }
  HResult InitHardwareLayer() override {
    DeviceFlagsAccess::Set(Device(), DeviceFlag::Shared);
    return HwlDevice::InitHardwareLayer();
  }
};

// A shared device counts in the memory granted to the device whose contexts it shares, at the end of the line of
// sharing companions, and asks the kernel-mode driver for none.
TEST(BringUp, ASharedDeviceCountsInTheMemoryOfTheDeviceWhoseContextsItShares) {
  HwlDriver driver;
  u32 queries = 0;
  // Only the first device is granted enough.
  driver.kernel.SetEscapeHandler([&queries](EscapeCode code, std::span<std::byte> payload) {
    if (code != EscapeCode::QueryCounterMemory) return HResult::Ok;
    if (queries++ != 0) payload[269] = std::byte{1};
    return HResult::Ok;
  });
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  ASSERT_EQ(queries, 1u) << "the counter memory is granted by the kernel-mode driver";
  DdiDevice& owner = driver.Device();
  const auto makeShared = [&](DdiDevice& companion) {
    auto shared = std::make_unique<DdiDevice>(owner.GetAdapter(), &companion);
    const CreateDeviceArgs args{
        owner.RuntimeDevice(),   CoreDriver::kD3d11_2Interface,       0, &host::Kernel::Callbacks(), {shared.get()},
        &driver.CoreCallbacks(), Flags<CreateDeviceFlag>::FromBits(6)};
    EXPECT_EQ(shared->Init(args, true), HResult::Fail);
    EXPECT_TRUE(shared->Has(DeviceFlag::Shared));
    return shared;
  };
  const std::unique_ptr<DdiDevice> first = makeShared(owner);
  const std::unique_ptr<DdiDevice> second = makeShared(*first);
  for (DdiDevice* sharing : {first.get(), second.get()}) {
    SCOPED_TRACE(sharing == first.get() ? "sharing the owner's" : "sharing a sharing device's");
    {
      SharingDevice device(*sharing);
      ASSERT_EQ(device.Init(), HResult::Ok);
      EXPECT_EQ(queries, 1u);
      for (const StageCode stage : {StageCode::Compute, StageCode::Pixel}) {
        EXPECT_EQ(device.UavCounters().AreaOf(stage), driver.Hwl().UavCounters().AreaOf(stage));
      }
    }
    DeviceFlagsAccess::Set(*sharing, DeviceFlag::Shared);
  }
}

// A device has a profiler only when the settings ask for one.
TEST(BringUp, MakesAProfilerWhenAskedTo) {
  for (const bool profiles : {false, true}) {
    HwlDriver driver;
    driver.Settings().profilerEnable = profiles;
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    GetProfilerObjectArgs args{};
    void* const answer = driver.Core().GetProfilerObject(args);
    EXPECT_EQ(args.object != nullptr, profiles);
    EXPECT_EQ(answer, args.object);
  }
}

}  // namespace
}  // namespace qor
