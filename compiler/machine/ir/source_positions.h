// Where instructions of a class keep the sources that several passes pick out.
#pragma once

#include "common/types.h"

namespace qor::sc {

// Buffer, image and flat accesses. An LDS access has its address in the same place.
namespace memory_src {
inline constexpr u32 kAddress = 0, kOffset = 1, kData = 2;
}  // namespace memory_src

namespace data_share_src {
inline constexpr u32 kAddress = 0, kData = 1;
}  // namespace data_share_src

namespace scalar_memory_src {
inline constexpr u32 kBase = 0, kOffset = 1, kSecondOffset = 2, kData = 3;
}  // namespace scalar_memory_src

inline constexpr u32 kExportLiveMaskSrc = 4;
inline constexpr u32 kDivFmasScaleFlagSrc = 3;
inline constexpr u32 kDppSecondAluSrc = 4;

}  // namespace qor::sc
