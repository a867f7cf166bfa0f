/*
 * Turns a driver, loaded from disk or linked in, into function tables that the rest of the runtime
 * calls through. A DriverLibrary runs the driver's DllMain for attach and detach and hands out its
 * open entry; an Adapter calls that entry, then has the driver fill the device, queue and
 * command-list tables. The library must outlive its adapters, since even closing one calls into
 * the driver.
 */
#include "host/runtime/adapter.h"

#include <dlfcn.h>

#include "host/runtime/error.h"

namespace qor::host {
namespace {

template <typename Function>
Function FindExport(void* module, const char* name) {
  // A null module means that dlopen failed; skipping dlsym leaves dlopen's own message for dlerror
  // to give below.
  void* address = module ? dlsym(module, name) : nullptr;
  if (!address) {
    const char* reason = dlerror();
    throw Error(reason ? reason : std::string("the library has no ") + name);
  }
  return reinterpret_cast<Function>(address);
}

HResult QueryAdapterInfo(RuntimeHandle adapter, const QueryAdapterInfoArgs* args) {
  return static_cast<KernelClient*>(adapter)->kernel->QueryAdapterInfo(
      {static_cast<std::byte*>(args->buffer), args->size});
}

constexpr AdapterCallbacks kAdapterCallbacks{QueryAdapterInfo};

}  // namespace

DriverLibrary::DriverLibrary(const std::filesystem::path& path)
    : module_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), dlclose),
      dllMain_(FindExport<DllMainFunction>(module_.get(), "DllMain")),
      openAdapter_(FindExport<OpenAdapterFunction>(module_.get(), "OpenAdapter12")) {
  Attach();
}

DriverLibrary::DriverLibrary(DllMainFunction dllMain, OpenAdapterFunction openAdapter)
    : module_(nullptr, dlclose), dllMain_(dllMain), openAdapter_(openAdapter) {
  Attach();
}

// The detach call runs before module_ is destroyed, while a loaded library's code is still mapped.
DriverLibrary::~DriverLibrary() { dllMain_(module_.get(), AttachReason::ProcessDetach, nullptr); }

void DriverLibrary::Attach() {
  if (!dllMain_(module_.get(), AttachReason::ProcessAttach, nullptr)) throw CallError("DllMain", HResult::Fail);
}

Adapter::Adapter(const DriverLibrary& library, Kernel& kernel) : KernelClient{&kernel} {
  OpenAdapterArgs args{.runtimeAdapter = KernelClient::Handle(), .callbacks = &kAdapterCallbacks, .funcs = &funcs_};
  Check("OpenAdapter12", library.OpenAdapter(args));
  handle_ = args.adapter;
  // A constructor that throws gets no destructor call, so the handle opened above has to be closed
  // here.
  try {
    FillTables();
  } catch (...) {
    (void)funcs_.closeAdapter(handle_);
    throw;
  }
}

void Adapter::FillTables() {
  const auto fill = [&](DdiTableType type, auto& table, u32 listType = 0) {
    Check("FillDdiTable", funcs_.fillDdiTable(handle_, type, &table, sizeof table, listType, &table));
  };
  fill(DdiTableType::Device, tables_.device);
  fill(DdiTableType::CommandQueue, tables_.queue);
  for (u32 type = 0; type < ddi::kCommandListTypeCount; ++type)
    fill(DdiTableType::CommandList, tables_.lists[type], type);
}

Adapter::~Adapter() { (void)funcs_.closeAdapter(handle_); }

}  // namespace qor::host
