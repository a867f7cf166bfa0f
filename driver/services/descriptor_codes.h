// Values of the runtime as the hardware's descriptors want them.
#pragma once

#include <array>

#include "common/bits.h"

namespace qor {

// The code of an anisotropy or a sample count.
constexpr u32 Log2UpTo16(u32 count) { return count <= 16 ? Log2(count) : 0; }

enum class ComponentSelect : u32 { Zero = 0x1800, One, X, Y, Z, W };

// `mapping` has three bits for each component. The two values that name no source leave their select as it is.
constexpr void MapComponentMapping(u32 mapping, std::array<ComponentSelect, 4>& selects) {
  using enum ComponentSelect;
  constexpr std::array kSources{X, Y, Z, W, Zero, One};
  for (u32 component = 0; component < selects.size(); ++component) {
    const u32 source = ExtractBits(mapping, 3 * component, 3);
    if (source < kSources.size()) selects[component] = kSources[source];
  }
}

}  // namespace qor
