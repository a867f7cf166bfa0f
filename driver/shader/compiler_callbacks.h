// The services that the driver gives every instance of the shader compiler.
#pragma once

#include "compiler/api/entry.h"

namespace qor {

// Memory from the private heap, and files. The client adds the generation, its handle and its output buffers.
sc::SCClientCallbacks HeapAndFileCallbacks();

}  // namespace qor
