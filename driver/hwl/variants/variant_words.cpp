// Which chip needs which workaround.
#include "driver/hwl/variants/variant_words.h"

#include "compiler/api/compile_input.h"
#include "compiler/api/entry.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using enum ChipFamily;
using enum ShaderWorkaround;
using enum MetadataWorkaround;
using enum SurfaceWorkaround;
using enum DrawWorkaround;

// Turns a chip's family and revision into four words of workaround flags, and some of those flags
// into compiler options. Collect starts from the words that a whole variant shares and adds those
// of each matching row, so overlapping rows add up and their order does not matter. Both ends of a
// revision range belong to it. The settings can then replace single words through ApplyOverrides,
// but ApplyVariantCompileFlags computes the words anew and does not see those replacements.
struct Row {
  ChipFamily family;
  u32 firstRevision;
  u32 lastRevision;
  VariantWords words;
};

// Leaves a range open at its upper end, since no 32-bit revision is greater.
constexpr u32 kLast = ~0u;
constexpr Flags<ShaderWorkaround> kEarlyA = StoreCoalescing | RewriteLocalResources;

// A chip has the words of its variant, and those of every row that it matches.
// clang-format off
constexpr VariantWords kVariantA{.shader = Flag8, .draw = RewriteIndexType};
// Revision 20 of F120 matches the first two rows and so gets MinimumSharedMemory besides the early
// flags. Revision 60 matches none and keeps only the words of the variant.
constexpr Row kRowsOfA[] = {
    {F120, 20,  39,    {.shader = kEarlyA | IdleAroundLargeGroups, .draw = PartialVertexWaves | CounterShift}},
    {F120, 20,  20,    {.shader = MinimumSharedMemory}},
    {F120, 40,  59,    {.shader = BackedNullBuffers, .draw = FlushSmallInstances | ResetSmallDraws}},
    {F125, 0,   128,   {.shader = kEarlyA, .draw = CounterShift}},
    {F125, 129, 254,   {.shader = kEarlyA | MinimumSharedMemory}},
    {F125, 129, 160,   {.shader = IdleAroundLargeGroups}},
    {F125, 255, kLast, {.shader = kEarlyA, .draw = CounterShift}},
};

constexpr VariantWords kVariantB{.surface = Flag4};
// Revisions 40 to 59 of F130 match no row, so they have the variant's words alone.
constexpr Row kRowsOfB[] = {
    {F130, 0,   39,    {.metadata = SyncWhenMetadataEnds | ClampInMode4, .surface = OneThickTileMode}},
    {F130, 60,  79,    {.surface = OneThickTileMode}},
    {F135, 1,   64,    {.surface = OneThickTileMode}},
};

constexpr VariantWords kVariantC{.shader = Flag0 | Flag3 | Flag8,
                                 .surface = DepthRetest | OverrasterizeAfterDepth,
                                 .draw = PadMipTail | NonZeroIndexBase | OneWaveOfPatches};
// Revision 40 matches the first, second and last rows: it has DepthExport and EmptyWaves, but not
// PartialVertexWaves, whose range ends at 39.
constexpr Row kRowsOfC[] = {
    {F110, 0,   kLast, {.shader = IdleAroundLargeGroups}},
    {F110, 0,   59,    {.shader = DepthExport}},
    {F110, 0,   39,    {.draw = PartialVertexWaves}},
    {F110, 1,   1,     {.shader = ResetPrimitiveId | EmptyWaves}},
    {F110, 20,  20,    {.shader = ResetPrimitiveId}},
    {F110, 40,  40,    {.shader = ResetPrimitiveId | EmptyWaves}},
};
// clang-format on

VariantWords Collect(VariantWords words, std::span<const Row> rows, ChipId chip) {
  for (const Row& row : rows) {
    // Skips a row but never ends the search, as a later row may match too.
    if (row.family != chip.family || chip.revision < row.firstRevision || chip.revision > row.lastRevision) continue;
    words.shader |= row.words.shader;
    words.metadata |= row.words.metadata;
    words.surface |= row.words.surface;
    words.draw |= row.words.draw;
  }
  return words;
}

template <typename Flag>
void Override(Flags<Flag>& word, u32 setting) {
  constexpr u32 kNoOverride = 0x80000000;
  // The setting replaces the whole word instead of adding to it: 2 in the shader word leaves
  // EmptyWaves alone, and 0 turns every flag of the word off.
  if (setting != kNoOverride) word = Flags<Flag>::FromBits(setting);
}

}  // namespace

void VariantWords::ApplyOverrides(const SettingsBlock& settings) {
  Override(shader, settings.variantWord0Override);
  Override(metadata, settings.variantWord1Override);
  Override(surface, settings.variantWord2Override);
  Override(draw, settings.variantWord3Override);
}

VariantWords ComputeVariantAWords(ChipId chip) { return Collect(kVariantA, kRowsOfA, chip); }

VariantWords ComputeVariantBWords(ChipId chip) { return Collect(kVariantB, kRowsOfB, chip); }

VariantWords ComputeVariantCWords(ChipId chip) { return Collect(kVariantC, kRowsOfC, chip); }

void ApplyVariantCompileFlags(ChipId chip, std::span<u32> options) {
  using namespace sc;
  // The copied span still points at the caller's words, so the options land there.
  const auto set = [options](SCOptionFlag flag) { SCSetOptionBit(options, flag); };
  if (chip.family == F110) {
    // Only the shader word matters to the compiler; the other three are dropped.
    const Flags<ShaderWorkaround> needed = ComputeVariantCWords(chip).shader;
    set(SCOption_TAMU_BYTE_SHORT_WRITE_WORKAROUND_BUG317611);
    if (needed.Has(EmptyWaves)) set(SCOption_TAMU_SPI_NULL_WAVE_WORKAROUND_BUG335260);
    if (needed.Has(DepthExport)) set(SCOption_TAMU_ZEXP_BUG337892);
    set(SCOption_TAMU_READLANE_SMRD_WORKAROUND_BUG343479);
    set(SCOption_TAMUULVO_VCCZ_CLOBBER_WORKAROUND_BUG457939);
  } else if (chip.family == F120 || chip.family == F125) {
    const Flags<ShaderWorkaround> needed = ComputeVariantAWords(chip).shader;
    // Holds for revisions 20 to 39 of F120 and for every revision of F125, whose three early
    // ranges leave no gap.
    if (needed.Has(StoreCoalescing)) set(SCOption_ULVO_STORE_COALESCE_WORKAROUND_BUG452151);
    set(SCOption_TAMUULVO_VCCZ_CLOBBER_WORKAROUND_BUG457939);
  }
}

}  // namespace qor
