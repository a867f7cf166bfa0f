// The driver's library, and an adapter opened on it.
#pragma once

#include <filesystem>
#include <memory>

#include "host/kernel/kernel.h"
#include "interface/adapter.h"
#include "interface/d3d12/function_tables.h"

namespace qor::host {

// Attached for as long as the object lives. There can be only one at a time.
class DriverLibrary {
 public:
  using DllMainFunction = decltype(&DllMain);
  using OpenAdapterFunction = decltype(&OpenAdapter12);

  // Loads the library by name, as the runtime does.
  explicit DriverLibrary(const std::filesystem::path& path);
  // For a program that links the driver statically: DriverLibrary(DllMain, OpenAdapter12).
  DriverLibrary(DllMainFunction dllMain, OpenAdapterFunction openAdapter);
  ~DriverLibrary();

  HResult OpenAdapter(OpenAdapterArgs& args) const { return openAdapter_(&args); }

 private:
  void Attach();

  std::unique_ptr<void, int (*)(void*)> module_;
  DllMainFunction dllMain_;
  OpenAdapterFunction openAdapter_;
};

struct FunctionTables {
  ddi::DeviceFuncs device;
  ddi::CommandListFuncs lists[ddi::kCommandListTypeCount];
  ddi::CommandQueueFuncs queue;
};

class Adapter : private KernelClient {
 public:
  Adapter(const DriverLibrary& library, Kernel& kernel);
  Adapter(const Adapter&) = delete;
  ~Adapter();

  Kernel& GetKernel() const { return *kernel; }
  HAdapter Handle() const { return handle_; }
  const AdapterFuncs& Funcs() const { return funcs_; }
  const FunctionTables& Tables() const { return tables_; }

 private:
  void FillTables();

  HAdapter handle_;
  AdapterFuncs funcs_{};
  FunctionTables tables_{};
};

}  // namespace qor::host
