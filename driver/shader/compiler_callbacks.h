// The services that the driver gives every instance of the shader compiler.
#pragma once

#include "compiler/api/entry.h"

namespace qor {

// Memory from the private heap, and files. The client adds the generation, its handle and its output buffers.
sc::SCClientCallbacks HeapAndFileCallbacks();

// As the compiler pool opens files: one that is read and written keeps its contents. Null on failure.
void* OpenShaderFile(const char* path, sc::SCFileMode mode);

}  // namespace qor
