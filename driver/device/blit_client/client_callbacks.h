// The driver's services, in the form in which the blit library calls them.
#pragma once

#include "driver/blit/core/blit_library.h"

namespace qor {

// They reserve no command space: that is for the hardware layer to supply.
BlitCallbacks DefaultBlitCallbacks();

}  // namespace qor
