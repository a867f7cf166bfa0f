// The blit library's numbers for the driver's formats.
#pragma once

#include "driver/blit/core/blit_format.h"
#include "interface/dxgi_format.h"

namespace qor {

// BlitFormat::None for a format that the library has no number for.
BlitFormat ToBlitFormat(DxgiFormat format);

}  // namespace qor
