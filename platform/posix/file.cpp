// Files are the C library's streams.
#include "platform/file.h"

#include <cstdio>

namespace qor::platform {
namespace {

// Hands the operations to the C library by casting between File and FILE, so a File pointer is the
// stream itself. A failed fopen stays null, and a closed File must not be used again.
std::FILE* Stream(File* file) { return reinterpret_cast<std::FILE*>(file); }

}  // namespace

File* OpenFile(const char* path, const char* mode) { return reinterpret_cast<File*>(std::fopen(path, mode)); }
bool CloseFile(File* file) { return std::fclose(Stream(file)) == 0; }
bool SeekFileToEnd(File* file) { return std::fseek(Stream(file), 0, SEEK_END) == 0; }
size_t ReadFile(File* file, void* data, size_t size) { return std::fread(data, 1, size, Stream(file)); }
size_t WriteFile(File* file, const void* data, size_t size) { return std::fwrite(data, 1, size, Stream(file)); }

}  // namespace qor::platform
