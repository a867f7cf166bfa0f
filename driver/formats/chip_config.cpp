// The table of served chips.
#include "driver/formats/chip_config.h"

#include <algorithm>
#include <bit>

#include "common/registers.h"

namespace qor {
namespace {

using enum ChipFamily;
using enum ChipTrait;

// Looks up the fixed facts of a chip by family and revision and derives hardware limits from them.
// FindChipConfig reports a missing row as null, while ChipConfigOf always gives a usable reference
// by falling back to a config with zero counts. The methods of ChipConfig compute from the row
// alone, so their results hold for every GPU that shares it. The packet-set traits steer most of
// the derived values.
constexpr u32 kAny = ~0u;
constexpr Flags<ChipTrait> kOld = OldPacketSet;
constexpr Flags<ChipTrait> kA = NewPacketSet | VariantA;
constexpr Flags<ChipTrait> kB = NewPacketSet | WriteBackCache;

// Both revision bounds are inclusive.
struct ChipRow {
  ChipFamily family;
  u32 firstRevision;
  u32 lastRevision;
  ChipConfig config;
};

// The first row that fits holds.
// clang-format off
constexpr ChipRow kChipRows[] = {
    //                  engines   units  memory  cache    geometry     tessellation
    //     revisions      arrays       controllers    waves table depth  buffers
    {F110,   0,   19, {2,   2,    8,     6,     12,    32,   0,  1792,    64, kOld}},
    {F110,  20,   39, {2,   2,    5,     4,      8,    32,   0,  1792,    64, kOld}},
    {F110,  40,   59, {1,   2,    5,     2,      4,    32,   0,  1792,    64, kOld}},
    {F110,  60,   69, {1,   1,    6,     2,      4,    16,  16,   768,    64, kOld | SmallOldChip}},
    {F110,  70, kAny, {1,   1,    5,     1,      2,    16,  16,   768,    64, kOld | SmallOldChip}},
    {F120,   0,   19, {4,   1,    7,     4,      8,    32,   0,  1792,    64, kA}},
    {F120,  20,   39, {2,   1,    7,     2,      4,    32,   0,  1792,   128, kA, 3}},
    {F120,  40,   59, {4,   1,   11,     8,     16,    32,   0,  1792,   128, kA}},
    {F125, 129,  254, {1,   1,    2,     1,      2,    16,  16,   256,    64, kA | WideShaderAddresses | Trait7 |
                                                                              RestrictedHierDepth}},
    {F125,   0, kAny, {1,   1,    8,     2,      4,    16,  16,   768,    64, kA | WideShaderAddresses | Trait9, 3}},
    {F130,   0,   19, {1,   1,    6,     1,      2,    16,  16,   768,   128, kB}},
    {F130,  20,   39, {4,   1,    8,     0,     16,    32,  32,  1792,   128, kB}},
    {F130,  60,   79, {4,   1,   16,     8,     16,    32,  32,  1792,   128, kB}},
    {F135,   1,   32, {1,   1,    8,     2,      4,    16,  16,   768,    64, kB | WideShaderAddresses}},
    {F135,  33,   64, {1,   1,    4,     0,      2,    16,  16,   256,   128, kB | NoCommandLists}},
};
// clang-format on

}  // namespace

// Two engines with 64 buffers each would give 128, which the old packet set cuts to 126; four with
// 128 give 512, cut to 508 on the new one.
u32 ChipConfig::TessellationBufferCap() const {
  return std::min(engineCount * tessellationBuffersPerEngine, Has(NewPacketSet) ? 508u : 126u);
}

// One engine with one array of 6 units has 24 SIMDs, so a cap of 128 drops to 24.
u32 ChipConfig::UnitTessellationBufferCap() const {
  if (!Has(NewPacketSet)) return 0;
  return std::min(TessellationBufferCap(), engineCount * arraysPerEngine * unitsPerArray * kSimdsPerUnit);
}

u32 ChipConfig::WidestArray(const std::array<u32, 4>& masks) const {
  int widest = 0;
  for (u32 engine = 0; engine < engineCount; ++engine) {
    for (u32 array = 0; array < arraysPerEngine; ++array) {
      // Old chips keep two mask slots for each engine, even with one array; new ones keep one slot
      // per engine. The rows stay within the four masks because old chips have at most two engines
      // of two arrays, and new ones at most four engines of one array.
      widest = std::max(widest, std::popcount(masks[Has(OldPacketSet) ? 2 * engine + array : engine]));
    }
  }
  return u32(widest);
}

// Consumers find each word by its position, so the order must not change. The engine test keeps a
// count of 0 from turning bit_width(0) - 1 into a huge unsigned number.
std::array<u32, 12> ChipConfig::DerivedWords() const {
  constexpr u32 kWordOfCacheMode = 4;
  return {TessellationBufferCap(),
          UnitTessellationBufferCap(),
          kScalarRegisterCount,
          kVectorRegisterCount,
          kUserDataRegisterCount,
          kWaveSize,
          kSimdsPerUnit,
          kHullRingDwords,
          Has(WriteBackCache) ? 0 : kWordOfCacheMode,
          reg::config::kPrimitiveType.Number(Has(OldPacketSet)),
          engineCount < 2 ? 0 : u32(std::bit_width(engineCount) - 1),
          derivedWord11};
}

const ChipConfig* FindChipConfig(ChipId chip) {
  // The order of rows matters where ranges overlap: F125 revision 200 takes the narrow row before
  // the catch-all one, while revision 255 falls through to the latter.
  for (const ChipRow& row : kChipRows) {
    if (row.family == chip.family && chip.revision >= row.firstRevision && chip.revision <= row.lastRevision) {
      return &row.config;
    }
  }
  return nullptr;
}

// Code that needs the row of a NoCommandLists chip has to call FindChipConfig, since such a row is
// replaced here. The fallback is static, so the returned reference never dangles.
const ChipConfig& ChipConfigOf(ChipId chip) {
  static constexpr ChipConfig kUnlistedChip{.tessellationBuffersPerEngine = 64};
  const ChipConfig* config = FindChipConfig(chip);
  return config && !config->Has(NoCommandLists) ? *config : kUnlistedChip;
}

}  // namespace qor
