// Modules are shared objects: "name.dll" is looked for as libname.so. Tests can add modules that exist only in memory.
#include "platform/module.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/posix/testing.h"

namespace qor::platform {
namespace {

using Exports = std::map<std::string, void*, std::less<>>;

// The address of a module's Exports serves as its native handle. Map nodes do not move, so adding
// other modules leaves the handle valid.
std::map<std::string, Exports, std::less<>> testModules;
// Module::Keep does not lower this, and neither does ClearModules.
std::atomic<size_t> loadedTestModules;

// Compares addresses without following `native`, so a dlopen handle or null may be passed too.
const Exports* AsTestModule(const void* native) {
  for (const auto& [name, exports] : testModules) {
    if (&exports == native) return &exports;
  }
  return nullptr;
}

void* OpenSharedObject(std::string_view name) {
  // "qor.dll" gives "libqor.so"; a name without a dot is used whole.
  const std::string_view stem = name.substr(0, name.rfind('.'));
  char fileName[256];
  std::snprintf(fileName, sizeof(fileName), "lib%.*s.so", int(stem.size()), stem.data());
  return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

bool Module::Load(const char* name) {
  if (native_) return true;
  // Test modules come first, so one can take the place of a shared object of the same name.
  if (const auto found = testModules.find(name); found != testModules.end()) {
    native_ = &found->second;
    ++loadedTestModules;
  } else {
    native_ = OpenSharedObject(name);
  }
  return native_ != nullptr;
}

void Module::Unload() {
  void* native = std::exchange(native_, nullptr);
  if (AsTestModule(native)) {
    --loadedTestModules;
  } else if (native) {
    dlclose(native);
  }
}

void* Module::FindExport(const char* name) const {
  const Exports* exports = AsTestModule(native_);
  // The check for null matters: dlsym would take a null handle as a request to search the whole
  // process.
  if (!exports) return native_ ? dlsym(native_, name) : nullptr;
  const auto found = exports->find(name);
  return found != exports->end() ? found->second : nullptr;
}

void testing::AddModuleExport(std::string_view module, std::string_view name, void* address) {
  Exports& exports = testModules[std::string(module)];
  if (!name.empty()) exports[std::string(name)] = address;
}

void testing::RemoveModule(std::string_view module) {
  // A Module still holding the erased entry would no longer be recognised, and Unload would pass
  // its address to dlclose.
  if (const auto found = testModules.find(module); found != testModules.end()) testModules.erase(found);
}

size_t testing::LoadedModules() { return loadedTestModules; }
void testing::ClearModules() { testModules.clear(); }

}  // namespace qor::platform
