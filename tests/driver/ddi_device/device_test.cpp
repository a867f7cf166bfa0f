// Creating devices, and what a device asks of the kernel-mode driver.
#include "driver/services/ddi_device.h"
#include "interface/query_escapes.h"
#include "tests/driver/front/front_fixture.h"
#include "tests/driver/services/profile_blob_builder.h"

namespace qor {
namespace {

using enum DeviceFlag;

constexpr u32 kD3d11Interface = 0xB0010;

// Holds one adapter and at most one device at a time. Tests set settings, chip or escape handler
// first and then call Create, which builds the device anew from them.
struct DeviceTest : FrontTest {
  DeviceTest() { kernel = &kernelStandIn; }

  // The device has to go before the live objects are listed. Whatever the kernel still lists after
  // that was left behind by the device, and the test fails with its name.
  void TearDown() override {
    Destroy();
    EXPECT_EQ(kernel->LiveObjects(), std::vector<std::string>{});
    FrontTest::TearDown();
  }

  // Opens the adapter anew.
  HResult Create(u32 interfaceNumber = kD3d11Interface, u32 flags = 0) {
    // Each device is built in the same memory, so the previous one must be destroyed before the
    // next takes its place.
    Destroy();
    QOR_TRY(Open());
    // Any error that the driver reports through the runtime's callback fails the test, even if
    // createDevice itself returns Ok.
    coreCallbacks.setError = [](RuntimeHandle, HResult error) { ADD_FAILURE() << u32(error); };
    coreCallbacks.notifySubmission = [](RuntimeHandle) {};
    const CreateDeviceArgs args{Handle(),
                                interfaceNumber,
                                0,
                                &host::Kernel::Callbacks(),
                                {memory},
                                &coreCallbacks,
                                Flags<CreateDeviceFlag>::FromBits(flags)};
    // A refusal returns here, so device keeps the null that Destroy left and a later Destroy does
    // nothing.
    QOR_TRY(funcs.createDevice(adapter, &args));
    device = &DdiDevice::From(args.device);
    return HResult::Ok;
  }

  void Destroy() {
    // The pointer is cleared as it is handed over, so TearDown can call this again after a test
    // that destroyed the device itself.
    if (device) funcs.destroyDevice({std::exchange(device, nullptr)});
  }

  // Edits an escape's payload in a typed copy and writes it back, so the bytes need no particular
  // alignment. On a size mismatch the assertion returns from this function only, and the bytes
  // stay as they came.
  template <typename Payload>
  static void Answer(std::span<std::byte> bytes, auto fill) {
    Payload payload;
    ASSERT_EQ(bytes.size(), sizeof(payload));
    std::memcpy(&payload, bytes.data(), sizeof(payload));
    fill(payload);
    std::memcpy(bytes.data(), &payload, sizeof(payload));
  }

