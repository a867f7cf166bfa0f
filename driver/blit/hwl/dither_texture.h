// The ordered dither of dithered copies.
#pragma once

#include "driver/blit/core/blit_types.h"

namespace qor {

class BlitEngineContext;

// The dither texture repeats every kDitherSide texels in both directions.
inline constexpr u32 kDitherSide = 16;

// The place, 0 to 255, of a texel of the dither texture in the order in which an ordered dither lights them.
u32 DitherRank(u32 x, u32 y);
// What the dither adds to the colour at a texel of the texture: from -1/64 to 1/64.
float DitherOffset(u32 x, u32 y);

// Makes the engine's dither texture once. A texture that cannot be made leaves the engine without one, so that the
// next dithered copy tries again.
BlitResult CreateDitherTexture(BlitEngineContext& engine);

}  // namespace qor
