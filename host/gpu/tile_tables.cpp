// The tile-mode tables of the modelled chips. The driver picks their entries by fixed indices.
#include "host/gpu/tile_tables.h"

#include <algorithm>
#include <cassert>

#include "driver/formats/addressing/tile_registers.h"
#include "interface/adapter_info.h"

namespace qor::gpu {
namespace {

// Builds the register values that describe tiling on a chip, and answers address and mip-level
// questions from those same values. TileTablesFor packs the macro-tile shapes below either into
// each tile mode, for Gen5, or into a separate macro-mode table, for Gen6. The Tiling constructor
// hands the result to a SurfaceAddressing object, which Addresser and Level then query. Level lays
// out the mip chain from the base up to the wanted level, since a level's offset is the sum of the
// sizes in front of it.
constexpr u32 kFourPipes = 5;
constexpr u32 kSixteenBanksCode = 2;
// Serves as the row size, stored as Log2(2048 / 1024) = 1, and as the widest tile split, stored as
// Log2(2048 / 64) = 5.
constexpr u32 kRowBytes = 2048;

// Plain counts, which the entry builders turn into log2 codes, so each must be a power of two.
// Banks must be at least 2, because their code is Log2(banks) - 1: 16 banks give 3. The defaults
// give code 0 in each field, so the {} that ends both tables is a zero entry.
struct MacroTile {
  u32 bankWidth = 1;
  u32 bankHeight = 1;
  u32 aspect = 1;
  u32 banks = 2;
};

// For micro tiles of 64, 128, 256 ... bytes. A bank always holds at least one pipe interleave of a macro tile, and all
// share one macro-tile width, so that a stencil plane can have the pitch of its depth plane.
constexpr MacroTile kMacroTiles[] = {{1, 4, 2, 16}, {1, 2, 2, 16}, {1, 1, 2, 16}, {1, 1, 2, 16},
                                     {1, 1, 2, 16}, {1, 1, 2, 16}, {1, 1, 2, 16}, {}};

// The same for macro tiles of 64 KiB, in the shapes that Direct3D gives the tiles of reserved resources.
constexpr MacroTile kPagedMacroTiles[] = {{2, 8, 4, 16}, {2, 4, 4, 16}, {1, 4, 4, 16}, {1, 2, 4, 16},
                                          {1, 1, 2, 16}, {1, 1, 2, 8},  {1, 1, 1, 4},  {}};

// The split is in bytes, a power of two from 64 up: 64 gives code 0, 256 gives 2 and 2048 gives 5.
constexpr u32 CommonFields(ArrayMode mode, u32 tileSplit) {
  using namespace tile_mode_register;
  return kArrayMode(mode) | kPipeConfig(kFourPipes - 1) | kTileSplit(Log2(tileSplit / 64));
}

// The bank shape is part of the tile mode here, so these tables need no macro modes. Linear and 1D
// modes leave the shape at its defaults.
constexpr u32 Gen5Entry(ArrayMode mode, MicroTileType type, MacroTile tile = {}, u32 tileSplit = kRowBytes) {
  using namespace tile_mode_register;
  return CommonFields(mode, tileSplit) | kGen5MicroType(type) | kGen5BankWidth(Log2(tile.bankWidth)) |
         kGen5BankHeight(Log2(tile.bankHeight)) | kGen5MacroAspect(Log2(tile.aspect)) |
         kGen5Banks(Log2(tile.banks) - 1);
}

// Colour states its split as a number of samples, 2 and 8 becoming codes 1 and 3, while the split
// in bytes stays at code 0.
constexpr u32 Gen6Entry(ArrayMode mode, MicroTileType type, u32 sampleSplit = 1) {
  using namespace tile_mode_register;
  return CommonFields(mode, 64) | kGen6MicroType(type) | kGen6SampleSplit(Log2(sampleSplit));
}

// Depth states its split in bytes instead and leaves the sample split unset.
constexpr u32 Gen6DepthEntry(ArrayMode mode, u32 tileSplit) {
  return CommonFields(mode, tileSplit) | tile_mode_register::kGen6MicroType(MicroTileType::Depth);
}

// The shape {1, 4, 2, 16} becomes width code 0, height code 2, aspect code 1 and bank code 3.
constexpr u32 MacroEntry(MacroTile tile) {
  using namespace macro_mode_register;
  return kBankWidth(Log2(tile.bankWidth)) | kBankHeight(Log2(tile.bankHeight)) | kMacroAspect(Log2(tile.aspect)) |
         kBanks(Log2(tile.banks) - 1);
}

// An entry's position is its tile index, so entries may be replaced but not moved or inserted.
constexpr std::array<u32, kTileModeTableSize> Gen5TileModes() {
  using enum ArrayMode;
  using enum MicroTileType;
  // A micro tile has 8 by 8 elements: 64 bytes at 8 bits and 128 at 16, hence shapes 0 and 1.
  // Shapes 2 to 6 are alike, so `wide` does for 32 bits and more.
  const MacroTile bits8 = kMacroTiles[0], bits16 = kMacroTiles[1], wide = kMacroTiles[2];
  return {
      Gen5Entry(Thin2D, Depth, bits8, 64),  // 0-2: compressed depth, by sample count
      Gen5Entry(Thin2D, Depth, bits8, 128),
      Gen5Entry(Thin2D, Depth, bits8, 256),
      Gen5Entry(Thin2D, Depth, bits8),  // 3: plain depth
      Gen5Entry(Thin1D, Depth),
      Gen5Entry(Thin2D, Depth, kPagedMacroTiles[3]),  // 5-7: paged depth
      Gen5Entry(Thin2D, Depth, kPagedMacroTiles[2]),
      Gen5Entry(Thin2D, Depth, kPagedMacroTiles[4]),
      Gen5Entry(LinearAligned, Display),  // 8
      Gen5Entry(Thin1D, Display),         // 9-12: display order
      Gen5Entry(Thin2D, Display, bits8),
      Gen5Entry(Thin2D, Display, bits16),
      Gen5Entry(Thin2D, Display, wide),
      Gen5Entry(Thin1D, Thin),  // 13-17: thin order
      Gen5Entry(Thin2D, Thin, bits8),
      Gen5Entry(Thin2D, Thin, bits16),
      Gen5Entry(Thin2D, Thin, wide),
      Gen5Entry(Thin2D, Thin, wide),
      Gen5Entry(Thick1D, Thin),  // 18-20: volumes
      Gen5Entry(ExtraThick2D, Thin, wide),
      Gen5Entry(Thick2D, Thin, wide),
      Gen5Entry(Thin2D, Thin, kPagedMacroTiles[0]),  // 21-25: paged colour, by element size
      Gen5Entry(Thin2D, Thin, kPagedMacroTiles[1]),
      Gen5Entry(Thin2D, Thin, kPagedMacroTiles[2]),
      Gen5Entry(Thin2D, Thin, kPagedMacroTiles[3]),
      Gen5Entry(Thin2D, Thin, kPagedMacroTiles[4]),
      Gen5Entry(Thick2D, Thin, kPagedMacroTiles[2]),  // 26-29: paged volumes
      Gen5Entry(Thick2D, Thin, kPagedMacroTiles[3]),
      Gen5Entry(Thick2D, Thin, kPagedMacroTiles[4]),
      Gen5Entry(Thick2D, Thin, kPagedMacroTiles[5]),
      Gen5Entry(Thin2D, Thin, kPagedMacroTiles[5]),  // 30: paged multisampled colour of 64 bits
      Gen5Entry(LinearGeneral, Display),
  };
}

// `volumeOrder` goes into the volume entries except 18 and 24, which are in thin order on all
// these chips. Positions are tile indices here too.
constexpr std::array<u32, kTileModeTableSize> Gen6TileModes(MicroTileType volumeOrder) {
  using enum ArrayMode;
  using enum MicroTileType;
  return {
      Gen6DepthEntry(Thin2D, 64),  // 0-7: depth
      Gen6DepthEntry(Thin2D, 128),
      Gen6DepthEntry(Thin2D, 256),
      Gen6DepthEntry(Thin2D, 512),
      Gen6DepthEntry(Thin2D, kRowBytes),
      Gen6DepthEntry(Thin1D, 64),
      Gen6DepthEntry(PagedThin, 64),  // This split gives depth and stencil one macro mode.
      Gen6DepthEntry(PagedThin, kRowBytes),
      Gen6Entry(LinearAligned, Display),  // 8
      Gen6Entry(Thin1D, Display),         // 9-12: display order
      Gen6Entry(Thin2D, Display, 2),
      Gen6Entry(PagedThin, Display, 8),
      Gen6Entry(PagedThin, Display, 8),
      Gen6Entry(Thin1D, Thin),  // 13-17: thin order
      Gen6Entry(Thin2D, Thin, 2),
      Gen6Entry(Thin3D, Thin, 2),
      Gen6Entry(PagedThin, Thin, 8),
      Gen6Entry(PagedThin, Thin, 8),
      Gen6Entry(Thick1D, Thin),  // 18-26: volumes
      Gen6Entry(Thick1D, volumeOrder),
      Gen6Entry(Thick2D, volumeOrder),
      Gen6Entry(Thick3D, volumeOrder),
      Gen6Entry(PagedThick, volumeOrder),
      Gen6Entry(PagedThick, volumeOrder),
      Gen6Entry(Thick2D, Thin),
      Gen6Entry(ExtraThick2D, volumeOrder),
      Gen6Entry(ExtraThick3D, volumeOrder),
      Gen6Entry(Thin1D, Rotated),  // 27-30: rotated order
      Gen6Entry(Thin2D, Rotated, 2),
      Gen6Entry(PagedThin, Rotated, 8),
      Gen6Entry(PagedThin2D, Rotated, 2),
      Gen6Entry(LinearGeneral, Display),
  };
}

// A level that is too small for macro tiles changes its mode, but stays with the element order of the base level.
SurfaceInfoRequest LevelRequest(const TiledImage& image, u32 level) {
  const TiledSurface& base = image.base;
  // Sizes are halved in pixels and then rounded up to elements, so a small compressed level keeps
  // a whole block. With a pitch of 64 blocks of 4 pixels, level 7 has 256 >> 7 = 2 pixels, which
  // is 1 element. The max keeps still smaller levels from reaching zero. Volumes halve their
  // slices as well; arrays and cubes keep them.
  SurfaceInfoRequest request{
      .bitsPerElement = base.bitsPerElement,
      .samples = base.samples,
      .width = DivRoundUp(std::max(1u, base.pitch * image.blockSize >> level), image.blockSize),
      .height = DivRoundUp(std::max(1u, image.pixelHeight >> level), image.blockSize),
      .slices = image.isVolume ? std::max(1u, base.slices >> level) : base.slices,
      .mipLevel = level,
      .tileIndex = base.tileIndex,
  };
  request.flags.Set(SurfaceFlag::Volume, image.isVolume);
  request.flags.Set(SurfaceFlag::Cube, image.isCube);
  request.flags.Set(SurfaceFlag::NoStencil, !image.hasStencil);
  request.flags.Set(SurfaceFlag::PowerOfTwo, image.hasMips);
  return request;
}

}  // namespace

// The family is not validated here: whatever is not F110 gets the Gen6 tables. F110 returns early
// with its macro modes all zero, since its tile modes hold the bank shapes.
TileTables TileTablesFor(u32 chipFamily, u32 chipRevision) {
  TileTables tables{.bankConfig = kSixteenBanksCode, .memoryConfig = memory_config::kRowSize(Log2(kRowBytes / 1024))};
  if (ChipFamily(chipFamily) == ChipFamily::F110) {
    tables.tileModes = Gen5TileModes();
    return tables;
  }
  // Revisions 20 to 39 of F120 get thin order in the volume entries that otherwise have thick
  // order.
  const bool lacksThickOrder = ChipFamily(chipFamily) == ChipFamily::F120 && chipRevision >= 20 && chipRevision < 40;
  tables.tileModes = Gen6TileModes(lacksThickOrder ? MicroTileType::Thin : MicroTileType::Thick);
  // `out` points just past the eight entries written, so the paged shapes land in 8 to 15 and fill
  // the table exactly. Another row in either shape table would write past its end.
  const auto pagedHalf = std::ranges::transform(kMacroTiles, tables.macroModes.begin(), MacroEntry).out;
  std::ranges::transform(kPagedMacroTiles, pagedHalf, MacroEntry);
  return tables;
}

Tiling::Tiling(u32 chipFamily, u32 chipRevision) {
  const TileTables tables = TileTablesFor(chipFamily, chipRevision);
  // The two callbacks must stay a matching pair. operator new throws when memory runs out, so the
  // allocation callback does not return null.
  const SurfaceAddressingCreateInput input{
      .gpuFamily = kServedGpuFamily,
      .chipFamily = chipFamily,
      .chipRevision = chipRevision,
      .callbacks = {[](const SurfaceAddressingAllocRequest* request) { return operator new(request->bytes); },
                    [](const SurfaceAddressingFreeRequest* request) { operator delete(request->block); }},
      .flags = AddressingFlag::UseTileIndex | AddressingFlag::CombinedSwizzle,
      .config = {.memoryConfig = tables.memoryConfig,
                 .bankCountCode = tables.bankConfig,
                 .tileModes = tables.tileModes,
                 .macroModes = tables.macroModes},
  };
  // With NDEBUG the assert disappears and `result` has no other use, hence the attribute.
  [[maybe_unused]] const AddrResult result = SurfaceAddressing::Create(input, addressing_);
  assert(result == AddrResult::Ok && "not a chip that is modelled");
}

// Passes the fields on as they are, so pitch and height must already be padded. The surface inside
// a result of Level can be given directly.
std::optional<ElementAddresser> Tiling::Addresser(const TiledSurface& surface) const {
  const AddressedSurface addressed{
      .bitsPerElement = surface.bitsPerElement,
      .pitch = surface.pitch,
      .height = surface.height,
      .slices = surface.slices,
      .samples = surface.samples,
      .tileIndex = surface.tileIndex,
      .combinedSwizzle = surface.swizzle,
  };
  ElementAddresser addresser;
  if (addressing_->CreateAddresser(addressed, addresser) != AddrResult::Ok) return std::nullopt;
  return addresser;
}

std::optional<MipLevel> Tiling::Level(const TiledImage& image, u32 level) const {
  // Shifting a 32-bit size by 32 or more is undefined, so 31 is the last level that LevelRequest
  // can take.
  if (level >= 32) return std::nullopt;
  TileModeTableEntry entry;
  // The image does not say whether it is a depth plane; the micro-tile type of its base tile mode
  // does, and it holds for all levels.
  if (addressing_->CopyTileModeEntry(image.base.tileIndex, 0, 0, entry) != AddrResult::Ok) return std::nullopt;

  // Starting from the base keeps its element size, samples and swizzle, which the loop leaves
  // alone.
  MipLevel mip{.surface = image.base};
  for (u32 index = 0; index <= level; ++index) {
    SurfaceInfoRequest request = LevelRequest(image, index);
    request.flags.Set(SurfaceFlag::Depth, entry.microType == MicroTileType::Depth);
    SurfaceInfoResult result;
    if (addressing_->ComputeSurfaceInfo(request, result) != AddrResult::Ok) return std::nullopt;
    // `size` still belongs to the level before, so this must come ahead of the next line. With
    // sizes 4096, 1024 and 256, level 2 gets offset 5120.
    mip.offset += mip.size;
    mip.size = result.surfaceSize;
    // May differ from the base's index when the level is too small for macro tiles. The next
    // request starts from the base's index again, not from this one.
    mip.surface.tileIndex = result.tileIndex;
    mip.surface.pitch = result.pitch;
    mip.surface.height = result.height;
    mip.surface.slices = result.slices;
  }
  return mip;
}

}  // namespace qor::gpu
