// The chip's tiling configuration, and the newer chips' form of the compact tile word.
#include "driver/hwl/resource/hwl_surface_addressing_client.h"

#include "common/bits.h"
#include "driver/formats/layout/gpu_addressing.h"

namespace qor {
namespace {

constexpr BitField kMacroShape{0, 16};  // the same in both forms
constexpr BitField kWideSecondSplit{16, 4}, kWideTypeAndPipes{20, 8};
constexpr BitField kCompactTypeAndPipes{16, 8}, kCompactSecondSplit{24, 4};

// The fields of a wide tile word: the register codes of a shape, and the micro tile type.
namespace tile_word {
inline constexpr BitField kBanks{0, 3}, kBankWidth{3, 3}, kBankHeight{6, 3}, kMacroAspect{9, 3};
inline constexpr BitField kTileSplit{12, 4}, kSecondTileSplit{16, 4}, kMicroType{20, 3}, kPipeConfig{23, 5};
inline constexpr u32 kShapeMask = 0x0FFFFFFF;
}  // namespace tile_word

TileInfoCodes CodesOf(u32 tileWord) {
  using namespace tile_word;
  return {kBanks.Get(tileWord),       kBankWidth.Get(tileWord), kBankHeight.Get(tileWord),
          kMacroAspect.Get(tileWord), kTileSplit.Get(tileWord), kPipeConfig.Get(tileWord)};
}

// One plane's shape, its split repeated for the second plane.
u32 ShapeWord(const TileInfoCodes& codes, MicroTileType microType) {
  using namespace tile_word;
  return kBanks(codes.banks) | kBankWidth(codes.bankWidth) | kBankHeight(codes.bankHeight) |
         kMacroAspect(codes.macroAspect) | kTileSplit(codes.tileSplit) | kSecondTileSplit(codes.tileSplit) |
         kMicroType(microType) | kPipeConfig(codes.pipeConfig);
}

}  // namespace

u32 HwlSurfaceAddressingClient::PackTileWord(u32 wide) const {
  if (oldTileWords_) return SurfaceAddressingClient::PackTileWord(wide);
  return kMacroShape(wide) | kCompactSecondSplit(kWideSecondSplit.Get(wide)) |
         kCompactTypeAndPipes(kWideTypeAndPipes.Get(wide));
}

u32 HwlSurfaceAddressingClient::UnpackTileWord(u32 compact) const {
  if (oldTileWords_) return SurfaceAddressingClient::UnpackTileWord(compact);
  return kMacroShape(compact) | kWideSecondSplit(kCompactSecondSplit.Get(compact)) |
         kWideTypeAndPipes(kCompactTypeAndPipes.Get(compact));
}

i32 HwlSurfaceAddressingClient::TileIndexOfTileWord(u32 tileWord, TileMode mode) const {
  const SurfaceAddressing* library = Library();
  if (!library) return 0;
  TileModeTableEntry entry{.mode = mode};
  // The linear modes have no shape.
  if (ToUnderlying(mode) > ToUnderlying(TileMode::LinearAligned)) {
    entry.microType = MicroTileType(tile_word::kMicroType.Get(tileWord));
    (void)FromRegisterCodes(CodesOf(tileWord), entry.info);
  }
  return library->FindTileIndex(entry);
}

DriverTileMode HwlSurfaceAddressingClient::ComputeTileWord(i32 tileIndex, i32 macroModeIndex, u32& tileWord) const {
  const SurfaceAddressing* library = Library();
  TileModeTableEntry entry;
  if (!library || library->CopyTileModeEntry(tileIndex, macroModeIndex, 0, entry) != AddrResult::Ok) {
    return DriverTileMode::LinearGeneral;
  }
  TileInfoCodes codes;
  (void)ToRegisterCodes(entry.info, codes);
  tileWord = (tileWord & ~tile_word::kShapeMask) | ShapeWord(codes, entry.microType);
  return FromAddrTileMode(entry.mode);
}

void HwlSurfaceAddressingClient::FillCreateConfig(const AdapterChipBlock& chip,
                                                  SurfaceAddressingCreateInput& input) const {
  FillTilingConfig(chip.registers, input);
}

}  // namespace qor
