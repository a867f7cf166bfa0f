// What the core device tells the kernel-mode driver when its first display primary comes and its last one goes.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/core_device.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/support/core_fixture.h"

namespace qor::host {
namespace {

struct Announcement {
  bool operator==(const Announcement&) const = default;
  EscapeCode code;
  u32 value;
};

struct DisplayState : testing::Test {
  DisplayState() {
    kernel.SetEscapeHandler([this](EscapeCode code, std::span<std::byte> payload) {
      if (code == EscapeCode::AnnouncePrimary) {
        AnnouncePrimaryEscape escape;
        std::memcpy(&escape, payload.data(), sizeof(escape));
        sent.push_back({code, escape.value});
      } else if (code == EscapeCode::SetDisplayState) {
        DisplayStateEscape escape;
        std::memcpy(&escape, payload.data(), sizeof(escape));
        sent.push_back({code, escape.state.Bits()});
      }
      return HResult::Ok;
    });
  }

  CoreDevice& Core() const { return device.Device().Core(); }

  // Before the device, which may still send escapes while it is destroyed.
  std::vector<Announcement> sent;
  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel{DefaultChipProfile()};
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
};

TEST_F(DisplayState, AnnouncesTheFirstAndTheLastPrimaryOnly) {
  Core().AddPrimary();
  Core().AddPrimary();
  EXPECT_TRUE(Core().HasPrimaries());
  Core().RemovePrimary();
  EXPECT_TRUE(Core().HasPrimaries());
  Core().RemovePrimary();
  EXPECT_FALSE(Core().HasPrimaries());
  constexpr u32 kBothFlags = 0b11, kFlag0 = 0b01;
  const std::vector<Announcement> expected = {{EscapeCode::AnnouncePrimary, 1},
                                              {EscapeCode::SetDisplayState, kBothFlags},
                                              {EscapeCode::AnnouncePrimary, 0},
                                              {EscapeCode::SetDisplayState, kFlag0}};
  EXPECT_EQ(sent, expected);
}

// A device that shares another's kernel objects says nothing of its first primary, and tells of its last one.
TEST_F(DisplayState, ASharedDeviceAnnouncesOnlyItsLastPrimary) {
  test::DeviceFlagsAccess::Set(device.Device(), DeviceFlag::Shared);
  Core().AddPrimary();
  EXPECT_TRUE(sent.empty());
  Core().RemovePrimary();
  test::DeviceFlagsAccess::Set(device.Device(), DeviceFlag::Shared, false);
  constexpr u32 kFlag0 = 0b01;
  const std::vector<Announcement> expected = {{EscapeCode::AnnouncePrimary, 0}, {EscapeCode::SetDisplayState, kFlag0}};
  EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace qor::host