  host::Kernel kernelStandIn;
  // The device is given the address of this member, so it has to outlive the device and is not a
  // local of Create.
  CoreLayerCallbacks coreCallbacks = host::Kernel::CoreCallbacks();
  alignas(DdiDevice) std::byte memory[sizeof(DdiDevice)];
  DdiDevice* device = nullptr;
};

// The two rows with bit 0x10 in their create flags expect Tier1. The third row also has 0x04,
// which gives ThreadSafe in the second and fourth rows, but expects no flag at all.
TEST_F(DeviceTest, FlagsFollowTheInterfaceAndTheSettings) {
  SetSetting(&SettingsBlock::setting045, "1");
  const struct {
    u32 interfaceNumber, createFlags;
    RuntimeKind kind;
    Flags<DeviceFlag> flags;
  } kCases[] = {
      {0xA0002, 0, RuntimeKind::Tier2, {}},
      {0xB000A, 0x04, RuntimeKind::Tier3, ThreadSafe},
      {0xB000A, 0x56, RuntimeKind::Tier1, {}},
      {0xB0010, 0x06, RuntimeKind::Tier4, {ThreadSafe, Flag8, Flag9}},
      {0xB0010, 0x80000010, RuntimeKind::Tier1, Flag8},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(Create(c.interfaceNumber, c.createFlags), HResult::Ok);
    EXPECT_EQ(device->Kind(), c.kind);
    // The flags a row leaves out are checked too. Shared, Flag3 and Flag7 are in no row, so they
    // must stay off throughout.
    for (DeviceFlag flag : {ThreadSafe, Shared, Flag3, Flag7, Flag8, Flag9}) {
      EXPECT_EQ(device->Has(flag), c.flags.Has(flag)) << &c - kCases << ": " << u32(flag);
    }
  }
}

// Threshold 1 gives Flag3 to 0xA0002 but not to 0xB000A, 2 still gives it to 0xB000F but not to
// 0xB0010, and 3 gives it to 0xB0010. Threshold 4 gives it to none, not even 0xA0002. The fifth
// row repeats the third with setting121 at 2 and gets Flag7 in place of Flag3.
TEST_F(DeviceTest, Flag3StopsAtTheThresholdLevelAndFlag7TurnsItOff) {
  SetSetting(&SettingsBlock::setting213, "0");
  const struct {
    const char *threshold, *setting121;
    u32 interfaceNumber;
    Flags<DeviceFlag> flags;
  } kCases[] = {
      {"1", "1", 0xA0002, Flag3}, {"1", "1", 0xB000A, {}},    {"3", "1", 0xB000A, Flag3}, {"4", "1", 0xA0002, {}},
      {"3", "2", 0xB000A, Flag7}, {"3", "1", 0xB0010, Flag3}, {"2", "1", 0xB0010, {}},    {"2", "1", 0xB000F, Flag3},
  };
  for (const auto& c : kCases) {
    SetSetting(&SettingsBlock::setting212, c.threshold);
    SetSetting(&SettingsBlock::setting121, c.setting121);
    ASSERT_EQ(Create(c.interfaceNumber), HResult::Ok);
    for (DeviceFlag flag : {Flag3, Flag7}) {
      EXPECT_EQ(device->Has(flag), c.flags.Has(flag)) << &c - kCases << ": " << u32(flag);
    }
  }
}

TEST_F(DeviceTest, RefusesWhatItDoesNotServe) {
  // The application's profile belongs to the adapter: it is read before an unknown interface is refused.
  u32 blobQueries = 0;
  // The payload is left as it came, so no profile is offered and only the number of queries
  // matters.
  kernel->SetEscapeHandler([&](EscapeCode code, std::span<std::byte>) {
    blobQueries += code == EscapeCode::QueryRegistryBlob;
    return HResult::Ok;
  });
  EXPECT_EQ(Create(0xA0005), HResult::Fail);
  EXPECT_EQ(blobQueries, 2u);
  // A chip that the blit library does not know fails with the chain. A chip of a served family that no row of the
  // Direct3D 12 objects describes has objects that count no units, whether or not the older interfaces have a row.
  const struct {
    u32 family, revision;
    bool servesOlderInterfaces, servesD3d12;
  } kChips[] = {{120, 60, true, true}, {130, 50, false, false}, {135, 33, true, true}};
  for (const auto& chip : kChips) {
    UseChip(chip.family, chip.revision);
    // The count starts again for each chip because the second Create below asks for the profile
    // too.
    blobQueries = 0;
    EXPECT_EQ(Create(kD3d12Interface), chip.servesD3d12 ? HResult::Ok : HResult::Fail) << chip.family;
    EXPECT_EQ(blobQueries, 2u);
    EXPECT_EQ(Create(kD3d11Interface) == HResult::Ok, chip.servesOlderInterfaces) << chip.family;
  }
  // The handler refers to locals of this test, while TearDown destroys the device after they are
  // gone, so it is removed here.
  kernel->SetEscapeHandler({});
}

TEST_F(DeviceTest, FetchesTheProfileBlob) {
  const ProfileBlob blob = ProfileBlob().Profile(33, {{0, 77}}).Key("TFQ", u"000000::5");
  ProfileKind storedKind{};
  u32 shortfall = 0;
  kernel->SetEscapeHandler([&](EscapeCode code, std::span<std::byte> bytes) {
    if (code == EscapeCode::QueryRegistryBlob) {
      Answer<QueryRegistryBlobEscape>(bytes, [&](auto& query) {
        EXPECT_TRUE(query.fileName == std::u16string(u"game.exe"));
        // Only the kind under test is reported as stored; a query for the other kind gets a zero
        // key.
        query.blobKey = query.kind == storedKind;
        query.blobSize = u32(blob.bytes.size());
      });
    } else if (code == EscapeCode::ReadRegistryBlob) {
      Answer<ReadRegistryBlobEscape>(bytes, [&](auto& read) {
        std::memcpy(reinterpret_cast<void*>(u64(read.destination)), blob.bytes.data(), read.size);
        // With shortfall at 1 the kernel claims one byte less than was asked for, which the driver
        // must take as a failed read.
        read.bytesProvided = read.size - shortfall;
      });
    }
    return HResult::Ok;
  });
  const auto fetch = [&](ProfileKind kind) {
    storedKind = kind;
    // An ASSERT would not compile here, since it returns without a value and this lambda returns a
    // pair.
    EXPECT_EQ(Create(), HResult::Ok);
    return std::pair(device->Settings().renameBudget, device->Settings().tfq);
  };
  // The profile's 77 arrives with either kind, but the TFQ key's 5 only with ApplicationAndGpu.
  // After a short read neither is used: the budget is the default of SettingsBlock and tfq is 1
  // again.
  EXPECT_EQ(fetch(ProfileKind::ApplicationAndGpu), std::pair(77u, 5u));
  EXPECT_EQ(fetch(ProfileKind::Application), std::pair(77u, 1u));
  shortfall = 1;
  EXPECT_EQ(fetch(ProfileKind::ApplicationAndGpu), std::pair(SettingsBlock().renameBudget, 1u));
  kernel->SetEscapeHandler({});
}

TEST_F(DeviceTest, AsksAboutTheDisplayOnlyWhereTheKernelCanAnswer) {
  u32 modeIndex = 7;
  kernel->SetEscapeHandler([&](EscapeCode code, std::span<std::byte> bytes) {
    if (code == EscapeCode::QueryCapability)
      Answer<QueryCapabilityEscape>(bytes, [](auto& query) { query.answer = 1; });
    if (code == EscapeCode::QueryOutputMode) {
      Answer<QueryOutputModeEscape>(bytes, [&](auto& query) {
        query.hasMode = 1;
        query.modeIndex = modeIndex;
      });
    }
    return HResult::Ok;
  });
  ASSERT_EQ(Create(), HResult::Ok);
  // The handler would have answered 1 to both questions, so two negative results show that the
  // device did not take an answer without the DisplayEscapes capability.
  EXPECT_FALSE(device->CapabilityAnswer() || device->HasOutputMode());

  nodes[0].caps.caps.Set(AdapterCap::DisplayEscapes);
  ASSERT_EQ(Create(), HResult::Ok);
  EXPECT_TRUE(device->CapabilityAnswer() && device->HasOutputMode());
  // The first turn expects 3 although index 0 maps to a count of 1: the device still keeps the
  // mode from its creation, when the index was 7, which maps to {6, 3}. Once that is forgotten the
  // second turn asks again, and 12, which has no row, gives 1.
  for (u32 index : {0, 12}) {
    modeIndex = index;
    EXPECT_EQ(device->QueryOutputMode().count, index == 0 ? 3u : 1u);
    device->ForgetOutputMode();
    EXPECT_FALSE(device->HasOutputMode());
  }
  kernel->SetEscapeHandler({});
}

TEST_F(DeviceTest, ASharedDeviceTakesItsCompanionsTableAndAnswer) {
  u32 escapes = 0;
  kernel->SetEscapeHandler([&](EscapeCode code, std::span<std::byte> bytes) {
    ++escapes;
    if (code == EscapeCode::QueryCapability) {
      Answer<QueryCapabilityEscape>(bytes, [](auto& query) { query.answer = 1; });
    }
    return HResult::Ok;
  });
  // This test leaves the DisplayEscapes capability unset, so it is this setting that gets the
  // question asked.
  SetSetting(&SettingsBlock::capabilityQueryMode, "2");
  ASSERT_EQ(Create(), HResult::Ok);
  ASSERT_TRUE(device->CapabilityAnswer());

  escapes = 0;
  const CreateDeviceArgs args{Handle(), kD3d11Interface, 0, &host::Kernel::Callbacks(), {}, &coreCallbacks, {}};
  {
    // The inner block ends the shared device before its companion is used again and destroyed,
    // because it refers to the companion's format table.
    DdiDevice shared(device->GetAdapter(), device);
    // Without contexts of its own, its core device has no main stream: the chain refuses it after the front's steps.
    EXPECT_EQ(shared.Init(args, true), HResult::Fail);
    EXPECT_TRUE(shared.Has(Shared) && shared.CapabilityAnswer());
    EXPECT_EQ(&shared.Formats(), &device->Formats());
    EXPECT_EQ(escapes, 0u);  // neither the profile blob nor the capability is asked again
  }
  EXPECT_FALSE(device->Has(Shared));
  kernel->SetEscapeHandler({});
}

// Indices 0 to 8 have a row of their own. The last two inputs, 9 and ~0u, lie outside and give
// kind 0 with a count of 1.
TEST(OutputModes, EachKernelIndexHasItsKindAndCount) {
  const std::pair<u32, OutputMode> kRows[] = {{0, {9, 1}}, {1, {1, 2}}, {2, {7, 1}},  {3, {2, 2}},
                                              {4, {3, 2}}, {5, {8, 1}}, {6, {5, 2}},  {7, {6, 3}},
                                              {8, {4, 2}}, {9, {0, 1}}, {~0u, {0, 1}}};
  for (const auto& [index, mode] : kRows) {
    EXPECT_EQ(MapOutputMode(index).kind, mode.kind) << index;
    EXPECT_EQ(MapOutputMode(index).count, mode.count) << index;
  }
}

TEST_F(DeviceTest, DestroysTheSemaphoresThatItKeeps) {
  ASSERT_EQ(Create(), HResult::Ok);
  kernel->FailCall(1);
  EXPECT_EQ(device->CreateSyncObject(1), nullptr);
  device->DestroySyncObject(device->CreateSyncObject(1));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(device->SyncObjects().PushBack(device->CreateSyncObject(1)));
  // Destroying the tail by hand must also take it off the device's list. Destroy then has two left
  // to release, and an empty error list shows that the kernel saw no bad call.
  device->DestroySyncObject(device->SyncObjects().Tail()->value);
  Destroy();
  EXPECT_EQ(kernel->TakeErrors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor
