// The core device's client of the surface-addressing library.
#include "driver/device/surface_addressing_client.h"

#include <gtest/gtest.h>

#include "driver/formats/layout/gpu_addressing.h"
#include "host/gpu/tile_tables.h"

namespace qor {
namespace {

class ClientWithTables : public SurfaceAddressingClient {
  void FillCreateConfig(const AdapterChipBlock& chip, SurfaceAddressingCreateInput& input) const override {
    FillTilingConfig(chip.registers, input);
  }
};

TEST(SurfaceAddressingClient, AnswersOnlyWithALibrary) {
  AdapterCapsBlock caps{};
  AdapterChipBlock chip{};
  caps.gpuFamily = kServedGpuFamily;
  chip.family = ChipFamily::F120;
  chip.registers.tileModes = gpu::TileTablesFor(120, 0).tileModes;
  SimpleSurfaceRequest request{
      .bitsPerElement = 32, .width = 100, .height = 4, .tileMode = DriverTileMode::LinearAligned};

  SurfaceAddressingClient bare;
  EXPECT_EQ(bare.Create(caps, chip), AddrResult::InvalidConfiguration);
  EXPECT_EQ(bare.ComputeSurfaceInfo(request), AddrResult::NotCreated);

  ClientWithTables client;
  ASSERT_EQ(client.Create(caps, chip), AddrResult::Ok);
  ASSERT_EQ(client.ComputeSurfaceInfo(request), AddrResult::Ok);
  EXPECT_EQ(request.pitch, 112u);
  EXPECT_EQ(request.sliceSize, 112u * 4 * 4);
}

TEST(SurfaceAddressingClient, TranslatesTileWordsAndModes) {
  const SurfaceAddressingClient client;
  EXPECT_EQ(client.PackTileWord(0xFFFFFFFF), 0x07FFFFFFu);
  EXPECT_EQ(client.UnpackTileWord(0x07FFFFFF), 0x0FBFFFFFu);
  EXPECT_EQ(ToAddrTileMode(DriverTileMode(19)), TileMode::LinearAligned);
  EXPECT_EQ(FromAddrTileMode(TileMode::PagedThin), DriverTileMode::PagedThin);
}

}  // namespace
}  // namespace qor
