#include "driver/shader/compiler_callbacks.h"

#include "driver/services/heap_blocks.h"
#include "platform/file.h"

namespace qor {
namespace {

// Null for a mode that does not exist.
const char* ModeText(sc::SCFileMode mode) {
  switch (mode) {
    case sc::SCFileMode::Read: return "r";
    case sc::SCFileMode::Write: return "w";
    case sc::SCFileMode::ReadWrite: return "w+";
    case sc::SCFileMode::Append: return "a";
    case sc::SCFileMode::AppendRead: return "a+";
    case sc::SCFileMode::ReadBinary: return "rb";
  }
  return nullptr;
}

void* OpenFile(void*, const char* path, sc::SCFileMode mode) {
  return path && ModeText(mode) ? platform::OpenFile(path, ModeText(mode)) : nullptr;
}

u32 CloseFile(void*, void* file) {
  if (file) platform::CloseFile(static_cast<platform::File*>(file));
  return 1;
}

u32 WriteFile(void*, void* file, const void* data, u32 size) {
  return file && data ? u32(platform::WriteFile(static_cast<platform::File*>(file), data, size)) : 0;
}

u32 ReadFile(void*, void* file, void* data, u32 size) {
  return file && data ? u32(platform::ReadFile(static_cast<platform::File*>(file), data, size)) : 0;
}

}  // namespace

void* OpenShaderFile(const char* path, sc::SCFileMode mode) {
  constexpr u32 kRead = 1;
  constexpr u32 kWrite = 2;
  constexpr u32 kAppend = 4;
  const u32 bits = u32(mode);
  if (!path) return nullptr;
  // Appending opens or creates the file and starts at its end, for reading too; it reads only where the mode says so.
  // The bits that name nothing do not change that.
  if (bits & kAppend) {
    platform::File* file = platform::OpenFile(path, bits & kRead ? "a+" : "a");
    if (file && !platform::SeekFileToEnd(file)) {
      platform::CloseFile(file);
      return nullptr;
    }
    return file;
  }
  switch (bits) {
    case kRead: return platform::OpenFile(path, "r");
    case kWrite: return platform::OpenFile(path, "w");
    case kRead | kWrite: break;
    default: return nullptr;
  }
  // Reading and writing keeps what the file holds, and creates it where there is none.
  platform::File* existing = platform::OpenFile(path, "r+");
  return existing ? existing : platform::OpenFile(path, "w+");
}

sc::SCClientCallbacks HeapAndFileCallbacks() {
  return {.allocate = [](void*, u32 size, u32) { return DriverAlloc(size); },
          .free = [](void*, void* block) { DriverFree(block); },
          .reserved = [](void*) { return 4u; },
          .secondReserved = [](void*) {},
          .openFile = OpenFile,
          .closeFile = CloseFile,
          .writeFile = WriteFile,
          .readFile = ReadFile};
}

}  // namespace qor
