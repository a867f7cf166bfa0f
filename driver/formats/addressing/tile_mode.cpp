// Checks of a macro tile's shape, and its conversion to and from register codes.
#include "driver/formats/addressing/tile_mode.h"

#include "common/bits.h"

namespace qor {
namespace {

// A field whose values are the powers of two from `smallest` to `largest`, coded 0, 1, 2 and so on.
struct PowerOfTwoField {
  // Pointers to members tie a field to its code, so one loop can convert or check them all.
  u32 TileInfo::*value;
  u32 TileInfoCodes::*code;
  u32 smallest;
  u32 largest;

  bool IsValid(const TileInfo& info) const {
    // Zero has no single bit, so an empty TileInfo fails.
    return std::has_single_bit(info.*value) && info.*value >= smallest && info.*value <= largest;
  }
};

constexpr PowerOfTwoField kBanks{&TileInfo::banks, &TileInfoCodes::banks, 2, 16};
constexpr PowerOfTwoField kBankWidth{&TileInfo::bankWidth, &TileInfoCodes::bankWidth, 1, 8};
constexpr PowerOfTwoField kBankHeight{&TileInfo::bankHeight, &TileInfoCodes::bankHeight, 1, 8};
constexpr PowerOfTwoField kMacroAspect{&TileInfo::macroAspect, &TileInfoCodes::macroAspect, 1, 8};
constexpr PowerOfTwoField kTileSplit{&TileInfo::tileSplit, &TileInfoCodes::tileSplit, 64, 4096};
// pipeConfig is absent because it is a plain number, coded as itself less one.
constexpr PowerOfTwoField kFields[] = {kBanks, kBankWidth, kBankHeight, kMacroAspect, kTileSplit};

}  // namespace

// Every field is converted even after one has failed. A tile split of 1024 becomes Log2(1024 / 64)
// = 4.
bool ToRegisterCodes(const TileInfo& info, TileInfoCodes& codes) {
  bool allValid = info.pipeConfig != 0;
  codes.pipeConfig = allValid ? info.pipeConfig - 1 : 0;
  for (const PowerOfTwoField& field : kFields) {
    const bool valid = field.IsValid(info);
    codes.*field.code = valid ? Log2(info.*field.value / field.smallest) : 0;
    allValid &= valid;
  }
  return allValid;
}

bool FromRegisterCodes(const TileInfoCodes& codes, TileInfo& info) {
  bool allValid = true;
  info.pipeConfig = codes.pipeConfig + 1;
  for (const PowerOfTwoField& field : kFields) {
    // Checked before the shift: banks allow codes up to Log2(16 / 2) = 3, so 4 falls back to 2
    // banks and the function returns false.
    const bool valid = codes.*field.code <= Log2(field.largest / field.smallest);
    info.*field.value = field.smallest << (valid ? codes.*field.code : 0);
    allValid &= valid;
  }
  return allValid;
}

bool IsValidMacroTile(const TileInfo& info) {
  // An aspect above the bank count would make the macro tile lower than a micro tile: 4 banks,
  // bank height 1 and aspect 8 give 4 rows. The tile split need only be non-zero, and pipeConfig
  // is not examined.
  return kBanks.IsValid(info) && kBankWidth.IsValid(info) && kBankHeight.IsValid(info) && kMacroAspect.IsValid(info) &&
         info.macroAspect <= info.banks && info.tileSplit != 0;
}

}  // namespace qor
