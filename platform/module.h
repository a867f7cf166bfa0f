// Libraries loaded by name.
#pragma once

namespace qor::platform {

class Module {
 public:
  Module() = default;
  ~Module() { Unload(); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // `name` has the form "library.dll". True at once when a library is already loaded.
  [[nodiscard]] bool Load(const char* name);
  void Unload();
  // Lets go of the library without unloading it: it stays loaded for the rest of the process.
  void Keep() { native_ = nullptr; }
  bool IsLoaded() const { return native_ != nullptr; }

  // Null when the library has no such export.
  template <typename Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(FindExport(name));
  }

 private:
  void* FindExport(const char* name) const;

  void* native_ = nullptr;
};

}  // namespace qor::platform
