// The planes of the video formats, which the library clears and copies as surfaces of plain formats.
#pragma once

#include <array>

#include "driver/blit/core/blit_surface.h"

namespace qor {

// 160 to 168.
bool IsVideoFormat(BlitFormat format);
// Luma, then chroma: 162 to 165.
bool IsPlanarVideoFormat(BlitFormat format);
// Two pixels share each 32-bit element: 160, 161, 166 and 167.
bool IsPacked422Format(BlitFormat format);

// What the plane surfaces are for: to be read as planes, or to take a packed target's elements.
enum class PlaneSplit : u32 { Planes, PackedTarget };

// `planes[0]` is the video surface; the chroma planes go to the next two entries. With PackedTarget a packed 4:2:2
// surface itself is halved, to one element per pair of pixels. `adjustment` is the bytes by which the luma address was
// moved from the start of the surface.
void SplitVideoPlanes(BlitFormat format, u64 adjustment, std::array<BlitSurface, 3>& planes, PlaneSplit mode);

}  // namespace qor
