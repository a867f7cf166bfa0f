#include "driver/shader/compiler_callbacks.h"

#include "driver/front/heap_blocks.h"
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
  platform::File* existing = path && mode == sc::SCFileMode::ReadWrite ? platform::OpenFile(path, "r+") : nullptr;
  return existing ? existing : OpenFile(nullptr, path, mode);
}

sc::SCClientCallbacks HeapAndFileCallbacks() {
  return {.allocate = [](void*, u32 size, u32) { return DriverAlloc(size); },
          .free = [](void*, void* block) { DriverFree(block); },
          .reserved = [](void*) { return 4u; },
          .openFile = OpenFile,
          .closeFile = CloseFile,
          .writeFile = WriteFile,
          .readFile = ReadFile,
          .secondReserved = [](void*) {}};
}

}  // namespace qor
