// The core device's client of the surface-addressing library.
#include "driver/device/surface_addressing_client.h"

#include <gtest/gtest.h>

#include <tuple>

#include "driver/formats/layout/gpu_addressing.h"
#include "host/gpu/tile_tables.h"

namespace qor {
namespace {

// Checks the client that stands between the core device and the surface-addressing library:
// creation, tile-mode and tile-word translation, layout conversion and the heap callbacks. Create
// needs a configuration, which this subclass supplies from the chip's registers; until Create has
// succeeded, requests answer NotCreated. The translations and the conversion work without a
// created library and are called on a bare client or as plain functions.
class ClientWithTables : public SurfaceAddressingClient {
 public:
  explicit ClientWithTables(AddrResult configResult = AddrResult::Ok) : configResult_(configResult) {}

 private:
  AddrResult FillCreateConfig(const AdapterChipBlock& chip, SurfaceAddressingCreateInput& input) const override {
    // The input is filled even when a failure is to be returned, so a refusal can come only from
    // the result and not from missing tables.
    FillTilingConfig(chip.registers, input);
    return configResult_;
  }

  AddrResult configResult_;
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
  // The plain client has no configuration to offer, so Create fails and the request after it finds
  // no library.
  EXPECT_EQ(bare.Create(caps, chip), AddrResult::InvalidConfiguration);
  EXPECT_EQ(bare.ComputeSurfaceInfo(request), AddrResult::NotCreated);

  // The tables would do, but the client's own configuration failed first.
  ClientWithTables refused(AddrResult::InvalidParameter);
  EXPECT_EQ(refused.Create(caps, chip), AddrResult::InvalidParameter);
  EXPECT_EQ(refused.ComputeSurfaceInfo(request), AddrResult::NotCreated);

  ClientWithTables client;
  ASSERT_EQ(client.Create(caps, chip), AddrResult::Ok);
  ASSERT_EQ(client.ComputeSurfaceInfo(request), AddrResult::Ok);
  // The width of 100 is padded to a pitch of 112. The slice is then 112 elements by 4 rows by 4
  // bytes, 1792 bytes.
  EXPECT_EQ(request.pitch, 112u);
  EXPECT_EQ(request.sliceSize, 112u * 4 * 4);
}

TEST(SurfaceAddressingClient, TranslatesTileWordsAndModes) {
  const SurfaceAddressingClient client;
  // Packing drops the top five bits. Unpacking is not its plain inverse: the 27 set bits come back
  // spread over 28 places, with bit 22 left clear.
  EXPECT_EQ(client.PackTileWord(0xFFFFFFFF), 0x07FFFFFFu);
  EXPECT_EQ(client.UnpackTileWord(0x07FFFFFF), 0x0FBFFFFFu);
  EXPECT_EQ(ToAddrTileMode(DriverTileMode(19)), TileMode::LinearAligned);
  EXPECT_EQ(FromAddrTileMode(TileMode::PagedThin), DriverTileMode::PagedThin);
}

TEST(SurfaceAddressingClient, ModesOutsideTheOtherNumberingBecomeLinearAligned) {
  for (u32 mode = 0; mode <= 21; ++mode) {
    // The two numberings agree from 0 to 17. Paged thin is 21 for the driver and 19 for the
    // library, so a plain cast would be wrong there. Driver modes 18 to 20 have no counterpart and
    // fall back to linear aligned.
    const TileMode expected = mode == 21 ? TileMode::PagedThin : mode <= 17 ? TileMode(mode) : TileMode::LinearAligned;
    EXPECT_EQ(ToAddrTileMode(DriverTileMode(mode)), expected) << "driver mode " << mode;
  }
  for (u32 mode = 0; mode <= 24; ++mode) {
    const DriverTileMode expected = mode == 19   ? DriverTileMode::PagedThin
                                    : mode <= 17 ? DriverTileMode(mode)
                                                 : DriverTileMode::LinearAligned;
    EXPECT_EQ(FromAddrTileMode(TileMode(mode)), expected) << "library mode " << mode;
  }
}

// Only a volume's size is the client's own sum; a flat surface keeps the library's. Only a result of a request for a
// second image gives the layout one.
TEST(SurfaceAddressingClient, ConvertsALibraryLayout) {
  // The numbers are chosen to tell the sources apart. The row is 256 * 32 / 8 = 1024 bytes and the
  // slice 1024 * 4 = 4096, not the library's 12345. Times 2^20 slices that is 2^32, which a 32-bit
  // product would turn into 0.
  const SurfaceInfoResult result{.pitch = 256,
                                 .height = 4,
                                 .slices = 1u << 20,
                                 .tileMode = TileMode::PagedThin,
                                 .baseAlignment = 256,
                                 .pitchAlignment = 64,
                                 .heightAlignment = 8,
                                 .bitsPerElement = 32,
                                 .pixelPitch = 255,
                                 .pixelHeight = 3,
                                 .sliceSize = 12345,
                                 .tileIndex = 5,
                                 .macroModeIndex = 2,
                                 .secondImage = {.imageHeight = 7, .offset = 8, .swizzle = 9}};
  SurfaceLayoutInfo volume;
  SurfaceAddressingClient::ConvertSurfaceInfo(result, true, true, volume);
  EXPECT_EQ(volume.rowPitch, 1024u);
  EXPECT_EQ(volume.sliceSize, 4096u);
  EXPECT_EQ(volume.depth, 1u << 20);
  EXPECT_EQ(volume.surfaceSize, u64{1} << 32);
  EXPECT_EQ(volume.pitch, 255u);
  EXPECT_EQ(volume.height, 3u);
  EXPECT_EQ(volume.tileMode, DriverTileMode::PagedThin);
  EXPECT_EQ(volume.tileIndex, 5);
  EXPECT_EQ(volume.macroModeIndex, 2);
  EXPECT_EQ(volume.secondImage.swizzle, 9u);

  // The second image is filled beforehand, so the check below can see that the conversion left it
  // alone. Depth is 1 although the result still counts 2^20 slices.
  SurfaceLayoutInfo flat{.secondImage = {.imageHeight = 1, .offset = 2, .swizzle = 3}};
  SurfaceAddressingClient::ConvertSurfaceInfo(result, false, false, flat);
  EXPECT_EQ(flat.depth, 1u);
  EXPECT_EQ(flat.surfaceSize, 12345u);
  EXPECT_EQ(std::tuple(flat.secondImage.imageHeight, flat.secondImage.offset, flat.secondImage.swizzle),
            std::tuple(1u, 2u, 3u));
}

TEST(SurfaceAddressingClient, HeapCallbacksGiveNothingForNoBytes) {
  const SurfaceAddressingCallbacks& heap = SurfaceAddressingClient::kHeapCallbacks;
  const SurfaceAddressingAllocRequest none{.bytes = 0}, some{.bytes = 64};
  EXPECT_EQ(heap.allocate(&none), nullptr);
  void* block = heap.allocate(&some);
  ASSERT_NE(block, nullptr);
  // Looks at the last of the 64 bytes, which must read 0: the callback hands out cleared memory.
  EXPECT_EQ(static_cast<const u8*>(block)[63], 0);
  const SurfaceAddressingFreeRequest release{block};
  heap.free(&release);
  // A missing request is accepted and does nothing.
  heap.free(nullptr);
}

}  // namespace
}  // namespace qor
