// Files.
#pragma once

#include "common/types.h"

namespace qor::platform {

struct File;

// `mode` is a mode text of the C library, such as "rb". Null on failure.
[[nodiscard]] File* OpenFile(const char* path, const char* mode);
bool CloseFile(File* file);

// Moves the position of reading and writing to the end.
bool SeekFileToEnd(File* file);

// Both answer the number of bytes moved.
size_t ReadFile(File* file, void* data, size_t size);
size_t WriteFile(File* file, const void* data, size_t size);

}  // namespace qor::platform
