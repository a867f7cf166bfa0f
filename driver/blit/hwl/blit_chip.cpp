#include "driver/blit/hwl/blit_chip.h"

namespace qor {
namespace {

struct Variant {
  ChipFamily family;
  u32 firstRevision;
  u32 lastRevision;
};

using enum ChipFamily;
// clang-format off
constexpr Variant kVariants[] = {
    {F110, 0, 19}, {F110, 20, 39},  {F110, 40, 59}, {F110, 60, 69}, {F110, 70, UINT32_MAX},
    {F120, 0, 19}, {F120, 20, 39},  {F120, 40, UINT32_MAX},
    {F125, 1, 64}, {F125, 65, 128}, {F125, 129, 254},
    {F130, 0, 19}, {F130, 20, 39},  {F130, 60, 79},
    {F135, 1, 32}, {F135, 33, 64},  {F135, 65, 96},
};
// clang-format on

u32 SecondFlagsOf(ChipFamily family, u32 revision) {
  if (family != F130) return 0;
  return kChip130Flag | (revision == 1 ? kChip130Revision1Flag : 0);
}

}  // namespace

std::optional<BlitChip> ClassifyChip(ChipFamily family, u32 revision) {
  u32 index = 0;
  for (const Variant& variant : kVariants) {
    if (variant.family != family) continue;
    if (revision >= variant.firstRevision && revision <= variant.lastRevision) {
      return BlitChip{
          family, index, family >= F120, family >= F130, family == F110 ? 6u : 4u, SecondFlagsOf(family, revision)};
    }
    ++index;
  }
  return std::nullopt;
}

}  // namespace qor
