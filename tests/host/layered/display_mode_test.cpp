// The display-mode list, from a mode table that the kernel-mode driver hands out a part at a time.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/core_device.h"
#include "driver/formats/format_info.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "interface/mode_table_escape.h"
#include "tests/host/layered/layered_driver.h"

namespace qor::host {
namespace {

// These tests run the display-mode list and the match of a primary's refresh rate against a mode
// table that the fixture holds. The fixture installs an escape handler that answers each table
// query from that table, so a test fills the table first and then calls the driver. A query for
// zero entries returns the total, and any other returns a run of entries behind the head in the
// same payload. The handler also counts the queries and can claim more entries than were asked
// for, which lets a test check how the driver splits and bounds its fetches.
ModeTableEntry Entry(u32 width, u32 height, u32 numerator, u32 denominator, u32 format = 21, u32 scanline = 1) {
  ModeTableEntry entry{};
  entry.width = width;
  entry.height = height;
  entry.formatCode = format;
  entry.refreshNumerator = numerator;
  entry.refreshDenominator = denominator;
  entry.scanlineCode = scanline;
  return entry;
}

struct DisplayModes : testing::Test, LayeredDriver {
  DisplayModes() {
    kernel.SetEscapeHandler([this](EscapeCode code, std::span<std::byte> payload) {
      return code == EscapeCode::QueryModeTable ? Answer(payload) : HResult::Ok;
    });
  }

  // A kernel that answers what it has from the first index asked for; an overeager one ignores how many were asked.
  HResult Answer(std::span<std::byte> payload) {
    // The head is worked on as a copy, so the answer reaches the caller only through the copy back
    // at the end.
    ModeTableEscapeHead head;
    std::memcpy(&head, payload.data(), sizeof(head));
    ++escapes;
    const u32 total = u32(table.size());
    if (head.requested == 0) {
      head.answered = total;
    } else {
      // An index at or past the end leaves nothing; the unsigned subtraction would wrap there.
      const u32 left = head.firstIndex < total ? total - head.firstIndex : 0;
      // With 300 entries, a request for 256 from index 0 is answered with 256, or with 300 when
      // overeager.
      head.answered = overeager ? left : std::min(left, head.requested);
      // The claimed number may exceed what the payload holds, so the copy stops at the room behind
      // the head.
      const size_t room = (payload.size() - sizeof(head)) / sizeof(ModeTableEntry);
      for (u32 k = 0; k < std::min<size_t>(head.answered, room); ++k) {
        std::memcpy(payload.data() + sizeof(head) + k * sizeof(ModeTableEntry), &table[head.firstIndex + k],
                    sizeof(ModeTableEntry));
      }
    }
    std::memcpy(payload.data(), &head, sizeof(head));
    return HResult::Ok;
  }

  // With null modes only the count comes back; otherwise count carries the capacity of the array
  // in.
  HResult List(DxgiFormat format, Flags<ModeListFlag> flags, u32& count, DisplayMode* modes) {
    GetDisplayModeListArgs args{format, flags, &count, modes};
    return device.Call<LayerOp::GetDisplayModeList>({&args});
  }

  std::vector<ModeTableEntry> table;
  bool overeager = false;
  // Counts mode table queries only, the one for the total included.
  u32 escapes = 0;
};

TEST_F(DisplayModes, FiltersByFormatAndScanlineOrdering) {
  const u32 rgba = 32;
  table = {Entry(640, 480, 60, 1, rgba), Entry(800, 600, 60, 1, rgba, 2), Entry(1024, 768, 60, 1, 87),
           Entry(1280, 720, 50, 1, rgba, 3), Entry(1920, 1080, 60, 1, rgba, 7)};
  ASSERT_EQ(FourCcToFormat(rgba), DxgiFormat::R8G8B8A8Unorm);

  u32 count = 0;
  ASSERT_EQ(List(DxgiFormat::R8G8B8A8UnormSrgb, {}, count, nullptr), HResult::Ok);
  EXPECT_EQ(count, 2u) << "the progressive and the unspecified one";
  ASSERT_EQ(List(DxgiFormat::R8G8B8A8UnormSrgb, ModeListFlag::Interlaced, count, nullptr), HResult::Ok);
  EXPECT_EQ(count, 4u);

  std::vector<DisplayMode> modes(4);
  ASSERT_EQ(List(DxgiFormat::R8G8B8A8UnormSrgb, ModeListFlag::Interlaced, count, modes.data()), HResult::Ok);
  // The entry with format 87 drops out and the rest keep the table's order, so index 1 is the 800
  // wide mode and index 3 the 1920 wide one.
  EXPECT_EQ(modes[1].width, 800u);
  EXPECT_EQ(modes[1].scanlineOrdering, ScanlineOrdering::UpperFieldFirst);
  EXPECT_EQ(modes[3].scanlineOrdering, ScanlineOrdering::Unspecified);
  // The mode carries the format asked for, not the one its table code maps to.
  EXPECT_EQ(modes[3].format, DxgiFormat::R8G8B8A8UnormSrgb);

  // Four modes match, so room for two is too little.
  count = 2;
  EXPECT_EQ(List(DxgiFormat::R8G8B8A8Unorm, ModeListFlag::Interlaced, count, modes.data()), HResult::MoreData);
  EXPECT_EQ(count, 2u);
  // A capacity of zero is refused when an array is given, unlike the null array above.
  count = 0;
  EXPECT_EQ(List(DxgiFormat::R8G8B8A8Unorm, {}, count, modes.data()), HResult::InvalidArg);
}

// The table is fetched 256 entries an escape; a kernel that answers more than was asked is held to what was asked.
TEST_F(DisplayModes, FetchesALargeTableInPartsAndBoundsEachAnswer) {
  for (u32 i = 0; i < 300; ++i) table.push_back(Entry(100 + i, 100, 60, 1));
  for (bool eager : {false, true}) {
    overeager = eager;
    escapes = 0;
    u32 count = 300;
    std::vector<DisplayMode> modes(301);
    // A marker one past the capacity, which shows a write beyond the 300 modes.
    modes[300].width = 12345;
    ASSERT_EQ(List(DxgiFormat::B8G8R8A8Unorm, {}, count, modes.data()), HResult::Ok) << eager;
    EXPECT_EQ(count, 300u);
    EXPECT_EQ(escapes, 3u) << "one to count, then 256 and 44";
    EXPECT_EQ(modes[299].width, 399u);
    EXPECT_EQ(modes[300].width, 12345u);
  }
}

TEST_F(DisplayModes, GivesAPrimaryTheRefreshRateOfTheLastModeOfItsSize) {
  table = {Entry(1920, 1080, 60, 1), Entry(1280, 720, 30, 1), Entry(1920, 1080, 59940, 1000)};
  PrimaryDesc primary{.width = 1920, .height = 1080, .format = DxgiFormat::B8G8R8A8Unorm};
  ASSERT_EQ(device.Device().Core().MatchPrimaryMode(primary), HResult::Ok);
  EXPECT_EQ(primary.refreshNumerator, 59940u);
  EXPECT_EQ(primary.refreshDenominator, 1000u);
  // 60/1 is the first entry's rate, so the later 59940/1000 of the same size must not replace it.
  primary.refreshNumerator = 60;
  primary.refreshDenominator = 1;
  ASSERT_EQ(device.Device().Core().MatchPrimaryMode(primary), HResult::Ok);
  EXPECT_EQ(primary.refreshNumerator, 60u) << "an exact match stays";
}

}  // namespace
}  // namespace qor::host
