/*
 * Turns a chip family and revision into the facts the blit library works with, by finding the
 * revision's range in a table and joining that row's flag to the family's own.
 */
#include "driver/blit/hwl/blit_chip.h"

namespace qor {
namespace {

// Both bounds are inclusive. Gaps between ranges are refusals: family 130 has no row for revisions
// 40 to 59.
struct Variant {
  ChipFamily family;
  u32 firstRevision;
  u32 lastRevision;
  u32 flag;
};

using enum ChipFamily;
// clang-format off
constexpr Variant kVariants[] = {
    {F110, 0, 19, 0x1},        {F110, 20, 39, 0x2},        {F110, 40, 59, 0x4},        {F110, 60, 69, 0x8},
    {F110, 70, UINT32_MAX, 0x10},
    {F120, 0, 19, 0x40},       {F120, 20, 39, 0x80},       {F120, 40, UINT32_MAX, 0x100},
    {F125, 1, 64, 0x80000},    {F125, 65, 128, 0x100000},  {F125, 129, 254, 0x200000},
    {F130, 0, 19, 0x800},      {F130, 20, 39, 0x1000},     {F130, 60, 79, 0x2000},
    {F135, 1, 32, 0x8000},     {F135, 33, 64, 0x40008},    {F135, 65, 96, 0x60000},
};
// clang-format on

u32 FamilyFlagsOf(ChipFamily family) {
  switch (family) {
    case F110: return 0;
    case F120: return kLaterChipFlag;
    case F125: return kFamilies125And135Flag | kLaterChipFlag;
    case F130: return kNewestChipFlag | kLaterChipFlag;
    case F135: return kFamilies125And135Flag | kNewestChipFlag | kLaterChipFlag;
  }
  return 0;
}

u32 SecondFlagsOf(ChipFamily family, u32 revision) {
  if (family != F130) return 0;
  return kChip130Flag | (revision == 1 ? kChip130Revision1Flag : 0);
}

}  // namespace

// Family 130 at revision 1 gives 0x400 | 0x20 | 0x800 = 0xC20, a slice cost of 4 and both bits of
// chipFlags2. The comparisons rely on the family enumerators ascending.
std::optional<BlitChip> ClassifyChip(ChipFamily family, u32 revision) {
  for (const Variant& variant : kVariants) {
    if (variant.family != family || revision < variant.firstRevision || revision > variant.lastRevision) continue;
    return BlitChip{family,
                    FamilyFlagsOf(family) | variant.flag,
                    family >= F120,
                    family >= F130,
                    family == F110 ? 6u : 4u,
                    SecondFlagsOf(family, revision)};
  }
  return std::nullopt;
}

}  // namespace qor
