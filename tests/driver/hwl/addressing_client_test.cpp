// The tile words through which the sibling library names the entries of the chip's tile-mode table.
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor::test {
namespace {

using AddressingClientTest = HwlTest;
QOR_ON_EACH_CHIP(AddressingClientTest);

TEST_P(AddressingClientTest, ATileWordFindsAnEntryOfTheSameShape) {
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const SurfaceAddressingClient& client = Core().Addressing();
  constexpr u32 kCallersBits = 0xA0000000;
  u32 shaped = 0;
  for (i32 index = 0; index < 32; ++index) {
    SCOPED_TRACE(index);
    u32 word = kCallersBits;
    const DriverTileMode mode = client.ComputeTileWord(index, kNoMacroMode, word);
    EXPECT_EQ(word & 0xF0000000, kCallersBits);
    if (ToUnderlying(mode) <= ToUnderlying(DriverTileMode::LinearAligned)) continue;
    ++shaped;
    const i32 found = client.TileIndexOfTileWord(word, ToAddrTileMode(mode));
    ASSERT_NE(found, kNoTileIndex);
    u32 again = kCallersBits;
    EXPECT_EQ(client.ComputeTileWord(found, kNoMacroMode, again), mode);
    EXPECT_EQ(again, word);
  }
  EXPECT_GT(shaped, 0u);
}

}  // namespace
}  // namespace qor::test
